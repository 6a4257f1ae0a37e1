/*
 * Implements the Weeks view's calendar-level commands: inserting, deleting, adding, splitting and
 * resizing weeks, and choosing the first editable week. Each command checks the week against the
 * weeks in use and asks through the Prompter before calling the engine edit. After the edit it
 * keeps the first week's date and d.currentWeek, the first open week, pointing at the same weeks.
 * Every successful change ends with settleDerivedFields, and true is returned only when the data
 * set was changed.
 */
#include "commands/weeks/weekscommands.h"

#include "commands/commandsupport.h"
#include "commands/eventtools.h"
#include "commands/weeks/weeksplacement.h"
#include "commands/weeks/weekssupport.h"
#include "engine/calendar.h"
#include "engine/calendaredits.h"
#include "engine/clearing.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/conflicts.h"
#include "engine/recount.h"
#include "engine/scheduling.h"
#include "engine/textutil.h"
#include "engine/totals.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace quivra {

using namespace weeks;

// ----- weeks ------------------------------------------------------------------------------------

bool insertWeekBefore(ScheduleData &d, Prompter &p, int w)
{
    const int used = usedWeeks(d);
    if (w < 1 || w > used)
        return false;
    // insertWeek refuses when the calendar's last week still holds periods or bookings; the
    // warning reports that case.
    if (!insertWeek(d, w, WeekNames::Move)) {
        p.warnDlg("A week cannot be inserted before week " + inQuotes(weekName(d, w)) +
                  ": the last week of the calendar (" + std::to_string(weekCap(d)) +
                  ") holds periods or bookings, which would be lost.");
        return false;
    }
    // In a dated calendar, a week inserted at the front starts 7 days earlier, so the former week
    // 1 keeps its date.
    if (weeksDated(d) && w == 1)
        setWeekDates(d, true, d.firstWeekDate - 7);
    // Inserting before the first open week moves that boundary right by one, so the same weeks
    // stay protected.
    if (w < d.currentWeek)
        setFirstOpenWeek(d, d.currentWeek + 1);
    settleDerivedFields(d);
    // The new week may take the periods of its neighbours, days 1..t from the week before and
    // the others from the week after.
    const int days = usedDays(d);
    // Combining is offered only for a week placed between two weeks with placements, before the
    // last placed week, and only when a week has more than one day.
    if (w > 1 && w < lastPlacedWeek(d) && days > 1 && weekHasPlacements(d, w - 1) &&
        weekHasPlacements(d, w + 1)) {
        const std::string name = weekName(d, w);
        if (p.yesNoDlg("A new week " + inQuotes(name) + " has been inserted." + Blank +
                       "Do you want to combine " + inQuotes(name) + " from adjacent weeks?" +
                       LineBreak + "(If you select [Yes], the scheduled periods from the" +
                       LineBreak + "previous and next week are merged to this new week." +
                       LineBreak + "Select [No], if you want to have an empty week).")) {
            const std::string before = weekName(d, w - 1), after = weekName(d, w + 1);
            std::string items;
            // There is one choice per split day t from 1 to days-1; with 5 days, choice 2 takes
            // days 1–2 from the week before and days 3–5 from the week after.
            for (int t = 1; t < days; ++t) {
                const std::string firstDays =
                    formatDayBell(d, 1, 0, 1) + "-" + formatDayBell(d, t, 0, 1);
                const std::string lastDays =
                    formatDayBell(d, t + 1, 0, 1) + "-" + formatDayBell(d, days, 0, 1);
                items += std::to_string(t) + ". " + name + " = " + before + " (" + firstDays +
                         ") + " + after + " (" + lastDays + ") ?$";
            }
            const int t = p.choice(std::string(LineBreak) + "How do you want to combine week " +
                                       inQuotes(name) + LineBreak + "from the timetables of " +
                                       inQuotes(before) + " and " + inQuotes(after) + " ?",
                                   0, 1, items);
            // A non-positive choice leaves the inserted week empty.
            if (t > 0) {
                fillInsertedWeek(d, w, t);
                settleDerivedFields(d);
            }
        }
    }
    return true;
}

bool deleteWeekAt(ScheduleData &d, Prompter &p, int w)
{
    const int used = usedWeeks(d);
    if (w < 1 || w > used)
        return false;
    if (!p.sureDlg("you want to delete week " + inQuotes(weekName(d, w)) +
                   " and shift all subsequent weeks left"))
        return false;
    // The new first date must be computed before deleting, while weekLength(d, 1) still gives the
    // old first week's length; a 2-week first week moves the date forward 14 days.
    if (weeksDated(d) && w == 1)
        setWeekDates(d, true, d.firstWeekDate + 7 * weekLength(d, 1));
    if (!deleteWeek(d, w, WeekNames::Move))
        return false;
    // The calendar shrinks by one week, but never below one.
    setCalendarSize(d, std::max(used - 1, 1), usedDays(d), usedBells(d));
    // Deleting a week before the first open week moves that boundary left by one, keeping the same
    // weeks protected.
    if (w < d.currentWeek)
        setFirstOpenWeek(d, d.currentWeek - 1);
    else
        setFirstOpenWeek(d, d.currentWeek);
    settleDerivedFields(d);
    return true;
}

