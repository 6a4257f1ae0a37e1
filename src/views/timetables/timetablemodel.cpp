/*
 * Table model of one code's timetable for the active week: rows are bells and columns are days,
 * both 1-based inside the model. reload clamps the used days and bells, fills m_cells through
 * fillTimetableCells and then the cover cells, and resets the views; refreshCells refills in
 * place, and only when the cells may be stale. data() answers from the cover cells first, then the
 * drop and map marks, then the cell itself. Marks, costs and free blocks are set from outside and
 * repaint without a refill.
 */
#include "views/timetables/timetablemodel.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/textutil.h"
#include "views/blockcolours.h"
#include "views/qtext.h"

#include <QBrush>
#include <QFontMetrics>

#include <algorithm>

namespace quivra {

TimetableModel::TimetableModel(const ScheduleData &d, const ViewOptions &options, QObject *parent)
    : QAbstractTableModel(parent), m_d(d), m_options(options)
{
    reload();
}

void TimetableModel::setCode(CodeId c)
{
    m_code = c;
    reload();
}

void TimetableModel::reload()
{
    beginResetModel();
    // A code no longer valid in the data set falls back to 0, so fill then works on no code.
    if (!validCode(m_d, m_code))
        m_code = 0;
    // Clamped to 0 up to MaxDays and MaxBells, the bounds the cells are read within.
    m_days = std::clamp(usedDays(m_d), 0, MaxDays);
    m_bells = std::clamp(usedBells(m_d), 0, MaxBells);
    fill();
    endResetModel();
}

// A snapshot of the open session (week, master, event, current, log position and size) that
// refreshCells compares to tell whether the cells need refilling; with no session or a closed one
// it is the default state.
TimetableModel::SessionState TimetableModel::sessionState() const
{
    if (!m_session || !m_session->isOpen())
        return {};
    const MoveLog &log = m_session->matrix().log();
    return {true,
            m_session->week(),
            m_session->master(),
            m_session->event(),
            m_session->current(),
            log.position(),
            log.size()};
}

void TimetableModel::fill()
{
    fillTimetableCells(m_d, m_code, m_options.activeWeek, shownOptions(), m_session, m_cells);
    // Recorded after the fill, so refreshCells can skip a fill while nothing of the session has
    // moved.
    m_filledFor = sessionState();
    fillCover();
}

void TimetableModel::setCellOptions(const CellDisplayOptions &options)
{
    m_cellOptions = options;
    reload();
}

void TimetableModel::setSession(TimetablesSession *session)
{
    m_session = session;
    reload();
}

// Cheaper than reload: a change of days or bells, or a code gone invalid, needs a reset; otherwise
// the cells are refilled only when the session state, the code or the week differ from the last
// fill. For example, an undo moves the log position, so the states differ and the cells are
// refilled.
void TimetableModel::refreshCells()
{
    const int days = std::clamp(usedDays(m_d), 0, MaxDays);
    const int bells = std::clamp(usedBells(m_d), 0, MaxBells);
    if (days != m_days || bells != m_bells || !validCode(m_d, m_code)) {
        reload();
        return;
    }
    if (sessionState() == m_filledFor && m_cells.code == m_code &&
        m_cells.week == m_options.activeWeek)
        return;
    fill();
    // Rows are bells and columns days, so the bottom-right index is (bells - 1, days - 1).
    if (m_days > 0 && m_bells > 0)
        emit dataChanged(index(0, 0), index(m_bells - 1, m_days - 1));
}

CellDisplayOptions TimetableModel::shownOptions() const
{
    // Colours are off for every view while the frame's colours are off.
    CellDisplayOptions options = m_cellOptions;
    if (!m_options.showColours)
        options.set(CellOption::Colours, false);
    return options;
}

int TimetableModel::placedCells() const
{
    return m_cells.placed;
}

// Equal marks and costs emit nothing; a change repaints only the background and tool tips, the
// roles that marks and costs feed.
void TimetableModel::setMarks(const Marks &marks, const Costs &costs)
{
    if (marks == m_marks && costs == m_costs)
        return;
    m_marks = marks;
    m_costs = costs;
    if (m_days > 0 && m_bells > 0)
        emit dataChanged(index(0, 0), index(m_bells - 1, m_days - 1),
                         {Qt::BackgroundRole, Qt::ToolTipRole});
}

void TimetableModel::setFreeBlocks(const FreeBlockSlots &blocks)
{
    // Only FreeBlockRole is announced, the one role the blocks feed.
    if (blocks == m_blocks)
        return;
    m_blocks = blocks;
    if (m_days > 0 && m_bells > 0)
        emit dataChanged(index(0, 0), index(m_bells - 1, m_days - 1), {FreeBlockRole});
}

// Lists at most three clashing cells, day by day and bell by bell, and appends " ..." on the
// fourth; a cell clashes when both other and code are set.
std::string TimetableModel::clashText() const
{
    std::string text;
    int shown = 0;
    for (int day = 1; day <= m_days; ++day)
        for (int bell = 1; bell <= m_bells; ++bell) {
            const TimetableCell &c = m_cells.at(day, bell);
            if (c.other == 0 || c.code == 0)
                continue;
            if (++shown > 3) {
                text += " ...";
                return text;
            }
            std::string dayName = listItem(m_d.dayNames, day);
            // The first entry starts with "Clash in ", the later ones are joined by "; ".
            text += (text.empty() ? "Clash in " : "; ") + dayName + " " + std::to_string(bell) +
                    ": " + formatCode(m_d, c.other, ShowCode) + " and " +
                    formatCode(m_d, c.code, ShowCode);
        }
    return text;
}

int TimetableModel::conflictCells() const
{
    return m_cells.clashes;
}

int TimetableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_bells;
}

int TimetableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_days;
}

QVariant TimetableModel::data(const QModelIndex &index, int role) const
{
    // checkIndex also rejects indexes of other models and rows or columns out of range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int day = index.column() + 1;
    const int bell = index.row() + 1;
    // A cover cell answers every role it knows before the timetable cell is looked at.
    if (const QVariant cover = coverData(day, bell, role); cover.isValid())
        return cover;
    const TimetableCell &cell = m_cells.at(day, bell);
    const Mark mark = this->mark(day, bell);
    if (role == FreeBlockRole) {
        // Blocks, like the costs below, are indexed by day and bell as they are.
        const char block = m_blocks[static_cast<std::size_t>(day)][static_cast<std::size_t>(bell)];
        return block == NoBlock ? QVariant() : QVariant(blockSymbolColour(block));
    }
    // Every mark ordered at or after DropFits, except FreeBreaksRule, takes over the background;
    // FreeBreaksRule is handled with the free marks further down.
    if (role == Qt::BackgroundRole && mark >= Mark::DropFits && mark != Mark::FreeBreaksRule) {
        switch (mark) {
        case Mark::DropFits:
            return QColor(120, 200, 120);
        case Mark::DropClashes:
            return QColor(240, 120, 120);
        case Mark::DropBreaksRule:
            return QColor(235, 140, 40);
        case Mark::DropCosts:
            return QColor(225, 205, 80);
        case Mark::MapFits:
            return QColor(205, 235, 205);
        case Mark::MapClashes:
            return QColor(245, 210, 210);
        case Mark::MapBreaksRule:
            return QColor(250, 200, 150);
        case Mark::MapCosts:
            return QColor(250, 240, 185);
        default:
            return QColor(250, 230, 140);
        }
    }
    if (role == Qt::ToolTipRole && (mark == Mark::DropCosts || mark == Mark::MapCosts))
        return QStringLiteral("Dropping the block here: soft rules +%1")
            .arg(m_costs[static_cast<std::size_t>(day)][static_cast<std::size_t>(bell)]);
    if (role == Qt::ToolTipRole && (mark == Mark::DropBreaksRule || mark == Mark::MapBreaksRule))
        return QStringLiteral("Dropping the block here breaks a hard rule");
    if (role == Qt::DisplayRole)
        return toQString(cell.text);
    // Cell hints are asked for only while the open session works on this very code as master and
    // the cells were filled for its event; an empty hint falls through to the plain tool tips.
    if (role == Qt::ToolTipRole && m_session && m_cells.event == m_session->event() &&
        m_session->master() == m_code && m_session->isOpen()) {
        const std::string hint = cellHint(m_d, *m_session, m_cellOptions, day, bell);
        if (!hint.empty())
            return toQString(hint);
    }
    // A conflict is a cell holding two codes: both other and code are set.
    const bool conflict = cell.other != 0 && cell.code != 0;
    if (role == ConflictRole)
        return conflict;
    if (role == Qt::ToolTipRole) {
        if (conflict)
            return toQString("Conflict: " + formatCode(m_d, cell.other, ShowCodeAndName) + " and " +
                             formatCode(m_d, cell.code, ShowCodeAndName));
        // Bookings and empty cells show their text as the tip, and no tip when that text is empty.
        if (cell.booking || cell.code == 0)
            return cell.text.empty() ? QVariant() : QVariant(toQString(cell.text));
        return toQString(formatCode(m_d, cell.code, ShowCodeAndName));
    }
    // Background priority: conflict, swap score, move start, the code's colour (not for bookings),
    // gap hatch, then free or blocked marks on empty cells.
    if (role == Qt::BackgroundRole) {
        if (conflict)
            return ConflictColour;
        if (cell.swapScore > 0)
            return SwapColour;
        if (cell.moveStart)
            return MoveColour;
        if (cell.colour > 0 && !cell.booking)
            return codeColour(cell.colour);
        if (cell.gap)
            return QBrush(QColor(150, 150, 150), Qt::BDiagPattern);
        if (cell.code == 0 && mark == Mark::Free)
            return QColor(225, 245, 225);
        if (cell.code == 0 && mark == Mark::FreeBreaksRule)
            return QColor(250, 225, 200);
        if (cell.code == 0 && mark == Mark::Blocked)
            return QColor(225, 225, 225);
        return {};
    }
    if (role == Qt::ForegroundRole) {
        if (conflict)
            return QColor(Qt::white);
        // Black text only on a code colour that is actually drawn, that is, not under a swap or
        // move colour.
        if (cell.colour > 0 && !cell.booking && cell.swapScore == 0 && !cell.moveStart)
            return QColor(Qt::black);
        return {};
    }
    return {};
}

