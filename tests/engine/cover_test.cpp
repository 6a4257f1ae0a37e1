// The cover layer over the master timetable: absences on dates, the lessons they touch, who may
// cover them, automatic assignment, and that nothing of the master timetable changes.

#include "engine/codetable.h"
#include "engine/cover.h"
#include "engine/dump.h"
#include "engine/rules.h"
#include "support/coverfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quivra {
namespace {

Absence absent(const ScheduleData &d, const char *code, int first = 0, int last = 0,
               std::int32_t date = coverMonday())
{
    Absence a;
    a.code = findCode(d, code);
    a.date = date;
    a.firstBell = static_cast<std::uint8_t>(first);
    a.lastBell = static_cast<std::uint8_t>(last);
    return a;
}

// The master timetable as the dump shows it: everything but the cover layer and the modified
// flag, which the layer's edits rightly set.
std::string masterDump(const ScheduleData &d)
{
    auto copy = makeScheduleData();
    *copy = d;
    copy->cover = CoverStore{};
    copy->modified = false;
    return dumpScheduleData(*copy);
}

const AffectedLesson *lessonOf(const std::vector<AffectedLesson> &lessons, const ScheduleData &d,
                               const char *event, const char *who)
{
    for (const AffectedLesson &l : lessons) {
        if (l.event == findCode(d, event) && l.absent == findCode(d, who))
            return &l;
    }
    return nullptr;
}

std::vector<std::string> candidateCodes(const ScheduleData &d, const AffectedLesson &l)
{
    std::vector<std::string> out;
    for (const CoverCandidate &c : coverCandidates(d, l))
        out.push_back(codeText(d, c.code));
    return out;
}

TEST(CoverCalendar, AnUndatedCalendarOrADateOutsideItIsRefusedWithAClearMessage)
{
    auto d = coverSchool();
    d->calendarMode &= static_cast<std::uint16_t>(~2);
    const auto undated = addAbsence(*d, absent(*d, "ANN"));
    ASSERT_FALSE(undated);
    EXPECT_NE(undated.error().detail.find("carry no dates"), std::string::npos);
    d->calendarMode |= 2;
    struct Case
    {
        std::int32_t date;
        const char *says;
    };
    const Case cases[] = {
        {coverMonday() + 5, "not a school day"},      // Saturday
        {coverMonday() - 1, "outside the calendar"},  // the Sunday before
        {coverMonday() + 14, "outside the calendar"}, // after the two weeks
    };
    for (const Case &c : cases) {
        const auto r = addAbsence(*d, absent(*d, "ANN", 0, 0, c.date));
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().detail.find(c.says), std::string::npos) << r.error().detail;
    }
    EXPECT_TRUE(d->cover.empty());
    EXPECT_FALSE(d->modified);
    const auto day = calendarDayOf(*d, coverMonday() + 8);
    ASSERT_TRUE(day);
    EXPECT_EQ(day->week, 2);
    EXPECT_EQ(day->day, 2);
}

TEST(CoverLessons, AnAbsenceTouchesEveryLessonMeetingItsBellsAndADoublePeriodWhole)
{
    auto d = coverSchool();
    ASSERT_TRUE(addAbsence(*d, absent(*d, "ANN", 2, 2)));
    const auto lessons = affectedLessons(*d, coverMonday());
    ASSERT_EQ(lessons.size(), 1U);
    EXPECT_EQ(lessons[0].event, findCode(*d, "EN7A"));
    EXPECT_EQ(lessons[0].firstBell, 1); // the double period, although bell 1 is not missed
    EXPECT_EQ(lessons[0].lastBell, 2);
    ASSERT_TRUE(addAbsence(*d, absent(*d, "ANN")));
    EXPECT_EQ(affectedLessons(*d, coverMonday()).size(), 2U);
    EXPECT_TRUE(affectedLessons(*d, coverMonday() + 1).empty());
}

