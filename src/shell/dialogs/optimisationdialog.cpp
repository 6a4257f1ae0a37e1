/*
 * Runs the timetable tools in a three-page dialog. Tools chooses a tool, Selections edits that
 * tool's settings, and Statistics shows a run. The widgets mirror m_settings and the session logic
 * m_logic: loadPages writes the settings into the controls, readPages writes the controls back,
 * and validate lets the logic check the limits before redrawing. m_loading suppresses the
 * write-back while controls are being set. startRun runs the chosen tool synchronously inside the
 * call. Its RunProgress processes pending events so that Stop and repaints still reach the dialog,
 * and setRunning disables whatever could change the settings or close the dialog meanwhile.
 */
#include "shell/dialogs/optimisationdialog.h"

#include "commands/session.h"
#include "commands/tools/initialsolutionpage.h"
#include "commands/tools/optimisecommands.h"
#include "commands/tools/ruleproposalcommand.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/textutil.h"
#include "files/settings.h"
#include "shell/dialogs/gapgraph.h"
#include "shell/platform/helpwindow.h"
#include "ui/helptopics.h"
#include "ui/prompter.h"
#include "views/qtext.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace quivra {

namespace {

// Sums of the events' periods, for the bars of the Tools page.
struct PeriodSums
{
    // The totals over all events of their planned, allocated and scheduled periods.
    long planned = 0, allocated = 0, scheduled = 0;
};

PeriodSums periodSums(const ScheduleData &d)
{
    PeriodSums s;
    // Codes are indexed from 1 to codeCount, and only event codes are added.
    for (int c = 1; c <= d.codeCount; ++c) {
        const CodeRecord &r = d.codes[c];
        if (!r.isEvent())
            continue;
        s.planned += r.planned;
        s.allocated += r.allocated;
        s.scheduled += r.scheduled;
    }
    return s;
}

void setBar(QProgressBar *bar, long value, long maximum)
{
    // Values are clamped to 0..2^30 so that a long always fits the bar's int range. The maximum is
    // at least 1, because a 0..0 range would turn the bar into a busy indicator. For example,
    // value 7 with maximum 0 gives range 0..1 and value 1: a full bar.
    const auto clampInt = [](long v) { return static_cast<int>(std::clamp(v, 0L, 1L << 30)); };
    bar->setRange(0, std::max(clampInt(maximum), 1));
    bar->setValue(std::min(clampInt(value), bar->maximum()));
}

QSpinBox *spin(int low, int high)
{
    auto *box = new QSpinBox;
    box->setRange(low, high);
    return box;
}

} // namespace

// ---- Progress of a run -----------------------------------------------------------------------

// The bar and the line beside it, and the Stop button: the run's progress port. Polls let the
// interface breathe so that Stop gets through; pending events are processed at most every few
// milliseconds, and always at a status report of the optimiser.
class TOptimisationDlg::RunProgress final : public Progress
{
public:
    // The clock starts here, so the first poll measures the time from the start of the run.
    explicit RunProgress(TOptimisationDlg &dialog) : m_dialog(dialog) { m_clock.start(); }

    // The optimiser's status: the gaps line and the graph.
    void observe(const OptimiseStatus &s)
    {
        // The first status of a run writes the starting gaps line once; later statuses add to it
        // only at cycle points.
        if (!m_gauged) {
            m_gauged = true;
            m_dialog.m_gaps->setText(toQString(m_dialog.m_logic.initialLine()));
        }
        // At each cycle the line is rebuilt as the starting line, the change line and the count of
        // undone steps, with the rules line under them when there is one.
        if (s.point == OptimiseStatus::Point::Cycle)
            m_dialog.m_gaps->setText(
                toQString(m_dialog.m_logic.initialLine()) +
                toQString(m_dialog.m_logic.changeLine()) +
                QStringLiteral(" Undone: %1").arg(s.undone) +
                (m_dialog.m_logic.rulesLine().empty()
                     ? QString()
                     : QStringLiteral("\n") + toQString(m_dialog.m_logic.rulesLine())));
        // The graph gets a copy of the logic's current series each time, so it redraws from a
        // stable set while the run goes on.
        m_dialog.m_graph->setGraph(m_dialog.m_logic.graph());
        // The lists fill as the run goes: before against now after every counted cycle.
        m_dialog.showStats(m_dialog.m_logic.statsBefore(), m_dialog.m_logic.statsNow());
        m_dialog.showProgress();
        emit m_dialog.progressed();
        // Each status always processes pending events, so the new lines and the graph are painted
        // even between polls.
        pump(true);
    }

protected:
    void onBegin(std::string_view, int maximum) override
    {
        // The maximum is kept for onStep, which receives only a position.
        m_maximum = maximum;
        setBar(m_dialog.m_bar, 0, maximum);
    }
    void onStep(int position) override
    {
        setBar(m_dialog.m_bar, position, m_maximum);
        m_dialog.showProgress();
    }
    void onStatus(std::string_view) override { m_dialog.showProgress(); }
    void onPoll() override { pump(false); }

private:
    void pump(bool always)
    {
        // A poll processes events at most every 30 ms. For example, a poll 12 ms after the last
        // one returns at once.
        if (!always && m_clock.elapsed() < 30)
            return;
        QCoreApplication::processEvents();
        // The clock restarts after processing, so the 30 ms are counted from the last time events
        // were processed.
        m_clock.restart();
    }

    TOptimisationDlg &m_dialog;
    QElapsedTimer m_clock;
    int m_maximum = 0;
    bool m_gauged = false;
};

// ---- The dialog ------------------------------------------------------------------------------

