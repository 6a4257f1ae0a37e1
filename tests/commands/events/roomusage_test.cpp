// Optimise room usage: rooms attached by seats, an event no room fits keeps its rooms, rooms
// removed except from events that have nothing else, the swaps that balance seats, and every
// question of the dialogue cancelled leaving the data set as it was.

#include "commands/events/roomusage.h"

#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/dump.h"
#include "engine/manualrooms.h"
#include "engine/rules.h"
#include "support/fixture.h"
#include "support/ruleplanting.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

using namespace quivra;

namespace {

// The dump without the link marks: the code picker leaves its selection there, which is no
// change of the data.
std::string dataDump(const ScheduleData &d)
{
    static const std::regex marks(" marks [0-9]+");
    return std::regex_replace(dumpScheduleData(d), marks, "");
}

class RoomUsageTest : public ::testing::Test
{
protected:
    RoomUsageTest() : d(makeScheduleData()), p(ui) {}

    CodeId id(std::string_view code) const { return findCode(*d, code); }
    std::vector<std::string> members(std::string_view event) const
    {
        const MemberList m = collectionOf(*d, id(event));
        std::vector<std::string> codes;
        for (int i = 1; i <= m[0]; ++i)
            codes.emplace_back(d->codes[m[static_cast<std::size_t>(i)]].code.view());
        return codes;
    }
    void name(std::string_view code, std::string_view text)
    {
        ASSERT_TRUE(setCodeName(*d, id(code), text));
    }

    // Groups G1 (25 seats) and G2 (10), teachers T1 and T2, rooms R1 (30), R2 (12) and R3 (8).
    // NEED has G1 and T1 and no room; SMALL has G1 in R3 and meets in the cell where BUSY
    // holds R1, so only R2 (too small) is free for it; BIG has G2 in R1 and WIDE G1 in R2, at
    // other times.
    void build()
    {
        FixtureBuilder fx(*d);
        fx.calendar(1, 2, 4).resources('G', {"G1", "G2"}).resources('T', {"T1", "T2"});
        fx.resources('R', {"R1", "R2", "R3"});
        fx.event("NEED", {"G1", "T1"}, 1);
        fx.event("SMALL", {"G1", "R3"}, 1).allocate("SMALL", 1, 1, 1).place("SMALL", 1, 1, 1, 1);
        fx.event("BUSY", {"T2", "R1"}, 1).allocate("BUSY", 1, 1, 1).place("BUSY", 1, 1, 1, 1);
        fx.event("BIG", {"G2", "R1"}, 1).allocate("BIG", 1, 1, 1).place("BIG", 1, 2, 1, 1);
        fx.event("WIDE", {"G1", "R2"}, 1).allocate("WIDE", 1, 1, 1).place("WIDE", 1, 2, 3, 3);
        fx.event("ROOMONLY", {"R3"}, 1);
        fx.finish();
        name("G1", "Group one #25");
        name("G2", "Group two #10");
        name("R1", "Hall #30");
        name("R2", "Room two #12");
        name("R3", "Room three #8");
        d->modified = false;
    }

