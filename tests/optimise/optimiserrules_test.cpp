// The optimiser with rules: a generated school given hard rules its timetable keeps and soft
// rules it does not, judged by an evaluator written here from the rule definitions.

#include "engine/codetable.h"
#include "engine/rules.h"
#include "engine/weekmatrix.h"
#include "optimise/improver.h"
#include "optimise/initialsolution.h"
#include "optimise/optimiser.h"
#include "optimise/rulecosts.h"
#include "support/fixture.h"
#include "support/generator.h"
#include "support/ruleplanting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace quivra {
namespace {

struct Judged
{
    std::int64_t hard = 0; // amounts of hard rules broken
    std::int64_t soft = 0; // weight x amount of soft rules
};

// The amount by which the rule is broken in the built week, counted from the cells alone.
std::int64_t amountOf(const Rule &r, const WeekMatrix &m)
{
    const int days = m.usedDays();
    if (r.kind == RuleKind::MaxPerDay || r.kind == RuleKind::DaysPerWeek) {
        const int row = m.rowOf(r.codes[0]);
        if (row == 0)
            return 0;
        int over = 0, working = 0;
        for (int day = 1; day <= days; ++day) {
            const int n = std::popcount(m.eventMask(row, day));
            over += std::max(0, n - r.a);
            working += n > 0 ? 1 : 0;
        }
        return r.kind == RuleKind::MaxPerDay ? over : std::max(0, working - r.a);
    }
    if (r.kind == RuleKind::MinPerDay) {
        const int row = m.rowOf(r.codes[0]);
        int under = 0;
        for (int day = 1; row != 0 && day <= days; ++day) {
            const int n = std::popcount(m.eventMask(row, day));
            under += n == 0 ? (r.freeDays ? 0 : r.a) : std::max(0, r.a - n);
        }
        return under;
    }
    const MatrixEvent *a = m.event(r.codes[0]);
    if (!a)
        return 0;
    std::int64_t amount = 0;
    for (int day = 1; day <= days; ++day) {
        const std::uint32_t cells = a->cells[static_cast<std::size_t>(day)];
        if (r.kind == RuleKind::Slots) {
            for (std::uint32_t c = cells; c != 0; c &= c - 1)
                amount += r.hasSlot(day, std::countr_zero(c) + 1) ? 0 : 1;
        } else if (r.kind == RuleKind::NotOverlapping) {
            const MatrixEvent *b = m.event(r.codes[1]);
            amount += b ? std::popcount(cells & b->cells[static_cast<std::size_t>(day)]) : 0;
        }
    }
    return amount;
}

Judged judge(ScheduleData &d)
{
    Judged out;
    WeekMatrix m;
    for (int w = 1; w <= d.calendarRange.endWeek; ++w) {
        m.build(d, w);
        for (const Rule &r : d.rules.list) {
            const std::int64_t amount = amountOf(r, m);
            if (r.hard)
                out.hard += amount;
            else
                out.soft += amount * r.weight;
        }
    }
    return out;
}

std::vector<CodeId> codesOf(const ScheduleData &d, int category)
{
    std::vector<CodeId> out;
    for (int c = 1; c <= d.codeCount; ++c)
        if (categoryOf(d, static_cast<CodeId>(c)) == category && !d.codes[c].isEvent())
            out.push_back(static_cast<CodeId>(c));
    return out;
}

// The largest daily count and the most working days of a resource over the weeks.
std::pair<int, int> loadOf(ScheduleData &d, CodeId r)
{
    int most = 0, days = 0;
    WeekMatrix m;
    for (int w = 1; w <= d.calendarRange.endWeek; ++w) {
        m.build(d, w);
        const int row = m.rowOf(r);
        if (row == 0)
            continue;
        int working = 0;
        for (int day = 1; day <= m.usedDays(); ++day) {
            const int n = std::popcount(m.eventMask(row, day));
            most = std::max(most, n);
            working += n > 0 ? 1 : 0;
        }
        days = std::max(days, working);
    }
    return {most, days};
}

// Hard rules the timetable keeps (each teacher's daily most, each group's working days, slots some
// events never use, events that never meet) and soft rules it breaks (teachers on at most four
// days, no lesson in the last two bells). `tighter` makes the teachers' daily most one less than
// they have, so the start breaks hard rules.
void plantRules(ScheduleData &d, bool tighter = false)
{
    const int days = d.calendarRange.endDay;
    const int bells = d.calendarRange.endBell;
    auto add = [&](Rule r) { ASSERT_TRUE(addRule(d, r)) << ruleProblem(d, r); };
    for (const CodeId t : codesOf(d, 2)) {
        const auto [most, working] = loadOf(d, t);
        if (working == 0)
            continue;
        Rule r;
        r.kind = RuleKind::MaxPerDay;
        r.codes = {t};
        r.a = static_cast<std::int16_t>(std::max(1, most - (tighter ? 1 : 0)));
        add(r);
        Rule soft;
        soft.kind = RuleKind::DaysPerWeek;
        soft.hard = false;
        soft.weight = 10;
        soft.codes = {t};
        soft.a = 4;
        add(soft);
    }
    for (const CodeId g : codesOf(d, 1)) {
        const auto [most, working] = loadOf(d, g);
        if (working == 0)
            continue;
        Rule r;
        r.kind = RuleKind::DaysPerWeek;
        r.codes = {g};
        r.a = static_cast<std::int16_t>(working);
        add(r);
    }
    WeekMatrix m;
    m.build(d, 1);
    std::vector<CodeId> events(m.weekEvents().begin(), m.weekEvents().end());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const MatrixEvent *ev = m.event(events[i]);
        std::uint32_t used = 0;
        for (int day = 1; day <= days; ++day)
            used |= ev->cells[static_cast<std::size_t>(day)];
        Rule slots;
        slots.kind = RuleKind::Slots;
        slots.codes = {events[i]};
        if (i % 2 == 0) {
            slots.hard = false;
            slots.weight = 3;
            for (int day = 1; day <= days; ++day)
                for (int bell = 1; bell <= bells - 2; ++bell)
                    slots.setSlot(day, bell, true);
            add(slots);
        } else if (i % 5 == 1 && !(used & (1U << (bells - 1)))) {
            for (int day = 1; day <= days; ++day)
                for (int bell = 1; bell < bells; ++bell)
                    slots.setSlot(day, bell, true);
            add(slots);
        }
        if (i % 7 == 3 && i + 1 < events.size()) {
            const MatrixEvent *next = m.event(events[i + 1]);
            bool meet = false;
            for (int day = 1; day <= days; ++day)
                meet = meet || (ev->cells[static_cast<std::size_t>(day)] &
                                next->cells[static_cast<std::size_t>(day)]) != 0;
            if (!meet) {
                Rule apart;
                apart.kind = RuleKind::NotOverlapping;
                apart.scope = RuleScope::Set;
                apart.codes = {events[i], events[i + 1]};
                add(apart);
            }
        }
    }
}

