#include "optimise/rulecosts.h"

#include "engine/rules.h"
#include "engine/weekmatrix.h"

#include <algorithm>
#include <iterator>

namespace quivra {

static_assert(std::size(AllRuleKinds) == RuleKindCount);

int ruleKindIndex(RuleKind kind)
{
    for (int i = 0; i < RuleKindCount; ++i)
        if (AllRuleKinds[i] == kind)
            return i;
    return -1;
}

RuleCost RuleKindCosts::total() const
{
    RuleCost c;
    for (int i = 0; i < RuleKindCount; ++i) {
        c.hard += hard[static_cast<std::size_t>(i)];
        c.soft += soft[static_cast<std::size_t>(i)];
    }
    return c;
}

bool anyEnabledRule(const ScheduleData &d)
{
    return std::any_of(d.rules.list.begin(), d.rules.list.end(),
                       [](const Rule &r) { return r.enabled; });
}

RuleKindCosts ruleCostsOfWeeks(ScheduleData &d, int firstWeek, int lastWeek)
{
    RuleKindCosts out;
    if (!anyEnabledRule(d))
        return out;
    WeekMatrix m;
    bool roomRulesCounted = false;
    for (int w = std::max(firstWeek, 1); w <= lastWeek; ++w) {
        m.build(d, w);
        const RuleEvaluator eval(d, m);
        for (const RuleViolation &v : eval.violations(m)) {
            if (v.week == 0 && roomRulesCounted)
                continue;
            if (v.rule < 0 || v.rule >= static_cast<int>(d.rules.list.size()))
                continue;
            const Rule &r = d.rules.list[static_cast<std::size_t>(v.rule)];
            const int k = ruleKindIndex(r.kind);
            if (k < 0)
                continue;
            if (v.hard)
                out.hard[static_cast<std::size_t>(k)] += v.amount;
            else
                out.soft[static_cast<std::size_t>(k)] +=
                    static_cast<std::int64_t>(r.weight) * v.amount;
        }
        roomRulesCounted = true;
    }
    return out;
}

std::vector<std::vector<CodeId>> relationPartners(const ScheduleData &d)
{
    std::vector<std::vector<CodeId>> partners(CodeTableSize);
    for (const Rule &r : d.rules.list) {
        if (!r.enabled || !isRelation(r.kind))
            continue;
        const std::vector<CodeId> events = codesReached(d, r);
        for (const CodeId a : events)
            for (const CodeId b : events)
                if (a != b &&
                    std::find(partners[a].begin(), partners[a].end(), b) == partners[a].end())
                    partners[a].push_back(b);
    }
    return partners;
}

std::string ruleKindCostText(const RuleKindCosts &costs, bool hard)
{
    std::string out;
    for (int i = 0; i < RuleKindCount; ++i) {
        const std::int64_t v = hard ? costs.hard[static_cast<std::size_t>(i)]
                                    : costs.soft[static_cast<std::size_t>(i)];
        if (v == 0)
            continue;
        if (!out.empty())
            out += ", ";
        out += std::string(ruleKindName(AllRuleKinds[i])) + " " + std::to_string(v);
    }
    return out;
}

} // namespace quivra
