/*
 * Runs the initial-solution optimiser on a chosen set of events, limited to a span of weeks.
 * listedEvents collects the valid event codes. placeInWeeks narrows the weeks and, when the
 * optimisation range is set, the days and bells. It then swaps out every code's link marks so that
 * only the chosen events carry bit 0, runs the optimiser, puts the marks back and recomputes
 * totals. fillCurrentWeek wraps this for one week behind the protection check and a confirmation,
 * then reports a full store and the count placed.
 */
#include "commands/weeks/weeksplacement.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/limits.h"
#include "engine/textutil.h"
#include "engine/totals.h"
#include "optimise/initialsolution.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace quivra {

std::vector<CodeId> listedEvents(const ScheduleData &d)
{
    std::vector<CodeId> out;
    // Codes failing validCode or isEventCode are dropped, so the result holds only events, in the
    // order eventsOf yields them.
    for (const CodeId e : eventsOf(d)) {
        if (validCode(d, e) && isEventCode(d, e))
            out.push_back(e);
    }
    return out;
}

WeeksPlacement placeInWeeks(ScheduleData &d, const std::vector<CodeId> &events, int w1, int w2)
{
    NullProgress none;
    return placeInWeeks(d, events, w1, w2, none);
}

WeeksPlacement placeInWeeks(ScheduleData &d, const std::vector<CodeId> &events, int w1, int w2,
                            Progress &progress)
{
    WeeksPlacement out;
    // Clamping example: w1 = 0 and w2 = 40 with 30 weeks in use gives 1..30. A w1 beyond the used
    // weeks makes w1 > w2, and nothing runs.
    w1 = std::max(w1, 1);
    w2 = std::min(w2, usedWeeks(d));
    if (events.empty() || w1 > w2)
        return out;
    InitialSettings s = defaultInitialSettings(d);
    s.range.startWeek = static_cast<std::uint8_t>(w1);
    s.range.endWeek = static_cast<std::uint8_t>(w2);
    // The days and bells the optimiser may use, when they are set.
    const TimeRange &o = d.optimiseRange;
    // The optimisation range counts only when it is a non-empty span starting at day and bell 1 or
    // later; it is intersected with the defaults, and an empty intersection places nothing.
    if (o.startDay >= 1 && o.startDay <= o.endDay && o.startBell >= 1 && o.startBell <= o.endBell) {
        s.range.startDay = std::max(s.range.startDay, o.startDay);
        s.range.endDay = std::min(s.range.endDay, o.endDay);
        s.range.startBell = std::max(s.range.startBell, o.startBell);
        s.range.endBell = std::min(s.range.endBell, o.endBell);
        if (s.range.startDay > s.range.endDay || s.range.startBell > s.range.endBell)
            return out;
    }
    // The run places the events marked with bit 0; the marks of every code are put back.
    std::vector<std::uint16_t> marks(static_cast<std::size_t>(d.codeCount) + 1);
    // Every code's marks are saved by code number (index 0 unused) and cleared, so codes outside
    // `events` are not placed.
    for (int c = 1; c <= d.codeCount; ++c) {
        marks[static_cast<std::size_t>(c)] = d.codes[c].flags & LinkMarksMask;
        d.codes[c].flags &= static_cast<std::uint16_t>(~LinkMarksMask);
    }
    for (const CodeId e : events)
        if (validCode(d, e) && isEventCode(d, e))
            d.codes[e].flags |= 1;
    const PatternTable patterns;
    const InitialResult r = runInitialSolution(d, s, patterns, progress);
    // Only the mask bits are restored, so any other flag bits the run changed stay as it left
    // them.
    for (int c = 1; c <= d.codeCount; ++c) {
        CodeRecord &rec = d.codes[c];
        rec.flags = static_cast<std::uint16_t>((rec.flags & ~LinkMarksMask) |
                                               marks[static_cast<std::size_t>(c)]);
    }
    out.placed = r.placed;
    out.changed = r.changed;
    if (r.storeFailed)
        out.storeFull = r.message;
    // Totals are recomputed only when some event actually got periods.
    if (!out.changed.empty()) {
        totals(d, 1, d.codeCount);
        allResourceTotals(d);
    }
    return out;
}

bool fillCurrentWeek(ScheduleData &d, Prompter &p, Progress &progress, int w)
{
    if (w < 1 || w > usedWeeks(d))
        return false;
    // Weeks before currentWeek are protected.
    if (w < d.currentWeek) {
        p.warnDlg("This week is protected. Select \"Edit|Protect first weeks\" to remove "
                  "protection.");
        return false;
    }
    if (!p.sureDlg("to let Quivra schedule periods in timetables on this week"))
        return false;
    const WeeksPlacement r = placeInWeeks(d, listedEvents(d), w, w, progress);
    if (!r.storeFull.empty())
        p.warnDlg(r.storeFull);
    p.infoDlg(std::to_string(r.placed) + " periods of " + std::to_string(r.changed.size()) +
              " events were scheduled in week " + inQuotes(formatWeek(d, w, 3)) + ".");
    // True only when some event changed, although the info message is shown either way.
    return !r.changed.empty();
}

} // namespace quivra