TOptimisationDlg::TOptimisationDlg(ScheduleData &d, OptimisationSessionSettings &settings,
                                   ToolDialogue &ui, QWidget *parent)
    : QDialog(parent), m_d(d), m_settings(settings), m_ui(ui), m_logic(d, settings, ui)
{
    // The pages are added in the order Tools, Selections, Statistics. pageChosen, chooseTool and
    // startRun switch between them by index.
    m_pages = new QTabWidget;
    m_pages->addTab(buildToolsPage(), tr("Tools"));
    m_pages->addTab(buildSelectionsPage(), tr("Selections"));
    m_pages->addTab(buildStatisticsPage(), tr("Statistics"));
    connect(m_pages, &QTabWidget::currentChanged, this, &TOptimisationDlg::pageChosen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    setWindowTitle(toQString(m_logic.caption()));

    // These need every page's widgets, so they run after all three pages are built.
    // setRunning(false) then sets the first enabled state of the buttons.
    loadPages();
    showTotals();
    adjustSelections();
    setRunning(false);
}

TOptimisationDlg::~TOptimisationDlg() = default;

QPushButton *TOptimisationDlg::toolButton(Tool t) const
{
    const int i = static_cast<int>(t);
    // Entry 0 is the unscheduled-periods button, not a tool, so only 1 to 4 map to tool buttons;
    // anything else gives null.
    return i >= 1 && i <= 4 ? m_toolButtons[static_cast<std::size_t>(i)] : nullptr;
}

QWidget *TOptimisationDlg::buildToolsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    const std::array<Tool, 4> order{Tool::InitialSolution, Tool::Optimise, Tool::CopyAcrossWeeks,
                                    Tool::RemovePeriods};
    for (const Tool t : order) {
        auto *button = new QPushButton;
        // Each tool's button is stored at the index given by its Tool value, which toolButton and
        // showTotals rely on.
        m_toolButtons[static_cast<std::size_t>(t)] = button;
        connect(button, &QPushButton::clicked, this, [this, t] { chooseTool(t); });
        layout->addWidget(button);
    }
    m_toolButtons[static_cast<std::size_t>(Tool::CopyAcrossWeeks)]->setToolTip(
        tr("Copy timetables across weeks (if you have defined more than one week)"));
    // Entry 0 holds the button that lists the unscheduled periods. showTotals walks all entries,
    // so it gets its caption and enabled state from index 0 of the totals.
    m_toolButtons[0] = new QPushButton;
    connect(m_toolButtons[0], &QPushButton::clicked, this, &TOptimisationDlg::showUnscheduled);
    layout->addWidget(m_toolButtons[0]);

    m_scheduledLine = new QLabel;
    m_scheduledBar = new QProgressBar;
    m_allocatedLine = new QLabel;
    m_allocatedBar = new QProgressBar;
    layout->addSpacing(8);
    layout->addWidget(m_scheduledLine);
    layout->addWidget(m_scheduledBar);
    layout->addWidget(m_allocatedLine);
    layout->addWidget(m_allocatedBar);
    layout->addStretch();
    m_close[0] = new QPushButton(tr("Close"));
    connect(m_close[0], &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(m_close[0], 0, Qt::AlignRight);
    return page;
}

QWidget *TOptimisationDlg::buildSelectionsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    // Two columns, the ranges on the left and the rules on the right: stacked, the groups made
    // the dialog taller than a small screen and pushed its Start button below it.
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    layout->addLayout(columns);
    // The counts in use are clamped to at least 1 and at most the calendar maxima, so no spin box
    // gets an empty range.
    const int weeks = std::clamp(usedWeeks(m_d), 1, MaxWeeks);
    const int days = std::clamp(usedDays(m_d), 1, MaxDays);
    const int bells = std::clamp(usedBells(m_d), 1, MaxBells);

    auto *weekBox = new QGroupBox(tr("Week range (=included weeks or terms) "));
    auto *weekLayout = new QFormLayout(weekBox);
    m_fromWeek = spin(1, weeks);
    m_toWeek = spin(1, weeks);
    weekLayout->addRow(tr("From week:"), m_fromWeek);
    weekLayout->addRow(tr("To week:"), m_toWeek);
    m_weekGroup = weekBox;
    left->addWidget(weekBox);

    auto *timeBox = new QGroupBox(tr("Time range (=included slots in timetables) "));
    auto *timeLayout = new QGridLayout(timeBox);
    m_fromDay = spin(1, days);
    m_toDay = spin(1, days);
    m_fromBell = spin(1, bells);
    m_toBell = spin(1, bells);
    timeLayout->addWidget(new QLabel(tr("Days:")), 0, 0);
    timeLayout->addWidget(m_fromDay, 0, 1);
    timeLayout->addWidget(m_toDay, 0, 2);
    timeLayout->addWidget(new QLabel(tr("Time periods:")), 1, 0);
    timeLayout->addWidget(m_fromBell, 1, 1);
    timeLayout->addWidget(m_toBell, 1, 2);
    auto *allSlots = new QPushButton(tr("Select all slots"));
    connect(allSlots, &QPushButton::clicked, this, [this] {
        m_logic.selectAllSlots();
        showRange();
    });
    timeLayout->addWidget(allSlots, 2, 1, 1, 2);
    m_limits = new QLabel;
    timeLayout->addWidget(m_limits, 3, 0, 1, 3);
    m_slotTable = new QComboBox;
    m_slotTable->addItem(tr("[No slot blocks]"));
    // The combo index is the slot block table number: 0 means none, and 1 to 15 are the tables.
    for (int k = 1; k <= 15; ++k)
        m_slotTable->addItem(tr("Slot block #%1").arg(k));
    connect(m_slotTable, &QComboBox::currentIndexChanged, this, [this](int k) {
        // While loadPages sets the index, the settings are not written back. The grid is redrawn
        // in either case.
        if (!m_loading)
            m_settings.initial.blockSlotsNum = k;
        showSlotGrid();
    });
    timeLayout->addWidget(m_slotTable, 4, 0, 1, 3);
    // Every day and bell a calendar can have; those beyond the ones in use are grey.
    timeLayout->addWidget(new QLabel(tr("Select a permissible area in timetables")), 5, 0, 1, 3);
    // The grid always has the full RangeGridBells × RangeGridDays size. rangeSlot decides how each
    // cell looks, including the grey of slots beyond those in use.
    m_slotGrid = new QTableWidget(RangeGridBells, RangeGridDays);
    m_slotGrid->setObjectName("timeRangeGrid");
    m_slotGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_slotGrid->setSelectionMode(QAbstractItemView::NoSelection);
    m_slotGrid->setFocusPolicy(Qt::NoFocus);
    m_slotGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_slotGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_slotGrid->verticalHeader()->setDefaultSectionSize(m_slotGrid->fontMetrics().height() + 4);
    // Room for the day names and the first bells beside the rules column.
    m_slotGrid->setMinimumSize(340, 12 * (m_slotGrid->fontMetrics().height() + 4));
    m_slotGrid->setToolTip(tr("Drag over the slots to select a permissible area in timetables; "
                              "double-click a slot to keep blocks of the selected slot block "
                              "table out of it"));
    // Short day names, so that seven columns fit beside the rules; the full name is the hint.
    for (int day = 1; day <= RangeGridDays; ++day) {
        // The column shows the short name from formatDayBell, or the day number when that is
        // blank; the full name from dayNames becomes the header's tooltip.
        const QString name = day <= days ? toQString(listItem(m_d.dayNames, day)) : QString();
        const QString shortName =
            day <= days ? toQString(formatDayBell(m_d, day, 0, 1)) : QString();
        auto *header =
            new QTableWidgetItem(shortName.trimmed().isEmpty() ? QString::number(day) : shortName);
        header->setToolTip(name);
        m_slotGrid->setHorizontalHeaderItem(day - 1, header);
    }
    for (int bell = 1; bell <= RangeGridBells; ++bell) {
        const QString name =
            bell <= bells ? toQString(m_d.bellNames[std::size_t(bell)].view()) : QString();
        m_slotGrid->setVerticalHeaderItem(
            bell - 1, new QTableWidgetItem(name.isEmpty() ? QString::number(bell) : name));
    }
    connect(m_slotGrid, &QTableWidget::cellDoubleClicked, this, &TOptimisationDlg::toggleSlot);
    // A press names the slot; dragging from it to another slot selects the area between.
    connect(m_slotGrid, &QTableWidget::cellPressed, this, [this](int row, int column) {
        // The press records the anchor cell. cellEntered fires as the mouse moves over cells with
        // the button held, and each time it selects from the anchor to the cell under the mouse.
        m_areaAnchor = {row, column};
        showSlotHint(row, column);
    });
    connect(m_slotGrid, &QTableWidget::cellEntered, this, [this](int row, int column) {
        if (m_areaAnchor.first >= 0 && !running())
            selectArea(m_areaAnchor.first, m_areaAnchor.second, row, column);
    });
    // The filter watches the viewport for the button release that ends the drag; see eventFilter.
    m_slotGrid->viewport()->installEventFilter(this);
    timeLayout->addWidget(m_slotGrid, 6, 0, 1, 3);
    timeLayout->setRowStretch(6, 1);
    m_slotHint = new QLabel;
    m_slotHint->setObjectName("slotHint");
    timeLayout->addWidget(m_slotHint, 7, 0, 1, 3);
    m_timeGroup = timeBox;
    left->addWidget(timeBox, 1); // the grid takes the height the page has

    auto *blockBox = new QGroupBox(tr("Block range (=consecutive periods) "));
    auto *blockLayout = new QGridLayout(blockBox);
    m_minSeq = spin(0, bells);
    m_maxSeq = spin(0, bells);
    blockLayout->addWidget(new QLabel(tr("Min")), 0, 0);
    blockLayout->addWidget(m_minSeq, 0, 1);
    blockLayout->addWidget(new QLabel(tr("Max")), 0, 2);
    blockLayout->addWidget(m_maxSeq, 0, 3);
    m_repeatsRow = new QWidget;
    auto *repeatsLayout = new QHBoxLayout(m_repeatsRow);
    repeatsLayout->setContentsMargins(0, 0, 0, 0);
    m_repeats = spin(0, days);
    repeatsLayout->addWidget(new QLabel(tr("Repeat Max at most")));
    repeatsLayout->addWidget(m_repeats);
    repeatsLayout->addWidget(new QLabel(tr("times in week")));
    blockLayout->addWidget(m_repeatsRow, 1, 0, 1, 4);
    m_oneBlock = new QCheckBox(tr("Disable multiple event blocks on same day"));
    m_balanced = new QCheckBox(tr("Maintain balanced daily schedules"));
    blockLayout->addWidget(m_oneBlock, 2, 0, 1, 4);
    blockLayout->addWidget(m_balanced, 3, 0, 1, 4);
    m_blockGroup = blockBox;
    right->addWidget(blockBox);

    // The initial solution's own choices: where its block lengths come from, imitation and
    // exam scheduling.
    auto *initialBox = new QGroupBox(tr("Initial solution"));
    auto *initialLayout = new QGridLayout(initialBox);
    m_rangeSource = new QComboBox;
    m_rangeSource->addItem(tr("Below (in \"Block range\")"), int(RangesBelow));
    m_rangeSource->addItem(tr("By application"), int(RangesByApplication));
    m_rangeSource->addItem(tr("Below and by application"), int(RangesBelowAndByApplication));
    initialLayout->addWidget(new QLabel(tr("Apply ranges as specified ")), 0, 0);
    initialLayout->addWidget(m_rangeSource, 0, 1, 1, 2);
    m_imitateSingle = new QCheckBox(tr("Imitate a single event"));
    // clicked fires only for user clicks, so the setChecked calls in showImitation do not run this
    // handler again.
    connect(m_imitateSingle, &QCheckBox::clicked, this, [this](bool on) {
        m_settings.initial.imitationTarget =
            setSingleImitation(m_d, on, m_settings.initial.imitationTarget, m_ui);
        showImitation(nullptr);
    });
    m_imitationTarget = new QPushButton(tr("Select imitated event"));
    connect(m_imitationTarget, &QPushButton::clicked, this, [this] {
        m_settings.initial.imitationTarget = chooseImitationTarget(m_d, m_ui);
        showImitation(nullptr);
    });
    m_imitateMultiple = new QCheckBox(tr("Imitate multiple events"));
    m_showImitated = new QPushButton(tr("Display imitated events"));
    connect(m_showImitated, &QPushButton::clicked, this, [this] {
        const ImitatedList list = imitatedEvents(m_d);
        std::string text = list.heading;
        for (const std::string &line : list.lines)
            text += "\n" + line;
        m_ui.inform(text);
    });
    initialLayout->addWidget(m_imitateSingle, 1, 0);
    initialLayout->addWidget(m_imitationTarget, 1, 1, 1, 2);
    initialLayout->addWidget(m_imitateMultiple, 2, 0);
    initialLayout->addWidget(m_showImitated, 2, 1, 1, 2);
    m_exam = new QPushButton(tr("Exam scheduling"));
    m_exam->setCheckable(true);
    // The exam state lives in the settings. showExamMode sets the button's checked state from
    // them, which overrides the toggle this checkable button made itself.
    connect(m_exam, &QPushButton::clicked, this, [this] {
        toggleExamMode(m_d, m_settings.initial.exam, m_ui);
        showExamMode();
    });
    m_examLabel = new QLabel;
    m_examLabel->setWordWrap(true);
    initialLayout->addWidget(m_exam, 3, 0);
    initialLayout->addWidget(m_examLabel, 3, 1, 1, 2);
    m_complete = new QCheckBox(tr("Complete the timetables (move what blocks the periods left)"));
    initialLayout->addWidget(m_complete, 4, 0, 1, 3);
    m_initialGroup = initialBox;
    right->addWidget(initialBox);

    auto *optimiseBox = new QGroupBox(tr("Gap weights (by category)"));
    auto *optimiseLayout = new QGridLayout(optimiseBox);
    optimiseLayout->addWidget(new QLabel(tr(" Category")), 0, 0);
    optimiseLayout->addWidget(new QLabel(tr("Weight ")), 0, 1);
    // Default optimiser settings are used only to learn which categories can carry weight at all.
    // Categories without a name get no row, and their m_weights entry stays unset, which is why
    // loadPages and readPages test it for null.
    OptimiseSettings probe;
    const GapCategoryWeights counted = optimiserWeights(m_d, probe);
    int row = 1;
    for (int k = 1; k <= MaxCategories; ++k) {
        const std::string name = plainCategoryName(m_d, false, k);
        if (name.empty())
            continue;
        const bool weighs = counted[static_cast<std::size_t>(k)] > 0;
        // A category that cannot weigh is shown in parentheses and gets a disabled spin box. The
        // label takes the same colour as category k's series in the gap graph.
        auto *label = new QLabel(weighs ? toQString(name) : "(" + toQString(name) + ")");
        QPalette colour = label->palette();
        colour.setColor(QPalette::WindowText, gapSeriesColour(k));
        label->setPalette(colour);
        auto *weight = spin(0, 9);
        weight->setEnabled(weighs);
        m_weights[static_cast<std::size_t>(k)] = weight;
        optimiseLayout->addWidget(label, row, 0);
        optimiseLayout->addWidget(weight, row, 1);
        ++row;
    }
    m_methods = new QComboBox;
    m_methods->addItem(tr("Algorithm 1"), int(MethodSwaps));
    m_methods->addItem(tr("Algorithm 2"), int(MethodMoves));
    m_methods->addItem(tr("Both"), int(MethodBoth));
    optimiseLayout->addWidget(new QLabel(tr("Optimisation algorithm ")), row, 0);
    optimiseLayout->addWidget(m_methods, row, 1);
    // With a time budget the optimiser goes on searching after its first optimum until the time
    // is used up, keeping the best timetable it found.
    m_seconds = spin(0, Settings::Optimize::MaxSeconds);
    m_seconds->setToolTip(tr("0: the optimisation ends when no change improves the timetables"));
    optimiseLayout->addWidget(new QLabel(tr("Time budget (seconds) ")), ++row, 0);
    optimiseLayout->addWidget(m_seconds, row, 1);
    m_optimiseGroup = optimiseBox;
    right->addWidget(optimiseBox);

    m_locked = new QCheckBox(tr("Include locked events"));
    m_bookings = new QCheckBox(tr("Treat bookings like events"));
    m_movePlaced = new QCheckBox(tr("Move periods placed before the run"));
    m_movePlaced->setToolTip(
        tr("The completion may move periods that were placed before, and events with rooms "
           "chosen by hand may move (their room choices are then removed)"));
    right->addWidget(m_locked);
    right->addWidget(m_bookings);
    right->addWidget(m_movePlaced);

    // Any change to a range or block spin box goes through validate. That writes the pages back
    // and lets the logic check the limits.
    for (QSpinBox *box : {m_fromWeek, m_toWeek, m_fromDay, m_toDay, m_fromBell, m_toBell, m_minSeq,
                          m_maxSeq, m_repeats})
        connect(box, &QSpinBox::valueChanged, this, [this] { validate(); });

    auto *buttons = new QHBoxLayout;
    m_pickEvents = new QPushButton(tr("Select events"));
    connect(m_pickEvents, &QPushButton::clicked, this, [this] {
        // The pages are read first, so the event picker sees the current settings.
        readPages();
        const PickOutcome out = m_logic.pickEvents();
        if (!out.cancelled && !out.buttonCaption.empty()) {
            m_pickEvents->setText(toQString(out.buttonCaption));
            showImitation(&out);
        }
        validate();
    });
    m_selectionsStart = new QPushButton;
    connect(m_selectionsStart, &QPushButton::clicked, this, &TOptimisationDlg::startRun);
    m_close[1] = new QPushButton(tr("Close"));
    // Only the Selections page's Close calls closeSelections before accepting; the Close buttons
    // on the other pages just accept.
    connect(m_close[1], &QPushButton::clicked, this, [this] {
        m_logic.closeSelections();
        accept();
    });
    buttons->addWidget(m_pickEvents);
    buttons->addStretch();
    buttons->addWidget(m_selectionsStart);
    buttons->addWidget(m_close[1]);
    left->addStretch();
    right->addStretch();
    layout->addLayout(buttons);
    return page;
}

