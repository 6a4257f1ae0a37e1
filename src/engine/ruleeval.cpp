/*
 * Scores a week's timetable against the schedule's rules as a hard cost and a weighted soft cost.
 * The constructor sorts each rule by what it is measured on. Row rules and end-of-day rules belong
 * to a matrix row's resource, Slots and Spacing to a single event, relations to a group of events,
 * and the room rules to the schedule alone, whose cost is fixed once into m_static and
 * m_staticCost. walk reads the whole matrix for cost and violations, while delta, behind moveDelta
 * and swapDelta, prices up to four block edits by re-reading only the rows, events, relations and,
 * where a rule allows, days they touch. hardBreaches and hardBreachRise compare the hard breaches
 * of chosen events before and after a change, and masks throughout hold one word per day with bit
 * n-1 standing for bell n.
 */
#include "engine/ruleeval.h"

#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/daymask.h"
#include "engine/rules.h"
#include "engine/seats.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace quivra {

// A resource rule bound to one matrix row. a and b are the rule's limits, and their meaning
// depends on kind: a caps and b floors the working days for DaysPerWeek, while for MaxGaps and
// IntervalLoad a bounds each day and b the week. RuleNoLimit turns a bound off wherever the kind
// checks for it.
struct RuleEvaluator::RowRule
{
    RuleKind kind;
    // Index of the source rule in the rules list, reported in violations and breaches.
    int rule;
    int a, b;
    std::uint32_t interval; // IntervalLoad: the bells of the interval
    // MinPerDay only: a day with no event owes nothing.
    bool freeDays;
    bool hard;
    // Multiplies each unit of a soft amount; hard amounts are counted unweighted (see charge).
    int weight;
};

// A Slots or Spacing rule on one event, with its allowed bells expanded to one mask per day.
struct RuleEvaluator::EventRule
{
    RuleKind kind;
    int rule;
    int a, b;
    // Spacing: bit n set allows blocks n bells long; zero allows any length.
    std::uint32_t lengths;
    // Spacing: the block lengths the week's blocks should match one to one; a length listed twice
    // can match two blocks.
    std::vector<int> split; // sorted
    // Slots: per day, bit b-1 is set when the rule lets the event use bell b.
    DayMasks allowed;
    // Slots: count only the first bell of each block rather than every cell.
    bool startsOnly;
    bool hard;
    int weight;
};

// A rule relating several events. events holds the codes the rule reaches, possibly with repeats,
// and the first two have fixed roles for Consecutive and Ordered.
struct RuleEvaluator::Relation
{
    RuleKind kind;
    int rule;
    std::vector<CodeId> events;
    bool hard;
    int weight;
    // Read by DaysApart: a is the fewest days wanted apart, b the free bells wanted between
    // periods on a shared day, or RuleNoLimit.
    int a, b;
};

// An EndsDay entry kept per row: on each day, the event should have no other cell of the row after
// its last one.
struct RuleEvaluator::EndsDay
{
    CodeId event;
    int rule;
    bool hard;
    int weight;
};

// One change to an event's cells on one day: bits are set when add is true and cleared otherwise.
struct RuleEvaluator::Edit
{
    CodeId event;
    int day;
    std::uint32_t bits;
    bool add;
};

// Collects violations into out, stamping each with week. Row rules add code 0, and walk then fills
// in the row's resource.
struct RuleEvaluator::Sink
{
    std::vector<RuleViolation> *out;
    int week;
    void add(int rule, CodeId code, int day, int amount, bool hard) const
    {
        out->push_back({rule, code, week, day, amount, hard});
    }
};

namespace {

// Hard amounts add unweighted to the hard cost; soft ones add weight times amount, so weight 5 and
// amount 3 give 15. A negative amount lowers the cost, which the change functions rely on.
void charge(RuleCost &cost, bool hard, int weight, std::int64_t amount)
{
    if (hard)
        cost.hard += amount;
    else
        cost.soft += static_cast<std::int64_t>(weight) * amount;
}

using daymask::bitsOf;
using daymask::gapsOf;
using daymask::longestRun;
using daymask::startsLate;
using daymask::startsOf;
using daymask::within;

// Mask of a block of length bells starting at bell: bell 3 with length 2 gives 0b1100, bits 2 and
// 3. A block that starts before bell 1, is empty or runs past MaxBells gives 0, so an edit made
// with it changes nothing.
std::uint32_t blockBits(int bell, int length)
{
    if (bell < 1 || length < 1 || bell + length - 1 > MaxBells)
        return 0;
    // The 32 check keeps the shift defined for a full-width block.
    return ((length >= 32 ? ~0U : (1U << length) - 1U)) << (bell - 1);
}

// All-zero cells, read for events absent from the matrix.
const DayMasks NoCells{};

// HomeRoom is a resource rule, but it is priced once in the constructor rather than per row.
bool onRowLevel(RuleKind k)
{
    return ruleOnResources(k) && k != RuleKind::HomeRoom;
}

// The rooms of an event's collection.
std::vector<CodeId> roomsOf(const ScheduleData &d, CodeId e)
{
    std::vector<CodeId> rooms;
    for (const CodeId r : memberCodes(collectionOf(d, e))) {
        // Only members in the rooms category count; other resources of the collection are skipped.
        if (categoryOf(d, r) == d.roomsCategory)
            rooms.push_back(r);
    }
    return rooms;
}

// What a relation that sums over days (same start, same day, not overlapping, consecutive)
// counts on day k; placed(i) tells whether event i is in the week at all.
template <typename Placed>
int relationDayAmount(RuleKind kind, const DayMasks *const *cells, std::size_t n, std::size_t k,
                      const Placed &placed)
{
    int amount = 0;
    switch (kind) {
    case RuleKind::SameStart:
    case RuleKind::SameDay:
        // Each placed event is compared with event 0 only, and an event out of the week adds
        // nothing. The caller decides whether event 0 itself is placed.
        for (std::size_t i = 1; i < n; ++i) {
            if (!placed(i))
                continue;
            const std::uint32_t a = (*cells[0])[k], b = (*cells[i])[k];
            // SameStart counts the start bells that differ: event 0 starting at bell 2 and event i
            // at bell 4 give starts 0b0010 and 0b1000, whose XOR has two bits, so amount 2.
            // SameDay adds 1 when only one of the two has cells that day.
            if (kind == RuleKind::SameStart)
                amount += bitsOf(startsOf(a) ^ startsOf(b));
            else
                amount += (a != 0) != (b != 0) ? 1 : 0;
        }
        break;
    case RuleKind::NotOverlapping:
        // The bells two events share count once per pair, so three events on one bell add 3.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                amount += bitsOf((*cells[i])[k] & (*cells[j])[k]);
        break;
    case RuleKind::Consecutive:
        // Event 0's cells shifted up by one mark the bell right after each of its cells, and a
        // start of event 1 anywhere else counts. Event 0 on bells 2-3 (0b0110) shifts to 0b1100,
        // so event 1 starting at bell 4 (0b1000) adds nothing, while a start at bell 5 adds 1.
        amount += bitsOf(startsOf((*cells[1])[k]) & ~((*cells[0])[k] << 1));
        break;
    default:
        break;
    }
    return amount;
}

} // namespace

