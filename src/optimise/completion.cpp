#include "optimise/completion.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/gaps.h"
#include "engine/manualrooms.h"
#include "engine/random.h"
#include "engine/recount.h"
#include "engine/totals.h"
#include "engine/weekmatrix.h"
#include "engine/weekstore.h"
#include "optimise/optimiser.h"
#include "optimise/roomchoice.h"
#include "optimise/rulefit.h"
#include "optimise/weekcells.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace quivra {

namespace {

constexpr int TabuPenalty = 1 << 20;
// Steps an event just placed is spared from being pushed out (plus up to 9 drawn at random).
constexpr std::uint32_t TabuTenure = 15;
// Changes a walk that may break the repairable rules makes before it goes back to the last week
// that kept them.
constexpr std::size_t WalkLength = 64;

// The week's events that may move, in the matrix's terms, with the cells they hold while the
// search runs.
struct Movable
{
    CodeId code = 0;
    std::vector<std::uint16_t> rows;             // distinct timetabled rows
    std::vector<CodeId> resources;               // their resources
    DayMasks start{};                            // cells at the build
    DayMasks cells{};                            // cells now
    DayMasks pinned{};                           // cells that stay: placed before the run
    int left = 0;                                // periods allocated in the week and not in `cells`
    int cap = 3;                                 // longest block on one day
    bool sharesDays = false;                     // the hard rules let two of its blocks share a day
    std::uint32_t tabuUntil = 0;                 // step before which pushing it out is penalised
    const std::vector<CodeId> *choice = nullptr; // the rooms a hard room choice gives it
    std::array<CodeId, MaxDays + 1> room{};      // per day: the room its block takes there
};

struct Candidate
{
    int day = 0;
    std::uint32_t bells = 0; // cells added
    int key = 0;
};

// The search over one week.
class WeekCompletion
{
public:
    WeekCompletion(const WeekMatrix &matrix, const CompletionSettings &s, Random &random,
                   const PlacingRules *fit, const RoomsForPlacing *rooms)
        : m(matrix), m_s(s), m_random(random), m_fit(fit), m_rooms(rooms),
          m_view(*this, false, false), m_viewOut(*this, true, false), m_viewEdit(*this, true, true)
    {}

    // Takes the week from the matrix; false when nothing is left to place in it.
    // `placedBefore` (may be null) gives the cells that stay of each event without movePlaced.
    // `roomed` marks the events with rooms chosen by hand in the week: those hold their rooms
    // in the rooms' rows already.
    bool load(const std::vector<bool> &fixedEvent, const std::vector<bool> &completed,
              const PlacedCells *placedBefore, const std::vector<CodeId> &roomed);
    // Searches until nothing is left, the steps run out or a stop is requested; keeps the best.
    void search(Progress &progress, int placedBefore, bool &stopped);
    int leftAtStart() const { return m_leftAtStart; }
    int bestLeft() const { return m_bestLeft; }
    const std::vector<Movable> &events() const { return m_events; }
    const std::vector<DayMasks> &best() const { return m_best; }
    // The resources that stand most in the way of event `i` in the best week found.
    // The resources that stand most in the way of event `i` in the best week found, each with
    // its BlockReason bits.
    std::vector<std::pair<CodeId, std::uint8_t>> blockersOf(const ScheduleData &d, std::size_t i);
    // The hard rules that keep event `i` from the places its timetables leave free.
    std::vector<PlacingBreach> rulesAgainst(std::size_t i) const;

private:
    // The week as the search holds it, for the rules.
    class View : public PlacingWeek
    {
    public:
        // With `out` the events of m_hit have left the day m_editDay; with `in` event
        // m_editEvent has m_editBells there too.
        View(const WeekCompletion &wc, bool out, bool in) : m_wc(wc), m_out(out), m_in(in) {}
        std::uint32_t resourceDay(CodeId r, int day) const override
        {
            const int row = m_wc.m.rowOf(r);
            if (row < 1)
                return 0;
            std::uint32_t mask =
                (m_wc.m_fixed[dayIndex(row, day)] & ~m_wc.m.bookingMask(row, day)) |
                m_wc.m_movable[dayIndex(row, day)];
            if (day != m_wc.m_editDay)
                return mask;
            const auto dd = static_cast<std::size_t>(day);
            if (m_out)
                for (const std::size_t j : m_wc.m_hit) {
                    const Movable &mv = m_wc.m_events[j];
                    if (std::find(mv.resources.begin(), mv.resources.end(), r) !=
                        mv.resources.end())
                        mask &= ~(mv.cells[dd] & ~mv.pinned[dd]);
                }
            if (m_in) {
                const Movable &mv = m_wc.m_events[m_wc.m_editEvent];
                if (std::find(mv.resources.begin(), mv.resources.end(), r) != mv.resources.end())
                    mask |= m_wc.m_editBells;
            }
            return mask;
        }
        DayMasks eventCells(CodeId e) const override
        {
            if (const std::int32_t i = m_wc.indexOf(e); i >= 0) {
                DayMasks cells = m_wc.m_events[static_cast<std::size_t>(i)].cells;
                const auto dd = static_cast<std::size_t>(m_wc.m_editDay);
                if (m_out && std::find(m_wc.m_hit.begin(), m_wc.m_hit.end(),
                                       static_cast<std::size_t>(i)) != m_wc.m_hit.end())
                    cells[dd] &= m_wc.m_events[static_cast<std::size_t>(i)].pinned[dd];
                return cells;
            }
            const MatrixEvent *ev = m_wc.m.event(e);
            return ev ? ev->cells : DayMasks{};
        }
        std::uint32_t resourceBusy(CodeId r, int day) const override
        {
            const int row = m_wc.m.rowOf(r);
            if (row < 1)
                return 0;
            return resourceDay(r, day) | m_wc.m_fixed[dayIndex(row, day)];
        }
        int resourceLeft(CodeId r) const override
        {
            const int row = m_wc.m.rowOf(r);
            if (row < 1 || static_cast<std::size_t>(row) >= m_wc.m_rowLeft.size())
                return 0;
            int left = m_wc.m_rowLeft[static_cast<std::size_t>(row)];
            if (m_wc.m_editDay == 0)
                return left;
            const auto dd = static_cast<std::size_t>(m_wc.m_editDay);
            auto holds = [r](const Movable &mv) {
                return std::find(mv.resources.begin(), mv.resources.end(), r) != mv.resources.end();
            };
            if (m_out)
                for (const std::size_t j : m_wc.m_hit)
                    if (holds(m_wc.m_events[j]))
                        left +=
                            bellCount(m_wc.m_events[j].cells[dd] & ~m_wc.m_events[j].pinned[dd]);
            if (m_in && holds(m_wc.m_events[m_wc.m_editEvent]))
                left -= bellCount(m_wc.m_editBells);
            return left;
        }
        int eventLeft(CodeId e) const override
        {
            if (const std::int32_t i = m_wc.indexOf(e); i >= 0)
                return m_wc.m_events[static_cast<std::size_t>(i)].left;
            const MatrixEvent *ev = m_wc.m.event(e);
            return ev ? std::max(ev->allowed - ev->placed, 0) : 0;
        }

