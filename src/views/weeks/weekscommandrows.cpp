// The Weeks view's command table: its rows in menu order, and the handlers that run its commands
// (weekscommands.h) on the grid's current cell, its selected cells or its current event, and the
// display switches of the grid.

#include "commands/clipboard/clipboardcommands.h"
#include "commands/clipboard/pastecommands.h"
#include "commands/tools/bookingcommands.h"
#include "commands/tools/clearcommands.h"
#include "commands/weeks/allocationsplit.h"
#include "commands/weeks/weekcopycommands.h"
#include "commands/weeks/weekscommands.h"
#include "commands/weeks/weekseventcommands.h"
#include "commands/weeks/weeksplacement.h"
#include "views/qtext.h"
#include "views/viewcommands.h"
#include "views/weeks/weeksview.h"

#include <QAction>
#include <QMetaObject>
#include <QTableWidget>

namespace quivra {
namespace {

// Every handler in this file casts the view it runs in to the Weeks view without a check, so these
// rows only work installed on a TEditForm, the class whose commandTable serves them.
TEditForm &form(ViewForm &view)
{
    return static_cast<TEditForm &>(view);
}

const TEditForm &form(const ViewForm &view)
{
    return static_cast<const TEditForm &>(view);
}

// An event of 0 means the grid has no current cell. This is the default `enabled` of the state
// commands, so most of them stay off until a cell is picked.
bool hasCell(const ViewForm &view)
{
    return form(view).currentEvent() != 0;
}

// A command with the view's remembered state; the answer to the PLANNED questions lives in the
// settings, so it outlasts the run.
using StateCommand = std::function<bool(ScheduleData &, Prompter &, WeeksState &, TEditForm &)>;

// Binds the row with `id`, or does nothing when the table has no such row. Before each run, the
// view's WeeksState is loaded from the host's preferences: the PLANNED answer, automatic
// timetabling and week patterns. Afterwards only the PLANNED answer is written back.
void bindStateCommand(std::vector<ViewCommand> &rows, const QString &id, StateCommand command,
                      std::function<bool(const ViewForm &)> enabled = hasCell)
{
    ViewCommand *r = findRow(rows, id);
    if (!r)
        return;
    bindDataCommand(
        *r,
        [command = std::move(command)](ScheduleData &d, Prompter &p, ViewForm &view) {
            TEditForm &f = form(view);
            // A reference into the host's settings, so the assignment after the command changes
            // the stored preference itself.
            bool &remembered = view.host()->settings().preferences.ignoreAskExceed;
            f.state().ignorePlanned = remembered;
            f.state().autoFill = view.host()->settings().preferences.autoTimetabling;
            f.state().patterns.enabled =
                static_cast<std::uint8_t>(view.host()->settings().preferences.weekPatterns);
            // Taken before the command, which may move the current cell, so the grid can return to
            // where the user was.
            const CodeId e = f.currentEvent();
            const int w = f.currentWeek();
            const bool changed = command(d, p, f.state(), f);
            remembered = f.state().ignorePlanned;
            // The host is told here rather than by bindDataCommand, so that the cell can be
            // restored after the rebuild. That is why the handler always returns false below:
            // bindDataCommand then does not rebuild a second time.
            if (changed) {
                // The rebuilt grid keeps the cell the command ran on.
                view.host()->dataChanged();
                f.goToCell(e, w);
            }
            return false;
        },
        std::move(enabled));
}

// A cell command runs on every selected cell.
using CellCommand = std::function<bool(ScheduleData &, Prompter &, WeeksState &, CodeId, int)>;

void bindCellCommand(std::vector<ViewCommand> &rows, const QString &id, CellCommand command)
{
    bindStateCommand(
        rows, id,
        [command = std::move(command)](ScheduleData &d, Prompter &p, WeeksState &s, TEditForm &f) {
            bool changed = false;
            for (const auto &[e, w] : f.selectedCells())
                changed = command(d, p, s, e, w) || changed;
            return changed;
        });
}

// A row command runs on the current event and week.
void bindRowCommand(std::vector<ViewCommand> &rows, const QString &id, CellCommand command)
{
    bindStateCommand(
        rows, id,
        [command = std::move(command)](ScheduleData &d, Prompter &p, WeeksState &s, TEditForm &f) {
            // Extra selected cells are ignored.
            return command(d, p, s, f.currentEvent(), f.currentWeek());
        });
}

// A week command runs on the current week.
using WeekCommand = std::function<bool(ScheduleData &, Prompter &, int)>;

void bindWeekCommand(std::vector<ViewCommand> &rows, const QString &id, WeekCommand command)
{
    bindStateCommand(
        rows, id,
        [command = std::move(command)](ScheduleData &d, Prompter &p, WeeksState &, TEditForm &f) {
            // The state and the current event are not passed; the command sees only the week
            // number.
            return command(d, p, f.currentWeek());
        });
}

// The Bird's eye table as the text it shows: a header line of the weeks, then one line per
// resource, cells separated by tabs, lines ended by CR LF.
std::string birdsEyeText(const QTableWidget &table)
{
    // The header line starts with a tab for the empty corner. Two week columns headed "1" and "2",
    // and one resource "R1" with cells "3" and none, give "\t1\t2\r\nR1\t3\t\r\n". A missing
    // header or cell is written as empty text.
    QString text;
    for (int c = 0; c < table.columnCount(); ++c) {
        const QTableWidgetItem *head = table.horizontalHeaderItem(c);
        text += QLatin1Char('\t') + (head ? head->text() : QString());
    }
    text += QStringLiteral("\r\n");
    for (int r = 0; r < table.rowCount(); ++r) {
        const QTableWidgetItem *head = table.verticalHeaderItem(r);
        text += head ? head->text() : QString();
        for (int c = 0; c < table.columnCount(); ++c) {
            const QTableWidgetItem *cell = table.item(r, c);
            text += QLatin1Char('\t') + (cell ? cell->text() : QString());
        }
        text += QStringLiteral("\r\n");
    }
    // Converted to a std::string, the form the host's clipboard takes.
    return fromQString(text);
}

// A display switch: `run` copies the grid model's current WeeksDisplay, lets `change` edit the
// copy and hands it back with setDisplay, while `checked` reads the same settings. No `enabled` is
// set, so the row is on whenever it is installed, hosted or not.
void bindDisplay(std::vector<ViewCommand> &rows, const QString &id,
                 std::function<void(WeeksDisplay &)> change,
                 std::function<bool(const WeeksDisplay &)> checked)
{
    ViewCommand *r = findRow(rows, id);
    if (!r)
        return;
    r->run = [change](ViewForm &view) {
        WeeksDisplay display = form(view).model()->display();
        change(display);
        form(view).setDisplay(display);
    };
    r->checked = [checked](const ViewForm &view) { return checked(form(view).model()->display()); };
}

// Gives the rows of the Weeks view's table their handlers and keys.
void bindWeeksCommands(std::vector<ViewCommand> &rows)
{
    // Cells.
    bindCellCommand(rows, "weeks.bookCell",
                    [](ScheduleData &d, Prompter &p, WeeksState &, CodeId e, int w) {
                        // Lambdas adapt the commands that take no WeeksState; increaseAllocation
                        // below already has the CellCommand shape.
                        return toggleWeekBooking(d, p, e, w);
                    });
    bindCellCommand(rows, "weeks.increase", increaseAllocation);
    bindCellCommand(rows, "weeks.decrease",
                    [](ScheduleData &d, Prompter &p, WeeksState &, CodeId e, int w) {
                        return decreaseAllocation(d, p, e, w);
                    });
    bindCellCommand(rows, "weeks.eraseCell",
                    [](ScheduleData &d, Prompter &p, WeeksState &, CodeId e, int w) {
                        return eraseCell(d, p, e, w);
                    });
    // Keys are set after binding but before the table is installed, so the actions are made with
    // them; each assignment replaces whatever keys the row was built with.
    if (ViewCommand *r = findRow(rows, "weeks.eraseCell"))
        r->shortcuts = {QKeySequence(Qt::Key_Delete)};
    if (ViewCommand *r = findRow(rows, "weeks.increase"))
        r->shortcuts = {QKeySequence(Qt::Key_Plus)};
    if (ViewCommand *r = findRow(rows, "weeks.decrease"))
        r->shortcuts = {QKeySequence(Qt::Key_Minus)};

    // Rows.
    bindRowCommand(rows, "weeks.bookEvent",
                   [](ScheduleData &d, Prompter &p, WeeksState &, CodeId e, int w) {
                       return bookEventUpTo(d, p, e, w);
                   });
    bindRowCommand(rows, "weeks.eraseAllocations",
                   [](ScheduleData &d, Prompter &p, WeeksState &, CodeId e, int w) {
                       return clearRowUpTo(d, p, e, w, RowClear::Allocations);
                   });
    bindRowCommand(rows, "weeks.unschedule",
                   [](ScheduleData &d, Prompter &p, WeeksState &, CodeId e, int w) {
                       return clearRowUpTo(d, p, e, w, RowClear::Placements);
                   });
    // Up to the frame's active week, which the caption names (the grid's column follows it).
    bindStateCommand(rows, "weeks.autoAllocate",
                     [](ScheduleData &d, Prompter &p, WeeksState &s, TEditForm &f) {
                         // Uses the frame's active week, which can differ from the grid's current
                         // column, and falls back on the current week when the view has no host.
                         const int week = f.host() ? f.host()->activeWeek() : f.currentWeek();
                         return autoAllocate(d, p, s, f.currentEvent(), week);
                     });
    bindRowCommand(rows, "weeks.shiftLeft",
                   [](ScheduleData &d, Prompter &p, WeeksState &, CodeId e, int w) {
                       return shiftEventAllocation(d, p, e, w, -1);
                   });
    bindRowCommand(rows, "weeks.shiftRight",
                   [](ScheduleData &d, Prompter &p, WeeksState &, CodeId e, int w) {
                       return shiftEventAllocation(d, p, e, w, 1);
                   });
    // The empty `enabled`, passed here and by the other rows below that give {}, drops the cell
    // requirement: such rows are on whenever the view is hosted.
    bindStateCommand(rows, "weeks.bookingType",
                     [](ScheduleData &d, Prompter &p, WeeksState &, TEditForm &) {
                         return bookingChoice(d, p, true) != 0;
                     },
                     {});

    // Weeks.
    bindWeekCommand(rows, "weeks.insertWeek", insertWeekBefore);
    // deleteWeekAt and splitWeekAt already take (data, prompter, week), so they bind without a
    // lambda.
    bindWeekCommand(rows, "weeks.deleteWeek", deleteWeekAt);
    bindWeekCommand(rows, "weeks.splitWeek", splitWeekAt);
    // One row for each direction of the same change, +1 and -1.
    bindWeekCommand(rows, "weeks.lengthUp", [](ScheduleData &d, Prompter &p, int w) {
        return changeWeekLength(d, p, w, 1);
    });
    bindWeekCommand(rows, "weeks.lengthDown", [](ScheduleData &d, Prompter &p, int w) {
        return changeWeekLength(d, p, w, -1);
    });
    bindStateCommand(
        rows, "weeks.splitAllWeeks",
        [](ScheduleData &d, Prompter &p, WeeksState &, TEditForm &) { return splitAllWeeks(d, p); },
        {});
    // Bound directly rather than through bindDataCommand: it only flips the automatic timetabling
    // preference, changes no data and asks for no rebuild. Without a host the run does nothing.
    if (ViewCommand *r = findRow(rows, "weeks.autoFill")) {
        r->run = [](ViewForm &view) {
            if (view.host()) {
                bool &on = view.host()->settings().preferences.autoTimetabling;
                on = !on;
            }
        };
        r->checked = [](const ViewForm &view) {
            return view.host() && view.host()->settings().preferences.autoTimetabling;
        };
        r->enabled = [](const ViewForm &view) { return view.host() != nullptr; };
    }
    bindStateCommand(rows, "weeks.fillWeek",
                     [](ScheduleData &d, Prompter &p, WeeksState &, TEditForm &f) {
                         // Runs with the host's progress reporter. The handler runs only hosted,
                         // because bindDataCommand's run checks for the host first.
                         return fillCurrentWeek(d, p, f.host()->progress(), f.currentWeek());
                     });
    // This `enabled` is the one bindStateCommand just set on the same row (hosted, with a current
    // cell); the wrapper adds that automatic timetabling must also be on.
    if (ViewCommand *r = findRow(rows, "weeks.fillWeek")) {
        const auto enabled = r->enabled;
        r->enabled = [enabled](const ViewForm &view) {
            return enabled(view) && view.host() &&
                   view.host()->settings().preferences.autoTimetabling;
        };
    }
    bindStateCommand(rows, "weeks.protect",
                     [](ScheduleData &d, Prompter &p, WeeksState &, TEditForm &) {
                         return protectFirstWeeks(d, p);
                     },
                     {});

    // Copying weeks.
    bindStateCommand(rows, "weeks.copyWeek",
                     [](ScheduleData &d, Prompter &p, WeeksState &s, TEditForm &f) {
                         // Copying changes no data, so the handler returns false; the copied
                         // week's number is also passed to the grid's model.
                         copyWeekToMemory(d, p, s, f.currentWeek());
                         f.model()->setCopiedWeek(s.copiedWeek.week);
                         return false;
                     });
    // A copied week of 0 means nothing has been copied, which keeps every paste of a week
    // disabled.
    const auto weekCopied = [](const ViewForm &view) {
        return hasCell(view) && form(view).state().copiedWeek.week != 0;
    };
    bindStateCommand(
        rows, "weeks.pasteWeek",
        [](ScheduleData &d, Prompter &p, WeeksState &s, TEditForm &f) {
            return pasteWeekFromMemory(d, p, s, f.currentWeek());
        },
        weekCopied);
    // The item number is cast to PasteSpecial, so pasteSpecial1 to pasteSpecial5 stand for the
    // enum values 1 to 5 in caption order.
    for (int item = 1; item <= 5; ++item) {
        bindStateCommand(
            rows, QStringLiteral("weeks.pasteSpecial%1").arg(item),
            [item](ScheduleData &d, Prompter &p, WeeksState &s, TEditForm &f) {
                return pasteWeekSpecial(d, p, s, f.currentWeek(), static_cast<PasteSpecial>(item));
            },
            weekCopied);
    }
    bindRowCommand(rows, "weeks.copyTimetable",
                   [](ScheduleData &d, Prompter &p, WeeksState &, CodeId e, int w) {
                       return copyTimetableToLaterWeeks(d, p, e, w);
                   });
    bindStateCommand(rows, "weeks.compareWeek",
                     [](ScheduleData &d, Prompter &p, WeeksState &, TEditForm &f) {
                         // 0 means the user picked no event; otherwise the grid goes to that event
                         // in the same week. The data is never changed.
                         const CodeId picked = compareWeeks(d, p, f.currentWeek());
                         if (picked != 0)
                             f.goToCell(picked, f.currentWeek());
                         return false;
                     });
    // "Clear in week": the frame's erase command on the current week.
    const int clearParts[] = {ClearPartTableBookings, ClearPartPlacements, ClearPartWeekBookings,
                              ClearPartAllocations};
    for (int item = 1; item <= 4; ++item) {
        const int parts = clearParts[item - 1];
        bindWeekCommand(
            rows, QStringLiteral("weeks.clear%1").arg(item),
            [parts](ScheduleData &d, Prompter &p, int w) { return clearPeriods(d, p, parts, w); });
    }

    // Many events at once.
    for (int item = 1; item <= 3; ++item) {
        bindWeekCommand(rows, QStringLiteral("weeks.bookWeek%1").arg(item),
                        [item](ScheduleData &d, Prompter &p, int w) {
                            // Same numbering as paste special: bookWeek1 to bookWeek3 are the
                            // BookWeek values 1 to 3.
                            return bookWeekOfEvents(d, p, w, static_cast<BookWeek>(item));
                        });
    }
    bindStateCommand(rows, "weeks.setAllocatedToScheduled",
                     [](ScheduleData &d, Prompter &p, WeeksState &, TEditForm &) {
                         // The flag picks between the two rows: true for "Set ALLOCATED =
                         // SCHEDULED" here, false for "Increase allocations by one" next.
                         return adjustAllocations(d, p, true);
                     },
                     {});
    bindStateCommand(rows, "weeks.increaseAllocations",
                     [](ScheduleData &d, Prompter &p, WeeksState &, TEditForm &) {
                         return adjustAllocations(d, p, false);
                     },
                     {});
    bindStateCommand(rows, "weeks.setPlannedToAllocated",
                     [](ScheduleData &d, Prompter &p, WeeksState &, TEditForm &) {
                         return setPlannedToAllocated(d, p);
                     },
                     {});
    bindStateCommand(rows, "weeks.markByResource",
                     [](ScheduleData &d, Prompter &p, WeeksState &s, TEditForm &f) {
                         // When at least one event is marked, the grid jumps to the next marked
                         // event after the current one.
                         if (markEventsByResource(d, p, s.marked) > 0)
                             f.goToCell(nextMarkedEvent(d, s.marked, f.currentEvent(), 1),
                                        f.currentWeek());
                         return false;
                     },
                     {});
    const auto anyMarked = [](const ViewForm &view) {
        // Next and Previous are on only with a current cell and a non-empty mark list.
        return hasCell(view) && !form(view).state().marked.empty();
    };
    for (const auto &[id, step] :
         {std::pair{"weeks.nextMarked", 1}, std::pair{"weeks.previousMarked", -1}}) {
        // Copied out of the structured binding, because a lambda can't capture one before C++20;
        // the same holds for `first`, `what`, `k`, `m` and `c` below.
        const int by = step;
        bindStateCommand(
            rows, QString::fromLatin1(id),
            [by](ScheduleData &d, Prompter &, WeeksState &s, TEditForm &f) {
                // An event of 0 means there is no marked event to go to, and the grid stays where
                // it is.
                if (const CodeId e = nextMarkedEvent(d, s.marked, f.currentEvent(), by))
                    f.goToCell(e, f.currentWeek());
                return false;
            },
            anyMarked);
    }

    // "Optimise (for demos only)": the allocation, and clearing every event's weeks or
    // timetables through the frame's erase command.
    bindStateCommand(rows, "weeks.demoOptimise1",
                     [](ScheduleData &d, Prompter &p, WeeksState &, TEditForm &) {
                         // Its result goes through bindStateCommand: a change rebuilds the views
                         // and returns the grid to the cell it was on.
                         return demoAllocation(d, p);
                     },
                     {});
    // Scheduling, with the allocation first for "3 Both"; the user may go on to the frame's
    // optimisation dialog.
    for (const auto &[id, allocate] :
         {std::pair{"weeks.demoOptimise2", false}, std::pair{"weeks.demoOptimise3", true}}) {
        const bool first = allocate;
        bindStateCommand(rows, QString::fromLatin1(id),
                         [first](ScheduleData &d, Prompter &p, WeeksState &, TEditForm &f) {
                             // This handler rebuilds the views itself when the run changed data,
                             // then returns false, so bindDataCommand does not rebuild again and
                             // no cell is restored.
                             const DemoRun run = demoScheduling(d, p, f.host()->progress(), first);
                             if (run.changed)
                                 f.host()->dataChanged();
                             QWidget *frame = f.window();
                             // The optimisation dialog belongs to the frame and is reached through
                             // the object name of its action. The trigger is queued, so the dialog
                             // opens only after this command, its history step and the state
                             // update have finished.
                             if (run.optimise && frame) {
                                 if (auto *optimise = frame->findChild<QAction *>("tools.optimise"))
                                     QMetaObject::invokeMethod(optimise, &QAction::trigger,
                                                               Qt::QueuedConnection);
                             }
                             return false;
                         },
                         {});
    }
    // Both clears ask for a week range first and take no week argument, unlike the Clear in week
    // items.
    const std::pair<const char *, int> demoClears[] = {
        {"weeks.demoOptimise4", ClearPartAskWeekRange | ClearPartAllocations},
        {"weeks.demoOptimise5", ClearPartAskWeekRange | ClearPartPlacements},
    };
    for (const auto &[id, parts] : demoClears) {
        const int what = parts;
        bindStateCommand(rows, QString::fromLatin1(id),
                         [what](ScheduleData &d, Prompter &p, WeeksState &, TEditForm &) {
                             return clearPeriods(d, p, what);
                         },
                         {});
    }

    // Events.
    bindStateCommand(rows, "weeks.copyAllocation",
                     [](ScheduleData &d, Prompter &p, WeeksState &s, TEditForm &f) {
                         // Only fills the view's remembered allocation; no data changes, so the
                         // handler returns false.
                         copyAllocation(d, p, s, f.currentEvent());
                         return false;
                     });
    bindRowCommand(rows, "weeks.pasteAllocation",
                   [](ScheduleData &d, Prompter &p, WeeksState &s, CodeId e, int) {
                       return pasteAllocation(d, p, s, e);
                   });
    // Adds to the row's hosted-and-cell check that an allocation has been copied.
    if (ViewCommand *r = findRow(rows, "weeks.pasteAllocation")) {
        const auto enabled = r->enabled;
        r->enabled = [enabled](const ViewForm &view) {
            return enabled(view) && !form(view).state().copiedAllocation.empty();
        };
    }
    // The Prompter is not passed on, so locking asks the user nothing.
    bindRowCommand(
        rows, "weeks.lock",
        [](ScheduleData &d, Prompter &, WeeksState &, CodeId e, int) { return toggleLock(d, e); });
    bindStateCommand(rows, "weeks.searchUnallocated",
                     [](ScheduleData &d, Prompter &p, WeeksState &, TEditForm &f) {
                         // The search starts from the current event; 0 means none was found.
                         const CodeId next = searchUnallocated(d, p, f.currentEvent());
                         if (next != 0)
                             f.goToCell(next, f.currentWeek());
                         return false;
                     });
    // The grid through the clipboard: every event's allocated periods week by week, and back.
    if (ViewCommand *r = findRow(rows, "weeks.copyGrid")) {
        // Bound with bindDataCommand directly, so no current cell is needed. The copy goes to the
        // host's clipboard and clip target and changes no data.
        bindDataCommand(*r, [](ScheduleData &d, Prompter &p, ViewForm &view) {
            ViewHost &host = *view.host();
            copyWeeksGrid(d, p, host.clipboard(), host.clipTarget());
            return false;
        });
    }
    if (ViewCommand *r = findRow(rows, "weeks.pasteGrid")) {
        bindDataCommand(*r, [](ScheduleData &d, Prompter &p, ViewForm &view) {
            ViewHost &host = *view.host();
            // A true result from the paste makes bindDataCommand rebuild every view; the current
            // cell is not restored here.
            return pasteWeeksGrid(d, p, host.progress(), host.clipboard());
        });
    }
    bindStateCommand(rows, "weeks.prerequisites",
                     [](ScheduleData &d, Prompter &p, WeeksState &, TEditForm &) {
                         // Only a check: its outcome is not used, and the handler always returns
                         // false, so nothing is rebuilt.
                         checkPrerequisites(d, p);
                         return false;
                     },
                     {});

    // New events from the current one, and the Cancel of the last.
    const std::pair<const char *, SplitKind> splits[] = {
        {"weeks.duplicate", SplitKind::Duplicate},
        {"weeks.splitAllocation", SplitKind::Split},
        {"weeks.balanceAllocation", SplitKind::Balance},
        {"weeks.useUnscheduled", SplitKind::Unscheduled},
    };
    // A split that made nothing returns early. Otherwise the views are rebuilt first, so the new
    // event exists in the grid; the grid then moves to it, and the Events view is brought forward
    // on the same code.
    for (const auto &[id, kind] : splits) {
        const SplitKind k = kind;
        bindStateCommand(rows, QString::fromLatin1(id),
                         [k](ScheduleData &d, Prompter &p, WeeksState &s, TEditForm &f) {
                             const int w = f.currentWeek();
                             CodeId made = 0;
                             if (!splitAllocation(d, p, s, f.currentEvent(), w, k, &made))
                                 return false;
                             f.host()->dataChanged();
                             f.goToCell(made, w);
                             // The new event opens in the Events view for editing; the
                             // grid stays on it behind.
                             f.host()->pickCode(made);
                             f.host()->showView(ViewTag::Events);
                             // The rebuilt views may have tidied the store: the Cancel
                             // remembers the data as the user sees them now.
                             if (s.lastSplit)
                                 s.lastSplit->fingerprint = dataFingerprint(d);
                             return false;
                         });
    }
    bindStateCommand(
        rows, "weeks.cancelLast",
        [](ScheduleData &d, Prompter &p, WeeksState &s, TEditForm &) {
            return cancelLastSplit(d, p, s);
        },
        [](const ViewForm &view) {
            // Cancel needs no current cell, only a host and a last split that is still open on the
            // current data.
            return view.host() && lastSplitOpen(view.host()->data(), form(view).state());
        });

    // What the grid shows.
    using Mode = WeeksDisplay::Mode;
    // The mode is one value, so Numbers, Percentages and Gantt tick as a group, one of them at a
    // time.
    for (const auto &[id, mode] : {std::pair{"weeks.numbers", WeeksDisplay::Numbers},
                                   std::pair{"weeks.percentages", WeeksDisplay::Percentages}}) {
        const Mode m = mode;
        bindDisplay(
            rows, QString::fromLatin1(id), [m](WeeksDisplay &x) { x.mode = m; },
            [m](const WeeksDisplay &x) { return x.mode == m; });
    }
    for (const auto &[id, mode] : {std::pair{"weeks.gantt", WeeksDisplay::Gantt}}) {
        const Mode m = mode;
        bindDisplay(
            rows, QString::fromLatin1(id), [m](WeeksDisplay &x) { x.mode = m; },
            [m](const WeeksDisplay &x) { return x.mode == m; });
    }
    if (ViewCommand *r = findRow(rows, "weeks.sumWindow")) {
        // Toggles the sum window; its tick follows the view's own state, not WeeksDisplay.
        r->run = [](ViewForm &view) { form(view).showSums(!form(view).sumsShown()); };
        r->checked = [](const ViewForm &view) { return form(view).sumsShown(); };
    }
    if (ViewCommand *r = findRow(rows, "weeks.birdsEye")) {
        // Shows or hides the bird's eye view; the measure items below also open it.
        r->run = [](ViewForm &view) { form(view).showBirdsEye(!form(view).birdsEyeShown()); };
        r->checked = [](const ViewForm &view) { return form(view).birdsEyeShown(); };
    }
    using Birds = TEditForm::BirdsEye;
    // Parallel to birdsChecked by index: entry i of each list must name the same row.
    const std::pair<const char *, std::function<void(Birds &)>> birds[] = {
        {"weeks.birdsScheduled", [](Birds &b) { b.measure = ProfileMeasure::Scheduled; }},
        {"weeks.birdsAllocated", [](Birds &b) { b.measure = ProfileMeasure::Allocated; }},
        {"weeks.birdsUnscheduled", [](Birds &b) { b.measure = ProfileMeasure::Unscheduled; }},
        {"weeks.birdsUtilisation", [](Birds &b) { b.utilisation = !b.utilisation; }},
        {"weeks.birdsHeatMap", [](Birds &b) { b.heatMap = !b.heatMap; }},
    };
    const std::function<bool(const Birds &)> birdsChecked[] = {
        [](const Birds &b) { return b.measure == ProfileMeasure::Scheduled; },
        [](const Birds &b) { return b.measure == ProfileMeasure::Allocated; },
        [](const Birds &b) { return b.measure == ProfileMeasure::Unscheduled; },
        [](const Birds &b) { return b.utilisation; },
        [](const Birds &b) { return b.heatMap; },
    };
    for (std::size_t i = 0; i < std::size(birds); ++i) {
        ViewCommand *r = findRow(rows, QString::fromLatin1(birds[i].first));
        if (!r)
            continue;
        // The three measures exclude each other, while utilisation and heat map flip on their own.
        // Any of these items also opens the bird's eye view.
        r->run = [change = birds[i].second](ViewForm &view) {
            Birds b = form(view).birdsEye();
            change(b);
            form(view).setBirdsEye(b);
            form(view).showBirdsEye(true);
        };
        r->checked = [is = birdsChecked[i]](const ViewForm &view) {
            return is(form(view).birdsEye());
        };
    }
    if (ViewCommand *r = findRow(rows, "weeks.birdsCopy")) {
        r->run = [](ViewForm &view) {
            // Only a hosted view has a clipboard; the table's text is built at the moment of
            // copying.
            if (view.host())
                view.host()->clipboard().setText(birdsEyeText(*form(view).birdsEyeTable()));
        };
        // Copy is on only while the bird's eye table is shown, since that table is what gets read.
        r->enabled = [](const ViewForm &view) {
            return view.host() != nullptr && form(view).birdsEyeShown();
        };
    }
    // A display flag rather than a mode, so it ticks on its own.
    bindDisplay(
        rows, "weeks.variableWidths", [](WeeksDisplay &x) { x.variableWidths = !x.variableWidths; },
        [](const WeeksDisplay &x) { return x.variableWidths; });
    using Columns = WeeksDisplay::Columns;
    // The columns setting is one value, so the three items tick as a group.
    for (const auto &[id, columns] : {std::pair{"weeks.columnsCode", WeeksDisplay::Code},
                                      std::pair{"weeks.columnsDefault", WeeksDisplay::Default},
                                      std::pair{"weeks.columnsAll", WeeksDisplay::All}}) {
        const Columns c = columns;
        bindDisplay(
            rows, QString::fromLatin1(id), [c](WeeksDisplay &x) { x.columns = c; },
            [c](const WeeksDisplay &x) { return x.columns == c; });
    }
    bindDisplay(
        rows, "weeks.multiplied", [](WeeksDisplay &x) { x.multiplied = !x.multiplied; },
        [](const WeeksDisplay &x) { return x.multiplied; });
    bindDisplay(
        rows, "weeks.cumulative", [](WeeksDisplay &x) { x.cumulative = !x.cumulative; },
        [](const WeeksDisplay &x) { return x.cumulative; });
    bindDisplay(
        rows, "weeks.scheduledPeriods", [](WeeksDisplay &x) { x.scheduled = !x.scheduled; },
        [](const WeeksDisplay &x) { return x.scheduled; });
}

// Builds the rows in menu order with the builder, then binds their handlers by id. Binding must
// come after every add, since each binder finds its row by id and skips any id that is not there
// yet.
std::vector<ViewCommand> weeksTable()
{
    // The prefix turns add("bookCell") into the row "weeks.bookCell" that the binders look up.
    ViewTableBuilder t{ViewTag::Weeks, "weeks.", {}, {}};
    // What a cell and a row of the grid offer.
    t.menu = "Edit";
    // Captions and hints become the menu texts and status tips. Rows built without keys get them
    // later in bindWeeksCommands, or not at all.
    t.add("bookCell", "Make / cancel booking", "Book this cell");
    t.add("increase", "Increase allocation by one");
    t.add("decrease", "Decrease allocation by one");
    t.add("eraseCell", "Erase cell");
    t.group("bookEvent", "Set or cancel bookings", "Book this event");
    t.add("eraseAllocations", "Clear allocations up to selected week");
    t.add("unschedule", "Unschedule up to selected week");
    t.add("autoAllocate", "Auto-allocate remaining periods up to active week");
    t.add("copyTimetable", "Copy timetable to subsequent weeks");
    t.add("shiftLeft", "Shift allocation left", "Move the allocation a week earlier (or drag it)");
    t.add("shiftRight", "Shift allocation right", "Move the allocation a week later (or drag it)");
    t.add("bookingType", "Change booking type", "The kind of booking new bookings get");
    // Whole weeks.
    t.group("copyWeek", "Copy week");
    t.add("pasteWeek", "Paste week");
    // A slash in the menu path makes a submenu of Edit; the next items go there until the menu is
    // set back.
    t.menu = "Edit/Paste week Special ...";
    t.items("pasteSpecial", {"1 Timetables to this week", "2 Timetables to all subsequent weeks",
                             "3 Bookings to this week", "4 Bookings to all subsequent weeks",
                             "5 Single day of week"});
    // Back to Edit itself: later adds land after the submenu in the same menu.
    t.menu = "Edit";
    t.add("insertWeek", "Insert week", "Insert new week before the current week");
    t.add("deleteWeek", "Delete week");
    t.add("splitWeek", "Split week");
    t.add("splitAllWeeks", "Split all weeks", "Split all weeks into calendar weeks");
    t.menu = "Edit/Change the week length";
    t.add("lengthUp", "Increase by one");
    t.add("lengthDown", "Decrease by one");
    t.menu = "Edit/Clear in week";
    t.items("clear", {"1 Bookings from timetables", "2 Scheduled periods", "3 Bookings from weeks",
                      "4 Allocated and scheduled periods"});
    t.menu = "Edit";
    t.add("compareWeek", "Compare week");
    t.add("protect", "Protect first weeks", "Choose the first week open for changes");
    t.add("autoFill",
          "Schedule events automatically after allocating periods to weeks in Weeks view",
          "Place the periods a week gets at once");
    t.add("fillWeek", "Fill current week", "Schedule every event in the current week");
    t.menu = "Edit/Book this week ...";
    t.items("bookWeek", {"1 Make bookings to all events", "2 Cancel all bookings",
                         "3 Select events for bookings"});
    // Events.
    t.menu = "Edit";
    // group puts a separator before the row, opening the events section.
    t.group("setAllocatedToScheduled", "Set ALLOCATED = SCHEDULED ...");
    t.add("increaseAllocations", "Increase allocations by one  ...");
    t.add("setPlannedToAllocated", "Set PLANNED = ALLOCATED ...");
    t.add("copyAllocation", "Copy allocation");
    t.add("pasteAllocation", "Paste allocation");
    t.group("searchUnallocated", "Search for unallocated events", {}, {key(Qt::Key_F3)});
    t.add("prerequisites", "Check event prerequisites");
    t.add("markByResource", "Mark events by resource");
    t.add("nextMarked", "Next marked event", {}, {key(Qt::CTRL | Qt::Key_N)});
    t.add("previousMarked", "Previous marked event", {}, {key(Qt::CTRL | Qt::Key_P)});
    t.add("lock", "Lock / unlock event");
    t.add("copyGrid", "Copy grid to the Clipboard");
    t.add("pasteGrid", "Paste grid from the Clipboard");
    t.menu = "Edit/Optimise (for demos only)";
    t.items("demoOptimise", {"1 Automatic allocation", "2 Automatic scheduling", "3 Both",
                             "4 Clear periods from weeks", "5 Clear periods from timetables"});
    // What the grid shows.
    t.menu = "View";
    t.add("numbers", "Numbers");
    t.add("percentages", "Percentages");
    t.add("gantt", "Gantt chart");
    t.group("multiplied", "Multiplied periods");
    t.add("cumulative", "Cumulative periods");
    t.add("scheduledPeriods", "Scheduled periods");
    t.add("variableWidths", "Variable week widths");
    t.group("sumWindow", "Sum window", "Show totals for linked resources");
    t.add("birdsEye", "Bird's eye view", "Show allocated periods by resources");
    t.menu = "View/Show columns ...";
    t.add("columnsCode", "Event code");
    t.add("columnsDefault", "Default columns");
    t.add("columnsAll", "All columns");
    t.menu = "View/Bird's eye view";
    t.add("birdsScheduled", "Scheduled");
    t.add("birdsAllocated", "Allocated");
    t.add("birdsUnscheduled", "Unscheduled");
    t.add("birdsUtilisation", "Utilisation");
    t.add("birdsHeatMap", "Heat map");
    t.add("birdsCopy", "Copy");
    // The grid's pop-up menu.
    t.menu = ContextMenu;
    t.add("duplicate", "Duplicate event");
    t.add("splitAllocation", "Split allocation from");
    t.add("balanceAllocation", "Balance allocation from");
    t.add("useUnscheduled", "Use unscheduled periods from");
    t.add("cancelLast", "Cancel", "Undo the last duplicate, split, balance or unscheduled");
    bindWeeksCommands(t.rows);
    return std::move(t.rows);
}

} // namespace

const std::vector<ViewCommand> &TEditForm::commandTable()
{
    // Built once, on the first call, and kept until the program ends, so it outlives every view
    // that keeps a pointer to it.
    static const std::vector<ViewCommand> rows = weeksTable();
    return rows;
}

} // namespace quivra
