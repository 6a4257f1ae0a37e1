#pragma once

// The hard rules as the placers keep them: whether adding cells to an event's timetable of a
// week breaks one, and which.
//
// A placer adds blocks one at a time to a week that is not complete yet, so a rule counts here
// by what adding the block does to it:
// - the limits that cells can only bring closer (most periods a day, most days a week, most in
//   a row, the bell interval's limits, allowed slots, the spacing of an event's blocks, blocks a
//   day, block lengths and splits, events that may not overlap, the order of two events, events
//   kept days apart) refuse a block that raises their amount; events that start at one bell
//   refuse a block at another bell than a block of theirs placed;
// - the limits a later block may still repair (gaps, late starts, the end of the groups' day)
//   refuse a block that raises their amount above what the week had, so a week built only of
//   accepted blocks keeps them too;
// - the relations that need a partner (same start, same day, directly before) refuse a block
//   only once every other event of the relation has all its periods of the week: until then the
//   partner may still follow;
// - the minimums (fewest periods on a working day, fewest days a week) are kept by looking ahead:
//   a block is refused when it leaves the resource's week needing more periods to reach them
//   (on its started days, on the days still to start) than it has left to place, when that was
//   not so before, or leaves a started day short of its fewest with fewer free cells than it
//   lacks. A week whose every period was placed that way keeps them; the placers also prefer a
//   day a resource has started and not filled to its fewest yet (unfinishedDays);
// - the room rules are not constraints on placing (roomchoice.h chooses the rooms).
// A rule counts in the weeks it covers, after the overrides of single-code rules; soft rules
// never refuse anything. A placer may keep the soft rules the same way in a second instance,
// to weigh what a block costs them (cost).

#include "engine/scheduledata.h"
#include "engine/weekmatrix.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quivra {

// One hard rule a block would break: the rule (index into d.rules.list), the resource or event
// it is counted on, the day (0 for the week as a whole) and by how much its limit would have to
// grow (for allowed slots: the cells outside them; for relations: 1).
struct PlacingBreach
{
    int rule = 0;
    CodeId code = 0;
    int day = 0;
    int amount = 0;
    std::uint32_t bells = 0; // the cells of the day the block would have taken
    friend bool operator==(const PlacingBreach &, const PlacingBreach &) = default;
};

// What a placer knows of the week it fills.
class PlacingWeek
{
public:
    virtual ~PlacingWeek() = default;
    // The period cells (no bookings) of resource r's timetable on the day.
    virtual std::uint32_t resourceDay(CodeId r, int day) const = 0;
    // The cells of event e in the week and its periods of the week still to place.
    virtual DayMasks eventCells(CodeId e) const = 0;
    virtual int eventLeft(CodeId e) const = 0;
    // The cells of resource r's day that cannot take a period: its periods and bookings.
    virtual std::uint32_t resourceBusy(CodeId r, int day) const { return resourceDay(r, day); }
    // The periods of resource r's events still to place in the week; negative when the placer
    // does not know (the minimums are then not looked ahead).
    virtual int resourceLeft(CodeId) const { return -1; }
};

class PlacingRules
{
public:
    // The hard rules of the data set; with `soft` its soft rules instead.
    PlacingRules(const ScheduleData &d, int days, int bells, bool soft = false);

    // Whether no hard rule concerns placing at all.
    bool empty() const { return m_empty; }

