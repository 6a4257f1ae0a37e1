/*
 * Edits the placed periods of one event through a reload, rebuild and store cycle. The event's
 * WeekAllocation is loaded, and rebuildTimetable hands each group's occupancy map to a callback
 * that changes only the event's own group. Allocations are then raised to cover what is placed,
 * and storeWeekAllocation writes the result. editBlock does this for a single block;
 * copyWeekTimetable spreads a week's cells over other weeks, using a busy map of the event and its
 * collection members. lockGuard clears an event's lock once the caller's question agrees.
 */
#include "engine/placement.h"

#include "engine/calendar.h"
#include "engine/collections.h"
#include "engine/weekedit.h"
#include "engine/weekstore.h"

#include <algorithm>
#include <array>
#include <memory>

namespace quivra {

using namespace detail;

namespace {

// Shared by placeBlock and removeBlock. Words without LectureEventBit, booking words, codes that
// are not events and invalid blocks return 0 without touching the store.
int editBlock(ScheduleData &d, std::uint16_t word, const LectureView &block, bool place)
{
    if (!(word & LectureEventBit) || isBookingWord(word))
        return 0;
    const CodeId c = lectureCode(d, word);
    if (!isEvent(d, c) || !validTimetableLecture(d, block))
        return 0;
    WeekAllocation wa;
    reloadWeekAllocation(d, c, wa);
    const std::uint16_t own = ownWord(d, c);
    const std::uint32_t bells = bellMask(block.startBell, block.endBell);
    rebuildTimetable(
        d, wa, place ? own : 0,
        [&](std::uint16_t groupWord, std::int16_t, OccupancyMap &m) {
            // Other groups pass through the rebuild unchanged.
            if (groupWord != own)
                return;
            for (int w = block.startWeek; w <= block.endWeek; ++w)
                for (int day = block.startDay; day <= block.endDay; ++day) {
                    // Placing ORs the block's bells into every (week, day) of the block. Removing
                    // clears only those bits, so other periods on the same day stay.
                    if (place)
                        m.add(w, day, bells);
                    else
                        m.maskRef(w, day) &= ~bells;
                }
        },
        true);
    // Only placing raises allocations, so a removed block leaves its periods allocated.
    if (place)
        for (int w = block.startWeek; w <= block.endWeek; ++w)
            wa.allocated[w] = std::max(wa.allocated[w], wa.scheduled[w]);
    return storeWeekAllocation(d, c, wa);
}

} // namespace

int placeBlock(ScheduleData &d, std::uint16_t word, const LectureView &block)
{
    return editBlock(d, word, block, true);
}

int removeBlock(ScheduleData &d, std::uint16_t word, const LectureView &block)
{
    return editBlock(d, word, block, false);
}

int copyWeekTimetable(ScheduleData &d, WeekAllocation &wa, int s, int first, int last,
                      WeekCopyOptions options, bool *storeFull)
{
    // Cleared up front so every return leaves a defined answer.
    if (storeFull)
        *storeFull = false;
    const bool ignoreAllocation = options.ignoreAllocation;
    const CodeId e = wa.code;
    // A source week with no scheduled periods has nothing to copy.
    if (!isEvent(d, e) || !inWeeks(d, s) || wa.scheduled[s] == 0)
        return 0;
    first = std::max(first, 1);
    last = std::min(last, weekCap(d));
    // What the event had, put back when the store cannot take the copy.
    const WeekAllocation original = wa;
    // Takes the attempt back and reports the store as full. When the replace step had already
    // stored the cleared weeks, the original allocation is written back before wa is reloaded.
    const auto refuse = [&](bool cleared) {
        // The cleared weeks go back: the store had room for them a moment ago.
        if (cleared) {
            WeekAllocation back = original;
            storeWeekAllocation(d, e, back);
        }
        reloadWeekAllocation(d, e, wa);
        if (storeFull)
            *storeFull = true;
        return 0;
    };
    bool cleared = false;
    if (options.replace) {
        for (int w = first; w <= last; ++w)
            if (w != s)
                clearPlacements(d, wa, w, w);
        // The source week keeps its periods, so the store writes at least one entry.
        if (storeWeekAllocation(d, e, wa) == 0)
            return refuse(false);
        cleared = true;
        // Reloaded so wa matches what the store now holds before copying starts.
        reloadWeekAllocation(d, e, wa);
    }

    // Every cell where one of the event's resources (or the event) is busy.
    auto busy = std::make_unique<OccupancyMap>();
    busy->reset(d);
    WeekAllocation work;
    const LectureIndex index(d);
    buildOccupancy(d, e, *busy, false, work, index);
    MemberList members = collectionOf(d, e);
    dropNoTimetable(d, members);
    // members[0] holds the count; members beyond MaxMembers are ignored.
    for (int i = 1; i <= members[0] && i <= MaxMembers; ++i)
        buildOccupancy(d, members[i], *busy, false, work, index);

    const std::uint16_t own = ownWord(d, e);
    const int days = std::clamp(usedDays(d), 0, dayCap(d));
    const std::uint32_t usedBellMask = bellMask(1, std::clamp(usedBells(d), 0, bellCap(d)));
    // Local count per week, raised as cells are copied, so the allocation test below sees the
    // cells added in this pass.
    std::array<int, WeekTableSize> scheduled{};
    for (int w = 1; w <= MaxWeeks; ++w)
        scheduled[w] = wa.scheduled[w];
    int copied = 0;
    rebuildTimetable(
        d, wa, own,
        [&](std::uint16_t word, std::int16_t, OccupancyMap &m) {
            if (word != own)
                return;
            for (int w = first; w <= last; ++w) {
                // The source week and booked weeks never receive cells.
                if (w == s || wa.booked[w])
                    continue;
                for (int day = 1; day <= days; ++day) {
                    const std::uint32_t source = m.mask(s, day) & usedBellMask;
                    for (int bell = 1; bell <= MaxBells; ++bell) {
                        const std::uint32_t bit = 1u << (bell - 1);
                        // A bell is copied only when it is set in the source week, free in the
                        // busy map and not already set in the target week.
                        if (!(source & bit) || (busy->mask(w, day) & bit) || (m.mask(w, day) & bit))
                            continue;
                        // Example: allocated[w] is 3, scheduled is 2, and source bells 1 and 2 are
                        // free. Bell 1 is copied and the count reaches 3, so bell 2 is skipped.
                        if (!ignoreAllocation && scheduled[w] >= wa.allocated[w])
                            continue;
                        m.add(w, day, bit);
                        ++scheduled[w];
                        ++copied;
                    }
                }
            }
        },
        true);
    for (int w = first; w <= last; ++w)
        if (w != s)
            wa.allocated[w] = std::max(wa.allocated[w], wa.scheduled[w]);
    // Nothing is stored when no cell was copied. When the store is full, the cleared weeks come
    // back too.
    if (copied > 0 && storeWeekAllocation(d, e, wa) == 0)
        return refuse(cleared);
    return copied;
}

bool lockGuard(ScheduleData &d, CodeId e, const std::function<bool(CodeId event)> &askUnlock)
{
    // Invalid codes and events that are not locked let the change go on.
    if (!validCode(d, e) || !(d.codes[e].flags & LockedBit))
        return true;
    // With no question to ask, or a refusal, the event stays locked and the change stops.
    if (!askUnlock || !askUnlock(e))
        return false;
    d.codes[e].flags = static_cast<std::uint16_t>(d.codes[e].flags & ~LockedBit);
    d.modified = true;
    return true;
}

} // namespace quivra
