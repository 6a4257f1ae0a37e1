#pragma once

// Moving, dragging and swapping the current event's blocks in the master timetable, and the
// cells suggested for its unscheduled periods.

#include "commands/timetables/rulefit.h"
#include "commands/timetables/timetablesession.h"
#include "engine/slotsearch.h"
#include "ui/prompter.h"

#include <string>
#include <vector>

namespace quivra {

// Moves the current event's block at the current cell to the next, previous or best position;
// a position that breaks a hard rule is kept only when the user says so (else the move is
// taken back).
TimetableOutcome moveCurrentBlock(ScheduleData &d, TimetablesSession &s, Prompter &p,
                                  SlotSearchMode mode);
// While a block is dragged over (day, bell): whether it can start there, and if not why; what
// the drop does to the rules, with every rule it breaks further named.
struct DragProbe
{
    bool feasible = false;
    std::string conflicts;
    DropKind kind = DropKind::Clash;
    std::int64_t cost = 0; // the change of the soft rules' cost
    std::string rules;     // "rule 2 (max-per-day) on "7A": ...", empty when it breaks none
};
DragProbe dragOver(const ScheduleData &d, TimetablesSession &s, MasterBlock block, int day,
                   int bell);
// Drops the block at (day, bell); a drop that breaks a hard rule asks first (No keeps the
// block where it was).
TimetableOutcome dropBlock(ScheduleData &d, TimetablesSession &s, Prompter &p, MasterBlock block,
                           int day, int bell);

// Blocks of other events of the same length in the master timetable that the block at the
// current cell can swap with (both fit each other's place).
std::vector<MasterBlock> swapPartners(const ScheduleData &d, TimetablesSession &s,
                                      MasterBlock block);
// The blocks of the master timetable the block can swap with (swapPartners), each with the
// score the optimiser gives the exchange: 100 + the weighted gaps it saves, held to 1..255. The
// matrix is probed and left as it was.
struct ScoredSwap
{
    MasterBlock partner;
    int score = 0;
};
std::vector<ScoredSwap> scoredSwapPartners(const ScheduleData &d, TimetablesSession &s,
                                           MasterBlock block);
// Lists the partners with the gaps each swap saves (+x) or adds (-x), the best first, marking
// those that break a hard rule, and swaps the chosen one (after asking when it breaks one).
TimetableOutcome swapCurrentBlock(ScheduleData &d, TimetablesSession &s, Prompter &p);

// Cells for the current event's unscheduled periods, none where a period breaks a hard rule;
// stored in the session's suggestion.
std::vector<SlotPos> suggestCells(const ScheduleData &d, TimetablesSession &s);

} // namespace quivra
