/*
 * Builds and edits one week's timetable grid: a row per timetabled resource and a cell per day and
 * bell. Each cell shows one lecture word, while words that lose a collision wait in a hidden list.
 * build enters the resources' bookings, then event periods in eventList order, keeping per row and
 * day an event mask and a booking mask, and gap sums per category. Each edit writes the store
 * first and changes the grid only on success. It then logs a MoveStep that applyStep replays to
 * reverse it. The command functions add the lock prompt, a free-cells test and the report.
 */
#include "engine/weekmatrix.h"

#include "engine/bookings.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/gaps.h"
#include "engine/lecturestore.h"
#include "engine/placement.h"
#include "engine/weekstore.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <utility>

namespace quivra {

namespace {

// A period carries the event bit without the booking bit. A booking can carry the event bit as
// well, which is why the booking bit decides.
bool isPeriodCell(CellWord w)
{
    return (w & CellEventBit) && !(w & CellBookingBit);
}

bool covers(const LectureView &v, int week)
{
    // Inclusive at both ends.
    return v.startWeek <= week && week <= v.endWeek;
}

// Period cells of the event's loaded lectures in one week, per day.
DayMasks weekCellsOf(const ScheduleData &d, const WeekAllocation &wa, int week)
{
    // Not clipped to the days and bells in use, the same way enterEvents fills MatrixEvent::cells,
    // so agreesWith can compare the two directly.
    DayMasks cells{};
    for (const LectureView &v : wa.timetable) {
        if (!isPeriodCell(v.word) || !covers(v, week) || !validTimetableLecture(d, v))
            continue;
        for (int day = v.startDay; day <= v.endDay; ++day)
            cells[static_cast<std::size_t>(day)] |= bellMask(v.startBell, v.endBell);
    }
    return cells;
}

// Period cells of the event's own lectures in one week, per day.
DayMasks storedWeekCells(ScheduleData &d, CodeId e, int week)
{
    WeekAllocation wa;
    // Loads without an index, which costs one pass over the store per call.
    loadWeekAllocation(d, e, wa);
    return weekCellsOf(d, wa, week);
}

} // namespace

// These three tables are indexed directly by code number, so each holds a slot for every code the
// table can hold.
WeekMatrix::WeekMatrix() : m_rowOf(CodeTableSize), m_rank(CodeTableSize), m_slotOf(CodeTableSize) {}

int WeekMatrix::rowOf(CodeId c) const
{
    // Returns 0 for codes outside the table and for codes given no row.
    return c >= 1 && c < CodeTableSize ? m_rowOf[static_cast<std::size_t>(c)] : 0;
}

CodeId WeekMatrix::resourceOfRow(int row) const
{
    // Row 0 is a placeholder in m_rowCode, so it and rows past the count give code 0.
    return row >= 1 && row <= m_rows ? m_rowCode[static_cast<std::size_t>(row)] : CodeId{0};
}

void WeekMatrix::setCurrentRow(int row)
{
    // max(m_rows, 1) keeps the bounds ordered when there are no rows; the current row is then 1.
    m_currentRow = std::clamp(row, 1, std::max(m_rows, 1));
}

int WeekMatrix::build(ScheduleData &d, int week)
{
    // Rebuilds the lists by default; the Lists overload lets a caller choose.
    return build(d, week, Lists::Recount);
}

int WeekMatrix::build(ScheduleData &d, int week, Lists lists)
{
    if (lists == Lists::Recount)
        rebuildLists(d);
    // resetForWeek must precede takeRows, which refills the tables it zeroes. Both must precede
    // the entries, which need rowOf and the ranks.
    resetForWeek(d, week);
    takeRows(d);
    // While building, show only sets the masks; the gap sums are taken once at the end.
    m_building = true;
    // Every code's entries found in one pass over the store, not one pass per row and event.
    const LectureIndex index(d);
    enterResourceBookings(d, index);
    enterEvents(d, index);
    m_building = false;
    sumCategoryGaps();
    // The balance limits need the finished masks, and the write counters restart so the build's
    // own writes are not counted.
    takeBalanceLimits();
    setCurrentRow(m_currentRow);
    m_nonZeroWrites = m_zeroWrites = 0;
    return m_rows;
}

// Forgets the last week: counters, hidden cells, events, the log, and the LinkMarks of all codes.
void WeekMatrix::resetForWeek(ScheduleData &d, int week)
{
    // A week outside 1..MaxWeeks becomes 0. For week 0 the build enters no lecture and leaves
    // every row empty.
    m_week = week >= 1 && week <= MaxWeeks ? week : 0;
    m_days = calendarDays(d);
    m_bells = calendarBells(d);
    m_conflicts = m_nonZeroWrites = m_zeroWrites = 0;
    m_largestCollection = 0;
    m_hidden.clear();
    m_events.clear();
    m_weekEvents.clear();
    m_log.clear();
    m_strip.clear();
    m_stripWeeks = 0;
    m_stripCode = 0;
    std::fill(m_rowOf.begin(), m_rowOf.end(), 0);
    std::fill(m_slotOf.begin(), m_slotOf.end(), 0);
    std::fill(m_rank.begin(), m_rank.end(), 0);
    // Copied so each cell word can be reduced to its code with one mask.
    m_codeMask = d.lectureCodeMask;

    // Each build clears the LinkMarks bits of every code.
    for (int c = 1; c <= d.codeCount; ++c)
        d.codes[c].flags &= static_cast<std::uint16_t>(~LinkMarksMask);
}

// One row per timetabled resource in table order, the cells all free, and every event's rank
// in eventList.
void WeekMatrix::takeRows(const ScheduleData &d)
{
    // Index 0 is a placeholder so that rows count from 1.
    m_rowCode.assign(1, 0);
    m_rowCategory.assign(1, 0);
    m_rows = 0;
    // Events and resources flagged NoTimetableBit get no row. Past MaxMatrixRows, later resources
    // get none either, and their rowOf stays 0.
    for (int c = 1; c <= d.codeCount && m_rows < MaxMatrixRows; ++c) {
        const CodeRecord &rec = d.codes[c];
        if (rec.isEvent() || (rec.flags & NoTimetableBit))
            continue;
        m_rowOf[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(++m_rows);
        m_rowCode.push_back(static_cast<CodeId>(c));
        m_rowCategory.push_back(static_cast<std::uint8_t>(categoryOf(d, static_cast<CodeId>(c))));
    }
    // A cell index packs row, day and bell into bit fields (show decodes them), so each row takes
    // 1 << MatrixRowShift entries whatever days and bells are in use.
    m_cells.assign(static_cast<std::size_t>(m_rows + 1) << MatrixRowShift, 0);
    m_hiddenCount.assign(m_cells.size(), 0);
    // One event mask and one booking mask per row and day, each a 32-bit set of bells.
    m_eventMask.assign(static_cast<std::size_t>(m_rows + 1) * (MaxDays + 1), 0);
    m_bookingMask.assign(m_eventMask.size(), 0);
    m_categoryGaps = {};

    // eventList[0] is the list's length. An event's rank is its 1-based position, which outranks
    // compares; codes not in the list keep rank 0.
    const int events = std::min<int>(d.eventList[0], MaxCodes);
    for (int i = 1; i <= events; ++i)
        if (validCode(d, d.eventList[i]))
            m_rank[d.eventList[i]] = static_cast<std::uint16_t>(i);
}

// Enters the lecture's cells of this week into the rows, clipped to the days and bells in use.
void WeekMatrix::enterLecture(const ScheduleData &d, const LectureView &v, CellWord word,
                              std::span<const std::uint16_t> rows)
{
    // Lectures of other weeks and invalid lectures add nothing.
    if (!covers(v, m_week) || !validTimetableLecture(d, v))
        return;
    // Only the ends are clipped to the days and bells in use.
    const int lastDay = std::min<int>(v.endDay, m_days);
    const int lastBell = std::min<int>(v.endBell, m_bells);
    for (const std::uint16_t row : rows)
        for (int day = v.startDay; day <= lastDay; ++day)
            for (int bell = v.startBell; bell <= lastBell; ++bell)
                enterCell(cellIndex(row, day, bell), word);
}

// The resources' own bookings, entered before the events so the events' periods show over them.
void WeekMatrix::enterResourceBookings(const ScheduleData &d, const LectureIndex &index)
{
    if (m_week == 0)
        return;
    WeekAllocation wa;
    for (int row = 1; row <= m_rows; ++row) {
        const CodeId c = m_rowCode[static_cast<std::size_t>(row)];
        loadWeekAllocation(d, c, wa, index);
        // A resource's booking lands only in its own row.
        const std::uint16_t rows[1] = {static_cast<std::uint16_t>(row)};
        for (std::size_t i = 0; i < wa.timetable.size(); ++i) {
            const LectureView &v = wa.timetable[i];
            if (!isBookingWord(v.word))
                continue;
            // The kind is the low byte of the parallel kinds list, or 1 when that list is shorter;
            // either way it is at least 1.
            const int kind = i < wa.timetableKinds.size() ? wa.timetableKinds[i] & 0xFF : 1;
            enterLecture(d, v, makeCell(v.word, std::max(kind, 1)), rows);
        }
    }
}

// Events in eventList order. An event placed in the week without an allocation there still
// occupies its cells, so nothing can be placed over it unseen.
void WeekMatrix::enterEvents(const ScheduleData &d, const LectureIndex &index)
{
    const int events = std::min<int>(d.eventList[0], MaxCodes);
    WeekAllocation wa;
    for (int i = 1; m_week != 0 && i <= events; ++i) {
        const CodeId e = d.eventList[i];
        // Codes that are not events get no MatrixEvent, and neither do events with no members or
        // events neither allocated nor placed this week.
        if (!validCode(d, e) || !d.codes[e].isEvent() || d.codes[e].links == 0)
            continue;
        loadWeekAllocation(d, e, wa, index);
        const int allowed = wa.allocated[static_cast<std::size_t>(m_week)];
        const int placed = wa.scheduled[static_cast<std::size_t>(m_week)];
        if (allowed == 0 && placed == 0)
            continue;
        MatrixEvent ev;
        ev.code = e;
        ev.allowed = allowed;
        ev.placed = placed;
        // An event placed without an allocation this week is entered but not listed. It stays out
        // of m_weekEvents and insertBlock refuses it, though deleteBlock accepts it.
        ev.listed = allowed > 0;
        MemberList members = collectionOf(d, e);
        dropNoTimetable(d, members);
        // Members without a row are left out of the event's rows.
        for (int k = 1; k <= members[0]; ++k)
            if (const int row = rowOf(members[static_cast<std::size_t>(k)]))
                ev.rows.push_back(static_cast<std::uint16_t>(row));
        const CellWord own = static_cast<CellWord>(e | LectureEventBit);
        for (std::size_t k = 0; k < wa.timetable.size(); ++k) {
            const LectureView &v = wa.timetable[k];
            if (v.word == 0)
                continue;
            // The event's own bookings show in each of its rows under their booking word. They
            // stay out of ev.cells, which holds periods only.
            if (isBookingWord(v.word)) {
                const int kind = k < wa.timetableKinds.size() ? wa.timetableKinds[k] & 0xFF : 1;
                enterLecture(d, v, makeCell(v.word, std::max(kind, 1)), ev.rows);
                continue;
            }
            if (!covers(v, m_week) || !validTimetableLecture(d, v))
                continue;
            // ev.cells is not clipped, matching weekCellsOf.
            for (int day = v.startDay; day <= v.endDay; ++day)
                ev.cells[static_cast<std::size_t>(day)] |= bellMask(v.startBell, v.endBell);
            enterLecture(d, v, own, ev.rows);
        }
        if (ev.listed) {
            m_weekEvents.push_back(e);
            m_largestCollection = std::max<int>(m_largestCollection, d.codes[e].links);
        }
        m_events.push_back(std::move(ev));
        // Stored as index plus one, so 0 in m_slotOf means no MatrixEvent.
        m_slotOf[e] = static_cast<std::uint16_t>(m_events.size());
    }
}

// The gap sums per category, taken once after the build entered its cells.
void WeekMatrix::sumCategoryGaps()
{
    // Sum index 0 counts gaps among periods only; index 1 counts gaps among periods and bookings
    // together. All MaxDays days are summed, not only those in use.
    for (int row = 1; row <= m_rows; ++row) {
        const auto k = static_cast<std::size_t>(m_rowCategory[static_cast<std::size_t>(row)]);
        for (int day = 1; day <= MaxDays; ++day) {
            const auto mi = static_cast<std::size_t>(maskIndex(row, day));
            m_categoryGaps[0][k] += dayGaps(m_eventMask[mi]);
            m_categoryGaps[1][k] += dayGaps(m_eventMask[mi] | m_bookingMask[mi]);
        }
    }
}

// Keeps the grid, the events and the hidden list of the last build. Only the marks, the log, the
// conflict count, the balance limits and the write counters start over.
int WeekMatrix::reopen(ScheduleData &d)
{
    for (int c = 1; c <= d.codeCount; ++c)
        d.codes[c].flags &= static_cast<std::uint16_t>(~LinkMarksMask);
    m_log.clear();
    // A build counts one meeting for every code it leaves hidden.
    m_conflicts = static_cast<int>(m_hidden.size());
    takeBalanceLimits();
    setCurrentRow(m_currentRow);
    m_nonZeroWrites = m_zeroWrites = 0;
    return m_rows;
}

bool WeekMatrix::agreesWithStore(const ScheduleData &d, CodeId e) const
{
    // Builds a LectureIndex over the whole store on each call; checking several events is cheaper
    // through the index overload.
    return agreesWithStore(d, e, LectureIndex(d));
}

bool WeekMatrix::agreesWithStore(const ScheduleData &d, CodeId e, const LectureIndex &index) const
{
    // With no week, or with an invalid code, there is nothing to disagree with.
    if (m_week == 0 || !validCode(d, e))
        return true;
    WeekAllocation wa;
    loadWeekAllocation(d, e, wa, index);
    return agreesWith(d, e, wa);
}

bool WeekMatrix::agreesWithStore(const ScheduleData &d, CodeId e, LectureLocator &at) const
{
    if (m_week == 0 || !validCode(d, e))
        return true;
    WeekAllocation wa;
    reloadWeekAllocation(d, e, wa, at);
    return agreesWith(d, e, wa);
}

bool WeekMatrix::agreesWith(const ScheduleData &d, CodeId e, const WeekAllocation &wa) const
{
    const auto w = static_cast<std::size_t>(m_week);
    const MatrixEvent *ev = event(e);
    // Without a MatrixEvent, the store agrees only in the cases that enterEvents skips on the
    // event's own data: not an event, no members, or nothing allocated or placed this week.
    if (!ev)
        return !d.codes[e].isEvent() || d.codes[e].links == 0 ||
               (wa.allocated[w] == 0 && wa.scheduled[w] == 0);
    // The counts and the unclipped period cells must all match the loaded week.
    return ev->allowed == wa.allocated[w] && ev->placed == wa.scheduled[w] &&
           ev->cells == weekCellsOf(d, wa, m_week);
}

void WeekMatrix::takeBalanceLimits()
{
    // Minimum starts above any count and maximum below any, so a category with no rows keeps
    // MaxBells + 1 and -1.
    m_balanceMin.fill(MaxBells + 1);
    m_balanceMax.fill(-1);
    for (int row = 1; row <= m_rows; ++row) {
        const auto k = static_cast<std::size_t>(m_rowCategory[static_cast<std::size_t>(row)]);
        for (int day = 1; day <= m_days; ++day) {
            // Event bells per row and day, over the days in use only, give each category's least
            // and most.
            const int n = bellCount(eventMask(row, day));
            m_balanceMin[k] = std::min(m_balanceMin[k], n);
            m_balanceMax[k] = std::max(m_balanceMax[k], n);
        }
    }
}

void WeekMatrix::setCell(int row, int day, int bell, CellWord word)
{
    // Coordinates outside the rows, days and bells in use are ignored. The word replaces whatever
    // shows, with no precedence test and no entry in the hidden list.
    if (row < 1 || row > m_rows || day < 1 || day > m_days || bell < 1 || bell > m_bells)
        return;
    show(cellIndex(row, day, bell), word);
}

const MatrixEvent *WeekMatrix::event(CodeId e) const
{
    // Returns null for codes outside the table or without a MatrixEvent. The pointer stays valid
    // while m_events does not grow, and only the build makes it grow.
    if (e < 1 || e >= CodeTableSize || m_slotOf[static_cast<std::size_t>(e)] == 0)
        return nullptr;
    return &m_events[m_slotOf[static_cast<std::size_t>(e)] - 1u];
}

MatrixEvent *WeekMatrix::eventState(CodeId e)
{
    // Reuses the const lookup; dropping const is allowed because this object is not const here.
    return const_cast<MatrixEvent *>(std::as_const(*this).event(e));
}

std::span<const std::uint16_t> WeekMatrix::rowsOf(const ScheduleData &d, CodeId e,
                                                  std::vector<std::uint16_t> &scratch) const
{
    // Returns the stored rows of a MatrixEvent; otherwise it works out rows from the collection
    // into scratch. The span then points into scratch and lasts until scratch next changes. A code
    // that is not an event gives an empty span.
    if (const MatrixEvent *ev = event(e))
        return ev->rows;
    scratch.clear();
    if (!validCode(d, e) || !d.codes[e].isEvent())
        return scratch;
    MemberList members = collectionOf(d, e);
    dropNoTimetable(d, members);
    for (int k = 1; k <= members[0]; ++k)
        if (const int row = rowOf(members[static_cast<std::size_t>(k)]))
            scratch.push_back(static_cast<std::uint16_t>(row));
    return scratch;
}

bool WeekMatrix::inRange(int day, int bell, int length) const
{
    // The whole block must fit within the days and bells in use. Bell 5 with length 3 needs bells
    // 5..7, out of range when 6 bells are in use.
    return day >= 1 && day <= m_days && bell >= 1 && length >= 1 && bell + length - 1 <= m_bells;
}

// A period shows over a booking; of two periods the event later in eventList shows (the same
// event: the newer); of two bookings the older stays.
bool WeekMatrix::outranks(CellWord incoming, CellWord shown) const
{
    const bool inPeriod = isPeriodCell(incoming);
    const bool shownPeriod = isPeriodCell(shown);
    if (inPeriod != shownPeriod)
        return inPeriod;
    // Of two bookings, the incoming one never wins.
    if (!inPeriod)
        return false;
    // Equal ranks let the incoming period win, so one code missing from eventList (rank 0)
    // replaces another such code.
    return m_rank[incoming & m_codeMask] >= m_rank[shown & m_codeMask];
}

void WeekMatrix::show(std::uint32_t index, CellWord word)
{
    m_cells[index] = word;
    // The index holds the row in its top field and the day in three bits above MatrixDayShift. The
    // bell, counted from 1, sits in the low five bits, and that value minus one is its mask bit.
    const int row = static_cast<int>(index >> MatrixRowShift);
    const int day = static_cast<int>(index >> MatrixDayShift) & 7;
    const std::uint32_t bit = 1u << ((index & 31u) - 1);
    const auto mi = static_cast<std::size_t>(maskIndex(row, day));
    if (m_building) {
        // The build sums the gaps once at its end.
        m_eventMask[mi] = (word & CellEventBit) ? m_eventMask[mi] | bit : m_eventMask[mi] & ~bit;
        m_bookingMask[mi] =
            (word & CellBookingBit) ? m_bookingMask[mi] | bit : m_bookingMask[mi] & ~bit;
        return;
    }
    // The category sums follow the day's gaps, so a gap count never rescans the rows.
    auto &sums = m_categoryGaps;
    const auto k = static_cast<std::size_t>(m_rowCategory[static_cast<std::size_t>(row)]);
    sums[0][k] -= dayGaps(m_eventMask[mi]);
    sums[1][k] -= dayGaps(m_eventMask[mi] | m_bookingMask[mi]);
    m_eventMask[mi] = (word & CellEventBit) ? m_eventMask[mi] | bit : m_eventMask[mi] & ~bit;
    m_bookingMask[mi] =
        (word & CellBookingBit) ? m_bookingMask[mi] | bit : m_bookingMask[mi] & ~bit;
    sums[0][k] += dayGaps(m_eventMask[mi]);
    sums[1][k] += dayGaps(m_eventMask[mi] | m_bookingMask[mi]);
    // Writes after the build are counted separately, by whether they set or clear a cell.
    ++(word != 0 ? m_nonZeroWrites : m_zeroWrites);
}

void WeekMatrix::enterCell(std::uint32_t index, CellWord word)
{
    const CellWord shown = m_cells[index];
    // A free cell simply shows the word.
    if (shown == 0) {
        show(index, word);
        return;
    }
    // Each collision counts once. The losing word, incoming or shown, goes to the hidden list, and
    // the per-cell count lets eraseCell skip the search when it is 0.
    ++m_conflicts;
    ++m_hiddenCount[index];
    if (outranks(word, shown)) {
        m_hidden.push_back({index, shown});
        show(index, word);
    } else {
        m_hidden.push_back({index, word});
    }
}

void WeekMatrix::eraseCell(std::uint32_t index, CellWord word)
{
    if (m_hiddenCount[index] == 0) {
        // Nothing is hidden here: the common case costs no search.
        if (m_cells[index] == word)
            show(index, 0);
        return;
    }
    // Every hidden copy of the word at this cell is removed, in case it was entered more than
    // once.
    const auto removed = std::erase_if(
        m_hidden, [&](const Hidden &h) { return h.index == index && h.word == word; });
    m_hiddenCount[index] = static_cast<std::uint16_t>(m_hiddenCount[index] - removed);
    // A word that was only hidden leaves the shown word as it is.
    if (m_cells[index] != word)
        return;
    // Uncover what the word hid, if anything.
    auto best = m_hidden.end();
    // The hidden word that outranks the rest takes the cell. Among equal-ranked periods the last
    // one found wins; among bookings the first one found wins.
    for (auto it = m_hidden.begin(); it != m_hidden.end(); ++it)
        if (it->index == index && (best == m_hidden.end() || outranks(it->word, best->word)))
            best = it;
    if (best == m_hidden.end()) {
        // Nothing is hidden here any more, so the cell becomes free.
        show(index, 0);
        return;
    }
    const CellWord uncovered = best->word;
    m_hidden.erase(best);
    --m_hiddenCount[index];
    show(index, uncovered);
}

void WeekMatrix::enterBlock(const MatrixEvent &ev, int day, int bell, int length)
{
    // A block is the event's period word, in every one of its rows, over length bells of one day.
    const CellWord word = static_cast<CellWord>(ev.code | LectureEventBit);
    for (const std::uint16_t row : ev.rows)
        for (int b = bell; b < bell + length; ++b)
            enterCell(cellIndex(row, day, b), word);
}

void WeekMatrix::eraseBlock(const MatrixEvent &ev, int day, int bell, int length)
{
    const CellWord word = static_cast<CellWord>(ev.code | LectureEventBit);
    for (const std::uint16_t row : ev.rows)
        for (int b = bell; b < bell + length; ++b)
            eraseCell(cellIndex(row, day, b), word);
}

void WeekMatrix::probeEnter(CodeId e, int day, int bell, int length)
{
    // Probes touch only the grid: not the store, ev.cells, the counts or the log. The commands use
    // them to test a target while the event's own block is lifted.
    if (const MatrixEvent *ev = event(e); ev && inRange(day, bell, length))
        enterBlock(*ev, day, bell, length);
}

void WeekMatrix::probeErase(CodeId e, int day, int bell, int length)
{
    if (const MatrixEvent *ev = event(e); ev && inRange(day, bell, length))
        eraseBlock(*ev, day, bell, length);
}

void WeekMatrix::probeSetDay(CodeId e, int day, std::uint32_t cells)
{
    // Only the bells that differ are touched. Bells in the old day mask but not in cells are
    // erased and new ones entered, row by row; bells above MaxBells are ignored.
    MatrixEvent *ev = eventState(e);
    if (!ev || day < 1 || day > MaxDays)
        return;
    const std::uint32_t old = ev->cells[static_cast<std::size_t>(day)];
    const CellWord word = static_cast<CellWord>(ev->code | LectureEventBit);
    const std::uint32_t inRange = (std::uint32_t{1} << MaxBells) - 1;
    for (const std::uint16_t row : ev->rows) {
        for (std::uint32_t out = old & ~cells & inRange; out != 0; out &= out - 1)
            eraseCell(cellIndex(row, day, std::countr_zero(out) + 1), word);
        for (std::uint32_t in = cells & ~old & inRange; in != 0; in &= in - 1)
            enterCell(cellIndex(row, day, std::countr_zero(in) + 1), word);
    }
    // The store and ev->placed are left as they were.
    ev->cells[static_cast<std::size_t>(day)] = cells;
}

// Replaces the event's period cells of the current week by `cells` in one store; false (and the
// store unchanged) when the store has no room.
bool WeekMatrix::storeWeekCells(ScheduleData &d, CodeId e, const DayMasks &cells)
{
    WeekAllocation wa;
    // When a locator is set, it is used for both the load and the store.
    if (m_locator)
        reloadWeekAllocation(d, e, wa, *m_locator);
    else
        reloadWeekAllocation(d, e, wa);
    const std::uint16_t own = ownWord(d, e);
    // Only the event's own entries are reshaped: for the current week each day's mask is replaced
    // by cells, and the other weeks keep what they had.
    rebuildTimetable(
        d, wa, own,
        [&](std::uint16_t word, std::int16_t, OccupancyMap &m) {
            if (word != own)
                return;
            for (int day = 1; day <= MaxDays; ++day) {
                m.maskRef(m_week, day) = 0;
                m.add(m_week, day, cells[static_cast<std::size_t>(day)]);
            }
        },
        true);
    auto &allocated = wa.allocated[static_cast<std::size_t>(m_week)];
    // The week's allocation is raised to its scheduled count if lower, so the week written never
    // holds fewer allocated than scheduled.
    allocated = std::max(allocated, wa.scheduled[static_cast<std::size_t>(m_week)]);
    if ((m_locator ? storeWeekAllocation(d, e, wa, *m_locator) : storeWeekAllocation(d, e, wa)) > 0)
        return true;
    // Nothing written is a success only when there was nothing to write.
    const bool anyWeeks =
        std::any_of(wa.allocated.begin(), wa.allocated.end(), [](auto v) { return v != 0; }) ||
        std::any_of(wa.booked.begin(), wa.booked.end(), [](auto v) { return v != 0; });
    const bool anyLectures = std::any_of(wa.timetable.begin(), wa.timetable.end(),
                                         [](const LectureView &v) { return v.word != 0; });
    return !anyWeeks && !anyLectures;
}

BlockOutcome WeekMatrix::insertBlock(ScheduleData &d, CodeId e, int day, int bell, int length)
{
    MatrixEvent *ev = eventState(e);
    // Only listed events, those allocated this week, accept new blocks.
    if (!ev || !ev->listed)
        return {0, Refusal::NotInWeek};
    if (!inRange(day, bell, length))
        return {0, Refusal::OutOfRange};
    // The allowance counts bells: allowed 4 with 3 placed refuses a block of length 2.
    if (ev->placed + length > ev->allowed)
        return {0, Refusal::TooFewAllocated};
    // The block's bells as one mask; bell 2 with length 3 covers bells 2..4.
    const std::uint32_t bits = bellMask(bell, bell + length - 1);
    const auto dd = static_cast<std::size_t>(day);
    if (ev->cells[dd] & bits)
        return {0, Refusal::Overlaps};
    DayMasks next = ev->cells;
    next[dd] |= bits;
    // The store is written first. The MatrixEvent and the grid change only once the write has
    // succeeded, so a full store leaves all three as they were.
    if (!storeWeekCells(d, e, next))
        return {0, Refusal::StoreFull};
    ev->cells = next;
    ev->placed += length;
    enterBlock(*ev, day, bell, length);
    return {length, Refusal::None};
}

BlockOutcome WeekMatrix::deleteBlock(ScheduleData &d, CodeId e, int day, int bell, int length)
{
    MatrixEvent *ev = eventState(e);
    // There is no listed test here, so an event placed without an allocation can still lose its
    // blocks.
    if (!ev)
        return {0, Refusal::NotInWeek};
    if (!inRange(day, bell, length))
        return {0, Refusal::OutOfRange};
    const std::uint32_t bits = bellMask(bell, bell + length - 1);
    const auto dd = static_cast<std::size_t>(day);
    // Every bell of the block must belong to the event, and the placed count must cover the
    // block's length.
    if ((ev->cells[dd] & bits) != bits || ev->placed < length)
        return {0, Refusal::NotPlaced};
    DayMasks next = ev->cells;
    next[dd] &= ~bits;
    if (!storeWeekCells(d, e, next))
        return {0, Refusal::StoreFull};
    ev->cells = next;
    ev->placed -= length;
    eraseBlock(*ev, day, bell, length);
    return {length, Refusal::None};
}

BlockOutcome WeekMatrix::moveBlock(ScheduleData &d, CodeId e, int day, int bell, int length,
                                   int day2, int bell2)
{
    MatrixEvent *ev = eventState(e);
    if (!ev)
        return {0, Refusal::NotInWeek};
    if (!inRange(day, bell, length) || !inRange(day2, bell2, length))
        return {0, Refusal::OutOfRange};
    const std::uint32_t from = bellMask(bell, bell + length - 1);
    const std::uint32_t to = bellMask(bell2, bell2 + length - 1);
    DayMasks next = ev->cells;
    if ((next[static_cast<std::size_t>(day)] & from) != from)
        return {0, Refusal::NotPlaced};
    // Checked after NotPlaced, so a missing block is reported as missing even when the source and
    // target coincide.
    if (day == day2 && bell == bell2)
        return {0, Refusal::NothingToDo};
    // The source is cleared before the overlap test, so a block may move onto bells it partly
    // covers. Moving from bell 2 to bell 3 with length 3 frees bells 2..4 and needs bells 3..5.
    next[static_cast<std::size_t>(day)] &= ~from;
    if (next[static_cast<std::size_t>(day2)] & to)
        return {0, Refusal::Overlaps};
    next[static_cast<std::size_t>(day2)] |= to;
    // One store for both halves: the block is never lost between its delete and its insert.
    if (!storeWeekCells(d, e, next))
        return {0, Refusal::StoreFull};
    // ev->placed stays as it is, since a move keeps the count of bells.
    ev->cells = next;
    eraseBlock(*ev, day, bell, length);
    enterBlock(*ev, day2, bell2, length);
    return {length, Refusal::None};
}

BlockOutcome WeekMatrix::swapBlocks(ScheduleData &d, CodeId a, int dayA, int bellA, CodeId b,
                                    int dayB, int bellB, int length)
{
    MatrixEvent *ea = eventState(a);
    MatrixEvent *eb = eventState(b);
    if (!ea || !eb)
        return {0, Refusal::NotInWeek};
    // The same event, or the same place for both blocks, leaves nothing to do.
    if (a == b || (dayA == dayB && bellA == bellB))
        return {0, Refusal::NothingToDo};
    if (!inRange(dayA, bellA, length) || !inRange(dayB, bellB, length))
        return {0, Refusal::OutOfRange};
    const std::uint32_t bitsA = bellMask(bellA, bellA + length - 1);
    const std::uint32_t bitsB = bellMask(bellB, bellB + length - 1);
    const auto da = static_cast<std::size_t>(dayA);
    const auto db = static_cast<std::size_t>(dayB);
    if ((ea->cells[da] & bitsA) != bitsA || (eb->cells[db] & bitsB) != bitsB)
        return {0, Refusal::NotPlaced};
    DayMasks nextA = ea->cells;
    DayMasks nextB = eb->cells;
    nextA[da] &= ~bitsA;
    nextB[db] &= ~bitsB;
    // Each event's own source is cleared before its target is tested.
    if ((nextA[db] & bitsB) || (nextB[da] & bitsA))
        return {0, Refusal::Overlaps};
    nextA[db] |= bitsB;
    nextB[da] |= bitsA;
    if (!storeWeekCells(d, a, nextA))
        return {0, Refusal::StoreFull};
    if (!storeWeekCells(d, b, nextB)) {
        // Put a back as it was; its old entries fit, since nothing else changed meanwhile.
        storeWeekCells(d, a, ea->cells);
        return {0, Refusal::StoreFull};
    }
    // Neither the listed state nor the allowance is checked, and placed stays, since both blocks
    // have the same length.
    ea->cells = nextA;
    eb->cells = nextB;
    // Both blocks leave the grid before either enters, so neither enters over the other's old
    // cells.
    eraseBlock(*ea, dayA, bellA, length);
    eraseBlock(*eb, dayB, bellB, length);
    enterBlock(*ea, dayB, bellB, length);
    enterBlock(*eb, dayA, bellA, length);
    return {length, Refusal::None};
}

// Writes the row resource's bookings of the week back from what the row shows (a period keeps
// the booking under it). True when the store holds exactly the row's bookings afterwards.
bool WeekMatrix::writeRowBookings(ScheduleData &d, int row)
{
    const CodeId c = resourceOfRow(row);
    // The store's bookings before the write. A cell showing anything but this resource's own
    // booking still counts where the store had a booking.
    WeekTimetable before;
    bookingTimetableOf(d, c, m_week, before);
    WeekTimetable t;
    t.owner = c;
    int expected = 0;
    // expected counts the cells the store should hold afterwards: the bookings of this resource
    // shown in the row, plus each cell whose non-booking word covers a stored booking.
    for (int day = 1; day <= m_days; ++day)
        for (int bell = 1; bell <= m_bells; ++bell) {
            const CellWord w = m_cells[cellIndex(row, day, bell)];
            t.cellRef(day, bell) = w;
            if (isBookingCell(w) && (w & m_codeMask) == c && !(w & CellEventBit))
                ++expected;
            else if (w != 0 && !isBookingCell(w) && before.cell(day, bell) != 0)
                ++expected;
        }
    // The row's shown cells go in whole. What writeWeekBookings keeps of them is then counted over
    // all MaxDays days and MaxBells bells.
    writeWeekBookings(d, BookingWrite::Replace, c, m_week, t);
    WeekTimetable after;
    bookingTimetableOf(d, c, m_week, after);
    int stored = 0;
    for (int day = 1; day <= MaxDays; ++day)
        for (int bell = 1; bell <= MaxBells; ++bell)
            stored += after.cell(day, bell) != 0 ? 1 : 0;
    // A shortfall means the store holds fewer bookings than the row shows.
    return stored == expected;
}

BlockOutcome WeekMatrix::toggleBookings(ScheduleData &d, int row, int kind, int day, int bell,
                                        int day2, int bell2)
{
    // The step is filled and applied but not logged.
    MoveStep step;
    return doToggle(d, row, kind, day, bell, day2, bell2, step);
}

BlockOutcome WeekMatrix::doToggle(ScheduleData &d, int row, int kind, int day, int bell, int day2,
                                  int bell2, MoveStep &step)
{
    if (row < 1 || row > m_rows || m_week == 0)
        return {0, Refusal::OutOfRange};
    // The two corners may come in either order; the rectangle runs from the smaller to the larger
    // day and bell.
    const int d1 = std::min(day, day2), d2 = std::max(day, day2);
    const int b1 = std::min(bell, bell2), b2 = std::max(bell, bell2);
    if (kind < 1 || kind > 3 || !inRange(d1, b1, 1) || !inRange(d2, b2, 1))
        return {0, Refusal::OutOfRange};
    const CodeId c = resourceOfRow(row);
    // The step carries the kind in code2.
    const CellWord booking = makeCell(static_cast<std::uint16_t>(c | LectureBookingBit), kind);
    step = MoveStep{};
    step.type = StepType::ToggleBookings;
    step.code = c;
    step.row = static_cast<std::uint16_t>(row);
    step.day = static_cast<std::uint8_t>(d1);
    step.bell = static_cast<std::uint8_t>(b1);
    step.day2 = static_cast<std::uint8_t>(d2);
    step.bell2 = static_cast<std::uint8_t>(b2);
    step.code2 = static_cast<CodeId>(kind);
    for (int dd = d1; dd <= d2; ++dd)
        for (int bb = b1; bb <= b2; ++bb) {
            const std::uint32_t index = cellIndex(row, dd, bb);
            const CellWord shown = m_cells[index];
            // A free cell gains the booking, and a cell showing this resource's own booking of any
            // kind loses it. A cell showing anything else is left out.
            if (shown == 0)
                step.cells.push_back({index, 0, booking});
            else if (isBookingCell(shown) && !(shown & CellEventBit) && (shown & m_codeMask) == c)
                step.cells.push_back({index, shown, 0});
        }
    if (step.cells.empty())
        return {0, Refusal::NothingToDo};
    const int changed = static_cast<int>(step.cells.size());
    // applyStep changes the grid and writes the row; on failure it puts both back.
    if (!applyStep(d, step))
        return {0, Refusal::StoreFull};
    return {changed, Refusal::None};
}

// What event e adds to each of its rows in this week: its period cells and the cells of its own
// bookings, within the days and bells in use.
void WeekMatrix::cellsOfEvent(const ScheduleData &d, const MatrixEvent &ev,
                              std::vector<EventCell> &out) const
{
    out.clear();
    // Periods are clipped to the days in use and, through the mask, to the bells in use.
    const CellWord own = static_cast<CellWord>(ev.code | LectureEventBit);
    const std::uint32_t bells = bellMask(1, m_bells);
    for (int day = 1; day <= m_days; ++day)
        for (std::uint32_t rest = ev.cells[static_cast<std::size_t>(day)] & bells; rest != 0;
             rest &= rest - 1)
            out.push_back({static_cast<std::uint8_t>(day),
                           static_cast<std::uint8_t>(std::countr_zero(rest) + 1), own});
    WeekAllocation wa;
    // The event's own bookings come from the store, loaded without an index.
    loadWeekAllocation(d, ev.code, wa);
    for (std::size_t k = 0; k < wa.timetable.size(); ++k) {
        const LectureView &v = wa.timetable[k];
        if (!isBookingWord(v.word) || !covers(v, m_week) || !validTimetableLecture(d, v))
            continue;
        const int kind = k < wa.timetableKinds.size() ? wa.timetableKinds[k] & 0xFF : 1;
        const CellWord word = makeCell(v.word, std::max(kind, 1));
        for (int day = v.startDay; day <= std::min<int>(v.endDay, m_days); ++day)
            for (int bell = v.startBell; bell <= std::min<int>(v.endBell, m_bells); ++bell)
                out.push_back(
                    {static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(bell), word});
    }
}

// Brings the event's rows in line with its collection as it stands: the rows it left lose its
// cells, the rows it joined gain them, the rows it kept are not touched. Returns the event's
// cells per row when a row changed, else 0.
int WeekMatrix::followCollection(const ScheduleData &d, MatrixEvent &ev)
{
    std::vector<std::uint16_t> rows;
    MemberList members = collectionOf(d, ev.code);
    dropNoTimetable(d, members);
    for (int k = 1; k <= members[0]; ++k)
        if (const int row = rowOf(members[static_cast<std::size_t>(k)]))
            rows.push_back(static_cast<std::uint16_t>(row));
    // Sorted copies feed the set differences, while ev.rows itself keeps the collection's order.
    std::vector<std::uint16_t> before = ev.rows, after = rows;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    std::vector<std::uint16_t> left, joined;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(left));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(joined));
    ev.rows = std::move(rows);
    // Rows that were kept are not touched, so their cells and hidden entries stay as they are.
    if (left.empty() && joined.empty())
        return 0;
    std::vector<EventCell> cells;
    // One cell list, worked out once, is taken out of each row that left and put into each row
    // that joined.
    cellsOfEvent(d, ev, cells);
    for (const std::uint16_t row : left)
        for (const EventCell &c : cells)
            eraseCell(cellIndex(row, c.day, c.bell), c.word);
    for (const std::uint16_t row : joined)
        for (const EventCell &c : cells)
            enterCell(cellIndex(row, c.day, c.bell), c.word);
    return static_cast<int>(cells.size());
}

