/*
 * Carries out the Timetables view's editing commands on the session's week matrix: scheduling and
 * unscheduling cells, bookings, locks, comments, allocation changes, search and a one-week
 * optimisation run. Most commands first check that the session is open, then change the matrix,
 * the data set or the session, and return a TimetableOutcome holding whether data changed, a
 * status text and a view to go to. Scheduling puts each block through HandRuleFit and asks the
 * user before breaking a hard rule or overwriting a manual room. An empty cell under unscheduling
 * leads to the blocking analysis. quickOptimise replays the optimiser's stored result as logged
 * matrix steps.
 */
#include "commands/timetables/timetablecommands.h"

#include "commands/timetables/blockinganalysis.h"
#include "commands/timetables/rulefit.h"
#include "commands/timetables/timetableedits.h"
#include "commands/timetables/timetablehistory.h"
#include "commands/timetables/timetablemoves.h"
#include "commands/timetables/timetablesupport.h"

#include "commands/commandsupport.h"

#include "commands/textfill.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/lecturestore.h"
#include "engine/manualrooms.h"
#include "engine/notes.h"
#include "engine/placement.h"
#include "engine/recount.h"
#include "engine/textutil.h"
#include "engine/totals.h"
#include "engine/weekstore.h"
#include "optimise/optimiser.h"

#include <algorithm>
#include <bit>
#include <map>
#include <set>

