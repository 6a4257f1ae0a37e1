/*
 * The Weeks view's form shows a grid of events by weeks from WeeksModel, with a panel above it for
 * the current cell (week length, value, event code, a PLANNED spin box), an optional sums table
 * below it for the current event's resources, and a separate bird's-eye tool window of every
 * resource's weekly profiles. Typing, dragging a bar, the spin box and clicks in the two side
 * tables all change the host's data through engine functions, call host()->dataChanged(), and then
 * put the cursor back with goToCell. Most of these run queued, after the click or editor that
 * started them has finished. m_selecting is set while the form moves the cursor or fills the panel
 * itself, so those changes are not taken as the user's.
 */
#include "views/weeks/weeksview.h"

#include "commands/weeks/weekcopycommands.h"
#include "commands/weeks/weekseventcommands.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "views/qtext.h"
#include "views/screenfit.h"
#include "views/viewcommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QStatusTipEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <limits>
#include <set>

namespace quivra {
namespace {

// Typing into a cell takes whole numbers only: anything else never reaches the command.
class AllocationDelegate final : public QStyledItemDelegate
{
public:
    // The data set is kept only so paint can read the days and bells in use.
    AllocationDelegate(const ScheduleData &d, QObject *parent) : QStyledItemDelegate(parent), m_d(d)
    {}

    // The validator admits 0 to 999, which keeps a typed value within the "999/999" width that
    // fitColumns reserves for a cell.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("cellEditor"));
        editor->setValidator(new QIntValidator(0, 999, editor));
        editor->setAlignment(Qt::AlignCenter);
        return editor;
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        // A blank or all-space editor sends nothing, so leaving an emptied editor keeps the cell
        // as it was instead of setting it to 0.
        const QString text = static_cast<QLineEdit *>(editor)->text().trimmed();
        if (!text.isEmpty())
            model->setData(index, text, Qt::EditRole);
    }
    // The Gantt chart with "Scheduled periods" draws the week's timetable in miniature over the
    // bar: days across, bells down, a placed cell as a small dark block.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The base paint draws the cell's own background and text (the Gantt bar), and the
        // miniature goes on top of it.
        QStyledItemDelegate::paint(painter, option, index);
        const auto *model = qobject_cast<const WeeksModel *>(index.model());
        if (!model || model->display().mode != WeeksDisplay::Gantt || !model->display().scheduled)
            return;
        // Grid columns start at 0 and weeks at 1, so column 0 asks for week 1.
        const WeeksModel::Miniature cells = model->miniature(index.row(), index.column() + 1);
        // The model returns all zeros for a row without an event or a week out of use, and such a
        // cell keeps its plain bar.
        if (std::all_of(cells.begin(), cells.end(), [](std::uint32_t m) { return m == 0; }))
            return;
        // The clamps keep both divisions non-zero and keep every bell inside the 32-bit mask: bell
        // 32 tests bit 31.
        const int days = std::clamp(usedDays(m_d), 1, MaxDays);
        const int bells = std::clamp(usedBells(m_d), 1, 32);
        const QRectF area = QRectF(option.rect).adjusted(2, 2, -2, -2);
        // For example, a 60-pixel-wide area with 5 days gives 12 pixels per day.
        const qreal w = area.width() / days, h = area.height() / bells;
        // Saving and restoring keeps this pen and brush from reaching the next cell the view
        // paints.
        painter->save();
        // A pale timetable inside the bar, whose colour stays visible around it.
        painter->setPen(QColor(0xA0, 0xA0, 0xC0));
        painter->setBrush(QColor(255, 255, 255, 210));
        painter->drawRect(area);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x20, 0x30, 0x80));
        for (int day = 1; day <= days; ++day) {
            for (int bell = 1; bell <= bells; ++bell) {
                // Entry 0 of the miniature is never read; days index it from 1.
                if (cells[static_cast<std::size_t>(day)] & (1u << (bell - 1)))
                    painter->drawRect(
                        QRectF(area.left() + (day - 1) * w, area.top() + (bell - 1) * h, w, h));
            }
        }
        painter->restore();
    }

    const ScheduleData &m_d;
};

// The commands a cell's pop-up offers before the view's menus.
const char *const CellCommands[] = {
    "weeks.increase",       "weeks.decrease",        "weeks.eraseCell",  "weeks.bookCell",
    "weeks.copyAllocation", "weeks.pasteAllocation", "weeks.insertWeek", "weeks.deleteWeek",
};

} // namespace

