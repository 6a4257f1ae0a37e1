#include "optimise/improver.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/gaps.h"
#include "engine/manualrooms.h"
#include "engine/random.h"
#include "engine/ruleeval.h"
#include "engine/totals.h"
#include "engine/weekmatrix.h"
#include "optimise/completion.h"
#include "optimise/weekcells.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <memory>
#include <thread>

namespace quivra {

namespace {

using Clock = std::chrono::steady_clock;

// Steps a change is compared with: a change is kept when it does not raise the gaps above those
// of now or of this many steps ago.
constexpr std::size_t AcceptanceHistory = 100;
// Draws of a timetable's day for a rebuild until one with gaps comes up.
constexpr int GapDraws = 200;
// Steps without a fall of the hard amount after which the repairs of broken hard rules are taken
// as stuck: they come more rarely, and only where the objective allows.
constexpr std::size_t RepairPatience = 50000;
// A better timetable is reported at most this often (seconds).
constexpr double ReportEvery = 0.25;

// One week's timetables as bell masks, with the blocks of the events that may move. With rules
// (an evaluator built for the week), a copy of the week's matrix follows every kept change, so
// the rules are read on it, and the search lowers the hard amount first, then the weighted gaps
// plus the soft cost, and never raises the hard amount.
class WeekSearch
{
public:
    WeekSearch(const ScheduleData &d, const WeekMatrix &matrix, const OptimiseSettings &s,
               const GapCategoryWeights &weights, Random &random,
               const RuleEvaluator *rules = nullptr)
        : m_d(d), m(matrix), m_s(s), m_weights(weights), m_random(random), m_eval(rules)
    {
        if (m_eval)
            m_mirror = std::make_unique<WeekMatrix>(matrix);
    }

    // False when no event of the week may move.
    bool load(const std::vector<bool> &movable);
    // Searches until `deadline`, a stop request or no gap left; `better` hears of every better
    // week (the gaps of the week).
    // At most `steps` steps (0: no limit).
    template <class Better>
    void run(Clock::time_point deadline, std::uint64_t steps, Progress &progress, bool &stopped,
             Better &&better);
    int startGaps() const { return m_startGaps; }
    // The week's rule cost at the start and of the best week found.
    RuleCost startRules() const { return m_startRules; }
    // Every violation of the week as the search holds it now (none without rules).
    std::vector<RuleViolation> violationsNow() const
    {
        return m_eval ? m_eval->violations(*m_mirror) : std::vector<RuleViolation>{};
    }
    RuleCost bestRules() const { return m_bestRules; }
    // Weighted gaps per resource category of the week as it stands.
    std::array<int, MaxCategories + 1> categoryGaps() const;
    int bestGaps() const { return m_bestGaps; }
    std::vector<CellChange> changes() const;
    std::uint64_t steps() const { return m_steps; }

private:
    struct Event
    {
        CodeId code = 0;
        std::vector<std::uint16_t> rows;
        DayMasks start{};
        DayMasks cells{};
        int left = 0;                // periods taken out by a rebuild and not yet back
        int cap = 3;                 // longest block on one day
        std::uint32_t tabuUntil = 0; // rebuild step before which it is not pushed out
    };
    struct Step
    {
        std::uint32_t event;
        int day;
        std::uint32_t cells; // before the change
        RuleCost rules;      // the change of the rule cost it made
        std::uint32_t to;    // after it
    };
    std::int64_t objective() const { return m_gaps + m_rules.soft; }
    // The change of the rule cost when event i's cells of `day` become `cells`, made on the
    // mirror as well.
    RuleCost ruleChange(std::size_t i, int day, std::uint32_t cells);

    int rowDayGaps(int row, int day) const
    {
        const std::size_t at = dayIndex(row, day);
        const std::uint32_t booked = m_s.bookings ? m_booked[at] : 0u;
        return dayGaps((m_fixed[at] | m_moving[at] | booked) & m_used);
    }
    void setCells(std::size_t i, int day, std::uint32_t cells);
    void change(std::size_t i, int day, std::uint32_t cells)
    {
        const RuleCost rules = m_eval ? ruleChange(i, day, cells) : RuleCost{};
        m_log.push_back({static_cast<std::uint32_t>(i), day,
                         m_events[i].cells[static_cast<std::size_t>(day)], rules, cells});
        setCells(i, day, cells);
    }
    void undo() { undoTo(0); }
    // Takes back the logged changes after the first `mark`.
    void undoTo(std::size_t mark)
    {
        while (m_log.size() > mark) {
            const Step st = m_log.back();
            m_log.pop_back();
            setCells(st.event, st.day, st.cells);
            if (m_eval) {
                m_mirror->probeSetDay(m_events[st.event].code, st.day, st.cells);
                m_rules = m_rules - st.rules;
            }
        }
    }
    bool free(std::size_t i, int day, std::uint32_t cells) const
    {
        for (const std::uint16_t r : m_events[i].rows) {
            const std::size_t at = dayIndex(r, day);
            if ((m_fixed[at] | m_booked[at] | m_moving[at]) & cells)
                return false;
        }
        return true;
    }
    bool balanced() const;
    // A random event with a block and that block's day; false when none was drawn.
    bool drawBlock(std::size_t &i, int &day, std::uint32_t &cells);
    // A drawn block and a place of the same length for it: a day where the event has none or
    // its own day, any bells but its own. False when the draw gives none.
    bool drawMove(std::size_t &i, int &day, int &day2, std::uint32_t &target);
    bool relocate();
    bool exchange();
    bool kick();
    bool pushAside(std::size_t i, int day, int day2, std::uint32_t target,
                   std::vector<std::pair<std::size_t, std::uint32_t>> &pushed);
    // While hard rules are broken: the events whose cells bear on a broken hard rule (its
    // resource's events, the event, the events of its relation) that may move, noted again after
    // every kept step. The steps below take a block of one of them.
    void noteBreachEvents();
    bool drawBreachBlock(std::size_t &i, int &day, std::uint32_t &cells);
    // Whether the week as it stands now is better than the best candidate so far: fewer hard
    // amounts, then a lower objective; equal ones are drawn among fairly.
    bool betterCandidate(std::int64_t &hard, std::int64_t &objective, int &seen);
    // Event i's block, taken out, to its best free place on a day without its periods or its own
    // day; false when it has none.
    bool placeBest(std::size_t i, std::uint32_t length, int avoidDay, std::uint32_t avoidCells);
    // A block to its best free place.
    bool repairMove();
    // A block to a drawn place where blocks of other events are; each of those then goes to its
    // best free place.
    bool repairChain();
    // The best exchange of a block with a block of another event on one of its timetables.
    bool repairExchange();
    // Every block of a timetable's day where a broken rule is counted comes out; each then goes
    // to its best free place, the day emptied or filled as the rules want.
    bool repairDay();
    bool rebuild();
    void takeOut(std::size_t j, int day);
    bool placeOne(std::size_t i, std::uint32_t step);
    std::int32_t owner(int row, int day, int bell) const
    {
        return m_owner[cellIndex(row, day, bell)];
    }

