#include "optimise/rulefit.h"

#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/lectures.h"
#include "engine/rules.h"
#include "engine/scheduling.h"
#include "engine/totals.h"
#include "optimise/completion.h"
#include "optimise/initialsolution.h"
#include "optimise/ruleproposal.h"
#include "support/fixture.h"
#include "support/generator.h"
#include "support/ruleplanting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <string>
#include <vector>

namespace quivra {
namespace {

// Institutions of about 20 and 200 events with hard rules of every kind that a timetable of
// theirs keeps: scheduling with the completion places every period and the stored timetables
// break none of them.
TEST(PlacingRules, ScheduleKeepsPlantedHardRulesOfEveryKind)
{
    struct Case
    {
        int periods;
        std::uint32_t seed;
    };
    for (const Case c : {Case{50, 3}, Case{500, 5}}) {
        SCOPED_TRACE(c.periods);
        InstitutionPlan plan = smallInstitution(c.seed);
        plan.periodsPerWeek = c.periods;
        plan.planted = true;
        auto solved = makeScheduleData();
        generateInstitution(*solved, plan);
        const ScheduleSummary first = scheduleAll(*solved, 1, true);
        ASSERT_EQ(first.left, 0);

        auto d = makeScheduleData();
        generateInstitution(*d, plan);
        const int rules = plantRules(*d, *solved);
        EXPECT_GT(rules, c.periods / 10);
        std::map<RuleKind, int> kinds;
        for (const Rule &r : d->rules.list)
            ++kinds[r.kind];
        for (const RuleKind k :
             {RuleKind::MaxPerDay, RuleKind::MinPerDay, RuleKind::DaysPerWeek, RuleKind::MaxGaps,
              RuleKind::MaxConsecutive, RuleKind::EarlyStart, RuleKind::IntervalLoad,
              RuleKind::Slots, RuleKind::Spacing, RuleKind::NotOverlapping, RuleKind::Ordered,
              RuleKind::EndsDay, RuleKind::DaysApart, RuleKind::SameBell})
            EXPECT_GT(kinds[k], 0) << ruleKindName(k);

        const ScheduleSummary run = scheduleAll(*d, 1, true);
        EXPECT_EQ(run.left, 0) << run.unplaced;
        EXPECT_EQ(run.conflicts, 0);
        const std::vector<std::string> broken = brokenHardRules(*d);
        EXPECT_TRUE(broken.empty()) << broken.size() << " first: " << broken.front();
    }
}

// The fewest working days of every group and teacher, and the fewest periods of their working
// days, as another timetable of the institution has them: scheduling places every period and the
// stored timetables keep every minimum (a first period on a day is not refused, but the days a
// resource starts must reach their fewest with what it has left).
TEST(PlacingRules, ScheduleKeepsPlantedMinimums)
{
    struct Case
    {
        int periods;
        std::uint32_t seed;
    };
    for (const Case c : {Case{50, 3}, Case{200, 7}, Case{500, 5}}) {
        SCOPED_TRACE(c.periods);
        InstitutionPlan plan = smallInstitution(c.seed);
        plan.periodsPerWeek = c.periods;
        plan.planted = true;
        auto solved = makeScheduleData();
        generateInstitution(*solved, plan);
        ASSERT_EQ(scheduleAll(*solved, 9, true).left, 0);

        auto d = makeScheduleData();
        generateInstitution(*d, plan);
        ASSERT_GT(plantMinimums(*d, *solved), 0);
        const ScheduleSummary run = scheduleAll(*d, 1, true);
        EXPECT_EQ(run.left, 0) << run.unplaced;
        EXPECT_EQ(run.conflicts, 0);
        const std::vector<std::string> broken = brokenHardRules(*d);
        EXPECT_TRUE(broken.empty()) << broken.size() << " first: " << broken.front();
    }
}

// Small weeks where placing as if there were no minimums breaks them: the run keeps them and
// still places every period.
TEST(PlacingRules, FirstPeriodsOfADayLeaveRoomForTheMinimums)
{
    struct Case
    {
        const char *name;
        RuleKind kind;
        const char *code;
        int a, b;
    };
    for (const Case c : {
             // 7 periods of 7A: its days hold 3 or more periods each, or all 7 on one day.
             Case{"fewest 3 a day", RuleKind::MinPerDay, "7A", 3, RuleNoLimit},
             Case{"fewest 7 a day", RuleKind::MinPerDay, "7A", 7, RuleNoLimit},
             // T1's 3 periods of EN7A on 3 days, not one block of 3.
             Case{"fewest 3 days", RuleKind::DaysPerWeek, "T1", RuleNoLimit, 3},
             Case{"fewest 4 days", RuleKind::DaysPerWeek, "7A", RuleNoLimit, 4},
         }) {
        SCOPED_TRACE(c.name);
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 5, 7);
        f.resources('G', {"7A"}).resources('T', {"T1", "T2", "T3"});
        f.event("EN7A", {"7A", "T1"}, 3).allocate("EN7A", 1, 1, 3);
        f.event("MA7A", {"7A", "T2"}, 2).allocate("MA7A", 1, 1, 2);
        f.event("FR7A", {"7A", "T3"}, 2).allocate("FR7A", 1, 1, 2);
        f.finish();
        Rule r = ruleOn(c.kind, {f.id(c.code)}, c.a, c.b);
        r.freeDays = true;
        ASSERT_TRUE(addRule(*d, r));
        const ScheduleSummary run = scheduleAll(*d, 1, true);
        EXPECT_EQ(run.left, 0) << run.unplaced;
        const std::vector<std::string> broken = brokenHardRules(*d);
        EXPECT_TRUE(broken.empty()) << broken.size() << " first: " << broken.front();
    }
}

// 7A's days start at the first bell and hold no gap; T1 is booked at the first bell, so EN7A
// can only follow MA7A, which comes after it in the list. The initial solution takes the events
// with periods left again once a pass has placed others.
TEST(PlacingRules, InitialSolutionTakesRefusedEventsAgainAfterOthers)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 2, 4);
    f.resources('G', {"7A"}).resources('T', {"T1", "T2"});
    f.event("EN7A", {"7A", "T1"}, 1).allocate("EN7A", 1, 1, 1);
    f.event("MA7A", {"7A", "T2"}, 1).allocate("MA7A", 1, 1, 1);
    f.book("T1", 1, 1, 1, 1).book("T1", 1, 2, 1, 1);
    f.finish();
    ASSERT_TRUE(addRule(*d, ruleOn(RuleKind::EarlyStart, {f.id("7A")}, 0)));
    ASSERT_TRUE(addRule(*d, ruleOn(RuleKind::MaxGaps, {f.id("7A")}, 0)));
    rebuildLists(*d);
    for (int c = 1; c <= d->codeCount; ++c)
        if (d->codes[c].isEvent())
            d->codes[c].flags |= 1;
    InitialSettings s = defaultInitialSettings(*d);
    s.honourRules = true;
    const InitialResult r = runInitialSolution(*d, s, PatternTable{});
    EXPECT_EQ(r.placed, 2);
    EXPECT_EQ(r.changed, (std::vector<CodeId>{f.id("EN7A"), f.id("MA7A")}));
    EXPECT_TRUE(brokenHardRules(*d).empty());
}

