/*
 * Carries out the publishing and calendar-export commands over a Session. Each command asks the
 * user through s.prompter and builds ReportParams or CalendarExportOptions. It then hands them,
 * with a FolderSink on the target's folder, to publishReport or exportCalendar. Stored report
 * slots tie the commands together: loadReportSlot and saveReportSlot keep each slot's parameters
 * in its report<slot>.txt. remember records the slot's last main file and a day-and-minute stamp
 * in the settings arrays printFile and reportDate, indexed by slot number. publishInBatchMode
 * picks its slots from those arrays, and displayWebReport reads nothing else.
 */
#include "commands/publish/reportcommands.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/textutil.h"
#include "files/inifile.h"
#include "reports/htmlpublish.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace quivra {

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a missing or unreadable file gives an empty string, so an absent
// settings file simply adds nothing.
std::string readText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A settings file looked for in the user's configuration folder first, then the program's.
std::string settingsText(const Session &s, const char *name, bool userFirst)
{
    // Only a regular file in the user folder takes precedence; with userFirst false or no such
    // file, the program folder's copy is read, and if that is absent too the text is empty.
    if (userFirst && !s.paths.userConfigFolder.empty()) {
        std::error_code error;
        if (fs::is_regular_file(s.paths.userConfigFolder / name, error))
            return readText(s.paths.userConfigFolder / name);
    }
    return readText(s.paths.programFolder / name);
}

// Both the time and the seed come from s.clock; the seed is the time truncated to 32 bits.
RunEnvironment environment(const Session &s)
{
    RunEnvironment env;
    env.now = std::chrono::system_clock::to_time_t(s.clock.now());
    env.seed = static_cast<std::uint32_t>(env.now);
    return env;
}

// True only when codes 1..codeCount include at least one event code and at least one other code;
// every code sets one of the two flags, so an empty data set gives false.
bool hasEventsAndResources(const ScheduleData &d)
{
    bool events = false, resources = false;
    for (int c = 1; c <= d.codeCount; ++c)
        (isEventCode(d, static_cast<CodeId>(c)) ? events : resources) = true;
    return events && resources;
}

// Report numbers above 10 carry a variant in their last digit: 23 gives the title of report 2
// followed by " (3)", while 7 gives report 7's title alone.
std::string slotTitle(int slot)
{
    const int number = slotReportNumber(slot);
    const int report = number > 10 ? number / 10 : number;
    std::string title = reportTitle(report);
    if (number > 10)
        title += " (" + std::to_string(number % 10) + ")";
    return title;
}

// The week range a report covers: asked when the calendar has more than one week.
bool askWeeks(Session &s, int &first, int &last)
{
    // At least one week is assumed even when none is in use; with a single week both bounds stay 1
    // and nothing is asked.
    const int used = std::max(1, usedWeeks(s.data));
    first = last = 1;
    if (used == 1)
        return true;
    first = s.prompter.pickWeek(s.data, 1, "Select the first week", used, 1);
    // A picker result of 0 is a cancel, and either cancel stops the whole command.
    if (first == 0)
        return false;
    last = s.prompter.pickWeek(s.data, used, "Select the last week", used, first);
    return last != 0;
}

// Publishes `params` to the main file `path`; the result's message names the folder.
PublishResult publishTo(Session &s, const ReportParams &params, const std::string &path,
                        bool referencePages = true)
{
    // The style is looked for in the user folder first, but the header and footer only in the
    // program folder, and each of those only when params asks for it.
    PublishOptions options;
    options.mainFile = fs::path(path).filename().string();
    options.dataFileName = fs::path(s.currentFile()).filename().string();
    options.styleText = settingsText(s, "style.txt", true);
    if (params.headerFile)
        options.headerText = settingsText(s, "header.txt", false);
    if (params.footerFile)
        options.footerText = settingsText(s, "footer.txt", false);
    options.organizer = s.settings.preferences.defaultEmail;
    options.referencePages = referencePages;
    options.progress = &s.progress;
    // The sink gets the folder of path through folderOf, which is "." for a bare file name.
    FolderSink sink(folderOf(path));
    return publishReport(s.data, params, options, sink, environment(s));
}

