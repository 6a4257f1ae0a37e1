/*
 * Keeps the manual room store, a flat word array of (slot, event, room) triples after a count of
 * words in use, and answers room questions against week timetables. Triple k (1-based) lies at
 * words 3(k-1)+1 to 3(k-1)+3; bulk edits rebuild the store with writeTriples, while single edits
 * patch words in place or append. Several commands delete a triple by zeroing its slot word, which
 * makes it void, and then call normaliseManualRooms, which drops void triples and applies the
 * one-per-(slot, event) and one-event-per-room-and-slot rules again. Availability combines each
 * room's own week timetable, built lazily by WeekCache for one week at a time, with the rooms that
 * earlier triples already claim. Commands that ask or tell the user do so only through
 * ManualRoomDialogue.
 */
#include "engine/manualrooms.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/conflicts.h"
#include "engine/lecturestore.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace quivra {

namespace {

// Cap on distinct (event, room) pairs counted by imitateRooms; once it is reached, only pairs
// already counted keep gaining uses.
constexpr int MaxCombinations = 2730;

int wordsInUse(const ScheduleData &d)
{
    // The stored count is clamped to 0..32763 and rounded down to whole triples, so a stray tail
    // is ignored: a count of 10 gives 9 words, three triples, and word 10 is never read.
    const int words = std::clamp<int>(d.manualRooms[0], 0, ManualRoomWordLimit);
    return words - words % 3;
}

std::vector<ManualTriple> readTriples(const ScheduleData &d)
{
    std::vector<ManualTriple> out;
    const int words = wordsInUse(d);
    out.reserve(static_cast<std::size_t>(words / 3));
    // The bound i + 2 <= words keeps the last triple inside the clamped count.
    for (int i = 1; i + 2 <= words; i += 3)
        out.push_back({d.manualRooms[i], d.manualRooms[i + 1], d.manualRooms[i + 2]});
    return out;
}

// Replaces the store by `triples` (at most the capacity) and clears the tail.
void writeTriples(ScheduleData &d, const std::vector<ManualTriple> &triples)
{
    // Triples beyond the capacity are silently cut off.
    const int n = std::min<int>(static_cast<int>(triples.size()), ManualRoomCapacity);
    // Every word after the count is zeroed first, so nothing of a longer old list stays behind the
    // new one.
    std::fill(d.manualRooms.begin() + 1, d.manualRooms.end(), 0);
    for (int k = 0; k < n; ++k) {
        d.manualRooms[3 * k + 1] = triples[k].slot;
        d.manualRooms[3 * k + 2] = triples[k].event;
        d.manualRooms[3 * k + 3] = triples[k].room;
    }
    d.manualRooms[0] = static_cast<std::uint16_t>(3 * n);
}

bool appendTriple(ScheduleData &d, const ManualTriple &t)
{
    const int words = wordsInUse(d);
    // Full when three more words would pass 32763; with 32763 words in use (10921 triples) nothing
    // more fits.
    if (words + 3 > ManualRoomWordLimit)
        return false;
    // The new triple goes directly after the last word in use, which wordsInUse has already
    // rounded to a whole triple.
    d.manualRooms[words + 1] = t.slot;
    d.manualRooms[words + 2] = t.event;
    d.manualRooms[words + 3] = t.room;
    d.manualRooms[0] = static_cast<std::uint16_t>(words + 3);
    return true;
}

bool validSlot(std::uint16_t slot)
{
    const int day = manualDay(slot), bell = manualBell(slot);
    // Week 0 is excluded and 8 bits cap it at 255; day 0 is excluded out of the 3-bit range 0..7;
    // a 5-bit bell can reach 31, which lies past MaxBells and so is invalid.
    return manualWeek(slot) >= 1 && day >= 1 && day <= MaxDays && bell >= 1 && bell <= MaxBells;
}

// A void triple carries no data: its slot is not a cell or its event is gone.
bool isVoid(const ScheduleData &d, const ManualTriple &t)
{
    // validCode is tested before codes[t.event] is read, so an event number out of range never
    // indexes the code table.
    return !validSlot(t.slot) || !validCode(d, t.event) || !d.codes[t.event].isEvent();
}

bool isRoom(const ScheduleData &d, int r)
{
    return isResourceCode(d, static_cast<CodeId>(r)) &&
           categoryOf(d, static_cast<CodeId>(r)) == d.roomsCategory;
}

bool isTimetabledResource(const ScheduleData &d, int r)
{
    // A resource flagged NoTimetableBit has no timetable of its own, so overlap checks skip it.
    return isResourceCode(d, static_cast<CodeId>(r)) && !(d.codes[r].flags & NoTimetableBit);
}

std::uint32_t slotEventKey(std::uint16_t slot, CodeId event)
{
    // Slot in the high 16 bits and a code in the low 16: slot 0x0123 with code 5 gives 0x01230005.
    // normaliseManualRooms also packs (slot, room) this way, but into a separate set.
    return static_cast<std::uint32_t>(slot) << 16 | event;
}

// Week timetables of one week, built on first use. Callers walk triples week by week and call
// setWeek() as the week changes, so only one week is held at a time.
class WeekCache
{
public:
    explicit WeekCache(const ScheduleData &d) : m_d(d) {}
    // Changing the week drops every cached table, so a reference returned by of() for the old week
    // is no longer valid.
    void setWeek(int w)
    {
        if (w != m_week) {
            m_week = w;
            m_tables.clear();
        }
    }
    // Call setWeek first: before any setWeek the cache builds tables for week 0.
    const WeekTimetable &of(int c)
    {
        auto it = m_tables.find(c);
        if (it == m_tables.end()) {
            // The empty table is inserted before weekTimetableOf fills it; references into an
            // unordered_map stay valid when later inserts rehash.
            it = m_tables.emplace(c, WeekTimetable{}).first;
            weekTimetableOf(m_d, static_cast<CodeId>(c), m_week, it->second);
        }
        return it->second;
    }

private:
    const ScheduleData &m_d;
    int m_week = 0;
    std::unordered_map<int, WeekTimetable> m_tables;
};

// The event placed (a period, not a booking) in cell (day, bell) of a timetable; 0 when none.
CodeId eventInCell(const ScheduleData &d, const WeekTimetable &t, int day, int bell)
{
    const CellWord cell = t.cell(day, bell);
    // Empty cells, bookings and cells without the event bit all count as no event here.
    if (cell == 0 || isBookingCell(cell) || !(cell & CellEventBit))
        return 0;
    return cellCode(d, cell);
}

// The room's own timetable is free at the cell and no triple of another event holds it there.
bool roomFree(const ScheduleData &d, WeekCache &cache, int e, int r, int w, int day, int bell)
{
    // This may switch the cache's week; callers that still hold a reference from of() pass the
    // same week, so nothing is cleared under them.
    cache.setWeek(w);
    if (cache.of(r).cell(day, bell) != 0)
        return false;
    // Only the first triple naming this room at the slot counts; the event itself holding it still
    // counts as free, so asking again for a room the event already has succeeds.
    const CodeId holder = roomOfSlot(d, w, day, bell, r);
    return holder == 0 || holder == e;
}

// Positions 0.. of the triples ordered by week (store order within a week).
std::vector<int> orderByWeek(const std::vector<ManualTriple> &triples)
{
    std::vector<int> order(triples.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = static_cast<int>(k);
    // The stable sort keeps store order within a week, so one pass with WeekCache builds each
    // week's tables only once.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return manualWeek(triples[a].slot) < manualWeek(triples[b].slot);
    });
    return order;
}

