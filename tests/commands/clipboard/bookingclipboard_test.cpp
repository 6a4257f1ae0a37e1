// Bookings and event schedules through the clipboard: a copy pasted back changes nothing, and
// restores what was cleared; hostile, out-of-range, locked and protected rows are omitted with
// nothing changed; cells held by periods or other resources are left alone and reported; the
// Timetables view's Copy bookings; every question cancelled changes nothing.

#include "commands/clipboard/bookingclipboard.h"
#include "commands/timetables/timetablecommands.h"

#include "engine/dump.h"
#include "engine/lectures.h"
#include "engine/placement.h"
#include "engine/totals.h"
#include "reports/bookingfixture.h"
#include "reports/bookingtext.h"
#include "ui/ports.h"
#include "ui/prompter.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quivra {
namespace {

class LinePasteTest : public ::testing::Test
{
public:
    // p is built from ui, and ui is declared before p, so ui exists when p's constructor runs.
    LinePasteTest() : d(bookingFixture()), p(ui) {}

    CodeId id(std::string_view code) const { return findCode(*d, code); }
    // Lists every event code in id order, from 1 to codeCount.
    std::vector<CodeId> events() const
    {
        std::vector<CodeId> out;
        for (CodeId c = 1; c <= d->codeCount; ++c)
            if (d->codes[c].isEvent())
                out.push_back(c);
        return out;
    }
    // Produces the event schedules of weeks 1 and 2 as copyScheduleLines lays them out. The
    // fixture's calendar has no later week in use, since week 3 is rejected below.
    std::string scheduleText() const
    {
        ScheduleLinesRequest r;
        r.events = events();
        r.weeks = {1, 2};
        return copyScheduleLines(*d, r).text();
    }
    // Reads the booking layer of one cell alone, which is 0 where nothing is booked. shown() reads
    // the week timetable instead, where placed periods appear.
    CellWord booking(std::string_view code, int week, int day, int bell) const
    {
        WeekTimetable t;
        bookingTimetableOf(*d, id(code), week, t);
        return t.cell(day, bell);
    }
    CellWord shown(std::string_view code, int week, int day, int bell) const
    {
        WeekTimetable t;
        weekTimetableOf(*d, id(code), week, t);
        return t.cell(day, bell);
    }
    // Opens the Timetables view on week 1 with T2 as master and runs Copy bookings. The cancel
    // cases use it and expect no change.
    void copyBookingsOfT2()
    {
        TimetablesSession s;
        s.open(*d, 1);
        s.setMaster(id("T2"));
        EXPECT_FALSE(copyMasterBookings(*d, s, p).changed);
    }
    // Clears A1's lock and resets modified, so later checks of the flag see only what the paste
    // did.
    void unlockA1()
    {
        d->codes[id("A1")].flags &= static_cast<std::uint16_t>(~LockedBit);
        d->modified = false;
    }

