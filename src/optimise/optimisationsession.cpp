/*
 * Runs the tools of the optimisation dialog and keeps what the dialog shows while they run.
 * chooseTool rebuilds the lists, learns block patterns and picks events; validateLimits copies the
 * session's limits into the data's optimiseRange and decides whether Start is allowed. start
 * refuses without a tool, during a run or with invalid limits, then dispatches to the initial
 * solution (optionally followed by completion), copy or removal, or the optimiser. RunProgress
 * forwards that tool's progress and maps the session's Stop onto it. noteStatus turns each
 * optimiser status into the status, change, rules and statistics lines and the gap graph, all of
 * which start clears before a run.
 */
#include "optimise/optimisationsession.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/gaps.h"
#include "engine/lectures.h"
#include "engine/lecturestore.h"
#include "engine/totals.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <optional>

namespace quivra {

namespace {

// Shown as the limits label whenever initialLimitsProblem reports a problem, and returned as the
// refusal line of start.
constexpr const char *LimitsWarning = "Please check the time and block length limits!";

// The result line of a run that dropped room choices made by hand.
std::string manualRoomsRemovedLine(int n)
{
    // Shared by the initial solution, the completion and the optimiser so each reports dropped
    // manual rooms the same way.
    return std::to_string(n) + " manual room assignments were removed.";
}

// Formats one double with a printf format into a 64-byte buffer, which snprintf truncates if
// longer; for example "%6.1f%%" with -20.0 gives " -20.0%".
std::string printed(const char *format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string clockText(double seconds)
{
    // Negative times count as zero and fractions are cut off; 3725.9 seconds becomes 3725, printed
    // as "01:02:05". Hours are not wrapped at 24.
    const long total = static_cast<long>(std::max(seconds, 0.0));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                  total % 60);
    return buffer;
}

// The gaps as the dialog shows them: each weighed category counted once (the display mask),
// however heavily the run weighs it. A category's sum carries its weight on every gap.
int shownGaps(const std::array<int, MaxCategories + 1> &byCategory,
              const GapCategoryWeights &weights)
{
    // Integer division removes the weight again: a category weighed 3 with a sum of 12 shows 4
    // gaps. Categories with weight 0 are left out, and slot 0, the all-category total, is never
    // read.
    int n = 0;
    for (int k = 1; k <= MaxCategories; ++k)
        if (const int w = weights[static_cast<std::size_t>(k)]; w > 0)
            n += byCategory[static_cast<std::size_t>(k)] / w;
    return n;
}

// Whether the selected slot block table keeps blocks out of a slot of the time range.
bool blocksInRange(const InitialSettings &s)
{
    // Only tables 1..15 exist as bits of the 16-bit word, so 0 or anything else means no table and
    // nothing is blocked.
    const int k = s.blockSlotsNum;
    if (k < 1 || k > 15)
        return false;
    // Bells and days are clamped to 1..MaxBells and 1..MaxDays so the range cannot index outside
    // the mask array. With table 2 selected, a word of 0b100 at any slot of the range gives (4 >>
    // 2) & 1 = 1 and so true.
    for (int bell = std::max<int>(s.range.startBell, 1);
         bell <= std::min<int>(s.range.endBell, MaxBells); ++bell)
        for (int day = std::max<int>(s.range.startDay, 1);
             day <= std::min<int>(s.range.endDay, MaxDays); ++day)
            if ((s.slotBlocks[static_cast<std::size_t>(bell)][static_cast<std::size_t>(day)] >> k) &
                1u)
                return true;
    return false;
}

} // namespace

TimetableStats timetableStatsOfWeeks(const ScheduleData &d, int first, int last, bool bookings)
{
    TimetableStats stats;
    // An empty week span yields all-zero statistics.
    if (first > last)
        return stats;
    // One pass over the store for every resource, not one per resource.
    const LectureIndex index(d);
    const std::vector<std::vector<CodeId>> events = eventsByResource(d);
    for (int c = 1; c <= d.codeCount; ++c) {
        const CodeRecord &r = d.codes[c];
        // Events and resources marked with NoTimetableBit have no timetable of their own to
        // measure; rooms are skipped just after.
        if (r.isEvent() || (r.flags & NoTimetableBit))
            continue;
        const int k = categoryOf(d, static_cast<CodeId>(c));
        if (k == d.roomsCategory)
            continue;
        for (int w = first; w <= last; ++w) {
            // Each week is measured on its own (w to w), so a resource counts once per week in
            // which it has periods; empty weeks add nothing.
            const DayMeasures m =
                dayMeasures(d, c, w, w, bookings, index, events[static_cast<std::size_t>(c)]);
            if (m.occupied == 0)
                continue;
            // Slot 0 collects the totals over all categories and slot k the resource's own
            // category, so every measured week lands in both.
            for (const int slot : {0, k}) {
                TimetableStats::Category &sum = stats.byCategory[static_cast<std::size_t>(slot)];
                ++sum.resourceWeeks;
                sum.occupied += m.occupied;
                sum.gaps += m.gaps;
                sum.spread += m.longestSpan - m.shortestSpan;
                // Idle bells are the width of the day window minus the longest span: first bell 2,
                // last bell 7 and a longest span of 4 give 6 - 4 = 2.
                sum.idle += (m.latestLast - m.earliestFirst + 1) - m.longestSpan;
            }
        }
    }
    return stats;
}

void GapGraph::start(int k, int value)
{
    auto &s = series[static_cast<std::size_t>(k)];
    // Restarts the series with its start value as the only point; the scale only grows, so it
    // stays the largest start value seen in this graph.
    s.assign(1, value);
    scale = std::max(scale, value);
}

namespace {

void addPoint(std::vector<int> &s, int value)
{
    if (s.empty())
        s.push_back(value); // no start value yet: the first point stands for it
    // Once the series holds MaxPoints points after its start, the third entry goes before each new
    // one, so the length stays at MaxPoints + 1 while index 0 (start) and index 1 (first cycle)
    // stay in place.
    if (static_cast<int>(s.size()) - 1 >= GapGraph::MaxPoints)
        s.erase(s.begin() + 2); // keep the start and the first cycle in view
    s.push_back(value);
}

int graphValue(std::int64_t v)
{
    // Costs are 64-bit; clamping to 0..INT_MAX keeps a negative or huge cost from wrapping when
    // stored in the graph.
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT_MAX));
}

} // namespace

