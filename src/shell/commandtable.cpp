/*
 * Builds the main frame's command table, one FrameCommand row per menu item, in menu order.
 * TableBuilder appends rows under its current menu path. Each menu function sets that path, adds
 * rows and binds run, enabled, checked and currentCaption closures that capture the frame by
 * reference, so the frame must outlive the rows. frameCommands calls the menu functions in a fixed
 * order that becomes the row order, then names what unwired rows wait for. A few rows share state
 * through shared pointers: one printer for printing, publishing and printer setup, and one replace
 * tool for both replace commands.
 */
#include "shell/commandtable.h"

#include "commands/clipboard/clipboardcommands.h"
#include "commands/collections/codeselection.h"
#include "commands/commandsupport.h"
#include "commands/file/campuscommands.h"
#include "commands/file/demowizard.h"
#include "commands/file/fetcommands.h"
#include "commands/file/filecommands.h"
#include "commands/file/network.h"
#include "commands/file/profilecommands.h"
#include "commands/file/textcommands.h"
#include "commands/options/healthcommands.h"
#include "commands/publish/reportcommands.h"
#include "commands/session.h"
#include "commands/timetables/timetableedits.h"
#include "commands/tools/bookingcommands.h"
#include "commands/tools/clearcommands.h"
#include "commands/tools/codecommands.h"
#include "commands/tools/colourcommands.h"
#include "commands/tools/conflictcheck.h"
#include "commands/tools/freeresources.h"
#include "commands/tools/intakecommands.h"
#include "commands/tools/lockcommands.h"
#include "commands/tools/replacetool.h"
#include "commands/tools/selectioncommands.h"
#include "engine/codetable.h"
#include "engine/cycling.h"
#include "shell/dialogs/blockschedulingdialog.h"
#include "shell/dialogs/changelogdialog.h"
#include "shell/dialogs/coverdialog.h"
#include "shell/dialogs/cyclingdialog.h"
#include "shell/dialogs/memodialog.h"
#include "shell/dialogs/modifycollectionsdialog.h"
#include "shell/dialogs/optimisationdialog.h"
#include "shell/dialogs/optionsdialog.h"
#include "shell/dialogs/printmenu.h"
#include "shell/dialogs/roomsdialog.h"
#include "shell/dialogs/rulesdialog.h"
#include "shell/dialogs/seldlg.h"
#include "shell/dialogs/statisticsdialog.h"
#include "shell/mainframe.h"
#include "shell/platform/helpwindow.h"
#include "shell/platform/printing.h"
#include "ui/helptopics.h"
#include "views/qtext.h"
#include "views/timetables/timetablesview.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QPrinter>
#include <QStatusBar>
#include <QTableView>
#include <QUrl>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>

namespace quivra {
namespace {

// Builds rows tersely: the table below reads like the menus it makes.
struct TableBuilder
{
    // Rows in the order they were added, which is the order the menus show them.
    std::vector<FrameCommand> rows;
    // The slash-separated menu path given to every row added until it is set again.
    QString menu;

