#pragma once

// TMatsForm, the Timetables view: the week timetable of one timetabled resource (the master) in
// the active week, with the event list of its unscheduled periods and the linked timetables of
// the current event's resources. A double-click places, removes or books; a block is dragged to
// another slot, the conflicts of the slot under it shown while it moves; the view's Edit menu
// holds the block commands with Undo and Redo. The commands' logic is in
// commands/timetablecommands.h; the view keeps their session (the week matrix with its log) and
// runs them through its host.

#include "commands/timetables/timetablecommands.h"
#include "commands/timetables/timetablemoves.h"
#include "views/timetables/timetablemodel.h"
#include "views/viewform.h"

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QMenuBar;
class QScrollArea;
class QTableView;
class QVBoxLayout;

namespace quivra {

class TMatsForm final : public ViewForm
{
    Q_OBJECT

public:
    TMatsForm(const ScheduleData &d, const ViewOptions &options, QWidget *parent = nullptr);

    ViewTag tag() const override { return ViewTag::Timetables; }
    // The view's command table, in menu order, its rows bound to their handlers
    // (timetablerows.cpp).
    static const std::vector<ViewCommand> &commandTable();
    void refresh() override;
    void followCurrentCode() override;

    TimetableModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    QListWidget *eventList() const { return m_events; }
    QLabel *statusLine() const { return m_statusLine; }
    // The resource whose timetable is shown, 0 when none.
    CodeId resource() const { return m_model->code(); }
    // The linked timetables shown, one per resource of the current event beside the master.
    const std::vector<QTableView *> &linkedTables() const { return m_linked; }

    // The timetables offered, and the place of the one shown among them (-1 when none).
    int timetableCount() const { return static_cast<int>(m_timetables.size()); }
    int timetableIndex() const;
    // Shows the timetable at `index`, held within the ones offered, as if the user chose it.
    void chooseTimetable(int index);
    const std::vector<CodeId> &timetables() const { return m_timetables; }

    // The cell display options (the host's settings keep them; a view without a host keeps its
    // own), and the double-clicks counted for the action counters.
    const CellDisplayOptions &cellOptions() const { return m_model->cellOptions(); }
    void setCellOptions(const CellDisplayOptions &options);
    int &doubleClicks() { return m_doubleClicks; }

    // The commands' session: the week matrix and what the view works on.
    TimetablesSession &session() { return m_session; }
    const TimetablesSession &session() const { return m_session; }
    // Runs a command of the view on the data set through the host: the matrix is brought to the
    // active week first; a change rebuilds every view (keeping this view's log).
    using Command =
        std::function<TimetableOutcome(ScheduleData &, TimetablesSession &, Prompter &)>;
    void run(const Command &command);
    // The same for a command no menu row names (a double click, a drop), named `name`.
    void runNamed(const std::string &name, const Command &command);
    // The master timetable's selection, or its current cell; false when there is none.
    bool selectedArea(CellArea &area) const;

    // The drag of a block: begins on the cell of a block, moves over cells (showing at every
    // start cell what a drop would do, and under the block whether it fits, what clashes and the
    // rules it breaks), and drops; also what the mouse does on the grid.
    bool beginDrag(int day, int bell);
    DragProbe dragTo(int day, int bell);
    void drop(int day, int bell);
    void cancelDrag();
    bool dragging() const { return static_cast<bool>(m_drag); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showResource(CodeId r);
    void onResourceChosen(int index);
    void onCellClicked(const QModelIndex &index);
    void onCellDoubleClicked(const QModelIndex &index);
    void onEventChosen(int row);
    // Brings the session to the data set and the week without asking; false without a host.
    bool prepareSession();
    void showSession();
    void fillEventList();
    void fillLinked();
    void updateMarks();
    void updateStatus();
    void buildMenuBar();

    TimetableModel *m_model;
    QComboBox *m_resources;
    QLabel *m_status;
    QLabel *m_statusLine;
    QTableView *m_table;
    QListWidget *m_events;
    QScrollArea *m_linkedArea;
    QWidget *m_linkedBox;
    QVBoxLayout *m_linkedLayout;
    QMenuBar *m_menuBar = nullptr;
    std::vector<QTableView *> m_linked;
    std::vector<CodeId> m_timetables; // combo entries
    std::vector<CodeId> m_listed;     // event list entries
    TimetablesSession m_session;
    MasterBlock m_drag;
    DropMap m_dropMap{}; // what a drop of m_drag does at each start cell
    QPoint m_pressAt;
    MasterBlock m_pressed;
    bool m_filling = false;
    bool m_ownChange = false;
    int m_doubleClicks = 0;
};

// What the folder's other files add to the view as it builds and shows itself; they use the
// view's class, so the view knows them only by these declarations.

// The week choice above the master timetable (timetablepanels.cpp).
QComboBox *newWeekChoice(TMatsForm &view);
// Brings the shown panels up to date with the view (called whenever it shows its session).
void refreshTimetablePanels(TMatsForm &view);

// A right click on the event list makes the line under the mouse current and pops up the event
// list's menu there; one on the linked timetables' panel outside a timetable pops up their menu
// for none of them (to show hidden categories again) (timetablepopuprows.cpp).
void installPopupMenus(TMatsForm &view);
// A right click on the linked timetable of resource r pops up the linked timetables' menu for r;
// its cells hint whether the current event can go there, as tooltips and in the status line.
void installLinkedMenu(TMatsForm &view, QTableView &table, CodeId r);

// Makes the three code modes of the view's actions one exclusive group
// (timetabledisplayrows.cpp).
void groupCellDisplayActions(TMatsForm &view);

// Shows "Undo last (of n steps)" and "Redo first (of n steps)" on the view's actions
// (timetablerows.cpp).
void showUndoCaptions(TMatsForm &view);

// The Timetables view a command row of its table runs in.
inline TMatsForm &timetablesView(ViewForm &view)
{
    return static_cast<TMatsForm &>(view);
}
inline const TMatsForm &timetablesView(const ViewForm &view)
{
    return static_cast<const TMatsForm &>(view);
}

} // namespace quivra
