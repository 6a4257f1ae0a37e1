// The rules measured against a week: each kind broken on a small timetable is reported with its
// code, day and amount, and the change of a move or a swap is what the whole week's cost changes
// by once the move is made.

#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/ruleeval.h"
#include "engine/rules.h"
#include "support/fixture.h"
#include "support/generator.h"
#include "support/rulefixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace quivra {
namespace {

// Checks the rule evaluator against one built week of a timetable. The first test builds a small
// school per case, adds exactly one rule, builds the week-1 matrix and compares the reported
// violations with a list of (code, day, amount). The second test places lessons around booked
// bells, then moves the first lesson to every bell that fits and compares moveDelta with the
// measured change in cost. The third test runs 3000 random moves and swaps on a generated
// institution and checks the predicted cost change, the rise in hard breaches and the
// early-stopping reading against the whole week. In every test the rule is added before
// WeekMatrix::build, and the evaluator is built on that same matrix.
struct Expected
{
    const char *code;
    int day;
    int amount;
};

TEST(RuleEvaluation, EachKindBrokenIsReportedWithItsCodeDayAndAmount)
{
    // ruleSchool: EN1 (7A BRC R1) on Monday bells 1-2 and Wednesday bell 3 of week 1.
    struct Case
    {
        const char *what;
        std::function<void(FixtureBuilder &)> place;
        std::function<Rule(const ScheduleData &)> rule;
        std::vector<Expected> expected;
        // Becomes the week of each expected violation; the default of 1 matches the one week the
        // matrix is built for.
        int week = 1; // 0: the room rules, which hold for every week
    };
    // Returns a factory rather than a Rule, because codes can only be resolved with findCode once
    // a case has built its own timetable; one code gives Code scope, more give Set scope, and the
    // limits are narrowed to int16.
    const auto on = [](RuleKind kind, std::vector<std::string_view> codes, int a = RuleNoLimit,
                       int b = RuleNoLimit) {
        return [=](const ScheduleData &d) {
            Rule r;
            r.kind = kind;
            r.scope = codes.size() == 1 ? RuleScope::Code : RuleScope::Set;
            for (const auto code : codes)
                r.codes.push_back(findCode(d, code));
            r.a = static_cast<std::int16_t>(a);
            r.b = static_cast<std::int16_t>(b);
            return r;
        };
    };
    // Wraps a factory so that the rule it makes is edited after it is built.
    const auto with = [](std::function<Rule(const ScheduleData &)> make,
                         std::function<void(Rule &)> edit) {
        return [=](const ScheduleData &d) {
            Rule r = make(d);
            edit(r);
            return r;
        };
    };
    const auto nothing = [](FixtureBuilder &) {};
    // Allows bells 2-8 on days 1-5 and leaves out only bell 1; EN1's Monday block starts at bell
    // 1, so the slot cases expect one breach on day 1.
    const auto allButBell1 = [](Rule &r) {
        for (int day = 1; day <= 5; ++day)
            for (int bell = 2; bell <= 8; ++bell)
                r.setSlot(day, bell, true);
    };
    // Day 0 marks a breach counted over the week. For example, MinPerDay 2 without days off: 7A
    // has 2 periods Monday and 1 Wednesday, so Tuesday, Thursday and Friday each fall short by 2
    // and Wednesday by 1.
    const Case cases[] = {
        {"most periods a day", nothing, on(RuleKind::MaxPerDay, {"7A"}, 1), {{"7A", 1, 1}}},
        {"fewest periods a day, no day off",
         nothing,
         on(RuleKind::MinPerDay, {"7A"}, 2),
         {{"7A", 2, 2}, {"7A", 3, 1}, {"7A", 4, 2}, {"7A", 5, 2}}},
        {"fewest periods a day, days off allowed",
         nothing,
         with(on(RuleKind::MinPerDay, {"7A"}, 2), [](Rule &r) { r.freeDays = true; }),
         {{"7A", 3, 1}}},
        {"most days", nothing, on(RuleKind::DaysPerWeek, {"BRC"}, 1), {{"BRC", 0, 1}}},
        {"fewest days",
         nothing,
         on(RuleKind::DaysPerWeek, {"BRC"}, RuleNoLimit, 4),
         {{"BRC", 0, 2}}},
        {"gaps of a day and of the week",
         [](FixtureBuilder &f) { f.allocate("PE1", 1, 1, 1).place("PE1", 1, 1, 5, 5); },
         on(RuleKind::MaxGaps, {"7A"}, 1, 1),
         {{"7A", 1, 1}, {"7A", 0, 1}}},
        {"periods in a row", nothing, on(RuleKind::MaxConsecutive, {"BRC"}, 1), {{"BRC", 1, 1}}},
        {"late starts", nothing, on(RuleKind::EarlyStart, {"BRC"}, 0), {{"BRC", 0, 1}}},
        {"the afternoons",
         nothing,
         with(on(RuleKind::IntervalLoad, {"7A"}, 1, 0),
              [](Rule &r) {
                  r.fromBell = 2;
                  r.toBell = 3;
              }),
         {{"7A", 0, 2}}},
        {"a rule of other weeks",
         nothing,
         with(on(RuleKind::MaxPerDay, {"7A"}, 1),
              [](Rule &r) {
                  // Limits the rule to week 2; the matrix is week 1, so Monday's two periods break
                  // nothing.
                  r.firstWeek = 2;
                  r.lastWeek = 2;
              }),
         {}},
        {"allowed slots",
         nothing,
         with(on(RuleKind::Slots, {"EN1"}), allButBell1),
         {{"EN1", 1, 1}}},
        {"allowed start slots",
         nothing,
         with(on(RuleKind::Slots, {"EN1"}),
              [&](Rule &r) {
                  allButBell1(r);
                  r.startsOnly = true;
              }),
         {{"EN1", 1, 1}}},
        {"days between blocks", nothing, on(RuleKind::Spacing, {"EN1"}, 3), {{"EN1", 3, 1}}},
        {"blocks a day",
         [](FixtureBuilder &f) { f.place("EN1", 1, 3, 5, 5); },
         on(RuleKind::Spacing, {"EN1"}, RuleNoLimit, 1),
         {{"EN1", 3, 1}}},
        {"block lengths",
         nothing,
         with(on(RuleKind::Spacing, {"EN1"}), [](Rule &r) { r.lengths = 1U << 1; }),
         {{"EN1", 1, 1}}},
        {"the split",
         nothing,
         with(on(RuleKind::Spacing, {"EN1"}),
              [](Rule &r) {
                  // EN1 is laid out as a double plus a single, so a split into three single
                  // periods is not met and one weekly breach is expected.
                  r.split = {1, 1, 1};
              }),
         {{"EN1", 0, 1}}},
        {"same start",
         [](FixtureBuilder &f) { f.allocate("MA1", 1, 1, 1).place("MA1", 1, 3, 1, 1); },
         on(RuleKind::SameStart, {"EN1", "MA1"}),
         {{"EN1", 0, 3}}},
        {"same day",
         [](FixtureBuilder &f) { f.allocate("MA1", 1, 1, 1).place("MA1", 1, 2, 1, 1); },
         on(RuleKind::SameDay, {"EN1", "MA1"}),
         {{"EN1", 0, 3}}},
        {"not overlapping",
         [](FixtureBuilder &f) { f.allocate("EN2", 1, 1, 1).place("EN2", 1, 1, 2, 2); },
         on(RuleKind::NotOverlapping, {"EN1", "EN2"}),
         {{"EN1", 0, 1}}},
        {"consecutive",
         [](FixtureBuilder &f) { f.allocate("PE1", 1, 1, 1).place("PE1", 1, 1, 4, 4); },
         on(RuleKind::Consecutive, {"EN1", "PE1"}),
         {{"EN1", 0, 1}}},
        {"consecutive kept",
         [](FixtureBuilder &f) { f.allocate("PE1", 1, 1, 1).place("PE1", 1, 1, 3, 3); },
         on(RuleKind::Consecutive, {"EN1", "PE1"}),
         {}},
        {"ordered",
         [](FixtureBuilder &f) { f.allocate("MA1", 1, 1, 1).place("MA1", 1, 4, 1, 1); },
         on(RuleKind::Ordered, {"MA1", "EN1"}),
         {{"MA1", 0, 1}}},
        {"days apart",
         [](FixtureBuilder &f) { f.allocate("MA1", 1, 1, 1).place("MA1", 1, 2, 1, 1); },
         on(RuleKind::DaysApart, {"EN1", "MA1"}, 2),
         {{"EN1", 0, 2}}},
        {"days apart, more than two events",
         [](FixtureBuilder &f) {
             f.allocate("MA1", 1, 1, 1).place("MA1", 1, 5, 1, 1);
             f.allocate("EN2", 1, 1, 1).place("EN2", 1, 4, 1, 1);
         },
         on(RuleKind::DaysApart, {"EN1", "MA1", "EN2"}, 2),
         {{"EN1", 0, 2}}},
        {"bells between on a shared day",
         [](FixtureBuilder &f) { f.allocate("MA1", 1, 1, 1).place("MA1", 1, 1, 4, 4); },
         on(RuleKind::DaysApart, {"EN1", "MA1"}, RuleNoLimit, 2),
         {{"EN1", 0, 1}}},
        {"bells between on a shared day kept",
         [](FixtureBuilder &f) { f.allocate("MA1", 1, 1, 1).place("MA1", 1, 1, 4, 4); },
         on(RuleKind::DaysApart, {"EN1", "MA1"}, 0, 1),
         {}},
        {"same bell of one event's blocks",
         nothing,
         on(RuleKind::SameBell, {"EN1"}),
         {{"EN1", 0, 1}}},
        {"same bell",
         [](FixtureBuilder &f) {
             f.allocate("MA1", 1, 1, 2).place("MA1", 1, 2, 4, 4).place("MA1", 1, 4, 3, 3);
         },
         on(RuleKind::SameBell, {"MA1", "EN1"}),
         {{"MA1", 0, 2}}},
        {"ends the day",
         [](FixtureBuilder &f) { f.allocate("PE1", 1, 1, 1).place("PE1", 1, 3, 1, 1); },
         on(RuleKind::EndsDay, {"PE1"}),
         {{"PE1", 3, 1}}},
        {"room choice",
         nothing,
         with(on(RuleKind::RoomChoice, {"EN1"}), [](Rule &r) { r.rooms = {6}; }), // R2
         {{"EN1", 0, 1}},
         0},
        {"preferred room",
         nothing,
         with(on(RuleKind::RoomChoice, {"EN1"}),
              [](Rule &r) {
                  // 6 and 5 are R2 and R1, as the asserts below confirm; with hard off the breach
                  // is soft, and the expected hard flag is read from the stored rule.
                  r.rooms = {6, 5}; // R2, R1
                  r.hard = false;
              }),
         {{"EN1", 0, 1}},
         0},
        {"home room",
         nothing,
         with(on(RuleKind::HomeRoom, {"7A"}), [](Rule &r) { r.rooms = {6}; }),
         {{"7A", 0, 1}},
         0},
        {"seats",
         [](FixtureBuilder &f) { (void)f; },
         on(RuleKind::RoomCapacity, {"EN1"}),
         {{"EN1", 0, 27}},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh timetable per case keeps one case's placements and rules out of the next.
        auto d = ruleSchool();
        ASSERT_EQ(codeText(*d, 5), "R1");
        ASSERT_EQ(codeText(*d, 6), "R2");
        // Gives 7A a seat count in its name, which the seats case measures against.
        setCodeName(*d, findCode(*d, "7A"), "Year 7A #28");
        FixtureBuilder f(*d);
        c.place(f);
        // Placement is finished before the rule is added and the matrix is built from the data.
        f.finish();
        const auto added = addRule(*d, c.rule(*d));
        ASSERT_TRUE(added) << added.error().detail;
        WeekMatrix m;
        m.build(*d, 1);
        const RuleEvaluator eval(*d, m);
        std::vector<RuleViolation> expected;
        // The expected rule index 0 and this hard flag rely on the case's rule being the only rule
        // in the list.
        const bool hard = d->rules.list[0].hard;
        for (const Expected &e : c.expected)
            expected.push_back({0, findCode(*d, e.code), c.week, e.day, e.amount, hard});
        // Vector equality also compares order, so violations must come out in the order listed in
        // the case.
        EXPECT_EQ(eval.violations(m), expected);
    }
}

// The cost each violation stands for, summed: the week's cost.
RuleCost costOf(const ScheduleData &d, const std::vector<RuleViolation> &violations)
{
    // Hard amounts add up unweighted; soft amounts are multiplied by the rule's weight in 64 bits.
    // For example, weight 5 and amount 3 add 15 to soft.
    RuleCost cost;
    for (const RuleViolation &v : violations) {
        if (v.hard)
            cost.hard += v.amount;
        else
            cost.soft +=
                std::int64_t{d.rules.list[static_cast<std::size_t>(v.rule)].weight} * v.amount;
    }
    return cost;
}

// One run of consecutive bells of an event on one day; day and bell count from 1.
struct Block
{
    CodeId event;
    int day, bell, length;
};

// Whether event e's block could go to (day, bell) without meeting another event in its rows than
// `other` (whose block it takes in a swap): a placer never moves into a clash.
bool fitsWithout(const WeekMatrix &m, CodeId e, int day, int bell, int length, CodeId other)
{
    // A cell counts as the event's own when its low 16 bits equal the code with bit 0x4000 set;
    // code 0 never matches, so passing other = 0 excuses no second event.
    const auto own = [](CellWord w, CodeId c) { return c != 0 && (w & 0xFFFFU) == (c | 0x4000U); };
    // Every row the event occupies must be free, or its own, over all the target bells.
    for (const std::uint16_t row : m.event(e)->rows) {
        for (int b = bell; b < bell + length; ++b) {
            const CellWord w = m.cell(row, day, b);
            if (w != 0 && !own(w, e) && !own(w, other))
                return false;
        }
    }
    return true;
}

std::vector<Block> blocksOf(const WeekMatrix &m)
{
    std::vector<Block> blocks;
    for (const CodeId e : m.weekEvents()) {
        const MatrixEvent *ev = m.event(e);
        for (int day = 1; day <= MaxDays; ++day) {
            // Bit 0 of the day's mask is bell 1. For example, mask 0b0110 gives start 1 and length
            // 2, which is a block at bell 2 of length 2.
            std::uint32_t mask = ev->cells[static_cast<std::size_t>(day)];
            while (mask != 0) {
                const int start = std::countr_zero(mask);
                const int length = std::countr_one(mask >> start);
                blocks.push_back({e, day, start + 1, length});
                // Clearing the run just found lets the next pass find the following run on the
                // same day.
                mask &= ~(((1U << length) - 1U) << start);
            }
        }
    }
    return blocks;
}

// A reading that stops at the first breach that grows tells a rise as the whole reading does,
// and without one gives the whole change.
void expectStopsAtRise(const RuleCost &whole, std::int64_t rise, const RuleCost &quick,
                       std::int64_t firstRise)
{
    // The quick reading must report a rise exactly when the whole reading does, and never more
    // than it; when there is no rise it must not stop early, so both costs agree.
    EXPECT_EQ(firstRise > 0, rise > 0);
    EXPECT_LE(firstRise, rise);
    if (rise == 0) {
        EXPECT_EQ(quick, whole);
    }
}

// Booked cells (not available, breaks, meetings) are no free time of the resource: leading booked
// bells are the start of its day as a period would be, and a booked bell between two periods is
// no gap. Moving a period about these days changes the cost as the whole week's cost changes.
TEST(RuleEvaluation, BookedBellsStartTheDayAndAreNoGaps)
{
    struct Span
    {
        int from, to;
    };
    struct Case
    {
        const char *what;
        RuleKind kind;
        std::vector<Span> booked; // 7A on Monday
        std::vector<Span> placed; // EN1 (7A BRC) on Monday
        int amount;               // the day's (gaps) or the week's (late starts) amount
    };
    // In the mixed gap case, lessons sit at 1, 4-5 and 7 with 2-3 booked, so only bell 6 counts as
    // a gap: amount 1.
    const Case cases[] = {
        {"booked first bell", RuleKind::EarlyStart, {{1, 1}}, {{2, 2}}, 0},
        {"booked first two bells", RuleKind::EarlyStart, {{1, 2}}, {{3, 4}}, 0},
        {"booked bells around a lesson", RuleKind::EarlyStart, {{1, 1}, {3, 3}}, {{2, 2}}, 0},
        {"a free bell after the booked one", RuleKind::EarlyStart, {{1, 1}}, {{3, 3}}, 1},
        {"nothing booked, second bell", RuleKind::EarlyStart, {}, {{2, 2}}, 1},
        {"booked bell after the last lesson", RuleKind::EarlyStart, {{4, 4}}, {{2, 3}}, 1},
        {"booked bell between lessons", RuleKind::MaxGaps, {{2, 2}}, {{1, 1}, {3, 3}}, 0},
        {"free bell between lessons", RuleKind::MaxGaps, {}, {{1, 1}, {3, 3}}, 1},
        {"booked and free bells between lessons",
         RuleKind::MaxGaps,
         {{2, 3}},
         {{1, 1}, {4, 5}, {7, 7}},
         1},
        {"booked bells outside the lessons", RuleKind::MaxGaps, {{1, 1}, {6, 6}}, {{3, 4}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 5, 8).resources('G', {"7A"}).resources('T', {"BRC"});
        int periods = 0;
        for (const Span &s : c.placed)
            periods += s.to - s.from + 1;
        // The event is given as many periods as all its spans hold, so each span is placed from
        // the same allocation.
        f.event("EN1", {"7A", "BRC"}, periods).allocate("EN1", 1, 1, periods);
        for (const Span &s : c.placed)
            f.place("EN1", 1, 1, s.from, s.to);
        for (const Span &s : c.booked)
            f.book("7A", 1, 1, s.from, 1, s.to);
        f.finish();
        Rule rule;
        rule.kind = c.kind;
        rule.scope = RuleScope::Code;
        rule.codes = {findCode(*d, "7A")};
        // A limit of 0 means every gap or late start counts in full as the amount.
        rule.a = 0;
        const auto added = addRule(*d, rule);
        ASSERT_TRUE(added) << added.error().detail;
        WeekMatrix m;
        m.build(*d, 1);
        const RuleEvaluator eval(*d, m);
        std::vector<RuleViolation> expected;
        if (c.amount > 0)
            expected.push_back(
                {0, findCode(*d, "7A"), 1, c.kind == RuleKind::MaxGaps ? 1 : 0, c.amount, true});
        EXPECT_EQ(eval.violations(m), expected);
        EXPECT_EQ(eval.cost(m), costOf(*d, expected));

        // Every move of the first lesson to free, unbooked bells of Monday and Tuesday.
        const CodeId en1 = findCode(*d, "EN1");
        const Span first = c.placed.front();
        const int length = first.to - first.from + 1;
        for (int day = 1; day <= 2; ++day) {
            for (int bell = 1; bell + length - 1 <= 8; ++bell) {
                // Targets that would clash are skipped; with other = 0 only EN1's own cells are
                // excused, so its current place counts as free.
                if (!fitsWithout(m, en1, day, bell, length, 0))
                    continue;
                const RuleCost before = eval.cost(m);
                const RuleCost predicted =
                    eval.moveDelta(m, {en1, 1, first.from, length}, {en1, day, bell, length});
                // If moveBlock refuses, nothing has moved and the prediction is not checked.
                if (!m.moveBlock(*d, en1, 1, first.from, length, day, bell))
                    continue;
                EXPECT_EQ(eval.cost(m) - before, predicted) << "to " << day << "/" << bell;
                // Moving back restores the original placement, so every target is measured from
                // the same starting cost.
                ASSERT_TRUE(m.moveBlock(*d, en1, day, bell, length, 1, first.from));
            }
        }
    }
}

TEST(RuleEvaluation, TheChangeOfAMoveOrSwapIsTheChangeOfTheWeeksCost)
{
    auto d = makeScheduleData();
    generateInstitution(*d, mediumInstitution(3));
    // More than 500 of the 600 generated rules must be accepted, so that most rule kinds are
    // likely exercised.
    ASSERT_GT(addGeneratedRules(*d, 600, 11), 500);
    WeekMatrix m;
    m.build(*d, 1);
    // The starting week has no clashing writes; each accepted change then keeps it that way
    // through fitsWithout.
    ASSERT_EQ(m.conflictWrites(), 0);
    const RuleEvaluator eval(*d, m);
    EXPECT_EQ(eval.cost(m), costOf(*d, eval.violations(m)));

    std::uint32_t state = 5;
    // Steps a linear congruential generator and maps it onto [0, n) by a high multiply. For
    // example, state 2^31 and n = 10 give 5.
    const auto below = [&state](int n) {
        state = state * 1664525U + 1013904223U;
        return static_cast<int>((std::uint64_t{state} * static_cast<std::uint32_t>(n)) >> 32);
    };
    // Every hard breach of the week, each measured on its own resource, event or relation: the
    // rise a change reports is what those breaches grow by.
    const std::vector<CodeId> all(m.weekEvents().begin(), m.weekEvents().end());
    std::vector<RuleHardBreach> breachesBefore, breachesAfter;
    int moves = 0, swaps = 0, risen = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        // Blocks are listed again each trial because earlier moves and swaps change them.
        const std::vector<Block> blocks = blocksOf(m);
        const Block a = blocks[static_cast<std::size_t>(below(static_cast<int>(blocks.size())))];
        const RuleCost before = eval.cost(m);
        // Even trials try a move and odd trials try a swap, so both kinds are mixed through the
        // run.
        if (trial % 2 == 0) {
            const int day = 1 + below(m.usedDays());
            // The start bell is drawn so that the whole block stays within the used bells.
            const int bell = 1 + below(m.usedBells() - a.length + 1);
            if (!fitsWithout(m, a.event, day, bell, a.length, 0))
                continue;
            std::int64_t rise = -1;
            const RuleCost predicted = eval.moveDelta(m, {a.event, a.day, a.bell, a.length},
                                                      {a.event, day, bell, a.length}, &rise);
            std::int64_t firstRise = -1;
            // The final true asks for the reading that stops at the first breach that grows, which
            // is checked against the full reading.
            const RuleCost quick = eval.moveDelta(m, {a.event, a.day, a.bell, a.length},
                                                  {a.event, day, bell, a.length}, &firstRise, true);
            expectStopsAtRise(predicted, rise, quick, firstRise);
            // Breaches are taken before the change; after moveBlock they would describe the new
            // placement.
            eval.hardBreaches(m, all, breachesBefore);
            if (!m.moveBlock(*d, a.event, a.day, a.bell, a.length, day, bell))
                continue;
            EXPECT_EQ(eval.cost(m) - before, predicted) << "move " << trial;
            eval.hardBreaches(m, all, breachesAfter);
            EXPECT_EQ(rise, hardBreachRise(breachesBefore, breachesAfter)) << "move " << trial;
            risen += rise > 0 ? 1 : 0;
            ++moves;
        } else {
            const Block b =
                blocks[static_cast<std::size_t>(below(static_cast<int>(blocks.size())))];
            // A swap needs two different events with blocks of equal length, each fitting where
            // the other was with only its partner's cells excused.
            if (b.length != a.length || b.event == a.event ||
                !fitsWithout(m, a.event, b.day, b.bell, a.length, b.event) ||
                !fitsWithout(m, b.event, a.day, a.bell, b.length, a.event))
                continue;
            std::int64_t rise = -1;
            const RuleCost predicted = eval.swapDelta(m, {a.event, a.day, a.bell, a.length},
                                                      {b.event, b.day, b.bell, b.length}, &rise);
            std::int64_t firstRise = -1;
            const RuleCost quick =
                eval.swapDelta(m, {a.event, a.day, a.bell, a.length},
                               {b.event, b.day, b.bell, b.length}, &firstRise, true);
            expectStopsAtRise(predicted, rise, quick, firstRise);
            eval.hardBreaches(m, all, breachesBefore);
            if (!m.swapBlocks(*d, a.event, a.day, a.bell, b.event, b.day, b.bell, a.length))
                continue;
            EXPECT_EQ(eval.cost(m) - before, predicted) << "swap " << trial;
            eval.hardBreaches(m, all, breachesAfter);
            EXPECT_EQ(rise, hardBreachRise(breachesBefore, breachesAfter)) << "swap " << trial;
            risen += rise > 0 ? 1 : 0;
            ++swaps;
        }
        // Whatever was applied this trial, the evaluator's cost must still equal the cost summed
        // from its violation list.
        EXPECT_EQ(eval.cost(m), costOf(*d, eval.violations(m)));
    }
    // These guard against a random run that tried nothing: there must be at least one move, one
    // swap and one change that raised hard breaches.
    EXPECT_GT(moves, 0);
    EXPECT_GT(swaps, 0);
    EXPECT_GT(risen, 0);
}

} // namespace
} // namespace quivra