BlockOutcome WeekMatrix::replaceInRows(ScheduleData &d, CodeId e, CodeId from, CodeId to)
{
    if (!validCode(d, e) || !d.codes[e].isEvent())
        return {0, Refusal::NotInWeek};
    // Replacing a resource by itself changes nothing.
    if (from == to)
        return {0, Refusal::NothingToDo};
    if (!replaceMember(d, e, from, to))
        return {0, Refusal::NotMember};
    MatrixEvent *ev = eventState(e);
    // An event without a MatrixEvent this week changes in the store only, with 0 cells.
    return {ev ? followCollection(d, *ev) : 0, Refusal::None};
}

BlockOutcome WeekMatrix::changeMember(ScheduleData &d, CodeId e, CodeId from, CodeId to,
                                      int &position)
{
    if (!validCode(d, e) || !d.codes[e].isEvent())
        return {0, Refusal::NotInWeek};
    MemberList members = collectionOf(d, e);
    const int n = std::clamp<int>(members[0], 0, MaxMembers);
    const auto at = [&members](int k) { return members.begin() + k; };
    if (to == 0) {
        // Removal: the members after k shift down one and the freed last slot is cleared. position
        // reports k, so the reversing step can put the resource back there.
        const int k = positionInList(from, members);
        if (k == 0)
            return {0, Refusal::NotMember};
        std::copy(at(k + 1), at(n + 1), at(k));
        members[static_cast<std::size_t>(n)] = 0;
        members[0] = static_cast<CodeId>(n - 1);
        position = k;
    } else {
        // Insertion needs from to be 0, room in the list, and a valid non-event code that is not
        // yet a member.
        if (from != 0 || n >= MaxMembers || !validCode(d, to) || d.codes[to].isEvent() ||
            positionInList(to, members) != 0)
            return {0, Refusal::NotMember};
        // position is clamped to 1..n+1. With 3 members and position 2, the members at 2 and 3
        // move to 3 and 4, and `to` takes position 2.
        const int k = std::clamp(position, 1, n + 1);
        std::copy_backward(at(k), at(n + 1), at(n + 2));
        members[static_cast<std::size_t>(k)] = to;
        members[0] = static_cast<CodeId>(n + 1);
    }
    // An emptied collection stores nothing and says 0; a fuller one that stores nothing found
    // no room and changed nothing.
    if (setCollection(d, e, members) != members[0])
        return {0, Refusal::StoreFull};
    MatrixEvent *ev = eventState(e);
    return {ev ? followCollection(d, *ev) : 0, Refusal::None};
}