// Records where a slot was last published and when, as days times 1440 plus minutes of the local
// day: day 100 at 01:30 is stored as 100*1440+90 = 144090, which batch mode splits back with /1440
// and %1440. The slot's report number also becomes the default of the next report choice.
void remember(Session &s, int slot, const std::string &path)
{
    const std::time_t now = std::chrono::system_clock::to_time_t(s.clock.now());
    s.settings.reports.printFile[static_cast<std::size_t>(slot)] = path;
    s.settings.reports.reportDate[static_cast<std::size_t>(slot)] =
        localSerial(now) * 1440 + localMinutes(now);
    s.settings.reports.lastReport = slotReportNumber(slot);
}

std::string createdText(const PublishResult &r, const std::string &folder)
{
    // The summary lists the pages written, the count of failed files with the first one named, and
    // the number of resource lines that did not fit their cells.
    std::string text =
        std::to_string(r.written) + " webpage(s) were created in folder\n\n" + folder + "\n\n";
    if (!r.failed.empty())
        text += std::to_string(r.failed.size()) +
                " file(s) could not be written, the first: " + inQuotes(r.failed.front()) + "\n\n";
    if (r.unfitLines > 0)
        text += "Some of the resources (" + std::to_string(r.unfitLines) +
                ") could not be displayed in all timetable cells.\n\n";
    return text;
}

// Dated weeks, and the clock times read from the names of the time periods confirmed.
bool calendarTimesConfirmed(Session &s)
{
    // Without dated weeks nothing can be placed in time, so the user is sent to the calendar
    // options and false is returned.
    const ScheduleData &d = s.data;
    if (!weeksDated(d)) {
        s.prompter.infoDlg("The weeks of this file have no dates, so its periods cannot be "
                           "placed in a calendar. Give the first week a date in the calendar "
                           "options first.");
        return false;
    }
    std::string times = "Time periods set in \"Options|Time\" are interpreted as follows:\n\n";
    // Each bell name is shown with the times read from it for week 1; start and end are taken
    // modulo 1440, so only the time of day is printed.
    for (int b = 1; b <= usedBells(d); ++b) {
        const ClockSpan span = bellSpanTimes(d, b, 1);
        times += std::to_string(b) + ": " + d.bellNames[static_cast<std::size_t>(b)].str() +
                 "   =>\t[" + formatDateTime("t", 0, span.start % 1440) + "] ... [" +
                 formatDateTime("t", 0, span.end % 1440) + "]\n";
    }
    times += "\nIf they do not match, change them to format \"hh:mm-hh:mm\".\nSelect [Yes] to "
             "continue, [No] to exit.";
    // The export continues only on Yes.
    return s.prompter.yesNoDlg(times, 0, 50200);
}

// Asks how resources are labelled, then writes the calendar into target's folder; nothing when
// the question is cancelled or the export refused (said to the user).
std::optional<CalendarExportResult> writeCalendar(Session &s, CalendarExportOptions &options,
                                                  const std::string &target,
                                                  const std::string &labelQuestion)
{
    // The stored code format, held in 1..3, is the default; 0 means the question was cancelled.
    options.labelFormat =
        s.prompter.choice(labelQuestion, 10500, clampInt(s.settings.reports.codeFormat, 1, 3),
                          "Code$Name$Code:Name$");
    if (options.labelFormat == 0)
        return std::nullopt;
    options.fileName = fs::path(target).filename().string();
    options.organizer = s.settings.preferences.defaultEmail;
    FolderSink sink(folderOf(target));
    FileNames names;
    // A refused export shows its message here, so callers only have to handle the written and
    // failed file lists.
    CalendarExportResult result = exportCalendar(s.data, options, sink, names, environment(s));
    if (result.refused) {
        s.prompter.infoDlg(result.message);
        return std::nullopt;
    }
    return result;
}

} // namespace

