#pragma once

// The blocking analysis of a cell of the master timetable: what holds it for the current event,
// and clearing it.

#include "commands/timetables/timetablesession.h"
#include "ui/prompter.h"

#include <string>
#include <vector>

namespace quivra {

// The lines of the blocking analysis of a cell: the rows of the current event's resources that
// hold the cell, "n. CODE Name (cell)" with " - Locked!" for a locked event.
struct BlockingEntry
{
    int row = 0;
    CodeId resource = 0;
    CellWord word = 0;
    bool locked = false;
    std::string line;
};
std::vector<BlockingEntry> blockingEntries(const ScheduleData &d, const TimetablesSession &s,
                                           int day, int bell);
// Shows the analysis; "Clear" frees the cell in the chosen rows, locked events included.
TimetableOutcome blockingAnalysis(ScheduleData &d, TimetablesSession &s, Prompter &p, int day,
                                  int bell);

} // namespace quivra
