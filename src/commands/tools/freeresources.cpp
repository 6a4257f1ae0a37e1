/*
 * Finds the resources free across a rectangle of days and bells in one week, and offers them for
 * choice. freeResources clamps the range and builds each candidate's week timetable through one
 * shared LectureIndex. It requires every cell in the range to be empty of both periods and manual
 * rooms. Then, when rules exist, it asks resourceBreaches whether filling the range would break
 * one of them. showFreeResources builds its heading from the same range and maps the user's
 * 1-based choice back to a code.
 */
#include "commands/tools/freeresources.h"

#include "commands/commandsupport.h"
#include "commands/tools/rulelimits.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/lectures.h"
#include "engine/manualrooms.h"
#include "engine/notes.h"
#include "engine/random.h"
#include "engine/rules.h"
#include "engine/scheduling.h"
#include "engine/textutil.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace quivra {

// ----- free resources -------------------------------------------------------------------------

std::vector<CodeId> freeResources(ScheduleData &d, int week, int day1, int bell1, int day2,
                                  int bell2, int category)
{
    std::vector<CodeId> out;
    // A week outside 1..weekLimit yields an empty list.
    if (week < 1 || week > d.coding.weekLimit)
        return out;
    // Each end is clamped so that the range is never reversed. For day1 5 and day2 3, day2 becomes
    // 5 and a single day is searched.
    day1 = std::clamp(day1, 1, MaxDays);
    day2 = std::clamp(day2, day1, MaxDays);
    bell1 = std::clamp(bell1, 1, MaxBells);
    bell2 = std::clamp(bell2, bell1, MaxBells);
    // One index serves the timetable of every candidate below. Effective rules are computed only
    // when rules exist, and an empty result skips the rule check.
    const LectureIndex index(d);
    // A resource whose hard rules periods in the range would break is not free there.
    const std::vector<std::vector<int>> effective =
        d.rules.list.empty() ? std::vector<std::vector<int>>{} : effectiveRules(d);
    DayMasks area{};
    // Marks the range per day, with bell b as bit b-1. Bells 2..3 give 0b110 on each day of the
    // range.
    for (int day = day1; day <= day2; ++day)
        for (int bell = bell1; bell <= bell2; ++bell)
            area[static_cast<std::size_t>(day)] |= 1U << (bell - 1);
    WeekTimetable t;
    for (int c = 1; c <= d.codeCount; ++c) {
        if (d.codes[c].isEvent() || (d.codes[c].flags & NoTimetableBit))
            continue;
        if (category != 0 && categoryOf(d, static_cast<CodeId>(c)) != category)
            continue;
        // Reset for each candidate, because weekTimetableOf writes into the same object.
        t = WeekTimetable{};
        weekTimetableOf(d, static_cast<CodeId>(c), week, t, index, true);
        bool free = true;
        for (int day = day1; day <= day2 && free; ++day) {
            // A cell counts as free only when it holds no period and no manual room. The loops
            // stop at the first occupied cell.
            for (int bell = bell1; bell <= bell2 && free; ++bell)
                free = t.cell(day, bell) == 0 && t.manualRoom[bell][day] == 0;
        }
        if (free && !effective.empty()) {
            DayMasks periods{}, booked{};
            // Splits the whole week's occupied cells, not just the range, into booking and period
            // masks, so the rule check sees the full week next to the area being filled.
            for (int day = 1; day <= MaxDays; ++day)
                for (int bell = 1; bell <= MaxBells; ++bell) {
                    const CellWord w = t.cell(day, bell);
                    if (w != 0)
                        (isBookingCell(w) ? booked : periods)[static_cast<std::size_t>(day)] |=
                            1U << (bell - 1);
                }
            // The resource stays free only when filling the area would raise no breach.
            free = resourceBreaches(d, effective, static_cast<CodeId>(c), week, usedDays(d),
                                    periods, area, booked)
                       .empty();
        }
        if (free)
            out.push_back(static_cast<CodeId>(c));
    }
    return out;
}

CodeId showFreeResources(ScheduleData &d, Prompter &p, int week, int day1, int bell1, int day2,
                         int bell2, int category)
{
    const std::vector<CodeId> found = freeResources(d, week, day1, bell1, day2, bell2, category);
    // The count uses the arguments as given, and max keeps a reversed end from making it negative.
    // Days 2..4 and bells 1..3 give 3 × 3 = 9 slots.
    const int cells = (std::max(day2, day1) - day1 + 1) * (std::max(bell2, bell1) - bell1 + 1);
    const std::string categoryText =
        category != 0 ? listItem(d.resourceCategories.view(), category) : "All categories";
    std::string heading = "Free resources (of \"" + categoryText + "\") in all " +
                          std::to_string(cells) + " slot(s) of the time range:" + LineBreak +
                          formatDayBell(d, day1, bell1, 0) + " - " +
                          formatDayBell(d, day2, bell2, 0) + ", " + formatWeek(d, week, 3);
    if (category != 0)
        heading += std::string(LineBreak) +
                   "(To view free resources of other categories, click first its timetable).";
    if (found.empty()) {
        p.infoDlg(heading + LineBreak + LineBreak + "--- No free resources found ---");
        return 0;
    }
    std::string list;
    for (std::size_t i = 0; i < found.size(); ++i)
        list += std::to_string(static_cast<int>(i) + 1) + ": " +
                formatCode(d, found[i], ShowCodeAndName) + "$";
    const int chosen = p.choice(heading, 0, 1, list);
    // Choices are 1-based positions in `found`; anything below 1 means nothing was chosen.
    return chosen >= 1 ? found[static_cast<std::size_t>(chosen) - 1] : 0;
}

} // namespace quivra
