#include "commands/timetables/timetablesupport.h"

#include "commands/commandsupport.h"

#include "commands/textfill.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/lecturestore.h"
#include "engine/notes.h"
#include "engine/placement.h"
#include "engine/recount.h"
#include "engine/textutil.h"
#include "engine/totals.h"
#include "engine/weekstore.h"
#include "optimise/optimiser.h"

#include <algorithm>
#include <bit>
#include <map>
#include <set>

namespace quivra::timetables {

bool inWeek(const ScheduleData &d, int day, int bell)
{
    return day >= 1 && day <= calendarDays(d) && bell >= 1 && bell <= calendarBells(d);
}

std::uint8_t scoreAt(const FreeCells &f, int day, int bell)
{
    return f.score[static_cast<std::size_t>(day)][static_cast<std::size_t>(bell)];
}

// "Mon 3": a slot as the messages name it.
std::string slotName(const ScheduleData &d, int day, int bell)
{
    std::string name = listItem(d.dayNames, day);
    if (name.empty())
        name = "Day " + std::to_string(day);
    return name + " " + std::to_string(bell);
}

// What a cell holds, as its text: the event's code or the booking's name.
std::string cellText(const ScheduleData &d, CellWord w)
{
    if (w == 0)
        return {};
    if (isBookingCell(w)) {
        const int kind = std::clamp(cellKind(w), 1, 3);
        const int item = (cellLectureWord(w) & LectureEventBit) ? kind : kind + 3;
        std::string name = listItem(d.bookingKinds.view(), item);
        return name.empty() ? "Booking " + std::to_string(kind) : name;
    }
    return formatCode(d, cellCode(d, w), ShowCode);
}

bool isEventCell(CellWord w)
{
    return w != 0 && !isBookingCell(w);
}

std::string allocationChangedText(const ScheduleData &d, CodeId e, int allocated, int placed)
{
    std::string message =
        fillIn("Event {} has now {} ALLOCATED and {} SCHEDULED periods in this week.",
               quotedCode(d, e), allocated, placed);
    if (allocated == 0)
        message += "\r\nEvent was removed from this week.";
    return message;
}

std::string refusalText(const ScheduleData &d, CodeId e, Refusal why)
{
    const std::string code = quotedCode(d, e);
    switch (why) {
    case Refusal::None:
    case Refusal::NothingToDo:
        return {};
    case Refusal::NotInWeek:
        return code + " has no periods allocated to this week.";
    case Refusal::OutOfRange:
        return "The block does not fit the days and bells in use.";
    case Refusal::TooFewAllocated:
        return code + " has no unscheduled periods left in this week.";
    case Refusal::NotPlaced:
        return code + " is not scheduled in these cells.";
    case Refusal::Overlaps:
        return code + " is already scheduled in one of these cells.";
    case Refusal::StoreFull:
        return "The data file is full: nothing was changed.";
    case Refusal::Blocked:
        return "You cannot schedule " + code + " in this slot.";
    case Refusal::Locked:
        return code + " is locked: nothing was changed.";
    case Refusal::NotMember:
        return "The resource is not in the event's collection.";
    }
    return {};
}

bool guard(ScheduleData &d, AskingDialogue &ui, CodeId e)
{
    if (lockGuard(d, e, [&](CodeId event) { return ui.askUnlock(event); }))
        return true;
    ui.refused(e, Refusal::Locked);
    return false;
}

bool usesRow(const MatrixEvent *ev, int row)
{
    return ev && row > 0 && std::find(ev->rows.begin(), ev->rows.end(), row) != ev->rows.end();
}

bool anyFree(const ScheduleData &d, const FreeCells &f)
{
    for (int day = 1; day <= calendarDays(d); ++day)
        for (int bell = 1; bell <= calendarBells(d); ++bell)
            if (scoreAt(f, day, bell) > 0)
                return true;
    return false;
}

// True when every cell of the block is free in all of the event's rows; `why` gets the rows'
// resources that hold a cell, "CODE (cell)" joined by ", ".
bool blockFreeFor(const ScheduleData &d, const WeekMatrix &m, CodeId e, int day, int bell,
                  int length, std::string *why)
{
    if (!inWeek(d, day, bell) || !inWeek(d, day, bell + length - 1))
        return false;
    std::vector<std::uint16_t> scratch;
    bool free = true;
    std::set<CodeId> named;
    for (const std::uint16_t row : m.rowsOf(d, e, scratch))
        for (int b = bell; b < bell + length; ++b) {
            const CellWord w = m.cell(row, day, b);
            if (w == 0)
                continue;
            free = false;
            const CodeId r = m.resourceOfRow(row);
            if (why && named.insert(r).second) {
                if (!why->empty())
                    *why += ", ";
                *why += formatCode(d, r, ShowCode) + " (" + cellText(d, w) + ")";
            }
        }
    return free;
}

std::string stepName(StepType type)
{
    switch (type) {
    case StepType::Schedule:
        return "Scheduled";
    case StepType::Unschedule:
        return "Unscheduled";
    case StepType::Move:
        return "Moved";
    case StepType::ToggleBookings:
        return "Bookings changed";
    case StepType::Swap:
        return "Swapped";
    case StepType::ReplaceResource:
        return "Resource replaced";
    }
    return {};
}

} // namespace quivra::timetables