// Every widget is parented to the form, or to the bird's-eye tool window it owns, so Qt deletes
// them with it. addCellCommandsToMenu looks the actions up by object name among the form's
// children, so they must exist by then; here it runs after installViewCommands.
TEditForm::TEditForm(const ScheduleData &d, const ViewOptions &options, QWidget *parent)
    : ViewForm(d, options, parent), m_model(new WeeksModel(d, options, this)),
      m_table(new QTableView(this)), m_weekLength(new QLabel(this)), m_firstOpen(new QLabel(this)),
      m_cellValue(new QLabel(this)), m_eventCode(new QLabel(this)), m_planned(new QSpinBox(this)),
      m_sums(new QTableWidget(this)), m_birdsWindow(new QWidget(this, Qt::Tool)),
      m_birdsTable(new QTableWidget(m_birdsWindow))
{
    m_table->setObjectName("weeksGrid");
    m_table->setModel(m_model);
    m_table->setItemDelegate(new AllocationDelegate(d, m_table));
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // AnyKeyPressed lets typing a digit on a cell open the editor with that digit.
    m_table->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                             QAbstractItemView::EditKeyPressed);
    // This default holds only until refresh calls fitColumns.
    m_table->horizontalHeader()->setDefaultSectionSize(48);
    m_weekLength->setObjectName("weekLength");
    m_firstOpen->setObjectName("firstOpenWeek");
    m_firstOpen->setToolTip(QStringLiteral("The weeks before it are protected"));
    m_cellValue->setObjectName("cellValue");
    m_eventCode->setObjectName("eventCode");
    m_planned->setObjectName("planned");
    m_planned->setPrefix(QStringLiteral("PLANNED "));
    // Without tracking, valueChanged fires on Enter or when focus leaves, so typing 12 does not
    // first set PLANNED to 1.
    m_planned->setKeyboardTracking(false);
    auto *panel = new QHBoxLayout;
    panel->addWidget(m_weekLength);
    panel->addWidget(m_firstOpen);
    panel->addWidget(m_cellValue);
    panel->addWidget(m_eventCode, 1);
    panel->addWidget(m_planned);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(panel);
    layout->addWidget(m_table, 1);
    m_sums->setObjectName("sumWindow");
    m_sums->setToolTip(QStringLiteral("Show totals for linked resources"));
    m_sums->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sums->setMaximumHeight(160);
    m_sums->hide();
    layout->addWidget(m_sums);
    m_birdsWindow->setWindowTitle(QStringLiteral("Bird's eye view"));
    m_birdsTable->setObjectName("birdsEye");
    m_birdsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *birdsLayout = new QVBoxLayout(m_birdsWindow);
    birdsLayout->setContentsMargins(0, 0, 0, 0);
    birdsLayout->addWidget(m_birdsTable);
    m_birdsWindow->resize(700, 400);
    // The table itself receives the key presses (End), and its viewport receives the mouse presses
    // and releases.
    m_table->installEventFilter(this);
    m_table->viewport()->installEventFilter(this);
    // The clicks change the data set and rebuild the windows clicked in: after the click.
    connect(m_sums, &QTableWidget::cellClicked, this, &TEditForm::onSumClicked,
            Qt::QueuedConnection);
    connect(m_birdsTable, &QTableWidget::cellClicked, this, &TEditForm::onBirdsEyeClicked,
            Qt::QueuedConnection);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TEditForm::onCellChanged);
    // The typed value changes the data set, which rebuilds this model: that waits until the
    // editor has closed.
    connect(m_model, &WeeksModel::valueTyped, this, &TEditForm::onValueTyped, Qt::QueuedConnection);
    // updatePanel also sets this value, and onPlannedTyped ignores those changes through
    // m_selecting.
    connect(m_planned, &QSpinBox::valueChanged, this, &TEditForm::onPlannedTyped);
    // The model is filled before the commands are installed and the menu is arranged around them.
    refresh();
    installViewCommands(*this, commandTable());
    addCellCommandsToMenu();
}