QWidget *TOptimisationDlg::buildStatisticsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    m_blockLine = new QLabel;
    m_bar = new QProgressBar;
    m_progressLine = new QLabel;
    m_status = new QLabel;
    m_gaps = new QLabel;
    m_graph = new GapGraphView;
    m_results = new QListWidget;
    layout->addWidget(m_blockLine);
    layout->addWidget(m_bar);
    layout->addWidget(m_progressLine);
    layout->addWidget(m_status);
    layout->addWidget(m_gaps);
    layout->addWidget(m_graph, 1);
    m_statsGroup = new QWidget;
    auto *statsLayout = new QGridLayout(m_statsGroup);
    statsLayout->setContentsMargins(0, 0, 0, 0);
    const std::array<QString, 3> statsTitles{tr(" Gaps "), tr(" Day length range "),
                                             tr(" First and last slot range ")};
    // A few lines each, one per category: at their default height the three lists, the graph
    // and the results made the page taller than a small screen.
    for (std::size_t i = 0; i < m_stats.size(); ++i) {
        m_stats[i] = new QListWidget;
        // The height is capped; see the comment above the loop.
        m_stats[i]->setMaximumHeight(120);
        statsLayout->addWidget(new QLabel(statsTitles[i]), 0, int(i));
        statsLayout->addWidget(m_stats[i], 1, int(i));
    }
    layout->addWidget(m_statsGroup, 1);
    layout->addWidget(m_results, 1);
    auto *buttons = new QHBoxLayout;
    m_applyProposal = new QPushButton(tr("Apply the proposed change"));
    m_applyProposal->setToolTip(tr("Put the proposed rule change into the rules, then run again"));
    m_applyProposal->setVisible(false);
    connect(m_applyProposal, &QPushButton::clicked, this, [this] { applyProposal(); });
    m_start = new QPushButton;
    connect(m_start, &QPushButton::clicked, this, &TOptimisationDlg::startRun);
    m_stop = new QPushButton(tr("Stop"));
    m_stop->setToolTip(tr("Click to stop process..."));
    connect(m_stop, &QPushButton::clicked, this, &TOptimisationDlg::stopRun);
    m_close[2] = new QPushButton(tr("Close"));
    connect(m_close[2], &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_applyProposal);
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_close[2]);
    auto *help = new QPushButton(tr("&Help"));
    help->setObjectName("helpButton");
    connect(help, &QPushButton::clicked, this, [this] { showHelp(this, HelpTopic::Optimisation); });
    buttons->addWidget(help);
    layout->addLayout(buttons);
    return page;
}