int lastTimetableWeek(const ScheduleData &d)
{
    int last = 1;
    for (int i = 1; i <= d.lectureCount; ++i) {
        const LectureView v = unpackLecture(d, i);
        // Only lectures with a start day and a non-zero word count; with none the result stays 1.
        if (v.startDay != 0 && v.word != 0)
            last = std::max<int>(last, v.endWeek);
    }
    return last;
}

std::vector<CodeId> roomsInOrder(const ScheduleData &d)
{
    std::vector<CodeId> rooms;
    // resourcesOf order is kept, so rooms come back in that order.
    for (const CodeId r : resourcesOf(d))
        if (isRoom(d, r))
            rooms.push_back(r);
    return rooms;
}

} // namespace

int manualTripleCount(const ScheduleData &d)
{
    return wordsInUse(d) / 3;
}

ManualTriple manualTriple(const ScheduleData &d, int k)
{
    // An out-of-range k gives the all-zero triple, whose slot is void.
    if (k < 1 || k > manualTripleCount(d))
        return {};
    // Triple k starts at word 3(k-1)+1: triple 2 is words 4, 5 and 6.
    const int i = 3 * (k - 1) + 1;
    return {d.manualRooms[i], d.manualRooms[i + 1], d.manualRooms[i + 2]};
}

std::uint8_t includedEventCategories(const ScheduleData &d)
{
    // Categories 1..7 map to bits 0..6; a stored 0 in those bits reads as all seven.
    const int mask = d.manualRoomSettings[0] & 0x7F;
    return static_cast<std::uint8_t>(mask == 0 ? 0x7F : mask);
}