bool TEditForm::eventFilter(QObject *watched, QEvent *event)
{
    // The allocation is dragged by its bar in the Gantt chart, or with Alt held in the other
    // modes; a plain drag over numbers selects cells.
    if (watched == m_table->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                           event->type() == QEvent::MouseButtonRelease)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The index is invalid when the pointer is outside every cell.
        const QModelIndex at = m_table->indexAt(mouse->position().toPoint());
        // Other buttons pass through untouched, so a right click still reaches the context menu.
        if (mouse->button() != Qt::LeftButton)
            return ViewForm::eventFilter(watched, event);
        if (event->type() == QEvent::MouseButtonPress) {
            const bool bar = m_model->display().mode == WeeksDisplay::Gantt ||
                             (mouse->modifiers() & Qt::AltModifier);
            // A drag starts only on a cell of a week in use that has an edit value; anything else
            // clears m_dragFrom, so a later release does nothing. The press is not consumed and
            // still selects the cell. A persistent index keeps pointing at the right row if the
            // model changes before the release.
            m_dragFrom = bar && at.isValid() && at.column() < m_model->weekCount() &&
                                 m_model->data(at, Qt::EditRole).isValid()
                             ? QPersistentModelIndex(at)
                             : QPersistentModelIndex();
        } else if (m_dragFrom.isValid()) {
            // The start is copied and cleared first, so a second release cannot repeat the drop.
            const QPersistentModelIndex from = m_dragFrom;
            m_dragFrom = QPersistentModelIndex();
            // Only a release on the same row in another week in use drops: pressing on column 2
            // and releasing on column 5 moves week 3's allocation to week 6.
            if (at.isValid() && at.row() == from.row() && at.column() != from.column() &&
                at.column() < m_model->weekCount()) {
                const CodeId e = m_model->eventAt(from.row());
                const int w1 = from.column() + 1, w2 = at.column() + 1;
                // The drop changes the data set, which rebuilds the grid: after the release.
                QMetaObject::invokeMethod(
                    this, [this, e, w1, w2] { dropAllocation(e, w1, w2); }, Qt::QueuedConnection);
            }
        }
    }
    // End goes to the last week in use, as a spreadsheet's goes to its last filled column; the
    // shaded weeks after it are reached by a click or the arrow keys.
    if (watched == m_table && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_End &&
        !(static_cast<QKeyEvent *>(event)->modifiers() & Qt::ControlModifier) &&
        m_table->currentIndex().isValid()) {
        // Plain End moves the cursor; Shift+End selects from the current cell to the last week in
        // use.
        const QModelIndex at = m_table->currentIndex();
        const QModelIndex to = m_model->index(at.row(), m_model->weekCount() - 1);
        if (static_cast<QKeyEvent *>(event)->modifiers() & Qt::ShiftModifier)
            m_table->selectionModel()->select(QItemSelection(at, to),
                                              QItemSelectionModel::ClearAndSelect);
        else
            m_table->setCurrentIndex(to);
        // NoUpdate moves the cursor to the end cell without undoing the selection just made.
        m_table->selectionModel()->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
        // The event is consumed so the table's own End does not go on to the last shaded column.
        return true;
    }
    return ViewForm::eventFilter(watched, event);
}

void TEditForm::addCellCommandsToMenu()
{
    QMenu *menu = contextMenu();
    if (!menu)
        return;
    // With no submenu, before stays null and the commands and separators are appended at the end
    // of the menu.
    QAction *before = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->menu()) {
            before = a;
            break;
        }
    }
    QList<QAction *> cell;
    for (const char *id : CellCommands) {
        // A command id with no matching action is skipped.
        if (auto *a = findChild<QAction *>(QString::fromLatin1(id)))
            cell << a;
    }
    menu->insertSeparator(before);
    menu->insertActions(before, cell);
    menu->insertSeparator(before);
}

void TEditForm::refresh()
{
    // The column is read before reload, which may leave the table without a current index.
    const int column = std::max(0, m_table->currentIndex().column());
    // A copied week that is no longer valid in the data passes 0, which turns off the blue column.
    m_model->setCopiedWeek(copiedWeekValid(m_d, m_state) ? m_state.copiedWeek.week : 0);
    m_model->reload();
    // Old spans are cleared first, or a previous guidance span would lie over real rows.
    m_table->clearSpans();
    // An empty table's only row is the guidance row (event 0); spanning it over every column keeps
    // its text from being cut to the first one.
    if (m_model->eventAt(0) == 0 && m_model->columnCount() > 1)
        m_table->setSpan(0, 0, 1, m_model->columnCount());
    fitColumns();
    setWindowTitle(QStringLiteral("Weeks: %1").arg(m_model->weekCount()));
    followCurrentCode();
    // If following the current code left no cursor, it goes to row 0 in the active week's column.
    // m_selecting keeps onCellChanged from sending that move back to the frame.
    if (!m_table->currentIndex().isValid() && m_model->eventAt(0) != 0) {
        m_selecting = true;
        m_table->setCurrentIndex(m_model->index(0, activeColumn(column)));
        m_selecting = false;
    }
    updatePanel();
}