void GapGraph::add(int k, int value)
{
    addPoint(series[static_cast<std::size_t>(k)], value);
}

void GapGraph::startKind(int kind, int value)
{
    kinds[static_cast<std::size_t>(kind)].assign(1, value);
}

void GapGraph::addKind(int kind, int value)
{
    addPoint(kinds[static_cast<std::size_t>(kind)], value);
}

void GapGraph::addHard(int value)
{
    addPoint(hard, value);
}

// Forwards a run's progress to the caller's, keeps the line beside the progress bar, and ends
// the run at the session's Stop as well as at the caller's stop request.
class OptimisationSession::RunProgress final : public Progress
{
public:
    RunProgress(OptimisationSession &session, Progress &outer) : m_session(session), m_outer(outer)
    {}

protected:
    void onBegin(std::string_view text, int maximum) override { m_outer.begin(text, maximum); }
    void onStep(int position) override { m_outer.step(position); }
    void onStatus(std::string_view text) override
    {
        // The latest status text is also kept as the session's progress line beside the bar.
        m_session.m_progressLine = text;
        m_outer.status(text);
    }
    void onEnd() override { m_outer.end(); }
    void onPoll() override
    {
        // A stop request from the caller is made sticky in m_stop, and a set m_stop requests a
        // stop of this run on every poll, so the run ends at whichever stop comes first.
        if (m_outer.stopRequested())
            m_session.m_stop = true;
        if (m_session.m_stop)
            requestStop();
    }

private:
    OptimisationSession &m_session;
    Progress &m_outer;
};

