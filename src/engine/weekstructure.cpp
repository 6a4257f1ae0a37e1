/*
 * Changes the week axis of the lecture store, whose entries hold a start and an end slot code,
 * each packing a week, a day and a bell. Inserting or deleting a week rewrites the week part of
 * every entry in scope and splits entries that run across the week. The manual room triples, the
 * week table, the calendar range and the comments move along with the entries. Copying a week
 * collects the day and bell parts of the entries that cover it into a WeekClipboard, and pasting
 * cuts the target week before appending those entries there. splitWeek chains insertWeek, copyWeek
 * and pasteWeek, and it undoes the insert when the paste finds no room.
 */
#include "engine/weekstructure.h"

#include "engine/calendar.h"
#include "engine/notes.h"
#include "engine/totals.h"
#include "engine/weekedit.h"
#include "engine/weekstore.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace quivra {

using namespace detail;

namespace {

// A set bit 0 in a code's flags puts that code in the Marked scope used by copyWeek, pasteWeek and
// copyDay.
bool marked(const ScheduleData &d, int c)
{
    return d.codes[c].flags & 1;
}

// Copies entry k to the end of the store with new start and end slots; false when full.
bool appendCopy(ScheduleData &d, int k, SlotCode start, SlotCode end)
{
    // Entries are 1-based, so lectureCount is also the index of the last entry. The new entry
    // therefore takes lectureCount + 1.
    if (d.lectureCount >= MaxLectures)
        return false;
    const int i = ++d.lectureCount;
    // Only the slots differ from entry k; the word and the booking kind are copied unchanged.
    d.lectureWord[i] = d.lectureWord[k];
    d.bookingKind[i] = d.bookingKind[k];
    d.lectureStart[i] = start;
    d.lectureEnd[i] = end;
    return true;
}

SlotCode withWeek(const ScheduleData &d, SlotCode s, int w)
{
    // Only the week part of the slot is replaced, and the day and bell stay. For example, week 3,
    // day 2, bell 5 with w = 4 becomes week 4, day 2, bell 5.
    return d.coding.pack(w, d.coding.dayOf(s), d.coding.bellOf(s));
}

// Whether entry k belongs to the codes an operation works on (c = 0: all codes).
bool inScope(const ScheduleData &d, int k, int c)
{
    const std::uint16_t word = d.lectureWord[k];
    // A zero word marks an unused entry, which is never in scope.
    if (word == 0)
        return false;
    return c == 0 || lectureCode(d, word) == c;
}

// Gives week `to` a copy of every slot comment ("[wwwdbb];code;text") of week `from`; the
// source week keeps its own. A comment of the same code and slot already in `to` is replaced.
void copyWeekComments(ScheduleData &d, int from, int to)
{
    struct Copy
    {
        std::string code, text;
        int day, bell;
    };
    // All copies are collected before any addComment call, so the scan of d.comments ends before
    // anything is added to it.
    std::vector<Copy> copies;
    for (const std::string &entry : d.comments) {
        const std::size_t first = entry.find(';');
        if (first == std::string::npos)
            continue;
        const std::size_t second = entry.find(';', first + 1);
        std::string digits;
        for (char ch : std::string_view(entry).substr(0, first))
            if (ch != '[' && ch != ']' && ch != ' ')
                digits += ch;
        // The part before the first ';', with brackets and spaces removed, must be exactly six
        // digits. For example, "[012305]" gives 12305, which is week 12, day 3, bell 5.
        if (entry.find('[') == std::string::npos || digits.size() != 6 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char ch) { return ch >= '0' && ch <= '9'; }))
            continue;
        const int value = std::stoi(digits);
        if (value / 1000 != from)
            continue;
        // The code is the text between the first and second ';', or all the rest of the entry when
        // there is no second ';'.
        const std::string code = entry.substr(
            first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        const std::string text = second == std::string::npos ? "" : entry.substr(second + 1);
        copies.push_back({code, text, value / 100 % 10, value % 100});
    }
    for (const Copy &c : copies)
        addComment(d, to, c.text, c.code, c.day, c.bell);
}

} // namespace