// Takes the week, days and bells from the matrix, with days and bells clamped to between 1 and
// their maxima. It builds the per-row, per-event and relation tables that every later call reads,
// and fixes the room-rule cost.
RuleEvaluator::RuleEvaluator(const ScheduleData &d, const WeekMatrix &m)
    : m_d(d), m_week(m.week()), m_days(std::clamp(m.usedDays(), 1, MaxDays)),
      m_bells(std::clamp(m.usedBells(), 1, MaxBells))
{
    const auto &list = d.rules.list;
    // Code-indexed tables get one slot per code plus slot 0, which stays unused.
    const auto size = static_cast<std::size_t>(std::clamp(d.codeCount, 0, MaxCodes)) + 1;
    m_rowRules.resize(static_cast<std::size_t>(m.rowCount()) + 1);
    m_endsDayOf.resize(m_rowRules.size());
    m_eventRules.resize(size);
    m_relationsOf.resize(size);
    // With no rules the tables stay sized but empty, so every cost is zero and empty() holds.
    if (list.empty())
        return;
    // byCode[c] holds indices into the rules list for the rules that apply to code c.
    const auto byCode = effectiveRules(d);

    for (int row = 1; row <= m.rowCount(); ++row) {
        const CodeId c = m.resourceOfRow(row);
        // A row whose resource lies beyond the table gets no rules.
        if (c >= byCode.size())
            continue;
        for (const int i : byCode[c]) {
            const Rule &r = list[static_cast<std::size_t>(i)];
            if (!onRowLevel(r.kind) || !ruleInForce(r, m_week))
                continue;
            // Bells fromBell..toBell as a mask, so 2..4 gives 0b1110; an empty or out-of-range
            // interval leaves it 0.
            std::uint32_t interval = 0;
            for (int b = r.fromBell; b >= 1 && b <= r.toBell && b <= MaxBells; ++b)
                interval |= 1U << (b - 1);
            m_rowRules[static_cast<std::size_t>(row)].push_back(
                {r.kind, i, r.a, r.b, interval, r.freeDays, r.hard, r.weight});
        }
    }

    // Reused buffer for rowsOf across relations.
    std::vector<std::uint16_t> scratch;
    for (std::size_t c = 1; c < size; ++c) {
        if (!d.codes[c].isEvent())
            continue;
        for (const int i : byCode[c]) {
            const Rule &r = list[static_cast<std::size_t>(i)];
            // Only Slots and Spacing rules in force this week are kept per event.
            if ((r.kind != RuleKind::Slots && r.kind != RuleKind::Spacing) ||
                !ruleInForce(r, m_week))
                continue;
            EventRule er{r.kind, i, r.a, r.b, r.lengths, {}, {}, r.startsOnly, r.hard, r.weight};
            er.split.assign(r.split.begin(), r.split.end());
            std::sort(er.split.begin(), er.split.end());
            // hasSlot is asked about every day and bell up to the maxima, not just the used ones,
            // so allowed is filled for any day read later.
            for (int day = 1; day <= MaxDays; ++day) {
                for (int bell = 1; bell <= MaxBells; ++bell) {
                    if (r.hasSlot(day, bell))
                        er.allowed[static_cast<std::size_t>(day)] |= 1U << (bell - 1);
                }
            }
            m_eventRules[c].push_back(std::move(er));
        }
    }

    // Relations are taken from the whole list rather than from byCode. Each is built once and
    // reaches its events through codesReached.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Rule &r = list[i];
        if (!isRelation(r.kind) || !ruleInForce(r, m_week))
            continue;
        const std::vector<CodeId> events = codesReached(d, r);
        // EndsDay is not kept as a relation. Instead it goes onto every row of each reached event
        // whose row category is 1.
        if (r.kind == RuleKind::EndsDay) {
            for (const CodeId e : events) {
                for (const std::uint16_t row : m.rowsOf(d, e, scratch)) {
                    if (m.categoryOfRow(row) == 1)
                        m_endsDayOf[row].push_back({e, static_cast<int>(i), r.hard, r.weight});
                }
            }
            continue;
        }
        // SameBell can judge a single event's own blocks; every other relation needs two events.
        if (events.size() < (r.kind == RuleKind::SameBell ? 1U : 2U))
            continue;
        const int index = static_cast<int>(m_relations.size());
        m_relations.push_back({r.kind, static_cast<int>(i), events, r.hard, r.weight, r.a, r.b});
        // Relations are appended in order, so checking only the last entry keeps each index once
        // per event even when a code is listed twice.
        for (const CodeId e : events) {
            auto &of = m_relationsOf[e];
            if (of.empty() || of.back() != index)
                of.push_back(index);
        }
    }

    // The room rules hold for every week; they are measured once. An event without a room
    // resource is in the rooms its manual rooms give it, period by period (0: none yet).
    std::vector<std::vector<CodeId>> manual;
    // Returns the rooms of e's collection when there are any. Otherwise it returns e's manual
    // rooms and sets perPeriod, and that list may hold 0 entries. The manual table is filled on
    // first need and shared by all later calls.
    const auto roomsHeld = [&](CodeId e, bool &perPeriod) {
        std::vector<CodeId> rooms = roomsOf(d, e);
        perPeriod = false;
        if (!rooms.empty())
            return rooms;
        if (manual.empty()) {
            manual.resize(size);
            // Word 0 of the store counts its used words, clamped to the store. Entries follow as
            // triples from word 1, and of each triple the second word is the event and the third
            // the room.
            const int words = std::clamp<int>(d.manualRooms[0], 0, ManualRoomStoreSize - 1);
            for (int i = 1; i + 2 <= words; i += 3) {
                const CodeId ev = d.manualRooms[i + 1];
                const CodeId room = d.manualRooms[i + 2];
                // An entry is kept only when its event lies inside the table and its room is 0 or
                // a valid code of the rooms category.
                if (ev < size &&
                    (room == 0 || (validCode(d, room) && categoryOf(d, room) == d.roomsCategory)))
                    manual[ev].push_back(room);
            }
        }
        perPeriod = !manual[e].empty();
        return manual[e];
    };
    for (std::size_t c = 1; c < size; ++c) {
        for (const int i : byCode[c]) {
            const Rule &r = list[static_cast<std::size_t>(i)];
            // Only the enabled flag is checked here, not the week, since these room costs are the
            // same for every week.
            if (!r.enabled)
                continue;
            // Records a positive amount as a violation with week and day 0 and adds it to the
            // fixed cost; zero or negative amounts are dropped.
            const auto note = [&](CodeId code, int amount) {
                if (amount <= 0)
                    return;
                m_static.push_back({i, code, 0, 0, amount, r.hard});
                charge(m_staticCost, r.hard, r.weight, amount);
            };
            const auto e = static_cast<CodeId>(c);
            if (r.kind == RuleKind::RoomChoice) {
                bool perPeriod = false;
                const std::vector<CodeId> rooms = roomsHeld(e, perPeriod);
                // Position of a room in the rule's preference list, or the list's length when the
                // room is not listed, so an unlisted room ranks worst.
                const auto rank = [&](CodeId room) {
                    const auto at = std::find(r.rooms.begin(), r.rooms.end(), room);
                    return static_cast<std::size_t>(at - r.rooms.begin());
                };
                // One room of the choice in the collection keeps it; manual rooms keep it when
                // every period is in one of the choice, and cost as the least preferred of them.
                std::size_t best = perPeriod ? 0 : r.rooms.size();
                // Take a choice of R1, R2, R3. A collection holding R3 and R2 gives best 1, and
                // manual rooms R1 and R2 also give 1. A manual 0 (no room yet) or an unlisted room
                // gives 3, the list's length, and having no rooms at all leaves 3 as well.
                for (const CodeId room : rooms)
                    best = perPeriod ? std::max(best, rank(room)) : std::min(best, rank(room));
                // A hard rule counts one breach when no listed room was found. A soft rule costs
                // the rank, so the first choice is free.
                if (r.hard)
                    note(e, best == r.rooms.size() ? 1 : 0);
                else
                    note(e, static_cast<int>(best));
            } else if (r.kind == RuleKind::HomeRoom && !r.rooms.empty()) {
                // Events of resource e are read through eventsOfResource from a cursor that starts
                // one past the clamped collection entry count, until the call returns 0.
                int cursor = std::clamp(d.collectionEntryCount, 0, MaxCollectionEntries) + 1;
                int away = 0;
                while (const CodeId ev = eventsOfResource(d, e, cursor)) {
                    bool perPeriod = false;
                    const std::vector<CodeId> rooms = roomsHeld(ev, perPeriod);
                    // With manual rooms, an event is home only when every period is in the home
                    // room, r.rooms[0]. Otherwise the home room must be among its collection's
                    // rooms. Events with no rooms at all are never counted as away.
                    const bool home =
                        perPeriod
                            ? std::all_of(rooms.begin(), rooms.end(),
                                          [&](CodeId room) { return room == r.rooms[0]; })
                            : std::find(rooms.begin(), rooms.end(), r.rooms[0]) != rooms.end();
                    if (!rooms.empty() && !home)
                        ++away;
                }
                note(e, away);
            } else if (r.kind == RuleKind::RoomCapacity) {
                bool perPeriod = false;
                const std::vector<CodeId> rooms = roomsHeld(e, perPeriod);
                // With manual rooms the amount is measured against the smallest seat count among
                // the assigned rooms, skipping 0 entries. If no room is assigned yet, nothing is
                // charged.
                if (perPeriod) {
                    int smallest = -1;
                    for (const CodeId room : rooms)
                        if (room != 0)
                            smallest =
                                smallest < 0 ? seats(d, room) : std::min(smallest, seats(d, room));
                    // The amount is how far seats(d, e, 1) exceeds the smallest room: 32 against
                    // 28 costs 4, and a room at least that large costs nothing.
                    if (smallest >= 0)
                        note(e, seats(d, e, 1) - smallest);
                } else if (!rooms.empty()) {
                    // With collection rooms, the comparison is against seats(d, e,
                    // d.roomsCategory) instead.
                    note(e, seats(d, e, 1) - seats(d, e, d.roomsCategory));
                }
            }
        }
    }
}

