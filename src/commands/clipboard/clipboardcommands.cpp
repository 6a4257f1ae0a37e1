/*
 * Runs the copy side of the clipboard exchange and the Tools menu's paste entries. Each copy
 * function asks its questions through the Prompter and fills a CopyRequest or TimetableCopy. The
 * reports layer then builds a ClipWriter from it, and deliverCopy hands that on: the part that
 * fits goes to the clipboard, the whole text goes to the ClipTarget file when one is set, and the
 * report is shown. Code picks work through the marks in ScheduleData, so copyCodesToClipboard
 * clears every mark before its pick and again after the copy. A cancelled question returns false
 * before anything is copied. The Tools entries only choose a paste kind and pass it to
 * pasteFromClipboard.
 */
#include "commands/clipboard/clipboardcommands.h"

#include "commands/clipboard/pastecommands.h"
#include "commands/commandsupport.h"
#include "commands/textfill.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/lectures.h"
#include "engine/seats.h"
#include "files/datafile.h"
#include "reports/timetabletext.h"
#include "ui/ports.h"
#include "ui/prompter.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <span>

namespace quivra {
namespace {

// Caption of the code picks in copyCodesToClipboard.
constexpr const char *CopyCaption = "Select the codes to copy to the Clipboard";

// True only when writeFileAtomically's result holds a value; the string's chars are viewed as
// bytes through the span, not copied.
bool writeTarget(const std::string &file, const std::string &bytes)
{
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
    return writeFileAtomically(file, std::span<const std::uint8_t>(data, bytes.size())).has_value();
}

// The weeks a timetable copy covers: all of them, or those the week picker keeps.
std::optional<std::vector<int>> pickWeeks(const ScheduleData &d, Prompter &p,
                                          std::string_view message, int last,
                                          const std::vector<int> &preset)
{
    // The preset weeks start checked; each must be below WeekTableSize, since std::bitset::set
    // throws std::out_of_range otherwise.
    std::bitset<WeekTableSize> chosen;
    for (const int w : preset)
        chosen.set(static_cast<std::size_t>(w));
    // With one week or none the picker is skipped and the preset stands as the choice; a picker
    // answer of 0 is a cancel. Example: last 1 with preset {1} gives {1} without a question.
    if (last > 1 && p.pickWeek(d, 1, message, last, 1, &chosen) == 0)
        return std::nullopt;
    // Only weeks 1..last go out, in ascending order, whatever order the preset had.
    std::vector<int> weeks;
    for (int w = 1; w <= last; ++w)
        if (chosen.test(static_cast<std::size_t>(w)))
            weeks.push_back(w);
    return weeks;
}

// Weeks 1..last in order; empty when last is below 1.
std::vector<int> allWeeks(int last)
{
    std::vector<int> weeks;
    for (int w = 1; w <= last; ++w)
        weeks.push_back(w);
    return weeks;
}

} // namespace

std::size_t deliverCopy(Prompter &p, Clipboard &clipboard, ClipTarget &target,
                        const ClipWriter &text, const std::string &note)
{
    // The clipboard gets clipboardText(), the part that fits, while a file gets the whole text();
    // the two sizes can differ, and overflows() lets the report say so.
    const std::string taken = text.clipboardText();
    clipboard.setText(taken);
    std::string file;
    std::size_t fileBytes = 0;
    // A file type without a file name writes nothing, and only the clipboard is reported.
    if (target.type != ClipTargetType::Clipboard && !target.file.empty()) {
        const std::string contents = clipTargetContents(target.type, text.text());
        if (writeTarget(target.file, contents)) {
            file = target.file;
            fileBytes = contents.size();
        } else {
            // A failed write puts the target back to its defaults (clipboard type, empty name), so
            // later copies no longer try that file.
            p.warnDlg(fillIn("Clipboard target file (\"{}\") has been reset.", target.file));
            target = ClipTarget{};
        }
    }
    // file and fileBytes stay empty and 0 unless the write succeeded.
    p.infoDlg(clipInfoText(taken.size(), text.overflows(), file, fileBytes) + note);
    return taken.size();
}

bool chooseClipTarget(Prompter &p, ClipTarget &target)
{
    // The initial item is the current type plus one, because the choice counts its items from 1
    // and 0 means cancel; item - 1 is then taken as the ClipTargetType.
    const int item =
        p.choice("\r\nSelect the Clipboard target file type:", 0, static_cast<int>(target.type) + 1,
                 "Clipboard (default)$Text file (.txt)$Comma Separated Values file (.csv)$"
                 "HTML file (.htm)$HTML file (.html)$");
    if (item == 0)
        return false;
    const ClipTarget before = target;
    target.type = static_cast<ClipTargetType>(item - 1);
    // Choosing the clipboard keeps the old file name and is a change only when a file type was set
    // before.
    if (target.type == ClipTargetType::Clipboard)
        return target.type != before.type;
    const std::string ext = clipTargetExtension(target.type);
    // The suggestion starts from the current file or "clipbrd"; an extension is stripped only when
    // its dot follows the last slash. Example: "/tmp/a.csv" with ".txt" becomes folder "/tmp" and
    // name "a.txt", while "/tmp/x.d/list" keeps "list".
    std::string name = target.file.empty() ? std::string("clipbrd") : target.file;
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.resize(dot);
    FileRequest request;
    request.title = "Save Clipboard data as";
    request.description = "(*" + ext + ")";
    request.pattern = "*" + ext;
    // The extension is taken to start with its dot, which substr(1) drops for the default
    // extension.
    request.defaultExtension = ext.substr(1);
    request.folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
    request.fileName = (slash == std::string::npos ? name : name.substr(slash + 1)) + ext;
    const auto chosen = p.saveFile(request);
    // A cancelled save dialog falls back to the clipboard; that is a change only if a file type
    // was set before, and the old name is kept.
    if (!chosen) {
        target.type = ClipTargetType::Clipboard;
        return target.type != before.type;
    }
    target.file = *chosen;
    // A chosen file counts as a change even when it is the file already set.
    return true;
}

bool copyCodesToClipboard(ScheduleData &d, Prompter &p, Clipboard &clipboard, ClipTarget &target,
                          int kind, bool events, WeekPeriods periods)
{
    CopyRequest r;
    r.kind = kind;
    r.events = events;
    r.periods = periods;
    // CopyAllCodes copies every code without a pick; every other kind starts from cleared marks,
    // so only this pick's codes are marked.
    if (kind != CopyAllCodes) {
        clearMarks(d, 1, d.codeCount, AllMarks);
        const auto main = pickOfKind(d, p, CopyCaption, events);
        if (!main)
            return false;
        r.main = *main;
        const bool timetables = kind == CopyResourceTimetables || kind == CopyEventTimetables;
        // These kinds pair the picked codes with codes of the other kind, asked for in a second
        // pick.
        const bool second = kind == CopyLinks || kind == CopyAddableResources ||
                            kind == CopyAddableEvents || kind == CopyLinkedPeriods ||
                            kind == CopyLinkedPeriodsInWeeks || kind == CopySelectionMatrix;
        if (second) {
            const auto other = pickOfKind(d, p, CopyCaption, !events);
            if (!other)
                return false;
            r.other = *other;
            // More than 254 codes only draws a warning; the copy still goes ahead with all of
            // them.
            if (kind == CopySelectionMatrix && r.other.size() > 254)
                p.warnDlg("This selection is recommended to limit to at most 254 codes (=255 "
                          "columns) due to the limitations of other applications.");
        }
        // Timetable copies ask for weeks with all of 1..clipLastWeek preselected; with a single
        // week the question is skipped.
        if (timetables) {
            const int last = clipLastWeek(d);
            const auto weeks = pickWeeks(d, p, "\r\nSelect the weeks(s) you want to include:", last,
                                         allWeeks(last));
            if (!weeks)
                return false;
            r.weeks = *weeks;
        }
    }
    if (kind == CopyCodesAndLinks) {
        const int item = p.choice("Display codes, names or both?", 0, 1, "Codes$Names$Both");
        if (item == 0)
            return false;
        // Choice 1 is codes, 2 is names and 3 is both fields.
        r.fields = item == 1 ? ClipCode : item == 2 ? ClipName : ClipCode | ClipName;
    }
    if (kind == CopyPeriods) {
        // Only the Resources view asks about the by-category layout; the Events view goes straight
        // to the counts question.
        if (!events) {
            const int item =
                p.choice("Display PLANNED,ALLOCATED,SCHEDULED and LINKS or ALLOCATED by category?",
                         0, 1, "PLANNED,ALLOCATED,SCHEDULED and LINKS$ALLOCATED by category");
            if (item == 0)
                return false;
            if (item == 2) {
                r.byCategory = true;
                r.sortingCategory =
                    p.categoryChoice(d, "Select the sorting category", 0, d.subjectsCategory);
                if (r.sortingCategory == 0)
                    return false;
            }
        }
        // The category counts question is not asked for the by-category layout.
        if (!r.byCategory)
            r.categoryCounts =
                p.yesNoDlg(events ? "Include also the numbers of resources by their categories?"
                                  : "Include also the numbers of linked events by their "
                                    "categories?");
    }
    const ClipWriter text = copyCodes(d, r);
    // Marks are cleared again so the copy leaves no marks behind.
    clearMarks(d, 1, d.codeCount, AllMarks);
    deliverCopy(p, clipboard, target, text);
    return true;
}

bool copyWeeksGrid(ScheduleData &d, Prompter &p, Clipboard &clipboard, ClipTarget &target)
{
    return copyCodesToClipboard(d, p, clipboard, target, CopyPeriodsInWeeks, true,
                                WeekPeriods::Allocated);
}

bool copyTimetablesToClipboard(ScheduleData &d, Prompter &p, Clipboard &clipboard,
                               ClipTarget &target, int item, const TimetableViewState &view,
                               Progress *progress)
{
    TimetableCopy r;
    r.item = item;
    r.code = view.code;
    // The view's week is clamped into 1..usedWeeks, with at least 1; example: week 7 with 5 used
    // weeks copies week 5.
    r.week = std::clamp(view.week, 1, std::max(1, usedWeeks(d)));
    r.showMode = view.showMode;
    r.manualRooms = view.manualRooms;
    // This is the category of the current timetable when it is a resource, else 1; it serves as
    // the default of the category questions below.
    const int currentCategory =
        validCode(d, view.code) && !d.codes[view.code].isEvent() ? categoryOf(d, view.code) : 1;
    // Items 1 to 4, 7 and 9 ask for table or line form; choice 2 is line form.
    const bool layout = item <= 4 || item == 7 || item == 9;
    if (layout) {
        const int form = p.choice("Select the layout", 0, 1, "Table form$Line form");
        if (form == 0)
            return false;
        r.lineForm = form == 2;
    }
    std::string note;
    switch (item) {
    case 2: {
        // The event in the cell under the cursor, or the current timetable's own event.
        auto t = std::make_unique<WeekTimetable>();
        // The cell is read only when there is a cursor cell (day and bell above 0); an empty or
        // booking cell, or one naming no event, leaves the current code.
        if (validCode(d, view.code) && view.day > 0 && view.bell > 0) {
            weekTimetableOf(d, view.code, r.week, *t);
            const CellWord cell = t->cell(view.day, view.bell);
            const CodeId c = cellCode(d, cell);
            if (cell != 0 && !isBookingCell(cell) && validCode(d, c) && d.codes[c].isEvent())
                r.code = c;
        }
        // Item 2 is refused when neither the cell nor the current timetable is an event.
        if (!validCode(d, r.code) || !d.codes[r.code].isEvent())
            return false;
        break;
    }
    case 3:
    case 7: {
        if (item == 3) {
            const int content = p.choice("\r\nSelect the timetable cell content?", 0, 1,
                                         "Event$Resource$Event plus resource$Two resources");
            if (content == 0)
                return false;
            r.content = static_cast<CellContent>(content - 1);
            // Content 2 (resource) and 3 (event plus resource) need one resource category; content
            // 4 needs two.
            if (content == 2 || content == 3) {
                r.contentCategory = p.categoryChoice(d, "\r\nCell content in timetables", 0,
                                                     currentCategory, {false, true, false});
                if (r.contentCategory == 0)
                    return false;
            } else if (content == 4) {
                r.contentCategory =
                    p.categoryChoice(d, "\r\n1st of the two resources\r\n(cell content: [1st/2nd])",
                                     0, currentCategory, {false, true, false});
                if (r.contentCategory == 0)
                    return false;
                r.contentCategory2 =
                    p.categoryChoice(d, "\r\n2nd of the two resources\r\n(cell content: [1st/2nd])",
                                     0, currentCategory, {false, true, false});
                if (r.contentCategory2 == 0)
                    return false;
            }
        }
        int initial = currentCategory;
        // The timetables' category defaults to the current one, moved on to the next one (the last
        // wrapping to 1) when it equals the cell content category.
        if (initial == r.contentCategory)
            initial = initial % MaxCategories + 1;
        r.category = p.categoryChoice(d, "\r\nSelect the timetables to copy to the Clipboard", 0,
                                      initial, {false, true, false});
        if (r.category == 0)
            return false;
        break;
    }
    case 5: {
        const auto events = pickOfKind(d, p, "Select the events to copy", true);
        // Marks are cleared before the cancel check, so a cancelled pick leaves none either.
        clearMarks(d, 1, d.codeCount, AllMarks);
        if (!events)
            return false;
        r.codes = *events;
        break;
    }
    case 6:
        r.category = p.categoryChoice(d, "Select the category of resources to copy", 0,
                                      currentCategory, {false, true, false});
        if (r.category == 0)
            return false;
        break;
    case 8: {
        const int kind = p.choice("Create the timetables for", 0, 1, "Resources$Events");
        if (kind == 0)
            return false;
        r.events = kind == 2;
        r.category = p.categoryChoice(d,
                                      r.events ? "Select the events you want to include:"
                                               : "Select the resources you want to include:",
                                      0, 1, {r.events, true, true});
        if (r.category == 0)
            return false;
        const int last = clipLastWeek(d);
        // With several weeks only the weeks with lectures are preselected; with one week the
        // view's clamped week is taken.
        if (last > 1) {
            std::vector<int> preset;
            for (int w = 1; w <= last; ++w)
                if (weekHasLectures(d, w))
                    preset.push_back(w);
            const auto weeks =
                pickWeeks(d, p, "Select the week(s) you want to include:", last, preset);
            if (!weeks)
                return false;
            r.weeks = *weeks;
        } else {
            r.weeks = {r.week};
        }
        break;
    }
    case 9: {
        bool capacities = false;
        // The capacities question appears only when some resource name holds a '#';
        // resourceList[0] is the count of listed resources.
        for (int i = 1; i <= d.resourceList[0] && !capacities; ++i)
            capacities = d.codes[d.resourceList[static_cast<std::size_t>(i)]].name.view().find(
                             '#') != std::string_view::npos;
        if (capacities) {
            const int how = p.choice("Calculate", 0, 1, "Cell items$Capacities (#)");
            if (how == 0)
                return false;
            r.capacities = how == 2;
        }
        // Cell items (no '#' names, or choice 1) need a pick of timetables; capacities use none.
        if (!r.capacities) {
            const auto chosen = pickOfKind(d, p, "Select the timetables to include", false);
            clearMarks(d, 1, d.codeCount, AllMarks);
            if (!chosen)
                return false;
            r.codes = *chosen;
        }
        break;
    }
    case 10: {
        if (!weeksDated(d)) {
            p.infoDlg("The calendar timetable needs dated weeks: give the first week a date in "
                      "the calendar options first.");
            return false;
        }
        r.category = p.categoryChoice(d, "Select the resource category to copy", 0, currentCategory,
                                      {false, true, false});
        if (r.category == 0)
            return false;
        // At least one week is offered even when clipLastWeek gives 0, and the last week cannot
        // come before the first.
        const int last = std::max(1, clipLastWeek(d));
        r.firstWeek = p.pickWeek(d, 1, "Select the first week...", last, 1);
        if (r.firstWeek == 0)
            return false;
        r.lastWeek = p.pickWeek(d, r.firstWeek, "Select the last week...", last, r.firstWeek);
        if (r.lastWeek == 0)
            return false;
        // The item number is the character count, 1..15.
        r.characters = p.choice("How many characters of codes are shown?", 0, 15,
                                "1$2$3$4$5$6$7$8$9$10$11$12$13$14$15");
        if (r.characters == 0)
            return false;
        break;
    }
    default:
        break;
    }
    // The status is set only when a Progress was given, and it is cleared by an empty text once
    // the copy is built.
    const bool gathering = item == 5 || item == 6 || item >= 8;
    if (progress && gathering)
        progress->status("Copying data to the Clipboard ...");
    bool truncated = false;
    const ClipWriter text = copyTimetables(d, r, &truncated);
    if (progress && gathering)
        progress->status({});
    // copyTimetables sets truncated when the calendar was cut, and the note goes out with the
    // report.
    if (truncated)
        note = "\r\n\r\nThe calendar was cut after 255 days.";
    deliverCopy(p, clipboard, target, text, note);
    return true;
}

bool codeConversion(ScheduleData &d, Prompter &p, Progress &progress, Clipboard &clipboard,
                    ClipTarget &target)
{
    switch (p.choice("Code conversion", 0, 1,
                     "Copy current codes to the Clipboard$Paste new codes from the Clipboard$"
                     "Delete codes from the Clipboard")) {
    case 1:
        // Copying changes no data, so this item always returns false.
        copyCodesToClipboard(d, p, clipboard, target, CopyAllCodes, true);
        return false;
    case 2:
        return pasteFromClipboard(d, p, progress, clipboard, PasteCodeConversion, true, 0);
    case 3:
        return pasteFromClipboard(d, p, progress, clipboard, PasteDeleteCodes, true, 0);
    default:
        return false;
    }
}

bool resourceMapping(ScheduleData &d, Prompter &p, Progress &progress, Clipboard &clipboard)
{
    const int item = p.choice("Resource mapping", 0, 1,
                              "Paste one to many from the Clipboard$"
                              "Paste many to one from the Clipboard");
    if (item == 0)
        return false;
    // Paste::run reads these kinds as resource rows whatever the events argument says.
    return pasteFromClipboard(d, p, progress, clipboard,
                              item == 1 ? PasteOneToMany : PasteManyToOne, false, 0);
}

bool resourceSelection(ScheduleData &d, Prompter &p, Progress &progress, Clipboard &clipboard)
{
    const int item =
        p.choice("Resource selection", 0, 1, "Add to event resources$Remove from event resources");
    if (item == 0)
        return false;
    return pasteFromClipboard(d, p, progress, clipboard,
                              item == 1 ? PasteAddSelection : PasteRemoveSelection, false, 0);
}

} // namespace quivra