// Returns false with nothing changed when w is outside 1..weekCap, c is not a valid code, or
// something in scope would be pushed past the last week. After the checks, entries that start at
// or after w move one week later. An entry that runs across w is split around a new empty week w.
// For example, an entry over weeks 3..6 with w = 5 becomes 3..4 plus a copy over 6..7. The week
// table, calendar range and comments change only when all codes are affected (c = 0).
bool insertWeek(ScheduleData &d, int w, WeekNames names, CodeId c)
{
    const bool moveNames = names == WeekNames::Move;
    const int limit = weekCap(d);
    if (w < 1 || w > limit || (c != 0 && !validCode(d, c)))
        return false;
    const SlotCoding &k = d.coding;
    // Nothing may be pushed beyond the last week, and every split must fit the store; both are
    // checked before anything changes.
    int splits = 0;
    int dropped = 0;
    for (int i = 1; i <= d.lectureCount; ++i) {
        // Entries with a zero word are counted, so the live count used in the capacity check below
        // leaves them out.
        if (d.lectureWord[i] == 0)
            ++dropped;
        if (!inScope(d, i, c))
            continue;
        const int sw = k.weekOf(d.lectureStart[i]), ew = k.weekOf(d.lectureEnd[i]);
        // An entry that reaches the last week and starts after w, or runs across it, would need
        // week limit + 1.
        if (ew >= w && ew >= limit)
            return false;
        // Only an entry that starts before w and reaches w is split; it needs one more entry.
        if (sw < w && ew >= w)
            ++splits;
    }
    if (d.lectureCount - dropped + splits > MaxLectures)
        return false;
    // Word 0 holds the number of words in use. The count is capped so it never reads past the
    // store, and the triples start at word 1.
    const int words = std::min<int>(d.manualRooms[0], ManualRoomStoreSize - 1);
    for (int i = 1; i + 2 <= words; i += 3) {
        // The high byte of a triple's first word is its week.
        const int week = d.manualRooms[i] >> 8;
        if ((c == 0 || d.manualRooms[i + 1] == c) && week >= w && week >= limit)
            return false;
    }
    compactStore(d);

    // n is fixed before the loop, so the split copies appended past it are not moved a second
    // time.
    const int n = d.lectureCount;
    for (int i = 1; i <= n; ++i) {
        if (!inScope(d, i, c))
            continue;
        const int sw = k.weekOf(d.lectureStart[i]), ew = k.weekOf(d.lectureEnd[i]);
        if (sw >= w) {
            d.lectureStart[i] = withWeek(d, d.lectureStart[i], sw + 1);
            d.lectureEnd[i] = withWeek(d, d.lectureEnd[i], ew + 1);
        } else if (ew >= w) {
            // Room for this copy was counted above, so the result is not checked. The original
            // keeps weeks sw..w-1 and the copy takes w+1..ew+1.
            appendCopy(d, i, withWeek(d, d.lectureStart[i], w + 1),
                       withWeek(d, d.lectureEnd[i], ew + 1));
            d.lectureEnd[i] = withWeek(d, d.lectureEnd[i], w - 1);
        }
    }
    for (int i = 1; i + 2 <= words; i += 3) {
        const int week = d.manualRooms[i] >> 8;
        if ((c == 0 || d.manualRooms[i + 1] == c) && week >= w)
            d.manualRooms[i] = static_cast<std::uint16_t>(d.manualRooms[i] + 256);
    }
    compactStore(d);
    if (c == 0) {
        // The calendar range then ends one week after the last used week, and never beyond limit.
        d.calendarRange.endWeek = static_cast<std::uint8_t>(std::min(usedWeeks(d) + 1, limit));
        if (moveNames) {
            // The entries are copied from the end backwards, so each one is read before it is
            // overwritten. The entry at limit drops off, and the new week gets a fresh entry named
            // by its number, such as "5".
            for (int x = limit; x > w; --x)
                d.weeks[x] = d.weeks[x - 1];
            d.weeks[w] = WeekEntry{};
            d.weeks[w].name.assign(std::to_string(w));
        }
        shiftCommentWeeks(d, w, 1);
    }
    d.modified = true;
    return true;
}

