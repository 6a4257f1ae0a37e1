/*
 * Turns rule violations into costs per rule kind: hard amounts are summed as they stand, and soft
 * amounts are multiplied by their rule's weight. Violations are gathered week by week, with one
 * WeekMatrix and one RuleEvaluator per week. The same lists feed the per-kind totals, the counts
 * of ruleCostsByKind and the text of one violation.
 */
#include "optimise/rulecosts.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/rules.h"
#include "engine/weekmatrix.h"

#include <algorithm>
#include <iterator>

namespace quivra {

// The per-kind arrays are indexed by position in AllRuleKinds, so that list must hold exactly
// RuleKindCount kinds.
static_assert(std::size(AllRuleKinds) == RuleKindCount);

int ruleKindIndex(RuleKind kind)
{
    // A kind missing from AllRuleKinds gives -1, and the callers skip it.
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

RuleKindCosts &RuleKindCosts::operator+=(const RuleKindCosts &o)
{
    for (std::size_t i = 0; i < hard.size(); ++i) {
        hard[i] += o.hard[i];
        soft[i] += o.soft[i];
    }
    return *this;
}

RuleKindCosts &RuleKindCosts::operator-=(const RuleKindCosts &o)
{
    for (std::size_t i = 0; i < hard.size(); ++i) {
        hard[i] -= o.hard[i];
        soft[i] -= o.soft[i];
    }
    return *this;
}

RuleKindCosts ruleCostsOfWeeks(ScheduleData &d, int firstWeek, int lastWeek)
{
    // With no enabled rule, no week is built and every kind costs 0.
    if (!anyEnabledRule(d))
        return {};
    return ruleKindCostsOf(d, ruleViolationsOfWeeks(d, firstWeek, lastWeek));
}

RuleKindCosts ruleKindCostsOf(const ScheduleData &d, const std::vector<RuleViolation> &violations)
{
    RuleKindCosts out;
    for (const RuleViolation &v : violations) {
        if (v.rule < 0 || v.rule >= static_cast<int>(d.rules.list.size()))
            continue;
        const Rule &r = d.rules.list[static_cast<std::size_t>(v.rule)];
        const int k = ruleKindIndex(r.kind);
        if (k < 0)
            continue;
        // Hard amounts are not weighted. A soft violation of amount 2 under a rule of weight 3
        // adds 6, counted in 64 bits.
        if (v.hard)
            out.hard[static_cast<std::size_t>(k)] += v.amount;
        else
            out.soft[static_cast<std::size_t>(k)] += static_cast<std::int64_t>(r.weight) * v.amount;
    }
    return out;
}

std::vector<std::vector<CodeId>> relationPartners(const ScheduleData &d)
{
    // Indexed by CodeId. Every code an enabled relation rule reaches gets each of the other codes
    // once, so a rule over a, b and c gives each of them the other two.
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
        // Kinds at 0 are left out, so all zeros give an empty string.
        if (v == 0)
            continue;
        if (!out.empty())
            out += ", ";
        out += std::string(ruleKindName(AllRuleKinds[i])) + " " + std::to_string(v);
    }
    return out;
}

std::vector<RuleViolation> ruleViolationsOfWeeks(ScheduleData &d, int firstWeek, int lastWeek)
{
    std::vector<RuleViolation> out;
    if (d.rules.list.empty())
        return out;
    WeekMatrix m;
    const int first = std::max(firstWeek, 1);
    for (int w = first; w <= lastWeek; ++w) {
        m.build(d, w);
        const RuleEvaluator evaluator(d, m);
        // A violation with week 0 is kept only from the first week, so one reported in every week
        // counts once.
        for (const RuleViolation &v : evaluator.violations(m))
            if (v.week != 0 || w == first)
                out.push_back(v);
    }
    return out;
}

std::vector<RuleViolation> ruleViolationsOfAllWeeks(ScheduleData &d)
{
    return ruleViolationsOfWeeks(d, 1, std::max(usedWeeks(d), 1));
}

std::vector<RuleKindCost> ruleCostsByKind(ScheduleData &d)
{
    std::vector<RuleKindCost> out;
    // One entry for each kind with an enabled rule, in AllRuleKinds order; violations of any other
    // kind are dropped below.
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
    // The rule is numbered from 1 for display. A violation that names no listed rule gives only
    // its week and day prefix.
    if (v.rule >= 0 && v.rule < static_cast<int>(d.rules.list.size())) {
        const Rule &r = d.rules.list[static_cast<std::size_t>(v.rule)];
        text += (validCode(d, v.code) ? codeText(d, v.code) + ": " : std::string()) +
                ruleSummary(r) + " (rule " + std::to_string(v.rule + 1) + ", " +
                (v.hard ? "hard" : "soft") + ", by " + std::to_string(v.amount) + ")";
    }
    return text;
}

} // namespace quivra
