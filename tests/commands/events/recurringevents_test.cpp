// Bulk schedule: what a repeating or multi-day event selects (over midnight too), what is
// available and blocked, and what scheduling stores. Declining changes nothing; the morning after
// the last day never spills beyond the chosen weeks; the confirmation names what is scheduled.

#include "commands/events/recurringevents.h"

#include "engine/codetable.h"
#include "engine/dump.h"
#include "engine/lecturestore.h"
#include "support/fixture.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace quivra;

namespace {

using Cell = std::tuple<int, int, int>; // week, day, bell

class RecurringTest : public ::testing::Test
{
protected:
    RecurringTest() : d(makeScheduleData()), f(*d), p(ui)
    {
        // Calendar of 4 weeks, 5 days and 8 bells, the same bounds planned() scans; E needs 16
        // periods with T1 and R1, F shares T2 with G and holds 2 placed periods in week 1, and G
        // has week 2 booked.
        f.calendar(4, 5, 8).resources('T', {"T1", "T2"}).resources('R', {"R1"});
        f.event("E", {"T1", "R1"}, 16);
        f.event("F", {"T2"}, 8).allocate("F", 1, 1, 5).place("F", 1, 1, 1, 2);
        f.event("G", {"T2"}, 2).weekBooking("G", 2, 2, 1);
        f.finish();
    }

    // Scans the full 4 x 5 x 8 grid and keeps every cell reporting Planned, so the loop bounds
    // must follow the calendar set up in the constructor.
    std::set<Cell> planned(const RecurringEvents &r) const
    {
        std::set<Cell> cells;
        for (int w = 1; w <= 4; ++w)
            for (int day = 1; day <= 5; ++day)
                for (int bell = 1; bell <= 8; ++bell)
                    if (r.cell(w, day, bell) == RecurCell::Planned)
                        cells.insert({w, day, bell});
        return cells;
    }

    // One day's cells over weeks w1..w2 and bells b1..b2, both inclusive; for example, block(1, 4,
    // 1, 2, 3) is 4 weeks x 2 bells = 8 cells.
    static std::set<Cell> block(int w1, int w2, int day, int b1, int b2)
    {
        std::set<Cell> cells;
        for (int w = w1; w <= w2; ++w)
            for (int bell = b1; bell <= b2; ++bell)
                cells.insert({w, day, bell});
        return cells;
    }

    // A union of sets, so a cell listed in two parts is counted once.
    static std::set<Cell> join(std::initializer_list<std::set<Cell>> parts)
    {
        std::set<Cell> all;
        for (const auto &part : parts)
            all.insert(part.begin(), part.end());
        return all;
    }

