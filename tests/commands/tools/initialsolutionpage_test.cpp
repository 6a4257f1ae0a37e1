// The initial solution's controls on the Selections page: the time-range grid with its looks,
// marks and hints, the permissible area dragged over it, the slot blocks it toggles, and the
// imitation of a single event.

#include "commands/tools/initialsolutionpage.h"
#include "commands/tools/optimisecommands.h"
#include "engine/lectures.h"
#include "optimise/optimisationsession.h"
#include "support/fixture.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quivra;

namespace {

class InitialSolutionPageTest : public ::testing::Test
{
protected:
    InitialSolutionPageTest() : d(makeScheduleData()), f(*d), p(ui), tools(*d, p) {}

    // Five days of six bells; the range days 2..4, bells 2..5.
    void build()
    {
        f.calendar(1, 5, 6).resources('G', {"G1", "G2"}).resources('T', {"T1", "T2"});
        f.event("E1", {"G1", "T1"}, 2).allocate("E1", 1, 1, 2).place("E1", 1, 4, 3, 4);
        f.event("E2", {"G2", "T2"}, 2).allocate("E2", 1, 1, 2);
        f.finish();
        s = defaultInitialSettings(*d);
        s.range.startDay = 2;
        s.range.endDay = 4;
        s.range.startBell = 2;
        s.range.endBell = 5;
    }

