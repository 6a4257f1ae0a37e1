#pragma once

// What the Timetables view's commands share: the week's bounds, cell texts, the refusal texts,
// the dialogue the block commands ask through, and the checks on blocks of the week matrix.

#include "engine/codetable.h"
#include "engine/gaps.h"
#include "engine/movelog.h"
#include "engine/weekmatrix.h"
#include "ui/prompter.h"

#include <string>

namespace quivra::timetables {

// Whether a cell lies in the days and bells of the week in use.
bool inWeek(const ScheduleData &d, int day, int bell);
// The free-cell score of a cell; 0 outside the matrix.
std::uint8_t scoreAt(const FreeCells &f, int day, int bell);

// "Mon 3": a slot as the messages name it.
std::string slotName(const ScheduleData &d, int day, int bell);

// What a cell holds, as its text: the event's code or the booking's name.
std::string cellText(const ScheduleData &d, CellWord w);

// Whether a cell holds an event (not a booking, not free).
bool isEventCell(CellWord w);
// The status line after an event's allocation in the week changed.
std::string allocationChangedText(const ScheduleData &d, CodeId e, int allocated, int placed);
// The status line of a refused block command.
std::string refusalText(const ScheduleData &d, CodeId e, Refusal why);

// The block commands' questions through the prompter; refusals go to the status line.
class AskingDialogue final : public MatrixDialogue
{
public:
    AskingDialogue(const ScheduleData &d, Prompter &p) : m_d(d), m_p(p) {}

    bool askUnlock(CodeId event) override
    {
        return m_p.yesNoDlg("You cannot change the event\n\n\"" +
                            formatCode(m_d, event, ShowCodeAndName) +
                            "\"\n\nbefore it is unlocked.\n\n"
                            "Select [Yes] to unlock it now, [No] to leave it locked.");
    }
    void refused(CodeId event, Refusal why) override
    {
        message = refusalText(m_d, event, why);
        last = why;
    }

    std::string message;
    Refusal last = Refusal::None;

private:
    const ScheduleData &m_d;
    Prompter &m_p;
};

// Whether e may change: unlocked, or unlocked now at the user's word; a refusal otherwise.
bool guard(ScheduleData &d, AskingDialogue &ui, CodeId e);

// Whether the event's timetables include matrix row `row`.
bool usesRow(const MatrixEvent *ev, int row);

// Whether any cell of the week scores above 0.
bool anyFree(const ScheduleData &d, const FreeCells &f);

// True when every cell of the block is free in all of the event's rows; `why` gets the rows'
// resources that hold a cell, "CODE (cell)" joined by ", ".
bool blockFreeFor(const ScheduleData &d, const WeekMatrix &m, CodeId e, int day, int bell,
                  int length, std::string *why = nullptr);

// A move-log step as the history names it ("Scheduled").
std::string stepName(StepType type);

} // namespace quivra::timetables
