/*
 * Edits the per-week allocated counters and bookings of a loaded WeekAllocation, weighting each
 * week by its length. allocatableInWeek measures a week's room. distributeByPattern and
 * allocateLeastLoaded fill the missing periods. shiftAllocation and removeOneAllocated move or
 * drop allocations, keeping placements within the new counts through trimToAllocation or
 * clearPlacements. Of the edits, only allocateLeastLoaded stores the row itself.
 */
#include "engine/allocation.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/weekedit.h"
#include "engine/weekstore.h"

#include <algorithm>
#include <array>

namespace quivra {

using namespace detail;

namespace {

int counterCap(const ScheduleData &d)
{
    // Keeps a week's counter ceiling within 1..255: slotsPerWeek 0 gives 1, 400 gives 255.
    return std::clamp(d.coding.slotsPerWeek, 1, 255);
}

} // namespace

int allocatableInWeek(const ScheduleData &d, const WeekAllocation &wa, int w)
{
    const CodeId c = wa.code;
    // Zero for an invalid code, a protected week, a week beyond the weeks in use or the coding's
    // cap, or a booked week.
    if (!validCode(d, c) || w < 1 || w < d.currentWeek || w > usedWeeks(d) || w > weekCap(d) ||
        wa.booked[w])
        return 0;
    // Example: planned 10, allocated 4, week length 2 gives left = 3, then limited by the room
    // left under the counter cap, never below 0.
    const int left = std::max(0, d.codes[c].planned - d.codes[c].allocated) / lengthOf(d, w);
    return std::max(0, std::min(left, counterCap(d) - wa.allocated[w]));
}

bool weekFitsPattern(int pattern, int w, int first, int last)
{
    // With first = 1 and last = 10, pattern 3 takes weeks 1..5, and pattern 5 takes pairs 1-2,
    // 5-6, 9-10. Pattern 6 takes 2-3, 6-7, 10, and pattern 7 takes 3-4, 7-8. Unknown numbers fit
    // no week.
    switch (pattern) {
    case 0:
        return true;
    case 1:
        return w % 2 == 1;
    case 2:
        return w % 2 == 0;
    case 3:
        return w <= (first + last) / 2;
    case 4:
        return w > (first + last) / 2;
    case 5:
        return ((w + 1) / 2) % 2 == 1;
    case 6:
        return (w / 2) % 2 == 1;
    case 7:
        return ((w - 1) / 2) % 2 == 1;
    default:
        return false;
    }
}

int distributeByPattern(ScheduleData &d, WeekAllocation &wa, CodeId e, int last,
                        AllocationPatterns &patterns)
{
    if (!isEvent(d, e))
        return 0;
    wa.code = e;
    const int first = std::clamp(d.currentWeek, 1, weekCap(d));
    last = std::clamp(last, 0, weekCap(d));
    // No enabled pattern is treated as pattern 0 alone, so the search below always finds one.
    const int enabled = patterns.enabled ? patterns.enabled : 1;

    // Weeks in the window are reset, and only weeks outside it count toward what is already
    // allocated, weighted by week length.
    std::int64_t allocated = 0;
    for (int w = 1; w <= weekCap(d); ++w) {
        if (w >= first && w <= last)
            wa.allocated[w] = 0;
        else
            allocated += std::int64_t{wa.allocated[w]} * lengthOf(d, w);
    }
    // Steps to the next enabled pattern after the last one used, wrapping at 8. With last = 1 and
    // patterns 0 and 2 enabled, it picks 2.
    int p = std::clamp(patterns.last, 0, 7);
    do
        p = (p + 1) % 8;
    while (!(enabled & (1 << p)));
    patterns.last = p;

    const int planned = d.codes[e].planned;
    // Each pass gives at most one period to each qualifying week and repeats while any week took
    // one. Planned 5 over three weeks of length 1 gives 2, 2, 1.
    for (bool any = true; any;) {
        any = false;
        for (int w = first; w <= last; ++w) {
            if (wa.booked[w] || wa.allocated[w] >= counterCap(d) ||
                planned < allocated + lengthOf(d, w) || !weekFitsPattern(p, w, first, last))
                continue;
            ++wa.allocated[w];
            allocated += lengthOf(d, w);
            any = true;
        }
    }
    // Placements in the window no longer match the new counts, so they are cleared.
    if (first <= last)
        clearPlacements(d, wa, first, last);
    d.codes[e].allocated = saturate16(allocated);
    return d.codes[e].allocated;
}

int allocateLeastLoaded(ScheduleData &d, WeekAllocation &wa, CodeId e, int category)
{
    if (!isEvent(d, e))
        return 0;
    reloadWeekAllocation(d, e, wa);
    const int weeks = std::clamp(usedWeeks(d), 0, weekCap(d));

    // Load per week: the largest allocated total among the event's resources of the category.
    std::array<int, WeekTableSize> load{};
    bool anyResource = false;
    const MemberList members = collectionOf(d, e);
    WeekAllocation other;
    const LectureIndex index(d);
    for (int i = 1; i <= members[0] && i <= MaxMembers; ++i) {
        const int r = members[i];
        if (!validCode(d, r) || categoryOf(d, static_cast<CodeId>(r)) != category)
            continue;
        anyResource = true;
        std::array<int, WeekTableSize> profile{};
        // Walks every event of resource r through the cursor until it yields 0, summing their
        // allocations per week.
        int cursor = d.collectionEntryCount + 1;
        while (CodeId x = eventsOfResource(d, static_cast<CodeId>(r), cursor)) {
            loadWeekAllocation(d, x, other, index);
            for (int w = 1; w <= weeks; ++w)
                profile[w] += other.allocated[w];
        }
        for (int w = 1; w <= weeks; ++w)
            load[w] = std::max(load[w], profile[w]);
    }

    std::int64_t allocated = 0;
    for (int w = 1; w <= weekCap(d); ++w)
        allocated += std::int64_t{wa.allocated[w]} * lengthOf(d, w);
    const int planned = d.codes[e].planned;
    int added = 0;
    // Each step gives one period to the least loaded week that can take it. The strict < keeps the
    // earliest week on ties. The loop stops when planned is reached or no week qualifies.
    while (allocated < planned) {
        int best = 0;
        for (int w = std::max(d.currentWeek, 1); w <= weeks; ++w) {
            if (wa.booked[w] || wa.allocated[w] >= counterCap(d) ||
                allocated + lengthOf(d, w) > planned)
                continue;
            if (best == 0 || load[w] < load[best])
                best = w;
        }
        if (best == 0)
            break;
        ++wa.allocated[best];
        // The event is one of the events of each of these resources; without any, every week
        // stays equally (un)loaded and the earliest week keeps taking periods.
        if (anyResource)
            ++load[best];
        allocated += lengthOf(d, best);
        ++added;
    }
    // Stored only when something was added; the return counts periods, not weighted weeks.
    if (added > 0)
        storeWeekAllocation(d, e, wa);
    return added;
}

bool shiftAllocation(ScheduleData &d, WeekAllocation &wa, int w, ShiftDirection direction)
{
    const auto [first, last] = allocationSpan(d, wa);
    // The span must begin with an allocated or booked week. w = 0 means starting from that first
    // week.
    if (first > last || !(wa.allocated[first] || wa.booked[first]))
        return false;
    if (w == 0)
        w = first;
    if (w < first || w > last)
        return false;
    if (direction == ShiftDirection::Later) {
        if (last >= std::min(usedWeeks(d), weekCap(d)))
            return false;
        // Copying runs from the last week down so no week is overwritten before it moves. With
        // first = 3, last = 5 and w = 4, weeks 4 and 5 become 5 and 6, week 4 is emptied, and
        // weeks 4..6 are trimmed.
        for (int x = last; x >= w; --x) {
            wa.allocated[x + 1] = wa.allocated[x];
            wa.booked[x + 1] = wa.booked[x];
        }
        wa.allocated[w] = 0;
        wa.booked[w] = 0;
        trimToAllocation(d, wa, w, last + 1);
        wa.firstWeek = first;
        wa.lastWeek = last + 1;
        return true;
    }
    // An earlier shift is refused when week first-1 would be protected or does not exist.
    if (d.currentWeek >= first || first <= 1)
        return false;
    // Copying runs upward from first. With first = 4 and w = 6, weeks 4..6 become 3..5, week 6 is
    // emptied, and weeks 3..6 are trimmed.
    for (int x = first; x <= w; ++x) {
        wa.allocated[x - 1] = wa.allocated[x];
        wa.booked[x - 1] = wa.booked[x];
    }
    wa.allocated[w] = 0;
    wa.booked[w] = 0;
    trimToAllocation(d, wa, first - 1, w);
    wa.firstWeek = first - 1;
    return true;
}

int removeOneAllocated(ScheduleData &d, WeekAllocation &wa, int a, int b)
{
    // Scans from min(b, cap) down to max(a, 1), so the latest week with an allocation loses the
    // period.
    for (int w = std::min(b, weekCap(d)); w >= std::max(a, 1); --w) {
        if (wa.allocated[w] == 0)
            continue;
        --wa.allocated[w];
        // One period less takes at most one placed cell with it, even from a week that held
        // more placed than allocated before.
        if (wa.scheduled[w] > wa.allocated[w])
            trimToAllocation(d, wa, w, w, 1);
        return w;
    }
    return 0;
}

std::int64_t weightedAllocation(const ScheduleData &d, const WeekAllocation &wa)
{
    std::int64_t sum = 0;
    // Runs over the whole week table, with weekLength counting a length of 0 as 1.
    for (int w = 1; w < WeekTableSize; ++w)
        sum +=
            static_cast<std::int64_t>(wa.allocated[static_cast<std::size_t>(w)]) * weekLength(d, w);
    return sum;
}

} // namespace quivra