// For example, with 10 weeks in use an active week of 3 gives column 2, while an active week of
// 12, or no host, falls back to the given column clamped to the grid.
int TEditForm::activeColumn(int fallback) const
{
    const int last = std::max(0, m_model->columnCount() - 1);
    // The frame's active week, while the grid has a column for it.
    if (host() && options().activeWeek >= 1 && options().activeWeek <= m_model->weekCount())
        return std::min(options().activeWeek - 1, last);
    return std::clamp(fallback, 0, last);
}

bool TEditForm::sumsShown() const
{
    // isHidden reports the explicit show state even while the form itself is off screen, where
    // isVisible would report false.
    return !m_sums->isHidden();
}

void TEditForm::showSums(bool shown)
{
    m_sums->setVisible(shown);
    // The update comes after the show because updateSums does nothing while the table is hidden.
    updateSums();
}

bool TEditForm::birdsEyeShown() const
{
    return !m_birdsWindow->isHidden();
}

void TEditForm::showBirdsEye(bool shown)
{
    if (shown)
        showBeside(*m_birdsWindow, *this);
    else
        m_birdsWindow->hide();
    // As with the sums, the filling has to follow the show.
    updateBirdsEye();
}

void TEditForm::setBirdsEye(const BirdsEye &options)
{
    m_birdsEye = options;
    updateBirdsEye();
}

namespace {

// Builds one header per week from 1 to weeks, in the form the grid's week headers use.
QStringList weekHeaders(const ScheduleData &d, int weeks)
{
    QStringList headers;
    for (int w = 1; w <= weeks; ++w)
        headers << toQString(formatWeek(d, w, 3));
    return headers;
}

} // namespace

// Row 0 is the current event, and the rows after it are the resources of its collection, without
// the ones dropNoTimetable removes. A resource of category 1 to 7 is kept only while bit category
// - 1 of visibleMasks[0] is set; a resource of any other category is always kept. members[0] holds
// the member count.
void TEditForm::updateSums()
{
    if (m_sums->isHidden())
        return;
    const CodeId e = currentEvent();
    std::vector<CodeId> codes;
    if (e != 0) {
        codes.push_back(e);
        MemberList members = collectionOf(m_d, e);
        dropNoTimetable(m_d, members);
        for (int k = 1; k <= members[0]; ++k) {
            const CodeId r = members[static_cast<std::size_t>(k)];
            const int category = categoryOf(m_d, r);
            if (category < 1 || category > 7 || (m_d.visibleMasks[0] >> (category - 1)) & 1)
                codes.push_back(r);
        }
    }
    // The codes are kept in row order so onSumClicked can map a clicked row back to its code.
    m_sumCodes = codes;
    const int weeks = m_model->weekCount();
    m_sums->clear();
    m_sums->setColumnCount(weeks);
    m_sums->setHorizontalHeaderLabels(weekHeaders(m_d, weeks));
    // With no event, or an event without resources, one placeholder row is shown.
    if (codes.size() <= 1) {
        m_sums->setRowCount(1);
        m_sums->setVerticalHeaderLabels({QStringLiteral("[no resources]")});
        return;
    }
    const WeeksDisplay &display = m_model->display();
    ProfileOptions options;
    options.multiplied = display.multiplied;
    options.cumulative = display.cumulative;
    const auto profiles = weekProfiles(m_d, codes, options);
    // These are the slots in one week, for example 5 days × 8 bells = 40, so a week with 41 stands
    // out.
    const int weekSlots = usedDays(m_d) * usedBells(m_d);
    m_sums->setRowCount(static_cast<int>(codes.size()));
    QStringList labels;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        labels << toQString(formatCode(m_d, codes[i], ShowCode));
        // A week above the slots of a week, or above its category's weekly limit, stands out.
        const int category = categoryOf(m_d, codes[i]);
        // Row 0, the event itself, gets no limit, nor does any row while the numbers are
        // multiplied or cumulative, since those are no longer one week's count. A limit of 0 turns
        // the check off.
        const int limit =
            i > 0 && category >= 0 && category < 8 && !display.multiplied && !display.cumulative
                ? m_d.header.weeklyCategoryLimits[static_cast<std::size_t>(category)]
                : 0;
        for (int w = 1; w <= weeks; ++w) {
            const int value = profiles[i][static_cast<std::size_t>(w)];
            // Zero cells are left empty.
            if (value == 0)
                continue;
            auto *item = new QTableWidgetItem(QString::number(value));
            item->setTextAlignment(Qt::AlignCenter);
            if ((!display.multiplied && !display.cumulative && value > weekSlots) ||
                (limit > 0 && value > limit)) {
                item->setForeground(QColor(Qt::red));
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            m_sums->setItem(static_cast<int>(i), w - 1, item);
        }
    }
    m_sums->setVerticalHeaderLabels(labels);
    // The sums line up under the grid's weeks.
    m_sums->verticalHeader()->setFixedWidth(m_table->verticalHeader()->width());
    for (int c = 0; c < weeks; ++c)
        m_sums->setColumnWidth(c, m_table->columnWidth(c));
}