// The optimiser's status: the statistics lines and the graph of gaps.
void OptimisationSession::noteStatus(const OptimiseStatus &s)
{
    GapGraph &g = m_graph;
    // Only the categories the run weighs get a series; the others' gaps are not counted.
    const auto weighed = [&s](int k) { return s.weights[static_cast<std::size_t>(k)] > 0; };
    const int shownInitial = shownGaps(s.categoryInitial, s.weights);
    // Cleared by start, so the initial line is fixed by the first status of a run and later
    // statuses do not change it.
    if (m_initialLine.empty())
        m_initialLine = " Initially: " + std::to_string(shownInitial);
    // The graph is started from the first status of the run; series 0 takes the weighted total
    // gapsInitial, whereas the text lines use shownGaps.
    if (g.series[0].empty()) {
        g.start(0, s.gapsInitial);
        for (int k = 1; k <= MaxCategories; ++k)
            if (weighed(k))
                g.start(k, s.categoryInitial[static_cast<std::size_t>(k)]);
    }
    const int changes = s.swaps + s.moves;
    // Tiny elapsed times give 0 rather than a huge rate; 120 changes after 30 seconds give 240.00
    // changes per minute.
    const double perMinute = s.seconds > 1e-5 ? changes / (s.seconds / 60.0) : 0.0;
    m_statusLine = " Time: " + clockText(s.seconds) + ", changes: " + std::to_string(s.swaps) +
                   "+" + std::to_string(s.moves) + "=" + std::to_string(changes) + ", " +
                   printed("changes/min:%8.2f", perMinute) + ", round: " + std::to_string(s.round) +
                   "." + std::to_string(s.week);
    // Only a week's report knows the rows of its matrix; the cycle's report leaves the line.
    if (s.latest != 0 && s.rows > 0)
        m_progressLine = " " + std::to_string(s.changedTimetables) + " out of " +
                         std::to_string(s.rows) + " timetables changed (latest \"" +
                         formatCode(m_d, s.latest, ShowCode) + "\")";
    // Only the report at the end of a cycle adds a point to the graph and refreshes the change,
    // rules and statistics lines.
    if (s.point == OptimiseStatus::Point::Cycle) {
        g.add(0, s.gapsNow);
        for (int k = 1; k <= MaxCategories; ++k)
            if (weighed(k))
                g.add(k, s.categoryNow[static_cast<std::size_t>(k)]);
        const int shownNow = shownGaps(s.categoryNow, s.weights);
        std::string line = " Now: " + std::to_string(shownNow) +
                           " Change: " + std::to_string(shownNow - shownInitial);
        // The percentage needs a non-zero start: 50 gaps falling to 40 give Change -10 and
        // "-20.0%".
        if (shownInitial > 0)
            line += " Change(%):" +
                    printed("%6.1f%%", (shownNow - shownInitial) * 100.0 / shownInitial);
        m_changeLine = line;
        noteRules(s);
        // The lists follow the cycles, but counting them takes at most a fifth of the run.
        if (m_statsFirst > 0 && (m_statsAt < 0 || s.seconds - m_statsAt >= 4 * m_statsCost)) {
            const auto began = std::chrono::steady_clock::now();
            m_statsNow = timetableStatsOfWeeks(m_d, m_statsFirst, m_statsLast, m_statsBookings);
            m_statsCost =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            m_statsAt = s.seconds;
        }
    }
}

void OptimisationSession::noteRules(const OptimiseStatus &s)
{
    // A run with no rule costs at all and no earlier rules line shows nothing. Once the line
    // exists it keeps being updated, even when the costs fall to zero.
    const bool any = s.rulesInitial != RuleCost{} || s.rulesNow != RuleCost{} ||
                     s.kindsNow != RuleKindCosts{} || s.kindsInitial != RuleKindCosts{};
    if (!any && m_rulesLine.empty())
        return;
    GapGraph &g = m_graph;
    for (int k = 0; k < RuleKindCount; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        // A kind's series starts only once that kind has a soft cost at the start or now; from
        // then on it gets a point every cycle, zero included.
        if (g.kinds[kk].empty() && s.kindsInitial.soft[kk] == 0 && s.kindsNow.soft[kk] == 0)
            continue;
        if (g.kinds[kk].empty())
            g.startKind(k, graphValue(s.kindsInitial.soft[kk]));
        g.addKind(k, graphValue(s.kindsNow.soft[kk]));
    }
    // The hard series follows the same pattern: it starts with the first broken hard rule and then
    // follows every cycle.
    if (!g.hard.empty() || s.rulesNow.hard > 0) {
        if (g.hard.empty())
            g.hard.assign(1, graphValue(s.rulesInitial.hard));
        g.addHard(graphValue(s.rulesNow.hard));
    }
    std::string line = " Rules: soft " + std::to_string(s.rulesNow.soft) + " (start " +
                       std::to_string(s.rulesInitial.soft) + "), hard " +
                       std::to_string(s.rulesNow.hard);
    if (const std::string kinds = ruleKindCostText(s.kindsNow, false); !kinds.empty())
        line += "; " + kinds;
    if (const std::string kinds = ruleKindCostText(s.kindsNow, true); !kinds.empty())
        line += "; broken: " + kinds;
    m_rulesLine = line;
}