void TOptimisationDlg::loadPages()
{
    // While m_loading is set, the valueChanged signals fired by setValue reach validate and
    // readPages, and both return at once.
    m_loading = true;
    const InitialSettings &i = m_settings.initial;
    m_fromWeek->setValue(m_d.optimiseRange.startWeek);
    m_toWeek->setValue(m_d.optimiseRange.endWeek);
    // With one week in use, the week range cannot be changed.
    const bool oneWeek = usedWeeks(m_d) <= 1;
    m_fromWeek->setEnabled(!oneWeek);
    m_toWeek->setEnabled(!oneWeek);
    m_fromDay->setValue(i.range.startDay);
    m_toDay->setValue(i.range.endDay);
    m_fromBell->setValue(i.range.startBell);
    m_toBell->setValue(i.range.endBell);
    m_minSeq->setValue(i.minSeq);
    m_maxSeq->setValue(i.maxSeq);
    m_repeats->setValue(i.maxRepeats);
    m_oneBlock->setChecked(i.mode & ModeOneBlockPerDay);
    m_balanced->setChecked(i.mode & ModeBalancedDays);
    // Weights that cannot count are shown as 0. Because readPages skips disabled boxes, the
    // settings keep their real values.
    for (int k = 1; k <= MaxCategories; ++k)
        if (QSpinBox *w = m_weights[static_cast<std::size_t>(k)])
            w->setValue(
                w->isEnabled() ? m_settings.optimiser.gapWeights[static_cast<std::size_t>(k)] : 0);
    // The method bits are clamped to 1..3 and shifted down to an index. For example, a masked
    // value of 2 selects index 1, "Algorithm 2".
    m_methods->setCurrentIndex(std::clamp(m_settings.optimiser.methods & MethodBoth, 1, 3) - 1);
    m_seconds->setValue(static_cast<int>(m_settings.optimiser.maxSeconds));
    m_locked->setChecked(m_settings.includeLocked);
    m_bookings->setChecked(m_settings.bookings);
    m_movePlaced->setChecked(m_settings.movePlaced);
    // The masked range-source bits are divided by 4 to give the combo index, clamped to 0..2; for
    // example, a masked 8 gives index 2. readPages writes the item's data back under the same
    // mask.
    m_rangeSource->setCurrentIndex(
        std::clamp((m_settings.initial.mode & BlockRangeSourceMask) / 4, 0, 2));
    m_slotTable->setCurrentIndex(std::clamp(m_settings.initial.blockSlotsNum, 0, 15));
    m_imitateMultiple->setChecked(m_settings.initial.imitateMultiple);
    m_complete->setChecked(m_settings.complete);
    // eventList[0] holds the number of events, and entries 1 to that number are their codes.
    int locked = 0;
    for (int e = 1; e <= m_d.eventList[0]; ++e)
        locked += (m_d.codes[m_d.eventList[std::size_t(e)]].flags & LockedBit) ? 1 : 0;
    m_locked->setText(tr("Include locked events (%1)").arg(locked));
    // Loading ends before the show functions run, so they work from the settings that were just
    // loaded.
    m_loading = false;
    showSlotGrid();
    showExamMode();
    showImitation(nullptr);
}