RuleEvaluator::~RuleEvaluator() = default;

// True when no rule of any kind can add cost, neither the fixed room cost nor any per-week rule.
bool RuleEvaluator::empty() const
{
    return m_static.empty() && m_relations.empty() &&
           std::all_of(m_rowRules.begin(), m_rowRules.end(), [](auto &v) { return v.empty(); }) &&
           std::all_of(m_eventRules.begin(), m_eventRules.end(),
                       [](auto &v) { return v.empty(); }) &&
           std::all_of(m_endsDayOf.begin(), m_endsDayOf.end(), [](auto &v) { return v.empty(); });
}

// Events missing from the matrix read as empty cells, so their rules see an unplaced event.
const DayMasks &RuleEvaluator::cellsOf(const WeekMatrix &m, CodeId e) const
{
    const MatrixEvent *ev = m.event(e);
    return ev ? ev->cells : NoCells;
}

// Sum of the row's rules over the full week; when sink is given, it receives each violation.
RuleCost RuleEvaluator::rowCost(int row, const DayMasks &masks, const DayMasks &booked,
                                Sink *sink) const
{
    RuleCost cost;
    for (const RowRule &r : m_rowRules[static_cast<std::size_t>(row)])
        cost += rowRuleCost(r, masks, booked, sink);
    return cost;
}

