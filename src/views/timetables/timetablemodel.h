#pragma once

// One code's timetable of one week: a column per day in use, a row per bell in use. A cell shows
// the event placed there or the name of a booking, with the marks the cell display options ask
// for (commands/timetabledisplay.h). The cells are worked out once per reload or refresh, never
// while painting. A cell that two events hold is a conflict: it shows both and is drawn in the
// conflict colour. In the master timetable of the view's session the current event's marks are
// drawn too: where its block could move, the blocks it could swap with, and the day's gaps; the
// hint of a cell is then the session's cell hint.

#include "commands/cover/coverday.h"
#include "commands/timetables/timetabledisplay.h"
#include "commands/tools/blockscheduling.h"
#include "engine/conflicts.h"
#include "views/viewoptions.h"

#include <QAbstractTableModel>
#include <QColor>

#include <array>
#include <cstdint>
#include <string>

class QFontMetrics;

namespace quivra {

class TimetableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    TimetableModel(const ScheduleData &d, const ViewOptions &options, QObject *parent = nullptr);

    // Shows code c (0: nothing) in the options' active week.
    void setCode(CodeId c);
    CodeId code() const { return m_code; }
    // Rebuilds the timetable from the data set.
    void reload();
    // What the cells show, and the view's session the master timetable's marks and hints come
    // from (nullptr: none). Either reloads.
    void setCellOptions(const CellDisplayOptions &options);
    const CellDisplayOptions &cellOptions() const { return m_cellOptions; }
    void setSession(TimetablesSession *session);
    // Works out the cells again after the session's current event or cell changed; the shape of
    // the grid stays.
    void refreshCells();
    const TimetableCells &cells() const { return m_cells; }
    // The number of periods placed in the shown week.
    int placedCells() const;
    // The cells of the shown week that two events hold.
    int conflictCells() const;

    // What the Timetables view marks on cells of the grid for the current event and a drag: the
    // cells under the dragged block by what a drop there does (fits, clashes, breaks a hard rule,
    // costs soft rules), every other start cell the same in a lighter colour (Map...).
    enum class Mark : std::uint8_t {
        None,
        Free,
        Blocked,
        DropFits,
        DropClashes,
        Suggested,
        DropBreaksRule,
        DropCosts,
        MapFits,
        MapClashes,
        MapBreaksRule,
        MapCosts,
        FreeBreaksRule, // free for the current event, but a period there breaks a hard rule
    };
    using Marks = std::array<std::array<Mark, MaxBells + 1>, MaxDays + 1>; // [day][bell]
    // The soft rules' cost a drop at a start cell adds, for the hints of the ...Costs marks.
    using Costs = std::array<std::array<std::int64_t, MaxBells + 1>, MaxDays + 1>;
    void setMarks(const Marks &marks, const Costs &costs = {});
    Mark mark(int day, int bell) const
    {
        return m_marks[static_cast<std::size_t>(day)][static_cast<std::size_t>(bell)];
    }
    // Headers for a narrow grid: the day's first three letters and the bell's number, the full
    // names in their tooltips.
    void setCompactHeaders(bool compact) { m_compactHeaders = compact; }
    // Only the day names shortened to three letters, for columns too narrow for the full ones
    // (see fitDayNames); the bells keep their names.
    void setShortDayNames(bool shortNames);
    bool shortDayNames() const { return m_shortDays; }
    // Shortens the day names when the widest full one does not fit `columnWidth` in
    // `metrics` (with `padding` beside it), else shows them in full.
    void fitDayNames(int columnWidth, const QFontMetrics &metrics, int padding);

    // The date whose absences and covers are drawn over the timetable (0: none). In the week
    // that holds it, that day's cells show the code's missed lessons struck through with their
    // outcome and the lessons it covers in the cover colour (timetablecover.cpp); the data set is
    // only read. Reloads.
    void setCoverDate(std::int32_t date);
    std::int32_t coverDate() const { return m_coverDate; }
    const CoverDayCells &coverCells() const { return m_coverCells; }
    static inline const QColor MissedColour{225, 225, 225};
    static inline const QColor CoveringColour{255, 224, 140};

    // "Clash in Monday 1: MATH and ENG" for the cells two events hold, empty when none.
    std::string clashText() const;

    // True for a cell two events hold.
    static constexpr int ConflictRole = Qt::UserRole + 1;
    // The symbol's colour on the slots of a block free for the current event (block scheduling
    // applied); the view frames them and draws their text in bold.
    static constexpr int FreeBlockRole = Qt::UserRole + 2;
    void setFreeBlocks(const FreeBlockSlots &blocks);
    static inline const QColor ConflictColour{200, 30, 30};
    // The current block may start here ("Show move options"); a block it may swap with ("Show
    // swap options").
    static inline const QColor MoveColour{150, 215, 150};
    static inline const QColor SwapColour{170, 200, 240};

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    CellDisplayOptions shownOptions() const;
    // What the cells were last worked out for from the session: a refresh with the same state
    // (the data set unchanged, or reload() would have run) keeps them.
    struct SessionState
    {
        bool open = false;
        int week = 0;
        CodeId master = 0, event = 0;
        SlotPos current;
        int logPosition = 0, logSize = 0;
        friend bool operator==(const SessionState &, const SessionState &) = default;
    };
    SessionState sessionState() const;
    void fill();
    void fillCover();
    // What a cell of the cover date shows in `role`; invalid for the other cells and roles.
    QVariant coverData(int day, int bell, int role) const;

    const ScheduleData &m_d;
    const ViewOptions &m_options;
    CodeId m_code = 0;
    bool m_compactHeaders = false;
    bool m_shortDays = false;
    int m_days = 0;
    int m_bells = 0;
    CellDisplayOptions m_cellOptions;
    TimetablesSession *m_session = nullptr;
    TimetableCells m_cells;
    SessionState m_filledFor;
    Marks m_marks{};
    Costs m_costs{};
    FreeBlockSlots m_blocks = noFreeBlocks();
    std::int32_t m_coverDate = 0;
    CoverDayCells m_coverCells;

    static FreeBlockSlots noFreeBlocks()
    {
        FreeBlockSlots none;
        for (auto &day : none)
            day.fill(NoBlock);
        return none;
    }
};

} // namespace quivra
