#pragma once

// The rules measured over every week in use, for the reports after a run: every violation, and
// per rule kind how many hard rules are broken and what the soft ones cost (ruleeval.h counts).

#include "engine/ruleeval.h"
#include "engine/rulemodel.h"
#include "engine/scheduledata.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quivra {

// Every violation of weeks 1..the last in use; the room rules (week 0) once.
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

} // namespace quivra
