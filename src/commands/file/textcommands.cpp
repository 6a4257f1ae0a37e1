/*
 * Carries out the File menu commands that exchange a data set with Quivra text files: importing in
 * place of the open data set, adding under one of four rules, exporting all or selected events,
 * removing the codes a file lists, pre-checking a file for conflicts, and closing. The commands
 * that read a file ask for it through askTextFile, which also refuses a file others hold; import
 * reads into a fresh data set and swaps it in only after a full read, while add and remove work on
 * the open one. After a change the views are refreshed and an info dialog shows importReportText
 * and dataSetSummary, and keepTextSettings copies the file's provenance texts into the
 * preferences.
 */
#include "commands/file/textcommands.h"

#include "checks/statistics.h"

#include "commands/commandsupport.h"
#include "commands/file/filecommands.h"
#include "engine/textutil.h"
#include "files/changelog.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace quivra {

namespace fs = std::filesystem;

namespace {

// Without a dot; patterns and the default extension add it as each needs.
constexpr const char *TextExtension = "qvx";
// Lines of a pre-check report shown in its message; the file holds them all.
constexpr int ShownConflictLines = 30;
// Name of the pre-check report in the data folder.
constexpr const char *ConflictReportName = "conflict.txt";

// The folder text files are looked for in: the text folder, else the data folder.
std::string textFolder(const Session &s)
{
    // An empty text folder falls back to the data folder; when both are empty the request carries
    // no folder.
    const Settings::Directory &dir = s.settings.directory;
    return dir.defaultTextDir.empty() ? dir.defaultDir : dir.defaultTextDir;
}

FileRequest textFileRequest(const Session &s, std::string title)
{
    FileRequest request;
    request.title = std::move(title);
    request.description = "Text file";
    request.pattern = std::string("*.") + TextExtension;
    request.defaultExtension = TextExtension;
    request.folder = textFolder(s);
    return request;
}

// Asks for a text file to read and checks that nobody else holds it.
std::optional<std::string> askTextFile(Session &s, std::string title)
{
    // Cancel and a file in use both give nullopt, so callers stop the same way for either.
    auto path = s.prompter.openFile(textFileRequest(s, std::move(title)));
    if (!path || !checkInUse(s, *path))
        return std::nullopt;
    return path;
}

std::string cannotReadText(const std::string &path, const Error &error)
{
    return "The file " + inQuotes(path) + " cannot be read: " + error.detail + "." + LineBreak +
           "Your data are unchanged.";
}

// What the file held besides the data set: provenance texts always (where the file had them),
// the block patterns of the weeks when the file replaced the data set.
void keepTextSettings(Session &s, const TextSettings &t, bool replacing)
{
    Settings::Preferences &p = s.settings.preferences;
    // An empty value in the file leaves the preference in use, so a file without provenance keeps
    // the old texts.
    if (!t.originalFile.empty())
        p.originalFile = t.originalFile;
    if (!t.sourceFile.empty())
        p.sourceFile = t.sourceFile;
    if (!t.fileId.empty())
        p.fileId = t.fileId;
    // Adding keeps the slot patterns of the open data set.
    if (!replacing)
        return;
    // Cleared first so a week the file gives no pattern has none; the pattern at position w goes
    // under key w, so {"", "ab"} leaves only key 1.
    s.settings.slotPatterns.clear();
    for (std::size_t w = 0; w < t.blockPatterns.size(); ++w) {
        if (!t.blockPatterns[w].empty())
            s.settings.slotPatterns[static_cast<int>(w)] = t.blockPatterns[w];
    }
}

// The name a data set goes by in messages.
std::string dataFileName(const Session &s)
{
    // Messages name only the file name, "untitled" when there is no current file.
    return s.currentFile().empty() ? std::string("untitled")
                                   : fs::path(s.currentFile()).filename().string();
}

bool sameFile(const std::string &a, const std::string &b)
{
    std::error_code ec;
    // The error code variant gives false instead of throwing, so a target that does not exist yet
    // never counts as the same file.
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}

} // namespace