std::unique_ptr<ScheduleData> school(std::uint32_t seed, bool tighter = false)
{
    auto d = makeScheduleData();
    InstitutionPlan plan = mediumInstitution(seed);
    plan.weeks = 1;
    plan.periodsPerWeek = 240;
    generateInstitution(*d, plan);
    plantRules(*d, tighter);
    return d;
}

OptimiseSettings steps(std::uint64_t n, std::uint32_t seed)
{
    OptimiseSettings s;
    s.seed = seed;
    s.maxSteps = n;
    return s;
}

bool sameStore(const ScheduleData &a, const ScheduleData &b)
{
    const auto n = static_cast<std::size_t>(a.lectureCount) + 1;
    return a.lectureCount == b.lectureCount &&
           std::equal(a.lectureWord.begin(), a.lectureWord.begin() + n, b.lectureWord.begin()) &&
           std::equal(a.lectureStart.begin(), a.lectureStart.begin() + n, b.lectureStart.begin()) &&
           std::equal(a.lectureEnd.begin(), a.lectureEnd.begin() + n, b.lectureEnd.begin());
}

int scheduledPeriods(const ScheduleData &d)
{
    int n = 0;
    for (int c = 1; c <= d.codeCount; ++c)
        n += d.codes[c].isEvent() ? d.codes[c].scheduled : 0;
    return n;
}

// The descent alone and the search after it: no hard rule broken, every period kept, the soft
// cost lower and the gaps plus soft cost never above the start, as the test's own count says.
TEST(OptimiserRulesTest, HardRulesHoldAndTheSoftCostFalls)
{
    for (const bool search : {false, true}) {
        for (const std::uint32_t seed : {3u, 8u}) {
            SCOPED_TRACE(testing::Message() << "search " << search << " seed " << seed);
            auto d = school(seed);
            const Judged before = judge(*d);
            ASSERT_EQ(before.hard, 0);
            ASSERT_GT(before.soft, 0);
            const int periods = scheduledPeriods(*d);
            const OptimiseResult r =
                search ? optimiseWithBudget(*d, steps(20000, seed)) : optimise(*d, steps(0, seed));
            const Judged after = judge(*d);
            EXPECT_EQ(after.hard, 0);
            EXPECT_LT(after.soft, before.soft);
            EXPECT_LE(r.gapsAfter + after.soft, r.gapsBefore + before.soft);
            EXPECT_EQ(scheduledPeriods(*d), periods);
            EXPECT_EQ(r.conflictsAfter, 0);
            // The result's own count agrees with the test's.
            EXPECT_EQ(r.rulesBefore.total().soft, before.soft);
            EXPECT_EQ(r.rulesAfter.total().soft, after.soft);
            EXPECT_EQ(r.rulesAfter.total().hard, 0);
        }
    }
}

