#include "checks/rulechecks.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/ruleeval.h"
#include "engine/rules.h"
#include "engine/weekmatrix.h"

#include <algorithm>
#include <bit>
#include <map>

namespace quivra {

namespace {

std::string ruleRef(const ScheduleData &d, int i)
{
    return "rule " + std::to_string(i + 1) + " (" +
           std::string(ruleKindName(d.rules.list[static_cast<std::size_t>(i)].kind)) + ")";
}

std::string quoted(const ScheduleData &d, CodeId c)
{
    return "\"" + codeText(d, c) + "\"";
}

std::string rulesText(const ScheduleData &d, const std::vector<int> &rules)
{
    std::string text;
    for (std::size_t k = 0; k < rules.size(); ++k)
        text += (k == 0 ? "" : k + 1 == rules.size() ? " and " : ", ") + ruleRef(d, rules[k]);
    return text;
}

bool inWeek(const Rule &r, int week)
{
    return r.enabled && (r.firstWeek == 0 || (week >= r.firstWeek && week <= r.lastWeek));
}

// The most periods a resource's rules let it have in the week, given its free cells per day.
struct Capacity
{
    int periods = 0;
    std::vector<int> rules; // the rules that limited it
};

Capacity resourceCapacity(const ScheduleData &d, const std::vector<int> &ruleIds, int week,
                          const std::array<std::uint32_t, MaxDays + 1> &freeCells, int days,
                          int bells)
{
    int perDay = bells, maxDays = days, run = bells, inPerDay = bells, inDays = days;
    std::uint32_t interval = 0;
    Capacity cap;
    for (const int i : ruleIds) {
        const Rule &r = d.rules.list[static_cast<std::size_t>(i)];
        if (!r.hard || !inWeek(r, week))
            continue;
        switch (r.kind) {
        case RuleKind::MaxPerDay:
            perDay = std::min<int>(perDay, r.a);
            break;
        case RuleKind::DaysPerWeek:
            if (r.a != RuleNoLimit)
                maxDays = std::min<int>(maxDays, r.a);
            break;
        case RuleKind::MaxConsecutive:
            run = std::min<int>(run, r.a);
            break;
        case RuleKind::IntervalLoad:
            for (int b = r.fromBell; b <= r.toBell && b <= MaxBells; ++b)
                interval |= 1U << (b - 1);
            inPerDay = std::min<int>(inPerDay, r.a);
            if (r.b != RuleNoLimit)
                inDays = std::min<int>(inDays, r.b);
            break;
        default:
            continue;
        }
        cap.rules.push_back(i);
    }
    // With at most `run` in a row, every run + 1 bells hold a free one.
    const int runCap = bells - bells / (run + 1);
    std::array<int, MaxDays + 1> with{}, without{};
    for (int day = 1; day <= days; ++day) {
        const std::uint32_t free = freeCells[static_cast<std::size_t>(day)];
        const int outside = std::popcount(free & ~interval);
        const int inside = std::min(std::popcount(free & interval), inPerDay);
        const int limit = std::min(perDay, runCap);
        with[static_cast<std::size_t>(day)] = std::min(limit, outside + inside);
        without[static_cast<std::size_t>(day)] = std::min(limit, outside);
    }
    // The best choice of working days, and of the days among them with periods in the interval.
    int best = 0;
    for (unsigned subset = 0; subset < (1U << days); ++subset) {
        if (std::popcount(subset) > maxDays)
            continue;
        int sum = 0;
        std::vector<int> gains;
        for (int day = 1; day <= days; ++day) {
            if ((subset >> (day - 1)) & 1U) {
                sum += without[static_cast<std::size_t>(day)];
                gains.push_back(with[static_cast<std::size_t>(day)] -
                                without[static_cast<std::size_t>(day)]);
            }
        }
        std::sort(gains.rbegin(), gains.rend());
        for (std::size_t k = 0; k < gains.size() && static_cast<int>(k) < inDays; ++k)
            sum += gains[k];
        best = std::max(best, sum);
    }
    cap.periods = best;
    return cap;
}

} // namespace

std::string_view verdictKindName(RuleVerdict::Kind kind)
{
    switch (kind) {
    case RuleVerdict::Kind::Broken:
        return "broken";
    case RuleVerdict::Kind::TooFewSlots:
        return "too-few-slots";
    case RuleVerdict::Kind::Contradiction:
        return "contradiction";
    }
    return {};
}

std::vector<RuleVerdict> ruleVerdicts(ScheduleData &d)
{
    std::vector<RuleVerdict> out;
    const auto &list = d.rules.list;
    if (list.empty())
        return out;

    // Contradictions.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].enabled)
            continue;
        if (const std::string problem = ruleProblem(d, list[i]); !problem.empty()) {
            RuleVerdict v{RuleVerdict::Kind::Contradiction, {static_cast<int>(i)}, {}, 0, 0, 0, {}};
            v.text = "Rule " + std::to_string(i + 1) + " cannot hold: " + problem;
            out.push_back(std::move(v));
        }
    }
    const auto byCode = effectiveRules(d);
    for (std::size_t c = 1; c < byCode.size(); ++c) {
        // The highest fewest and the lowest most of each pair of limits, with their rules.
        struct Bound
        {
            int value;
            int rule;
        };
        Bound minDay{-1, -1}, maxDay{1 << 20, -1}, minDays{-1, -1}, maxDays{1 << 20, -1};
        for (const int i : byCode[c]) {
            const Rule &r = list[static_cast<std::size_t>(i)];
            if (!r.hard)
                continue;
            if (r.kind == RuleKind::MinPerDay && r.a > minDay.value)
                minDay = {r.a, i};
            if (r.kind == RuleKind::MaxPerDay && r.a < maxDay.value)
                maxDay = {r.a, i};
            if (r.kind == RuleKind::DaysPerWeek && r.b != RuleNoLimit && r.b > minDays.value)
                minDays = {r.b, i};
            if (r.kind == RuleKind::DaysPerWeek && r.a != RuleNoLimit && r.a < maxDays.value)
                maxDays = {r.a, i};
        }
        const auto clash = [&](const Bound &low, const Bound &high, const char *what) {
            if (low.rule < 0 || high.rule < 0 || low.value <= high.value || low.rule == high.rule)
                return;
            RuleVerdict v{RuleVerdict::Kind::Contradiction,
                          {low.rule, high.rule},
                          {static_cast<CodeId>(c)},
                          0,
                          low.value,
                          high.value,
                          {}};
            v.text = quoted(d, static_cast<CodeId>(c)) + ": " + rulesText(d, v.rules) +
                     " ask for at least " + std::to_string(low.value) + " and at most " +
                     std::to_string(high.value) + " " + what + ".";
            out.push_back(std::move(v));
        };
        clash(minDay, maxDay, "periods a day");
        clash(minDays, maxDays, "days a week");
    }

