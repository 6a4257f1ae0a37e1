/*
 * Measures how far a change pushes hard rules past their limits, and turns the result into
 * messages and a Yes/No question. resourceBreaches compares one resource's day masks with and
 * without added periods. roomBreaches checks the rooms offered to an event against room choice,
 * capacity and home-room rules. changeBreaches builds a week matrix from each of two data sets for
 * every judged week and compares the hard violations the evaluator reports. Each result is a list
 * of LimitBreach records (rule index, code, amount, hard), which breachText, allowRuleBreak and
 * ruleRefusalText turn into text.
 */
#include "commands/tools/rulelimits.h"

#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/daymask.h"
#include "engine/ruleeval.h"
#include "engine/rules.h"
#include "engine/seats.h"
#include "ui/prompter.h"

#include <algorithm>
#include <bit>
#include <map>
#include <memory>

namespace quivra {

namespace {} // namespace

// For each hard rule in force in the week among the resource's effective rules, the excess is
// measured before and after the added periods and only growth is reported. A resource beyond the
// effective table gives nothing; days is clamped to 1..MaxDays.
std::vector<LimitBreach> resourceBreaches(const ScheduleData &d,
                                          const std::vector<std::vector<int>> &effective, CodeId r,
                                          int week, int days, const DayMasks &periods,
                                          const DayMasks &added, const DayMasks &booked)
{
    std::vector<LimitBreach> out;
    if (r >= effective.size())
        return out;
    days = std::clamp(days, 1, MaxDays);
    const DayMasks &before = periods;
    DayMasks after = before;
    // Day masks are indexed from 1. The added periods are OR-ed into a copy, so before keeps the
    // masks as given.
    for (std::size_t k = 1; k <= MaxDays; ++k)
        after[k] |= added[k];
    for (const int i : effective[r]) {
        const Rule &rule = d.rules.list[static_cast<std::size_t>(i)];
        if (!rule.hard || !ruleInForce(rule, week))
            continue;
        // A rule's excess under the given masks: excesses of single days add up, and weekly counts
        // (all gaps, late days, days touching the interval) are checked once after the day loop.
        const auto amount = [&](const DayMasks &masks) {
            int sum = 0, weekGaps = 0, late = 0, inDays = 0;
            std::uint32_t interval = 0;
            // Bell b is bit b-1, so bells 2..4 give 0b1110; nothing is set when fromBell is below
            // 1, and bells past MaxBells are left out.
            for (int b = rule.fromBell; b >= 1 && b <= rule.toBell && b <= MaxBells; ++b)
                interval |= 1U << (b - 1);
            for (int k = 1; k <= days; ++k) {
                const std::uint32_t mask = masks[static_cast<std::size_t>(k)];
                // The bookings the added periods do not cover.
                const std::uint32_t bookedFree = booked[static_cast<std::size_t>(k)] & ~mask;
                const int n = std::popcount(mask);
                const int gaps = daymask::gapsOf(mask, bookedFree);
                int run = 0, longest = 0;
                // Longest run of set bits: mask 0b1101 gives runs 1, 0, 1, 2, so longest is 2.
                for (std::uint32_t rest = mask; rest != 0; rest >>= 1) {
                    run = (rest & 1U) != 0 ? run + 1 : 0;
                    longest = std::max(longest, run);
                }
                switch (rule.kind) {
                case RuleKind::MaxPerDay:
                    // Seven periods on a day against a limit of 6 add 1.
                    sum += std::max(0, n - rule.a);
                    break;
                case RuleKind::MaxGaps:
                    // Without a daily limit, gaps still count toward the weekly limit in b.
                    if (rule.a != RuleNoLimit)
                        sum += std::max(0, gaps - rule.a);
                    weekGaps += gaps;
                    break;
                case RuleKind::MaxConsecutive:
                    sum += std::max(0, longest - rule.a);
                    break;
                case RuleKind::EarlyStart:
                    late += daymask::startsLate(mask, bookedFree) ? 1 : 0;
                    break;
                case RuleKind::IntervalLoad:
                    sum += std::max(0, std::popcount(mask & interval) - rule.a);
                    inDays += (mask & interval) != 0 ? 1 : 0;
                    break;
                default:
                    break;
                }
            }
            if (rule.kind == RuleKind::DaysPerWeek && rule.a != RuleNoLimit)
                sum += std::max(0, workingDays(masks, days) - rule.a);
            if (rule.kind == RuleKind::MaxGaps && rule.b != RuleNoLimit)
                sum += std::max(0, weekGaps - rule.b);
            if (rule.kind == RuleKind::EarlyStart)
                sum += std::max(0, late - std::max<int>(rule.a, 0));
            if (rule.kind == RuleKind::IntervalLoad && rule.b != RuleNoLimit)
                sum += std::max(0, inDays - rule.b);
            return sum;
        };
        // An excess already there before the change and not made worse is not reported; 1 before
        // and 3 after gives 2.
        const int grown = amount(after) - amount(before);
        if (grown > 0)
            out.push_back({i, r, grown, true});
    }
    return out;
}

// Hard room-choice rules on e break, amount 1, when none of their rooms is offered, and capacity
// rules break by the seats missing. Home-room rules on members of e's collection break when their
// first room is not offered. No rules or no rooms gives nothing.
std::vector<LimitBreach> roomBreaches(const ScheduleData &d, CodeId e,
                                      std::span<const CodeId> rooms)
{
    std::vector<LimitBreach> out;
    if (d.rules.list.empty() || rooms.empty())
        return out;
    const std::vector<std::vector<int>> effective = effectiveRules(d);
    const auto holds = [&](CodeId room) {
        return std::find(rooms.begin(), rooms.end(), room) != rooms.end();
    };
    if (e < effective.size()) {
        for (const int i : effective[e]) {
            const Rule &r = d.rules.list[static_cast<std::size_t>(i)];
            if (!r.hard)
                continue;
            if (r.kind == RuleKind::RoomChoice &&
                std::none_of(r.rooms.begin(), r.rooms.end(), holds))
                out.push_back({i, e, 1, true});
            if (r.kind == RuleKind::RoomCapacity) {
                // Seats of all offered rooms add up: rooms of 20 and 15 against 40 for the event
                // report 5 missing.
                int offered = 0;
                for (const CodeId room : rooms)
                    offered += seats(d, room);
                if (const int missing = seats(d, e, 1) - offered; missing > 0)
                    out.push_back({i, e, missing, true});
            }
        }
    }
    // Home rooms are checked on the collection's members, each through its own effective rules.
    for (const CodeId x : memberCodes(collectionOf(d, e))) {
        if (x >= effective.size())
            continue;
        for (const int i : effective[x]) {
            const Rule &r = d.rules.list[static_cast<std::size_t>(i)];
            if (r.hard && r.kind == RuleKind::HomeRoom && !r.rooms.empty() && !holds(r.rooms[0]))
                out.push_back({i, x, 1, true});
        }
    }
    return out;
}

namespace {

// The hard rules broken in the week of `m`, by rule and code (as code texts, which stay when
// codes are inserted), as the health check judges them: a fewest (periods a day, days a week)
// only once every period of the resource's week is placed.
std::map<std::pair<int, std::string>, int> brokenInWeek(const ScheduleData &d, WeekMatrix &m)
{
    std::map<std::pair<int, std::string>, int> broken;
    const RuleEvaluator eval(d, m);
    if (eval.empty())
        return broken;
    // Rows, counted from 1, of resources with an event of this week that is not fully placed
    // (placed below allowed).
    std::vector<bool> unfinished(static_cast<std::size_t>(m.rowCount()) + 1, false);
    for (const CodeId e : m.weekEvents())
        if (m.event(e)->placed < m.event(e)->allowed)
            for (const std::uint16_t row : m.event(e)->rows)
                unfinished[row] = true;
    const int days = std::clamp(m.usedDays(), 1, MaxDays);
    for (const RuleViolation &v : eval.violations(m)) {
        if (!v.hard)
            continue;
        const Rule &r = d.rules.list[static_cast<std::size_t>(v.rule)];
        // Row 0 stands for rules on events, which are never spared for unfinished placement.
        const int row = ruleOnResources(r.kind) ? m.rowOf(v.code) : 0;
        // On an unfinished resource a per-day minimum is not judged at all; a days-a-week limit
        // counts only once the days already worked exceed a.
        if (row != 0 && unfinished[static_cast<std::size_t>(row)]) {
            if (r.kind == RuleKind::MinPerDay)
                continue;
            if (r.kind == RuleKind::DaysPerWeek) {
                int working = 0;
                for (int day = 1; day <= days; ++day)
                    working += m.eventMask(row, day) != 0 ? 1 : 0;
                if (r.a == RuleNoLimit || working <= r.a)
                    continue;
            }
        }
        // Keyed by code text, so that keys from both data sets meet even when codes are
        // renumbered; amounts of one rule and code add up.
        broken[{v.rule, codeText(d, v.code)}] += v.amount;
    }
    return broken;
}

} // namespace

std::vector<LimitBreach> changeBreaches(ScheduleData &before, ScheduleData &after,
                                        std::span<const int> weeks)
{
    std::vector<LimitBreach> out;
    if (after.rules.list.empty())
        return out;
    // Each distinct week is judged once; weeks outside 1..WeekTableSize-1 are skipped.
    std::vector<int> judged(weeks.begin(), weeks.end());
    std::sort(judged.begin(), judged.end());
    judged.erase(std::unique(judged.begin(), judged.end()), judged.end());
    auto m = std::make_unique<WeekMatrix>();
    for (const int week : judged) {
        if (week < 1 || week >= WeekTableSize)
            continue;
        // One matrix is reused, built from before and then from after, so brokenInWeek sees each
        // data set in turn.
        m->build(before, week);
        const auto was = brokenInWeek(before, *m);
        m->build(after, week);
        for (const auto &[key, amount] : brokenInWeek(after, *m)) {
            const auto old = was.find(key);
            const int grown = amount - (old != was.end() ? old->second : 0);
            // The code text is mapped back into after; growth with no code there is dropped.
            const CodeId c = findCode(after, key.second);
            if (grown <= 0 || c == 0)
                continue;
            // Growth in several weeks for the same rule and code adds into one breach.
            const auto same = std::find_if(out.begin(), out.end(), [&](const LimitBreach &b) {
                return b.rule == key.first && b.code == c;
            });
            if (same != out.end())
                same->amount += grown;
            else
                out.push_back({key.first, c, grown, true});
        }
    }
    // Stable, so the breaches of one rule keep the order in which weeks and codes were met.
    std::stable_sort(out.begin(), out.end(),
                     [](const LimitBreach &a, const LimitBreach &b) { return a.rule < b.rule; });
    return out;
}

std::string breachText(const ScheduleData &d, std::span<const LimitBreach> breaches)
{
    std::string text;
    for (const LimitBreach &b : breaches) {
        const Rule &r = d.rules.list[static_cast<std::size_t>(b.rule)];
        // Rules are numbered from 1 and breaches joined by "; ", e.g. "rule 3 (kind) on "7A":
        // summary".
        text += (text.empty() ? "" : "; ") + std::string("rule ") + std::to_string(b.rule + 1) +
                " (" + std::string(ruleKindName(r.kind)) + ") on \"" + codeText(d, b.code) +
                "\": " + ruleSummary(r);
    }
    return text;
}

std::vector<LimitBreach> hardBreaches(std::span<const LimitBreach> breaches)
{
    std::vector<LimitBreach> hard;
    for (const LimitBreach &b : breaches)
        if (b.hard)
            hard.push_back(b);
    return hard;
}

bool allowRuleBreak(const ScheduleData &d, Prompter &p, const std::string &what,
                    std::span<const LimitBreach> breaches)
{
    const std::vector<LimitBreach> hard = hardBreaches(breaches);
    // Without a hard breach there is no question and the change goes ahead; otherwise [Yes] allows
    // it.
    if (hard.empty())
        return true;
    return p.destructiveDlg(what + " breaks " + breachText(d, hard) +
                            ".\n\nSelect [Yes] to break the rule all the same, [No] to leave the "
                            "timetable as it is.");
}

std::string ruleRefusalText(const ScheduleData &d, const std::string &what,
                            std::span<const LimitBreach> breaches)
{
    // Only hard breaches are named in the refusal.
    return what + " refused: it breaks " + breachText(d, hardBreaches(breaches)) + ".";
}

} // namespace quivra
