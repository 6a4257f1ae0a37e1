/*
 * Binds the Timetables view's pop-up command rows to session commands, and wires the right-click
 * menus and cell hints of the event list and the linked timetables. bindPopup wraps each command
 * so that it runs through the view's run on its session, and enables it only while the view is
 * hosted and a predicate on the session agrees. Each right-click handler finds its submenu by
 * title through timetablePopup, sets or clears the session's linkedTarget, refreshes enabling with
 * updateViewCommands and only then pops the menu up. LinkedHints, owned by a linked table, answers
 * its tooltips, and its hint also feeds the status line.
 */
#include "views/timetables/timetablepopuprows.h"

#include "commands/timetables/timetablepopups.h"
#include "views/qtext.h"
#include "views/timetables/timetablesview.h"

#include <QAction>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTableView>
#include <QToolTip>

#include <utility>

namespace quivra {
namespace {

// A pop-up command run through the view on its session, offered once the view is hosted and
// `enabled` agrees.
void bindPopup(std::vector<ViewCommand> &rows, const QString &id, TMatsForm::Command command,
               std::function<bool(const TimetablesSession &)> enabled)
{
    ViewCommand *row = findRow(rows, "timetables." + id);
    // A row missing from the table is skipped without error, so binding an id that was never added
    // does nothing.
    if (!row)
        return;
    row->run = [command = std::move(command)](ViewForm &view) {
        timetablesView(view).run(command);
    };
    row->enabled = [enabled = std::move(enabled)](const ViewForm &view) {
        // The host is checked first, so the predicate never runs on an unhosted view, and the
        // session is read again at each enabling query.
        return view.host() != nullptr && enabled(timetablesView(view).session());
    };
}

// A zero event means there is no current event; a zero linkedTarget means the last right-click was
// not over a linked timetable.
bool hasEvent(const TimetablesSession &s)
{
    return s.event() != 0;
}

bool hasLinked(const TimetablesSession &s)
{
    return s.linkedTarget != 0;
}

bool hasEventAndLinked(const TimetablesSession &s)
{
    return s.event() != 0 && s.linkedTarget != 0;
}

void setCaption(TMatsForm &view, const QString &id, const std::string &caption)
{
    // Every action with this object name gets the caption; when none matches, no caption changes.
    for (QAction *action : view.actions())
        if (action->objectName() == id)
            action->setText(toQString(caption));
}

// The linked timetables' cell hints: a tooltip over a cell, and the status line as the mouse
// moves over the cells.
class LinkedHints final : public QObject
{
public:
    // Parented to the table, so it is deleted with the table; the view is held through a QPointer,
    // so hints come back empty once the view is gone.
    LinkedHints(TMatsForm &view, QTableView &table, CodeId r)
        : QObject(&table), m_view(&view), m_table(table), m_r(r)
    {}

