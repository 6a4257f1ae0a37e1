// The Cover window's dialogue without the window: marking absent, the lessons and candidates it
// shows, each outcome, assigning the day, taking an absence back, and the cover sheet; refusals
// are said and leave the layer as it was, and the master timetable never changes.

#include "commands/cover/coverdesk.h"

#include "engine/codetable.h"
#include "engine/dump.h"
#include "support/coverfixture.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quivra;

namespace {

// Copies the schedule, empties its cover layer and clears the modified flag before dumping, so two
// dumps match whenever only cover records or that flag differ; this is how the tests show the
// master timetable stays untouched.
std::string masterDump(const ScheduleData &d)
{
    auto copy = makeScheduleData();
    *copy = d;
    copy->cover = CoverStore{};
    copy->modified = false;
    return dumpScheduleData(*copy);
}

class CoverDeskTest : public ::testing::Test
{
protected:
    // Each test starts from the cover school, and the prompter routes every question to the
    // scripted dialogs so each one can be expected and answered.
    CoverDeskTest() : d(coverSchool()), p(ui) {}

    // Renders each lesson row as "bells lesson absent: outcome", for example "1-2 EN7A ANN: open"
    // for a lesson spanning bells 1 and 2.
    std::vector<std::string> outcomes(const CoverDesk &desk) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < static_cast<int>(desk.lessons().size()); ++i) {
            const CoverLessonRow row = desk.lessonRow(i);
            out.push_back(row.bells + " " + row.lesson + " " + row.absent + ": " + row.outcome);
        }
        return out;
    }

    std::unique_ptr<ScheduleData> d;
    ScriptedDialogs ui;
    Prompter p;
};