    const int days = std::clamp(usedDays(d), 1, MaxDays);
    const int bells = std::clamp(usedBells(d), 1, MaxBells);
    const std::uint32_t dayBells = bells >= 32 ? ~0U : (1U << bells) - 1U;
    const bool modified = d.modified;
    bool roomRulesDone = false;
    WeekMatrix m;
    for (int week = 1; week <= calendarWeeks(d); ++week) {
        m.build(d, week);
        if (m.weekEvents().empty() && m.rowCount() == 0)
            continue;
        const RuleEvaluator eval(d, m);

        // Hard rules broken now, one verdict per rule and code of the week. A fewest (periods a
        // day, days a week) is only broken once every period of the resource's week is placed:
        // before that the week is unfinished, not wrong.
        std::vector<bool> unfinished(static_cast<std::size_t>(m.rowCount()) + 1, false);
        for (const CodeId e : m.weekEvents()) {
            if (m.event(e)->placed < m.event(e)->allowed)
                for (const std::uint16_t row : m.event(e)->rows)
                    unfinished[row] = true;
        }
        const auto onlyUnfinished = [&](const RuleViolation &v) {
            const Rule &r = list[static_cast<std::size_t>(v.rule)];
            const int row = ruleOnResources(r.kind) ? m.rowOf(v.code) : 0;
            if (row == 0 || !unfinished[static_cast<std::size_t>(row)])
                return false;
            if (r.kind == RuleKind::MinPerDay)
                return true;
            if (r.kind != RuleKind::DaysPerWeek)
                return false;
            int working = 0;
            for (int day = 1; day <= days; ++day)
                working += m.eventMask(row, day) != 0 ? 1 : 0;
            return r.a == RuleNoLimit || working <= r.a;
        };
        std::map<std::pair<int, CodeId>, int> broken;
        for (const RuleViolation &v : eval.violations(m)) {
            if (v.hard && (v.week == week || (v.week == 0 && !roomRulesDone)) && !onlyUnfinished(v))
                broken[{v.rule, v.code}] += v.amount;
        }
        roomRulesDone = true;
        for (const auto &[key, amount] : broken) {
            const Rule &rule = list[static_cast<std::size_t>(key.first)];
            const bool everyWeek = !isRelation(rule.kind) && !ruleOnResources(rule.kind) &&
                                   rule.kind != RuleKind::Slots && rule.kind != RuleKind::Spacing;
            RuleVerdict v{RuleVerdict::Kind::Broken,
                          {key.first},
                          {key.second},
                          everyWeek ? 0 : week,
                          amount,
                          0,
                          {}};
            v.text = quoted(d, key.second) + " breaks " + ruleRef(d, key.first) +
                     (everyWeek ? "" : " in week " + std::to_string(week)) + " by " +
                     std::to_string(amount) + ": " + ruleSummary(rule) + ".";
            out.push_back(std::move(v));
        }

        // Periods of each resource with rules against the slots its bookings and rules leave.
        std::vector<int> periods(static_cast<std::size_t>(m.rowCount()) + 1, 0);
        for (const CodeId e : m.weekEvents()) {
            for (const std::uint16_t row : m.event(e)->rows)
                periods[row] += m.event(e)->allowed;
        }
        for (int row = 1; row <= m.rowCount(); ++row) {
            const CodeId c = m.resourceOfRow(row);
            if (c >= byCode.size() || byCode[c].empty() ||
                periods[static_cast<std::size_t>(row)] == 0)
                continue;
            std::array<std::uint32_t, MaxDays + 1> free{};
            for (int day = 1; day <= days; ++day)
                free[static_cast<std::size_t>(day)] = dayBells & ~m.bookingMask(row, day);
            const Capacity cap = resourceCapacity(d, byCode[c], week, free, days, bells);
            const int need = periods[static_cast<std::size_t>(row)];
            if (cap.rules.empty() || need <= cap.periods)
                continue;
            RuleVerdict v{
                RuleVerdict::Kind::TooFewSlots, cap.rules, {c}, week, need, cap.periods, {}};
            v.text = quoted(d, c) + " has " + std::to_string(need) + " periods to place in week " +
                     std::to_string(week) + ", but its bookings and " + rulesText(d, cap.rules) +
                     " leave " + std::to_string(cap.periods) + ".";
            out.push_back(std::move(v));
        }

        // Each event with rules: its periods against its allowed slots, its blocks against the
        // days its spacing leaves.
        for (const CodeId e : m.weekEvents()) {
            if (e >= byCode.size() || byCode[e].empty())
                continue;
            const int need = m.event(e)->allowed;
            for (const int i : byCode[e]) {
                const Rule &r = list[static_cast<std::size_t>(i)];
                if (!r.hard || !inWeek(r, week))
                    continue;
                int room = -1;
                int wanted = need;
                const char *what = "periods";
                if (r.kind == RuleKind::Slots && !r.startsOnly) {
                    room = 0;
                    for (int day = 1; day <= days; ++day)
                        for (int bell = 1; bell <= bells; ++bell)
                            room += r.hasSlot(day, bell) ? 1 : 0;
                } else if (r.kind == RuleKind::Spacing) {
                    int split = 0;
                    for (const std::uint8_t n : r.split)
                        split += n;
                    if (!r.split.empty() && split != need) {
                        RuleVerdict v{
                            RuleVerdict::Kind::Contradiction, {i}, {e}, week, need, split, {}};
                        v.text = quoted(d, e) + " has " + std::to_string(need) +
                                 " periods in week " + std::to_string(week) + ", but " +
                                 ruleRef(d, i) + " gives it as blocks of " + std::to_string(split) +
                                 ".";
                        out.push_back(std::move(v));
                        continue;
                    }
                    const int longest = r.lengths == 0 ? bells : 31 - std::countl_zero(r.lengths);
                    wanted = !r.split.empty() ? static_cast<int>(r.split.size())
                                              : (need + longest - 1) / std::max(longest, 1);
                    const int perDay = r.b == RuleNoLimit ? bells : r.b;
                    room = r.a != RuleNoLimit && r.a >= 1 ? 1 + (days - 1) / r.a : days * perDay;
                    what = "blocks";
                }
                if (room < 0 || wanted <= room)
                    continue;
                RuleVerdict v{RuleVerdict::Kind::TooFewSlots, {i}, {e}, week, wanted, room, {}};
                v.text = quoted(d, e) + " has " + std::to_string(wanted) + " " + what +
                         " to place in week " + std::to_string(week) + ", but " + ruleRef(d, i) +
                         " leaves room for " + std::to_string(room) + ".";
                out.push_back(std::move(v));
            }
        }
    }
    d.modified = modified;
    return out;
}

} // namespace quivra
