/*
 * Builds and drives the Timetables view: a choice of timetabled resources, the list of the current
 * event's lectures, the master grid and one compact grid per other resource of the current event.
 * `refresh` rebuilds the list of timetables after a data change and shows one. `showSession` then
 * redraws every part from the session, which holds the week matrix, the master and the current
 * event. Commands go through `run`, so a change reaches the host, and the session's log survives
 * only changes the view made itself. A drag is read from mouse events on the master grid's
 * viewport: a press notes the block under it, a move past the drag distance starts the drag and
 * probes each slot, and a release drops it as an undoable command. `m_filling` is set while
 * widgets are filled, so their change signals are ignored then.
 */
#include "views/timetables/timetablesview.h"

#include "commands/timetables/timetablepopups.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "views/qtext.h"
#include "views/viewcommands.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace quivra {

namespace {

// Frames the slots of a block free for the current event with a thick line in the symbol's
// colour and draws their text in bold.
class FreeBlockDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the cell as usual, then frames it when the model gives a colour for the free-block
    // role. The pen is a darker shade of that colour, three pixels wide with mitred corners, and
    // the frame is inset by one pixel at the top-left and two at the bottom-right. save/restore
    // keep this pen and the empty brush from reaching later cells.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QVariant colour = index.data(TimetableModel::FreeBlockRole);
        if (!colour.isValid())
            return;
        painter->save();
        QPen pen(colour.value<QColor>().darker(150), 3);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        painter->restore();
    }

protected:
    // The base paint takes its font from this option, so setting bold here makes the text of
    // free-block cells bold.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(TimetableModel::FreeBlockRole).isValid())
            option->font.setBold(true);
    }
};

} // namespace

// `m_linkedBox` starts without a parent; `setWidget` below hands it to the scroll area.
// `m_linkedLayout` is built on it from the start, so the linked tables added later become its
// children.
TMatsForm::TMatsForm(const ScheduleData &d, const ViewOptions &options, QWidget *parent)
    : ViewForm(d, options, parent), m_model(new TimetableModel(d, options, this)),
      m_resources(new QComboBox(this)), m_status(new QLabel(this)), m_statusLine(new QLabel(this)),
      m_table(new QTableView(this)), m_events(new QListWidget(this)),
      m_linkedArea(new QScrollArea(this)), m_linkedBox(new QWidget),
      m_linkedLayout(new QVBoxLayout(m_linkedBox))
{
    m_resources->setObjectName("timetableChoice");
    m_resources->setToolTip(QStringLiteral("Select the timetable"));
    m_resources->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The model reads its cells from the session, so it must point at this view's member before
    // `refresh` fills it.
    m_model->setSession(&m_session);
    m_table->setObjectName("masterTimetable");
    m_table->setModel(m_model);
    m_table->setItemDelegate(new FreeBlockDelegate(m_table));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Day names that the columns have no room for are shortened, not cut.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        // Every column stretches to the same width, so the first section's size stands for all.
        // The room left for text is that width minus twice the style's header margin and four
        // pixels.
        QHeaderView *days = m_table->horizontalHeader();
        if (days->count() > 0)
            m_model->fitDayNames(days->sectionSize(0), days->fontMetrics(),
                                 2 * days->style()->pixelMetric(QStyle::PM_HeaderMargin) + 4);
    });
    // The filter turns raw mouse events on the grid into drags. With tracking off, move events
    // come only while a button is held.
    m_table->viewport()->installEventFilter(this);
    m_table->viewport()->setMouseTracking(false);
    m_events->setObjectName("eventList");
    m_events->setToolTip(
        QStringLiteral("ALLOC=allocated, SCHED=scheduled, LEFT=unscheduled lectures on this week"));
    m_statusLine->setObjectName("statusLine");
    m_statusLine->setWordWrap(true);
    m_linkedArea->setObjectName("linkedTimetables");
    m_linkedArea->setWidgetResizable(true);
    m_linkedArea->setWidget(m_linkedBox);
    m_linkedLayout->setContentsMargins(2, 2, 2, 2);

    auto *top = new QHBoxLayout;
    top->addWidget(newWeekChoice(*this));
    top->addWidget(m_resources);
    top->addWidget(m_status, 1);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_events);
    split->addWidget(m_table);
    split->addWidget(m_linkedArea);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    // The centre grid takes most of any extra width, the linked panel half as much and the event
    // list a quarter.
    split->setStretchFactor(2, 2);
    // The event list starts wide enough for a line of a usual code and its three counts.
    const int listWidth = m_events->fontMetrics().horizontalAdvance(
                              QStringLiteral("WWWWWW  ALLOC 99 SCHED 99 LEFT 99")) +
                          2 * m_events->frameWidth() + 8;
    split->setSizes({listWidth, 560, 300});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addWidget(m_statusLine);
    connect(m_resources, &QComboBox::currentIndexChanged, this, &TMatsForm::onResourceChosen);
    connect(m_table, &QTableView::clicked, this, &TMatsForm::onCellClicked);
    connect(m_table, &QTableView::doubleClicked, this, &TMatsForm::onCellDoubleClicked);
    connect(m_events, &QListWidget::currentRowChanged, this, &TMatsForm::onEventChosen);
    // Order matters: `refresh` fills the widgets first, the command table then builds the context
    // menu, the code-mode actions can only be grouped once they exist, and the menu bar copies
    // that menu's submenus.
    installPopupMenus(*this);
    refresh();
    installViewCommands(*this, commandTable());
    groupCellDisplayActions(*this);
    buildMenuBar();
}

