#include "optimise/rulecosts.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/rules.h"
#include "engine/weekmatrix.h"

#include <algorithm>

namespace quivra {

std::vector<RuleViolation> ruleViolationsOfAllWeeks(ScheduleData &d)
{
    std::vector<RuleViolation> out;
    if (d.rules.list.empty())
        return out;
    WeekMatrix m;
    const int weeks = std::max(usedWeeks(d), 1);
    for (int w = 1; w <= weeks; ++w) {
        m.build(d, w);
        const RuleEvaluator evaluator(d, m);
        for (const RuleViolation &v : evaluator.violations(m))
            if (v.week != 0 || w == 1)
                out.push_back(v);
    }
    return out;
}

std::vector<RuleKindCost> ruleCostsByKind(ScheduleData &d)
{
    std::vector<RuleKindCost> out;
    for (const RuleKind kind : AllRuleKinds) {
        RuleKindCost c;
        c.kind = kind;
        for (const Rule &r : d.rules.list)
            c.rules += r.enabled && r.kind == kind ? 1 : 0;
        if (c.rules > 0)
            out.push_back(c);
    }
    for (const RuleViolation &v : ruleViolationsOfAllWeeks(d)) {
        if (v.rule < 0 || v.rule >= static_cast<int>(d.rules.list.size()))
            continue;
        const Rule &r = d.rules.list[static_cast<std::size_t>(v.rule)];
        const auto it = std::find_if(out.begin(), out.end(),
                                     [&](const RuleKindCost &c) { return c.kind == r.kind; });
        if (it == out.end())
            continue;
        if (v.hard) {
            ++it->hardBroken;
            it->hardAmount += v.amount;
        } else {
            ++it->softBroken;
            it->softCost += static_cast<std::int64_t>(r.weight) * v.amount;
        }
    }
    return out;
}

std::string violationText(const ScheduleData &d, const RuleViolation &v)
{
    std::string text;
    if (v.week != 0)
        text = "week " + std::to_string(v.week);
    if (v.day != 0)
        text += (text.empty() ? "" : " ") + formatDayBell(d, v.day, 0, 1);
    if (!text.empty())
        text += ": ";
    if (v.rule >= 0 && v.rule < static_cast<int>(d.rules.list.size())) {
        const Rule &r = d.rules.list[static_cast<std::size_t>(v.rule)];
        text += (validCode(d, v.code) ? codeText(d, v.code) + ": " : std::string()) +
                ruleSummary(r) + " (rule " + std::to_string(v.rule + 1) + ", " +
                (v.hard ? "hard" : "soft") + ", by " + std::to_string(v.amount) + ")";
    }
    return text;
}

} // namespace quivra