OptimisationSession::OptimisationSession(ScheduleData &d, OptimisationSessionSettings &settings,
                                         ToolDialogue &ui)
    : m_d(d), m_settings(settings), m_ui(ui)
{
    // Begins with the weeks 1 to the last used week, clamped to the calendar by setWeeks.
    setWeeks(1, usedWeeks(d));
}

std::string OptimisationSession::caption() const
{
    return m_tool == Tool::None ? std::string("Optimise timetables") : toolName(m_tool);
}

ToolTotals OptimisationSession::totals()
{
    // A week matrix has one row per resource with a timetable.
    return toolTotals(m_d, m_d.counters.timetabledResources);
}

bool OptimisationSession::chooseTool(Tool t)
{
    // The lists and the patterns are renewed from the current timetables on every choice, before
    // the refusal check, so the initial solution reads patterns of the data as they stand.
    rebuildLists(m_d);
    learnPatterns(m_d, m_settings.patterns);
    const std::string refusal = toolRefusal(m_d, t);
    if (!refusal.empty()) {
        m_ui.inform(refusal);
        // On refusal the session falls back to no tool, so start refuses until a tool is chosen.
        m_tool = Tool::None;
        m_helpContext = toolHelpContext(Tool::None);
        m_startAllowed = false;
        return false;
    }
    m_tool = t;
    m_helpContext = toolHelpContext(t);
    pickEvents();
    return true;
}

PickOutcome OptimisationSession::pickEvents()
{
    // Each tool remembers its own earlier choice. A cancelled pick keeps that choice, and the
    // limits are checked again either way.
    auto &earlier = m_picked[static_cast<std::size_t>(m_tool)];
    const PickOutcome out = pickEventsForTool(m_d, m_tool, m_ui, earlier ? &*earlier : nullptr);
    if (!out.cancelled)
        earlier = out.chosen;
    validateLimits();
    return out;
}

bool OptimisationSession::validateLimits()
{
    InitialSettings &s = m_settings.initial;
    // The weeks always come from the data's optimiseRange, which setWeeks keeps. On a problem,
    // optimiseRange is not touched and Start stays off.
    s.range.startWeek = m_d.optimiseRange.startWeek;
    s.range.endWeek = m_d.optimiseRange.endWeek;
    if (!initialLimitsProblem(s).empty()) {
        m_limitsLabel = LimitsWarning;
        m_startAllowed = false;
        return false;
    }
    s.maxRepeats = clampedRepeats(s);
    TimeRange &o = m_d.optimiseRange;
    o.startDay = s.range.startDay;
    o.endDay = s.range.endDay;
    o.startBell = s.range.startBell;
    o.endBell = s.range.endBell;
    // The data's range stores the longest and shortest block in a and b; negative settings are
    // stored as 0.
    o.a = static_cast<std::uint16_t>(std::max(s.maxSeq, 0));
    o.b = static_cast<std::uint16_t>(std::max(s.minSeq, 0));
    m_limitsLabel = formatDayBell(m_d, s.range.startDay, s.range.startBell, 1) + " - " +
                    formatDayBell(m_d, s.range.endDay, s.range.endBell, 1);
    // Valid limits alone do not enable Start; a tool must also be chosen.
    m_startAllowed = m_tool != Tool::None;
    return true;
}

void OptimisationSession::setWeeks(int from, int to)
{
    const int last = calendarWeeks(m_d);
    // Both ends are clamped to the calendar and the end never falls below the start: from 5 to 3
    // becomes weeks 5..5.
    from = std::clamp(from, 1, last);
    to = std::clamp(to, 1, last);
    m_d.optimiseRange.startWeek = static_cast<std::uint8_t>(from);
    m_d.optimiseRange.endWeek = static_cast<std::uint8_t>(std::max(from, to));
    m_settings.initial.range.startWeek = m_d.optimiseRange.startWeek;
    m_settings.initial.range.endWeek = m_d.optimiseRange.endWeek;
}

void OptimisationSession::selectAllSlots()
{
    // Opens the range to every day and bell of the calendar, then validates so optimiseRange and
    // the label follow.
    TimeRange &r = m_settings.initial.range;
    r.startDay = 1;
    r.endDay = static_cast<std::uint8_t>(calendarDays(m_d));
    r.startBell = 1;
    r.endBell = static_cast<std::uint8_t>(calendarBells(m_d));
    validateLimits();
}