// Full-week amount of one row rule, read from the row's event masks and booked masks. Per-day
// terms carry their day and week totals carry day 0. Only positive amounts are charged or
// reported.
RuleCost RuleEvaluator::rowRuleCost(const RowRule &r, const DayMasks &masks, const DayMasks &booked,
                                    Sink *sink) const
{
    RuleCost cost;
    {
        const auto add = [&](int day, int amount) {
            if (amount <= 0)
                return;
            charge(cost, r.hard, r.weight, amount);
            if (sink)
                sink->add(r.rule, 0, day, amount, r.hard);
        };
        switch (r.kind) {
        // Excess over a on each day, so 5 events with a = 3 cost 2 that day.
        case RuleKind::MaxPerDay:
            for (int day = 1; day <= m_days; ++day)
                add(day, bitsOf(masks[static_cast<std::size_t>(day)]) - r.a);
            break;
        case RuleKind::MinPerDay:
            for (int day = 1; day <= m_days; ++day) {
                const int n = bitsOf(masks[static_cast<std::size_t>(day)]);
                // With freeDays an empty day is allowed; otherwise it owes the full a.
                if (n > 0 || !r.freeDays)
                    add(day, r.a - n);
            }
            break;
        case RuleKind::DaysPerWeek: {
            // 6 working days with a = 5 cost 1, and 3 working days with b = 4 cost 1.
            const int working = workingDays(masks, m_days);
            if (r.a != RuleNoLimit)
                add(0, working - r.a);
            if (r.b != RuleNoLimit)
                add(0, r.b - working);
            break;
        }
        case RuleKind::MaxGaps: {
            int week = 0;
            for (int day = 1; day <= m_days; ++day) {
                const auto k = static_cast<std::size_t>(day);
                // gapsOf reads the day's event mask together with its booked mask. a limits each
                // day and b the week's sum.
                const int gaps = gapsOf(masks[k], booked[k]);
                week += gaps;
                if (r.a != RuleNoLimit)
                    add(day, gaps - r.a);
            }
            if (r.b != RuleNoLimit)
                add(0, week - r.b);
            break;
        }
        case RuleKind::MaxConsecutive:
            for (int day = 1; day <= m_days; ++day)
                add(day, longestRun(masks[static_cast<std::size_t>(day)]) - r.a);
            break;
        case RuleKind::EarlyStart: {
            int late = 0;
            for (int day = 1; day <= m_days; ++day) {
                const auto k = static_cast<std::size_t>(day);
                late += startsLate(masks[k], booked[k]) ? 1 : 0;
            }
            // Counts the days that start late beyond a allowed ones; a negative a is read as 0.
            add(0, late - std::max(r.a, 0));
            break;
        }
        case RuleKind::IntervalLoad: {
            int days = 0;
            for (int day = 1; day <= m_days; ++day) {
                // Counts events inside the interval per day beyond a, and, when b is set, the days
                // touching the interval beyond b.
                const int n = bitsOf(masks[static_cast<std::size_t>(day)] & r.interval);
                days += n > 0 ? 1 : 0;
                add(day, n - r.a);
            }
            if (r.b != RuleNoLimit)
                add(0, days - r.b);
            break;
        }
        default:
            break;
        }
    }
    return cost;
}

// Sum of the event's Slots and Spacing rules over the week's cells.
RuleCost RuleEvaluator::eventCost(CodeId e, const DayMasks &cells, Sink *sink) const
{
    RuleCost cost;
    for (const EventRule &r : m_eventRules[e])
        cost += eventRuleCost(e, r, cells, sink);
    return cost;
}

// Full-week amount of one event rule; its violations name the event.
RuleCost RuleEvaluator::eventRuleCost(CodeId e, const EventRule &r, const DayMasks &cells,
                                      Sink *sink) const
{
    RuleCost cost;
    {
        const auto add = [&](int day, int amount) {
            if (amount <= 0)
                return;
            charge(cost, r.hard, r.weight, amount);
            if (sink)
                sink->add(r.rule, e, day, amount, r.hard);
        };
        if (r.kind == RuleKind::Slots) {
            for (int day = 1; day <= m_days; ++day) {
                const std::uint32_t mask = cells[static_cast<std::size_t>(day)];
                // Counts the cells, or only the block starts, that fall outside the day's allowed
                // bells.
                const std::uint32_t counted = r.startsOnly ? startsOf(mask) : mask;
                add(day, bitsOf(counted & ~r.allowed[static_cast<std::size_t>(day)]));
            }
            return cost;
        }
        // Spacing.
        int previous = 0;
        // Once Spacing reaches a placed day, previous holds the last earlier day with cells.
        // unmatched counts the blocks left without a free split entry across the whole week.
        int unmatched = 0;
        // Uses of each split length so far, indexed by length.
        int splitUsed[MaxBells + 1] = {};
        for (int day = 1; day <= m_days; ++day) {
            const std::uint32_t mask = cells[static_cast<std::size_t>(day)];
            if (mask == 0)
                continue;
            std::uint32_t starts = startsOf(mask);
            const int blocks = bitsOf(starts);
            if (r.a != RuleNoLimit) {
                // a is the days wanted between blocks. Two blocks on one day with a = 2 cost 2,
                // and a block two days after the previous one with a = 3 costs 1 more.
                int close = (blocks - 1) * r.a;
                if (previous != 0)
                    close += std::max(r.a - (day - previous), 0);
                add(day, close);
            }
            previous = day;
            // b caps the blocks per day.
            if (r.b != RuleNoLimit)
                add(day, blocks - r.b);
            int badLength = 0;
            while (starts != 0) {
                // Walks the starts from the lowest bell. Each block's length is the run of cells
                // from its start, so mask 0b01110 with its start at bit 1 gives length 3.
                const int s = std::countr_zero(starts);
                starts &= starts - 1;
                const int length = std::countr_one(mask >> s);
                // Bit n of lengths allows length n, so lengths 0b1100 lets blocks of 2 and 3 pass.
                if (r.lengths != 0 && ((r.lengths >> length) & 1U) == 0)
                    ++badLength;
                if (!r.split.empty()) {
                    // Each block takes one entry of its length from split. With split {1, 2}, two
                    // blocks of 2 match the first and leave the second unmatched, amount 1.
                    // Entries left unused cost nothing.
                    const int available =
                        static_cast<int>(std::count(r.split.begin(), r.split.end(), length));
                    if (length <= MaxBells && splitUsed[length] < available)
                        ++splitUsed[length];
                    else
                        ++unmatched;
                }
            }
            add(day, badLength);
        }
        // Unmatched blocks are a week total, reported on day 0.
        add(0, unmatched);
    }
    return cost;
}

// Over every two of the events (a code listed twice is one event): the days missing to the
// fewest between a day of one and a day of the other, and on a day both have, the periods of the
// one listed later that lie fewer than b free bells from the other's.
int RuleEvaluator::daysApartAmount(const Relation &r, const DayMasks *const *cells) const
{
    int amount = 0;
    const std::size_t n = r.events.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            // A code listed twice is skipped against itself, so an event is not charged against
            // its own days.
            if (r.events[i] == r.events[j])
                continue;
            const DayMasks &first = *cells[i], &second = *cells[j];
            for (int x = 1; x <= m_days; ++x) {
                const std::uint32_t own = first[static_cast<std::size_t>(x)];
                if (own == 0)
                    continue;
                // Days y closer than a to day x add the days missing. With a = 3, the other event
                // two days away adds 1, one day away 2, and on the same day 3.
                for (int y = std::max(1, x - r.a + 1); y <= std::min(m_days, x + r.a - 1); ++y) {
                    if (second[static_cast<std::size_t>(y)] != 0)
                        amount += r.a - std::abs(x - y);
                }
                // On a shared day, each of the other event's cells that lies within b free bells
                // of this one's (per within) counts.
                if (r.b != RuleNoLimit)
                    amount += bitsOf(second[static_cast<std::size_t>(x)] & within(own, r.b));
            }
        }
    }
    return amount;
}