bool WeekMatrix::applyStep(ScheduleData &d, MoveStep &step)
{
    // Each case applies the step and then flips it in place, so applying the step again reverses
    // it.
    switch (step.type) {
    case StepType::Schedule:
    case StepType::Unschedule: {
        const BlockOutcome r = step.places
                                   ? insertBlock(d, step.code, step.day, step.bell, step.length)
                                   : deleteBlock(d, step.code, step.day, step.bell, step.length);
        if (!r)
            return false;
        // places says whether the next application inserts; flipping it turns an insert into the
        // matching delete.
        step.places = !step.places;
        return true;
    }
    case StepType::Move:
        if (!moveBlock(d, step.code, step.day, step.bell, step.length, step.day2, step.bell2))
            return false;
        // Exchanging the ends makes the next application move the block back.
        std::swap(step.day, step.day2);
        std::swap(step.bell, step.bell2);
        return true;
    case StepType::Swap:
        if (!swapBlocks(d, step.code, step.day, step.bell, step.code2, step.day2, step.bell2,
                        step.length))
            return false;
        // Code a stays first. After the swap, a sits at b's old place, so the exchanged ends swap
        // the blocks back.
        std::swap(step.day, step.day2);
        std::swap(step.bell, step.bell2);
        return true;
    case StepType::ToggleBookings: {
        // exchange takes each cell's shown word off and puts its other word in, then swaps the
        // two, so running it twice restores both grid and step.
        auto exchange = [&] {
            for (ToggledCell &t : step.cells) {
                if (t.shown != 0)
                    eraseCell(t.index, t.shown);
                if (t.other != 0)
                    enterCell(t.index, t.other);
                std::swap(t.shown, t.other);
            }
        };
        exchange();
        // The store follows the grid. When it cannot, the grid is exchanged back and the row
        // rewritten to match it.
        if (writeRowBookings(d, step.row))
            return true;
        exchange();
        writeRowBookings(d, step.row);
        return false;
    }
    case StepType::ReplaceResource:
        if (step.code2 == 0 || step.code3 == 0) {
            // A resource taken out of the collection, or put back at its place.
            int position = step.row;
            if (!changeMember(d, step.code, step.code2, step.code3, position))
                return false;
            // The removal position is kept for the reinsertion that reverses it.
            step.row = static_cast<std::uint16_t>(position);
        } else if (!replaceInRows(d, step.code, step.code2, step.code3)) {
            return false;
        }
        // Swapped so that the next application replaces the other way.
        std::swap(step.code2, step.code3);
        return true;
    }
    return false;
}

