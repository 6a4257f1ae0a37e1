#pragma once

// What the school's rules (engine/rules.h) say about placing blocks by hand in the Timetables
// view: the change of the rule costs a drop, a placement or a swap would bring, the rules it
// breaks by name, the map of every start cell of a dragged block, the question that lets the
// user break a hard rule on purpose, and whether one more period in a cell keeps a resource's
// hard rules (free resources) or a room keeps the event's room rules (available rooms).
//
// A fewest (periods on a working day, days a week) is judged as the health check judges it:
// only once every period of the resource's week is placed, so the first periods of a day or a
// week placed by hand are not refused for being too few.

#include "commands/timetables/timetablesession.h"
#include "commands/tools/rulelimits.h"
#include "engine/ruleeval.h"
#include "ui/prompter.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quivra {

// What a drop, placement or swap would do, the worst first.
enum class DropKind : std::uint8_t { Free, SoftCost, HardRule, Clash };

// The rules of the data set over the week matrix as it stands. It reads the matrix's counts when
// made: make one per command or probe, and none across a change of the week.
class HandRuleFit
{
public:
    HandRuleFit(const ScheduleData &d, const WeekMatrix &m);

    bool empty() const { return m_eval.empty(); }

    // The change of the rule costs if the blocks of `leave` went and those of `enter` came (each
    // block of an event of the week; a block of length 0 is nothing). Exact when the cells
    // entered are free in their events' rows. Nothing changes.
    RuleCost delta(const WeekMatrix &m, std::span<const RuleBlock> leave,
                   std::span<const RuleBlock> enter) const;
    // The rules whose amount the same change makes grow, hard ones first, then by rule and code.
    // The matrix is probed and left as it was.
    std::vector<LimitBreach> breaches(WeekMatrix &m, std::span<const RuleBlock> leave,
                                      std::span<const RuleBlock> enter) const;

    // The amounts of the rules the health check would judge broken now, by rule and code; two
    // of them, taken before and after a change, give the rules it broke further.
    using Judged = std::vector<std::pair<std::pair<int, CodeId>, int>>;
    Judged judgedNow(const WeekMatrix &m) const { return judged(m, {}, {}); }
    static std::vector<LimitBreach> grown(const Judged &before, const Judged &after);

    static DropKind kindOf(const RuleCost &delta)
    {
        return delta.hard > 0   ? DropKind::HardRule
               : delta.soft > 0 ? DropKind::SoftCost
                                : DropKind::Free;
    }

private:
    // A hard fewest of a row: at least `least` periods on a working day (days off allowed or
    // not), or at least `least` working days.
    struct FewestRule
    {
        RuleKind kind = RuleKind::MinPerDay;
        int least = 0;
        bool freeDays = false;
        int amount(const DayMasks &masks, int days) const;
    };
    // Whether row's resource still has periods to place after the change.
    bool unfinishedAfter(const WeekMatrix &m, int row, std::span<const RuleBlock> leave,
                         std::span<const RuleBlock> enter) const;
    Judged judged(const WeekMatrix &m, std::span<const RuleBlock> leave,
                  std::span<const RuleBlock> enter) const;

    const ScheduleData &m_d;
    RuleEvaluator m_eval;
    std::vector<std::vector<FewestRule>> m_fewest; // by row: its hard fewest rules
    std::vector<int> m_missing;                    // by row: periods of its events to place
};

// The hint's lines on the rules for placing the current event's block (the default length, as
// a double-click would) at (day, bell): "Breaks rule ..." for the hard rules, "Soft rules +n:
// ..." for the soft ones; empty when the event could not go there or breaks none. The session's
// matrix is probed and left as it was.
std::string placementRulesHint(const ScheduleData &d, const TimetablesSession &s, int day,
                               int bell);
// The hard rules placing one period of the current event at (day, bell) would break, whatever
// holds the cell now (the blocking analysis names them beside the timetables that hold it).
std::vector<LimitBreach> cellRuleBreaches(const ScheduleData &d, const TimetablesSession &s,
                                          int day, int bell);

// What dropping a dragged block at each start cell would do: the worst of a clash, a hard rule
// broken, a soft rule cost (with the cost) or nothing. Cells a block of its length cannot start
// in stay Clash; the block's own place is Free.
struct DropCell
{
    DropKind kind = DropKind::Clash;
    std::int64_t cost = 0; // the change of the soft rules' cost
};
using DropMap = std::array<std::array<DropCell, MaxBells + 1>, MaxDays + 1>; // [day][bell]
DropMap dropMap(const ScheduleData &d, TimetablesSession &s, const MasterBlock &block);
// The same for one period of the current event placed at each cell whose free-cell score is above
// 0 (the cells the view marks free for it); every other cell stays Clash.
DropMap placementMap(const ScheduleData &d, const TimetablesSession &s);

} // namespace quivra