// Without a context menu there are no menus to show, so the view gets no menu bar.
void TMatsForm::buildMenuBar()
{
    // The view's Edit and View menus, also in a menu bar of its own, so Undo and Redo are in
    // sight; their keys are the view's.
    if (!contextMenu())
        return;
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName("timetablesMenuBar");
    // Each submenu of the context menu is added itself, not a copy, so its actions, checks and
    // enabling stay one set in both places.
    for (QAction *action : contextMenu()->actions())
        if (QMenu *menu = action->menu())
            m_menuBar->addMenu(menu);
    // The cast relies on the constructor having set a QVBoxLayout as the view's layout.
    static_cast<QVBoxLayout *>(layout())->setMenuBar(m_menuBar);
}

// Gives -1 when the model shows code 0 or a code that is no longer offered.
int TMatsForm::timetableIndex() const
{
    const auto at = std::find(m_timetables.begin(), m_timetables.end(), m_model->code());
    return at == m_timetables.end() ? -1 : static_cast<int>(at - m_timetables.begin());
}

// With no timetables there is nothing to choose. Otherwise the index is held in range: 7 with
// three timetables becomes 2, and -3 becomes 0.
void TMatsForm::chooseTimetable(int index)
{
    if (m_timetables.empty())
        return;
    // The combo box tells onResourceChosen, which shows it and passes the code on.
    m_resources->setCurrentIndex(std::clamp(index, 0, timetableCount() - 1));
}

// While `run` reports its own change `m_ownChange` is set, so the session keeps its matrix and
// undo log through the rebuild. Any drag under way is dropped, since its block may be gone.
void TMatsForm::refresh()
{
    // A change made elsewhere (or another week) leaves the matrix behind: the next command
    // rebuilds it, and its log starts again.
    if (!m_ownChange)
        m_session.invalidate();
    m_drag = {};
    CodeId keep = m_model->code();
    // The data's current code wins when it is a resource with a timetable. Otherwise the view
    // tries to keep what it already shows.
    if (isResourceCode(m_d, m_d.currentCode) &&
        !(m_d.codes[m_d.currentCode].flags & NoTimetableBit))
        keep = m_d.currentCode;

    // Only resources whose category takes part in conflict checking have a timetable.
    m_timetables.clear();
    // Entry 0 of the resource list is its count, capped at MaxCodes, and the codes follow from
    // entry 1.
    const int count = std::min<int>(m_d.resourceList[0], MaxCodes);
    for (int i = 1; i <= count; ++i) {
        const CodeId r = m_d.resourceList[i];
        if (validCode(m_d, r) && !(m_d.codes[r].flags & NoTimetableBit))
            m_timetables.push_back(r);
    }
    // Clearing and adding items moves the combo's index, and `m_filling` keeps `onResourceChosen`
    // from taking those moves as a choice.
    m_filling = true;
    m_resources->clear();
    for (const CodeId r : m_timetables)
        m_resources->addItem(toQString(formatCode(m_d, r, ShowCodeAndName)));
    m_filling = false;
    setWindowTitle(QStringLiteral("Timetables: %1").arg(m_timetables.size()));

    // When the kept code is no longer offered, the first timetable is shown, or code 0 when none
    // is.
    if (std::find(m_timetables.begin(), m_timetables.end(), keep) == m_timetables.end())
        keep = m_timetables.empty() ? 0 : m_timetables.front();
    showResource(keep);
}