// Returns 0 when w is not in the week table. Otherwise it appends one-week entries that keep the
// start and end bells of their neighbours. For example, with t = 3, an entry on days 2..5 covering
// week w-1 gives days 2..3 in w, and one covering w+1 gives days 4..5. The total counts both the
// entries added and the allocations added.
int fillInsertedWeek(ScheduleData &d, int w, int t)
{
    if (!inWeeks(d, w))
        return 0;
    compactStore(d);
    const SlotCoding &k = d.coding;
    const int n = d.lectureCount;
    int added = 0;
    auto add = [&](int i, int startDay, int endDay) {
        const SlotCode start = k.pack(w, startDay, k.bellOf(d.lectureStart[i]));
        const SlotCode end = k.pack(w, endDay, k.bellOf(d.lectureEnd[i]));
        // A full store ends the add silently, and no allocation follows it.
        if (!appendCopy(d, i, start, end))
            return;
        ++added;
        const std::uint16_t word = d.lectureWord[i];
        // Only non-booking words carrying LectureEventBit get an allocation. Its count is days
        // times bells, so days 2..3 with bells 1..4 give 8.
        if (isBookingWord(word) || !(word & LectureEventBit))
            return;
        LectureView alloc;
        alloc.word = word;
        alloc.count =
            static_cast<std::uint16_t>((endDay - startDay + 1) * (k.bellOf(d.lectureEnd[i]) -
                                                                  k.bellOf(d.lectureStart[i]) + 1));
        alloc.startWeek = alloc.endWeek = static_cast<std::uint8_t>(w);
        if (appendLecture(d, alloc, 0))
            ++added;
    };
    for (int i = 1; i <= n; ++i) {
        if (d.lectureWord[i] == 0 || k.dayOf(d.lectureStart[i]) == 0)
            continue;
        const int sw = k.weekOf(d.lectureStart[i]), ew = k.weekOf(d.lectureEnd[i]);
        const int sd = k.dayOf(d.lectureStart[i]), ed = k.dayOf(d.lectureEnd[i]);
        if (sw <= w - 1 && w - 1 <= ew && sd <= t)
            add(i, sd, std::min(ed, t));
        if (sw <= w + 1 && w + 1 <= ew && ed > t)
            add(i, std::max(sd, t + 1), ed);
    }
    compactStore(d);
    if (added)
        d.modified = true;
    return added;
}