// Booked bells of a resource are no free time: bookings before its first period start its day,
// and a booked bell between two periods is no gap. Adding a block to 7A's Monday, with 7A's
// early start and gap limits at 0.
TEST(PlacingRules, BookedBellsStartTheDayAndAreNoGaps)
{
    struct Week : PlacingWeek
    {
        CodeId g = 0;
        std::uint32_t periods = 0, booked = 0; // 7A's Monday
        std::uint32_t resourceDay(CodeId r, int day) const override
        {
            return r == g && day == 1 ? periods : 0;
        }
        std::uint32_t resourceBusy(CodeId r, int day) const override
        {
            return r == g && day == 1 ? periods | booked : 0;
        }
        DayMasks eventCells(CodeId) const override { return {}; }
        int eventLeft(CodeId) const override { return 1; }
    };
    struct Case
    {
        const char *what;
        RuleKind kind;
        std::uint32_t periods, booked, block; // bit n: bell n + 1
        bool allowed;
    };
    const Case cases[] = {
        {"after a booked first bell", RuleKind::EarlyStart, 0, 0b1, 0b10, true},
        {"after two booked bells", RuleKind::EarlyStart, 0, 0b11, 0b100, true},
        {"a free bell after the booked one", RuleKind::EarlyStart, 0, 0b1, 0b100, false},
        {"at the second bell, nothing booked", RuleKind::EarlyStart, 0, 0, 0b10, false},
        {"a booked bell before it", RuleKind::MaxGaps, 0b1, 0b10, 0b100, true},
        {"a free bell before it", RuleKind::MaxGaps, 0b1, 0, 0b100, false},
        {"booked and free bells before it", RuleKind::MaxGaps, 0b1, 0b10, 0b1000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 5, 8);
        f.resources('G', {"7A"}).resources('T', {"T1"});
        f.event("EN7A", {"7A", "T1"}, 2).allocate("EN7A", 1, 1, 2);
        f.finish();
        const CodeId g = f.id("7A"), e = f.id("EN7A");
        ASSERT_TRUE(
            addRule(*d, ruleOn(c.kind, {g}, 0, c.kind == RuleKind::MaxGaps ? 0 : RuleNoLimit)));
        const PlacingRules fit(*d, 5, 8);
        Week w;
        w.g = g;
        w.periods = c.periods;
        w.booked = c.booked;
        const CodeId resources[] = {g};
        EXPECT_EQ(fit.allows(w, 1, e, {}, resources, 1, c.block), c.allowed);
    }
}

