/*
 * Keeps a TimetablesSession on one week and answers what the Timetables view shows of it. open
 * rebuilds the week matrix, keeps the codes' link marks and moves the master and the current event
 * off anything the new week lacks; ensure calls it only when the session is closed or on another
 * week. runTimetablesCommand wraps each command: it runs it and, on a change, compacts the lecture
 * store when an emptied entry is left and settles the derived fields unless the command already
 * did. The query functions read the master row and the matrix cells to build the event list, the
 * blocks, the double-click action and the conflicts.
 */
#include "commands/timetables/timetablesession.h"

#include "commands/timetables/timetablesupport.h"

#include "commands/commandsupport.h"

#include "commands/textfill.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/lecturestore.h"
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

// ----- the session ------------------------------------------------------------------------------

TimetablesSession::TimetablesSession()
{
    // Every category weighs 1 in the free-cell scores except index 0, which weighs 0.
    weights.fill(1);
    weights[0] = 0;
}

int TimetablesSession::open(ScheduleData &d, int week)
{
    // The build clears the link marks; they carry other commands' selections, so they stay.
    std::vector<std::uint16_t> marks(static_cast<std::size_t>(d.codeCount) + 1);
    for (int c = 1; c <= d.codeCount; ++c)
        marks[static_cast<std::size_t>(c)] = d.codes[c].flags & LinkMarksMask;
    // The build returns the number of timetable rows of the week.
    const int rows = m_matrix.build(d, week);
    for (int c = 1; c <= d.codeCount; ++c)
        d.codes[c].flags |= marks[static_cast<std::size_t>(c)];
    m_open = true;
    // Proposed cells are dropped on every build.
    suggestion.clear();
    // The master stays when it still has a row; otherwise the first row's resource becomes master,
    // and with no rows there is none.
    if (rows > 0 && m_matrix.rowOf(m_master) == 0)
        m_master = m_matrix.resourceOfRow(1);
    if (rows == 0)
        m_master = 0;
    // A current event that the rebuilt week does not hold is dropped.
    if (m_event != 0 && !m_matrix.event(m_event))
        m_event = 0;
    return rows;
}

bool TimetablesSession::ensure(ScheduleData &d, int week)
{
    // Already open on this week: no rebuild, so the move log survives.
    if (m_open && m_matrix.week() == week)
        return false;
    open(d, week);
    return true;
}

void TimetablesSession::clickCell(const ScheduleData &d, int day, int bell)
{
    // Clicks outside the days and bells in use are ignored.
    if (!inWeek(d, day, bell))
        return;
    m_current = {day, bell};
    const CellWord w = m_matrix.cell(masterRow(), day, bell);
    // The current cell always moves, but the current event changes only on an event cell; an empty
    // or booked cell keeps the previous event.
    if (isEventCell(w))
        m_event = cellCode(d, w);
}

FreeCells TimetablesSession::scoresOf(const ScheduleData &d, CodeId e) const
{
    FreeCells f{};
    // Scores stay all zero unless the session is open and the event is in the week's matrix.
    if (m_open && e != 0 && m_matrix.event(e))
        freeCellScores(d, m_matrix, e, weights, f);
    return f;
}

TimetableOutcome runTimetablesCommand(ScheduleData &d, TimetablesSession &s, Prompter &p,
                                      const TimetablesCommand &command)
{
    // settleRuns is compared afterwards to see whether the command settled the derived fields
    // itself.
    const std::uint32_t before = d.settleRuns;
    TimetableOutcome out = command(d, s, p);
    if (!out.changed)
        return out;
    // A command of many moves (a quick optimisation, moves taken back from the history) leaves
    // the entries it rewrote behind as empty words: the store is compacted to what the data
    // file holds of it, so the data set is the one a step of the undo history brings back. The
    // matrix finds its events' entries again by code.
    for (int i = 1; i <= d.lectureCount; ++i) {
        // One empty word is enough: the store is compacted once and the scan stops.
        if (d.lectureWord[static_cast<std::size_t>(i)] == 0) {
            compactLectures(d);
            break;
        }
    }
    if (d.settleRuns == before)
        settleDerivedFields(d);
    return out;
}

// ----- what the view shows ---------------------------------------------------------------------

std::vector<TimetableEventLine> timetableEvents(const ScheduleData &d, const TimetablesSession &s)
{
    (void)d;
    std::vector<TimetableEventLine> lines;
    const int row = s.masterRow();
    if (row == 0)
        return lines;
    for (const CodeId e : s.matrix().weekEvents()) {
        const MatrixEvent *ev = s.matrix().event(e);
        // Only events that use the master's row are listed, with their allowed and placed counts.
        if (usesRow(ev, row))
            lines.push_back({e, ev->allowed, ev->placed});
    }
    return lines;
}

