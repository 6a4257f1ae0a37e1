#pragma once

// The rules' side of what the optimiser minimises: the weeks' hard and soft rule costs, per rule
// kind for the status lines and results, and which events a change to one event can bear on
// through the relations between events.
//
// The optimiser's objective is the weighted gaps plus the soft cost; a change that raises the
// hard cost is never taken, so the hard cost of a run's end is never above its start.

#include "engine/ruleeval.h"
#include "engine/rulemodel.h"
#include "engine/scheduledata.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quivra {

// Rule kinds in the order of AllRuleKinds (rules.h).
constexpr int RuleKindCount = 18;
// The position of `kind` in AllRuleKinds, -1 for an unknown kind.
int ruleKindIndex(RuleKind kind);

// Hard amounts and weighted soft costs per rule kind (indexes of ruleKindIndex).
struct RuleKindCosts
{
    std::array<std::int64_t, RuleKindCount> hard{};
    std::array<std::int64_t, RuleKindCount> soft{};

    RuleCost total() const;
    friend bool operator==(const RuleKindCosts &, const RuleKindCosts &) = default;
};

// The rule costs of weeks first..last, counted on fresh builds of the weeks. The room rules,
// which hold for every week, count once. Empty when the data set states no enabled rule.
RuleKindCosts ruleCostsOfWeeks(ScheduleData &d, int firstWeek, int lastWeek);

// Whether any enabled rule is stated.
bool anyEnabledRule(const ScheduleData &d);

// Per event (by CodeId, size CodeTableSize): the other events a relation binds it to, each once.
std::vector<std::vector<CodeId>> relationPartners(const ScheduleData &d);

// "max-per-day 12, slots 40" for the kinds with a cost (soft), or with an amount (hard); empty
// when there is none.
std::string ruleKindCostText(const RuleKindCosts &costs, bool hard);

inline RuleCost sumOf(RuleCost a, const RuleCost &b)
{
    a += b;
    return a;
}

// The optimiser's comparison of two ends: fewer hard amounts first, then the weighted gaps plus
// the soft cost. True when (hardA, objectiveA) is better than (hardB, objectiveB).
inline bool betterObjective(std::int64_t hardA, std::int64_t objectiveA, std::int64_t hardB,
                            std::int64_t objectiveB)
{
    return hardA != hardB ? hardA < hardB : objectiveA < objectiveB;
}

} // namespace quivra