std::string dataSetSummary(const ScheduleData &d)
{
    return summaryText(d, {});
}

std::string importReportText(const ImportReport &r)
{
    // With 120 lines read, 30 codes added and 5 updated this gives "120 lines read: 30 codes
    // added, 5 updated." The removed count is added only when positive.
    std::string text = std::to_string(r.linesRead) +
                       " lines read: " + std::to_string(r.codesAdded) + " codes added, " +
                       std::to_string(r.codesUpdated) + " updated";
    if (r.codesRemoved > 0)
        text += ", " + std::to_string(r.codesRemoved) + " removed";
    text += ".";
    // The holiday line appears when either holiday count is positive, and names refused dates only
    // when there are some.
    if (r.holidayCells > 0 || r.holidaysRefused > 0)
        text += LineBreak + std::to_string(r.holidayCells) + " cells booked for holidays" +
                (r.holidaysRefused > 0
                     ? ", " + std::to_string(r.holidaysRefused) + " holiday dates refused"
                     : std::string()) +
                ".";
    if (r.charactersReplaced > 0)
        text += LineBreak + std::to_string(r.charactersReplaced) +
                " characters could not be kept and were replaced.";
    // Each skip reason is listed with its count, then the sample lines the report kept.
    if (r.linesSkipped > 0) {
        text += LineBreak + std::to_string(r.linesSkipped) + " lines skipped:";
        for (const auto &[reason, count] : r.skippedBy)
            text += std::string(LineBreak) + "- " + std::to_string(count) + " " +
                    skipReasonText(reason);
        for (const std::string &sample : r.samples)
            text += std::string(LineBreak) + "  " + sample;
    }
    return text;
}

bool importFile(Session &s)
{
    // Cancel at the save question stops before any file is asked for; Yes or No goes on.
    if (askToSave(s) == Answer::Cancel)
        return false;
    const auto path = askTextFile(s, "Import and replace data from a Quivra text file (.qvx)");
    if (!path)
        return false;
    const std::string question =
        "Do you want to replace your Quivra data with the contents of the file " + inQuotes(*path) +
        "?";
    if (!s.prompter.yesNoDlg(question))
        return false;

    // The open data set stays as it is until the file has been read in full.
    auto fresh = makeScheduleData();
    s.progress.status("Converting " + inQuotes(*path) + " ...");
    auto read = importTextFile(*path, *fresh, s.clock.today());
    // The status line is cleared before the error check so it never keeps the conversion text.
    s.progress.status("");
    if (!read) {
        showError(s, cannotReadText(*path, read.error()));
        return false;
    }
    // Modified as read: nothing of it is saved yet. The import is a step of the open log, so
    // Undo can take it back; the text's own [History] is not adopted.
    s.data = std::move(*fresh);
    // Untitled: a data file of the same name may stand beside the text file, and the first
    // Save must not write over it unasked.
    s.becomeUntitled();
    // True because the file replaced the data set, so its week block patterns replace the
    // settings' ones.
    keepTextSettings(s, read->settings, true);
    refreshViews(s);
    s.prompter.infoDlg("The file " + inQuotes(*path) + " was imported." + LineBreak + LineBreak +
                       importReportText(*read) + LineBreak + LineBreak + dataSetSummary(s.data));
    return true;
}