bool extendUsedWeeks(ScheduleData &d, Prompter &p, int w)
{
    const int used = usedWeeks(d);
    // Only weeks beyond those in use, up to the calendar's capacity, can be added.
    if (w <= used || w > weekCap(d))
        return false;
    if (!p.yesNoDlg("If you want to change the maximum number of weeks (" + std::to_string(used) +
                    ") shown in this view, change" + LineBreak +
                    "\"Weeks or terms\" in selection \"Options|Limits\". But you can do it here "
                    "as well." +
                    LineBreak + "Do you want to increase this maximum (" + std::to_string(used) +
                    ") to " + std::to_string(w) + " now?"))
        return false;
    // Each added week gets the name "[k]" and a length of one week.
    for (int k = used + 1; k <= w; ++k)
        setWeekEntry(d, k, "[" + std::to_string(k) + "]", 1);
    setCalendarSize(d, w, usedDays(d), usedBells(d));
    settleDerivedFields(d);
    return true;
}

bool splitWeekAt(ScheduleData &d, Prompter &p, int w)
{
    if (w < 1 || w > usedWeeks(d))
        return false;
    const int length = weekLength(d, w);
    if (length < 2) {
        p.infoDlg("Week " + inQuotes(weekName(d, w)) + " is only one week long.");
        return false;
    }
    std::string items;
    // For a 3-week entry, the items are "1w + 2w = 3w" and "2w + 1w = 3w"; the chosen k is the
    // length of the first part.
    for (int k = 1; k < length; ++k)
        items += std::to_string(k) + "w + " + std::to_string(length - k) +
                 "w = " + std::to_string(length) + "w$";
    const int k = p.choice(std::string(LineBreak) + "How do you want to split the " +
                               std::to_string(length) + "w of " + inQuotes(weekName(d, w)) + "?",
                           0, 1, items);
    if (k <= 0)
        return false;
    switch (splitWeek(d, w, k)) {
    case WeekSplit::Done:
        break;
    case WeekSplit::NotLong:
        return false;
    case WeekSplit::LastWeekOccupied:
        p.warnDlg("Week " + inQuotes(weekName(d, w)) +
                  " cannot be split: the last week of the "
                  "calendar holds periods or bookings, which would be lost.");
        return false;
    // Derived fields are settled here too, before the warning is shown.
    case WeekSplit::StoreFull:
        settleDerivedFields(d);
        p.warnDlg("Week " + inQuotes(weekName(d, w)) +
                  " cannot be split: the lecture store is full. Nothing was changed.");
        return false;
    }
    // A successful split adds a week, so a split before the first open week shifts that boundary
    // right.
    if (w < d.currentWeek)
        setFirstOpenWeek(d, d.currentWeek + 1);
    settleDerivedFields(d);
    return true;
}

bool splitAllWeeks(ScheduleData &d, Prompter &p)
{
    if (!p.sureDlg("you want to split all weeks into calendar weeks"))
        return false;
    // `any` reports whether some week was split. The scan below warns once, at the first week
    // still longer than one week.
    const bool any = splitLongWeeks(d, 1);
    settleDerivedFields(d);
    for (int w = 1; w <= usedWeeks(d); ++w) {
        if (weekLength(d, w) > 1) {
            p.warnDlg("Week " + inQuotes(weekName(d, w)) +
                      " and the weeks after it could not be split: the lecture store is full or "
                      "the last week of the calendar holds periods or bookings. These weeks "
                      "were not changed.");
            break;
        }
    }
    return any;
}

bool changeWeekLength(ScheduleData &d, Prompter &p, int w, int delta)
{
    if (w < 1 || w > usedWeeks(d) || delta == 0)
        return false;
    const int length = weekLength(d, w);
    // The name is copied before setWeekEntry rewrites the entry, so it survives the change in
    // length.
    const std::string name(d.weeks[static_cast<std::size_t>(w)].name.view());
    if (delta < 0) {
        if (length <= 1)
            return false;
        setWeekEntry(d, w, name, length - 1);
        settleDerivedFields(d);
        return true;
    }
    if (length >= LongestWeek) {
        p.warnDlg("Week " + inQuotes(weekName(d, w)) + " cannot be longer than " +
                  std::to_string(LongestWeek) + "w.");
        return false;
    }
    // Lengthening weighs week w's allocation once more. For example, with planned 10, allocated 8
    // and 3 periods in week w, 8 + 3 > 10, so the event counts as exceeding.
    int exceeding = 0;
    WeekAllocation wa;
    const LectureIndex index(d);
    // eventList[0] is the list's count and is capped at MaxCodes.
    for (int i = 1; i <= std::min<int>(d.eventList[0], MaxCodes); ++i) {
        const CodeId e = d.eventList[static_cast<std::size_t>(i)];
        if (!isEventCode(d, e))
            continue;
        loadWeekAllocation(d, e, wa, index);
        if (wa.allocated[w] > 0 && d.codes[e].allocated + wa.allocated[w] > d.codes[e].planned)
            ++exceeding;
    }
    if (exceeding > 0 &&
        !p.sureDlg("to increase the length (" + std::to_string(length) + "w) of this week (" +
                   weekName(d, w) + "), because in " + std::to_string(exceeding) +
                   " events of this week ALLOCATED would exceed PLANNED" + LineBreak +
                   "- which in turn forces to increase PLANNED to be at least equal to "
                   "ALLOCATED"))
        return false;
    setWeekEntry(d, w, name, length + 1);
    settleDerivedFields(d);
    return true;
}

bool protectFirstWeeks(ScheduleData &d, Prompter &p)
{
    const int w = p.pickWeek(d, d.currentWeek,
                             std::string("Select the first week allowed to be edited.") +
                                 LineBreak + "(Previous weeks are protected.)",
                             usedWeeks(d), 1);
    // The week picker returns a non-positive value when nothing is picked, and nothing changes
    // then.
    return w > 0 && setFirstOpenWeek(d, w);
}

} // namespace quivra
