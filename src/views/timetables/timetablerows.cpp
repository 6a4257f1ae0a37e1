// The Timetables view's command table: its rows in menu order, bound to their commands
// (commands/timetables/): placing and removing blocks, bookings, moves, swaps,
// suggestions, undo, redo, bookmarks and history, locks, the quick optimisation, comments and
// the default block length, each run through the view on its session; and to the handlers of
// the folder's other rows (panels, pop-up menus, cell display, edits).

#include "commands/clipboard/bookingclipboard.h"
#include "commands/clipboard/clipboardcommands.h"
#include "commands/timetables/timetablehistory.h"
#include "commands/tools/optimisecommands.h"
#include "views/qtext.h"
#include "views/timetables/timetablecover.h"
#include "views/timetables/timetabledisplayrows.h"
#include "views/timetables/timetableeditrows.h"
#include "views/timetables/timetablepanels.h"
#include "views/timetables/timetablepopuprows.h"
#include "views/timetables/timetablesview.h"
#include "views/viewcommands.h"

#include <QAction>
#include <QTableView>

#include <optional>
#include <string>

namespace quivra {
namespace {

// A command run through the view on its session; offered once the view is hosted and `enabled`
// (when given) agrees.
void bindRow(std::vector<ViewCommand> &rows, const QString &id, TMatsForm::Command command,
             std::function<bool(const TMatsForm &)> enabled = {})
{
    ViewCommand *row = findRow(rows, "timetables." + id);
    if (!row)
        return;
    // The captured command runs through the view, which gives it the host's data, the session and
    // a prompter.
    row->run = [command = std::move(command)](ViewForm &view) {
        timetablesView(view).run(command);
    };
    row->enabled = [enabled = std::move(enabled)](const ViewForm &view) {
        // With no predicate given, a hosted view is enough to enable the row.
        return view.host() != nullptr && (!enabled || enabled(timetablesView(view)));
    };
}

// The same on the master timetable's selection (or its current cell).
void bindArea(
    std::vector<ViewCommand> &rows, const QString &id,
    std::function<TimetableOutcome(ScheduleData &, TimetablesSession &, Prompter &, CellArea)>
        command)
{
    ViewCommand *row = findRow(rows, "timetables." + id);
    if (!row)
        return;
    row->run = [command = std::move(command)](ViewForm &view) {
        CellArea area;
        // The area is read when the command runs; if the view gives neither a selection nor a
        // current cell, the command does not run at all.
        if (!timetablesView(view).selectedArea(area))
            return;
        // Adapts the four-argument area command to the view's three-argument Command by passing
        // the area read above.
        timetablesView(view).run([&](ScheduleData &d, TimetablesSession &s, Prompter &p) {
            return command(d, s, p, area);
        });
    };
    // Enabled whenever the view is hosted; a missing selection shows up only when the command
    // runs.
    row->enabled = [](const ViewForm &view) { return view.host() != nullptr; };
}

// What the view shows for its clipboard copies: the timetable, the active week, the cell under
// the cursor and how codes are labelled.
TimetableViewState viewState(const TMatsForm &view)
{
    TimetableViewState state;
    state.code = view.resource();
    // Without a host the copy describes week 1.
    state.week = view.host() ? view.host()->activeWeek() : 1;
    const QModelIndex cell = view.table()->currentIndex();
    // Day and bell keep TimetableViewState's defaults when no cell is current; otherwise they
    // count from 1, so column 0, row 4 is day 1, bell 5.
    if (cell.isValid()) {
        state.day = cell.column() + 1;
        state.bell = cell.row() + 1;
    }
    state.showMode = view.options().showMode;
    state.manualRooms = view.cellOptions().on(CellOption::ManualRooms);
    return state;
}

bool hasEvent(const TMatsForm &view)
{
    return view.session().event() != 0;
}

bool canUndo(const TMatsForm &view)
{
    // The session must be open before its matrix's log is asked whether an undo is possible.
    return view.session().isOpen() && view.session().matrix().log().canUndo();
}

bool canRedo(const TMatsForm &view)
{
    return view.session().isOpen() && view.session().matrix().log().canRedo();
}

// Gives the rows of `rows` (the Timetables view's table) their handlers and enabling.
void bindTimetableRows(std::vector<ViewCommand> &rows)
{
    // "Copy to the Clipboard" items 1..10 on what the view shows; a copy changes no data.
    for (int item = 1; item <= 10; ++item) {
        // Binds the ids copy1 to copy10; copy11 is bound on its own below because it copies
        // bookings and takes no view state.
        ViewCommand *row = findRow(rows, QStringLiteral("timetables.copy%1").arg(item));
        if (!row)
            continue;
        bindDataCommand(*row, [item](ScheduleData &d, Prompter &p, ViewForm &view) {
            ViewHost &host = *view.host();
            // The item number picks what is copied, and viewState supplies the timetable, week,
            // cell and code labelling the copy describes.
            copyTimetablesToClipboard(d, p, host.clipboard(), host.clipTarget(), item,
                                      viewState(timetablesView(view)), &host.progress());
            // Returning false tells bindDataCommand that no data changed.
            return false;
        });
    }
    if (ViewCommand *row = findRow(rows, "timetables.copy11"))
        bindDataCommand(*row, [](ScheduleData &d, Prompter &p, ViewForm &view) {
            copyBookingsToClipboard(d, p, view.host()->clipboard(), view.host()->clipTarget());
            return false;
        });
    // One loop binds both paste rows: paste1 pastes to the current week (allWeeks false) and
    // paste2 to all weeks.
    for (const bool allWeeks : {false, true})
        if (ViewCommand *row =
                findRow(rows, allWeeks ? "timetables.paste2" : "timetables.paste1")) {
            row->run = [allWeeks](ViewForm &view) {
                // Without a host nothing is pasted.
                if (ViewHost *host = view.host())
                    timetablesView(view).run(
                        [host, allWeeks](ScheduleData &d, TimetablesSession &s, Prompter &p) {
                            return pasteSessionBookings(d, s, p, host->clipboard(), allWeeks);
                        });
            };
            row->enabled = [](const ViewForm &view) { return view.host() != nullptr; };
        }
    bindRow(rows, "copyBookings", copyMasterBookings);
    bindArea(
        rows, "schedule", [](ScheduleData &d, TimetablesSession &s, Prompter &p, CellArea area) {
            // A suggestion, when there is one, is what Schedule accepts.
            if (s.suggestion.empty())
                return scheduleCells(d, s, p, area);
            // Copied first, because each scheduleCells call takes the session by reference, so the
            // loop does not walk a vector those calls could alter.
            const std::vector<SlotPos> cells = s.suggestion;
            TimetableOutcome out;
            for (const SlotPos &c : cells) {
                // Each suggested slot is scheduled as a one-cell area; the selected area is
                // ignored while a suggestion exists.
                const TimetableOutcome one = scheduleCells(d, s, p, CellArea::cell(c.day, c.bell));
                // changed is true when any slot changed anything.
                out.changed = out.changed || one.changed;
                // The last slot's message wins: with three slots where only the third fails, the
                // failure is what the user reads.
                out.message = one.message;
            }
            return out;
        });
    bindArea(rows, "unschedule",
             [](ScheduleData &d, TimetablesSession &s, Prompter &p, CellArea area) {
                 return unscheduleCells(d, s, p, area);
             });
    bindRow(rows, "eraseSchedule", eraseEventSchedule, hasEvent);
    bindArea(rows, "bookings",
             [](ScheduleData &d, TimetablesSession &s, Prompter &, CellArea area) {
                 return toggleBookingCells(d, s, area);
             });
    // Builds one move command per search mode, each capturing its mode.
    const auto move = [](SlotSearchMode mode) {
        return [mode](ScheduleData &d, TimetablesSession &s, Prompter &p) {
            return moveCurrentBlock(d, s, p, mode);
        };
    };
    bindRow(rows, "moveNext", move(SlotSearchMode::Next), hasEvent);
    bindRow(rows, "movePrevious", move(SlotSearchMode::Previous), hasEvent);
    bindRow(rows, "moveBest", move(SlotSearchMode::Best), hasEvent);
    bindRow(rows, "swap", swapCurrentBlock, hasEvent);
    bindRow(
        rows, "suggest",
        [](ScheduleData &d, TimetablesSession &s, Prompter &) {
            // n counts the suggested cells: 3 gives "3 slot(s) suggested - press [Ins] to
            // schedule", and Insert runs Schedule, which takes the suggestion; the outcome itself
            // reports no change.
            const std::size_t n = suggestCells(d, s).size();
            return TimetableOutcome{false,
                                    n == 0 ? "No free slot to suggest"
                                           : std::to_string(n) +
                                                 " slot(s) suggested - press [Ins] to schedule",
                                    TimetablesGoTo::Nowhere};
        },
        hasEvent);
    // Clearing a suggestion needs only a hosted view; with no suggestion it just returns an empty
    // outcome.
    bindRow(rows, "cancelSuggestion", [](ScheduleData &, TimetablesSession &s, Prompter &) {
        s.suggestion.clear();
        return TimetableOutcome{};
    });
    bindRow(
        rows, "undo",
        [](ScheduleData &d, TimetablesSession &s, Prompter &) { return undoLast(d, s); }, canUndo);
    bindRow(
        rows, "redo",
        [](ScheduleData &d, TimetablesSession &s, Prompter &) { return redoLast(d, s); }, canRedo);
    // Undo All and Redo All share the single-step predicates, so each is offered while at least
    // one step is possible.
    bindRow(
        rows, "undoAll",
        [](ScheduleData &d, TimetablesSession &s, Prompter &) { return undoAll(d, s); }, canUndo);
    bindRow(
        rows, "redoAll",
        [](ScheduleData &d, TimetablesSession &s, Prompter &) { return redoAll(d, s); }, canRedo);
    bindRow(rows, "setBookmark",
            [](ScheduleData &, TimetablesSession &s, Prompter &) { return setBookmark(s); });
    bindRow(rows, "goToBookmark",
            [](ScheduleData &d, TimetablesSession &s, Prompter &) { return goToBookmark(d, s); });
    bindRow(rows, "history", showHistory);
    bindRow(
        rows, "lock",
        [](ScheduleData &d, TimetablesSession &s, Prompter &) { return toggleEventLock(d, s); },
        hasEvent);
    if (ViewCommand *row = findRow(rows, "timetables.quickOptimise")) {
        row->run = [](ViewForm &view) {
            ViewHost *host = view.host();
            if (!host)
                return;
            // The optimiser's settings are worked out from the host's data and settings each time
            // the row runs, with 0 as the third argument, and are captured by value.
            const OptimiseSettings settings =
                optimisationSessionSettings(host->data(), host->settings(), 0).optimiser;
            timetablesView(view).run(
                [host, settings](ScheduleData &d, TimetablesSession &s, Prompter &p) {
                    // The host's progress goes with the call, so the optimisation can report how
                    // far it has got.
                    return quickOptimise(d, s, p, host->progress(), settings);
                });
        };
        row->enabled = [](const ViewForm &view) { return view.host() != nullptr; };
    }
    bindRow(rows, "comment", commentSlot);
    bindRow(rows, "copyComment",
            [](ScheduleData &d, TimetablesSession &s, Prompter &) { return copyComment(d, s); });
    bindRow(rows, "pasteComment",
            [](ScheduleData &d, TimetablesSession &s, Prompter &) { return pasteComment(d, s); });
    bindRow(rows, "searchNext", [](ScheduleData &d, TimetablesSession &s, Prompter &p) {
        return searchNextEvent(d, s, p);
    });
    bindRow(rows, "split", splitNextBlock);
    bindRow(rows, "lockScheduled", [](ScheduleData &d, TimetablesSession &s, Prompter &) {
        return lockScheduledEvents(d, s, true);
    });
    bindRow(rows, "unlockScheduled", [](ScheduleData &d, TimetablesSession &s, Prompter &) {
        return lockScheduledEvents(d, s, false);
    });
    bindRow(rows, "bookingType", [](ScheduleData &, TimetablesSession &s, Prompter &p) {
        return chooseBookingKind(s, p);
    });
    if (ViewCommand *row = findRow(rows, "timetables.findTimetable")) {
        row->run = [](ViewForm &view) {
            ViewHost *host = view.host();
            if (!host)
                return;
            auto &timetables = timetablesView(view);
            // The input is capped at NameLength characters; a cancelled dialog gives no text and
            // ends the command.
            const std::optional<std::string> text = host->prompter().input(
                "Find timetable", "Please enter part of the code or name:", {}, NameLength);
            if (!text)
                return;
            // The search is given the current timetable's index and returns a negative index when
            // nothing matches.
            const int at = findTimetable(host->data(), timetables.timetables(), *text,
                                         timetables.timetableIndex());
            if (at < 0)
                host->prompter().infoDlg("No timetable found with \"" + *text + "\".");
            else
                timetables.chooseTimetable(at);
        };
        row->enabled = [](const ViewForm &view) {
            // Finding needs at least one timetable, while first, previous, next and last need more
            // than one.
            return view.host() != nullptr && timetablesView(view).timetableCount() > 0;
        };
    }
    // Builds one allocation command per AllocationChange, each capturing its change.
    const auto allocation = [](AllocationChange change) {
        return [change](ScheduleData &d, TimetablesSession &s, Prompter &) {
            return changeAllocation(d, s, change);
        };
    };
    bindRow(rows, "leftUp", allocation(AllocationChange::IncreaseLeft), hasEvent);
    bindRow(rows, "leftDown", allocation(AllocationChange::DecreaseLeft), hasEvent);
    bindRow(rows, "leftZero", allocation(AllocationChange::LeftToZero), hasEvent);
    bindRow(rows, "blockLength", [](ScheduleData &d, TimetablesSession &s, Prompter &p) {
        return chooseBlockLength(d, s, p);
    });
    // After this file's own rows, the panel, pop-up and display helpers bind theirs in the same
    // vector, each finding its rows by id.
    bindTimetablePanelRows(rows);
    bindTimetablePopupRows(rows);
    bindTimetableDisplayRows(rows);
}

// The timetable the Timetables view shows, stepped or set; bounded by the view.
void stepTimetable(ViewForm &view, int delta)
{
    auto &timetables = timetablesView(view);
    // delta is added to the current index as it stands, so the index passed can be -1 or the
    // count; chooseTimetable receives it unchanged.
    timetables.chooseTimetable(timetables.timetableIndex() + delta);
}

bool hasTimetables(const ViewForm &view)
{
    // Stepping among timetables only makes sense with at least two of them.
    return timetablesView(view).timetableCount() > 1;
}

std::vector<ViewCommand> timetablesTable()
{
    // Every id added below gets the "timetables." prefix that findRow is later given.
    ViewTableBuilder t{ViewTag::Timetables, "timetables.", {}, {}};
    // The menu set here applies to every row added after it until the next assignment.
    t.menu = "Edit";
    t.add("schedule", "Schedule", "Schedule current event in selected cells",
          {key(Qt::Key_Insert)});
    t.add("unschedule", "Unschedule", "Remove periods from the selected cells",
          {key(Qt::Key_Delete)});
    t.add("eraseSchedule", "Erase event schedule", "Unschedule the current event in this week",
          {key(Qt::CTRL | Qt::Key_Delete)});
    t.group("bookings", "Make or cancel bookings", {}, {key(Qt::Key_Space)});
    t.add("bookingType", "Change booking type", {}, {key(Qt::CTRL | Qt::Key_O)});
    t.add("copyBookings", "Copy bookings", "Copy the bookings of this timetable elsewhere");
    t.menu = "Edit/Move block to";
    t.add("moveNext", "Next free slot", "Move block to next slot", {key(Qt::Key_F7)});
    t.add("movePrevious", "Previous free slot", "Move block to previous slot",
          {key(Qt::SHIFT | Qt::Key_F7)});
    t.add("moveBest", "Best free slot", "Move block to best slot", {key(Qt::Key_F8)});
    t.menu = "Edit";
    t.add("swap", "Swap blocks", "Swap this block with another event", {key(Qt::Key_F6)});
    t.add("split", "Split event", "Move the next block to its best place",
          {key(Qt::SHIFT | Qt::Key_F8)});
    t.add("suggest", "Suggest solution", "Suggest a schedule for this event",
          {key(Qt::SHIFT | Qt::Key_F9)});
    t.add("cancelSuggestion", "Cancel suggestion", {}, {key(Qt::CTRL | Qt::Key_F9)});
    t.add("whatIf", "What if?", "Find What if? solutions");
    t.add("copyTimetable", "Copy timetable to subsequent weeks",
          "Copy current timetable events or bookings to subsequent weeks");
    t.add("searchNext", "Search for the next event", "Search for unscheduled periods",
          {key(Qt::Key_F3), key(Qt::Key_Return), key(Qt::Key_Enter)});
    // Ctrl+Z and Ctrl+Y belong to the frame's Edit menu, whose history holds every move too.
    t.group("undo", "Undo last action", "Take back the last move of this week's log");
    t.add("redo", "Redo last action", "Make the last move taken back again");
    t.add("undoAll", "Undo All");
    t.add("redoAll", "Redo All");
    t.add("setBookmark", "Set bookmark",
          "Bookmark the current state; go back to this state with Go to bookmark");
    t.add("goToBookmark", "Go to bookmark");
    t.add("history", "History", "The last actions on this week");
    t.group("lock", "Lock or unlock event", {}, {key(Qt::CTRL | Qt::Key_U)});
    t.add("lockScheduled", "Lock scheduled events");
    t.add("unlockScheduled", "Unlock scheduled events");
    t.group("quickOptimise", "Quick optimisation", "Optimise timetables on this week",
            {key(Qt::Key_F9)});
    t.group("checkRooms", "Check available rooms", {}, {key(Qt::CTRL | Qt::Key_A)});
    // Ctrl+R is the frame's Tools|Select rooms manually, which acts on this view's slot.
    t.add("selectRoom", "Select room manually", "Tools|Select rooms manually (Ctrl+R)");
    t.group("comment", "Comment this slot", {}, {key(Qt::CTRL | Qt::Key_E)});
    t.add("copyComment", "Copy comment");
    t.add("pasteComment", "Paste comment");
    t.group("editStructure", "Edit event structure", {}, {key(Qt::Key_F2)});
    t.add("replaceResource", "Replace resource", "Replace current resource", {key(Qt::Key_F5)});
    t.add("blockLength", "Change the default block length");
    t.add("counters", "Action counters");
    t.menu = "Edit/Copy to the Clipboard";
    // Eleven captions, matching the ids copy1 to copy10 bound in the loop and copy11 bound on its
    // own.
    t.items("copy", {"1 Master timetable", "2 Linked timetables", "3 Timetables by category",
                     "4 Timetables by weeks", "5 Timetables of all events",
                     "6 Free slots in timetables", "7 Comments by category", "8 Compact timetables",
                     "9 Slot load", "10 Calendar timetable", "11 Bookings"});
    t.menu = "Edit/Paste from the Clipboard";
    t.items("paste", {"1 Bookings to current week", "2 Bookings to all weeks"});
    t.menu = "Edit/Show free resources";
    t.add("freeCategory", "Timetables of this category",
          "Show all resources which are free in the selected area");
    t.add("freeAll", "All timetables", "Show all resources which are free in the selected area");
    t.add("freeExpanded", "Expanded view");

    // Choosing the week and the timetable.
    t.menu = "View";
    t.add("selectWeek", "Select the week", "Select the active week");
    auto &first = t.group("firstTimetable", "First timetable");
    // The first timetable is index 0.
    first.run = [](ViewForm &view) { timetablesView(view).chooseTimetable(0); };
    first.enabled = hasTimetables;
    auto &previous = t.add("previousTimetable", "Previous timetable");
    previous.run = [](ViewForm &view) { stepTimetable(view, -1); };
    previous.enabled = hasTimetables;
    auto &next = t.add("nextTimetable", "Next timetable");
    next.run = [](ViewForm &view) { stepTimetable(view, 1); };
    next.enabled = hasTimetables;
    auto &last = t.add("lastTimetable", "Last timetable");
    last.run = [](ViewForm &view) {
        auto &timetables = timetablesView(view);
        // The last timetable is index count - 1, so with 5 timetables it is index 4.
        timetables.chooseTimetable(timetables.timetableCount() - 1);
    };
    last.enabled = hasTimetables;
    t.add("findTimetable", "Find timetable ...", "Find a timetable by part of its code or name");
    t.add("coverDate", "Cover date ...", "Show a date's absences and covers over the timetable");
    t.group("birdsEye", "Bird's eye view", "Display timetable contents in timeline format");
    t.add("quality", "Timetable quality", "Show timetable quality");
    t.add("fit", "Fit events", "Find events which can be fit this slot");
    t.add("hideHint", "Hide this hint", {}, {key(Qt::CTRL | Qt::ALT | Qt::Key_H)});
    t.menu = "View/Cell display options";
    t.items("display", {"Show event colours", "Show event flags", "Show indicators [+x]",
                        "Show manual rooms (m)", "Show commented cells (c)", "Show move options",
                        "Show weekly periods", "Show swap options", "Show gap picture",
                        "Show cell hints", "Show codes", "Show names", "Show both"});

    // The pop-up menus of the event list and of the linked timetables.
    t.menu = ContextMenu + "/Event list";
    t.add("leftUp", "Increase LEFT by one", "Add one period to ALLOCATED");
    t.add("leftDown", "Decrease LEFT by one");
    t.add("leftZero", "Set LEFT to zero", "Set ALLOCATED EQUAL TO SCHEDULED");
    t.add("periodAdd", "Add one period to this event");
    t.add("periodRemove", "Remove one period from this event");
    t.add("clearUnscheduled", "Clear unscheduled periods from this event");
    t.add("eventAdd", "Add a new event to this week");
    t.add("eventRemove", "Remove this event", "Remove this event (or set ALLOCATED=0)");
    t.menu = ContextMenu + "/Linked timetables";
    t.add("activateLinked", "Activate this timetable (Double-click)");
    t.add("hideCategory", "Hide timetables of this category");
    t.add("showCategories", "Show timetables of all categories");
    t.add("replaceLinked", "Replace this resource");
    t.add("removeLinked", "Remove this resource");
    // Binding runs only once every row has been added, since the binders look rows up by id and
    // skip any id they do not find.
    bindTimetableRows(t.rows);
    bindTimetableEditRows(t.rows);
    bindTimetableCoverRows(t.rows);
    return std::move(t.rows);
}

} // namespace

const std::vector<ViewCommand> &TMatsForm::commandTable()
{
    // Built once on the first call and shared by every TMatsForm afterwards.
    static const std::vector<ViewCommand> rows = timetablesTable();
    return rows;
}

void showUndoCaptions(TMatsForm &view)
{
    // Captions are recomputed from the session on each call, so they name the step that Undo or
    // Redo would take now.
    for (QAction *action : view.actions()) {
        if (action->objectName() == QStringLiteral("timetables.undo"))
            action->setText(toQString(undoCaption(view.session())));
        else if (action->objectName() == QStringLiteral("timetables.redo"))
            action->setText(toQString(redoCaption(view.session())));
    }
}

} // namespace quivra
