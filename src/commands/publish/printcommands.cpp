/*
 * Prints one stored report slot. printOptions collects the page header's texts, and
 * largePrintQuestion decides whether a big print of report 3 needs confirming. printReportSlot
 * runs the steps in order: refusal check, code choice, size question, printer dialog, saving the
 * slot, printing, then messages. Any cancel or refusal returns before the slot's settings are
 * saved.
 */
#include "commands/publish/printcommands.h"

#include "commands/publish/reportcommands.h"
#include "engine/codetable.h"
#include "engine/limits.h"
#include "ui/dialogs.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace quivra {

namespace fs = std::filesystem;

PrintOptions printOptions(const Session &s)
{
    PrintOptions o;
    // Only the file name, without its folder, goes into the header.
    o.dataFileName = fs::path(s.currentFile()).filename().string();
    // An empty Date2 keeps the date format PrintOptions starts with.
    if (!s.settings.preferences.date2.empty())
        o.dateFormat = s.settings.preferences.date2;
    o.comment = s.settings.reports.comment;
    o.now = std::chrono::system_clock::to_time_t(s.clock.now());
    std::error_code error;
    // The error_code overload makes a missing or unreadable folder count as no logo instead of
    // throwing.
    if (fs::is_regular_file(s.paths.programFolder / "logo.bmp", error))
        o.logo = (s.paths.programFolder / "logo.bmp").string();
    return o;
}

std::string largePrintQuestion(const ReportParams &params, int weeks, int codes)
{
    constexpr int ManyPages = 100;
    // Negative counts count as zero: 10 weeks x 12 codes = 120 pages asks, 9 x 11 = 99 does not,
    // and reports other than 3 never ask.
    const long pages = static_cast<long>(std::max(weeks, 0)) * std::max(codes, 0);
    if (params.report != 3 || pages < ManyPages)
        return {};
    return "You are about to print about " + std::to_string(pages) + " pages from " +
           std::to_string(weeks) + " weeks. Are you sure?";
}

void printReportSlot(Session &s, int slot, ReportParams params, ReportPrinter &printer)
{
    ScheduleData &d = s.data;
    params.setReportNumber(slotReportNumber(slot));
    // The refusal is checked on a copy without codes, before the user picks any.
    ReportParams everyCode = params;
    everyCode.codes.clear();
    if (const std::string refusal = printRefusal(d, everyCode); !refusal.empty()) {
        s.prompter.infoDlg(refusal);
        return;
    }
    const bool events = reportListsEvents(params.report);
    std::string title = reportTitle(params.report);
    if (params.report == 4 || params.report == 6)
        title += " (" + std::to_string(params.variant()) + ")";
    const auto codes = s.prompter.pickCodes(d, title, 0, events ? PickEvents : PickResources);
    // A cancelled pick returns silently; an empty selection gets a message instead.
    if (!codes)
        return;
    if (codes->empty()) {
        s.prompter.infoDlg("Please select the codes to print or publish...");
        return;
    }
    params.codes.clear();
    // The picked codes replace any the slot held, each with all marks.
    for (const CodeId c : *codes)
        params.codes.emplace_back(d.codes[c].code.str(), AllMarks);

    const auto [first, last] = reportWeeks(d, params);
    const std::string question =
        largePrintQuestion(params, last - first + 1, static_cast<int>(codes->size()));
    if (!question.empty() && !s.prompter.yesNoDlg(question))
        return;

    PrintOptions options = printOptions(s);
    if (!printer.choose(options.firstPage, options.lastPage))
        return;
    // Saved only after the printer dialog was accepted, and before printing, so the slot keeps
    // these settings even when the print fails.
    saveReportSlot(s, slot, params);
    s.settings.reports.lastReport = slotReportNumber(slot);

    const PrintResult result = printReport(d, params, options, printer.surface(), s.progress);
    if (result.refused || result.failed) {
        s.prompter.infoDlg(result.message);
        return;
    }
    const std::string warning = unfitCellsWarning(result, params);
    if (!warning.empty())
        s.prompter.infoDlg(warning);
}

} // namespace quivra
