// The command tables of the Resources and the Events view: their rows in menu order, given their
// handlers by the code lists' binders (editing, tools, clipboard, collections, event dialogs).

#include "engine/codetable.h"
#include "views/codelists/clipboardrows.h"
#include "views/codelists/codelistediting.h"
#include "views/codelists/codelistform.h"
#include "views/codelists/codelisttoolcommands.h"
#include "views/codelists/collectionrows.h"
#include "views/codelists/eventdialogrows.h"

#include <array>

namespace quivra {
namespace {

using Keys = ViewTableBuilder::Keys;

// The current code of a list, as a caption shows it: in quotes, an "&" doubled so it is not
// read as an accelerator; empty when there is none.
QString quotedCurrentCode(const ViewForm &view)
{
    // The cast takes the view to be a code list form. A selected code of 0 means no current row
    // and gives the empty string. Otherwise the code's text is trimmed, each ampersand is doubled
    // and the result is quoted, so R&D becomes "R&&D" and a menu shows it as "R&D".
    const auto &list = static_cast<const CodeListForm &>(view);
    const CodeId c = list.selectedCode();
    if (c == 0)
        return {};
    QString code = QString::fromStdString(codeText(list.data(), c)).trimmed();
    code.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QLatin1Char('"') + code + QLatin1Char('"');
}

// The row's caption names the current code: `pattern` with %1 for it ("&Edit %1"); `plain`
// while there is none.
ViewCommand &nameCurrentCode(ViewCommand &row, const QString &pattern)
{
    // The plain caption is captured when this runs, so it must follow the add or group call that
    // set it. The lambda builds the caption for whichever view asks. With code R1 selected, "&Edit
    // %1" becomes &Edit "R1"; with none, the row keeps "&Edit resource".
    row.captionNow = [pattern, plain = row.caption](const ViewForm &view) {
        const QString code = quotedCurrentCode(view);
        return code.isEmpty() ? plain : pattern.arg(code);
    };
    // Returning the row lets this call wrap an add or group call and be handed on, as the Bulk
    // schedule row is handed to bindEventDialogRow.
    return row;
}

// ----- what the Resources and the Events view share --------------------------------------------

// The find, order and display commands both code lists have; `noun` is "resource" or "event".
void codeListFinding(ViewTableBuilder &t, bool events)
{
    // The noun fills the captions and descriptions, so "Find %1 ..." reads "Find event ..." in the
    // Events view.
    const QString noun = events ? QStringLiteral("event") : QStringLiteral("resource");
    t.menu = "Edit";
    t.group("moveUp", QStringLiteral("Move %1 up").arg(noun));
    t.add("moveDown", QStringLiteral("Move %1 down").arg(noun));
    t.group("find", QStringLiteral("Find %1 ...").arg(noun),
            QStringLiteral("Search for a %1 by part of its code or name").arg(noun),
            {key(Qt::CTRL | Qt::Key_F3), key(Qt::CTRL | Qt::Key_F)});
    t.add("searchAgain", "Search again", "Repeat the last search from the next row",
          {key(Qt::Key_F3)});
    // The submenu names the other kind of code: the Events view finds by resources, and the
    // Resources view finds by events. The menu goes back to Edit afterwards so Best matches lands
    // there.
    t.menu = events ? "Edit/Find by resources ..." : "Edit/Find by events ...";
    t.add("findLinked", events ? "In event resources" : "Linked with resources");
    t.add("findNotLinked", events ? "NOT in event resources" : "NOT linked with resources");
    t.menu = "Edit";
    // Ctrl+B means Best matches in both views, so the Events view gives Bulk schedule
    // Ctrl+Shift+B.
    t.add("bestMatches", "Best matches",
          QStringLiteral("The %1s most alike the current one").arg(noun),
          {key(Qt::CTRL | Qt::Key_B)});
}

void codeListDisplay(ViewTableBuilder &t, bool events)
{
    // Every row here goes to the View menu, and the menu is left there, so callers must set it
    // again before adding Edit rows.
    t.menu = "View";
    // The caption names what the side list shows: events for a resource, resources for an event.
    t.add("links", events ? "Show resources" : "Show event links",
          events ? "Show the resources of the current event (or double-click a row)"
                 : "Show the events of the current resource (or double-click a row)");
    t.add("snapshot", "Show snapshot timetable");
    t.group("weekly", "Weekly periods view", "One column per week", {key(Qt::CTRL | Qt::Key_W)});
    t.add("multiplied", "Multiplied periods");
    t.add("cumulative", "Cumulative periods");
    t.add("scheduledPeriods", "Scheduled periods");
    t.group("font", "Select font");
    t.add("tooltips", "Show tooltips");
}

// "Copy to the Clipboard ..." with the items of each list, and the period kind they count.
void codeListClipboard(ViewTableBuilder &t, bool events)
{
    t.menu = "Edit/Copy to the Clipboard ...";
    // Both arrays have the same type and length, so the reference below can name either. Each
    // caption starts with the number the item has in the submenu.
    const std::array<const char *, 10> resourceItems = {
        "1 Codes and links",
        "2 Codes, names and categories",
        "3 Codes and periods",
        "4 Codes and event links",
        "5 Codes and periods in weeks",
        "6 Codes and addable events",
        "7 Codes, names and periods of events",
        "8 Codes, names and periods of events in weeks",
        "9 Timetables",
        "10 Selection matrix",
    };
    const std::array<const char *, 10> eventItems = {
        "1 Codes and links",
        "2 Codes, names, categories and PLANNED periods",
        "3 Codes and periods",
        "4 Codes and event resources",
        "5 Codes and periods in weeks",
        "6 Codes and addable resources",
        "7 Codes, names and periods of resources",
        "8 Codes, names and periods of resources in weeks",
        "9 Timetables",
        "10 Selection matrix",
    };
    const auto &items = events ? eventItems : resourceItems;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Ids run in step with the caption numbers: item index 0 is copy1 and index 9 is copy10.
        const QString id = QStringLiteral("copy%1").arg(i + 1);
        // The Events view's "9 Timetables" is a submenu of its own formats.
        if (events && i == 8) {
            // The submenu takes the ninth item's place, so the Events view has no copy9 row. The
            // menu is set back before the next item so that copy10 joins the main copy submenu.
            t.menu = "Edit/Copy to the Clipboard .../9 Timetables";
            t.add("copyTimetables1", "1 Code + Week + Day + First slot + Last slot");
            t.add("copyTimetables2", "2 Code + Date + First slot + Last slot");
            t.add("copyTimetables3", "3 Code + Name + Start + End + Room(s)");
            t.add("copyTimetables4", "4 Code + Week + Day + Slot");
            t.add("copyTimetables5", "5 Extended format");
            t.menu = "Edit/Copy to the Clipboard ...";
            continue;
        }
        // In either view only the second item, "2 Codes, names ...", carries Ctrl+C.
        t.add(id, QString::fromLatin1(items[i]), {},
              i == 1 ? Keys{key(Qt::CTRL | Qt::Key_C)} : Keys{});
    }
    // Only the Resources view gets an eleventh item, after the ten numbered ones.
    if (!events)
        t.add("copyBookings", "11 Bookings", "The bookings of all resources");
    // The three count rows stay in the copy submenu, because the menu is not reset after the loop
    // or the bookings row.
    t.group("countAllocated", "Allocated periods", "What the copies count");
    t.add("countScheduled", "Scheduled periods", "What the copies count");
    t.add("countUnscheduled", "Unscheduled periods", "What the copies count");
}

std::vector<ViewCommand> resourcesTable()
{
    // The "resources." prefix keeps this table's ids apart from the Events table's ids. The
    // binders at the end look rows up by these full ids, such as "resources.edit".
    ViewTableBuilder t{ViewTag::Resources, "resources.", {}, {}};
    t.menu = "Edit";
    t.add("new", "&New resource", "Create a new resource",
          {key(Qt::Key_Insert), key(Qt::Key_Plus)});
    nameCurrentCode(t.add("edit", "&Edit resource", "Edit the current resource (or start typing)",
                          {key(Qt::Key_Return), key(Qt::Key_Enter), key(Qt::Key_F2)}),
                    "&Edit %1");
    nameCurrentCode(t.add("delete", "De&lete resource", "Remove the current resource",
                          {key(Qt::Key_Delete), key(Qt::Key_Minus)}),
                    "De&lete %1");
    nameCurrentCode(t.add("duplicate", "&Duplicate", "Create a copy of the current resource"),
                    "&Duplicate %1");
    t.group("recode", "Recode", "Give the current resource a new code");
    t.add("rename", "Rename", "Give the current resource a new name");
    t.add("recategorize", "Recategorize", "Change the category of the current resource");
    nameCurrentCode(t.add("colour", "Set colour", "Set the colour of the current resource"),
                    "Set colour to %1");
    // The shared find rows leave the menu at Edit, so Replace events follows them there.
    codeListFinding(t, false);
    t.add("replaceEvents", "Replace events", "Search for events a resource could move to");
    t.group("info", "Resource info", "Show the details of the current resource",
            {key(Qt::CTRL | Qt::Key_H)});
    t.add("rules", "R&ules of the current resource", "The rules stated on the current resource");
    codeListClipboard(t, false);
    // The clipboard rows end inside their submenu, so Edit is set again for Paste.
    t.menu = "Edit";
    t.add("paste", "Paste from the Clipboard", "Codes, names, categories and PLANNED periods",
          {key(Qt::CTRL | Qt::Key_V)});
    codeListDisplay(t, false);
    t.menu = "Edit";
    // This row gets its handler on the spot, while most other rows get theirs from the binders at
    // the end.
    bindCollectionsRow(t.add("collections", "Edit event links",
                             "Attach the current resource to events or detach it"),
                       true);
    // The pop-up menu of the list of the current resource's events.
    t.menu = ContextMenu + "/Event links";
    t.add("eventInfo", "Event info", "Show the details of the event chosen in the links");
    t.add("changeResource", "Add, replace or remove a resource",
          "Change this resource in the event chosen in the links (or double-click the event)",
          {key(Qt::Key_F5)});
    // The binders run only after every row exists, because they find rows by id; a row added after
    // them would get no handler from them.
    bindCodeListEditing(t.rows, CodeKind::Resource);
    bindCodeListTools(t.rows, false);
    bindClipboardRows(t.rows, false);
    // Moving out hands the rows to the caller without copying the vector.
    return std::move(t.rows);
}

std::vector<ViewCommand> eventsTable()
{
    // This table is built like the Resources table, with the "events." prefix and more rows for
    // scheduling the current event.
    ViewTableBuilder t{ViewTag::Events, "events.", {}, {}};
    t.menu = "Edit";
    t.add("new", "&New event", "Create a new event", {key(Qt::Key_Insert), key(Qt::Key_Plus)});
    nameCurrentCode(t.add("edit", "&Edit event", "Edit the current event (or start typing)",
                          {key(Qt::Key_Return), key(Qt::Key_Enter), key(Qt::Key_F2)}),
                    "&Edit %1");
    nameCurrentCode(t.add("delete", "De&lete event", "Remove the current event",
                          {key(Qt::Key_Delete), key(Qt::Key_Minus)}),
                    "De&lete %1");
    nameCurrentCode(t.add("duplicate", "&Duplicate", "Create a copy of the current event"),
                    "&Duplicate %1");
    nameCurrentCode(
        t.add("duplicateMany", "Duplicate many",
              "Copies of the current event, each with another resource in place of one"),
        "Duplicate %1 many times");
    nameCurrentCode(
        t.add("copySchedule", "Copy schedule", "Copy the schedule of another event to this one"),
        "Copy schedule to %1");
    // Ctrl+Delete and Shift+Delete clear in two ways. As their descriptions say, the first also
    // removes the weekly periods, and the second removes only the schedule.
    t.group("clearAllocations", "Clear allocations",
            "Remove the weekly periods and the schedule of the current event",
            {key(Qt::CTRL | Qt::Key_Delete)});
    t.add("unscheduleAll", "Unschedule all", "Remove the schedule, keep the weekly periods",
          {key(Qt::SHIFT | Qt::Key_Delete)});
    nameCurrentCode(t.group("colour", "Set colour", "Set the colour of the current event"),
                    "Set colour to %1");
    nameCurrentCode(t.add("lock", "Lock or unlock event", "Protect the current event from changes",
                          {key(Qt::CTRL | Qt::Key_U)}),
                    "Lock or unlock event %1");
    // Ctrl+B is Best matches here as in the Resources view; one key cannot do both.
    bindEventDialogRow(nameCurrentCode(t.group("bulkSchedule", "Bulk schedule",
                                               "Schedule the current event in many weeks at once",
                                               {key(Qt::CTRL | Qt::SHIFT | Qt::Key_B)}),
                                       "Bulk schedule %1"),
                       ViewHost::EventDialog::BulkSchedule);
    bindEventDialogRow(
        nameCurrentCode(t.add("split", "Split event", "Split the current event in two"),
                        "Split %1"),
        ViewHost::EventDialog::Split);
    bindEventDialogRow(t.add("roles", "Manage roles", "Give the resources of events their roles"),
                       ViewHost::EventDialog::Roles);
    t.group("roomUsage", "Optimise room usage", "Attach, balance or remove rooms",
            {key(Qt::CTRL | Qt::Key_G)});
    t.add("resourceUsage", "Optimise resource usage",
          "Balance the weekly periods of all resource categories");
    t.add("dailySchedules", "Copy daily schedules", "Copy or erase the schedules of one day");
    // codeListFinding starts by setting Edit again, so no reset has to follow this submenu.
    t.menu = "Edit/Combine events ...";
    t.add("combineIdentical", "With identical lists of resources");
    t.add("combineDisjoint", "With disjoint lists of resources");
    codeListFinding(t, true);
    t.group("recode", "Recode", "Give the current event a new code");
    t.add("rename", "Rename", "Give the current event a new name");
    t.add("recategorize", "Recategorize", "Change the category of the current event");
    // Here this row sits in the Edit menu with F5. The Resources view keeps its row of the same id
    // in the pop-up menu of its link list.
    t.group("changeResource", "Add, replace or remove resource",
            "Change the resource chosen in the list of the event's resources", {key(Qt::Key_F5)});
    t.add("info", "Event info",
          "Show the details of the current event, or of the resource chosen in its list",
          {key(Qt::CTRL | Qt::Key_H)});
    t.add("rules", "R&ules of the current event", "The rules stated on the current event");
    codeListClipboard(t, true);
    // The Events view pastes in five ways from a submenu. The first keeps the Ctrl+V that the
    // Resources view gives its single Paste row.
    t.menu = "Edit/Paste from the Clipboard ...";
    t.add("paste1", "&1 Codes, names, categories and PLANNED periods", {},
          {key(Qt::CTRL | Qt::Key_V)});
    t.add("paste2", "&2 Replace event resources");
    t.add("paste3", "&3 Add to event resources");
    t.add("paste4", "&4 Remove from event resources");
    t.add("paste5", "&5 Timetables");
    codeListDisplay(t, true);
    t.menu = "Edit";
    bindCollectionsRow(t.add("collections", "Edit event resources",
                             "Add, remove and order the resources of the current event"),
                       false);
    t.menu = ContextMenu;
    // The caption tells which way the row will act: Unlock while the selected event is locked, and
    // Lock otherwise or when no event is selected.
    t.add("lockThis", "Lock this event", "Lock or unlock the current event").captionNow =
        [](const ViewForm &view) {
            const auto &list = static_cast<const CodeListForm &>(view);
            const CodeId c = list.selectedCode();
            return c != 0 && isLockedCode(list.data(), c) ? QStringLiteral("Unlock this event")
                                                          : QStringLiteral("Lock this event");
        };
    // As in the Resources table, binding comes only after the last row has been added.
    bindCodeListEditing(t.rows, CodeKind::Event);
    bindCodeListTools(t.rows, true);
    bindClipboardRows(t.rows, true);
    return std::move(t.rows);
}

} // namespace

// The function-local static is built on the first call only and then shared by every caller. C++
// makes that first build happen once even if callers arrive at the same time. Sharing works
// because the caption lambdas take the view as an argument and hold none.
const std::vector<ViewCommand> &TRefForm::commandTable()
{
    static const std::vector<ViewCommand> rows = resourcesTable();
    return rows;
}

// The Events view's table is built once in the same way.
const std::vector<ViewCommand> &TCodesForm::commandTable()
{
    static const std::vector<ViewCommand> rows = eventsTable();
    return rows;
}

} // namespace quivra