void TOptimisationDlg::readPages()
{
    // readPages does nothing during a load, so the half-set controls are never copied into the
    // settings.
    if (m_loading)
        return;
    // The week range goes through the logic rather than straight into the settings.
    m_logic.setWeeks(m_fromWeek->value(), m_toWeek->value());
    InitialSettings &i = m_settings.initial;
    i.range.startDay = static_cast<std::uint8_t>(m_fromDay->value());
    i.range.endDay = static_cast<std::uint8_t>(m_toDay->value());
    i.range.startBell = static_cast<std::uint8_t>(m_fromBell->value());
    i.range.endBell = static_cast<std::uint8_t>(m_toBell->value());
    i.minSeq = m_minSeq->value();
    i.maxSeq = m_maxSeq->value();
    i.maxRepeats = m_repeats->value();
    // Only the one-block and balanced bits are replaced; every other bit of mode keeps its value.
    i.mode = (i.mode & ~(ModeOneBlockPerDay | ModeBalancedDays)) |
             (m_oneBlock->isChecked() ? ModeOneBlockPerDay : 0) |
             (m_balanced->isChecked() ? ModeBalancedDays : 0);
    // A category that cannot weigh now keeps the weight it had, for when its timetables return.
    for (int k = 1; k <= MaxCategories; ++k)
        if (QSpinBox *w = m_weights[static_cast<std::size_t>(k)]; w && w->isEnabled())
            m_settings.optimiser.gapWeights[static_cast<std::size_t>(k)] = w->value();
    // Bits the dialog has no control for (such as block splitting) stay as the settings had them.
    m_settings.optimiser.methods =
        (m_settings.optimiser.methods & ~MethodBoth) | m_methods->currentData().toInt();
    m_settings.optimiser.maxSeconds = m_seconds->value();
    m_settings.includeLocked = m_locked->isChecked();
    m_settings.bookings = m_bookings->isChecked();
    m_settings.movePlaced = m_movePlaced->isChecked();
    i.mode = (i.mode & ~BlockRangeSourceMask) | m_rangeSource->currentData().toInt();
    i.blockSlotsNum = m_slotTable->currentIndex();
    // Multiple imitation is stored as on only while its check box is enabled, which showImitation
    // allows only after a pick that imitates something.
    i.imitateMultiple = m_imitateMultiple->isChecked() && m_imitateMultiple->isEnabled();
    m_settings.complete = m_complete->isChecked();
}