    private:
        const WeekCompletion &m_wc;
        bool m_out;
        bool m_in;
    };
    std::int32_t indexOf(CodeId e) const { return e < m_indexOf.size() ? m_indexOf[e] : -1; }

    void give(std::size_t i, int day, std::uint32_t bells);
    void takeDay(std::size_t j, int day);
    bool chooseFor(std::size_t i, Candidate &chosen);
    // A room of event i's choice free for the whole block of the day; with `pushing` the
    // events of m_hit have left the day. 0 when none is.
    CodeId roomFor(std::size_t i, int day, std::uint32_t block, bool pushing) const;
    bool ruleAllowed(std::size_t i, int day, std::uint32_t bells);
    void restoreBest();
    void searchRound(Progress &progress, int placedBefore, bool &stopped);
    // Whether the changes since the journal's `mark`, taken day by day, keep the rules a block
    // may repair (gaps, late starts, minimums) as a block placed on that day must.
    bool keepsRulesSince(std::size_t mark) const;
    // The movable events a block of event i on the day would push out, into m_hit.
    void occupants(std::size_t i, int day, std::uint32_t bells);
    // Takes out a block of an event sharing a timetable with event i, drawn at random; false
    // when there is none.
    bool kick(std::size_t i);

    // The week at the journal's `mark`, with the days in `now` as they are now.
    class JournalView : public PlacingWeek
    {
    public:
        JournalView(const WeekCompletion &wc, std::size_t mark, std::uint32_t now)
            : m_wc(wc), m_mark(mark), m_now(now)
        {}
        DayMasks oldCells(std::size_t j) const
        {
            for (std::size_t k = m_mark; k < m_wc.m_journal.size(); ++k)
                if (m_wc.m_journal[k].event == j)
                    return m_wc.m_journal[k].cells;
            return m_wc.m_events[j].cells;
        }
        DayMasks cellsOf(std::size_t j) const
        {
            DayMasks cells = oldCells(j);
            for (std::size_t day = 1; day <= MaxDays; ++day)
                if ((m_now >> day) & 1U)
                    cells[day] = m_wc.m_events[j].cells[day];
            return cells;
        }
        std::uint32_t resourceDay(CodeId r, int day) const override
        {
            std::uint32_t mask = m_wc.m_view.resourceDay(r, day);
            if ((m_now >> day) & 1U)
                return mask;
            // What the events hold now goes before what they held then comes back: one may
            // have taken another's cells.
            const auto dd = static_cast<std::size_t>(day);
            const std::vector<std::size_t> events = touched();
            for (const std::size_t j : events)
                if (holds(j, r))
                    mask &= ~(m_wc.m_events[j].cells[dd] & ~m_wc.m_events[j].pinned[dd]);
            for (const std::size_t j : events)
                if (holds(j, r))
                    mask |= oldCells(j)[dd];
            return mask;
        }
        std::uint32_t resourceBusy(CodeId r, int day) const override
        {
            const int row = m_wc.m.rowOf(r);
            return row < 1 ? 0 : resourceDay(r, day) | m_wc.m_fixed[dayIndex(row, day)];
        }
        DayMasks eventCells(CodeId e) const override
        {
            const std::int32_t i = m_wc.indexOf(e);
            return i >= 0 ? cellsOf(static_cast<std::size_t>(i)) : m_wc.m_view.eventCells(e);
        }
        int eventLeft(CodeId e) const override
        {
            const std::int32_t i = m_wc.indexOf(e);
            if (i < 0)
                return m_wc.m_view.eventLeft(e);
            const auto j = static_cast<std::size_t>(i);
            return m_wc.m_events[j].left + periods(m_wc.m_events[j].cells) - periods(cellsOf(j));
        }
        int resourceLeft(CodeId r) const override
        {
            int left = m_wc.m_view.resourceLeft(r);
            for (const std::size_t j : touched())
                if (holds(j, r))
                    left += periods(m_wc.m_events[j].cells) - periods(cellsOf(j));
            return left;
        }

    private:
        static int periods(const DayMasks &cells)
        {
            int n = 0;
            for (std::size_t day = 1; day <= MaxDays; ++day)
                n += bellCount(cells[day]);
            return n;
        }
        bool holds(std::size_t j, CodeId r) const
        {
            const auto &res = m_wc.m_events[j].resources;
            return std::find(res.begin(), res.end(), r) != res.end();
        }
        std::vector<std::size_t> touched() const
        {
            std::vector<std::size_t> out;
            for (std::size_t k = m_mark; k < m_wc.m_journal.size(); ++k)
                if (std::find(out.begin(), out.end(), m_wc.m_journal[k].event) == out.end())
                    out.push_back(m_wc.m_journal[k].event);
            return out;
        }
        const WeekCompletion &m_wc;
        std::size_t m_mark;
        std::uint32_t m_now;
    };

