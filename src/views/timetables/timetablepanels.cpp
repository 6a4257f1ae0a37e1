/*
 * Builds the Timetables view's tool windows (a week chooser, a bird's eye grid, a quality grid and
 * a list of events that fit a slot) and binds the view's command rows to them. Each panel is a
 * direct child of the view: panelOf creates it on first use and finds it again by type after that.
 * Panels read the host's data set and the view's session, which openSession reopens on the host's
 * active week; with no host or session they show empty. A week is changed through chooseWeek, and
 * refreshTimetablePanels then updates the week chooser and whichever panels are shown.
 */
#include "views/timetables/timetablepanels.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "views/qtext.h"
#include "views/screenfit.h"
#include "views/timetables/timetablesview.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quivra {
namespace {

// Null when the view has no host, so every panel checks this before it reads the data set.
const ScheduleData *dataOf(const TMatsForm &view)
{
    return view.host() ? &view.host()->data() : nullptr;
}

// The view's session on the active week, or null without a host or a week.
TimetablesSession *openSession(TMatsForm &view)
{
    // Without a host there is neither a data set nor an active week to open the session on.
    if (!view.host())
        return nullptr;
    TimetablesSession &s = view.session();
    // Reopens the session when it is closed or was opened on a week other than the host's active
    // one; ensure may still leave it closed, which is why the result is checked again.
    if (!s.isOpen() || s.week() != view.host()->activeWeek())
        s.ensure(view.host()->data(), view.host()->activeWeek());
    return s.isOpen() ? &s : nullptr;
}

QPushButton *button(QWidget *parent, QBoxLayout *row, const QString &caption,
                    const QString &hint = {})
{
    auto *b = new QPushButton(caption, parent);
    b->setToolTip(hint);
    // Keeps the button from acting as the default button, so each button responds only to its own
    // click.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

// A tool window of the view: a title, and shown beside the view's window.
void makeToolWindow(QWidget *panel, const QString &name, const QString &title, QSize size)
{
    // The Qt::Tool flag is passed by each panel's constructor; this only names, titles and sizes
    // the window.
    panel->setObjectName(name);
    panel->setWindowTitle(title);
    panel->resize(size);
}

template <typename Panel> Panel &panelOf(TMatsForm &view)
{
    // Only direct children are searched. A new panel is parented to the view, which owns it, so
    // later calls return that same window.
    if (Panel *panel = view.findChild<Panel *>(QString(), Qt::FindDirectChildrenOnly))
        return *panel;
    return *new Panel(view);
}

template <typename Panel> Panel *shownPanel(TMatsForm &view)
{
    // Null for a panel that was never created or is hidden. Hidden panels are skipped when the
    // view refreshes, and they catch up in bindPanel's run when shown again.
    Panel *panel = view.findChild<Panel *>(QString(), Qt::FindDirectChildrenOnly);
    return panel && panel->isVisible() ? panel : nullptr;
}

int indexOfTimetable(const TMatsForm &view, CodeId code)
{
    // Position of the code in the view's list of timetables, or -1 when it is absent; callers then
    // choose nothing.
    const std::vector<CodeId> &list = view.timetables();
    const auto at = std::find(list.begin(), list.end(), code);
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

// A panel's row: toggles its window, checked while it is shown.
template <typename Panel> void bindPanel(std::vector<ViewCommand> &rows, const QString &id)
{
    ViewCommand *row = findRow(rows, id);
    // A row list without this id is left unbound.
    if (!row)
        return;
    row->run = [](ViewForm &view) {
        Panel &panel = panelOf<Panel>(timetablesView(view));
        // Toggles the window. It refreshes only if it ended up visible, because
        // refreshTimetablePanels skipped it while it was hidden and its contents may be stale.
        if (panel.isVisible())
            panel.hide();
        else
            showBeside(panel, view);
        if (panel.isVisible()) {
            panel.refresh();
            panel.raise();
        }
    };
    // Panels read the host's data set, so the row is enabled only while there is a host.
    row->enabled = [](const ViewForm &view) { return view.host() != nullptr; };
    row->checked = [](const ViewForm &view) {
        // Unlike run, this never creates the panel; a panel that does not exist yet reads as
        // unchecked.
        auto *panel = view.findChild<Panel *>(QString(), Qt::FindDirectChildrenOnly);
        return panel && panel->isVisible();
    };
}

} // namespace

void chooseWeek(TMatsForm &view, int week)
{
    ViewHost *host = view.host();
    if (!host)
        return;
    // The week is set on the host first, so openSession sees it as the active week and reopens the
    // session on it.
    host->setActiveWeek(week);
    if (TimetablesSession *s = openSession(view)) {
        const WeekOpening o = weekOpening(s->matrix());
        // With no session open, the status line is left as it was.
        view.statusLine()->setText(toQString(o.defined + ". " + o.events));
    }
}

// ----- week choice ------------------------------------------------------------------------------

TimetablesWeekChoice::TimetablesWeekChoice(TMatsForm &view) : QComboBox(&view), m_view(view)
{
    setObjectName("weekChoice");
    setToolTip(QStringLiteral("Select the week"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires on the user's choice and switches the week. highlighted below only previews
    // a line's status while the list is open. Both check the index against m_lines, whose order
    // matches the items.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(m_lines.size()))
            chooseWeek(m_view, m_lines[static_cast<std::size_t>(index)].week);
    });
    connect(this, &QComboBox::highlighted, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(m_lines.size()))
            m_view.statusLine()->setText(
                toQString(weekChoiceStatus(m_lines[static_cast<std::size_t>(index)])));
    });
}

