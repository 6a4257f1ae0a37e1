#pragma once

// The initial solution's controls on the Selections page of the optimisation dialog: the
// time-range grid ("Select a permissible area in timetables") and the imitation of a single
// event.
//
// The grid has a column for each of the seven days and a row for each of the thirty bells. The
// area a user drags over it becomes the time range (the permissible area) where the initial
// solution places blocks and from where periods are removed; a double click toggles the slot in
// the selected slot block table. Each slot shows how it stands and says so in its hint.

#include "engine/scheduledata.h"
#include "optimise/initialsolution.h"
#include "optimise/tools.h"

#include <string>

namespace quivra {

constexpr int RangeGridDays = MaxDays;
constexpr int RangeGridBells = MaxBells;

// How a slot of the grid looks, the first that applies.
enum class SlotLook {
    Unused,  // beyond the days or bells in use: grey
    Blocked, // blocked in the selected table while the initial solution is chosen: red
    Inside,  // inside the time range: white on green
    Outside, // in use, outside the time range: plain
};

struct RangeSlot
{
    SlotLook look = SlotLook::Outside;
    std::string text; // "/ k /" when blocked in the selected table k, else empty
    std::string hint; // what clicking the slot tells
};

// The slot of `bell` (1..30) and `day` (1..7) with the settings and the chosen tool.
RangeSlot rangeSlot(const ScheduleData &d, const InitialSettings &s, Tool tool, int bell, int day);

// A double click: toggles the slot in the selected slot block table. Nothing happens, and false
// is returned, while no table is selected or for a slot beyond the days and bells in use.
bool toggleSlotBlock(const ScheduleData &d, InitialSettings &s, int bell, int day);

// The area between two corners of the grid, cut to the days and bells in use, becomes the time
// range. False, with nothing changed, when the area holds no slot in use.
bool setPermissibleArea(const ScheduleData &d, InitialSettings &s, int bell1, int day1, int bell2,
                        int day2);

// "Imitate a single event" and the button beside it.
struct SingleImitation
{
    bool checked = false;
    std::string caption; // "Select imitated event", or the event imitated
};
SingleImitation singleImitation(const ScheduleData &d, CodeId target);

// The check box turned on or off. On asks for the event as the button does (a cancelled choice
// leaves it off); off ends the imitation, so the run places as it would without one. Returns the
// event imitated now, 0 for none.
CodeId setSingleImitation(const ScheduleData &d, bool on, CodeId target, ToolDialogue &ui);

} // namespace quivra