// The completion after the initial solution: the same events, range, block length and seed.
void OptimisationSession::complete(const InitialSettings &s, const PlacedCells *placedBefore,
                                   Progress &progress, SessionRun &run)
{
    // The counters are recounted first, so scheduledTotal includes what the initial solution just
    // placed; with nothing left the completion does not run.
    quivra::totals(m_d, 1, m_d.codeCount);
    if (m_d.counters.scheduledTotal >= m_d.counters.allocatedTotal)
        return;
    CompletionSettings c;
    // At least one period per day is allowed, even when maxSeq is 0 or negative.
    c.maxPerDay = std::max(s.maxSeq, 1);
    c.includeLocked = s.includeLocked;
    c.seed = s.seed;
    c.range = s.range;
    // The completion handles only the marked events the initial solution worked on.
    c.markedOnly = true;
    c.movePlaced = m_settings.movePlaced;
    c.placedBefore = placedBefore;
    run.completion = completeTimetables(m_d, c, progress);
    run.stopped = run.completion.stopped;
    const CompletionResult &r = run.completion;
    // A completion that did nothing and said nothing adds no lines.
    if (r.placed == 0 && r.moved == 0 && r.unplaced.empty() && r.message.empty())
        return;
    run.lines.push_back("Completion: " + std::to_string(run.completion.placed) +
                        " periods placed, " + std::to_string(run.completion.moved) +
                        " events moved.");
    std::string report = completionReport(m_d, run.completion);
    for (std::size_t at = 0; at < report.size();) {
        const std::size_t end = report.find('\n', at);
        run.lines.push_back(report.substr(at, end - at));
        at = end + 1;
    }
    if (!run.completion.message.empty())
        run.lines.push_back(run.completion.message);
    if (r.manualRoomsRemoved > 0)
        run.lines.push_back(manualRoomsRemovedLine(r.manualRoomsRemoved));
    // A rule change is proposed only for periods left over by a completion that ran to its end.
    if (!r.unplaced.empty() && !r.stopped) {
        run.proposal = proposeRuleChange(m_d, r.unplaced, s.seed);
        if (run.proposal.found)
            run.lines.push_back(proposalLine(run.proposal));
    }
}

SessionRun OptimisationSession::start()
{
    // Without a caller to watch, progress goes to a sink that never asks for a stop.
    NullProgress none;
    return start(none);
}

