/*
 * Implements the Weeks view's commands for one event and what the grid shows: copying an event's
 * allocation and pasting it onto another, locking, searching the event list for an event still
 * below PLANNED, checking prerequisites that are written into event names, a cell's status line
 * and the percentage figure. Copy only stores the source's code in WeeksState, so paste must
 * follow a copy, and it looks that code up again each time it runs. Paste loads both events' week
 * allocations, edits the target's copy week by week and hands the whole row to storeRow, which
 * decides whether the change is kept.
 */
#include "commands/weeks/weekscommands.h"

#include "commands/commandsupport.h"
#include "commands/eventtools.h"
#include "commands/weeks/weeksplacement.h"
#include "commands/weeks/weekssupport.h"
#include "engine/calendar.h"
#include "engine/calendaredits.h"
#include "engine/clearing.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/conflicts.h"
#include "engine/recount.h"
#include "engine/scheduling.h"
#include "engine/textutil.h"
#include "engine/totals.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace quivra {

using namespace weeks;

// ----- events -----------------------------------------------------------------------------------

void copyAllocation(const ScheduleData &d, Prompter &p, WeeksState &s, CodeId e)
{
    if (!isEventCode(d, e))
        return;
    // Storing the code text rather than the CodeId lets paste find the same event after codes are
    // renumbered: findCode resolves it again at paste time.
    s.copiedAllocation = codeText(d, e);
    p.infoDlg("Allocated periods of event " + inQuotes(s.copiedAllocation) +
              " were copied to memory." + Blank +
              "Select \"Edit|Paste allocation\" on another event to paste them to this event.");
}

bool pasteAllocation(ScheduleData &d, Prompter &p, const WeeksState &s, CodeId e)
{
    if (!isEventCode(d, e) || s.copiedAllocation.empty())
        return false;
    const CodeId source = findCode(d, s.copiedAllocation);
    if (!isEventCode(d, source)) {
        p.warnDlg("The event " + inQuotes(s.copiedAllocation) +
                  " whose allocation was copied no longer exists.");
        return false;
    }
    if (source == e) {
        p.warnDlg("Select another event to paste the allocation of " +
                  inQuotes(s.copiedAllocation) + " to.");
        return false;
    }
    if (!rowOpen(d, p, e, 0))
        return false;
    WeekAllocation from, wa;
    loadWeekAllocation(d, source, from);
    loadWeekAllocation(d, e, wa);
    const int before = d.codes[e].allocated;
    int pasted = 0;
    int placed = 0;
    // Decided once for the whole paste. When true, each open week first loses e's placements and
    // then takes the source's allocated and scheduled counts, and copyPlacements later copies
    // placements into the weeks marked in `open`.
    const bool withTimetable = timetableTransferable(d, source, e);
    // Protected and booked weeks keep what they have; without the timetable no week falls below
    // what it has placed.
    std::vector<bool> open(static_cast<std::size_t>(WeekTableSize), false);
    // Starts at max(1, currentWeek), so the protected weeks are never touched: with currentWeek 4,
    // weeks 1 to 3 keep what e had.
    for (int w = std::max(1, d.currentWeek); w <= weekCap(d); ++w) {
        if (wa.booked[w])
            continue;
        open[static_cast<std::size_t>(w)] = true;
        // Counts the source's allocation for every open week, even where e keeps a larger value,
        // so the before/after totals below report the actual change separately.
        pasted += from.allocated[w];
        if (withTimetable) {
            ClearParts parts;
            parts.placements = true;
            clearWeeks(d, wa, w, parts);
            wa.allocated[w] = from.allocated[w];
            wa.scheduled[w] = from.scheduled[w];
            placed += from.scheduled[w];
        } else {
            // Example: the source has 2 in a week where e has 3 scheduled periods, so e's
            // allocation becomes 3 and no scheduled period is left without an allocation.
            wa.allocated[w] = std::max(from.allocated[w], wa.scheduled[w]);
        }
    }
    if (withTimetable)
        copyPlacements(from, wa, open);
    // wa is only a local copy, so a refusal by storeRow leaves the data set unchanged and nothing
    // is reported.
    if (!storeRow(d, p, e, wa))
        return false;
    std::string text =
        std::to_string(pasted) + " allocated " +
        (withTimetable ? "and " + std::to_string(placed) + " scheduled periods " : "periods ") +
        "were pasted from event " + inQuotes(s.copiedAllocation) + " to event " + quotedCode(d, e) +
        ".";
    const int after = d.codes[e].allocated;
    if (after > before)
        text +=
            Blank + "Allocated periods were increased by " + std::to_string(after - before) + ".";
    else if (after < before)
        text +=
            Blank + "Allocated periods were decreased by " + std::to_string(before - after) + ".";
    p.infoDlg(text);
    return true;
}

bool toggleLock(ScheduleData &d, CodeId e)
{
    return toggleEventLock(d, e);
}

