#include "optimise/roomchoice.h"

#include "engine/manualrooms.h"
#include "engine/rules.h"
#include "engine/seats.h"
#include "optimise/initialsolution.h"
#include "optimise/rulecosts.h"
#include "support/fixture.h"
#include "support/ruleplanting.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quivra {
namespace {

// One week of 5 days and 6 bells. The groups state their seats; R1 is too small for any of
// them, R4 is the only room for 7C. E1 has two blocks (Mon 1-2, Tue 1), E2 and E3 one each on
// Mon; E4 holds R2 as a resource on Mon 1; E5 has a manual room R3 on Mon 2.
struct Fixture
{
    std::unique_ptr<ScheduleData> d = makeScheduleData();
    FixtureBuilder f{*d};
    Fixture()
    {
        f.calendar(1, 5, 6);
        f.resources('G', {"7A #25", "7B #20", "7C #35", "7D"});
        f.resources('T', {"T1", "T2", "T3", "T4", "T5"});
        f.resources('R', {"R1 #10", "R2 #30", "R3 #30", "R4 #40"});
        f.event("E1", {"7A #25", "T1"}, 3).allocate("E1", 1, 1, 3);
        f.place("E1", 1, 1, 1, 2).place("E1", 1, 2, 1, 1);
        f.event("E2", {"7B #20", "T2"}, 2).allocate("E2", 1, 1, 2).place("E2", 1, 1, 1, 2);
        f.event("E3", {"7C #35", "T3"}, 1).allocate("E3", 1, 1, 1).place("E3", 1, 1, 1, 1);
        f.event("E4", {"T4", "R2 #30"}, 1).allocate("E4", 1, 1, 1);
        f.event("E5", {"7D", "T5"}, 1).allocate("E5", 1, 1, 1).place("E5", 1, 1, 2, 2);
        f.manualRoom("E5", 1, 1, 2, "R3 #30");
    }
    void choice(std::string_view event, std::vector<std::string_view> rooms, bool hard = true)
    {
        Rule r = ruleOn(RuleKind::RoomChoice, {f.id(event)});
        r.hard = hard;
        for (const auto room : rooms)
            r.rooms.push_back(f.id(room));
        ASSERT_TRUE(addRule(*d, r));
    }
    // The rooms an event's periods were given (0: waiting), by (day, bell).
    std::map<std::pair<int, int>, CodeId> roomsOf(std::string_view event) const
    {
        std::map<std::pair<int, int>, CodeId> out;
        for (int k = 1; k <= manualTripleCount(*d); ++k) {
            const ManualTriple t = manualTriple(*d, k);
            if (t.event == f.id(event))
                out[{manualDay(t.slot), manualBell(t.slot)}] = t.room;
        }
        return out;
    }
};

// No room holds two events in one slot, through its own timetable or manual rooms, and none is
// given to an event whose groups need more seats than it has.
void expectSound(Fixture &x)
{
    std::set<std::pair<int, int>> taken;
    for (int k = 1; k <= manualTripleCount(*x.d); ++k) {
        const ManualTriple t = manualTriple(*x.d, k);
        if (t.room == 0)
            continue;
        EXPECT_TRUE(taken.insert({t.slot, t.room}).second)
            << "room " << t.room << " twice at slot " << t.slot;
        int needed = 0;
        for (const auto &[event, group] :
             {std::pair{"E1", "7A #25"}, std::pair{"E2", "7B #20"}, std::pair{"E3", "7C #35"}})
            if (t.event == x.f.id(event))
                needed = seats(*x.d, x.f.id(group));
        EXPECT_GE(seats(*x.d, t.room), needed) << "event " << t.event;
    }
    EXPECT_EQ(manualRoomOverlaps(*x.d, 1, 1, false), 0);
}

TEST(RoomChoice, RoomsAreFreeBigEnoughPreferredAndKeptAcrossBlocks)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<const char *, std::vector<std::string_view>>> choices;
        std::map<std::string, std::string> expected; // event -> room of all its periods ("" waits)
        int waiting;
    };
    const std::vector<Case> cases = {
        // R1 seats too few; E1 needs more seats than E2, so it goes first and gets R4.
        {"too small skipped",
         {{"E1", {"R1 #10", "R4 #40"}}, {"E2", {"R4 #40", "R2 #30"}}},
         {{"E1", "R4 #40"}, {"E2", "R2 #30"}},
         0},
        // Both fit: the first of the choice.
        {"preferred first", {{"E1", {"R4 #40", "R2 #30"}}}, {{"E1", "R4 #40"}}, 0},
        // No room of the choice seats 7C: the period waits for a room.
        {"none big enough", {{"E3", {"R1 #10", "R2 #30"}}}, {{"E3", ""}}, 1},
        // R2 is booked by E4 on Tue 1 and R3 by E5's manual room on Mon 2: R4, free for every
        // block, serves them all rather than a room per block.
        {"same room for the blocks",
         {{"E1", {"R2 #30", "R3 #30", "R4 #40"}}},
         {{"E1", "R4 #40"}},
         0},
        // Only one room for two events at the same time: the tighter one gets it.
        {"one room, two events",
         {{"E2", {"R4 #40"}}, {"E3", {"R4 #40"}}},
         {{"E3", "R4 #40"}, {"E2", ""}},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture x;
        x.f.place("E4", 1, 2, 1, 1);
        x.f.finish();
        for (const auto &[event, rooms] : c.choices)
            x.choice(event, rooms);
        const RoomChoiceResult r = chooseRooms(*x.d);
        EXPECT_EQ(r.waiting, c.waiting);
        for (const auto &[event, room] : c.expected) {
            const auto rooms = x.roomsOf(event);
            EXPECT_FALSE(rooms.empty()) << event;
            for (const auto &[slot, got] : rooms)
                EXPECT_EQ(got, room.empty() ? 0 : x.f.id(room))
                    << event << " day " << slot.first << " bell " << slot.second;
        }
        EXPECT_EQ(x.roomsOf("E5").at({1, 2}), x.f.id("R3 #30")) << "another event's room stays";
        expectSound(x);
    }
}