namespace quivra {

using namespace timetables;

// ----- commands ---------------------------------------------------------------------------------

TimetableOutcome doubleClick(ScheduleData &d, TimetablesSession &s, Prompter &p, int day, int bell)
{
    // Each double-click class gets exactly one action.
    switch (classifyDoubleClick(d, s, day, bell)) {
    case DoubleClick::NoEvents:
        p.infoDlg("You have not created any valid events yet. Click the [Ok] button to go to "
                  "Events view.");
        return {false, {}, TimetablesGoTo::EventsView};
    case DoubleClick::NoAllocation:
        p.infoDlg("You have not allocated any periods to this week yet. Click the [Ok] button to "
                  "go to Weeks view.");
        return {false, {}, TimetablesGoTo::WeeksView};
    case DoubleClick::BlockingAnalysis:
        return blockingAnalysis(d, s, p, day, bell);
    case DoubleClick::Schedule: {
        // The block runs from the clicked bell for the default length, clipped to the day's last
        // bell.
        const int last = std::min(bell + s.blockLength() - 1, calendarBells(d));
        return scheduleCells(d, s, p, {day, bell, day, last});
    }
    case DoubleClick::SetBooking:
    case DoubleClick::CancelBooking:
        // The cursor moves to the cell before the booking is toggled.
        s.clickCell(d, day, bell);
        return toggleBookingCells(d, s, CellArea::cell(day, bell));
    case DoubleClick::RemoveEvent:
        return unscheduleCells(d, s, p, CellArea::cell(day, bell), true);
    case DoubleClick::Nothing:
        return {};
    }
    return {};
}

TimetableOutcome scheduleCells(ScheduleData &d, TimetablesSession &s, Prompter &p, CellArea area)
{
    if (!s.isOpen())
        return notOpen();
    WeekMatrix &m = s.matrix();
    const CodeId e = s.event();
    const MatrixEvent *ev = m.event(e);
    if (!ev)
        return {false, "Select an event to schedule", TimetablesGoTo::Nowhere};
    AskingDialogue ui(d, p);
    // When guard refuses, its message is returned and nothing is scheduled.
    if (!guard(d, ui, e))
        return {false, ui.message, TimetablesGoTo::Nowhere};

    // A cell is a candidate only while its score is above 0.
    FreeCells scores = s.scoresOf(d, e);
    // With block scheduling applied, an insert on a slot of a block that is free for the event
    // fills the whole block, and only it.
    char symbol = NoBlock;
    if (s.applyBlocks && s.blockPatterns) {
        const char at = blockSymbol(d, *s.blockPatterns, s.week(), area.day1, area.bell1);
        if (at != NoBlock && blockIsFree(d, *s.blockPatterns, s.week(), at, scores)) {
            symbol = at;
            // The area widens to the whole week, but the scores are cut down to the block symbol's
            // slots, so only that block fills.
            area = {1, 1, calendarDays(d), calendarBells(d)};
            restrictToBlock(d, *s.blockPatterns, s.week(), symbol, scores);
        }
    }
    // The corners may come in any order; they are sorted and clipped to the calendar.
    const int day1 = std::max(std::min(area.day1, area.day2), 1);
    const int day2 = std::min(std::max(area.day1, area.day2), calendarDays(d));
    const int bell1 = std::max(std::min(area.bell1, area.bell2), 1);
    const int bell2 = std::min(std::max(area.bell1, area.bell2), calendarBells(d));
    const int row = s.masterRow();
    int placed = 0;
    for (int day = day1; day <= day2; ++day) {
        int bell = bell1;
        while (bell <= bell2) {
            // The event is read again at each step, because each scheduling changes its placed
            // count.
            ev = m.event(e);
            if (ev->placed >= ev->allowed)
                break;
            // Cells not free for the event, or already holding something in the master row, are
            // passed over.
            if (scoreAt(scores, day, bell) == 0 || m.cell(row, day, bell) != 0) {
                ++bell;
                continue;
            }
            int length = 1;
            // The run grows while the next cell is inside the area, free, and one more period
            // still fits the allocation; e.g. with 5 allowed and 3 placed it grows to at most 2.
            while (bell + length <= bell2 && scoreAt(scores, day, bell + length) > 0 &&
                   m.cell(row, day, bell + length) == 0 && ev->placed + length + 1 <= ev->allowed)
                ++length;
            // A block that breaks a hard rule goes in only at the user's word.
            const RuleBlock block{e, day, bell, length};
            const std::vector<LimitBreach> breaches =
                HandRuleFit(d, m).breaches(m, {}, {&block, 1});
            const std::string what = "Placing " + quotedCode(d, e) + " at " +
                                     slotName(d, day, bell) +
                                     (length > 1 ? "-" + std::to_string(bell + length - 1) : "");
            if (!allowRuleBreak(d, p, what, breaches)) {
                ui.message = ruleRefusalText(d, what, breaches);
                // A refused block is skipped whole, and its refusal text is kept for the final
                // message.
                bell += length;
                continue;
            }
            // A manual room bound to one of the block's slots is overwritten only when the
            // user agrees; otherwise the block is left out.
            const std::optional<std::vector<int>> rooms =
                askRoomOverwrite(d, p, e, s.week(), day, bell, length);
            if (!rooms) {
                bell += length;
                continue;
            }
            if (scheduleCommand(d, m, e, day, bell, length, ui)) {
                clearTripleRooms(d, *rooms);
                placed += length;
                // Scores are recomputed after each placement, since the placed cells change which
                // cells stay free.
                scores = s.scoresOf(d, e);
                if (symbol != NoBlock)
                    restrictToBlock(d, *s.blockPatterns, s.week(), symbol, scores);
            }
            bell += length;
        }
    }
    s.clickCell(d, day1, bell1);
    s.suggestion.clear();
    // With nothing placed, the last refusal is shown, or else the general Blocked text.
    if (placed == 0)
        return {false, ui.message.empty() ? refusalText(d, e, Refusal::Blocked) : ui.message,
                TimetablesGoTo::Nowhere};
    ev = m.event(e);
    std::string message = fillIn("{} period(s) of {} scheduled.", placed, quotedCode(d, e));
    // Once the event is complete, that notice replaces the count.
    if (ev->placed >= ev->allowed)
        message = quotedCode(d, e) + " is complete - press the [F3] key to find the next event.";
    return {true, message, TimetablesGoTo::Nowhere};
}

TimetableOutcome unscheduleCells(ScheduleData &d, TimetablesSession &s, Prompter &p, CellArea area,
                                 bool onePeriod)
{
    if (!s.isOpen())
        return notOpen();
    WeekMatrix &m = s.matrix();
    const int row = s.masterRow();
    const bool single = area.day1 == area.day2 && area.bell1 == area.bell2;
    // A single empty cell is not unscheduled; when the event cannot go there, the blocking
    // analysis is shown instead.
    if (single && m.cell(row, area.day1, area.bell1) == 0) {
        const CodeId e = s.event();
        if (m.event(e) && !blockFreeFor(d, m, e, area.day1, area.bell1, 1))
            return blockingAnalysis(d, s, p, area.day1, area.bell1);
        return {};
    }
    AskingDialogue ui(d, p);
    std::set<CodeId> refused;
    int removed = 0;
    const int day1 = std::max(std::min(area.day1, area.day2), 1);
    const int day2 = std::min(std::max(area.day1, area.day2), calendarDays(d));
    const int bell2 = std::min(std::max(area.bell1, area.bell2), calendarBells(d));
    for (int day = day1; day <= day2; ++day) {
        int bell = std::max(std::min(area.bell1, area.bell2), 1);
        while (bell <= bell2) {
            const CellWord w = m.cell(row, day, bell);
            // Bookings and empty cells are passed over; only event cells are unscheduled.
            if (!isEventCell(w)) {
                ++bell;
                continue;
            }
            const CodeId e = cellCode(d, w);
            int start = bell, length = 1;
            if (onePeriod) {
                length = 1;
            } else if (single) {
                // The Unschedule key on one cell takes the whole block through it.
                const MasterBlock block = blockAt(d, s, day, bell);
                start = block.bell;
                length = block.length;
            } else {
                // In an area, a run of identical cell words is taken as one block.
                while (bell + length <= bell2 && m.cell(row, day, bell + length) == w)
                    ++length;
            }
            // An event refused as locked is not tried again in the same command.
            if (!refused.contains(e)) {
                if (unscheduleCommand(d, m, e, day, start, length, ui))
                    removed += length;
                else if (ui.last == Refusal::Locked)
                    refused.insert(e);
            }
            // Scanning goes on after the removed run; in the single-cell case start may lie before
            // the clicked bell.
            bell = start + length;
        }
    }
    s.clickCell(d, day1, std::max(std::min(area.bell1, area.bell2), 1));
    if (removed == 0)
        return {false, ui.message, TimetablesGoTo::Nowhere};
    return {true, fillIn("{} period(s) unscheduled.", removed), TimetablesGoTo::Nowhere};
}

TimetableOutcome eraseEventSchedule(ScheduleData &d, TimetablesSession &s, Prompter &p)
{
    if (!s.isOpen())
        return notOpen();
    WeekMatrix &m = s.matrix();
    const CodeId e = s.event();
    const MatrixEvent *ev = m.event(e);
    if (!ev || ev->placed == 0)
        return {};
    AskingDialogue ui(d, p);
    if (!guard(d, ui, e))
        return {false, ui.message, TimetablesGoTo::Nowhere};
    // The cells are copied first, because unscheduling changes the event's own masks.
    const DayMasks cells = ev->cells;
    int removed = 0;
    for (int day = 1; day <= calendarDays(d); ++day) {
        std::uint32_t rest = cells[static_cast<std::size_t>(day)] & bellSpan(1, calendarBells(d));
        while (rest != 0) {
            // The lowest set bit gives the run's first bell; e.g. mask 0b01110 gives bell 2 and a
            // run of length 3.
            const int bell = std::countr_zero(rest) + 1;
            int length = 0;
            while (rest & (1u << (bell - 1 + length)))
                ++length;
            if (m.unschedule(d, e, day, bell, length))
                removed += length;
            rest &= ~bellSpan(bell, bell + length - 1);
        }
    }
    // Data counts as changed only when some period was removed.
    return {removed > 0, fillIn("{} period(s) of {} unscheduled.", removed, quotedCode(d, e)),
            TimetablesGoTo::Nowhere};
}

TimetableOutcome toggleBookingCells(ScheduleData &d, TimetablesSession &s, CellArea area)
{
    // A master row of 0 means no master timetable, which is reported like a closed session.
    if (!s.isOpen() || s.masterRow() == 0)
        return notOpen();
    const BlockOutcome r = s.matrix().toggle(d, s.masterRow(), s.bookingKind(), area.day1,
                                             area.bell1, area.day2, area.bell2);
    if (!r)
        return {false, refusalText(d, s.master(), r.refusal), TimetablesGoTo::Nowhere};
    return {true, "Bookings changed.", TimetablesGoTo::Nowhere};
}

// ----- the rest of the Edit menu
// ------------------------------------------------------------------

TimetableOutcome quickOptimise(ScheduleData &d, TimetablesSession &s, Prompter &p,
                               Progress &progress, OptimiseSettings settings)
{
    if (!s.isOpen())
        return notOpen();
    WeekMatrix &m = s.matrix();
    const WeekTotals totals = m.weekTotals(d);
    // Nothing placed means nothing to optimise, so the run is not started.
    if (totals.placed == 0) {
        p.infoDlg("There is nothing to be optimised on this week.");
        return {};
    }
    // Periods left in the week may be scheduled first (not undoable: the matrix is built again).
    if (scheduleRemainingFirst(d, s, p) == RemainingAnswer::Stop)
        return {m.weekTotals(d).placed != totals.placed, {}, TimetablesGoTo::Nowhere};
    // What each event of the week holds before the run.
    std::map<CodeId, DayMasks> before;
    for (const CodeId e : m.weekEvents())
        before[e] = m.event(e)->cells;

    const int week = s.week();
    // The run is limited to this one week.
    settings.firstWeek = settings.lastWeek = week;
    const OptimiseResult result = optimise(d, settings, progress);
    if (result.refused()) {
        p.infoDlg(result.message);
        // The run changed nothing; the matrix still holds the week.
        return {};
    }
    // The run worked on its own matrix of the week and stored its changes. Bring them into this
    // matrix as logged steps, so Undo and History take them back: first every block the run
    // took away, then every block it put in.
    WeekMatrix after;
    // A fresh matrix built from the store holds the run's result to compare against.
    after.build(d, week);
    struct Change
    {
        CodeId e;
        int day, bell, length;
    };
    std::vector<Change> removals, insertions;
    const auto runs = [&](CodeId e, int day, std::uint32_t bells, std::vector<Change> &out) {
        while (bells != 0) {
            const int bell = std::countr_zero(bells) + 1;
            int length = 0;
            while (bells & (1u << (bell - 1 + length)))
                ++length;
            out.push_back({e, day, bell, length});
            bells &= ~bellSpan(bell, bell + length - 1);
        }
    };
    for (const auto &[e, cells] : before) {
        const MatrixEvent *now = after.event(e);
        for (int day = 1; day <= MaxDays; ++day) {
            const std::uint32_t old = cells[static_cast<std::size_t>(day)];
            const std::uint32_t cur = now ? now->cells[static_cast<std::size_t>(day)] : 0;
            // Cells held before but not now are removals and the reverse are insertions; e.g. old
            // 0b0110 and new 0b0011 give a removal at bell 3 and an insertion at bell 1.
            runs(e, day, old & ~cur, removals);
            runs(e, day, cur & ~old, insertions);
        }
    }
    int steps = 0;
    bool agrees = true;
    for (const Change &c : removals) {
        // Every step is attempted even after a failure, because the call comes before && agrees.
        agrees = m.unschedule(d, c.e, c.day, c.bell, c.length) && agrees;
        ++steps;
    }
    for (const Change &c : insertions) {
        agrees = m.schedule(d, c.e, c.day, c.bell, c.length) && agrees;
        ++steps;
    }
    // Only when a step failed is the session reopened from the store.
    if (!agrees)
        s.open(d, week); // the store holds the run's result; show it, without the steps
    // The run settled the derived fields of its own result; the steps rewrote the store since.
    if (steps > 0)
        settleDerivedFields(d);
    // A run that removed no gaps, or made no moves or swaps, gets the "unable" message.
    const int removed = result.gapsBefore - result.gapsAfter;
    const int changes = result.moves + result.swaps;
    if (removed <= 0 || changes == 0) {
        p.infoDlg("Your timetables have been optimised. Quivra was unable to remove any gaps "
                  "from them.\n\n(Consider changing timetables manually and optimise again).");
        return {steps > 0, {}, TimetablesGoTo::Nowhere};
    }
    const bool review = p.yesNoDlg(
        fillIn("Your timetables have been optimised.{}{} out of {} gaps have been removed. {} "
               "changes have been made to your data to achieve this.{}Do you want to open the "
               "edit history to review these changes?",
               "\n\n", removed, result.gapsBefore, changes, "\n\n"));
    TimetableOutcome out{
        true, fillIn("{} -> {} gaps, {} change(s).", result.gapsBefore, result.gapsAfter, changes),
        TimetablesGoTo::Nowhere};
    if (review) {
        showHistory(d, s, p);
        settleDerivedFields(d); // for the moves taken back there
    }
    return out;
}

TimetableOutcome commentSlot(ScheduleData &d, TimetablesSession &s, Prompter &p)
{
    if (!s.isOpen() || s.master() == 0)
        return notOpen();
    const SlotPos at = s.current();
    const std::string code(d.codes[s.master()].code.view());
    const CommentMatch match = findComment(d, s.week(), code, at.day, at.bell);
    // Only a slot comment is offered for editing; a general comment that matched leaves the field
    // empty.
    const std::string current = match.index >= 0 && !match.general ? match.text : std::string();
    const std::optional<std::string> text = p.input(
        "Comment this slot", "Comment of " + code + " at " + slotName(d, at.day, at.bell) + ":",
        current, 200, ";");
    // A cancelled or unchanged input does nothing, and an emptied one erases the slot's comments.
    if (!text || *text == current)
        return {};
    if (text->empty()) {
        const int gone = eraseComments(d, s.week(), code, at.day, at.day, at.bell, at.bell);
        return {gone > 0, "Comment removed.", TimetablesGoTo::Nowhere};
    }
    if (!addComment(d, s.week(), *text, code, at.day, at.bell))
        return {false, "The comment could not be stored.", TimetablesGoTo::Nowhere};
    return {true, "Comment stored.", TimetablesGoTo::Nowhere};
}

TimetableOutcome toggleEventLock(ScheduleData &d, TimetablesSession &s)
{
    const CodeId e = s.event();
    if (!validCode(d, e) || !isEventCode(d, e))
        return {false, "Select an event first", TimetablesGoTo::Nowhere};
    setLock(d, e, LockMode::Toggle);
    return {true, fillIn("Lock or unlock event ({} locked)", countLocked(d)),
            TimetablesGoTo::Nowhere};
}

TimetableOutcome chooseBlockLength(const ScheduleData &d, TimetablesSession &s, Prompter &p)
{
    // The entries are separated by "$"; entry n stands for n hours, so the chosen number is stored
    // as the block length.
    std::string list = "1 hour$";
    for (int n = 2; n <= std::max(calendarBells(d), 1); ++n)
        list += std::to_string(n) + " hours$";
    const int chosen = p.choice("Change the default block length", 0, s.blockLength(), list);
    if (chosen == 0)
        return {};
    s.setBlockLength(chosen);
    // Only the session changes, so data is reported as unchanged.
    return {false, fillIn("Default block length ({})", chosen), TimetablesGoTo::Nowhere};
}

TimetableOutcome searchNextEvent(const ScheduleData &d, TimetablesSession &s, Prompter &p)
{
    if (!s.isOpen())
        return notOpen();
    const WeekMatrix &m = s.matrix();
    if (m.rowCount() == 0) {
        p.infoDlg("No timetables found in this week - please select another week.");
        return {};
    }
    // From the master's own row on, round the rows.
    const int from = std::max(s.masterRow(), 1);
    for (int k = 0; k < m.rowCount(); ++k) {
        // The rows are visited round from the master's row; e.g. with 5 rows from row 4 the order
        // is 4, 5, 1, 2, 3.
        const int row = (from - 1 + k) % m.rowCount() + 1;
        for (const CodeId e : m.weekEvents()) {
            const MatrixEvent *ev = m.event(e);
            if (!usesRow(ev, row) || ev->placed >= ev->allowed)
                continue;
            // The first event found with periods left becomes the current event, and its row's
            // resource the master.
            s.setMaster(m.resourceOfRow(row));
            s.setEvent(e);
            return {false,
                    fillIn("{} period(s) out of {} still to be scheduled for {}",
                           ev->allowed - ev->placed, ev->allowed, quotedCode(d, e)),
                    TimetablesGoTo::Nowhere};
        }
    }
    p.infoDlg("No allocated and unscheduled periods found on this week.");
    return {};
}

TimetableOutcome splitNextBlock(ScheduleData &d, TimetablesSession &s, Prompter &p)
{
    if (!s.isOpen() || s.masterRow() == 0)
        return notOpen();
    int day = s.current().day, bell = s.current().bell;
    // day and bell are handed in from the cursor and then used for clickCell to point at the block
    // found.
    if (s.matrix().nextBlockInRow(s.masterRow(), day, bell) == 0)
        return {false, "No block left in this timetable", TimetablesGoTo::Nowhere};
    s.clickCell(d, day, bell);
    return moveCurrentBlock(d, s, p, SlotSearchMode::Best);
}

TimetableOutcome lockScheduledEvents(ScheduleData &d, TimetablesSession &s, bool lock)
{
    if (!s.isOpen() || s.masterRow() == 0)
        return notOpen();
    int n = 0;
    for (const CodeId e : s.matrix().weekEvents()) {
        const MatrixEvent *ev = s.matrix().event(e);
        // Only events on the master row with placed periods whose lock state differs are changed.
        if (!usesRow(ev, s.masterRow()) || ev->placed == 0 || isLockedCode(d, e) == lock)
            continue;
        setLock(d, e, lock ? LockMode::Lock : LockMode::Unlock);
        ++n;
    }
    return {n > 0, fillIn(lock ? "{} event(s) locked." : "{} event(s) unlocked.", n),
            TimetablesGoTo::Nowhere};
}

TimetableOutcome chooseBookingKind(TimetablesSession &s, Prompter &p)
{
    // Three booking kinds are offered; 0 cancels.
    const int chosen = p.choice("Change booking type", 0, s.bookingKind(), "1$2$3$");
    if (chosen == 0)
        return {};
    s.setBookingKind(chosen);
    return {false, fillIn("New bookings are of type {}.", chosen), TimetablesGoTo::Nowhere};
}

TimetableOutcome copyComment(const ScheduleData &d, TimetablesSession &s)
{
    if (!s.isOpen() || s.master() == 0)
        return notOpen();
    const CommentMatch match = findComment(d, s.week(), d.codes[s.master()].code.view(),
                                           s.current().day, s.current().bell);
    // Any matching comment can be copied, a general one included.
    if (match.index < 0)
        return {false, "This slot has no comment", TimetablesGoTo::Nowhere};
    s.copiedComment = match.text;
    return {false, "Comment copied.", TimetablesGoTo::Nowhere};
}

TimetableOutcome pasteComment(ScheduleData &d, TimetablesSession &s)
{
    if (!s.isOpen() || s.master() == 0)
        return notOpen();
    if (s.copiedComment.empty())
        return {false, "No comment copied", TimetablesGoTo::Nowhere};
    if (!addComment(d, s.week(), s.copiedComment, d.codes[s.master()].code.view(), s.current().day,
                    s.current().bell))
        return {false, "The comment could not be stored.", TimetablesGoTo::Nowhere};
    return {true, "Comment pasted.", TimetablesGoTo::Nowhere};
}

TimetableOutcome changeAllocation(ScheduleData &d, TimetablesSession &s, AllocationChange change)
{
    const CodeId e = s.event();
    if (!s.isOpen() || !validCode(d, e) || !isEventCode(d, e))
        return {false, "Select an event first", TimetablesGoTo::Nowhere};
    if (isLockedCode(d, e))
        return {false, refusalText(d, e, Refusal::Locked), TimetablesGoTo::Nowhere};
    const int w = s.week();
    // Weeks before the current one are refused.
    if (w < d.currentWeek)
        return {false, "The weeks before the current week are protected.", TimetablesGoTo::Nowhere};
    WeekAllocation wa;
    loadWeekAllocation(d, e, wa);
    auto &allocated = wa.allocated[static_cast<std::size_t>(w)];
    const int placed = wa.scheduled[static_cast<std::size_t>(w)];
    int next = allocated;
    switch (change) {
    case AllocationChange::IncreaseLeft:
        // Never more periods than the week in use has slots.
        next = std::min(
            {allocated + 1, d.coding.slotsPerWeek, calendarDays(d) * calendarBells(d), 255});
        break;
    case AllocationChange::DecreaseLeft:
        // The allocation never drops below the periods already placed.
        next = allocated > placed ? allocated - 1 : allocated;
        break;
    case AllocationChange::LeftToZero:
        next = placed;
        break;
    }
    if (next == allocated)
        return {false, quotedCode(d, e) + " keeps its allocation.", TimetablesGoTo::Nowhere};
    allocated = static_cast<std::uint8_t>(next);
    // The store writes nothing when it has no room (and nothing is due only for an event left
    // with no allocation and no period).
    if (storeWeekAllocation(d, e, wa) == 0 && (next > 0 || placed > 0))
        return {false, refusalText(d, e, Refusal::StoreFull), TimetablesGoTo::Nowhere};
    // The derived fields are settled and the week reopened, so the matrix shows the new
    // allocation.
    settleDerivedFields(d);
    s.open(d, w);
    return {true, allocationChangedText(d, e, next, placed), TimetablesGoTo::Nowhere};
}

int findTimetable(const ScheduleData &d, const std::vector<CodeId> &timetables,
                  std::string_view text, int from)
{
    const std::string wanted = toLowerAscii(text);
    const int n = static_cast<int>(timetables.size());
    if (wanted.empty() || n == 0)
        return -1;
    for (int k = 1; k <= n; ++k) {
        // The search starts at the entry after `from` and wraps round; the double modulo keeps a
        // negative from in range, e.g. from -1 with 3 entries starts at 0.
        const int i = ((from + k) % n + n) % n;
        const CodeId c = timetables[static_cast<std::size_t>(i)];
        if (!validCode(d, c))
            continue;
        // A case-insensitive substring of the code or the name matches; -1 means none did.
        if (toLowerAscii(d.codes[c].code.view()).find(wanted) != std::string::npos ||
            toLowerAscii(d.codes[c].name.view()).find(wanted) != std::string::npos)
            return i;
    }
    return -1;
}

} // namespace quivra
