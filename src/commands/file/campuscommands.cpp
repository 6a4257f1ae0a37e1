/*
 * Runs the campus commands on a Session: adding a text exchange file to the open data, writing one
 * of three CSV exports, choosing which categories play the rooms, lecturers, invigilators,
 * students and exams roles, and listing days on which a resource is scheduled at two campuses.
 * Each command reads its default roles through campusRoles, then asks the Prompter for choices and
 * files one after another, and most stop when a prompt is cancelled or gives a value out of range.
 * The work on the data is done by addTextFile, campusExport, campusSummary and campusCollisions.
 * The functions here collect input, write or show the result, and report problems in dialogs. The
 * rooms role is stored in the data set, and the other roles are stored in the session's
 * preferences.
 */
#include "commands/file/campuscommands.h"

#include "commands/commandsupport.h"
#include "commands/file/filecommands.h"
#include "commands/file/textcommands.h"
#include "commands/textfill.h"
#include "engine/calendar.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/textutil.h"
#include "files/datafile.h"
#include "files/textexchange.h"

#include <bitset>
#include <filesystem>
#include <span>

namespace quivra {

namespace {

namespace fs = std::filesystem;

// Extension, without the dot, of the files offered for adding; the title, the filter pattern and
// the default extension are all built from it so they always agree.
constexpr const char *TextExtension = "qvx";

// Returns the text after the first colon of list item k, or the whole item when it has no colon;
// an item "G:Groups" gives "Groups".
std::string categoryTitle(std::string_view list, int k)
{
    const std::string item = listItem(list, k);
    const std::size_t colon = item.find(':');
    return colon == std::string::npos ? item : item.substr(colon + 1);
}

// Date format for report lines: the date2 preference when it is set, else "ddddd".
std::string dateFormat(const Session &s)
{
    return s.settings.preferences.date2.empty() ? std::string("ddddd")
                                                : s.settings.preferences.date2;
}

} // namespace

// Rooms come straight from the data set; a people role stored as zero or less falls back to a
// fixed category (2 for lecturers and invigilators, 5 for students), and an exam category outside
// 0..MaxCategories becomes 0.
CampusRoles campusRoles(const Session &s)
{
    const Settings::Preferences &p = s.settings.preferences;
    CampusRoles roles;
    roles.rooms = s.data.roomsCategory;
    roles.lecturers = p.teacherCategory > 0 ? p.teacherCategory : 2;
    roles.invigilators = p.invigilatorCategory > 0 ? p.invigilatorCategory : 2;
    roles.students = p.studentsCategory > 0 ? p.studentsCategory : 5;
    roles.exams = p.examCategory >= 0 && p.examCategory <= MaxCategories ? p.examCategory : 0;
    return roles;
}

// Returns true only when a file was chosen, accepted by checkInUse and read; every other path
// returns false before the folder or the views are touched.
bool campusAddTextFile(Session &s)
{
    FileRequest request;
    request.title = std::string("Select the .") + TextExtension + " file to add data from";
    request.description = "Quivra text file";
    request.pattern = std::string("*.") + TextExtension;
    request.defaultExtension = TextExtension;
    request.folder = s.settings.directory.defaultTextDir;
    const auto path = s.prompter.openFile(request);
    if (!path || !checkInUse(s, *path))
        return false;
    s.progress.status("Converting data from " + *path + " ...");
    auto added = addTextFile(s.data, *path, 1, AddSweep::Sweep);
    // The status line is cleared before the result is checked, so it is gone whether the add
    // worked or failed.
    s.progress.status("");
    if (!added) {
        showError(s, "The file " + inQuotes(*path) + " cannot be read: " + added.error().detail +
                         "." + LineBreak + "Your data are unchanged.");
        return false;
    }
    // With no current file name, the merged data is put into the untitled state.
    if (s.currentFile().empty())
        s.becomeUntitled();
    // Remembering the folder makes the next add start where this file was.
    s.settings.directory.defaultTextDir = fs::path(*path).parent_path().string();
    refreshViews(s);
    s.prompter.infoDlg("The file " + inQuotes(*path) + " was added." + LineBreak + LineBreak +
                       importReportText(*added) + LineBreak + sweepStatusText(added->conflicts));
    return true;
}

// kind 1..3 picks the export; 0 asks for it first. Returns false on a choice outside 1..3, a
// cancelled or refused path, the open data file as target, a cancelled week pick, or a failed
// write.
bool campusExportFile(Session &s, int kind)
{
    ScheduleData &d = s.data;
    Prompter &p = s.prompter;
    if (kind == 0) {
        std::string list;
        // The choice list is the three export names, each followed by "$".
        for (int k = 1; k <= 3; ++k)
            list += campusExportName(static_cast<CampusExportKind>(k)) + "$";
        kind = p.choice("Select the export:", 0, 1, list);
    }
    if (kind < 1 || kind > 3)
        return false;
    FileRequest request;
    request.title = "Select the target folder and file name for the (.csv) file";
    request.description = "Comma Separated Values";
    request.pattern = "*.csv";
    request.defaultExtension = "csv";
    // The conversion folder is preferred, with the default folder when it is empty; the offered
    // name is the open file's name with a .csv extension.
    request.folder = s.settings.directory.convertDir.empty() ? s.settings.directory.defaultDir
                                                             : s.settings.directory.convertDir;
    if (!s.currentFile().empty())
        request.fileName = fs::path(s.currentFile()).filename().replace_extension("csv").string();
    const auto path = p.saveFile(request);
    if (!path || !checkInUse(s, *path))
        return false;
    // A lexical path comparison: the export is refused when its path matches the open data file.
    if (!s.currentFile().empty() && fs::path(*path) == fs::path(s.currentFile())) {
        p.warnDlg("The export cannot be written over the data file that is open.");
        return false;
    }

    // Weeks 1..lastWeek start selected and bit 0 stays clear; with an extent of 0 or 1 weeks only
    // week 1 is set and no week prompt appears.
    std::bitset<WeekTableSize> weeks;
    const int lastWeek = std::max<int>(d.scheduleExtent.endWeek, 1);
    for (int w = 1; w <= lastWeek; ++w)
        weeks.set(static_cast<std::size_t>(w));
    if (lastWeek > 1 &&
        p.pickWeek(d, 1, "Select the weeks(s) you want to include:", lastWeek, 1, &weeks) == 0)
        return false;

    const CampusExport out =
        campusExport(d, static_cast<CampusExportKind>(kind), campusRoles(s), weeks, dateFormat(s));
    // The export text is passed as a span of bytes over the string's own buffer, with no copy.
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(out.text.data());
    if (auto written = writeFileAtomically(*path, std::span(bytes, out.text.size())); !written) {
        showError(s, "The file " + inQuotes(*path) +
                         " cannot be written: " + written.error().detail + ".");
        return false;
    }
    std::string text = fillIn("Quivra file \"{}\" was converted to \"{}\" ({} lines).",
                              s.currentFile(), *path, out.lines);
    // The note appears only when at least one field had its ";" or line breaks replaced.
    if (out.fieldsCleaned > 0)
        text +=
            std::string(LineBreak) + LineBreak +
            fillIn("{} fields held a \";\" or a line break, written as \"_\".", out.fieldsCleaned);
    p.infoDlg(text);
    return true;
}

// Returns whether the rooms category changed; the three people roles and the exam role go straight
// into the preferences and never affect the return value or the view refresh.
bool defineCampusCategories(Session &s)
{
    ScheduleData &d = s.data;
    Prompter &p = s.prompter;
    Settings::Preferences &prefs = s.settings.preferences;
    const CampusRoles roles = campusRoles(s);
    const int rooms = p.categoryChoice(d, "Select the resources representing \"Rooms\":", 0,
                                       roles.rooms, {false, true, false});
    // A rooms choice outside 1..MaxCategories stops before anything is changed.
    if (rooms < 1 || rooms > MaxCategories)
        return false;
    bool changed = setRoomsCategory(d, rooms);
    // Each prompt is paired with the preference it fills, so one loop asks the three people roles
    // in order.
    const std::pair<const char *, int *> people[] = {
        {"Select the resources representing \"Lecturers\":", &prefs.teacherCategory},
        {"Select the resources representing \"Invigilators\":", &prefs.invigilatorCategory},
        {"Select the resources representing \"Students\":", &prefs.studentsCategory},
    };
    const int presets[] = {roles.lecturers, roles.invigilators, roles.students};
    for (std::size_t i = 0; i < std::size(people); ++i) {
        const int k = p.categoryChoice(d, people[i].first, 0, presets[i], {false, true, false});
        // Stopping here keeps the roles the loop already stored and skips the exam question.
        if (k < 1 || k > MaxCategories)
            return changed;
        *people[i].second = k;
    }
    const int exams = p.categoryChoice(d, "Select the events representing \"Exams\":", 0,
                                       roles.exams, {true, false, true});
    // A choice below 1 leaves the exam preference as it was; a choice of 8 or more is stored as 0.
    if (exams >= 1)
        prefs.examCategory = exams >= 8 ? 0 : exams;
    if (changed)
        refreshViews(s);
    return changed;
}

void checkCampusCollisions(Session &s)
{
    ScheduleData &d = s.data;
    Prompter &p = s.prompter;
    const CampusSummary summary = campusSummary(d, d.roomsCategory);
    // No room carries a campus, so the command explains how to name campuses and ends.
    if (summary.roomsWithCampus == 0) {
        p.infoDlg("You have not defined any campuses yet. To enable this feature, add campus "
                  "names" +
                  std::string(LineBreak) +
                  "starting with the character \"@\" to room names indicating where they "
                  "reside," +
                  LineBreak +
                  "such as \"Laboratory @Research_Campus\" or \"Auditorium 2 (@MainBuilding)\"." +
                  LineBreak + LineBreak +
                  "Campus names are case-sensitive and they cannot contain spaces.");
        return;
    }
    std::string lines;
    int scheduled = 0;
    // The scheduled periods of all campuses are summed; a total of zero adds a hint to the report
    // and ends the command after it is shown.
    for (const CampusFigures &c : summary.campuses) {
        lines += fillIn("{} - ({} out of {} periods scheduled, used by {} events)", c.name,
                        c.scheduled, c.allocated, c.links) +
                 LineBreak;
        scheduled += c.scheduled;
    }
    if (scheduled == 0)
        lines += std::string(LineBreak) + LineBreak +
                 "You can check for campus collisions after events have been scheduled.";
    p.infoDlg(fillIn("The following {} campuses have been defined for {} (out of {}) rooms:{}{}",
                     int(summary.campuses.size()), summary.roomsWithCampus, summary.rooms,
                     std::string(LineBreak) + LineBreak, lines));
    if (scheduled == 0)
        return;

    const int category = p.categoryChoice(
        d,
        std::string(LineBreak) + "Select the resource categories to check for campus collisions" +
            LineBreak +
            "(where events of the same resource have been scheduled at different campuses on "
            "the same day).",
        CampusCheckHelp, 1);
    if (category < 1 || category > MaxCategories)
        return;
    std::vector<CodeId> resources;
    // Entry 0 of resourceList holds the count and the entries start at index 1; only resources of
    // the chosen category are kept.
    for (int i = 1; i <= d.resourceList[0]; ++i)
        if (categoryOf(d, d.resourceList[i]) == category)
            resources.push_back(d.resourceList[i]);
    if (resources.empty()) {
        p.infoDlg("No valid resources selected.");
        return;
    }
    const int lastWeek = std::max<int>(d.scheduleExtent.endWeek, 1);
    int first = 1, last = lastWeek;
    // With two or more weeks the user picks a range; a cancelled first week ends the check, while
    // a last-week result of 0 falls back to the final week.
    if (lastWeek >= 2) {
        first =
            p.pickWeek(d, 1, fillIn("Select the first week from {} weeks", lastWeek), lastWeek, 1);
        if (first == 0)
            return;
        last = p.pickWeek(d, lastWeek, fillIn("Select the last week from {} weeks", lastWeek),
                          lastWeek, first);
        if (last == 0)
            last = lastWeek;
    }
    s.progress.status("Checking for campus collisions ...");
    const CampusCheck check = campusCollisions(d, resources, d.roomsCategory, first, last);
    s.progress.status("");
    if (check.collisions.empty()) {
        p.infoDlg("No campus collisions found.");
        return;
    }
    std::vector<std::string> list;
    int n = 0;
    for (const CampusCollision &c : check.collisions)
        list.push_back(campusCollisionLine(d, ++n, c, dateFormat(s)));
    // When truncated is set, a closing line says that only the first MaxCampusCollisions are
    // listed.
    if (check.truncated)
        list.push_back(fillIn("(only the first {} collisions are listed)", MaxCampusCollisions));
    // n equals the number of collisions listed; the truncation note is not counted.
    p.selectLine(fillIn("Campus collisions ({})", n),
                 fillIn("Campus collisions of selected {} resources ({})", int(resources.size()),
                        categoryTitle(d.resourceCategories.view(), category)),
                 list, 1, CampusCheckHelp, true);
}

} // namespace quivra