// A hard room choice is broken while the event has no room and kept once the rooms are chosen;
// choosing again changes nothing.
TEST(RoomChoice, ChosenRoomsKeepTheHardRule)
{
    Fixture x;
    x.f.finish();
    x.choice("E1", {"R2 #30", "R3 #30"});
    const auto hardBroken = [&] {
        int n = 0;
        for (const RuleViolation &v : ruleViolationsOfAllWeeks(*x.d))
            n += v.hard ? 1 : 0;
        return n;
    };
    EXPECT_EQ(hardBroken(), 1);
    const RoomChoiceResult r = chooseRooms(*x.d);
    EXPECT_EQ(r.assigned, 2);
    EXPECT_EQ(hardBroken(), 0);
    x.d->modified = false;
    chooseRooms(*x.d);
    EXPECT_FALSE(x.d->modified);
    // A period taken out of the choice breaks it again.
    ASSERT_EQ(assignRoom(*x.d, x.f.id("E1"), 1, 2, 1, x.f.id("R4 #40")), AssignOutcome::Assigned);
    EXPECT_EQ(hardBroken(), 1);
}

// Scheduling with the completion gives the periods it places rooms of their choice that seat
// them.
TEST(RoomChoice, SchedulingChoosesTheRooms)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 5, 6);
    f.resources('G', {"7A #25", "7B #25"}).resources('T', {"T1", "T2"});
    f.resources('R', {"R1 #10", "R2 #30", "R3 #30"});
    f.event("E1", {"7A #25", "T1"}, 4).allocate("E1", 1, 1, 4);
    f.event("E2", {"7B #25", "T2"}, 4).allocate("E2", 1, 1, 4);
    f.finish();
    for (const char *e : {"E1", "E2"}) {
        Rule r = ruleOn(RuleKind::RoomChoice, {f.id(e)});
        r.rooms = {f.id("R1 #10"), f.id("R2 #30"), f.id("R3 #30")};
        ASSERT_TRUE(addRule(*d, r));
    }
    const ScheduleSummary run = scheduleAll(*d, 1, true);
    ASSERT_EQ(run.left, 0);
    EXPECT_EQ(run.rooms.events, 2);
    EXPECT_EQ(run.rooms.waiting, 0);
    EXPECT_EQ(run.rooms.assigned, run.rooms.blocks);
    EXPECT_EQ(manualTripleCount(*d), 8);
    for (int k = 1; k <= manualTripleCount(*d); ++k)
        EXPECT_NE(manualTriple(*d, k).room, f.id("R1 #10"));
    EXPECT_EQ(manualRoomOverlaps(*d, 1, 1, false), 0);
}

