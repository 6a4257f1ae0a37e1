#pragma once

// What the Timetables view works on: a TimetablesSession holds the week matrix of the active
// week (with its move log), the master timetable, the current event and cell, the default block
// length and booking kind, and the suggestion. Every change goes through the matrix, which
// stores it at once, so the data set and the matrix always agree; a change made elsewhere makes
// the owner call invalidate(), and the next command rebuilds the matrix (which forgets the log).
// Beside it, what the view shows of the session: the event list, the blocks of the master
// timetable and what a double-click on a cell would do.

#include "commands/tools/blockscheduling.h"
#include "engine/gaps.h"
#include "engine/progress.h"
#include "engine/scheduledata.h"
#include "engine/slotsearch.h"
#include "engine/weekmatrix.h"
#include "optimise/optimisesettings.h"
#include "ui/prompter.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quivra {

// A rectangle of the master timetable: days day1..day2, bells bell1..bell2.
struct CellArea
{
    int day1 = 1, bell1 = 1, day2 = 1, bell2 = 1;
    static CellArea cell(int day, int bell) { return {day, bell, day, bell}; }
};

struct SlotPos
{
    int day = 0, bell = 0;
    friend bool operator==(const SlotPos &, const SlotPos &) = default;
};

class TimetablesSession
{
public:
    TimetablesSession();

    // Builds the matrix of `week` (the move log starts empty, the codes keep their link marks)
    // and keeps the master timetable and the current event where they still are. Returns the
    // number of timetables.
    int open(ScheduleData &d, int week);
    // Builds the matrix again when it is not open on `week`; true when it was rebuilt.
    bool ensure(ScheduleData &d, int week);
    // The data set was changed elsewhere: the next ensure() rebuilds the matrix.
    void invalidate() { m_open = false; }
    bool isOpen() const { return m_open; }
    int week() const { return m_matrix.week(); }

    WeekMatrix &matrix() { return m_matrix; }
    const WeekMatrix &matrix() const { return m_matrix; }

    // The master timetable (a timetabled resource) and its row, 0 when it has none.
    CodeId master() const { return m_master; }
    void setMaster(CodeId resource) { m_master = resource; }
    int masterRow() const { return m_open ? m_matrix.rowOf(m_master) : 0; }

    // The current event; 0 for none.
    CodeId event() const { return m_event; }
    void setEvent(CodeId e) { m_event = e; }
    SlotPos current() const { return m_current; }
    // Makes (day, bell) the current cell; the event it holds becomes the current event.
    void clickCell(const ScheduleData &d, int day, int bell);

    int blockLength() const { return m_blockLength; }
    void setBlockLength(int length) { m_blockLength = length < 1 ? 1 : length; }
    int bookingKind() const { return m_bookingKind; }
    void setBookingKind(int kind) { m_bookingKind = kind < 1 || kind > 3 ? 1 : kind; }

    // What the free-cell scores are weighted by (one per resource category).
    GapCategoryWeights weights{};
    // Block scheduling: the patterns (nullptr: none) and whether they are applied.
    const BlockPatternMap *blockPatterns = nullptr;
    bool applyBlocks = false;
    // Cells proposed by "Suggest solution"; empty when none.
    std::vector<SlotPos> suggestion;
    // The comment "Copy comment" took, for "Paste comment".
    std::string copiedComment;
    // The linked timetable its pop-up menu acts on, and the resource categories whose linked
    // timetables are hidden (bit k - 1 for category k).
    CodeId linkedTarget = 0;
    std::uint8_t hiddenLinked = 0;

    // The free-cell scores of event e in the matrix (all 0 for no event).
    FreeCells scoresOf(const ScheduleData &d, CodeId e) const;

private:
    WeekMatrix m_matrix;
    bool m_open = false;
    CodeId m_master = 0;
    CodeId m_event = 0;
    SlotPos m_current{1, 1};
    int m_blockLength = 1;
    int m_bookingKind = 1;
};

// Where a command sends the user afterwards.
enum class TimetablesGoTo { Nowhere, EventsView, WeeksView };

struct TimetableOutcome
{
    bool changed = false;
    std::string message; // shown in the status line; empty for none
    TimetablesGoTo goTo = TimetablesGoTo::Nowhere;
};

// Runs a command of the view and settles the derived fields once when it changed the data set
// and did not settle them itself; the view and the frame then only show the result.
using TimetablesCommand =
    std::function<TimetableOutcome(ScheduleData &, TimetablesSession &, Prompter &)>;
TimetableOutcome runTimetablesCommand(ScheduleData &d, TimetablesSession &s, Prompter &p,
                                      const TimetablesCommand &command);
// The outcome of a command on a week without timetables.
TimetableOutcome notOpen();

// ----- what the view shows ---------------------------------------------------------------------

// One line of the event list of the master timetable.
struct TimetableEventLine
{
    CodeId event = 0;
    int allocated = 0; // allowed in the week
    int scheduled = 0; // placed in the week
    int left() const { return allocated - scheduled; }
};
std::vector<TimetableEventLine> timetableEvents(const ScheduleData &d, const TimetablesSession &s);

// The run of equal cells of the master timetable through a cell (a block of one event).
struct MasterBlock
{
    CodeId event = 0;
    int day = 0, bell = 0, length = 0;
    explicit operator bool() const { return length > 0; }
};
MasterBlock blockAt(const ScheduleData &d, const TimetablesSession &s, int day, int bell);

// What a double-click on a cell does.
enum class DoubleClick {
    NoEvents,         // no event exists: go to the Events view
    NoAllocation,     // nothing allocated to the week: go to the Weeks view
    BlockingAnalysis, // a free cell that is blocked for the current event
    Schedule,         // a free cell the current event can take
    SetBooking,       // a free cell, no event to place there
    RemoveEvent,      // a cell with an event: unschedule one period
    CancelBooking,    // a cell with a booking
    Nothing,          // outside the week in use, or no master timetable
};
DoubleClick classifyDoubleClick(const ScheduleData &d, const TimetablesSession &s, int day,
                                int bell);
// The hint's "[Double-click]:" preview of that action ("Schedule event "MATH"").
std::string doubleClickPreview(const ScheduleData &d, const TimetablesSession &s, int day,
                               int bell);
// "Conflicts: " and the resources that block the cell for the current event; empty when free.
std::string cellConflicts(const ScheduleData &d, const TimetablesSession &s, int day, int bell);

} // namespace quivra
