#pragma once

// A date's cover layer over one resource's timetable, for the Timetables view: the lessons the
// resource misses through absence (drawn struck through, with what becomes of each), the bells
// it is absent without a lesson, and the lessons it covers for others. The master timetable is
// read, never changed.

#include "engine/cover.h"
#include "engine/limits.h"
#include "ui/prompter.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quivra {

enum class CoverCellKind : std::uint8_t {
    None,
    Missed,   // the resource's lesson that it misses; text: the event and its outcome
    Absent,   // the resource is absent at a bell without a lesson
    Covering, // the resource covers another's lesson; text: the event and whom it stands in for
};

struct CoverCell
{
    CoverCellKind kind = CoverCellKind::None;
    std::string text; // "EN7A: covered DEE", "absent", "EN7A for ANN"
    std::string hint; // a sentence for the tooltip
};

// The cells of one date in the timetable of `code`: its week and day in the calendar, and a
// cell per bell (1..MaxBells). Nothing is marked for an undated calendar or a date outside it.
struct CoverDayCells
{
    std::int32_t date = 0;
    int week = 0;
    int day = 0;
    std::array<CoverCell, MaxBells + 1> bells{};

    const CoverCell &at(int bell) const { return bells[static_cast<std::size_t>(bell)]; }
    bool any() const;
};

CoverDayCells coverDayCells(const ScheduleData &d, CodeId code, std::int32_t date);

// "dd.mm.yyyy" (or "d.m.yyyy", "yyyy-mm-dd") as a date serial; a message for anything else or a
// date that is no day of the calendar.
Result<std::int32_t> parseCoverDate(const ScheduleData &d, std::string_view text);

// Asks for the date whose covers the Timetables view shows, offering `current` (0: none). An
// empty answer shows none again (0); nothing when cancelled. A text that is no date of the
// calendar is said and asked again.
std::optional<std::int32_t> askCoverDate(const ScheduleData &d, Prompter &p, std::int32_t current);

} // namespace quivra
