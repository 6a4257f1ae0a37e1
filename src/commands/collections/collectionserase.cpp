/*
 * Erases periods of the stored event straight in the data set, not in the working copy. Each path
 * goes through eraseWeeks or repeats its steps: the event's lock question, a change to its week
 * allocation and timetable, cleanup of the weeks touched and of derived fields, then a refresh of
 * the lock flag, the event's slots and the right list. Each path also sets m_erased, which
 * disables cancel().
 */
#include "commands/collections/collectionseditor.h"

#include "commands/codelistrow.h"
#include "commands/collectionlists.h"
#include "commands/collections/editortext.h"
#include "commands/eventtools.h"
#include "engine/calendar.h"
#include "engine/clearing.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/lecturestore.h"
#include "engine/manualrooms.h"
#include "engine/recount.h"
#include "engine/seats.h"
#include "engine/textutil.h"
#include "engine/totals.h"
#include "engine/weekstore.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <sstream>

namespace quivra {

using collections::fill;

// ---- Erase ----------------------------------------------------------------------------------

std::vector<int> CollectionsEditor::scheduledWeeks() const
{
    // Empty in resource mode and for a new code; weeks run from 1, so index 0 of the table is
    // never reported.
    std::vector<int> weeks;
    if (!eventMode() || m_code == 0)
        return weeks;
    WeekAllocation wa;
    loadWeekAllocation(m_d, m_code, wa);
    for (int w = 1; w < WeekTableSize; ++w)
        if (wa.scheduled[static_cast<std::size_t>(w)] > 0)
            weeks.push_back(w);
    return weeks;
}

bool CollectionsEditor::eraseWeeks(int week, bool allocations)
{
    if (!eventMode() || m_code == 0 || !askToUnlock(m_d, m_p, m_code))
        return false;
    WeekAllocation wa;
    loadWeekAllocation(m_d, m_code, wa);
    // The range is read before clearWeeks, which may change it, so the cleanup covers every week
    // the event spanned before the erase; a zero or reversed range skips the cleanup.
    const int first = wa.firstWeek, last = wa.lastWeek;
    // Placements are always cleared, allocations only when asked: eraseScheduled keeps the weekly
    // periods, while eraseWeeklyPeriods removes them too.
    clearWeeks(m_d, wa, week, {.allocations = allocations, .placements = true});
    storeWeekAllocation(m_d, m_code, wa);
    if (first >= 1 && last >= first)
        validityCleanup(m_d, first, last);
    settleDerivedFields(m_d);
    // The lock question may have unlocked it; the stored slots are gone from the conflicts.
    m_locked = isLockedCode(m_d, m_code);
    m_eventMap = occupancyOf(m_d, m_code);
    // The data set has already changed, so cancel() is disabled from here on; rebuildRight
    // recounts which codes clash now that the event's slots are gone.
    m_erased = true;
    rebuildRight();
    return true;
}

bool CollectionsEditor::eraseScheduled(int week)
{
    if (scheduledWeeks().empty())
        return false;
    return eraseWeeks(week, false);
}

bool CollectionsEditor::erase()
{
    const std::vector<int> weeks = scheduledWeeks();
    if (weeks.empty())
        return false;
    if (weeks.size() == 1)
        return eraseScheduled(weeks.front());
    std::bitset<WeekTableSize> chosen;
    for (const int w : weeks)
        chosen.set(static_cast<std::size_t>(w));
    // Every scheduled week starts ticked; a result of 0 or less leaves everything untouched.
    if (m_p.pickWeek(m_d, weeks.front(), "Select the week(s) to erase scheduled periods from:",
                     weeks.back(), weeks.front(), &chosen) <= 0)
        return false;
    // One lock question for them all: the first week asks it, the others follow.
    bool erased = false;
    for (const int w : weeks) {
        if (!chosen.test(static_cast<std::size_t>(w)))
            continue;
        // A refused lock question stops the loop; weeks already erased stay erased, and the result
        // is then true.
        if (!eraseWeeks(w, false))
            break;
        erased = true;
    }
    return erased;
}

bool CollectionsEditor::eraseWeeklyPeriods()
{
    if (!eventMode() || m_code == 0)
        return false;
    const CodeRecord &r = m_d.codes[m_code];
    // With nothing allocated and nothing scheduled, no confirmation is asked.
    if (r.allocated == 0 && r.scheduled == 0)
        return false;
    if (!m_p.sureDestructiveDlg("to remove all periods of this event"))
        return false;
    return eraseWeeks(0, true);
}

bool CollectionsEditor::erasePeriodOneByOne()
{
    if (!eventMode() || m_code == 0 || m_d.codes[m_code].allocated == 0 ||
        !askToUnlock(m_d, m_p, m_code))
        return false;
    WeekAllocation wa;
    reloadWeekAllocation(m_d, m_code, wa);
    int week = 0;
    // Scans down from the last week and stops at the latest week that has allocated periods.
    for (int w = WeekTableSize - 1; w >= 1 && week == 0; --w)
        if (wa.allocated[static_cast<std::size_t>(w)] > 0)
            week = w;
    if (week == 0)
        return false;
    const auto at = static_cast<std::size_t>(week);
    // Example: 3 allocated and 3 scheduled in week 5 leave the dropped period no unscheduled
    // place, so a slot must go too; with 3 allocated and 2 scheduled only the allocation drops.
    if (wa.scheduled[at] >= wa.allocated[at]) {
        // Every period of the week is scheduled: its latest slot goes with it.
        const std::uint16_t own = ownWord(m_d, m_code);
        rebuildTimetable(
            m_d, wa, 0,
            [&](std::uint16_t word, std::int16_t, OccupancyMap &cells) {
                if (word != own)
                    return;
                // Only the event's own entries change: the last day with any bit loses its highest
                // bell, so mask 0b0110 has bit_width 3 and loses bit 2, which is bell 3.
                for (int day = MaxDays; day >= 1; --day) {
                    std::uint32_t &mask = cells.maskRef(week, day);
                    if (mask != 0) {
                        mask &= ~(1u << (std::bit_width(mask) - 1));
                        return;
                    }
                }
            },
            true);
    }
    wa.allocated[at] = static_cast<std::uint8_t>(wa.allocated[at] - 1);
    // PLANNED is read before storing and set to one less afterwards.
    const int planned = m_d.codes[m_code].planned;
    // A zero result while the event still has allocated periods counts as failure, and PLANNED,
    // the lock and the cancel state are then left as they were.
    if (storeWeekAllocation(m_d, m_code, wa) == 0 && m_d.codes[m_code].allocated > 0)
        return false;
    setCodePlanned(m_d, m_code, planned - 1);
    validityCleanup(m_d, week, week);
    settleDerivedFields(m_d);
    m_planned = m_d.codes[m_code].planned;
    m_locked = isLockedCode(m_d, m_code);
    m_eventMap = occupancyOf(m_d, m_code);
    m_erased = true;
    rebuildRight();
    // An open schedule grid is reloaded so that its stored copy and busy counts match the data
    // set.
    if (m_scheduling)
        loadSchedule();
    return true;
}

} // namespace quivra
