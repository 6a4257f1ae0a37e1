/*
 * Binds the Timetables view's display rows. Each numbered display item row edits a copy of the
 * view's cell options and sets it back, the hint row turns cell hints off, and the counters row
 * shows the action counters through the view's run. groupCellDisplayActions makes the actions of
 * the items after CellOptionItems one exclusive group, so checking one unchecks the others.
 */
#include "views/timetables/timetabledisplayrows.h"

#include "views/timetables/timetablesview.h"

#include <QAction>
#include <QActionGroup>
#include <QToolTip>

namespace quivra {
namespace {

// Row ids run from timetables.display1 to timetables.displayN, N being CellDisplayItems;
// groupCellDisplayActions matches action object names against these same ids.
QString displayId(int item)
{
    return QStringLiteral("timetables.display%1").arg(item);
}

} // namespace

void bindTimetableDisplayRows(std::vector<ViewCommand> &rows)
{
    // The options are the view's own: they need no data set, only somewhere to be kept.
    for (int item = 1; item <= CellDisplayItems; ++item) {
        ViewCommand *row = findRow(rows, displayId(item));
        if (!row)
            continue;
        // The view's options are changed through a copy and set back whole.
        row->run = [item](ViewForm &view) {
            CellDisplayOptions options = timetablesView(view).cellOptions();
            chooseCellDisplayItem(options, item);
            timetablesView(view).setCellOptions(options);
        };
        row->checked = [item](const ViewForm &view) {
            return cellDisplayItemChecked(timetablesView(view).cellOptions(), item);
        };
    }
    if (ViewCommand *row = findRow(rows, "timetables.hideHint")) {
        // Hides the hint shown and the hints to come; "Show cell hints" brings them back.
        row->run = [](ViewForm &view) {
            QToolTip::hideText();
            CellDisplayOptions options = timetablesView(view).cellOptions();
            options.set(CellOption::CellHints, false);
            timetablesView(view).setCellOptions(options);
        };
        row->enabled = [](const ViewForm &view) {
            return timetablesView(view).cellOptions().on(CellOption::CellHints);
        };
    }
    if (ViewCommand *row = findRow(rows, "timetables.counters")) {
        row->run = [](ViewForm &view) {
            TMatsForm &timetables = timetablesView(view);
            // run supplies the session and prompter; the double clicks counted by the view are
            // passed along to the counters.
            timetables.run([&timetables](ScheduleData &, TimetablesSession &s, Prompter &p) {
                showActionCounters(p, s, timetables.doubleClicks());
                return TimetableOutcome{};
            });
        };
        row->enabled = [](const ViewForm &view) { return view.host() != nullptr; };
    }
}

// Must run once the view's actions exist, since only those found then are grouped. The group is
// parented to the view, and actions of items 1 to CellOptionItems stay outside it and toggle on
// their own.
void groupCellDisplayActions(TMatsForm &view)
{
    auto *group = new QActionGroup(&view);
    group->setExclusive(true);
    for (QAction *action : view.actions())
        for (int item = CellOptionItems + 1; item <= CellDisplayItems; ++item)
            if (action->objectName() == displayId(item))
                group->addAction(action);
}

} // namespace quivra
