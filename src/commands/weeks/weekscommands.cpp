/*
 * Implements the Weeks grid's commands on one event's cells and rows. Each command loads the
 * event's WeekAllocation through openCell or rowOpen, which also check that editing is allowed. It
 * then changes per-week allocated, booked or scheduled counts and writes the row back with
 * storeRow. WeeksState carries the ignorePlanned answer, the autoFill switch and the allocation
 * patterns from one call to the next. Each command returns true only when the data set changed.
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

// ----- cells ------------------------------------------------------------------------------------

bool typeAllocation(ScheduleData &d, Prompter &p, WeeksState &s, CodeId e, int w, int value)
{
    WeekAllocation wa;
    if (!openCell(d, p, e, w, wa))
        return false;
    // A booked week cannot take allocated periods.
    if (wa.booked[w])
        return false;
    const int old = wa.allocated[w];
    const int v = std::clamp(value, 0, weekSlots(d));
    // `room` is how many more periods week w can take while ALLOCATED stays within PLANNED.
    const int room = allocatableInWeek(d, wa, w);
    // For example, with old 2, room 1 and 5 typed, wanted is 3 unless PLANNED may be raised.
    int wanted = std::min(v, old + room);
    if (v > old + room) {
        // Once ignorePlanned is set, PLANNED is raised without asking.
        bool raise = s.ignorePlanned;
        bool remember = false;
        if (!raise) {
            const int answer = p.yesNoCancelDlg(
                "The entered value (" + std::to_string(v) + ") cannot exceed " +
                std::to_string(old + room) + " since ALLOCATED would then be larger than PLANNED." +
                Blank + "Do you want to increase the value of PLANNED (" +
                std::to_string(d.codes[e].planned) + ") to remove this restriction?");
            if (answer == Answer::Cancel)
                return false;
            // Answering No keeps the capped value; Cancel abandons the whole entry.
            raise = answer == Answer::Yes;
            if (raise) {
                const int again = p.yesNoCancelDlg(
                    std::string("Do you want to ignore this question in the future?") + LineBreak +
                    "(PLANNED will be automatically set equal to = ALLOCATED).");
                if (again == Answer::Cancel)
                    return false;
                remember = again == Answer::Yes;
            }
        }
        if (raise)
            wanted = v;
        if (remember)
            s.ignorePlanned = true;
    }
    // The value is unchanged, so nothing is stored.
    if (wanted == old)
        return false;
    wa.allocated[w] = static_cast<std::uint8_t>(wanted);
    trimWeek(d, wa, w);
    if (!storeRow(d, p, e, wa))
        return false;
    // Auto-fill runs only for week w and only when the allocation grew.
    if (s.autoFill && wanted > old)
        autoFillWeeks(d, p, e, w, w);
    return true;
}

bool increaseAllocation(ScheduleData &d, Prompter &p, WeeksState &s, CodeId e, int w)
{
    WeekAllocation wa;
    if (!openCell(d, p, e, w, wa))
        return false;
    if (wa.booked[w])
        return false;
    int room = allocatableInWeek(d, wa, w);
    // At or above PLANNED, only a Yes lets the increase go ahead, and that Yes sets ignorePlanned
    // for later calls.
    if (d.codes[e].allocated >= d.codes[e].planned && !s.ignorePlanned) {
        const int answer = p.yesNoCancelDlg(
            "To increase ALLOCATED, you must also increase PLANNED accordingly." + Blank +
            "Do you want to do that now and ignore this question in the future?");
        if (answer != Answer::Yes)
            return false;
        s.ignorePlanned = true;
    }
    // While ignoring PLANNED, one more period is always allowed as long as the week stays below
    // its slot count.
    if (s.ignorePlanned && wa.allocated[w] < weekSlots(d))
        room = std::max(room, 1);
    if (room <= 0)
        return false;
    wa.allocated[w] = static_cast<std::uint8_t>(wa.allocated[w] + 1);
    if (!storeRow(d, p, e, wa))
        return false;
    if (s.autoFill)
        autoFillWeeks(d, p, e, w, w);
    return true;
}

bool decreaseAllocation(ScheduleData &d, Prompter &p, CodeId e, int w)
{
    WeekAllocation wa;
    if (!openCell(d, p, e, w, wa))
        return false;
    if (wa.booked[w] || wa.allocated[w] == 0)
        return false;
    wa.allocated[w] = static_cast<std::uint8_t>(wa.allocated[w] - 1);
    trimWeek(d, wa, w);
    return storeRow(d, p, e, wa);
}

bool toggleWeekBooking(ScheduleData &d, Prompter &p, CodeId e, int w)
{
    WeekAllocation wa;
    if (!openCell(d, p, e, w, wa))
        return false;
    // Booking is toggled only in weeks without an allocation, because booked and allocated weeks
    // exclude each other.
    if (wa.allocated[w] > 0)
        return false;
    // The default booking kind is clamped to 1..3 so that a stored booking is never 0, which would
    // mean unbooked.
    const int kind = std::clamp<int>(d.header.defaultEventBookingKind, 1, 3);
    wa.booked[w] = static_cast<std::uint8_t>(wa.booked[w] ? 0 : kind);
    return storeRow(d, p, e, wa);
}

bool eraseCell(ScheduleData &d, Prompter &p, CodeId e, int w)
{
    WeekAllocation wa;
    if (!openCell(d, p, e, w, wa))
        return false;
    if (wa.allocated[w] == 0 && wa.scheduled[w] == 0)
        return false;
    ClearParts parts;
    parts.allocations = true;
    clearWeeks(d, wa, w, parts);
    return storeRow(d, p, e, wa);
}

// ----- rows -------------------------------------------------------------------------------------

bool bookEventUpTo(ScheduleData &d, Prompter &p, CodeId e, int w)
{
    WeekAllocation wa;
    if (!openCell(d, p, e, w, wa))
        return false;
    const int kind = std::clamp<int>(d.header.defaultEventBookingKind, 1, 3);
    bool changed = false;
    // Weeks before the first open week are skipped. Each unallocated week toggles, so weeks that
    // were already booked become unbooked.
    for (int x = std::max(1, d.currentWeek); x <= w; ++x) {
        if (wa.allocated[x] > 0)
            continue;
        wa.booked[x] = static_cast<std::uint8_t>(wa.booked[x] ? 0 : kind);
        changed = true;
    }
    return changed && storeRow(d, p, e, wa);
}

bool clearRowUpTo(ScheduleData &d, Prompter &p, CodeId e, int w, RowClear what)
{
    WeekAllocation wa;
    if (!openCell(d, p, e, w, wa))
        return false;
    bool any = false;
    for (int x = std::max(1, d.currentWeek); x <= w; ++x)
        any = any || wa.scheduled[x] > 0 || (what == RowClear::Allocations && wa.allocated[x]);
    if (!any)
        return false;
    ClearParts parts;
    parts.allocations = what == RowClear::Allocations;
    parts.placements = what == RowClear::Placements;
    for (int x = std::max(1, d.currentWeek); x <= w; ++x)
        clearWeeks(d, wa, x, parts);
    return storeRow(d, p, e, wa);
}

bool stepPlanned(ScheduleData &d, Prompter &p, CodeId e, int delta)
{
    if (!rowOpen(d, p, e, 0))
        return false;
    const CodeRecord &r = d.codes[e];
    // Lowering is refused once PLANNED is not above ALLOCATED.
    if (delta < 0 && r.planned <= r.allocated) {
        p.warnDlg("PLANNED cannot be smaller than ALLOCATED.");
        return false;
    }
    return setPlanned(d, e, r.planned + delta);
}

bool setPlanned(ScheduleData &d, CodeId e, int value)
{
    if (!isEventCode(d, e))
        return false;
    const int old = d.codes[e].planned;
    setCodePlanned(d, e, value);
    // Reports a change only if the stored PLANNED actually differs afterwards.
    return d.codes[e].planned != old;
}

bool autoAllocate(ScheduleData &d, Prompter &p, WeeksState &s, CodeId e, int w)
{
    WeekAllocation wa;
    if (!openCell(d, p, e, w, wa))
        return false;
    const auto before = wa.allocated;
    distributeByPattern(d, wa, e, w, s.patterns);
    // The row is stored only when the pattern changed some week's allocation.
    const bool allocated = wa.allocated != before && storeRow(d, p, e, wa);
    // The periods the pattern gave, and any left unscheduled before, go into the timetables.
    const bool placed = d.codes[e].scheduled < d.codes[e].allocated &&
                        autoFillWeeks(d, p, e, d.currentWeek, usedWeeks(d));
    return allocated || placed;
}

bool shiftEventAllocation(ScheduleData &d, Prompter &p, CodeId e, int w, int delta)
{
    if (w < 1 || delta == 0 || !rowOpen(d, p, e, w))
        return false;
    // Moving earlier from week w writes into week w-1, which must not be protected.
    if (delta < 0 && w - 1 < d.currentWeek) {
        refuseProtected(p);
        return false;
    }
    WeekAllocation wa;
    loadWeekAllocation(d, e, wa);
    if (!shiftAllocation(d, wa, w, delta < 0 ? ShiftDirection::Earlier : ShiftDirection::Later))
        return false;
    // A week may have moved onto a longer one: the weighted allocation stays within PLANNED.
    while (weightedAllocation(d, wa) > d.codes[e].planned) {
        int x = weekCap(d);
        while (x >= 1 && wa.allocated[x] <= wa.scheduled[x])
            --x;
        if (x < 1)
            break;
        wa.allocated[x] = static_cast<std::uint8_t>(wa.allocated[x] - 1);
    }
    return storeRow(d, p, e, wa);
}

bool dragAllocation(ScheduleData &d, Prompter &p, CodeId e, int from, int to)
{
    const int used = usedWeeks(d);
    if (from == to || from < 1 || to < 1 || from > used || to > used || !isEventCode(d, e))
        return false;
    if (std::min(from, to) < d.currentWeek) {
        refuseProtected(p);
        return false;
    }
    WeekAllocation before;
    loadWeekAllocation(d, e, before);
    const int step = to > from ? 1 : -1;
    // To the right nothing may be pushed past the weeks in use, where the grid no longer shows it.
    for (int w = used - (to - from) + 1; step > 0 && w <= used; ++w) {
        if (w >= from && (before.allocated[w] || before.booked[w] || before.scheduled[w])) {
            p.warnDlg("The allocation of event " + quotedCode(d, e) + " cannot be moved to week " +
                      inQuotes(weekName(d, to)) +
                      ": its last weeks would move past the weeks in use.");
            return false;
        }
    }
    int moved = 0;
    // The row is moved one week at a time, and every step stores the row.
    for (int w = from; w != to; w += step) {
        if (!shiftEventAllocation(d, p, e, w, step))
            break;
        ++moved;
    }
    if (moved != std::abs(to - from)) {
        // Half a drag is no drag: the event gets its allocation back.
        if (moved > 0) {
            // The saved row is restored and the event's totals recomputed. The result is true
            // because stores happened even though the final row is the original.
            storeWeekAllocation(d, e, before);
            totals(d, e, e);
        }
        p.warnDlg("The allocation of event " + quotedCode(d, e) + " cannot be moved to week " +
                  inQuotes(weekName(d, to)) + ".");
        return moved > 0;
    }
    return true;
}

} // namespace quivra