// Full-week amount of one relation, charged once and reported on day 0 under the relation's first
// event.
RuleCost RuleEvaluator::relationCost(const Relation &r, const DayMasks *const *cells,
                                     Sink *sink) const
{
    RuleCost cost;
    int amount = 0;
    const std::size_t n = r.events.size();
    // Whether event i has any cell this week.
    const auto placed = [&](std::size_t i) {
        for (int day = 1; day <= m_days; ++day) {
            if ((*cells[i])[static_cast<std::size_t>(day)] != 0)
                return true;
        }
        return false;
    };
    switch (r.kind) {
    case RuleKind::SameStart:
    case RuleKind::SameDay:
        // With the first event out of the week nothing is counted.
        if (!placed(0))
            break;
        [[fallthrough]];
    case RuleKind::NotOverlapping:
    case RuleKind::Consecutive:
        for (int day = 1; day <= m_days; ++day)
            amount += relationDayAmount(r.kind, cells, n, static_cast<std::size_t>(day), placed);
        break;
    case RuleKind::Ordered: {
        // Positions are flattened to day*32 + bit, so days order before bells, and 1 << 20 marks B
        // as unseen. A on day 2 bell 5 gives 68 and B on day 2 bell 3 gives 66; since 68 >= 66, A
        // does not end before B starts and the amount is 1. If either event is unplaced, nothing
        // is charged.
        int lastA = -1, firstB = 1 << 20;
        for (int day = 1; day <= m_days; ++day) {
            const auto k = static_cast<std::size_t>(day);
            if (const std::uint32_t a = (*cells[0])[k])
                lastA = std::max(lastA, day * 32 + 31 - std::countl_zero(a));
            if (const std::uint32_t b = (*cells[1])[k])
                firstB = std::min(firstB, day * 32 + std::countr_zero(b));
        }
        amount = lastA >= 0 && firstB != (1 << 20) && lastA >= firstB ? 1 : 0;
        break;
    }
    case RuleKind::DaysApart:
        amount = daysApartAmount(r, cells);
        break;
    case RuleKind::SameBell: {
        // The blocks that do not start at the bell most of them start at (an event listed
        // twice counts once).
        int atBell[MaxBells + 1] = {};
        // blocks counts every start of the distinct events, and most is the largest count at one
        // bell. Five blocks, three at bell 2 and one each at bells 4 and 5, cost 2.
        int blocks = 0, most = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const auto first = r.events.begin();
            // Skip a code already seen earlier in the list.
            if (std::find(first, first + static_cast<std::ptrdiff_t>(i), r.events[i]) !=
                first + static_cast<std::ptrdiff_t>(i))
                continue;
            for (int day = 1; day <= m_days; ++day)
                for (std::uint32_t s = startsOf((*cells[i])[static_cast<std::size_t>(day)]); s != 0;
                     s &= s - 1) {
                    ++blocks;
                    most = std::max(most, ++atBell[std::countr_zero(s) + 1]);
                }
        }
        amount = blocks - most;
        break;
    }
    default:
        break;
    }
    if (amount > 0) {
        charge(cost, r.hard, r.weight, amount);
        if (sink)
            sink->add(r.rule, r.events[0], 0, amount, r.hard);
    }
    return cost;
}

// The change of a relation's cost when its events' cells go from `before` to `after`, which
// differ only on the days of `days`. The relations that sum over days read those days alone as
// long as every event stays in the week or out of it; the others are read whole.
RuleCost RuleEvaluator::relationChange(const Relation &r, const DayMasks *const *before,
                                       const DayMasks *const *after, std::uint32_t days) const
{
    const std::size_t n = r.events.size();
    const auto placed = [&](const DayMasks &cells) {
        for (int day = 1; day <= m_days; ++day) {
            if (cells[static_cast<std::size_t>(day)] != 0)
                return true;
        }
        return false;
    };
    bool byDay = r.kind == RuleKind::NotOverlapping || r.kind == RuleKind::Consecutive;
    if (r.kind == RuleKind::SameStart || r.kind == RuleKind::SameDay) {
        byDay = true;
        // A placement flip changes what every day counts, since placed(i) gates each day. The
        // per-day shortcut therefore holds only while each event keeps its in-or-out state; equal
        // pointers mean unchanged cells.
        for (std::size_t i = 0; i < n && byDay; ++i)
            byDay = before[i] == after[i] || placed(*before[i]) == placed(*after[i]);
        // With the first event out of the week nothing is counted, whatever the days.
        byDay = byDay && placed(*before[0]);
    }
    // Otherwise both sides are priced in full and subtracted.
    if (!byDay)
        return relationCost(r, after, nullptr) - relationCost(r, before, nullptr);
    const auto dayAmount = [&](const DayMasks *const *cells, std::size_t k) {
        return relationDayAmount(r.kind, cells, n, k,
                                 [&](std::size_t i) { return placed(*cells[i]); });
    };
    std::int64_t amount = 0;
    // Bit k of days is day k, so countr_zero gives the day index directly.
    for (std::uint32_t left = days; left != 0; left &= left - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(left));
        amount += dayAmount(after, k) - dayAmount(before, k);
    }
    RuleCost cost;
    // The amount may be negative, which lowers the cost.
    charge(cost, r.hard, r.weight, amount);
    return cost;
}

// Charges 1 for each day in days on which the row holds a cell after the event's last cell that is
// not the event's own. The row index is not read.
RuleCost RuleEvaluator::endsDayCost(int, const DayMasks &rowMasks, const EndsDay &rule,
                                    const DayMasks &cells, Sink *sink, std::uint32_t days) const
{
    RuleCost cost;
    for (int day = 1; day <= m_days; ++day) {
        const auto k = static_cast<std::size_t>(day);
        const std::uint32_t own = cells[k];
        if (own == 0 || ((days >> day) & 1U) == 0)
            continue;
        // Bits above the event's highest cell: a last cell at bell 5 (bit 4) gives ~0b11111, bells
        // 6 and up. A last cell at bit 31 makes the shift wrap to 0, so the mask is empty.
        const std::uint32_t after = ~((2U << (31 - std::countl_zero(own))) - 1U);
        if ((rowMasks[k] & after & ~own) != 0) {
            charge(cost, rule.hard, rule.weight, 1);
            if (sink)
                sink->add(rule.rule, rule.event, day, 1, rule.hard);
        }
    }
    return cost;
}

// Slots amount on the days of days alone. Slots has no week terms, so delta can take this after
// the edits minus this before.
RuleCost RuleEvaluator::slotsCost(const EventRule &r, const DayMasks &cells,
                                  std::uint32_t days) const
{
    std::int64_t amount = 0;
    for (; days != 0; days &= days - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(days));
        const std::uint32_t counted = r.startsOnly ? startsOf(cells[k]) : cells[k];
        amount += bitsOf(counted & ~r.allowed[k]);
    }
    RuleCost cost;
    charge(cost, r.hard, r.weight, amount);
    return cost;
}