void TimetablesWeekChoice::refill()
{
    const ScheduleData *d = dataOf(m_view);
    // m_lines and the combo's items are filled in the same order, so an item's index is also its
    // line's index.
    m_lines = d ? weekChoiceLines(*d) : std::vector<WeekChoiceLine>{};
    // Blocks the combo's signals while it is cleared, refilled and given its index, so the rebuild
    // does not reach the view's listeners as a user choice.
    const QSignalBlocker quiet(this);
    clear();
    for (const WeekChoiceLine &line : m_lines)
        addItem(toQString(line.text));
    const int week = m_view.options().activeWeek;
    // Week w maps to item w - 1; for example, week 3 among 5 items selects index 2. A week of 0 or
    // beyond the items selects nothing (-1).
    setCurrentIndex(week >= 1 && week <= count() ? week - 1 : -1);
    if (d)
        setToolTip(toQString(weekChoiceQuestion(*d)));
}

QComboBox *newWeekChoice(TMatsForm &view)
{
    return new TimetablesWeekChoice(view);
}

// ----- bird's eye view
// ------------------------------------------------------------------------------

void BirdsEyeModel::setTable(BirdsEyeTable table)
{
    // The reset brackets the swap so attached views drop their cached rows and columns.
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

int BirdsEyeModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: an item has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_table.lines.size());
}

int BirdsEyeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_table.headers.size());
}

QVariant BirdsEyeModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes that are invalid or belong to another model, so the row lookup below stays
    // within lines.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const std::vector<std::string> &cells =
        m_table.lines[static_cast<std::size_t>(index.row())].cells;
    const auto at = static_cast<std::size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // A line shorter than the headers shows empty text in its missing columns.
        return at < cells.size() ? toQString(cells[at]) : QString();
    case Qt::BackgroundRole:
        // Every other day shaded, so the days stand apart in the long line.
        if (m_table.bells > 0 && (index.column() / m_table.bells) % 2 == 1)
            return QColor(238, 242, 250);
        return {};
    default:
        return {};
    }
}

QVariant BirdsEyeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only display text is provided; a section beyond the table's size gets no header.
    if (role != Qt::DisplayRole || section < 0)
        return {};
    const auto at = static_cast<std::size_t>(section);
    if (orientation == Qt::Horizontal)
        return at < m_table.headers.size() ? toQString(m_table.headers[at]) : QVariant();
    // Vertical sections are the lines, labelled by each line's label.
    return at < m_table.lines.size() ? toQString(m_table.lines[at].label) : QVariant();
}