    std::unique_ptr<ScheduleData> d;
    ScriptedDialogs ui;
    Prompter p;
    MemoryClipboard clipboard;
    ClipTarget target;
};

TEST_F(LinePasteTest, ACopyPastedBackChangesNothing)
{
    // The first pass keeps A1 locked, as the fixture builds it; the second pass unlocks it.
    for (const bool locked : {true, false}) {
        d = bookingFixture();
        if (!locked)
            unlockA1();
        const std::string before = dumpScheduleData(*d);
        // The full bookings copy, pasted back, has 4 rows naming only cells already booked with
        // the same kind. So every cell counts as present, and none is added, refused or omitted.
        const LinePasteReport all = applyBookingsPaste(*d, copyBookings(*d).text());
        EXPECT_EQ(all.rows, 4);
        EXPECT_EQ(all.present, all.cells);
        EXPECT_EQ(all.omitted + all.added + all.refused, 0);
        // Limited to week 1, R1's two rows for week 2 are counted as other weeks and not applied.
        const LinePasteReport week = applyBookingsPaste(*d, copyBookings(*d).text(), 1);
        EXPECT_EQ(week.otherWeeks, 2) << "R1's rows of week 2";
        for (const bool adjust : {true, false}) {
            // Whether or not allocations are adjusted, every pasted period is already in place.
            // Only A1's two rows are omitted while it is locked.
            const LinePasteReport r = applyTimetablesPaste(*d, scheduleText(), adjust);
            EXPECT_EQ(r.omitted, locked ? 2 : 0) << "A1's rows while it is locked";
            EXPECT_EQ(r.added + r.refused + r.noPeriodsLeft, 0);
            EXPECT_FALSE(r.changed);
        }
        EXPECT_EQ(dumpScheduleData(*d), before) << (locked ? "locked" : "unlocked");
        EXPECT_FALSE(d->modified);
    }
}

TEST_F(LinePasteTest, APasteRestoresWhatTheCopyHeld)
{
    // T2's booking under B2's period goes first: pasted back, it would keep B2 out of its cell.
    TimeRange all;
    // This range is week 1, day 3, bell 3 alone.
    all.startWeek = all.endWeek = 1;
    all.startDay = all.endDay = all.startBell = all.endBell = 3;
    setSlotBookings(*d, id("T2"), SlotBookingMode::Cancel, 1, true, all);
    settleDerivedFields(*d);
    // A1 is unlocked so that the schedule paste below does not omit its rows.
    unlockA1();
    const std::string before = dumpScheduleData(*d);
    const std::string bookings = copyBookings(*d).text();
    const std::string schedules = scheduleText();

    // R1's bookings and every placed period go; the allocations stay.
    all.startWeek = all.startDay = all.startBell = 1;
    // endDay and endBell keep 3 from the first range, so this range covers days 1 to 3 and bells 1
    // to 3 of weeks 1 and 2.
    all.endWeek = 2;
    setSlotBookings(*d, id("R1"), SlotBookingMode::Cancel, 1, true, all);
    // loadWeekAllocation supplies each event's placed blocks, and each block is removed; the week
    // allocations themselves stay.
    for (const CodeId e : events()) {
        WeekAllocation wa;
        loadWeekAllocation(*d, e, wa);
        for (const LectureView &v : wa.timetable)
            removeBlock(*d, ownWord(*d, e), v);
    }
    settleDerivedFields(*d);
    // Checks that the clearing had an effect; otherwise the final comparison would prove nothing.
    ASSERT_NE(dumpScheduleData(*d), before);

    // The 3 added cells are R1's. T2's cancelled cell was not in the copy, so it stays free.
    EXPECT_EQ(applyBookingsPaste(*d, bookings).added, 3);
    // No adjusting is needed, because the allocations stayed and each of the 5 removed periods
    // fits back within its week.
    const LinePasteReport r = applyTimetablesPaste(*d, schedules, false);
    EXPECT_EQ(r.added, 5);
    EXPECT_TRUE(r.changed);
    // The pastes set modified, but before was dumped while the flag was false.
    d->modified = false;
    EXPECT_EQ(dumpScheduleData(*d), before);
}

TEST_F(LinePasteTest, HostileAndOutOfRangeRowsAreOmittedWithNothingChanged)
{
    // 300 characters, longer than any code can be.
    const std::string tooLong(300, 'X');
    // Each case pairs a bad booking row (code, week, day, first bell, last bell, kind) with a bad
    // schedule row (the same fields without kind). The huge numbers exceed 32 bits; 4294967297 is
    // 2^32 + 1, which 32-bit wrapping would read as bell 1.
    struct Case
    {
        const char *name;
        std::string bookingRow;
        std::string scheduleRow;
    } const cases[] = {
        {"unknown code", "Z9\t2\t1\t1\t1\t1", "Z9\t2\t1\t1\t1"},
        {"code of the other kind", "C3\t2\t1\t1\t1\t1", "T2\t2\t1\t1\t1"},
        {"code longer than a code", tooLong + "\t2\t1\t1\t1\t1", tooLong + "\t2\t1\t1\t1"},
        {"week 0", "T2\t0\t1\t1\t1\t1", "C3\t0\t1\t1\t1"},
        {"week beyond those in use", "T2\t3\t1\t1\t1\t1", "C3\t3\t1\t1\t1"},
        {"day beyond those in use", "T2\t2\t4\t1\t1\t1", "C3\t2\t4\t1\t1"},
        {"last bell before first", "T2\t2\t1\t2\t1\t1", "C3\t2\t1\t2\t1"},
        {"bell beyond those in use", "T2\t2\t1\t1\t4\t1", "C3\t2\t1\t1\t4"},
        {"negative number", "T2\t-2\t1\t1\t1\t1", "C3\t2\t-1\t1\t1"},
        {"huge number", "T2\t99999999999\t1\t1\t1\t1", "C3\t2\t1\t1\t4294967297"},
        {"not a whole number", "T2\t2\t1.5\t1\t1\t1", "C3\t2\tMon\t1\t1"},
        {"missing cells", "T2\t2\t1\t1\t1", "C3\t2\t1\t1"},
        {"booking kind 0 or locked event", "T2\t2\t1\t1\t1\t0", "A1\t2\t1\t1\t1"},
        {"booking kind 4", "T2\t2\t1\t1\t1\t4", "A1\t2\t3\t3\t3"},
        {"control bytes",
         "T\x01"
         "2\t\x1b[2J\t1\t1\t1\t1",
         "C\x01"
         "3\t\x1b[2J\t1\t1\t1"},
    };
    // One dump serves every case, because each bad row must leave the data exactly as the fixture
    // built it.
    const std::string before = dumpScheduleData(*d);
    for (const Case &c : cases) {
        // Blank and empty rows around a row count for nothing.
        const LinePasteReport b = applyBookingsPaste(*d, "\r\n\t\t\r\n" + c.bookingRow + "\r\n");
        EXPECT_EQ(b.rows, 1) << c.name;
        EXPECT_EQ(b.omitted, 1) << c.name;
        const LinePasteReport s = applyTimetablesPaste(*d, c.scheduleRow + "\n\n", true);
        EXPECT_EQ(s.omitted, 1) << c.name;
        EXPECT_EQ(dumpScheduleData(*d), before) << c.name;
    }
    // Weeks before the current week are protected.
    d->currentWeek = 2;
    // With the current week at 2, week 1 lies before it, so rows for week 1 are omitted.
    EXPECT_EQ(applyBookingsPaste(*d, "G1\t1\t2\t1\t1\t1").omitted, 1);
    EXPECT_EQ(applyTimetablesPaste(*d, "B2\t1\t2\t1\t1", true).omitted, 1);
    // The current week is restored before the dump, so the comparison covers only the pastes.
    d->currentWeek = 1;
    EXPECT_EQ(dumpScheduleData(*d), before);
    EXPECT_FALSE(d->modified);
}

TEST_F(LinePasteTest, BookingsLeavePeriodsAloneAndTakeTheRowsKind)
{
    // Reads the period T1 shows in week 1, day 1, bell 1 before the paste, to check that it
    // survives.
    const CellWord period = shown("T1", 1, 1, 1);
    // Only week 1 is applied. A1's period holds T1's bells 1 and 2, so they are refused, and bell
    // 3 is booked with kind 2. T2's existing kind-1 cell takes kind 3 and counts as added. The
    // week-2 rows of R1 and G2 are left out.
    const LinePasteReport r = applyBookingsPaste(*d,
                                                 "T1\t1\t1\t1\t3\t2\r\n"  // A1 in bells 1-2
                                                 "T2\t1\t1\t1\t1\t3\r\n"  // kind 1 becomes 3
                                                 "R1\t2\t3\t1\t2\t2\r\n"  // booked already
                                                 "G2\t2\t2\t2\t2\t1\r\n", // week 2, left out
                                                 1);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(r.refused, 2);
    EXPECT_EQ(r.otherWeeks, 2);
    EXPECT_EQ(shown("T1", 1, 1, 1), period);
    EXPECT_EQ(cellKind(booking("T1", 1, 1, 3)), 2);
    EXPECT_EQ(cellKind(booking("T2", 1, 1, 1)), 3);
    EXPECT_EQ(booking("G2", 2, 2, 2), 0u);
    // The 4 slots are the three bells of T1's row plus T2's one. Rows of other weeks count neither
    // as slots nor as omitted.
    EXPECT_EQ(bookingsPasteText(r), "2 booked slots out of 4 slots added, 0 out of 4 rows omitted."
                                    "\r\n2 row(s) of other weeks were left out."
                                    "\r\n2 slot(s) held by events or other bookings were left as "
                                    "they are.");
}

TEST_F(LinePasteTest, SchedulesGoWhereResourcesAreFreeAndWithinTheAllocation)
{
    // C3 (G1) has one period in week 2; G1 holds A1 on day 2, bells 1-2.
    LinePasteReport r = applyTimetablesPaste(*d, "C3\t2\t2\t1\t3", false);
    // Bell 3 is the only free one. Bells 1 and 2 are refused, and the report names G1 with its
    // name as the timetable that blocked them.
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.refused, 2);
    EXPECT_EQ(timetablesPasteText(*d, r),
              "1 event timetable slots out of 3 slots added, 0 out of 1 rows omitted.\r\n"
              "The timetable(s) of 1 resource(s) below prevented scheduling of 2 slot(s):\r\n"
              "G1 Name of G1");
    // The added period shows in G1's own timetable as C3.
    EXPECT_EQ(cellCode(*d, shown("G1", 2, 2, 3)), id("C3"));