bool addFile(Session &s)
{
    const int rule = s.prompter.choice(
        std::string(LineBreak) + "Select the rule for the Quivra file (." + TextExtension +
            ") you are about to add",
        0, 1,
        "1 Add everything (default)$2 Only relevant events$3 Skip scheduled periods$"
        "4 Schedules as bookings$");
    // Any answer outside 1 to 4, cancel included, stops before a file is asked for.
    if (rule < 1 || rule > 4)
        return false;
    const auto path =
        askTextFile(s, std::string("Select the .") + TextExtension + " file to add data from");
    if (!path)
        return false;

    ScheduleData &d = s.data;
    s.progress.status("Adding data from " + *path + " ...");
    auto added = addTextFile(d, *path, rule);
    s.progress.status("");
    if (!added) {
        showError(s, cannotReadText(*path, added.error()));
        return false;
    }
    // Added into an empty frame: the data set is a new, untitled one.
    if (s.currentFile().empty())
        s.becomeUntitled();
    // False: adding keeps the settings' slot patterns and takes only the provenance texts.
    keepTextSettings(s, added->settings, false);
    refreshViews(s);
    std::string text = "The file " + inQuotes(*path) + " was added." + LineBreak + LineBreak +
                       importReportText(*added);
    // The conflict line is shown only when the addition's sweep found conflicting cells.
    if (added->conflicts.found > 0)
        text += LineBreak + std::to_string(added->conflicts.found) + " conflicting cells found, " +
                std::to_string(added->conflicts.removed) + " removed.";
    s.prompter.infoDlg(text + LineBreak + LineBreak + dataSetSummary(d));
    return true;
}

bool exportFile(Session &s, bool allEvents)
{
    FileRequest request;
    request.title =
        std::string("Select the target folder and file name for (.") + TextExtension + ") file";
    request.description = "Quivra text file";
    request.pattern = std::string("*.") + TextExtension;
    request.defaultExtension = TextExtension;
    const Settings::Directory &dir = s.settings.directory;
    // The convert folder comes first, then the data folder.
    request.folder = dir.convertDir.empty() ? dir.defaultDir : dir.convertDir;
    // The suggested name is the data file's with the text extension, so "plan.qvf" offers
    // "plan.qvx".
    if (!s.currentFile().empty())
        request.fileName =
            fs::path(s.currentFile()).filename().replace_extension(TextExtension).string();
    const auto path = s.prompter.saveFile(request);
    if (!path || !checkInUse(s, *path))
        return false;
    // An untitled data set has no file on disk, so only a titled one is compared with the target.
    if (!s.untitled() && sameFile(*path, s.currentFile())) {
        // A text written over the open data file would replace it.
        s.prompter.warnDlg("The text file cannot be written over the data file that is open.");
        return false;
    }
    ExportOptions options = exportOptionsFor(s);
    options.allEvents = allEvents;
    s.progress.status("Converting " + dataFileName(s) + " to " + *path + " ...");
    // A file of all the events is the data set; it carries the log too.
    auto written = allEvents ? exportTextFile(s.data, *path, options, s.changeLog())
                             : exportTextFile(s.data, *path, options);
    s.progress.status("");
    if (!written) {
        showError(s, "The text file " + inQuotes(*path) +
                         " could not be written: " + written.error().detail + ".");
        return false;
    }
    // The text folder is remembered only after a successful write.
    s.settings.directory.defaultTextDir = folderOf(*path);
    s.prompter.infoDlg("Quivra file " + inQuotes(dataFileName(s)) + " was converted to text file " +
                       inQuotes(*path) + ".");
    return true;
}

bool splitFile(Session &s)
{
    const auto events = pickOfKind(s.data, s.prompter, "Select the events for the new file", true);
    // nullopt means the choice was cancelled; an empty selection is told apart from it below.
    if (!events)
        return false;
    if (events->empty()) {
        s.prompter.infoDlg("No events were selected, so there is nothing to write.");
        return false;
    }
    // Written with allEvents false, so the file carries no change log.
    return exportFile(s, false);
}

