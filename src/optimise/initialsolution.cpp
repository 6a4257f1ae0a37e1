/*
 * Places the missing periods of events into their week timetables as blocks of consecutive bells.
 * runInitialSolution checks the limits, cuts the range to the calendar, then walks the event list
 * (several passes when rules take part), handing each selected event to a Placer.
 * Placer::placeEvent runs weekPlacement for each week: it scores a grid of day and bell cells,
 * searches the best free start, checks it against the resources' timetables, hard rules and room
 * choices, and appends the block to the event's WeekAllocation. Only after storeWeekAllocation
 * succeeds does commit write the blocks into the Placer's cached timetables and drop stale cached
 * states. Block lengths come from the settings, from patterns learned from existing timetables, or
 * from rules. scheduleAll wraps a whole run with completion, rule proposals and room choice.
 */
#include "optimise/initialsolution.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/conflicts.h"
#include "engine/lectures.h"
#include "engine/manualrooms.h"
#include "engine/scheduling.h"
#include "optimise/completion.h"
#include "optimise/rulefit.h"
#include "optimise/weekcells.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace quivra {

namespace {

// Like std::clamp, but a lower bound above the upper one wins instead of being undefined.
int clampInt(int v, int lo, int hi)
{
    // For example, clampInt(5, 3, 2) gives max(3, min(5, 2)) = 3: the lower bound wins.
    return std::max(lo, std::min(v, hi));
}

// Clamped so the count can index arrays sized MaxDays + 1 without going past their end.
int daysInUse(const ScheduleData &d)
{
    return std::clamp(usedDays(d), 0, MaxDays);
}

int bellsInUse(const ScheduleData &d)
{
    return std::clamp(usedBells(d), 0, MaxBells);
}

bool coversWeek(const LectureView &v, int w)
{
    return v.startWeek <= w && w <= v.endWeek;
}

// The range cut to the calendar in use; false when nothing of it is left.
bool usableRange(const ScheduleData &d, const TimeRange &in, TimeRange &out)
{
    out = in;
    out.startWeek = static_cast<std::uint8_t>(std::max<int>(in.startWeek, 1));
    // The end week is first floored at 0, then capped by the weeks in use. A request for weeks 0
    // to 40 with 30 weeks in use becomes weeks 1 to 30.
    out.endWeek = static_cast<std::uint8_t>(std::min(std::max<int>(in.endWeek, 0), usedWeeks(d)));
    out.startDay = static_cast<std::uint8_t>(std::max<int>(in.startDay, 1));
    out.endDay = static_cast<std::uint8_t>(std::min<int>(in.endDay, daysInUse(d)));
    out.startBell = static_cast<std::uint8_t>(std::max<int>(in.startBell, 1));
    out.endBell = static_cast<std::uint8_t>(std::min<int>(in.endBell, bellsInUse(d)));
    // False when any axis is empty after the cut, for example a start bell above the bells in use.
    return out.startWeek <= out.endWeek && out.startDay <= out.endDay &&
           out.startBell <= out.endBell;
}

// Per day the bells of the code's period lectures that cover week w.
std::array<std::uint32_t, MaxDays + 1> periodMasks(const ScheduleData &d, const WeekAllocation &wa,
                                                   int w)
{
    // Bell b of a day is bit b - 1, as resourceDay builds it. Empty words, bookings, lectures
    // outside week w and invalid lectures add nothing. A lecture on day 1 at bells 2 to 3 sets
    // bits 1 and 2 of masks[1], giving 6.
    std::array<std::uint32_t, MaxDays + 1> masks{};
    for (const LectureView &v : wa.timetable) {
        if (v.word == 0 || isBookingWord(v.word) || !coversWeek(v, w) ||
            !validTimetableLecture(d, v))
            continue;
        for (int day = v.startDay; day <= v.endDay && day <= MaxDays; ++day)
            masks[day] |= bellMask(v.startBell, v.endBell);
    }
    return masks;
}

// These members are the timetables every block is checked against in blockFree and written into by
// commit.
MemberList timetabledMembers(const ScheduleData &d, CodeId e)
{
    MemberList members = collectionOf(d, e);
    dropNoTimetable(d, members);
    return members;
}

// One block entered by the run: its week, day, first bell and number of bells. commit reads these
// to update the caches.
struct PlacedBlock
{
    int week = 0;
    int day = 0;
    int bell = 0;
    int length = 0;
};

// The placement of one run. Keeps the week timetables of the resources it has read, and writes
// every stored block into them, so they stay what a fresh build would give: a block only goes
// into cells that are free in all of them.
class Placer
{
public:
    // The rule helpers exist only with honourRules and a non-empty rule list. Each is dropped
    // again when it turns out empty, so ruled() is false for them and weekPlacement takes its
    // plain path.
    Placer(ScheduleData &d, const InitialSettings &s, const TimeRange &range,
           const PatternTable &patterns, Random &random)
        : m_d(d), m_s(s), m_r(range), m_patterns(patterns), m_random(random)
    {
        if (s.honourRules && !d.rules.list.empty()) {
            m_fit = std::make_unique<PlacingRules>(d, daysInUse(d), bellsInUse(d));
            if (m_fit->empty())
                m_fit.reset();
            // The trailing true builds the soft rule set held in m_soft.
            m_soft = std::make_unique<PlacingRules>(d, daysInUse(d), bellsInUse(d), true);
            if (m_soft->empty())
                m_soft.reset();
            m_rooms = std::make_unique<RoomsForPlacing>(d);
            if (m_rooms->empty())
                m_rooms.reset();
        }
        // Hard minimums need, per resource, the periods its events still lack. So every valid
        // event is listed under each of its timetabled members; resources past the vector's end
        // are left out.
        if (m_fit && m_fit->hasMinimums()) {
            m_eventsOf.resize(static_cast<std::size_t>(std::clamp(d.codeCount, 0, MaxCodes)) + 1);
            // eventList[0] holds the count and entries 1 to count are the events; i also stays
            // below CodeTableSize.
            for (int i = 1; i <= d.eventList[0] && i < CodeTableSize; ++i) {
                const CodeId e = d.eventList[i];
                if (!isEventCode(d, e))
                    continue;
                for (const CodeId r : memberCodes(timetabledMembers(d, e)))
                    if (r < m_eventsOf.size())
                        m_eventsOf[r].push_back(e);
            }
        }
    }

    // Places what it can of the event's missing periods in the range's weeks into `wa` and
    // lists the blocks; returns the periods placed, weighted by week length. Nothing is stored.
    int placeEvent(WeekAllocation &wa, CodeId target, std::vector<PlacedBlock> &blocks);
    // Enters the blocks of event e, now stored, into the kept timetables.
    void commit(CodeId e, const std::vector<PlacedBlock> &blocks);
    // Whether rules (hard, soft or room choices) take part in the placing.
    bool ruled() const { return m_fit || m_rooms || m_soft; }

private:
    // What the rules read of a week as the run has filled it so far.
    class FitWeek : public PlacingWeek
    {
    public:
        // A read-only view of week m_w that goes through the Placer's caches. It sees blocks
        // committed earlier in the run, but not the unstored blocks of the event being placed;
        // callers pass those separately as its own cells.
        FitWeek(Placer &p, int w) : m_p(p), m_w(w) {}
        std::uint32_t resourceDay(CodeId r, int day) const override;
        DayMasks eventCells(CodeId e) const override { return m_p.eventState(e, m_w).cells; }
        int eventLeft(CodeId e) const override { return m_p.eventState(e, m_w).left; }
        std::uint32_t resourceBusy(CodeId r, int day) const override;
        int resourceLeft(CodeId r) const override { return m_p.resourceLeft(r, m_w); }

