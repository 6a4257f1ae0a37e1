/*
 * Implements the Weeks view's commands over many events: booking or unbooking one week, capping or
 * raising allocations in picked weeks, setting PLANNED to ALLOCATED, demo allocation and
 * scheduling, marking events by resource, and the Sum window and Bird's eye view helpers. Most
 * commands take events from listedCodes(d, true), load each event's WeekAllocation into one reused
 * buffer, edit it and store it. Totals are recomputed only for the events whose store reported a
 * change. Marked events are kept as code strings, which makes them independent of CodeId
 * numbering. Demo scheduling can run allocateMissingPeriods first and then placeInWeeks over the
 * weeks in use, and both steps share one Progress, so a stop request ends both.
 */
#include "commands/weeks/weekseventcommands.h"
#include "commands/weeks/weeksplacement.h"

#include "commands/commandsupport.h"
#include "commands/eventtools.h"
#include "commands/tools/bookingcommands.h"
#include "engine/calendar.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/scheduling.h"
#include "engine/totals.h"

#include <algorithm>
#include <bitset>
#include <string>

namespace quivra {
namespace {

int weekSlots(const ScheduleData &d)
{
    // Slots per week are the used days times the used bells, at least 1: 5 days × 6 bells gives
    // 30.
    return std::max(1, usedDays(d) * usedBells(d));
}

} // namespace

bool bookWeekOfEvents(ScheduleData &d, Prompter &p, int w, BookWeek item)
{
    // Only weeks in use can be booked, and weeks before currentWeek are protected.
    if (w < 1 || w > usedWeeks(d))
        return false;
    if (w < d.currentWeek) {
        p.warnDlg("This week is protected. Select \"Edit|Protect first weeks\" to remove "
                  "protection.");
        return false;
    }
    std::vector<CodeId> events = listedCodes(d, true);
    // The picker's marks stay only with a change.
    KeptMarks marks(d);
    if (item == BookWeek::PickedEvents) {
        const auto chosen = pickOfKind(d, p, "Select the events for bookings", true);
        if (!chosen || chosen->empty())
            return false;
        events = *chosen;
    }
    // Counted among the events that will be changed, so the question about locked events appears
    // only when one of them is affected.
    const auto locked = static_cast<int>(
        std::count_if(events.begin(), events.end(), [&](CodeId e) { return isLockedCode(d, e); }));
    bool lockedToo = false;
    if (locked > 0) {
        const int answer = p.yesNoCancelDlg("Do you also allow to change the (" +
                                            std::to_string(locked) + ") locked events?");
        if (answer == Answer::Cancel)
            return false;
        lockedToo = answer == Answer::Yes;
    }
    int kind = 0;
    if (item != BookWeek::CancelAll) {
        // A 0 from bookingChoice stops the command. Otherwise the header's default booking kind is
        // used, clamped to 1..3, while CancelAll keeps kind 0, which means no booking.
        if (bookingChoice(d, p, true) == 0)
            return false;
        kind = std::clamp<int>(d.header.defaultEventBookingKind, 1, 3);
    }
    bool changed = false;
    WeekAllocation wa;
    for (const CodeId e : events) {
        if (isLockedCode(d, e) && !lockedToo)
            continue;
        loadWeekAllocation(d, e, wa);
        const auto wanted = static_cast<std::uint8_t>(kind);
        // Skips events already in the wanted state. A booking is also never put on a week that
        // already holds allocated periods, whereas cancelling clears the booking whatever the week
        // holds.
        if (wa.booked[static_cast<std::size_t>(w)] == wanted ||
            (kind > 0 && wa.allocated[static_cast<std::size_t>(w)] > 0))
            continue;
        wa.booked[static_cast<std::size_t>(w)] = wanted;
        // When cancelling, totals are recomputed and the change is counted even if the store
        // reports 0.
        if (storeWeekAllocation(d, e, wa) > 0 || kind == 0) {
            totals(d, e, e);
            changed = true;
        }
    }
    if (changed)
        marks.keep();
    return changed;
}

bool adjustAllocations(ScheduleData &d, Prompter &p, bool scheduledOnly)
{
    const std::string what = scheduledOnly ? "you want to set ALLOCATED = SCHEDULED"
                                           : "you want to increase allocations";
    const auto events =
        pickOfKind(d, p, "Select the events where " + what, true, listedCodes(d, true));
    if (!events || events->empty())
        return false;
    // All weeks in use start selected, and the week picker appears only when more than one week is
    // in use; a 0 from the picker cancels.
    std::bitset<WeekTableSize> weeks;
    const int used = usedWeeks(d);
    for (int w = 1; w <= used; ++w)
        weeks.set(static_cast<std::size_t>(w));
    if (used > 1 &&
        p.pickWeek(d, d.currentWeek, "Select the weeks where " + what, used, 1, &weeks) == 0)
        return false;
    const int slots = weekSlots(d);
    const auto weekCount = static_cast<int>(weeks.count());
    const auto eventCount = static_cast<int>(events->size());
    bool onlyExcess = false;
    if (scheduledOnly) {
        // Example: allocated 35 in a 30-slot week adds 5 to excess and 1 to places. Excess is only
        // counted for "Set ALLOCATED = SCHEDULED".
        int excess = 0, places = 0;
        WeekAllocation wa;
        for (const CodeId e : *events) {
            loadWeekAllocation(d, e, wa);
            for (int w = 1; w <= used; ++w) {
                if (weeks.test(static_cast<std::size_t>(w)) && wa.allocated[w] > slots) {
                    excess += wa.allocated[w] - slots;
                    ++places;
                }
            }
        }
        if (excess > 0) {
            const int answer = p.yesNoCancelDlg(
                std::to_string(excess) + " periods in " + std::to_string(places) +
                " selected event(s) and week(s) exceed the maximum number " +
                std::to_string(slots) + " (=" + std::to_string(usedDays(d)) + "x" +
                std::to_string(usedBells(d)) + ") of timetable slots." + LineBreak +
                "Do you want to clear only those periods which are impossible to schedule?");
            if (answer == Answer::Cancel)
                return false;
            onlyExcess = answer == Answer::Yes;
        }
    }
    const std::string counts =
        std::to_string(eventCount) + " event(s) and " + std::to_string(weekCount) + " week(s)";
    if (!p.sureDlg(scheduledOnly ? what + " in selected " + counts
                                 : what + " of selected " + std::to_string(eventCount) +
                                       " event(s) on selected " + std::to_string(weekCount) +
                                       " week(s) by one"))
        return false;
    bool changed = false;
    WeekAllocation wa;
    for (const CodeId e : *events) {
        loadWeekAllocation(d, e, wa);
        bool rowChanged = false;
        for (int w = 1; w <= used; ++w) {
            // Booked weeks and weeks left out of the selection keep their allocation.
            if (!weeks.test(static_cast<std::size_t>(w)) || wa.booked[w])
                continue;
            const int a = wa.allocated[w], s = wa.scheduled[w];
            int wanted = a;
            if (scheduledOnly)
                wanted = onlyExcess ? std::min(a, slots) : std::min(a, s);
            else
                wanted = std::clamp(a + 1, static_cast<int>(s), slots);
            if (wanted != a) {
                wa.allocated[w] = static_cast<std::uint8_t>(wanted);
                rowChanged = true;
            }
        }
        // A row is stored only when at least one of its weeks changed.
        if (rowChanged && storeWeekAllocation(d, e, wa) > 0) {
            totals(d, e, e);
            changed = true;
        }
    }
    if (!changed && scheduledOnly)
        p.infoDlg("All allocated and scheduled periods are equal in selected " + counts + ".");
    return changed;
}

bool setPlannedToAllocated(ScheduleData &d, Prompter &p)
{
    // The picker's marks stay only with a change.
    KeptMarks marks(d);
    const auto events = pickOfKind(d, p, "Select the events you want to set PLANNED = ALLOCATED",
                                   true, listedCodes(d, true));
    if (!events || events->empty())
        return false;
    if (!p.sureDlg("you want to set PLANNED = ALLOCATED in the selected " +
                   std::to_string(events->size()) + " event(s)"))
        return false;
    bool changed = false;
    for (const CodeId e : *events) {
        const int old = d.codes[e].planned;
        setCodePlanned(d, e, d.codes[e].allocated);
        // Compares the value after setCodePlanned, so only events whose PLANNED really moved count
        // as a change.
        changed = changed || d.codes[e].planned != old;
    }
    if (changed)
        marks.keep();
    return changed;
}

bool askDemoOptimise(Prompter &p)
{
    return p.yesNoDlg("Are you sure you want to run \"Optimise\" before saving your file? "
                      "This selection is intended for demonstration purposes only, since "
                      "optimisation of weekly periods may also produce unexpected results. If "
                      "you want to optimise timetables, select \"Tools|Optimise\".");
}

bool allocateMissingPeriods(ScheduleData &d, Progress &progress)
{
    int category = 1;
    // Chooses the category k in 1..7 with the largest resource counter; on a tie the lower k is
    // kept.
    for (int k = 1; k <= 7; ++k) {
        if (d.counters.resourceCounters[static_cast<std::size_t>(k)] >
            d.counters.resourceCounters[static_cast<std::size_t>(category)])
            category = k;
    }
    bool changed = false;
    WeekAllocation wa;
    const std::vector<CodeId> events = listedCodes(d, true);
    progress.begin("Allocating ...", static_cast<int>(events.size()));
    int position = 0;
    for (const CodeId e : events) {
        progress.step(++position);
        if (progress.stopRequested())
            break;
        // Locked events and events already at or above PLANNED are left out.
        if (isLockedCode(d, e) || d.codes[e].allocated >= d.codes[e].planned)
            continue;
        if (allocateLeastLoaded(d, wa, e, category) > 0) {
            totals(d, e, e);
            changed = true;
        }
    }
    progress.end();
    // Resource totals are recomputed once, after the loop, and only when something changed.
    if (changed)
        allResourceTotals(d);
    return changed;
}

bool demoAllocation(ScheduleData &d, Prompter &p)
{
    NullProgress none;
    // Short-circuit: the allocation runs only after a yes.
    return askDemoOptimise(p) && allocateMissingPeriods(d, none);
}

int markEventsByResource(const ScheduleData &d, Prompter &p, std::vector<std::string> &marked)
{
    std::vector<CodeId> resources;
    std::vector<std::string> lines;
    for (const CodeId r : resourcesOf(d)) {
        if (!validCode(d, r))
            continue;
        resources.push_back(r);
        // Invalid codes are skipped, so line numbers match the positions in `resources`, counting
        // from 1.
        lines.push_back(std::to_string(resources.size()) + " : (" +
                        std::to_string(d.codes[r].links) + "x) " +
                        formatCode(d, r, ShowCodeAndName));
    }
    const CodeId r = p.chooseAmong(
        d,
        std::string("Select resource") + LineBreak +
            "Selecting a resource marks all those events that contain it in their resources." +
            LineBreak + "Click then [CTRL+N] or [CTRL+P] to jump to next or previous marked event.",
        resources, lines);
    // Cancelling leaves the previous marks untouched.
    if (r == 0)
        return 0;
    marked.clear();
    for (const CodeId e : listedCodes(d, true)) {
        const MemberList m = collectionOf(d, e);
        // Element 0 of a MemberList holds its count, and its members sit at 1..m[0].
        if (std::find(m.begin() + 1, m.begin() + 1 + m[0], r) != m.begin() + 1 + m[0])
            marked.emplace_back(d.codes[e].code.view());
    }
    return static_cast<int>(marked.size());
}

CodeId nextMarkedEvent(const ScheduleData &d, const std::vector<std::string> &marked, CodeId from,
                       int step)
{
    const std::vector<CodeId> events = listedCodes(d, true);
    const auto n = static_cast<int>(events.size());
    if (n == 0 || marked.empty())
        return 0;
    // When `from` is not listed, at becomes -1 for forward steps, so the first candidate is index
    // 0, and n for backward steps, so the first candidate is n-1.
    int at = static_cast<int>(std::find(events.begin(), events.end(), from) - events.begin());
    if (at >= n)
        at = step > 0 ? -1 : n;
    for (int k = 1; k <= n; ++k) {
        // The double modulo keeps the index nonnegative for backward steps: n 4, at 0, step -1, k
        // 1 gives ((-1)%4+4)%4 = 3. `from` itself is checked last, at k = n.
        const CodeId e = events[static_cast<std::size_t>(((at + step * k) % n + n) % n)];
        if (std::find(marked.begin(), marked.end(), d.codes[e].code.view()) != marked.end())
            return e;
    }
    return 0;
}

namespace {

bool holds(const ScheduleData &d, CodeId e, CodeId r)
{
    const MemberList m = collectionOf(d, e);
    return std::find(m.begin() + 1, m.begin() + 1 + m[0], r) != m.begin() + 1 + m[0];
}

} // namespace

bool sumWindowResource(ScheduleData &d, Prompter &p, std::vector<std::string> &marked, CodeId e,
                       CodeId r, std::string &hint)
{
    hint.clear();
    // e must be an event and r a valid code that is not an event.
    if (!validCode(d, e) || !isEventCode(d, e) || !validCode(d, r) || isEventCode(d, r))
        return false;
    marked.clear();
    // The marks are rebuilt before the question, so they stay even when the user answers no.
    for (const CodeId x : listedCodes(d, true))
        if (holds(d, x, r))
            marked.emplace_back(d.codes[x].code.view());
    const std::string code(d.codes[r].code.view());
    hint = "[Ctrl+N]/[Ctrl+P]: Jump to next/previous event containing \"" + code + "\" (" +
           std::to_string(marked.size()) + ")";
    if (!p.yesNoDlg("Replace \"" + code + "\" in event \"" + std::string(d.codes[e].code.view()) +
                    "\" ?"))
        return false;
    return changeEventResource(d, p, e, r, 0) != 0;
}

std::vector<WeekEventLine> resourceWeekEvents(const ScheduleData &d, CodeId r, int w)
{
    std::vector<WeekEventLine> out;
    if (!validCode(d, r) || w < 1 || w > usedWeeks(d))
        return out;
    WeekAllocation wa;
    for (const CodeId e : listedCodes(d, true)) {
        if (!holds(d, e, r))
            continue;
        loadWeekAllocation(d, e, wa);
        const int allocated = wa.allocated[w], scheduled = wa.scheduled[w];
        // Events with neither allocated nor scheduled periods in w are left out, and the
        // unscheduled part is clamped at 0.
        if (allocated == 0 && scheduled == 0)
            continue;
        out.push_back({e, std::string(d.codes[e].code.view()) + "(" + std::to_string(scheduled) +
                              "h+" + std::to_string(std::max(allocated - scheduled, 0)) +
                              "h=" + std::to_string(allocated) + "h) " +
                              std::string(d.codes[e].name.view())});
    }
    return out;
}

CodeId birdsEyeCell(const ScheduleData &d, Prompter &p, CodeId r, int w)
{
    const std::vector<WeekEventLine> lines = resourceWeekEvents(d, r, w);
    if (lines.empty()) {
        // The message appears only for a valid resource and a week of at least 1.
        if (validCode(d, r) && w >= 1)
            p.infoDlg("\"" + std::string(d.codes[r].code.view()) + "\" has no periods in week \"" +
                      formatWeek(d, w, 3) + "\".");
        return 0;
    }
    std::vector<CodeId> events;
    std::vector<std::string> texts;
    for (const WeekEventLine &l : lines) {
        events.push_back(l.event);
        texts.push_back(l.text);
    }
    return p.chooseAmong(d,
                         "\"" + std::string(d.codes[r].code.view()) + "\" in week \"" +
                             formatWeek(d, w, 3) + "\"",
                         events, texts);
}

DemoRun demoScheduling(ScheduleData &d, Prompter &p, Progress &progress, bool allocateFirst)
{
    DemoRun run;
    if (!askDemoOptimise(p))
        return run;
    if (allocateFirst)
        run.changed = allocateMissingPeriods(d, progress);
    // A stop during the allocation skips the placement, while run.changed keeps whatever the
    // allocation reported.
    if (progress.stopRequested())
        return run;
    std::vector<CodeId> events;
    // Only unlocked events with fewer scheduled than allocated periods are placed.
    for (const CodeId e : listedEvents(d))
        if (!isLockedCode(d, e) && d.codes[e].scheduled < d.codes[e].allocated)
            events.push_back(e);
    // Placement covers weeks 1..usedWeeks, and a non-empty storeFull text is shown as a warning.
    const WeeksPlacement r = placeInWeeks(d, events, 1, usedWeeks(d), progress);
    if (!r.storeFull.empty())
        p.warnDlg(r.storeFull);
    run.changed = run.changed || !r.changed.empty();
    // The optimise question is asked whether or not anything was placed.
    run.optimise = p.yesNoDlg("Do you also want to optimise timetables?");
    return run;
}

} // namespace quivra