TimetablesBirdsEye::TimetablesBirdsEye(TMatsForm &view)
    : QWidget(&view, Qt::Tool), m_view(view), m_model(new BirdsEyeModel(this)),
      m_table(new QTableView(this))
{
    makeToolWindow(this, "timetablesBirdsEye", QStringLiteral("Bird's eye view"), {900, 420});
    setToolTip(QStringLiteral("Display timetable contents in timeline format"));
    m_table->setObjectName("birdsEyeTable");
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setDefaultSectionSize(20);
    auto *buttons = new QHBoxLayout;
    connect(button(this, buttons, QStringLiteral("Previous week")), &QPushButton::clicked, this,
            [this] { stepWeek(-1); });
    connect(button(this, buttons, QStringLiteral("Next week")), &QPushButton::clicked, this,
            [this] { stepWeek(1); });
    connect(button(this, buttons, QStringLiteral("Copy"), QStringLiteral("Copy to the Clipboard")),
            &QPushButton::clicked, this, &TimetablesBirdsEye::copy);
    connect(button(this, buttons, QStringLiteral("Info")), &QPushButton::clicked, this,
            &TimetablesBirdsEye::info);
    connect(button(this, buttons, QStringLiteral("Narrower"), QStringLiteral("Column width")),
            &QPushButton::clicked, this, [this] { widen(-1); });
    connect(button(this, buttons, QStringLiteral("Wider"), QStringLiteral("Column width")),
            &QPushButton::clicked, this, [this] { widen(1); });
    buttons->addStretch(1);
    // Kept as members because refresh enables or disables them by mode, and the mode depends on
    // the expanded button's check state.
    m_switch = button(this, buttons, QStringLiteral("Switch view"),
                      QStringLiteral("The master timetable week by week"));
    m_thisWeek = button(this, buttons, QStringLiteral("Switch to this week"));
    m_expanded = button(this, buttons, QStringLiteral("Expanded view"));
    m_expanded->setCheckable(true);
    connect(m_switch, &QPushButton::clicked, this, &TimetablesBirdsEye::switchView);
    connect(m_thisWeek, &QPushButton::clicked, this, &TimetablesBirdsEye::switchToThisWeek);
    connect(m_expanded, &QPushButton::toggled, this, &TimetablesBirdsEye::setExpanded);
    // Queued: the choice rebuilds the table whose signal it answers.
    connect(
        m_table, &QTableView::clicked, this,
        [this](const QModelIndex &index) { chooseLine(index.row(), index.column()); },
        Qt::QueuedConnection);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addWidget(m_table, 1);
}

void TimetablesBirdsEye::refresh()
{
    // The week and expanded buttons only mean something in the week-by-week strip of the view's
    // resource.
    m_thisWeek->setEnabled(m_strip);
    m_expanded->setEnabled(m_strip);
    TimetablesSession *s = openSession(m_view);
    const ScheduleData *d = dataOf(m_view);
    BirdsEyeTable shown;
    if (s && d) {
        // Both code and name are shown only in the strip with Expanded checked; every other case
        // shows the code.
        const int mode = m_strip && m_expanded->isChecked() ? ShowCodeAndName : ShowCode;
        // The strip gives one line per week for the view's resource; the plain view gives the
        // whole matrix of the session's week.
        shown = m_strip ? weekStripRows(*d, s->matrix(), m_view.resource(), mode)
                        : birdsEyeRows(*d, s->matrix(), mode);
        setWindowTitle(m_strip ? QStringLiteral("Bird's eye view - %1 by weeks")
                                     .arg(toQString(formatCode(*d, m_view.resource(), ShowCode)))
                               : QStringLiteral("Bird's eye view - Week %1")
                                     .arg(toQString(formatWeek(*d, s->week(), 7))));
    }
    // With no session or data, an empty table is set, which clears the grid but leaves the
    // previous title.
    m_model->setTable(std::move(shown));
    // The columns start as wide as the longest text they show; Narrower and Wider change that.
    if (m_columnWidth == 0 && !m_model->shown().lines.empty()) {
        // Measures only when m_columnWidth is 0, as after switchView or setExpanded, and only when
        // there are lines. Example: a widest text of 50 pixels gives 62, one of 5 gives 24, and
        // one of 300 is capped at 240. Empty cells are skipped.
        const QFontMetrics metrics = m_table->fontMetrics();
        int widest = 0;
        for (const std::string &h : m_model->shown().headers)
            widest = std::max(widest, metrics.horizontalAdvance(toQString(h)));
        for (const BirdsEyeLine &line : m_model->shown().lines)
            for (const std::string &cell : line.cells)
                if (!cell.empty())
                    widest = std::max(widest, metrics.horizontalAdvance(toQString(cell)));
        m_columnWidth = std::clamp(widest + 12, 24, 240);
    }
    setColumnWidths();
}