// A start that breaks hard rules never breaks them more.
TEST(OptimiserRulesTest, HardViolationsOfTheStartNeverGrow)
{
    auto d = school(5, true);
    const Judged before = judge(*d);
    ASSERT_GT(before.hard, 0);
    optimiseWithBudget(*d, steps(20000, 5));
    EXPECT_LE(judge(*d).hard, before.hard);
}

// The fast path keeps what it found while the rows it read stay the same; a relation reads the
// cells of another event, so the findings must go when that event moves: the reference mode,
// which finds everything again, takes the same decisions.
TEST(OptimiserRulesTest, FastAndReferenceModesAgreeWithRules)
{
    auto fast = school(4);
    WeekMatrix m;
    m.build(*fast, 1);
    const std::vector<CodeId> events(m.weekEvents().begin(), m.weekEvents().end());
    // Pairs of events far apart in the list, which share no timetable.
    const std::size_t half = events.size() / 2;
    for (std::size_t i = 0; i < half; i += 2) {
        Rule r;
        r.kind = i % 4 == 0 ? RuleKind::SameDay : RuleKind::SameStart;
        r.hard = false;
        r.weight = 20;
        r.scope = RuleScope::Set;
        r.codes = {events[i], events[i + half]};
        ASSERT_TRUE(addRule(*fast, r));
    }
    auto reference = std::make_unique<ScheduleData>(*fast);
    OptimiseSettings s;
    s.seed = 4;
    s.maxRounds = 8;
    const OptimiseResult rf = optimise(*fast, s);
    s.reference = true;
    const OptimiseResult rr = optimise(*reference, s);
    EXPECT_GT(rf.swaps + rf.moves, 0);
    EXPECT_EQ(rf.swaps, rr.swaps);
    EXPECT_EQ(rf.moves, rr.moves);
    EXPECT_TRUE(sameStore(*fast, *reference));
}

// Both cores: the same seed gives the same store twice, and the store kept is that of the
// better of the two runs (seeds s and s + 1), each of which matches a run of its seed alone.
TEST(OptimiserRulesTest, SideBySideIsDeterministicAndKeepsTheBetterRun)
{
    auto start = school(6);
    auto first = std::make_unique<ScheduleData>(*start);
    auto second = std::make_unique<ScheduleData>(*start);
    const OptimiseResult a = optimiseSideBySide(*first, steps(8000, 11));
    const OptimiseResult b = optimiseSideBySide(*second, steps(8000, 11));
    EXPECT_TRUE(sameStore(*first, *second));
    EXPECT_EQ(a.seedKept, b.seedKept);

    auto alone11 = std::make_unique<ScheduleData>(*start);
    auto alone12 = std::make_unique<ScheduleData>(*start);
    const OptimiseResult r11 = optimiseWithBudget(*alone11, steps(8000, 11));
    const OptimiseResult r12 = optimiseWithBudget(*alone12, steps(8000, 12));
    const std::int64_t o11 = r11.objectiveAfter(), o12 = r12.objectiveAfter();
    EXPECT_EQ(a.objectiveAfter(), std::min(o11, o12));
    EXPECT_TRUE(sameStore(*first, o12 < o11 ? *alone12 : *alone11));
    EXPECT_EQ(a.seedKept, o12 < o11 ? 12u : 11u);
}

// Each hard rule's breach on each resource or event it is measured on, as the evaluator counts it.
std::map<std::pair<int, CodeId>, std::int64_t> hardBreachesOf(ScheduleData &d)
{
    std::map<std::pair<int, CodeId>, std::int64_t> out;
    for (const RuleViolation &v : ruleViolationsOfAllWeeks(d))
        if (v.hard)
            out[{v.rule, v.code}] += v.amount;
    return out;
}