    const ScheduleData &m_d;
    const WeekMatrix &m;
    const OptimiseSettings &m_s;
    const GapCategoryWeights &m_weights;
    Random &m_random;
    int m_days = 0;
    int m_bells = 0;
    std::uint32_t m_used = 0;
    std::vector<Event> m_events;
    std::vector<std::uint32_t> m_fixed;  // per (row, day): period cells that stay
    std::vector<std::uint32_t> m_booked; // per (row, day): bookings
    std::vector<std::uint32_t> m_moving; // per (row, day): cells of events that may move
    std::vector<std::int32_t> m_owner;   // per cell: the moving event there, -1
    std::vector<int> m_rowWeight;
    std::vector<int> m_rowLow, m_rowHigh; // daily period limits; high < low: none
    std::vector<Step> m_log;
    std::vector<DayMasks> m_best;
    int m_gaps = 0;
    int m_startGaps = 0;
    int m_bestGaps = 0;
    std::vector<std::size_t> m_hit;     // scratch
    std::vector<std::size_t> m_waiting; // events with periods out during a rebuild
    std::uint32_t m_rebuildClock = 0;
    int m_shortest =
        1; // shortest new block a rebuild places   // rebuild steps so far, for the tabu marks
    const RuleEvaluator *m_eval = nullptr;
    std::unique_ptr<WeekMatrix> m_mirror;
    RuleCost m_rules;
    std::int64_t m_staticHard = 0;       // hard amounts of the room rules, which no step changes
    std::vector<std::int32_t> m_indexOf; // per CodeId: the index into m_events, -1
    std::vector<std::size_t> m_breachEvents;
    std::vector<std::pair<int, int>> m_breachDays; // (row, day; 0 for the week) of the breaches
    bool m_breachesNoted = false;
    RuleCost m_startRules;
    RuleCost m_bestRules;
    std::uint64_t m_steps = 0;
};

// Edits of one run of bells at a time: what leaves, then what enters.
RuleCost WeekSearch::ruleChange(std::size_t i, int day, std::uint32_t cells)
{
    const CodeId e = m_events[i].code;
    std::uint32_t now = m_events[i].cells[static_cast<std::size_t>(day)];
    RuleCost total;
    auto runs = [](std::uint32_t mask, auto &&each) {
        while (mask != 0) {
            const int first = std::countr_zero(mask);
            const int length = std::countr_one(mask >> first);
            each(first + 1, length);
            mask &= ~bellSpan(first + 1, first + length);
        }
    };
    runs(now & ~cells, [&](int bell, int length) {
        total += m_eval->moveDelta(*m_mirror, {e, day, bell, length}, {e, day, bell, 0});
        now &= ~bellSpan(bell, bell + length - 1);
        m_mirror->probeSetDay(e, day, now);
    });
    runs(cells & ~now, [&](int bell, int length) {
        total += m_eval->moveDelta(*m_mirror, {e, day, bell, 0}, {e, day, bell, length});
        now |= bellSpan(bell, bell + length - 1);
        m_mirror->probeSetDay(e, day, now);
    });
    m_rules += total;
    return total;
}

bool WeekSearch::load(const std::vector<bool> &movable)
{
    m_days = m.usedDays();
    m_bells = m.usedBells();
    m_used = bellSpan(1, m_bells);
    if (m_s.minSeq > 1 && m_s.minSeq <= m_s.maxSeq)
        m_shortest = m_s.minSeq;
    const int rows = m.rowCount();
    m_fixed.assign(dayIndex(rows + 1, 0), 0);
    m_booked.assign(m_fixed.size(), 0);
    m_moving.assign(m_fixed.size(), 0);
    m_owner.assign(static_cast<std::size_t>(rows + 1) << MatrixRowShift, -1);
    m_rowWeight.assign(static_cast<std::size_t>(rows + 1), 0);
    m_rowLow.assign(m_rowWeight.size(), 0);
    m_rowHigh.assign(m_rowWeight.size(), -1);
    for (int r = 1; r <= rows; ++r) {
        const int k = m.categoryOfRow(r);
        const int w = k >= 1 && k <= MaxCategories ? m_weights[static_cast<std::size_t>(k)] : 0;
        m_rowWeight[static_cast<std::size_t>(r)] = w;
        if ((m_s.mode & ModeBalancedDays) && w > 0 && k != m_d.roomsCategory) {
            m_rowLow[static_cast<std::size_t>(r)] = m.balanceMin(k);
            m_rowHigh[static_cast<std::size_t>(r)] = m.balanceMax(k);
        }
        for (int day = 1; day <= m_days; ++day) {
            m_fixed[dayIndex(r, day)] = m.eventMask(r, day) & m_used;
            m_booked[dayIndex(r, day)] = m.bookingMask(r, day) & m_used;
        }
    }
    for (const CodeId e : m.weekEvents()) {
        const MatrixEvent *ev = m.event(e);
        if (!ev || !movable[e])
            continue;
        Event x;
        x.code = e;
        x.rows = distinctRows(*ev);
        bool any = false;
        for (int day = 1; day <= m_days; ++day)
            any = any || contiguous(ev->cells[static_cast<std::size_t>(day)]);
        if (x.rows.empty() || !any)
            continue;
        x.start = ev->cells;
        x.cells = ev->cells;
        x.cap = std::max(m_s.maxSeq, 1);
        if (!(m_s.mode & ModeOneBlockPerDay))
            x.cap = std::max(x.cap, (ev->allowed + m_days - 1) / std::max(m_days, 1));
        x.cap = std::min(x.cap, m_bells);
        const auto i = static_cast<std::int32_t>(m_events.size());
        for (const std::uint16_t r : x.rows)
            for (int day = 1; day <= m_days; ++day) {
                const std::uint32_t bells = x.cells[static_cast<std::size_t>(day)];
                m_fixed[dayIndex(r, day)] &= ~bells;
                m_moving[dayIndex(r, day)] |= bells;
                setOwner(m_owner, r, day, bells, i);
            }
        m_events.push_back(std::move(x));
    }
    m_gaps = 0;
    for (int r = 1; r <= rows; ++r)
        if (const int w = m_rowWeight[static_cast<std::size_t>(r)])
            for (int day = 1; day <= m_days; ++day)
                m_gaps += w * rowDayGaps(r, day);
    m_startGaps = m_bestGaps = m_gaps;
    if (m_eval) {
        m_rules = m_startRules = m_bestRules = m_eval->cost(*m_mirror);
        for (const RuleViolation &v : m_eval->violations(*m_mirror))
            m_staticHard += v.hard && v.week == 0 ? v.amount : 0;
    }
    m_indexOf.assign(static_cast<std::size_t>(MaxCodes) + 1, -1);
    for (std::size_t i = 0; i < m_events.size(); ++i)
        m_indexOf[m_events[i].code] = static_cast<std::int32_t>(i);
    m_best.resize(m_events.size());
    for (std::size_t i = 0; i < m_events.size(); ++i)
        m_best[i] = m_events[i].cells;
    return !m_events.empty();
}

void WeekSearch::setCells(std::size_t i, int day, std::uint32_t cells)
{
    Event &ev = m_events[i];
    const auto dd = static_cast<std::size_t>(day);
    const std::uint32_t old = ev.cells[dd];
    for (const std::uint16_t r : ev.rows) {
        const int w = m_rowWeight[r];
        if (w)
            m_gaps -= w * rowDayGaps(r, day);
        std::uint32_t &moving = m_moving[dayIndex(r, day)];
        moving = (moving & ~old) | cells;
        setOwner(m_owner, r, day, old & ~cells, -1);
        setOwner(m_owner, r, day, cells & ~old, static_cast<std::int32_t>(i));
        if (w)
            m_gaps += w * rowDayGaps(r, day);
    }
    ev.cells[dd] = cells;
}

// The daily period limits of the rows the logged changes touched.
bool WeekSearch::balanced() const
{
    if (!(m_s.mode & ModeBalancedDays))
        return true;
    for (const Step &st : m_log)
        for (const std::uint16_t r : m_events[st.event].rows) {
            const int lo = m_rowLow[r], hi = m_rowHigh[r];
            if (hi < lo)
                continue;
            const std::size_t at = dayIndex(r, st.day);
            const int n = bellCount(m_fixed[at] | m_moving[at]);
            if (n < lo || n > hi)
                return false;
        }
    return true;
}

bool WeekSearch::drawBlock(std::size_t &i, int &day, std::uint32_t &cells)
{
    i = m_random.below(static_cast<std::uint32_t>(m_events.size()));
    day = 1 + static_cast<int>(m_random.below(static_cast<std::uint32_t>(m_days)));
    cells = m_events[i].cells[static_cast<std::size_t>(day)];
    return contiguous(cells);
}

bool WeekSearch::drawMove(std::size_t &i, int &day, int &day2, std::uint32_t &target)
{
    std::uint32_t cells;
    if (!drawBlock(i, day, cells))
        return false;
    const int length = bellCount(cells);
    day2 = 1 + static_cast<int>(m_random.below(static_cast<std::uint32_t>(m_days)));
    if (day2 != day && m_events[i].cells[static_cast<std::size_t>(day2)] != 0)
        return false;
    const int bell =
        1 + static_cast<int>(m_random.below(static_cast<std::uint32_t>(m_bells - length + 1)));
    target = bellSpan(bell, bell + length - 1);
    return day2 != day || target != cells;
}

// A block to a free place: another day where the event has none, or other bells of its day.
bool WeekSearch::relocate()
{
    std::size_t i;
    int day, day2;
    std::uint32_t target;
    if (!drawMove(i, day, day2, target))
        return false;
    change(i, day, 0);
    if (!free(i, day2, target)) {
        undo();
        return false;
    }
    change(i, day2, target);
    return true;
}

// Two blocks that share a timetable exchange days and first bells.
bool WeekSearch::exchange()
{
    std::size_t i;
    int day;
    std::uint32_t cells;
    if (!drawBlock(i, day, cells))
        return false;
    const Event &a = m_events[i];
    const std::uint16_t row = a.rows[m_random.below(static_cast<std::uint32_t>(a.rows.size()))];
    const int day2 = 1 + static_cast<int>(m_random.below(static_cast<std::uint32_t>(m_days)));
    const int bell2 = 1 + static_cast<int>(m_random.below(static_cast<std::uint32_t>(m_bells)));
    const std::int32_t other = owner(row, day2, bell2);
    if (other < 0 || static_cast<std::size_t>(other) == i)
        return false;
    const auto j = static_cast<std::size_t>(other);
    const std::uint32_t cells2 = m_events[j].cells[static_cast<std::size_t>(day2)];
    if (!contiguous(cells2))
        return false;
    if (day != day2 && (m_events[i].cells[static_cast<std::size_t>(day2)] != 0 ||
                        m_events[j].cells[static_cast<std::size_t>(day)] != 0))
        return false;
    const int first = std::countr_zero(cells) + 1;
    const int first2 = std::countr_zero(cells2) + 1;
    const int length = bellCount(cells);
    const int length2 = bellCount(cells2);
    if (first2 + length - 1 > m_bells || first + length2 - 1 > m_bells)
        return false;
    const std::uint32_t toA = bellSpan(first2, first2 + length - 1);
    const std::uint32_t toB = bellSpan(first, first + length2 - 1);
    change(i, day, 0);
    change(j, day2, 0);
    if (!free(i, day2, toA)) {
        undo();
        return false;
    }
    change(i, day2, toA);
    if (!free(j, day, toB)) {
        undo();
        return false;
    }
    change(j, day, toB);
    return true;
}

// Event i's block on `day` goes to `target` on `day2`, pushing aside the blocks of other events
// standing there, which `pushed` lists with their cells: at most three, each one block of its
// day. Changes nothing and returns false where a fixed period or a booking stands there, or no
// block or more than three, or one that is not one block.
bool WeekSearch::pushAside(std::size_t i, int day, int day2, std::uint32_t target,
                           std::vector<std::pair<std::size_t, std::uint32_t>> &pushed)
{
    m_hit.clear();
    for (const std::uint16_t r : m_events[i].rows) {
        const std::size_t at = dayIndex(r, day2);
        if ((m_fixed[at] | m_booked[at]) & target)
            return false;
        for (std::uint32_t b = m_moving[at] & target; b; b &= b - 1) {
            const auto j = static_cast<std::size_t>(owner(r, day2, std::countr_zero(b) + 1));
            if (j != i && std::find(m_hit.begin(), m_hit.end(), j) == m_hit.end())
                m_hit.push_back(j);
        }
    }
    if (m_hit.empty() || m_hit.size() > 3)
        return false;
    for (const std::size_t j : m_hit) {
        const std::uint32_t c = m_events[j].cells[static_cast<std::size_t>(day2)];
        if (!contiguous(c))
            return false;
        pushed.emplace_back(j, c);
    }
    change(i, day, 0);
    for (const auto &[j, c] : pushed)
        change(j, day2, 0);
    change(i, day2, target);
    return true;
}

// A block to a place where other blocks are; each of those goes to its best free place.
bool WeekSearch::kick()
{
    std::size_t i;
    int day, day2;
    std::uint32_t target;
    if (!drawMove(i, day, day2, target))
        return false;
    std::vector<std::pair<std::size_t, std::uint32_t>> pushed;
    if (!pushAside(i, day, day2, target, pushed))
        return false;
    for (const auto &[j, c] : pushed) {
        const int len = bellCount(c);
        int bestGaps = 0, bestDay = 0, seen = 0;
        std::uint32_t bestCells = 0;
        for (int dd = 1; dd <= m_days; ++dd) {
            if (m_events[j].cells[static_cast<std::size_t>(dd)] != 0)
                continue;
            for (int b = 1; b + len - 1 <= m_bells; ++b) {
                const std::uint32_t place = bellSpan(b, b + len - 1);
                if ((dd == day2 && place == c) || !free(j, dd, place))
                    continue;
                setCells(j, dd, place);
                const int g = m_gaps;
                setCells(j, dd, 0);
                if (bestDay == 0 || g < bestGaps) {
                    bestGaps = g;
                    bestDay = dd;
                    bestCells = place;
                    seen = 1;
                } else if (g == bestGaps &&
                           m_random.below(static_cast<std::uint32_t>(++seen)) == 0) {
                    bestDay = dd;
                    bestCells = place;
                }
            }
        }
        if (bestDay == 0) {
            undo();
            return false;
        }
        change(j, bestDay, bestCells);
    }
    return true;
}

void WeekSearch::noteBreachEvents()
{
    m_breachesNoted = true;
    m_breachEvents.clear();
    m_breachDays.clear();
    std::vector<char> seen(m_events.size(), 0);
    auto add = [&](CodeId c) {
        const std::int32_t i = c <= MaxCodes ? m_indexOf[c] : -1;
        if (i >= 0 && !seen[static_cast<std::size_t>(i)]) {
            seen[static_cast<std::size_t>(i)] = 1;
            m_breachEvents.push_back(static_cast<std::size_t>(i));
        }
    };
    for (const RuleViolation &v : m_eval->violations(*m_mirror)) {
        if (!v.hard || v.week == 0)
            continue;
        if (const int row = m_mirror->rowOf(v.code); row > 0) {
            m_breachDays.emplace_back(row, v.day);
            for (int day = 1; day <= m_days; ++day)
                for (std::uint32_t b = m_moving[dayIndex(row, day)]; b; b &= b - 1)
                    if (const std::int32_t j = owner(row, day, std::countr_zero(b) + 1); j >= 0)
                        add(m_events[static_cast<std::size_t>(j)].code);
        }
        add(v.code);
        if (v.rule >= 0 && static_cast<std::size_t>(v.rule) < m_d.rules.list.size())
            for (const std::uint16_t c : m_d.rules.list[static_cast<std::size_t>(v.rule)].codes)
                add(c);
    }
}

bool WeekSearch::drawBreachBlock(std::size_t &i, int &day, std::uint32_t &cells)
{
    if (m_breachEvents.empty())
        return false;
    i = m_breachEvents[m_random.below(static_cast<std::uint32_t>(m_breachEvents.size()))];
    const Event &ev = m_events[i];
    int days = 0;
    for (int dd = 1; dd <= m_days; ++dd)
        days += contiguous(ev.cells[static_cast<std::size_t>(dd)]) ? 1 : 0;
    if (days == 0)
        return false;
    int pick = static_cast<int>(m_random.below(static_cast<std::uint32_t>(days)));
    for (day = 1; day <= m_days; ++day)
        if (contiguous(ev.cells[static_cast<std::size_t>(day)]) && pick-- == 0)
            break;
    cells = ev.cells[static_cast<std::size_t>(day)];
    return true;
}

bool WeekSearch::betterCandidate(std::int64_t &hard, std::int64_t &objectiveBest, int &seen)
{
    const std::int64_t now = objective();
    if (seen == 0 || betterObjective(m_rules.hard, now, hard, objectiveBest)) {
        hard = m_rules.hard;
        objectiveBest = now;
        seen = 1;
        return true;
    }
    if (m_rules.hard == hard && now == objectiveBest)
        return m_random.below(static_cast<std::uint32_t>(++seen)) == 0;
    return false;
}

bool WeekSearch::placeBest(std::size_t i, std::uint32_t length, int avoidDay,
                           std::uint32_t avoidCells)
{
    const std::size_t mark = m_log.size();
    std::int64_t hard = 0, objectiveBest = 0;
    int seen = 0, bestDay = 0;
    std::uint32_t bestCells = 0;
    const int len = static_cast<int>(length);
    for (int dd = 1; dd <= m_days; ++dd) {
        if (m_events[i].cells[static_cast<std::size_t>(dd)] != 0)
            continue;
        for (int b = 1; b + len - 1 <= m_bells; ++b) {
            const std::uint32_t place = bellSpan(b, b + len - 1);
            if ((dd == avoidDay && place == avoidCells) || !free(i, dd, place))
                continue;
            change(i, dd, place);
            if (betterCandidate(hard, objectiveBest, seen)) {
                bestDay = dd;
                bestCells = place;
            }
            undoTo(mark);
        }
    }
    if (bestDay == 0)
        return false;
    change(i, bestDay, bestCells);
    return true;
}

bool WeekSearch::repairMove()
{
    std::size_t i;
    int day;
    std::uint32_t cells;
    if (!drawBreachBlock(i, day, cells))
        return false;
    change(i, day, 0);
    if (!placeBest(i, static_cast<std::uint32_t>(bellCount(cells)), day, cells)) {
        undo();
        return false;
    }
    return true;
}

bool WeekSearch::repairChain()
{
    std::size_t i;
    int day;
    std::uint32_t cells;
    if (!drawBreachBlock(i, day, cells))
        return false;
    const int length = bellCount(cells);
    const int day2 = 1 + static_cast<int>(m_random.below(static_cast<std::uint32_t>(m_days)));
    if (day2 != day && m_events[i].cells[static_cast<std::size_t>(day2)] != 0)
        return false;
    const int bell =
        1 + static_cast<int>(m_random.below(static_cast<std::uint32_t>(m_bells - length + 1)));
    const std::uint32_t target = bellSpan(bell, bell + length - 1);
    if (day2 == day && target == cells)
        return false;
    std::vector<std::pair<std::size_t, std::uint32_t>> pushed;
    if (!pushAside(i, day, day2, target, pushed))
        return false;
    for (const auto &[j, c] : pushed)
        if (!placeBest(j, static_cast<std::uint32_t>(bellCount(c)), day2, c)) {
            undo();
            return false;
        }
    return true;
}

bool WeekSearch::repairExchange()
{
    std::size_t i;
    int day;
    std::uint32_t cells;
    if (!drawBreachBlock(i, day, cells))
        return false;
    const int first = std::countr_zero(cells) + 1;
    const int length = bellCount(cells);
    // Every block of another event on one of i's timetables, once.
    std::vector<std::pair<std::size_t, int>> blocks;
    for (const std::uint16_t r : m_events[i].rows)
        for (int day2 = 1; day2 <= m_days; ++day2)
            for (std::uint32_t b = m_moving[dayIndex(r, day2)]; b; b &= b - 1) {
                const auto j = static_cast<std::size_t>(owner(r, day2, std::countr_zero(b) + 1));
                const std::pair<std::size_t, int> block{j, day2};
                if (j != i && std::find(blocks.begin(), blocks.end(), block) == blocks.end())
                    blocks.push_back(block);
            }
    std::int64_t hard = 0, objectiveBest = 0;
    int seen = 0;
    std::pair<std::size_t, int> best{0, 0};
    for (const auto &[j, day2] : blocks) {
        const std::uint32_t cells2 = m_events[j].cells[static_cast<std::size_t>(day2)];
        if (!contiguous(cells2))
            continue;
        if (day != day2 && (m_events[i].cells[static_cast<std::size_t>(day2)] != 0 ||
                            m_events[j].cells[static_cast<std::size_t>(day)] != 0))
            continue;
        const int first2 = std::countr_zero(cells2) + 1;
        const int length2 = bellCount(cells2);
        if (first2 + length - 1 > m_bells || first + length2 - 1 > m_bells)
            continue;
        const std::uint32_t toA = bellSpan(first2, first2 + length - 1);
        const std::uint32_t toB = bellSpan(first, first + length2 - 1);
        change(i, day, 0);
        change(j, day2, 0);
        if (free(i, day2, toA)) {
            change(i, day2, toA);
            if (free(j, day, toB)) {
                change(j, day, toB);
                if (betterCandidate(hard, objectiveBest, seen))
                    best = {j, day2};
            }
        }
        undo();
    }
    if (seen == 0)
        return false;
    const auto [j, day2] = best;
    const std::uint32_t cells2 = m_events[j].cells[static_cast<std::size_t>(day2)];
    const int first2 = std::countr_zero(cells2) + 1;
    change(i, day, 0);
    change(j, day2, 0);
    change(i, day2, bellSpan(first2, first2 + length - 1));
    change(j, day, bellSpan(first, first + bellCount(cells2) - 1));
    return true;
}

bool WeekSearch::repairDay()
{
    if (m_breachDays.empty())
        return false;
    auto [row, day] = m_breachDays[m_random.below(static_cast<std::uint32_t>(m_breachDays.size()))];
    if (day == 0)
        day = 1 + static_cast<int>(m_random.below(static_cast<std::uint32_t>(m_days)));
    m_hit.clear();
    for (std::uint32_t b = m_moving[dayIndex(row, day)]; b; b &= b - 1) {
        const auto j = static_cast<std::size_t>(owner(row, day, std::countr_zero(b) + 1));
        if (std::find(m_hit.begin(), m_hit.end(), j) == m_hit.end())
            m_hit.push_back(j);
    }
    if (m_hit.empty())
        return false;
    std::vector<std::pair<std::size_t, std::uint32_t>> out;
    for (const std::size_t j : m_hit) {
        const std::uint32_t c = m_events[j].cells[static_cast<std::size_t>(day)];
        if (!contiguous(c))
            return false;
        out.emplace_back(j, c);
    }
    for (std::size_t k = out.size(); k > 1; --k)
        std::swap(out[k - 1], out[m_random.below(static_cast<std::uint32_t>(k))]);
    for (const auto &[j, c] : out)
        change(j, day, 0);
    for (const auto &[j, c] : out)
        if (!placeBest(j, static_cast<std::uint32_t>(bellCount(c)), 0, 0)) {
            undo();
            return false;
        }
    return true;
}

void WeekSearch::takeOut(std::size_t j, int day)
{
    Event &ev = m_events[j];
    const std::uint32_t cells = ev.cells[static_cast<std::size_t>(day)];
    if (cells == 0)
        return;
    change(j, day, 0);
    if (ev.left == 0)
        m_waiting.push_back(j);
    ev.left += bellCount(cells);
}

// Puts periods of event i back: the block of one day that adds most periods, pushes out fewest
// others (weighed by their timetables) and adds fewest gaps. False when it has no place at all.
bool WeekSearch::placeOne(std::size_t i, std::uint32_t step)
{
    Event &ev = m_events[i];
    struct Choice
    {
        int day = 0;
        std::uint32_t bells = 0;
        long long key = 0;
    } best;
    int seen = 0;
    const int weight = static_cast<int>(ev.rows.size());
    for (int day = 1; day <= m_days; ++day) {
        const std::uint32_t cur = ev.cells[static_cast<std::size_t>(day)];
        if (cur != 0 && !contiguous(cur))
            continue;
        const int have = bellCount(cur);
        const int room = std::min(ev.left, ev.cap - have);
        if (room <= 0)
            continue;
        std::uint32_t hard = 0, taken = 0;
        for (const std::uint16_t r : ev.rows) {
            const std::size_t at = dayIndex(r, day);
            hard |= m_fixed[at] | m_booked[at];
            taken |= m_moving[at];
        }
        auto consider = [&](std::uint32_t bells) {
            if (hard & bells)
                return;
            int cost = 0, tabu = 0, gaps = 0;
            m_hit.clear();
            for (const std::uint16_t r : ev.rows) {
                const std::size_t at = dayIndex(r, day);
                if (const int w = m_rowWeight[r]) {
                    const std::uint32_t booked = m_s.bookings ? m_booked[at] : 0u;
                    const std::uint32_t now = m_fixed[at] | m_moving[at] | booked;
                    gaps += w * (dayGaps((now | bells) & m_used) - dayGaps(now & m_used));
                }
                if (!(taken & bells))
                    continue;
                for (std::uint32_t b = m_moving[at] & bells; b; b &= b - 1) {
                    const auto j = static_cast<std::size_t>(owner(r, day, std::countr_zero(b) + 1));
                    if (std::find(m_hit.begin(), m_hit.end(), j) != m_hit.end())
                        continue;
                    m_hit.push_back(j);
                    cost += bellCount(m_events[j].cells[static_cast<std::size_t>(day)]) *
                            static_cast<int>(m_events[j].rows.size());
                    tabu += m_events[j].tabuUntil > step ? 1 : 0;
                }
            }
            const long long key =
                (static_cast<long long>(bellCount(bells) * weight - cost) - tabu * 1000000LL) *
                    4096 -
                gaps;
            if (seen == 0 || key > best.key) {
                best = {day, bells, key};
                seen = 1;
            } else if (key == best.key && m_random.below(static_cast<std::uint32_t>(++seen)) == 0) {
                best = {day, bells, key};
            }
        };
        if (cur == 0) {
            for (int len = m_shortest; len <= room; ++len)
                for (int b = 1; b + len - 1 <= m_bells; ++b)
                    consider(bellSpan(b, b + len - 1));
            continue;
        }
        const int first = std::countr_zero(cur) + 1;
        const int last = 32 - std::countl_zero(cur);
        for (int a = std::max(1, first - room); a <= first; ++a)
            for (int z = last; z <= std::min(m_bells, last + room); ++z) {
                const int add = (z - a + 1) - have;
                if (add >= 1 && add <= room)
                    consider(bellSpan(a, z) & ~cur);
            }
    }
    if (seen == 0)
        return false;
    m_hit.clear();
    for (const std::uint16_t r : ev.rows)
        for (std::uint32_t b = m_moving[dayIndex(r, best.day)] & best.bells; b; b &= b - 1) {
            const auto j = static_cast<std::size_t>(owner(r, best.day, std::countr_zero(b) + 1));
            if (std::find(m_hit.begin(), m_hit.end(), j) == m_hit.end())
                m_hit.push_back(j);
        }
    const std::vector<std::size_t> pushed(m_hit);
    for (const std::size_t j : pushed)
        takeOut(j, best.day);
    change(i, best.day, ev.cells[static_cast<std::size_t>(best.day)] | best.bells);
    ev.left -= bellCount(best.bells);
    ev.tabuUntil = step + 8 + m_random.below(8);
    return true;
}

// Takes out every block of one timetable's day (and of a second day of a timetable one of them
// shares), then puts the periods back where they add fewest gaps, pushing others out where
// needed, until all are back; otherwise everything is undone.
bool WeekSearch::rebuild()
{
    // Mostly a day with gaps: the first of a few drawn that has some.
    const int rows = m.rowCount();
    int row = 0, day = 0;
    for (int t = 0; t < GapDraws; ++t) {
        row = 1 + static_cast<int>(m_random.below(static_cast<std::uint32_t>(rows)));
        day = 1 + static_cast<int>(m_random.below(static_cast<std::uint32_t>(m_days)));
        if (m_rowWeight[static_cast<std::size_t>(row)] != 0 && m_moving[dayIndex(row, day)] &&
            rowDayGaps(row, day) > 0)
            break;
    }
    if (m_rowWeight[static_cast<std::size_t>(row)] == 0 || !m_moving[dayIndex(row, day)])
        return false;
    m_waiting.clear();
    for (std::uint32_t b = m_moving[dayIndex(row, day)]; b; b &= b - 1) {
        const std::int32_t j = owner(row, day, std::countr_zero(b) + 1);
        if (j >= 0)
            takeOut(static_cast<std::size_t>(j), day);
    }
    if (m_random.below(2) == 0 && !m_waiting.empty()) {
        const Event &e =
            m_events[m_waiting[m_random.below(static_cast<std::uint32_t>(m_waiting.size()))]];
        const std::uint16_t row2 =
            e.rows[m_random.below(static_cast<std::uint32_t>(e.rows.size()))];
        const int day2 = 1 + static_cast<int>(m_random.below(static_cast<std::uint32_t>(m_days)));
        for (std::uint32_t b = m_moving[dayIndex(row2, day2)]; b; b &= b - 1) {
            const std::int32_t j = owner(row2, day2, std::countr_zero(b) + 1);
            if (j >= 0)
                takeOut(static_cast<std::size_t>(j), day2);
        }
    }
    const std::size_t taken = m_waiting.size();
    const std::uint32_t limit = static_cast<std::uint32_t>(20 + 30 * taken);
    for (std::uint32_t step = 1; !m_waiting.empty(); ++step) {
        if (step > limit)
            break;
        std::size_t pick = m_waiting.size() - 1;
        if (m_random.below(4) == 0)
            pick = m_random.below(static_cast<std::uint32_t>(m_waiting.size()));
        const std::size_t i = m_waiting[pick];
        if (!placeOne(i, step + m_rebuildClock))
            break;
        for (std::size_t k = 0; k < m_waiting.size();)
            if (m_events[m_waiting[k]].left == 0) {
                m_waiting[k] = m_waiting.back();
                m_waiting.pop_back();
            } else {
                ++k;
            }
    }
    m_rebuildClock += limit;
    if (!m_waiting.empty()) {
        for (const std::size_t j : m_waiting)
            m_events[j].left = 0;
        m_waiting.clear();
        undo();
        return false;
    }
    return true;
}

template <class Better>
void WeekSearch::run(Clock::time_point deadline, std::uint64_t steps, Progress &progress,
                     bool &stopped, Better &&better)
{
    std::vector<std::int64_t> history(AcceptanceHistory, objective());
    std::size_t step = 0;
    std::size_t lastFall = 0;
    std::size_t kept = 0;
    while (m_bestGaps + m_bestRules.soft > 0 || m_bestRules.hard > 0) {
        if (steps != 0 && step >= steps)
            break;
        if ((step & 1023) == 0) {
            if (Clock::now() >= deadline)
                break;
            if (progress.stopRequested()) {
                stopped = true;
                break;
            }
        }
        const std::int64_t before = objective();
        const std::int64_t hardBefore = m_rules.hard;
        // While a hard rule is broken, half the steps take a block that bears on a broken rule
        // to the best place a move, a move with the blocks it displaces re-placed, or an exchange
        // gives; otherwise mostly rebuilds, now and then a single move, exchange or push.
        const bool repairing = hardBefore > m_staticHard;
        if (repairing && !m_breachesNoted)
            noteBreachEvents();
        bool changed = false;
        // Steps since the hard amount last fell: past RepairPatience the breaches left look
        // forced, and the repairs become rarer and must not raise the objective either.
        const bool patient = step - lastFall < RepairPatience;
        const bool targeted =
            repairing && !m_breachEvents.empty() && m_random.below(patient ? 2 : 8) == 0;
        if (targeted) {
            const std::uint32_t kind = m_random.below(6);
            changed = kind < 2   ? repairMove()
                      : kind < 3 ? repairChain()
                      : kind < 4 ? repairExchange()
                                 : repairDay();
        } else {
            const std::uint32_t kind = m_random.below(16);
            changed = kind < 13   ? rebuild()
                      : kind < 14 ? relocate()
                      : kind < 15 ? exchange()
                                  : kick();
        }
        std::int64_t &past = history[step % AcceptanceHistory];
        ++step;
        ++m_steps;
        if (!changed)
            continue;
        const std::int64_t now = objective();
        // The hard amount in total never rises. While it is above 0 a step that lowers it is
        // kept whatever the objective, and one that leaves it as it was may trade one rule's
        // breach for another's; at 0 no breach may grow, which the total already says.
        const bool lowersHard = m_rules.hard < hardBefore;
        if (!balanced() || m_rules.hard > hardBefore ||
            (!lowersHard && !(targeted && patient) && now > before && now > past)) {
            undo();
            continue;
        }
        m_log.clear();
        // The events bearing on breaches are noted again when the hard amount fell, and now and
        // then after steps that traded breaches.
        if (lowersHard || (repairing && ++kept % 32 == 0))
            m_breachesNoted = false;
        if (lowersHard)
            lastFall = step;
        past = now;
        if (betterObjective(m_rules.hard, now, m_bestRules.hard, m_bestGaps + m_bestRules.soft)) {
            m_bestGaps = m_gaps;
            m_bestRules = m_rules;
            for (std::size_t k = 0; k < m_events.size(); ++k)
                m_best[k] = m_events[k].cells;
            better(m_bestGaps);
        }
    }
}

std::array<int, MaxCategories + 1> WeekSearch::categoryGaps() const
{
    std::array<int, MaxCategories + 1> out{};
    for (int r = 1; r <= m.rowCount(); ++r)
        if (const int w = m_rowWeight[static_cast<std::size_t>(r)])
            for (int day = 1; day <= m_days; ++day)
                out[static_cast<std::size_t>(m.categoryOfRow(r))] += w * rowDayGaps(r, day);
    return out;
}

std::vector<CellChange> WeekSearch::changes() const
{
    std::vector<CellChange> out;
    for (std::size_t i = 0; i < m_events.size(); ++i)
        if (m_best[i] != m_events[i].start)
            out.push_back({m_events[i].code, m_events[i].start, m_best[i]});
    return out;
}

// The events the descent may move in the week: chosen, not locked unless included, allocated in
// the week and not over it, in no conflict, without rooms chosen by hand.
std::vector<bool> movableEvents(const ScheduleData &d, const WeekMatrix &m,
                                const OptimiseSettings &s)
{
    std::vector<bool> movable(static_cast<std::size_t>(MaxCodes) + 1, false);
    for (const CodeId e : m.weekEvents()) {
        const MatrixEvent *ev = m.event(e);
        movable[e] = ev && ev->listed && ev->placed <= ev->allowed &&
                     (s.includeLocked || !isLockedCode(d, e));
        // With a block length filter only events whose blocks all pass it move, as in the
        // descent.
        if (movable[e] && s.minSeq > 0 && s.minSeq <= s.maxSeq)
            for (int day = 1; day <= m.usedDays(); ++day) {
                const std::uint32_t cells = ev->cells[static_cast<std::size_t>(day)];
                for (std::uint32_t rest = cells; rest;) {
                    const int first = std::countr_zero(rest);
                    const int length = std::countr_one(rest >> first);
                    movable[e] = movable[e] && length >= s.minSeq && length <= s.maxSeq;
                    rest &= ~bellSpan(first + 1, first + length);
                }
            }
    }
    if (!s.events.empty()) {
        std::vector<bool> chosen(movable.size(), false);
        for (const CodeId e : s.events)
            if (e <= MaxCodes)
                chosen[e] = true;
        for (std::size_t c = 0; c < movable.size(); ++c)
            movable[c] = movable[c] && chosen[c];
    }
    if (!s.movePlaced)
        for (const CodeId e : manualRoomEvents(d, m))
            movable[e] = false;
    for (const CodeId e : conflictingEvents(d, m))
        movable[e] = false;
    std::vector<bool> covering(movable.size(), false);
    markCoveringEvents(m, covering);
    for (std::size_t c = 0; c < movable.size(); ++c)
        movable[c] = movable[c] && !covering[c];
    return movable;
}

} // namespace

namespace {

// The last word a watcher gets: the end of a run as a cycle status.
OptimiseStatus endStatus(const OptimiseResult &r, const GapCategoryWeights &weights)
{
    OptimiseStatus st;
    st.point = OptimiseStatus::Point::Cycle;
    st.swaps = r.swaps;
    st.moves = r.moves;
    st.gapsInitial = r.gapsBefore;
    st.categoryInitial = r.categoryBefore;
    st.gapsNow = r.gapsAfter;
    st.categoryNow = r.categoryAfter;
    st.weights = weights;
    st.rulesInitial = r.rulesBefore.total();
    st.kindsInitial = r.rulesBefore;
    st.rulesNow = r.rulesAfter.total();
    st.kindsNow = r.rulesAfter;
    st.seconds = r.seconds;
    return st;
}

} // namespace

OptimiseResult optimiseWithBudget(ScheduleData &d, const OptimiseSettings &s, Progress &progress,
                                  const OptimiseObserver &observer)
{
    const auto started = Clock::now();
    OptimiseResult r = optimise(d, s, progress, observer);
    const bool ranOut = r.end == OptimiseEnd::NoImprovement || r.end == OptimiseEnd::RoundLimit;
    const bool budget = s.maxSeconds > 0 || s.maxSteps > 0;
    const RuleCost rulesAfterDescent = r.rulesAfter.total();
    if (!budget || !ranOut || (r.gapsAfter == 0 && rulesAfterDescent == RuleCost{}))
        return r;
    // The state the search starts from, put back should it end worse (it keeps the best of every
    // week, so it should not).
    const std::unique_ptr<ScheduleData> descent = std::make_unique<ScheduleData>(d);
    const double limit = s.maxSeconds > 0 ? s.maxSeconds : (s.dayLimit > 0 ? s.dayLimit : 86400);
    const auto searchStarted = Clock::now();
    const auto deadline =
        started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                      std::min(limit, s.dayLimit > 0 ? s.dayLimit : limit)));
    std::uint64_t stepsLeft = s.maxSteps;
    const std::int64_t descentObjective = r.objectiveAfter();
    const int descentGaps = r.gapsAfter;
    const auto descentCategories = r.categoryAfter;
    const TimetableStats descentStats = r.statsAfter;
    const int descentConflicts = r.conflictsAfter;
    const int descentManualRemoved = r.manualRoomsRemoved;
    const RuleKindCosts descentKinds = r.rulesAfter;
    const bool rulesOn = anyEnabledRule(d);
    RuleCost rulesNow = rulesAfterDescent;
    const int weeks = usedWeeks(d);
    const int first = std::max(1, s.firstWeek != 0 ? s.firstWeek : int{d.optimiseRange.startWeek});
    const int last = std::min(weeks, s.lastWeek != 0 ? s.lastWeek : int{d.optimiseRange.endWeek});
    const GapCategoryWeights weights = optimiserWeights(d, s);

    std::vector<std::uint16_t> marks(static_cast<std::size_t>(d.codeCount) + 1);
    for (int c = 1; c <= d.codeCount; ++c)
        marks[static_cast<std::size_t>(c)] = d.codes[c].flags & LinkMarksMask;

    Random random(s.seed ^ 0x9e3779b9u);
    WeekMatrix m;
    bool stopped = false;
    bool storeFailed = false;
    int gapsNow = r.gapsAfter;
    std::array<int, MaxCategories + 1> categoriesNow = r.categoryAfter;
    int changedEvents = 0;
    // The rule costs per kind of the range, followed week by week: each week's own, read at its
    // start, at each report and after its best is stored, replace what it had.
    RuleKindCosts kindsNow = r.rulesAfter;
    auto lastReport = Clock::now();
    const int manualBefore = manualRoomAssignments(d);
    for (int w = first; w <= last && !stopped && Clock::now() < deadline; ++w) {
        m.build(d, w);
        holdManualRooms(d, m);
        std::unique_ptr<RuleEvaluator> eval;
        if (rulesOn) {
            eval = std::make_unique<RuleEvaluator>(d, m);
            if (eval->empty())
                eval.reset();
        }
        WeekSearch search(d, m, s, weights, random, eval.get());
        if (!search.load(movableEvents(d, m, s)))
            continue;
        // The week's share of the time and the steps left.
        const auto now = Clock::now();
        const auto weekEnd = now + (deadline - now) / (last - w + 1);
        const std::uint64_t weekSteps =
            stepsLeft / static_cast<std::uint64_t>(last - w + 1) + (stepsLeft != 0 ? 1 : 0);
        stepsLeft -= std::min(stepsLeft, weekSteps);
        const RuleCost otherRules = rulesNow - search.startRules();
        RuleKindCosts otherKinds = kindsNow;
        if (eval)
            otherKinds -= ruleKindCostsOf(d, search.violationsNow());
        const int others = gapsNow - search.startGaps();
        std::array<int, MaxCategories + 1> otherCategories = categoriesNow;
        const std::array<int, MaxCategories + 1> weekStart = search.categoryGaps();
        for (std::size_t k = 0; k < weekStart.size(); ++k)
            otherCategories[k] -= weekStart[k];
        search.run(weekEnd, weekSteps, progress, stopped, [&](int best) {
            gapsNow = others + best;
            rulesNow = sumOf(otherRules, search.bestRules());
            const auto t = Clock::now();
            if (!observer || std::chrono::duration<double>(t - lastReport).count() < ReportEvery)
                return;
            lastReport = t;
            OptimiseStatus st;
            st.point = OptimiseStatus::Point::Cycle;
            st.week = w;
            st.swaps = r.swaps;
            st.moves = r.moves;
            st.gapsInitial = r.gapsBefore;
            st.categoryInitial = r.categoryBefore;
            st.gapsNow = gapsNow;
            const std::array<int, MaxCategories + 1> week = search.categoryGaps();
            for (std::size_t k = 0; k < week.size(); ++k)
                categoriesNow[k] = otherCategories[k] + week[k];
            st.categoryNow = categoriesNow;
            st.weights = weights;
            st.rulesInitial = r.rulesBefore.total();
            st.kindsInitial = r.rulesBefore;
            st.rulesNow = rulesNow;
            // The search holds its best week as it reports it.
            st.kindsNow = otherKinds;
            st.kindsNow += ruleKindCostsOf(d, search.violationsNow());
            st.seconds = std::chrono::duration<double>(t - started).count();
            observer(st);
        });
        rulesNow = sumOf(otherRules, search.bestRules());
        changedEvents += storeCellChanges(d, m, search.changes(), storeFailed);
        if (eval) {
            kindsNow = otherKinds;
            kindsNow += ruleKindCostsOf(d, eval->violations(m));
        }
        r.steps += static_cast<std::int64_t>(search.steps());
        const GapTotals stored = gapCount(m, weights, s.bookings);
        gapsNow = others + stored.total;
        for (std::size_t k = 0; k < categoriesNow.size(); ++k)
            categoriesNow[k] = otherCategories[k] + stored.byCategory[k];
        if (storeFailed)
            break;
    }

    // The end as the descent counts it.
    r.gapsAfter = 0;
    r.categoryAfter = {};
    r.conflictsAfter = 0;
    r.statsAfter = {};
    for (int w = first; w <= last; ++w) {
        m.build(d, w);
        r.conflictsAfter += weekConflicts(d, m);
        const GapTotals g = gapCount(m, weights, s.bookings);
        r.gapsAfter += g.total;
        for (int k = 1; k <= MaxCategories; ++k)
            r.categoryAfter[static_cast<std::size_t>(k)] +=
                g.byCategory[static_cast<std::size_t>(k)];
        addTimetableStats(d, m, s.bookings, r.statsAfter);
    }
    if (changedEvents > 0) {
        validityCleanup(d, first, last);
        d.modified = true;
    }
    r.manualRoomsRemoved += std::max(manualBefore - manualRoomAssignments(d), 0);
    rebuildLists(d);
    totals(d, 1, d.codeCount);
    allResourceTotals(d);
    for (int c = 1; c <= d.codeCount && c < static_cast<int>(marks.size()); ++c)
        d.codes[c].flags |= marks[static_cast<std::size_t>(c)];
    r.moves += changedEvents;
    r.searchSeconds = std::chrono::duration<double>(Clock::now() - searchStarted).count();
    r.rulesAfter = ruleCostsOfWeeks(d, first, last);
    const RuleCost rulesEnd = r.rulesAfter.total();
    if (betterObjective(rulesAfterDescent.hard, descentObjective, rulesEnd.hard,
                        r.gapsAfter + rulesEnd.soft)) {
        d = *descent;
        r.gapsAfter = descentGaps;
        r.categoryAfter = descentCategories;
        r.statsAfter = descentStats;
        r.conflictsAfter = descentConflicts;
        r.manualRoomsRemoved = descentManualRemoved;
        r.moves -= changedEvents;
        r.rulesAfter = descentKinds;
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (storeFailed) {
        r.end = OptimiseEnd::StoreFailed;
        r.message = "The lecture store refused a change; the change was not made.";
    } else if (stopped) {
        r.end = OptimiseEnd::Stopped;
        r.interrupted = false;
        r.message = "Stopped.";
    } else {
        r.end = OptimiseEnd::TimeLimit;
        r.interrupted = false;
        const bool left = r.gapsAfter != 0 || r.rulesAfter.total() != RuleCost{};
        r.message = !left              ? "No gaps are left."
                    : s.maxSeconds > 0 ? "Optimisation ended at its time limit."
                                       : "Optimisation ended after its search steps.";
    }
    if (observer)
        observer(endStatus(r, weights));
    return r;
}