// Each case makes one teacher unfit for the double period EN7A (bells 1-2, ANN absent) and
// expects exactly who is left; DEE is free at both bells and teaches the subject.
TEST(CoverCandidates, ACandidateIsNeverBusyBookedAbsentOrCoveringElsewhere)
{
    struct Case
    {
        const char *why;
        std::function<void(ScheduleData &)> setUp;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // BRC teaches at bell 1, CID at bell 2 only (a double is covered whole or not at all),
        // EVA is booked at bell 1.
        {"busy or booked", [](ScheduleData &) {}, {"DEE"}},
        {"absent at bell 2",
         [](ScheduleData &d) { ASSERT_TRUE(addAbsence(d, absent(d, "DEE", 2, 3))); },
         {}},
        {"absent later only",
         [](ScheduleData &d) { ASSERT_TRUE(addAbsence(d, absent(d, "DEE", 4, 4))); },
         {"DEE"}},
        {"covering elsewhere",
         [](ScheduleData &d) {
             ASSERT_TRUE(addAbsence(d, absent(d, "BRC", 1, 1)));
             const auto lessons = affectedLessons(d, coverMonday());
             const AffectedLesson *l = lessonOf(lessons, d, "EN7B", "BRC");
             ASSERT_NE(l, nullptr);
             ASSERT_TRUE(assignCover(d, *l, CoverOutcome::Covered, findCode(d, "DEE")));
         },
         {}},
        {"over the daily limit",
         [](ScheduleData &d) {
             Rule r;
             r.kind = RuleKind::MaxPerDay;
             r.codes = {findCode(d, "DEE")};
             r.a = 2; // DEE teaches bell 4; the double would make 3
             ASSERT_TRUE(addRule(d, r));
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto d = coverSchool();
        ASSERT_TRUE(addAbsence(*d, absent(*d, "ANN")));
        c.setUp(*d);
        const auto lessons = affectedLessons(*d, coverMonday());
        const AffectedLesson *l = lessonOf(lessons, *d, "EN7A", "ANN");
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(candidateCodes(*d, *l), c.expected);
    }
}

TEST(CoverCandidates, RankedByGroupThenSubjectAndRefusedWhenNotFree)
{
    auto d = coverSchool();
    ASSERT_TRUE(addAbsence(*d, absent(*d, "ANN")));
    const auto lessons = affectedLessons(*d, coverMonday());
    const AffectedLesson *ma = lessonOf(lessons, *d, "MA7B", "ANN");
    ASSERT_NE(ma, nullptr);
    // BRC teaches 7B, CID teaches MA, EVA neither; DEE teaches at bell 4.
    EXPECT_EQ(candidateCodes(*d, *ma), (std::vector<std::string>{"BRC", "CID", "EVA"}));
    const AffectedLesson *en = lessonOf(lessons, *d, "EN7A", "ANN");
    ASSERT_NE(en, nullptr);
    const auto refused = assignCover(*d, *en, CoverOutcome::Covered, findCode(*d, "CID"));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().detail.find("\"CID\" is not free"), std::string::npos);
    EXPECT_TRUE(d->cover.assignments.empty());
    // Merging needs an event held at every bell of the lesson: EN8A is at bell 4, EN7B at bell
    // 1 of the double only.
    EXPECT_FALSE(assignCover(*d, *en, CoverOutcome::Merged, findCode(*d, "EN8A")));
    EXPECT_FALSE(assignCover(*d, *en, CoverOutcome::Merged, findCode(*d, "EN7B")));
    EXPECT_TRUE(d->cover.assignments.empty());
    ASSERT_TRUE(assignCover(*d, *ma, CoverOutcome::Merged, findCode(*d, "EN8A")));
    EXPECT_EQ(d->cover.assignments.size(), 1U);
}

// A class away (a trip) needs no cover for its lessons, and its teacher is free for other
// lessons meanwhile. BRC is absent: EN7B at bell 1 needs a teacher; ANN teaches 7A at bells 1-2.
TEST(CoverGroups, AnAbsentGroupsLessonsNeedNoCoverAndFreeTheirTeacher)
{
    struct Case
    {
        const char *why;
        int groupFrom, groupTo; // 7A away (-1: not)
        bool annOffered;
    };
    const Case cases[] = {
        {"7A at school", -1, -1, false},
        {"7A away the whole day", 0, 0, true},
        {"7A away at bell 1", 1, 1, true},
        {"7A away at bell 2 only: ANN still teaches at bell 1", 2, 2, false},
    };
    for (const Case &c : cases) {
        auto d = coverSchool();
        if (c.groupFrom >= 0) {
            ASSERT_TRUE(addAbsence(*d, absent(*d, "7A", c.groupFrom, c.groupTo))) << c.why;
        }
        ASSERT_TRUE(addAbsence(*d, absent(*d, "BRC"))) << c.why;
        const auto lessons = affectedLessons(*d, coverMonday());
        ASSERT_EQ(lessons.size(), 1U) << c.why; // the group's own lessons are not listed
        const auto codes = candidateCodes(*d, lessons[0]);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), "ANN"), c.annOffered ? 1 : 0) << c.why;
        EXPECT_EQ(std::count(codes.begin(), codes.end(), "EVA"), 0) << c.why; // booked
    }
    // ANN absent on the trip day too: EN7A (7A's) needs nobody, MA7B (7B's) still does.
    auto d = coverSchool();
    ASSERT_TRUE(addAbsence(*d, absent(*d, "7A")));
    ASSERT_TRUE(addAbsence(*d, absent(*d, "ANN")));
    const auto lessons = affectedLessons(*d, coverMonday());
    ASSERT_EQ(lessons.size(), 1U);
    EXPECT_EQ(lessons[0].event, findCode(*d, "MA7B"));
}

