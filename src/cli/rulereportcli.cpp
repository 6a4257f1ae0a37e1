/*
 * Turns the engine's rule costs and violations into JSON for the command line, and turns the cost
 * part back into text lines. addRuleCosts writes two keys into the caller's JSON object.
 * ruleCostLines reads those keys back, so it needs an object that addRuleCosts has filled and
 * returns empty text otherwise. ruleViolationsJson builds its own array, one object per violation.
 */
#include "cli/rulereportcli.h"

#include "engine/codetable.h"
#include "engine/rules.h"
#include "optimise/rulecosts.h"

namespace quivra::cli {

void addRuleCosts(ScheduleData &d, Json &json)
{
    Json costs = Json::array();
    int hard = 0;
    for (const RuleKindCost &c : ruleCostsByKind(d)) {
        costs.push_back({{"kind", std::string(ruleKindName(c.kind))},
                         {"rules", c.rules},
                         {"hard_broken", c.hardBroken},
                         {"hard_amount", c.hardAmount},
                         {"soft_broken", c.softBroken},
                         {"soft_cost", c.softCost}});
        // The total adds up the hard violation counts of every kind; hard_amount is reported per
        // kind only and is not summed.
        hard += c.hardBroken;
    }
    json["rule_costs"] = costs;
    json["hard_rules_broken"] = hard;
}

std::string ruleCostLines(const Json &json)
{
    std::string text;
    // Without the key there is nothing to print, e.g. for an object that addRuleCosts never
    // filled.
    if (!json.contains("rule_costs"))
        return text;
    for (const Json &c : json["rule_costs"])
        text += "rules " + c["kind"].get<std::string>() + ": " +
                std::to_string(c["rules"].get<int>()) + " rules, " +
                std::to_string(c["hard_broken"].get<int>()) + " hard broken, soft cost " +
                std::to_string(c["soft_cost"].get<std::int64_t>()) + "\n";
    return text;
}

Json ruleViolationsJson(ScheduleData &d)
{
    Json out = Json::array();
    for (const RuleViolation &v : ruleViolationsOfAllWeeks(d)) {
        const Rule &r = d.rules.list[static_cast<std::size_t>(v.rule)];
        // Rules are numbered from 1 for output while v.rule indexes the list from 0. A violation
        // whose code is not valid gets an empty code string, so codeText is never called for it.
        out.push_back({{"rule", v.rule + 1},
                       {"kind", std::string(ruleKindName(r.kind))},
                       {"code", validCode(d, v.code) ? codeText(d, v.code) : std::string()},
                       {"week", v.week},
                       {"day", v.day},
                       {"amount", v.amount},
                       {"hard", v.hard},
                       {"text", violationText(d, v)}});
    }
    return out;
}

} // namespace quivra::cli