// 7A is booked at the first bell every day and must start every day at its first free bell,
// without gaps: scheduling places every period and breaks no hard rule.
TEST(PlacingRules, ScheduleStartsDaysAfterBookedFirstBells)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 5, 6);
    f.resources('G', {"7A", "7B"}).resources('T', {"T1", "T2", "T3"});
    f.event("EN7A", {"7A", "T1"}, 5).allocate("EN7A", 1, 1, 5);
    f.event("MA7A", {"7A", "T2"}, 5).allocate("MA7A", 1, 1, 5);
    f.event("FR7A", {"7A", "T3"}, 5).allocate("FR7A", 1, 1, 5);
    f.event("EN7B", {"7B", "T1"}, 5).allocate("EN7B", 1, 1, 5);
    for (int day = 1; day <= 5; ++day)
        f.book("7A", 1, day, 1, 1);
    f.finish();
    for (const char *g : {"7A", "7B"}) {
        ASSERT_TRUE(addRule(*d, ruleOn(RuleKind::EarlyStart, {f.id(g)}, 0)));
        ASSERT_TRUE(addRule(*d, ruleOn(RuleKind::MaxGaps, {f.id(g)}, 0, 0)));
    }
    const ScheduleSummary run = scheduleAll(*d, 1, true);
    EXPECT_EQ(run.left, 0) << run.unplaced;
    EXPECT_EQ(run.conflicts, 0);
    const std::vector<std::string> broken = brokenHardRules(*d);
    EXPECT_TRUE(broken.empty()) << broken.size() << " first: " << broken.front();
}

// A soft rule that costs nothing to keep is kept: of the places equally good for the gaps, the
// initial solution takes one the soft rules prefer.
TEST(PlacingRules, SoftRulesChooseBetweenEqualPlaces)
{
    for (int day = 1; day <= 5; ++day) {
        SCOPED_TRACE(day);
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 5, 6);
        f.resources('G', {"7A"}).resources('T', {"T1"});
        f.event("EN7A", {"7A", "T1"}, 1).allocate("EN7A", 1, 1, 1);
        f.finish();
        Rule slots = ruleOn(RuleKind::Slots, {f.id("EN7A")});
        slots.hard = false;
        slots.weight = 10;
        for (int bell = 1; bell <= 6; ++bell)
            slots.setSlot(day, bell, true);
        ASSERT_TRUE(addRule(*d, slots));
        ASSERT_EQ(scheduleAll(*d, 1, true).left, 0);
        WeekAllocation wa;
        reloadWeekAllocation(*d, f.id("EN7A"), wa);
        ASSERT_EQ(wa.timetable.size(), 1u);
        EXPECT_EQ(wa.timetable[0].startDay, day);
        EXPECT_EQ(wa.timetable[0].startBell, 1);
    }
}