// One day of 3 bells: events with a hard choice are placed only where a room of the choice that
// seats them is free for the whole block, so after scheduling every block has its room. Rooms
// are taken by an event holding one, by a room chosen by hand, by seats too few, and by the
// other events of the choice.
TEST(RoomChoice, SchedulingPlacesBlocksOnlyWhereARoomIsFree)
{
    struct Case
    {
        const char *name;
        std::vector<const char *> choice; // the rooms E1, E2 and E3 may take
        bool roomHeld;                    // H1 holds R1 at bell 1 in its collection
        bool chosenByHand;                // H2 has R1 at bell 2 chosen by hand
    };
    for (const Case &c : {
             Case{"one room for three", {"R1 #30"}, false, false},
             Case{"the other room seats none", {"R1 #30", "R2 #10"}, false, false},
             Case{"held at bell 1", {"R1 #30", "R2 #30"}, true, false},
             Case{"chosen by hand at bell 2", {"R1 #30", "R2 #30"}, false, true},
             Case{"held and chosen by hand", {"R1 #30", "R2 #30", "R2 #10"}, true, true},
         }) {
        SCOPED_TRACE(c.name);
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 1, 3);
        f.resources('G', {"7A #25", "7B #25", "7C #25", "7D", "7E"});
        f.resources('T', {"T1", "T2", "T3", "T4", "T5"});
        f.resources('R', {"R1 #30", "R2 #30", "R2 #10"});
        f.event("E1", {"7A #25", "T1"}, 1).allocate("E1", 1, 1, 1);
        f.event("E2", {"7B #25", "T2"}, 1).allocate("E2", 1, 1, 1);
        f.event("E3", {"7C #25", "T3"}, 1).allocate("E3", 1, 1, 1);
        if (c.roomHeld)
            f.event("H1", {"7D", "T4", "R1 #30"}, 1)
                .allocate("H1", 1, 1, 1)
                .place("H1", 1, 1, 1, 1);
        if (c.chosenByHand) {
            f.event("H2", {"7E", "T5"}, 1).allocate("H2", 1, 1, 1).place("H2", 1, 1, 2, 2);
            f.manualRoom("H2", 1, 1, 2, "R1 #30");
        }
        f.finish();
        for (const char *e : {"E1", "E2", "E3"}) {
            Rule r = ruleOn(RuleKind::RoomChoice, {f.id(e)});
            for (const char *room : c.choice)
                r.rooms.push_back(f.id(room));
            ASSERT_TRUE(addRule(*d, r));
        }
        const ScheduleSummary run = scheduleAll(*d, 1, true);
        EXPECT_EQ(run.left, 0) << run.unplaced;
        EXPECT_EQ(run.rooms.waiting, 0);
        EXPECT_EQ(run.rooms.assigned, run.rooms.blocks);
        EXPECT_EQ(manualRoomOverlaps(*d, 1, 1, false), 0);
        EXPECT_EQ(run.conflicts, 0);
    }
}

} // namespace
} // namespace quivra