void setIncludedEventCategories(ScheduleData &d, std::uint8_t mask)
{
    mask &= 0x7F;
    // An empty mask is stored as 255, whose low seven bits read back as all categories, so
    // clearing every category and including every category look the same afterwards.
    d.manualRoomSettings[0] = mask == 0 ? 255 : mask;
    d.modified = true;
}

WeekSpan includedWeeks(const ScheduleData &d)
{
    const int used = calendarWeeks(d);
    WeekSpan span;
    // First week is setting 4, last week setting 7; each is clamped to the weeks in use. With 40
    // weeks in use: a stored first of 0 reads as 1, a stored last of 50 as 40, and a last of 3
    // with first 5 reads as 5.
    span.first = std::clamp<int>(d.manualRoomSettings[4], 1, used);
    // 0 is what a new data set holds: all weeks in use.
    const int last = d.manualRoomSettings[7] == 0 ? used : d.manualRoomSettings[7];
    span.last = std::clamp(last, span.first, used);
    return span;
}

void setIncludedWeeks(ScheduleData &d, int first, int last)
{
    const int used = calendarWeeks(d);
    first = std::clamp(first, 1, used);
    last = std::clamp(last, first, used);
    // After clamping both values fit the byte settings, since weeks never pass 255.
    d.manualRoomSettings[4] = static_cast<std::uint8_t>(first);
    d.manualRoomSettings[7] = static_cast<std::uint8_t>(last);
    d.modified = true;
}

int findTriple(const ScheduleData &d, int week, int day, int bell, int skip, int room, int event)
{
    const std::uint16_t slot = manualSlot(week, day, bell);
    const int n = manualTripleCount(d);
    // Passing the previous result as `skip` continues the search after it, which walks every match
    // in turn; a negative skip starts at 1.
    for (int k = std::max(skip + 1, 1); k <= n; ++k) {
        const int i = 3 * (k - 1) + 1;
        // With week 0 the whole slot test is skipped, so day and bell are ignored as well;
        // otherwise the full slot word must match.
        if (week != 0 && d.manualRooms[i] != slot)
            continue;
        if (room != 0 && d.manualRooms[i + 2] != room)
            continue;
        if (event != 0 && d.manualRooms[i + 1] != event)
            continue;
        return k;
    }
    return 0;
}

CodeId roomOfSlot(const ScheduleData &d, int week, int day, int bell, int room)
{
    // Out-of-range cells and room 0 give 0 without a search, since findTriple would treat room 0
    // as any room.
    if (room == 0 || week < 1 || week > MaxWeeks || day < 1 || day > MaxDays || bell < 1 ||
        bell > MaxBells)
        return 0;
    const int k = findTriple(d, week, day, bell, 0, room, 0);
    return k == 0 ? 0 : manualTriple(d, k).event;
}

bool hasRoomResource(const ScheduleData &d, int event)
{
    const MemberList members = collectionOf(d, static_cast<CodeId>(event));
    return countInCategory(d, d.roomsCategory, members) > 0;
}

ManualRoomUsage manualRoomUsage(const ScheduleData &d)
{
    ManualRoomUsage usage;
    // Indexed by code number, so entry 0 and codes that name no room stay 0.
    usage.perRoom.assign(static_cast<std::size_t>(d.codeCount) + 1, 0);
    for (const ManualTriple &t : readTriples(d)) {
        // Void triples are counted too, as empty or assigned; a room that is not a valid code
        // counts as assigned but in no perRoom entry.
        if (t.room == 0) {
            ++usage.empty;
            continue;
        }
        ++usage.assigned;
        if (validCode(d, t.room))
            ++usage.perRoom[t.room];
    }
    return usage;
}