// Counts the pages a reference run would write: event codes when params.eventRefs is set, and
// resource codes when params.resourceRefs is set and the code lacks NoTimetableBit.
std::string referencePagesQuestion(const ScheduleData &d, const ReportParams &params)
{
    int pages = 0;
    for (int c = 1; c <= d.codeCount; ++c) {
        const auto code = static_cast<CodeId>(c);
        if (isEventCode(d, code) ? params.eventRefs
                                 : params.resourceRefs && !(d.codes[code].flags & NoTimetableBit))
            ++pages;
    }
    return "Do you also want to update " + std::to_string(pages) +
           " event and resource pages?\n\n(Select how do you want to show the events on resource "
           "pages):";
}

// An empty path, a path that is not a regular file or a file system error gives an empty string.
// The write time is converted from the file clock to system time, then formatted as a local date
// and minutes.
std::string latestHtmlFileText(const std::string &path)
{
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(path, error))
        return {};
    const auto size = fs::file_size(path, error);
    const auto written = fs::last_write_time(path, error);
    if (error)
        return {};
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(written)));
    return "Latest HTML-file: " + path + " (" +
           formatDateTime("ddddd hh:mm", localSerial(t), localMinutes(t)) + ", size " +
           std::to_string(size) + " B)";
}

std::string styleFilePath(const Session &s)
{
    // The user's configuration folder when it is set, otherwise the program folder; the file need
    // not exist.
    const fs::path folder =
        s.paths.userConfigFolder.empty() ? s.paths.programFolder : s.paths.userConfigFolder;
    return (folder / "style.txt").string();
}

std::string reportSlotPath(const Session &s, int slot)
{
    // Slots outside 1..ReportSlotCount give an empty path, which saveReportSlot refuses.
    if (slot < 1 || slot > ReportSlotCount)
        return {};
    const fs::path folder =
        s.paths.userConfigFolder.empty() ? s.paths.programFolder : s.paths.userConfigFolder;
    return (folder / ("report" + std::to_string(slot) + ".txt")).string();
}

ReportParams loadReportSlot(const Session &s, int slot)
{
    ReportParams params;
    // A missing or unreadable file leaves the default parameters; the slot's report number is set
    // in either case, so a file cannot move a slot to another report.
    if (auto ini = IniFile::load(reportSlotPath(s, slot)))
        params = readReportParams(*ini);
    params.setReportNumber(slotReportNumber(slot));
    return params;
}

bool saveReportSlot(const Session &s, int slot, const ReportParams &params)
{
    const std::string path = reportSlotPath(s, slot);
    std::error_code error;
    // Nothing is written when the slot has no path or its folder does not exist; no folder is
    // created.
    if (path.empty() || !fs::is_directory(fs::path(path).parent_path(), error))
        return false;
    IniFile ini;
    // Starting from the existing file keeps any entries that writeReportParams does not write.
    if (auto existing = IniFile::load(path))
        ini = *existing;
    writeReportParams(params, ini);
    return ini.save(path).has_value();
}

void publishOnWeb(Session &s, const OpenPath &open)
{
    ScheduleData &d = s.data;
    if (!hasEventsAndResources(d)) {
        s.prompter.infoDlg("You must first create at least one resource and one event.");
        return;
    }
    std::string list;
    // Choice lists are separated by "$" and the returned index is used as the slot; the last
    // report's slot is the default, or 1 when none is found.
    for (int slot = 1; slot <= ReportSlotCount; ++slot)
        list += std::to_string(slot) + ".  " + slotTitle(slot) + "$";
    const int lastSlot = std::max(1, reportNumberSlot(s.settings.reports.lastReport));
    const int slot = s.prompter.choice("Select report", 1610, lastSlot, list);
    if (slot == 0)
        return;
    ReportParams params = loadReportSlot(s, slot);
    // The week range is asked here rather than in publishReportSlot, so other callers of that
    // function must set the weeks themselves.
    if (!askWeeks(s, params.firstWeek, params.lastWeek))
        return;
    publishReportSlot(s, slot, params, open);
}

