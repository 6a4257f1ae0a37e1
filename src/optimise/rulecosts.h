#pragma once

// The rules measured over weeks: every violation and, per rule kind, how many hard rules are
// broken and what the soft ones cost (ruleeval.h counts), for the reports after a run; the rules'
// side of what the optimiser minimises, per rule kind for the status lines and results; and which
// events a change to one event can bear on through the relations between events.
//
// The optimiser lowers the hard cost first, then the weighted gaps plus the soft cost; no change
// raises the hard cost, so a run's end is never above its start. Only the search after the
// descent trades one hard rule's breach for others' larger fall (improver.h).

#include "engine/ruleeval.h"
#include "engine/rulemodel.h"
#include "engine/scheduledata.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quivra {

// Every violation of weeks first..last; the room rules (week 0) once.
std::vector<RuleViolation> ruleViolationsOfWeeks(ScheduleData &d, int firstWeek, int lastWeek);
// The same over weeks 1..the last in use.
std::vector<RuleViolation> ruleViolationsOfAllWeeks(ScheduleData &d);

struct RuleKindCost
{
    RuleKind kind = RuleKind::MaxPerDay;
    int rules = 0;               // enabled rules of the kind
    int hardBroken = 0;          // violations of its hard rules
    std::int64_t hardAmount = 0; // by how much, summed
    int softBroken = 0;
    std::int64_t softCost = 0; // weight x amount, summed
};

// One entry per kind that has an enabled rule, in the order of AllRuleKinds.
std::vector<RuleKindCost> ruleCostsByKind(ScheduleData &d);

// A violation in words: "week 1 Mon: 7A: at most 6 periods a day (hard, by 1)".
std::string violationText(const ScheduleData &d, const RuleViolation &v);

// Rule kinds in the order of AllRuleKinds (rules.h).
constexpr int RuleKindCount = 20;
// The position of `kind` in AllRuleKinds, -1 for an unknown kind.
int ruleKindIndex(RuleKind kind);

// Hard amounts and weighted soft costs per rule kind (indexes of ruleKindIndex).
struct RuleKindCosts
{
    std::array<std::int64_t, RuleKindCount> hard{};
    std::array<std::int64_t, RuleKindCount> soft{};

    RuleCost total() const;
    RuleKindCosts &operator+=(const RuleKindCosts &o);
    RuleKindCosts &operator-=(const RuleKindCosts &o);
    friend bool operator==(const RuleKindCosts &, const RuleKindCosts &) = default;
};

// The costs per kind of the violations `v` (of d's rules).
RuleKindCosts ruleKindCostsOf(const ScheduleData &d, const std::vector<RuleViolation> &v);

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
