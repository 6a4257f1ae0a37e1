/*
 * Builds the read-only statistics notebook. computeStatistics runs once in the constructor and
 * fills every page from that one Statistics value; the Copy buttons turn a table back into text
 * for the clipboard. WeekGraph paints one resource's ResourceGraph as four bars per week and maps
 * a click back to a week number. The Graphs page rebuilds its graph through showGraph whenever the
 * resource, the bookings box or the shown tab changes. Tabs are added in the order of the Page
 * enum, because GraphsPage is used as a tab index.
 */
#include "shell/dialogs/statisticsdialog.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "shell/platform/helpwindow.h"
#include "ui/helptopics.h"
#include "views/qtext.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quivra {

namespace {

// Bar colours: allocated, scheduled, booked, gaps.
const QColor BarColours[] = {QColor(0, 0, 255), QColor(0, 128, 0), QColor(255, 0, 0),
                             QColor(128, 0, 0)};
// BarNames matches BarColours index for index, and both follow the order of the four values drawn
// in paintEvent.
const char *const BarNames[] = {"Allocated", "Scheduled", "Bookings", "Gaps"};

// Turns each CR LF pair from the text builders into a single line feed before the text goes to the
// clipboard.
QString displayed(const std::string &text)
{
    QString s = toQString(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

// Tables built here cannot be edited and have no header sections; headings are written as a bold
// first row instead.
QTableWidget *newTable(QWidget *parent)
{
    auto *table = new QTableWidget(parent);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    return table;
}

// Row 0 holds the three bold headings and row r + 1 holds links.rows[r], so 4 link rows make a
// 5-row table. All numbers are right-aligned.
void fillLinkTable(QTableWidget *table, const LinkTable &links, const char *first,
                   const char *second)
{
    table->setColumnCount(3);
    table->setRowCount(static_cast<int>(links.rows.size()) + 1);
    const char *const heads[] = {first, second, "Scheduled"};
    for (int c = 0; c < 3; ++c) {
        auto *item = new QTableWidgetItem(QString::fromLatin1(heads[c]));
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        table->setItem(0, c, item);
    }
    for (int r = 0; r < static_cast<int>(links.rows.size()); ++r) {
        const LinkRow &row = links.rows[static_cast<std::size_t>(r)];
        const long long values[] = {row.n, row.codes, row.scheduled};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(QString::number(values[c]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r + 1, c, item);
        }
    }
    table->resizeColumnsToContents();
}

} // namespace

// ---- WeekGraph -----------------------------------------------------------------------------

WeekGraph::WeekGraph(const ScheduleData &d, QWidget *parent) : QWidget(parent), m_d(d)
{
    setObjectName("weekGraph");
    setMinimumSize(360, 220);
    // The white background fills the widget, so the bars are drawn on white whatever the style's
    // window colour is.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void WeekGraph::setGraph(const ResourceGraph &graph)
{
    m_graph = graph;
    update();
}

// The width grows by 36 pixels a week plus 40 for the scale, but is never below 480. For example,
// 20 weeks ask for 760 pixels, while 10 weeks (400) stay at 480.
QSize WeekGraph::sizeHint() const
{
    return {std::max(480, 40 + 36 * static_cast<int>(m_graph.weeks.size())), 280};
}

// Leaves 34 pixels on the left for the scale labels, two text lines at the top for the unit and
// week labels, and small margins on the right and bottom. paintEvent and mousePressEvent share
// this rectangle, so clicks map onto the columns as they are drawn.
QRect WeekGraph::plotArea() const
{
    const int header = fontMetrics().height() * 2;
    return rect().adjusted(34, header, -8, -6);
}

void WeekGraph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect area = plotArea();
    const int weeks = static_cast<int>(m_graph.weeks.size());
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 32, fontMetrics().height() + 4), Qt::AlignCenter, QStringLiteral("h"));
    if (weeks == 0) {
        p.drawText(area, Qt::AlignCenter, QStringLiteral("No weeks scheduled"));
        return;
    }
    // The scale reaches the next multiple of five above the largest bar.
    const int largest = (std::max(m_graph.largest, 1) + 5) / 5 * 5;
    // Gives the pixels per period. For example, a largest bar of 12 makes a scale of (12 + 5) / 5
    // * 5 = 15, and a plot area 300 pixels high then gives 20 pixels a period.
    const double perPeriod = static_cast<double>(area.height()) / largest;
    // Dotted lines every five periods, labelled at the left.
    QPen dotted(Qt::gray, 1, Qt::DotLine);
    // With a scale of 15, this draws lines at 5, 10 and 15; the last one lies on the top edge of
    // the plot area.
    for (int v = 5; v <= largest; v += 5) {
        const int y = area.bottom() - static_cast<int>(v * perPeriod);
        p.setPen(dotted);
        p.drawLine(area.left(), y, area.right(), y);
        p.setPen(Qt::black);
        p.drawText(QRect(0, y - 8, 30, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }
    // Columns split the width evenly as a double, and each edge is truncated on its own, so
    // rounding errors do not add up across weeks.
    const double column = static_cast<double>(area.width()) / weeks;
    for (int w = 0; w < weeks; ++w) {
        const int x0 = area.left() + static_cast<int>(w * column);
        const int x1 = area.left() + static_cast<int>((w + 1) * column);
        p.setPen(Qt::black);
        // Weeks are passed to formatWeek as 1-based numbers, w + 1.
        p.drawText(QRect(x0, 0, x1 - x0, fontMetrics().height() + 4), Qt::AlignCenter,
                   toQString(formatWeek(m_d, w + 1, 3)));
        const GraphWeek &g = m_graph.weeks[static_cast<std::size_t>(w)];
        const int values[] = {g.allocated, g.scheduled, g.booked, g.gaps};
        // Each column keeps 2 pixels of padding on each side for its four bars. Each bar is one
        // pixel narrower than its share, but at least 1 pixel wide.
        const double bar = (x1 - x0 - 4) / 4.0;
        for (int k = 0; k < 4; ++k) {
            const int h = static_cast<int>(values[k] * perPeriod);
            const QRectF r(x0 + 2 + k * bar, area.bottom() - h, std::max(bar - 1, 1.0), h);
            p.fillRect(r, BarColours[k]);
        }
        p.setPen(QPen(Qt::lightGray));
        p.drawLine(x1, area.top(), x1, area.bottom());
    }
    p.setPen(Qt::black);
    p.drawLine(area.bottomLeft(), area.bottomRight());
}

void WeekGraph::mousePressEvent(QMouseEvent *event)
{
    const QRect area = plotArea();
    const int weeks = static_cast<int>(m_graph.weeks.size());
    // Clicks left of the plot area, or on a graph with no weeks, are ignored.
    if (weeks == 0 || event->position().x() < area.left())
        return;
    // Maps x to a 1-based week. For example, with 10 weeks in 400 pixels, a click 95 pixels into
    // the area gives 95 * 10 / 400 = 2.375, truncated to 2, so week 3. A click past the right edge
    // yields a week above the count, and the range check drops it.
    const int w =
        static_cast<int>((event->position().x() - area.left()) * weeks / area.width()) + 1;
    if (w >= 1 && w <= weeks)
        emit weekClicked(w, toQString(graphHint(m_d, m_graph, w)));
}

// ---- TStatNoteBookDlg ----------------------------------------------------------------------

TStatNoteBookDlg::TStatNoteBookDlg(const ScheduleData &d, bool countBookings,
                                   const QString &filePath, QWidget *parent)
    : QDialog(parent), m_d(d), m_stats(computeStatistics(d)), m_pages(new QTabWidget(this))
{
    setObjectName("statisticsDialog");
    setWindowTitle(QStringLiteral("Statistics"));
    auto *layout = new QVBoxLayout(this);
    m_pages->addTab(buildTablePage(StatKind::Events), QStringLiteral("Events"));
    m_pages->addTab(buildTablePage(StatKind::Resources), QStringLiteral("Resources"));
    m_pages->addTab(buildVolumesPage(), QStringLiteral("Volumes"));
    m_pages->addTab(buildFilesPage(filePath), QStringLiteral("Files"));
    m_pages->addTab(buildTimetablesPage(), QStringLiteral("Timetables"));
    m_pages->addTab(buildGraphsPage(countBookings), QStringLiteral("Graphs"));
    // The Graphs tab is enabled only when at least one resource was listed; buildGraphsPage has
    // already created m_resource by this point.
    m_pages->setTabEnabled(GraphsPage, m_resource->count() > 0);
    layout->addWidget(m_pages);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    addHelpButton(buttons, HelpTopic::Statistics);
    layout->addWidget(buttons);
    resize(760, 480);
}

// Any kind other than Events returns the resources table.
QTableWidget *TStatNoteBookDlg::table(StatKind kind) const
{
    return kind == StatKind::Events ? m_events : m_resources;
}

// Fills StatRows by statColumns cells from statCell. Row 0 and column 0 are headings and are shown
// as given; every other cell passes through drawnStatCell first. Heading and total rows are bold,
// and data cells are right-aligned.
QWidget *TStatNoteBookDlg::buildTablePage(StatKind kind)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    QTableWidget *t = newTable(page);
    t->setObjectName(kind == StatKind::Events ? "eventsTable" : "resourcesTable");
    const int columns = statColumns(m_stats);
    t->setRowCount(StatRows);
    t->setColumnCount(columns);
    for (int r = 0; r < StatRows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::string text = statCell(m_d, m_stats, kind, c, r);
            auto *item = new QTableWidgetItem(r == 0 || c == 0 ? toQString(text)
                                                               : toQString(drawnStatCell(text)));
            if (r == 0 || c == 0 || r == StatTotalRow || r == StatBookingTotalRow) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            if (r > 0 && c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t->setItem(r, c, item);
        }
    }
    t->resizeColumnsToContents();
    layout->addWidget(t);
    auto *copy = new QPushButton(QStringLiteral("C&opy"), page);
    copy->setToolTip(QStringLiteral("Copy this table to the Clipboard"));
    // The clipboard text is rebuilt from m_stats, not read from the table cells.
    connect(copy, &QPushButton::clicked, this, [this, kind] {
        QGuiApplication::clipboard()->setText(displayed(categoryTableText(m_d, m_stats, kind)));
    });
    layout->addWidget(copy, 0, Qt::AlignLeft);
    (kind == StatKind::Events ? m_events : m_resources) = t;
    return page;
}

QWidget *TStatNoteBookDlg::buildVolumesPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QHBoxLayout(page);
    auto *gauges = new QFormLayout;
    for (const Gauge &g : m_stats.gauges) {
        auto *bar = new QProgressBar(page);
        // The range is at least 1, so the bar never gets an empty range, and the value is clipped
        // to that range. For example, 130 against a maximum of 100 shows "100 %".
        bar->setRange(0, static_cast<int>(std::max<long long>(g.maximum, 1)));
        bar->setValue(static_cast<int>(std::min(g.value, std::max<long long>(g.maximum, 1))));
        bar->setFormat(g.maximum == 100 ? QStringLiteral("%v %") : QStringLiteral("%v of %m"));
        gauges->addRow(toQString(g.label), bar);
    }
    layout->addLayout(gauges, 2);
    // The two link tables differ only in their data and in the order of their first two headings.
    const std::pair<const LinkTable *, std::array<const char *, 2>> tables[] = {
        {&m_stats.resourcesInEvents, {"Resources", "Events"}},
        {&m_stats.eventLinksOfResources, {"Events", "Resources"}},
    };
    for (const auto &[links, heads] : tables) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(toQString(links->label), page));
        QTableWidget *t = newTable(page);
        fillLinkTable(t, *links, heads[0], heads[1]);
        column->addWidget(t);
        auto *copy = new QPushButton(QStringLiteral("Copy"), page);
        // The lambda keeps a pointer into m_stats, which belongs to the dialog that also owns the
        // button through its page.
        const LinkTable *which = links;
        connect(copy, &QPushButton::clicked, this, [which] {
            QGuiApplication::clipboard()->setText(displayed(linkTableText(*which)));
        });
        column->addWidget(copy, 0, Qt::AlignLeft);
        layout->addLayout(column, 1);
    }
    return page;
}