    // Whether adding `bells` on `day` to event e in week `week` keeps every hard rule. `own` are
    // e's cells of the week before the block (they may be ahead of what `week` knows), `resources`
    // its timetabled resources.
    bool allows(const PlacingWeek &v, int week, CodeId e, const DayMasks &own,
                std::span<const CodeId> resources, int day, std::uint32_t bells) const;
    // The same, listing every rule broken (in rule order, each code once) into `out`.
    void breaches(const PlacingWeek &v, int week, CodeId e, const DayMasks &own,
                  std::span<const CodeId> resources, int day, std::uint32_t bells,
                  std::vector<PlacingBreach> &out) const;
    // What adding the block costs: the amounts of the rules it breaks as `breaches` lists them,
    // each times its rule's weight for soft rules.
    int cost(const PlacingWeek &v, int week, CodeId e, const DayMasks &own,
             std::span<const CodeId> resources, int day, std::uint32_t bells) const;
    // Whether an edit of one day (periods pushed out, a block put in) that takes the week from
    // `before` to `after` keeps the rules a block may repair (gaps and late starts) of the
    // resources: none above its limit and above what it was; and whether it leaves their
    // minimums no further out of reach than they were.
    bool keepsRepairable(const PlacingWeek &before, const PlacingWeek &after, int week,
                         std::span<const CodeId> resources, int day) const;

    // The block lengths a hard spacing rule of e allows in the week (bit n: length n; 0 any) and
    // the split it is given as (empty: none), and the most blocks of e on one day (at least 1:
    // the placers give an event one block a day unless a hard spacing rule allows more).
    std::uint32_t lengthsOf(CodeId e, int week) const;
    std::vector<int> splitOf(CodeId e, int week) const;
    int blocksPerDay(CodeId e, int week) const;
    // Whether a hard spacing rule of e allows more than one block a day, or gives the blocks
    // themselves (a split) and sets no most blocks a day: the rules then let two of its blocks
    // share a day, which the completion does only when one block a day leaves periods out.
    bool blocksMayShareDay(CodeId e, int week) const;
    // The fewest days between two blocks' days of e (0: none asked).
    int spacingOf(CodeId e, int week) const;
    // Whether a hard fewest-a-day or fewest-days rule concerns a resource.
    bool hasMinimums() const { return m_hasMinimums; }
    // The days (bit day) on which one of the resources has periods, fewer than its hard fewest a
    // day; `own` are cells of the event being placed that `v` does not show yet.
    std::uint32_t unfinishedDays(const PlacingWeek &v, int week, std::span<const CodeId> resources,
                                 const DayMasks &own) const;

private:
    struct Entry
    {
        int rule;
    };
    // The hard minimums of one resource in a week: the fewest periods on a day (0: none) with
    // whether a day may stay empty, the fewest working days (0: none), and the rules that set
    // them (-1: none).
    struct Minimums
    {
        int perDay = 0;
        bool freeDays = true;
        int days = 0;
        int perDayRule = -1;
        int daysRule = -1;
    };
    bool minimumsOf(CodeId r, int week, Minimums &out) const;
    int shortfall(const Minimums &m, const DayMasks &cells, int left) const;
    bool check(const PlacingWeek &v, int week, CodeId e, const DayMasks &own,
               std::span<const CodeId> resources, int day, std::uint32_t bells,
               std::vector<PlacingBreach> *out) const;

    const ScheduleData &m_d;
    int m_days = 0;
    int m_bells = 0;
    bool m_empty = true;
    bool m_soft = false;
    mutable std::vector<PlacingBreach> m_scratch;
    bool m_hasMinimums = false;
    std::vector<std::vector<int>> m_minimumRules; // by CodeId: hard fewest-a-day and -days rules
    std::vector<DayMasks> m_allowed;             // by rule index: the allowed cells of a slots rule
    std::vector<std::vector<int>> m_codeRules;   // by CodeId: hard resource and event rules
    std::vector<std::vector<int>> m_relationsOf; // by CodeId: hard relations naming the event
    std::vector<std::vector<CodeId>> m_relationCodes; // by rule index: the events it binds
    std::vector<std::vector<std::pair<CodeId, int>>> m_endsDayOf; // by group: (event, rule)
};

// The text of the rules broken, grouped by rule and code: "7A at most 6 periods a day (Mon, Tue)"
// with "(every day)" when every day of the week in use is named and no days for the week as a
// whole. Breaches of one event's placings over many days are merged.
std::string breachText(const ScheduleData &d, const std::vector<PlacingBreach> &breaches);

} // namespace quivra
