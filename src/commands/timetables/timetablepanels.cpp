/*
 * Builds the Timetables view's panels from the data set and the session's week matrix. The week
 * choice sums each week's allocated and scheduled periods over events that have links. The bird's
 * eye tables give either every matrix row or one code's week strip, and both share the headers
 * from emptyTable and the cell text from cellText. The fit panel lists the events that fit a cell.
 * Its allocation changes all pass through changeFitAllocation, which checks weekRefusal, the lock,
 * the booking and the caps, then stores the allocation, settles derived fields and reopens the
 * week with the event current; addFitEvent only picks the event and hands it on.
 */
#include "commands/timetables/timetablepanels.h"

#include "commands/commandsupport.h"
#include "commands/textfill.h"
#include "commands/timetables/timetablesupport.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/gaps.h"
#include "engine/lecturestore.h"
#include "engine/textutil.h"
#include "engine/totals.h"
#include "engine/weekstore.h"

#include <algorithm>

namespace quivra {
namespace {

// What a cell of the matrix shows: an event by `showMode`, a booking by its kind's name.
std::string cellText(const ScheduleData &d, CellWord w, int showMode)
{
    // A zero word is an empty cell and shows nothing.
    if (w == 0)
        return {};
    if (isBookingCell(w)) {
        // The kind is clamped to 1..3. Without LectureEventBit the item is shifted by three: kind
        // 2 without the bit looks up item 5, then falls back to item 2, then to "Booking 2".
        const int kind = std::clamp(cellKind(w), 1, 3);
        const int item = (cellLectureWord(w) & LectureEventBit) ? kind : kind + 3;
        std::string name = listItem(d.bookingKinds.view(), item);
        if (name.empty())
            name = listItem(d.bookingKinds.view(), kind);
        return name.empty() ? "Booking " + std::to_string(kind) : name;
    }
    return formatCode(d, cellCode(d, w), showMode);
}

BirdsEyeTable emptyTable(const ScheduleData &d, const WeekMatrix &m)
{
    BirdsEyeTable t;
    // The matrix's own day and bell counts win; the data set's counts are used only when the
    // matrix reports 0.
    t.days = m.usedDays() > 0 ? m.usedDays() : usedDays(d);
    t.bells = m.usedBells() > 0 ? m.usedBells() : usedBells(d);
    for (int day = 1; day <= t.days; ++day) {
        std::string name = listItem(d.dayNames, day);
        // Day names are cut to two characters ("Monday" gives "Mo"). A missing name becomes the
        // day number, so a header may read "3 2".
        if (name.size() > 2)
            name.resize(2);
        if (name.empty())
            name = std::to_string(day);
        for (int bell = 1; bell <= t.bells; ++bell)
            t.headers.push_back(name + " " + std::to_string(bell));
    }
    return t;
}

// Whether the week may take allocation changes: open, not protected.
std::string weekRefusal(const ScheduleData &d, const TimetablesSession &s)
{
    // An unopened session is reported before protection. Weeks before d.currentWeek are protected,
    // and an empty string means the change may go ahead.
    if (!s.isOpen())
        return "No timetables in this week";
    if (s.week() < d.currentWeek)
        return "This week is protected. Select \"Edit|Protect first weeks\" to remove protection.";
    return {};
}

} // namespace

// ----- week choice ------------------------------------------------------------------------------

std::vector<WeekChoiceLine> weekChoiceLines(const ScheduleData &d)
{
    // The count is capped at MaxWeeks; a negative count yields no lines. Line k - 1 holds week k.
    const int weeks = std::min(usedWeeks(d), MaxWeeks);
    std::vector<WeekChoiceLine> lines(static_cast<std::size_t>(std::max(weeks, 0)));
    for (int w = 1; w <= weeks; ++w)
        lines[static_cast<std::size_t>(w - 1)].week = w;
    // Shown with every refresh of the view: one pass over the store, not one per event.
    const LectureIndex index(d);
    WeekAllocation wa;
    for (int c = 1; c <= d.codeCount; ++c) {
        const CodeId e = static_cast<CodeId>(c);
        // Only valid event codes with nonzero links count; each one's allocation is added to every
        // week's line by week number.
        if (!validCode(d, e) || !d.codes[e].isEvent() || d.codes[e].links == 0)
            continue;
        loadWeekAllocation(d, e, wa, index);
        for (WeekChoiceLine &line : lines) {
            line.allocated += wa.allocated[static_cast<std::size_t>(line.week)];
            line.scheduled += wa.scheduled[static_cast<std::size_t>(line.week)];
        }
    }
    for (WeekChoiceLine &line : lines)
        line.text = fillIn("{} ({} out of {} left)", formatWeek(d, line.week, 7), line.left(),
                           line.allocated);
    return lines;
}

std::string weekChoiceQuestion(const ScheduleData &d)
{
    return fillIn("Select the active week (of {} weeks)", std::max(usedWeeks(d), 0));
}

std::string weekChoiceStatus(const WeekChoiceLine &line)
{
    return fillIn("Select the week to schedule - {} out of {} periods scheduled in this week",
                  line.scheduled, line.allocated);
}

int selectWeek(const ScheduleData &d, Prompter &p, int current)
{
    const std::vector<WeekChoiceLine> lines = weekChoiceLines(d);
    // With no weeks in use the user is not asked at all.
    if (lines.empty())
        return 0;
    std::string list;
    for (const WeekChoiceLine &line : lines)
        list += line.text + "$";
    const int chosen = p.choice(weekChoiceQuestion(d), 0,
                                std::clamp(current, 1, static_cast<int>(lines.size())), list);
    // Any answer outside the listed weeks, such as a cancel, gives 0.
    return chosen >= 1 && chosen <= static_cast<int>(lines.size()) ? chosen : 0;
}

WeekOpening weekOpening(const WeekMatrix &m)
{
    WeekOpening o;
    o.timetables = m.rowCount();
    o.caption = o.timetables > 0 ? fillIn("Timetables: {}", o.timetables)
                                 : std::string("No timetables in this week");
    o.defined = fillIn("{} timetables defined", o.timetables);
    int waiting = 0, periods = 0;
    // Only events with allowed above placed count as waiting, and periods adds the difference
    // (allowed 4, placed 1 adds 3). The total of events counts every week event.
    for (const CodeId e : m.weekEvents())
        if (const MatrixEvent *ev = m.event(e); ev && ev->allowed > ev->placed) {
            ++waiting;
            periods += ev->allowed - ev->placed;
        }
    const int events = static_cast<int>(m.weekEvents().size());
    o.events = events == 0 ? std::string("No events allocated to this week")
                           : fillIn("Select an event to schedule - {} events ({} periods) out of "
                                    "{} events allocated to this week",
                                    waiting, periods, events);
    return o;
}

// ----- bird's eye view
// ------------------------------------------------------------------------------

BirdsEyeTable birdsEyeRows(const ScheduleData &d, const WeekMatrix &m, int showMode)
{
    // Rows are 1-based. Each line holds days * bells cells in day-major order, matching the
    // headers built by emptyTable.
    BirdsEyeTable t = emptyTable(d, m);
    for (int row = 1; row <= m.rowCount(); ++row) {
        BirdsEyeLine line;
        line.code = m.resourceOfRow(row);
        line.week = m.week();
        line.label = formatCode(d, line.code, ShowCode);
        line.cells.reserve(static_cast<std::size_t>(t.days * t.bells));
        for (int day = 1; day <= t.days; ++day)
            for (int bell = 1; bell <= t.bells; ++bell)
                line.cells.push_back(cellText(d, m.cell(row, day, bell), showMode));
        t.lines.push_back(std::move(line));
    }
    return t;
}

BirdsEyeTable weekStripRows(const ScheduleData &d, WeekMatrix &m, CodeId code, int showMode)
{
    BirdsEyeTable t = emptyTable(d, m);
    // An invalid code gives the headers with no lines.
    if (!validCode(d, code))
        return t;
    // The strip must be filled before stripWeeks and stripCell are read.
    m.fillWeekStrip(d, code);
    for (int week = 1; week <= m.stripWeeks(); ++week) {
        BirdsEyeLine line;
        line.code = code;
        line.week = week;
        line.label = formatWeek(d, week, 7);
        for (int day = 1; day <= t.days; ++day)
            for (int bell = 1; bell <= t.bells; ++bell)
                line.cells.push_back(cellText(d, m.stripCell(week, day, bell), showMode));
        t.lines.push_back(std::move(line));
    }
    return t;
}

std::string birdsEyeText(const BirdsEyeTable &table)
{
    std::string text;
    // The header line starts with a tab so its columns sit above the cells rather than the label
    // column; lines end in CRLF.
    for (const std::string &h : table.headers)
        text += "\t" + h;
    text += "\r\n";
    for (const BirdsEyeLine &line : table.lines) {
        text += line.label;
        for (const std::string &cell : line.cells)
            text += "\t" + cell;
        text += "\r\n";
    }
    return text;
}

std::string birdsEyeInfo(const ScheduleData &d, const WeekMatrix &m)
{
    const WeekTotals totals = m.weekTotals(d);
    return fillIn("Week {}: {} timetables, {} events allocated to this week.\r\n"
                  "{} out of {} periods scheduled in this week; {} cell(s) held by two codes.",
                  formatWeek(d, m.week(), 7), m.rowCount(), static_cast<int>(m.weekEvents().size()),
                  totals.placed, totals.allowed, m.conflictWrites());
}

// ----- quality grid -----------------------------------------------------------------------------

std::vector<QualityGridLine> qualityGrid(const ScheduleData &d, const WeekMatrix &m)
{
    std::vector<QualityGridLine> lines;
    // A matrix with no week (below 1) gives an empty grid.
    if (m.week() < 1)
        return lines;
    // Bookings count as occupied cells only when the header's flag is nonzero.
    const QualityTable table = qualityRows(d, m, 4, d.header.bookingsCountAsOccupied != 0);
    for (const QualityRow &row : table.rows)
        lines.push_back({row.resource, formatCode(d, row.resource, ShowCodeAndName), row.total,
                         fillIn("[G={} D={} S={}]", row.gaps, row.spread, row.idle)});
    return lines;
}

// ----- fit panel --------------------------------------------------------------------------------

std::vector<FitEntry> fitEvents(const ScheduleData &d, const TimetablesSession &s, int day,
                                int bell, FitFilter filter)
{
    // A closed session offers no entries.
    if (!s.isOpen())
        return {};
    return s.matrix().fitList(d, day, bell, s.master(), filter);
}

std::string fitLine(const ScheduleData &d, const FitEntry &entry, int showMode)
{
    return fillIn("{}  ALLOC {} SCHED {}", formatCode(d, entry.event, showMode), entry.allocated,
                  entry.scheduled);
}

TimetableOutcome changeFitAllocation(ScheduleData &d, TimetablesSession &s, CodeId e,
                                     FitChange change)
{
    // Every refusal fails with its text and goes nowhere.
    const auto refuse = [](std::string text) {
        return TimetableOutcome{false, std::move(text), TimetablesGoTo::Nowhere};
    };
    if (std::string why = weekRefusal(d, s); !why.empty())
        return refuse(why);
    if (!validCode(d, e) || !isEventCode(d, e))
        return refuse("Select an event first");
    if (isLockedCode(d, e))
        return refuse(quotedCode(d, e) + " is locked: nothing was changed.");
    const int w = s.week();
    WeekAllocation wa;
    loadWeekAllocation(d, e, wa);
    const auto at = static_cast<std::size_t>(w);
    if (wa.booked[at])
        return refuse(quotedCode(d, e) + " is booked in this week: nothing was changed.");
    const int allocated = wa.allocated[at];
    const int placed = wa.scheduled[at];
    int next = allocated;
    switch (change) {
    case FitChange::Add: {
        // A week holds at most its cells, and the counters one byte; over all weeks, weighted
        // by their lengths, an event holds at most the slots of the calendar.
        const int cap = std::min({d.coding.slotsPerWeek, 255, usedDays(d) * usedBells(d)});
        long long total = 0;
        // Each week's allocation is weighted by its length, at least 1. With a total of 98, a week
        // of length 3 and slotsTotal 100, the add is refused because 101 > 100.
        for (int k = 1; k <= MaxWeeks; ++k)
            total += static_cast<long long>(wa.allocated[static_cast<std::size_t>(k)]) *
                     std::max(1, weekLength(d, k));
        if (allocated >= cap || total + std::max(1, weekLength(d, w)) > d.coding.slotsTotal)
            return refuse(quotedCode(d, e) + " cannot take more periods in this week.");
        next = allocated + 1;
        break;
    }
    // Remove and Clear touch only unscheduled periods. With 5 allocated and 3 placed, Remove gives
    // 4 and Clear gives 3.
    case FitChange::Remove:
        if (placed >= allocated)
            return refuse(quotedCode(d, e) + " has no unscheduled periods in this week.");
        next = allocated - 1;
        break;
    case FitChange::Clear:
        if (placed >= allocated)
            return refuse(quotedCode(d, e) + " has no unscheduled periods in this week.");
        next = placed;
        break;
    }
    // The cast stays in range because Add is capped at 255 and the other cases only lower the
    // count.
    wa.allocated[at] = static_cast<std::uint8_t>(next);
    // The store keeps PLANNED at least ALLOCATED, so an added period beyond it raises it.
    if (storeWeekAllocation(d, e, wa) == 0 && (next > 0 || placed > 0))
        return refuse("The data file is full: nothing was changed.");
    // The week is reopened from the stored data after derived fields are settled. setEvent follows
    // open so the rebuilt session has the event current.
    settleDerivedFields(d);
    s.open(d, w);
    s.setEvent(e);
    return {true, timetables::allocationChangedText(d, e, next, placed), TimetablesGoTo::Nowhere};
}

TimetableOutcome addFitEvent(ScheduleData &d, TimetablesSession &s, Prompter &p, int day, int bell)
{
    if (std::string why = weekRefusal(d, s); !why.empty())
        return {false, why, TimetablesGoTo::Nowhere};
    std::vector<CodeId> offered;
    std::vector<std::string> lines;
    WeekAllocation wa;
    // Candidates are fit events with nothing allocated to the week, minus locked ones and those
    // booked in the session's week; wa is reused for each.
    for (const FitEntry &entry : fitEvents(d, s, day, bell, FitFilter::NotAllocated)) {
        // Only events that may take a period here: unlocked, not booked in the week.
        if (isLockedCode(d, entry.event))
            continue;
        loadWeekAllocation(d, entry.event, wa);
        if (wa.booked[static_cast<std::size_t>(s.week())])
            continue;
        offered.push_back(entry.event);
        lines.push_back(formatCode(d, entry.event, ShowCodeAndName));
    }
    if (offered.empty())
        return {false, "No other event fits this slot.", TimetablesGoTo::Nowhere};
    const CodeId e = p.chooseAmong(d, "Add a new event to this week", offered, lines);
    // A 0 from the chooser is a cancel and returns the default outcome.
    if (e == 0)
        return {};
    // The add goes through every refusal and cap check again.
    return changeFitAllocation(d, s, e, FitChange::Add);
}

} // namespace quivra