    // Without adjusting, no more than the week's allocation; with it, the allocation follows.
    d = bookingFixture();
    // Day 1 is free, but without adjusting only C3's one allocated period of week 2 can be placed.
    // The other two count as noPeriodsLeft.
    r = applyTimetablesPaste(*d, "C3\t2\t1\t1\t3", false);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.noPeriodsLeft, 2);
    d = bookingFixture();
    // With adjusting, all three periods go in and week 2's allocation rises from 1 to 3 to match
    // what is scheduled.
    r = applyTimetablesPaste(*d, "C3\t2\t1\t1\t3", true);
    EXPECT_EQ(r.added, 3);
    WeekAllocation wa;
    loadWeekAllocation(*d, id("C3"), wa);
    EXPECT_EQ(wa.allocated[2], 3);
    EXPECT_EQ(wa.scheduled[2], 3);

    // Further cells add resources that can join; unknown ones are sampled, not added.
    d = bookingFixture();
    // T1 joins B2. NOPE is unknown and A1 is an event, so neither is added.
    r = applyTimetablesPaste(*d, "B2\t2\t1\t1\t1\tT1\tNOPE\tA1", true);
    EXPECT_EQ(r.resourcesAdded, 1);
    EXPECT_EQ(r.added, 1);
    const MemberList m = collectionOf(*d, id("B2"));
    // T1 is appended as B2's third member, after the two members B2 already had.
    ASSERT_EQ(m[0], 3);
    EXPECT_EQ(m[3], id("T1"));
}