// T1 teaches four single periods on Monday and none on Tuesday, against at most 3 and at least 2
// a working day, and each period may only be on Monday. Moving one to Tuesday lowers the daily
// breaches by 2 in all and breaks its allowed slots by 1: fewer hard amounts in total, but one
// breach traded for another.
std::unique_ptr<ScheduleData> tradingSchool()
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 2, 6).resources('G', {"G1"}).resources('T', {"T1"});
    for (const char *e : {"E1", "E2", "E3", "E4"})
        f.event(e, {"G1", "T1"}, 1).allocate(e, 1, 1, 1);
    for (int bell = 1; bell <= 4; ++bell)
        f.place(std::string("E") + std::to_string(bell), 1, 1, bell, bell);
    f.finish();
    const auto add = [&](Rule r) { ASSERT_TRUE(addRule(*d, r)) << ruleProblem(*d, r); };
    Rule most;
    most.codes = {f.id("T1")};
    most.a = 3;
    add(most);
    Rule fewest = most;
    fewest.kind = RuleKind::MinPerDay;
    fewest.a = 2;
    add(fewest);
    for (const char *e : {"E1", "E2", "E3", "E4"}) {
        Rule slots;
        slots.kind = RuleKind::Slots;
        slots.codes = {f.id(e)};
        for (int bell = 1; bell <= 6; ++bell)
            slots.setSlot(1, bell, true);
        add(slots);
    }
    return d;
}

std::int64_t totalOf(const std::map<std::pair<int, CodeId>, std::int64_t> &breaches)
{
    std::int64_t total = 0;
    for (const auto &[key, amount] : breaches)
        total += amount;
    return total;
}

// The descent never ends with a hard breach larger than at the start, even where the total would
// fall; the search after it lowers the total, trading one rule's breach for another's.
TEST(OptimiserRulesTest, OnlyTheSearchTradesHardBreachesAndOnlyForALowerTotal)
{
    struct Case
    {
        const char *name;
        bool search;
    };
    for (const Case c : {Case{"descent", false}, Case{"search", true}}) {
        SCOPED_TRACE(c.name);
        for (const std::uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(seed);
            auto d = tradingSchool();
            const auto before = hardBreachesOf(*d);
            ASSERT_EQ(before.size(), 2u); // T1's most and fewest a day
            c.search ? optimiseWithBudget(*d, steps(2000, seed)) : optimise(*d, steps(0, seed));
            const auto after = hardBreachesOf(*d);
            if (c.search) {
                EXPECT_LT(totalOf(after), totalOf(before));
            } else {
                for (const auto &[key, amount] : after) {
                    const auto was = before.find(key);
                    EXPECT_LE(amount, was == before.end() ? 0 : was->second)
                        << "rule " << key.first + 1 << " on " << codeText(*d, key.second);
                }
            }
            EXPECT_EQ(scheduledPeriods(*d), 4);
        }
    }
}

// X, a double lesson of G1 and T1, may only be on Monday but lies on Tuesday; Y, a single lesson
// of G2 and T1, lies on Monday, where it would rather stay (a soft wish); T1 teaches at most 2
// a day. X on Monday breaks T1's most a day unless Y leaves Monday: the repair takes two moves,
// the first trading X's slots breach for T1's daily one, and costs the soft wish.
std::unique_ptr<ScheduleData> chainSchool()
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 2, 4).resources('G', {"G1", "G2"}).resources('T', {"T1"});
    f.event("X", {"G1", "T1"}, 2).allocate("X", 1, 1, 2).place("X", 1, 2, 1, 2);
    f.event("Y", {"G2", "T1"}, 1).allocate("Y", 1, 1, 1).place("Y", 1, 1, 1, 1);
    f.finish();
    const auto add = [&](Rule r) { ASSERT_TRUE(addRule(*d, r)) << ruleProblem(*d, r); };
    Rule most;
    most.codes = {f.id("T1")};
    most.a = 2;
    add(most);
    for (const char *e : {"X", "Y"}) {
        Rule monday;
        monday.kind = RuleKind::Slots;
        monday.codes = {f.id(e)};
        monday.hard = e[0] == 'X';
        monday.weight = 1;
        for (int bell = 1; bell <= 4; ++bell)
            monday.setSlot(1, bell, true);
        add(monday);
    }
    return d;
}

