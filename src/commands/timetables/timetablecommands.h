#pragma once

// The Timetables view's commands in plain C++: placing and removing the blocks of the current
// event in the master timetable of one week, bookings, comments on slots, locks, the quick
// optimisation of the week and the event list's allocation changes. The session they work on is
// in timetablesession.h; the blocking analysis, moves and the history have files of their own.

#include "commands/timetables/timetablesession.h"
#include "engine/progress.h"
#include "optimise/optimisesettings.h"
#include "ui/prompter.h"

#include <string>
#include <string_view>
#include <vector>

namespace quivra {

// ----- commands ---------------------------------------------------------------------------------

TimetableOutcome doubleClick(ScheduleData &d, TimetablesSession &s, Prompter &p, int day, int bell);
// Schedules the current event into the free runs of every day column of the area.
TimetableOutcome scheduleCells(ScheduleData &d, TimetablesSession &s, Prompter &p, CellArea area);
// Removes the blocks starting in the area's cells, cut to its last bell; `onePeriod` removes
// only the period of each cell (a double-click). On an empty cell blocked for the current
// event, the blocking analysis runs instead.
TimetableOutcome unscheduleCells(ScheduleData &d, TimetablesSession &s, Prompter &p, CellArea area,
                                 bool onePeriod = false);
// Unschedules every block of the current event in the week.
TimetableOutcome eraseEventSchedule(ScheduleData &d, TimetablesSession &s, Prompter &p);
// Booking cells of the area become free, free cells bookings of the default kind.
TimetableOutcome toggleBookingCells(ScheduleData &d, TimetablesSession &s, CellArea area);

// ----- the rest of the Edit menu
// ------------------------------------------------------------------

// Runs the timetable optimisation on the session's week only. Its changes enter the move log,
// so Undo and History take them back.
TimetableOutcome quickOptimise(ScheduleData &d, TimetablesSession &s, Prompter &p,
                               Progress &progress, OptimiseSettings settings);
// Edits the comment of the current cell of the master timetable.
TimetableOutcome commentSlot(ScheduleData &d, TimetablesSession &s, Prompter &p);
// Toggles the lock of the current event.
TimetableOutcome toggleEventLock(ScheduleData &d, TimetablesSession &s);
// "Search for the next event": the first timetable, from the master on round the rows, with
// events that have unscheduled periods in the week becomes the master, its first such event
// current.
TimetableOutcome searchNextEvent(const ScheduleData &d, TimetablesSession &s, Prompter &p);
// "Split event": the next block of the master from the current cell on moves to its best place.
TimetableOutcome splitNextBlock(ScheduleData &d, TimetablesSession &s, Prompter &p);
// "Lock scheduled events" / "Unlock scheduled events": the events with a period in the master
// timetable this week.
TimetableOutcome lockScheduledEvents(ScheduleData &d, TimetablesSession &s, bool lock);
// "Change booking type": the default kind of new bookings, 1..3.
TimetableOutcome chooseBookingKind(TimetablesSession &s, Prompter &p);
// "Copy comment" and "Paste comment" of the current cell.
TimetableOutcome copyComment(const ScheduleData &d, TimetablesSession &s);
TimetableOutcome pasteComment(ScheduleData &d, TimetablesSession &s);
// The event list's allocation changes of the current event in the week: one more, one less
// (never below what is scheduled), or as many as are scheduled. Refused for locked events and
// protected weeks; the matrix is built again and its log starts anew.
enum class AllocationChange { IncreaseLeft, DecreaseLeft, LeftToZero };
TimetableOutcome changeAllocation(ScheduleData &d, TimetablesSession &s, AllocationChange change);
// "Find timetable ...": the first of `timetables` after position `from` (round the list) whose
// code or name holds `text`, letters in either case; -1 when none does.
int findTimetable(const ScheduleData &d, const std::vector<CodeId> &timetables,
                  std::string_view text, int from);
// "Change the default block length": 1 .. bells in use.
TimetableOutcome chooseBlockLength(const ScheduleData &d, TimetablesSession &s, Prompter &p);

} // namespace quivra