// Teacher T1 may teach at most 2 periods a day and on 2 days; four single periods cannot all be
// placed. The run keeps both rules and names them in what it could not place.
TEST(PlacingRules, UnplacedPeriodsNameTheRulesThatBlockThem)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 5, 6);
    f.resources('G', {"7A"}).resources('T', {"T1"});
    f.event("EN7A", {"7A", "T1"}, 5);
    f.allocate("EN7A", 1, 1, 5);
    f.finish();
    ASSERT_TRUE(addRule(*d, ruleOn(RuleKind::MaxPerDay, {f.id("T1")}, 2)));
    ASSERT_TRUE(addRule(*d, ruleOn(RuleKind::DaysPerWeek, {f.id("T1")}, 2)));
    Rule spacing = ruleOn(RuleKind::Spacing, {f.id("EN7A")}, RuleNoLimit, 2);
    spacing.lengths = 1U << 1;
    ASSERT_TRUE(addRule(*d, spacing));

    const ScheduleSummary run = scheduleAll(*d, 1, true);
    EXPECT_EQ(run.scheduled, 4);
    EXPECT_TRUE(brokenHardRules(*d).empty());
    EXPECT_NE(run.unplaced.find("EN7A (week 1): 1 periods"), std::string::npos) << run.unplaced;
    EXPECT_NE(run.unplaced.find("T1 at most 2 periods a day"), std::string::npos) << run.unplaced;
    EXPECT_NE(run.unplaced.find("T1 at most 2 days a week"), std::string::npos) << run.unplaced;

    // More periods a day do not help (the event's blocks are single periods, two a day); a third
    // day does, and once applied the next run places the period.
    ASSERT_TRUE(run.proposal.found);
    EXPECT_EQ(run.proposal.text, "T1 at most 3 days a week instead of at most 2 days a week");
    EXPECT_EQ(run.proposal.lets, 1);
    ASSERT_TRUE(applyRuleProposal(*d, run.proposal));
    EXPECT_EQ(d->rules.list[1].a, 3);
    const ScheduleSummary again = scheduleAll(*d, 1, true);
    EXPECT_EQ(again.left, 0);
    EXPECT_FALSE(again.proposal.found);
    EXPECT_TRUE(brokenHardRules(*d).empty());

    // The initial solution alone places as it always has.
    auto alone = makeScheduleData();
    FixtureBuilder g(*alone);
    g.calendar(1, 5, 6);
    g.resources('G', {"7A"}).resources('T', {"T1"});
    g.event("EN7A", {"7A", "T1"}, 5);
    g.allocate("EN7A", 1, 1, 5);
    g.finish();
    ASSERT_TRUE(addRule(*alone, ruleOn(RuleKind::DaysPerWeek, {g.id("T1")}, 2)));
    EXPECT_EQ(scheduleAll(*alone, 1, false).scheduled, 5);
}