void TimetablesBirdsEye::setColumnWidths()
{
    // 44 pixels stands in while nothing has been measured, for example when the table is empty.
    const int width = m_columnWidth > 0 ? m_columnWidth : 44;
    m_table->horizontalHeader()->setDefaultSectionSize(width);
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_table->setColumnWidth(c, width);
}

void TimetablesBirdsEye::switchView()
{
    // Resetting the width makes the next refresh measure again for the other layout.
    m_strip = !m_strip;
    m_columnWidth = 0;
    refresh();
}

void TimetablesBirdsEye::chooseLine(int line, int column)
{
    const BirdsEyeTable &shown = m_model->shown();
    if (line < 0 || line >= static_cast<int>(shown.lines.size()))
        return;
    // The line and the bell count are taken by value before any choice, because the choice leads
    // to the table being rebuilt under the reference.
    const BirdsEyeLine l = shown.lines[static_cast<std::size_t>(line)];
    const int bells = shown.bells;
    if (m_strip) {
        // A strip line stands for a week, so clicking it chooses that week and nothing else.
        chooseWeek(m_view, l.week);
        return;
    }
    const int at = indexOfTimetable(m_view, l.code);
    if (at < 0)
        return;
    m_view.chooseTimetable(at);
    // The cell clicked becomes the master timetable's current cell.
    if (bells > 0 && column >= 0) {
        // Column c of the long line is bell c % bells on day c / bells, and the master grid has
        // bells as rows and days as columns. With 6 bells, column 14 becomes row 2, column 2. The
        // cell is invalid when the grid is smaller.
        const QModelIndex cell = m_view.table()->model()->index(column % bells, column / bells);
        if (cell.isValid())
            m_view.table()->setCurrentIndex(cell);
    }
}

void TimetablesBirdsEye::stepWeek(int delta)
{
    const ScheduleData *d = dataOf(m_view);
    if (!d)
        return;
    // Clamped to weeks 1 through the number of used weeks (at least 1). Stepping back from week 1
    // stays on week 1 and chooses nothing, but the panel still refreshes.
    const int week = std::clamp(m_view.options().activeWeek + delta, 1, std::max(1, usedWeeks(*d)));
    if (week != m_view.options().activeWeek)
        chooseWeek(m_view, week);
    refresh();
}

void TimetablesBirdsEye::copy()
{
    // Copies the table as shown, including the current mode's texts.
    if (m_view.host())
        m_view.host()->clipboard().setText(birdsEyeText(m_model->shown()));
}

void TimetablesBirdsEye::info()
{
    TimetablesSession *s = openSession(m_view);
    if (s)
        m_view.host()->prompter().infoDlg(birdsEyeInfo(m_view.host()->data(), s->matrix()));
}

void TimetablesBirdsEye::widen(int delta)
{
    // Steps of 8 pixels, clamped to between 12 and 240. An unmeasured width starts from 44, so the
    // first Narrower gives 36. Narrower can go below the 24 that measuring allows.
    m_columnWidth = std::clamp((m_columnWidth > 0 ? m_columnWidth : 44) + 8 * delta, 12, 240);
    setColumnWidths();
}

void TimetablesBirdsEye::switchToThisWeek()
{
    // Uses the grid's current row, which is a week line only in the strip; in the other mode the
    // button does nothing.
    const int line = m_table->currentIndex().row();
    const BirdsEyeTable &shown = m_model->shown();
    if (m_strip && line >= 0 && line < static_cast<int>(shown.lines.size()))
        chooseWeek(m_view, shown.lines[static_cast<std::size_t>(line)].week);
}

void TimetablesBirdsEye::setExpanded(bool expanded)
{
    // The blocker stops toggled from calling setExpanded again when the state is set from code.
    // The width is then reset so refresh measures the new texts.
    const QSignalBlocker quiet(m_expanded);
    m_expanded->setChecked(expanded);
    m_columnWidth = 0;
    refresh();
}

// ----- quality grid -----------------------------------------------------------------------------