// A resource with a timetable becomes the master. An event becomes the session's current event
// only when the open matrix holds it; any other code changes nothing.
void TMatsForm::followCurrentCode()
{
    if (std::find(m_timetables.begin(), m_timetables.end(), m_d.currentCode) != m_timetables.end())
        showResource(m_d.currentCode);
    else if (isEventCode(m_d, m_d.currentCode) && m_session.isOpen() &&
             m_session.matrix().event(m_d.currentCode)) {
        m_session.setEvent(m_d.currentCode);
        showSession();
    }
}

void TMatsForm::showResource(CodeId r)
{
    const auto at = std::find(m_timetables.begin(), m_timetables.end(), r);
    // The combo is set quietly, so showing a resource never emits `currentCodeChanged`. A code not
    // offered leaves the combo blank and the model on 0.
    m_filling = true;
    m_resources->setCurrentIndex(
        at == m_timetables.end() ? -1 : static_cast<int>(at - m_timetables.begin()));
    m_filling = false;
    // The same timetable shown again (a redraw after a change, an Undo) keeps its current cell.
    const CodeId shown = m_model->code();
    const QModelIndex cell = m_table->currentIndex();
    m_model->setCode(at == m_timetables.end() ? 0 : r);
    // `setCode` may rebuild the model, so the old current cell is looked up again by row and
    // column. It is only restored when the same nonzero timetable is shown.
    if (m_model->code() == shown && shown != 0 && cell.isValid()) {
        const QModelIndex again = m_model->index(cell.row(), cell.column());
        if (again.isValid())
            m_table->setCurrentIndex(again);
    }
    m_session.setMaster(m_model->code());
    showSession();
}

// Only a choice the user makes passes the guard. The signal goes out only when the choice differs
// from the data's current code, so a view following that code does not echo it back.
void TMatsForm::onResourceChosen(int index)
{
    if (m_filling || index < 0 || index >= static_cast<int>(m_timetables.size()))
        return;
    const CodeId r = m_timetables[index];
    m_model->setCode(r);
    m_session.setMaster(r);
    showSession();
    if (r != m_d.currentCode)
        emit currentCodeChanged(r);
}

// The session keeps a pointer into the host's settings for the block patterns. `ensure` brings the
// matrix to the host's data and the active week, and the shown timetable is set as master each
// time.
bool TMatsForm::prepareSession()
{
    if (!m_host)
        return false;
    m_session.blockPatterns = &m_host->settings().slotPatterns;
    m_session.applyBlocks = m_host->settings().preferences.slotTimetables;
    m_session.ensure(m_host->data(), m_options.activeWeek);
    m_session.setMaster(m_model->code());
    return true;
}

void TMatsForm::run(const Command &command)
{
    if (!prepareSession())
        return;
    ScheduleData &d = m_host->data();
    // The command settles the derived fields once when it changed the data set; the frame then
    // only redraws.
    const TimetableOutcome out = runTimetablesCommand(d, m_session, m_host->prompter(), command);
    // A command may make another timetable the master (the search for the next event).
    if (m_session.master() != m_model->code() && m_session.master() != 0) {
        const CodeId master = m_session.master();
        showResource(master);
        emit currentCodeChanged(master);
    }
    // A change goes to the host with `m_ownChange` set, so the `refresh` that follows keeps the
    // session. Without a change only the session is redrawn.
    if (out.changed) {
        m_ownChange = true;
        m_host->settledDataChanged();
        m_ownChange = false;
    } else {
        showSession();
    }
    // An empty message leaves the status line as the redraw set it.
    if (!out.message.empty())
        m_statusLine->setText(toQString(out.message));
    if (out.goTo == TimetablesGoTo::EventsView)
        m_host->showView(ViewTag::Events);
    else if (out.goTo == TimetablesGoTo::WeeksView)
        m_host->showView(ViewTag::Weeks);
    updateViewCommands(*this);
}