void TEditForm::updateBirdsEye()
{
    if (m_birdsWindow->isHidden())
        return;
    std::vector<CodeId> resources;
    // The list's count in entry 0 is capped at MaxCodes, and any entry that is not a valid code is
    // skipped.
    for (int i = 1; i <= std::min<int>(m_d.resourceList[0], MaxCodes); ++i)
        if (validCode(m_d, m_d.resourceList[static_cast<std::size_t>(i)]))
            resources.push_back(m_d.resourceList[static_cast<std::size_t>(i)]);
    m_birdsCodes = resources;
    const int weeks = m_model->weekCount();
    ProfileOptions options;
    options.measure = m_birdsEye.measure;
    const auto profiles = weekProfiles(m_d, resources, options);
    std::vector<std::vector<int>> allocated;
    // A second profile, of the allocation, is needed only for the utilisation of another measure,
    // where it is the divisor.
    if (m_birdsEye.utilisation && m_birdsEye.measure != ProfileMeasure::Allocated)
        allocated = weekProfiles(m_d, resources, ProfileOptions{});
    // Utilisation of the allocation compares with the cells in use; of the rest, with the
    // allocation of the week.
    const int cells = m_d.scheduleExtent.endDay * m_d.scheduleExtent.endBell;
    // The heat map scales each category between its smallest and largest value.
    std::array<int, 8> low{}, high{};
    // Starting at the extremes lets the first value of each category set both bounds.
    low.fill(std::numeric_limits<int>::max());
    high.fill(std::numeric_limits<int>::min());
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const auto category =
            static_cast<std::size_t>(std::clamp(categoryOf(m_d, resources[i]), 0, 7));
        for (int w = 1; w <= weeks; ++w) {
            low[category] = std::min(low[category], profiles[i][static_cast<std::size_t>(w)]);
            high[category] = std::max(high[category], profiles[i][static_cast<std::size_t>(w)]);
        }
    }
    m_birdsTable->clear();
    m_birdsTable->setColumnCount(weeks);
    m_birdsTable->setRowCount(static_cast<int>(resources.size()));
    m_birdsTable->setHorizontalHeaderLabels(weekHeaders(m_d, weeks));
    QStringList labels;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        // The row label ends with the first letter of the resource's category name.
        const std::string letter = categoryName(m_d, resources[i]).substr(0, 1);
        labels << toQString(formatCode(m_d, resources[i], ShowCodeAndName) + " (" + letter + ")");
        const auto category =
            static_cast<std::size_t>(std::clamp(categoryOf(m_d, resources[i]), 0, 7));
        for (int w = 1; w <= weeks; ++w) {
            const int value = profiles[i][static_cast<std::size_t>(w)];
            QString text = value ? QString::number(value) : QString();
            if (m_birdsEye.utilisation) {
                // With the Allocated measure the divisor is the schedule's cells; otherwise it is
                // the resource's allocation in that week. A negative percent shows as "-".
                const long long divisor = m_birdsEye.measure == ProfileMeasure::Allocated
                                              ? cells
                                              : allocated[i][static_cast<std::size_t>(w)];
                const int percent = utilisationPercent(value, divisor);
                text = percent < 0 ? QStringLiteral("-") : QString::number(percent) + '%';
            }
            auto *item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignCenter);
            if (m_birdsEye.heatMap) {
                const double share = heatShare(value, low[category], high[category]);
                // The hue runs from 2/3 (blue) at the category's smallest value to 0 (red) at its
                // largest.
                item->setBackground(
                    QColor::fromHsvF(static_cast<float>((1.0 - share) * 2.0 / 3.0), 0.45f, 1.0f));
            }
            m_birdsTable->setItem(static_cast<int>(i), w - 1, item);
        }
    }
    m_birdsTable->setVerticalHeaderLabels(labels);
    // The columns are sized to their texts here, as they need not line up with the grid.
    m_birdsTable->resizeColumnsToContents();
}