BlockOutcome WeekMatrix::schedule(ScheduleData &d, CodeId e, int day, int bell, int length)
{
    const BlockOutcome r = insertBlock(d, e, day, bell, length);
    if (r) {
        MoveStep step;
        step.type = StepType::Schedule;
        step.code = e;
        step.day = static_cast<std::uint8_t>(day);
        step.bell = static_cast<std::uint8_t>(bell);
        step.length = static_cast<std::uint8_t>(length);
        // places is false, so applying the logged step deletes the block just inserted.
        step.places = false;
        m_log.record(std::move(step));
    }
    return r;
}

BlockOutcome WeekMatrix::unschedule(ScheduleData &d, CodeId e, int day, int bell, int length)
{
    const BlockOutcome r = deleteBlock(d, e, day, bell, length);
    if (r) {
        MoveStep step;
        step.type = StepType::Unschedule;
        step.code = e;
        step.day = static_cast<std::uint8_t>(day);
        step.bell = static_cast<std::uint8_t>(bell);
        step.length = static_cast<std::uint8_t>(length);
        // places is true, so applying the logged step puts the block back.
        step.places = true;
        m_log.record(std::move(step));
    }
    return r;
}

BlockOutcome WeekMatrix::move(ScheduleData &d, CodeId e, int day, int bell, int length, int day2,
                              int bell2)
{
    const BlockOutcome r = moveBlock(d, e, day, bell, length, day2, bell2);
    if (r) {
        MoveStep step;
        step.type = StepType::Move;
        step.code = e;
        step.length = static_cast<std::uint8_t>(length);
        // Sides already exchanged: applying the step moves the block back.
        step.day = static_cast<std::uint8_t>(day2);
        step.bell = static_cast<std::uint8_t>(bell2);
        step.day2 = static_cast<std::uint8_t>(day);
        step.bell2 = static_cast<std::uint8_t>(bell);
        m_log.record(std::move(step));
    }
    return r;
}

