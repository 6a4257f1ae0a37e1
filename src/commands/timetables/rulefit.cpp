/*
 * Measures what the data set's hard and soft rules say about a hand-made change to the week
 * matrix, given as blocks leaving (`leave`) and blocks entering (`enter`). HandRuleFit is built
 * from the matrix as it stands and collects, per row, the hard fewest rules and the periods still
 * unplaced. delta asks the rule evaluator for a move or swap cost, then adjusts it for the fewests
 * of rows that are not yet finished. breaches applies the change as a probe, compares the judged
 * violations before and after, and undoes the probe in reverse order. The free functions use these
 * for the hover hint, the blocking analysis and the drop and placement maps.
 */
#include "commands/timetables/rulefit.h"

#include "commands/timetables/timetablesupport.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/rules.h"

#include <algorithm>
#include <bit>
#include <map>
#include <utility>

namespace quivra {

using namespace timetables;

namespace {

// Gives the mask of `length` bells from `bell` on, with bit 0 for bell 1; e.g. bell 3, length 2
// gives 0b1100. A non-positive length or a bell below 1 gives 0.
std::uint32_t blockBits(int bell, int length)
{
    if (length <= 0 || bell < 1)
        return 0;
    // The shift is done in 64 bits, so a length of 32 does not shift a 32-bit one by its full
    // width; bits beyond bell 32 are dropped by the cast.
    const std::uint64_t bits = ((std::uint64_t{1} << length) - 1) << (bell - 1);
    return static_cast<std::uint32_t>(bits);
}

bool holdsRow(const MatrixEvent *ev, int row)
{
    // A null event holds no row.
    return ev && std::find(ev->rows.begin(), ev->rows.end(), row) != ev->rows.end();
}

// The masks of the periods a row shows after the change (the cells entered taken as free).
DayMasks rowAfter(const WeekMatrix &m, int row, std::span<const RuleBlock> leave,
                  std::span<const RuleBlock> enter)
{
    DayMasks masks{};
    for (int day = 1; day <= MaxDays; ++day)
        masks[static_cast<std::size_t>(day)] = m.eventMask(row, day);
    // Leaving cells are cleared before entering cells are set, so a cell that is both left and
    // entered ends up set; blocks of events not on this row are ignored.
    for (const RuleBlock &b : leave)
        if (b.day >= 1 && b.day <= MaxDays && holdsRow(m.event(b.event), row))
            masks[static_cast<std::size_t>(b.day)] &= ~blockBits(b.bell, b.length);
    for (const RuleBlock &b : enter)
        if (b.day >= 1 && b.day <= MaxDays && holdsRow(m.event(b.event), row))
            masks[static_cast<std::size_t>(b.day)] |= blockBits(b.bell, b.length);
    return masks;
}

// Puts `cells` in place of event e's own placed cells of the week, which the rules on the event
// read, and returns what they were. The probes of the rows leave those cells alone; the matrix
// keeps its events' states as objects of its own (never const), so an evaluation may change
// them for a moment and put them back.
DayMasks exchangeEventCells(WeekMatrix &m, CodeId e, const DayMasks &cells)
{
    auto *ev = const_cast<MatrixEvent *>(m.event(e));
    // For an event not in the matrix, nothing is changed and empty masks are returned.
    return ev ? std::exchange(ev->cells, cells) : DayMasks{};
}

} // namespace

// For DaysPerWeek this is the number of working days short of least; e.g. least 4 with 3 working
// days gives 1. For MinPerDay each day with periods adds its shortfall below least, and an empty
// day adds all of least unless days off are allowed; e.g. least 3 over days with 1 and 0 periods
// and freeDays false gives 2 + 3 = 5.
int HandRuleFit::FewestRule::amount(const DayMasks &masks, int days) const
{
    if (kind == RuleKind::DaysPerWeek)
        return std::max(0, least - workingDays(masks, days));
    int sum = 0;
    for (int day = 1; day <= days; ++day) {
        const int n = std::popcount(masks[static_cast<std::size_t>(day)]);
        if (n > 0)
            sum += std::max(0, least - n);
        else if (!freeDays)
            sum += least;
    }
    return sum;
}

// Both per-row vectors have rowCount + 1 entries, so rows index them directly from 1.
HandRuleFit::HandRuleFit(const ScheduleData &d, const WeekMatrix &m)
    : m_d(d), m_eval(d, m), m_fewest(static_cast<std::size_t>(m.rowCount()) + 1),
      m_missing(static_cast<std::size_t>(m.rowCount()) + 1, 0)
{
    // A row's missing count sums, over every week event listing it, the periods still to place; an
    // over-placed event adds 0.
    for (const CodeId e : m.weekEvents()) {
        const MatrixEvent *ev = m.event(e);
        for (const std::uint16_t row : ev->rows)
            m_missing[row] += std::max(0, ev->allowed - ev->placed);
    }
    if (d.rules.list.empty())
        return;
    const std::vector<std::vector<int>> effective = effectiveRules(d);
    for (int row = 1; row <= m.rowCount(); ++row) {
        const CodeId r = m.resourceOfRow(row);
        // A resource beyond the effective-rules table has no rules to collect.
        if (r >= effective.size())
            continue;
        for (const int i : effective[r]) {
            const Rule &rule = d.rules.list[static_cast<std::size_t>(i)];
            // Only hard rules in force in the matrix's week become fewests.
            if (!rule.hard || !ruleInForce(rule, m.week()))
                continue;
            // MinPerDay takes its least from field a and DaysPerWeek from field b; a least of 0 is
            // skipped.
            if (rule.kind == RuleKind::MinPerDay && rule.a > 0)
                m_fewest[static_cast<std::size_t>(row)].push_back(
                    {RuleKind::MinPerDay, rule.a, rule.freeDays});
            else if (rule.kind == RuleKind::DaysPerWeek && rule.b > 0)
                m_fewest[static_cast<std::size_t>(row)].push_back(
                    {RuleKind::DaysPerWeek, rule.b, false});
        }
    }
}

// Starts from the row's missing count and, for each distinct event of the change that uses the
// row, swaps its old shortfall for the one after the change; e.g. an event with 4 allowed and 3
// placed that gains one period takes missing down by 1. seen keeps an event that is both leaving
// and entering from being counted twice.
bool HandRuleFit::unfinishedAfter(const WeekMatrix &m, int row, std::span<const RuleBlock> leave,
                                  std::span<const RuleBlock> enter) const
{
    int missing = m_missing[static_cast<std::size_t>(row)];
    std::vector<CodeId> seen;
    const auto follow = [&](CodeId e) {
        const MatrixEvent *ev = m.event(e);
        if (!holdsRow(ev, row) || std::find(seen.begin(), seen.end(), e) != seen.end())
            return;
        seen.push_back(e);
        int placed = ev->placed;
        for (const RuleBlock &b : enter)
            placed += b.event == e ? b.length : 0;
        for (const RuleBlock &b : leave)
            placed -= b.event == e ? b.length : 0;
        missing += std::max(0, ev->allowed - placed) - std::max(0, ev->allowed - ev->placed);
    };
    for (const RuleBlock &b : leave)
        follow(b.event);
    for (const RuleBlock &b : enter)
        follow(b.event);
    return missing > 0;
}

RuleCost HandRuleFit::delta(const WeekMatrix &m, std::span<const RuleBlock> leave,
                            std::span<const RuleBlock> enter) const
{
    RuleCost cost;
    // With no rules or nothing entering, the cost is zero.
    if (m_eval.empty() || enter.empty())
        return cost;
    // Two blocks out and two in are a swap; otherwise it is a move from leave[0] to enter[0], or,
    // when nothing leaves, from a zero-length block at the entered place, which stands for a fresh
    // placement.
    if (enter.size() == 2 && leave.size() == 2)
        cost = m_eval.swapDelta(m, leave[0], leave[1]);
    else
        cost = m_eval.moveDelta(
            m, leave.empty() ? RuleBlock{enter[0].event, enter[0].day, enter[0].bell, 0} : leave[0],
            enter[0]);
    // The fewests of rows with periods still to place are not judged yet.
    std::vector<int> rows;
    // Each row of an event of the change is gathered once, and only when it has fewest rules.
    for (const auto blocks : {leave, enter})
        for (const RuleBlock &b : blocks)
            if (const MatrixEvent *ev = m.event(b.event))
                for (const std::uint16_t row : ev->rows)
                    if (!m_fewest[row].empty() &&
                        std::find(rows.begin(), rows.end(), row) == rows.end())
                        rows.push_back(row);
    for (const int row : rows) {
        if (!unfinishedAfter(m, row, leave, enter))
            continue;
        DayMasks before{};
        for (int day = 1; day <= MaxDays; ++day)
            before[static_cast<std::size_t>(day)] = m.eventMask(row, day);
        const DayMasks after = rowAfter(m, row, leave, enter);
        for (const FewestRule &f : m_fewest[static_cast<std::size_t>(row)])
            cost.hard -= f.amount(after, m.usedDays()) - f.amount(before, m.usedDays());
    }
    return cost;
}

HandRuleFit::Judged HandRuleFit::judged(const WeekMatrix &m, std::span<const RuleBlock> leave,
                                        std::span<const RuleBlock> enter) const
{
    std::map<std::pair<int, CodeId>, int> sums;
    // Hard violations are keyed by rule index and soft ones by -1 - index (soft rule 0 becomes
    // -1), so both share one key space without colliding.
    for (const RuleViolation &v : m_eval.violations(m)) {
        const Rule &r = m_d.rules.list[static_cast<std::size_t>(v.rule)];
        if (v.hard && ruleOnResources(r.kind) &&
            (r.kind == RuleKind::MinPerDay || r.kind == RuleKind::DaysPerWeek)) {
            const int row = m.rowOf(v.code);
            if (row != 0 && unfinishedAfter(m, row, leave, enter)) {
                DayMasks masks{};
                for (int day = 1; day <= MaxDays; ++day)
                    masks[static_cast<std::size_t>(day)] = m.eventMask(row, day);
                // On an unfinished row a hard MinPerDay is skipped; a hard DaysPerWeek still
                // counts only when it has a limit a and the row already works more than a days.
                if (r.kind == RuleKind::MinPerDay || r.a == RuleNoLimit ||
                    workingDays(masks, m.usedDays()) <= r.a)
                    continue;
            }
        }
        sums[{v.hard ? v.rule : -1 - v.rule, v.code}] += v.amount;
    }
    // The map's order leaves the vector sorted by key, which the binary search in grown relies on.
    return {sums.begin(), sums.end()};
}

std::vector<LimitBreach> HandRuleFit::breaches(WeekMatrix &m, std::span<const RuleBlock> leave,
                                               std::span<const RuleBlock> enter) const
{
    std::vector<LimitBreach> out;
    if (m_eval.empty() || enter.empty())
        return out;
    // The baseline is judged with no change, so only rows that are unfinished now have their
    // fewests skipped.
    const auto before = judged(m, {}, {});
    // The change as a probe: the rows' cells and the events' own cells.
    std::vector<std::pair<CodeId, DayMasks>> saved;
    const auto cellsOf = [&](CodeId e) {
        for (const auto &[code, cells] : saved)
            if (code == e)
                return;
        if (const MatrixEvent *ev = m.event(e))
            saved.emplace_back(e, ev->cells);
    };
    for (const auto blocks : {leave, enter})
        for (const RuleBlock &b : blocks)
            cellsOf(b.event);
    for (const RuleBlock &b : leave)
        m.probeErase(b.event, b.day, b.bell, b.length);
    for (const RuleBlock &b : enter)
        m.probeEnter(b.event, b.day, b.bell, b.length);
    // Each event's own cells get the same mask arithmetic as rowAfter, so rules reading an event's
    // cells see the change too.
    for (const auto &[e, cells] : saved) {
        DayMasks now = cells;
        for (const RuleBlock &b : leave)
            if (b.event == e && b.day >= 1 && b.day <= MaxDays)
                now[static_cast<std::size_t>(b.day)] &= ~blockBits(b.bell, b.length);
        for (const RuleBlock &b : enter)
            if (b.event == e && b.day >= 1 && b.day <= MaxDays)
                now[static_cast<std::size_t>(b.day)] |= blockBits(b.bell, b.length);
        exchangeEventCells(m, e, now);
    }
    const auto after = judged(m, leave, enter);
    // The events' cells are put back before the probes are undone.
    for (const auto &[e, cells] : saved)
        exchangeEventCells(m, e, cells);
    for (auto b = enter.rbegin(); b != enter.rend(); ++b)
        m.probeErase(b->event, b->day, b->bell, b->length);
    for (auto b = leave.rbegin(); b != leave.rend(); ++b)
        m.probeEnter(b->event, b->day, b->bell, b->length);

    return grown(before, after);
}

// Reports only amounts that grew; a key absent before counts as 0. E.g. a rule at 2 before and 5
// after gives a breach of 3.
std::vector<LimitBreach> HandRuleFit::grown(const Judged &before, const Judged &after)
{
    std::vector<LimitBreach> out;
    for (const auto &[key, amount] : after) {
        const auto was = std::lower_bound(before.begin(), before.end(), key,
                                          [](const auto &e, const auto &k) { return e.first < k; });
        const int old = was != before.end() && was->first == key ? was->second : 0;
        if (amount > old) {
            const bool hard = key.first >= 0;
            // A negative key is turned back into the soft rule's index.
            out.push_back({hard ? key.first : -1 - key.first, key.second, amount - old, hard});
        }
    }
    // Hard breaches come first, then ascending rule index; the stable sort keeps the code order
    // within one rule.
    std::stable_sort(out.begin(), out.end(), [](const LimitBreach &a, const LimitBreach &b) {
        return a.hard != b.hard ? a.hard : a.rule < b.rule;
    });
    return out;
}

namespace {

std::vector<LimitBreach> placementBreaches(const ScheduleData &d, const TimetablesSession &s,
                                           int day, int bell, int length)
{
    // The probes put back every cell they touch: the session is as it was afterwards.
    WeekMatrix &m = const_cast<WeekMatrix &>(s.matrix());
    const CodeId e = s.event();
    // Without any rules there is nothing to break.
    if (!s.isOpen() || !m.event(e) || !inWeek(d, day, bell) || d.rules.list.empty())
        return {};
    const RuleBlock block{e, day, bell, length};
    return HandRuleFit(d, m).breaches(m, {}, {&block, 1});
}

} // namespace

std::string placementRulesHint(const ScheduleData &d, const TimetablesSession &s, int day, int bell)
{
    const CodeId e = s.event();
    const MatrixEvent *ev = s.isOpen() ? s.matrix().event(e) : nullptr;
    if (!ev || !inWeek(d, day, bell) || ev->placed >= ev->allowed)
        return {};
    // The default length is capped by the bells left in the day and by the periods left; e.g.
    // length 3 at bell 7 of 8 with 5 periods left gives 2.
    int length = std::min({s.blockLength(), calendarBells(d) - bell + 1, ev->allowed - ev->placed});
    // A block that does not fit falls back to one period; if even that is not free, the hint is
    // empty.
    if (length < 1 || !blockFreeFor(d, s.matrix(), e, day, bell, length))
        length = 1;
    if (!blockFreeFor(d, s.matrix(), e, day, bell, length))
        return {};
    const std::vector<LimitBreach> breaches = placementBreaches(d, s, day, bell, length);
    std::vector<LimitBreach> soft;
    std::int64_t cost = 0;
    for (const LimitBreach &b : breaches)
        if (!b.hard) {
            soft.push_back(b);
            // The soft cost is the sum of amount times rule weight, in 64 bits.
            cost += static_cast<std::int64_t>(b.amount) *
                    d.rules.list[static_cast<std::size_t>(b.rule)].weight;
        }
    const std::vector<LimitBreach> hard = hardBreaches(breaches);
    std::string text;
    if (!hard.empty())
        text = "Breaks " + breachText(d, hard);
    if (!soft.empty())
        text += (text.empty() ? "" : "\n") + std::string("Soft rules +") + std::to_string(cost) +
                ": " + breachText(d, soft);
    return text;
}

std::vector<LimitBreach> cellRuleBreaches(const ScheduleData &d, const TimetablesSession &s,
                                          int day, int bell)
{
    // Judges one period only and keeps just the hard rules.
    return hardBreaches(placementBreaches(d, s, day, bell, 1));
}

DropMap dropMap(const ScheduleData &d, TimetablesSession &s, const MasterBlock &block)
{
    DropMap map{};
    WeekMatrix &m = s.matrix();
    if (!block || !s.isOpen() || !m.event(block.event))
        return map;
    const int days = std::min(calendarDays(d), MaxDays);
    const int bells = std::min(calendarBells(d), MaxBells);
    const CodeId e = block.event;
    // The block is lifted out while free starts are found, so its own cells do not count as taken.
    m.probeErase(e, block.day, block.bell, block.length);
    for (int day = 1; day <= days; ++day)
        for (int bell = 1; bell + block.length - 1 <= bells; ++bell)
            if (blockFreeFor(d, m, e, day, bell, block.length))
                map[static_cast<std::size_t>(day)][static_cast<std::size_t>(bell)].kind =
                    DropKind::Free;
    // It goes back in before the fit is built, because HandRuleFit reads the matrix's counts when
    // made.
    m.probeEnter(e, block.day, block.bell, block.length);
    const HandRuleFit fit(d, m);
    if (fit.empty())
        return map;
    const RuleBlock from{e, block.day, block.bell, block.length};
    for (int day = 1; day <= days; ++day)
        for (int bell = 1; bell <= bells; ++bell) {
            DropCell &cell = map[static_cast<std::size_t>(day)][static_cast<std::size_t>(bell)];
            // Starts marked Clash are skipped, and the block's own start keeps the Free set above.
            if (cell.kind == DropKind::Clash || (day == block.day && bell == block.bell))
                continue;
            const RuleBlock to{e, day, bell, block.length};
            // Costs the move of the block from its place to this start.
            const RuleCost delta = fit.delta(m, {&from, 1}, {&to, 1});
            cell.kind = HandRuleFit::kindOf(delta);
            cell.cost = delta.soft;
        }
    return map;
}

DropMap placementMap(const ScheduleData &d, const TimetablesSession &s)
{
    DropMap map{};
    const CodeId e = s.event();
    const WeekMatrix &m = s.matrix();
    if (!s.isOpen() || !m.event(e))
        return map;
    const FreeCells f = s.scoresOf(d, e);
    const HandRuleFit fit(d, m);
    const int days = std::min(calendarDays(d), MaxDays);
    const int bells = std::min(calendarBells(d), MaxBells);
    for (int day = 1; day <= days; ++day)
        for (int bell = 1; bell <= bells; ++bell) {
            // Only cells scored as free for the event get a judgement; the rest stay Clash.
            if (scoreAt(f, day, bell) == 0)
                continue;
            DropCell &cell = map[static_cast<std::size_t>(day)][static_cast<std::size_t>(bell)];
            const RuleBlock to{e, day, bell, 1};
            const RuleCost delta = fit.delta(m, {}, {&to, 1});
            cell.kind = HandRuleFit::kindOf(delta);
            cell.cost = delta.soft;
        }
    return map;
}

} // namespace quivra
