/*
 * Turns a view's command table into Qt actions and menus, and keeps their state current.
 * installViewCommands makes one QAction per row. It files each action into a pop-up menu whose
 * submenus come from the rows' slash-separated menu paths, and wires its trigger to the row's
 * handler. Each action keeps its row's index and id, so updateViewCommands can find the row again
 * and re-read `enabled`, `checked` and `captionNow` whenever a menu is about to show and after
 * every command. installViewMenuBar must run after installViewCommands, because it reuses the
 * pop-up's named submenus in a menu bar.
 */
#include "views/viewcommands.h"

#include <QAction>
#include <QHash>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

#include <algorithm>

namespace quivra {
namespace {

// The menu at `path` under `root`, made on first use; "Context" items sit in the root itself.
QMenu *submenu(QMenu *root, QHash<QString, QMenu *> &menus, const QString &path)
{
    // An empty path and the bare "Context" name both mean the root, so a path "Context/X" resolves
    // its parent to the root and puts X directly in the pop-up.
    if (path == ContextMenu || path.isEmpty())
        return root;
    if (QMenu *menu = menus.value(path))
        return menu;
    // Parents are made first, by recursing on the part before the last slash: "Edit/Clear in week"
    // finds or makes "Edit", then adds "Clear in week" under it, and both are cached under their
    // full paths for later rows.
    const qsizetype slash = path.lastIndexOf('/');
    QMenu *parent = slash < 0 ? root : submenu(root, menus, path.left(slash));
    QMenu *menu = parent->addMenu(slash < 0 ? path : path.mid(slash + 1));
    menus.insert(path, menu);
    return menu;
}

} // namespace

// Linear scan in table order; when ids repeat, the first matching row wins.
ViewCommand *findRow(std::vector<ViewCommand> &rows, const QString &id)
{
    for (ViewCommand &row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

const ViewCommand *findRow(const std::vector<ViewCommand> &rows, const QString &id)
{
    for (const ViewCommand &row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

ViewCommand &ViewTableBuilder::add(const QString &id, const QString &caption, const QString &hint,
                                   const Keys &keys)
{
    // The id gets the builder's prefix and the row takes the builder's current menu, so callers
    // set `menu` before each run of adds. The returned reference points into `rows` and holds only
    // until the next add, whose push_back may reallocate.
    ViewCommand row;
    row.id = prefix + id;
    row.window = window;
    row.menu = menu;
    row.caption = caption;
    row.shortcuts = keys;
    row.hint = hint;
    rows.push_back(row);
    return rows.back();
}

ViewCommand &ViewTableBuilder::group(const QString &id, const QString &caption, const QString &hint,
                                     const Keys &keys)
{
    ViewCommand &row = add(id, caption, hint, keys);
    row.separatorBefore = true;
    return row;
}

void ViewTableBuilder::items(const QString &id, std::initializer_list<const char *> captions)
{
    // Ids are numbered from 1: items("clear", four captions) adds "clear1" to "clear4", all in the
    // current menu.
    int n = 0;
    for (const char *caption : captions)
        add(id + QString::number(++n), QString::fromLatin1(caption));
}

void bindDataCommand(ViewCommand &row, ViewDataCommand command,
                     std::function<bool(const ViewForm &)> enabled)
{
    // Without a host the handler does nothing; a true result from the command makes the host
    // rebuild.
    row.run = [command = std::move(command)](ViewForm &view) {
        ViewHost *host = view.host();
        if (host && command(host->data(), host->prompter(), view))
            host->dataChanged();
    };
    row.enabled = [enabled = std::move(enabled)](const ViewForm &view) {
        return view.host() != nullptr && (!enabled || enabled(view));
    };
}

QString viewName(ViewTag tag)
{
    switch (tag) {
    case ViewTag::Resources:
        return QStringLiteral("Resources");
    case ViewTag::Events:
        return QStringLiteral("Events");
    case ViewTag::Weeks:
        return QStringLiteral("Weeks");
    case ViewTag::Timetables:
        return QStringLiteral("Timetables");
    }
    return {};
}

void installViewCommands(ViewForm &view, const std::vector<ViewCommand> &rows)
{
    // Only the pointer is kept, so `rows` must outlive the view.
    view.setCommandRows(&rows);
    auto *menu = new QMenu(&view);
    menu->setObjectName(QStringLiteral("viewMenu"));
    QHash<QString, QMenu *> menus;
    // The view's own pop-up items come first, its menus after them.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        order[i] = i;
    // The sort is stable, so table order holds within each group; only the rows under the pop-up
    // move ahead of the named menus.
    std::stable_sort(order.begin(), order.end(), [&rows](std::size_t a, std::size_t b) {
        return rows[a].menu.startsWith(ContextMenu) && !rows[b].menu.startsWith(ContextMenu);
    });
    for (const std::size_t i : order) {
        const ViewCommand &row = rows[i];
        QMenu *target = submenu(menu, menus, row.menu);
        if (row.separatorBefore)
            target->addSeparator();
        auto *action = new QAction(row.caption, &view);
        action->setObjectName(row.id);
        // The row's index, checked against the id in updateViewCommands, ties the action back to
        // its row.
        action->setData(static_cast<qulonglong>(i));
        action->setShortcuts(row.shortcuts);
        // Keys act while the focus is anywhere in this view, and only there.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setStatusTip(row.hint);
        action->setToolTip(row.hint.isEmpty() ? row.caption : row.hint);
        action->setCheckable(static_cast<bool>(row.checked));
        if (row.run) {
            const auto run = row.run;
            const std::string name = row.caption.toStdString();
            QObject::connect(action, &QAction::triggered, &view, [&view, run, name] {
                view.finishEditing();
                // The host records what the command changes as one step of its history.
                if (ViewHost *host = view.host())
                    host->runCommand(name, [&view, &run] { run(view); });
                else
                    run(view);
                // Runs after the handler, so states and captions show what the command changed.
                updateViewCommands(view);
            });
        }
        target->addAction(action);
        view.addAction(action);
    }
    QObject::connect(menu, &QMenu::aboutToShow, &view, [&view] { updateViewCommands(view); });
    view.setContextMenu(menu);
    updateViewCommands(view);
}

void updateViewCommands(ViewForm &view)
{
    if (!view.commandRows())
        return;
    const std::vector<ViewCommand> &rows = *view.commandRows();
    for (QAction *action : view.actions()) {
        bool ok = false;
        const qulonglong i = action->data().toULongLong(&ok);
        // Actions whose data is no index of this table, or whose index names a row with another
        // id, are not from this table and are left alone.
        if (!ok || i >= rows.size() || rows[i].id != action->objectName())
            continue;
        const ViewCommand &row = rows[i];
        // A row without a handler stays disabled whatever its `enabled` says.
        action->setEnabled(row.run && (!row.enabled || row.enabled(view)));
        if (row.checked)
            action->setChecked(row.checked(view));
        if (row.captionNow)
            action->setText(row.captionNow(view));
    }
}

void installViewMenuBar(ViewForm &view)
{
    auto *layout = view.layout();
    if (!view.contextMenu() || !layout)
        return;
    // The menus of the view's table; the pop-up menus of its parts stay where they pop up.
    QStringList named;
    if (const auto *rows = view.commandRows())
        for (const ViewCommand &row : *rows)
            if (!row.menu.startsWith(ContextMenu))
                named << row.menu.section(QLatin1Char('/'), 0, 0);
    auto *bar = new QMenuBar(&view);
    bar->setObjectName(QStringLiteral("viewMenuBar"));
    for (QAction *action : view.contextMenu()->actions())
        if (QMenu *menu = action->menu(); menu && named.contains(menu->title())) {
            bar->addMenu(menu);
            // Opening a menu of the bar shows the captions and states of now, as the pop-up
            // menu does.
            QObject::connect(menu, &QMenu::aboutToShow, &view,
                             [&view] { updateViewCommands(view); });
        }
    layout->setMenuBar(bar);
}

} // namespace quivra