CodeId searchUnallocated(const ScheduleData &d, Prompter &p, CodeId e)
{
    // Element 0 of eventList holds the count, capped at MaxCodes, and the events sit at positions
    // 1..count.
    const int count = std::min<int>(d.eventList[0], MaxCodes);
    // Stays 0 when e is not in the list, so the search then starts at position 1.
    int start = 0;
    for (int i = 1; i <= count; ++i)
        if (d.eventList[static_cast<std::size_t>(i)] == e)
            start = i;
    for (int step = 1; step <= count; ++step) {
        // Visits positions start+1..count and then 1..start. Example: count 5, start 4 gives 5, 1,
        // 2, 3, 4, so e itself is checked last. With count 0 the loop never runs, so there is no
        // modulo by zero.
        const CodeId c = d.eventList[static_cast<std::size_t>((start + step - 1) % count + 1)];
        if (isEventCode(d, c) && d.codes[c].allocated < d.codes[c].planned)
            return c;
    }
    // Reached only when no listed event is below PLANNED; the sums are 64-bit and the unscheduled
    // count of each event is clamped at 0.
    std::int64_t planned = 0, unscheduled = 0;
    for (int i = 1; i <= count; ++i) {
        const CodeId c = d.eventList[static_cast<std::size_t>(i)];
        if (!isEventCode(d, c))
            continue;
        planned += d.codes[c].planned;
        unscheduled += std::max(0, d.codes[c].allocated - d.codes[c].scheduled);
    }
    std::string text =
        "You have now allocated all your " + std::to_string(planned) + " periods to weeks.";
    if (unscheduled > 0)
        text += std::string(LineBreak) + "But there are currently " + std::to_string(unscheduled) +
                " periods which have not been scheduled.";
    p.infoDlg(text);
    return 0;
}

std::vector<Prerequisite> checkPrerequisites(const ScheduleData &d, Prompter &p)
{
    const int count = std::min<int>(d.eventList[0], MaxCodes);
    struct Span
    {
        CodeId e;
        int first, last;
    };
    std::vector<Span> spans;
    const LectureIndex index(d);
    WeekAllocation wa;
    for (int i = 1; i <= count; ++i) {
        const CodeId e = d.eventList[static_cast<std::size_t>(i)];
        if (!isEventCode(d, e))
            continue;
        // One LectureIndex is built before the loop and shared by every event's load.
        loadWeekAllocation(d, e, wa, index);
        // first and last are the first and last weeks with a nonzero allocation over the whole
        // week table; both stay 0 for an event with none.
        int first = 0, last = 0;
        for (int w = 1; w < WeekTableSize; ++w) {
            if (wa.allocated[w] == 0)
                continue;
            if (first == 0)
                first = w;
            last = w;
        }
        spans.push_back({e, first, last});
    }
    std::vector<Prerequisite> problems;
    int found = 0;
    for (const Span &a : spans) {
        const std::string_view code = d.codes[a.e].code.view();
        // An empty code would be found in every name, and a single space in any name that contains
        // a space.
        if (code.empty() || code == " ")
            continue;
        for (const Span &b : spans) {
            // An event whose name holds its own code is not its own prerequisite.
            if (b.e == a.e || d.codes[b.e].name.view().find(code) == std::string_view::npos)
                continue;
            // Counts every pair whose name match holds, allocated or not. It is a problem only
            // when both events have allocations and B starts no later than A ends: A last week 5
            // and B first week 5 is reported, B first week 6 is not.
            ++found;
            if (a.last > 0 && b.first > 0 && b.first <= a.last)
                problems.push_back({a.e, b.e});
        }
    }
    if (found == 0) {
        p.infoDlg("No event prerequisites detected.");
    } else if (problems.empty()) {
        p.infoDlg(std::to_string(found) +
                  " event prerequisite(s) detected, but events are allocated as they should.");
    } else {
        std::vector<std::string> lines;
        for (const Prerequisite &x : problems)
            lines.push_back(codeText(d, x.after) + " <= " + codeText(d, x.before));
        p.selectLine("Event prerequisite problems",
                     std::string(LineBreak) + std::to_string(problems.size()) +
                         " event(s) not allocated to weeks according to set " +
                         std::to_string(found) + " prerequisites",
                     lines);
    }
    return problems;
}

std::string weeksStatusText(const ScheduleData &d, CodeId e, int w)
{
    // Weeks outside 1..weekCap give an empty text; weeks within the cap but past usedWeeks get the
    // hint below.
    if (!isEventCode(d, e) || w < 1 || w > weekCap(d))
        return {};
    if (w > usedWeeks(d))
        return "Week " + std::to_string(w) + " is not in use: choose it to use the weeks up to it.";
    WeekAllocation wa;
    loadWeekAllocation(d, e, wa);
    const std::string week = inQuotes(weekName(d, w));
    if (wa.booked[w])
        return "Week " + week + " of event " + quotedCode(d, e) + " is booked (" +
               listItem(d.bookingKinds.view(), wa.booked[w]) + ").";
    const std::string date =
        weeksDated(d) ? " (" + formatShortDate(weekDate(d, w)) + ")" : std::string();
    std::string text = std::to_string(wa.scheduled[w]) + " out of " +
                       std::to_string(wa.allocated[w]) + " h scheduled in " + week + date;
    // Flagged only when the allocation is strictly greater than the week's slots.
    if (wa.allocated[w] > weekSlots(d))
        text += " (" + std::to_string(wa.allocated[w]) + " allocated periods exceed " +
                std::to_string(weekSlots(d)) + " timetable slots)";
    return text;
}

int percentOfPlanned(int value, int planned)
{
    // The product is computed in 64 bits so value × 100 cannot overflow, and the division
    // truncates: 2 of 3 gives 66.
    return planned > 0 ? static_cast<int>(static_cast<std::int64_t>(value) * 100 / planned) : 0;
}

} // namespace quivra