TimetablesQuality::TimetablesQuality(TMatsForm &view)
    : QWidget(&view, Qt::Tool), m_view(view), m_table(new QTableWidget(this))
{
    makeToolWindow(this, "timetablesQuality", QStringLiteral("Timetable quality"), {380, 420});
    setToolTip(QStringLiteral("Show timetable quality"));
    m_table->setObjectName("qualityTable");
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Timetable"), QStringLiteral("Quality index")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    // The name column takes the spare width, and the index column is kept as wide as its numbers.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    auto *buttons = new QHBoxLayout;
    connect(button(this, buttons, QStringLiteral("Refresh"),
                   QStringLiteral("Recalculate all timetables")),
            &QPushButton::clicked, this, &TimetablesQuality::refresh);
    buttons->addStretch(1);
    // Queued: the choice may rebuild the table whose signal it answers.
    connect(
        m_table, &QTableWidget::cellClicked, this, [this](int line, int) { chooseLine(line); },
        Qt::QueuedConnection);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addWidget(m_table, 1);
}

void TimetablesQuality::refresh()
{
    TimetablesSession *s = openSession(m_view);
    // The lines are kept so that a clicked row can be mapped back to its resource.
    m_lines = s ? qualityGrid(m_view.host()->data(), s->matrix()) : std::vector<QualityGridLine>{};
    // The week measured; refreshTimetablePanels compares it with the active week to decide whether
    // to measure again.
    m_week = s ? s->week() : 0;
    if (s)
        setWindowTitle(QStringLiteral("Timetable quality - Week %1")
                           .arg(toQString(formatWeek(m_view.host()->data(), m_week, 7))));
    // Every row gets new items; setItem takes them over and replaces the previous ones.
    m_table->setRowCount(static_cast<int>(m_lines.size()));
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const QualityGridLine &line = m_lines[static_cast<std::size_t>(r)];
        auto *name = new QTableWidgetItem(toQString(line.timetable));
        auto *index = new QTableWidgetItem(QString::number(line.index));
        index->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        index->setToolTip(toQString(line.detail));
        m_table->setItem(r, 0, name);
        m_table->setItem(r, 1, index);
    }
}

void TimetablesQuality::chooseLine(int line)
{
    if (line < 0 || line >= static_cast<int>(m_lines.size()))
        return;
    // Ignored when the line's resource has no timetable in the view's list.
    const int at = indexOfTimetable(m_view, m_lines[static_cast<std::size_t>(line)].resource);
    if (at >= 0)
        m_view.chooseTimetable(at);
}

// ----- fit panel --------------------------------------------------------------------------------

TimetablesFit::TimetablesFit(TMatsForm &view)
    : QWidget(&view, Qt::Tool), m_view(view), m_title(new QLabel(this)),
      m_filter(new QComboBox(this)), m_list(new QListWidget(this))
{
    makeToolWindow(this, "timetablesFit", QStringLiteral("Fit events"), {360, 380});
    setToolTip(QStringLiteral("Find events which can be fit this slot"));
    m_title->setWordWrap(true);
    m_filter->setObjectName("fitFilter");
    // refresh casts the current index to FitFilter, so these items must stay in the same order as
    // that enum's values.
    m_filter->addItems({QStringLiteral("Events allocated to this week"),
                        QStringLiteral("Events not allocated to this week"),
                        QStringLiteral("All events")});
    // The list starts with all events.
    m_filter->setCurrentIndex(2);
    m_list->setObjectName("fitList");
    auto *buttons = new QHBoxLayout;
    connect(button(this, buttons, QStringLiteral("Add"),
                   QStringLiteral("Add one period to this event")),
            &QPushButton::clicked, this, [this] { change(FitChange::Add); });
    connect(button(this, buttons, QStringLiteral("Remove"),
                   QStringLiteral("Remove one period from this event")),
            &QPushButton::clicked, this, [this] { change(FitChange::Remove); });
    connect(button(this, buttons, QStringLiteral("Clear"),
                   QStringLiteral("Clear unscheduled periods from this event")),
            &QPushButton::clicked, this, [this] { change(FitChange::Clear); });
    connect(button(this, buttons, QStringLiteral("New event"),
                   QStringLiteral("Add a new event to this week")),
            &QPushButton::clicked, this, &TimetablesFit::newEvent);
    // A new filter rebuilds the list at once.
    connect(m_filter, &QComboBox::currentIndexChanged, this, &TimetablesFit::refresh);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_title);
    layout->addWidget(m_filter);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
}

