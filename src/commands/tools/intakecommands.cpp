/*
 * Runs intake scheduling as a chain of questions, and any of them can return false with the data
 * untouched. The questions cover the category that changes per intake, the name format, the
 * starting weeks, and confirmations showing the file names and the size of the merged result.
 * checkIntakePlan vets the plan before the last confirmations. After the pattern's unsaved changes
 * are offered for saving, mergeIntakes builds the merged data. That data replaces the session's
 * data, the session becomes untitled, and the views are refreshed before the conflict summary is
 * shown.
 */
#include "commands/tools/intakecommands.h"

#include "commands/commandsupport.h"
#include "commands/file/filecommands.h"
#include "commands/textfill.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/textutil.h"
#include "files/intake.h"

#include <bitset>
#include <filesystem>

namespace quivra {

namespace {

// The pattern's name without folder and extension, "Plan" for "/data/Plan.qvf".
std::string patternStem(const Session &s)
{
    // With no current file the path is empty, and the stem falls back to "untitled".
    const std::filesystem::path path(s.currentFile());
    return path.empty() ? std::string("untitled") : path.stem().string();
}

// The format question's options, each with the first two events marked for intake 2.
std::string formatList(const ScheduleData &d)
{
    static constexpr const char *Texts[] = {"Postfix and letter", "Prefix and letter",
                                            "Postfix and number", "Prefix and number"};
    // eventList[0] holds the event count, and the events follow from index 1. e2 falls back to e1
    // when there is only one event, and e1 is code 0 when there is none.
    const CodeId e1 = d.eventList[0] >= 1 ? d.eventList[1] : 0;
    const CodeId e2 = d.eventList[0] >= 2 ? d.eventList[2] : e1;
    std::string list;
    // k runs 1..4 and is cast to IntakeForm, so the order of Texts must match that enum and the
    // 1..4 accepted by the format question.
    for (int k = 1; k <= 4; ++k) {
        const auto form = static_cast<IntakeForm>(k);
        list += std::string(Texts[k - 1]) + " (such as: \"" +
                intakeCode(d.codes[e1].code.view(), form, 2) + "\", \"" +
                intakeCode(d.codes[e2].code.view(), form, 2) + "\")$";
    }
    return list;
}

} // namespace

bool intakeScheduling(Session &s)
{
    ScheduleData &d = s.data;
    Prompter &p = s.prompter;
    // Both a collection and at least one event are needed before anything is asked.
    if (d.collectionCount < 1 || d.eventList[0] < 1) {
        p.infoDlg(fillIn("You should have at least one of the {} resources attached to least one "
                         "of the {} events.",
                         int(d.resourceList[0]), int(d.eventList[0])),
                  0, IntakeHelp);
        return false;
    }
    const int length = intakeLength(d);
    const std::string stem = patternStem(s);
    if (!p.yesNoDlg(fillIn("You are about to generate intake files (of {} weeks) from your "
                           "current Quivra file \"{}\".{}Do you want to continue?",
                           length, stem, std::string(LineBreak) + LineBreak),
                    0, IntakeHelp))
        return false;

    IntakePlan plan;
    plan.category = p.categoryChoice(
        d, "Select the resource which is about to change by each intake:", IntakeHelp, 1);
    if (plan.category < 1 || plan.category > MaxCategories)
        return false;
    const int form =
        p.choice("Select the format which is going to be used" + std::string(LineBreak) +
                     "when creating new events, resources and file names:",
                 IntakeHelp, 1, formatList(d));
    if (form < 1 || form > 4)
        return false;
    plan.form = static_cast<IntakeForm>(form);

    // One more intake than largestIntakeCount is offered, capped at MaxIntakes.
    const int largest = std::min(largestIntakeCount(d, plan.category) + 1, MaxIntakes);
    std::bitset<WeekTableSize> weeks;
    // Week 1 is preselected as the first intake.
    weeks.set(1);
    // The last start week offered is usedWeeks - length + 1, so that every intake fits. With 40
    // weeks in use and a length of 10, that is week 31. A result of 0 cancels.
    if (p.pickWeek(d, 1,
                   fillIn("Select the starting weeks for the {} week intakes (of maximum {} "
                          "intakes):{}- the first week is automatically selected as the first "
                          "intake.",
                          length, largest, LineBreak),
                   usedWeeks(d) - length + 1, 1, &weeks) == 0)
        return false;
    // Week 1 is set again in case the user cleared it in the picker.
    weeks.set(1);
    // Bits are read in ascending order, so startWeeks is sorted and back() is the latest start.
    for (int w = 1; w < WeekTableSize; ++w)
        if (weeks.test(static_cast<std::size_t>(w)))
            plan.startWeeks.push_back(w);
    // At least one start besides week 1 is needed.
    if (plan.startWeeks.size() < 2) {
        p.infoDlg("You should select starting weeks for at least two intakes.", 0, IntakeHelp);
        return false;
    }
    if (auto ok = checkIntakePlan(d, plan); !ok) {
        p.warnDlg(ok.error().detail, 0, IntakeHelp);
        return false;
    }

    const int n = static_cast<int>(plan.startWeeks.size());
    std::string list;
    for (int j = 1; j <= n; ++j)
        list += fillIn("{}. {} => {}{}", j,
                       formatWeek(d, plan.startWeeks[static_cast<std::size_t>(j - 1)], 2),
                       intakeFileStem(stem, plan.form, j), LineBreak);
    if (!p.yesNoDlg(fillIn("You have selected to generate {} intake files of length {} weeks "
                           "with the following starting weeks:{}{}{}Do you want to continue?",
                           n, length, std::string(LineBreak) + LineBreak, list, LineBreak),
                    0, IntakeHelp))
        return false;

    // r counts the resources of the changing category; each intake after the first adds r of them.
    int r = 0;
    for (CodeId c = 1; c <= d.codeCount; ++c)
        if (!d.codes[c].isEvent() && categoryOf(d, c) == plan.category)
            ++r;
    // For starts 1 and 11 with a length of 10, the merged file spans 11 + 10 - 1 = 20 weeks.
    const int weeksMerged = plan.startWeeks.back() + length - 1;
    // With 2 intakes, 5 events, 3 category resources and 8 resources in all, this reports 10
    // events and 1 × 3 + 8 = 11 resources.
    if (!p.yesNoDlg(fillIn("Next these {} intake files are merged into one Quivra file,{}"
                           "containing {} events, {} resources on {} weeks.{}Do you want to "
                           "continue?",
                           n, LineBreak, n * int(d.eventList[0]),
                           (n - 1) * r + int(d.resourceList[0]), weeksMerged,
                           std::string(LineBreak) + LineBreak),
                    0, IntakeHelp))
        return false;
    // The merged intakes replace the pattern in memory: its unsaved changes are offered first.
    if (askToSave(s) == Answer::Cancel)
        return false;

    s.progress.status("Creating intakes ...");
    auto merged = mergeIntakes(d, plan);
    s.progress.status("");
    // On failure the error is shown and the data in memory stays as it was.
    if (!merged) {
        showError(s, merged.error().detail);
        return false;
    }
    // The merged data replaces the pattern, and the session is made untitled so that a plain Save
    // targets a new file.
    d = *merged->merged;
    s.becomeUntitled();
    refreshViews(s);
    p.infoDlg("Intake files have been created and conflicts removed. Save the resulting Quivra "
              "file on disk with a different name." +
                  std::string(LineBreak) + LineBreak + sweepStatusText(merged->conflicts),
              0, IntakeHelp);
    return true;
}

} // namespace quivra