// One day of 6 bells with T1 booked at bell 4: four periods of EN7A find 1-3 and 5-6, which
// the one-block-a-day rule of the placers keeps apart. The proposal is a second block a day,
// stated as EN7A's own spacing rule, which the next run uses.
TEST(PlacingRules, ProposalAllowsASecondBlockADay)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 1, 6);
    f.resources('G', {"7A"}).resources('T', {"T1"});
    f.event("EN7A", {"7A", "T1"}, 4);
    f.allocate("EN7A", 1, 1, 4);
    f.book("T1", 1, 1, 4, 1);
    f.finish();

    const ScheduleSummary run = scheduleAll(*d, 1, true);
    EXPECT_EQ(run.scheduled, 3);
    ASSERT_TRUE(run.proposal.found) << run.unplaced;
    EXPECT_EQ(run.proposal.text, "EN7A at most 2 blocks a day instead of one block a day");
    ASSERT_TRUE(applyRuleProposal(*d, run.proposal));
    ASSERT_EQ(d->rules.list.size(), 1u);
    EXPECT_EQ(d->rules.list[0].kind, RuleKind::Spacing);
    EXPECT_EQ(scheduleAll(*d, 1, true).left, 0);
    EXPECT_TRUE(brokenHardRules(*d).empty());
}

// A and B meet on the same days. B has its periods on days 4 and 6; A has one on day 1 or 4 and
// one left. A's last period completes its days, which must then be B's days exactly: the block's
// own day matching B's is not enough.
TEST(PlacingRules, SameDayComparesAllDaysOfTheEventItCompletes)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 6, 4);
    f.resources('G', {"7A", "7B"});
    f.event("A", {"7A"}, 2).event("B", {"7B"}, 2);
    f.allocate("A", 1, 1, 2).allocate("B", 1, 1, 2);
    f.finish();
    const CodeId a = f.id("A"), b = f.id("B");
    ASSERT_TRUE(addRule(*d, ruleOn(RuleKind::SameDay, {a, b})));
    const PlacingRules fit(*d, 6, 4);

    struct Week : PlacingWeek
    {
        CodeId a = 0, b = 0;
        DayMasks aCells{}, bCells{};
        std::uint32_t resourceDay(CodeId, int) const override { return 0; }
        DayMasks eventCells(CodeId e) const override { return e == b ? bCells : aCells; }
        int eventLeft(CodeId e) const override { return e == b ? 0 : 1; }
    };
    struct Case
    {
        int aDay, newDay;
        bool allowed;
    };
    for (const Case c : {Case{1, 4, false}, Case{4, 4, false}, Case{4, 6, true}}) {
        SCOPED_TRACE(testing::Message() << c.aDay << " then " << c.newDay);
        Week w;
        w.a = a;
        w.b = b;
        w.bCells[4] = 1U;
        w.bCells[6] = 1U;
        w.aCells[static_cast<std::size_t>(c.aDay)] = c.aDay == c.newDay ? 2U : 1U;
        const std::uint32_t bell = c.aDay == c.newDay ? 1U : 2U;
        EXPECT_EQ(fit.allows(w, 1, a, w.aCells, {}, c.newDay, bell), c.allowed);
    }
}

// B has a block on day 3 at bell 2. A block of A is refused on a day fewer than the fewest days
// from B's, and on B's day fewer than the fewest free bells from it; farther it is allowed.
TEST(PlacingRules, DaysApartKeepsBlocksOfTheOtherEventsAway)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 6, 6);
    f.resources('G', {"7A", "7B"});
    f.event("A", {"7A"}, 1).event("B", {"7B"}, 1);
    f.allocate("A", 1, 1, 1).allocate("B", 1, 1, 1);
    f.finish();
    const CodeId a = f.id("A"), b = f.id("B");

    struct Week : PlacingWeek
    {
        CodeId b = 0;
        DayMasks bCells{};
        std::uint32_t resourceDay(CodeId, int) const override { return 0; }
        DayMasks eventCells(CodeId e) const override { return e == b ? bCells : DayMasks{}; }
        int eventLeft(CodeId e) const override { return e == b ? 0 : 1; }
    };
    struct Case
    {
        int days, bells; // the rule's fewest days apart and free bells between
        int day, bell;   // A's block of one period
        bool allowed;
    };
    const Case cases[] = {
        {2, RuleNoLimit, 2, 1, false},
        {2, RuleNoLimit, 4, 1, false},
        {2, RuleNoLimit, 3, 5, false},
        {2, RuleNoLimit, 1, 1, true},
        {2, RuleNoLimit, 5, 1, true},
        {0, 1, 3, 3, false},
        {0, 1, 3, 1, false},
        {0, 1, 3, 2, false},
        {0, 1, 3, 4, true},
        {0, 1, 2, 3, true},
        {0, 0, 3, 3, true},
        {0, 0, 3, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.days << " days, " << c.bells << " bells: " << c.day << "/" << c.bell);
        d->rules.list.clear();
        ASSERT_TRUE(addRule(*d, ruleOn(RuleKind::DaysApart, {a, b}, c.days, c.bells)));
        const PlacingRules fit(*d, 6, 6);
        Week w;
        w.b = b;
        w.bCells[3] = 1U << 1;
        EXPECT_EQ(fit.allows(w, 1, a, {}, {}, c.day, 1U << (c.bell - 1)), c.allowed);
    }
}