TEST_F(LinePasteTest, EveryCancelledQuestionChangesNothing)
{
    // One dump fits every case, because each case starts from a fresh bookingFixture.
    const std::string before = dumpScheduleData(*d);
    struct Case
    {
        const char *name;
        // script queues the dialog answers; run performs the command against them.
        std::function<void(ScriptedDialogs &)> script;
        std::function<void(LinePasteTest &)> run;
    } const cases[] = {
        {"bookings paste",
         [](ScriptedDialogs &u) { u.expect("pastes the timetable bookings").answer(Answer::No); },
         [](LinePasteTest &t) {
             t.clipboard.setText("T1\t1\t1\t3\t3\t2\r\n");
             EXPECT_FALSE(pasteBookingsFromClipboard(*t.d, t.p, t.clipboard, 0));
         }},
        {"timetables paste",
         [](ScriptedDialogs &u) { u.expect("pastes event timetables").answer(Answer::No); },
         [](LinePasteTest &t) {
             t.clipboard.setText("C3\t2\t1\t1\t1\r\n");
             EXPECT_FALSE(pasteTimetablesFromClipboard(*t.d, t.p, t.clipboard));
         }},
        {"timetables paste, adjust question",
         [](ScriptedDialogs &u) {
             u.expect("pastes event timetables").answer(Answer::Yes);
             // Accepting the paste but cancelling the adjust question must still change nothing.
             u.expect("Adjust the weekly allocated").answer(Answer::Cancel);
         },
         [](LinePasteTest &t) {
             t.clipboard.setText("C3\t2\t1\t1\t1\r\n");
             EXPECT_FALSE(pasteTimetablesFromClipboard(*t.d, t.p, t.clipboard));
         }},
        {"empty clipboard",
         [](ScriptedDialogs &u) {
             u.expect("The Clipboard is empty").answer(Answer::Ok);
             u.expect("The Clipboard is empty").answer(Answer::Ok);
         },
         [](LinePasteTest &t) {
             // A clipboard holding only a line end counts as empty for both commands, and each
             // shows its own message.
             t.clipboard.setText("\r\n");
             EXPECT_FALSE(pasteBookingsFromClipboard(*t.d, t.p, t.clipboard, 1));
             EXPECT_FALSE(pasteTimetablesFromClipboard(*t.d, t.p, t.clipboard));
         }},
        {"schedule copy, events", [](ScriptedDialogs &u) { u.cancel(); },
         [](LinePasteTest &t) {
             EXPECT_FALSE(copyScheduleLinesToClipboard(*t.d, t.p, t.clipboard, t.target, 1));
         }},
        {"schedule copy, weeks",
         [](ScriptedDialogs &u) {
             // An empty pick in the first list still leads on to the weeks question, which is then
             // cancelled.
             u.pick({});
             u.expect("Select the weeks(s)").cancel();
         },
         [](LinePasteTest &t) {
             EXPECT_FALSE(copyScheduleLinesToClipboard(*t.d, t.p, t.clipboard, t.target, 4));
         }},
        {"copy bookings, where to", [](ScriptedDialogs &u) { u.cancel(); },
         [](LinePasteTest &t) { t.copyBookingsOfT2(); }},
        {"copy bookings, first week",
         [](ScriptedDialogs &u) {
             // Choice 1 copies into other weeks of the same timetable and asks for the first and
             // last week. Choice 2 copies into other timetables of the week.
             u.choose(1);
             u.expect("Select the first week").cancel();
         },
         [](LinePasteTest &t) { t.copyBookingsOfT2(); }},
        {"copy bookings, last week",
         [](ScriptedDialogs &u) {
             u.choose(1);
             u.expect("Select the first week").choose(2);
             u.expect("Select the last week").cancel();
         },
         [](LinePasteTest &t) { t.copyBookingsOfT2(); }},
        {"copy bookings, clear question",
         [](ScriptedDialogs &u) {
             u.choose(1);
             u.expect("Select the first week").choose(2);
             u.expect("Select the last week").choose(2);
             u.expect("Clear the previous bookings").answer(Answer::Cancel);
         },
         [](LinePasteTest &t) { t.copyBookingsOfT2(); }},
        {"copy bookings, timetables",
         [](ScriptedDialogs &u) {
             u.choose(2);
             u.cancel();
         },
         [](LinePasteTest &t) { t.copyBookingsOfT2(); }},
    };
    for (const Case &c : cases) {
        d = bookingFixture();
        // Assigning a new script into the existing ui object keeps the object that p was built
        // from.
        ui = ScriptedDialogs();
        clipboard.setText({});
        c.script(ui);
        c.run(*this);
        // finished() must hold, so each command reached every queued question before stopping.
        EXPECT_TRUE(ui.finished()) << c.name << ": " << ui.problems();
        EXPECT_EQ(dumpScheduleData(*d), before) << c.name;
        EXPECT_FALSE(d->modified) << c.name;
    }
}