    private:
        Placer &m_p;
        int m_w;
    };
    // An event's cells in one week, one day mask each, and its periods still missing there
    // (allocated minus scheduled, never below 0).
    struct EventState
    {
        DayMasks cells{};
        int left = 0;
    };
    const EventState &eventState(CodeId e, int w);
    int resourceLeft(CodeId r, int w);
    DayMasks &claimed(CodeId room, int w);
    CodeId freeRoom(CodeId e, int w, int day, std::uint32_t bells);
    bool fits(const WeekAllocation &wa, const std::vector<CodeId> &resources, int w, int day,
              int bell, int len);

    using Cells = std::array<std::array<int, MaxDays + 1>, MaxBells + 2>;
    // score is the worth of starting a block at a cell, and 0 means never start there. run counts
    // the free bells from the cell on. free marks a cell empty in every timetable. marker per day
    // is 0 when the day is shut; search tests it only against zero.
    struct Grid
    {
        Cells score{};
        Cells run{};
        std::array<std::array<bool, MaxDays + 1>, MaxBells + 2> free{};
        std::array<int, MaxDays + 1> marker{};
        Cells parity{}; // the part of the score that only breaks ties between days
    };
    // What a block at (day, bell, length) costs the soft rules.
    using SoftCost = std::function<int(int, int, int)>;

    const WeekTimetable &timetable(CodeId r, int w);
    void recomputeRuns(Grid &g, int day) const;
    using Banned = std::vector<std::array<int, 3>>; // (day, bell, length) refused by a rule
    bool search(const Grid &g, int len, int prevDay, int &bestDay, int &bestBell,
                const Banned *banned = nullptr, std::uint32_t favoured = 0,
                const SoftCost *soft = nullptr) const;
    bool blockFree(const MemberList &members, const WeekAllocation &wa, int w, int day, int bell,
                   int len);
    int weekPlacement(WeekAllocation &wa, const MemberList &members, CodeId target, int w,
                      BlockLengths &lengths, int &prevDay, std::vector<PlacedBlock> &blocks);