// An absent room is stood in for by rooms free for the whole lesson that seat its groups. R3 is
// out of use: MA7A (7A, bell 2) may go to R2, EN8A (8A, bell 4) to R1; the others are busy.
TEST(CoverRooms, AFreeRoomThatSeatsTheGroupsStandsIn)
{
    struct Case
    {
        const char *why;
        const char *r1, *r2, *a7, *a8; // names with seats after "#"
        std::vector<std::string> forMA7A, forEN8A;
    };
    const Case cases[] = {
        {"no sizes given", "R1", "R2", "7A", "8A", {"R2"}, {"R1"}},
        {"R1 too small for 8A", "R1 #10", "R2 #30", "7A #28", "8A #25", {"R2"}, {}},
        {"both fit", "R1 #25", "R2 #28", "7A #28", "8A #25", {"R2"}, {"R1"}},
        {"R2 too small for 7A", "R1 #30", "R2 #20", "7A #28", "8A #25", {}, {"R1"}},
    };
    for (const Case &c : cases) {
        auto d = coverSchool();
        const std::pair<const char *, const char *> names[] = {
            {"R1", c.r1}, {"R2", c.r2}, {"7A", c.a7}, {"8A", c.a8}};
        for (const auto &[code, name] : names)
            d->codes[findCode(*d, code)].name.assign(name);
        ASSERT_TRUE(addAbsence(*d, absent(*d, "R3"))) << c.why;
        const auto lessons = affectedLessons(*d, coverMonday());
        const AffectedLesson *ma = lessonOf(lessons, *d, "MA7A", "R3");
        const AffectedLesson *en = lessonOf(lessons, *d, "EN8A", "R3");
        ASSERT_TRUE(ma && en) << c.why;
        EXPECT_EQ(candidateCodes(*d, *ma), c.forMA7A) << c.why;
        EXPECT_EQ(candidateCodes(*d, *en), c.forEN8A) << c.why;
    }
}

TEST(CoverAutomatic, AWholeDayInOneStepEveryLessonWithACandidateCoveredWhole)
{
    auto d = coverSchool();
    ASSERT_TRUE(addAbsence(*d, absent(*d, "ANN")));
    ASSERT_TRUE(addAbsence(*d, absent(*d, "BRC")));
    // EN7A (1-2) has DEE alone, EN7B (1) has CID and DEE, MA7B (4) has CID and EVA: the lesson
    // with the fewest candidates chooses first, so all three are covered.
    EXPECT_EQ(autoAssignDay(*d, coverMonday()), 3);
    const auto lessons = affectedLessons(*d, coverMonday());
    for (const AffectedLesson &l : lessons) {
        ASSERT_GE(l.assignment, 0) << codeText(*d, l.event);
        const CoverAssignment &a = d->cover.assignments[static_cast<std::size_t>(l.assignment)];
        EXPECT_EQ(a.outcome, CoverOutcome::Covered);
        EXPECT_EQ(a.firstBell, l.firstBell);
        EXPECT_EQ(a.lastBell, l.lastBell);
    }
    const AffectedLesson *en = lessonOf(lessons, *d, "EN7A", "ANN");
    ASSERT_NE(en, nullptr);
    EXPECT_EQ(d->cover.assignments[static_cast<std::size_t>(en->assignment)].by,
              findCode(*d, "DEE"));
    EXPECT_EQ(autoAssignDay(*d, coverMonday()), 0); // nothing open is left
}