BlockOutcome WeekMatrix::swap(ScheduleData &d, CodeId a, int dayA, int bellA, CodeId b, int dayB,
                              int bellB, int length)
{
    const BlockOutcome r = swapBlocks(d, a, dayA, bellA, b, dayB, bellB, length);
    if (r) {
        MoveStep step;
        step.type = StepType::Swap;
        step.code = a;
        step.code2 = b;
        step.length = static_cast<std::uint8_t>(length);
        // After the swap a sits where b was, so the logged step starts from there.
        step.day = static_cast<std::uint8_t>(dayB);
        step.bell = static_cast<std::uint8_t>(bellB);
        step.day2 = static_cast<std::uint8_t>(dayA);
        step.bell2 = static_cast<std::uint8_t>(bellA);
        m_log.record(std::move(step));
    }
    return r;
}

BlockOutcome WeekMatrix::toggle(ScheduleData &d, int row, int kind, int day, int bell, int day2,
                                int bell2)
{
    MoveStep step;
    const BlockOutcome r = doToggle(d, row, kind, day, bell, day2, bell2, step);
    // doToggle has already applied the step and flipped it, so the log receives it ready to undo.
    if (r)
        m_log.record(std::move(step));
    return r;
}

BlockOutcome WeekMatrix::replaceResource(ScheduleData &d, CodeId e, CodeId from, CodeId to)
{
    const BlockOutcome r = replaceInRows(d, e, from, to);
    if (r) {
        MoveStep step;
        step.type = StepType::ReplaceResource;
        step.code = e;
        // Sides already exchanged: applying the step puts `from` back.
        step.code2 = to;
        step.code3 = from;
        m_log.record(std::move(step));
    }
    return r;
}