    ScheduleData &m_d;
    const InitialSettings &m_s;
    TimeRange m_r;
    const PatternTable &m_patterns;
    Random &m_random;
    // Keyed (code << 8 | week), so the week takes the low 8 bits. The other maps below use the
    // same layout.
    std::unordered_map<std::uint32_t, std::unique_ptr<WeekTimetable>> m_cache;
    std::unique_ptr<PlacingRules> m_fit;
    std::unique_ptr<PlacingRules> m_soft; // the soft rules, weighed between equal places
    // With hard room choices: the rooms the run's blocks of such events take, (room << 8 | week).
    std::unique_ptr<RoomsForPlacing> m_rooms;
    // Cells each room has handed to blocks of the run. m_claimedWeeks marks the weeks whose
    // existing holdings were already entered.
    std::unordered_map<std::uint32_t, DayMasks> m_claimed;
    std::vector<bool> m_claimedWeeks;
    std::unordered_map<std::uint32_t, EventState> m_eventStates; // (event << 8 | week)
    // With hard minimums: the events of each resource, and its periods still to place.
    std::vector<std::vector<CodeId>> m_eventsOf;     // by resource
    std::unordered_map<std::uint32_t, int> m_leftOf; // (resource << 8 | week)
    // Scratch allocation that eventState reloads for whatever event it reads; its contents matter
    // only inside that call.
    WeekAllocation m_other;
};

// Bookings are left out of this mask, so the rules see only the bells that lectures take.
std::uint32_t Placer::FitWeek::resourceDay(CodeId r, int day) const
{
    const WeekTimetable &t = m_p.timetable(r, m_w);
    std::uint32_t mask = 0;
    for (int bell = 1; bell <= MaxBells; ++bell) {
        const CellWord c = t.cell(day, bell);
        if (c != 0 && !isBookingCell(c))
            mask |= 1U << (bell - 1);
    }
    return mask;
}

// Unlike resourceDay, every non-empty cell counts here, bookings included.
std::uint32_t Placer::FitWeek::resourceBusy(CodeId r, int day) const
{
    const WeekTimetable &t = m_p.timetable(r, m_w);
    std::uint32_t mask = 0;
    for (int bell = 1; bell <= MaxBells; ++bell)
        if (t.cell(day, bell) != 0)
            mask |= 1U << (bell - 1);
    return mask;
}

// The cells of the room's week that the blocks of events with a room choice have taken. The
// first time a week is asked, the blocks such events hold already (without rooms chosen by hand)
// take theirs.
DayMasks &Placer::claimed(CodeId room, int w)
{
    if (m_claimedWeeks.size() <= static_cast<std::size_t>(w))
        m_claimedWeeks.resize(static_cast<std::size_t>(w) + 1, false);
    // The flag is set before seeding. The nested claimed(r, w) calls below then find it set and
    // just return the map entry, instead of seeding the week again.
    if (!m_claimedWeeks[static_cast<std::size_t>(w)]) {
        m_claimedWeeks[static_cast<std::size_t>(w)] = true;
        for (int i = 1; i <= m_d.eventList[0] && i < CodeTableSize; ++i) {
            const CodeId e = m_d.eventList[i];
            if (!m_rooms->roomsOf(e))
                continue;
            const DayMasks cells = eventState(e, w).cells;
            for (int day = 1; day <= MaxDays; ++day)
                for (std::uint32_t rest = cells[static_cast<std::size_t>(day)]; rest != 0;) {
                    const int first = std::countr_zero(rest) + 1;
                    const int n = std::countr_one(rest >> (first - 1));
                    const std::uint32_t block = bellMask(first, first + n - 1);
                    rest &= ~block;
                    // Blocks where findTriple reports an entry for the event at that first bell
                    // take no claim; such hand-chosen rooms already show in the room's timetable
                    // as bookings (see timetable).
                    if (findTriple(m_d, w, day, first, 0, 0, e) != 0)
                        continue;
                    if (const CodeId r = freeRoom(e, w, day, block))
                        claimed(r, w)[static_cast<std::size_t>(day)] |= block;
                }
        }
    }
    // On the first ask for a room and week, operator[] creates an all-zero entry.
    return m_claimed[(static_cast<std::uint32_t>(room) << 8) | static_cast<std::uint32_t>(w)];
}

// The most preferred room of e's choice free for the whole block: neither in its own timetable
// (events holding it, bookings, rooms chosen by hand) nor taken by a block of the run.
CodeId Placer::freeRoom(CodeId e, int w, int day, std::uint32_t bells)
{
    // Returns 0 for an event without a room choice. weekPlacement refuses a place for an event
    // with a choice when this gives 0.
    const std::vector<CodeId> *rooms = m_rooms ? m_rooms->roomsOf(e) : nullptr;
    if (!rooms)
        return 0;
    for (const CodeId r : *rooms) {
        // The rooms are tried in list order and the first one free for every bell of the block
        // wins.
        if (claimed(r, w)[static_cast<std::size_t>(day)] & bells)
            continue;
        const WeekTimetable &t = timetable(r, w);
        bool free = true;
        // b &= b - 1 clears the lowest set bit, so each bell of the block is checked once.
        for (std::uint32_t b = bells; b != 0 && free; b &= b - 1)
            free = t.cell(day, std::countr_zero(b) + 1) == 0;
        if (free)
            return r;
    }
    return 0;
}

int Placer::resourceLeft(CodeId r, int w)
{
    // -1 means the resource is not indexed, which happens when there are no hard minimums or the
    // code lies beyond the index. Otherwise the sum is cached until commit erases it.
    if (r >= m_eventsOf.size())
        return -1;
    const std::uint32_t key = (static_cast<std::uint32_t>(r) << 8) | static_cast<std::uint32_t>(w);
    if (const auto it = m_leftOf.find(key); it != m_leftOf.end())
        return it->second;
    int left = 0;
    for (const CodeId e : m_eventsOf[r])
        left += eventState(e, w).left;
    m_leftOf.emplace(key, left);
    return left;
}

const Placer::EventState &Placer::eventState(CodeId e, int w)
{
    const std::uint32_t key = (static_cast<std::uint32_t>(e) << 8) | static_cast<std::uint32_t>(w);
    const auto it = m_eventStates.find(key);
    if (it != m_eventStates.end())
        return it->second;
    // A code that is not an event gets an empty state with nothing left.
    EventState state;
    if (isEventCode(m_d, e)) {
        reloadWeekAllocation(m_d, e, m_other);
        const auto masks = periodMasks(m_d, m_other, w);
        for (int day = 1; day <= MaxDays; ++day)
            state.cells[static_cast<std::size_t>(day)] = masks[static_cast<std::size_t>(day)];
        // Reads the store, so blocks count here only once they are stored; commit erases the
        // cached entry so the next read includes them.
        state.left = std::max(m_other.allocated[w] - m_other.scheduled[w], 0);
    }
    return m_eventStates.emplace(key, state).first->second;
}

// Whether the block keeps every hard rule, the event's blocks of the week so far counted.
bool Placer::fits(const WeekAllocation &wa, const std::vector<CodeId> &resources, int w, int day,
                  int bell, int len)
{
    // Without hard rules every place fits.
    if (!m_fit)
        return true;
    // The event's own cells include the blocks this run already appended to wa for the week. They
    // are copied day by day into the DayMasks that allows takes.
    const auto masks = periodMasks(m_d, wa, w);
    DayMasks own{};
    for (int x = 1; x <= MaxDays; ++x)
        own[static_cast<std::size_t>(x)] = masks[static_cast<std::size_t>(x)];
    const FitWeek view(*this, w);
    return m_fit->allows(view, w, wa.code, own, resources, day, bellMask(bell, bell + len - 1));
}

const WeekTimetable &Placer::timetable(CodeId r, int w)
{
    const std::uint32_t key = (static_cast<std::uint32_t>(r) << 8) | static_cast<std::uint32_t>(w);
    auto &slot = m_cache[key];
    if (!slot) {
        slot = std::make_unique<WeekTimetable>();
        // Built once per (resource, week) from the store. From then on, commit keeps it current by
        // writing the run's stored blocks into it.
        weekTimetableOf(m_d, r, w, *slot, true);
        // A room chosen by hand for an event at a slot is taken there: it shows as the room's
        // booking, so no block of another event that needs the room goes there.
        const CellWord held =
            makeCell(static_cast<std::uint16_t>(ownWord(m_d, r) | LectureBookingBit), 0);
        // Only empty cells receive the held word; an occupied cell already keeps blocks out.
        for (int bell = 1; bell <= MaxBells; ++bell)
            for (int day = 1; day <= MaxDays; ++day)
                if (slot->manualRoom[bell][day] != 0 && slot->cell(day, bell) == 0)
                    slot->cellRef(day, bell) = held;
    }
    return *slot;
}

void Placer::commit(CodeId e, const std::vector<PlacedBlock> &blocks)
{
    // The cached event states of the touched weeks are dropped first, so eventState rereads them
    // from the store that now holds the blocks.
    for (const PlacedBlock &b : blocks)
        m_eventStates.erase((static_cast<std::uint32_t>(e) << 8) |
                            static_cast<std::uint32_t>(b.week));
    const MemberList members = timetabledMembers(m_d, e);
    // The cached periods-left totals of the event's resources for those weeks are stale as well,
    // and are dropped so resourceLeft sums them again.
    if (!m_leftOf.empty())
        for (const PlacedBlock &b : blocks)
            for (int i = 1; i <= members[0] && i <= MaxMembers; ++i)
                m_leftOf.erase((static_cast<std::uint32_t>(members[i]) << 8) |
                               static_cast<std::uint32_t>(b.week));
    const CellWord word = makeCell(ownWord(m_d, e), 0);
    // Each stored block of an event with a room choice takes the first room free for it, so later
    // blocks needing that room avoid those cells.
    if (m_rooms && m_rooms->roomsOf(e))
        for (const PlacedBlock &b : blocks) {
            const std::uint32_t cells = bellMask(b.bell, b.bell + b.length - 1);
            if (const CodeId r = freeRoom(e, b.week, b.day, cells))
                claimed(r, b.week)[static_cast<std::size_t>(b.day)] |= cells;
        }
    for (const PlacedBlock &b : blocks)
        for (int i = 1; i <= members[0] && i <= MaxMembers; ++i) {
            const std::uint32_t key =
                (static_cast<std::uint32_t>(members[i]) << 8) | static_cast<std::uint32_t>(b.week);
            const auto it = m_cache.find(key);
            if (it == m_cache.end())
                continue; // read fresh from the store when first needed
            // Writing the event's word marks the cells occupied, so blockFree and the rule views
            // refuse them for later events.
            for (int bell = b.bell; bell < b.bell + b.length; ++bell)
                it->second->cellRef(b.day, bell) = word;
        }
}

// The free run of every cell of the day: consecutive bells free in every timetable, counted
// towards later bells and ending with the range. A start excluded by a slot block keeps its run,
// so a block may still run through it.
void Placer::recomputeRuns(Grid &g, int day) const
{
    // Counted from the end bell down. With free bells 3, 4 and 5 and end bell 5, run[5] is 1,
    // run[4] is 2 and run[3] is 3; a busy bell gets 0. Runs depend only on free, never on score.
    for (int b = m_r.endBell; b >= m_r.startBell; --b)
        g.run[b][day] = g.free[b][day] ? (b < m_r.endBell ? g.run[b + 1][day] + 1 : 1) : 0;
}

// A day in `favoured` (bit day) comes before the others: a resource has started it and not
// reached its fewest periods yet.
// With `soft`, of the places equally good but for the tie between days, the one that costs the
// soft rules least is taken.
bool Placer::search(const Grid &g, int len, int prevDay, int &bestDay, int &bestBell,
                    const Banned *banned, std::uint32_t favoured, const SoftCost *soft) const
{
    // The value of a start is its score, plus the day bonus, plus the score of the last bell of
    // its free run rather than of the block. The bonus is 30 for the day after prevDay (startDay
    // after endDay) and a larger one for favoured days. Without soft rules a strictly higher value
    // wins, so ties keep the earliest day, then the earliest bell.
    int best = 0;
    int bestCore = 0;
    int bestCost = -1; // not weighed yet
    const int dayAfter = prevDay == 0 ? 0 : (prevDay >= m_r.endDay ? m_r.startDay : prevDay + 1);
    for (int d = m_r.startDay; d <= m_r.endDay; ++d) {
        if (g.marker[d] == 0)
            continue;
        const int bonus = (prevDay != 0 && d == dayAfter ? 30 : 0) +
                          ((favoured >> d) & 1U ? 2 * MaxBells + 64 : 0);
        for (int b = m_r.startBell; b <= m_r.endBell; ++b) {
            const int run = g.run[b][d];
            if (run < len || g.score[b][d] <= 0)
                continue;
            if (banned && std::find(banned->begin(), banned->end(),
                                    std::array<int, 3>{d, b, len}) != banned->end())
                continue;
            // For example, with bells 1 to 8 and parity 0, a start at bell 1 whose run reaches
            // bell 8 is worth 16 + 2 = 18 before the bonus.
            const int value = g.score[b][d] + bonus + g.score[b + run - 1][d];
            // With soft rules the parity-free core decides first. An equal core goes to the lower
            // soft cost, and an equal cost to the higher value. The cost of the current best is
            // weighed only when a rival of equal core appears.
            if (soft && best > 0) {
                const int core = value - g.parity[b][d] - g.parity[b + run - 1][d];
                // When the best already costs nothing and this start has no higher value, it
                // cannot win, so the soft cost is not computed.
                if (core < bestCore || (core == bestCore && value <= best && bestCost == 0))
                    continue;
                if (core == bestCore) {
                    if (bestCost < 0)
                        bestCost = (*soft)(bestDay, bestBell, len);
                    const int cost = (*soft)(d, b, len);
                    if (cost > bestCost || (cost == bestCost && value <= best))
                        continue;
                    bestCost = cost;
                } else {
                    bestCost = -1;
                }
                best = value;
                bestCore = core;
                bestDay = d;
                bestBell = b;
            } else if (value > best) {
                best = value;
                bestCore = value - g.parity[b][d] - g.parity[b + run - 1][d];
                bestCost = -1;
                bestDay = d;
                bestBell = b;
            }
        }
    }
    // bestDay and bestBell keep their earlier values when nothing qualifies.
    return best > 0;
}

// The last word before a block is stored: every cell free in every timetabled resource of the
// event and not yet held by the event itself.
bool Placer::blockFree(const MemberList &members, const WeekAllocation &wa, int w, int day,
                       int bell, int len)
{
    // The event's own cells are checked because blocks this run appended to wa reach the cached
    // timetables only at commit. A booked week refuses every block.
    const std::uint32_t cells = bellMask(bell, bell + len - 1);
    if (cells == 0 || day < 1 || day > MaxDays || wa.booked[w] != 0)
        return false;
    if (periodMasks(m_d, wa, w)[day] & cells)
        return false;
    for (int i = 1; i <= members[0] && i <= MaxMembers; ++i) {
        const WeekTimetable &t = timetable(members[i], w);
        for (int b = bell; b < bell + len; ++b)
            if (t.cell(day, b) != 0)
                return false;
    }
    return true;
}

int Placer::weekPlacement(WeekAllocation &wa, const MemberList &members, CodeId target, int w,
                          BlockLengths &lengths, int &prevDay, std::vector<PlacedBlock> &blocks)
{
    const CodeId owner = wa.code;
    const int bells = bellsInUse(m_d);
    const int days = daysInUse(m_d);

    // In pattern mode the lengths are taken again for each week from the allocated periods,
    // changing the working copy that later weeks inherit.
    if (m_s.mode & BlockRangeSourceMask)
        blockRangeByApplication(m_d, m_patterns, wa.allocated[w], m_r, m_s.mode, m_random, lengths);
    WeekTimetable targetCells;
    // Imitation: only cells where the target has something this week may take a block (see the
    // busy test below), and any length from 1 to the bells in use is allowed.
    if (target != 0) {
        weekTimetableOf(m_d, target, w, targetCells);
        lengths = {1, bells, days};
    }

    // Scores: earlier bells first; the parity term breaks ties between neighbouring days.
    Grid g;
    // Only cells inside the range are made free; the rest keep free false and never start or
    // extend a run.
    for (auto &row : g.score)
        row.fill(1);
    for (int b = m_r.startBell; b <= m_r.endBell; ++b)
        for (int d = m_r.startDay; d <= m_r.endDay; ++d) {
            // The parity flips with b - d and with the event, week and lecture count, so equal
            // scores fall on alternating days. With bells 1 to 6, bell 1 scores 12 or 13 and bell
            // 6 scores 2 or 3.
            const int p = (owner + w + m_d.lectureCount + b - d) & 1;
            g.score[b][d] = 2 * (m_r.endBell - b + 1) + p;
            g.parity[b][d] = p;
            g.free[b][d] = true;
        }
    g.marker.fill(1);

    // The event's own lectures of the week take no block.
    int maxCount = 0;
    // Every own lecture of the week, bookings included, closes its cells. Non-booking lectures of
    // the longest length count towards the repeat limit in maxCount.
    for (const LectureView &v : wa.timetable) {
        if (v.word == 0 || !coversWeek(v, w) || !validTimetableLecture(m_d, v))
            continue;
        if (!isBookingWord(v.word) && v.endBell - v.startBell + 1 == lengths.maxLen)
            ++maxCount;
        for (int d = v.startDay; d <= v.endDay; ++d)
            for (int b = v.startBell; b <= v.endBell; ++b) {
                g.score[b][d] = 0;
                g.free[b][d] = false;
            }
    }

    // Hard spacing rules: more blocks a day, and the block lengths they allow.
    const int perDay = m_fit && target == 0 ? m_fit->blocksPerDay(owner, w) : 1;
    const bool exams = m_s.exam.on && categoryOf(m_d, owner) == m_s.exam.eventCategory;
    for (int i = 1; i <= members[0] && i <= MaxMembers; ++i) {
        const CodeId x = members[i];
        const WeekTimetable &t = timetable(x, w);
        // A cell busy in any member's timetable closes it. A free cell gains a point for each
        // occupied neighbouring bell of this member, and adds one to its day's marker, which stops
        // at 255.
        for (int d = m_r.startDay; d <= m_r.endDay; ++d)
            for (int b = m_r.endBell; b >= m_r.startBell; --b) {
                const bool busy = t.cell(d, b) != 0 || (target != 0 && targetCells.cell(d, b) == 0);
                if (busy) {
                    g.score[b][d] = 0;
                    g.free[b][d] = false;
                } else if (g.score[b][d] > 0 && g.score[b][d] < 230) {
                    // Next to existing lessons is better.
                    if (b > 1 && t.cell(d, b - 1) != 0)
                        ++g.score[b][d];
                    if (b < bells && t.cell(d, b + 1) != 0)
                        ++g.score[b][d];
                    if (g.marker[d] != 0 && g.marker[d] != 255)
                        ++g.marker[d];
                }
            }
        // Day rules: no second block on a day where the event already is; in exam mode no
        // second exam on a student's day (nor next to it with the two-day restriction).
        const bool students = exams && categoryOf(m_d, x) == m_s.exam.studentsCategory;
        for (int d = m_r.startDay; d <= m_r.endDay; ++d)
            for (int b = 1; b <= bells; ++b) {
                const CellWord cell = t.cell(d, b);
                if (cell == 0)
                    continue;
                const CodeId e = cellCode(m_d, cell);
                // With one block a day, a day where a member already holds this event is shut.
                if (e == owner && perDay <= 1)
                    g.marker[d] = 0;
                if (students && isEventCode(m_d, e) &&
                    categoryOf(m_d, e) == m_s.exam.eventCategory) {
                    g.marker[d] = 0;
                    if (m_s.exam.twoDays) {
                        if (d > 1)
                            g.marker[d - 1] = 0;
                        if (d < days)
                            g.marker[d + 1] = 0;
                    }
                }
            }
    }
    // A start in a blocked slot gets score 0 but stays free, so longer blocks starting earlier can
    // run through it.
    if (m_s.blockSlotsNum >= 1 && m_s.blockSlotsNum <= 15) {
        const auto bit = static_cast<std::uint16_t>(1u << m_s.blockSlotsNum);
        for (int b = m_r.startBell; b <= m_r.endBell; ++b)
            for (int d = m_r.startDay; d <= m_r.endDay; ++d)
                if (m_s.slotBlocks[b][d] & bit)
                    g.score[b][d] = 0;
    }
    int longestRun = 0;
    for (int d = m_r.startDay; d <= m_r.endDay; ++d) {
        recomputeRuns(g, d);
        for (int b = m_r.startBell; b <= m_r.endBell; ++b)
            longestRun = std::max(longestRun, g.run[b][d]);
    }
    // No free cell in the range: this week takes nothing.
    if (longestRun == 0)
        return 0;

    const int minLen = lengths.minLen;
    std::vector<CodeId> resources;
    std::uint32_t ruleLengths = 0;
    std::vector<int> split;
    const bool ruled = m_fit || m_rooms || m_soft;
    if (ruled)
        resources = memberCodes(members);
    if (m_fit) {
        ruleLengths = m_fit->lengthsOf(owner, w);
        split = m_fit->splitOf(owner, w);
        // The blocks the event holds already take their part of the split.
        const auto masks = periodMasks(m_d, wa, w);
        for (int d = 1; d <= days; ++d)
            for (std::uint32_t rest = masks[d]; rest != 0;) {
                const int first = std::countr_zero(rest);
                const int n = std::countr_one(rest >> first);
                rest &= ~bellMask(first + 1, first + n);
                if (const auto at = std::find(split.begin(), split.end(), n); at != split.end())
                    split.erase(at);
            }
    }
    Banned banned;
    int placed = 0;
    while (wa.scheduled[w] < wa.allocated[w]) {
        const int left = wa.allocated[w] - wa.scheduled[w];
        // The longest length (at least minLen) capped by what is left; with maxLen 3, minLen 1 and
        // 2 left, len is 2.
        int len = std::min(std::max(lengths.maxLen, minLen), left);
        // Once maxRepeats blocks of the longest length exist, the next block is one bell shorter.
        if (minLen < lengths.maxLen && len == lengths.maxLen && lengths.maxRepeats != 0 &&
            maxCount >= lengths.maxRepeats)
            --len;
        int day = 0, bell = 0;
        if (ruled) {
            // Lengths to try, longest first: the split's, those a hard rule allows that leave
            // a rest the allowed lengths can make up, or the settings'.
            std::vector<int> tries;
            // Split lengths no longer than what is left, once each, in the split's order.
            if (!split.empty()) {
                for (const int n : split)
                    if (n <= left && std::find(tries.begin(), tries.end(), n) == tries.end())
                        tries.push_back(n);
            } else if (ruleLengths != 0) {
                // makes[n] says whether n bells can be made from allowed lengths, bit k of
                // ruleLengths allowing length k. With lengths 2 and 3 and 5 left, makes is true
                // for 0, 2, 3, 4 and 5, so the tries are 3 (rest 2) and then 2 (rest 3).
                std::vector<bool> makes(static_cast<std::size_t>(left) + 1, false);
                makes[0] = true;
                for (int n = 1; n <= left; ++n)
                    for (int k = 1; k <= n && k <= bells && !makes[static_cast<std::size_t>(n)];
                         ++k)
                        makes[static_cast<std::size_t>(n)] =
                            ((ruleLengths >> k) & 1U) && makes[static_cast<std::size_t>(n - k)];
                for (int n = std::min(left, bells); n >= 1; --n)
                    if (((ruleLengths >> n) & 1U) && makes[static_cast<std::size_t>(left - n)])
                        tries.push_back(n);
            } else {
                for (int n = len; n >= minLen; --n)
                    tries.push_back(n);
            }
            // Days where a resource began but has not reached its fewest periods get the favoured
            // bonus in search.
            std::uint32_t favoured = 0;
            if (m_fit && m_fit->hasMinimums()) {
                const auto masks = periodMasks(m_d, wa, w);
                DayMasks own{};
                for (int x = 1; x <= MaxDays; ++x)
                    own[static_cast<std::size_t>(x)] = masks[static_cast<std::size_t>(x)];
                favoured = m_fit->unfinishedDays(FitWeek(*this, w), w, resources, own);
            }
            SoftCost softCost;
            if (m_soft) {
                const auto masks = periodMasks(m_d, wa, w);
                DayMasks own{};
                for (int x = 1; x <= MaxDays; ++x)
                    own[static_cast<std::size_t>(x)] = masks[static_cast<std::size_t>(x)];
                // own is captured by value as the cells before this block; resources is captured
                // by reference and outlives the search.
                softCost = [this, w, owner, own, &resources](int d, int b, int n) {
                    return m_soft->cost(FitWeek(*this, w), w, owner, own, resources, d,
                                        bellMask(b, b + n - 1));
                };
            }
            bool found = false;
            // A start that search offers but blockFree, the hard rules or the room choice refuses
            // is banned as (day, bell, length), and search runs again. The banned list lasts for
            // the whole week and across lengths.
            for (const int n : tries) {
                while (!found && search(g, n, prevDay, day, bell, &banned, favoured,
                                        m_soft ? &softCost : nullptr)) {
                    if (blockFree(members, wa, w, day, bell, n) &&
                        fits(wa, resources, w, day, bell, n) &&
                        (!m_rooms || !m_rooms->roomsOf(owner) ||
                         freeRoom(owner, w, day, bellMask(bell, bell + n - 1)) != 0))
                        found = true;
                    else
                        banned.push_back({day, bell, n});
                }
                if (found) {
                    len = n;
                    break;
                }
            }
            // No allowed length has a place: the week's remaining periods stay missing.
            if (!found)
                break;
            // A placed split length is used up once.
            if (const auto at = std::find(split.begin(), split.end(), len); at != split.end())
                split.erase(at);
        } else {
            // Without rules the length shrinks until some start has a run long enough, but never
            // below minLen.
            bool found = search(g, len, prevDay, day, bell);
            while (!found && len > minLen) {
                --len;
                found = search(g, len, prevDay, day, bell);
            }
            if (!found || len < minLen)
                break;
            if (!blockFree(members, wa, w, day, bell, len)) {
                // Zeroing only the score keeps the cell free, so runs through it are unchanged.
                g.score[bell][day] = 0; // never stored; try the next best position
                continue;
            }
        }
        // With one block a day the whole day is shut. Otherwise only the block's cells leave the
        // grid and that day's runs are counted again.
        if (target == 0 && perDay <= 1) {
            g.marker[day] = 0;
            for (int b = 0; b <= m_r.endBell; ++b)
                g.score[b][day] = 0;
        } else {
            for (int b = bell; b < bell + len; ++b) {
                g.score[b][day] = 0;
                g.free[b][day] = false;
            }
            recomputeRuns(g, day);
        }
        // The block enters wa as a lecture of one week and one day. timetableKinds grows alongside
        // timetable, and scheduled grows by len.
        LectureView v;
        v.word = ownWord(m_d, owner);
        v.startWeek = v.endWeek = static_cast<std::uint8_t>(w);
        v.startDay = v.endDay = static_cast<std::uint8_t>(day);
        v.startBell = static_cast<std::uint8_t>(bell);
        v.endBell = static_cast<std::uint8_t>(bell + len - 1);
        wa.timetable.push_back(v);
        wa.timetableKinds.resize(wa.timetable.size(), 0);
        wa.scheduled[w] = static_cast<std::uint8_t>(wa.scheduled[w] + len);
        blocks.push_back({w, day, bell, len});
        placed += len;
        // prevDay carries over to the next block and the next week, so the following day earns the
        // bonus.
        prevDay = day;
        if (len == lengths.maxLen)
            ++maxCount;
    }
    return placed;
}

// A target that is not an event, or is the event itself, is ignored. An event with no timetabled
// member places nothing.
int Placer::placeEvent(WeekAllocation &wa, CodeId target, std::vector<PlacedBlock> &blocks)
{
    const CodeId owner = wa.code;
    if (target != 0 && (!isEventCode(m_d, target) || target == owner))
        target = 0;
    const MemberList members = timetabledMembers(m_d, owner);
    if (members[0] == 0)
        return 0;
    // Working copies: what a week changes carries over to the later weeks of the event.
    BlockLengths lengths{std::max(m_s.minSeq, 1), m_s.maxSeq, m_s.maxRepeats};
    int prevDay = 0;
    int result = 0;
    // The result weights each week's periods by weekLength; 2 periods in a week of length 3 add 6.
    for (int w = m_r.startWeek; w <= m_r.endWeek; ++w) {
        // A week the event has booked is blocked in every cell.
        if (wa.scheduled[w] >= wa.allocated[w] || wa.booked[w] != 0)
            continue;
        const int placed = weekPlacement(wa, members, target, w, lengths, prevDay, blocks);
        result += placed * weekLength(m_d, w);
    }
    return result;
}

std::string refusalText(std::string_view reason)
{
    return "You cannot run \"Initial solution\" now, because " + std::string(reason);
}

} // namespace