    const WeekMatrix &m;
    const CompletionSettings &m_s;
    Random &m_random;
    const PlacingRules *m_fit = nullptr; // null: no hard rule to keep
    const RoomsForPlacing *m_rooms = nullptr;
    std::unordered_map<CodeId, DayMasks> m_claimed; // per room: cells blocks of choices take
    View m_view;
    View m_viewOut;
    View m_viewEdit;
    // The edit ruleAllowed weighs: the day, the event and the bells it gets (m_hit leave).
    int m_editDay = 0;
    std::size_t m_editEvent = 0;
    std::uint32_t m_editBells = 0;
    std::vector<std::int32_t> m_indexOf; // per CodeId: index into m_events, -1
    int m_days = 0;
    int m_bells = 0;
    std::vector<Movable> m_events;
    std::vector<std::uint32_t> m_fixed;   // per (row, day): cells that stay as they are
    std::vector<std::uint32_t> m_movable; // per (row, day): cells of movable events
    std::vector<std::int32_t> m_owner;    // per cell: index of the movable event there, -1
    std::vector<int> m_rowLeft;           // per row: periods its movable events have left
    std::vector<std::size_t> m_waiting;   // events with periods left
    std::vector<std::int32_t> m_waitPos;  // per event: position in m_waiting, -1
    std::vector<DayMasks> m_best;
    DayMasks m_open{}; // per day: the bells where cells may be added
    int m_left = 0;
    int m_leftAtStart = 0;
    int m_bestLeft = 0;
    std::uint32_t m_step = 0;
    std::uint32_t m_stepBase = 0; // steps of the rounds before
    // The second round: events whose hard rules let blocks share a day may take a further one.
    bool m_shareDays = false;
    // The third round: pushing out may open gaps and late starts on the way (m_relaxed); a week
    // is kept once its changes since the last kept one keep them.
    bool m_relaxed = false;
    struct Touch
    {
        std::size_t event;
        DayMasks cells; // before the change
    };
    std::vector<Touch> m_journal; // every change since the week last kept
    bool m_journaling = false;
    std::vector<std::size_t> m_hit; // scratch: events a candidate pushes out
};

bool WeekCompletion::load(const std::vector<bool> &fixedEvent, const std::vector<bool> &completed,
                          const PlacedCells *placedBefore, const std::vector<CodeId> &roomed)
{
    m_days = m.usedDays();
    m_bells = m.usedBells();
    const TimeRange &range = m_s.range;
    const int firstDay = range.startDay > 0 ? range.startDay : 1;
    const int lastDay = range.endDay > 0 ? std::min<int>(range.endDay, m_days) : m_days;
    const std::uint32_t openBells =
        bellSpan(range.startBell > 0 ? range.startBell : 1,
                 range.endBell > 0 ? std::min<int>(range.endBell, m_bells) : m_bells);
    for (int day = firstDay; day <= lastDay; ++day)
        m_open[static_cast<std::size_t>(day)] = openBells;
    const int rows = m.rowCount();
    m_fixed.assign(dayIndex(rows + 1, 0), 0);
    m_movable.assign(m_fixed.size(), 0);
    m_owner.assign(static_cast<std::size_t>(rows + 1) << MatrixRowShift, -1);
    m_rowLeft.assign(static_cast<std::size_t>(rows) + 1, 0);
    for (int r = 1; r <= rows; ++r)
        for (int day = 1; day <= m_days; ++day)
            m_fixed[dayIndex(r, day)] = m.eventMask(r, day) | m.bookingMask(r, day);

    for (const CodeId e : m.weekEvents()) {
        const MatrixEvent *ev = m.event(e);
        if (!ev || !ev->listed || fixedEvent[e])
            continue;
        Movable mv;
        mv.code = e;
        mv.rows = distinctRows(*ev);
        if (mv.rows.empty())
            continue;
        for (const std::uint16_t r : mv.rows)
            mv.resources.push_back(m.resourceOfRow(r));
        mv.start = ev->cells;
        mv.cells = ev->cells;
        if (!m_s.movePlaced) {
            const DayMasks before = placedBefore ? placedBefore->in(e, m.week()) : ev->cells;
            for (std::size_t day = 1; day <= MaxDays; ++day)
                mv.pinned[day] = before[day] & ev->cells[day];
        }
        mv.left = completed[e] ? std::max(ev->allowed - ev->placed, 0) : 0;
        mv.cap = std::max(m_s.maxPerDay, 1);
        mv.cap = std::max(mv.cap, (ev->allowed + m_days - 1) / std::max(m_days, 1));
        mv.cap = std::min(mv.cap, m_bells);
        mv.choice = m_rooms ? m_rooms->roomsOf(e) : nullptr;
        mv.sharesDays = m_fit && m_fit->blocksMayShareDay(e, m.week());
        m_events.push_back(std::move(mv));
    }
    m_waitPos.assign(m_events.size(), -1);
    m_indexOf.assign(static_cast<std::size_t>(MaxCodes) + 1, -1);
    for (std::size_t i = 0; i < m_events.size(); ++i)
        m_indexOf[m_events[i].code] = static_cast<std::int32_t>(i);
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        const Movable &mv = m_events[i];
        for (const std::uint16_t r : mv.rows)
            for (int day = 1; day <= m_days; ++day) {
                const auto dd = static_cast<std::size_t>(day);
                const std::uint32_t bells = mv.cells[dd] & ~mv.pinned[dd];
                m_fixed[dayIndex(r, day)] &= ~bells;
                m_movable[dayIndex(r, day)] |= bells;
                setOwner(m_owner, r, day, bells, static_cast<std::int32_t>(i));
            }
        for (const std::uint16_t r : mv.rows)
            m_rowLeft[r] += mv.left;
        if (mv.choice)
            for (int day = 1; day <= m_days; ++day)
                if (const std::uint32_t block = mv.cells[static_cast<std::size_t>(day)]) {
                    const CodeId room = roomFor(i, day, block, false);
                    m_events[i].room[static_cast<std::size_t>(day)] = room;
                    if (room != 0)
                        m_claimed[room][static_cast<std::size_t>(day)] |= block;
                }
        if (mv.left > 0) {
            m_waitPos[i] = static_cast<std::int32_t>(m_waiting.size());
            m_waiting.push_back(i);
            m_left += mv.left;
        }
    }
    // Events that stay, with a room choice and no rooms chosen by hand, take a room too.
    if (m_rooms)
        for (const CodeId e : m.weekEvents()) {
            const std::vector<CodeId> *choice = m_rooms->roomsOf(e);
            const MatrixEvent *ev = m.event(e);
            if (!choice || !ev || indexOf(e) >= 0 ||
                std::find(roomed.begin(), roomed.end(), e) != roomed.end())
                continue;
            for (int day = 1; day <= m_days; ++day) {
                const std::uint32_t block = ev->cells[static_cast<std::size_t>(day)];
                for (const CodeId r : *choice) {
                    const int row = m.rowOf(r);
                    const std::uint32_t busy =
                        m_claimed[r][static_cast<std::size_t>(day)] |
                        (row > 0 ? m_fixed[dayIndex(row, day)] | m_movable[dayIndex(row, day)] : 0);
                    if (block != 0 && (busy & block) == 0) {
                        m_claimed[r][static_cast<std::size_t>(day)] |= block;
                        break;
                    }
                }
            }
        }
    m_leftAtStart = m_left;
    m_bestLeft = m_left;
    m_best.resize(m_events.size());
    for (std::size_t i = 0; i < m_events.size(); ++i)
        m_best[i] = m_events[i].cells;
    return m_left > 0;
}