void publishReportSlot(Session &s, int slot, ReportParams params, const OpenPath &open)
{
    ScheduleData &d = s.data;
    if (!hasEventsAndResources(d)) {
        s.prompter.infoDlg("You must first create at least one resource and one event.");
        return;
    }
    // The report number is forced from the slot whatever params held, and it decides whether
    // events or resources are offered.
    params.setReportNumber(slotReportNumber(slot));
    const bool events = reportListsEvents(params.report);
    const auto codes =
        s.prompter.pickCodes(d, slotTitle(slot), 0, events ? PickEvents : PickResources);
    // No value means the picker was cancelled; an empty selection gets a reminder instead.
    if (!codes)
        return;
    if (codes->empty()) {
        s.prompter.infoDlg("Please select the codes to print or publish...");
        return;
    }
    // The chosen codes replace the stored list, each with AllMarks.
    params.codes.clear();
    for (const CodeId c : *codes)
        params.codes.emplace_back(d.codes[c].code.str(), AllMarks);

    // The default main file is the slot's last one; otherwise it is the data file's lower-cased
    // stem plus .htm, in the web folder or, when none is set, in the data file's folder. For
    // example, data file Term.qvf with no web folder gives term.htm beside it.
    std::string stored = s.settings.reports.printFile[static_cast<std::size_t>(slot)];
    if (stored.empty())
        stored =
            (fs::path(s.settings.directory.defaultWeb.empty() ? folderOf(s.currentFile())
                                                              : s.settings.directory.defaultWeb) /
             (toLowerAscii(fs::path(s.currentFile()).stem().string()) + ".htm"))
                .string();
    // The suffix setting only chooses the dialog's filter and default extension; the proposed name
    // keeps its own extension.
    const std::string extension = params.suffix == 2 ? "html" : "htm";
    const auto chosen =
        s.prompter.saveFile({"HTML file name", "HTML file", "*." + extension, extension,
                             folderOf(stored), fs::path(stored).filename().string()});
    if (!chosen)
        return;
    // Only the file's own name is lower-cased: the folders keep their names.
    const fs::path target =
        fs::path(*chosen).parent_path() / toLowerAscii(fs::path(*chosen).filename().string());
    params.printFile = target.string();
    // The chosen folder becomes the next default web folder even if the run below is refused.
    s.settings.directory.defaultWeb = target.parent_path().string();

    // Cancelling the naming question turns off reference pages for this run only; a real choice is
    // stored in formatChoice and saved with the slot.
    bool referencePages = params.eventRefs || params.resourceRefs;
    if (referencePages) {
        const int choice = s.prompter.choice(referencePagesQuestion(d, params), 1620,
                                             clampInt(params.formatChoice, 1, 3),
                                             "Event codes$Event names$Event codes and names$");
        if (choice == 0)
            referencePages = false;
        else
            params.formatChoice = choice;
    }

    const PublishResult result = publishTo(s, params, target.string(), referencePages);
    // A refused run stores nothing: the slot file and the published record stay as they were.
    if (result.refused) {
        s.prompter.infoDlg(result.message);
        return;
    }
    // The slot file keeps this run's printFile and formatChoice; the stamp uses the main file name
    // the publisher returns, placed in the target's folder.
    saveReportSlot(s, slot, params);
    remember(s, slot, (target.parent_path() / result.mainFile).string());
    const std::string main = (target.parent_path() / result.mainFile).string();
    // The pages are opened only on Yes and only when the caller supplied open.
    if (s.prompter.yesNoDlg(createdText(result, target.parent_path().string()) +
                            "To publish these pages, upload the files of this folder to web and "
                            "add a link to the file " +
                            inQuotes(result.mainFile) +
                            "\n\nDo you want to view them first with your default browser?") &&
        open)
        open(main);
}