// The whole calendar in use, each end at least 1 so the range is never empty even on an empty
// calendar.
InitialSettings defaultInitialSettings(const ScheduleData &d)
{
    InitialSettings s;
    s.range.startWeek = 1;
    s.range.endWeek = static_cast<std::uint8_t>(std::max(usedWeeks(d), 1));
    s.range.startDay = 1;
    s.range.endDay = static_cast<std::uint8_t>(std::max(daysInUse(d), 1));
    s.range.startBell = 1;
    s.range.endBell = static_cast<std::uint8_t>(std::max(bellsInUse(d), 1));
    return s;
}

// An empty string means the limits are consistent; runInitialSolution refuses on anything else.
std::string initialLimitsProblem(const InitialSettings &s)
{
    const TimeRange &r = s.range;
    if (r.startDay > r.endDay || r.startBell > r.endBell || s.minSeq > s.maxSeq ||
        r.startWeek > r.endWeek)
        return "Please check the time and block length limits!";
    return {};
}

// With days 1 to 5, a repeat limit of 0 becomes 1 and 9 becomes 5.
int clampedRepeats(const InitialSettings &s)
{
    return clampInt(s.maxRepeats, 1, s.range.endDay - s.range.startDay + 1);
}

// For each week an event has periods, it records the periods, the fewest and most bells on any
// used day, and how many days have the most. The key packs these into 8, 5, 5 and 3 bits. The
// stored value is key << 10 plus an age, and a repeat sighting lowers the age, going back to
// NewPatternAge after 0.
void learnPatterns(ScheduleData &d, PatternTable &patterns)
{
    WeekAllocation wa;
    const int weeks = std::min(usedWeeks(d), MaxWeeks);
    const int days = daysInUse(d);
    for (int i = 1; i <= d.eventList[0] && i < CodeTableSize; ++i) {
        const CodeId e = d.eventList[i];
        if (!validCode(d, e))
            continue;
        reloadWeekAllocation(d, e, wa);
        for (int w = 1; w <= weeks; ++w) {
            if (wa.scheduled[w] == 0)
                continue;
            const auto masks = periodMasks(d, wa, w);
            int hi = 0, lo = 0, n = 0;
            for (int day = 1; day <= days; ++day) {
                const int count = std::popcount(masks[day]);
                if (count == 0)
                    continue;
                lo = lo == 0 ? count : std::min(lo, count);
                if (count > hi) {
                    hi = count;
                    n = 1;
                } else if (count == hi) {
                    ++n;
                }
            }
            if (hi == 0 || static_cast<int>(patterns.size()) >= MaxPatterns)
                continue;
            // For example, 4 periods as 2 bells on each of two days give lo 2, hi 2 and n 2, so
            // the key is 4 << 13 | 2 << 8 | 2 << 3 | 2 = 33298.
            const std::int32_t key = std::min<int>(wa.scheduled[w], 255) << 13 |
                                     std::min(lo, 31) << 8 | std::min(hi, 31) << 3 | std::min(n, 7);
            const auto it = std::find_if(patterns.begin(), patterns.end(),
                                         [&](std::int32_t v) { return (v >> 10) == key; });
            if (it == patterns.end()) {
                patterns.push_back(key << 10 | NewPatternAge);
            } else {
                const int age = *it & 1023;
                *it = (*it & ~1023) | (age == 0 ? NewPatternAge : age - 1);
            }
        }
    }
    // The period count takes the highest bits, so sorting puts all patterns of one count next to
    // each other, as pickPattern needs.
    std::sort(patterns.begin(), patterns.end());
}