SessionRun OptimisationSession::start(Progress &progress, const OptimiseObserver &observer)
{
    SessionRun run;
    run.tool = m_tool;
    // A second start during a run is refused, as are invalid limits. The line is empty when no
    // tool is chosen and otherwise the limits label, which validateLimits has just set to the
    // warning.
    if (m_tool == Tool::None || m_running || !validateLimits()) {
        run.refused = true;
        run.lines.emplace_back(m_tool == Tool::None ? "" : m_limitsLabel);
        return run;
    }
    // Every line, graph and statistics field of the previous run is cleared so the dialog shows
    // only this run.
    m_running = true;
    m_stop = false;
    m_graph = GapGraph{};
    m_progressLine.clear();
    m_statusLine.clear();
    m_changeLine.clear();
    m_initialLine.clear();
    m_rulesLine.clear();
    m_statsBefore = m_statsNow = TimetableStats{};
    m_statsFirst = m_statsLast = 0;
    totals();
    RunProgress rp(*this, progress);

    switch (m_tool) {
    case Tool::InitialSolution: {
        // A copy, so includeLocked and honourRules set for this run do not change the stored
        // settings.
        InitialSettings s = m_settings.initial;
        s.includeLocked = m_settings.includeLocked;
        // The completion follows neither an imitation nor exam scheduling, nor the slot blocks
        // of the selected table: it would place periods where the blocks keep them out.
        const bool blocks = blocksInRange(s);
        const bool completing = m_settings.complete && !s.exam.on && s.imitationTarget == 0 &&
                                !s.imitateMultiple && !blocks;
        // What stands before the run stays where it is unless placed periods may move.
        std::optional<PlacedCells> placedBefore;
        // The snapshot is taken before the initial solution runs, so what it places is not in
        // placedBefore and the completion may move it, while periods placed earlier stay put.
        if (completing && !m_settings.movePlaced)
            placedBefore = PlacedCells::of(m_d);
        // The hard rules hold for the run with the completion; the initial solution alone
        // places as it always has.
        s.honourRules = completing;
        run.initial = runInitialSolution(m_d, s, m_settings.patterns, rp);
        run.refused = run.initial.refused;
        run.stopped = run.initial.stopped;
        run.changed = run.initial.changed;
        if (run.initial.refused) {
            run.lines.push_back(run.initial.message);
        } else {
            run.lines =
                resultLines(m_d, run.changed, static_cast<int>(run.initial.storeRefused.size()));
            // The run's message is added only when the store refused events or the conflict count
            // rose.
            if (run.initial.storeFailed || run.initial.conflictsAfter > run.initial.conflictsBefore)
                run.lines.push_back(run.initial.message);
            if (run.initial.manualRoomsRemoved > 0)
                run.lines.push_back(manualRoomsRemovedLine(run.initial.manualRoomsRemoved));
        }
        // The completion follows only an initial solution that was neither refused nor stopped.
        if (!run.refused && !run.stopped && completing)
            complete(s, placedBefore ? &*placedBefore : nullptr, rp, run);
        quivra::totals(m_d, 1, m_d.codeCount);
        // When the slot blocks kept the completion from running and periods are still unplaced,
        // the lines say why they were not completed.
        if (!run.refused && !run.stopped && m_settings.complete && blocks &&
            m_d.counters.scheduledTotal < m_d.counters.allocatedTotal)
            run.lines.push_back("The timetables were not completed: slot block table " +
                                std::to_string(s.blockSlotsNum) +
                                " keeps blocks out of slots of the time range.");
        break;
    }
    case Tool::CopyAcrossWeeks:
    case Tool::RemovePeriods: {
        // Removed periods cannot be had back: the count is shown and No is the default.
        if (m_tool == Tool::RemovePeriods) {
            // The removal is counted before asking. Declining ends the tool as stopped, with an
            // empty list of changed events.
            const RemovalCount n =
                countRemoval(m_d, m_settings.initial.range, m_settings.includeLocked);
            if (n.periods > 0 && !m_ui.confirmDestructive(removalQuestion(n))) {
                run.stopped = true;
                run.lines = resultLines(m_d, {}, 0);
                break;
            }
        }
        run.other =
            m_tool == Tool::CopyAcrossWeeks
                ? copyAcrossWeeks(m_d, m_settings.includeLocked, m_ui, rp)
                : removePeriods(m_d, m_settings.initial.range, m_settings.includeLocked, rp);
        run.stopped = run.other.stopped;
        run.changed = run.other.changed;
        run.lines = resultLines(m_d, run.changed, run.other.storeRefusals);
        break;
    }
    case Tool::Optimise: {
        OptimiseSettings s = m_settings.optimiser;
        s.includeLocked = m_settings.includeLocked;
        s.bookings = m_settings.bookings;
        s.minSeq = m_settings.initial.minSeq;
        s.maxSeq = m_settings.initial.maxSeq;
        s.mode = m_settings.initial.mode & (ModeOneBlockPerDay | ModeBalancedDays);
        s.seed = m_settings.initial.seed;
        s.movePlaced = m_settings.movePlaced;
        s.firstWeek = m_d.optimiseRange.startWeek;
        s.lastWeek = m_d.optimiseRange.endWeek;
        s.events.clear();
        // The LinkMarks bits of every code are saved before the optimiser runs and ORed back
        // afterwards, so every mark set before is present again after the run.
        std::vector<std::uint16_t> marks(static_cast<std::size_t>(m_d.codeCount) + 1);
        for (int c = 1; c <= m_d.codeCount; ++c) {
            marks[static_cast<std::size_t>(c)] = m_d.codes[c].flags & LinkMarksMask;
            // Only marked events (bit 0) that already have scheduled periods are handed to the
            // optimiser.
            if (m_d.codes[c].isEvent() && (m_d.codes[c].flags & 1) && m_d.codes[c].scheduled > 0)
                s.events.push_back(static_cast<CodeId>(c));
        }
        // An empty list would mean every event to the optimiser; no choice means no change.
        if (s.events.empty()) {
            run.lines = resultLines(m_d, {}, 0);
            break;
        }
        m_statusLine = " Please wait ...";
        // The statistics lists start from the timetables as they stand.
        m_statsFirst =
            std::max(1, s.firstWeek != 0 ? s.firstWeek : int{m_d.optimiseRange.startWeek});
        m_statsLast =
            std::min(usedWeeks(m_d), s.lastWeek != 0 ? s.lastWeek : int{m_d.optimiseRange.endWeek});
        m_statsBookings = s.bookings;
        m_statsBefore = timetableStatsOfWeeks(m_d, m_statsFirst, m_statsLast, m_statsBookings);
        m_statsNow = m_statsBefore;
        // -1 makes the first cycle recount the statistics at once.
        m_statsAt = -1;
        // Both cores: a second run with the next seed on a copy, the better end kept.
        run.optimised = optimiseSideBySide(m_d, s, rp, [this, &observer](const OptimiseStatus &st) {
            noteStatus(st);
            if (observer)
                observer(st);
        });
        // The guard on marks.size() keeps the loop inside the saved marks should codeCount grow
        // during the run.
        for (int c = 1; c <= m_d.codeCount && c < static_cast<int>(marks.size()); ++c)
            m_d.codes[c].flags |= marks[static_cast<std::size_t>(c)];
        run.refused = run.optimised.refused();
        run.stopped = run.optimised.end == OptimiseEnd::Stopped;
        // Turns off the recounts in noteStatus; the final statistics come from the result instead.
        m_statsFirst = 0;
        if (!run.refused) {
            m_statsBefore = run.optimised.statsBefore;
            m_statsNow = run.optimised.statsAfter;
        }
        if (!run.optimised.message.empty())
            run.lines.push_back(run.optimised.message);
        if (run.stopped)
            run.lines.emplace_back(" Optimisation stopped.");
        if (run.optimised.manualRoomsRemoved > 0)
            run.lines.push_back(manualRoomsRemovedLine(run.optimised.manualRoomsRemoved));
        noteChangedTimetables(run);
        // Stop shows what the run changed; a run that ends by itself says why instead.
        if (run.stopped && !run.changedTimetables.empty())
            m_ui.showList("Changed timetables", run.changedTimetables);
        // The rule summary is added only when some rule had a cost before or after the run.
        if (const RuleCost before = run.optimised.rulesBefore.total(),
            after = run.optimised.rulesAfter.total();
            before != RuleCost{} || after != RuleCost{}) {
            std::string line = " Soft rule cost: " + std::to_string(before.soft) + " -> " +
                               std::to_string(after.soft) +
                               ", hard rules broken: " + std::to_string(after.hard);
            if (const std::string kinds = ruleKindCostText(run.optimised.rulesAfter, true);
                !kinds.empty())
                line += " (" + kinds + ")";
            run.lines.push_back(line);
        }
        // The run's own stop rules, and a store without room, end it with an information box;
        // Stop ends it quietly.
        if (run.optimised.interrupted || run.optimised.end == OptimiseEnd::StoreFailed)
            m_ui.inform(run.optimised.message);
        break;
    }
    case Tool::None:
        break;
    }
    // Cleared only here; the early refusal returns before m_running was set.
    m_running = false;
    return run;
}

