/*
 * Works out the rooms an event may take from its rules: the home rooms of its resources, then its
 * room-choice rules, limited to the rooms that seat the event. RoomsForPlacing hands that list to
 * the placers. chooseRooms writes one room per placed block into the manual-room store.
 * chooseRooms takes each candidate's blocks from its week allocation and marks rooms busy in a
 * per-week bit cache, filled from the rooms' own timetables and from the manual rooms it keeps. It
 * then serves the tightest events first. Every entry point returns nothing when the data set has
 * no rules.
 */
#include "optimise/roomchoice.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/conflicts.h"
#include "engine/lecturestore.h"
#include "engine/manualrooms.h"
#include "engine/rules.h"
#include "engine/seats.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

namespace quivra {

namespace {

bool isRoomCode(const ScheduleData &d, CodeId c)
{
    // A room is a resource code in the data set's rooms category; addRoom drops every other code.
    return isResourceCode(d, c) && categoryOf(d, c) == d.roomsCategory;
}

// A "#" followed by a number: the name states seats.
bool carriesSeats(std::string_view name)
{
    // Only the first "#" counts, and any signs after it are skipped: "Lab #30" and "Lab #+30"
    // state seats, while "Lab #x" and "Lab#" do not.
    const auto hash = name.find('#');
    if (hash == std::string_view::npos)
        return false;
    std::size_t i = hash + 1;
    while (i < name.size() && (name[i] == '+' || name[i] == '-'))
        ++i;
    return i < name.size() && name[i] >= '0' && name[i] <= '9';
}

// Only the first occurrence of a room is kept, so a room named both as a home room and in a choice
// stays at its earlier, more preferred place.
void addRoom(std::vector<CodeId> &rooms, const ScheduleData &d, int room)
{
    const auto r = static_cast<CodeId>(room);
    if (isRoomCode(d, r) && std::find(rooms.begin(), rooms.end(), r) == rooms.end())
        rooms.push_back(r);
}

std::vector<CodeId> choiceOf(const ScheduleData &d, CodeId e,
                             const std::vector<std::vector<int>> &effective)
{
    std::vector<CodeId> rooms;
    // An event that already holds a room resource gets no choice, and neither does a code past the
    // end of the rule table.
    if (!isEventCode(d, e) || hasRoomResource(d, e) || e >= effective.size())
        return rooms;
    const auto &list = d.rules.list;
    // The home rooms of its resources come first, then its room choices in their order.
    for (const CodeId r : memberCodes(collectionOf(d, e))) {
        if (r >= effective.size())
            continue;
        // Only the first room of a home-room rule is taken. Neither loop reads a rule's hard or
        // enabled flag; RoomsForPlacing checks those itself.
        for (const int i : effective[r]) {
            const Rule &rule = list[static_cast<std::size_t>(i)];
            if (rule.kind == RuleKind::HomeRoom && !rule.rooms.empty())
                addRoom(rooms, d, rule.rooms[0]);
        }
    }
    for (const int i : effective[e]) {
        const Rule &rule = list[static_cast<std::size_t>(i)];
        if (rule.kind == RuleKind::RoomChoice)
            for (const auto room : rule.rooms)
                addRoom(rooms, d, room);
    }
    return rooms;
}

// The seats the event needs: those its resources state in their capacity tags, and with a
// room-capacity rule the seats of its groups as that rule counts them.
int seatsNeeded(const ScheduleData &d, CodeId e, const std::vector<int> &rules)
{
    // The seats of the tagged resources add up: two tagged groups of 20 and 12 seats need 32. A
    // room-capacity rule can only raise the figure.
    int needed = 0;
    for (const CodeId r : memberCodes(collectionOf(d, e)))
        if (!d.codes[r].isEvent() && !isRoomCode(d, r) && carriesSeats(d.codes[r].name.view()))
            needed += seats(d, r);
    for (const int i : rules)
        if (d.rules.list[static_cast<std::size_t>(i)].kind == RuleKind::RoomCapacity)
            needed = std::max(needed, seats(d, e, 1));
    return needed;
}

struct Block
{
    int week = 0, day = 0, first = 0, last = 0;
};

using DayMasks = std::array<std::uint32_t, MaxDays + 1>;

// Bell b maps to bit b - 1, so bells 2 to 4 give 0b1110, that is 14.
std::uint32_t bellMask(int first, int last)
{
    std::uint32_t m = 0;
    for (int b = first; b <= last; ++b)
        m |= 1U << (b - 1);
    return m;
}

// Occupancy of the rooms, week by week, built on first use.
class RoomWeeks
{
public:
    RoomWeeks(const ScheduleData &d, const LectureIndex &index) : m_d(d), m_index(index) {}
    DayMasks &of(CodeId room, int w)
    {
        // The key holds the week shifted up by 16 bits, with the room in the low bits. A
        // room-week's masks are built once from the room's timetable, where any non-empty cell
        // marks its bell busy. The masks are then reused, so blocks taken later stay marked.
        const auto key = static_cast<std::uint32_t>(w) << 16 | room;
        auto it = m_busy.find(key);
        if (it != m_busy.end())
            return it->second;
        DayMasks masks{};
        weekTimetableOf(m_d, room, w, m_table, m_index);
        for (int day = 1; day <= MaxDays; ++day)
            for (int bell = 1; bell <= MaxBells; ++bell)
                if (m_table.cell(day, bell) != 0)
                    masks[static_cast<std::size_t>(day)] |= 1U << (bell - 1);
        return m_busy.emplace(key, masks).first->second;
    }
    bool free(CodeId room, const Block &b)
    {
        // A block is free when none of its bells is busy on that day, counting both the room's
        // timetable and every block taken so far in this run.
        return (of(room, b.week)[static_cast<std::size_t>(b.day)] & bellMask(b.first, b.last)) == 0;
    }
    void take(CodeId room, const Block &b)
    {
        of(room, b.week)[static_cast<std::size_t>(b.day)] |= bellMask(b.first, b.last);
    }

private:
    const ScheduleData &m_d;
    const LectureIndex &m_index;
    WeekTimetable m_table;
    std::unordered_map<std::uint32_t, DayMasks> m_busy;
};

// The resource sits above bit 24, the week from bit 16, the day from bit 8 and the bell in the low
// byte.
std::uint64_t resourceSlotKey(CodeId resource, int w, int day, int bell)
{
    return static_cast<std::uint64_t>(resource) << 24 | static_cast<std::uint64_t>(w) << 16 |
           static_cast<std::uint64_t>(day) << 8 | static_cast<std::uint64_t>(bell);
}

} // namespace

RoomsForPlacing::RoomsForPlacing(const ScheduleData &d)
{
    // With no rules, m_rooms stays empty, so roomsOf gives null for every event and empty() stays
    // true.
    if (d.rules.list.empty())
        return;
    const auto effective = effectiveRules(d);
    m_rooms.resize(static_cast<std::size_t>(std::clamp(d.codeCount, 0, MaxCodes)) + 1);
    const auto &list = d.rules.list;
    // True when code c has an effective rule of this kind that is hard, enabled and names at least
    // one room.
    auto hardChoice = [&](CodeId c, RuleKind kind) {
        return c < effective.size() &&
               std::any_of(effective[c].begin(), effective[c].end(), [&](int i) {
                   const Rule &r = list[static_cast<std::size_t>(i)];
                   return r.kind == kind && r.hard && r.enabled && !r.rooms.empty();
               });
    };
    const int count = std::min<int>(d.eventList[0], MaxCodes);
    for (int p = 1; p <= count; ++p) {
        const CodeId e = d.eventList[p];
        if (!isEventCode(d, e) || e >= m_rooms.size())
            continue;
        // The event is held to a room list when it has a hard room choice of its own, or when any
        // of its resources has a hard home room.
        bool hard = hardChoice(e, RuleKind::RoomChoice);
        for (const CodeId r : memberCodes(collectionOf(d, e)))
            hard = hard || hardChoice(r, RuleKind::HomeRoom);
        if (!hard)
            continue;
        const int needed = seatsNeeded(d, e, effective[e]);
        // Only rooms with at least the seats needed stay, in preference order. An event left with
        // none keeps an empty entry, so roomsOf gives null and the event is not held.
        for (const CodeId r : choiceOf(d, e, effective))
            if (seats(d, r) >= needed)
                m_rooms[e].push_back(r);
        m_empty = m_empty && m_rooms[e].empty();
    }
}

std::vector<CodeId> roomChoiceOf(const ScheduleData &d, CodeId event)
{
    if (d.rules.list.empty())
        return {};
    return choiceOf(d, event, effectiveRules(d));
}

int eventsWithRoomChoice(const ScheduleData &d)
{
    if (d.rules.list.empty())
        return 0;
    const auto effective = effectiveRules(d);
    int n = 0;
    const int count = std::min<int>(d.eventList[0], MaxCodes);
    for (int p = 1; p <= count; ++p) {
        const CodeId e = d.eventList[p];
        if (isEventCode(d, e) && d.codes[e].scheduled != 0 && !choiceOf(d, e, effective).empty())
            ++n;
    }
    return n;
}

RoomChoiceResult chooseRooms(ScheduleData &d)
{
    RoomChoiceResult result;
    if (d.rules.list.empty())
        return result;
    const auto effective = effectiveRules(d);
    const LectureIndex index(d);
    const int weeks = calendarWeeks(d);
    const std::uint8_t categories = includedEventCategories(d);

    struct Candidate
    {
        CodeId event = 0;
        std::vector<CodeId> rooms;
        int needed = 0;
        std::vector<Block> blocks;
    };
    std::vector<Candidate> events;
    WeekAllocation wa;
    const int count = std::min<int>(d.eventList[0], MaxCodes);
    for (int p = 1; p <= count; ++p) {
        const CodeId e = d.eventList[p];
        if (!isEventCode(d, e) || d.codes[e].scheduled == 0)
            continue;
        const int category = categoryOf(d, e);
        // Bit category - 1 says whether a category takes part; an event of category 0 is not
        // skipped here.
        if (category >= 1 && !(categories & (1 << (category - 1))))
            continue;
        Candidate c{e, choiceOf(d, e, effective), 0, {}};
        if (c.rooms.empty())
            continue;
        c.needed = seatsNeeded(d, e, effective[e]);
        loadWeekAllocation(d, e, wa, index);
        for (const LectureView &v : wa.timetable) {
            // Bookings and invalid lectures get no room. A lecture over weeks 3 to 5 and days 1 to
            // 2 yields six blocks with the lecture's bells, and its weeks are clamped to
            // 1..calendarWeeks.
            if (isBookingWord(v.word) || !validTimetableLecture(d, v))
                continue;
            for (int w = std::max<int>(v.startWeek, 1); w <= std::min<int>(v.endWeek, weeks); ++w)
                for (int day = v.startDay; day <= v.endDay; ++day)
                    c.blocks.push_back({w, day, v.startBell, v.endBell});
        }
        if (c.blocks.empty())
            continue;
        ++result.events;
        result.blocks += static_cast<int>(c.blocks.size());
        events.push_back(std::move(c));
    }
    if (events.empty())
        return result;

    // The manual rooms of these events are chosen again; the others keep theirs and hold them.
    std::vector<bool> chosen(static_cast<std::size_t>(d.codeCount) + 1, false);
    for (const Candidate &c : events)
        chosen[c.event] = true;
    // The manual triples of candidate events are dropped so that they can be chosen again. The
    // rest are kept in store order.
    std::vector<ManualTriple> kept;
    const int triples = manualTripleCount(d);
    for (int k = 1; k <= triples; ++k) {
        const ManualTriple t = manualTriple(d, k);
        if (t.event < chosen.size() && chosen[t.event])
            continue;
        kept.push_back(t);
    }
    RoomWeeks busy(d, index);
    for (const ManualTriple &t : kept) {
        const int w = manualWeek(t.slot), day = manualDay(t.slot), bell = manualBell(t.slot);
        // Each kept triple with a valid slot and a room marks that single bell busy, so no chosen
        // block takes a room that another event holds by hand.
        if (t.room != 0 && w >= 1 && day >= 1 && day <= MaxDays && bell >= 1 && bell <= MaxBells &&
            isRoomCode(d, t.room))
            busy.take(t.room, {w, day, bell, bell});
    }

    // The tightest events first: fewest rooms to choose from, then most seats needed.
    std::stable_sort(events.begin(), events.end(), [](const Candidate &a, const Candidate &b) {
        if (a.rooms.size() != b.rooms.size())
            return a.rooms.size() < b.rooms.size();
        return a.needed > b.needed;
    });

    // Records the room each person was given at each slot by earlier blocks in this pass, keyed by
    // resourceSlotKey.
    std::unordered_map<std::uint64_t, CodeId> roomOfResource; // where a group or teacher is
    std::vector<ManualTriple> added;
    std::vector<bool> waitingEvent(static_cast<std::size_t>(d.codeCount) + 1, false);
    for (const Candidate &c : events) {
        std::vector<CodeId> fitting;
        for (const CodeId r : c.rooms)
            if (seats(d, r) >= c.needed)
                fitting.push_back(r);
        // The people are the event's resources that are neither events nor rooms; their rooms are
        // tracked to keep them put between neighbouring blocks.
        const std::vector<CodeId> people = [&] {
            std::vector<CodeId> out;
            for (const CodeId r : memberCodes(collectionOf(d, c.event)))
                if (!d.codes[r].isEvent() && !isRoomCode(d, r))
                    out.push_back(r);
            return out;
        }();

        // One room for every block where one is free for all of them.
        CodeId everywhere = 0;
        // The first fitting room that is free at every block serves all of them. It is tested
        // before any block of this event is taken.
        for (const CodeId r : fitting) {
            if (std::all_of(c.blocks.begin(), c.blocks.end(),
                            [&](const Block &b) { return busy.free(r, b); })) {
                everywhere = r;
                break;
            }
        }
        std::map<CodeId, int> uses;
        for (const Block &b : c.blocks) {
            CodeId room = everywhere;
            if (room == 0) {
                // Each free fitting room is scored: its index times a million, plus 1000 when the
                // event already uses other rooms but not this one, plus one for each person who
                // sits in a different room at the bell just before or just after the block. Index
                // 1 with a new room and 2 changes scores 1001002. The lowest score wins, and the
                // first of equal scores stays.
                long best = -1;
                for (std::size_t i = 0; i < fitting.size(); ++i) {
                    const CodeId r = fitting[i];
                    if (!busy.free(r, b))
                        continue;
                    int changes = 0;
                    for (const CodeId person : people) {
                        for (const int bell : {b.first - 1, b.last + 1}) {
                            const auto at =
                                roomOfResource.find(resourceSlotKey(person, b.week, b.day, bell));
                            if (at != roomOfResource.end() && at->second != r)
                                ++changes;
                        }
                    }
                    const long score = static_cast<long>(i) * 1000000L +
                                       (uses.empty() || uses.count(r) ? 0 : 1000L) + changes;
                    if (best < 0 || score < best) {
                        best = score;
                        room = r;
                    }
                }
            }
            // The chosen room is marked busy and recorded for every person at every bell, so later
            // blocks see where they are.
            if (room != 0) {
                busy.take(room, b);
                ++uses[room];
                ++result.assigned;
                for (const CodeId person : people)
                    for (int bell = b.first; bell <= b.last; ++bell)
                        roomOfResource[resourceSlotKey(person, b.week, b.day, bell)] = room;
            } else {
                ++result.waiting;
                waitingEvent[c.event] = true;
            }
            // Every bell of the block gets a triple, with room 0 when no room was free, so a
            // waiting block is stored too.
            for (int bell = b.first; bell <= b.last; ++bell)
                added.push_back({manualSlot(b.week, b.day, bell), c.event, room});
        }
    }
    for (int p = 1; p <= count; ++p) {
        const CodeId e = d.eventList[p];
        if (e < waitingEvent.size() && waitingEvent[e])
            result.without.push_back(e);
    }

    // The store: the triples kept in their order, then the chosen ones while there is room.
    std::vector<ManualTriple> all = kept;
    // Triples past ManualRoomCapacity are dropped and counted as missing, one per bell. The kept
    // triples come first, so only chosen ones are cut.
    for (const ManualTriple &t : added) {
        if (static_cast<int>(all.size()) >= ManualRoomCapacity) {
            ++result.missing;
            continue;
        }
        all.push_back(t);
    }
    // When the new list matches the stored one triple for triple, the data set is left untouched
    // and not marked modified.
    bool same = static_cast<int>(all.size()) == triples;
    for (int k = 1; same && k <= triples; ++k)
        same = manualTriple(d, k) == all[static_cast<std::size_t>(k - 1)];
    if (same)
        return result;
    // Word 0 holds the number of words in use, three per triple, and triple k fills words 3k+1 to
    // 3k+3. The rest is zeroed so that no old triple lingers.
    std::fill(d.manualRooms.begin() + 1, d.manualRooms.end(), 0);
    for (std::size_t k = 0; k < all.size(); ++k) {
        d.manualRooms[3 * k + 1] = all[k].slot;
        d.manualRooms[3 * k + 2] = all[k].event;
        d.manualRooms[3 * k + 3] = all[k].room;
    }
    d.manualRooms[0] = static_cast<std::uint16_t>(3 * all.size());
    d.modified = true;
    return result;
}

} // namespace quivra