void publishInBatchMode(Session &s, const OpenPath &open)
{
    if (!hasEventsAndResources(s.data)) {
        s.prompter.infoDlg("You must first create at least one resource and one event.");
        return;
    }
    std::string list;
    // Bit n stands for slot n and bit 0 is unused. A bit is preset for each slot with a stored
    // file and a positive date, so slot 3 is preselected as 1u<<3 = 8.
    std::uint32_t bits = 0;
    int published = 0;
    for (int slot = 1; slot <= ReportSlotCount; ++slot) {
        const std::string &file = s.settings.reports.printFile[static_cast<std::size_t>(slot)];
        const int when = s.settings.reports.reportDate[static_cast<std::size_t>(slot)];
        list += slotTitle(slot);
        if (!file.empty() && when > 0) {
            list += " - [Published " + formatDateTime("ddddd hh:mm", when / 1440, when % 1440) +
                    " to " + inQuotes(file) + "]";
            bits |= 1u << slot;
            ++published;
        }
        list += "$";
    }
    if (published == 0) {
        s.prompter.infoDlg("No web report has been published yet.");
        return;
    }
    // A result of 0 cancels; the loop below runs the slots whose bits are set in bits.
    if (s.prompter.multiChoice("Select the web reports to publish in batch mode:", 1650, bits,
                               list) == 0)
        return;
    int written = 0;
    std::string main, problems;
    // Each selected slot is republished with its stored parameters, weeks included, to its stored
    // file with reference pages on. A refused slot is reported and skipped, while a slot with
    // failed files lists them and is still stamped.
    for (int slot = 1; slot <= ReportSlotCount; ++slot) {
        const std::string file = s.settings.reports.printFile[static_cast<std::size_t>(slot)];
        if (!(bits & (1u << slot)) || file.empty())
            continue;
        const PublishResult result = publishTo(s, loadReportSlot(s, slot), file);
        if (result.refused) {
            problems += slotTitle(slot) + ": " + result.message + "\n";
            continue;
        }
        written += result.written;
        for (const std::string &failed : result.failed)
            problems += failed + "\n";
        remember(s, slot, file);
        // The browser offer opens the last slot stamped in this run; when none was stamped,
        // nothing is opened.
        main = file;
    }
    std::string text = std::to_string(written) + " web pages files were created.";
    if (!problems.empty())
        text += "\n\nThese could not be written:\n" + problems;
    if (s.prompter.yesNoDlg(text + "\n\nDo you want to view them with your default browser?") &&
        open && !main.empty())
        open(main);
}

void displayWebReport(Session &s, const OpenPath &open)
{
    // Picks the slot with a stored file and the largest reportDate; on equal dates the lower slot
    // wins, because the comparison is strict.
    int latest = 0;
    for (int slot = 1; slot <= ReportSlotCount; ++slot)
        if (!s.settings.reports.printFile[static_cast<std::size_t>(slot)].empty() &&
            (latest == 0 || s.settings.reports.reportDate[static_cast<std::size_t>(slot)] >
                                s.settings.reports.reportDate[static_cast<std::size_t>(latest)]))
            latest = slot;
    if (latest == 0) {
        s.prompter.infoDlg("No web report has been published yet.");
        return;
    }
    const std::string path = s.settings.reports.printFile[static_cast<std::size_t>(latest)];
    std::error_code error;
    // A stored file that is no longer on disk is reported instead of being handed to open.
    if (!fs::is_regular_file(path, error)) {
        s.prompter.infoDlg("The web report " + inQuotes(path) + " does not exist any more.");
        return;
    }
    if (open)
        open(path);
}