int normaliseManualRooms(ScheduleData &d, int w1, int w2, int roomFilter)
{
    std::vector<ManualTriple> triples = readTriples(d);
    const std::uint8_t categories = includedEventCategories(d);
    // Scope is the week range and, with a filter, that room; triples outside it are kept untouched
    // and also claim no room, so they never take a room from a triple in scope.
    const auto inScope = [&](const ManualTriple &t) {
        const int w = manualWeek(t.slot);
        return w >= w1 && w <= w2 && (roomFilter == 0 || t.room == roomFilter);
    };
    // -1 means not yet asked, so each event's collection is looked up at most once.
    std::vector<std::int8_t> roomResource(static_cast<std::size_t>(d.codeCount) + 1, -1);
    const auto eventHasRoom = [&](CodeId e) {
        if (roomResource[e] < 0)
            roomResource[e] = hasRoomResource(d, e) ? 1 : 0;
        return roomResource[e] == 1;
    };

    bool changed = false;
    std::vector<bool> drop(triples.size(), false);
    std::unordered_set<std::uint32_t> roomTaken;         // (slot, room)
    std::unordered_map<std::uint32_t, std::size_t> seen; // (slot, event) -> surviving triple
    for (std::size_t k = 0; k < triples.size(); ++k) {
        ManualTriple &t = triples[k];
        // Void triples are dropped even outside the scope.
        if (isVoid(d, t)) {
            drop[k] = true;
            continue;
        }
        if (!inScope(t))
            continue;
        if (eventHasRoom(t.event)) {
            drop[k] = true;
            continue;
        }
        if (roomFilter == 0) {
            const int category = categoryOf(d, t.event);
            // Category 0 always passes; category c passes when bit c-1 of the included mask is
            // set.
            if (category >= 1 && !(categories & (1 << (category - 1)))) {
                drop[k] = true;
                continue;
            }
        }
        // A room that is no longer a resource code is cleared, so the triple waits again.
        if (t.room != 0 && !isResourceCode(d, t.room)) {
            t.room = 0;
            changed = true;
        }
        // A room holds one event per slot: the earlier triple keeps it.
        if (t.room != 0 && roomTaken.count(slotEventKey(t.slot, t.room))) {
            t.room = 0;
            changed = true;
        }
        // One triple per slot and event; the one that holds a room survives.
        const auto [it, fresh] = seen.emplace(slotEventKey(t.slot, t.event), k);
        if (!fresh) {
            // A replaced survivor had room 0, so it left no entry in roomTaken to undo.
            if (triples[it->second].room == 0 && t.room != 0) {
                drop[it->second] = true;
                it->second = k;
            } else {
                drop[k] = true;
                continue;
            }
        }
        if (t.room != 0)
            roomTaken.insert(slotEventKey(t.slot, t.room));
    }

    std::vector<ManualTriple> kept;
    kept.reserve(triples.size());
    int keptInScope = 0;
    for (std::size_t k = 0; k < triples.size(); ++k) {
        if (drop[k]) {
            changed = true;
            continue;
        }
        kept.push_back(triples[k]);
        if (inScope(triples[k]))
            ++keptInScope;
    }
    // The store is rewritten only when something changed; kept triples keep their order.
    if (changed) {
        writeTriples(d, kept);
        d.modified = true;
    }
    // Counts surviving triples in scope, void ones excluded.
    return keptInScope;
}

int countOutsideWeeks(const ScheduleData &d, int w1, int w2)
{
    int n = 0;
    for (const ManualTriple &t : readTriples(d)) {
        const int w = manualWeek(t.slot);
        // Void triples count as well, since only the week is tested.
        n += w < w1 || w > w2 ? 1 : 0;
    }
    return n;
}

int dropOutsideWeeks(ScheduleData &d, int w1, int w2)
{
    std::vector<ManualTriple> triples = readTriples(d);
    const auto before = triples.size();
    std::erase_if(triples, [&](const ManualTriple &t) {
        const int w = manualWeek(t.slot);
        return w < w1 || w > w2;
    });
    const int dropped = static_cast<int>(before - triples.size());
    if (dropped > 0) {
        writeTriples(d, triples);
        d.modified = true;
    }
    return dropped;
}

SlotListResult buildSlotList(ScheduleData &d, int w1, int w2, int firstEvent, int lastEvent)
{
    const int used = calendarWeeks(d);
    w1 = std::clamp(w1, 1, used);
    // w2 is clamped against w1, so a reversed range shrinks to the single week w1.
    w2 = std::clamp(w2, w1, used);
    // Normalising first makes `existing` reflect the store rules, so a slot that already has a
    // triple is not added again.
    normaliseManualRooms(d, w1, w2, 0);

    std::unordered_set<std::uint32_t> existing;
    for (const ManualTriple &t : readTriples(d))
        existing.insert(slotEventKey(t.slot, t.event));

    SlotListResult result;
    const std::uint8_t categories = includedEventCategories(d);
    // eventList[0] holds the count of listed events; lastEvent 0 means up to that count.
    const int count = std::min<int>(d.eventList[0], MaxCodes);
    const int first = std::max(firstEvent, 1);
    const int last = lastEvent == 0 ? count : std::min(lastEvent, count);
    WeekAllocation wa;
    for (int p = first; p <= last; ++p) {
        const CodeId e = d.eventList[p];
        // Skipped: non-events, events without periods, events without a collection or with an
        // empty one, and events whose room is already a resource.
        if (!isEventCode(d, e) || d.codes[e].scheduled == 0 || d.codes[e].collectionPos == 0 ||
            collectionOf(d, e)[0] == 0 || hasRoomResource(d, e))
            continue;
        const int category = categoryOf(d, e);
        if (category >= 1 && !(categories & (1 << (category - 1))))
            continue;
        loadWeekAllocation(d, e, wa);
        for (const LectureView &v : wa.timetable) {
            if (isBookingWord(v.word) || !validTimetableLecture(d, v))
                continue;
            // Weeks are the lecture's span cut to w1..w2: a lecture of weeks 3..10 on day 2, bells
            // 3..4, with w1 5 and w2 8 gives 4 weeks × 2 bells = 8 slots.
            for (int w = std::max<int>(v.startWeek, w1); w <= std::min<int>(v.endWeek, w2); ++w)
                for (int day = v.startDay; day <= v.endDay; ++day)
                    for (int bell = v.startBell; bell <= v.endBell; ++bell) {
                        const std::uint16_t slot = manualSlot(w, day, bell);
                        // The key is recorded before the append, so a slot that overlapping
                        // lectures cover twice is added or counted missing only once.
                        if (!existing.insert(slotEventKey(slot, e)).second)
                            continue;
                        if (appendTriple(d, {slot, e, 0})) {
                            ++result.added;
                            d.modified = true;
                        } else {
                            // Once the store is full every further new slot counts as missing; the
                            // loop still runs to the end, so `missing` is the whole shortfall.
                            ++result.missing;
                        }
                    }
        }
    }
    result.used = manualTripleCount(d);
    return result;
}