OptimiseResult optimiseWithBudget(ScheduleData &d, const OptimiseSettings &s)
{
    NullProgress none;
    return optimiseWithBudget(d, s, none);
}

namespace {

// The owner's progress as one of the runs side by side sees it: everything passes through, and a
// stop request is also raised on the flag the other run polls.
class SharedStop final : public Progress
{
public:
    SharedStop(Progress &owner, std::atomic<bool> &flag) : m_owner(owner), m_flag(flag) {}

protected:
    void onBegin(std::string_view text, int maximum) override { m_owner.begin(text, maximum); }
    void onStep(int position) override { m_owner.step(position); }
    void onStatus(std::string_view text) override { m_owner.status(text); }
    void onEnd() override { m_owner.end(); }
    void onPoll() override
    {
        if (m_owner.stopRequested()) {
            m_flag = true;
            requestStop();
        }
    }

private:
    Progress &m_owner;
    std::atomic<bool> &m_flag;
};

// The other run's progress: it shows nothing and stops when the flag is raised.
class FlagStop final : public Progress
{
public:
    explicit FlagStop(const std::atomic<bool> &flag) : m_flag(flag) {}

protected:
    void onPoll() override
    {
        if (m_flag)
            requestStop();
    }

private:
    const std::atomic<bool> &m_flag;
};

} // namespace