// The one walk over the week: the cost of every rule, and each violation when `sink` is given.
RuleCost RuleEvaluator::walk(const WeekMatrix &m, Sink *sink) const
{
    // The fixed room-rule cost is part of every total.
    RuleCost total = m_staticCost;
    DayMasks masks{};
    DayMasks booked{};
    // Row 0 is unused, and rows with neither row rules nor end-of-day rules are skipped.
    for (int row = 1; row < static_cast<int>(m_rowRules.size()); ++row) {
        const auto &rules = m_rowRules[static_cast<std::size_t>(row)];
        const auto &ends = m_endsDayOf[static_cast<std::size_t>(row)];
        if (rules.empty() && ends.empty())
            continue;
        for (int day = 1; day <= MaxDays; ++day) {
            masks[static_cast<std::size_t>(day)] = m.eventMask(row, day);
            booked[static_cast<std::size_t>(day)] = m.bookingMask(row, day);
        }
        // Marks where this row's violations start in the output, so their code can be set
        // afterwards.
        const std::size_t first = sink ? sink->out->size() : 0;
        total += rowCost(row, masks, booked, sink);
        if (sink) {
            // The row's rules name the row's resource.
            for (std::size_t i = first; i < sink->out->size(); ++i)
                (*sink->out)[i].code = m.resourceOfRow(row);
        }
        for (const EndsDay &e : ends)
            total += endsDayCost(row, masks, e, cellsOf(m, e.event), sink);
    }
    for (std::size_t e = 1; e < m_eventRules.size(); ++e) {
        if (!m_eventRules[e].empty())
            total += eventCost(static_cast<CodeId>(e), cellsOf(m, static_cast<CodeId>(e)), sink);
    }
    // Pointers to each relation event's cells, in the relation's order.
    std::vector<const DayMasks *> cells;
    for (const Relation &r : m_relations) {
        cells.clear();
        for (const CodeId e : r.events)
            cells.push_back(&cellsOf(m, e));
        total += relationCost(r, cells.data(), sink);
    }
    return total;
}

std::vector<RuleViolation> RuleEvaluator::violations(const WeekMatrix &m) const
{
    // Starts from the fixed room violations, then appends the week's.
    std::vector<RuleViolation> out = m_static;
    Sink sink{&out, m_week};
    walk(m, &sink);
    return out;
}

RuleCost RuleEvaluator::cost(const WeekMatrix &m) const
{
    return walk(m, nullptr);
}

// The change of one row rule's cost when the row's masks go from `before` to `after`, which
// differ only on the days of `days` (bit n: day n): the terms of a day are read on those days
// alone, the week's totals as those of before changed by those days'. The booked cells
// `booked` are the same before and after.
RuleCost RuleEvaluator::rowRuleChange(const RowRule &r, const DayMasks &before,
                                      const DayMasks &after, const DayMasks &booked,
                                      std::uint32_t days) const
{
    std::int64_t amount = 0;
    // For per-day terms, adds on each changed day the positive part after minus the positive part
    // before. MaxPerDay with a = 3 going from 5 to 3 events gives 0 - 2 = -2.
    const auto perDay = [&](auto &&term) {
        for (std::uint32_t left = days; left != 0; left &= left - 1) {
            const auto k = static_cast<std::size_t>(std::countr_zero(left));
            amount += std::max(term(after[k]), 0) - std::max(term(before[k]), 0);
        }
    };
    // The week's total of `measure` before, and after: before's changed on the days of `days`.
    // `measure` reads a day's mask and the day's index (for its booked cells).
    const auto weekly = [&](auto &&measure, int &was, int &now) {
        was = 0;
        for (int day = 1; day <= m_days; ++day)
            was += measure(before[static_cast<std::size_t>(day)], static_cast<std::size_t>(day));
        now = was;
        // now re-reads only the changed days and reuses was for the rest.
        for (std::uint32_t left = days; left != 0; left &= left - 1) {
            const auto k = static_cast<std::size_t>(std::countr_zero(left));
            now += measure(after[k], k) - measure(before[k], k);
        }
    };
    // Positive part of a week-level excess.
    const auto over = [](int n) { return std::max(n, 0); };
    switch (r.kind) {
    case RuleKind::MaxPerDay:
        perDay([&](std::uint32_t mask) { return bitsOf(mask) - r.a; });
        break;
    case RuleKind::MinPerDay:
        perDay([&](std::uint32_t mask) {
            const int n = bitsOf(mask);
            return n > 0 || !r.freeDays ? r.a - n : 0;
        });
        break;
    case RuleKind::DaysPerWeek: {
        int was = 0, now = 0;
        // With a = 4, five working days before with one of them emptied gives was 5 and now 4, so
        // the change is 0 - 1 = -1.
        weekly([](std::uint32_t mask, std::size_t) { return mask != 0 ? 1 : 0; }, was, now);
        if (r.a != RuleNoLimit)
            amount += over(now - r.a) - over(was - r.a);
        if (r.b != RuleNoLimit)
            amount += over(r.b - now) - over(r.b - was);
        break;
    }
    case RuleKind::MaxGaps:
        // booked is the same on both sides, so the per-day gap change comes only from the event
        // masks.
        if (r.a != RuleNoLimit) {
            for (std::uint32_t left = days; left != 0; left &= left - 1) {
                const auto k = static_cast<std::size_t>(std::countr_zero(left));
                amount += std::max(gapsOf(after[k], booked[k]) - r.a, 0) -
                          std::max(gapsOf(before[k], booked[k]) - r.a, 0);
            }
        }
        if (r.b != RuleNoLimit) {
            int was = 0, now = 0;
            weekly([&](std::uint32_t mask, std::size_t k) { return gapsOf(mask, booked[k]); }, was,
                   now);
            amount += over(now - r.b) - over(was - r.b);
        }
        break;
    case RuleKind::MaxConsecutive:
        perDay([&](std::uint32_t mask) { return longestRun(mask) - r.a; });
        break;
    case RuleKind::EarlyStart: {
        int was = 0, now = 0;
        weekly(
            [&](std::uint32_t mask, std::size_t k) { return startsLate(mask, booked[k]) ? 1 : 0; },
            was, now);
        // A negative a allows 0 late days, as in rowRuleCost.
        const int allowed = std::max<int>(r.a, 0);
        amount += over(now - allowed) - over(was - allowed);
        break;
    }
    case RuleKind::IntervalLoad:
        perDay([&](std::uint32_t mask) { return bitsOf(mask & r.interval) - r.a; });
        if (r.b != RuleNoLimit) {
            int was = 0, now = 0;
            weekly(
                [&](std::uint32_t mask, std::size_t) { return (mask & r.interval) != 0 ? 1 : 0; },
                was, now);
            amount += over(now - r.b) - over(was - r.b);
        }
        break;
    default:
        break;
    }
    RuleCost cost;
    charge(cost, r.hard, r.weight, amount);
    return cost;
}