    QString hint(const QModelIndex &cell) const
    {
        if (!cell.isValid() || !m_view || !m_view->host())
            return {};
        // Model rows and columns count from 0, while linkedCellHint takes days and bells from 1:
        // column 2, row 0 is day 3, bell 1.
        return toQString(linkedCellHint(m_view->host()->data(), m_view->session(), m_r,
                                        cell.column() + 1, cell.row() + 1));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only tooltip events are handled here; every other event passes through untouched.
        if (event->type() != QEvent::ToolTip)
            return QObject::eventFilter(watched, event);
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = hint(m_table.indexAt(help->pos()));
        // An empty hint falls back to the default handling rather than showing an empty tip.
        if (text.isEmpty())
            return QObject::eventFilter(watched, event);
        QToolTip::showText(help->globalPos(), text, &m_table);
        // Returning true consumes the event, so no second tooltip appears.
        return true;
    }

private:
    QPointer<TMatsForm> m_view;
    QTableView &m_table;
    CodeId m_r;
};

} // namespace

void bindTimetablePopupRows(std::vector<ViewCommand> &rows)
{
    // Builds one session command per PeriodChange, each capturing its change by value.
    const auto periods = [](PeriodChange change) {
        return [change](ScheduleData &d, TimetablesSession &s, Prompter &) {
            return changeEventPeriods(d, s, change);
        };
    };
    bindPopup(rows, "periodAdd", periods(PeriodChange::Add), hasEvent);
    bindPopup(rows, "periodRemove", periods(PeriodChange::Remove), hasEvent);
    bindPopup(rows, "clearUnscheduled", periods(PeriodChange::ClearUnscheduled), hasEvent);
    // Adding an event needs nothing beyond a hosted view, so its predicate always agrees.
    bindPopup(rows, "eventAdd", addEventToWeek, [](const TimetablesSession &) { return true; });
    bindPopup(
        rows, "eventRemove",
        [](ScheduleData &d, TimetablesSession &s, Prompter &) { return removeEventFromWeek(d, s); },
        hasEvent);
    bindPopup(
        rows, "activateLinked",
        [](ScheduleData &, TimetablesSession &s, Prompter &) { return activateLinked(s); },
        hasLinked);
    bindPopup(
        rows, "hideCategory",
        [](ScheduleData &d, TimetablesSession &s, Prompter &) { return hideLinkedCategory(d, s); },
        hasLinked);
    bindPopup(
        rows, "showCategories",
        [](ScheduleData &, TimetablesSession &s, Prompter &) { return showLinkedCategories(s); },
        [](const TimetablesSession &s) { return s.hiddenLinked != 0; });
    bindPopup(rows, "replaceLinked", replaceLinked, hasEventAndLinked);
    bindPopup(rows, "removeLinked", removeLinked, hasEventAndLinked);
}

QMenu *timetablePopup(const TMatsForm &view, const QString &title)
{
    // nullptr when the view has no context menu and also when no submenu has the title; the first
    // submenu that matches wins.
    if (!view.contextMenu())
        return nullptr;
    for (QAction *action : view.contextMenu()->actions())
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    return nullptr;
}

void installPopupMenus(TMatsForm &view)
{
    QListWidget *list = view.eventList();
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, &view,
                     [&view, list](const QPoint &pos) {
                         const int row = list->indexAt(pos).row();
                         // A right-click on an item makes it current, so the event commands act on
                         // the clicked event; a click on empty space (row -1) keeps the current
                         // row.
                         if (row >= 0)
                             list->setCurrentRow(row);
                         QMenu *menu = timetablePopup(view, QStringLiteral("Event list"));
                         if (!menu)
                             return;
                         // Enabling is recomputed just before the popup, since predicates such as
                         // hasEvent read the session as it is now.
                         updateViewCommands(view);
                         menu->popup(list->viewport()->mapToGlobal(pos));
                     });
    auto *area = view.findChild<QScrollArea *>(QStringLiteral("linkedTimetables"));
    if (!area)
        return;
    area->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(area, &QWidget::customContextMenuRequested, &view,
                     [&view, area](const QPoint &pos) {
                         QMenu *menu = timetablePopup(view, QStringLiteral("Linked timetables"));
                         if (!menu)
                             return;
                         // The scroll area's background is not a linked timetable, so the target
                         // is cleared and every command that needs one turns off.
                         view.session().linkedTarget = 0;
                         updateViewCommands(view);
                         menu->popup(area->viewport()->mapToGlobal(pos));
                     });
}

void installLinkedMenu(TMatsForm &view, QTableView &table, CodeId r)
{
    auto *hints = new LinkedHints(view, table, r);
    // The filter goes on the viewport, the widget that receives the cells' tooltip events.
    table.viewport()->installEventFilter(hints);
    // Tracking makes entered fire while the mouse only hovers, which keeps the status line
    // current.
    table.setMouseTracking(true);
    QObject::connect(&table, &QAbstractItemView::entered, &view,
                     [&view, hints](const QModelIndex &cell) {
                         const QString text = hints->hint(cell);
                         if (!text.isEmpty())
                             view.statusLine()->setText(text);
                     });
    table.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&table, &QWidget::customContextMenuRequested, &view,
                     [&view, &table, r](const QPoint &pos) {
                         QMenu *menu = timetablePopup(view, QStringLiteral("Linked timetables"));
                         // Without a host there is no data for the captions, so no menu opens.
                         if (!menu || !view.host())
                             return;
                         TimetablesSession &s = view.session();
                         // The clicked table's code becomes the target before the captions and the
                         // enabling are computed, because both read it.
                         s.linkedTarget = r;
                         const ScheduleData &d = view.host()->data();
                         setCaption(view, QStringLiteral("timetables.replaceLinked"),
                                    replaceLinkedCaption(d, s, r));
                         setCaption(view, QStringLiteral("timetables.removeLinked"),
                                    removeLinkedCaption(d, s, r));
                         updateViewCommands(view);
                         menu->popup(table.viewport()->mapToGlobal(pos));
                     });
}

} // namespace quivra
