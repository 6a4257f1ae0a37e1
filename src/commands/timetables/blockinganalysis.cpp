/*
 * Finds which rows of the current event's resources already hold one cell of the master timetable,
 * and lets the user clear those cells so the event can go there. blockingEntries builds the
 * numbered lines from the session's week matrix. blockingAnalysis shows them as a checklist with
 * every entry checked, adds the hard rules that placing there would break, and on "Clear" empties
 * the chosen rows' cells one step at a time. When the user cancels and only one resource blocks,
 * offerReplacement offers free resources of the same category to take its place in the event.
 */
#include "commands/timetables/blockinganalysis.h"

#include "commands/timetables/rulefit.h"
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

// ----- the blocking analysis -------------------------------------------------------------------

std::vector<BlockingEntry> blockingEntries(const ScheduleData &d, const TimetablesSession &s,
                                           int day, int bell)
{
    std::vector<BlockingEntry> entries;
    const CodeId e = s.event();
    // Gives an empty list when no week is open, the event is not in the week's matrix, or the cell
    // lies outside the calendar; blockingAnalysis then returns at once.
    if (!s.isOpen() || !s.matrix().event(e) || !inWeek(d, day, bell))
        return entries;
    std::vector<std::uint16_t> scratch;
    for (const std::uint16_t row : s.matrix().rowsOf(d, e, scratch)) {
        const CellWord w = s.matrix().cell(row, day, bell);
        // An empty cell (word 0) does not block, so only rows whose cell holds something are
        // listed.
        if (w == 0)
            continue;
        BlockingEntry entry;
        entry.row = row;
        entry.resource = s.matrix().resourceOfRow(row);
        entry.word = w;
        // Only an event cell can be marked locked; isEventCell is tested first, so a booking cell
        // never is.
        entry.locked = isEventCell(w) && isLockedCode(d, cellCode(d, w));
        // The number is the entry's 1-based position, which matches the option id blockingAnalysis
        // gives it in the checklist; e.g. the third blocking row reads "3. CODE Name (cell text)".
        entry.line = fillIn("{}. {} ({})", static_cast<int>(entries.size()) + 1,
                            formatCode(d, entry.resource, ShowCodeAndName), cellText(d, w)) +
                     (entry.locked ? " - Locked!" : "");
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

// Offers the resources of the blocking one's category that are free in the cell and could join
// the event in its place; the chosen one replaces it.
bool offerReplacement(ScheduleData &d, TimetablesSession &s, Prompter &p,
                      const BlockingEntry &blocker, int day, int bell)
{
    WeekMatrix &m = s.matrix();
    const CodeId e = s.event();
    const int category = m.categoryOfRow(blocker.row);
    std::vector<CodeId> offered;
    std::vector<std::string> lines;
    for (int row = 1; row <= m.rowCount(); ++row) {
        const CodeId r = m.resourceOfRow(row);
        // Candidates are the other rows of the blocker's category whose cell is empty at this
        // slot.
        if (row == blocker.row || m.categoryOfRow(row) != category || m.cell(row, day, bell) != 0)
            continue;
        if (!canJoin(d, e, r))
            continue;
        offered.push_back(r);
        lines.push_back(formatCode(d, r, ShowCodeAndName));
    }
    // False here also makes the caller return an empty outcome.
    if (offered.empty())
        return false;
    const std::string title =
        fillIn("Is it possible to replace resource{}\"{}\" of this event{}to enable assigning of "
               "\"{}\"{}into {} ?",
               "\n", formatCode(d, blocker.resource, ShowCode), "\n", formatCode(d, e, ShowCode),
               "\n", slotName(d, day, bell));
    // selectLine gives the chosen line counting from 1, or 0 for none; offered and lines are
    // filled in step, so chosen - 1 picks the matching resource.
    const int chosen =
        p.selectLine("Replaceable resources of " + quotedCode(d, e), title, lines, 1);
    if (chosen == 0)
        return false;
    return static_cast<bool>(
        m.replaceResource(d, e, blocker.resource, offered[static_cast<std::size_t>(chosen - 1)]));
}

} // namespace

TimetableOutcome blockingAnalysis(ScheduleData &d, TimetablesSession &s, Prompter &p, int day,
                                  int bell)
{
    const std::vector<BlockingEntry> entries = blockingEntries(d, s, day, bell);
    const CodeId e = s.event();
    if (entries.empty())
        return {false, {}, TimetablesGoTo::Nowhere};
    // The session's cursor is moved to the analysed cell before the dialogue.
    s.clickCell(d, day, bell);
    OptionsRequest request;
    request.caption = "Events and/or bookings which prevent scheduling of " + quotedCode(d, e);
    request.question = fillIn(
        "Scheduling of {}{}in \"{}\" is disabled by the timetables below.{}Clicking \"Clear\" "
        "clears the cell in these timetables enabling to schedule {}.{}(Cells containing locked "
        "events and bookings are also cleared.)",
        quotedCode(d, e), "\n", slotName(d, day, bell), "\n\n", quotedCode(d, e), "\n");
    // Only hard rules are named here, appended to the question after the blocking timetables.
    if (const std::vector<LimitBreach> rules = cellRuleBreaches(d, s, day, bell); !rules.empty())
        request.question += "\n\nScheduling it there also breaks " + breachText(d, rules) + ".";
    request.columns = 0;
    request.okLabel = "Clear";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        request.options.push_back({static_cast<int>(i + 1), entries[i].line});
        // Every entry starts checked, so pressing "Clear" unchanged clears all the blocking rows.
        request.checked.push_back(static_cast<int>(i + 1));
    }
    const std::optional<std::vector<int>> chosen = p.checkList(request);
    // A cancelled checklist offers a replacement only when a single resource blocks the cell.
    if (!chosen) {
        if (entries.size() == 1 && offerReplacement(d, s, p, entries.front(), day, bell))
            return {true, "Resource replaced.", TimetablesGoTo::Nowhere};
        return {};
    }
    WeekMatrix &m = s.matrix();
    int cleared = 0;
    for (const int k : *chosen) {
        // Option ids run from 1, so k - 1 indexes entries.
        const BlockingEntry &entry = entries[static_cast<std::size_t>(k - 1)];
        // Clear what the row shows until the cell is free: what a conflict hid comes out.
        for (int guardSteps = 0; guardSteps < 64; ++guardSteps) {
            // The loop ends when the cell is empty, a step fails, or after 64 steps.
            const CellWord w = m.cell(entry.row, day, bell);
            if (w == 0)
                break;
            BlockOutcome r;
            if (isBookingCell(w))
                r = m.toggle(d, entry.row, std::max(cellKind(w), 1), day, bell, day, bell);
            else
                r = m.unschedule(d, cellCode(d, w), day, bell, 1); // locked ones too
            if (!r)
                break;
            // cleared counts successful steps, so a row whose cleared event uncovers a second
            // entry adds 2.
            ++cleared;
        }
    }
    // When no step succeeded, nothing is reported as changed.
    if (cleared == 0)
        return {};
    return {true, fillIn("{} cell(s) cleared for {}.", cleared, quotedCode(d, e)),
            TimetablesGoTo::Nowhere};
}

} // namespace quivra