QVariant TimetableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only display text and tool tips have headers; every other role gives nothing, not even Qt's
    // defaults.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_days)
            return {};
        const int day = section + 1;
        const QString name = toQString(listItem(m_d.dayNames, day));
        if (role == Qt::ToolTipRole) {
            // With dated weeks, the tip is the day's date: the active week's date plus day - 1, so
            // day 3 is two days after the week's date.
            if (weeksDated(m_d))
                return toQString(formatShortDate(weekDate(m_d, m_options.activeWeek) + day - 1));
            return name;
        }
        // Names are cut to three letters when headers are compact or the full day names do not fit
        // (see fitDayNames).
        return m_compactHeaders || m_shortDays ? name.left(3) : name;
    }
    if (section < 0 || section >= m_bells)
        return {};
    // Bell names are 1-based. The header is the bell number, followed by the name unless the name
    // is empty or headers are compact, e.g. "2 Break" or just "2".
    const std::string name = m_d.bellNames[section + 1].str();
    if (role == Qt::ToolTipRole)
        return name.empty() ? QVariant() : QVariant(toQString(name));
    return toQString(name.empty() || m_compactHeaders ? std::to_string(section + 1)
                                                      : std::to_string(section + 1) + " " + name);
}

void TimetableModel::setShortDayNames(bool shortNames)
{
    if (shortNames == m_shortDays)
        return;
    // Only the horizontal headers are announced, and only on a change.
    m_shortDays = shortNames;
    if (m_days > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_days - 1);
}

// Short names are used when the widest full day name plus padding overflows the column: a widest
// name of 70 px with padding 8 in a 75 px column gives short names.
void TimetableModel::fitDayNames(int columnWidth, const QFontMetrics &metrics, int padding)
{
    int widest = 0;
    for (int day = 1; day <= m_days; ++day)
        widest =
            std::max(widest, metrics.horizontalAdvance(toQString(listItem(m_d.dayNames, day))));
    setShortDayNames(widest + padding > columnWidth);
}

} // namespace quivra