void WeekCompletion::give(std::size_t i, int day, std::uint32_t bells)
{
    if (m_journaling)
        m_journal.push_back({i, m_events[i].cells});
    Movable &mv = m_events[i];
    const auto dd = static_cast<std::size_t>(day);
    if (mv.choice) {
        // The day's block, now longer, takes a room free for all of it, its own if it can.
        const std::uint32_t block = mv.cells[dd] | bells;
        if (mv.room[dd] != 0)
            m_claimed[mv.room[dd]][dd] &= ~mv.cells[dd];
        mv.room[dd] = roomFor(i, day, block, false);
        if (mv.room[dd] != 0)
            m_claimed[mv.room[dd]][dd] |= block;
    }
    mv.cells[dd] |= bells;
    for (const std::uint16_t r : mv.rows) {
        m_movable[dayIndex(r, day)] |= bells;
        setOwner(m_owner, r, day, bells, static_cast<std::int32_t>(i));
    }
    const int n = bellCount(bells);
    mv.left -= n;
    m_left -= n;
    for (const std::uint16_t r : mv.rows)
        m_rowLeft[r] -= n;
    if (mv.left == 0 && m_waitPos[i] >= 0) {
        const auto pos = static_cast<std::size_t>(m_waitPos[i]);
        m_waiting[pos] = m_waiting.back();
        m_waitPos[m_waiting[pos]] = static_cast<std::int32_t>(pos);
        m_waiting.pop_back();
        m_waitPos[i] = -1;
    }
}

// Takes out the event's cells of the day that may move; those placed before the run stay.
void WeekCompletion::takeDay(std::size_t j, int day)
{
    if (m_journaling)
        m_journal.push_back({j, m_events[j].cells});
    Movable &mv = m_events[j];
    const auto dd = static_cast<std::size_t>(day);
    const std::uint32_t bells = mv.cells[dd] & ~mv.pinned[dd];
    mv.cells[dd] = mv.pinned[dd];
    if (mv.room[dd] != 0) {
        m_claimed[mv.room[dd]][dd] &= ~bells;
        if (mv.cells[dd] == 0)
            mv.room[dd] = 0;
    }
    for (const std::uint16_t r : mv.rows) {
        m_movable[dayIndex(r, day)] &= ~bells;
        setOwner(m_owner, r, day, bells, -1);
    }
    const int n = bellCount(bells);
    mv.left += n;
    m_left += n;
    for (const std::uint16_t r : mv.rows)
        m_rowLeft[r] += n;
    if (m_waitPos[j] < 0) {
        m_waitPos[j] = static_cast<std::int32_t>(m_waiting.size());
        m_waiting.push_back(j);
    }
}

// Whether giving event i the bells keeps the hard rules once what is there (m_hit) is pushed
// out, and whether the day's gaps and late starts of every timetable the edit touches stay
// within their hard limits (taking periods out may open a gap or a late start).
bool WeekCompletion::ruleAllowed(std::size_t i, int day, std::uint32_t bells)
{
    const Movable &mv = m_events[i];
    m_editDay = day;
    m_editEvent = i;
    m_editBells = bells;
    bool ok = m_fit->allows(m_viewOut, m.week(), mv.code, mv.cells, mv.resources, day, bells);
    if (m_relaxed) {
        m_editDay = 0;
        return ok;
    }
    ok = ok && m_fit->keepsRepairable(m_view, m_viewEdit, m.week(), mv.resources, day);
    for (std::size_t k = 0; ok && k < m_hit.size(); ++k)
        ok =
            m_fit->keepsRepairable(m_view, m_viewEdit, m.week(), m_events[m_hit[k]].resources, day);
    m_editDay = 0;
    return ok;
}

std::vector<PlacingBreach> WeekCompletion::rulesAgainst(std::size_t i) const
{
    std::vector<PlacingBreach> out;
    if (!m_fit)
        return out;
    const Movable &mv = m_events[i];
    for (int day = 1; day <= m_days; ++day) {
        const auto dd = static_cast<std::size_t>(day);
        const std::uint32_t cur = mv.cells[dd];
        std::uint32_t hard = 0;
        for (const std::uint16_t r : mv.rows)
            hard |= m_fixed[dayIndex(r, day)];
        for (int bell = 1; bell <= m_bells; ++bell) {
            const std::uint32_t bit = bellSpan(bell, bell);
            if ((hard & bit) || (cur & bit) || !(bit & m_open[dd]))
                continue;
            // Only where the block of the day could grow to, or start.
            if (cur != 0 && !contiguous(cur | bit))
                continue;
            m_fit->breaches(m_view, m.week(), mv.code, mv.cells, mv.resources, day, bit, out);
        }
    }
    return out;
}

