/*
 * Drives the schedule grid: the event's slots one week at a time, edited in a working copy and
 * written back only by saveSchedule. loadSchedule takes the stored slots and counts, per slot, the
 * resources or bookings blocking it; slot() reads that state. toggleSlot, fillSlots and
 * pasteWeekSchedule change the copy only through setSlot, which keeps m_scheduleChanges as the net
 * difference from what is stored. enterSchedule comes first; leaveSchedule offers to save. In
 * resource mode the grid shows the resource's whole occupancy, nothing is busy and every edit is
 * refused.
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

namespace {

// The flat index into m_busy puts weeks outermost, then days, then bells, with day and bell
// counted from 1: week 2, day 3, bell 4 gives (2 * MaxDays + 2) * MaxBells + 3. Week 0 keeps its
// rows, so busyIndex(WeekTableSize, 1, 1) is a size that covers weeks 0 to WeekTableSize - 1.
std::size_t busyIndex(int week, int day, int bell)
{
    return static_cast<std::size_t>((week * MaxDays + day - 1) * MaxBells + bell - 1);
}

// The text of a slot: its date when weeks are dated and one day long, else the week, then the
// day and the bell.
std::string slotText(const ScheduleData &d, int week, int day, int bell)
{
    // A week's span is weekLength * 7 days (see scheduleSideText); for a dated week of length 1
    // the slot shows the start date plus day - 1.
    const std::string when = weekLength(d, week) == 1 && weeksDated(d)
                                 ? formatShortDate(weekDate(d, week) + day - 1)
                                 : formatWeek(d, week, 3);
    return when + "  " + formatBellRange(d, day, bell, 1, 3);
}

} // namespace

// ---- Schedule mode --------------------------------------------------------------------------

bool CollectionsEditor::scheduleAvailable() const
{
    if (m_code == 0)
        return false;
    if (!eventMode())
        return true;
    // A new code has no slots, and a resource can always be viewed; an event needs at least one
    // resource and must not be locked.
    return !membersOf(m_d, m_code).empty() && !isLockedCode(m_d, m_code);
}

std::string CollectionsEditor::scheduleHint() const
{
    if (!eventMode())
        return "Click here to view the schedule";
    if (scheduleAvailable())
        return {};
    return "Scheduling this event now requires that\n- it is saved with [OK]\n- it has at least "
           "one resource,\n- it is not locked";
}

bool CollectionsEditor::enterSchedule()
{
    if (!scheduleAvailable())
        return false;
    m_scheduling = true;
    // The current week is kept within the used weeks; with no used weeks, week 1 is shown.
    m_week = std::clamp(m_d.currentWeek, 1, std::max(1, usedWeeks(m_d)));
    loadSchedule();
    return true;
}

void CollectionsEditor::loadSchedule()
{
    m_scheduleChanges = 0;
    m_storedSchedule = occupancyOf(m_d, m_code);
    // One zeroed counter per slot of every week; in resource mode the counters stay zero, so
    // nothing shows as blocked.
    m_busy.assign(busyIndex(WeekTableSize, 1, 1), 0);
    m_weekBooked.fill(0);
    m_weekAllocated.fill(0);
    if (eventMode()) {
        // The event's own periods only: its bookings stay as they are and block their slots.
        WeekAllocation wa;
        reloadWeekAllocation(m_d, m_code, wa);
        m_weekBooked = wa.booked;
        m_weekAllocated = wa.allocated;
        // occupancyOf also holds the event's bookings, so the stored copy is rebuilt from the
        // event's own valid lectures only, and bookings never become editable slots.
        m_storedSchedule.reset(m_d);
        const std::uint16_t own = ownWord(m_d, m_code);
        for (const LectureView &v : wa.timetable)
            if (v.word == own && validTimetableLecture(m_d, v))
                for (int w = v.startWeek; w <= v.endWeek; ++w)
                    for (int day = v.startDay; day <= v.endDay; ++day)
                        m_storedSchedule.add(w, day, bellMask(v.startBell, v.endBell));
        const OccupancyMap own_ = occupancyOf(m_d, m_code);
        for (const CodeId r : membersOf(m_d, m_code)) {
            if (!validCode(m_d, r) || (m_d.codes[r].flags & NoTimetableBit))
                continue;
            const OccupancyMap busy = occupancyOf(m_d, r);
            for (int w = 1; w <= usedWeeks(m_d); ++w)
                for (int day = 1; day <= scheduleDays(); ++day) {
                    // The event's own slots keep the resource busy only through the event.
                    const std::uint32_t mask = busy.mask(w, day) & ~m_storedSchedule.mask(w, day);
                    for (int bell = 1; bell <= scheduleBells(); ++bell)
                        if (mask & (1u << (bell - 1)))
                            ++m_busy[busyIndex(w, day, bell)];
                }
        }
        // Slots the event itself has booked block it too.
        for (int w = 1; w <= usedWeeks(m_d); ++w)
            for (int day = 1; day <= scheduleDays(); ++day) {
                // Full occupancy minus the event's own lectures leaves its bookings; each one adds
                // 1 to the slot's count, as a busy resource would.
                const std::uint32_t mask = own_.mask(w, day) & ~m_storedSchedule.mask(w, day);
                for (int bell = 1; bell <= scheduleBells(); ++bell)
                    if (mask & (1u << (bell - 1)))
                        ++m_busy[busyIndex(w, day, bell)];
            }
    }
    m_schedule = m_storedSchedule;
}

int CollectionsEditor::scheduleDays() const
{
    return std::clamp(usedDays(m_d), 1, MaxDays);
}

int CollectionsEditor::scheduleBells() const
{
    return std::clamp(usedBells(m_d), 1, MaxBells);
}

void CollectionsEditor::stepScheduleWeek(int delta)
{
    m_week = std::clamp(m_week + delta, 1, std::max(1, usedWeeks(m_d)));
}

bool CollectionsEditor::scheduledAt(const OccupancyMap &map, int week, int day, int bell) const
{
    return week >= 1 && week < WeekTableSize && day >= 1 && day <= MaxDays && bell >= 1 &&
           bell <= MaxBells && (map.mask(week, day) & (1u << (bell - 1))) != 0;
}

ScheduleSlot CollectionsEditor::slot(int day, int bell) const
{
    // Scheduled is checked before Blocked, so a scheduled slot in a booked week or a busy slot can
    // still be cleared.
    if (scheduledAt(m_schedule, m_week, day, bell))
        return ScheduleSlot::Scheduled;
    if (!eventMode())
        return ScheduleSlot::Free;
    // A booked week blocks each of its slots whatever the counts say.
    if (m_weekBooked[static_cast<std::size_t>(m_week)] != 0 || busyResources(day, bell) > 0)
        return ScheduleSlot::Blocked;
    return ScheduleSlot::Free;
}

int CollectionsEditor::busyResources(int day, int bell) const
{
    // Empty only before the first loadSchedule; days and bells out of range read as not busy.
    if (m_busy.empty() || day < 1 || day > MaxDays || bell < 1 || bell > MaxBells)
        return 0;
    return m_busy[busyIndex(m_week, day, bell)];
}

std::string CollectionsEditor::slotHint(int day, int bell) const
{
    if (!eventMode())
        return "You cannot edit schedules in Resources view";
    const std::string code = m_d.codes[m_code].code.str();
    const std::string where = slotText(m_d, m_week, day, bell);
    switch (slot(day, bell)) {
    case ScheduleSlot::Scheduled:
        return fill("[Double-click] to unschedule the event \"{}\" from {}", code, where);
    case ScheduleSlot::Free:
        return fill("[Double-click] to schedule the event \"{}\" in {}", code, where);
    case ScheduleSlot::Blocked:
        break;
    }
    return fill("You cannot schedule the event \"{}\" in {} due to conflicts or bookings", code,
                where);
}

void CollectionsEditor::setSlot(int week, int day, int bell, bool on)
{
    std::uint32_t &mask = m_schedule.maskRef(week, day);
    const std::uint32_t bit = 1u << (bell - 1);
    // The stored copy keeps m_scheduleChanges a net count: clearing a stored slot adds 1 and
    // setting it back subtracts 1, so toggling twice returns to 0.
    const bool stored = scheduledAt(m_storedSchedule, week, day, bell);
    const bool was = (mask & bit) != 0;
    if (was == on)
        return;
    if (on)
        m_schedule.add(week, day, bit);
    else
        mask &= ~bit;
    // A slot put back as it is stored is no change any more.
    m_scheduleChanges += on == stored ? -1 : 1;
}

bool CollectionsEditor::toggleSlot(int day, int bell)
{
    // Days and bells beyond the used ones are refused, even though the masks have room for them.
    if (!m_scheduling || !eventMode() || day < 1 || day > scheduleDays() || bell < 1 ||
        bell > scheduleBells())
        return false;
    const ScheduleSlot now = slot(day, bell);
    if (now == ScheduleSlot::Blocked)
        return false;
    // A free slot is turned on and a scheduled slot is turned off.
    setSlot(m_week, day, bell, now == ScheduleSlot::Free);
    return true;
}

int CollectionsEditor::fillSlots(SlotScope scope, int day, int bell, bool set)
{
    if (!m_scheduling || !eventMode())
        return 0;
    int changed = 0;
    for (int dd = 1; dd <= scheduleDays(); ++dd) {
        // Week scope takes every used day and bell, Day fixes the day and Row fixes the bell;
        // blocked slots and slots already in the wanted state are skipped and not counted.
        if (scope == SlotScope::Day && dd != day)
            continue;
        for (int b = 1; b <= scheduleBells(); ++b) {
            if (scope == SlotScope::Row && b != bell)
                continue;
            const ScheduleSlot now = slot(dd, b);
            if ((set && now == ScheduleSlot::Free) || (!set && now == ScheduleSlot::Scheduled)) {
                setSlot(m_week, dd, b, set);
                ++changed;
            }
        }
    }
    return changed;
}

void CollectionsEditor::copyWeekSchedule()
{
    // All MaxDays masks of the current week are kept, indexed from 1, and stepping weeks leaves
    // them, so they can be pasted into another week.
    for (int day = 1; day <= MaxDays; ++day)
        m_weekClip[static_cast<std::size_t>(day)] = m_schedule.mask(m_week, day);
    m_weekCopied = true;
}

int CollectionsEditor::pasteWeekSchedule()
{
    if (!m_weekCopied || !m_scheduling || !eventMode())
        return 0;
    int changed = 0;
    // Pasting only adds: slots already scheduled in the target week stay, and copied slots that
    // are blocked or already scheduled are skipped.
    for (int day = 1; day <= scheduleDays(); ++day)
        for (int bell = 1; bell <= scheduleBells(); ++bell)
            if ((m_weekClip[static_cast<std::size_t>(day)] & (1u << (bell - 1))) &&
                slot(day, bell) == ScheduleSlot::Free) {
                setSlot(m_week, day, bell, true);
                ++changed;
            }
    return changed;
}

bool CollectionsEditor::saveSchedule()
{
    if (!m_scheduling || !eventMode() || m_scheduleChanges == 0 || !askToUnlock(m_d, m_p, m_code))
        return false;
    WeekAllocation wa;
    reloadWeekAllocation(m_d, m_code, wa);
    const std::uint16_t own = ownWord(m_d, m_code);
    const int weeks = std::max(1, usedWeeks(m_d));
    rebuildTimetable(
        m_d, wa, own,
        [&](std::uint16_t word, std::int16_t, OccupancyMap &cells) {
            if (word != own)
                return;
            for (int w = 1; w <= weeks; ++w)
                for (int day = 1; day <= MaxDays; ++day) {
                    cells.maskRef(w, day) = 0;
                    if (const std::uint32_t mask = m_schedule.mask(w, day); mask != 0)
                        cells.add(w, day, mask);
                }
        },
        true);
    // Every scheduled period needs its place in the week's allocation.
    for (int w = 1; w < WeekTableSize; ++w) {
        // Example: 2 allocated and 3 scheduled in a week raise the allocation to 3; a week with
        // fewer scheduled periods keeps its allocation.
        auto &a = wa.allocated[static_cast<std::size_t>(w)];
        a = std::max(a, wa.scheduled[static_cast<std::size_t>(w)]);
    }
    // A zero result with lectures to store means nothing was written; the working copy and the
    // change count stay as they were.
    if (storeWeekAllocation(m_d, m_code, wa) == 0 && !wa.timetable.empty()) {
        m_p.warnDlg("The lecture store is full: the schedule could not be saved.");
        return false;
    }
    validityCleanup(m_d, 1, weeks);
    settleDerivedFields(m_d);
    // PLANNED on screen only grows here, following the stored value when the save raised it.
    m_planned = std::max<int>(m_planned, m_d.codes[m_code].planned);
    m_eventMap = occupancyOf(m_d, m_code);
    // The saved slots are in the data set, so cancel() is disabled as after an erase; loadSchedule
    // then makes them the stored copy and zeroes the change count.
    m_erased = true;
    rebuildRight();
    loadSchedule();
    return true;
}

void CollectionsEditor::resetSchedule()
{
    m_schedule = m_storedSchedule;
    m_scheduleChanges = 0;
}

bool CollectionsEditor::leaveSchedule()
{
    if (!m_scheduling)
        return true;
    if (m_scheduleChanges > 0) {
        const int answer = m_p.yesNoCancelDlg(
            fill("Do you want to save these {} schedule change(s)?", m_scheduleChanges), 0, 1805);
        if (answer == Answer::Cancel)
            return false;
        // A failed save keeps schedule mode open; No drops the working copy before leaving.
        if (answer == Answer::Yes && !saveSchedule())
            return false;
        resetSchedule();
    }
    m_scheduling = false;
    return true;
}

std::string CollectionsEditor::scheduleWeekLabel() const
{
    int n = 0;
    // Counts the working copy, unsaved changes included, over the used days.
    for (int day = 1; day <= scheduleDays(); ++day)
        n += std::popcount(m_schedule.mask(m_week, day));
    return fill("{} ({} h)", formatWeek(m_d, m_week, 3), n);
}

std::string CollectionsEditor::scheduleSideText() const
{
    if (!eventMode())
        return "(View schedule mode)";
    const CodeRecord &r = m_d.codes[m_code];
    int week = 0;
    for (int day = 1; day <= scheduleDays(); ++day)
        week += std::popcount(m_schedule.mask(m_week, day));
    std::string text = fill("Scheduled periods of \"{}\":\nPLANNED={}\nALLOCATED={}\n"
                            "SCHEDULED={}\n- {} period(s) in this week",
                            r.code.str(), m_planned, r.allocated, r.scheduled, week);
    for (int w = 1; w <= usedWeeks(m_d); ++w) {
        int n = 0;
        for (int day = 1; day <= scheduleDays(); ++day)
            n += std::popcount(m_schedule.mask(w, day));
        // The allocation is the one read at load or at the last save, while n counts the working
        // copy; a week with neither is left out, and the current week is marked " <".
        const int allocated = m_weekAllocated[static_cast<std::size_t>(w)];
        if (n == 0 && allocated == 0)
            continue;
        const DateRange range{weeksDated(m_d), weekDate(m_d, w),
                              weekDate(m_d, w) + weekLength(m_d, w) * 7 - 1};
        text += fill("\n{}: ({} out of {} h) {}{}", w, n, allocated,
                     weeksDated(m_d) ? formatDateRange(m_d, range) : formatWeek(m_d, w, 3),
                     w == m_week ? " <" : "");
    }
    return text;
}

std::string CollectionsEditor::scheduledPanel() const
{
    int n = 0;
    for (int w = 1; w <= usedWeeks(m_d); ++w)
        for (int day = 1; day <= scheduleDays(); ++day)
            n += std::popcount(m_schedule.mask(w, day));
    return fill("{} periods scheduled", n);
}

std::string CollectionsEditor::freePanel() const
{
    int n = 0;
    // Counts only the current week; in resource mode every slot that is not scheduled counts as
    // free.
    for (int day = 1; day <= scheduleDays(); ++day)
        for (int bell = 1; bell <= scheduleBells(); ++bell)
            n += slot(day, bell) == ScheduleSlot::Free ? 1 : 0;
    return fill("{} free slots available", n);
}

std::string CollectionsEditor::weekStepHint(int delta) const
{
    // Clamped the way stepScheduleWeek clamps, so at the last week the hint names that same week.
    const int w = std::clamp(m_week + delta, 1, std::max(1, usedWeeks(m_d)));
    return (delta < 0 ? "Previous week: " : "Next week: ") + formatWeek(m_d, w, 3);
}

} // namespace quivra