bool pickPattern(const ScheduleData &d, const PatternTable &patterns, int periods, Random &random,
                 BlockLengths &out)
{
    // The bit fields match learnPatterns' layout: the periods at bit 23, fewest bells at 18, most
    // at 13, days with the most at 10.
    auto periodsOf = [](std::int32_t v) { return (v >> 23) & 255; };
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(patterns.size()); ++i)
        if (periodsOf(patterns[static_cast<std::size_t>(i)]) == periods) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return false;
    // Uniform among the patterns with this period count; false when none has it.
    const auto pick =
        first + static_cast<int>(random.below(static_cast<std::uint32_t>(last - first + 1)));
    const std::int32_t v = patterns[static_cast<std::size_t>(pick)];
    const int bells = std::max(bellsInUse(d), 1);
    // The fewest bells become the shortest block, the most the longest, and the number of days
    // with the most the repeat limit, each clamped to the calendar.
    out.minLen = clampInt((v >> 18) & 31, 1, bells);
    out.maxLen = clampInt((v >> 13) & 31, out.minLen, bells);
    out.maxRepeats = clampInt((v >> 10) & 7, 1, std::max(daysInUse(d), 1));
    return true;
}

void blockRangeByApplication(const ScheduleData &d, const PatternTable &patterns, int periods,
                             const TimeRange &range, int source, Random &random,
                             BlockLengths &lengths)
{
    BlockLengths learned;
    if (!pickPattern(d, patterns, periods, random, learned)) {
        // No pattern: spread the periods over the range's days.
        const int days = std::max(range.endDay - range.startDay + 1, 1);
        const int bells = std::max(range.endBell - range.startBell + 1, 1);
        learned.minLen = 1;
        learned.maxLen = clampInt(periods / days + 1, 1, std::min(bells, std::max(periods, 1)));
        learned.maxRepeats = clampInt(days - (learned.maxLen - 1), 1, days);
    }
    // The repeat limit is always replaced. By application replaces both lengths; below and by
    // application keeps only what both allow. Any other source leaves them.
    lengths.maxRepeats = learned.maxRepeats;
    switch (source & BlockRangeSourceMask) {
    case RangesByApplication:
        lengths.minLen = learned.minLen;
        lengths.maxLen = learned.maxLen;
        break;
    case RangesBelowAndByApplication:
    case RangesByApplication | RangesBelowAndByApplication:
        lengths.minLen = std::max(lengths.minLen, learned.minLen);
        lengths.maxLen = std::min(lengths.maxLen, learned.maxLen);
        break;
    default:
        break;
    }
}