// Uses the same checks on w and c as insertWeek, but it never refuses for capacity. An entry that
// spans w from an earlier week is cut into two pieces. For example, weeks 3..7 with w = 5 become
// 3..4 plus a copy over 5..6, and weeks 3..5 become just 3..4.
bool deleteWeek(ScheduleData &d, int w, WeekNames names, CodeId c)
{
    const bool moveNames = names == WeekNames::Move;
    const int limit = weekCap(d);
    if (w < 1 || w > limit || (c != 0 && !validCode(d, c)))
        return false;
    compactStore(d);
    const SlotCoding &k = d.coding;
    const int n = d.lectureCount;
    for (int i = 1; i <= n; ++i) {
        if (!inScope(d, i, c))
            continue;
        const int sw = k.weekOf(d.lectureStart[i]), ew = k.weekOf(d.lectureEnd[i]);
        if (sw > w) {
            d.lectureStart[i] = withWeek(d, d.lectureStart[i], sw - 1);
            d.lectureEnd[i] = withWeek(d, d.lectureEnd[i], ew - 1);
        } else if (sw == w) {
            // An entry that lies wholly in week w loses its word, which marks it unused. If it
            // starts at w and runs on, its end moves back one week, so its later weeks close up
            // onto w.
            if (ew == w)
                d.lectureWord[i] = 0;
            else
                d.lectureEnd[i] = withWeek(d, d.lectureEnd[i], ew - 1);
        } else if (ew >= w) {
            // Weeks before w stay; weeks after w close up behind them. A full store keeps one
            // entry covering both parts, which holds the same cells.
            if (ew > w && appendCopy(d, i, withWeek(d, d.lectureStart[i], w),
                                     withWeek(d, d.lectureEnd[i], ew - 1)))
                d.lectureEnd[i] = withWeek(d, d.lectureEnd[i], w - 1);
            else
                d.lectureEnd[i] = withWeek(d, d.lectureEnd[i], ew - 1);
        }
    }
    // Manual rooms of the deleted week go with it; later ones move one week earlier.
    const int words = std::min<int>(d.manualRooms[0], ManualRoomStoreSize - 1);
    // out is the write index for the kept triples. Each triple out of scope is kept unchanged,
    // whatever its week.
    int out = 1;
    for (int i = 1; i + 2 <= words; i += 3) {
        std::uint16_t slot = d.manualRooms[i];
        const int week = slot >> 8;
        if (c == 0 || d.manualRooms[i + 1] == c) {
            if (week == w)
                continue;
            if (week > w)
                slot = static_cast<std::uint16_t>(slot - 256);
        }
        d.manualRooms[out] = slot;
        d.manualRooms[out + 1] = d.manualRooms[i + 1];
        d.manualRooms[out + 2] = d.manualRooms[i + 2];
        out += 3;
    }
    // The triples freed at the tail are zeroed and the count is set to the words kept. For
    // example, three triples with the middle one in week w leave a count of 6.
    for (int i = out; i <= words; ++i)
        d.manualRooms[i] = 0;
    d.manualRooms[0] = static_cast<std::uint16_t>(out - 1);
    compactStore(d);
    if (c == 0) {
        if (moveNames) {
            // Names and lengths move down from w. The freed last week gets a fresh entry whose
            // name is its number in brackets.
            for (int x = w; x < limit; ++x)
                d.weeks[x] = d.weeks[x + 1];
            d.weeks[limit] = WeekEntry{};
            d.weeks[limit].name.assign("[" + std::to_string(limit) + "]");
        }
        shiftCommentWeeks(d, w, -1);
    }
    d.modified = true;
    return true;
}

// clip is reset first, so a week outside the table leaves week 0 in it, and pasteWeek refuses
// that. A multi-week entry is captured only as its slice on w, as day and bell parts without a
// week. The return value is the number of entries copied.
int copyWeek(ScheduleData &d, int w, CodeScope scope, WeekClipboard &clip)
{
    const bool all = scope == CodeScope::All;
    clip = WeekClipboard{};
    if (!inWeeks(d, w))
        return 0;
    clip.week = w;
    const SlotCoding &k = d.coding;
    for (int i = 1; i <= d.lectureCount; ++i) {
        const std::uint16_t word = d.lectureWord[i];
        const int c = lectureCode(d, word);
        if (word == 0 || !validCode(d, c) || (!all && !marked(d, c)))
            continue;
        if (k.weekOf(d.lectureStart[i]) > w || k.weekOf(d.lectureEnd[i]) < w)
            continue;
        WeekClipboard::Entry e;
        e.word = word;
        e.kind = d.bookingKind[i];
        e.startDay = static_cast<std::uint8_t>(k.dayOf(d.lectureStart[i]));
        e.startBell = static_cast<std::uint8_t>(k.bellOf(d.lectureStart[i]));
        e.endDay = static_cast<std::uint8_t>(k.dayOf(d.lectureEnd[i]));
        e.endBell = static_cast<std::uint8_t>(k.bellOf(d.lectureEnd[i]));
        clip.entries.push_back(e);
    }
    return static_cast<int>(clip.entries.size());
}