MasterBlock blockAt(const ScheduleData &d, const TimetablesSession &s, int day, int bell)
{
    const int row = s.masterRow();
    const CellWord w = s.matrix().cell(row, day, bell);
    if (row == 0 || !inWeek(d, day, bell) || !isEventCell(w))
        return {};
    int first = bell, last = bell;
    // The run grows both ways while the cells hold the same word; e.g. equal words at bells 2..4
    // clicked at bell 3 give bell 2 and length 3.
    while (first > 1 && s.matrix().cell(row, day, first - 1) == w)
        --first;
    while (last < calendarBells(d) && s.matrix().cell(row, day, last + 1) == w)
        ++last;
    return {cellCode(d, w), day, first, last - first + 1};
}

DoubleClick classifyDoubleClick(const ScheduleData &d, const TimetablesSession &s, int day,
                                int bell)
{
    // Checked before the session, so an empty event list wins even on a closed session.
    if (d.eventList[0] == 0)
        return DoubleClick::NoEvents;
    const int row = s.masterRow();
    if (!s.isOpen() || row == 0 || !inWeek(d, day, bell))
        return DoubleClick::Nothing;
    // An empty week counts as unallocated only when more than one week is in use.
    if (s.matrix().weekEvents().empty() && usedWeeks(d) > 1)
        return DoubleClick::NoAllocation;
    const CellWord w = s.matrix().cell(row, day, bell);
    if (isBookingCell(w))
        return DoubleClick::CancelBooking;
    if (w != 0)
        return DoubleClick::RemoveEvent;
    const CodeId e = s.event();
    if (!usesRow(s.matrix().event(e), row))
        return DoubleClick::SetBooking;
    const FreeCells f = s.scoresOf(d, e);
    // An event that fits nowhere in the week leaves the double-click to the bookings.
    if (!anyFree(d, f)) {
        bool masterHasEvents = false;
        for (int k = 1; k <= calendarDays(d) && !masterHasEvents; ++k)
            masterHasEvents = s.matrix().eventMask(row, k) != 0;
        // With the master holding no event on any day, the event that fits nowhere falls through
        // to BlockingAnalysis, as every score is 0.
        if (masterHasEvents)
            return DoubleClick::SetBooking;
    }
    return scoreAt(f, day, bell) > 0 ? DoubleClick::Schedule : DoubleClick::BlockingAnalysis;
}

std::string doubleClickPreview(const ScheduleData &d, const TimetablesSession &s, int day, int bell)
{
    // The cell word is read up front so RemoveEvent can name the event it holds.
    const CellWord w = s.matrix().cell(s.masterRow(), day, bell);
    switch (classifyDoubleClick(d, s, day, bell)) {
    case DoubleClick::Schedule:
        return "Schedule event " + quotedCode(d, s.event());
    case DoubleClick::BlockingAnalysis:
        return "Clear cells for " + quotedCode(d, s.event());
    case DoubleClick::SetBooking:
        return "Set booking " + quotedCode(d, s.master());
    case DoubleClick::RemoveEvent:
        return "Remove event " + quotedCode(d, cellCode(d, w));
    case DoubleClick::CancelBooking:
        return "Cancel booking " + quotedCode(d, s.master());
    case DoubleClick::NoEvents:
    case DoubleClick::NoAllocation:
    case DoubleClick::Nothing:
        return {};
    }
    return {};
}

std::string cellConflicts(const ScheduleData &d, const TimetablesSession &s, int day, int bell)
{
    const CodeId e = s.event();
    if (!s.isOpen() || !s.matrix().event(e) || !inWeek(d, day, bell))
        return {};
    // The current event's own period is no conflict of its own: only what else holds the cell
    // in its resources' timetables is named.
    const WeekMatrix &m = s.matrix();
    std::vector<std::uint16_t> scratch;
    std::set<CodeId> named;
    std::string why;
    for (const std::uint16_t row : m.rowsOf(d, e, scratch)) {
        const CellWord w = m.cell(row, day, bell);
        // Bookings always count; an event cell counts unless it holds the current event.
        if (w == 0 || (!isBookingCell(w) && cellCode(d, w) == e))
            continue;
        // Each resource is named once even when several of its rows block the cell.
        if (const CodeId r = m.resourceOfRow(row); named.insert(r).second)
            why += (why.empty() ? "" : ", ") + formatCode(d, r, ShowCode) + " (" + cellText(d, w) +
                   ")";
    }
    return why.empty() ? std::string{} : "Conflicts: " + why;
}

TimetableOutcome notOpen()
{
    return {false, "No timetables in this week", TimetablesGoTo::Nowhere};
}

} // namespace quivra
