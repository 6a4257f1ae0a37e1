#pragma once

// The rules of a data set (rules.h) measured against the timetables of one week.
//
// A RuleEvaluator reads the rules once for a built WeekMatrix: which rules each timetabled
// resource (row) carries after the overrides, which each event carries, the relations, and the
// room rules, which do not depend on the week. It then reports every violation of the week, the
// cost of the week, and the change of that cost that moving or swapping blocks would bring,
// reading only the rows and events the blocks touch, never the whole week again.
//
// What each kind counts (its amount; a rule's cost is the amount, times its weight when soft):
// - resource rules count the periods a resource shows (bookings are no periods): periods above
//   the most of a day, below the fewest of a working day (a day off counts the whole fewest
//   unless free days are allowed), days above or below the limits of the week, gaps above the
//   limits of a day and of the week (a gap is a bell between the first and the last period
//   that is neither a period nor booked), periods of the longest run above the most in a row,
//   late starts above those allowed (a day with periods starts late when its first period comes
//   after its first bell that is not booked), periods in the bell interval above the most of a day
//   and days with periods in it above the most of the week;
// - event rules count its periods outside the allowed slots (its blocks' starts with
//   startsOnly), days closer than the spacing, blocks above the most of a day, blocks of a
//   length not allowed, blocks that differ from the split, slots where the related events do
//   not start together or lie on different days, shared slots, blocks of the second event not
//   directly after the first, 1 when the first event does not come before the second, days
//   where a group of the event has a period after it (the groups are the resources of the
//   first resource category), and for events kept days apart, over every two of them, the days
//   missing to the fewest between a day of one and a day of the other, and on a day both have,
//   the periods of the one listed later fewer than the fewest free bells from the other's, and
//   for events that start at one bell, the blocks that do not start at the bell most of them
//   start at;
// - room rules count events without a room of their choice (soft: the place of the best room in
//   the choice), events of a resource in another room than its home room, and seats missing in
//   an event's rooms for the seats of its other resources.
//
// A change is exact when the cells the blocks take are free in their events' rows (or hold the
// other block of a swap) and the cells they leave hide nothing: a move into a clash leaves the
// shown cells as they were, which the change does not model. Placers move only into free cells.
//
// The evaluator holds scratch space for the change calculations, so one evaluator serves one
// thread. It stays valid while the rules, the codes and collections stay as they were; the
// cells may change (it reads them from the matrix at every call).

#include "engine/scheduledata.h"
#include "engine/weekmatrix.h"

#include <cstdint>
#include <tuple>
#include <vector>

namespace quivra {

struct RuleViolation
{
    int rule = 0;    // index into d.rules.list
    CodeId code = 0; // the resource or event (the first event of a relation)
    int week = 0;    // 0 for the room rules, which hold for every week
    int day = 0;     // 0 when the week as a whole breaks it
    int amount = 0;  // by how much (see above)
    bool hard = true;

    friend bool operator==(const RuleViolation &, const RuleViolation &) = default;
};

struct RuleCost
{
    std::int64_t hard = 0; // sum of the amounts of hard rules
    std::int64_t soft = 0; // sum of weight x amount of soft rules

    RuleCost &operator+=(const RuleCost &o)
    {
        hard += o.hard;
        soft += o.soft;
        return *this;
    }
    friend RuleCost operator-(RuleCost a, const RuleCost &b)
    {
        a.hard -= b.hard;
        a.soft -= b.soft;
        return a;
    }
    friend bool operator==(const RuleCost &, const RuleCost &) = default;
};

// One block of an event: `length` bells from (day, bell).
struct RuleBlock
{
    CodeId event = 0;
    int day = 0;
    int bell = 0;
    int length = 0;
};

// One hard rule's breach on what it is measured on: `rule` (index into d.rules.list) on a row of
// the week (`row`, and `event` for an end-of-day rule), on an event (`event`), or on a relation
// (`relation`, the others 0).
struct RuleHardBreach
{
    int rule = 0;
    int row = 0;
    CodeId event = 0;
    int relation = 0;
    std::int64_t amount = 0;

    auto key() const { return std::tuple(rule, row, event, relation); }
};

// By how much the breaches of `after` that are larger than in `before` are larger, summed (the
// entries of either are in any order, each key at most once); 0 when no breach grew.
std::int64_t hardBreachRise(std::vector<RuleHardBreach> before, std::vector<RuleHardBreach> after);

class RuleEvaluator
{
public:
    RuleEvaluator(const ScheduleData &d, const WeekMatrix &m);
    ~RuleEvaluator();
    RuleEvaluator(const RuleEvaluator &) = delete;
    RuleEvaluator &operator=(const RuleEvaluator &) = delete;