CodeId imitationByName(const ScheduleData &d, CodeId e, CodeId fallback)
{
    if (!validCode(d, e))
        return fallback;
    // Brackets of any of the three kinds count. The text inside the first pair is looked up as a
    // code and must name an event, so a name such as "Maths (Alg)" looks up "Alg". Empty brackets
    // give 0.
    auto named = [&](CodeId c) -> CodeId {
        std::string name = d.codes[c].name.str();
        for (char &ch : name) {
            if (ch == '(' || ch == '{')
                ch = '[';
            else if (ch == ')' || ch == '}')
                ch = ']';
        }
        const auto open = name.find('[');
        if (open == std::string::npos)
            return 0;
        const auto close = name.find(']', open + 1);
        if (close == std::string::npos || close == open + 1)
            return 0;
        const CodeId found = findCode(d, std::string_view(name).substr(open + 1, close - open - 1));
        return isEventCode(d, found) ? found : 0;
    };
    if (const CodeId t = named(e))
        return t;
    // When the event's own name names nothing, its members' names are tried in order.
    const MemberList members = collectionOf(d, e);
    for (int i = 1; i <= members[0] && i <= MaxMembers; ++i)
        if (validCode(d, members[i]))
            if (const CodeId t = named(members[i]))
                return t;
    return fallback;
}