// Change in cost if the edits were applied, leaving the matrix untouched. When hardRise is given,
// it receives the sum of each hard rule's increase, not netted against other rules' falls. With
// stopAtRise, the first rule whose hard amount grows ends the reading.
RuleCost RuleEvaluator::delta(const WeekMatrix &m, const Edit *edits, int count,
                              std::int64_t *hardRise, bool stopAtRise) const
{
    // Stopping early needs somewhere to report the rise.
    stopAtRise = stopAtRise && hardRise;
    // The events the edits touch (at most four edits, so at most four events), with their cells
    // after the edits, and the days the edits change (those the week counts).
    constexpr int MaxEdits = 4;
    // Each distinct event gets one slot, and eventOf maps each edit to its slot.
    CodeId events[MaxEdits];
    DayMasks eventAfter[MaxEdits];
    int eventOf[MaxEdits];
    int eventCount = 0;
    std::uint32_t days = 0;
    for (int i = 0; i < count; ++i) {
        int k = 0;
        while (k < eventCount && events[k] != edits[i].event)
            ++k;
        if (k == eventCount) {
            events[k] = edits[i].event;
            eventAfter[k] = cellsOf(m, edits[i].event);
            ++eventCount;
        }
        eventOf[i] = k;
        // Only edits with bits, on counted days, enter days, where bit n is day n.
        if (edits[i].bits != 0 && edits[i].day <= m_days)
            days |= 1U << edits[i].day;
    }
    // Removals are applied before additions, so moving a block within one day keeps the new cells.
    // Bells 2-3 (0b0110) moved to 3-4 (0b1100) end as 0b1100, whereas adding first would leave
    // 0b1000.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            const Edit &edit = edits[i];
            if (edit.add != (pass == 1))
                continue;
            auto &mask = eventAfter[eventOf[i]][static_cast<std::size_t>(edit.day)];
            mask = edit.add ? mask | edit.bits : mask & ~edit.bits;
        }
    }
    // Cells after the edits for the touched events, and current cells for all others.
    const auto afterOf = [&](CodeId e) -> const DayMasks & {
        for (int k = 0; k < eventCount; ++k) {
            if (events[k] == e)
                return eventAfter[k];
        }
        return cellsOf(m, e);
    };

    // Each rule's own change, per what it is measured on: a row's rule, an end-of-day rule on
    // a row, an event's rule, a relation. A hard one whose amount grows adds to the rise.
    RuleCost change;
    std::int64_t rise = 0;
    // Sums each rule's change, and only hard increases add to rise.
    const auto note = [&](const RuleCost &delta) {
        change += delta;
        rise += std::max<std::int64_t>(delta.hard, 0);
    };
    // With stopAtRise the first breach that grows ends the reading: such a change is never made,
    // so the rest of its cost is of no use.
    const auto risen = [&] { return stopAtRise && rise > 0; };
    // Early exit: the rise is written and the partial change returned.
    const auto stop = [&] {
        *hardRise = rise;
        return change;
    };

    // The ruled rows of those events, each once, with the events (bits of their places above)
    // that hold it.
    m_rows.clear();
    m_rowHolders.clear();
    for (int k = 0; k < eventCount; ++k) {
        const MatrixEvent *ev = m.event(events[k]);
        if (!ev)
            continue;
        // Rows without rules are skipped. Bit k of m_rowHolders says touched event k occupies the
        // row.
        for (const std::uint16_t row : ev->rows) {
            if (m_rowRules[row].empty() && m_endsDayOf[row].empty())
                continue;
            const auto at = std::find(m_rows.begin(), m_rows.end(), row);
            if (at == m_rows.end()) {
                m_rows.push_back(row);
                m_rowHolders.push_back(1U << k);
            } else {
                m_rowHolders[static_cast<std::size_t>(at - m_rows.begin())] |= 1U << k;
            }
        }
    }
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const int row = m_rows[r];
        DayMasks before{};
        DayMasks booked{};
        for (int day = 1; day <= m_days; ++day) {
            before[static_cast<std::size_t>(day)] = m.eventMask(row, day);
            booked[static_cast<std::size_t>(day)] = m.bookingMask(row, day);
        }
        // Only the edits of events that occupy this row change its masks, with removals first as
        // above.
        DayMasks after = before;
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < count; ++i) {
                const Edit &edit = edits[i];
                if (edit.add != (pass == 1) || edit.day > m_days ||
                    (m_rowHolders[r] & (1U << eventOf[i])) == 0)
                    continue;
                auto &mask = after[static_cast<std::size_t>(edit.day)];
                mask = edit.add ? mask | edit.bits : mask & ~edit.bits;
            }
        }
        // A row whose masks stay (an exchange within one timetable) keeps its rules' costs.
        bool same = true;
        for (std::uint32_t left = days; left != 0 && same; left &= left - 1) {
            const auto k = static_cast<std::size_t>(std::countr_zero(left));
            same = before[k] == after[k];
        }
        if (!same) {
            for (const RowRule &rule : m_rowRules[static_cast<std::size_t>(row)]) {
                note(rowRuleChange(rule, before, after, booked, days));
                if (risen())
                    return stop();
            }
        }
        // End-of-day rules are re-read even when the row's masks stay, since the event's own cells
        // may have moved; only the changed days are compared.
        for (const EndsDay &e : m_endsDayOf[static_cast<std::size_t>(row)]) {
            note(endsDayCost(row, after, e, afterOf(e.event), nullptr, days) -
                 endsDayCost(row, before, e, cellsOf(m, e.event), nullptr, days));
            if (risen())
                return stop();
        }
    }

    for (int k = 0; k < eventCount; ++k) {
        const CodeId e = events[k];
        if (e >= m_eventRules.size())
            continue;
        for (const EventRule &rule : m_eventRules[e]) {
            // Slots depends on each day alone, so only the changed days are read. Spacing links
            // days and is priced in full.
            if (rule.kind == RuleKind::Slots) {
                note(slotsCost(rule, eventAfter[k], days) - slotsCost(rule, cellsOf(m, e), days));
            } else {
                note(eventRuleCost(e, rule, eventAfter[k], nullptr) -
                     eventRuleCost(e, rule, cellsOf(m, e), nullptr));
            }
            if (risen())
                return stop();
        }
    }

    // A relation shared by two touched events is priced once.
    m_relationsSeen.clear();
    const DayMasks *before[MaxMembers];
    const DayMasks *after[MaxMembers];
    for (int k = 0; k < eventCount; ++k) {
        const CodeId e = events[k];
        if (e >= m_relationsOf.size())
            continue;
        for (const int index : m_relationsOf[e]) {
            if (std::find(m_relationsSeen.begin(), m_relationsSeen.end(), index) !=
                m_relationsSeen.end())
                continue;
            m_relationsSeen.push_back(index);
            const Relation &r = m_relations[static_cast<std::size_t>(index)];
            // Relations with more members than the pointer arrays hold add no change here.
            const std::size_t n = std::min<std::size_t>(r.events.size(), MaxMembers);
            if (n < r.events.size())
                continue;
            for (std::size_t i = 0; i < n; ++i) {
                before[i] = &cellsOf(m, r.events[i]);
                after[i] = &afterOf(r.events[i]);
            }
            note(relationChange(r, before, after, days));
            if (risen())
                return stop();
        }
    }
    if (hardRise)
        *hardRise = rise;
    return change;
}