void TOptimisationDlg::showSlotGrid()
{
    const Tool tool = m_logic.tool();
    for (int row = 0; row < m_slotGrid->rowCount(); ++row)
        for (int column = 0; column < m_slotGrid->columnCount(); ++column) {
            // The grid's row and column are 0-based, while rangeSlot takes the bell and the day
            // counted from 1.
            const RangeSlot slot = rangeSlot(m_d, m_settings.initial, tool, row + 1, column + 1);
            QTableWidgetItem *item = m_slotGrid->item(row, column);
            // The items are created on the first draw and reused by later draws.
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignCenter);
                m_slotGrid->setItem(row, column, item);
            }
            item->setText(toQString(slot.text));
            item->setToolTip(toQString(slot.hint));
            switch (slot.look) {
            case SlotLook::Unused:
                item->setBackground(QColor(192, 192, 192));
                item->setForeground(QColor(96, 96, 96));
                break;
            case SlotLook::Blocked:
                item->setBackground(QColor(255, 0, 0));
                item->setForeground(QColor(Qt::white));
                break;
            case SlotLook::Inside:
                item->setBackground(QColor(0, 128, 0));
                item->setForeground(QColor(Qt::white));
                break;
            case SlotLook::Outside:
                item->setBackground(QColor(Qt::white));
                item->setForeground(QColor(Qt::black));
                break;
            }
        }
}

void TOptimisationDlg::showSlotHint(int row, int column)
{
    const RangeSlot slot = rangeSlot(m_d, m_settings.initial, m_logic.tool(), row + 1, column + 1);
    const QString hint = toQString(slot.hint);
    m_slotHint->setText(hint);
    // The tooltip is shown at once at the cursor for the slot's rectangle, without waiting for the
    // hover delay. The hint label keeps the same text.
    if (QTableWidgetItem *item = m_slotGrid->item(row, column))
        QToolTip::showText(QCursor::pos(), hint, m_slotGrid, m_slotGrid->visualItemRect(item));
}

void TOptimisationDlg::toggleSlot(int row, int column)
{
    if (running() || !toggleSlotBlock(m_d, m_settings.initial, row + 1, column + 1))
        return; // nothing to toggle while no table is selected
    showSlotGrid();
    showSlotHint(row, column);
}

void TOptimisationDlg::selectArea(int row1, int column1, int row2, int column2)
{
    if (m_loading)
        return;
    // The pages are read first so the settings hold the current ranges. When the area is accepted,
    // showRange copies the new range back into the spin boxes.
    readPages();
    if (setPermissibleArea(m_d, m_settings.initial, row1 + 1, column1 + 1, row2 + 1, column2 + 1))
        showRange();
}

void TOptimisationDlg::showRange()
{
    // The four values are set under m_loading, so the spin box signals do nothing. A single
    // validate then follows once all four are in place.
    m_loading = true;
    const TimeRange &r = m_settings.initial.range;
    m_fromDay->setValue(r.startDay);
    m_toDay->setValue(r.endDay);
    m_fromBell->setValue(r.startBell);
    m_toBell->setValue(r.endBell);
    m_loading = false;
    validate();
}

bool TOptimisationDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The drag over the grid ends where the button is let go.
    if (watched == m_slotGrid->viewport() && event->type() == QEvent::MouseButtonRelease)
        m_areaAnchor = {-1, -1};
    return QDialog::eventFilter(watched, event);
}

void TOptimisationDlg::showExamMode()
{
    const ExamModeLabels labels = examModeLabels(m_d, m_settings.initial.exam);
    m_exam->setChecked(m_settings.initial.exam.on);
    m_exam->setToolTip(toQString(labels.hint));
    QString text = toQString(labels.restriction);
    if (m_settings.initial.exam.on)
        text = toQString(labels.events) + "\n" + toQString(labels.resources) + "\n" + text;
    m_examLabel->setText(text);
}

void TOptimisationDlg::showStats(const TimetableStats &before, const TimetableStats &now)
{
    using Figure = int TimetableStats::Category::*;
    // These are member pointers to the three figures shown, one list each: gaps, spread and idle.
    static constexpr std::array<Figure, 3> Figures{&TimetableStats::Category::gaps,
                                                   &TimetableStats::Category::spread,
                                                   &TimetableStats::Category::idle};
    // A figure is averaged per resource week, and a category with no resource weeks averages 0.
    // For example, 30 gaps over 12 resource weeks show as 2.50.
    const auto average = [](const TimetableStats::Category &c, Figure f) {
        return c.resourceWeeks > 0 ? double(c.*f) / c.resourceWeeks : 0.0;
    };
    for (std::size_t i = 0; i < Figures.size(); ++i) {
        QListWidget *list = m_stats[i];
        list->clear();
        for (int k = 1; k <= MaxCategories; ++k) {
            const auto &first = before.byCategory[std::size_t(k)];
            const auto &last = now.byCategory[std::size_t(k)];
            // Categories with no resource weeks both before and now get no line.
            if (first.resourceWeeks == 0 && last.resourceWeeks == 0)
                continue;
            list->addItem(QStringLiteral("%1 %2 -> %3")
                              .arg(toQString(plainCategoryName(m_d, false, k)))
                              .arg(average(first, Figures[i]), 0, 'f', 2)
                              .arg(average(last, Figures[i]), 0, 'f', 2));
        }
        // The spread lists turn green when the whole school's average fell.
        const bool fell =
            average(now.byCategory[0], Figures[i]) < average(before.byCategory[0], Figures[i]);
        QPalette colours = list->palette();
        // Only the second and third lists (i > 0) turn green; the gaps list stays black.
        colours.setColor(QPalette::Text, i > 0 && fell ? QColor(0, 128, 0) : QColor(Qt::black));
        list->setPalette(colours);
    }
}

