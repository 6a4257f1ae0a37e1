/*
 * Connects the health, load and timetable-quality checks to the user through a Prompter.
 * PromptedHealth adapts the Prompter's yes/no, confirm and info dialogs to the dialogue
 * runHealthCheck drives. The load command asks for a category and a first week, then loops over a
 * list of weekly loads where the user picks a resource, sees its swap options and may apply one;
 * the list is rebuilt after every pass. The quality command asks for a first week and returns the
 * resource and week of the row the user picks.
 */
#include "commands/options/healthcommands.h"

#include "checks/loads.h"
#include "checks/quality.h"
#include "checks/statistics.h"
#include "engine/calendar.h"

#include <algorithm>

namespace quivra {

// Each finding is shown as a yes/no question with the finding's own help topic; the answer goes
// back to runHealthCheck.
bool PromptedHealth::ask(const HealthFinding &finding)
{
    return m_prompter.yesNoDlg(finding.text, 0, finding.helpTopic);
}

bool PromptedHealth::confirm(const std::string &middle)
{
    return m_prompter.sureDlg(middle);
}

void PromptedHealth::inform(const std::string &text, int helpTopic)
{
    m_prompter.infoDlg(text, 0, helpTopic);
}

HealthOutcome healthCheck(ScheduleData &d, Prompter &p)
{
    PromptedHealth dialogue(p);
    return runHealthCheck(d, dialogue);
}

void showSummary(const ScheduleData &d, Prompter &p, std::string_view prefix)
{
    p.infoDlg(summaryText(d, prefix), 0, SummaryHelp);
}

namespace {

// Weeks a first-week question offers: 1..the end week of what is scheduled. 0 when cancelled;
// 1 without a question when one week is scheduled.
int firstWeek(const ScheduleData &d, Prompter &p, std::string_view message)
{
    const int last = d.scheduleExtent.endWeek;
    if (last < 2)
        return 1;
    return p.pickWeek(d, 1, message, last, 1);
}

} // namespace

bool maximumWeeklyPeriods(ScheduleData &d, Prompter &p, PeriodKind kind)
{
    CategoryChoiceOptions options;
    options.offerAll = true;
    // 0 means the choice was cancelled.
    const int category =
        p.categoryChoice(d, "\r\nCalculate maximum weekly periods by", LoadsHelp, 1, options);
    if (category == 0)
        return false;
    const int week =
        firstWeek(d, p, "\r\nSelect the first week to calculate maximum weekly periods from");
    if (week == 0)
        return false;
    // A choice of 8, one past the seven categories, is passed on as category 0.
    return optimiseResourceUsage(d, p, category == 8 ? 0 : category, week, kind);
}

bool optimiseResourceUsage(ScheduleData &d, Prompter &p, int category, int first, PeriodKind kind)
{
    // Out-of-range categories are pulled into 0..MaxCategories before the suffix and lists are
    // built.
    category = std::clamp(category, 0, MaxCategories);
    const std::string suffix = loadCategorySuffix(d, category);
    // An empty list is reported once and ends the command with nothing changed, before the loop is
    // entered.
    if (buildWeeklyLoadList(d, category, first, kind).entries.empty()) {
        p.infoDlg(noLoadsText(d, category), 0, LoadsHelp);
        return false;
    }
    bool changed = false;
    for (;;) {
        // Rebuilt on every pass so the loads shown reflect any swap applied in the pass before.
        const WeeklyLoadList list = buildWeeklyLoadList(d, category, first, kind);
        std::vector<std::string> lines;
        for (const LoadEntry &entry : list.entries)
            lines.push_back(loadLine(d, entry, list.slotsPerWeek));
        const int chosen = p.selectLine("Maximum weekly periods" + suffix, loadListTitle(d, list),
                                        lines, 1, LoadsHelp);
        // Cancelling the list ends the command, reporting whether any earlier pass changed the
        // data set.
        if (chosen == 0)
            return changed;
        const CodeId x = list.entries[static_cast<std::size_t>(chosen - 1)].resource;
        const std::vector<SwapOption> options = findSwapOptions(d, x, first, kind);
        if (options.empty()) {
            p.infoDlg(noSwapText(d, x), 0, LoadsHelp);
            // A resource with no swap options only gets a message; the loop returns to the list.
            continue;
        }
        if (!p.yesNoDlg(swapOfferQuestion(d, x, static_cast<int>(options.size())), 0, LoadsHelp))
            continue;
        std::vector<std::string> optionLines;
        for (const SwapOption &o : options)
            optionLines.push_back(swapOptionLine(d, o));
        // The best option is preselected; selectLine's positions start at 1, hence the +1.
        const int pick = p.selectLine("Resource swap options", swapOptionsTitle(options),
                                      optionLines, bestSwapOption(options) + 1, LoadsHelp);
        // Cancelling the options list leaves the whole command, not just this resource.
        if (pick == 0)
            return changed;
        const SwapOption &option = options[static_cast<std::size_t>(pick - 1)];
        // applySwap is called first so it runs even when an earlier swap already set changed;
        // answering No returns to the list with nothing changed.
        if (p.yesNoDlg(swapQuestion(d, option), 0, LoadsHelp))
            changed = applySwap(d, option) || changed;
    }
}

std::optional<TimetableChoice> timetableQualityList(const ScheduleData &d, Prompter &p,
                                                    bool bookings)
{
    const int week = firstWeek(d, p, "Select the first week to analyse timetables from");
    if (week == 0)
        return std::nullopt;
    const QualityList list = timetableQuality(d, week, bookings);
    std::vector<std::string> lines;
    for (const QualityListRow &row : list.rows)
        lines.push_back(qualityLine(d, row));
    // With no rows, only the list's title is shown as a message and nothing is returned.
    if (lines.empty()) {
        p.infoDlg(qualityTitle(list), 0, QualityHelp);
        return std::nullopt;
    }
    const int chosen =
        p.selectLine("Timetable quality", qualityTitle(list), lines, 1, QualityHelp, true);
    if (chosen == 0)
        return std::nullopt;
    // Picks are 1-based, so the row is at chosen - 1.
    const QualityListRow &row = list.rows[static_cast<std::size_t>(chosen - 1)];
    return TimetableChoice{row.resource, row.week};
}

} // namespace quivra
