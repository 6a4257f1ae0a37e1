/*
 * Turns the move log of the session's week into undo, redo, bookmark and history commands. Each
 * command checks that the session is open and acts through the week matrix's undo, redo or
 * goToBookmark. Each returns a TimetableOutcome whose changed flag says whether the data moved.
 * undoLast and redoLast read the step they will apply before applying it, so the current cell can
 * follow it afterwards. undoAll, redoAll and showHistory are loops over those two, and stepLine
 * turns a logged step into its history line.
 */
#include "commands/timetables/timetablehistory.h"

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

namespace quivra {

using namespace timetables;

// ----- undo and history -------------------------------------------------------------------------

namespace {

// The cell a step acts on, for the current cell to follow.
SlotPos stepCell(const MoveStep &step)
{
    // Only the step's primary day and bell are taken, so for a Move the cell is its new place.
    return {step.day, step.bell};
}

std::string stepLine(const ScheduleData &d, const MoveStep &step)
{
    // The line starts with the step type's name; each case then appends the detail that type
    // records.
    std::string line = stepName(step.type);
    switch (step.type) {
    case StepType::Schedule:
    case StepType::Unschedule:
        // int{} passes the length to fillIn as a plain int without a narrowing conversion.
        line += " " + formatCode(d, step.code, ShowCode) + " at " +
                slotName(d, step.day, step.bell) + fillIn(" ({} period(s))", int{step.length});
        break;
    case StepType::Move:
        // A done move holds its new place first.
        line += " " + formatCode(d, step.code, ShowCode) + " from " +
                slotName(d, step.day2, step.bell2) + " to " + slotName(d, step.day, step.bell);
        break;
    case StepType::Swap:
        line += " " + formatCode(d, step.code, ShowCode) + " and " +
                formatCode(d, step.code2, ShowCode);
        break;
    case StepType::ToggleBookings:
        line += fillIn(" ({} cell(s))", static_cast<int>(step.cells.size()));
        break;
    case StepType::ReplaceResource:
        // A resource removed from the event was replaced by none.
        line += " " + formatCode(d, step.code3, ShowCode) + " by " +
                (step.code2 != 0 ? formatCode(d, step.code2, ShowCode) : std::string("none")) +
                " in " + formatCode(d, step.code, ShowCode);
        break;
    }
    return line;
}

} // namespace

TimetableOutcome undoLast(ScheduleData &d, TimetablesSession &s)
{
    WeekMatrix &m = s.matrix();
    if (!s.isOpen() || !m.log().canUndo())
        return {false, "Nothing to undo", TimetablesGoTo::Nowhere};
    // The step is read before undo, because undo lowers the log position; e.g. at position 3, step
    // 3 is undone and its cell becomes current.
    const SlotPos at = stepCell(m.log().step(m.log().position()));
    if (!m.undo(d))
        return {false, "The last action could not be undone.", TimetablesGoTo::Nowhere};
    // The current cell is moved only after a successful undo.
    s.clickCell(d, at.day, at.bell);
    return {true, "Undone.", TimetablesGoTo::Nowhere};
}

TimetableOutcome redoLast(ScheduleData &d, TimetablesSession &s)
{
    WeekMatrix &m = s.matrix();
    if (!s.isOpen() || !m.log().canRedo())
        return {false, "Nothing to redo", TimetablesGoTo::Nowhere};
    // Redo applies the step just after the position, hence position + 1.
    const SlotPos at = stepCell(m.log().step(m.log().position() + 1));
    if (!m.redo(d))
        return {false, "The action could not be redone.", TimetablesGoTo::Nowhere};
    s.clickCell(d, at.day, at.bell);
    return {true, "Redone.", TimetablesGoTo::Nowhere};
}

TimetableOutcome undoAll(ScheduleData &d, TimetablesSession &s)
{
    int n = 0;
    // The loop stops when the session closes, the log runs out or a step fails; n counts only the
    // steps that succeeded.
    while (s.isOpen() && s.matrix().log().canUndo() && undoLast(d, s).changed)
        ++n;
    return {n > 0, fillIn("{} action(s) undone.", n), TimetablesGoTo::Nowhere};
}

TimetableOutcome redoAll(ScheduleData &d, TimetablesSession &s)
{
    int n = 0;
    while (s.isOpen() && s.matrix().log().canRedo() && redoLast(d, s).changed)
        ++n;
    return {n > 0, fillIn("{} action(s) redone.", n), TimetablesGoTo::Nowhere};
}

TimetableOutcome setBookmark(TimetablesSession &s)
{
    if (!s.isOpen())
        return notOpen();
    s.matrix().setBookmark();
    // Setting a bookmark changes no data, so changed stays false.
    return {false, "Bookmark set.", TimetablesGoTo::Nowhere};
}

TimetableOutcome goToBookmark(ScheduleData &d, TimetablesSession &s)
{
    // A negative bookmark position means none is set.
    if (!s.isOpen() || s.matrix().log().bookmark() < 0)
        return {false, "No bookmark set", TimetablesGoTo::Nowhere};
    const int before = s.matrix().log().position();
    const bool ok = s.matrix().goToBookmark(d);
    // Changed is judged by the log position, so a failed attempt that still moved part of the way
    // reports a change.
    const bool changed = s.matrix().log().position() != before;
    return {changed, ok ? "Back at the bookmark." : "The bookmark could not be reached.",
            TimetablesGoTo::Nowhere};
}

std::vector<std::string> historyLines(const ScheduleData &d, const TimetablesSession &s)
{
    std::vector<std::string> lines;
    if (!s.isOpen())
        return lines;
    const MoveLog &log = s.matrix().log();
    // Only done steps, positions 1 through the current one, are listed; steps beyond the position
    // are redoable and left out.
    for (int k = log.position(); k >= 1; --k)
        lines.push_back(stepLine(d, log.step(k)));
    return lines;
}

TimetableOutcome showHistory(ScheduleData &d, TimetablesSession &s, Prompter &p)
{
    const std::vector<std::string> lines = historyLines(d, s);
    if (lines.empty())
        return {false, "No actions on this week yet", TimetablesGoTo::Nowhere};
    // The reply is the 1-based line chosen, and 0 on Cancel, which undoes nothing.
    const int chosen = p.selectLine(
        "History",
        fillIn("Your last {} action(s) on this week are listed below:{}(Select an action and "
               "click [Ok] to go back or click [Cancel] to leave).",
               static_cast<int>(lines.size()), "\n"),
        lines, 1);
    int undone = 0;
    for (int k = 0; k < chosen; ++k) {
        if (!undoLast(d, s).changed)
            break;
        ++undone;
    }
    return {undone > 0, undone > 0 ? fillIn("{} action(s) undone.", undone) : std::string(),
            TimetablesGoTo::Nowhere};
}

std::string undoCaption(const TimetablesSession &s)
{
    const int n = s.isOpen() ? s.matrix().log().position() : 0;
    // With 4 done steps the caption reads "Undo last (of 4 steps)"; with 0 or 1 it is the plain
    // caption.
    return n <= 1 ? std::string("Undo last action") : fillIn("Undo last (of {} steps)", n);
}

std::string redoCaption(const TimetablesSession &s)
{
    // Redoable steps are those past the position; e.g. a log of 5 at position 2 gives 3.
    const int n = s.isOpen() ? s.matrix().log().size() - s.matrix().log().position() : 0;
    return n <= 1 ? std::string("Redo last action") : fillIn("Redo first (of {} steps)", n);
}

} // namespace quivra