OptimiseResult optimiseSideBySide(ScheduleData &d, const OptimiseSettings &s, Progress &progress,
                                  const OptimiseObserver &observer, bool descentOnly)
{
    // The second run works on a copy of its own, made before either starts.
    auto copy = std::make_unique<ScheduleData>(d);
    OptimiseSettings second = s;
    second.seed = s.seed + 1;
    std::atomic<bool> stop = false;
    OptimiseResult other;
    std::thread worker([&] {
        FlagStop quiet(stop);
        try {
            other = descentOnly ? optimise(*copy, second, quiet)
                                : optimiseWithBudget(*copy, second, quiet);
        } catch (...) {
            other = OptimiseResult{}; // refused: the first run's end stands
        }
    });
    SharedStop shared(progress, stop);
    OptimiseResult r;
    try {
        r = descentOnly ? optimise(d, s, shared, observer)
                        : optimiseWithBudget(d, s, shared, observer);
    } catch (...) {
        stop = true;
        worker.join();
        throw;
    }
    // A run that ended early (its owner's stop, a full store) ends the other at its next poll.
    if (r.end == OptimiseEnd::Stopped || r.end == OptimiseEnd::StoreFailed || r.refused())
        stop = true;
    worker.join();
    r.seedKept = s.seed;
    if (r.refused() || other.refused() || other.end == OptimiseEnd::StoreFailed)
        return r;
    const RuleCost mine = r.rulesAfter.total(), theirs = other.rulesAfter.total();
    if (betterObjective(theirs.hard, other.gapsAfter + theirs.soft, mine.hard,
                        r.gapsAfter + mine.soft)) {
        d = *copy;
        other.seedKept = second.seed;
        // The first run's stop is the owner's reason for the end, not the other run's own stop
        // rules (which would tell the owner the run was interrupted).
        if (r.end == OptimiseEnd::Stopped) {
            other.end = r.end;
            other.message = r.message;
            other.interrupted = r.interrupted;
        }
        r = std::move(other);
    }
    // The watcher saw the first run; its last word is the end kept, with its rule costs counted
    // at the end.
    if (observer) {
        OptimiseStatus st = endStatus(r, optimiserWeights(d, s));
        st.round = r.rounds;
        st.undone = r.undone;
        observer(st);
    }
    return r;
}

OptimiseResult optimiseSideBySide(ScheduleData &d, const OptimiseSettings &s)
{
    NullProgress none;
    return optimiseSideBySide(d, s, none);
}

} // namespace quivra