// Without a host the command runs directly and is recorded nowhere.
void TMatsForm::runNamed(const std::string &name, const Command &command)
{
    // Recorded like a menu command: what it changes is one step of the host's undo history.
    if (m_host)
        m_host->runCommand(name, [this, &command] { run(command); });
    else
        run(command);
}

// The area starts at one past the largest day and bell and at 0, so the first cell sets all four
// bounds. Columns are days and rows are bells, both counted from 1. For example, cells (row 2,
// column 0) and (row 4, column 1) give days 1–2 and bells 3–5.
bool TMatsForm::selectedArea(CellArea &area) const
{
    if (!m_table->selectionModel())
        return false;
    QModelIndexList cells = m_table->selectionModel()->selectedIndexes();
    if (cells.isEmpty() && m_table->currentIndex().isValid())
        cells.append(m_table->currentIndex());
    if (cells.isEmpty())
        return false;
    area = {MaxDays + 1, MaxBells + 1, 0, 0};
    for (const QModelIndex &cell : cells) {
        area.day1 = std::min(area.day1, cell.column() + 1);
        area.day2 = std::max(area.day2, cell.column() + 1);
        area.bell1 = std::min(area.bell1, cell.row() + 1);
        area.bell2 = std::max(area.bell2, cell.row() + 1);
    }
    return true;
}

// A click goes to the session as day = column + 1 and bell = row + 1. A new nonzero current event
// is announced so other views can follow it.
void TMatsForm::onCellClicked(const QModelIndex &index)
{
    if (!index.isValid() || !prepareSession())
        return;
    const CodeId before = m_session.event();
    m_session.clickCell(m_host->data(), index.column() + 1, index.row() + 1);
    showSession();
    if (m_session.event() != before && m_session.event() != 0)
        emit currentCodeChanged(m_session.event());
}

void TMatsForm::onCellDoubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const int day = index.column() + 1, bell = index.row() + 1;
    // The counter goes up before the command runs, so a double-click is counted even when the
    // command changes nothing.
    ++m_doubleClicks;
    runNamed("Place or take out a period",
             [day, bell](ScheduleData &d, TimetablesSession &s, Prompter &p) {
                 return doubleClick(d, s, p, day, bell);
             });
    // When the tip is shown it may change the display settings, and the view applies them again
    // from the settings.
    if (m_host && offerIndicatorTip(m_host->data(), m_host->prompter(), m_host->settings()))
        setCellOptions(cellDisplayOptions(m_host->settings()));
}

// With a host the options live in its settings, and `showSession` compares the model against
// those. Without one the model holds them.
void TMatsForm::setCellOptions(const CellDisplayOptions &options)
{
    if (m_host)
        storeCellDisplayOptions(options, m_host->settings());
    m_model->setCellOptions(options);
    showSession();
}

// `fillEventList` sets the current row itself, and `m_filling` keeps that from being taken as a
// choice.
void TMatsForm::onEventChosen(int row)
{
    if (m_filling || row < 0 || row >= static_cast<int>(m_listed.size()) || !prepareSession())
        return;
    m_session.setEvent(m_listed[static_cast<std::size_t>(row)]);
    showSession();
}

void TMatsForm::showSession()
{
    // A session a `refresh` invalidated is reopened here so that everything below draws from a
    // current matrix.
    if (m_host && !m_session.isOpen())
        prepareSession();
    // The cells follow the options the settings hold and the session's current event.
    if (m_host && m_model->cellOptions() != cellDisplayOptions(m_host->settings()))
        m_model->setCellOptions(cellDisplayOptions(m_host->settings()));
    else
        m_model->refreshCells();
    // The status line comes after the cells because it reads the model's counts of placed,
    // clashing and conflicting cells.
    fillEventList();
    fillLinked();
    updateMarks();
    updateStatus();
    showUndoCaptions(*this);
    refreshTimetablePanels(*this);
    // What the commands are offered for follows the current event and the log.
    if (contextMenu())
        updateViewCommands(*this);
}