// The count beside the progress bar and the list of the timetables the run changed. The run
// may end in a search that reports no rows, so the count is taken from its result.
void OptimisationSession::noteChangedTimetables(SessionRun &run)
{
    const OptimiseResult &r = run.optimised;
    // rows is at least the changed count, so the line never reads more changed than there are: 3
    // changed with 0 counted gives "3 out of 3".
    const int rows = std::max(m_d.counters.timetabledResources, r.changedTimetables);
    m_progressLine = " " + std::to_string(r.changedTimetables) + " out of " + std::to_string(rows) +
                     " timetables changed";
    // Without improved resources only the progress line is updated and the list stays empty.
    if (r.improvedResources.empty())
        return;
    run.changedTimetables.push_back("Timetables (" + std::to_string(r.changedTimetables) +
                                    " out of " + std::to_string(rows) +
                                    ") changed during optimisation");
    int n = 0;
    // Entries are numbered from 1 in the order of improvedResources, each with its number of
    // changes.
    for (const auto &[code, calls] : r.improvedResources)
        run.changedTimetables.push_back(std::to_string(++n) + ": " +
                                        formatCode(m_d, code, ShowCodeAndName) + " (" +
                                        std::to_string(calls) + " changes)");
}

UnscheduledOutline OptimisationSession::showUnscheduled()
{
    m_helpContext = 2350;
    return unscheduledOutline(m_d);
}

} // namespace quivra