BlockOutcome WeekMatrix::removeResource(ScheduleData &d, CodeId e, CodeId r)
{
    int position = 0;
    // Code 0 is never a member.
    const BlockOutcome out =
        r == 0 ? BlockOutcome{0, Refusal::NotMember} : changeMember(d, e, r, 0, position);
    if (out) {
        MoveStep step;
        step.type = StepType::ReplaceResource;
        step.code = e;
        // Sides already exchanged: applying the step puts r back at its place.
        step.code2 = 0;
        step.code3 = r;
        step.row = static_cast<std::uint16_t>(position);
        m_log.record(std::move(step));
    }
    return out;
}

bool WeekMatrix::undo(ScheduleData &d)
{
    // The log position moves only when the step applied.
    if (!m_log.canUndo() || !applyStep(d, m_log.undoStep()))
        return false;
    m_log.undone();
    return true;
}

bool WeekMatrix::redo(ScheduleData &d)
{
    if (!m_log.canRedo() || !applyStep(d, m_log.redoStep()))
        return false;
    m_log.redone();
    return true;
}

bool WeekMatrix::withdraw(ScheduleData &d)
{
    if (!m_log.canWithdraw() || !applyStep(d, m_log.undoStep()))
        return false;
    m_log.withdraw();
    return true;
}

