#include "optimise/completion.h"

#include "engine/codetable.h"
#include "engine/dump.h"
#include "engine/lectures.h"
#include "engine/manualrooms.h"
#include "engine/rules.h"
#include "engine/scheduling.h"
#include "optimise/initialsolution.h"
#include "support/fixture.h"
#include "support/generator.h"
#include "support/ruleplanting.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <string>
#include <vector>

namespace quivra {
namespace {

// Per (week, day) the bells of the event's placed periods; false when a cell is held twice.
bool cellsOf(ScheduleData &d, CodeId e, std::map<std::pair<int, int>, std::uint32_t> &cells)
{
    WeekAllocation wa;
    reloadWeekAllocation(d, e, wa);
    for (const LectureView &v : wa.timetable) {
        if (v.word == 0 || isBookingWord(v.word))
            continue;
        for (int w = v.startWeek; w <= v.endWeek; ++w)
            for (int day = v.startDay; day <= v.endDay; ++day) {
                const std::uint32_t bits = bellMask(v.startBell, v.endBell);
                std::uint32_t &seen = cells[{w, day}];
                if (seen & bits)
                    return false;
                seen |= bits;
            }
    }
    return true;
}

bool oneBlockADay(std::uint32_t bells)
{
    const std::uint32_t shifted = bells >> std::countr_zero(bells);
    return (shifted & (shifted + 1)) == 0;
}

// Institutions of about 20, 200 and 2000 events whose periods all fit without a conflict (the
// generator found such a week before it cleared it), with more teachers away than usual. Both
// after the initial solution and alone on the empty week, completion places every period, adds
// no conflict, keeps an event's periods of one day in one block and repeats itself exactly for
// the same seed.
TEST(Completion, PlantedInstitutionsAreCompletedWithoutConflicts)
{
    struct Case
    {
        int periods;
        std::uint32_t seed;
    };
    for (const Case c : {Case{50, 3}, Case{500, 5}, Case{5000, 7}}) {
        for (const bool afterInitial : {true, false}) {
            SCOPED_TRACE(std::to_string(c.periods) + (afterInitial ? " schedule" : " alone"));
            InstitutionPlan plan;
            plan.seed = c.seed;
            plan.periodsPerWeek = c.periods;
            plan.unavailablePercent = 40;
            plan.planted = true;
            std::string firstDump;
            for (int pass = 0; pass < 2; ++pass) {
                auto d = makeScheduleData();
                const GeneratedInstitution g = generateInstitution(*d, plan);
                ASSERT_GT(g.periodsPerWeek, 0);
                if (afterInitial) {
                    const ScheduleSummary s = scheduleAll(*d, 11, true);
                    ASSERT_TRUE(s.refusal.empty()) << s.refusal;
                    EXPECT_EQ(s.allocated, g.periodsPerWeek);
                    EXPECT_EQ(s.left, 0) << s.unplaced;
                    EXPECT_TRUE(s.unplaced.empty());
                    EXPECT_EQ(s.placed + s.completed, s.scheduled);
                    EXPECT_EQ(s.conflicts, 0);
                } else {
                    CompletionSettings cs;
                    cs.seed = 11;
                    const CompletionResult r = completeTimetables(*d, cs);
                    EXPECT_EQ(r.placed, g.periodsPerWeek);
                    EXPECT_EQ(r.left, 0) << completionReport(*d, r);
                    EXPECT_EQ(r.conflictsAfter, 0);
                    EXPECT_EQ(d->counters.scheduledTotal, g.periodsPerWeek);
                }
                EXPECT_EQ(conflictsInWeeks(*d, 1, 1), 0);
                for (int i = 1; i <= d->eventList[0]; ++i) {
                    const CodeId e = d->eventList[i];
                    EXPECT_LE(d->codes[e].scheduled, d->codes[e].allocated) << e;
                    std::map<std::pair<int, int>, std::uint32_t> cells;
                    EXPECT_TRUE(cellsOf(*d, e, cells)) << e;
                    for (const auto &[slot, bells] : cells)
                        EXPECT_TRUE(oneBlockADay(bells)) << e << " day " << slot.second;
                }
                if (pass == 0)
                    firstDump = dumpScheduleData(*d);
                else
                    EXPECT_EQ(dumpScheduleData(*d), firstDump);
            }
        }
    }
}

// E1 (teacher T1) sits on day 1; E2 needs T1 and G1, and G1 is booked on day 2. With placed
// periods allowed to move, completion places E2 by moving E1 to day 2, unless E1 must stay
// (locked, placed over a booking): then E2 is reported, blocked by T1 and G1, with why. Without
// that permission E1, placed before the run, stays, and so does an E1 with a room chosen by hand;
// with it, that E1 moves too and the room choice it leaves behind is counted as removed.
TEST(Completion, MovesWhatBlocksOnlyWhenAllowedAndFree)
{
    enum class Hold { None, Locked, ManualRoom, LockedButIncluded, OverBooking };
    struct Case
    {
        Hold hold;
        bool movePlaced;
        bool e2Placed;
        int e1Day;
        int manualRoomsRemoved;
        const char *why = ""; // what the report says about T1 when E2 is left
    };
    for (const Case c :
         {Case{Hold::None, true, true, 2, 0},
          Case{Hold::None, false, false, 1, 0, "placed before the run"},
          Case{Hold::Locked, true, false, 1, 0, "locked"},
          Case{Hold::ManualRoom, false, false, 1, 0, "room chosen by hand"},
          Case{Hold::ManualRoom, true, true, 2, 1}, Case{Hold::LockedButIncluded, true, true, 2, 0},
          Case{Hold::OverBooking, true, false, 1, 0, "kept in place"}}) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.hold) << " move placed " << c.movePlaced);
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 2, 1).resources('G', {"G1"}).resources('T', {"T1"}).resources('R', {"R1"});
        f.event("E1", {"T1"}, 1).allocate("E1", 1, 1, 1).place("E1", 1, 1, 1, 1);
        f.event("E2", {"T1", "G1"}, 1).allocate("E2", 1, 1, 1);
        f.book("G1", 1, 2, 1, 1);
        if (c.hold == Hold::ManualRoom)
            f.manualRoom("E1", 1, 1, 1, "R1");
        if (c.hold == Hold::OverBooking) // moving E1 would uncover T1's booking
            f.book("T1", 1, 1, 1, 1);
        f.finish();
        if (c.hold == Hold::Locked || c.hold == Hold::LockedButIncluded)
            d->codes[f.id("E1")].flags |= LockedBit;

        CompletionSettings s;
        s.includeLocked = c.hold == Hold::LockedButIncluded;
        s.movePlaced = c.movePlaced;
        const CompletionResult r = completeTimetables(*d, s);
        EXPECT_EQ(r.conflictsAfter, 0);
        EXPECT_EQ(d->codes[f.id("E2")].scheduled, c.e2Placed ? 1 : 0);
        std::map<std::pair<int, int>, std::uint32_t> cells;
        cellsOf(*d, f.id("E1"), cells);
        EXPECT_EQ(cells[std::make_pair(1, c.e1Day)], 1u);
        EXPECT_EQ(r.manualRoomsRemoved, c.manualRoomsRemoved);
        if (c.hold == Hold::ManualRoom) {
            EXPECT_EQ(manualTripleCount(*d), 1 - c.manualRoomsRemoved);
        }
        if (c.e2Placed) {
            EXPECT_EQ(r.placed, 1);
            EXPECT_EQ(r.moved, 1);
            EXPECT_TRUE(r.unplaced.empty());
        } else {
            ASSERT_EQ(r.unplaced.size(), 1u);
            EXPECT_EQ(r.unplaced[0].event, f.id("E2"));
            EXPECT_EQ(r.left, 1);
            EXPECT_EQ(completionReport(*d, r), "E2 (week 1): 1 periods, blocked by T1 (" +
                                                   std::string(c.why) + "), G1 (booked)\n");
        }
    }
}

