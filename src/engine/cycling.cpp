/*
 * Builds cycle days: the days of the weeks up to the last week holding lectures are numbered as
 * cycles, and copies of them are laid onto the weeks that follow. cyclingTimetables takes the user
 * through several steps: choosing the number of cycles, confirming source and target weeks, and
 * editing the target map. It then calls applyCycleMap, which checks the map again with mapProblem
 * before copying, since the edited map can differ from the one proposed. Source and target
 * positions both come from calendarDays and lastLectureWeek, so a change to either moves both.
 */
#include "engine/cycling.h"

#include "engine/calendar.h"
#include "engine/weekstructure.h"

#include <algorithm>

namespace quivra {

namespace {

// The coding's week limit kept within 1..MaxWeeks, so an out-of-range coding value cannot admit
// target weeks outside the week table.
int weekLimit(const ScheduleData &d)
{
    return std::clamp(d.coding.weekLimit, 1, MaxWeeks);
}

// Why a map cannot be applied; empty when it can.
std::string mapProblem(const ScheduleData &d, int c, const std::vector<CycleDay> &lines)
{
    const int maximum = maxCycles(d);
    if (c < 1 || c > maximum)
        return "The number of cycles must be 1 ... " + std::to_string(maximum) + ".";
    const int last = lastLectureWeek(d);
    for (const CycleDay &t : lines) {
        if (t.week <= last)
            return "Week " + std::to_string(t.week) +
                   " already holds lectures; the cycles would overwrite them.";
        if (t.week > weekLimit(d))
            return "Week " + std::to_string(t.week) + " is beyond the last week of the calendar (" +
                   std::to_string(weekLimit(d)) + ").";
        if (t.day < 1 || t.day > calendarDays(d))
            return "Day " + std::to_string(t.day) + " is not a day in use.";
    }
    return {};
}

} // namespace

// The latest week in which a lecture with a valid code ends, or 0 without such lectures; it bounds
// both the source weeks and the first week cycles may go to.
int lastLectureWeek(const ScheduleData &d)
{
    const SlotCoding &k = d.coding;
    int last = 0;
    const int n = std::clamp(d.lectureCount, 0, MaxLectures);
    for (int i = 1; i <= n; ++i) {
        if (!validCode(d, lectureCode(d, d.lectureWord[i])))
            continue;
        last = std::max(last, k.weekOf(d.lectureEnd[i]));
    }
    return std::min(last, MaxWeeks);
}

// Each day of weeks 1..lastLectureWeek can serve as one cycle: with 5 days and lectures up to week
// 2 there are 10, capped at MaxCycles; 0 when there are no lectures.
int maxCycles(const ScheduleData &d)
{
    return std::min(MaxCycles, calendarDays(d) * lastLectureWeek(d));
}

// Cycle r counts days week by week from 1: with 5 days, cycle 7 is week 2, day 2.
CycleDay cycleSource(const ScheduleData &d, int r)
{
    const int days = calendarDays(d);
    return {(r - 1) / days + 1, (r - 1) % days + 1};
}

// The weeks the first c cycles come from, rounded up: 7 cycles of 5 days need 2 weeks.
int cycleSourceWeeks(const ScheduleData &d, int c)
{
    const int days = calendarDays(d);
    return (c + days - 1) / days;
}

// The week after the last lecture week, pulled earlier when c weeks would not fit under the limit:
// with lectures to week 2, limit 10 and 7 cycles it is 3. With lectures to week 4 it would be 4,
// which mapProblem refuses because that week holds lectures.
int firstTargetWeek(const ScheduleData &d, int c)
{
    return std::min(lastLectureWeek(d), weekLimit(d) - c) + 1;
}

std::vector<CycleDay> cycleTargetMap(const ScheduleData &d, int c)
{
    std::vector<CycleDay> lines;
    const int g = firstTargetWeek(d, c);
    // c weeks from g, every day in use; the start is kept at 1 at least because g is 0 or less
    // when c exceeds the week limit.
    for (int w = std::max(g, 1); w <= g + c - 1; ++w)
        for (int day = 1; day <= calendarDays(d); ++day)
            lines.push_back({w, day});
    return lines;
}

std::string cycleLineText(const CycleDay &target, int j, int c)
{
    return "Week " + std::to_string(target.week) + ", day " + std::to_string(target.day) +
           " = Cycle " + std::to_string(cycleOfLine(j, c));
}

Result<int> applyCycleMap(ScheduleData &d, int c, const std::vector<CycleDay> &lines)
{
    if (const std::string problem = mapProblem(d, c, lines); !problem.empty())
        return fail(Error::Code::Refused, problem);
    int copied = 0;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const CycleDay &target = lines[j];
        // Weeks past the used range are created up to the target, and the calendar's end week
        // moved to it, before the copy writes into them.
        if (target.week > usedWeeks(d)) {
            for (int w = usedWeeks(d) + 1; w <= target.week; ++w)
                d.weeks[w].name.assign("[New]");
            d.calendarRange.endWeek = static_cast<std::uint8_t>(target.week);
            d.modified = true;
        }
        // The cycle of line j picks the source day; entries of every code are copied.
        const CycleDay source = cycleSource(d, cycleOfLine(static_cast<int>(j), c));
        copyDay(d, source.week, source.day, target.week, target.day, CodeScope::All);
        ++copied;
    }
    return copied;
}

Result<int> cyclingTimetables(ScheduleData &d, CyclingDialogue &dialogue)
{
    const int maximum = maxCycles(d);
    if (maximum < 1) {
        dialogue.inform("There are no lectures to build cycle days from.");
        return fail(Error::Code::Refused, "no lectures");
    }
    const int c = dialogue.chooseCycles(maximum, std::min(DefaultCycles, maximum));
    // 0 means the user cancelled; cancelling at any step returns 0 rather than a failure.
    if (c == 0)
        return 0;
    if (!dialogue.confirmSources(c, cycleSourceWeeks(d, c)))
        return 0;
    const int g = firstTargetWeek(d, c);
    std::vector<CycleDay> lines = cycleTargetMap(d, c);
    // An empty map is refused as well, with its own text, because mapProblem passes a map with no
    // lines.
    if (const std::string problem = mapProblem(d, c, lines); !problem.empty() || lines.empty()) {
        const std::string text =
            problem.empty() ? "There is no room for the cycles in the calendar." : problem;
        dialogue.inform(text);
        return fail(Error::Code::Refused, text);
    }
    if (!dialogue.confirmTargets(g, g + c - 1))
        return 0;
    if (!dialogue.editMap(lines, c))
        return 0;
    Result<int> copied = applyCycleMap(d, c, lines);
    if (!copied) {
        dialogue.inform(copied.error().detail);
        return copied;
    }
    dialogue.inform(std::to_string(*copied) + " days were copied to weeks " + std::to_string(g) +
                    " ... " + std::to_string(g + c - 1) + ".");
    return copied;
}

} // namespace quivra