    // Members initialise in declaration order, so d must come before f, which is built from *d,
    // and ui before p, which is built from ui.
    std::unique_ptr<ScheduleData> d;
    FixtureBuilder f;
    ScriptedDialogs ui;
    Prompter p;
};

TEST_F(RecurringTest, SelectionFollowsTheEventType)
{
    struct Case
    {
        const char *name;
        bool multiDay;
        std::vector<int> days;
        int startBell, endBell, startWeek, endWeek;
        std::set<Cell> expected;
    };
    // Multi-day from day 1 bell 5 to day 3 bell 2 gives 4 + 8 + 2 = 14 cells. Over midnight from
    // bell 6 to bell 1 gives bells 6-8 plus the next day's bell 1. In weeks 1-2, week 1's day 5
    // spills into week 2's day 1, but week 2's spill is dropped because week 3 was not chosen.
    const Case cases[] = {
        {"repeating on days 1 and 3",
         false,
         {1, 3},
         2,
         3,
         1,
         4,
         join({block(1, 4, 1, 2, 3), block(1, 4, 3, 2, 3)})},
        {"multi-day from day 1 bell 5 to day 3 bell 2",
         true,
         {1, 3},
         5,
         2,
         1,
         1,
         join({block(1, 1, 1, 5, 8), block(1, 1, 2, 1, 8), block(1, 1, 3, 1, 2)})},
        {"multi-day on one day keeps its bells", true, {2}, 3, 5, 1, 1, block(1, 1, 2, 3, 5)},
        {"over midnight runs into the next day",
         false,
         {2},
         6,
         1,
         1,
         1,
         join({block(1, 1, 2, 6, 8), block(1, 1, 3, 1, 1)})},
        {"after the last day into the next chosen week",
         false,
         {5},
         7,
         1,
         1,
         2,
         join({block(1, 2, 5, 7, 8), block(2, 2, 1, 1, 1)})},
        {"never beyond the chosen weeks",
         false,
         {5},
         7,
         1,
         3,
         4,
         join({block(3, 4, 5, 7, 8), block(4, 4, 1, 1, 1)})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh editor for each case, so days and bells set by one case never carry into the
        // next.
        RecurringEvents r(*d, p, f.id("E"));
        r.setMultiDay(c.multiDay);
        for (int day : c.days)
            r.setDay(day, true);
        // The end week is set first, so a start week of 3 is never set above the current end week.
        r.setEndWeek(c.endWeek);
        r.setStartWeek(c.startWeek);
        r.setStartBell(c.startBell);
        r.setEndBell(c.endBell);
        EXPECT_EQ(planned(r), c.expected);
        // The NOW count must match the number of planned cells exactly.
        EXPECT_EQ(r.now(), static_cast<int>(c.expected.size()));
    }
    // Changing the selection alone never marks the data as modified.
    EXPECT_FALSE(d->modified);
}

TEST_F(RecurringTest, ScheduleConfirmsWhatIsSelectedAndStoresIt)
{
    RecurringEvents r(*d, p, f.id("E"));
    r.setDay(1, true);
    r.setDay(3, true);
    r.setStartBell(2);
    r.setEndBell(3);
    r.setEndWeek(4);
    // Days 1 and 3, bells 2-3 and weeks 1-4 give 2 x 2 x 4 = 16 cells, the same as E's 16 periods,
    // so NOW equals AVAILABLE and there is no warning.
    EXPECT_EQ(r.nowText(), "NOW 16");
    EXPECT_EQ(r.availableText(), "AVAILABLE 16");
    EXPECT_EQ(r.weeksText(), "[1] ... [4] (4)");
    EXPECT_EQ(r.periodsText(), "2");
    EXPECT_TRUE(r.warning().empty());

    // A dump taken before the first question, to show that answering No leaves every stored value
    // as it was.
    const std::string before = dumpScheduleData(*d);
    ui.expect("You are about to schedule 16 period(s) of event \"E\" in 4 week(s).")
        .answer(Answer::No);
    EXPECT_EQ(r.schedule(), ScheduleOutcome::Unchanged);
    EXPECT_EQ(dumpScheduleData(*d), before);

    // The expected text matches a part of the question, so this shorter prefix stands for the same
    // confirmation as before.
    ui.expect("You are about to schedule 16 period(s)").answer(Answer::Yes);
    // Answering No to the follow-up question ends with Close rather than Unchanged.
    ui.expect("You have now scheduled 16 periods of the event \"E\".").answer(Answer::No);
    EXPECT_EQ(r.schedule(), ScheduleOutcome::Close);
    EXPECT_TRUE(ui.finished()) << ui.problems();
    const CodeRecord &e = d->codes[f.id("E")];
    EXPECT_EQ((std::array{e.planned, e.allocated, e.scheduled}),
              (std::array<std::uint16_t, 3>{16, 16, 16}));
    WeekAllocation wa;
    loadWeekAllocation(*d, f.id("E"), wa);
    // The two entries are one for each chosen day, and each spans weeks 1 to 4.
    ASSERT_EQ(wa.timetable.size(), 2u) << "one lecture per day over weeks 1-4";
    EXPECT_EQ(wa.timetable[0].startWeek, 1);
    EXPECT_EQ(wa.timetable[0].endWeek, 4);

    // All planned periods scheduled: nothing is available and Schedule is off.
    RecurringEvents again(*d, p, f.id("E"));
    again.setDay(2, true);
    // A new editor reads the stored data: all 16 periods are scheduled, so none is available even
    // for another day.
    EXPECT_EQ(again.available(), 0);
    EXPECT_FALSE(again.canSchedule());
}

TEST_F(RecurringTest, AllocatedPeriodsAreUsedFirstAndNoneIsLost)
{
    // F: 5 allocated, 2 placed in week 1.
    struct Case
    {
        int bells;
        int allocated, scheduled;
    };
    // With bells 1-3 on day 2, the 2 placed periods plus 3 new ones fill all 5 allocated. With
    // bell 1 only, 2 + 1 = 3 are scheduled and the allocation stays at 5.
    for (const Case c : {Case{3, 5, 5}, Case{1, 5, 3}}) {
        SCOPED_TRACE(c.bells);
        // Each case works on its own copy of the data, so the first case's scheduling does not
        // change the second case's starting point.
        auto copy = makeScheduleData();
        *copy = *d;
        RecurringEvents r(*copy, p, f.id("F"));
        r.setDay(2, true);
        r.setStartBell(1);
        r.setEndBell(c.bells);
        // Yes confirms the scheduling and No answers the follow-up, one pair for each case.
        ui.answer(Answer::Yes).answer(Answer::No);
        EXPECT_EQ(r.schedule(), ScheduleOutcome::Close);
        WeekAllocation wa;
        loadWeekAllocation(*copy, f.id("F"), wa);
        EXPECT_EQ(wa.allocated[1], c.allocated);
        EXPECT_EQ(wa.scheduled[1], c.scheduled);
    }
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

TEST_F(RecurringTest, BookedWeeksBlockedCellsAndAnEmptySelection)
{
    RecurringEvents g(*d, p, f.id("G"));
    g.setDay(1, true);
    g.setEndWeek(3);
    EXPECT_EQ(g.cell(2, 1, 1), RecurCell::Blocked) << "a week the event has booked";
    // Week 1 bell 1 is F's, through the shared T2; week 2 is booked.
    EXPECT_EQ(planned(g), block(3, 3, 1, 1, 1));
    // Toggling a blocked cell is refused and returns false.
    EXPECT_FALSE(g.toggleCell(2, 1, 3));
    // Week 4 lies past the end week of 3 set above.
    EXPECT_EQ(g.cellHint(4, 1, 1),
              "You cannot schedule the event \"G\" outside the selected week range.");

    // F's own cells, and T2's cells seen from G.
    RecurringEvents fr(*d, p, f.id("F"));
    fr.setDay(1, true);
    EXPECT_EQ(fr.cell(1, 1, 1), RecurCell::Scheduled);
    EXPECT_EQ(g.cell(1, 1, 2), RecurCell::Blocked);
    EXPECT_NE(g.cellHint(1, 1, 2).find("due to the following conflicts:"), std::string::npos);

    // Deselecting every cell leaves nothing to schedule, though periods are available.
    RecurringEvents e(*d, p, f.id("E"));
    e.setDay(4, true);
    // rfind with position 0 equal to 0 is a starts-with check on the hint.
    EXPECT_EQ(e.cellHint(1, 4, 1).rfind("[Double-click] to unschedule event \"E\" from", 0), 0u);
    // Only week 1 day 4 bell 1 was planned, so toggling it off leaves NOW at 0.
    EXPECT_TRUE(e.toggleCell(1, 4, 1));
    EXPECT_EQ(e.now(), 0);
    EXPECT_GT(e.available(), 0);
    EXPECT_FALSE(e.canSchedule());
    // Nothing is selected, so schedule returns Unchanged without asking; ui.finished below
    // confirms that no dialog was used.
    EXPECT_EQ(e.schedule(), ScheduleOutcome::Unchanged);
    // Toggling a free, unselected cell adds it to the selection.
    EXPECT_TRUE(e.toggleCell(1, 4, 5));
    EXPECT_EQ(e.now(), 1);
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

TEST_F(RecurringTest, UnscheduleKeepsAllocationsAndAsksFirst)
{
    RecurringEvents r(*d, p, f.id("F"));
    ASSERT_TRUE(r.canUnschedule());
    ui.expect("Do you want to unschedule event \"F\"?").answer(Answer::No);
    // Declining leaves F's 2 scheduled periods in place; accepting clears them but keeps the 5
    // allocated, after which there is nothing left to unschedule.
    EXPECT_FALSE(r.unschedule());
    EXPECT_EQ(d->codes[f.id("F")].scheduled, 2);
    ui.answer(Answer::Yes);
    EXPECT_TRUE(r.unschedule());
    EXPECT_TRUE(ui.finished()) << ui.problems();
    EXPECT_EQ(d->codes[f.id("F")].scheduled, 0);
    EXPECT_EQ(d->codes[f.id("F")].allocated, 5);
    EXPECT_FALSE(r.canUnschedule());
}

} // namespace