    std::unique_ptr<ScheduleData> d;
    FixtureBuilder f;
    ScriptedDialogs ui;
    Prompter p;
    PromptedToolDialogue tools;
    InitialSettings s;
};

constexpr const char *Blocked = "This slot is blocked in \"Initial solution\"";
constexpr const char *Free = "This slot is not blocked";
constexpr const char *Out = "This slot is out of the permissible time range";

TEST_F(InitialSolutionPageTest, SlotsShowTheRangeTheBlocksAndTheCalendar)
{
    build();
    s.blockSlotsNum = 3;
    s.slotBlocks[3][3] = 1u << 3; // blocked in the selected table
    s.slotBlocks[1][1] = 1u << 3; // the same, outside the range
    s.slotBlocks[4][2] = 1u << 5; // in another table only
    struct Case
    {
        Tool tool;
        int bell, day;
        SlotLook look;
        const char *text;
        const char *hint;
    };
    const Case cases[] = {
        {Tool::InitialSolution, 3, 3, SlotLook::Blocked, "/ 3 /", Blocked},
        {Tool::RemovePeriods, 3, 3, SlotLook::Inside, "/ 3 /", Blocked}, // red for tool 1 only
        {Tool::InitialSolution, 1, 1, SlotLook::Blocked, "/ 3 /", Out},
        {Tool::InitialSolution, 4, 2, SlotLook::Inside, "", Free},
        {Tool::InitialSolution, 2, 4, SlotLook::Inside, "", Free},
        {Tool::InitialSolution, 6, 3, SlotLook::Outside, "", Out}, // after the end bell
        {Tool::InitialSolution, 3, 5, SlotLook::Outside, "", Out}, // after the end day
        {Tool::InitialSolution, 1, 3, SlotLook::Outside, "", Out}, // before the start bell
        {Tool::InitialSolution, 7, 3, SlotLook::Unused, "", Out},  // beyond the bells in use
        {Tool::InitialSolution, 2, 6, SlotLook::Unused, "", Out},  // beyond the days in use
        {Tool::InitialSolution, 30, 7, SlotLook::Unused, "", Out},
    };
    for (const Case &c : cases) {
        const RangeSlot slot = rangeSlot(*d, s, c.tool, c.bell, c.day);
        EXPECT_EQ(slot.look, c.look) << c.bell << "/" << c.day;
        EXPECT_EQ(slot.text, c.text) << c.bell << "/" << c.day;
        EXPECT_EQ(slot.hint, c.hint) << c.bell << "/" << c.day;
    }
    // Without a table nothing shows as blocked.
    s.blockSlotsNum = 0;
    EXPECT_EQ(rangeSlot(*d, s, Tool::InitialSolution, 3, 3).look, SlotLook::Inside);
    EXPECT_EQ(rangeSlot(*d, s, Tool::InitialSolution, 3, 3).hint, Free);
}

TEST_F(InitialSolutionPageTest, DoubleClickTogglesTheSelectedTableInTheSlotsInUse)
{
    build();
    EXPECT_FALSE(toggleSlotBlock(*d, s, 2, 2)); // no table selected
    s.blockSlotsNum = 4;
    EXPECT_FALSE(toggleSlotBlock(*d, s, 7, 1)); // beyond the bells in use
    EXPECT_FALSE(toggleSlotBlock(*d, s, 1, 6)); // beyond the days in use
    EXPECT_TRUE(toggleSlotBlock(*d, s, 2, 2));
    EXPECT_EQ(s.slotBlocks[2][2], 1u << 4);
    s.blockSlotsNum = 1;
    EXPECT_TRUE(toggleSlotBlock(*d, s, 2, 2));
    EXPECT_EQ(s.slotBlocks[2][2], (1u << 4) | (1u << 1));
    EXPECT_TRUE(toggleSlotBlock(*d, s, 2, 2));
    EXPECT_EQ(s.slotBlocks[2][2], 1u << 4);
}

TEST_F(InitialSolutionPageTest, DraggedAreaBecomesTheRangeCutToTheCalendar)
{
    build();
    struct Case
    {
        int bell1, day1, bell2, day2;
        bool taken;
        int startDay, endDay, startBell, endBell;
    };
    const Case cases[] = {
        {5, 4, 2, 1, true, 1, 4, 2, 5},  // any two corners
        {3, 3, 3, 3, true, 3, 3, 3, 3},  // one slot
        {1, 1, 30, 7, true, 1, 5, 1, 6}, // cut to the days and bells in use
        {7, 1, 9, 3, false, 1, 5, 1, 6}, // no slot in use: the range stays
        {2, 6, 4, 7, false, 1, 5, 1, 6},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(setPermissibleArea(*d, s, c.bell1, c.day1, c.bell2, c.day2), c.taken)
            << c.bell1 << "/" << c.day1;
        EXPECT_EQ((std::array<int, 4>{s.range.startDay, s.range.endDay, s.range.startBell,
                                      s.range.endBell}),
                  (std::array<int, 4>{c.startDay, c.endDay, c.startBell, c.endBell}))
            << c.bell1 << "/" << c.day1;
    }
}

// The check box of a single imitated event: on asks for the event, off ends the imitation, and a
// run after it places as if there had been none.
TEST_F(InitialSolutionPageTest, SingleImitationIsOnOnlyWithItsEvent)
{
    build();
    const CodeId e1 = f.id("E1"), e2 = f.id("E2");
    EXPECT_FALSE(singleImitation(*d, 0).checked);
    EXPECT_EQ(singleImitation(*d, 0).caption, "Select imitated event");

    ui.cancel();
    EXPECT_EQ(setSingleImitation(*d, true, 0, tools), 0); // cancelled: stays off
    ui.expect("Select the event").choose(e1);
    const CodeId target = setSingleImitation(*d, true, 0, tools);
    ASSERT_EQ(target, e1);
    EXPECT_TRUE(singleImitation(*d, target).checked);
    EXPECT_EQ(singleImitation(*d, target).caption, "Imitate \"E1\"");
    EXPECT_EQ(setSingleImitation(*d, true, target, tools), e1); // already on: nothing asked
    EXPECT_TRUE(ui.finished()) << ui.problems();

    // E2 follows E1 (day 4, bells 3-4) while the box is on, and goes first thing when it is off.
    for (const bool on : {true, false}) {
        auto copy = std::make_unique<ScheduleData>(*d);
        OptimisationSessionSettings settings;
        settings.initial = defaultInitialSettings(*copy);
        settings.initial.imitationTarget = setSingleImitation(*copy, on, target, tools);
        settings.complete = false;
        PromptedToolDialogue copyTools(*copy, p);
        OptimisationSession session(*copy, settings, copyTools);
        ui.expect("Select events for \"Initial solution\"").pick({e2});
        ASSERT_TRUE(session.chooseTool(Tool::InitialSolution));
        session.start();
        WeekAllocation wa;
        loadWeekAllocation(*copy, e2, wa);
        ASSERT_EQ(wa.timetable.size(), 1u) << on;
        EXPECT_EQ(int(wa.timetable[0].startDay), on ? 4 : 1) << on;
        EXPECT_EQ(int(wa.timetable[0].startBell), on ? 3 : 1) << on;
    }
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

// The completion that follows the initial solution knows nothing of slot blocks: with a block
// in the range it does not run, so no period goes where the grid says blocks may not start.
TEST_F(InitialSolutionPageTest, BlockedSlotsStayFreeOfTheCompletion)
{
    build();
    const CodeId e2 = f.id("E2");
    for (const bool blocked : {true, false}) {
        auto copy = std::make_unique<ScheduleData>(*d);
        OptimisationSessionSettings settings;
        settings.initial = defaultInitialSettings(*copy);
        settings.complete = true;
        settings.initial.blockSlotsNum = 2;
        // Every slot but those of day 1 is blocked; day 1 takes one block of E2 only.
        for (int bell = 1; bell <= 6; ++bell)
            for (int day = 2; day <= 5; ++day)
                settings.initial.slotBlocks[std::size_t(bell)][std::size_t(day)] =
                    blocked ? 1u << 2 : 1u << 3;
        settings.initial.maxSeq = 1;
        PromptedToolDialogue copyTools(*copy, p);
        OptimisationSession session(*copy, settings, copyTools);
        ui.expect("Select events for \"Initial solution\"").pick({e2});
        ASSERT_TRUE(session.chooseTool(Tool::InitialSolution));
        const SessionRun run = session.start();
        WeekAllocation wa;
        loadWeekAllocation(*copy, e2, wa);
        for (const auto &t : wa.timetable)
            EXPECT_TRUE(!blocked || t.startDay == 1) << int(t.startDay);
        EXPECT_EQ(copy->codes[e2].scheduled, blocked ? 1 : 2);
        const bool told = std::ranges::any_of(run.lines, [](const std::string &line) {
            return line.starts_with("The timetables were not completed");
        });
        EXPECT_EQ(told, blocked);
    }
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

} // namespace