void sortTriples(ScheduleData &d, TripleKey key)
{
    std::vector<ManualTriple> triples = readTriples(d);
    // Only the chosen word is compared; the return after the switch is reached only by a value
    // outside the three keys.
    const auto word = [key](const ManualTriple &t) {
        switch (key) {
        case TripleKey::Slot:
            return t.slot;
        case TripleKey::Event:
            return t.event;
        case TripleKey::Room:
            return t.room;
        }
        return t.slot;
    };
    // Equal keys keep their store order, so sorting by room after sorting by slot gives
    // room-then-slot order.
    std::stable_sort(
        triples.begin(), triples.end(),
        [&](const ManualTriple &a, const ManualTriple &b) { return word(a) < word(b); });
    writeTriples(d, triples);
}

std::vector<CodeId> availableRoomsForBlock(const ScheduleData &d, int e, int w, int day,
                                           int firstBell, int lastBell)
{
    std::vector<CodeId> out;
    // Invalid input gives an empty list, not an error.
    if (!isEventCode(d, static_cast<CodeId>(e)) || w < 1 || w > MaxWeeks || day < 1 ||
        day > MaxDays || firstBell < 1 || lastBell > MaxBells || firstBell > lastBell)
        return out;
    // One cache for every room: all share the week, so each room's table is built once.
    WeekCache cache(d);
    for (CodeId r : roomsInOrder(d)) {
        bool free = true;
        // A room must be free at every bell of the block; the loop stops at the first busy bell.
        for (int bell = firstBell; bell <= lastBell && free; ++bell)
            free = roomFree(d, cache, e, r, w, day, bell);
        if (free)
            out.push_back(r);
    }
    return out;
}

std::vector<CodeId> availableRooms(const ScheduleData &d, int e, int w, int day, int bell)
{
    return availableRoomsForBlock(d, e, w, day, bell, bell);
}

std::vector<CodeId> roomsThatCanJoin(const ScheduleData &d, int e, int from)
{
    std::vector<CodeId> out;
    if (!isEventCode(d, static_cast<CodeId>(e)))
        return out;
    OccupancyMap eventMap, roomMap;
    // The first canJoin call gets 3 and every later one 1, with eventMap and roomMap kept between
    // calls.
    int rebuild = 3;
    for (CodeId r : roomsInOrder(d)) {
        if (canJoin(d, static_cast<CodeId>(e), r, true, std::max(from, 1), rebuild, eventMap,
                    roomMap))
            out.push_back(r);
        rebuild = 1;
    }
    return out;
}