void TOptimisationDlg::showImitation(const PickOutcome *picked)
{
    const SingleImitation single = singleImitation(m_d, m_settings.initial.imitationTarget);
    m_imitateSingle->setChecked(single.checked);
    m_imitationTarget->setText(toQString(single.caption));
    // The multiple-imitation widgets change only with a pick outcome. Calls with null update just
    // the single-imitation pair.
    if (picked) {
        m_imitateMultiple->setText(toQString(picked->imitateCaption));
        m_imitateMultiple->setEnabled(picked->imitating > 0);
        m_showImitated->setEnabled(picked->imitating > 0);
    }
}

void TOptimisationDlg::validate()
{
    if (m_loading)
        return;
    readPages();
    m_logic.validateLimits();
    m_limits->setText(toQString(m_logic.limitsLabel()));
    showSlotGrid();
    // validateLimits may correct maxRepeats. The spin box is then set to match under m_loading, so
    // the change does not start validate again.
    if (m_repeats->value() != m_settings.initial.maxRepeats) {
        m_loading = true;
        m_repeats->setValue(m_settings.initial.maxRepeats);
        m_loading = false;
    }
    // The current running state is applied again only to refresh the Start and pick buttons, whose
    // enabled state depends on startAllowed.
    setRunning(running());
}

void TOptimisationDlg::showTotals()
{
    const ToolTotals t = m_logic.totals();
    // This covers all five buttons, including the unscheduled-periods one at index 0. A button is
    // enabled only when its total allows it and no run is going.
    for (std::size_t i = 0; i < m_toolButtons.size(); ++i) {
        m_toolButtons[i]->setText(toQString(t.captions[i]));
        m_toolButtons[i]->setEnabled(t.enabled[i] && !running());
    }
    const PeriodSums s = periodSums(m_d);
    m_scheduledLine->setText(toQString(t.scheduledLine));
    m_scheduledLine->setVisible(t.scheduledLineShown);
    m_scheduledBar->setVisible(t.scheduledLineShown);
    // The scheduled bar is measured against the allocated periods, and the allocated bar against
    // the planned ones.
    setBar(m_scheduledBar, s.scheduled, s.allocated);
    m_allocatedLine->setText(toQString(t.allocatedLine));
    m_allocatedLine->setVisible(t.allocatedLineShown);
    m_allocatedBar->setVisible(t.allocatedLineShown);
    setBar(m_allocatedBar, s.allocated, s.planned);
    m_blockLine->setText(toQString(t.blockLine));
}

void TOptimisationDlg::adjustSelections()
{
    const Tool t = m_logic.tool();
    const bool initial = t == Tool::InitialSolution;
    const bool optimise = t == Tool::Optimise;
    // Each tool shows only the groups that it reads. For example, Copy across weeks hides the week
    // range, and the block range and its check boxes stay visible for Optimise, where they are
    // enabled.
    m_weekGroup->setVisible(t != Tool::CopyAcrossWeeks);
    m_timeGroup->setVisible(initial || t == Tool::RemovePeriods);
    m_blockGroup->setVisible(initial || optimise);
    m_repeatsRow->setVisible(initial);
    m_oneBlock->setEnabled(optimise);
    m_balanced->setEnabled(optimise);
    m_optimiseGroup->setVisible(optimise);
    m_statsGroup->setVisible(optimise);
    m_graph->setVisible(optimise);
    m_bookings->setEnabled(initial || optimise);
    m_movePlaced->setEnabled(initial || optimise);
    m_initialGroup->setVisible(initial);
    showSlotGrid(); // the blocked slots are red for the initial solution only
    const QString start = toQString(m_logic.startButton());
    m_start->setText(start);
    m_selectionsStart->setText(start);
    setWindowTitle(toQString(m_logic.caption()));
}

void TOptimisationDlg::setRunning(bool on)
{
    const bool chosen = m_logic.tool() != Tool::None;
    for (QPushButton *b : m_close)
        b->setEnabled(!on);
    m_stop->setEnabled(on);
    // The Apply button appears only after a run that found a proposal, and only when a prompter
    // was given to apply it through.
    m_applyProposal->setVisible(!on && m_prompter && m_lastRun.proposal.found);
    m_start->setEnabled(!on && chosen && m_logic.startAllowed());
    m_selectionsStart->setEnabled(m_start->isEnabled());
    m_pickEvents->setEnabled(!on && chosen);
    // The tool buttons are switched off here. setRunning never turns them back on; showTotals does
    // that after the run.
    if (on)
        for (QPushButton *b : m_toolButtons)
            b->setEnabled(false);
    // The whole Selections page is disabled while a run goes on, so its settings cannot change
    // under the run.
    m_pages->widget(SelectionsPage)->setEnabled(!on);
}

void TOptimisationDlg::pageChosen(int index)
{
    // The Selections and Statistics pages belong to a chosen tool.
    if (index != ToolsPage && m_logic.tool() == Tool::None)
        m_pages->setCurrentIndex(ToolsPage);
}

bool TOptimisationDlg::chooseTool(Tool t)
{
    if (running())
        return false;
    readPages();
    // The current controls are read before the logic switches tools, so that the settings of the
    // previous choice are kept.
    const bool chosen = m_logic.chooseTool(t);
    adjustSelections();
    showTotals();
    if (chosen) {
        int marked = 0;
        // This counts the events with bit 0 of their flags set, to show on the pick button.
        for (int i = 1; i <= m_d.eventList[0]; ++i)
            marked += (m_d.codes[m_d.eventList[static_cast<std::size_t>(i)]].flags & 1) ? 1 : 0;
        m_pickEvents->setText(tr("Select events (%1 selected)").arg(marked));
        // The controls are loaded again from the settings once the chosen tool is in force.
        loadPages();
        m_pages->setCurrentIndex(SelectionsPage);
    } else {
        m_pages->setCurrentIndex(ToolsPage);
    }
    validate();
    return chosen;
}