void TEditForm::setDisplay(const WeeksDisplay &display)
{
    // The old setting is compared before the model takes the new display.
    const bool widths = display.variableWidths != m_model->display().variableWidths;
    m_model->setDisplay(display);
    if (widths)
        fitColumns();
    // The miniature timetables need a few pixels per bell.
    QHeaderView *rows = m_table->verticalHeader();
    // The table's own row height is captured on the first call, before any change, so leaving the
    // miniatures restores it.
    if (m_defaultRowHeight == 0)
        m_defaultRowHeight = rows->defaultSectionSize();
    const bool miniatures = display.mode == WeeksDisplay::Gantt && display.scheduled;
    // Four pixels per bell plus 6, with bells clamped to 1 to 30: 8 bells give 38 pixels, and
    // never less than the default.
    const int height = miniatures
                           ? std::max(m_defaultRowHeight, 4 * std::clamp(usedBells(m_d), 1, 30) + 6)
                           : m_defaultRowHeight;
    if (rows->defaultSectionSize() != height) {
        rows->setDefaultSectionSize(height);
        // Every existing row is resized as well as the default.
        for (int row = 0; row < m_model->rowCount(); ++row)
            rows->resizeSection(row, height);
    }
    updateSums();
}

void TEditForm::fitColumns()
{
    // Week headers carry names and dates; a cell holds at most "999/999" or a booking's name.
    // The widths come from those, not from measuring every cell of every row.
    QHeaderView *header = m_table->horizontalHeader();
    const QFontMetrics metrics(m_table->font());
    // Eight pixels of padding go on the widest of "999/999" and the three booking names.
    int cell = metrics.horizontalAdvance(QStringLiteral("999/999")) + 8;
    for (int k = 1; k <= 3; ++k)
        cell = std::max(cell, metrics.horizontalAdvance(m_model->bookingName(k)) + 8);
    const bool variable = m_model->display().variableWidths;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // Variable widths multiply the base width by the week's length, capped at 8: a 50-pixel
        // cell in a week of length 2 becomes 100 pixels.
        const int length = variable ? std::min(weekLength(m_d, c + 1), 8) : 1;
        header->resizeSection(c, std::max(header->sectionSizeHint(c), cell) * length);
    }
}

void TEditForm::followCurrentCode()
{
    // The row of the frame's current code (or the row the grid is on), the column of its
    // active week.
    const QModelIndex at = m_table->currentIndex();
    // If the frame's current code has no row, the grid keeps its own row.
    int row = at.isValid() ? at.row() : -1;
    for (int r = 0; r < m_model->rowCount() && m_d.currentCode != 0; ++r) {
        if (m_model->eventAt(r) == m_d.currentCode) {
            row = r;
            break;
        }
    }
    // Without a row, or on the guidance row, the cursor is left alone.
    if (row < 0 || m_model->eventAt(row) == 0)
        return;
    const QModelIndex to = m_model->index(row, activeColumn(std::max(0, at.column())));
    if (to != at) {
        // m_selecting keeps this move from being sent back to the frame as the user's choice.
        m_selecting = true;
        m_table->setCurrentIndex(to);
        m_selecting = false;
    }
    updatePanel();
}

CodeId TEditForm::currentEvent() const
{
    const QModelIndex at = m_table->currentIndex();
    // 0 with no cursor or on the guidance row.
    return at.isValid() ? m_model->eventAt(at.row()) : 0;
}

int TEditForm::currentWeek() const
{
    const QModelIndex at = m_table->currentIndex();
    // A shaded column after the weeks in use still gives its week number here.
    return at.isValid() && currentEvent() != 0 ? at.column() + 1 : 0;
}

std::vector<std::pair<CodeId, int>> TEditForm::selectedCells() const
{
    // The set removes duplicates and orders the cells by row, then column.
    std::set<std::pair<int, int>> cells;
    for (const QModelIndex &i : m_table->selectionModel()->selectedIndexes())
        cells.insert({i.row(), i.column()});
    // With nothing selected, the cursor's cell stands for the selection.
    if (cells.empty() && m_table->currentIndex().isValid())
        cells.insert({m_table->currentIndex().row(), m_table->currentIndex().column()});
    std::vector<std::pair<CodeId, int>> out;
    for (const auto &[row, column] : cells) {
        // The guidance row is dropped, and the weeks are counted from 1.
        if (const CodeId e = m_model->eventAt(row))
            out.emplace_back(e, column + 1);
    }
    return out;
}