TEST_F(CoverDeskTest, AVisitMarksAbsentAndRecordsEachOutcomeWithoutTouchingTheMaster)
{
    const std::string master = masterDump(*d);
    CoverDesk desk(*d, p);
    EXPECT_EQ(desk.date(), coverMonday());
    EXPECT_EQ(desk.status(), "");
    ASSERT_TRUE(desk.markAbsent("ANN"));
    ASSERT_EQ(desk.absences().size(), 1U);
    EXPECT_EQ(desk.absences()[0].text, "ANN (day)");
    // Marking ANN absent for the whole day lists both of ANN's lessons, and both start open.
    EXPECT_EQ(outcomes(desk), (std::vector<std::string>{"1-2 EN7A ANN: open", "4 MA7B ANN: open"}));
    const auto candidates = desk.candidates(0);
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(desk.candidateText(candidates[0]), "DEE (subject, 0 covers)");

    // Row 0 takes its first candidate, DEE, the one listed as a subject teacher with no covers
    // yet.
    ASSERT_TRUE(desk.assign(0, 0));
    EXPECT_EQ(outcomes(desk)[0], "1-2 EN7A ANN: covered DEE");
    ASSERT_TRUE(desk.setOutcome(1, CoverOutcome::Study));
    EXPECT_EQ(outcomes(desk)[1], "4 MA7B ANN: study");
    ASSERT_TRUE(desk.setOutcome(1, CoverOutcome::Cancelled));
    EXPECT_EQ(outcomes(desk)[1], "4 MA7B ANN: cancelled");
    ASSERT_TRUE(desk.clear(0));
    // Clearing a row that is already open reports false.
    EXPECT_FALSE(desk.clear(0));
    EXPECT_EQ(outcomes(desk)[0], "1-2 EN7A ANN: open");
    // Only row 0 is open after the clear, so assignAll covers one lesson and again picks DEE.
    EXPECT_EQ(desk.assignAll(), 1);
    EXPECT_EQ(desk.status(), "1 lessons covered.");
    EXPECT_EQ(outcomes(desk)[0], "1-2 EN7A ANN: covered DEE");
    // Rows past the lessons do nothing.
    EXPECT_FALSE(desk.assign(5, 0));
    EXPECT_FALSE(desk.assign(0, 99));
    EXPECT_TRUE(desk.candidates(-1).empty());

    // The desk reports a change while the master dump stays equal, since every edit went to the
    // cover layer.
    EXPECT_TRUE(desk.changed());
    EXPECT_EQ(masterDump(*d), master);
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

TEST_F(CoverDeskTest, ARefusedAbsenceIsSaidAndLeavesTheLayerAsItWas)
{
    struct Case
    {
        const char *why;
        std::int32_t date;
        const char *code;
        int from, to;
        bool undated;
        const char *says;
    };
    // Each case gives the date, code and bell range, whether the calendar loses its dates, and a
    // fragment that must appear in both the dialog and the status line.
    const Case cases[] = {
        {"undated", coverMonday(), "ANN", 0, 0, true, "carry no dates"},
        {"Saturday", coverMonday() + 5, "ANN", 0, 0, false, "not a school day"},
        {"after the weeks", coverMonday() + 14, "ANN", 0, 0, false, "outside the calendar"},
        {"no such code", coverMonday(), "ZED", 0, 0, false, "\"ZED\" is no code"},
        {"an event", coverMonday(), "EN7A", 0, 0, false, "Only a resource"},
        {"bells past the day", coverMonday(), "ANN", 5, 9, false, "not bells of the 6"},
    };
    for (const Case &c : cases) {
        // A fresh school for each case keeps one refusal from affecting the next.
        auto data = coverSchool();
        if (c.undated)
            data->calendarMode &= static_cast<std::uint16_t>(~2);
        ScriptedDialogs dialogs;
        Prompter prompter(dialogs);
        dialogs.expect(c.says).answer(Answer::Ok);
        CoverDesk desk(*data, prompter);
        desk.setDate(c.date);
        EXPECT_FALSE(desk.markAbsent(c.code, c.from, c.to)) << c.why;
        EXPECT_TRUE(dialogs.finished()) << c.why << ": " << dialogs.problems();
        EXPECT_NE(desk.status().find(c.says), std::string::npos) << c.why << ": " << desk.status();
        // A refused absence must leave the cover layer empty and the desk unchanged.
        EXPECT_TRUE(data->cover.empty()) << c.why;
        EXPECT_FALSE(desk.changed()) << c.why;
    }
}

TEST_F(CoverDeskTest, TakingBackAnAbsenceAsksOnlyWhenRecordedOutcomesWouldGo)
{
    CoverDesk desk(*d, p);
    ASSERT_TRUE(desk.markAbsent("ANN"));
    ASSERT_TRUE(desk.markAbsent("BRC"));
    ASSERT_TRUE(desk.setOutcome(0, CoverOutcome::Cancelled)); // EN7A, ANN's
    // This snapshot lets the declined removal below be checked against the assignments as they
    // were.
    const CoverStore held = d->cover;

    // BRC's lesson has no outcome: it goes without a question.
    ASSERT_TRUE(desk.removeAbsence(1));
    EXPECT_EQ(d->cover.absences.size(), 1U);
    // Only ANN's cancelled EN7A outcome remains among the assignments.
    EXPECT_EQ(d->cover.assignments.size(), 1U);

    ui.expect("with the 1 outcome(s)").answer(Answer::No);
    EXPECT_FALSE(desk.removeAbsence(0));
    EXPECT_EQ(d->cover.absences.size(), 1U);
    EXPECT_EQ(d->cover.assignments, held.assignments);
    ui.expect("with the 1 outcome(s)").answer(Answer::Yes);
    EXPECT_TRUE(desk.removeAbsence(0));
    EXPECT_TRUE(d->cover.empty());
    EXPECT_TRUE(desk.lessons().empty());
    // With no absences left, index 0 is out of range and is refused without asking.
    EXPECT_FALSE(desk.removeAbsence(0));
    ASSERT_TRUE(ui.finished()) << ui.problems();
    // The question about dropping recorded outcomes is shown as destructive.
    EXPECT_TRUE(ui.shown()[0].destructive);
}

TEST_F(CoverDeskTest, TheSheetGoesToTheChosenFileAndAFailureIsSaid)
{
    std::vector<std::string> written;
    std::string failWith;
    // The writer records "path title rowcount" on success, or fails with failWith as its error
    // text.
    const CoverSheetWriter write = [&](const CoverSheet &sheet, const std::string &path,
                                       std::string &error) {
        if (!failWith.empty()) {
            error = failWith;
            return false;
        }
        written.push_back(path + " " + sheet.title + " " + std::to_string(sheet.rows.size()));
        return true;
    };
    CoverDesk desk(*d, p);
    ASSERT_TRUE(desk.markAbsent("ANN"));

    // The save dialog returns a path without an extension, and the sheet is written to it with
    // ".pdf" added.
    ui.file("/tmp/out/monday");
    EXPECT_TRUE(desk.printSheet(write));
    ASSERT_EQ(written.size(), 1U);
    EXPECT_EQ(written[0].substr(0, 21), "/tmp/out/monday.pdf C");
    // The sheet has two rows, one for each of ANN's lessons.
    EXPECT_EQ(written[0].substr(written[0].size() - 2), " 2");
    EXPECT_EQ(desk.status(), "The cover sheet is in /tmp/out/monday.pdf.");

    ui.cancel();
    // Cancelling the file dialog writes nothing and returns false.
    EXPECT_FALSE(desk.printSheet(write));
    failWith = "/tmp/out/x.pdf: disk full";
    ui.file("/tmp/out/x.pdf").expect("disk full").answer(Answer::Ok);
    EXPECT_FALSE(desk.printSheet(write));
    EXPECT_EQ(written.size(), 1U);

    // A date outside the calendar has no sheet: said before any file is asked for.
    desk.setDate(coverMonday() + 14);
    ui.expect("outside the calendar").answer(Answer::Ok);
    // The date check comes first, so no save dialog is shown for this attempt.
    EXPECT_FALSE(desk.printSheet(write));
    ASSERT_TRUE(ui.finished()) << ui.problems();
    // The first dialog shown was the save-file dialog from the first print.
    EXPECT_EQ(ui.shown()[0].shape, DialogShape::SaveFile);
    EXPECT_EQ(written.size(), 1U);
}

} // namespace