// The best place for a block of event i: cells that extend its block of a day (or start one on a
// day it has none), free of everything that stays, scored by the periods they add less those
// they push out; pushing out an event placed a moment ago is a last resort.
bool WeekCompletion::chooseFor(std::size_t i, Candidate &chosen)
{
    const Movable &mv = m_events[i];
    bool found = false;
    int seen = 0;
    std::uint32_t hard = 0;
    std::uint32_t taken = 0;
    // Days a resource of the event has started and not filled to its fewest come first.
    const std::uint32_t unfinished =
        m_fit && m_fit->hasMinimums()
            ? m_fit->unfinishedDays(m_view, m.week(), mv.resources, DayMasks{})
            : 0;
    auto consider = [&](int day, std::uint32_t bells, int penalty = 0) {
        if ((hard & bells) || (bells & ~m_open[static_cast<std::size_t>(day)]))
            return;
        m_hit.clear();
        int cost = 0;
        int tabu = 0;
        for (const std::uint16_t r : mv.rows) {
            if (!(taken & bells))
                break;
            for (std::uint32_t b = m_movable[dayIndex(r, day)] & bells; b; b &= b - 1) {
                const auto j =
                    static_cast<std::size_t>(m_owner[cellIndex(r, day, std::countr_zero(b) + 1)]);
                if (std::find(m_hit.begin(), m_hit.end(), j) != m_hit.end())
                    continue;
                m_hit.push_back(j);
                const auto dd = static_cast<std::size_t>(day);
                cost += bellCount(m_events[j].cells[dd] & ~m_events[j].pinned[dd]) *
                        static_cast<int>(m_events[j].rows.size());
                if (m_events[j].tabuUntil > m_step)
                    tabu += TabuPenalty;
            }
        }
        const int key = (bellCount(bells) * static_cast<int>(mv.rows.size()) - cost) * 64 - tabu +
                        ((unfinished >> day) & 1U ? 32 : 0) - penalty;
        if (found && key < chosen.key)
            return;
        if (m_fit && !ruleAllowed(i, day, bells))
            return;
        if (mv.choice &&
            roomFor(i, day, mv.cells[static_cast<std::size_t>(day)] | bells, true) == 0)
            return;
        if (!found || key > chosen.key) {
            chosen = {day, bells, key};
            found = true;
            seen = 1;
        } else if (key == chosen.key && m_random.below(static_cast<std::uint32_t>(++seen)) == 0) {
            chosen = {day, bells, key};
        }
    };
    const bool share = m_shareDays && mv.sharesDays;
    for (int day = 1; day <= m_days; ++day) {
        const std::uint32_t cur = mv.cells[static_cast<std::size_t>(day)];
        if (cur != 0 && !contiguous(cur) && !share)
            continue;
        const int have = bellCount(cur);
        const int room = std::min(mv.left, mv.cap - have);
        if (room <= 0)
            continue;
        hard = 0;
        taken = 0;
        for (const std::uint16_t r : mv.rows) {
            hard |= m_fixed[dayIndex(r, day)];
            taken |= m_movable[dayIndex(r, day)];
        }
        if (cur == 0) {
            for (int len = 1; len <= room; ++len)
                for (int b = 1; b + len - 1 <= m_bells; ++b)
                    consider(day, bellSpan(b, b + len - 1));
            continue;
        }
        if (share) {
            // A block of its own beside the day's, apart from it; weighed as if it pushed out
            // a period, so that a day of its own wins where one can be had.
            const std::uint32_t near = cur | (cur << 1) | (cur >> 1);
            for (int len = 1; len <= room; ++len)
                for (int b = 1; b + len - 1 <= m_bells; ++b)
                    if ((bellSpan(b, b + len - 1) & near) == 0)
                        consider(day, bellSpan(b, b + len - 1),
                                 64 * static_cast<int>(mv.rows.size()));
        }
        if (!contiguous(cur))
            continue;
        const int first = std::countr_zero(cur) + 1;
        const int last = 32 - std::countl_zero(cur);
        for (int s = std::max(1, first - room); s <= first; ++s)
            for (int t = last; t <= std::min(m_bells, last + room); ++t) {
                const int add = (t - s + 1) - have;
                if (add < 1 || add > room)
                    continue;
                consider(day, bellSpan(s, t) & ~cur);
            }
    }
    return found;
}

CodeId WeekCompletion::roomFor(std::size_t i, int day, std::uint32_t block, bool pushing) const
{
    const Movable &mv = m_events[i];
    if (!mv.choice)
        return 0;
    const auto dd = static_cast<std::size_t>(day);
    auto freeFor = [&](CodeId r) {
        std::uint32_t busy = 0;
        if (const auto it = m_claimed.find(r); it != m_claimed.end())
            busy = it->second[dd];
        if (mv.room[dd] == r)
            busy &= ~mv.cells[dd];
        const int row = m.rowOf(r);
        if (row > 0)
            busy |= m_fixed[dayIndex(row, day)] | m_movable[dayIndex(row, day)];
        if (pushing)
            for (const std::size_t j : m_hit) {
                const Movable &other = m_events[j];
                const std::uint32_t leaving = other.cells[dd] & ~other.pinned[dd];
                if (other.room[dd] == r ||
                    (row > 0 &&
                     std::find(other.rows.begin(), other.rows.end(), row) != other.rows.end()))
                    busy &= ~leaving;
            }
        return (busy & block) == 0;
    };
    if (mv.room[dd] != 0 && freeFor(mv.room[dd]))
        return mv.room[dd];
    for (const CodeId r : *mv.choice)
        if (freeFor(r))
            return r;
    return 0;
}

void WeekCompletion::restoreBest()
{
    for (std::size_t i = 0; i < m_events.size(); ++i)
        for (int day = 1; day <= m_days; ++day)
            if (m_events[i].cells[static_cast<std::size_t>(day)] !=
                m_best[i][static_cast<std::size_t>(day)])
                takeDay(i, day);
    for (std::size_t i = 0; i < m_events.size(); ++i)
        for (int day = 1; day <= m_days; ++day) {
            const std::uint32_t want = m_best[i][static_cast<std::size_t>(day)];
            const std::uint32_t have = m_events[i].cells[static_cast<std::size_t>(day)];
            if (want != have)
                give(i, day, want & ~have);
        }
}

void WeekCompletion::occupants(std::size_t i, int day, std::uint32_t bells)
{
    m_hit.clear();
    for (const std::uint16_t r : m_events[i].rows)
        for (std::uint32_t b = m_movable[dayIndex(r, day)] & bells; b; b &= b - 1) {
            const auto j =
                static_cast<std::size_t>(m_owner[cellIndex(r, day, std::countr_zero(b) + 1)]);
            if (std::find(m_hit.begin(), m_hit.end(), j) == m_hit.end())
                m_hit.push_back(j);
        }
}