AssignOutcome assignRoom(ScheduleData &d, int e, int w, int day, int bell, int room)
{
    // Checks run in outcome order: Invalid, then NotPlaced, Unchanged, NotAvailable and Full.
    if (!isEventCode(d, static_cast<CodeId>(e)) || !isRoom(d, room) || w < 1 || w > MaxWeeks ||
        day < 1 || day > MaxDays || bell < 1 || bell > MaxBells || hasRoomResource(d, e))
        return AssignOutcome::Invalid;
    WeekCache cache(d);
    cache.setWeek(w);
    // The event must be placed (as a period, not a booking) in that very cell of its own week
    // timetable.
    if (eventInCell(d, cache.of(e), day, bell) != e)
        return AssignOutcome::NotPlaced;
    const int k = findTriple(d, w, day, bell, 0, 0, e);
    // The existing triple for this slot and event decides Unchanged before availability, so
    // confirming a room the event already holds never reports NotAvailable.
    if (k != 0 && manualTriple(d, k).room == room)
        return AssignOutcome::Unchanged;
    if (!roomFree(d, cache, e, room, w, day, bell))
        return AssignOutcome::NotAvailable;
    if (k != 0) {
        // An existing triple is changed in place at its room word; only a missing triple is
        // appended.
        d.manualRooms[3 * (k - 1) + 3] = static_cast<std::uint16_t>(room);
    } else if (!appendTriple(d, {manualSlot(w, day, bell), static_cast<CodeId>(e),
                                 static_cast<CodeId>(room)})) {
        return AssignOutcome::Full;
    }
    d.modified = true;
    return AssignOutcome::Assigned;
}

int clearRooms(ScheduleData &d, int week, int day, int bell, int event)
{
    int cleared = 0;
    const int n = manualTripleCount(d);
    for (int k = 1; k <= n; ++k) {
        const int i = 3 * (k - 1) + 1;
        const std::uint16_t slot = d.manualRooms[i];
        // Each of week, day, bell and event is a wildcard when 0; all four 0 clears every room.
        if ((week != 0 && manualWeek(slot) != week) || (day != 0 && manualDay(slot) != day) ||
            (bell != 0 && manualBell(slot) != bell) ||
            (event != 0 && d.manualRooms[i + 1] != event))
            continue;
        if (d.manualRooms[i + 2] != 0) {
            d.manualRooms[i + 2] = 0;
            ++cleared;
        }
    }
    if (cleared > 0)
        d.modified = true;
    // Normalisation runs even when nothing was cleared; it may drop duplicates that are now both
    // roomless, so the store can shrink by more than the return value shows.
    normaliseManualRooms(d, 1, MaxWeeks, 0);
    return cleared;
}

int copyRoomToWeeks(ScheduleData &d, int e, int source, int first, int last, bool overwrite)
{
    if (!isEventCode(d, static_cast<CodeId>(e)))
        return 0;
    // Only the week range is clamped; `source` is used as given, and a source of 0 matches no slot
    // that validSlot accepts.
    first = std::max(first, 1);
    last = std::min(last, MaxWeeks);
    std::vector<ManualTriple> sources;
    // Sources are read before any change, so triples appended below never become sources
    // themselves.
    for (const ManualTriple &t : readTriples(d))
        if (t.event == e && t.room != 0 && manualWeek(t.slot) == source && validSlot(t.slot))
            sources.push_back(t);

    int changed = 0;
    WeekCache cache(d);
    for (int w = first; w <= last; ++w) {
        if (w == source)
            continue;
        // Set once per week; roomFree below asks for the same week, so the table returned by
        // cache.of(e) stays valid.
        cache.setWeek(w);
        for (const ManualTriple &s : sources) {
            const int day = manualDay(s.slot), bell = manualBell(s.slot);
            // Only where the event is placed and the room is free for it.
            if (eventInCell(d, cache.of(e), day, bell) != e ||
                !roomFree(d, cache, e, s.room, w, day, bell))
                continue;
            const int k = findTriple(d, w, day, bell, 0, 0, e);
            if (k != 0) {
                const int at = 3 * (k - 1) + 3;
                // Without `overwrite` an existing triple keeps its room, even when it is 0.
                if (overwrite && d.manualRooms[at] != s.room) {
                    d.manualRooms[at] = s.room;
                    ++changed;
                }
            } else if (appendTriple(d, {manualSlot(w, day, bell), s.event, s.room})) {
                ++changed;
            }
        }
    }
    if (changed > 0)
        d.modified = true;
    return changed;
}

int validityCleanup(ScheduleData &d, int w1, int w2)
{
    const std::vector<ManualTriple> triples = readTriples(d);
    int dropped = 0;
    WeekCache cache(d);
    // `triples` is a snapshot, so k (0-based) points at the same triple in the store: its slot
    // word is 3k+1.
    for (int k : orderByWeek(triples)) {
        const ManualTriple &t = triples[k];
        const int w = manualWeek(t.slot);
        if (w < w1 || w > w2 || isVoid(d, t))
            continue;
        cache.setWeek(w);
        const int day = manualDay(t.slot), bell = manualBell(t.slot);
        // Stale when the event has no periods, is not placed in that cell, or the room's own
        // timetable has something in that cell.
        const bool stale = d.codes[t.event].scheduled == 0 ||
                           eventInCell(d, cache.of(t.event), day, bell) != t.event ||
                           (t.room != 0 && cache.of(t.room).cell(day, bell) != 0);
        if (stale) {
            d.manualRooms[3 * k + 1] = 0; // void; the normalisation below drops it
            ++dropped;
        }
    }
    if (dropped > 0)
        d.modified = true;
    // Normalisation drops the voided triples, whatever their week, along with any other void
    // triple.
    normaliseManualRooms(d, w1, w2, 0);
    return dropped;
}