// `m_listed` runs parallel to the list's rows, and `onEventChosen` maps a row back to its event
// through it. When the current event is not listed, row -1 leaves no line current.
void TMatsForm::fillEventList()
{
    m_filling = true;
    m_events->clear();
    m_listed.clear();
    if (m_session.isOpen()) {
        int current = -1;
        for (const TimetableEventLine &line : timetableEvents(m_d, m_session)) {
            if (line.event == m_session.event())
                current = static_cast<int>(m_listed.size());
            m_listed.push_back(line.event);
            m_events->addItem(toQString(formatCode(m_d, line.event, m_options.showMode)) +
                              QStringLiteral("  ALLOC %1 SCHED %2 LEFT %3")
                                  .arg(line.allocated)
                                  .arg(line.scheduled)
                                  .arg(line.left()));
        }
        m_events->setCurrentRow(current);
    }
    m_filling = false;
}

// The panel is rebuilt on every redraw. Widgets are deleted later, not at once, because a
// double-click on a linked table calls back into `showResource` and then here while that table is
// still sending its signal.
void TMatsForm::fillLinked()
{
    m_linked.clear();
    while (QLayoutItem *item = m_linkedLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // With no current event in the matrix the panel stays empty.
    if (!m_session.isOpen() || !m_session.matrix().event(m_session.event()))
        return;
    // The matrix fills `scratch` with the event's rows and the loop walks the range it returns.
    std::vector<std::uint16_t> scratch;
    for (const std::uint16_t row : m_session.matrix().rowsOf(m_d, m_session.event(), scratch)) {
        const CodeId r = m_session.matrix().resourceOfRow(row);
        // The master is already shown in the centre, and resources the session hides are left out.
        if (r == m_session.master() || linkedHidden(m_d, m_session, r))
            continue;
        auto *title = new QLabel(toQString(formatCode(m_d, r, ShowCodeAndName)), m_linkedBox);
        auto *table = new QTableView(m_linkedBox);
        table->setObjectName(QStringLiteral("linked_") +
                             toQString(std::string(m_d.codes[r].code.view())));
        // Each linked model belongs to its table and shares the master's cell options and session,
        // so it draws the same week.
        auto *model = new TimetableModel(m_d, m_options, table);
        model->setCompactHeaders(true);
        model->setCellOptions(m_model->cellOptions());
        model->setSession(&m_session);
        model->setCode(r);
        table->setModel(model);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table->verticalHeader()->setDefaultSectionSize(18);
        table->setMinimumHeight(60);
        installLinkedMenu(*this, *table, r);
        // A double-click on a linked table makes its resource the master and announces it.
        connect(table, &QTableView::doubleClicked, this, [this, r] {
            showResource(r);
            emit currentCodeChanged(r);
        });
        m_linkedLayout->addWidget(title);
        m_linkedLayout->addWidget(table);
        m_linked.push_back(table);
    }
    // The stretch keeps the tables at the top of the panel.
    m_linkedLayout->addStretch(1);
}

void TMatsForm::updateMarks()
{
    TimetableModel::Marks marks{};
    FreeBlockSlots blocks;
    // Slots start with no block. When no event is current in an open matrix, both the marks and
    // the blocks stay as they start.
    for (auto &day : blocks)
        day.fill(NoBlock);
    const CodeId e = m_session.event();
    if (m_session.isOpen() && m_session.matrix().event(e)) {
        const FreeCells f = m_session.scoresOf(m_d, e);
        // Free blocks are framed only when the settings ask for them and patterns are set.
        if (m_session.applyBlocks && m_session.blockPatterns)
            blocks = freeBlockSlots(m_d, *m_session.blockPatterns, m_session.week(), f);
        // A free cell where a period of the event breaks a hard rule is marked apart.
        const DropMap rules = m_d.rules.list.empty() ? DropMap{} : placementMap(m_d, m_session);
        // A score of 0 marks the cell blocked. Any other score marks it free, or free but breaking
        // a hard rule when the rule map says so.
        for (std::size_t day = 1; day <= MaxDays; ++day)
            for (std::size_t bell = 1; bell <= MaxBells; ++bell)
                marks[day][bell] = f.score[day][bell] == 0 ? TimetableModel::Mark::Blocked
                                   : rules[day][bell].kind == DropKind::HardRule
                                       ? TimetableModel::Mark::FreeBreaksRule
                                       : TimetableModel::Mark::Free;
        // Suggested cells are set last, so they override whatever the loop set there.
        for (const SlotPos &c : m_session.suggestion)
            marks[static_cast<std::size_t>(c.day)][static_cast<std::size_t>(c.bell)] =
                TimetableModel::Mark::Suggested;
    }
    m_model->setMarks(marks);
    m_model->setFreeBlocks(blocks);
}

// The top label gives the week and the periods placed. The line below gives clashes in the master
// first; otherwise it gives the current event's progress.
void TMatsForm::updateStatus()
{
    if (m_timetables.empty()) {
        m_status->setText(QStringLiteral("No timetables in this week"));
        m_statusLine->clear();
        return;
    }
    const int week = m_options.activeWeek;
    m_status->setText(toQString("Week " + formatWeek(m_d, week, 3) + ": " +
                                std::to_string(m_model->placedCells()) + " periods scheduled"));
    // What clashes in the master timetable comes first; then the current event's state.
    std::string line = m_model->clashText();
    const CodeId e = m_session.event();
    // The event line is shown only when there are no clashes. With 5 periods allowed and 3 placed
    // it reads "2 period(s) out of 5 still to be scheduled for …".
    if (line.empty() && m_session.isOpen() && m_session.matrix().event(e)) {
        const MatrixEvent *ev = m_session.matrix().event(e);
        line = ev->placed >= ev->allowed
                   ? "\"" + formatCode(m_d, e, ShowCode) +
                         "\" is complete - press the [F3] key to find the next event."
                   : std::to_string(ev->allowed - ev->placed) + " period(s) out of " +
                         std::to_string(ev->allowed) + " still to be scheduled for \"" +
                         formatCode(m_d, e, ShowCode) + "\"";
    }
    m_statusLine->setText(toQString(line));
    // The line turns red while any cell conflicts and returns to the default style otherwise.
    m_statusLine->setStyleSheet(m_model->conflictCells() > 0 ? QStringLiteral("color: #c81e1e")
                                                             : QString());
}

// ----- dragging a block ------------------------------------------------------------------------

bool TMatsForm::beginDrag(int day, int bell)
{
    // Only a cell inside a block starts a drag. The drop map for every start cell is computed once
    // here, and the block's event becomes the current one.
    if (!prepareSession())
        return false;
    const MasterBlock block = blockAt(m_d, m_session, day, bell);
    if (!block)
        return false;
    m_drag = block;
    m_dropMap = dropMap(m_d, m_session, block);
    m_session.setEvent(block.event);
    m_statusLine->setText(QStringLiteral("Drag \"%1\" to another slot")
                              .arg(toQString(formatCode(m_d, block.event, ShowCode))));
    return true;
}

DragProbe TMatsForm::dragTo(int day, int bell)
{
    // With no drag there is nothing to probe, and the returned probe is value-initialised.
    if (!m_drag)
        return {};
    const DragProbe probe = dragOver(m_d, m_session, m_drag, day, bell);
    using Mark = TimetableModel::Mark;
    TimetableModel::Marks marks{};
    TimetableModel::Costs costs{};
    // Each kind has a map mark and a stronger drop mark for the cells under the block. A clash
    // ends at the return after the switch.
    const auto markOf = [](DropKind kind, bool target) {
        switch (kind) {
        case DropKind::Free:
            return target ? Mark::DropFits : Mark::MapFits;
        case DropKind::SoftCost:
            return target ? Mark::DropCosts : Mark::MapCosts;
        case DropKind::HardRule:
            return target ? Mark::DropBreaksRule : Mark::MapBreaksRule;
        case DropKind::Clash:
            break;
        }
        return target ? Mark::DropClashes : Mark::MapClashes;
    };
    // Every cell first shows what dropping the block with its start there would do, and its cost.
    for (std::size_t dd = 1; dd <= MaxDays; ++dd)
        for (std::size_t b = 1; b <= MaxBells; ++b) {
            marks[dd][b] = markOf(m_dropMap[dd][b].kind, false);
            costs[dd][b] = m_dropMap[dd][b].cost;
        }
    // An infeasible probe is shown as a clash, whatever kind it reports.
    const DropKind kind = probe.feasible ? probe.kind : DropKind::Clash;
    // The target start and the cells below it are overlaid, one per bell of the block. Cells past
    // MaxBells or below bell 1 are skipped, since the offset can move the start above the grid; a
    // block of length 2 dropped at bell 5 covers bells 5 and 6.
    for (int b = bell; b < bell + m_drag.length && b <= MaxBells; ++b)
        if (day >= 1 && day <= MaxDays && b >= 1) {
            marks[static_cast<std::size_t>(day)][static_cast<std::size_t>(b)] = markOf(kind, true);
            costs[static_cast<std::size_t>(day)][static_cast<std::size_t>(b)] = probe.cost;
        }
    m_model->setMarks(marks, costs);
    std::string line;
    switch (kind) {
    case DropKind::Free:
        line = "Drop to move the block here";
        break;
    case DropKind::SoftCost:
        line = "Drop to move the block here: soft rules +" + std::to_string(probe.cost) + " (" +
               probe.rules + ")";
        break;
    case DropKind::HardRule:
        line = "Breaks " + probe.rules + " - a drop here asks first";
        break;
    case DropKind::Clash:
        line = probe.conflicts;
        break;
    }
    m_statusLine->setText(toQString(line));
    return probe;
}

void TMatsForm::drop(int day, int bell)
{
    // The drag state is cleared before the command runs, so the redraw it causes no longer sees a
    // drag. The block is captured by value.
    const MasterBlock block = m_drag;
    m_drag = {};
    m_dropMap = {};
    if (!block)
        return;
    runNamed("Move block", [block, day, bell](ScheduleData &d, TimetablesSession &s, Prompter &p) {
        return dropBlock(d, s, p, block, day, bell);
    });
}

// Redrawing from the session replaces the drag's marks and status text.
void TMatsForm::cancelDrag()
{
    m_drag = {};
    m_dropMap = {};
    updateMarks();
    updateStatus();
}

bool TMatsForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only the master grid's viewport is handled here.
    if (watched != m_table->viewport())
        return ViewForm::eventFilter(watched, event);
    const auto cellAt = [this](const QPoint &pos) { return m_table->indexAt(pos); };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex at = cellAt(mouse->position().toPoint());
        // Each press forgets the last block pressed. Only a left press on a cell records its point
        // and the block there, and the block only when the session is open.
        m_pressed = {};
        if (mouse->button() == Qt::LeftButton && at.isValid()) {
            m_pressAt = mouse->position().toPoint();
            if (m_session.isOpen())
                m_pressed = blockAt(m_d, m_session, at.column() + 1, at.row() + 1);
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton))
            break;
        // A drag starts only once the mouse has moved the platform's drag distance from the press.
        // It begins at the press cell, not the cell under the mouse.
        if (!m_drag && m_pressed &&
            (mouse->position().toPoint() - m_pressAt).manhattanLength() >=
                QApplication::startDragDistance()) {
            const QModelIndex from = cellAt(m_pressAt);
            if (from.isValid())
                beginDrag(from.column() + 1, from.row() + 1);
        }
        if (m_drag) {
            const QModelIndex at = cellAt(mouse->position().toPoint());
            if (at.isValid()) {
                // The block keeps its place under the mouse: the cell grabbed follows it.
                const QModelIndex from = cellAt(m_pressAt);
                // The offset keeps the grabbed bell under the mouse. For a block starting at bell
                // 3 grabbed at bell 4 the offset is 1, so the mouse on bell 6 probes a start at
                // bell 5.
                const int offset = from.isValid() ? from.row() + 1 - m_drag.bell : 0;
                dragTo(at.column() + 1, at.row() + 1 - offset);
            }
            // During a drag the move is consumed, so the grid does not widen its selection.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_pressed = {};
        // A release without a drag goes on to the grid, so clicks still work.
        if (!m_drag)
            break;
        const QModelIndex at = cellAt(mouse->position().toPoint());
        const QModelIndex from = cellAt(m_pressAt);
        // Letting go outside every cell cancels the drag instead of dropping it.
        if (!at.isValid()) {
            cancelDrag();
            return true;
        }
        // The drop uses the same offset as the last probe, so it starts where the overlay showed.
        const int offset = from.isValid() ? from.row() + 1 - m_drag.bell : 0;
        drop(at.column() + 1, at.row() + 1 - offset);
        return true;
    }
    default:
        break;
    }
    return ViewForm::eventFilter(watched, event);
}

} // namespace quivra
