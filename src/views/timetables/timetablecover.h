#pragma once

// "View|Cover date ..." of the Timetables view: a date whose absences and covers the master
// timetable shows over the week that holds it (commands/cover/coverday.h); the master timetable
// itself is not changed.

#include "views/viewcommands.h"

#include <cstdint>
#include <vector>

namespace quivra {

class TMatsForm;

// Shows the covers of `date` (0: none again), the view brought to the week that holds it.
void chooseCoverDate(TMatsForm &view, std::int32_t date);

// Gives the row "timetables.coverDate" of `rows` its handler.
void bindTimetableCoverRows(std::vector<ViewCommand> &rows);

} // namespace quivra