int manualRoomOverlaps(ScheduleData &d, int w1, int w2, bool remove)
{
    const std::vector<ManualTriple> triples = readTriples(d);
    int overlaps = 0;
    WeekCache cache(d);
    for (int k : orderByWeek(triples)) {
        const ManualTriple &t = triples[k];
        const int w = manualWeek(t.slot);
        if (w < w1 || w > w2 || isVoid(d, t))
            continue;
        cache.setWeek(w);
        const int day = manualDay(t.slot), bell = manualBell(t.slot);
        bool overlap = false;
        const MemberList members = collectionOf(d, t.event);
        // members[0] holds the member count; the scan stops at the first overlap found.
        for (int m = 1; m <= members[0] && !overlap; ++m) {
            if (!isTimetabledResource(d, members[m]))
                continue;
            const CodeId other = eventInCell(d, cache.of(members[m]), day, bell);
            overlap = other != 0 && other != t.event;
        }
        if (!overlap && t.room != 0)
            overlap =
                roomOfSlot(d, w, day, bell, t.room) != eventInCell(d, cache.of(t.event), day, bell);
        if (!overlap)
            continue;
        ++overlaps;
        if (remove)
            d.manualRooms[3 * k + 1] = 0;
    }
    if (remove && overlaps > 0) {
        d.modified = true;
        normaliseManualRooms(d, w1, w2, 0);
    }
    return overlaps;
}

CompactResult compactManualRooms(ScheduleData &d, ManualRoomDialogue &dialogue)
{
    CompactResult result;
    const int lastWeek = lastTimetableWeek(d);
    // The week range runs to the last week any lecture reaches, so every triple of a scheduled
    // week is normalised.
    normaliseManualRooms(d, 1, lastWeek, 0);
    const ManualRoomUsage before = manualRoomUsage(d);
    result.assignedBefore = result.assignedAfter = before.assigned;
    result.emptyBefore = result.emptyAfter = before.empty;
    if (!dialogue.confirmCompact(before.assigned, before.empty, ManualRoomCapacity)) {
        result.cancelled = true;
        return result;
    }
    // The store is put in event order; `single` below is ordered by event too, so events are
    // offered in event number order.
    sortTriples(d, TripleKey::Event);

    // Events all of whose triples name one room, in event order.
    std::map<CodeId, std::pair<CodeId, int>> single; // event -> (room or 0 when mixed, triples)
    for (const ManualTriple &t : readTriples(d)) {
        auto it = single.emplace(t.event, std::pair<CodeId, int>{t.room, 0}).first;
        // Any triple with another room, or with room 0, turns the entry to 0: rooms 12, 12, 0 end
        // at 0 and the event is not offered.
        if (it->second.first != t.room)
            it->second.first = 0;
        ++it->second.second;
    }

    bool all = false;
    for (const auto &[e, roomAndCount] : single) {
        const auto [room, triples] = roomAndCount;
        if (room == 0 || !isEventCode(d, e) || !isRoom(d, room))
            continue;
        if (!all) {
            const ManualRoomDialogue::Answer a = dialogue.askAddRoom(e, room, triples);
            if (a == ManualRoomDialogue::Answer::Cancel) {
                result.cancelled = true;
                break;
            }
            if (a == ManualRoomDialogue::Answer::No)
                continue;
            // After All no further questions are asked; Cancel stops the loop, but events already
            // handled keep their new resource and their removed triples, and the summary still
            // runs.
            all = a == ManualRoomDialogue::Answer::All;
        }
        // The room becomes a resource only when it fits and conflicts nowhere; the triples go
        // only when it did.
        MemberList members = collectionOf(d, e);
        // A collection of 240 members is full.
        if (members[0] >= MaxMembers || !canJoin(d, e, room, true, 1))
            continue;
        members[++members[0]] = room;
        if (setCollection(d, e, members) == 0)
            continue;
        // The event's triples are voided by zeroing their slot words, so the normalisation below
        // drops them.
        for (int k = 1; k <= manualTripleCount(d); ++k)
            if (d.manualRooms[3 * (k - 1) + 2] == e)
                d.manualRooms[3 * (k - 1) + 1] = 0;
        result.eventsRemoved.push_back(e);
    }
    if (!result.eventsRemoved.empty())
        d.modified = true;
    normaliseManualRooms(d, 1, lastWeek, 0);
    const ManualRoomUsage after = manualRoomUsage(d);
    result.assignedAfter = after.assigned;
    result.emptyAfter = after.empty;
    dialogue.inform(compactSummaryText(d, result));
    return result;
}