void exportCalendarFiles(Session &s)
{
    ScheduleData &d = s.data;
    // The default is iCalendar; 0 cancels.
    const int format =
        s.prompter.choice("Which format do you want to export to?", 10500, 3,
                          "Comma Separated Values (.csv)$vCalendar (.vcs)$iCalendar (.ics)$");
    if (format == 0)
        return;
    const CalendarFormat kind = format == 1   ? CalendarFormat::Csv
                                : format == 2 ? CalendarFormat::VCalendar
                                              : CalendarFormat::ICalendar;
    const std::string ext = calendarExtension(kind);
    // The period times are confirmed before any file is asked for, so answering No leaves every
    // setting unchanged.
    if (!calendarTimesConfirmed(s))
        return;
    const std::string stem = fs::path(s.currentFile()).stem().string();
    const auto target = s.prompter.saveFile(
        {"Select the target folder for (." + ext + ") file(s)", "." + ext + " file", "*." + ext,
         ext,
         s.settings.directory.convertDir.empty() ? folderOf(s.currentFile())
                                                 : s.settings.directory.convertDir,
         (stem.empty() ? std::string("calendar") : stem) + "." + ext});
    if (!target)
        return;
    // The target folder is remembered as soon as it is chosen, even if a later question is
    // cancelled.
    s.settings.directory.convertDir = folderOf(*target);
    CalendarExportOptions options;
    options.format = kind;
    if (!askWeeks(s, options.firstWeek, options.lastWeek))
        return;
    const auto codes = s.prompter.pickCodes(
        d, "Select resources(s) to convert to ." + ext + " file(s)", 0, PickResources);
    if (!codes || codes->empty())
        return;
    options.resources = *codes;
    std::string layouts = "Add selected " + std::to_string(codes->size()) +
                          " resource(s) into a single ." + ext + " file$Create a separate ." + ext +
                          " file for each resource$";
    // The third layout is offered only for vCalendar and iCalendar, so CSV can only reach OneFile
    // or PerResource.
    if (kind != CalendarFormat::Csv)
        layouts += "Create a separate ." + ext + " file for each resource and event$";
    const int layout = s.prompter.choice(
        "How to convert Quivra timetables to other calendar formats?", 10500, 1, layouts);
    if (layout == 0)
        return;
    options.layout = layout == 1   ? CalendarLayout::OneFile
                     : layout == 2 ? CalendarLayout::PerResource
                                   : CalendarLayout::PerResourceAndEvent;
    const auto result =
        writeCalendar(s, options, *target,
                      "In which format you want to display resources in ." + ext + " file(s)?");
    if (!result)
        return;
    // A single file in the OneFile layout is named with its full path; otherwise the count and the
    // folder are given.
    std::string text =
        options.layout == CalendarLayout::OneFile && result->files == 1
            ? "Quivra file " + inQuotes(s.currentFile()) + " was converted to file " +
                  inQuotes((fs::path(folderOf(*target)) / result->written.front()).string()) + "."
            : "Quivra file " + inQuotes(s.currentFile()) + " was converted to " +
                  std::to_string(result->files) + " (." + ext + ") file(s) in folder " +
                  inQuotes(folderOf(*target)) + ".";
    if (!result->failed.empty())
        text += "\n\n" + std::to_string(result->failed.size()) +
                " file(s) could not be written, the first: " + inQuotes(result->failed.front());
    s.prompter.infoDlg(text, 0, 10500);
}

} // namespace quivra

