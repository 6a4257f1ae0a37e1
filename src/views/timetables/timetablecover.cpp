// The cover date over the Timetables view: the model's cells of that date in their own style, and
// the View menu's "Cover date ..." that chooses it.

#include "views/timetables/timetablecover.h"

#include "commands/cover/coverday.h"
#include "engine/calendar.h"
#include "views/qtext.h"
#include "views/timetables/timetablepanels.h"
#include "views/timetables/timetablesview.h"
#include "views/viewhost.h"

#include <QFont>
#include <QLabel>

namespace quivra {

// Setting a date rebuilds the whole model, since reload calls fill, which calls fillCover.
void TimetableModel::setCoverDate(std::int32_t date)
{
    m_coverDate = date;
    reload();
}

// The date's cover cells are kept only when they fall in the active week and on a shown day;
// otherwise m_coverCells stays default-constructed and coverData gives nothing.
void TimetableModel::fillCover()
{
    m_coverCells = {};
    if (m_coverDate == 0 || m_code == 0)
        return;
    CoverDayCells cells = coverDayCells(m_d, m_code, m_coverDate);
    if (cells.week == m_options.activeWeek && cells.day >= 1 && cells.day <= m_days)
        m_coverCells = std::move(cells);
}

// Gives a value only for the cover day's cells that have a cover kind; an invalid QVariant tells
// data() to fall back to the timetable cell.
QVariant TimetableModel::coverData(int day, int bell, int role) const
{
    if (m_coverCells.day != day || bell < 1 || bell > MaxBells)
        return {};
    const CoverCell &c = m_coverCells.at(bell);
    if (c.kind == CoverCellKind::None)
        return {};
    // Missed and Absent share the grey text and the missed colour; every other kind gets the
    // covering colour.
    const bool missed = c.kind == CoverCellKind::Missed || c.kind == CoverCellKind::Absent;
    // An absence over a lesson that needs no cover (a class away): the lesson, struck through.
    const TimetableCell &master = m_cells.at(day, bell);
    const bool awayFromLesson =
        c.kind == CoverCellKind::Absent && master.code != 0 && !master.text.empty();
    switch (role) {
    case Qt::DisplayRole:
        return toQString(awayFromLesson ? master.text + ": " + c.text : c.text);
    case Qt::ToolTipRole:
        return toQString(c.hint);
    case Qt::BackgroundRole:
        return missed ? MissedColour : CoveringColour;
    case Qt::ForegroundRole:
        return missed ? QColor(110, 110, 110) : QColor(Qt::black);
    case Qt::FontRole: {
        QFont font;
        font.setStrikeOut(c.kind == CoverCellKind::Missed || awayFromLesson);
        font.setItalic(c.kind == CoverCellKind::Absent && !awayFromLesson);
        font.setBold(c.kind == CoverCellKind::Covering);
        return font;
    }
    // Cover cells are never drawn as conflicts, whatever the timetable cell under them holds.
    case ConflictRole:
        return false;
    default:
        return {};
    }
}

// When the date lies in another week than the active one, chooseWeek runs before setCoverDate,
// because fillCover keeps only cells of the active week. The status line then says whether any
// covers were found.
void chooseCoverDate(TMatsForm &view, std::int32_t date)
{
    if (date != 0 && view.host()) {
        if (const auto where = calendarDayOf(view.host()->data(), date);
            where && where->week != view.options().activeWeek)
            chooseWeek(view, where->week);
    }
    view.model()->setCoverDate(date);
    // Clearing the date leaves the status line as it was.
    if (date == 0)
        return;
    const CoverDayCells &cells = view.model()->coverCells();
    view.statusLine()->setText(
        toQString("Covers of " + coverDateText(date) +
                  (cells.any() ? std::string(": absences struck through, covers in amber.")
                               : std::string(": none in this timetable."))));
}

void bindTimetableCoverRows(std::vector<ViewCommand> &rows)
{
    ViewCommand *row = findRow(rows, "timetables.coverDate");
    if (!row)
        return;
    row->run = [](ViewForm &view) {
        TMatsForm &timetables = timetablesView(view);
        ViewHost *host = view.host();
        if (!host)
            return;
        // The date now shown (0 for none) is passed as the starting choice; no result, as on
        // cancel, changes nothing.
        const auto date =
            askCoverDate(host->data(), host->prompter(), timetables.model()->coverDate());
        if (date)
            chooseCoverDate(timetables, *date);
    };
    // Only a calendar of dated weeks has covers to show.
    row->enabled = [](const ViewForm &view) {
        return view.host() != nullptr && weeksDated(view.host()->data());
    };
    // The row is checked while a cover date is shown.
    row->checked = [](const ViewForm &view) {
        return timetablesView(view).model()->coverDate() != 0;
    };
}

} // namespace quivra