void TEditForm::goToCell(CodeId event, int week)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->eventAt(row) == event && event != 0) {
            // The week is clamped into the grid: week 0 goes to column 0. An event with no row
            // leaves the cursor where it is.
            m_table->setCurrentIndex(m_model->index(
                row, std::clamp(week - 1, 0, std::max(0, m_model->columnCount() - 1))));
            return;
        }
    }
}

void TEditForm::onCellChanged()
{
    // The panel follows every move, including those the form makes itself.
    updatePanel();
    if (m_selecting)
        return;
    // The question waits until the click or key that moved the cursor is done.
    if (m_table->currentIndex().column() >= m_model->weekCount() && host() && !m_extending) {
        m_extending = true;
        QMetaObject::invokeMethod(this, &TEditForm::offerMoreWeeks, Qt::QueuedConnection);
    }
    // The row the user moved to becomes the frame's current code, then its column the active
    // week (which brings the grid to the current code's row), so the commands that name the
    // active week and those of the current cell mean the same week.
    const CodeId e = m_model->eventAt(m_table->currentIndex().row());
    if (e != 0 && e != m_d.currentCode)
        emit currentCodeChanged(e);
    const int column = m_table->currentIndex().column();
    // Shaded columns do not become the active week.
    if (host() && column >= 0 && column < m_model->weekCount())
        host()->setActiveWeek(column + 1);
}

void TEditForm::offerMoreWeeks()
{
    const QModelIndex at = m_table->currentIndex();
    const int week = at.column() + 1;
    ViewHost *h = host();
    // The check is repeated because the cursor may have moved again before this queued call ran.
    if (h && at.isValid() && week > m_model->weekCount()) {
        const CodeId e = m_model->eventAt(at.row());
        // On success the data change rebuilds the grid with more weeks, and the cursor goes to the
        // same event in the chosen week; on refusal it returns to the last week in use.
        if (extendUsedWeeks(h->data(), h->prompter(), week)) {
            h->dataChanged();
            goToCell(e, week);
        } else {
            m_table->setCurrentIndex(m_model->index(at.row(), m_model->weekCount() - 1));
        }
    }
    // Cleared on every path, so the next move into a shaded week can ask again.
    m_extending = false;
}

void TEditForm::dropAllocation(CodeId e, int from, int to)
{
    ViewHost *h = host();
    if (!h || e == 0)
        return;
    // Only a successful drag changes the data and moves the cursor to the target week.
    if (dragAllocation(h->data(), h->prompter(), e, from, to)) {
        h->dataChanged();
        goToCell(e, to);
    }
}

void TEditForm::onSumClicked(int row, int column)
{
    ViewHost *h = host();
    const CodeId e = currentEvent();
    if (!h || e == 0)
        return;
    // A click in a week column first moves the cursor there, so the command below acts on the week
    // clicked.
    if (column >= 0 && column < m_model->weekCount() && column + 1 != currentWeek())
        goToCell(e, column + 1);
    // Row 0 is the event itself; only the rows after it name a resource.
    if (row < 1 || row >= static_cast<int>(m_sumCodes.size()))
        return;
    const CodeId r = m_sumCodes[static_cast<std::size_t>(row)];
    // The week is read after the possible move, to return to it after the rebuild.
    const int week = currentWeek();
    std::string hint;
    const bool changed = sumWindowResource(h->data(), h->prompter(), m_state.marked, e, r, hint);
    if (changed) {
        h->dataChanged();
        goToCell(e, week);
    }
    // The commands' state and the hint are updated even when nothing changed.
    updateViewCommands(*this);
    m_sums->setToolTip(toQString(hint));
    QStatusTipEvent tip(toQString(hint));
    QCoreApplication::sendEvent(this, &tip);
}

void TEditForm::onBirdsEyeClicked(int row, int column)
{
    ViewHost *h = host();
    if (!h || row < 0 || row >= static_cast<int>(m_birdsCodes.size()))
        return;
    const int week = column + 1;
    const CodeId picked =
        birdsEyeCell(h->data(), h->prompter(), m_birdsCodes[static_cast<std::size_t>(row)], week);
    // birdsEyeCell returns 0 when no event is picked, and the cursor then stays.
    if (picked != 0)
        goToCell(picked, week);
}

