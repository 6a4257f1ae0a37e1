// The publishing commands through their dialogs: Publish on web writes the pages, stores the
// slot and offers the browser; batch mode republishes a stored slot; Display web report opens
// what was published or says it is gone; the calendar export asks its questions and refuses
// undated weeks.

#include "commands/publish/reportcommands.h"
#include "commands/sessionfixture.h"
#include "engine/codetable.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quivra {
namespace {

using namespace quivra::testing;

// Builds a sample session in a temporary folder. Unlike the print fixture, it creates only config.
// The paths handed to the opener are collected in opened instead of being opened, and tests count
// them.
class ReportCommandsTest : public ::testing::Test
{
protected:
    ReportCommandsTest() : f(root)
    {
        fs::create_directories(root.path() / "config");
        buildSample(*f.data);
        f.session.adoptFile(root / "data/plan.qvf");
    }
    CodeId id(const char *code) const { return findCode(*f.data, code); }
    // The returned callback captures this, so it must not be called after the fixture is gone.
    OpenPath opener()
    {
        return [this](const std::string &path) { opened.push_back(path); };
    }

    TempFolder root;
    SessionFixture f;
    std::vector<std::string> opened;
};

TEST_F(ReportCommandsTest, PublishOnWebWritesThePagesAndRemembersTheSlot)
{
    const std::string main = root / "web/plan.htm";
    // The script follows the order in which publishOnWeb asks: report 3, first and last week,
    // three codes, file name, whether to update the five event and resource pages, and finally Yes
    // to open the browser.
    f.ui.expect("Select report").choose(3);
    f.ui.expect("first week").choose(1).expect("last week").choose(2);
    f.ui.pick({id("T1"), id("T2"), id("R1")});
    f.ui.expect("HTML file name").file(root / "web/Plan.htm");
    f.ui.expect("Do you also want to update 5 event and resource pages").choose(1);
    f.ui.expect("webpage(s) were created").answer(Answer::Yes);
    publishOnWeb(f.session, opener());
    ASSERT_TRUE(f.ui.finished()) << f.ui.problems();
    ASSERT_EQ(opened, std::vector<std::string>{main});
    EXPECT_TRUE(fs::is_regular_file(main));
    // One page is written per week; week 2 of the range gives week002.htm.
    EXPECT_TRUE(fs::is_regular_file(root / "web/week002.htm"));
    EXPECT_EQ(f.settings.reports.printFile[3], main);
    EXPECT_GT(f.settings.reports.reportDate[3], 0);

    const ReportParams stored = loadReportSlot(f.session, 3);
    EXPECT_EQ(stored.lastWeek, 2);
    EXPECT_EQ(stored.codes.size(), 3u);

    // Batch mode offers the slot published before and writes it again.
    fs::remove(main);
    f.ui.expect("batch mode").choose({3});
    f.ui.expect("web pages files were created").answer(Answer::No);
    publishInBatchMode(f.session, opener());
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_TRUE(fs::is_regular_file(main));

    // Display opens the stored printFile, making two opened paths. Once that file is removed, only
    // the "does not exist" message is shown and opened stays at two.
    displayWebReport(f.session, opener());
    EXPECT_EQ(opened.size(), 2u);
    fs::remove(main);
    f.ui.expect("does not exist").answer(Answer::Ok);
    displayWebReport(f.session, opener());
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_EQ(opened.size(), 2u);
}

// The resource pages name the events as the answer to the question before they are written
// says, the slot keeps the answer as its preset, and a cancelled question leaves them unwritten.
TEST_F(ReportCommandsTest, TheReferencePagesNameEventsAsAnsweredAndTheSlotKeepsIt)
{
    // Counts the files under web whose bytes contain text. Each file is read whole in binary mode.
    const auto pagesWith = [this](const std::string &text) {
        int count = 0;
        for (const auto &entry : fs::directory_iterator(root.path() / "web")) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string page{std::istreambuf_iterator<char>(in), {}};
            count += page.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    };
    struct Case
    {
        int answer; // 0: cancelled
        const char *heading;
        int pages;
        int storedChoice;
    };
    // Answer 2 heads the page with the name, 3 with code and name, and 1 with the code alone. The
    // cancelled case runs right after the case answering 1, so the 1 it expects stored is what
    // that case left, and with no answer no page is written.
    const Case cases[] = {
        {2, "><b>Name of T1</b>", 1, 2},
        {3, "><b>T1 Name of T1</b>", 1, 3},
        {1, "><b>T1</b>", 1, 1},
        {0, "><b>T1</b>", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // Emptying web each round makes pagesWith count only this round's pages.
        fs::remove_all(root.path() / "web");
        // Starting from the stored slot lets each case see the format choice the previous case
        // kept.
        ReportParams p = loadReportSlot(f.session, 2);
        p.firstWeek = p.lastWeek = 1;
        f.ui.pick({id("T1")});
        f.ui.expect("HTML file name").file(root / "web/plan.htm");
        auto &question = f.ui.expect("(Select how do you want to show the events on resource "
                                     "pages)");
        if (c.answer == 0)
            question.cancel();
        else
            question.choose(c.answer);
        f.ui.expect("webpage(s) were created").answer(Answer::No);
        publishReportSlot(f.session, 2, p, opener());
        ASSERT_TRUE(f.ui.finished()) << f.ui.problems();
        EXPECT_EQ(pagesWith(c.heading), c.pages);
        EXPECT_EQ(loadReportSlot(f.session, 2).formatChoice, c.storedChoice);
    }
}

// An empty path or a missing file gives an empty text. "<html></html>" is 13 bytes, hence "size 13
// B".
TEST_F(ReportCommandsTest, TheLatestHtmlFileIsNamedWithItsSize)
{
    EXPECT_EQ(latestHtmlFileText(""), "");
    EXPECT_EQ(latestHtmlFileText(root / "none.htm"), "");
    const std::string path = root / "plan.htm";
    std::ofstream(path) << "<html></html>";
    const std::string text = latestHtmlFileText(path);
    EXPECT_TRUE(text.starts_with("Latest HTML-file: " + path + " (")) << text;
    EXPECT_TRUE(text.ends_with(", size 13 B)")) << text;
}

// Cancelling at the first week writes nothing and stores no web report, so Display web report only
// shows its "No web report" message.
TEST_F(ReportCommandsTest, NothingIsWrittenWithoutCodesOrWhenCancelled)
{
    f.ui.expect("Select report").choose(1);
    f.ui.expect("first week").cancel();
    publishOnWeb(f.session, opener());
    f.ui.expect("No web report").answer(Answer::Ok);
    displayWebReport(f.session, opener());
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_FALSE(fs::exists(root / "web"));
    EXPECT_TRUE(opened.empty());
}

// Without calendar dates the export is refused after the format is chosen. Setting bit 2 of
// calendarMode and a first week date makes the weeks dated. Exporting T1 and R1 then writes one
// file per code, t1.ics and r1.ics, in the chosen folder, whatever name was typed there.
TEST_F(ReportCommandsTest, CalendarExportAsksItsQuestionsAndRefusesUndatedWeeks)
{
    f.ui.expect("Which format").choose(3);
    f.ui.expect("have no dates").answer(Answer::Ok);
    exportCalendarFiles(f.session);
    ASSERT_TRUE(f.ui.finished()) << f.ui.problems();

    f.data->calendarMode |= 2;
    f.data->firstWeekDate = dateSerial(2027, 1, 4);
    f.ui.expect("Which format").choose(3);
    f.ui.expect("are interpreted as follows").answer(Answer::Yes);
    f.ui.expect("target folder").file(root / "cal/plan.ics");
    f.ui.expect("first week").choose(1).expect("last week").choose(4);
    f.ui.pick({id("T1"), id("R1")});
    f.ui.expect("How to convert").choose(2);
    f.ui.expect("In which format").choose(1);
    f.ui.expect("was converted to 2 (.ics) file(s)").answer(Answer::Ok);
    exportCalendarFiles(f.session);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_TRUE(fs::is_regular_file(root / "cal/t1.ics"));
    EXPECT_TRUE(fs::is_regular_file(root / "cal/r1.ics"));
}

// The Timetables view's export: the shown resource's week, then on request every later week,
// into the one file chosen, with the default email as the organizer.
TEST_F(ReportCommandsTest, TheShownTimetableIsExportedFromItsWeek)
{
    // Four weeks. E1 for T1 is placed in weeks 1 and 3, and E2 belongs only to T2.
    clearScheduleData(*f.data);
    FixtureBuilder b(*f.data);
    b.calendar(4, 5, 6).resources('T', {"T1", "T2"});
    b.event("E1", {"T1"}, 1).allocate("E1", 1, 4, 1).place("E1", 1, 1, 1, 1);
    b.place("E1", 3, 2, 2, 2);
    b.event("E2", {"T2"}, 1).allocate("E2", 1, 1, 1).place("E2", 1, 3, 1, 1);
    b.finish();
    f.data->calendarMode |= 2;
    f.data->firstWeekDate = dateSerial(2027, 1, 4);
    f.settings.preferences.defaultEmail = "office@school.example";
    struct Case
    {
        int upcoming; // Answer::Yes or Answer::No
        int events;
    };
    // No exports week 1 alone, giving one VEVENT. Yes adds the three later weeks 2..4, which bring
    // E1's week-3 placement, giving two.
    for (const Case &c : {Case{Answer::No, 1}, Case{Answer::Yes, 2}}) {
        const std::string file = root / "cal/t1.ics";
        fs::remove_all(root.path() / "cal");
        f.ui.expect("are interpreted as follows").answer(Answer::Yes);
        f.ui.expect("schedule of \"T1\" also from all upcoming 3 weeks").answer(c.upcoming);
        f.ui.expect("file for the events of \"T1\"").file(file);
        f.ui.expect("in this file?").choose(1);
        f.ui.expect("All events of the timetable of \"T1\" were exported to \"" + file + "\"")
            .answer(Answer::Ok);
        exportTimetableCalendar(f.session, id("T1"), 1, CalendarFormat::ICalendar);
        ASSERT_TRUE(f.ui.finished()) << f.ui.problems();
        std::ifstream in(file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        int events = 0;
        // Counts each occurrence of "BEGIN:VEVENT" by searching again from one past the last hit.
        for (std::size_t at = text.find("BEGIN:VEVENT"); at != std::string::npos;
             at = text.find("BEGIN:VEVENT", at + 1))
            ++events;
        EXPECT_EQ(events, c.events);
        EXPECT_NE(text.find("ORGANIZER:mailto:office@school.example\r\n"), std::string::npos);
        // E2 is not on T2's... rather, E2 is not on T1's timetable, so it never appears in T1's
        // file.
        EXPECT_EQ(text.find("Name of E2"), std::string::npos);
    }

    // The last week has none later; an event is no timetable to export.
    f.ui.expect("are interpreted as follows").answer(Answer::Yes);
    // Week 4 is the last of four, so no "upcoming weeks" question comes. Cancelling the file
    // dialog ends the export.
    f.ui.expect("file for the events of \"T2\"").cancel();
    exportTimetableCalendar(f.session, id("T2"), 4, CalendarFormat::VCalendar);
    f.ui.expect("Open first the timetable of a resource").answer(Answer::Ok);
    // E1 is an event, not a resource, so only the "Open first the timetable" message comes.
    exportTimetableCalendar(f.session, id("E1"), 1, CalendarFormat::VCalendar);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
}

TEST_F(ReportCommandsTest, TheDefaultEmailIsCheckedBeforeItIsKept)
{
    struct Case
    {
        const char *typed;
        const char *kept;
        bool refused;
    };
    // The cases share one session and run in order. The first keeps the trimmed address. Each
    // refused entry leaves that address kept. The empty entry clears it, and the caption falls
    // back to "Default email".
    const Case cases[] = {
        {"  office@school.example ", "office@school.example", false},
        {"no-at-sign.example", "office@school.example", true},
        {"two@at@signs", "office@school.example", true},
        {"@school.example", "office@school.example", true},
        {"a b@school.example", "office@school.example", true},
        {"x@y;ROLE=CHAIR", "office@school.example", true},
        {"", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        f.ui.expect("Enter the email address used in .ics format:").type(c.typed);
        if (c.refused)
            f.ui.expect("is not an email address").answer(Answer::Ok);
        setDefaultEmail(f.session);
        ASSERT_TRUE(f.ui.finished()) << f.ui.problems();
        EXPECT_EQ(f.settings.preferences.defaultEmail, c.kept);
        EXPECT_EQ(defaultEmailCaption(f.session),
                  *c.kept ? "Default email (" + std::string(c.kept) + ")" : "Default email");
    }
}

} // namespace
} // namespace quivra