TEST(CoverLayer, TheMasterTimetableIsUnchangedByEveryCoverOperation)
{
    auto d = coverSchool();
    const std::string master = masterDump(*d);
    const std::vector<std::function<void(ScheduleData &)>> steps = {
        [](ScheduleData &x) { ASSERT_TRUE(addAbsence(x, absent(x, "ANN"))); },
        [](ScheduleData &x) { ASSERT_TRUE(addAbsence(x, absent(x, "BRC", 1, 1))); },
        [](ScheduleData &x) { EXPECT_GT(autoAssignDay(x, coverMonday()), 0); },
        [](ScheduleData &x) {
            const auto lessons = affectedLessons(x, coverMonday());
            ASSERT_TRUE(assignCover(x, lessons[0], CoverOutcome::Cancelled));
            ASSERT_TRUE(assignCover(x, lessons[1], CoverOutcome::Study));
        },
        [](ScheduleData &x) { EXPECT_TRUE(clearCover(x, affectedLessons(x, coverMonday())[0])); },
        [](ScheduleData &x) { (void)coverTally(x, 0, 0); },
        [](ScheduleData &x) { EXPECT_TRUE(removeAbsence(x, 0)); },
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i](*d);
        EXPECT_EQ(masterDump(*d), master) << "after step " << i;
    }
    // Removing ANN's absence took the outcomes of ANN's lessons with it.
    for (const CoverAssignment &a : d->cover.assignments)
        EXPECT_NE(a.absent, findCode(*d, "ANN"));
}

TEST(CoverLayer, TheDumpHasACoverSectionOnlyWhenThereIsALayer)
{
    auto d = coverSchool();
    EXPECT_EQ(dumpScheduleData(*d).find("[cover]"), std::string::npos);
    Absence a = absent(*d, "ANN");
    a.note = "dentist \"10:00\"";
    ASSERT_TRUE(addAbsence(*d, a));
    autoAssignDay(*d, coverMonday());
    const std::string dump = dumpScheduleData(*d);
    EXPECT_NE(dump.find("[cover]\nabsence ANN 20260907 day note \"dentist \\x2210:00\\x22\"\n"
                        "cover 20260907 EN7A bells=1-2 absent ANN covered DEE\n"),
              std::string::npos)
        << dump;
}

TEST(CoverLayer, SurvivesCodeOperationsAndGoesWithADeletedCode)
{
    auto d = coverSchool();
    ASSERT_TRUE(addAbsence(*d, absent(*d, "ANN")));
    ASSERT_TRUE(addAbsence(*d, absent(*d, "EVA", 5, 6)));
    autoAssignDay(*d, coverMonday());
    const auto section = [](const ScheduleData &x) {
        const std::string dump = dumpScheduleData(x);
        const auto at = dump.find("[cover]");
        return at == std::string::npos ? std::string()
                                       : dump.substr(at, dump.find("\n\n", at) - at);
    };
    const std::string before = section(*d);
    swapCodes(*d, findCode(*d, "ANN"), findCode(*d, "EVA"));
    sortCodes(*d, SortByCode, CodeKind::Resource, false, false);
    EXPECT_EQ(section(*d), before);
    ASSERT_TRUE(deleteCode(*d, findCode(*d, "EVA")));
    EXPECT_EQ(d->cover.absences.size(), 1U);
    ASSERT_TRUE(deleteCode(*d, findCode(*d, "DEE")));
    // DEE covered EN7A; the lesson is open again, the other outcome stays.
    for (const CoverAssignment &a : d->cover.assignments)
        EXPECT_NE(a.event, findCode(*d, "EN7A"));
    EXPECT_FALSE(d->cover.assignments.empty());
}

TEST(CoverTally, CoversGivenAndLessonsMissedOverARange)
{
    auto d = coverSchool();
    ASSERT_TRUE(addAbsence(*d, absent(*d, "ANN")));
    autoAssignDay(*d, coverMonday());
    const auto tally = coverTally(*d, coverMonday(), coverMonday());
    const auto of = [&](const char *code) {
        for (const CoverTally &t : tally)
            if (t.code == findCode(*d, code))
                return std::pair(t.given, t.missed);
        return std::pair(0, 0);
    };
    EXPECT_EQ(of("ANN"), std::pair(0, 2));
    EXPECT_EQ(of("DEE"), std::pair(1, 0));
    EXPECT_EQ(of("BRC"), std::pair(1, 0));
    EXPECT_TRUE(coverTally(*d, coverMonday() + 1, coverMonday() + 4).empty());
}

} // namespace
} // namespace quivra