bool removeFile(Session &s)
{
    const auto path = askTextFile(s, std::string("Select the .") + TextExtension +
                                         " file containing resources and events to be removed");
    if (!path)
        return false;
    // The whole file is read once; the same text serves the match count and the removal.
    const auto text = readTextFile(*path);
    if (!text) {
        showError(s, cannotReadText(*path, text.error()));
        return false;
    }
    ScheduleData &d = s.data;
    // Only counts for the confirmation below: the listed lines of each kind and the codes of the
    // open data set that match them.
    const RemoveMatches m = matchListed(d, *text);
    const std::string name = fs::path(*path).filename().string();
    if (m.events.empty() && m.resources.empty()) {
        s.prompter.infoDlg("The selected file (" + name +
                           ") contains no matching resources or events.");
        return false;
    }
    if (!s.prompter.yesNoDlg("The selected file (" + name + ") contains" + LineBreak + "- " +
                             std::to_string(m.resources.size()) + " (out of " +
                             std::to_string(m.resourceLines) + ") matching resources and" +
                             LineBreak + "- " + std::to_string(m.events.size()) + " (out of " +
                             std::to_string(m.eventLines) + ") matching events." + LineBreak +
                             "Do you want to remove them from your file?"))
        return false;
    // removeListed asks once more per kind through this callback, with that kind's matched and
    // listed counts, and returns how many codes it removed.
    const int removed = removeListed(d, *text, [&s](bool events, int matched, int listed) {
        return s.prompter.yesNoDlg("Remove " + std::to_string(matched) + " (out of " +
                                   std::to_string(listed) + ") " +
                                   (events ? "events" : "resources") + " from your file?");
    });
    if (removed > 0)
        refreshViews(s);
    s.prompter.infoDlg(std::to_string(removed) + " codes removed." + LineBreak + LineBreak +
                       dataSetSummary(d));
    // True only when something was removed; a refused or empty removal still shows the count and
    // summary.
    return removed > 0;
}

bool preCheck(Session &s)
{
    const auto path = askTextFile(s, "Check a file for conflicts before adding it");
    if (!path)
        return false;
    // The report goes into the data folder, or the working folder "." when none is set.
    const std::string report =
        (fs::path(s.settings.directory.defaultDir.empty() ? std::string(".")
                                                          : s.settings.directory.defaultDir) /
         ConflictReportName)
            .string();
    s.progress.status("Pre-checking file " + *path + " ...");
    auto found = preCheckFile(s.data, *path, report);
    s.progress.status("");
    if (!found) {
        showError(s, "The file " + inQuotes(*path) +
                         " could not be checked: " + found.error().detail + ".");
        return false;
    }
    if (*found == 0) {
        s.prompter.infoDlg("No conflicts encountered.");
        return true;
    }
    // Declining to view the list still counts as a done check.
    if (!s.prompter.yesNoDlg(std::to_string(*found) + " conflict(s) stored in file " +
                             inQuotes(report) + " - do you want to view them now?"))
        return true;
    std::string list = "Conflicts with file " + inQuotes(*path) + LineBreak + LineBreak +
                       "List of " + std::to_string(*found) + " conflict(s):" + LineBreak;
    // A report that cannot be read back leaves only the heading in the message.
    if (const auto lines = readTextFile(report)) {
        std::string_view rest = *lines;
        int shown = 0;
        // At most 30 lines are shown; with 45 conflicts found and 30 shown the tail reads "... and
        // 15 more".
        while (!rest.empty() && shown < ShownConflictLines) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // The file separates the columns by tabs; a message shows them as spaces.
            std::string shownLine(line);
            std::ranges::replace(shownLine, '\t', ' ');
            list += LineBreak + shownLine;
            ++shown;
            // A last line without a newline ends the loop after it is shown.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        if (*found > shown)
            list += std::string(LineBreak) + "... and " + std::to_string(*found - shown) +
                    " more in " + inQuotes(report) + ".";
    }
    s.prompter.infoDlg(list);
    return true;
}

bool closeFile(Session &s)
{
    // The data set, the opened log and the current file are cleared only after the save question,
    // in that order, before the frame is told.
    if (askToSave(s) == Answer::Cancel)
        return false;
    clearScheduleData(s.data);
    s.openedLog.clear();
    s.clearFile();
    if (s.hooks.fileClosed)
        s.hooks.fileClosed();
    return true;
}

} // namespace quivra