    // The returned reference points into `rows` and stays valid only until the next add, since
    // push_back may move the rows; a row is filled in before the next one is added.
    FrameCommand &add(const QString &id, const QString &caption, const QString &hint = {},
                      const QKeySequence &shortcut = {})
    {
        FrameCommand row;
        row.id = id;
        row.menu = menu;
        row.caption = caption;
        row.hint = hint;
        row.shortcut = shortcut;
        rows.push_back(row);
        return rows.back();
    }
    // Starts a group separated from the items above it.
    FrameCommand &group(const QString &id, const QString &caption, const QString &hint = {},
                        const QKeySequence &shortcut = {})
    {
        // Same as add, with a separator drawn above the new row.
        FrameCommand &row = add(id, caption, hint, shortcut);
        row.separatorBefore = true;
        return row;
    }
};

// A file command of the session; with `needsFile` offered once a data set is open.
void sessionCommand(FrameCommand &row, TFrameForm &frame, void (*command)(Session &),
                    bool needsFile)
{
    // The session is fetched when the command runs, not when it is bound, so it follows whatever
    // data set the frame holds then.
    row.run = [&frame, command] { command(frame.session()); };
    // With `needsFile` false the row's enabled function is left as it was.
    if (needsFile)
        row.enabled = [&frame] { return frame.viewsExist(); };
}

// Pages are shown in the desktop's browser.
void openInBrowser(const std::string &path)
{
    // The path is turned into a file URL before it is handed to the desktop.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

// A publishing command: it may open pages in the desktop's browser.
void publishingCommand(FrameCommand &row, TFrameForm &frame,
                       void (*command)(Session &, const OpenPath &))
{
    // The command gets openInBrowser as the way to open what it produced.
    row.run = [&frame, command] { command(frame.session(), openInBrowser); };
    row.enabled = [&frame] { return frame.viewsExist(); };
}

// The printer of the frame's reports, made when first used: Printer setup and every printed
// report share it.
using SharedPrinter = std::shared_ptr<std::unique_ptr<QPrinter>>;
// The outer shared pointer is copied into each closure and the inner one is filled on first use,
// so a printer chosen in Printer setup is the one the reports print to.
QPrinter &printerOf(const SharedPrinter &shared)
{
    if (!*shared)
        *shared = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return **shared;
}

// The report catalogue: a report and its settings are chosen in the dialog, then printed or
// published.
void showPrintMenu(TFrameForm &frame, const SharedPrinter &printer)
{
    Session &s = frame.session();
    // A slot number below 1 from the last report becomes slot 1.
    const int slot = std::max(1, reportNumberSlot(s.settings.reports.lastReport));
    TPrintMenu menu(
        frame.data(), [&s](int k) { return loadReportSlot(s, k); }, slot, &frame);
    auto &reports = s.settings.reports;
    menu.setPrintSettings({reports.printerFont, reports.printerFontSize, reports.comment});
    menu.setLatestFileLookup([&s](int k) {
        return toQString(
            latestHtmlFileText(s.settings.reports.printFile[static_cast<std::size_t>(k)]));
    });
    menu.setStyleEditor([&s] {
        // The user's own style file, made empty the first time so the editor has one to open.
        const std::string path = styleFilePath(s);
        // The temporary stream creates the file and closes it at once, leaving an empty file.
        if (!std::filesystem::exists(path))
            std::ofstream{path};
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    });
    // A cancelled dialog keeps the previous font, size and comment.
    if (menu.exec() != QDialog::Accepted)
        return;
    // The chosen print settings are stored before the report is printed or published, so they are
    // kept for the next run.
    const TPrintMenu::PrintSettings chosen = menu.printSettings();
    reports.printerFont = chosen.printerFont;
    reports.printerFontSize = chosen.printerFontSize;
    reports.comment = chosen.comment;
    if (menu.action() == TPrintMenu::Action::Print) {
        // The report goes to the shared printer, with the chosen font and size.
        QtReportPrinter target(printerOf(printer), &frame,
                               printerFont(reports.printerFont, reports.printerFontSize));
        printReportSlot(s, menu.slot(), menu.params(), target);
        return;
    }
    // Any action other than Print publishes the report as web pages.
    publishReportSlot(s, menu.slot(), menu.params(), openInBrowser);
}

// A command that works on the data set: offered once a data set is open; when it changed the
// data set, every view is rebuilt (the totals recounted first).
using DataCommand = std::function<bool(ScheduleData &, Prompter &)>;
// The command returns true when it changed the data set; only then are the views rebuilt.
void dataCommand(FrameCommand &row, TFrameForm &frame, DataCommand command)
{
    row.run = [&frame, command = std::move(command)] {
        if (command(frame.data(), frame.prompter()))
            frame.refreshViews();
    };
    row.enabled = [&frame] { return frame.viewsExist(); };
}

// The same for a command that recounts the totals itself whenever it changes the data set: the
// views are only rebuilt.
void settledDataCommand(FrameCommand &row, TFrameForm &frame, DataCommand command)
{
    // Unlike dataCommand, a change only redraws the views, because these commands recount the
    // totals themselves.
    row.run = [&frame, command = std::move(command)] {
        if (command(frame.data(), frame.prompter()))
            frame.redrawViews();
    };
    row.enabled = [&frame] { return frame.viewsExist(); };
}

// The cells selected in the Timetables view's week, or its current cell; false when none.
bool selectedTimetableRange(TFrameForm &frame, int &day1, int &bell1, int &day2, int &bell2)
{
    // The view can be missing; the cast assumes the Timetables slot holds a TMatsForm.
    auto *timetables = static_cast<TMatsForm *>(frame.view(ViewTag::Timetables));
    if (!timetables || !timetables->table()->selectionModel())
        return false;
    QModelIndexList cells = timetables->table()->selectionModel()->selectedIndexes();
    // With nothing selected, the current cell counts as a one-cell selection.
    if (cells.isEmpty() && timetables->table()->currentIndex().isValid())
        cells.append(timetables->table()->currentIndex());
    if (cells.isEmpty())
        return false;
    // Columns are days and rows bells, both from 1.
    day1 = bell1 = MaxBells + 1;
    day2 = bell2 = 0;
    for (const QModelIndex &cell : cells) {
        day1 = std::min(day1, cell.column() + 1);
        day2 = std::max(day2, cell.column() + 1);
        bell1 = std::min(bell1, cell.row() + 1);
        bell2 = std::max(bell2, cell.row() + 1);
    }
    return true;
}

void showFreeResourcesOfSelection(TFrameForm &frame)
{
    int day1 = 0, bell1 = 0, day2 = 0, bell2 = 0;
    if (!selectedTimetableRange(frame, day1, bell1, day2, bell2)) {
        frame.prompter().infoDlg("Select first a time range in a timetable of the Timetables "
                                 "view.");
        return;
    }
    ScheduleData &d = frame.data();
    auto *timetables = static_cast<TMatsForm *>(frame.view(ViewTag::Timetables));
    const CodeId shown = timetables->resource();
    // The category of the resource on show narrows the list; an invalid code passes 0.
    const int category = validCode(d, shown) ? categoryOf(d, shown) : 0;
    const CodeId chosen = showFreeResources(d, frame.prompter(), frame.activeWeek(), day1, bell1,
                                            day2, bell2, category);
    // 0 means nothing was chosen; otherwise the chosen resource becomes current and its timetable
    // is shown.
    if (chosen != 0) {
        d.currentCode = chosen;
        timetables->followCurrentCode();
        frame.showView(ViewTag::Timetables);
    }
}

// The conflict check over all weeks, or from a week the user picks when lectures reach beyond
// week 1; ends with what it found and removed.
void checkForConflicts(TFrameForm &frame, bool fromPickedWeek)
{
    // The check gets a clipboard of its own for this run.
    QtClipboard clipboard;
    if (quivra::checkForConflicts(frame.data(), frame.prompter(), frame.progress(), &clipboard,
                                  frame.activeWeek(), fromPickedWeek))
        frame.refreshViews();
}

void setColourOfCurrentCode(TFrameForm &frame)
{
    // A colour change rebuilds the views so the new colour shows.
    if (chooseCodeColour(frame.data(), frame.prompter(), frame.data().currentCode))
        frame.refreshViews();
}

// Shows `row` only while the OEM setting names PeopleSoft.
void showForCampusExchange(FrameCommand &row, TFrameForm &frame)
{
    // An empty caption marks the row as hidden, which the command listing also reads as not shown.
    row.currentCaption = [&frame, caption = row.caption] {
        const QString oem = QString::fromStdString(frame.session().settings.preferences.oem);
        return oem.contains(QLatin1String("PeopleSoft"), Qt::CaseInsensitive) ? caption : QString();
    };
    // The condition recorded for the command listing, matching the test above.
    row.shownWhen = QStringLiteral("the OEM setting names PeopleSoft");
}

// The timetable the Timetables view shows, for its week, as a calendar file; from another view
// the user is offered to switch to it first.
void exportShownTimetable(TFrameForm &frame, CalendarFormat kind)
{
    // Declining the switch exports nothing.
    if (frame.currentView() != ViewTag::Timetables) {
        if (!frame.prompter().yesNoDlg("This selection is enabled only when \"Timetables view\" "
                                       "is active. Switch to this view?"))
            return;
        frame.showView(ViewTag::Timetables);
    }
    auto *timetables = static_cast<TMatsForm *>(frame.view(ViewTag::Timetables));
    // Without a Timetables view the export gets code 0.
    exportTimetableCalendar(frame.session(), timetables ? timetables->resource() : 0,
                            frame.activeWeek(), kind);
}

// "&1 path" .. "&9 path", "1&0 path"; empty without a path.
QString latestFileCaption(int k, const std::string &path)
{
    if (path.empty())
        return {};
    // The accelerator goes before the last digit: k = 3 gives "&3", k = 10 gives "1&0".
    QString number = QString::number(k);
    number.insert(number.size() - 1, QLatin1Char('&'));
    QString shown = QFile::decodeName(path.c_str());
    // Ampersands in the path are doubled so the menu shows them instead of taking them as
    // accelerators.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return number + QLatin1Char(' ') + shown;
}

void fileMenu(TableBuilder &t, TFrameForm &frame)
{
    t.menu = "File";
    auto &newFile = t.add("file.new", "&New", "Create a new file");
    newFile.button = "New";
    sessionCommand(
        newFile, frame, [](Session &s) { quivra::newFile(s); }, false);
    auto &open = t.add("file.open", "&Open ...", "Open a file");
    open.button = "Open";
    sessionCommand(
        open, frame, [](Session &s) { openFile(s); }, false);
    auto &close = t.add("file.close", "&Close", "Close the file");
    sessionCommand(
        close, frame, [](Session &s) { closeFile(s); }, true);
    auto &save = t.add("file.save", "&Save", "Save the file", QKeySequence(Qt::CTRL | Qt::Key_S));
    save.button = "Save";
    sessionCommand(
        save, frame, [](Session &s) { saveFile(s); }, true);
    auto &saveAs = t.add("file.saveAs", "Save &As ...", "Save the file with a new name",
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    sessionCommand(
        saveAs, frame, [](Session &s) { saveFileAs(s); }, true);
    auto &history =
        t.add("file.history", "&History ...", "The changes made to the file since it was created");
    history.run = [&frame] {
        TChangeLogDlg dialog(frame.session().changeLog(), &frame);
        dialog.exec();
    };
    // History has its own run closure but is offered only while views exist.
    history.enabled = [&frame] { return frame.viewsExist(); };
    auto &extract =
        t.add("file.extractWeek", "E&xtract week ...", "Save one week to a file of its own");
    sessionCommand(
        extract, frame, [](Session &s) { extractWeek(s); }, true);
    auto &compact = t.add("file.compress", "Co&mpress",
                          "Pack the timetables into as few entries as they need and remove "
                          "conflicts");
    sessionCommand(
        compact, frame, [](Session &s) { compressCommand(s); }, true);
    // Both open a copy in the user's documents, so they are offered whenever a sample is
    // installed, with or without a data set open.
    auto &demo = t.group("file.demo", "Open the demo file", "Open a copy of the demo institution");
    sessionCommand(
        demo, frame, [](Session &s) { openDemoFile(s); }, false);
    // Replaces any enabled function: the demo is offered whenever the demo file exists as a
    // regular file, and a failed check counts as missing.
    demo.enabled = [&frame] {
        std::error_code ec;
        return std::filesystem::is_regular_file(demoFile(frame.session()), ec);
    };
    // The random numbers start from the clock, so each demo is another institution.
    t.add("file.makeDemo", "Make a demo file ...",
          "Make a demo institution of the size you choose, step by step")
        .run = [&frame] {
        // The millisecond clock is cut to 32 bits for the seed.
        makeDemoFile(frame.session(),
                     static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch()),
                     openInBrowser);
    };
    auto &sample = t.add("file.sample", "Open a sample file ...", "Open one of the sample files");
    sessionCommand(
        sample, frame, [](Session &s) { openSampleFile(s); }, false);
    // Offered only while at least one sample file is found.
    sample.enabled = [&frame] { return !sampleFiles(frame.session()).empty(); };
    // Import replaces whatever is open, so it is offered in an empty frame too.
    auto &import = t.group("file.import", "File &Import ...",
                           "Replace the data with the contents of a text file");
    sessionCommand(
        import, frame, [](Session &s) { importFile(s); }, false);
    auto &importFet = t.add("file.importFet", "Import a &FET file ...",
                            "Replace the data with the institution, activities and rules of a "
                            "FET file");
    sessionCommand(
        importFet, frame, [](Session &s) { importFetCommand(s); }, false);
    auto &add = t.add("file.add", "File A&dd ...", "Add the data of a text file");
    sessionCommand(
        add, frame, [](Session &s) { addFile(s); }, true);
    auto &split =
        t.add("file.split", "File S&plit ...", "Write selected events to a text file of their own");
    sessionCommand(
        split, frame, [](Session &s) { splitFile(s); }, true);
    auto &remove = t.add("file.remove", "File &Remove ...",
                         "Remove the resources and events a text file lists");
    sessionCommand(
        remove, frame, [](Session &s) { removeFile(s); }, true);
    auto &precheck = t.add("file.precheck", "File Pre-&check ...",
                           "Check a text file for conflicts before adding it");
    sessionCommand(
        precheck, frame, [](Session &s) { preCheck(s); }, true);
    auto &exportText = t.add("file.export", "File &Export ...", "Write the data to a text file");
    sessionCommand(
        exportText, frame, [](Session &s) { exportFile(s); }, true);
    sessionCommand(
        t.add("file.exportFet", "Export to a FET file ...",
              "Write the timetable into a copy of the FET file the data came from"),
        frame, [](Session &s) { exportFetCommand(s); }, true);
    sessionCommand(
        t.add("file.exportCalendar", "Export &calendar ...",
              "Write the periods of resources as CSV, vCalendar or iCalendar files"),
        frame, [](Session &s) { exportCalendarFiles(s); }, true);
    // The two calendar formats share one run function and differ only in id, caption and format.
    t.menu = "File/Export timetable";
    const std::array<std::tuple<const char *, const char *, CalendarFormat>, 2> timetableExports = {
        {{"file.exportTimetableVcs", "vCalendar format (.vcs)", CalendarFormat::VCalendar},
         {"file.exportTimetableIcs", "iCalendar format (.ics)", CalendarFormat::ICalendar}}};
    for (const auto &[id, caption, kind] : timetableExports) {
        auto &row = t.add(id, caption,
                          "Export the timetable shown in the Timetables view to a calendar file");
        row.run = [&frame, kind] { exportShownTimetable(frame, kind); };
        row.enabled = [&frame] { return frame.viewsExist(); };
    }
    t.menu = "File";
    auto &email = t.add("file.defaultEmail", "Default email",
                        "The email address written as the organizer of .ics files");
    email.run = [&frame] { setDefaultEmail(frame.session()); };
    // The caption is asked for each time, so it can show the address currently set.
    email.currentCaption = [&frame] { return toQString(defaultEmailCaption(frame.session())); };

    t.menu = "File/Network";
    sessionCommand(
        t.add("file.networkFolder", "Select the network folder ...",
              "Choose the folder you share data files with others in"),
        frame, [](Session &s) { selectNetworkFolder(s); }, false);
    sessionCommand(
        t.add("file.networkWrite", "Write to network",
              "Store a text copy of this file in the network folder"),
        frame, [](Session &s) { writeToNetwork(s); }, true);
    // Reading into an empty frame starts a new file from what the others stored.
    sessionCommand(
        t.add("file.networkRead", "Read from network",
              "Add the files others stored in the network folder"),
        frame, [](Session &s) { readFromNetwork(s); }, false);
    t.menu = "File/PeopleSoft";
    // Into an empty frame the file is added to a new data set.
    auto &campusAdd =
        t.add("file.campusAdd", "Add text file ...", "Add a text file (from Campus Solutions).qvx");
    campusAdd.run = [&frame] {
        // With no views, a new file is made first, and nothing is added when making it fails.
        if (!frame.viewsExist() && !quivra::newFile(frame.session()))
            return;
        campusAddTextFile(frame.session());
    };
    sessionCommand(
        t.add("file.campusExport", "Campus Solutions exports ...",
              "Write the scheduled meetings for Campus Solutions (.csv)"),
        frame, [](Session &s) { campusExportFile(s); }, true);
    sessionCommand(
        t.add("file.campusCategories", "Define categories ...",
              "The categories of rooms, lecturers, invigilators, students and exams"),
        frame, [](Session &s) { defineCampusCategories(s); }, true);
    // The campus exchange is offered only where the settings name the administration system.
    for (FrameCommand &row : t.rows) {
        // Only rows whose menu equals the current path, the PeopleSoft items just added, are made
        // conditional; this must run before the path changes.
        if (row.menu == t.menu)
            showForCampusExchange(row, frame);
    }
    t.menu = "File/Profile";
    sessionCommand(
        t.add("file.profileOpen", "Open ...", "Read your settings from a profile file"), frame,
        [](Session &s) { openProfile(s); }, false);
    sessionCommand(
        t.add("file.profileSave", "Save as ...", "Save your settings as a profile file"), frame,
        [](Session &s) { saveProfileAs(s); }, false);
    sessionCommand(
        t.add("file.profileFactory", "Restore all factory settings",
              "Forget every setting you changed"),
        frame, [](Session &s) { restoreFactorySettings(s); }, false);
    t.menu = "File/Language";
    sessionCommand(
        t.add("file.languageChange", "Change ...",
              "Read the report titles and other texts of another language"),
        frame, [](Session &s) { changeLanguage(s); }, true);
    sessionCommand(
        t.add("file.languageExtract", "Extract ...",
              "Save the texts and defaults of this file as a language file"),
        frame, [](Session &s) { extractLanguage(s); }, false);
    t.menu = "File/Print or publish";
    // One printer holder, shared by Report to printer, Publish on web and Printer setup.
    const auto printer = std::make_shared<std::unique_ptr<QPrinter>>();
    auto &print = t.add("file.print", "Report to printer ...", "Print a report or save it as PDF");
    print.run = [&frame, printer] { showPrintMenu(frame, printer); };
    print.enabled = [&frame] { return frame.viewsExist(); };
    auto &publish = t.add("file.publish", "Publish on web ...", "Publish a report as web pages");
    publish.button = "Publish";
    // Print and Publish open the same dialog; the action chosen in it decides between printer and
    // web.
    publish.run = [&frame, printer] { showPrintMenu(frame, printer); };
    publish.enabled = [&frame] { return frame.viewsExist(); };
    publishingCommand(t.add("file.publishBatch", "Publish in batch mode",
                            "Publish again the web reports published before"),
                      frame, publishInBatchMode);
    auto &setup = t.add("file.printerSetup", "Printer setup ...",
                        "Choose the printer, the paper and its margins");
    // Printer setup is offered without a data set, and its printer is the one later reports use.
    setup.run = [&frame, printer] { printerSetup(printerOf(printer), &frame); };

    t.menu = "File";
    auto &web = t.add("file.webReport", "Display web report", "Show the published web pages",
                      QKeySequence(Qt::CTRL | Qt::Key_D));
    web.button = "Web";
    // Ctrl+D shows the published pages in the browser.
    publishingCommand(web, frame, displayWebReport);
    // The latest files, numbered from the most recent; an entry without a file is hidden.
    for (int k = 1; k <= 10; ++k) {
        // The fixed caption names the entry in the command listing; the menu shows the path.
        const QString id = QStringLiteral("file.latest%1").arg(k);
        const QString caption = QStringLiteral("Latest file %1").arg(k);
        const QString hint = QStringLiteral("Open a file used lately");
        // The first entry opens a separated group for the ten latest files.
        auto &latest = k == 1 ? t.group(id, caption, hint) : t.add(id, caption, hint);
        latest.run = [&frame, k] { openLatestFile(frame.session(), k); };
        latest.currentCaption = [&frame, k] {
            // An empty path gives an empty caption, which hides the entry.
            return latestFileCaption(k, frame.session().settings.preferences.latestFile[k]);
        };
    }
    // The platform's standard Quit key.
    auto &exit = t.group("file.exit", "E&xit", "Close Quivra", QKeySequence::Quit);
    exit.run = [&frame] { frame.close(); };
}

// ----- the dialogs' commands -------------------------------------------------------------------

// Tools|Select rooms manually: in the Timetables view, on a period of its current event, the
// view's own "Select room manually" for that slot; else the rooms dialog.
bool selectRoomInTimetables(TFrameForm &frame)
{
    // Returning false makes the caller open the rooms dialog instead.
    if (frame.currentView() != ViewTag::Timetables)
        return false;
    auto *view = static_cast<TMatsForm *>(frame.view(ViewTag::Timetables));
    const TimetablesSession &s = view->session();
    // The block in the view's current day and bell, or an empty block while its session is closed.
    const MasterBlock block =
        s.isOpen() ? blockAt(frame.data(), s, s.current().day, s.current().bell) : MasterBlock{};
    // Only a period of the view's own current event is handled here.
    if (!block || block.event != s.event())
        return false;
    view->run(selectRoomManually);
    return true;
}

void bindRoomsCommand(FrameCommand &row, TFrameForm &frame)
{
    row.hint = QStringLiteral("Select rooms manually for events without a room resource");
    // The dialog's memory is made once when the row is bound and lives in the closure, so it
    // carries over from one run to the next.
    row.run = [&frame, memory = std::make_shared<RoomsDialogMemory>()] {
        if (!selectRoomInTimetables(frame))
            showRoomsDialog(frame, *memory, &frame);
    };
    row.enabled = [&frame] { return frame.viewsExist(); };
}

void bindModifyCollectionsCommand(FrameCommand &row, TFrameForm &frame)
{
    row.hint = QStringLiteral("Attach resources to events and remove them, with the conflicts "
                              "that stand in the way");
    row.run = [&frame] {
        const CodeId c = frame.data().currentCode;
        const ScheduleData &d = frame.data();
        // A valid code goes in as the event or as the resource argument, by its kind; an invalid
        // one leaves both at 0.
        const bool event = validCode(d, c) && d.codes[c].isEvent();
        const bool resource = validCode(d, c) && !d.codes[c].isEvent();
        std::string undo;
        if (showModifyCollections(
                frame.data(), frame.prompter(), &frame, event ? c : 0, resource ? c : 0, false,
                false, frame.settings().preferences.collection, &frame.session().clock, &undo))
            frame.refreshViews();
        // The undo text is shown whenever the dialog filled it, whether or not it reported a
        // change.
        if (!undo.empty())
            frame.statusBar()->showMessage(toQString(undo));
    };
    row.enabled = [&frame] { return frame.viewsExist(); };
}

// Binds Tools|Replace tool|Replace string (or, with `changeCase`, Change case) to `tool`, which
// remembers the text to find for as long as the frame lives.
void bindReplaceCommand(FrameCommand &row, TFrameForm &frame, std::shared_ptr<ReplaceTool> tool,
                        bool changeCase)
{
    row.hint = changeCase ? QStringLiteral("Change case in resources and/or events")
                          : QStringLiteral("Replace a string in events and/or resources");
    // Both replace rows capture the same tool, so the text to find carries from one to the other.
    row.run = [&frame, tool, changeCase] {
        const bool changed = changeCase ? tool->changeCase(frame.data(), frame.prompter())
                                        : tool->replaceString(frame.data(), frame.prompter());
        if (changed)
            frame.refreshViews();
    };
    row.enabled = [&frame] { return frame.viewsExist(); };
}

void bindBlockSchedulingCommand(FrameCommand &row, TFrameForm &frame)
{
    row.hint = QStringLiteral("Creates timetables using block scheduling schema");
    row.run = [&frame] { showBlockSchedulingDialog(frame, &frame); };
    row.enabled = [&frame] { return frame.viewsExist(); };
}

void bindCyclingCommand(FrameCommand &row, TFrameForm &frame)
{
    row.hint = QStringLiteral("Creates timetables using cycling timetables schema");
    row.run = [&frame] { runCyclingTimetables(frame, &frame); };
    row.enabled = [&frame] { return frame.viewsExist(); };
}

// Shows or hides the frame's memo panel; the panel follows the current code of the views.
void bindMemoCommand(FrameCommand &row, TFrameForm &frame)
{
    row.hint = QStringLiteral("Show or hide the memo of the current event or resource");
    row.run = [&frame] {
        // The panel is made on first use and found by its object name afterwards, so it is never
        // made twice.
        auto *panel = frame.findChild<TMemoPanel *>(QStringLiteral("memoPanel"));
        if (!panel) {
            panel = new TMemoPanel(frame.data(), frame.prompter(), &frame);
            frame.addDockWidget(Qt::RightDockWidgetArea, panel);
            // Other commands change memos and codes, and a view picks another code: the panel
            // shows what the views show.
            QObject::connect(&frame, &TFrameForm::dataShown, panel, &TMemoPanel::refresh);
            // Closing the panel with its own button updates the commands, so the menu check mark
            // follows.
            QObject::connect(panel, &QDockWidget::visibilityChanged, &frame,
                             [&frame] { frame.updateCommands(); });
            panel->show();
        } else {
            // A second run toggles the existing panel instead of making another.
            panel->setVisible(panel->isHidden());
        }
        panel->refresh();
        frame.updateCommands();
    };
    // Checked while the panel exists and is visible.
    row.checked = [&frame] {
        const auto *panel = frame.findChild<TMemoPanel *>(QStringLiteral("memoPanel"));
        return panel && !panel->isHidden();
    };
    row.enabled = [&frame] { return frame.viewsExist(); };
}

bool bookingsOccupy(const ScheduleData &d)
{
    // Any non-zero header value counts as true.
    return d.header.bookingsCountAsOccupied != 0;
}

// Options|Statistics, Summary info, Health check, Maximum weekly periods and Timetable quality.
void bindStatisticsCommand(FrameCommand &row, TFrameForm &frame)
{
    row.hint = QStringLiteral("Display detailed statistics of your file");
    row.run = [&frame] {
        // Counting takes a moment on a large file.
        frame.progress().status("Counting statistics - please wait ...");
        TStatNoteBookDlg dialog(frame.data(), bookingsOccupy(frame.data()), frame.filePath(),
                                &frame);
        frame.progress().status({});
        dialog.exec();
    };
    row.enabled = [&frame] { return frame.viewsExist(); };
}

void bindSummaryCommand(FrameCommand &row, TFrameForm &frame)
{
    row.hint = QStringLiteral("Display a summary statistics of your file");
    row.run = [&frame] { showSummary(frame.data(), frame.prompter()); };
    row.enabled = [&frame] { return frame.viewsExist(); };
}

void bindHealthCommand(FrameCommand &row, TFrameForm &frame)
{
    row.hint = QStringLiteral("Perform a health check for your data");
    row.run = [&frame] {
        // The views are rebuilt after every health check, whatever it changed.
        healthCheck(frame.data(), frame.prompter());
        frame.refreshViews();
    };
    row.enabled = [&frame] { return frame.viewsExist(); };
}

void bindMaximumWeeklyCommand(FrameCommand &row, TFrameForm &frame)
{
    row.hint = QStringLiteral("Find resources with highest weekly periods");
    row.run = [&frame] {
        // The kind of periods comes from the periods copied in the frame.
        if (maximumWeeklyPeriods(frame.data(), frame.prompter(),
                                 loadPeriodKind(frame.copiedPeriods())))
            frame.refreshViews();
    };
    row.enabled = [&frame] { return frame.viewsExist(); };
}

void bindQualityCommand(FrameCommand &row, TFrameForm &frame)
{
    row.hint = QStringLiteral("Find timetables with most gaps");
    row.run = [&frame] {
        const auto choice =
            timetableQualityList(frame.data(), frame.prompter(), bookingsOccupy(frame.data()));
        // Nothing happens when the list is closed without a choice.
        if (!choice)
            return;
        // The week is set first, then the view is shown and the chosen resource picked in it.
        frame.setActiveWeek(choice->week);
        frame.showView(ViewTag::Timetables);
        frame.pickCode(choice->resource);
    };
    row.enabled = [&frame] { return frame.viewsExist(); };
}

void toolsMenu(TableBuilder &t, TFrameForm &frame)
{
    t.menu = "Tools";
    auto &optimise =
        t.add("tools.optimise", "&Optimise ...", "Creates and optimises timetables automatically");
    optimise.button = "Optimise";
    optimise.run = [&frame] { showOptimisationDialog(frame); };
    optimise.enabled = [&frame] { return frame.viewsExist(); };

    t.menu = "Tools/Clear";
    const std::array<std::pair<const char *, int>, 4> clears = {{
        {"1 Bookings from timetables", ClearPartTableBookings},
        {"2 Scheduled periods", ClearPartPlacements},
        {"3 Bookings from weeks", ClearPartWeekBookings},
        {"4 Allocated and scheduled periods", ClearPartAllocations},
    }};
    for (std::size_t i = 0; i < clears.size(); ++i) {
        // Every one of the four clears passes its part together with ClearPartAskWeekRange.
        const int parts = clears[i].second | ClearPartAskWeekRange;
        settledDataCommand(
            t.add(QStringLiteral("tools.clear%1").arg(i + 1), clears[i].first), frame,
            [parts](ScheduleData &d, Prompter &p) { return clearPeriods(d, p, parts); });
    }
    settledDataCommand(t.group("tools.clear5", "5 Events"), frame,
                       [](ScheduleData &d, Prompter &p) { return removeCodes(d, p, true); });
    settledDataCommand(t.add("tools.clear6", "6 Resources"), frame,
                       [](ScheduleData &d, Prompter &p) { return removeCodes(d, p, false); });
    // Removing event resources recounts the totals itself, so only a redraw follows.
    settledDataCommand(t.add("tools.clear7", "7 Event resources"), frame, removeEventResources);
    // Clearing comments and memos goes through dataCommand, so the totals are recounted before the
    // views are rebuilt.
    dataCommand(t.group("tools.clear8", "8 Comments"), frame, clearComments);
    dataCommand(t.add("tools.clear9", "9 Memos"), frame, clearMemos);
    auto &weeks = t.add("tools.clear10", "10 Delete selected week range");
    weeks.run = [&frame] {
        // The week is passed in and may come back changed; it becomes active after the redraw.
        int week = frame.activeWeek();
        if (!deleteWeekRange(frame.data(), frame.prompter(), week))
            return;
        frame.showView(ViewTag::Weeks);
        frame.redrawViews(); // the command recounted the totals
        frame.setActiveWeek(week);
    };
    // Offered only while views exist and some lecture week lies beyond week 1.
    weeks.enabled = [&frame] { return frame.viewsExist() && lastLectureWeek(frame.data()) > 1; };

    t.menu = "Tools/Sort";
    // Resources first, then events, following the order of the list.
    for (const bool events : {false, true}) {
        dataCommand(t.add(events ? "tools.sortEvents" : "tools.sortResources",
                          events ? "Sort events by ..." : "Sort resources by ..."),
                    frame, [&frame, events](ScheduleData &d, Prompter &p) {
                        // The sort options are read when the command runs, so the two switches
                        // below take effect on the next sort.
                        const auto &sort = frame.sortOptions();
                        return sortCodesBy(d, p, events, sort.ascending, sort.categoriesFirst);
                    });
    }
    auto &categories = t.group("tools.sortCategories", "Sort first by categories");
    categories.run = [&frame] {
        // The two switches belong to the frame's sort options, unlike the preferences that follow.
        frame.sortOptions().categoriesFirst = !frame.sortOptions().categoriesFirst;
    };
    categories.checked = [&frame] { return frame.sortOptions().categoriesFirst; };
    auto &ascending = t.add("tools.sortAscending", "Sort in ascending order");
    ascending.run = [&frame] { frame.sortOptions().ascending = !frame.sortOptions().ascending; };
    ascending.checked = [&frame] { return frame.sortOptions().ascending; };
    // Both switches are preferences, kept with the settings from one run to the next.
    auto &automatic = t.add("tools.sortAuto", "Sort automatically",
                            "Sort the codes a paste adds in the Resources and Events views");
    automatic.run = [&frame] {
        bool &on = frame.session().settings.preferences.autoSort;
        on = !on;
    };
    automatic.checked = [&frame] { return frame.session().settings.preferences.autoSort; };
    auto &lock = t.add("tools.sortLock", "Sort lock", "Keep the order of the codes as it is");
    lock.run = [&frame] {
        bool &on = frame.session().settings.preferences.lockSort;
        on = !on;
    };
    lock.checked = [&frame] { return frame.session().settings.preferences.lockSort; };
    dataCommand(t.add("tools.sortMembers", "Sort event resources",
                      "Sort the resources of every event by category and code"),
                frame, [&frame](ScheduleData &d, Prompter &p) {
                    return sortEventResources(d, p, frame.sortOptions().ascending);
                });

    t.menu = "Tools/Lock events";
    const std::array<std::tuple<const char *, const char *, int>, 4> locks = {{
        {"tools.lockSelectEvents", "Select events to lock", SelectEventsToLock},
        {"tools.lockSelectResources", "Select resources to lock", SelectResourcesToLock},
        {"tools.lockAll", "Lock all events by rules", LockAllByRules},
        {"tools.unlockAll", "Unlock all events by rules", UnlockAllByRules},
    }};
    for (const auto &[id, caption, command] : locks) {
        // The caption is copied into a string the closure owns, and passed as the command's name.
        const std::string name = caption;
        dataCommand(t.add(id, caption), frame, [name, command](ScheduleData &d, Prompter &p) {
            return lockEventsByRules(d, p, command, name);
        });
    }

    t.menu = "Tools";
    // Ctrl+R; this row starts a separated group.
    bindRoomsCommand(
        t.group("tools.rooms", "Select rooms manually", {}, QKeySequence(Qt::CTRL | Qt::Key_R)),
        frame);
    bindModifyCollectionsCommand(
        t.add("tools.collections", "Modify collections", {}, QKeySequence(Qt::CTRL | Qt::Key_M)),
        frame);
    auto &rules = t.add("tools.rules", "R&ules ...",
                        "The rules the timetables keep: limits, allowed slots, relations, rooms");
    rules.run = [&frame] { runRulesWindow(frame, &frame, 0); };
    rules.enabled = [&frame] { return frame.viewsExist(); };
    auto &cover = t.add("tools.cover", "Co&ver ...",
                        "Absent teachers on a date and who covers their lessons");
    cover.run = [&frame] { runCoverWindow(frame, &frame); };
    cover.enabled = [&frame] { return frame.viewsExist(); };
    dataCommand(t.group("tools.codeConversion", "Code conversion ..."), frame,
                [&frame](ScheduleData &d, Prompter &p) {
                    return codeConversion(d, p, frame.progress(), frame.clipboard(),
                                          frame.clipTarget());
                });
    dataCommand(t.add("tools.resourceMapping", "Resource mapping ..."), frame,
                [&frame](ScheduleData &d, Prompter &p) {
                    return resourceMapping(d, p, frame.progress(), frame.clipboard());
                });
    dataCommand(t.add("tools.resourceSelection", "Resource selection ..."), frame,
                [&frame](ScheduleData &d, Prompter &p) {
                    return resourceSelection(d, p, frame.progress(), frame.clipboard());
                });
    t.menu = "Tools/Replace tool";
    // Both commands share one tool, which remembers the text to find.
    const auto replaceTool = std::make_shared<ReplaceTool>();
    bindReplaceCommand(t.add("tools.replaceString", "Replace string"), frame, replaceTool, false);
    bindReplaceCommand(t.add("tools.changeCase", "Change case"), frame, replaceTool, true);
    t.menu = "Tools";
    bindBlockSchedulingCommand(t.group("tools.blocks", "Block scheduling"), frame);
    bindCyclingCommand(t.add("tools.cycling", "Cycling timetables"), frame);
    bindMemoCommand(t.add("tools.memo", "Memo panel"), frame);
    auto &selection = t.add("tools.selectionOptimise", "Selection optimisation",
                            "Optimises the selections of students and events");
    selection.run = [&frame] {
        QtClipboard clipboard;
        // Each change the optimisation proposes is shown in a dialog before it is kept, and the
        // dialog's answer is returned to it.
        selectionOptimisation(frame.session(), clipboard, [&frame](const ChangeReview &review) {
            return reviewInDialog(review, &frame);
        });
    };
    selection.enabled = [&frame] { return frame.viewsExist(); };
    auto &intake = t.add("tools.intake", "Intake scheduling",
                         "Create several overlapping schedules for each intake");
    intake.run = [&frame] {
        // The Weeks view is brought to the front before the scheduling starts.
        frame.showView(ViewTag::Weeks);
        intakeScheduling(frame.session());
    };
    intake.enabled = [&frame] { return frame.viewsExist(); };
    // Passed directly as the session command, offered only while views exist.
    sessionCommand(t.add("tools.campusCollisions", "Check for campus collisions"), frame,
                   checkCampusCollisions, true);
    auto &free = t.add("tools.freeResources", "Show free resources",
                       "Resources free in the time range selected in the Timetables view");
    free.run = [&frame] { showFreeResourcesOfSelection(frame); };
    free.enabled = [&frame] { return frame.viewsExist(); };
    t.menu = "Tools/Check for conflicts";
    auto &all = t.add("tools.conflictsAll", "From all weeks (complete)");
    // The second command differs only in letting the user pick the week to start from.
    all.run = [&frame] { checkForConflicts(frame, false); };
    all.enabled = [&frame] { return frame.viewsExist(); };
    auto &from = t.add("tools.conflictsFrom", "From the &selected week on");
    from.run = [&frame] { checkForConflicts(frame, true); };
    from.enabled = [&frame] { return frame.viewsExist(); };
}

void optionsMenu(TableBuilder &t, TFrameForm &frame)
{
    t.menu = "Options";
    // Ctrl+I.
    bindSummaryCommand(
        t.add("options.summary", "Summary info", {}, QKeySequence(Qt::CTRL | Qt::Key_I)), frame);
    bindStatisticsCommand(t.add("options.statistics", "Statistics"), frame);
    auto &health = t.add("options.health", "Health check");
    health.button = "Health check";
    bindHealthCommand(health, frame);
    bindMaximumWeeklyCommand(t.add("options.maxWeekly", "Maximum weekly periods"), frame);
    bindQualityCommand(t.add("options.quality", "Timetable quality"), frame);
    t.menu = "Options/Code selection";
    dataCommand(t.add("options.selectEvents", "Events"), frame,
                [](ScheduleData &d, Prompter &p) { return selectCodesToMark(d, p, true); });
    dataCommand(t.add("options.selectResources", "Resources"), frame,
                [](ScheduleData &d, Prompter &p) { return selectCodesToMark(d, p, false); });
    t.menu = "Options";
    t.add("options.clipboardTarget", "Default Clipboard target").run = [&frame] {
        chooseClipTarget(frame.prompter(), frame.clipTarget());
    };

    t.menu = "Options/Default show mode";
    const std::array<const char *, 3> modes = {"&1 Codes [Code]", "&2 Names [Name]",
                                               "&3 Both [Code:Name]"};
    // One checkable row per show mode; the caption is taken at mode - 1 and the id carries the
    // mode number, as in options.showMode2.
    for (int mode = ShowCode; mode <= ShowCodeAndName; ++mode) {
        auto &row = t.add(QStringLiteral("options.showMode%1").arg(mode), modes[mode - 1]);
        row.run = [&frame, mode] { frame.setShowMode(mode); };
        // Exactly the row of the current show mode is checked.
        row.checked = [&frame, mode] { return frame.viewOptions().showMode == mode; };
    }
    t.menu = "Options/Default booking type";
    dataCommand(t.add("options.bookingWeeks", "For &weeks"), frame,
                [](ScheduleData &d, Prompter &p) { return bookingChoice(d, p, true) != 0; });
    dataCommand(t.add("options.bookingTimetables", "For &timetables"), frame,
                [](ScheduleData &d, Prompter &p) { return bookingChoice(d, p, false) != 0; });

    t.menu = "Options";
    auto &options = t.group("options.dialog", "&Options ...", "Change the settings");
    options.button = "Options";
    // Offered only while views exist, unlike the Options menu items above it.
    options.run = [&frame] { showOptionsDialog(frame); };
    options.enabled = [&frame] { return frame.viewsExist(); };
}

// Edit: the one undo history of the data set, whichever view or menu made the change. Its keys
// are live in every view (the Timetables view's own move log keeps its menu items, without keys).
void editMenu(TableBuilder &t, TFrameForm &frame)
{
    t.menu = "Edit";
    // "Undo Duplicate "MA7A"", "Undo Optimise timetables (312 changes)".
    const auto named = [](const char *verb, const std::string &step) {
        return step.empty()
                   ? QString::fromLatin1(verb)
                   : QStringLiteral("%1 %2").arg(QString::fromLatin1(verb),
                                                 QString::fromStdString(step).replace('&', "&&"));
    };
    auto &undo = t.add("edit.undo", "&Undo", "Take back the last change of the data set",
                       QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo.run = [&frame] { frame.undoStep(); };
    // A change made in a view outside any command (a drag, a double click) is only found when
    // Undo looks, so Undo is offered whenever a data set is open.
    undo.enabled = [&frame] { return frame.viewsExist(); };
    undo.currentCaption = [&frame, named] {
        // The caption is recomputed each time the menu asks, so it names the step Undo would take
        // back.
        return named("&Undo", frame.session().history.undoTitle());
    };
    auto &redo = t.add("edit.redo", "&Redo", "Make the change taken back again",
                       QKeySequence(Qt::CTRL | Qt::Key_Y));
    redo.run = [&frame] { frame.redoStep(); };
    // Redo, unlike Undo, needs a step the history can redo.
    redo.enabled = [&frame] { return frame.viewsExist() && frame.session().history.canRedo(); };
    redo.currentCaption = [&frame, named] {
        return named("&Redo", frame.session().history.redoTitle());
    };
    auto &history = t.group("edit.history", "Undo &history ...",
                            "Every change since the file was opened; go back to any of them");
    history.run = [&frame] { frame.showUndoHistory(); };
    history.enabled = [&frame] { return frame.viewsExist(); };
}

void windowMenu(TableBuilder &t, TFrameForm &frame)
{
    // One enabled function, copied into each row below.
    const auto hasViews = [&frame] { return frame.viewsExist(); };
    t.menu = "Window";
    auto &cascade = t.add("window.cascade", "&Cascade", {}, QKeySequence(Qt::SHIFT | Qt::Key_F4));
    cascade.run = [&frame] { frame.mdiArea()->cascadeSubWindows(); };
    cascade.enabled = hasViews;
    auto &tile = t.add("window.tile", "&Tile", {}, QKeySequence(Qt::SHIFT | Qt::Key_F3));
    tile.run = [&frame] { frame.mdiArea()->tileSubWindows(); };
    tile.enabled = hasViews;
    auto &expand = t.add("window.expand", "&Expand", "Show or hide the command buttons",
                         QKeySequence(Qt::Key_F11));
    expand.run = [&frame] { frame.toggleButtonRows(); };
    auto &refresh = t.add("window.refresh", "&Refresh", "Recount and redraw all views");
    refresh.run = [&frame] { frame.refreshAll(); };
    refresh.enabled = hasViews;
    auto &icons = t.add("window.arrangeIcons", "&Arrange icons", "Line up the minimised views");
    icons.run = [&frame] { frame.arrangeViews(4); };
    icons.enabled = hasViews;
    auto &minimise = t.add("window.minimiseAll", "&Minimise all");
    minimise.run = [&frame] { frame.minimiseAll(); };
    minimise.enabled = hasViews;
    auto &restore = t.add("window.restoreAll", "Re&store all");
    restore.run = [&frame] { frame.restoreAll(); };
    restore.enabled = hasViews;
    auto &next = t.add("window.next", "&Next view", {}, QKeySequence(Qt::CTRL | Qt::Key_F6));
    next.run = [&frame] { frame.mdiArea()->activateNextSubWindow(); };
    next.enabled = hasViews;
    auto &previous = t.add("window.previous", "&Previous view", {},
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6));
    previous.run = [&frame] { frame.mdiArea()->activatePreviousSubWindow(); };
    previous.enabled = hasViews;

    const std::array<std::pair<ViewTag, const char *>, 4> views = {{
        {ViewTag::Resources, "Resources"},
        {ViewTag::Events, "Events"},
        {ViewTag::Weeks, "Weeks"},
        {ViewTag::Timetables, "Timetables"},
    }};
    bool first = true;
    for (const auto &[tag, name] : views) {
        // The id carries the tag's number, so it follows the order of the ViewTag enumerators.
        auto &row = t.add(QStringLiteral("view.%1").arg(static_cast<int>(tag)), name,
                          QStringLiteral("Show the %1 view").arg(name));
        // Only the first view row gets a separator, which splits the view list from the window
        // commands.
        row.separatorBefore = first;
        row.button = name;
        row.run = [&frame, tag] { frame.showView(tag); };
        row.enabled = hasViews;
        // Checked for the view in front, and for none while no views exist.
        row.checked = [&frame, tag] { return frame.viewsExist() && frame.currentView() == tag; };
        first = false;
    }
}

// The help of the view in front; the contents while no file is open.
int viewHelpTopic(TFrameForm &frame)
{
    if (!frame.viewsExist())
        return HelpTopic::Contents;
    switch (frame.currentView()) {
    case ViewTag::Resources:
        return HelpTopic::ResourcesView;
    case ViewTag::Events:
        return HelpTopic::EventsView;
    case ViewTag::Weeks:
        return HelpTopic::WeeksView;
    case ViewTag::Timetables:
        return HelpTopic::TimetablesView;
    }
    // Reached only when the current view is outside the four cases.
    return HelpTopic::Contents;
}

void helpAndColourMenus(TableBuilder &t, TFrameForm &frame)
{
    t.menu = "Help";
    auto &contents = t.add("help.contents", "&Contents", "Show the contents of the help");
    contents.run = [&frame] { showHelp(&frame, HelpTopic::Contents); };
    auto &tutorial = t.add("help.tutorial", "&Tutorial", "Make your first timetable step by step");
    tutorial.run = [&frame] { showHelp(&frame, HelpTopic::Tutorial); };
    auto &html = t.add("help.html", "&Html help", "Show the help of the view in front",
                       QKeySequence(Qt::Key_F1));
    // F1 picks the topic when pressed, following the view in front.
    html.run = [&frame] { showHelp(&frame, viewHelpTopic(frame)); };
    auto &about = t.group("help.about", "&About");
    about.run = [&frame] { frame.showAbout(); };

    // The colour commands; the "Colours" button pops up the same menu.
    t.menu = "Tools/Colours";
    auto &set = t.add("colours.set", "Set colour to this item");
    set.run = [&frame] { setColourOfCurrentCode(frame); };
    // Offered only while views exist and the current code is valid.
    set.enabled = [&frame] {
        return frame.viewsExist() && validCode(frame.data(), frame.data().currentCode);
    };
    auto &show = t.add("colours.show", "Show event and resource colours");
    show.run = [&frame] { frame.toggleColours(); };
    show.checked = [&frame] { return frame.viewOptions().showColours; };
    dataCommand(t.add("colours.clear", "Clear event and resource colours"), frame, clearColours);
    auto &change = t.add("colours.change", "Change the current colour",
                         "Give a new colour to every item with the colour of the current one");
    dataCommand(change, frame, [](ScheduleData &d, Prompter &p) {
        return changeCurrentColour(d, p, d.currentCode);
    });
    // Replaces the enabled function dataCommand set, adding the need for a valid current code.
    change.enabled = [&frame] {
        return frame.viewsExist() && validCode(frame.data(), frame.data().currentCode);
    };
    t.menu = "Tools/Colours/Set colours automatically";
    const std::array<std::tuple<const char *, const char *, int>, 4> automatic = {{
        {"colours.byCategory", "Colours based on category", ColoursByCategory},
        {"colours.random", "Random colours", RandomColours},
        {"colours.randomEvents", "Random colours to events only", RandomEventColours},
        {"colours.randomResources", "Random colours to resources only", RandomResourceColours},
    }};
    for (const auto &[id, caption, mode] : automatic) {
        dataCommand(t.add(id, caption), frame, [mode](ScheduleData &d, Prompter &p) {
            // The random numbers start from the clock, so each run gives other colours.
            const auto seed = static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch());
            return setColoursAutomatically(d, p, mode, seed);
        });
    }
    t.menu = "Tools/Colours";
    dataCommand(t.add("colours.more", "More colour selections",
                      "Give one colour to the events and resources you select"),
                frame, colourSelectedCodes);
}

// What each command not offered yet waits for, by the start of its id.
void nameWhatIsMissing(std::vector<FrameCommand> &rows)
{
    // Every command runs today; a row added before its part of the program gets an entry here
    // ({"tools.xyz", "the part it waits for"}) and the size grows with it.
    constexpr std::array<std::pair<const char *, const char *>, 0> later{};
    // Wired rows are skipped; an unwired row takes the part of the first prefix its id starts
    // with.
    for (FrameCommand &row : rows) {
        if (row.run)
            continue;
        // With no entries in the list, no row gets a reason.
        for (const auto &[prefix, part] : later) {
            if (row.id.startsWith(QLatin1String(prefix))) {
                row.later = QString::fromLatin1(part);
                break;
            }
        }
    }
}

} // namespace

void showOptionsDialog(TFrameForm &frame, OptionsPage page)
{
    // Nothing is applied unless the dialog reports true.
    if (!runOptionsDialog(frame.session(), frame.prompter(), frame.progress(), &frame, page))
        return;
    const Settings &settings = frame.session().settings;
    // The colours are applied and switched before the show mode, whose call rebuilds the views.
    frame.applyViewColours();
    frame.setShowColours(settings.preferences.useCodeColors);
    frame.setShowMode(settings.preferences.showMode); // also rebuilds the views
    frame.dataSetChanged(); // a calendar of another size moves the active week
}

void showOptimisationDialog(TFrameForm &frame)
{
    runOptimisationDialog(frame.session(), frame.prompter(), &frame);
}

std::vector<FrameCommand> frameCommands(TFrameForm &frame)
{
    // The order of these calls is the order of the rows and so of the menus; naming what unwired
    // rows wait for comes last, once every row exists.
    TableBuilder t;
    fileMenu(t, frame);
    editMenu(t, frame);
    toolsMenu(t, frame);
    optionsMenu(t, frame);
    windowMenu(t, frame);
    helpAndColourMenus(t, frame);
    nameWhatIsMissing(t.rows);
    // The rows are moved out of the builder instead of copied.
    return std::move(t.rows);
}

} // namespace quivra