namespace {

// The codes a paste works on: all, or those with LinkMarks bit 0.
bool inPasteScope(const ScheduleData &d, int c, bool all)
{
    return validCode(d, c) && (all || marked(d, c));
}

// Room for the split lectures and the pasted ones, counted before anything changes.
bool pasteFits(const ScheduleData &d, int w, bool all, const WeekClipboard &clip)
{
    // Splits are counted only when w lies strictly inside an entry's weeks. Entries that only
    // start or end at w are shortened instead and need no room.
    const SlotCoding &k = d.coding;
    int splits = 0;
    for (int i = 1; i <= d.lectureCount; ++i) {
        const int sw = k.weekOf(d.lectureStart[i]), ew = k.weekOf(d.lectureEnd[i]);
        if (d.lectureWord[i] && inPasteScope(d, lectureCode(d, d.lectureWord[i]), all) && sw < w &&
            w < ew)
            ++splits;
    }
    // This is a worst case, because entries that the cut will remove are not credited.
    return d.lectureCount + splits + static_cast<int>(clip.entries.size()) <= MaxLectures;
}

// Cuts week w out of every lecture of the codes in scope; a lecture across w is split in two.
void cutWeekFromStore(ScheduleData &d, int w, bool all)
{
    const SlotCoding &k = d.coding;
    const int n = d.lectureCount;
    for (int i = 1; i <= n; ++i) {
        if (d.lectureWord[i] == 0 || !inPasteScope(d, lectureCode(d, d.lectureWord[i]), all))
            continue;
        const int sw = k.weekOf(d.lectureStart[i]), ew = k.weekOf(d.lectureEnd[i]);
        if (w < sw || w > ew)
            continue;
        // There are four cases: the entry is only week w, it starts at w, it ends at w, or w lies
        // inside it. For example, weeks 2..6 with w = 4 become 2..3 plus a copy over 5..6.
        if (sw == w && ew == w) {
            d.lectureWord[i] = 0;
        } else if (sw == w) {
            d.lectureStart[i] = withWeek(d, d.lectureStart[i], w + 1);
        } else if (ew == w) {
            d.lectureEnd[i] = withWeek(d, d.lectureEnd[i], w - 1);
        } else {
            // pasteFits has already counted this copy, so the result of appendCopy is not checked.
            appendCopy(d, i, withWeek(d, d.lectureStart[i], w + 1), d.lectureEnd[i]);
            d.lectureEnd[i] = withWeek(d, d.lectureEnd[i], w - 1);
        }
    }
}

// Appends the buffer's entries of the codes in scope as entries of week w; the events pasted
// go to `pastedEvents`. Returns the entries appended.
int appendPasted(ScheduleData &d, int w, bool all, const WeekClipboard &clip,
                 std::unordered_set<int> &pastedEvents)
{
    const SlotCoding &k = d.coding;
    int pasted = 0;
    for (const WeekClipboard::Entry &e : clip.entries) {
        const int c = lectureCode(d, e.word);
        // Entries that are out of scope, or that arrive once the store is full, are skipped
        // without stopping the loop.
        if (!inPasteScope(d, c, all) || d.lectureCount >= MaxLectures)
            continue;
        const int i = ++d.lectureCount;
        d.lectureWord[i] = e.word;
        d.bookingKind[i] = e.kind;
        d.lectureStart[i] = k.pack(w, e.startDay, e.startBell);
        d.lectureEnd[i] = k.pack(w, e.endDay, e.endBell);
        ++pasted;
        // Only event codes are recorded, because only their manual rooms are copied later.
        if (d.codes[c].isEvent())
            pastedEvents.insert(c);
    }
    return pasted;
}

// The pasted events take the manual rooms of the source week in week w, in place of their own.
// A store that cannot take them is left as it is.
void pasteManualRooms(ScheduleData &d, int source, int w, const std::unordered_set<int> &events)
{
    // The triples are rebuilt in a vector. The pasted events lose their own triples in week w, and
    // each of their triples in the source week gains a twin in week w. For example, source 3 and w
    // = 7 turn 0x0305 into 0x0705.
    const int words = std::min<int>(d.manualRooms[0], ManualRoomStoreSize - 1);
    std::vector<std::uint16_t> kept, added;
    for (int i = 1; i + 2 <= words; i += 3) {
        const std::uint16_t slot = d.manualRooms[i];
        const bool mine = events.count(d.manualRooms[i + 1]) > 0;
        if (mine && (slot >> 8) == w)
            continue;
        kept.insert(kept.end(), {slot, d.manualRooms[i + 1], d.manualRooms[i + 2]});
        if (mine && (slot >> 8) == source)
            added.insert(added.end(), {static_cast<std::uint16_t>((w << 8) | (slot & 0xFF)),
                                       d.manualRooms[i + 1], d.manualRooms[i + 2]});
    }
    kept.insert(kept.end(), added.begin(), added.end());
    // The extra one is word 0, which holds the count.
    if (kept.size() + 1 <= static_cast<std::size_t>(ManualRoomStoreSize)) {
        std::fill(d.manualRooms.begin() + 1, d.manualRooms.end(), 0);
        std::copy(kept.begin(), kept.end(), d.manualRooms.begin() + 1);
        d.manualRooms[0] = static_cast<std::uint16_t>(kept.size());
    }
}

} // namespace

