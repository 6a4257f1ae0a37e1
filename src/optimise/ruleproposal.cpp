/*
 * Turns the breaches recorded for periods a run left out into candidate rule changes, schedules a
 * copy of the data set with each, and keeps the change that lets the most periods in. changesOf
 * makes the candidates of one breach, and ownRule turns a broader rule into a single-code
 * override. secondBlock offers two blocks a day to events that have no hard spacing rule.
 * proposeRuleChange tries the candidates through put on fresh copies. applyRuleProposal later puts
 * the winner into the real data set.
 */
#include "optimise/ruleproposal.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/rules.h"
#include "engine/totals.h"
#include "optimise/initialsolution.h"

#include <algorithm>
#include <bit>
#include <memory>

namespace quivra {

namespace {

// At most this many candidates are scheduled per step, in the order they were gathered, so the
// order of breaches and events decides which changes are weighed.
constexpr std::size_t MostTrials = 10;

// The text is built when the candidate is made, naming the code with its new and old terms, and it
// passes to the proposal unchanged if this candidate wins.
struct Candidate
{
    int rule = -1; // replaced, or -1: added
    Rule changed;
    std::string text;
};

// The rule as it would hold for code c alone: the rule itself when it is c's own, else an
// override of c with the same terms.
std::pair<int, Rule> ownRule(const ScheduleData &d, int index, CodeId c)
{
    const Rule &r = d.rules.list[static_cast<std::size_t>(index)];
    // Code-scoped rules and relations are changed in place, so their own index comes back and the
    // candidate replaces them.
    if (r.scope == RuleScope::Code || isRelation(r.kind))
        return {index, r};
    // A category or set rule becomes an override for c alone with index -1, so it is added and the
    // broader rule still holds for every other code.
    Rule own = r;
    own.scope = RuleScope::Code;
    own.category = 0;
    own.codes = {c};
    return {-1, own};
}

std::string named(const ScheduleData &d, const Rule &r, CodeId c)
{
    // Relations other than EndsDay are named by every code they reach, joined with '+', as in
    // "M1+M2"; all other kinds name only the breached code.
    if (isRelation(r.kind) && r.kind != RuleKind::EndsDay) {
        std::string codes;
        for (const CodeId x : codesReached(d, r))
            codes += (codes.empty() ? "" : "+") + codeText(d, x);
        return codes;
    }
    return codeText(d, c);
}

// The changes of one refused placing, the limits raised by `step`.
void changesOf(const ScheduleData &d, const PlacingBreach &b, int step, std::vector<Candidate> &out)
{
    if (b.rule < 0 || b.rule >= static_cast<int>(d.rules.list.size()))
        return;
    const Rule &original = d.rules.list[static_cast<std::size_t>(b.rule)];
    const auto [index, base] = ownRule(d, b.rule, b.code);
    const std::string who = named(d, original, b.code);
    auto add = [&](Rule r, std::string how) {
        // An unchanged copy of an existing rule is dropped, as is a repeat of a gathered candidate
        // with the same target, so breaches on several days of one rule give one trial.
        if (r == base && index >= 0)
            return;
        for (const Candidate &c : out)
            if (c.changed == r && c.rule == index)
                return;
        out.push_back({index, std::move(r), who + " " + how});
    };
    // Adds step to the one int16 limit field named by the member pointer, in a copy of base.
    auto raised = [&](std::int16_t Rule::*limit) {
        Rule r = base;
        r.*limit = static_cast<std::int16_t>(r.*limit + step);
        add(r, ruleSummary(r) + " instead of " + ruleSummary(original));
    };
    switch (original.kind) {
    case RuleKind::MaxPerDay:
    case RuleKind::MaxConsecutive:
    case RuleKind::EarlyStart:
    case RuleKind::DaysPerWeek:
        // A rule with no limit has nothing to raise, and an EarlyStart with a negative limit is
        // left alone.
        if (original.a != RuleNoLimit) {
            if (original.kind == RuleKind::EarlyStart && original.a < 0)
                break;
            raised(&Rule::a);
        }
        break;
    case RuleKind::MaxGaps:
    case RuleKind::IntervalLoad:
        // A breach on a day raises the day limit a; a breach on the week as a whole (day 0) raises
        // the weekly limit b.
        if (b.day != 0 && original.a != RuleNoLimit)
            raised(&Rule::a);
        else if (b.day == 0 && original.b != RuleNoLimit)
            raised(&Rule::b);
        break;
    case RuleKind::Slots:
        // Only at step 1, every bell set in the breach's cells is allowed on its day; the text
        // names the lowest one, e.g. bells 0b0110 gives bell 2.
        if (step == 1 && b.bells != 0) {
            Rule r = base;
            for (int bell = 1; bell <= MaxBells; ++bell)
                if ((b.bells >> (bell - 1)) & 1U)
                    r.setSlot(b.day, bell, true);
            add(r, "also allowed on " + formatDayBell(d, b.day, 0, 1) + " bell " +
                       std::to_string(std::countr_zero(b.bells) + 1));
        }
        break;
    case RuleKind::Spacing: {
        if (original.b != RuleNoLimit) {
            Rule r = base;
            r.b = static_cast<std::int16_t>(r.b + step);
            add(r, ruleSummary(r) + " instead of " + ruleSummary(original));
        }
        // The distance a drops by step only while it stays at least 0, and 0 becomes no limit, so
        // a=1 at step 1 removes it.
        if (original.a != RuleNoLimit && original.a >= step) {
            Rule r = base;
            r.a = static_cast<std::int16_t>(r.a - step);
            if (r.a == 0)
                r.a = RuleNoLimit;
            add(r, ruleSummary(r) + " instead of " + ruleSummary(original));
        }
        if (step == 1 && (original.lengths != 0 || !original.split.empty())) {
            Rule r = base;
            r.lengths = 0;
            r.split.clear();
            add(r, "blocks of any length instead of " + ruleSummary(original));
        }
        break;
    }
    case RuleKind::DaysApart:
        // DaysApart is first offered a shorter distance, kept above zero by a > step, and then
        // falls through to be offered soft as well.
        if (original.a != RuleNoLimit && original.a > step) {
            Rule r = base;
            r.a = static_cast<std::int16_t>(r.a - step);
            add(r, ruleSummary(r) + " instead of " + ruleSummary(original));
        }
        [[fallthrough]];
    case RuleKind::SameStart:
    case RuleKind::SameBell:
    case RuleKind::SameDay:
    case RuleKind::NotOverlapping:
    case RuleKind::Consecutive:
    case RuleKind::Ordered:
    case RuleKind::EndsDay:
        // Only at step 1, the original rule itself is replaced by index with a soft copy of weight
        // RuleMaxWeight; these candidates do not pass through add.
        if (step == 1) {
            Rule r = original;
            r.hard = false;
            r.weight = RuleMaxWeight;
            out.push_back(
                {b.rule, r,
                 who + " " + ruleSummary(original) + ": a soft rule instead of a hard one"});
        }
        break;
    default:
        break;
    }
}

// A second block a day for an event the placers give one.
void secondBlock(const ScheduleData &d, CodeId e, std::vector<Candidate> &out)
{
    // effectiveRules lists the rules that hold for each code; an event beyond that list has none.
    const auto byCode = effectiveRules(d);
    for (const int i : e < byCode.size() ? byCode[e] : std::vector<int>{}) {
        const Rule &r = d.rules.list[static_cast<std::size_t>(i)];
        if (r.kind == RuleKind::Spacing && r.hard)
            return; // its own spacing rule says how many; raising it is weighed with the rule
    }
    // The event gets its own spacing rule that sets only b = 2 and is added as a new rule.
    Rule r;
    r.kind = RuleKind::Spacing;
    r.scope = RuleScope::Code;
    r.codes = {e};
    r.b = 2;
    out.push_back({-1, r, codeText(d, e) + " at most 2 blocks a day instead of one block a day"});
}

bool put(ScheduleData &d, const Candidate &c)
{
    if (c.rule >= 0)
        return replaceRule(d, c.rule, c.changed).has_value();
    return addRule(d, c.changed).has_value();
}

} // namespace

RuleProposal proposeRuleChange(const ScheduleData &d, const std::vector<CompletionLeft> &unplaced,
                               std::uint32_t seed)
{
    RuleProposal best;
    if (unplaced.empty())
        return best;
    // totals recounts the counters over all codes and needs a mutable data set, hence the copy for
    // the baseline.
    auto scheduled = [](ScheduleData &x) {
        totals(x, 1, x.codeCount);
        return x.counters.scheduledTotal;
    };
    auto copy = std::make_unique<ScheduleData>(d);
    const std::int64_t before = scheduled(*copy);
    int left = 0;
    for (const CompletionLeft &l : unplaced)
        left += l.periods;
    // A trial only has to show what a change lets in: its completion searches with an eighth of
    // the steps of a run, and no trial follows one that lets every period in.
    const int effort = std::max(CompletionSettings{}.effort / 8, 1);
    // Step 2 runs only when no step 1 candidate let a period in.
    for (int step = 1; step <= 2 && !best.found; ++step) {
        std::vector<Candidate> candidates;
        for (const CompletionLeft &l : unplaced) {
            for (const PlacingBreach &b : l.rules)
                changesOf(d, b, step, candidates);
            if (step == 1)
                secondBlock(d, l.event, candidates);
        }
        // A trial stops the search once best.lets reaches left, since no later trial can do
        // better.
        for (std::size_t k = 0; k < candidates.size() && k < MostTrials && best.lets < left; ++k) {
            const Candidate &c = candidates[k];
            auto trial = std::make_unique<ScheduleData>(d);
            if (!put(*trial, c))
                continue;
            // Each trial uses the run's seed; lets is the change in scheduled periods, e.g. 412
            // before and 415 after gives 3.
            scheduleAll(*trial, seed, true, false, false, effort);
            const auto lets = static_cast<int>(scheduled(*trial) - before);
            // Only a strict gain replaces best, so a tie keeps the earlier candidate and a loss
            // never wins.
            if (lets > best.lets) {
                best.found = true;
                best.rule = c.rule;
                best.changed = c.changed;
                best.text = c.text;
                best.lets = lets;
            }
        }
    }
    return best;
}

std::string proposalLine(const RuleProposal &p)
{
    return "Proposed change: " + p.text + " (lets " + std::to_string(p.lets) +
           (p.lets == 1 ? " period in)" : " periods in)");
}

Result<void> applyRuleProposal(ScheduleData &d, const RuleProposal &p)
{
    if (!p.found)
        return fail(Error::Code::NotFound, "There is no proposed change.");
    if (p.rule >= 0) {
        // The proposal keeps the rule index it was made with; an index past the current list is
        // refused.
        if (p.rule >= static_cast<int>(d.rules.list.size()))
            return fail(Error::Code::NotFound, "The rule of the proposal is gone.");
        return replaceRule(d, p.rule, p.changed);
    }
    const auto added = addRule(d, p.changed);
    if (!added)
        return std::unexpected(added.error());
    return {};
}

} // namespace quivra