bool WeekCompletion::kick(std::size_t i)
{
    std::vector<std::pair<std::size_t, int>> blocks;
    const Movable &mv = m_events[i];
    for (std::size_t j = 0; j < m_events.size(); ++j) {
        if (j == i)
            continue;
        const Movable &other = m_events[j];
        if (std::none_of(other.rows.begin(), other.rows.end(), [&](std::uint16_t r) {
                return std::find(mv.rows.begin(), mv.rows.end(), r) != mv.rows.end();
            }))
            continue;
        for (int day = 1; day <= m_days; ++day) {
            const auto dd = static_cast<std::size_t>(day);
            if (other.cells[dd] & ~other.pinned[dd])
                blocks.emplace_back(j, day);
        }
    }
    if (blocks.empty())
        return false;
    const auto &[j, day] = blocks[m_random.below(static_cast<std::uint32_t>(blocks.size()))];
    takeDay(j, day);
    m_events[j].tabuUntil = 0;
    return true;
}

bool WeekCompletion::keepsRulesSince(std::size_t mark) const
{
    if (!m_fit)
        return true;
    const JournalView was(*this, mark, 0);
    std::uint32_t days = 0;
    std::vector<CodeId> resources;
    for (std::size_t k = mark; k < m_journal.size(); ++k) {
        const std::size_t j = m_journal[k].event;
        const DayMasks old = was.oldCells(j);
        for (int day = 1; day <= m_days; ++day)
            if (old[static_cast<std::size_t>(day)] !=
                m_events[j].cells[static_cast<std::size_t>(day)])
                days |= 1U << day;
        for (const CodeId r : m_events[j].resources)
            if (std::find(resources.begin(), resources.end(), r) == resources.end())
                resources.push_back(r);
    }
    // Day by day from the week at the mark to the week now: each day's change keeps
    // the gaps, late starts and minimums as a block placed on that day must.
    std::uint32_t now = 0;
    for (int day = 1; day <= m_days; ++day) {
        const std::uint32_t bit = 1U << day;
        if (!(days & bit))
            continue;
        const JournalView before(*this, mark, now);
        const JournalView after(*this, mark, now | bit);
        if (!m_fit->keepsRepairable(before, after, m.week(), resources, day))
            return false;
        now |= bit;
    }
    return true;
}

void WeekCompletion::search(Progress &progress, int placedBefore, bool &stopped)
{
    searchRound(progress, placedBefore, stopped);
    // What one block a day leaves out may still fit where the rules let blocks share a day.
    if (m_left > 0 && !stopped &&
        std::any_of(m_waiting.begin(), m_waiting.end(),
                    [this](std::size_t i) { return m_events[i].sharesDays; })) {
        m_shareDays = true;
        searchRound(progress, placedBefore, stopped);
        m_shareDays = false;
    }
    // Where the rules a block may repair keep every chain from getting through, a walk that
    // may break them on the way, kept only where it ends keeping them.
    if (m_left > 0 && !stopped && m_fit) {
        m_relaxed = true;
        m_shareDays = true;
        m_journaling = true;
        m_journal.clear();
        searchRound(progress, placedBefore, stopped);
        m_relaxed = false;
        m_shareDays = false;
    }
}

void WeekCompletion::searchRound(Progress &progress, int placedBefore, bool &stopped)
{
    const std::int64_t limit =
        std::max<std::int64_t>(20000, std::int64_t{m_s.effort} * m_leftAtStart);
    // A search that has found no better week for this long has settled where the rules and the
    // timetables let it; more of the same steps only shift the same periods around.
    const std::int64_t settled =
        std::max<std::int64_t>(20000, std::int64_t{m_s.effort} / 16 * m_leftAtStart);
    std::int64_t lastBetter = 0;
    std::vector<std::size_t> stuck;
    Candidate c;
    for (std::int64_t step = 0; step < limit && m_left > 0 && step - lastBetter < settled; ++step) {
        m_step = m_stepBase + static_cast<std::uint32_t>(step + 1);
        if ((step & 1023) == 0) {
            progress.step(placedBefore + m_leftAtStart - m_bestLeft);
            if (progress.stopRequested()) {
                stopped = true;
                break;
            }
        }
        // An event with periods left: every other time the one pushed out last, so a chain
        // follows what it displaced, else one at random. One with no possible place at all is
        // passed over until something else changes.
        std::size_t i = m_waiting[m_random.below(static_cast<std::uint32_t>(m_waiting.size()))];
        if (m_random.below(2) == 0)
            i = m_waiting.back();
        if (!chooseFor(i, c)) {
            // The walk takes a block of another event of its timetables out instead: the
            // place the rules refuse may open once something else has moved.
            if (m_relaxed && kick(i)) {
                stuck.clear();
                continue;
            }
            if (std::find(stuck.begin(), stuck.end(), i) == stuck.end())
                stuck.push_back(i);
            if (stuck.size() >= m_waiting.size())
                break;
            continue;
        }
        stuck.clear();
        // Now and then a block goes to a place other than the best, so the chain can leave a
        // place where every move only shifts the same periods around.
        occupants(i, c.day, c.bells);
        for (const std::size_t j : m_hit)
            takeDay(j, c.day);
        give(i, c.day, c.bells);
        m_events[i].tabuUntil = m_step + TabuTenure + m_random.below(10);
        if (m_relaxed) {
            if (m_left <= m_bestLeft && (m_left < m_bestLeft || (step & 15) == 0) &&
                keepsRulesSince(0)) {
                if (m_left < m_bestLeft)
                    lastBetter = step;
                m_bestLeft = m_left;
                for (std::size_t k = 0; k < m_events.size(); ++k)
                    m_best[k] = m_events[k].cells;
                m_journal.clear();
            } else if (m_journal.size() > WalkLength) {
                m_journaling = false;
                restoreBest();
                m_journaling = true;
                m_journal.clear();
            }
        } else if (m_left < m_bestLeft) {
            m_bestLeft = m_left;
            lastBetter = step;
            for (std::size_t k = 0; k < m_events.size(); ++k)
                m_best[k] = m_events[k].cells;
        }
    }
    m_stepBase = m_step;
    m_journaling = false;
    m_journal.clear();
    restoreBest();
}