ImitateResult imitateRooms(ScheduleData &d, ManualRoomDialogue &dialogue)
{
    ImitateResult result;
    const std::vector<ManualTriple> triples = readTriples(d);
    std::map<std::pair<CodeId, CodeId>, int> uses;
    std::map<CodeId, int> waiting;
    for (const ManualTriple &t : triples) {
        if (isVoid(d, t))
            continue;
        if (t.room == 0) {
            ++waiting[t.event];
            ++result.waitingBefore;
        } else if (uses.size() < MaxCombinations || uses.count({t.event, t.room})) {
            ++uses[{t.event, t.room}];
        }
    }
    std::vector<RoomCombination> combinations;
    for (const auto &[key, n] : uses)
        combinations.push_back({key.first, key.second, n, waiting[key.first], false});
    std::stable_sort(combinations.begin(), combinations.end(),
                     [](const RoomCombination &a, const RoomCombination &b) {
                         // Within an event the most-used room comes first, and the assignment loop
                         // below takes the first accepted room that is free, so the most-used room
                         // is tried first.
                         return a.event != b.event ? a.event < b.event : a.uses > b.uses;
                     });
    result.combinations = static_cast<int>(combinations.size());
    if (combinations.empty()) {
        dialogue.inform("No event and room combinations found. Assign some events to some rooms "
                        "and select \"Imitate\" again.");
        return result;
    }
    if (!dialogue.chooseCombinations(combinations, result.waitingBefore)) {
        result.cancelled = true;
        return result;
    }

    WeekCache cache(d);
    // Rooms are checked against the live store, so a room given to one waiting triple is no longer
    // free for another event at the same slot later in this loop.
    for (int k : orderByWeek(triples)) {
        const ManualTriple &t = triples[k];
        if (t.room != 0 || isVoid(d, t))
            continue;
        const int w = manualWeek(t.slot), day = manualDay(t.slot), bell = manualBell(t.slot);
        for (const RoomCombination &c : combinations) {
            if (c.event != t.event || !c.accepted || !isRoom(d, c.room) ||
                !roomFree(d, cache, t.event, c.room, w, day, bell))
                continue;
            // 3k+3 is the room word of the 0-based snapshot triple k.
            d.manualRooms[3 * k + 3] = c.room;
            ++result.assigned;
            break;
        }
    }
    if (result.assigned > 0) {
        d.modified = true;
        dialogue.inform(std::to_string(result.assigned) + " of the remaining " +
                        std::to_string(result.waitingBefore) + " slots were assigned to rooms.");
    } else {
        dialogue.inform("None of the remaining " + std::to_string(result.waitingBefore) +
                        " slots were assigned to rooms.");
    }
    return result;
}

std::string capacityText(int used)
{
    return "You can select at most " + std::to_string(ManualRoomCapacity) + " periods manually (" +
           std::to_string(used) +
           " used).\r\nYou can select fewer weeks with \"First/Last included week\".";
}

std::string compactSummaryText(const ScheduleData &d, const CompactResult &result)
{
    if (result.eventsRemoved.empty())
        return "None of the manual room assignments could be compacted.";
    std::string text = "List of events removed from this view:\r\n";
    for (CodeId e : result.eventsRemoved)
        text += std::string(d.codes[e].code.view()) + "\r\n";
    const int change =
        result.assignedBefore + result.emptyBefore - result.assignedAfter - result.emptyAfter;
    text += "You have now " + std::to_string(result.assignedAfter) + " assigned + " +
            std::to_string(result.emptyAfter) + " empty slots (change " + std::to_string(change) +
            ", " + std::to_string(result.eventsRemoved.size()) + " events removed).";
    return text;
}

bool clearTripleRooms(ScheduleData &d, const std::vector<int> &triples)
{
    bool cleared = false;
    for (const int k : triples) {
        // Positions are 1-based; out-of-range ones are skipped, and a repeated position clears its
        // room only once.
        if (k < 1 || k > manualTripleCount(d))
            continue;
        std::uint16_t &room = d.manualRooms[3 * (k - 1) + 3];
        if (room != 0) {
            room = 0;
            cleared = true;
        }
    }
    if (cleared)
        d.modified = true;
    return cleared;
}

} // namespace quivra