bool toolEventStep(Progress &progress, const ScheduleData &d, int position, CodeId event)
{
    progress.step(position);
    progress.status(" " + formatCode(d, event, ShowCode));
    // False once a stop is requested, which ends the run.
    return !progress.stopRequested();
}

InitialResult runInitialSolution(ScheduleData &d, const InitialSettings &s,
                                 const PatternTable &patterns)
{
    NullProgress none;
    return runInitialSolution(d, s, patterns, none);
}

InitialResult runInitialSolution(ScheduleData &d, const InitialSettings &s,
                                 const PatternTable &patterns, Progress &progress)
{
    InitialResult result;
    TimeRange range;
    const std::string problem = initialLimitsProblem(s);
    // A range that clips to nothing is refused with the same message as inconsistent limits.
    if (!problem.empty() || !usableRange(d, s.range, range)) {
        result.refused = true;
        result.message =
            problem.empty() ? "Please check the time and block length limits!" : problem;
        return result;
    }
    // Conflicts elsewhere in the range do not hold the run up: a conflicting cell is occupied in
    // the timetables the blocks are checked against, so no block goes there, and the run leaves
    // the range with no conflict it did not have.
    result.conflictsBefore = conflictsInWeeks(d, range.startWeek, range.endWeek);
    const int manualBefore = manualRoomAssignments(d);

    // The link marks of every code are saved. Bit 1 of an event's mark selects it for the run, and
    // the saved marks are ORed back after the cleanup below.
    std::vector<std::uint16_t> marks(static_cast<std::size_t>(d.codeCount) + 1);
    for (int c = 1; c <= d.codeCount; ++c)
        marks[static_cast<std::size_t>(c)] = d.codes[c].flags & LinkMarksMask;

    Random random(s.seed);
    totals(d, 1, d.codeCount);
    // Running totals so the walk ends as soon as every allocated period is scheduled.
    std::int64_t allocatedTotal = d.counters.allocatedTotal;
    std::int64_t scheduledTotal = d.counters.scheduledTotal;

    Placer placer(d, s, range, patterns, random);
    WeekAllocation wa;
    std::vector<PlacedBlock> blocks;
    const int count = std::min<int>(d.eventList[0], MaxCodes);
    progress.begin("Initial solution", count);
    // With rules, an event refused everywhere may fit once others are placed (a group's day that
    // must start at the first bell and hold no gap grows from the first bell on), so the events
    // with periods left are taken again while a pass places anything.
    const int passes = placer.ruled() ? std::max(bellsInUse(d), 1) + 1 : 1;
    bool placedInPass = true;
    for (int pass = 1; pass <= passes && placedInPass && !result.stopped; ++pass) {
        placedInPass = false;
        for (int p = 1; p <= count; ++p) {
            const CodeId e = d.eventList[p];
            // Only the first pass reports steps; later passes only watch for a stop request.
            if (pass == 1 ? !toolEventStep(progress, d, p, e) : progress.stopRequested()) {
                result.stopped = true;
                result.message = "Stopped.";
                break;
            }
            if (scheduledTotal >= allocatedTotal)
                break;
            if (!isEventCode(d, e) || !(marks[e] & 1))
                continue;
            // An event the store refused is not tried again.
            if (pass > 1 && std::find(result.storeRefused.begin(), result.storeRefused.end(), e) !=
                                result.storeRefused.end())
                continue;
            const CodeRecord &rec = d.codes[e];
            // Locked events are skipped unless includeLocked is set, and so are events with
            // nothing missing.
            if (((rec.flags & LockedBit) && !s.includeLocked) || rec.scheduled >= rec.allocated)
                continue;
            CodeId target = s.imitationTarget;
            // With imitateMultiple each event finds its own target by name; an event with none is
            // skipped.
            if (s.imitateMultiple) {
                target = imitationByName(d, e, s.imitationTarget);
                if (target == 0)
                    continue;
            }
            reloadWeekAllocation(d, e, wa);
            blocks.clear();
            const int placed = placer.placeEvent(wa, target, blocks);
            if (blocks.empty())
                continue;
            const int before = rec.scheduled;
            // A return of 0 is a failed store. commit is then skipped, so the Placer's caches
            // never see these blocks.
            if (storeWeekAllocation(d, e, wa) == 0) {
                // The event keeps what it had; the kept timetables never saw the blocks. The next
                // event may still fit.
                result.storeRefused.push_back(e);
                continue;
            }
            placer.commit(e, blocks);
            // The count comes from the store, so the running total follows what was really kept.
            scheduledTotal += d.codes[e].scheduled - before;
            result.placed += placed;
            placedInPass = true;
            if (std::find(result.changed.begin(), result.changed.end(), e) == result.changed.end())
                result.changed.push_back(e);
        }
    }
    // Later passes append events out of order, so changed is sorted back by list position.
    if (passes > 1) {
        // In eventList order, as a single pass gives them.
        std::vector<int> position(static_cast<std::size_t>(MaxCodes) + 1, 0);
        for (int p = 1; p <= count; ++p)
            position[d.eventList[p]] = p;
        std::stable_sort(result.changed.begin(), result.changed.end(),
                         [&](CodeId a, CodeId b) { return position[a] < position[b]; });
    }

    progress.end();

    if (!result.storeRefused.empty()) {
        result.storeFailed = true;
        std::string codes;
        for (const CodeId e : result.storeRefused)
            codes += (codes.empty() ? "\"" : ", \"") + d.codes[e].code.str() + "\"";
        result.message = "The lecture store is full: the periods of " + codes +
                         " were not placed; they keep their timetables.";
    }
    recount(d);
    validityCleanup(d, 1, usedWeeks(d));
    // Hand-chosen rooms lost between the start and the cleanup, never below 0.
    result.manualRoomsRemoved = std::max(manualBefore - manualRoomAssignments(d), 0);
    for (int c = 1; c <= d.codeCount && c < static_cast<int>(marks.size()); ++c)
        d.codes[c].flags |= marks[static_cast<std::size_t>(c)];
    result.conflictsAfter = conflictsInWeeks(d, range.startWeek, range.endWeek);
    // A rise in conflicts is reported only when no other message was set.
    if (result.conflictsAfter > result.conflictsBefore && result.message.empty())
        result.message = std::to_string(result.conflictsAfter - result.conflictsBefore) +
                         " conflicting periods more found after the run.";
    return result;
}