// T1 teaches five single lessons, one to each group: three on Monday, two on Tuesday, against at
// least 3 on a day it works (days off allowed) and, as a soft wish, at most 4 a day. Moving one
// Tuesday lesson alone breaks the fewest more; both must leave Tuesday together, and the day
// they join holds five.
std::unique_ptr<ScheduleData> emptyDaySchool()
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 3, 5).resources('G', {"G1", "G2", "G3", "G4", "G5"}).resources('T', {"T1"});
    const int places[5][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}};
    for (int k = 0; k < 5; ++k) {
        const std::string e = "E" + std::to_string(k + 1);
        const std::string g = "G" + std::to_string(k + 1);
        f.event(e, {g, "T1"}, 1).allocate(e, 1, 1, 1);
        f.place(e, 1, places[k][0], places[k][1], places[k][1]);
    }
    f.finish();
    const auto add = [&](Rule r) { ASSERT_TRUE(addRule(*d, r)) << ruleProblem(*d, r); };
    Rule fewest;
    fewest.kind = RuleKind::MinPerDay;
    fewest.codes = {f.id("T1")};
    fewest.a = 3;
    fewest.freeDays = true;
    add(fewest);
    Rule most;
    most.codes = {f.id("T1")};
    most.a = 4;
    most.hard = false;
    most.weight = 1;
    add(most);
    return d;
}

// The search repairs hard breaches that no single move lowers without another breach growing or
// the soft cost rising, on either thread of the side-by-side runs; the judge here counts no hard
// breach afterwards, and the least soft cost such a timetable has.
TEST(OptimiserRulesTest, TheSearchRepairsBreachesThatNeedTwoMoves)
{
    struct Case
    {
        const char *name;
        std::unique_ptr<ScheduleData> (*school)();
        std::int64_t hardBefore;
        int periods;
    };
    for (const Case c : {Case{"a trade, then a second move", chainSchool, 2, 3},
                         Case{"a day emptied", emptyDaySchool, 1, 5}}) {
        SCOPED_TRACE(c.name);
        for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE(seed);
            auto d = c.school();
            ASSERT_EQ(judge(*d).hard, c.hardBefore);
            // Five a day is more than balanced days allow; that day rule is left out.
            OptimiseSettings s = steps(400, seed);
            s.mode &= ~ModeBalancedDays;
            const OptimiseResult r = optimiseSideBySide(*d, s);
            EXPECT_EQ(judge(*d).hard, 0);
            EXPECT_EQ(judge(*d).soft, 1);
            EXPECT_EQ(r.rulesAfter.total().hard, 0);
            EXPECT_EQ(scheduledPeriods(*d), c.periods);
        }
    }
}

// What the search reports to its watcher per rule kind adds up to the rule costs it reports, as
// the graph and the progress lines show them side by side.
TEST(OptimiserRulesTest, TheSearchReportsItsCostPerRuleKind)
{
    auto d = school(3);
    std::vector<OptimiseStatus> seen;
    NullProgress progress;
    const OptimiseResult r =
        optimiseWithBudget(*d, steps(60000, 3), progress, [&](const OptimiseStatus &st) {
            if (st.point == OptimiseStatus::Point::Cycle)
                seen.push_back(st);
        });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().kindsNow, r.rulesAfter);
    const double searchFrom = r.seconds - r.searchSeconds;
    for (const OptimiseStatus &st : seen) {
        if (st.seconds > searchFrom) {
            EXPECT_EQ(st.kindsNow.total(), st.rulesNow) << st.seconds;
        }
    }
}

// Institutions of about 20 and 200 events with hard rules of every kind that a timetable of
// theirs keeps: scheduled with the completion, then optimised on both cores (the descent and the
// search for a budget of steps), every period stays placed and the timetables break none of the
// rules, as the rules' own judge says; the gaps plus the soft cost never end above the start.
TEST(OptimiserRulesTest, ScheduleThenOptimiseKeepsPlantedRulesOfEveryKind)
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
        ASSERT_EQ(scheduleAll(*solved, 1, true).left, 0);
        auto d = makeScheduleData();
        generateInstitution(*d, plan);
        ASSERT_GT(plantRules(*d, *solved), c.periods / 10);

        const ScheduleSummary placed = scheduleAll(*d, 1, true);
        ASSERT_EQ(placed.left, 0) << placed.unplaced;
        ASSERT_TRUE(brokenHardRules(*d).empty());
        const OptimiseResult r = optimiseSideBySide(*d, steps(4000, c.seed));
        EXPECT_TRUE(r.end != OptimiseEnd::Refused && r.end != OptimiseEnd::StoreFailed)
            << r.message;
        EXPECT_GT(r.swaps + r.moves, 0);
        EXPECT_EQ(scheduledPeriods(*d), placed.scheduled);
        EXPECT_EQ(r.conflictsAfter, 0);
        const std::vector<std::string> broken = brokenHardRules(*d);
        EXPECT_TRUE(broken.empty()) << broken.size() << " first: " << broken.front();
        EXPECT_LE(r.objectiveAfter(), r.objectiveBefore());
    }
}

} // namespace
} // namespace quivra
