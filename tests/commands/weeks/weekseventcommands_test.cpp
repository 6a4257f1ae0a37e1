// The Weeks view's commands over many events through scripted dialogs: booking a week for all or
// picked events (locked ones only when allowed), ALLOCATED set to SCHEDULED or raised by one in
// picked weeks, PLANNED set to ALLOCATED, and the events marked by a resource; every question
// cancelled leaves the data as they were.

#include "commands/weeks/weekseventcommands.h"

#include "commands/weeks/weeksfixture.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/dump.h"
#include "engine/lecturestore.h"
#include "support/dumpmarks.h"
#include "support/fixture.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace quivra;

namespace {

// Each test calls build() first; the cancel test builds from a fresh ScheduleData for every case,
// so that case's dump is the baseline.
class WeeksEventsTest : public quivra::testing::WeeksTest
{
protected:
    // 4 weeks of 5 days × 6 bells. E (T1, G1): 2 periods in weeks 1..3, one placed in each;
    // F (T2, G1): 1 period in weeks 1..2, none placed; L (T1) is locked and has nothing.
    void build()
    {
        FixtureBuilder f(*d);
        f.calendar(4, 5, 6).resources('T', {"T1", "T2"}).resources('G', {"G1"});
        f.event("E", {"T1", "G1"}, 10).allocate("E", 1, 3, 2);
        f.place("E", 1, 1, 1, 1).place("E", 2, 1, 1, 1).place("E", 3, 1, 1, 1);
        f.event("F", {"T2", "G1"}, 4).allocate("F", 1, 2, 1);
        // L has nothing allocated, so only the lock set below keeps it out of bookings and the
        // demo allocation.
        f.event("L", {"T1"}, 2);
        f.finish();
        setLock(*d, id("L"), LockMode::Lock);
    }
};

TEST_F(WeeksEventsTest, BookingAWeekSparesAllocatedAndLockedEventsUnlessAllowed)
{
    build();
    // No to the locked question spares L; the type dialog's second choice is stored as 2 in F's
    // week 3, while E keeps 0 because it has periods allocated there.
    ui.expect("locked events?").answer(Answer::No);
    ui.expect("Change the default booking type").choose(2);
    EXPECT_TRUE(bookWeekOfEvents(*d, p, 3, BookWeek::AllEvents));
    EXPECT_EQ(load("E").booked[3], 0); // allocated there
    EXPECT_EQ(load("F").booked[3], 2);
    EXPECT_EQ(load("L").booked[3], 0); // locked
    // Cancelling with locked events allowed clears F's booking of week 3 again.
    ui.expect("locked events?").answer(Answer::Yes);
    EXPECT_TRUE(bookWeekOfEvents(*d, p, 3, BookWeek::CancelAll));
    EXPECT_EQ(load("F").booked[3], 0);
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

TEST_F(WeeksEventsTest, AllocationsFollowTheScheduledPeriodsInThePickedWeeks)
{
    build();
    // E and F picked, weeks 1 and 2: E has 1 scheduled of 2 allocated in each, so it drops to 1; F
    // has none scheduled, so its week 2 goes from 1 to 0.
    ui.expect("you want to set ALLOCATED = SCHEDULED").pick({id("E"), id("F")});
    ui.expect("Select the weeks where").chooseFocused({1, 2}, 1);
    ui.expect("in selected 2 event(s) and 2 week(s)").answer(Answer::Yes);
    EXPECT_TRUE(adjustAllocations(*d, p, true));
    EXPECT_EQ(load("E").allocated[1], 1);
    EXPECT_EQ(load("E").allocated[3], 2); // not picked
    EXPECT_EQ(load("F").allocated[2], 0);

    // Raising by one in weeks 3 and 4: E's week 3 goes from 2 to 3, and week 4, empty before, gets
    // 1.
    ui.expect("you want to increase allocations").pick({id("E")});
    ui.expect("Select the weeks where").chooseFocused({3, 4}, 3);
    ui.expect("by one").answer(Answer::Yes);
    EXPECT_TRUE(adjustAllocations(*d, p, false));
    EXPECT_EQ(load("E").allocated[3], 3);
    EXPECT_EQ(load("E").allocated[4], 1);

    // PLANNED is compared with the ALLOCATED that both adjustments above left, not the one build()
    // set up.
    ui.expect("set PLANNED = ALLOCATED").pick({id("E")});
    ui.expect("in the selected 1 event(s)").answer(Answer::Yes);
    EXPECT_TRUE(setPlannedToAllocated(*d, p));
    EXPECT_EQ(d->codes[id("E")].planned, d->codes[id("E")].allocated);
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

TEST_F(WeeksEventsTest, EveryQuestionCancelledChangesNothing)
{
    // Each case pairs a script that cancels one question with the command that asks it; the script
    // gets the data so it can pick events by code.
    struct Case
    {
        const char *name;
        std::function<void(ScriptedDialogs &, const ScheduleData &)> script;
        std::function<bool(ScheduleData &, Prompter &)> run;
    };
    // idOf resolves a code in the data handed to the script, which is the data rebuilt for that
    // case.
    const auto idOf = [](const ScheduleData &dd, const char *c) { return findCode(dd, c); };
    // adjust makes a runner for either mode: true asks to set ALLOCATED = SCHEDULED, false to
    // raise allocations by one.
    const auto adjust = [](bool scheduledOnly) {
        return [scheduledOnly](ScheduleData &dd, Prompter &pp) {
            return adjustAllocations(dd, pp, scheduledOnly);
        };
    };
    const std::vector<Case> cases = {
        {"book: locked events",
         [](ScriptedDialogs &u, const ScheduleData &) { u.expect("locked events?").cancel(); },
         [](ScheduleData &dd, Prompter &pp) {
             return bookWeekOfEvents(dd, pp, 4, BookWeek::AllEvents);
         }},
        {"book: kind",
         [](ScriptedDialogs &u, const ScheduleData &) {
             // Yes to the first question, then cancel at the booking type: cancelling the second
             // question must also leave nothing changed.
             u.expect("locked events?").answer(Answer::Yes);
             u.expect("Change the default booking type").cancel();
         },
         [](ScheduleData &dd, Prompter &pp) {
             return bookWeekOfEvents(dd, pp, 4, BookWeek::AllEvents);
         }},
        {"book: events",
         [](ScriptedDialogs &u, const ScheduleData &) {
             // With PickedEvents the event picker is the first question scripted, with no
             // locked-events answer before it.
             u.expect("Select the events for bookings").cancel();
         },
         [](ScheduleData &dd, Prompter &pp) {
             return bookWeekOfEvents(dd, pp, 4, BookWeek::PickedEvents);
         }},
        {"set: events",
         [](ScriptedDialogs &u, const ScheduleData &) { u.expect("Select the events").cancel(); },
         adjust(true)},
        {"set: weeks",
         [&](ScriptedDialogs &u, const ScheduleData &dd) {
             u.expect("Select the events").pick({idOf(dd, "E")});
             u.expect("Select the weeks").cancel();
         },
         adjust(true)},
        {"set: confirmation",
         [&](ScriptedDialogs &u, const ScheduleData &dd) {
             u.expect("Select the events").pick({idOf(dd, "E")});
             // chooseFocused picks week 1 with week 1 focused, so the cancel falls on the
             // confirmation and not on a selection.
             u.expect("Select the weeks").chooseFocused({1}, 1);
             u.expect("in selected 1 event(s)").cancel();
         },
         adjust(true)},
        {"increase: confirmation",
         [&](ScriptedDialogs &u, const ScheduleData &dd) {
             u.expect("Select the events").pick({idOf(dd, "E")});
             u.expect("Select the weeks").chooseFocused({1}, 1);
             u.expect("by one").cancel();
         },
         adjust(false)},
        {"planned: events",
         [](ScriptedDialogs &u, const ScheduleData &) { u.expect("PLANNED = ALLOCATED").cancel(); },
         [](ScheduleData &dd, Prompter &pp) { return setPlannedToAllocated(dd, pp); }},
        {"planned: confirmation",
         [&](ScriptedDialogs &u, const ScheduleData &dd) {
             u.expect("PLANNED = ALLOCATED").pick({idOf(dd, "E")});
             u.expect("in the selected 1 event(s)").cancel();
         },
         [](ScheduleData &dd, Prompter &pp) { return setPlannedToAllocated(dd, pp); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's d is replaced for each case, so a case that did change the data cannot
        // spoil the next case's baseline.
        d = makeScheduleData();
        build();
        const std::string before = dumpScheduleData(*d);
        ScriptedDialogs u;
        Prompter pp(u);
        c.script(u, *d);
        EXPECT_FALSE(c.run(*d, pp));
        // The later dump goes through withoutMarks and the baseline does not; only what that
        // strips may differ.
        EXPECT_EQ(withoutMarks(dumpScheduleData(*d)), before);
        EXPECT_TRUE(u.finished()) << u.problems();
    }
}

TEST_F(WeeksEventsTest, DemoAllocationFillsUnlockedEventsOnly)
{
    build();
    const std::string before = dumpScheduleData(*d);
    // No to the Optimise question must leave the dump exactly as it was.
    ui.expect("Are you sure you want to run \"Optimise\"").answer(Answer::No);
    EXPECT_FALSE(demoAllocation(*d, p));
    EXPECT_EQ(dumpScheduleData(*d), before);
    ui.expect("Are you sure you want to run \"Optimise\"").answer(Answer::Yes);
    EXPECT_TRUE(demoAllocation(*d, p));
    // Yes fills F from its 2 allocated periods up to its PLANNED of 4, while locked L stays at 0.
    EXPECT_EQ(d->codes[id("F")].allocated, 4);
    EXPECT_EQ(d->codes[id("L")].allocated, 0); // locked
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

TEST_F(WeeksEventsTest, MarkedEventsAreFoundByTheirCodesAfterRenumbering)
{
    build();
    std::vector<std::string> marked;
    // G1 is held by E and F, so 2 are marked; the search wraps, so forward from F and backward
    // from E both land on the other.
    ui.expect("Select resource").choose(id("G1"));
    EXPECT_EQ(markEventsByResource(*d, p, marked), 2);
    EXPECT_EQ(nextMarkedEvent(*d, marked, id("E"), 1), id("F"));
    EXPECT_EQ(nextMarkedEvent(*d, marked, id("F"), 1), id("E"));
    EXPECT_EQ(nextMarkedEvent(*d, marked, id("E"), -1), id("F"));
    // T2 goes and every later code moves one place: the marks still name E and F.
    ASSERT_TRUE(deleteCode(*d, id("T2")));
    // Starting from L, which is not marked, the forward search still wraps round to E.
    EXPECT_EQ(nextMarkedEvent(*d, marked, id("L"), 1), id("E"));
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

// The Sum window's resource: its events marked for Ctrl+N/Ctrl+P and its replacement offered
// (No changes nothing); the Bird's eye view's cell: the resource's events of the week, the one
// picked returned.
TEST_F(WeeksEventsTest, SumWindowAndBirdsEyeClicksLeadToEvents)
{
    build();
    const std::string before = dumpScheduleData(*d);
    std::vector<std::string> marked;
    std::string hint;
    // No to the replacement leaves the data alone, yet G1's holders are marked and the hint counts
    // them (2).
    ui.expect("Replace \"G1\" in event \"E\" ?").answer(Answer::No);
    EXPECT_FALSE(sumWindowResource(*d, p, marked, id("E"), id("G1"), hint));
    EXPECT_EQ(dumpScheduleData(*d), before);
    EXPECT_EQ(marked, (std::vector<std::string>{"E", "F"}));
    EXPECT_EQ(hint, "[Ctrl+N]/[Ctrl+P]: Jump to next/previous event containing \"G1\" (2)");
    EXPECT_EQ(nextMarkedEvent(*d, marked, id("E"), 1), id("F"));

    // Yes, the first permissible action, then T2: E's second member becomes T2, and the marks list
    // T1's holders, E and L.
    ui.expect("Replace \"T1\" in event \"E\" ?").answer(Answer::Yes);
    ui.expect("Permissible actions").choose(1);
    ui.expect("Available resources").choose(id("T2"));
    EXPECT_TRUE(sumWindowResource(*d, p, marked, id("E"), id("T1"), hint));
    EXPECT_EQ(marked, (std::vector<std::string>{"E", "L"}));
    const MemberList m = collectionOf(*d, id("E"));
    EXPECT_EQ(m[1], id("T2"));

    // G1's events in week 2, read as scheduled + unscheduled = allocated: E has 1 of 2 placed, so
    // 1h+1h=2h; F has its 1 unplaced, so 0h+1h=1h.
    const std::vector<WeekEventLine> lines = resourceWeekEvents(*d, id("G1"), 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text.substr(0, 12), "E(1h+1h=2h) ");
    EXPECT_EQ(lines[1].text.substr(0, 12), "F(0h+1h=1h) ");
    // The event picked in the list is returned; a cancel returns CodeId(0).
    ui.expect("\"G1\" in week").choose(id("F"));
    EXPECT_EQ(birdsEyeCell(*d, p, id("G1"), 2), id("F"));
    ui.expect("\"G1\" in week").cancel();
    EXPECT_EQ(birdsEyeCell(*d, p, id("G1"), 2), CodeId(0));
    // In week 4 G1's events have nothing allocated, so only a notice is shown and CodeId(0) is
    // returned.
    ui.expect("has no periods in week").answer(Answer::Ok);
    EXPECT_EQ(birdsEyeCell(*d, p, id("G1"), 4), CodeId(0));
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

} // namespace