std::vector<std::pair<CodeId, std::uint8_t>> WeekCompletion::blockersOf(const ScheduleData &d,
                                                                        std::size_t i)
{
    const Movable &mv = m_events[i];
    struct Count
    {
        int cells = 0;
        CodeId resource = 0;
        std::uint8_t reasons = 0;
    };
    std::vector<Count> counts;
    // Why the row's cell is not free for the event.
    auto reason = [&](std::uint16_t r, int day, int bell) -> std::uint8_t {
        const std::uint32_t bit = bellSpan(bell, bell);
        if (m_movable[dayIndex(r, day)] & bit)
            return 0;
        const CellWord cell = m.cell(r, day, bell);
        const CodeId c = cellCode(d, cell);
        if (isBookingCell(cell))
            return roomOfSlot(d, m.week(), day, bell, m.resourceOfRow(r)) != 0 ? BlockedByManualRoom
                                                                               : BlockedByBooking;
        if (isLockedCode(d, c) && !m_s.includeLocked)
            return BlockedByLocked;
        if (findTriple(d, m.week(), day, bell, 0, 0, c) != 0)
            return BlockedByManualRoom;
        for (const Movable &other : m_events)
            if (other.code == c && (other.pinned[static_cast<std::size_t>(day)] & bit))
                return BlockedByPlacedBefore;
        return BlockedByKept;
    };
    auto add = [&](std::uint16_t r, int day, int bell) {
        const CodeId c = m.resourceOfRow(r);
        const std::uint8_t why = reason(r, day, bell);
        for (Count &p : counts)
            if (p.resource == c) {
                ++p.cells;
                p.reasons |= why;
                return;
            }
        counts.push_back({1, c, why});
    };
    for (int day = 1; day <= m_days; ++day)
        for (int bell = 1; bell <= m_bells; ++bell) {
            const std::uint32_t bit = bellSpan(bell, bell);
            if (mv.cells[static_cast<std::size_t>(day)] & bit)
                continue;
            std::uint16_t only = 0;
            int busy = 0;
            for (const std::uint16_t r : mv.rows)
                if ((m_fixed[dayIndex(r, day)] | m_movable[dayIndex(r, day)]) & bit) {
                    ++busy;
                    only = r;
                }
            if (busy == 1)
                add(only, day, bell);
        }
    std::stable_sort(counts.begin(), counts.end(),
                     [](const Count &a, const Count &b) { return a.cells > b.cells; });
    std::vector<std::pair<CodeId, std::uint8_t>> out;
    for (std::size_t k = 0; k < counts.size() && k < 3; ++k)
        out.emplace_back(counts[k].resource, counts[k].reasons);
    if (out.empty())
        for (const std::uint16_t r : mv.rows)
            out.emplace_back(m.resourceOfRow(r), 0);
    return out;
}

// Events that keep their cells in the week: locked ones (unless included), those with manually
// chosen rooms in the week (unless placed periods may move), and those in a conflict the week
// already holds.
std::vector<bool> fixedEvents(const ScheduleData &d, const WeekMatrix &m,
                              const CompletionSettings &s)
{
    std::vector<bool> fixed(static_cast<std::size_t>(MaxCodes) + 1, false);
    for (int c = 1; c <= d.codeCount; ++c)
        if (isLockedCode(d, static_cast<CodeId>(c)) && !s.includeLocked)
            fixed[static_cast<std::size_t>(c)] = true;
    if (!s.movePlaced)
        for (const CodeId e : manualRoomEvents(d, m))
            fixed[e] = true;
    for (const CodeId e : conflictingEvents(d, m))
        fixed[e] = true;
    markCoveringEvents(m, fixed);
    return fixed;
}

void storeWeek(ScheduleData &d, WeekMatrix &m, const WeekCompletion &wc, CompletionResult &r)
{
    std::vector<CellChange> changes;
    for (std::size_t i = 0; i < wc.events().size(); ++i)
        if (wc.events()[i].start != wc.best()[i])
            changes.push_back({wc.events()[i].code, wc.events()[i].start, wc.best()[i]});
    r.moved += storeCellChanges(d, m, changes, r.storeFailed);
}

} // namespace

CompletionResult completeTimetables(ScheduleData &d, const CompletionSettings &s,
                                    Progress &progress)
{
    CompletionResult result;
    const int weeks = usedWeeks(d);
    const int first = std::max<int>(s.range.startWeek > 0 ? s.range.startWeek : 1, 1);
    const int last = std::min<int>(s.range.endWeek > 0 ? s.range.endWeek : weeks, weeks);
    if (d.eventList[0] == 0 || first > last) {
        result.message = "Nothing to complete.";
        return result;
    }
    result.conflictsBefore = conflictsInWeeks(d, first, last);

    std::vector<std::uint16_t> marks(static_cast<std::size_t>(d.codeCount) + 1);
    for (int c = 1; c <= d.codeCount; ++c)
        marks[static_cast<std::size_t>(c)] = d.codes[c].flags & LinkMarksMask;

    std::vector<bool> completed(static_cast<std::size_t>(MaxCodes) + 1, false);
    for (int c = 1; c <= d.codeCount; ++c)
        completed[static_cast<std::size_t>(c)] =
            !s.markedOnly || (marks[static_cast<std::size_t>(c)] & 1);

    const int manualBefore = manualRoomAssignments(d);
    Random random(s.seed);
    WeekMatrix m;
    ProgressRun run(progress, "Completion", 0);
    std::optional<PlacingRules> fit;
    std::optional<RoomsForPlacing> rooms;
    if (!d.rules.list.empty()) {
        fit.emplace(d, usedDays(d), usedBells(d));
        if (fit->empty())
            fit.reset();
        rooms.emplace(d);
        if (rooms->empty())
            rooms.reset();
    }
    int placedBefore = 0;
    for (int w = first; w <= last && !result.stopped; ++w) {
        m.build(d, w);
        holdManualRooms(d, m);
        const std::vector<bool> fixed = fixedEvents(d, m, s);
        WeekCompletion wc(m, s, random, fit ? &*fit : nullptr, rooms ? &*rooms : nullptr);
        if (!wc.load(fixed, completed, s.placedBefore, manualRoomEvents(d, m)))
            continue;
        wc.search(progress, placedBefore, result.stopped);
        placedBefore += wc.leftAtStart() - wc.bestLeft();
        for (std::size_t i = 0; i < wc.events().size(); ++i) {
            const Movable &mv = wc.events()[i];
            if (mv.left > 0) {
                CompletionLeft left{mv.code, w, mv.left, {}, {}, wc.rulesAgainst(i)};
                for (const auto &[resource, why] : wc.blockersOf(d, i)) {
                    left.blockers.push_back(resource);
                    left.reasons.push_back(why);
                }
                result.unplaced.push_back(std::move(left));
            }
        }
        storeWeek(d, m, wc, result);
    }
    // Room choices whose event moved away no longer hold.
    if (result.moved > 0)
        validityCleanup(d, first, last);
    result.manualRoomsRemoved = std::max(manualBefore - manualRoomAssignments(d), 0);
    recount(d);
    for (int c = 1; c <= d.codeCount && c < static_cast<int>(marks.size()); ++c)
        d.codes[c].flags |= marks[static_cast<std::size_t>(c)];

    // What the store holds decides the counts: periods placed and periods still left.
    totals(d, 1, d.codeCount);
    for (const CompletionLeft &l : result.unplaced)
        result.left += l.periods;
    result.placed = placedBefore;
    result.conflictsAfter = conflictsInWeeks(d, first, last);
    if (result.storeFailed)
        result.message = "The lecture store refused a change; the event kept its periods.";
    else if (result.stopped)
        result.message = "Stopped.";
    return result;
}

