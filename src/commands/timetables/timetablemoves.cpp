/*
 * Moves, drags and swaps blocks of the master timetable, and suggests cells for the current
 * event's remaining periods. Commands take the block under the current cell with blockAt and check
 * its events with guard. They test placements by lifting blocks with probeErase and putting them
 * back with probeEnter, and weigh hand rules through HandRuleFit. Then they commit through
 * slotSearch, moveCommand or swapCommand, and the current cell follows the block through
 * clickCell. Every probeErase here is matched by a probeEnter, in reverse order, before the
 * function returns, so probing leaves the matrix as it found it. dragOver only reports on a drag;
 * dropBlock carries the drop out.
 */
#include "commands/timetables/timetablemoves.h"

#include "commands/timetables/timetablesupport.h"

#include "commands/commandsupport.h"

#include "commands/textfill.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/lecturestore.h"
#include "engine/notes.h"
#include "engine/placement.h"
#include "engine/recount.h"
#include "engine/textutil.h"
#include "engine/totals.h"
#include "engine/weekstore.h"
#include "optimise/optimiser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <set>

namespace quivra {

using namespace timetables;

// ----- moving and swapping
// ------------------------------------------------------------------------

namespace {

// Whether the block could start anywhere else in the week.
bool otherStartFree(ScheduleData &d, TimetablesSession &s, const MasterBlock &block)
{
    // slotSearch in All mode fills the map with every possible start of the block, and any nonzero
    // entry other than the block's own start means the block could move.
    SlotMap all;
    // slotSearch updates day and bell, so copies keep the block's own position intact.
    int day = block.day, bell = block.bell;
    slotSearch(d, s.matrix(), block.event, day, bell, SlotSearchMode::All, block.length, s.weights,
               nullptr, &all);
    for (int dd = 1; dd <= MaxDays; ++dd)
        for (int b = 1; b <= MaxBells; ++b)
            if (all.first[static_cast<std::size_t>(dd)][static_cast<std::size_t>(b)] != 0 &&
                (dd != block.day || b != block.bell))
                return true;
    return false;
}

} // namespace

TimetableOutcome moveCurrentBlock(ScheduleData &d, TimetablesSession &s, Prompter &p,
                                  SlotSearchMode mode)
{
    if (!s.isOpen())
        return notOpen();
    const MasterBlock block = blockAt(d, s, s.current().day, s.current().bell);
    if (!block)
        return {false, "Select a block to move", TimetablesGoTo::Nowhere};
    AskingDialogue ui(d, p);
    if (!guard(d, ui, block.event))
        return {false, ui.message, TimetablesGoTo::Nowhere};
    // After the search, day and bell hold the slot found; the message and clickCell use them.
    int day = block.day, bell = block.bell;
    WeekMatrix &m = s.matrix();
    const HandRuleFit fit(d, m);
    // The judgement is taken before the move only when hand rules exist, so grown can report just
    // the breaches the move adds.
    const HandRuleFit::Judged before = fit.empty() ? HandRuleFit::Judged{} : fit.judgedNow(m);
    const SlotSearchResult r =
        slotSearch(d, m, block.event, day, bell, mode, block.length, s.weights);
    // No move plus a false result is a refusal; no move plus a true result means no slot was
    // found.
    if (!r.moved) {
        if (!r)
            return {false, refusalText(d, block.event, r.refusal), TimetablesGoTo::Nowhere};
        // The best search may keep the block where it is while other slots are free.
        if (mode == SlotSearchMode::Best && otherStartFree(d, s, block))
            return {false, "No better free slot found for " + quotedCode(d, block.event) + ".",
                    TimetablesGoTo::Nowhere};
        return {false, "No other free slot found for " + quotedCode(d, block.event) + ".",
                TimetablesGoTo::Nowhere};
    }
    // The slot found breaks a hard rule: the move stays only at the user's word.
    if (!fit.empty()) {
        const std::vector<LimitBreach> breaches = HandRuleFit::grown(before, fit.judgedNow(m));
        const std::string what =
            "Moving " + quotedCode(d, block.event) + " to " + slotName(d, day, bell);
        if (!allowRuleBreak(d, p, what, breaches)) {
            // On a refused rule break the move slotSearch made is taken back, so the block stays
            // where it was.
            m.withdraw(d);
            return {false, ruleRefusalText(d, what, breaches), TimetablesGoTo::Nowhere};
        }
    }
    s.clickCell(d, day, bell);
    return {true, quotedCode(d, block.event) + " moved to " + slotName(d, day, bell) + ".",
            TimetablesGoTo::Nowhere};
}

DragProbe dragOver(const ScheduleData &d, TimetablesSession &s, MasterBlock block, int day,
                   int bell)
{
    DragProbe probe;
    WeekMatrix &m = s.matrix();
    // The default probe is not feasible; it is returned for no block, a closed session or an event
    // outside the matrix.
    if (!block || !s.isOpen() || !m.event(block.event))
        return probe;
    // Dropping a block on its own start is always a free drop.
    if (day == block.day && bell == block.bell) {
        probe.feasible = true;
        probe.kind = DropKind::Free;
        return probe;
    }
    // The block is lifted so its own cells don't count as conflicts at an overlapping target, e.g.
    // a two-period block dragged one bell later.
    m.probeErase(block.event, block.day, block.bell, block.length);
    probe.feasible = blockFreeFor(d, m, block.event, day, bell, block.length, &probe.conflicts);
    m.probeEnter(block.event, block.day, block.bell, block.length);
    // With no conflict text recorded, a generic reason is given; otherwise the text gets a
    // "Conflicts:" prefix.
    if (!probe.feasible && probe.conflicts.empty())
        probe.conflicts = "The block does not fit here";
    else if (!probe.feasible)
        probe.conflicts = "Conflicts: " + probe.conflicts;
    if (!probe.feasible)
        return probe;
    const HandRuleFit fit(d, m);
    const RuleBlock from{block.event, block.day, block.bell, block.length};
    const RuleBlock to{block.event, day, bell, block.length};
    // The rule cost compares the block at its old place with the block at the target; the soft
    // part becomes the probe's cost, and rule text is built only when the drop is not free.
    const RuleCost delta = fit.delta(m, {&from, 1}, {&to, 1});
    probe.kind = HandRuleFit::kindOf(delta);
    probe.cost = delta.soft;
    if (probe.kind != DropKind::Free)
        probe.rules = breachText(d, fit.breaches(m, {&from, 1}, {&to, 1}));
    return probe;
}

TimetableOutcome dropBlock(ScheduleData &d, TimetablesSession &s, Prompter &p, MasterBlock block,
                           int day, int bell)
{
    // A missing block, a closed session or a drop on the same start returns an empty outcome with
    // no change and no message.
    if (!block || !s.isOpen())
        return {};
    if (day == block.day && bell == block.bell)
        return {};
    AskingDialogue ui(d, p);
    if (!guard(d, ui, block.event))
        return {false, ui.message, TimetablesGoTo::Nowhere};
    WeekMatrix &m = s.matrix();
    m.probeErase(block.event, block.day, block.bell, block.length);
    // Rule breaches are asked about only when the target is free; otherwise moveCommand decides
    // through the dialogue.
    const bool free = blockFreeFor(d, m, block.event, day, bell, block.length);
    m.probeEnter(block.event, block.day, block.bell, block.length);
    if (free) {
        const RuleBlock from{block.event, block.day, block.bell, block.length};
        const RuleBlock to{block.event, day, bell, block.length};
        const std::vector<LimitBreach> breaches =
            HandRuleFit(d, m).breaches(m, {&from, 1}, {&to, 1});
        const std::string what =
            "Moving " + quotedCode(d, block.event) + " to " + slotName(d, day, bell);
        if (!allowRuleBreak(d, p, what, breaches))
            return {false, ruleRefusalText(d, what, breaches), TimetablesGoTo::Nowhere};
    }
    if (!moveCommand(d, m, block.event, block.day, block.bell, block.length, day, bell, ui))
        return {false, ui.message, TimetablesGoTo::Nowhere};
    s.clickCell(d, day, bell);
    return {true, quotedCode(d, block.event) + " moved to " + slotName(d, day, bell) + ".",
            TimetablesGoTo::Nowhere};
}

std::vector<MasterBlock> swapPartners(const ScheduleData &d, TimetablesSession &s,
                                      MasterBlock block)
{
    std::vector<MasterBlock> partners;
    WeekMatrix &m = s.matrix();
    const int row = s.masterRow();
    // With no master row there is no master timetable, and no partner is offered.
    if (!block || row == 0 || !m.event(block.event))
        return partners;
    // Each day is walked bell by bell; a block found there is skipped whole, e.g. one at bell 2 of
    // length 3 resumes the walk at bell 5, so each block is tested once.
    for (int day = 1; day <= calendarDays(d); ++day) {
        int bell = 1;
        while (bell <= calendarBells(d)) {
            const MasterBlock other = blockAt(d, s, day, bell);
            if (!other) {
                ++bell;
                continue;
            }
            bell = other.bell + other.length;
            // A partner must be another event, of the same length, with an entry in the matrix.
            if (other.event == block.event || other.length != block.length || !m.event(other.event))
                continue;
            // Both blocks are lifted so each can take cells the other frees; the swap fits only if
            // each fits the other's place.
            m.probeErase(block.event, block.day, block.bell, block.length);
            m.probeErase(other.event, other.day, other.bell, other.length);
            const bool fits =
                blockFreeFor(d, m, block.event, other.day, other.bell, block.length) &&
                blockFreeFor(d, m, other.event, block.day, block.bell, block.length);
            m.probeEnter(other.event, other.day, other.bell, other.length);
            m.probeEnter(block.event, block.day, block.bell, block.length);
            if (fits)
                partners.push_back(other);
        }
    }
    return partners;
}

std::vector<ScoredSwap> scoredSwapPartners(const ScheduleData &d, TimetablesSession &s,
                                           MasterBlock block)
{
    std::vector<ScoredSwap> scored;
    WeekMatrix &m = s.matrix();
    // The gaps are counted before the swap. Each partner is then swapped in by probing, its gaps
    // counted, and the probes undone in reverse order.
    const int base = gapCount(m, s.weights, false).total;
    for (const MasterBlock &p : swapPartners(d, s, block)) {
        m.probeErase(block.event, block.day, block.bell, block.length);
        m.probeErase(p.event, p.day, p.bell, p.length);
        m.probeEnter(block.event, p.day, p.bell, block.length);
        m.probeEnter(p.event, block.day, block.bell, p.length);
        const int after = gapCount(m, s.weights, false).total;
        m.probeErase(p.event, block.day, block.bell, p.length);
        m.probeErase(block.event, p.day, p.bell, block.length);
        m.probeEnter(p.event, p.day, p.bell, p.length);
        m.probeEnter(block.event, block.day, block.bell, block.length);
        // The score is 100 plus the gaps saved, clamped to 1..255; e.g. 12 gaps before and 9 after
        // give 103.
        scored.push_back({p, std::clamp(100 + base - after, 1, 255)});
    }
    return scored;
}

TimetableOutcome swapCurrentBlock(ScheduleData &d, TimetablesSession &s, Prompter &p)
{
    if (!s.isOpen())
        return notOpen();
    const MasterBlock block = blockAt(d, s, s.current().day, s.current().bell);
    if (!block)
        return {false, "Select a block to swap", TimetablesGoTo::Nowhere};
    std::vector<ScoredSwap> partners = scoredSwapPartners(d, s, block);
    if (partners.empty())
        return {false,
                "No block of the same length can be swapped with " + quotedCode(d, block.event) +
                    ".",
                TimetablesGoTo::Nowhere};
    // Partners are sorted best first; the stable sort keeps ties in day and bell order.
    std::stable_sort(partners.begin(), partners.end(),
                     [](const ScoredSwap &a, const ScoredSwap &b) { return a.score > b.score; });
    std::vector<std::string> lines;
    WeekMatrix &m = s.matrix();
    const HandRuleFit fit(d, m);
    const auto swapBlocks = [&](const MasterBlock &other) {
        return std::array{RuleBlock{block.event, block.day, block.bell, block.length},
                          RuleBlock{other.event, other.day, other.bell, other.length}};
    };
    const auto swappedBlocks = [&](const MasterBlock &other) {
        return std::array{RuleBlock{block.event, other.day, other.bell, block.length},
                          RuleBlock{other.event, block.day, block.bell, other.length}};
    };
    for (const ScoredSwap &other : partners) {
        // Subtracting the 100 gives the gaps saved, shown as e.g. "[+3]"; the clamp keeps the
        // shown value between -99 and +155.
        const int saved = other.score - 100;
        const RuleCost delta =
            fit.delta(m, swapBlocks(other.partner), swappedBlocks(other.partner));
        lines.push_back(formatCode(d, other.partner.event, ShowCodeAndName) + " at " +
                        slotName(d, other.partner.day, other.partner.bell) + " [" +
                        (saved >= 0 ? "+" : "") + std::to_string(saved) + "]" +
                        (delta.hard > 0 ? " - breaks a hard rule" : ""));
    }
    const std::string title =
        fillIn("You can swap block{}{} at \"{}\"{}with the blocks below:{}[-x/+x : "
               "increase/decrease gaps]",
               "\n", quotedCode(d, block.event), slotName(d, block.day, block.bell), "\n", "\n");
    const int chosen = p.selectLine("Swap event block", title, lines, 1);
    if (chosen == 0)
        return {};
    // The choice is a 1-based index into the sorted partners, which line up one to one with the
    // lines listed.
    const MasterBlock &other = partners[static_cast<std::size_t>(chosen - 1)].partner;
    AskingDialogue ui(d, p);
    // Both events are guarded, since the swap moves both.
    if (!guard(d, ui, block.event) || !guard(d, ui, other.event))
        return {false, ui.message, TimetablesGoTo::Nowhere};
    const std::vector<LimitBreach> breaches =
        fit.breaches(m, swapBlocks(other), swappedBlocks(other));
    const std::string what =
        "Swapping " + quotedCode(d, block.event) + " with " + quotedCode(d, other.event);
    if (!allowRuleBreak(d, p, what, breaches))
        return {false, ruleRefusalText(d, what, breaches), TimetablesGoTo::Nowhere};
    if (!swapCommand(d, m, block.event, block.day, block.bell, other.event, other.day, other.bell,
                     block.length, ui))
        return {false, ui.message, TimetablesGoTo::Nowhere};
    // The current cell follows the chosen block to the partner's former place.
    s.clickCell(d, other.day, other.bell);
    return {true, quotedCode(d, block.event) + " swapped with " + quotedCode(d, other.event) + ".",
            TimetablesGoTo::Nowhere};
}

std::vector<SlotPos> suggestCells(const ScheduleData &d, TimetablesSession &s)
{
    // The session's suggestion is cleared and refilled, and a copy of it is returned.
    s.suggestion.clear();
    const CodeId e = s.event();
    const MatrixEvent *ev = s.isOpen() ? s.matrix().event(e) : nullptr;
    const int days = calendarDays(d), bells = calendarBells(d);
    if (!ev || days == 0)
        return {};
    const FreeCells f = s.scoresOf(d, e);
    // The number wanted is the event's periods not yet placed; if it is zero or less, nothing is
    // suggested.
    const int wanted = ev->allowed - ev->placed;
    // A cell where a period breaks a hard rule is not suggested.
    const HandRuleFit fit(d, s.matrix());
    const auto keepsRules = [&](int day, int bell) {
        const RuleBlock to{e, day, bell, 1};
        return fit.empty() || fit.delta(s.matrix(), {}, {&to, 1}).hard <= 0;
    };
    // Each round greedily picks the best cell not yet suggested; the rounds stop early when no
    // cell is left.
    for (int n = 0; n < wanted; ++n) {
        SlotPos best{};
        int bestValue = -1;
        // Days from the one after the event's own, round the week: each day once.
        for (int k = 1; k <= days; ++k) {
            // The start day rotates with the event id; e.g. id 7 over 5 days tries days 4, 5, 1,
            // 2, 3. A strict greater-than keeps the first cell found on equal values.
            const int day = static_cast<int>((e + k) % days) + 1;
            for (int bell = 1; bell <= bells; ++bell) {
                // A cell is skipped if its score is zero, it is already suggested, or a period
                // there breaks a hard rule.
                if (scoreAt(f, day, bell) == 0 ||
                    std::find(s.suggestion.begin(), s.suggestion.end(), SlotPos{day, bell}) !=
                        s.suggestion.end() ||
                    !keepsRules(day, bell))
                    continue;
                // The bell term favours earlier bells; with 8 bells, score 3 gives 9 at bell 2 and
                // 5 at bell 6.
                const int value = scoreAt(f, day, bell) + bells - bell;
                if (value > bestValue) {
                    bestValue = value;
                    best = {day, bell};
                }
            }
        }
        if (bestValue < 0)
            break;
        s.suggestion.push_back(best);
    }
    return s.suggestion;
}

} // namespace quivra