namespace quivra {

void exportTimetableCalendar(Session &s, CodeId code, int week, CalendarFormat kind)
{
    ScheduleData &d = s.data;
    // Only a valid code that is not an event has a timetable to export.
    if (!validCode(d, code) || isEventCode(d, code)) {
        s.prompter.infoDlg("Open first the timetable of a resource in the Timetables view.");
        return;
    }
    if (!calendarTimesConfirmed(s))
        return;
    const std::string ext = calendarExtension(kind);
    const std::string name = d.codes[code].code.str();
    CalendarExportOptions options;
    options.format = kind;
    options.layout = CalendarLayout::OneFile;
    options.resources = {code};
    // The week is held in 1..the number of weeks in use, at least 1. With 10 weeks in use and week
    // 4, six upcoming weeks are offered, and Yes extends the range to week 10.
    options.firstWeek = options.lastWeek = clampInt(week, 1, std::max(1, usedWeeks(d)));
    const int upcoming = usedWeeks(d) - options.firstWeek;
    if (upcoming > 0 &&
        s.prompter.yesNoDlg("Do you want to convert the schedule of " + inQuotes(name) +
                            " also from all upcoming " + std::to_string(upcoming) + " weeks?"))
        options.lastWeek = usedWeeks(d);
    const std::string folder = s.settings.directory.convertDir.empty()
                                   ? folderOf(s.currentFile())
                                   : s.settings.directory.convertDir;
    const auto target = s.prompter.saveFile(
        {"Select the (." + ext + ") file for the events of " + inQuotes(name), "Target file",
         "*." + ext, ext, folder, toLowerAscii(name) + "." + ext});
    if (!target)
        return;
    s.settings.directory.convertDir = folderOf(*target);
    const auto result = writeCalendar(
        s, options, *target, "In which format you want to display resources in this file?");
    if (!result)
        return;
    // Any failed file is reported as the target not being written, and no success message follows.
    if (!result->failed.empty()) {
        s.prompter.infoDlg("The file " + inQuotes(*target) + " could not be written.");
        return;
    }
    // The exporter's first written name, placed in the target's folder, is preferred; when there
    // is none, the chosen path is shown.
    const std::string written =
        result->written.empty() ? *target
                                : (fs::path(folderOf(*target)) / result->written.front()).string();
    s.prompter.infoDlg("All events of the timetable of " + inQuotes(name) + " were exported to " +
                       inQuotes(written));
}

// An empty address is accepted as no organizer. Otherwise the address needs exactly one "@" with
// text on both sides, and every character must be above space, not DEL, and none of : ; , < > ".
// For example "a@b" passes, while "@b", "a@", "a@b@c" and "a b@c" are refused.
std::string defaultEmailProblem(std::string_view address)
{
    if (address.empty())
        return {};
    const std::size_t at = address.find('@');
    const bool wellFormed = at != std::string_view::npos && at > 0 && at + 1 < address.size() &&
                            address.find('@', at + 1) == std::string_view::npos;
    const bool plain = std::all_of(address.begin(), address.end(), [](char c) {
        return static_cast<unsigned char>(c) > ' ' && c != 0x7F && c != ':' && c != ';' &&
               c != ',' && c != '<' && c != '>' && c != '"';
    });
    if (wellFormed && plain)
        return {};
    return "\"" + std::string(address) +
           "\" is not an email address such as name@example.org. The default email is kept as "
           "it was.";
}

bool setDefaultEmail(Session &s)
{
    std::string &stored = s.settings.preferences.defaultEmail;
    const auto answer =
        s.prompter.input("Default email address",
                         "Enter the email address used in .ics format:", stored, MaxEmailLength);
    if (!answer)
        return false;
    // Surrounding blanks are trimmed before the check, so an answer of only blanks becomes empty
    // and clears the address.
    const std::string address = trim(*answer);
    if (const std::string problem = defaultEmailProblem(address); !problem.empty()) {
        s.prompter.infoDlg(problem);
        return false;
    }
    // Also false when the address is unchanged, so true means the stored setting really changed.
    if (address == stored)
        return false;
    stored = address;
    return true;
}

std::string defaultEmailCaption(const Session &s)
{
    const std::string &address = s.settings.preferences.defaultEmail;
    return address.empty() ? "Default email" : "Default email (" + address + ")";
}

} // namespace quivra