bool WeekMatrix::goToBookmark(ScheduleData &d)
{
    const int mark = m_log.bookmark();
    // A mark outside 0..size, or at the current position, gives false.
    if (mark < 0 || mark > m_log.size() || mark == m_log.position())
        return false;
    // Moves one step at a time; a failing step stops the walk where it is.
    while (m_log.position() < mark)
        if (!redo(d))
            return false;
    while (m_log.position() > mark)
        if (!undo(d))
            return false;
    return true;
}

int WeekMatrix::writeBack(ScheduleData &d)
{
    int stored = 0;
    for (const MatrixEvent &ev : m_events) {
        // Only events whose stored cells differ are written. The first refusal gives -1, with the
        // earlier events already stored.
        if (storedWeekCells(d, ev.code, m_week) == ev.cells)
            continue;
        if (!storeWeekCells(d, ev.code, ev.cells))
            return -1;
        ++stored;
    }
    return stored;
}

int WeekMatrix::nextBlockInRow(int row, int &day, int &bell) const
{
    if (row >= 1 && row <= m_rows) {
        // Searches from day and bell, inclusive, for the row's next event cell, over the days and
        // bells in use.
        for (int dd = std::max(day, 1); dd <= m_days; ++dd) {
            const std::uint32_t events = eventMask(row, dd) & bellMask(1, m_bells);
            const int from = dd == day ? std::max(bell, 1) : 1;
            // A start bell past MaxBells leaves nothing to find on that day.
            const std::uint32_t rest = from > MaxBells ? 0 : events & ~bellMask(1, from - 1);
            if (rest == 0)
                continue;
            const int b = std::countr_zero(rest) + 1;
            const CellWord word = m_cells[cellIndex(row, dd, b)];
            int end = b;
            // The block runs on while the next bell shows the same word. From a start at bell 3,
            // events at bells 4 and 5 give bell 4 and length 2.
            while (end < m_bells && m_cells[cellIndex(row, dd, end + 1)] == word)
                ++end;
            bell = b;
            day = dd;
            return end - b + 1;
        }
    }
    // Nothing found: day and bell go back to 1 and the result is 0.
    bell = 1;
    day = 1;
    return 0;
}

bool WeekMatrix::findCellOf(int row, std::uint16_t word, int &day, int &bell) const
{
    if (row < 1 || row > m_rows || m_days < 1 || m_bells < 1)
        return false;
    int b = std::clamp(bell, 1, m_bells);
    int dd = std::clamp(day, 1, m_days);
    // Starts after the given cell and walks days × bells cells, wrapping from the last day to the
    // first, so the given cell itself is checked last.
    for (int k = 0; k < m_days * m_bells; ++k) {
        if (++b > m_bells) {
            b = 1;
            dd = dd % m_days + 1;
        }
        if (cellLectureWord(m_cells[cellIndex(row, dd, b)]) == word) {
            bell = b;
            day = dd;
            return true;
        }
    }
    return false;
}

std::vector<FitEntry> WeekMatrix::fitList(const ScheduleData &d, int day, int bell, CodeId resource,
                                          FitFilter filter) const
{
    // The list stops at MaxFitEntries events.
    constexpr std::size_t MaxFitEntries = 210;
    std::vector<FitEntry> list;
    if (day < 1 || day > m_days || bell < 1 || bell > m_bells)
        return list;
    std::vector<std::uint16_t> scratch;
    WeekAllocation wa;
    const int events = std::min<int>(d.eventList[0], MaxCodes);
    for (int i = 1; i <= events && list.size() < MaxFitEntries; ++i) {
        const CodeId e = d.eventList[i];
        if (!validCode(d, e) || !d.codes[e].isEvent())
            continue;
        // With a resource given, only events listing it qualify.
        if (resource != 0 && positionInList(resource, collectionOf(d, e)) == 0)
            continue;
        int allocated = 0, scheduled = 0;
        // Counts come from the matrix when the event has a MatrixEvent. Otherwise they come from
        // the store for the current week, and with no week they stay 0.
        if (const MatrixEvent *ev = event(e)) {
            allocated = ev->allowed;
            scheduled = ev->placed;
        } else if (m_week != 0) {
            loadWeekAllocation(d, e, wa);
            allocated = wa.allocated[static_cast<std::size_t>(m_week)];
            scheduled = wa.scheduled[static_cast<std::size_t>(m_week)];
        }
        if ((filter == FitFilter::Allocated && allocated == 0) ||
            (filter == FitFilter::NotAllocated && allocated != 0))
            continue;
        const auto rows = rowsOf(d, e, scratch);
        // The cell must be free in every row of the event, so an event with no rows always
        // qualifies.
        if (std::all_of(rows.begin(), rows.end(),
                        [&](std::uint16_t row) { return cell(row, day, bell) == 0; }))
            list.push_back({e, allocated, scheduled});
    }
    return list;
}