// Returns 0 with nothing changed when w is outside the table, the clip is empty of a week, or the
// store cannot take the splits and the pasted entries. Week w is cut before the clip is appended,
// so the pasted entries are never cut themselves. When the clip comes from w itself, the manual
// rooms and comments are left alone, since they are already there. The totals of all codes are
// recomputed at the end.
int pasteWeek(ScheduleData &d, int w, CodeScope scope, const WeekClipboard &clip)
{
    const bool all = scope == CodeScope::All;
    if (!inWeeks(d, w) || clip.week == 0)
        return 0;
    compactStore(d);
    if (!pasteFits(d, w, all, clip))
        return 0;
    cutWeekFromStore(d, w, all);
    std::unordered_set<int> pastedEvents;
    const int pasted = appendPasted(d, w, all, clip, pastedEvents);
    if (clip.week != w && !pastedEvents.empty())
        pasteManualRooms(d, clip.week, w, pastedEvents);
    if (clip.week != w)
        copyWeekComments(d, clip.week, w);
    compactStore(d);
    totals(d, 1, d.codeCount);
    d.modified = true;
    return pasted;
}

int copyDay(ScheduleData &d, int sourceWeek, int sourceDay, int targetWeek, int targetDay,
            CodeScope scope)
{
    const bool all = scope == CodeScope::All;
    if (!inWeeks(d, sourceWeek) || !inWeeks(d, targetWeek) || sourceDay < 1 ||
        sourceDay > dayCap(d) || targetDay < 1 || targetDay > dayCap(d) ||
        (sourceWeek == targetWeek && sourceDay == targetDay))
        return 0;
    // Every event is read through one index and the changed ones are stored together.
    std::vector<PendingStore> changes;
    {
        // The block ends the index's lifetime before storeAll changes the store. item is reused
        // across events and reset only after it has been moved into changes.
        const LectureIndex index(d);
        PendingStore item;
        for (int e = 1; e <= d.codeCount; ++e) {
            if (!d.codes[e].isEvent() || (!all && !marked(d, e)))
                continue;
            WeekAllocation &wa = item.wa;
            loadWeekAllocation(d, static_cast<CodeId>(e), wa, index);
            wa.code = static_cast<CodeId>(e);
            if (wa.timetable.empty())
                continue;
            bool changed = false;
            // A target day that already equals the source day counts as unchanged. Otherwise the
            // day is cleared and then filled with the source mask.
            rebuildTimetable(d, wa, 0, [&](std::uint16_t, std::int16_t, OccupancyMap &m) {
                // The target day becomes a copy of the source day, an empty one included.
                const std::uint32_t source = m.mask(sourceWeek, sourceDay);
                if (m.mask(targetWeek, targetDay) == source)
                    return;
                m.maskRef(targetWeek, targetDay) = 0;
                m.add(targetWeek, targetDay, source);
                changed = true;
            });
            if (!changed)
                continue;
            // What is placed in a week is also allocated there, so the next save keeps it.
            wa.allocated[targetWeek] = std::max(wa.allocated[targetWeek], wa.scheduled[targetWeek]);
            item.code = static_cast<CodeId>(e);
            changes.push_back(std::move(item));
            item = PendingStore{};
        }
    }
    // The return value counts the events whose timetable changed.
    storeAll(d, changes);
    const int changedEvents = static_cast<int>(changes.size());
    compactStore(d);
    totals(d, 1, d.codeCount);
    return changedEvents;
}

