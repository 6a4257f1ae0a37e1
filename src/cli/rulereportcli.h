#pragma once

// What `schedule` and `check --rules` of quivra-cli say about the rules after a run or of a file:
// per rule kind the hard rules broken and the soft cost, and the violations one by one.

#include "cli/clisupport.h"
#include "engine/scheduledata.h"

#include <string>

namespace quivra::cli {

// json["rule_costs"]: per kind with rules {kind, rules, hard_broken, hard_amount, soft_broken,
// soft_cost}; json["hard_rules_broken"]: the hard violations in all.
void addRuleCosts(ScheduleData &d, Json &json);
// The lines of the costs in `json` for the text output ("rules max-per-day: 2 rules, 0 hard
// broken, soft cost 0"), empty without rules.
std::string ruleCostLines(const Json &json);
// Every violation of the weeks in use: {rule, kind, code, week, day, amount, hard, text}.
Json ruleViolationsJson(ScheduleData &d);

} // namespace quivra::cli
