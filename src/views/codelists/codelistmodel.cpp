/*
 * A table model over a snapshot of the Resources or Events code list. reload copies the valid
 * codes from eventList or resourceList, the fields to show, and, for events, the periods left in
 * the active week. data, flags and setData read only that snapshot, so changes appear only after
 * the next reload. An empty list still shows one row, whose column 0 holds guidance text. Typed
 * edits are handed to the field editor callback, and the model stores nothing itself.
 */
#include "views/codelists/codelistmodel.h"

#include "engine/lectures.h"
#include "engine/lecturestore.h"
#include "views/qtext.h"

#include <QFont>

namespace quivra {

CodeListModel::CodeListModel(const ScheduleData &d, const ViewOptions &options, CodeKind kind,
                             QObject *parent)
    : QAbstractTableModel(parent), m_d(d), m_options(options), m_kind(kind)
{
    // The model loads at once, so a view can use it as soon as it is set.
    reload();
}

void CodeListModel::reload()
{
    // The reset pair tells attached views that every row and column may have changed.
    beginResetModel();
    const auto &list = m_kind == CodeKind::Event ? m_d.eventList : m_d.resourceList;
    // Entry 0 of the list holds its length, capped at MaxCodes, and the codes sit at entries 1 to
    // count.
    const int count = std::min<int>(list[0], MaxCodes);
    m_codes.clear();
    for (int i = 1; i <= count; ++i) {
        // Invalid entries are dropped, so row numbers can differ from positions in the list.
        if (validCode(m_d, list[i]))
            m_codes.push_back(list[i]);
    }
    m_fields = codeListFields(m_d, m_kind, m_options.showSeats);
    // Both per-row vectors are resized to the snapshot and cleared on every reload.
    m_left.assign(m_codes.size(), 0);
    m_hasLeft.assign(m_codes.size(), false);
    const int week = m_options.activeWeek;
    // Only events with an active week between 1 and WeekTableSize - 1 get values; any other week
    // leaves every row without one.
    if (m_kind == CodeKind::Event && week >= 1 && week < WeekTableSize) {
        // One pass over the lecture store for all events, not one per event.
        const LectureIndex index(m_d);
        WeekAllocation wa;
        for (std::size_t i = 0; i < m_codes.size(); ++i) {
            loadWeekAllocation(m_d, m_codes[i], wa, index);
            if (wa.allocated[week] > 0) {
                m_hasLeft[i] = true;
                // For example, 5 periods allocated and 3 scheduled leave 2. More scheduled than
                // allocated gives a negative value.
                m_left[i] = wa.allocated[week] - wa.scheduled[week];
            }
        }
    }
    endResetModel();
}

CodeId CodeListModel::codeAt(int row) const
{
    // An out-of-range row, including the guidance row of an empty list, gives 0.
    return row >= 0 && row < codeCount() ? m_codes[row] : 0;
}

int CodeListModel::rowOf(CodeId c) const
{
    for (int i = 0; i < codeCount(); ++i) {
        if (m_codes[i] == c)
            return i;
    }
    return -1;
}

int CodeListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // An empty list reports one row so that the guidance text has somewhere to show.
    return m_codes.empty() ? 1 : codeCount();
}

int CodeListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant CodeListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::ToolTipRole && !m_hints)
        return {};
    // In an empty list only column 0 of the single row has text, and its tooltip is that same
    // text.
    if (m_codes.empty()) {
        if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
            return toQString(emptyListText(m_kind));
        return {};
    }
    const CodeId c = m_codes[index.row()];
    const ListField field = m_fields[index.column()];
    const CodeRecord &r = m_d.codes[c];
    switch (role) {
    case Qt::DisplayRole: {
        // The pointer is null for rows without periods allocated in the active week.
        const int *left = m_hasLeft[index.row()] ? &m_left[index.row()] : nullptr;
        // Rows are numbered from 1 in the cell text: row 0 shows number 1.
        return toQString(codeListCell(m_d, c, index.row() + 1, field, left));
    }
    case Qt::EditRole:
        // The stored text as it is, not cut to the field's width.
        if (field == ListField::Code)
            return toQString(std::string(r.code.view()));
        if (field == ListField::Name)
            return toQString(std::string(r.name.view()));
        if (field == ListField::Planned)
            return static_cast<int>(r.planned);
        return {};
    case Qt::ToolTipRole:
        return toQString(codeListRowHint(m_d, c));
    case Qt::TextAlignmentRole:
        // Every field whose enum value lies from Planned to Seats is right-aligned.
        if (field >= ListField::Planned && field <= ListField::Seats)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Only a valid colour shows, and only while showColours is on.
        if (m_options.showColours && codeColour(r.colour).isValid())
            return codeColour(r.colour);
        return {};
    case Qt::ForegroundRole:
        // A coloured row is written in black whatever the palette says.
        if (m_options.showColours && codeColour(r.colour).isValid())
            return QColor(Qt::black);
        return {};
    case Qt::FontRole:
        // A locked event's row is shown struck through.
        if (r.isEvent() && (r.flags & LockedBit)) {
            QFont font;
            font.setStrikeOut(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

QVariant CodeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Vertical header numbers are 1-based, matching the row numbers in the cells.
        if (role == Qt::DisplayRole && section >= 0 && section < rowCount())
            return section + 1;
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return toQString(codeListHeader(m_fields[section]));
    if (role == Qt::ToolTipRole) {
        if (!m_hints)
            return {};
        if (m_codes.empty())
            return toQString(emptyListHint(m_kind));
        const std::string hint = codeListHeaderHint(m_fields[section], m_kind);
        // A field without a hint gives no tooltip rather than an empty one.
        return hint.empty() ? QVariant() : QVariant(toQString(hint));
    }
    return {};
}

bool CodeListModel::editable(ListField field) const
{
    // Without an editor nothing is editable, and PLANNED is editable only in the Events list.
    return m_editor && (field == ListField::Code || field == ListField::Name ||
                        (field == ListField::Planned && m_kind == CodeKind::Event));
}

Qt::ItemFlags CodeListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The guidance row of an empty list is never editable.
    if (index.isValid() && !m_codes.empty() && index.column() < columnCount() &&
        editable(m_fields[index.column()]))
        f |= Qt::ItemIsEditable;
    return f;
}

bool CodeListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid) ||
        m_codes.empty() || !editable(m_fields[index.column()]))
        return false;
    // The value goes to the editor as text. Its answer says whether the code changed, and the
    // model itself keeps nothing.
    return m_editor(m_codes[index.row()], m_fields[index.column()], fromQString(value.toString()));
}

} // namespace quivra