WeekSplit splitWeek(ScheduleData &d, int w, int first)
{
    const int length = lengthOf(d, w);
    // w must be below weekCap so a week can be inserted after it, and both parts need a length of
    // at least 1. For example, a length of 5 with first = 2 gives weeks of length 2 and 3.
    if (w < 1 || w >= weekCap(d) || length < 2 || first < 1 || first >= length)
        return WeekSplit::NotLong;
    // Room first: the inserted week cuts every entry that runs across it, and the copy takes as
    // many entries as cover week w.
    const SlotCoding &k = d.coding;
    int live = 0, needed = 0;
    for (int i = 1; i <= d.lectureCount; ++i) {
        if (d.lectureWord[i] == 0)
            continue;
        ++live;
        const int sw = k.weekOf(d.lectureStart[i]), ew = k.weekOf(d.lectureEnd[i]);
        // An entry over weeks 2..5 with w = 4 needs two more entries: one for the split made by
        // the insert, and one for the pasted copy of week 4.
        needed += (sw < w && ew >= w ? 1 : 0) + (sw <= w && ew >= w ? 1 : 0);
    }
    if (live + needed > MaxLectures)
        return WeekSplit::StoreFull;
    // The table and range are saved so a failed paste can restore them. The deleteWeek call below
    // would otherwise leave the last week with a fresh default entry.
    const auto weeks = d.weeks;
    const TimeRange range = d.calendarRange;
    // After the insert, the old week w sits at w + 1 and w is empty.
    if (!insertWeek(d, w, WeekNames::Move, 0))
        return WeekSplit::LastWeekOccupied;
    // The lengths are set before the copy arrives: the totals the paste takes then already
    // weigh both halves by their own lengths.
    d.weeks[w].name = d.weeks[w + 1].name;
    d.weeks[w].length = static_cast<std::uint8_t>(first);
    d.weeks[w + 1].length = static_cast<std::uint8_t>(length - first);
    WeekClipboard clip;
    copyWeek(d, w + 1, CodeScope::All, clip);
    // An empty clip needs no paste. pasteWeek returning 0 for a non-empty clip means the store had
    // no room.
    if (!clip.entries.empty() && pasteWeek(d, w, CodeScope::All, clip) == 0) {
        // No room for the copy: the empty week goes again and the table is as it was.
        deleteWeek(d, w, WeekNames::Move, 0);
        d.weeks = weeks;
        d.calendarRange = range;
        totals(d, 1, d.codeCount);
        return WeekSplit::StoreFull;
    }
    return WeekSplit::Done;
}

// Each split leaves week a with half of its length, rounded down, and pushes the rest into a + 1.
// The while loop therefore works a down to length 1 before moving on. For example, a length of 5
// becomes 2 then 1 at week a, with the rest handled at later weeks. limit is fixed at the start,
// and the first refusal ends the whole run.
bool splitLongWeeks(ScheduleData &d, int w)
{
    bool any = false;
    const int limit = weekCap(d);
    for (int a = std::max(w, 1); a < limit; ++a) {
        while (lengthOf(d, a) > 1) {
            if (splitWeek(d, a, lengthOf(d, a) / 2) != WeekSplit::Done)
                return any;
            any = true;
        }
    }
    return any;
}

} // namespace quivra
