#pragma once

// Undo, redo, bookmarks and history over the move log of the session's week.

#include "commands/timetables/timetablesession.h"
#include "ui/prompter.h"

#include <string>
#include <vector>

namespace quivra {

// ----- undo and history -------------------------------------------------------------------------

TimetableOutcome undoLast(ScheduleData &d, TimetablesSession &s);
TimetableOutcome redoLast(ScheduleData &d, TimetablesSession &s);
TimetableOutcome undoAll(ScheduleData &d, TimetablesSession &s);
TimetableOutcome redoAll(ScheduleData &d, TimetablesSession &s);
TimetableOutcome setBookmark(TimetablesSession &s);
TimetableOutcome goToBookmark(ScheduleData &d, TimetablesSession &s);
// The done steps of the week, latest first, one line each.
std::vector<std::string> historyLines(const ScheduleData &d, const TimetablesSession &s);
// Lists the steps; undoes back to (and including) the chosen one.
TimetableOutcome showHistory(ScheduleData &d, TimetablesSession &s, Prompter &p);
// "Undo last action" / "Undo last (of n steps)" and the same for redo.
std::string undoCaption(const TimetablesSession &s);
std::string redoCaption(const TimetablesSession &s);

} // namespace quivra