TEST_F(LinePasteTest, CopyBookingsFillsFreeCellsOfOtherWeeksAndTimetables)
{
    TimetablesSession s;
    s.open(*d, 1);
    s.setMaster(id("T2"));
    // Choice 1, other weeks: week 2 to week 2, keeping what is already booked there.
    ui.choose(1);
    ui.expect("Select the first week").choose(2);
    ui.expect("Select the last week").choose(2);
    ui.expect("Clear the previous bookings").answer(Answer::No);
    ui.expect("1 bookings copied to week").answer(Answer::Ok);
    EXPECT_TRUE(copyMasterBookings(*d, s, p).changed);
    // The booking hidden under B2's period stays behind: the week is copied as it shows.
    EXPECT_EQ(cellKind(booking("T2", 2, 1, 1)), 1);
    EXPECT_EQ(booking("T2", 2, 3, 3), 0u);

    // Into other timetables of the week: G2 is free there, T1 holds A1.
    ui.choose(2);
    // Choice 2, other timetables: G2 and T1. The message still counts 2 timetables, although T1's
    // cell is held.
    ui.pick({id("G2"), id("T1")});
    ui.expect("Clear the previous bookings").answer(Answer::No);
    ui.expect("1 bookings copied to 2 timetable(s).").answer(Answer::Ok);
    EXPECT_TRUE(copyMasterBookings(*d, s, p).changed);
    EXPECT_NE(booking("G2", 1, 1, 1), 0u);
    // A1's period holds T1's day 1, bell 1, so the booking is not written there.
    EXPECT_EQ(booking("T1", 1, 1, 1), 0u);

    // Weeks before the current week are left alone.
    d->currentWeek = 2;
    ui.choose(2);
    // The session's week 1 is now before the current week. The command reports it as protected and
    // changes nothing.
    ui.expect("protected").answer(Answer::Ok);
    EXPECT_FALSE(copyMasterBookings(*d, s, p).changed);
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

} // namespace
} // namespace quivra