void TEditForm::onValueTyped(int row, int column, int value)
{
    ViewHost *h = host();
    const CodeId e = m_model->eventAt(row);
    if (!h || e == 0)
        return;
    // The stored preference is passed in and written back, so an answer that asks to ignore
    // PLANNED in the future lasts in the host's settings.
    bool &remembered = h->settings().preferences.ignoreAskExceed;
    m_state.ignorePlanned = remembered;
    m_state.autoFill = h->settings().preferences.autoTimetabling;
    const bool changed = typeAllocation(h->data(), h->prompter(), m_state, e, column + 1, value);
    remembered = m_state.ignorePlanned;
    if (changed)
        h->dataChanged();
    // The cursor is put back whether or not anything changed.
    goToCell(e, column + 1);
}

void TEditForm::onPlannedTyped(int value)
{
    ViewHost *h = host();
    const CodeId e = currentEvent();
    // The panel's own setting of the value, which arrives with m_selecting set or with a value
    // equal to PLANNED, is ignored.
    if (m_selecting || !h || e == 0 || value == m_d.codes[e].planned)
        return;
    // The week is read before the change, since the rebuild may move the cursor.
    const int week = currentWeek();
    if (setPlanned(h->data(), e, value))
        h->dataChanged();
    goToCell(e, week);
    updatePanel();
}

void TEditForm::updatePanel()
{
    // What the commands may do depends on the current cell.
    if (contextMenu())
        updateViewCommands(*this);
    updateSums();
    const CodeId e = currentEvent();
    const int w = currentWeek();
    // The current cell's state goes to the frame's status line, while this view is in front.
    QWidget *up = parentWidget();
    // The status line is reached only when the form's MDI sub-window is the active one, or when
    // the form is not in an MDI area.
    while (up && !qobject_cast<QMdiSubWindow *>(up))
        up = up->parentWidget();
    const auto *window = qobject_cast<QMdiSubWindow *>(up);
    if (!window || !window->mdiArea() || window->mdiArea()->activeSubWindow() == window) {
        QStatusTipEvent tip(toQString(weeksStatusText(m_d, e, w)));
        QCoreApplication::sendEvent(this, &tip);
    }
    // The earlier flag is restored at the end, because updatePanel can run while the form is
    // already moving the cursor.
    const bool was = m_selecting;
    m_selecting = true;
    m_firstOpen->setText(QStringLiteral("First open week %1")
                             .arg(toQString(formatWeek(
                                 m_d, std::clamp(m_d.currentWeek, 1, m_model->weekCount()), 3))));
    if (e == 0 || w == 0) {
        m_weekLength->clear();
        m_cellValue->clear();
        m_eventCode->clear();
        m_planned->setEnabled(false);
        m_selecting = was;
        return;
    }
    const int length = weekLength(m_d, w);
    const QString week = toQString(formatWeek(m_d, w, 3));
    m_weekLength->setText(QStringLiteral("Length of week %1 = %2w").arg(week).arg(length));
    // The cell's edit value times the week's length: 3 periods in a week of length 2 show "3 x 2 =
    // 6".
    const int value =
        m_model->data(m_model->index(m_table->currentIndex().row(), w - 1), Qt::EditRole).toInt();
    m_cellValue->setText(QStringLiteral("%1 x %2 = %3").arg(value).arg(length).arg(value * length));
    m_cellValue->setToolTip(QStringLiteral("Cell value at (\"%1\",\"%2\") x %3")
                                .arg(toQString(std::string(m_d.codes[e].code.view())), week)
                                .arg(length));
    m_eventCode->setText(QStringLiteral("Code of the current event \"%1\"")
                             .arg(toQString(std::string(m_d.codes[e].code.view()))));
    // PLANNED cannot go below ALLOCATED or below 1, nor above the total slots capped at 65535, and
    // the top is never below the bottom: allocated 0 with 40 slots gives [1, 40].
    const int low = std::max<int>(1, m_d.codes[e].allocated);
    const int high = std::max(low, std::min(m_d.coding.slotsTotal, 0xFFFF));
    // Without a host a typed PLANNED could not be applied, so the box is disabled.
    m_planned->setEnabled(host() != nullptr);
    m_planned->setRange(low, high);
    m_planned->setValue(m_d.codes[e].planned);
    m_planned->setToolTip(
        QStringLiteral("Range of PLANNED value of the current event \"%1\": [%2h - %3h]")
            .arg(toQString(std::string(m_d.codes[e].code.view())))
            .arg(low)
            .arg(high));
    m_selecting = was;
}

} // namespace quivra