// A's blocks and B's start at one bell: with B's block at bell 2, and A's own first block at bell
// 2, a block of A is allowed at bell 2 of any day and refused elsewhere.
TEST(PlacingRules, SameBellKeepsEveryBlockAtTheBellOfThosePlaced)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 5, 6);
    f.resources('G', {"7A", "7B"});
    f.event("A", {"7A"}, 2).event("B", {"7B"}, 1);
    f.allocate("A", 1, 1, 2).allocate("B", 1, 1, 1);
    f.finish();
    const CodeId a = f.id("A"), b = f.id("B");
    struct Week : PlacingWeek
    {
        CodeId b = 0;
        DayMasks bCells{};
        std::uint32_t resourceDay(CodeId, int) const override { return 0; }
        DayMasks eventCells(CodeId e) const override { return e == b ? bCells : DayMasks{}; }
        int eventLeft(CodeId e) const override { return e == b ? 0 : 2; }
    };
    struct Case
    {
        std::vector<CodeId> codes;
        bool bPlaced, aPlaced; // B on day 3, A's first block on day 1, both at bell 2
        int day, bell;
        bool allowed;
    };
    const Case cases[] = {
        {{a, b}, true, false, 1, 2, true},  {{a, b}, true, false, 3, 3, false},
        {{a, b}, true, true, 5, 2, true},   {{a, b}, false, true, 5, 1, false},
        {{a, b}, false, false, 5, 1, true}, {{a}, true, false, 5, 4, true},
        {{a}, false, true, 4, 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.codes.size() << " " << c.bPlaced << c.aPlaced << " "
                                        << c.day << "/" << c.bell);
        d->rules.list.clear();
        ASSERT_TRUE(addRule(*d, ruleOn(RuleKind::SameBell, c.codes)));
        const PlacingRules fit(*d, 5, 6);
        Week w;
        w.b = b;
        if (c.bPlaced)
            w.bCells[3] = 1U << 1;
        DayMasks own{};
        if (c.aPlaced)
            own[1] = 1U << 1;
        EXPECT_EQ(fit.allows(w, 1, a, own, {}, c.day, 1U << (c.bell - 1)), c.allowed);
    }
}

// Three lessons of a group, each its own event, kept two days apart in a week of five days: only
// days 1, 3 and 5 hold them, and scheduling finds them.
TEST(PlacingRules, ScheduleKeepsEventsDaysApart)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 5, 4);
    f.resources('G', {"7A"}).resources('T', {"T1", "T2", "T3"});
    f.event("EN", {"7A", "T1"}, 1).event("MA", {"7A", "T2"}, 1).event("SC", {"7A", "T3"}, 1);
    f.allocate("EN", 1, 1, 1).allocate("MA", 1, 1, 1).allocate("SC", 1, 1, 1);
    f.finish();
    ASSERT_TRUE(addRule(*d, ruleOn(RuleKind::DaysApart, {f.id("EN"), f.id("MA"), f.id("SC")}, 2)));
    const ScheduleSummary run = scheduleAll(*d, 1, true);
    EXPECT_EQ(run.left, 0) << run.unplaced;
    const std::vector<std::string> broken = brokenHardRules(*d);
    EXPECT_TRUE(broken.empty()) << broken.front();
}

} // namespace
} // namespace quivra
