/*
 * Setters for single fields of a code or of the file header. Most set d.modified only when a value
 * really changes, and return whether the code was valid or whether anything changed. Category
 * changes rebuild each code's flags and settle derived fields. The conflict-source counters pack
 * an occasion count in the high 16 bits and the low 16 bits of a day serial below it.
 */
#include "engine/codeedits.h"

#include "engine/codetable.h"
#include "engine/recount.h"
#include "engine/totals.h"

#include <algorithm>

namespace quivra {

bool setCodeColour(ScheduleData &d, CodeId c, std::int32_t colour)
{
    // Returns true for any valid code even when the colour is unchanged.
    if (!validCode(d, c))
        return false;
    if (d.codes[c].colour != colour) {
        d.codes[c].colour = colour;
        d.modified = true;
    }
    return true;
}

bool setCodeFlags(ScheduleData &d, CodeId c, std::uint16_t flags)
{
    // Unlike the colour setter, an unchanged value returns false.
    if (!validCode(d, c) || d.codes[c].flags == flags)
        return false;
    d.codes[c].flags = flags;
    d.modified = true;
    return true;
}

void setCodesCategory(ScheduleData &d, const std::vector<CodeId> &codes, int category)
{
    if (category < 1 || category > MaxCategories)
        return;
    // The category's flag bit sits at CategoryShift + category - 1; category 1 gives bit
    // CategoryShift.
    const auto bit = static_cast<std::uint16_t>(1u << (CategoryShift + category - 1));
    const bool noTimetable = d.noTimetableMasks[ResourceMasks] & (1u << category);
    bool changed = false;
    for (const CodeId code : codes) {
        if (!validCode(d, code))
            continue;
        std::uint16_t &flags = d.codes[code].flags;
        // Events keep only IsEventBit, the category bit and LockedBit. Resources get the category
        // bit, plus NoTimetableBit when bit `category` of the resource no-timetable mask is set.
        // Every other flag bit is dropped.
        const auto rebuilt =
            d.codes[code].isEvent()
                ? static_cast<std::uint16_t>(IsEventBit | bit | (flags & LockedBit))
                : static_cast<std::uint16_t>(bit | (noTimetable ? NoTimetableBit : 0));
        changed = changed || rebuilt != flags;
        flags = rebuilt;
    }
    // Runs even when no flags changed.
    settleDerivedFields(d);
    if (changed)
        d.modified = true;
}

bool setCodeName(ScheduleData &d, CodeId c, std::string_view name)
{
    if (!validCode(d, c))
        return false;
    // The name is cut to NameLength before comparing, so a longer name whose prefix equals the
    // stored name leaves modified unset.
    const std::string_view kept = name.substr(0, std::min<std::size_t>(name.size(), NameLength));
    if (d.codes[c].name.view() != kept) {
        d.codes[c].name.assign(kept);
        d.modified = true;
    }
    return true;
}

bool setCodePlanned(ScheduleData &d, CodeId c, int planned)
{
    if (!validCode(d, c) || !d.codes[c].isEvent())
        return false;
    CodeRecord &r = d.codes[c];
    // The clamp floor is the larger of allocated and 1, and the ceiling is slotsTotal capped at
    // 0xFFFF, never below the floor. With allocated 12 and slotsTotal 40, planned 5 becomes 12 and
    // planned 100 becomes 40.
    const int low = std::max<int>(r.allocated, 1);
    const int high = std::max(low, std::min<int>(d.coding.slotsTotal, 0xFFFF));
    const auto kept = static_cast<std::uint16_t>(std::clamp(planned, low, high));
    if (r.planned != kept) {
        r.planned = kept;
        d.modified = true;
    }
    return true;
}

bool setResourceCategoryRules(ScheduleData &d, std::uint8_t noTimetable, std::uint8_t noGaps)
{
    // False when both masks already match.
    if (noTimetable == d.noTimetableMasks[ResourceMasks] && noGaps == d.noGapsMasks[ResourceMasks])
        return false;
    d.noTimetableMasks[ResourceMasks] = noTimetable;
    d.noGapsMasks[ResourceMasks] = noGaps;
    recount(d); // carries the category bits into every resource's NoTimetable flag
    d.modified = true;
    return true;
}

bool setCategoryLists(ScheduleData &d, std::string_view events, std::string_view resources,
                      std::string_view bookingKinds)
{
    // Any list longer than ListLength rejects all three without change; identical lists return
    // true with nothing marked modified.
    for (const std::string_view list : {events, resources, bookingKinds})
        if (list.size() > static_cast<std::size_t>(ListLength))
            return false;
    if (d.eventCategories.view() == events && d.resourceCategories.view() == resources &&
        d.bookingKinds.view() == bookingKinds)
        return true;
    d.eventCategories.clear();
    d.eventCategories.assign(events);
    d.resourceCategories.clear();
    d.resourceCategories.assign(resources);
    d.bookingKinds.clear();
    d.bookingKinds.assign(bookingKinds);
    d.modified = true;
    return true;
}

void setBookingDefaults(ScheduleData &d, int eventKind, int resourceKind, bool occupied)
{
    setDefaultBookingKind(d, BookingOwner::Events, eventKind);
    setDefaultBookingKind(d, BookingOwner::Resources, resourceKind);
    FileHeaderState &h = d.header;
    if ((h.bookingsCountAsOccupied != 0) != occupied) {
        h.bookingsCountAsOccupied = occupied ? 1 : 0;
        d.modified = true;
    }
}

void setDefaultBookingKind(ScheduleData &d, BookingOwner owner, int kind)
{
    std::uint16_t &current = owner == BookingOwner::Events ? d.header.defaultEventBookingKind
                                                           : d.header.defaultResourceBookingKind;
    // Kinds are held to 1..3: 0 becomes 1, and 7 becomes 3.
    const auto clamped = static_cast<std::uint16_t>(std::clamp(kind, 1, 3));
    if (current != clamped) {
        current = clamped;
        d.modified = true;
    }
}

void noteConflictSource(ScheduleData &d, int k, std::int32_t today)
{
    if (k < 0 || k >= static_cast<int>(d.header.conflictSourceCounters.size()))
        return;
    auto &counter = d.header.conflictSourceCounters[static_cast<std::size_t>(k)];
    // The occasion count is incremented and capped at 0x7fff; the low half takes the low 16 bits
    // of `today`. A counter holding count 3 becomes count 4.
    const std::uint32_t occasions =
        std::min<std::uint32_t>((static_cast<std::uint32_t>(counter) >> 16) + 1, 0x7fff);
    counter =
        static_cast<std::int32_t>((occasions << 16) | (static_cast<std::uint32_t>(today) & 0xffff));
    d.modified = true;
}

int conflictSourceCount(const ScheduleData &d, int k)
{
    // Only k from 1 is read, and k 0 or out of range gives 0.
    if (k < 1 || k >= static_cast<int>(d.header.conflictSourceCounters.size()))
        return 0;
    const auto counter = d.header.conflictSourceCounters[static_cast<std::size_t>(k)];
    return static_cast<int>((static_cast<std::uint32_t>(counter) >> 16) & 0x7fff);
}

void resetConflictSources(ScheduleData &d)
{
    for (auto &counter : d.header.conflictSourceCounters) {
        // Marks modified only when some counter was non-zero.
        if (counter != 0)
            d.modified = true;
        counter = 0;
    }
}

int eraseAllComments(ScheduleData &d)
{
    // Returns how many comments were erased, so 0 means nothing changed.
    const int n = static_cast<int>(d.comments.size());
    d.comments.clear();
    if (n > 0)
        d.modified = true;
    return n;
}

int eraseAllMemos(ScheduleData &d)
{
    const int n = static_cast<int>(d.memos.size());
    d.memos.clear();
    if (n > 0)
        d.modified = true;
    return n;
}

bool setRoomsCategory(ScheduleData &d, int category)
{
    // False for a category outside 1..MaxCategories or the one already set.
    if (category < 1 || category > MaxCategories || category == d.roomsCategory)
        return false;
    d.roomsCategory = category;
    d.modified = true;
    return true;
}

} // namespace quivra