void TOptimisationDlg::showProgress()
{
    m_progressLine->setText(toQString(m_logic.progressLine()));
    m_status->setText(toQString(m_logic.statusLine()));
}

void TOptimisationDlg::startRun()
{
    if (running() || m_logic.tool() == Tool::None)
        return;
    readPages();
    const Tool tool = m_logic.tool();
    // Everything from the previous run is cleared first: the results, the statistics lists, the
    // proposal, the lines and the graph.
    m_results->clear();
    for (QListWidget *list : m_stats)
        list->clear();
    m_lastRun.proposal = RuleProposal{};
    m_progressLine->clear();
    m_gaps->clear();
    m_graph->setGraph(GapGraph{});
    // Only Optimise draws a legend, and only for categories whose weight under the current
    // settings is above 0. Other tools get an empty legend.
    std::array<QString, MaxCategories + 1> legend;
    if (tool == Tool::Optimise) {
        const GapCategoryWeights w = optimiserWeights(m_d, m_settings.optimiser);
        for (int k = 1; k <= MaxCategories; ++k)
            if (w[static_cast<std::size_t>(k)] > 0)
                legend[static_cast<std::size_t>(k)] = toQString(plainCategoryName(m_d, false, k));
        m_status->setText(tr(" Please wait ..."));
    } else {
        m_status->clear();
    }
    m_graph->setLegend(legend);
    m_pages->setCurrentIndex(StatisticsPage);
    showTotals();
    setRunning(true);

    // The progress object lives on the stack for the length of the run. m_runProgress points to it
    // only until start returns, and stopRun depends on that.
    RunProgress progress(*this);
    m_runProgress = &progress;
    // start returns only when the run has ended. Meanwhile each status of the optimiser is passed
    // to observe, which updates the page and processes events.
    m_lastRun =
        m_logic.start(progress, [&progress](const OptimiseStatus &st) { progress.observe(st); });
    m_runProgress = nullptr;

    // The bar is filled to its maximum once the run has ended.
    setBar(m_bar, m_bar->maximum(), m_bar->maximum());
    showProgress();
    m_graph->setGraph(m_logic.graph());
    for (const std::string &line : m_lastRun.lines)
        m_results->addItem(toQString(line));
    // Any changed timetable, swap, move, placed period or cell of the other tools marks the data
    // as changed for the caller.
    const bool changed = !m_lastRun.changed.empty() || m_lastRun.optimised.swaps > 0 ||
                         m_lastRun.optimised.moves > 0 || m_lastRun.initial.placed > 0 ||
                         m_lastRun.other.cells > 0;
    if (changed)
        m_changedData = true;
    setRunning(false);
    showTotals();
    if (tool == Tool::Optimise && !m_lastRun.refused) {
        showStats(m_logic.statsBefore(), m_logic.statsNow());
        for (const std::string &line : m_lastRun.changedTimetables)
            m_results->addItem(toQString(line));
        if (m_lastRun.stopped) {
            // The session showed the changed timetables; the next run is chosen on Selections.
            m_status->setText(tr(" Optimisation stopped."));
            m_pages->setCurrentIndex(SelectionsPage);
        }
    } else if (m_lastRun.refused && !m_lastRun.lines.empty() && !m_lastRun.lines[0].empty()) {
        m_ui.inform(m_lastRun.lines[0]);
    }
    emit runFinished();
}

bool TOptimisationDlg::applyProposal()
{
    if (running() || !m_prompter || !m_lastRun.proposal.found)
        return false;
    // A change that was not applied leaves the proposal and its button in place.
    if (!applyProposedChange(m_d, m_lastRun.proposal, *m_prompter))
        return false;
    m_changedData = true;
    m_results->addItem(
        tr("Applied: %1. Start runs again with it.").arg(toQString(m_lastRun.proposal.text)));
    // The proposal is used once; it is dropped and its button hidden until a new run finds one.
    m_lastRun.proposal = RuleProposal{};
    m_applyProposal->setVisible(false);
    return true;
}

void TOptimisationDlg::stopRun()
{
    // Outside a run there is no progress object, and Stop does nothing.
    if (m_runProgress)
        m_runProgress->requestStop();
}

void TOptimisationDlg::showUnscheduled()
{
    const UnscheduledOutline outline = m_logic.showUnscheduled();
    QDialog view(this);
    view.setWindowTitle(tr("Unscheduled periods"));
    auto *title = new QLabel(toQString(outline.title));
    auto *list = new QListWidget;
    for (const std::string &line : outline.lines)
        list->addItem(toQString(line));
    auto *close = new QPushButton(tr("Close"));
    close->setToolTip(tr("Close this view"));
    connect(close, &QPushButton::clicked, &view, &QDialog::accept);
    auto *layout = new QVBoxLayout(&view);
    layout->addWidget(title);
    layout->addWidget(list);
    layout->addWidget(close, 0, Qt::AlignRight);
    view.exec();
}

void TOptimisationDlg::reject()
{
    // Escape and the window's close button are both ignored while a run goes on; see closeEvent
    // too.
    if (!running())
        QDialog::reject();
}

void TOptimisationDlg::closeEvent(QCloseEvent *event)
{
    if (running())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void runOptimisationDialog(Session &session, Prompter &prompter, QWidget *parent)
{
    ScheduleData &d = session.data;
    // The dialog edits this local copy of the settings, which is built from the session's settings
    // and today's date.
    OptimisationSessionSettings settings =
        optimisationSessionSettings(d, session.settings, session.clock.today());
    PromptedToolDialogue ui(d, prompter);
    bool changed = false;
    {
        // The dialog sits in its own scope, so it is destroyed before the settings it edited are
        // stored back.
        TOptimisationDlg dialog(d, settings, ui, parent);
        dialog.setPrompter(&prompter);
        dialog.exec();
        changed = dialog.changedData();
    }
    // The settings are stored back however the dialog was closed, even when no data changed.
    storeOptimisationSessionSettings(settings, d, session.settings);
    // Through the session's hook: the dialog needs nothing of the frame.
    if (changed && session.hooks.refreshViews)
        session.hooks.refreshViews();
}

} // namespace quivra
