/*
 * Adapts the sweep dialogue to the Prompter and an optional clipboard, and runs Tools|Check for
 * conflicts. checkForConflicts picks the start week, then hands a PromptedSweep to conflictSweep.
 * The sweep calls back to ask how to handle conflicts, to offer the conflict lines and to deliver
 * them. A final message summarises the report, which is returned unless cancelled.
 */
#include "commands/tools/conflictcheck.h"

#include "engine/cycling.h"
#include "ui/ports.h"
#include "ui/prompter.h"

namespace quivra {

SweepDialogue::Handling PromptedSweep::askHandling()
{
    const int choice = m_prompter.choice("\nHow would you like to handle possible conflicts?", 0, 1,
                                         "Count and remove them$Only count$");
    // Option 1 removes, option 2 counts, and 0 or anything else cancels.
    return choice == 1 ? Handling::Remove : choice == 2 ? Handling::CountOnly : Handling::Cancel;
}

bool PromptedSweep::offerLines(bool removing)
{
    std::string question = "Do you want to copy possible conflicts to the Clipboard?";
    if (removing)
        question += "\n(Conflicts are automatically removed.)";
    // Without a clipboard the lines are refused without asking.
    return m_clipboard != nullptr && m_prompter.yesNoDlg(question);
}

void PromptedSweep::deliverLines(const std::string &lines)
{
    if (m_clipboard)
        m_clipboard->setText(lines);
}

std::optional<ConflictReport> checkForConflicts(ScheduleData &d, Prompter &prompter,
                                                Progress &progress, Clipboard *clipboard,
                                                int currentWeek, bool fromPickedWeek)
{
    int week = 1;
    const int last = lastLectureWeek(d);
    // A start week is asked only when lectures run past week 1; otherwise the check starts at week
    // 1.
    if (fromPickedWeek && last > 1) {
        week = prompter.pickWeek(
            d, currentWeek, "\r\nSelect the first week to start\r\nsearching for conflicts:", last,
            1);
        if (week == 0)
            return std::nullopt;
    }
    PromptedSweep sweep(prompter, clipboard);
    // The sweep marks the data set modified itself, and only when it stored a change.
    const ConflictReport report = conflictSweep(d, {week, SweepHandling::Ask}, sweep, progress);
    // A sweep cancelled at the handling question gives no report and no message.
    if (report.cancelled)
        return std::nullopt;
    std::string summary = "Conflicts: " + sweepStatusText(report);
    // A check from a later week says so: the weeks before it may still hold conflicts.
    if (week > 1)
        summary += "\n(Weeks before week " + std::to_string(week) + " were not checked.)";
    prompter.infoDlg(summary);
    return report;
}

} // namespace quivra
