/*
 * Models a dialog that plans repeated placements of one event over a chosen range of weeks, days
 * and bells. calculate() rebuilds three occupancy maps: the event's own placed cells, the cells
 * its resources already fill, and the planned selection. It also rebuilds the week bookings and
 * the NOW and AVAILABLE counts. Every setter calls calculate(), so single cells toggled with
 * toggleCell() are lost on the next setting change. schedule() adds the selected cells to the
 * event's week allocation and stores it, and unschedule() clears the event's placements. Both
 * update totals and may recalculate.
 */
#include "commands/events/recurringevents.h"

#include "commands/textfill.h"
#include "engine/calendar.h"
#include "engine/clearing.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/lecturestore.h"
#include "engine/textutil.h"
#include "engine/totals.h"
#include "engine/weekstore.h"

#include <algorithm>
#include <bit>

namespace quivra {

namespace {

// Bounds are checked before the mask is read, so cells outside the table, such as a morning after
// the last week, read as empty.
bool has(const OccupancyMap &map, int week, int day, int bell)
{
    return week >= 1 && week < WeekTableSize && day >= 1 && day <= MaxDays && bell >= 1 &&
           bell <= MaxBells && (map.mask(week, day) & (1u << (bell - 1)));
}

} // namespace

// A code that is not an event becomes 0, and calculate() then leaves everything empty. The three
// maps are allocated once here and reset on each calculate().
RecurringEvents::RecurringEvents(ScheduleData &d, Prompter &p, CodeId event)
    : m_d(d), m_p(p), m_event(isEventCode(d, event) ? event : CodeId{0}),
      m_own(std::make_unique<OccupancyMap>()), m_blocked(std::make_unique<OccupancyMap>()),
      m_selected(std::make_unique<OccupancyMap>())
{
    calculate();
}

std::string RecurringEvents::code() const
{
    return validCode(m_d, m_event) ? m_d.codes[m_event].code.str() : std::string();
}

std::string RecurringEvents::caption() const
{
    return fillIn("Schedule \"{}\"", formatCode(m_d, m_event, ShowCodeAndName));
}

std::string RecurringEvents::plannedCaption() const
{
    return fillIn(" PLANNED for the event \"{}\" ", code());
}

void RecurringEvents::setMultiDay(bool on)
{
    multiDay = on;
    calculate();
}

void RecurringEvents::setDay(int day, bool checked)
{
    // Days beyond the used days are ignored.
    if (!dayEnabled(day))
        return;
    m_days[static_cast<std::size_t>(day)] = checked;
    calculate();
}

bool RecurringEvents::dayChecked(int day) const
{
    return day >= 1 && day <= MaxDays && m_days[static_cast<std::size_t>(day)];
}

bool RecurringEvents::dayEnabled(int day) const
{
    // The used day count is capped at MaxDays, the size of m_days.
    return day >= 1 && day <= std::min(usedDays(m_d), MaxDays);
}

void RecurringEvents::setStartBell(int bell)
{
    // The end bell is reset to the start, so a new start gives a one-bell range until the end is
    // set. Both are clamped to 1..usedBells, and at least 1.
    m_startBell = std::clamp(bell, 1, std::max(1, usedBells(m_d)));
    m_endBell = m_startBell;
    calculate();
}

void RecurringEvents::setEndBell(int bell)
{
    // The end bell is not raised to the start. An end bell before the start means the range runs
    // over midnight.
    m_endBell = std::clamp(bell, 1, std::max(1, usedBells(m_d)));
    calculate();
}

void RecurringEvents::setStartWeek(int week)
{
    // The end week is raised to the start when needed. For example, start 5 with end 3 becomes
    // 5..5.
    m_startWeek = std::clamp(week, 1, std::max(1, usedWeeks(m_d)));
    m_endWeek = std::max(m_endWeek, m_startWeek);
    calculate();
}

void RecurringEvents::setEndWeek(int week)
{
    // The start week is lowered to the end when needed, so the week range never inverts.
    m_endWeek = std::clamp(week, 1, std::max(1, usedWeeks(m_d)));
    m_startWeek = std::min(m_startWeek, m_endWeek);
    calculate();
}

std::string RecurringEvents::weekItem(int week) const
{
    if (weeksDated(m_d))
        return " " + formatShortDate(weekDate(m_d, week));
    return " " + formatWeek(m_d, week, 7);
}

bool RecurringEvents::booked(int week) const
{
    return week >= 1 && week < WeekTableSize && m_booked[static_cast<std::size_t>(week)] != 0;
}

bool RecurringEvents::inRange(int week) const
{
    return week >= m_startWeek && week <= m_endWeek;
}

bool RecurringEvents::blockedCell(int week, int day, int bell) const
{
    // A cell is closed when its whole week is booked, when a member resource is busy there, or
    // when the event is already placed there.
    return booked(week) || has(*m_blocked, week, day, bell) || has(*m_own, week, day, bell);
}

void RecurringEvents::select(int week, int day, int first, int last)
{
    // A booked week takes no selection at all. Single cells closed by the other two reasons are
    // skipped bell by bell.
    if (booked(week) || day < 1 || day > MaxDays)
        return;
    for (int bell = first; bell <= last; ++bell)
        if (!blockedCell(week, day, bell))
            m_selected->add(week, day, 1u << (bell - 1));
}

bool RecurringEvents::anyDay() const
{
    return std::ranges::any_of(m_days, [](bool b) { return b; });
}

void RecurringEvents::calculate()
{
    // Everything derived is zeroed, but m_days and the bell and week settings persist between
    // calls.
    m_own->reset(m_d);
    m_blocked->reset(m_d);
    m_selected->reset(m_d);
    m_booked.fill(0);
    m_now = m_available = m_weekUnits = 0;
    if (!validCode(m_d, m_event))
        return;
    const int days = std::min(usedDays(m_d), MaxDays);
    const int bells = std::min(usedBells(m_d), MaxBells);
    int first = 0, last = 0;
    // first and last are the first and last checked days. first stays 0 when no day is checked.
    for (int day = 1; day <= days; ++day) {
        if (m_days[static_cast<std::size_t>(day)]) {
            first = first == 0 ? day : first;
            last = day;
        }
    }
    // With multiDay on, the days between are checked for good in m_days. For example, Mon and Thu
    // checked also checks Tue and Wed.
    if (multiDay && first != 0)
        for (int day = first; day <= last; ++day)
            m_days[static_cast<std::size_t>(day)] = true;

    WeekAllocation wa;
    reloadWeekAllocation(m_d, m_event, wa);
    m_booked = wa.booked;
    // The week units sum the lengths of the unbooked weeks in range, and are counted even when no
    // day is checked.
    for (int w = m_startWeek; w <= m_endWeek; ++w)
        if (!booked(w))
            m_weekUnits += weekLength(m_d, w);
    if (first == 0)
        return;

    // Fills m_own with the event's placed cells.
    expandSchedule(m_d, wa, *m_own, true);
    WeekAllocation work;
    const MemberList members = collectionOf(m_d, m_event);
    // The loop is bounded by MaxMembers as well as by members[0]. Resources flagged with
    // NoTimetableBit never block a cell.
    for (int i = 1; i <= std::min<int>(members[0], MaxMembers); ++i) {
        const CodeId r = members[static_cast<std::size_t>(i)];
        if (validCode(m_d, r) && !(m_d.codes[r].flags & NoTimetableBit))
            buildOccupancy(m_d, r, *m_blocked, false, work);
    }

    // AVAILABLE counts every open cell on the checked days over all bells, not only the chosen
    // bell range, weighted by week length.
    for (int w = m_startWeek; w <= m_endWeek; ++w) {
        if (booked(w))
            continue;
        for (int day = first; day <= last; ++day) {
            if (!m_days[static_cast<std::size_t>(day)])
                continue;
            for (int bell = 1; bell <= bells; ++bell)
                if (!blockedCell(w, day, bell))
                    m_available += weekLength(m_d, w);
        }
    }

    // For example, with start bell 9 and end bell 2, each checked day is selected from bell 9 to
    // the last bell, and the next day from bell 1 to bell 2.
    const bool overMidnight = m_endBell < m_startBell;
    for (int w = m_startWeek; w <= m_endWeek; ++w) {
        if (booked(w))
            continue;
        for (int day = first; day <= last; ++day) {
            if (!m_days[static_cast<std::size_t>(day)])
                continue;
            // With multiDay on, Mon..Wed and bells 5 to 3 give Mon from bell 5 to the end, Tue
            // whole, and Wed from bell 1 to bell 3.
            if (multiDay && first < last) {
                // One stretch: from the start bell of the first day to the end bell of the last.
                select(w, day, day == first ? m_startBell : 1, day == last ? m_endBell : bells);
                continue;
            }
            if (!overMidnight) {
                select(w, day, m_startBell, m_endBell);
                continue;
            }
            select(w, day, m_startBell, bells);
            // The day after the last used day wraps to day 1 of the next week.
            int nextWeek = w, nextDay = day + 1;
            if (nextDay > days) {
                nextDay = 1;
                ++nextWeek;
            }
            // The morning after stays inside the chosen weeks, whose allocations grow.
            if (inRange(nextWeek))
                select(nextWeek, nextDay, 1, m_endBell);
        }
    }

    const CodeRecord &rec = m_d.codes[m_event];
    // AVAILABLE is capped at the periods still planned but not scheduled, and never below 0.
    m_available = std::min(m_available, std::max(0, rec.planned - rec.scheduled));
    // NOW is the number of selected cells, each weighted by its week's length.
    for (int w = m_startWeek; w <= m_endWeek; ++w)
        for (int day = 1; day <= days; ++day)
            m_now += std::popcount(m_selected->mask(w, day)) * weekLength(m_d, w);
}

int RecurringEvents::previously() const
{
    return validCode(m_d, m_event) ? m_d.codes[m_event].planned : 0;
}

std::string RecurringEvents::nowText() const
{
    return fillIn("NOW {}", m_now);
}

std::string RecurringEvents::availableText() const
{
    return fillIn("AVAILABLE {}", m_available);
}

std::string RecurringEvents::previouslyText() const
{
    return fillIn("PREVIOUSLY {}", previously());
}

std::string RecurringEvents::warning() const
{
    // The comparison is with the full planned count, not with what remains after periods already
    // scheduled.
    if (m_now <= previously())
        return {};
    return fillIn("You are about to schedule {} more periods than planned.", m_now - previously());
}

std::string RecurringEvents::periodsText() const
{
    // With 10 used bells, start 9 and end 2, the evening is 2 bells and the text reads "4 (2+2)".
    if (m_endBell >= m_startBell)
        return fillIn("{}", m_endBell - m_startBell + 1);
    const int evening = usedBells(m_d) - m_startBell + 1;
    return fillIn("{} ({}+{})", evening + m_endBell, evening, m_endBell);
}

std::string RecurringEvents::weeksText() const
{
    return fillIn("{} ... {} ({})", formatWeek(m_d, m_startWeek, 3), formatWeek(m_d, m_endWeek, 3),
                  m_endWeek - m_startWeek + 1);
}

std::string RecurringEvents::dateRange() const
{
    // Empty for a single week, for undated weeks, or when no day is checked.
    if (m_endWeek <= m_startWeek || !weeksDated(m_d) || !anyDay())
        return {};
    int first = 0, last = 0;
    for (int day = 1; day <= MaxDays; ++day) {
        if (m_days[static_cast<std::size_t>(day)]) {
            first = first == 0 ? day : first;
            last = day;
        }
    }
    // The start is the first checked day of the start week. The end counts back seven days from
    // the week after the end week, then forward to the last checked day.
    return formatShortDate(weekDate(m_d, m_startWeek) + first - 1) + " ... " +
           formatShortDate(weekDate(m_d, m_endWeek + 1) - 7 + last - 1);
}

bool RecurringEvents::canSchedule() const
{
    return m_available > 0 && m_now > 0;
}

bool RecurringEvents::canUnschedule() const
{
    return validCode(m_d, m_event) && m_d.codes[m_event].scheduled > 0;
}

int RecurringEvents::columns() const
{
    // There is one column per used week and used day, week-major.
    return std::max(0, usedWeeks(m_d)) * std::max(1, usedDays(m_d));
}

int RecurringEvents::columnWeek(int column) const
{
    // With 5 used days, column 7 is week 2, and columnDay gives day 2.
    return (column - 1) / std::max(1, usedDays(m_d)) + 1;
}

int RecurringEvents::columnDay(int column) const
{
    return (column - 1) % std::max(1, usedDays(m_d)) + 1;
}

RecurCell RecurringEvents::cell(int week, int day, int bell) const
{
    // The order sets precedence: placed beats blocked, blocked beats planned, and only the rest
    // depends on the week range.
    if (has(*m_own, week, day, bell))
        return RecurCell::Scheduled;
    if (booked(week) || has(*m_blocked, week, day, bell))
        return RecurCell::Blocked;
    if (has(*m_selected, week, day, bell))
        return RecurCell::Planned;
    return inRange(week) ? RecurCell::Available : RecurCell::Outside;
}

std::string RecurringEvents::slotLabel(int week, int day, int bell) const
{
    // A one-unit week in a dated data set shows the exact day's date rather than a week label.
    const std::string when = weekLength(m_d, week) == 1 && weeksDated(m_d)
                                 ? formatShortDate(weekDate(m_d, week) + day - 1)
                                 : formatWeek(m_d, week, 3);
    return when + "  " + formatBellRange(m_d, day, bell, 1, 3);
}

std::string RecurringEvents::cellHint(int week, int day, int bell) const
{
    if (!inRange(week))
        return fillIn("You cannot schedule the event \"{}\" outside the selected week range.",
                      code());
    const std::string slot = slotLabel(week, day, bell);
    switch (cell(week, day, bell)) {
    case RecurCell::Scheduled:
        return fillIn("You have already scheduled the event \"{}\" in this slot.", code());
    case RecurCell::Blocked: {
        // The conflicts are listed line by line. The colon is only added when the list is
        // non-empty.
        const std::string list = slotConflictText(m_d, m_event, week, day, bell, "\r\n", 1, 1);
        return fillIn("You cannot schedule the event \"{}\" in {}\r\ndue to the following "
                      "conflicts{}",
                      code(), slot, list.empty() ? std::string() : ":\r\n" + list);
    }
    case RecurCell::Planned:
        return fillIn("[Double-click] to unschedule event \"{}\" from {}", code(), slot);
    case RecurCell::Available:
        return fillIn("[Double-click] to schedule event \"{}\" in {}", code(), slot);
    case RecurCell::Outside:
        break;
    }
    return slot;
}

bool RecurringEvents::toggleCell(int week, int day, int bell)
{
    // Toggles are limited to open cells inside the used days, bells and week range. NOW changes by
    // the week's length without calling calculate(), and AVAILABLE is not updated.
    if (!inRange(week) || day < 1 || day > usedDays(m_d) || bell < 1 || bell > usedBells(m_d) ||
        blockedCell(week, day, bell))
        return false;
    const std::uint32_t bit = 1u << (bell - 1);
    if (m_selected->mask(week, day) & bit) {
        m_selected->maskRef(week, day) &= ~bit;
        m_now -= weekLength(m_d, week);
    } else {
        m_selected->add(week, day, bit);
        m_now += weekLength(m_d, week);
    }
    return true;
}

ScheduleOutcome RecurringEvents::schedule()
{
    if (!canSchedule())
        return ScheduleOutcome::Unchanged;
    // The number confirmed is the number of periods the selection schedules.
    if (!m_p.yesNoDlg(fillIn("You are about to schedule {} period(s) of event \"{}\" in {} "
                             "week(s).\r\n\r\nAre you sure you want to do that?",
                             m_now, code(), m_weekUnits),
                      0, RecurringHelpTopic))
        return ScheduleOutcome::Unchanged;

    WeekAllocation wa;
    reloadWeekAllocation(m_d, m_event, wa);
    // The old allocations are kept to restore any periods that were allocated but not yet placed.
    const auto before = wa.allocated;
    const int days = std::min(usedDays(m_d), MaxDays);
    for (int w = m_startWeek; w <= m_endWeek; ++w) {
        int cells = 0;
        for (int day = 1; day <= days; ++day)
            cells += std::popcount(m_selected->mask(w, day));
        const auto i = static_cast<std::size_t>(w);
        // Each week's allocation grows by its selected cells, capped at 255 for the byte.
        wa.allocated[i] = static_cast<std::uint8_t>(std::min(255, wa.allocated[i] + cells));
    }
    // The selection map is stamped with the event's owner word and kind 0 before compressSchedule
    // writes it into wa.
    m_selected->owner = ownWord(m_d, m_event);
    m_selected->kind = 0;
    compressSchedule(m_d, *m_selected, wa, false);
    // Periods allocated but not yet placed are used first; none of them is taken away.
    for (int w = m_startWeek; w <= m_endWeek; ++w) {
        const auto i = static_cast<std::size_t>(w);
        // With 3 allocated before and 5 scheduled now, the week keeps 5. With 6 before and 5
        // scheduled, it keeps 6.
        wa.allocated[i] = std::max(before[i], wa.scheduled[i]);
    }
    // The allocation is rebuilt from a fresh reload on each call, and the failure is reported as
    // nothing scheduled.
    if (storeWeekAllocation(m_d, m_event, wa) == 0) {
        m_p.warnDlg("The lecture store is full: nothing was scheduled.", 0, RecurringHelpTopic);
        return ScheduleOutcome::Unchanged;
    }
    totals(m_d, m_event, m_event, false);
    allResourceTotals(m_d);
    // Answering yes recalculates, so the cells just placed appear as Scheduled and the selection
    // starts empty.
    const int scheduled = m_d.codes[m_event].scheduled;
    if (scheduled > 0 &&
        m_p.yesNoDlg(fillIn("You have now scheduled {} periods of the event \"{}\".\r\n\r\n"
                            "Do you want to schedule more?",
                            scheduled, code()),
                     0, RecurringHelpTopic)) {
        calculate();
        return ScheduleOutcome::KeepOpen;
    }
    return ScheduleOutcome::Close;
}

bool RecurringEvents::unschedule()
{
    if (!canUnschedule())
        return false;
    if (!m_p.yesNoDlg(fillIn("Do you want to unschedule event \"{}\"?", code()), 0,
                      RecurringHelpTopic))
        return false;
    WeekAllocation wa;
    reloadWeekAllocation(m_d, m_event, wa);
    // Only the placements part of the clear is requested.
    ClearParts parts;
    parts.placements = true;
    clearWeeks(m_d, wa, 0, parts);
    if (storeWeekAllocation(m_d, m_event, wa) == 0) {
        m_p.warnDlg("The lecture store is full: nothing was changed.", 0, RecurringHelpTopic);
        return false;
    }
    totals(m_d, m_event, m_event, false);
    allResourceTotals(m_d);
    // The own-cell map and the counts are rebuilt to show the emptied event.
    calculate();
    return true;
}

} // namespace quivra