// The schedule run: E2 needs T1 and G1, G1 is booked on day 2, so E2 needs day 1, where E1 (T1)
// holds T1. An E1 placed before the run stays there unless placed periods may move; an E1 that
// the run's initial solution placed there makes way in any case.
TEST(Completion, ScheduleMovesOnlyWhatItPlacedUnlessAllowed)
{
    struct Case
    {
        bool placedBefore;
        bool movePlaced;
        int e2Scheduled;
    };
    for (const Case c : {Case{true, false, 0}, Case{true, true, 1}, Case{false, false, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << "placed before " << c.placedBefore << " move placed " << c.movePlaced);
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 2, 1).resources('G', {"G1"}).resources('T', {"T1"});
        f.event("E1", {"T1"}, 1).allocate("E1", 1, 1, 1);
        if (c.placedBefore)
            f.place("E1", 1, 1, 1, 1);
        f.event("E2", {"T1", "G1"}, 1).allocate("E2", 1, 1, 1);
        f.book("G1", 1, 2, 1, 1);
        f.finish();
        const ScheduleSummary s = scheduleAll(*d, 1, true, c.movePlaced);
        ASSERT_TRUE(s.refusal.empty()) << s.refusal;
        std::map<std::pair<int, int>, std::uint32_t> cells;
        cellsOf(*d, f.id("E1"), cells);
        EXPECT_EQ(cells[std::make_pair(1, c.e2Scheduled ? 2 : 1)], 1u);
        EXPECT_EQ(d->codes[f.id("E2")].scheduled, c.e2Scheduled);
        EXPECT_EQ(s.moved, c.e2Scheduled);
        EXPECT_EQ(s.unplaced.empty(), c.e2Scheduled == 1) << s.unplaced;
        EXPECT_EQ(s.conflicts, 0);
    }
}

