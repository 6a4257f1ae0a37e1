/*
 * Runs the File menu's FET import and export over the session's prompter, status line and data
 * set. Both commands build their file dialogs with fetRequest, so they share the .fet filter and
 * starting folder. The import asks to save first, reads into a fresh data set and swaps it in only
 * after a full read, then shows the import report. The export takes the original FET file and
 * writes the timetable into a separately named copy, refusing the original itself as the target.
 */
#include "commands/file/fetcommands.h"

#include "commands/file/filecommands.h"
#include "engine/textutil.h"
#include "files/fetimport.h"

#include <filesystem>

namespace quivra {

namespace {

// The starting folder is the text-exchange folder when one is set, else the data folder.
FileRequest fetRequest(const Session &s, std::string title)
{
    FileRequest request;
    request.title = std::move(title);
    request.description = "FET file";
    request.pattern = "*.fet";
    request.defaultExtension = "fet";
    const Settings::Directory &dir = s.settings.directory;
    request.folder = dir.defaultTextDir.empty() ? dir.defaultDir : dir.defaultTextDir;
    return request;
}

} // namespace

bool importFetCommand(Session &s)
{
    // Only Cancel stops here; a No, or an unmodified data set, goes on, and unsaved changes are
    // lost once the import replaces the data.
    if (askToSave(s) == Answer::Cancel)
        return false;
    const auto path = s.prompter.openFile(fetRequest(s, "Import and replace data from a FET file"));
    if (!path)
        return false;
    if (!s.prompter.yesNoDlg("Do you want to replace your Quivra data with the contents of the "
                             "FET file " +
                             inQuotes(*path) + "?"))
        return false;
    // The open data set stays as it is until the file has been read in full.
    auto fresh = makeScheduleData();
    s.progress.status("Reading " + inQuotes(*path) + " ...");
    auto read = importFetFile(*path, *fresh, s.clock.today());
    s.progress.status("");
    if (!read) {
        showError(s, "The FET file " + inQuotes(*path) + " cannot be read: " + read.error().detail +
                         LineBreak + "Your data are unchanged.");
        return false;
    }
    s.data = std::move(*fresh);
    // Untitled, so the next Save goes through Save As (saveFile calls saveFileAs) instead of
    // writing over the file that was open before.
    s.becomeUntitled();
    refreshViews(s);
    std::string text = "The FET file " + inQuotes(*path) + " was imported.";
    text += LineBreak;
    for (const std::string &line : fetReportLines(read->report))
        text += LineBreak + line;
    s.prompter.infoDlg(text);
    return true;
}

bool exportFetCommand(Session &s)
{
    const auto original =
        s.prompter.openFile(fetRequest(s, "Select the FET file this data set was imported from"));
    if (!original)
        return false;
    FileRequest request = fetRequest(s, "Select the name of the FET file with the timetable");
    // The offered name is the original's stem plus "-quivra.fet", so "school.fet" gives
    // "school-quivra.fet".
    request.fileName = std::filesystem::path(*original).stem().string() + "-quivra.fet";
    const auto path = s.prompter.saveFile(request);
    if (!path)
        return false;
    std::error_code ec;
    // A target that does not exist yet makes equivalent set ec and return false, so a new name
    // lets the export go on.
    if (std::filesystem::equivalent(*original, *path, ec)) {
        s.prompter.warnDlg("The timetable is written into a copy; choose another name than the "
                           "original FET file.");
        return false;
    }
    s.progress.status("Writing " + inQuotes(*path) + " ...");
    const auto written = exportFetFile(s.data, *original, *path);
    s.progress.status("");
    if (!written) {
        showError(s, "The FET file " + inQuotes(*path) +
                         " could not be written: " + written.error().detail);
        return false;
    }
    s.prompter.infoDlg("The timetable was written into " + inQuotes(*path) + ": " +
                       std::to_string(written->activitiesPlaced) + " of " +
                       std::to_string(written->activities) +
                       " activities with a locked starting time, " +
                       std::to_string(written->activitiesRoomed) + " with a locked room." +
                       (written->eventsMissing > 0
                            ? std::string(LineBreak) + std::to_string(written->eventsMissing) +
                                  " events of the FET file are not in this data set."
                            : std::string()));
    return true;
}

} // namespace quivra