CompletionResult completeTimetables(ScheduleData &d, const CompletionSettings &s)
{
    NullProgress progress;
    return completeTimetables(d, s, progress);
}

PlacedCells PlacedCells::of(const ScheduleData &d)
{
    PlacedCells placed;
    const LectureIndex index(d);
    WeekAllocation wa;
    for (int i = 1; i <= d.eventList[0]; ++i) {
        const CodeId e = d.eventList[i];
        loadWeekAllocation(d, e, wa, index);
        for (const LectureView &v : wa.timetable) {
            if (v.word == 0 || isBookingWord(v.word) || !validTimetableLecture(d, v))
                continue;
            const std::uint32_t bells = bellSpan(v.startBell, v.endBell);
            for (int w = v.startWeek; w <= v.endWeek; ++w) {
                DayMasks &cells = placed.m_cells[(static_cast<std::uint32_t>(e) << 8) |
                                                 static_cast<std::uint32_t>(w)];
                for (int day = v.startDay; day <= v.endDay; ++day)
                    cells[static_cast<std::size_t>(day)] |= bells;
            }
        }
    }
    return placed;
}

DayMasks PlacedCells::in(CodeId e, int week) const
{
    const auto it =
        m_cells.find((static_cast<std::uint32_t>(e) << 8) | static_cast<std::uint32_t>(week));
    return it == m_cells.end() ? DayMasks{} : it->second;
}

int storeCellChanges(ScheduleData &d, WeekMatrix &m, const std::vector<CellChange> &changes,
                     bool &storeFailed)
{
    const int days = m.usedDays();
    auto runs = [](std::uint32_t mask, auto &&f) {
        while (mask) {
            const int first = std::countr_zero(mask) + 1;
            const int len = std::countr_one(mask >> (first - 1));
            f(first, len);
            mask &= ~bellSpan(first, first + len - 1);
        }
    };
    int moved = 0;
    std::vector<bool> keep(changes.size(), false);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const CellChange &c = changes[i];
        bool away = false;
        for (int day = 1; day <= days; ++day) {
            const auto dd = static_cast<std::size_t>(day);
            const std::uint32_t gone = c.from[dd] & ~c.to[dd];
            away = away || gone != 0;
            runs(gone, [&](int bell, int len) {
                if (!m.deleteBlock(d, c.event, day, bell, len)) {
                    storeFailed = true;
                    keep[i] = true;
                }
            });
        }
        moved += away ? 1 : 0;
    }
    std::vector<std::uint16_t> scratch;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const CellChange &c = changes[i];
        if (keep[i])
            continue;
        const std::span<const std::uint16_t> rows = m.rowsOf(d, c.event, scratch);
        for (int day = 1; day <= days; ++day) {
            const auto dd = static_cast<std::size_t>(day);
            runs(c.to[dd] & ~c.from[dd], [&](int bell, int len) {
                const std::uint32_t bits = bellSpan(bell, bell + len - 1);
                for (const std::uint16_t row : rows)
                    if ((m.eventMask(row, day) | m.bookingMask(row, day)) & bits)
                        return;
                if (!m.insertBlock(d, c.event, day, bell, len))
                    storeFailed = true;
            });
        }
    }
    return moved;
}

void markCoveringEvents(const WeekMatrix &m, std::vector<bool> &marks)
{
    if (m.hidesNothing())
        return;
    for (const CodeId e : m.weekEvents()) {
        const MatrixEvent *ev = m.event(e);
        if (!ev || e >= marks.size())
            continue;
        for (const std::uint16_t r : ev->rows)
            for (int day = 1; day <= m.usedDays() && !marks[e]; ++day)
                for (std::uint32_t b = ev->cells[static_cast<std::size_t>(day)]; b; b &= b - 1)
                    if (m.hidesAt(r, day, std::countr_zero(b) + 1)) {
                        marks[e] = true;
                        break;
                    }
    }
}

std::string completionReport(const ScheduleData &d, const CompletionResult &r)
{
    std::string text;
    for (const CompletionLeft &l : r.unplaced) {
        text += d.codes[l.event].code.str() + " (week " + std::to_string(l.week) +
                "): " + std::to_string(l.periods) + " periods, blocked by ";
        for (std::size_t k = 0; k < l.blockers.size(); ++k) {
            text += (k ? ", " : "") + d.codes[l.blockers[k]].code.str();
            const std::uint8_t why = k < l.reasons.size() ? l.reasons[k] : 0;
            std::string words;
            for (const auto &[bit, word] :
                 {std::pair{BlockedByBooking, "booked"},
                  std::pair{BlockedByManualRoom, "room chosen by hand"},
                  std::pair{BlockedByLocked, "locked"},
                  std::pair{BlockedByPlacedBefore, "placed before the run"},
                  std::pair{BlockedByKept, "kept in place"}})
                if (why & bit)
                    words += (words.empty() ? "" : ", ") + std::string(word);
            if (!words.empty())
                text += " (" + words + ")";
        }
        if (!l.rules.empty())
            text += "; rules: " + breachText(d, l.rules);
        text += '\n';
    }
    return text;
}

} // namespace quivra
