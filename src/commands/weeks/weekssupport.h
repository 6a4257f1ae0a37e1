#pragma once

// What the Weeks view's commands share: names and texts, the checks every change of a row goes
// through, storing a row, and the placements a changed allocation takes along.

#include "engine/allocation.h"
#include "engine/scheduledata.h"
#include "engine/textutil.h"
#include "ui/prompter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quivra::weeks {

inline const std::string Blank = std::string(LineBreak) + LineBreak;

// The longest a week of the calendar can be (its length is one byte).
constexpr int LongestWeek = 255;

// A week as the messages name it (formatWeek, form 3).
std::string weekName(const ScheduleData &d, int w);
// The slots of one week in use, at least 1.
int weekSlots(const ScheduleData &d);
// The warning a change of a protected week gets.
void refuseProtected(Prompter &p);

// What every change of a row goes through: the event exists, is unlocked (or the user unlocks
// it) and has resources, and week w (0 for a whole-row command) is open for changes.
bool rowOpen(ScheduleData &d, Prompter &p, CodeId e, int w);
// The same for week w's cell (w >= 1), then the row's allocation in `wa`; false when the cell
// is not open.
bool openCell(ScheduleData &d, Prompter &p, CodeId e, int w, WeekAllocation &wa);

// Whether the row holds any allocation, booking or placed period.
bool holdsAnything(const WeekAllocation &wa);

// Stores the event's changed allocation and recomputes its totals; a full store is reported and
// leaves the event as it was.
bool storeRow(ScheduleData &d, Prompter &p, CodeId e, WeekAllocation &wa);

// Takes week w's placed periods beyond its allocation out of the row.
void trimWeek(ScheduleData &d, WeekAllocation &wa, int w);

// Whether any event has periods placed in week w.
bool weekHasPlacements(const ScheduleData &d, int w);

// The last week a placed period reaches; 0 for none.
int lastPlacedWeek(const ScheduleData &d);

// Places e's unscheduled periods of weeks w1..w2; a full store is reported. True when any was
// placed.
bool autoFillWeeks(ScheduleData &d, Prompter &p, CodeId e, int w1, int w2);

// Whether "Paste allocation" takes the stored event's timetable too: it has timetabled
// resources and placed periods, none of its timetabled resources is one of e's, and every
// timetabled resource of e is free wherever it is placed (from the first unprotected week on).
bool timetableTransferable(const ScheduleData &d, CodeId source, CodeId e);

// The placed periods of `from` in the open weeks, as e's (wa's) lectures: each lecture cut into
// its runs of open weeks.
void copyPlacements(const WeekAllocation &from, WeekAllocation &wa, const std::vector<bool> &open);

} // namespace quivra::weeks