QWidget *TStatNoteBookDlg::buildFilesPage(const QString &filePath)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    // The program's own folder is passed along with the data file path; an empty path reaches
    // filesPageLines as an empty string.
    const QString folder = QCoreApplication::applicationDirPath();
    for (const std::string &line :
         filesPageLines(m_d, filePath.toStdString(), folder.toStdString())) {
        auto *label = new QLabel(QString::fromStdString(line), page);
        label->setToolTip(label->text());
        layout->addWidget(label);
    }
    layout->addStretch();
    return page;
}

QWidget *TStatNoteBookDlg::buildTimetablesPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    for (const std::string &line : m_stats.timetableLines)
        layout->addWidget(new QLabel(toQString(line), page));
    layout->addSpacing(12);
    layout->addWidget(new QLabel(toQString(m_stats.eventBlocks), page));
    layout->addWidget(new QLabel(toQString(m_stats.eventBlockList), page));
    layout->addWidget(new QLabel(QStringLiteral("Bookings blocks:"), page));
    layout->addWidget(new QLabel(toQString(m_stats.bookingBlockList), page));
    layout->addStretch();
    return page;
}

QWidget *TStatNoteBookDlg::buildGraphsPage(bool countBookings)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    m_resource = new QComboBox(page);
    m_resource->setObjectName("graphResource");
    // resourceList[0] holds the count, and entries 1 to count hold the resource codes; the loop
    // stops at MaxCodes even if the count is larger. Each item keeps its CodeId as item data for
    // showGraph.
    for (int i = 1; i <= std::min<int>(m_d.resourceList[0], MaxCodes); ++i) {
        const CodeId r = m_d.resourceList[static_cast<std::size_t>(i)];
        m_resource->addItem(toQString(formatCode(m_d, r, ShowCodeAndName)), r);
    }
    m_countBookings = new QCheckBox(QStringLiteral("Count bookings"), page);
    m_countBookings->setChecked(countBookings);
    top->addWidget(m_resource, 1);
    top->addWidget(m_countBookings);
    layout->addLayout(top);
    m_graph = new WeekGraph(m_d, page);
    layout->addWidget(m_graph, 1);
    auto *legend = new QHBoxLayout;
    // The legend uses the same four colours and names, in the same order, as the bars.
    for (int k = 0; k < 4; ++k) {
        auto *swatch = new QLabel(page);
        swatch->setFixedSize(14, 14);
        swatch->setStyleSheet(QStringLiteral("background: %1").arg(BarColours[k].name()));
        legend->addWidget(swatch);
        legend->addWidget(new QLabel(QString::fromLatin1(BarNames[k]), page));
        legend->addSpacing(12);
    }
    legend->addStretch();
    layout->addLayout(legend);
    m_graphHint = new QLabel(page);
    m_graphHint->setObjectName("graphHint");
    layout->addWidget(m_graphHint);
    // The combo box is filled before these connections are made, so adding its items does not
    // trigger showGraph.
    connect(m_resource, &QComboBox::currentIndexChanged, this, [this] { showGraph(); });
    connect(m_countBookings, &QCheckBox::toggled, this, [this] { showGraph(); });
    connect(m_graph, &WeekGraph::weekClicked, this,
            [this](int, const QString &hint) { m_graphHint->setText(hint); });
    // Switching to the Graphs tab builds the graph, so no graph is computed until that tab is
    // shown.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int shown) {
        if (shown == GraphsPage)
            showGraph();
    });
    return page;
}

// Does nothing while no resource is selected. Otherwise it builds the graph for the selected
// resource, counting bookings if the check box says so, and clears the hint left from the previous
// graph.
void TStatNoteBookDlg::showGraph()
{
    if (m_resource->currentIndex() < 0)
        return;
    const auto r = static_cast<CodeId>(m_resource->currentData().toInt());
    m_graph->setGraph(resourceGraph(m_d, r, m_countBookings->isChecked()));
    m_graphHint->clear();
}

} // namespace quivra
