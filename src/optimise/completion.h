#pragma once

// Completion: places the periods the initial solution left, by moving what stands in their way.
//
// Week by week, the events with periods left take a block on a free stretch of one day of all
// their timetables; where no such stretch exists, the block goes where it pushes out the fewest
// periods of other events (each period weighed by the timetables its event needs), and the
// events pushed out wait for a place in turn (an ejection chain, mostly followed from what was
// pushed out last). A short memory keeps an event just placed from being pushed out again at
// once, and the search keeps the week with the fewest periods left it has seen.
//
// What never moves: bookings, locked events (unless included), events outside the week's
// allocation, events in a conflict the week already holds, events placed over a booking (moving
// them would uncover it), and, unless the owner lets placed periods move (movePlaced), every
// period placed before the run and every event with manually chosen rooms in the week. Without
// movePlaced the run therefore only places around what was there and moves only what this run
// (its initial solution and itself) placed. A room a manual choice holds at a slot counts as
// taken there.
// An event's periods on one day stay one unbroken block of at most `maxPerDay` periods (more
// when the event has more periods than the days can hold that way), so the day rule of the
// initial solution holds for every block the completion places. Only when that leaves periods
// out does a second round let an event whose hard spacing rule allows more than one block a day
// (or gives the blocks themselves as a split and sets no most a day) take a further block on a day,
// apart from the first.
//
// When periods are still left, a last round walks on where the rules a later block may repair
// (gaps, late starts, minimums) stop every chain: pushing out may break them on the way, an
// event whose every place the rules refuse takes a block of another event of its timetables out
// (drawn at random), and a week is kept only where its changes since the last week kept, taken
// day by day, keep those rules as a placed block must; after a few dozen changes without such a
// week the walk goes back to the last one.
//
// No placement breaks a hard rule of the data set as rulefit.h counts them, nor does pushing
// periods out open a gap or a late start a hard rule forbids.
//
// Nothing is stored until the week's search ends; then every event that changed is written in
// one pass, its old blocks out first. The run never adds a conflict: every placement is checked
// against all timetabled resources of its event, and the week is counted again afterwards.
// The run is deterministic for the same data, settings and seed.

#include "engine/progress.h"
#include "engine/scheduledata.h"
#include "engine/weekmatrix.h"
#include "optimise/rulefit.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace quivra {

// The period cells every event held when a run began, week by week: what the completion keeps
// in place unless placed periods may move. Taken before the initial solution of a run, so that
// what the initial solution placed may still move.
class PlacedCells
{
public:
    static PlacedCells of(const ScheduleData &d);
    // The event's cells of the week; none when it held nothing there.
    DayMasks in(CodeId e, int week) const;

private:
    std::unordered_map<std::uint32_t, DayMasks> m_cells; // (event << 8 | week)
};

struct CompletionSettings
{
    int maxPerDay = 3;          // longest block an event gets on one day
    bool includeLocked = false; // locked events may move and be completed too
    std::uint32_t seed = 1;
    // Steps of the search per period left at the start of a week, at least 20000 per week; the
    // week's search also ends after a sixteenth of that (at least 20000) without a better week.
    int effort = 4000;
    // Weeks, days and bells where periods may go (a and b are not used); a zero start or end
    // stands for the calendar's.
    TimeRange range;
    // Only events marked with LinkMarks bit 0 get periods; the others may still move.
    bool markedOnly = false;
    // Periods placed before the run may move out of the way (and events with manually chosen
    // rooms with them, whose room choices at the old places are then dropped and counted).
    bool movePlaced = false;
    // The cells held when the run began; null: those held when the completion starts. Read only
    // without movePlaced.
    const PlacedCells *placedBefore = nullptr;
};

// An event the run could not complete in one week, with the resources that stand in its way
// most: those whose timetables are full (booked or holding periods that stay) in the cells where
// the event's other timetables are free, most cells first.
// Why a resource's cells stand in the way (bits of CompletionLeft::reasons).
enum BlockReason : std::uint8_t {
    BlockedByBooking = 1,      // the resource's own bookings
    BlockedByManualRoom = 2,   // a room chosen by hand (for another event or the one there)
    BlockedByLocked = 4,       // periods of locked events
    BlockedByPlacedBefore = 8, // periods placed before the run, which stay
    BlockedByKept = 16,        // periods that stay for another reason (a conflict, a booking
                               // under them)
};

struct CompletionLeft
{
    CodeId event = 0;
    int week = 0;
    int periods = 0;
    std::vector<CodeId> blockers;
    std::vector<std::uint8_t> reasons; // per blocker: BlockReason bits; 0 when only periods
                                       // the run itself could have moved are there
    // The hard rules that refuse the event the cells its timetables leave free (rulefit.h).
    std::vector<PlacingBreach> rules;
};

struct CompletionResult
{
    int placed = 0; // periods added
    int moved = 0;  // events whose periods already placed were moved
    int left = 0;   // periods still not placed in the weeks looked at
    std::vector<CompletionLeft> unplaced;
    bool stopped = false;
    bool storeFailed = false; // the lecture store refused a change; that event kept its cells
    int conflictsBefore = 0;
    int conflictsAfter = 0;
    int manualRoomsRemoved = 0; // manual room assignments dropped after the run's moves
    std::string message;        // how the run ended, with the events it could not complete
};

// Completes the timetables of the settings' weeks. Ends with a recount.
// `progress` runs over the periods left at the start; its stop request is polled during the
// search, and a stopped run stores the best of the week it was in.
CompletionResult completeTimetables(ScheduleData &d, const CompletionSettings &s,
                                    Progress &progress);
CompletionResult completeTimetables(ScheduleData &d, const CompletionSettings &s);

// New cells of one event in a week matrix's week.
struct CellChange
{
    CodeId event = 0;
    DayMasks from{};
    DayMasks to{};
};
// Gives each event its new cells in the matrix and the store: every event's cells that go first,
// then the new ones, each block only where all the event's rows are free. Returns the events that
// left a cell; storeFailed is set when the store refused a change (that event keeps its cells).
int storeCellChanges(ScheduleData &d, WeekMatrix &m, const std::vector<CellChange> &changes,
                     bool &storeFailed);

// Marks the events of the matrix's week that show over a code a cell hides (a booking placed
// under a period): moving them would uncover it, so they keep their cells.
void markCoveringEvents(const WeekMatrix &m, std::vector<bool> &marks);

// The text of what could not be placed: one line per event, "CODE (week W): N periods, blocked
// by R1 (why), R2", or empty. The why names the reasons of the blocker's cells: "booked", "room
// chosen by hand", "locked", "placed before the run", "kept in place". The hard rules that
// refuse it follow as "; rules: " and their text (breachText).
std::string completionReport(const ScheduleData &d, const CompletionResult &r);

} // namespace quivra