ScheduleSummary scheduleAll(ScheduleData &d, std::uint32_t seed, bool complete, bool movePlaced,
                            bool propose, int effort)
{
    const auto started = std::chrono::steady_clock::now();
    ScheduleSummary summary;
    // The lists and totals are rebuilt first, so the refusals below read current counts.
    rebuildLists(d);
    totals(d, 1, d.codeCount);
    if (d.eventList[0] == 0)
        summary.refusal = refusalText("there are no valid events (go to Events view).");
    else if (d.counters.allocatedTotal == 0)
        summary.refusal =
            refusalText("there are no periods allocated to weeks (go to Weeks view).");

    if (summary.refusal.empty()) {
        // The link marks are saved and cleared, then bit 1 is set on each event with periods
        // missing; this is the bit runInitialSolution selects by. The saved marks replace the
        // run's afterwards.
        std::vector<std::uint16_t> marks(static_cast<std::size_t>(d.codeCount) + 1);
        for (int c = 1; c <= d.codeCount; ++c) {
            CodeRecord &rec = d.codes[c];
            marks[static_cast<std::size_t>(c)] = rec.flags & LinkMarksMask;
            rec.flags &= static_cast<std::uint16_t>(~LinkMarksMask);
            if (rec.isEvent() && rec.scheduled < rec.allocated)
                rec.flags |= 1;
        }
        // Defaults cover the whole calendar; rules are honoured only when completion is asked.
        InitialSettings s = defaultInitialSettings(d);
        s.seed = seed;
        s.honourRules = complete;
        // What stands before the run stays unless placed periods may move.
        std::optional<PlacedCells> placedBefore;
        // A snapshot of the placed cells lets completion keep them where they stand.
        if (complete && !movePlaced)
            placedBefore = PlacedCells::of(d);
        // An empty pattern table: any pattern lookup falls back to spreading the periods over the
        // days.
        PatternTable patterns;
        const InitialResult r = runInitialSolution(d, s, patterns);
        for (int c = 1; c <= d.codeCount; ++c) {
            CodeRecord &rec = d.codes[c];
            rec.flags = static_cast<std::uint16_t>((rec.flags & ~LinkMarksMask) |
                                                   marks[static_cast<std::size_t>(c)]);
        }
        if (r.refused)
            summary.refusal = r.message;
        else
            summary.message = r.message;
        summary.placed = r.placed;
        summary.manualRoomsRemoved = r.manualRoomsRemoved;
        summary.changedEvents = static_cast<int>(r.changed.size());
        totals(d, 1, d.codeCount);
        // Completion runs only when periods are still missing after the initial run, with the day
        // limit taken from the settings' longest block.
        if (summary.refusal.empty() && complete &&
            d.counters.scheduledTotal < d.counters.allocatedTotal) {
            CompletionSettings cs;
            cs.maxPerDay = s.maxSeq;
            cs.seed = seed;
            if (effort > 0)
                cs.effort = effort;
            cs.movePlaced = movePlaced;
            cs.placedBefore = placedBefore ? &*placedBefore : nullptr;
            const CompletionResult c = completeTimetables(d, cs);
            summary.completed = c.placed;
            summary.moved = c.moved;
            summary.manualRoomsRemoved += c.manualRoomsRemoved;
            summary.unplaced = completionReport(d, c);
            // A rule change is proposed only on request and only when completion left periods
            // unplaced.
            if (propose && !c.unplaced.empty())
                summary.proposal = proposeRuleChange(d, c.unplaced, seed);
            if (!c.message.empty())
                summary.message += (summary.message.empty() ? "" : " ") + c.message;
        }
        // Rooms are chosen after any complete run that was not refused, even when nothing was
        // missing.
        if (summary.refusal.empty() && complete)
            summary.rooms = chooseRooms(d);
    }
    totals(d, 1, d.codeCount);
    summary.planned = d.counters.plannedTotal;
    summary.allocated = d.counters.allocatedTotal;
    summary.scheduled = d.counters.scheduledTotal;
    // The periods left are never reported below 0.
    summary.left = std::max<std::int64_t>(summary.allocated - summary.scheduled, 0);
    if (d.eventList[0] != 0)
        summary.conflicts = conflictsInWeeks(d, 1, usedWeeks(d));
    summary.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return summary;
}

} // namespace quivra