    std::unique_ptr<ScheduleData> d;
    ScriptedDialogs ui;
    Prompter p;
};

TEST(RoomUsageTags, CapacityAndMatchTags)
{
    struct Case
    {
        const char *name;
        bool capacity;
        std::vector<std::string> tags;
    };
    const std::vector<Case> cases = {
        {"Room 1234 #30", true, {}},        {"Laboratory (#25) %Lab", true, {"%Lab"}},
        {"Hash # alone and #x", false, {}}, {"%Studio %Lab #-5", true, {"%Studio", "%Lab"}},
        {"100% sure % alone", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasCapacityTag(c.name), c.capacity);
        EXPECT_EQ(matchTags(c.name), c.tags);
    }
    EXPECT_TRUE(shareMatchTag("Chemistry %Lab", "Lab 2 %Studio %Lab"));
    EXPECT_FALSE(shareMatchTag("Chemistry %Lab", "Lab 2 %Labs"));
}

TEST_F(RoomUsageTest, AttachTakesTheSmallestRoomThatSeatsTheEvent)
{
    build();
    Random random(7);
    const RoomAttachResult r =
        attachRooms(*d, {id("NEED")}, categoryOf(*d, id("G1")), false, false, random);
    EXPECT_EQ(r.rooms, 1);
    EXPECT_EQ(r.events, 1);
    // R1 is the only room with 25 seats; it is free in every cell NEED has (none).
    EXPECT_EQ(members("NEED"), (std::vector<std::string>{"G1", "T1", "R1"}));
    EXPECT_TRUE(d->modified);
}

TEST_F(RoomUsageTest, AnEventNoRoomFitsKeepsItsRooms)
{
    build();
    const std::string before = dumpScheduleData(*d);
    Random random(7);
    // SMALL lacks 17 seats: R1 is busy in its cell, R2 too small. Groups decide one room; the
    // rooms category itself and a category SMALL has none of leave nothing to attach either.
    for (const int category : {categoryOf(*d, id("G1")), categoryOf(*d, id("T1"))}) {
        const RoomAttachResult r = attachRooms(*d, {id("SMALL")}, category, false, false, random);
        EXPECT_EQ(r.rooms, 0);
        EXPECT_EQ(members("SMALL"), (std::vector<std::string>{"G1", "R3"}));
    }
    EXPECT_EQ(dumpScheduleData(*d), before);
    EXPECT_FALSE(d->modified);
}

TEST_F(RoomUsageTest, RemoveKeepsTheRoomsOfAnEventThatHasNothingElse)
{
    build();
    const RoomRemoveResult r = removeRooms(*d, {id("BIG"), id("ROOMONLY"), id("NEED")});
    EXPECT_EQ(r.rooms, 1);
    EXPECT_EQ(r.events, 1);
    EXPECT_EQ(r.kept, 1);
    EXPECT_EQ(members("BIG"), (std::vector<std::string>{"G2"}));
    EXPECT_EQ(members("ROOMONLY"), (std::vector<std::string>{"R3"}));
}

TEST_F(RoomUsageTest, SwapsOfferOnlyWhatBalancesSeats)
{
    build();
    // WIDE (G1 #25 in R2 #12) lacks 13 seats; BUSY, the first event with R1 (#30) that R2 can
    // join, has 29 to spare (T2 without a tag needs one): the exchange leaves +5 and +11, 26
    // seats less out of balance. R3 with SMALL would leave the imbalance as it is.
    const std::vector<RoomSwap> swaps = roomSwaps(*d, id("WIDE"), id("R2"), false);
    ASSERT_EQ(swaps.size(), 1u);
    EXPECT_EQ(swaps[0].other, id("R1"));
    EXPECT_EQ(swaps[0].otherEvent, id("BUSY"));
    EXPECT_EQ(swaps[0].change, -26);
    EXPECT_TRUE(roomSwaps(*d, id("SMALL"), id("R3"), false).empty());
    // With tags required and no tags in the names, nothing qualifies.
    EXPECT_TRUE(roomSwaps(*d, id("WIDE"), id("R2"), true).empty());
}

TEST_F(RoomUsageTest, TheBalancingPassSwapsTheChosenRooms)
{
    build();
    ui.expect("Continue?").answer(Answer::Yes);
    ui.expect("What do you want to do next?").choose(2);
    ui.expect("of event \"BUSY\"").choose(2); // its last line: Skip
    ui.expect("of event \"BIG\"").choose(1);
    ui.expect("(1 room swaps, 26 seat balanced)").answer(Answer::Ok);
    EXPECT_TRUE(optimiseRoomUsage(*d, p, 1));
    EXPECT_TRUE(ui.finished()) << ui.problems();
    EXPECT_EQ(members("WIDE"), (std::vector<std::string>{"G1", "R1"}));
    EXPECT_EQ(members("BIG"), (std::vector<std::string>{"G2", "R2"}));
    EXPECT_EQ(members("BUSY"), (std::vector<std::string>{"T2", "R1"}));
}

TEST_F(RoomUsageTest, EveryQuestionCancelledChangesNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(ScriptedDialogs &)> script;
    };
    const std::vector<Case> cases = {
        {"capacity check", [](ScriptedDialogs &s) { s.expect("Continue?").answer(Answer::No); }},
        {"menu",
         [](ScriptedDialogs &s) {
             s.expect("Continue?").answer(Answer::Yes);
             s.expect("What do you want to do next?").cancel();
         }},
        {"events to attach rooms to",
         [](ScriptedDialogs &s) {
             s.expect("Continue?").answer(Answer::Yes);
             s.expect("What do you want to do next?").choose(1);
             s.expect("attach to rooms").cancel();
             s.expect("What do you want to do next?").cancel();
         }},
        {"category deciding the number of rooms",
         [this](ScriptedDialogs &s) {
             s.expect("Continue?").answer(Answer::Yes);
             s.expect("What do you want to do next?").choose(1);
             s.expect("attach to rooms").pick({id("NEED")});
             s.expect("number of rooms to be attached").cancel();
             s.expect("What do you want to do next?").cancel();
         }},
        {"swap list",
         [](ScriptedDialogs &s) {
             s.expect("Continue?").answer(Answer::Yes);
             s.expect("What do you want to do next?").choose(2);
             s.expect("of event \"BUSY\"").cancel();
             s.expect("(0 room swaps, 0 seat balanced)").answer(Answer::Ok);
         }},
        {"events to remove rooms from",
         [](ScriptedDialogs &s) {
             s.expect("Continue?").answer(Answer::Yes);
             s.expect("What do you want to do next?").choose(3);
             s.expect("remove rooms from").cancel();
             s.expect("What do you want to do next?").cancel();
         }},
        {"utilisation list",
         [](ScriptedDialogs &s) {
             s.expect("Continue?").answer(Answer::Yes);
             s.expect("What do you want to do next?").choose(4);
             s.expect("Utilisation of rooms").cancel();
             s.expect("What do you want to do next?").cancel();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        d = makeScheduleData();
        build();
        const std::string before = dataDump(*d);
        ScriptedDialogs s;
        Prompter prompter(s);
        c.script(s);
        EXPECT_FALSE(optimiseRoomUsage(*d, prompter, 1));
        EXPECT_TRUE(s.finished()) << s.problems();
        EXPECT_EQ(dataDump(*d), before);
        EXPECT_FALSE(d->modified);
    }
}

TEST_F(RoomUsageTest, WithoutRoomsTheUserIsTold)
{
    FixtureBuilder fx(*d);
    fx.calendar(1, 2, 4).resources('G', {"G1"});
    fx.event("E1", {"G1"}, 1);
    fx.finish();
    ui.expect("You have not created any rooms").answer(Answer::Ok);
    EXPECT_FALSE(optimiseRoomUsage(*d, p, 1));
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

} // namespace

// An event whose rules give it a choice of rooms gets, from the menu, the first free room of
// the choice that seats its group, as its manual room.
TEST_F(RoomUsageTest, TheMenuChoosesRoomsFromARoomChoice)
{
    FixtureBuilder fx(*d);
    fx.calendar(1, 2, 4).resources('G', {"G1 #25"}).resources('T', {"T1"});
    fx.resources('R', {"Small #12", "Hall #30"});
    fx.event("NEED", {"G1 #25", "T1"}, 1).allocate("NEED", 1, 1, 1).place("NEED", 1, 1, 2, 2);
    fx.finish();
    Rule choice = ruleOn(RuleKind::RoomChoice, {id("NEED")});
    choice.rooms = {id("Small #12"), id("Hall #30")};
    ASSERT_TRUE(addRule(*d, choice));
    ui.expect("Continue?").answer(Answer::Yes);
    ui.expect("What do you want to do next?").choose(5);
    ui.expect("Rooms chosen for 1 of 1 block(s) of 1 event(s).").cancel();
    EXPECT_TRUE(optimiseRoomUsage(*d, p, 1));
    EXPECT_TRUE(ui.finished()) << ui.problems();
    ASSERT_EQ(manualTripleCount(*d), 1);
    EXPECT_EQ(manualTriple(*d, 1), (ManualTriple{manualSlot(1, 1, 2), id("NEED"), id("Hall #30")}));
}