// EN7A has two single periods and T1 one day of three bells (the other booked): one block a day
// leaves a period out. Where EN7A's hard spacing rule lets its blocks share a day (the blocks given
// as a split with no most a day, or two blocks a day allowed) the second goes on the same day,
// apart from the first; a day between blocks, one block a day, or only the length of its blocks
// given keeps it out. With a second day both get a day of their own.
TEST(Completion, BlocksShareADayOnlyWhereTheRulesLetThemAndNoDayIsFree)
{
    struct Case
    {
        bool secondDayFree;
        int fewestDaysBetween;
        int mostBlocksADay;
        bool split; // the blocks given as 1+1, else the length 1 allowed
        int scheduled;
        std::uint32_t day1; // EN7A's bells on day 1
    };
    constexpr int None = RuleNoLimit;
    for (const Case c :
         {Case{false, None, None, true, 2, 0b101}, Case{false, None, 2, false, 2, 0b101},
          Case{false, 1, None, true, 1, 0}, Case{false, None, 1, true, 1, 0},
          Case{false, None, None, false, 1, 0}, Case{true, None, None, true, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << c.secondDayFree << " free, between "
                                        << c.fewestDaysBetween << ", a day " << c.mostBlocksADay);
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 2, 3).resources('G', {"7A"}).resources('T', {"T1"});
        f.event("EN7A", {"7A", "T1"}, 2).allocate("EN7A", 1, 1, 2);
        if (!c.secondDayFree)
            f.book("T1", 1, 2, 1, 1, 3);
        f.finish();
        Rule spacing =
            ruleOn(RuleKind::Spacing, {f.id("EN7A")}, c.fewestDaysBetween, c.mostBlocksADay);
        if (c.split)
            spacing.split = {1, 1};
        else
            spacing.lengths = 1U << 1;
        ASSERT_TRUE(addRule(*d, spacing));

        const ScheduleSummary s = scheduleAll(*d, 1, true);
        EXPECT_EQ(s.scheduled, c.scheduled) << s.unplaced;
        EXPECT_EQ(s.conflicts, 0);
        EXPECT_TRUE(brokenHardRules(*d).empty());
        std::map<std::pair<int, int>, std::uint32_t> cells;
        ASSERT_TRUE(cellsOf(*d, f.id("EN7A"), cells));
        if (c.day1 != 0) {
            EXPECT_EQ(cells[std::make_pair(1, 1)], c.day1);
        }
        if (c.secondDayFree) {
            EXPECT_EQ(std::popcount(cells[std::make_pair(1, 1)]), 1);
            EXPECT_EQ(std::popcount(cells[std::make_pair(1, 2)]), 1);
        }
    }
}

// 7A's days start at the first bell; EN7A's two periods may only lie at bells 2-3 of day 2, and
// MA7A and PE7A hold bells 1-2 of day 1. EN7A's only place would start day 2 late, so no block
// pushes anything out of its way: the completion has to move a period of day 1 to bell 1 of
// day 2 first, through a week where day 1 or day 2 starts late. It keeps the hard rules
// throughout, whichever of the two periods moves, and places every period for each seed.
TEST(Completion, WalksThroughALateStartToPlaceWhatOnlyFitsAfterIt)
{
    for (const std::uint32_t seed : {1U, 2U, 3U}) {
        SCOPED_TRACE(seed);
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 2, 3).resources('G', {"7A"}).resources('T', {"T1", "T2", "T3"});
        f.event("MA7A", {"7A", "T1"}, 1).allocate("MA7A", 1, 1, 1).place("MA7A", 1, 1, 1, 1);
        f.event("PE7A", {"7A", "T2"}, 1).allocate("PE7A", 1, 1, 1).place("PE7A", 1, 1, 2, 2);
        f.event("EN7A", {"7A", "T3"}, 2).allocate("EN7A", 1, 1, 2);
        f.finish();
        ASSERT_TRUE(addRule(*d, ruleOn(RuleKind::EarlyStart, {f.id("7A")}, 0)));
        Rule slots = ruleOn(RuleKind::Slots, {f.id("EN7A")});
        slots.setSlot(2, 2, true);
        slots.setSlot(2, 3, true);
        ASSERT_TRUE(addRule(*d, slots));

        const ScheduleSummary s = scheduleAll(*d, seed, true, true);
        EXPECT_EQ(s.left, 0) << s.unplaced;
        EXPECT_EQ(s.conflicts, 0);
        const std::vector<std::string> broken = brokenHardRules(*d);
        EXPECT_TRUE(broken.empty()) << broken.front();
        std::map<std::pair<int, int>, std::uint32_t> cells;
        ASSERT_TRUE(cellsOf(*d, f.id("EN7A"), cells));
        EXPECT_EQ(cells[std::make_pair(1, 2)], 0b110u);
    }
}

} // namespace
} // namespace quivra
