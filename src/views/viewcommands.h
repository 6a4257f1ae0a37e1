#pragma once

// What the command tables of the four views share. Each view's menus, pop-up menus and keys are
// rows of the same shape as the main frame's command table: where a command sits, its caption,
// its keys, its hint, when it is enabled and what it does. The tables exist without a view: a
// handler takes the view it runs in, so the tables can be listed (quivra --list-commands) and
// checked for clashing keys before any window is open. Each view's class gives its table
// (commandTable()), built in the view's folder beside the handlers of its rows.
//
// A row without a handler is a command the view does not offer yet: its action is there,
// disabled, so its key is taken and its place in the menus is fixed.
//
// Keys are scoped to the view (Qt::WidgetWithChildrenShortcut): the same key may mean different
// things in two views, but never in a view and in the frame, whose keys are live together with
// the active view's.

#include "views/viewform.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

class QMenu;

namespace quivra {

// The pop-up menu of a view is a menu like the others; its path starts with this name.
inline const QString ContextMenu = QStringLiteral("Context");

struct ViewCommand
{
    QString id; // stable name ("events.bulkSchedule"), for the views and their tests
    ViewTag window;
    QString menu;    // "Edit", a submenu path "Edit/Copy to the Clipboard", or "Context/..."
    QString caption; // with its "&" accelerator
    QList<QKeySequence> shortcuts; // the first is the one a menu shows
    QString hint;
    std::function<bool(const ViewForm &)> enabled; // empty: always, once there is a handler
    std::function<void(ViewForm &)> run;           // empty: not offered yet
    std::function<bool(const ViewForm &)> checked; // empty: not a checkable item
    // The caption as the view's state makes it ("Edit \"BRC\""); empty: `caption` always.
    std::function<QString(const ViewForm &)> captionNow;
    bool separatorBefore = false;
};

// Binds `row` to a command on the data set, run through the view's host: the row is offered
// once the view is hosted (and `enabled`, when given, agrees); when the command returns true it
// changed the data set, and every view is rebuilt.
using ViewDataCommand = std::function<bool(ScheduleData &, Prompter &, ViewForm &)>;
void bindDataCommand(ViewCommand &row, ViewDataCommand command,
                     std::function<bool(const ViewForm &)> enabled = {});

// The row of `rows` with `id` ("events.bulkSchedule"); nullptr when there is none.
ViewCommand *findRow(std::vector<ViewCommand> &rows, const QString &id);
const ViewCommand *findRow(const std::vector<ViewCommand> &rows, const QString &id);

// A key of a row: key(Qt::CTRL | Qt::Key_F3).
inline QKeySequence key(QKeyCombination combination)
{
    return QKeySequence(combination);
}

// Builds one view's rows tersely: the tables read like the menus they make. Each view's table
// is built in its folder, beside the handlers of its rows.
struct ViewTableBuilder
{
    using Keys = QList<QKeySequence>;

    ViewTag window;
    QString prefix; // of the ids: "resources."
    std::vector<ViewCommand> rows;
    QString menu;

    ViewCommand &add(const QString &id, const QString &caption, const QString &hint = {},
                     const Keys &keys = {});
    // The same after a separator.
    ViewCommand &group(const QString &id, const QString &caption, const QString &hint = {},
                       const Keys &keys = {});
    // Numbered items of a submenu: "<id>1" ... with the captions given.
    void items(const QString &id, std::initializer_list<const char *> captions);
};

// The view's name as its window shows it ("Resources").
QString viewName(ViewTag tag);

// Installs `rows`, the view's table (which outlives the view), on `view`: one action each, with
// its keys scoped to the view, and a pop-up menu holding the view's menus. A view calls it once
// it is built.
void installViewCommands(ViewForm &view, const std::vector<ViewCommand> &rows);
// Re-evaluates which of the view's commands are enabled and checked, and their captions.
void updateViewCommands(ViewForm &view);
// Puts the view's menus (Edit, View: the submenus of its pop-up menu that its table names,
// not the pop-up menus of its parts) into a menu bar of its own at the top of the view, so its
// commands are in sight. After installViewCommands.
void installViewMenuBar(ViewForm &view);

} // namespace quivra
