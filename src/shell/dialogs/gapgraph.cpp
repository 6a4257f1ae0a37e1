/*
 * Draws the gap graph. A legend at the right names the total, each named category, and each rule
 * kind and the hard amount when they have values. Below it, one short dash stands for each point
 * of every series, scaled so the largest value sits near the top. setGraph and setLegend store
 * their input and schedule a repaint, and gapSeriesColour gives a series' legend line and dashes
 * the same colour.
 */
#include "shell/dialogs/gapgraph.h"

#include "engine/rules.h"

#include <QPainter>

#include <algorithm>

namespace quivra {

QColor gapSeriesColour(int k)
{
    // The rule kinds' series: hues spread round the wheel; the hard amount in red.
    if (k == HardSeries)
        return QColor(220, 0, 0);
    if (k >= RuleSeriesBase)
        return QColor::fromHsv(((k - RuleSeriesBase) * 137) % 360, 200, 170);
    static constexpr std::array<QRgb, MaxCategories + 1> Colours{
        qRgb(64, 64, 64), // the total
        qRgb(255, 0, 0),   qRgb(0, 0, 255), qRgb(0, 128, 0), qRgb(128, 128, 0),
        qRgb(128, 0, 128), qRgb(0, 0, 128), qRgb(0, 0, 0),
    };
    // Other series index the table, with out-of-range numbers clamped to 0 or MaxCategories; entry
    // 0 colours the total.
    return QColor(Colours[static_cast<std::size_t>(std::clamp(k, 0, MaxCategories))]);
}

GapGraphView::GapGraphView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(200, 100);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void GapGraphView::setGraph(const GapGraph &graph)
{
    m_graph = graph;
    update();
}

void GapGraphView::setLegend(const std::array<QString, MaxCategories + 1> &names)
{
    m_legend = names;
    update();
}

void GapGraphView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_pointsDrawn = 0;
    const QFontMetrics fm = p.fontMetrics();

    // Legend on the right: the heading and one line per category drawn.
    int legendWidth = 0;
    QStringList lines;
    std::vector<int> lineSeries;
    // lines and lineSeries grow together, so legend line i is drawn in the colour of series
    // lineSeries[i].
    if (!m_graph.series[0].empty()) {
        lines << tr("Total");
        lineSeries.push_back(0);
    }
    // A category appears in the legend whenever it has a name, even if its series is empty or is
    // left out of the plot below.
    for (int k = 1; k <= MaxCategories; ++k) {
        if (m_legend[static_cast<std::size_t>(k)].isEmpty())
            continue;
        lines << m_legend[static_cast<std::size_t>(k)];
        lineSeries.push_back(k);
    }
    // The rules: kinds with a cost, then the hard amount; their series follow the categories'.
    std::vector<int> kindSeries;
    for (int k = 0; k < RuleKindCount; ++k)
        if (!m_graph.kinds[static_cast<std::size_t>(k)].empty()) {
            lines << QString::fromUtf8(
                ruleKindName(AllRuleKinds[k]).data(),
                static_cast<qsizetype>(ruleKindName(AllRuleKinds[k]).size()));
            lineSeries.push_back(RuleSeriesBase + k);
            kindSeries.push_back(k);
        }
    if (!m_graph.hard.empty()) {
        lines << tr("hard rules");
        lineSeries.push_back(HardSeries);
    }
    if (!lines.isEmpty()) {
        const QString heading = tr("Gaps of");
        legendWidth = fm.horizontalAdvance(heading);
        for (const QString &l : lines)
            legendWidth = std::max(legendWidth, fm.horizontalAdvance(l));
        // This leaves six pixels of margin on each side of the widest text, and x starts the text
        // six pixels inside the legend strip.
        legendWidth += 12;
        const int x = width() - legendWidth + 6;
        int y = fm.ascent() + 2;
        p.setPen(palette().color(QPalette::Text));
        p.drawText(x, y, heading);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            y += fm.height();
            p.setPen(gapSeriesColour(lineSeries[static_cast<std::size_t>(i)]));
            p.drawText(x, y, lines[i]);
        }
    }

    // The scale is raised to the largest value of any series, so no dash lands above the top. With
    // nothing positive, the legend stays and no dash is drawn.
    int scale = m_graph.scale;
    for (const auto &s : m_graph.series)
        for (const int v : s)
            scale = std::max(scale, v);
    for (const auto &s : m_graph.kinds)
        for (const int v : s)
            scale = std::max(scale, v);
    for (const int v : m_graph.hard)
        scale = std::max(scale, v);
    if (scale <= 0)
        return;
    const int plotWidth = std::max(width() - legendWidth, 10);
    const double rowHeight = height();
    // Points are spread over the plot width at least 4 pixels apart, the length of each dash.
    const double step = std::max(plotWidth / double(GapGraph::MaxPoints + 1), 4.0);
    for (int k = 0; k <= MaxCategories; ++k) {
        const auto &s = m_graph.series[static_cast<std::size_t>(k)];
        // A category whose start is 0 had nothing to improve; only its flat line would show.
        if (s.empty() || (k > 0 && s.front() < 1))
            continue;
        p.setPen(QPen(gapSeriesColour(k), 2));
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double x = step * static_cast<double>(i);
            // y puts 0 at the bottom and the scale at an eighth of the height below the top. With
            // height 200 and scale 40, a value of 10 lands at 200 - 175 * 10 / 40 = 156.25.
            const double y = rowHeight - 0.875 * rowHeight * s[i] / scale;
            p.drawLine(QPointF(x, y), QPointF(x + 4, y));
            ++m_pointsDrawn;
        }
    }
    auto drawThin = [&](const std::vector<int> &s, int colour) {
        p.setPen(QPen(gapSeriesColour(colour), 1));
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double x = step * static_cast<double>(i);
            const double y = rowHeight - 0.875 * rowHeight * s[i] / scale;
            p.drawLine(QPointF(x, y), QPointF(x + 4, y));
            ++m_pointsDrawn;
        }
    };
    // Rule kinds and the hard amount are drawn after the categories with a 1-pixel pen, so they
    // lie on top of the thicker category dashes.
    for (const int k : kindSeries)
        drawThin(m_graph.kinds[static_cast<std::size_t>(k)], RuleSeriesBase + k);
    drawThin(m_graph.hard, HardSeries);
}

} // namespace quivra