void TimetablesFit::refresh()
{
    // Remembers the selected event (0 for none), so the selection can be kept across the rebuild.
    const CodeId keep =
        m_list->currentRow() >= 0 && m_list->currentRow() < static_cast<int>(m_entries.size())
            ? m_entries[static_cast<std::size_t>(m_list->currentRow())].event
            : 0;
    TimetablesSession *s = openSession(m_view);
    const ScheduleData *d = dataOf(m_view);
    m_entries.clear();
    m_list->clear();
    if (!s || !d) {
        m_title->clear();
        return;
    }
    // The list is for the session's current cell, the master timetable's cell.
    const SlotPos cell = s->current();
    // With no item selected the index is -1, which is clamped to the first filter.
    const FitFilter filter = static_cast<FitFilter>(std::clamp(m_filter->currentIndex(), 0, 2));
    m_entries = fitEvents(*d, *s, cell.day, cell.bell, filter);
    m_title->setText(toQString(formatBellRange(*d, cell.day, cell.bell, 1, 3) + ": " +
                               std::to_string(m_entries.size()) + " event(s) fit this slot"));
    // The remembered event is selected if it is still listed; otherwise the first entry is, or
    // nothing when the list is empty.
    int current = m_entries.empty() ? -1 : 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_list->addItem(toQString(fitLine(*d, m_entries[i], m_view.options().showMode)));
        if (m_entries[i].event == keep)
            current = static_cast<int>(i);
    }
    m_list->setCurrentRow(current);
}

void TimetablesFit::change(FitChange what)
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_entries.size()))
        return;
    const CodeId e = m_entries[static_cast<std::size_t>(row)].event;
    // The event is captured by id and the change runs through the view on its data and session;
    // refresh then shows the new allocation.
    m_view.run([e, what](ScheduleData &d, TimetablesSession &s, Prompter &) {
        return changeFitAllocation(d, s, e, what);
    });
    refresh();
}

void TimetablesFit::newEvent()
{
    m_view.run([](ScheduleData &d, TimetablesSession &s, Prompter &p) {
        // The cell is read inside the run, from the session the view passes in.
        const SlotPos cell = s.current();
        return addFitEvent(d, s, p, cell.day, cell.bell);
    });
    refresh();
}

// ----- the view's panels ------------------------------------------------------------------------

TimetablesBirdsEye &birdsEyeOf(TMatsForm &view)
{
    // These accessors create the panel on first use, as panelOf does.
    return panelOf<TimetablesBirdsEye>(view);
}

TimetablesQuality &qualityOf(TMatsForm &view)
{
    return panelOf<TimetablesQuality>(view);
}

TimetablesFit &fitOf(TMatsForm &view)
{
    return panelOf<TimetablesFit>(view);
}

void refreshTimetablePanels(TMatsForm &view)
{
    // The week chooser is refilled whenever it exists, shown or not; this search is not limited to
    // direct children.
    if (auto *weeks = view.findChild<TimetablesWeekChoice *>())
        weeks->refill();
    if (auto *birds = shownPanel<TimetablesBirdsEye>(view))
        birds->refresh();
    if (auto *fit = shownPanel<TimetablesFit>(view))
        fit->refresh();
    // The quality grid is measured on Refresh, and again when the week changes.
    if (auto *quality = shownPanel<TimetablesQuality>(view);
        quality && view.host() && quality->week() != view.host()->activeWeek())
        quality->refresh();
}

void bindTimetablePanelRows(std::vector<ViewCommand> &rows)
{
    if (ViewCommand *row = findRow(rows, "timetables.selectWeek")) {
        row->run = [](ViewForm &view) {
            ViewHost *host = view.host();
            if (!host)
                return;
            // A result of 0 or less leaves the week unchanged.
            const int week = selectWeek(host->data(), host->prompter(), host->activeWeek());
            if (week > 0)
                chooseWeek(timetablesView(view), week);
        };
        row->enabled = [](const ViewForm &view) { return view.host() != nullptr; };
    }
    // Each panel's row toggles its window and is checked while the window is shown.
    bindPanel<TimetablesBirdsEye>(rows, "timetables.birdsEye");
    bindPanel<TimetablesQuality>(rows, "timetables.quality");
    bindPanel<TimetablesFit>(rows, "timetables.fit");
}

} // namespace quivra
