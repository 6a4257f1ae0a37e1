#include "commands/weeks/weekssupport.h"

#include "commands/commandsupport.h"
#include "commands/eventtools.h"
#include "commands/weeks/weeksplacement.h"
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

namespace quivra::weeks {

std::string weekName(const ScheduleData &d, int w)
{
    return formatWeek(d, w, 3);
}

int weekSlots(const ScheduleData &d)
{
    return std::max(1, usedDays(d) * usedBells(d));
}

void refuseProtected(Prompter &p)
{
    p.warnDlg("This week is protected. Select \"Edit|Protect first weeks\" to remove protection.");
}

// What every change of a row goes through: the event exists, is unlocked (or the user unlocks
// it) and has resources, and week w (0 for a whole-row command) is open for changes.
bool rowOpen(ScheduleData &d, Prompter &p, CodeId e, int w)
{
    if (!isEventCode(d, e) || w < 0 || w > usedWeeks(d))
        return false;
    if (!askToUnlock(d, p, e))
        return false;
    if (w > 0 && w < d.currentWeek) {
        refuseProtected(p);
        return false;
    }
    if (collectionOf(d, e)[0] == 0) {
        p.warnDlg("This cell cannot be changed: the event " + quotedCode(d, e) +
                  " has no resources.");
        return false;
    }
    return true;
}

bool openCell(ScheduleData &d, Prompter &p, CodeId e, int w, WeekAllocation &wa)
{
    if (w < 1 || !rowOpen(d, p, e, w))
        return false;
    loadWeekAllocation(d, e, wa);
    return true;
}

bool holdsAnything(const WeekAllocation &wa)
{
    return !wa.timetable.empty() ||
           std::any_of(wa.allocated.begin(), wa.allocated.end(), [](auto v) { return v > 0; }) ||
           std::any_of(wa.booked.begin(), wa.booked.end(), [](auto v) { return v > 0; });
}

// Stores the event's changed allocation and recomputes its totals; a full store is reported and
// leaves the event as it was.
bool storeRow(ScheduleData &d, Prompter &p, CodeId e, WeekAllocation &wa)
{
    if (storeWeekAllocation(d, e, wa) == 0 && holdsAnything(wa)) {
        p.warnDlg("The lecture store is full: the change of event " + quotedCode(d, e) +
                  " was not stored.");
        return false;
    }
    totals(d, e, e);
    return true;
}

void trimWeek(ScheduleData &d, WeekAllocation &wa, int w)
{
    ClearParts parts;
    parts.trimToAllocation = true;
    clearWeeks(d, wa, w, parts);
}

// After a change of the week structure: the stores' derived fields and every total.
// Whether any event has periods placed in week w.
bool weekHasPlacements(const ScheduleData &d, int w)
{
    const SlotCoding &k = d.coding;
    for (int i = 1; i <= d.lectureCount; ++i) {
        const std::uint16_t word = d.lectureWord[i];
        if (word == 0 || isBookingWord(word) || !(word & LectureEventBit) ||
            k.dayOf(d.lectureStart[i]) == 0)
            continue;
        if (k.weekOf(d.lectureStart[i]) <= w && w <= k.weekOf(d.lectureEnd[i]))
            return true;
    }
    return false;
}

int lastPlacedWeek(const ScheduleData &d)
{
    const SlotCoding &k = d.coding;
    int last = 0;
    for (int i = 1; i <= d.lectureCount; ++i) {
        const std::uint16_t word = d.lectureWord[i];
        if (word != 0 && !isBookingWord(word) && k.dayOf(d.lectureStart[i]) != 0)
            last = std::max(last, k.weekOf(d.lectureEnd[i]));
    }
    return last;
}

// Places e's unscheduled periods of weeks w1..w2; a full store is reported. True when any was
// placed.
bool autoFillWeeks(ScheduleData &d, Prompter &p, CodeId e, int w1, int w2)
{
    const WeeksPlacement r = placeInWeeks(d, {e}, std::max(w1, d.currentWeek), w2);
    if (!r.storeFull.empty())
        p.warnDlg(r.storeFull);
    return !r.changed.empty();
}

// Whether "Paste allocation" takes the stored event's timetable too: it has timetabled
// resources and placed periods, none of its timetabled resources is one of e's, and every
// timetabled resource of e is free wherever it is placed (from the first unprotected week on).
bool timetableTransferable(const ScheduleData &d, CodeId source, CodeId e)
{
    if (d.codes[source].scheduled == 0)
        return false;
    MemberList theirs = collectionOf(d, source);
    dropNoTimetable(d, theirs);
    if (theirs[0] == 0)
        return false;
    MemberList mine = collectionOf(d, e);
    const auto first = mine.begin() + 1, last = mine.begin() + 1 + mine[0];
    for (int k = 1; k <= theirs[0]; ++k)
        if (std::find(first, last, theirs[static_cast<std::size_t>(k)]) != last)
            return false;
    dropNoTimetable(d, mine);
    for (int k = 1; k <= mine[0]; ++k)
        if (!canJoin(d, source, mine[static_cast<std::size_t>(k)], false,
                     std::max(1, d.currentWeek)))
            return false;
    return true;
}

// The placed periods of `from` in the open weeks, as e's (wa's) lectures: each lecture cut into
// its runs of open weeks.
void copyPlacements(const WeekAllocation &from, WeekAllocation &wa, const std::vector<bool> &open)
{
    for (std::size_t i = 0; i < from.timetable.size(); ++i) {
        const LectureView &v = from.timetable[i];
        if (isBookingWord(v.word) || !(v.word & LectureEventBit))
            continue;
        for (int w = v.startWeek; w <= v.endWeek; ++w) {
            if (!open[static_cast<std::size_t>(w)])
                continue;
            int end = w;
            while (end < v.endWeek && open[static_cast<std::size_t>(end + 1)])
                ++end;
            LectureView copy = v;
            copy.word = static_cast<std::uint16_t>(wa.code + LectureEventBit);
            copy.startWeek = static_cast<std::uint8_t>(w);
            copy.endWeek = static_cast<std::uint8_t>(end);
            wa.timetable.push_back(copy);
            wa.timetableKinds.push_back(0);
            w = end;
        }
    }
}

} // namespace quivra::weeks