// Lists the hard breaches now present in the rows of the given events, in their event rules and in
// their relations, after clearing out. Each entry carries the rule and where it was found. Row and
// end-of-day rules carry the row, event and end-of-day rules carry the event, and relations carry
// their index plus one.
void RuleEvaluator::hardBreaches(const WeekMatrix &m, const std::vector<CodeId> &events,
                                 std::vector<RuleHardBreach> &out) const
{
    out.clear();
    m_rows.clear();
    for (const CodeId e : events) {
        if (const MatrixEvent *ev = m.event(e)) {
            for (const std::uint16_t row : ev->rows)
                if (std::find(m_rows.begin(), m_rows.end(), row) == m_rows.end())
                    m_rows.push_back(row);
        }
    }
    for (const int row : m_rows) {
        const auto &rules = m_rowRules[static_cast<std::size_t>(row)];
        const auto &ends = m_endsDayOf[static_cast<std::size_t>(row)];
        if (rules.empty() && ends.empty())
            continue;
        DayMasks masks{};
        DayMasks booked{};
        for (int day = 1; day <= MaxDays; ++day) {
            masks[static_cast<std::size_t>(day)] = m.eventMask(row, day);
            booked[static_cast<std::size_t>(day)] = m.bookingMask(row, day);
        }
        for (const RowRule &r : rules) {
            if (!r.hard)
                continue;
            if (const std::int64_t amount = rowRuleCost(r, masks, booked, nullptr).hard; amount > 0)
                out.push_back({r.rule, row, 0, 0, amount});
        }
        for (const EndsDay &e : ends) {
            if (!e.hard)
                continue;
            if (const std::int64_t amount =
                    endsDayCost(row, masks, e, cellsOf(m, e.event), nullptr).hard;
                amount > 0)
                out.push_back({e.rule, row, e.event, 0, amount});
        }
    }
    m_relationsSeen.clear();
    const DayMasks *cells[MaxMembers];
    for (const CodeId e : events) {
        // Events beyond the tables have no rules or relations.
        if (e >= m_eventRules.size())
            continue;
        for (const EventRule &r : m_eventRules[e]) {
            if (!r.hard)
                continue;
            if (const std::int64_t amount = eventRuleCost(e, r, cellsOf(m, e), nullptr).hard;
                amount > 0)
                out.push_back({r.rule, 0, e, 0, amount});
        }
        for (const int index : m_relationsOf[e]) {
            const Relation &r = m_relations[static_cast<std::size_t>(index)];
            if (!r.hard || r.events.size() > MaxMembers ||
                std::find(m_relationsSeen.begin(), m_relationsSeen.end(), index) !=
                    m_relationsSeen.end())
                continue;
            m_relationsSeen.push_back(index);
            for (std::size_t i = 0; i < r.events.size(); ++i)
                cells[i] = &cellsOf(m, r.events[i]);
            if (const std::int64_t amount = relationCost(r, cells, nullptr).hard; amount > 0)
                out.push_back({r.rule, 0, 0, index + 1, amount});
        }
    }
}

// Total by which hard breaches grew from before to after, matched by key. Amounts under one key
// are summed on each side, and only growth counts. Before K: 2 and after K: 1 + 3 gives 2, a key
// present only after adds its amount, and keys gone after add nothing. Both lists are taken by
// value, so sorting leaves the caller's alone.
std::int64_t hardBreachRise(std::vector<RuleHardBreach> before, std::vector<RuleHardBreach> after)
{
    const auto order = [](const RuleHardBreach &a, const RuleHardBreach &b) {
        return a.key() < b.key();
    };
    std::sort(before.begin(), before.end(), order);
    std::sort(after.begin(), after.end(), order);
    std::int64_t rise = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    while (j < after.size()) {
        const auto key = after[j].key();
        std::int64_t now = 0;
        for (; j < after.size() && after[j].key() == key; ++j)
            now += after[j].amount;
        // Both lists are sorted by key, so i only moves forward, passing keys that are gone after.
        while (i < before.size() && before[i].key() < key)
            ++i;
        std::int64_t was = 0;
        for (; i < before.size() && before[i].key() == key; ++i)
            was += before[i].amount;
        rise += std::max<std::int64_t>(now - was, 0);
    }
    return rise;
}

// Price of moving one block of from.event from from's day and bells to to's day and bells;
// to.event is not read. A day outside 1..MaxDays gives no change and no rise.
RuleCost RuleEvaluator::moveDelta(const WeekMatrix &m, const RuleBlock &from, const RuleBlock &to,
                                  std::int64_t *hardRise, bool stopAtRise) const
{
    if (hardRise)
        *hardRise = 0;
    const Edit edits[] = {
        {from.event, from.day, blockBits(from.bell, from.length), false},
        {from.event, to.day, blockBits(to.bell, to.length), true},
    };
    // Checked before delta indexes any mask by day.
    if (from.day < 1 || from.day > MaxDays || to.day < 1 || to.day > MaxDays)
        return {};
    return delta(m, edits, 2, hardRise, stopAtRise);
}

// Price of exchanging two blocks. Each event leaves its own place and takes the other's day and
// start bell, keeping its own length.
RuleCost RuleEvaluator::swapDelta(const WeekMatrix &m, const RuleBlock &a, const RuleBlock &b,
                                  std::int64_t *hardRise, bool stopAtRise) const
{
    if (hardRise)
        *hardRise = 0;
    if (a.day < 1 || a.day > MaxDays || b.day < 1 || b.day > MaxDays)
        return {};
    // Removals are listed first, though delta orders the edits itself.
    const Edit edits[] = {
        {a.event, a.day, blockBits(a.bell, a.length), false},
        {b.event, b.day, blockBits(b.bell, b.length), false},
        {a.event, b.day, blockBits(b.bell, a.length), true},
        {b.event, a.day, blockBits(a.bell, b.length), true},
    };
    return delta(m, edits, 4, hardRise, stopAtRise);
}

} // namespace quivra