    // Every violation of the week in the matrix, the room rules' first (week 0).
    std::vector<RuleViolation> violations(const WeekMatrix &m) const;
    RuleCost cost(const WeekMatrix &m) const;
    // The change of the cost if `from` were taken out and `to` put in (for the same event), as
    // the matrix stands; nothing changes. `hardRise`, when given, receives how much the hard
    // breaches that would grow grow: each hard rule is measured on its own resource, event or
    // relation (see RuleHardBreach), and every such amount that rises adds its rise, whatever
    // others fall; 0 when no hard breach grows. With `stopAtRise` (and `hardRise`) the reading
    // ends at the first breach that grows, for callers that never make such a change: the rise
    // is then above 0 but no more than the whole, and the cost is incomplete.
    RuleCost moveDelta(const WeekMatrix &m, const RuleBlock &from, const RuleBlock &to,
                       std::int64_t *hardRise = nullptr, bool stopAtRise = false) const;
    // The change if two blocks exchanged places: a moves to b's start and b to a's.
    RuleCost swapDelta(const WeekMatrix &m, const RuleBlock &a, const RuleBlock &b,
                       std::int64_t *hardRise = nullptr, bool stopAtRise = false) const;

    // The hard breaches that the cells of `events` bear on, as the matrix stands: one entry with
    // its amount for every hard rule broken on a row of those events (a row's rule; an end-of-day
    // rule, per row and event), on one of the events, or on a relation holding one of them.
    // Taken before and after a series of changes to the same events, hardBreachRise compares
    // them.
    void hardBreaches(const WeekMatrix &m, const std::vector<CodeId> &events,
                      std::vector<RuleHardBreach> &out) const;

    // Whether any rule is evaluated at all in this week.
    bool empty() const;

private:
    struct RowRule;
    struct EventRule;
    struct Relation;
    struct EndsDay;
    struct Edit;
    struct Sink;

    // A row's rules on its period cells `masks` and its booked cells `booked`.
    RuleCost rowCost(int row, const DayMasks &masks, const DayMasks &booked, Sink *sink) const;
    RuleCost rowRuleCost(const RowRule &r, const DayMasks &masks, const DayMasks &booked,
                         Sink *sink) const;
    RuleCost eventCost(CodeId e, const DayMasks &cells, Sink *sink) const;
    RuleCost eventRuleCost(CodeId e, const EventRule &r, const DayMasks &cells, Sink *sink) const;
    RuleCost relationCost(const Relation &r, const DayMasks *const *cells, Sink *sink) const;
    int daysApartAmount(const Relation &r, const DayMasks *const *cells) const;
    // An end-of-day rule's cost on the days of `days` (bit n: day n).
    RuleCost endsDayCost(int row, const DayMasks &rowMasks, const EndsDay &rule,
                         const DayMasks &cells, Sink *sink, std::uint32_t days = ~0U) const;
    // The change of a row rule's cost, on the days of `days` (see the source).
    RuleCost rowRuleChange(const RowRule &r, const DayMasks &before, const DayMasks &after,
                           const DayMasks &booked, std::uint32_t days) const;
    // An allowed-slots rule's cost on the days of `days`.
    RuleCost slotsCost(const EventRule &r, const DayMasks &cells, std::uint32_t days) const;
    RuleCost walk(const WeekMatrix &m, Sink *sink) const;
    RuleCost delta(const WeekMatrix &m, const Edit *edits, int count, std::int64_t *hardRise,
                   bool stopAtRise) const;
    RuleCost relationChange(const Relation &r, const DayMasks *const *before,
                            const DayMasks *const *after, std::uint32_t days) const;
    const DayMasks &cellsOf(const WeekMatrix &m, CodeId e) const;

    const ScheduleData &m_d;
    int m_week = 0;
    int m_days = 0;
    int m_bells = 0;
    std::vector<std::vector<RowRule>> m_rowRules;     // by row
    std::vector<std::vector<EventRule>> m_eventRules; // by CodeId
    std::vector<Relation> m_relations;
    std::vector<std::vector<int>> m_relationsOf;   // by CodeId: indexes into m_relations
    std::vector<std::vector<EndsDay>> m_endsDayOf; // by row
    std::vector<RuleViolation> m_static;           // room rules
    RuleCost m_staticCost;

    // Scratch of the change calculations.
    mutable std::vector<int> m_rows;
    mutable std::vector<std::uint32_t> m_rowHolders;
    mutable std::vector<int> m_relationsSeen;
};

} // namespace quivra
