#include "optimise/weekcells.h"

#include "engine/conflicts.h"
#include "engine/lectures.h"
#include "engine/manualrooms.h"
#include "engine/weekstore.h"
#include "optimise/completion.h"
#include "optimise/initialsolution.h"
#include "optimise/optimiser.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quivra {
namespace {

// The bells of the event's placed periods on day 1 of week 1.
std::uint32_t dayOneBells(const ScheduleData &d, CodeId e)
{
    WeekAllocation wa;
    reloadWeekAllocation(d, e, wa);
    std::uint32_t bells = 0;
    for (const LectureView &v : wa.timetable)
        if (v.word != 0 && !isBookingWord(v.word) && v.startWeek <= 1 && v.endWeek >= 1 &&
            v.startDay <= 1 && v.endDay >= 1)
            bells |= bellMask(v.startBell, v.endBell);
    return bells;
}

// E1 (T1) sits at bell 1 with room R1 chosen by hand there. E3 needs R1 and T2, and T2 is booked
// at bell 2, so the one cell left for E3 is the one where R1 is E1's. Every placer leaves it to
// E1: E3 stays unplaced (the completion names R1 first among what blocks it), and the room choice
// stays.
TEST(ManualRooms, EveryPlacerTreatsAManualRoomAsTaken)
{
    struct Placer
    {
        const char *name;
        std::function<std::string(ScheduleData &)> run; // what could not be placed
    };
    const Placer placers[] = {
        {"initial solution",
         [](ScheduleData &d) {
             const ScheduleSummary s = scheduleAll(d, 1, false);
             EXPECT_EQ(s.manualRoomsRemoved, 0);
             return std::string();
         }},
        {"schedule with completion",
         [](ScheduleData &d) {
             const ScheduleSummary s = scheduleAll(d, 1, true);
             EXPECT_EQ(s.manualRoomsRemoved, 0);
             return s.unplaced;
         }},
        {"completion, placed periods may move",
         [](ScheduleData &d) {
             CompletionSettings cs;
             cs.movePlaced = true;
             cs.includeLocked = true;
             const CompletionResult r = completeTimetables(d, cs);
             return completionReport(d, r);
         }},
    };
    for (const Placer &p : placers) {
        SCOPED_TRACE(p.name);
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 1, 2).resources('T', {"T1", "T2"}).resources('R', {"R1"});
        f.event("E1", {"T1"}, 1).allocate("E1", 1, 1, 1).place("E1", 1, 1, 1, 1);
        f.event("E3", {"R1", "T2"}, 1).allocate("E3", 1, 1, 1);
        f.manualRoom("E1", 1, 1, 1, "R1");
        f.book("T2", 1, 1, 2, 1);
        f.finish();
        // E1 is locked so that the completion allowed to move placed periods has only E3's
        // cell to decide.
        d->codes[f.id("E1")].flags |= LockedBit;

        const std::string unplaced = p.run(*d);
        EXPECT_EQ(d->codes[f.id("E3")].scheduled, 0);
        EXPECT_EQ(dayOneBells(*d, f.id("E1")), 1u);
        ASSERT_EQ(manualTripleCount(*d), 1);
        EXPECT_EQ(manualTriple(*d, 1).room, f.id("R1"));
        EXPECT_EQ(conflictsInWeeks(*d, 1, 1), 0);
        if (!unplaced.empty()) {
            EXPECT_EQ(unplaced,
                      "E3 (week 1): 1 periods, blocked by R1 (room chosen by hand), T2 (booked)\n");
        }
    }
}

// E1 (T1) at bell 2 with room R1 chosen by hand there would move to bell 1 (fewer gaps are not at
// stake, so the earlier bell wins); E3 (R1, T2) at bell 3 would move to bell 2 (T2 is booked at
// bell 1). In both scoring modes of the optimiser E1 keeps its place and its room unless placed
// periods may move; then it moves and the room choice it leaves is counted. E3 never goes into
// R1 where the choice holds it.
TEST(ManualRooms, TheOptimiserKeepsEventsWithManualRoomsAndTheirRooms)
{
    struct Case
    {
        bool reference;
        bool movePlaced;
        std::uint32_t e1Bells;
        int removed;
    };
    for (const Case c : {Case{false, false, 2u, 0}, Case{true, false, 2u, 0},
                         Case{false, true, 1u, 1}, Case{true, true, 1u, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << "reference " << c.reference << " move placed " << c.movePlaced);
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 1, 3).resources('T', {"T1", "T2"}).resources('R', {"R1"});
        f.event("E1", {"T1"}, 1).allocate("E1", 1, 1, 1).place("E1", 1, 1, 2, 2);
        f.event("E3", {"R1", "T2"}, 1).allocate("E3", 1, 1, 1).place("E3", 1, 1, 3, 3);
        f.manualRoom("E1", 1, 1, 2, "R1");
        f.book("T2", 1, 1, 1, 1);
        f.finish();

        OptimiseSettings s;
        s.maxRounds = 3;
        s.reference = c.reference;
        s.movePlaced = c.movePlaced;
        const OptimiseResult r = optimise(*d, s);
        ASSERT_FALSE(r.refused()) << r.message;
        EXPECT_EQ(dayOneBells(*d, f.id("E1")), c.e1Bells);
        EXPECT_EQ(dayOneBells(*d, f.id("E3")), 4u);
        EXPECT_EQ(r.manualRoomsRemoved, c.removed);
        EXPECT_EQ(manualTripleCount(*d), 1 - c.removed);
        EXPECT_EQ(r.conflictsAfter, 0);
    }
}

} // namespace
} // namespace quivra