WeekTotals WeekMatrix::weekTotals(const ScheduleData &d) const
{
    WeekTotals t;
    // allowed and placed are this week's, over the listed events. The other three fields are the
    // records' totals over every event with members.
    for (const CodeId e : m_weekEvents) {
        const MatrixEvent *ev = event(e);
        t.allowed += ev->allowed;
        t.placed += ev->placed;
    }
    for (int c = 1; c <= d.codeCount; ++c) {
        const CodeRecord &rec = d.codes[c];
        if (!rec.isEvent() || rec.links == 0)
            continue;
        t.allocated += rec.allocated;
        t.scheduled += rec.scheduled;
        t.planned += rec.planned;
    }
    return t;
}

// Enters one lecture's cells into the strip rows of the weeks it covers, within the days and
// bells in use, with the precedence of the rows.
void WeekMatrix::enterStripLecture(const ScheduleData &d, const LectureView &v, CellWord word)
{
    if (!validTimetableLecture(d, v))
        return;
    // Strip rows stand for weeks: a lecture fills each week it covers, up to m_stripWeeks.
    const int lastWeek = std::min<int>(v.endWeek, m_stripWeeks);
    const int lastDay = std::min<int>(v.endDay, m_days);
    const int lastBell = std::min<int>(v.endBell, m_bells);
    for (int week = v.startWeek; week <= lastWeek; ++week)
        for (int day = v.startDay; day <= lastDay; ++day)
            for (int bell = v.startBell; bell <= lastBell; ++bell) {
                CellWord &cell = m_strip[cellIndex(week, day, bell)];
                // Same precedence as in the rows, but a losing word is dropped rather than hidden.
                if (cell == 0 || outranks(word, cell))
                    cell = word;
            }
}

int WeekMatrix::fillWeekStrip(const ScheduleData &d, CodeId c)
{
    m_strip.clear();
    m_stripWeeks = 0;
    m_stripCode = 0;
    const int lastWeek = std::clamp<int>(d.scheduleExtent.endWeek, 0, MaxWeeks);
    // The strip needs a valid code, at least two weeks in the schedule and row space left.
    if (!validCode(d, c) || lastWeek < 2 || m_rows >= MaxMatrixRows)
        return 0;
    // The strip shares MaxMatrixRows with the matrix, so its weeks are capped by the rows left.
    m_stripWeeks = std::min(lastWeek, MaxMatrixRows - m_rows);
    m_stripCode = c;
    m_strip.assign(static_cast<std::size_t>(m_stripWeeks + 1) << MatrixRowShift, 0);

    const LectureIndex index(d);
    WeekAllocation wa;
    // Lectures of one code, each a period of the code when it is an event, or a booking.
    auto enterCode = [&](CodeId code) {
        loadWeekAllocation(d, code, wa, index);
        const bool event = d.codes[code].isEvent();
        const CellWord own = static_cast<CellWord>(code | LectureEventBit);
        for (std::size_t k = 0; k < wa.timetable.size(); ++k) {
            const LectureView &v = wa.timetable[k];
            if (isBookingWord(v.word)) {
                const int kind = k < wa.timetableKinds.size() ? wa.timetableKinds[k] & 0xFF : 1;
                enterStripLecture(d, v, makeCell(v.word, std::max(kind, 1)));
            } else if (event && v.word != 0) {
                enterStripLecture(d, v, own);
            }
        }
    };
    enterCode(c);
    // Then every other event whose collection lists c.
    for (const CodeId e : eventsOf(d)) {
        if (e != c && validCode(d, e) && d.codes[e].isEvent() &&
            positionInList(c, collectionOf(d, e)) != 0)
            enterCode(e);
    }
    // Returns the number of filled strip cells.
    return static_cast<int>(
        std::count_if(m_strip.begin(), m_strip.end(), [](CellWord w) { return w != 0; }));
}

namespace {

// True when every cell of the block is free in all of the event's rows.
bool blockFree(const ScheduleData &d, const WeekMatrix &m, CodeId e, int day, int bell, int length)
{
    std::vector<std::uint16_t> scratch;
    // An event with no rows finds every block free.
    for (const std::uint16_t row : m.rowsOf(d, e, scratch))
        for (int b = bell; b < bell + length; ++b)
            if (m.cell(row, day, b) != 0)
                return false;
    return true;
}

BlockOutcome report(CodeId e, BlockOutcome r, MatrixDialogue &ui)
{
    // NothingToDo is not reported as a refusal.
    if (!r && r.refusal != Refusal::NothingToDo)
        ui.refused(e, r.refusal);
    return r;
}

bool unlocked(ScheduleData &d, CodeId e, MatrixDialogue &ui)
{
    // lockGuard may ask the dialogue to unlock the event; a refusal is reported as Locked.
    if (lockGuard(d, e, [&](CodeId event) { return ui.askUnlock(event); }))
        return true;
    ui.refused(e, Refusal::Locked);
    return false;
}

} // namespace

BlockOutcome scheduleCommand(ScheduleData &d, WeekMatrix &m, CodeId e, int day, int bell,
                             int length, MatrixDialogue &ui)
{
    if (!unlocked(d, e, ui))
        return {0, Refusal::Locked};
    // The free test runs only for an event in the matrix; schedule refuses the others itself.
    if (m.event(e) && !blockFree(d, m, e, day, bell, length))
        return report(e, {0, Refusal::Blocked}, ui);
    return report(e, m.schedule(d, e, day, bell, length), ui);
}

BlockOutcome unscheduleCommand(ScheduleData &d, WeekMatrix &m, CodeId e, int day, int bell,
                               int length, MatrixDialogue &ui)
{
    if (!unlocked(d, e, ui))
        return {0, Refusal::Locked};
    return report(e, m.unschedule(d, e, day, bell, length), ui);
}

BlockOutcome moveCommand(ScheduleData &d, WeekMatrix &m, CodeId e, int day, int bell, int length,
                         int day2, int bell2, MatrixDialogue &ui)
{
    if (!unlocked(d, e, ui))
        return {0, Refusal::Locked};
    const MatrixEvent *ev = m.event(e);
    const std::uint32_t bits = bellMask(bell, bell + length - 1);
    // When the event holds the source block, the block is lifted from the grid so its own cells
    // cannot block the target. It is put back before the move.
    if (ev && day >= 1 && day <= MaxDays &&
        (ev->cells[static_cast<std::size_t>(day)] & bits) == bits) {
        m.probeErase(e, day, bell, length);
        const bool free = blockFree(d, m, e, day2, bell2, length);
        m.probeEnter(e, day, bell, length);
        if (!free)
            return report(e, {0, Refusal::Blocked}, ui);
    }
    return report(e, m.move(d, e, day, bell, length, day2, bell2), ui);
}

BlockOutcome swapCommand(ScheduleData &d, WeekMatrix &m, CodeId a, int dayA, int bellA, CodeId b,
                         int dayB, int bellB, int length, MatrixDialogue &ui)
{
    // Both events must be unlocked, and the first refusal stops the command.
    if (!unlocked(d, a, ui) || !unlocked(d, b, ui))
        return {0, Refusal::Locked};
    const MatrixEvent *ea = m.event(a);
    const MatrixEvent *eb = m.event(b);
    auto holds = [&](const MatrixEvent *ev, int day, int bell) {
        const std::uint32_t bits = bellMask(bell, bell + length - 1);
        return ev && day >= 1 && day <= MaxDays &&
               (ev->cells[static_cast<std::size_t>(day)] & bits) == bits;
    };
    // With both blocks held, both are lifted before the targets are tested, then entered again in
    // reverse order.
    if (a != b && holds(ea, dayA, bellA) && holds(eb, dayB, bellB)) {
        m.probeErase(a, dayA, bellA, length);
        m.probeErase(b, dayB, bellB, length);
        const bool free =
            blockFree(d, m, a, dayB, bellB, length) && blockFree(d, m, b, dayA, bellA, length);
        m.probeEnter(b, dayB, bellB, length);
        m.probeEnter(a, dayA, bellA, length);
        if (!free)
            return report(a, {0, Refusal::Blocked}, ui);
    }
    return report(a, m.swap(d, a, dayA, bellA, b, dayB, bellB, length), ui);
}

} // namespace quivra
