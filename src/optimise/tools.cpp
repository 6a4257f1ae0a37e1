/*
 * Backs the timetable tool commands: captions and enabled states built from the schedule totals,
 * refusal messages, event pickers, copying timetables between weeks, removing scheduled periods
 * inside a time range, and text outlines of unscheduled codes, imitated events and exam mode. A
 * picker first sets flag bit 1 on the chosen events; copyAcrossWeeks and removePeriods then walk
 * eventList and visit only those marked events, skipping locked ones unless asked to include them.
 * Each of these two runs saves the link mark bits with rememberMarks before its loop and calls
 * finishRun afterwards, which recounts the totals and ORs the saved bits back. countRemoval uses
 * the same range clipping and event filter as removePeriods, so it can fill removalQuestion before
 * the removal is run.
 */
#include "optimise/tools.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/lectures.h"
#include "engine/manualrooms.h"
#include "engine/scheduling.h"
#include "engine/textutil.h"

#include <algorithm>
#include <sstream>
#include <string_view>

namespace quivra {

namespace {

// Replaces each "{}" of the pattern by the next argument.
template <typename... Args> std::string fmt(std::string_view pattern, const Args &...args)
{
    // pos is where the search for the next "{}" starts. Each argument replaces the first
    // placeholder at or after pos, so fmt("{} of {}", 3, 5) gives "3 of 5"; an argument with no
    // placeholder left is dropped, because one returns without writing it.
    std::ostringstream out;
    std::size_t pos = 0;
    auto one = [&](const auto &arg) {
        const std::size_t at = pattern.find("{}", pos);
        if (at == std::string_view::npos)
            return;
        out << pattern.substr(pos, at - pos) << arg;
        pos = at + 2;
    };
    (one(args), ...);
    // The rest of the pattern after the last replaced placeholder, including any "{}" that had no
    // argument, is copied as it stands.
    out << pattern.substr(pos);
    return out.str();
}

constexpr const char *NothingChanged =
    "Selected operation did not change any events or resources. Click Close to exit this view.";

// Bit 1 of the flags is the mark that pickEventsForTool sets on chosen events.
bool marked(const ScheduleData &d, CodeId e)
{
    return d.codes[e].flags & 1;
}

// Events the run visits: marked, and not locked unless locked events are included.
bool takesPart(const ScheduleData &d, CodeId e, bool includeLocked)
{
    return isEventCode(d, e) && marked(d, e) && (includeLocked || !(d.codes[e].flags & LockedBit));
}

// Only the LinkMarksMask bits are kept, indexed by code number with index 0 unused, so finishRun
// can OR them back after a run.
std::vector<std::uint16_t> rememberMarks(const ScheduleData &d)
{
    std::vector<std::uint16_t> marks(static_cast<std::size_t>(d.codeCount) + 1);
    for (int c = 1; c <= d.codeCount; ++c)
        marks[static_cast<std::size_t>(c)] = d.codes[c].flags & LinkMarksMask;
    return marks;
}

// The end of every tool run: totals recounted, manual rooms cleaned up, marks put back.
void finishRun(ScheduleData &d, const std::vector<std::uint16_t> &marks)
{
    // Totals are recounted before the validity cleanup, which covers weeks 1 to the scheduled end
    // week, or week 1 alone when no end week is set.
    recount(d);
    allResourceTotals(d);
    validityCleanup(d, 1, std::max<int>(d.scheduleExtent.endWeek, 1));
    // The saved bits are ORed back, so bits set during the run stay set; the size check stops at
    // the codes that existed when the marks were taken.
    for (int c = 1; c <= d.codeCount && c < static_cast<int>(marks.size()); ++c)
        d.codes[c].flags |= marks[static_cast<std::size_t>(c)];
}

// Period cells of the loaded event inside the range.
int cellsInRange(const ScheduleData &d, const WeekAllocation &wa, const TimeRange &r)
{
    // Each lecture is a box of weeks × days × bells, and its overlap on each axis is the smaller
    // end minus the larger start plus 1. Example: weeks 2–5 against range 4–8 give 2, days 1–3
    // against 2–2 give 1, bells 1–4 against 3–6 give 2, so 4 cells; any axis at zero or below adds
    // nothing.
    int cells = 0;
    for (const LectureView &v : wa.timetable) {
        // Empty words, bookings and invalid lectures are never counted as removable cells.
        if (v.word == 0 || isBookingWord(v.word) || !validTimetableLecture(d, v))
            continue;
        const int weeks =
            std::min<int>(v.endWeek, r.endWeek) - std::max<int>(v.startWeek, r.startWeek) + 1;
        const int days =
            std::min<int>(v.endDay, r.endDay) - std::max<int>(v.startDay, r.startDay) + 1;
        const int bells =
            std::min<int>(v.endBell, r.endBell) - std::max<int>(v.startBell, r.startBell) + 1;
        if (weeks > 0 && days > 0 && bells > 0)
            cells += weeks * days * bells;
    }
    return cells;
}

// The range the removal works on: its weeks held to the weeks in use. Empty (a start after its
// end) when nothing can be removed.
TimeRange removalRange(const ScheduleData &d, const TimeRange &range)
{
    // Only the weeks are clipped: the start is raised to 1 and the end is lowered to usedWeeks.
    // With 6 weeks in use, weeks 0–20 become 1–6, and weeks 8–10 become 8–6, which is empty.
    TimeRange r = range;
    r.startWeek = static_cast<std::uint8_t>(std::max<int>(r.startWeek, 1));
    r.endWeek = static_cast<std::uint8_t>(std::min<int>(r.endWeek, usedWeeks(d)));
    return r;
}

bool emptyRange(const TimeRange &r)
{
    // The range is empty when any of its three axes starts after it ends.
    return r.startWeek > r.endWeek || r.startDay > r.endDay || r.startBell > r.endBell;
}

std::string youCannotRun(Tool t, const std::string &reason)
{
    return "You cannot run \"" + toolName(t) + "\" now, because " + reason;
}

} // namespace

// Tool::None gets an empty name.
std::string toolName(Tool t)
{
    switch (t) {
    case Tool::InitialSolution:
        return "Initial solution";
    case Tool::CopyAcrossWeeks:
        return "Copy timetables across weeks";
    case Tool::RemovePeriods:
        return "Remove periods from timetables";
    case Tool::Optimise:
        return "Optimise timetables";
    case Tool::None:
        break;
    }
    return {};
}

// Tool::None falls through to the default caption.
std::string startCaption(Tool t)
{
    switch (t) {
    case Tool::InitialSolution:
    case Tool::CopyAcrossWeeks:
        return "Start";
    case Tool::RemovePeriods:
        return "Remove";
    case Tool::Optimise:
        return "Optimise";
    case Tool::None:
        break;
    }
    return "Start!";
}

int toolHelpContext(Tool t)
{
    switch (t) {
    case Tool::InitialSolution:
        return 2310;
    case Tool::CopyAcrossWeeks:
        return 2340;
    case Tool::RemovePeriods:
        return 2330;
    case Tool::Optimise:
        return 2320;
    case Tool::None:
        break;
    }
    return 2300;
}

// Totals are recomputed over codes 1..codeCount first, so the counters read below are current.
ToolTotals toolTotals(ScheduleData &d, int matrixRows)
{
    totals(d, 1, d.codeCount);
    const std::int64_t allocated = d.counters.allocatedTotal;
    const std::int64_t scheduled = d.counters.scheduledTotal;
    const std::int64_t planned = d.counters.plannedTotal;
    const TimeRange &x = d.scheduleExtent;
    const std::string allDone = fmt(" (all {} periods have already been scheduled)", allocated);
    const std::string noneYet = fmt(" (none of the {} periods have been scheduled yet)", allocated);

    ToolTotals t;
    t.captions = {"Show unscheduled periods", "Initial solution", "Copy timetables across weeks",
                  "Remove scheduled periods from timetables", "Optimise timetables"};
    // Indexes 0–4 of enabled match the captions above; a disabled entry gets the suffix that says
    // why.
    auto set = [&](int k, bool enabled, const std::string &suffix) {
        t.enabled[static_cast<std::size_t>(k)] = enabled;
        if (!enabled)
            t.captions[static_cast<std::size_t>(k)] += suffix;
    };
    set(0, scheduled < allocated, allDone);
    set(1, scheduled < allocated, allDone);
    set(3, scheduled > 0, noneYet);
    set(4, scheduled > 0, noneYet);
    // With periods scheduled in one week only there is nothing to copy to; say so rather than
    // claim nothing is scheduled.
    set(2, scheduled > 0 && x.endWeek >= 2,
        scheduled > 0 ? std::string(" (only one week is in use)") : noneYet);

    // A block line is written only when something is scheduled and the extent has a nonzero a that
    // is at least b; the range is shown as b - a, and the week count is floored at 0.
    if (scheduled == 0 || x.a == 0 || x.a < x.b)
        t.blockLine = " [no periods]";
    else
        t.blockLine =
            fmt(" Block length range {} - {} time units, {} week(s) x {} timetables to optimise",
                x.b, x.a, std::max(x.endWeek - x.startWeek + 1, 0), matrixRows);
    t.scheduledLineShown = allocated > 0;
    t.scheduledLine = fmt(" {} out of {} allocated periods are scheduled", scheduled, allocated);
    // The allocation line is shown only when at least two weeks are in use and at least one period
    // is planned.
    t.allocatedLineShown = x.endWeek >= 2 && planned >= 1;
    t.allocatedLine =
        fmt(" {} out of {} planned periods are allocated to weeks", allocated, planned);
    return t;
}

// Each check runs in order and the first that fails gives the message; an empty string means the
// tool may run. eventList[0] holds the number of events.
std::string toolRefusal(ScheduleData &d, Tool t)
{
    totals(d, 1, d.codeCount);
    if (d.eventList[0] == 0)
        return youCannotRun(t, "there are no valid events (go to Events view).");
    if (d.counters.allocatedTotal == 0)
        return youCannotRun(t, "there are no periods allocated to weeks (go to Weeks view).");
    if (t == Tool::InitialSolution && d.counters.scheduledTotal >= d.counters.allocatedTotal)
        return youCannotRun(t, "all periods have already been scheduled.\nSelect \"Remove periods "
                               "from timetables\" or go to Timetables view to unschedule them.");
    if (t != Tool::InitialSolution && d.counters.scheduledTotal == 0)
        return youCannotRun(t, "no periods have been scheduled.\nSelect \"Initial solution\" or go "
                               "to Timetables view.");
    return {};
}

// Initial solution offers events that still have unscheduled periods, copying offers every event,
// and the other tools offer events with at least one scheduled period.
std::vector<CodeId> pickerEvents(const ScheduleData &d, Tool t)
{
    std::vector<CodeId> offered;
    for (const CodeId e : eventsOf(d)) {
        if (!isEventCode(d, e))
            continue;
        const CodeRecord &r = d.codes[e];
        const bool offer = t == Tool::InitialSolution   ? r.scheduled < r.allocated
                           : t == Tool::CopyAcrossWeeks ? true
                                                        : r.scheduled > 0;
        if (offer)
            offered.push_back(e);
    }
    return offered;
}

PickOutcome pickEventsForTool(ScheduleData &d, Tool t, ToolDialogue &ui,
                              const std::vector<CodeId> *earlier)
{
    PickOutcome out;
    const std::string title = "Select events for \"" + toolName(t) + "\"";
    const std::vector<CodeId> offered = pickerEvents(d, t);
    std::vector<CodeId> preset;
    // With an earlier choice, the preset is the offered events that were in it, kept in offered
    // order; without one, everything offered is preset except for RemovePeriods, which starts with
    // nothing selected.
    if (earlier) {
        for (const CodeId e : offered)
            if (std::ranges::find(*earlier, e) != earlier->end())
                preset.push_back(e);
    } else if (t != Tool::RemovePeriods) {
        preset = offered;
    }
    const auto chosen = ui.pickEvents(title, offered, preset);
    // On cancel the marks stay as they were, so the counts below describe the existing selection.
    if (!chosen) {
        out.cancelled = true;
    } else {
        // The link mark bits of every event are cleared before bit 1 is set on the chosen ones;
        // chosen is then rebuilt in eventsOf order, so returned codes that are not events are
        // dropped.
        for (const CodeId e : eventsOf(d))
            if (isEventCode(d, e))
                d.codes[e].flags &= static_cast<std::uint16_t>(~LinkMarksMask);
        for (const CodeId e : *chosen)
            if (isEventCode(d, e))
                d.codes[e].flags |= 1;
        for (const CodeId e : eventsOf(d))
            if (isEventCode(d, e) && marked(d, e))
                out.chosen.push_back(e);
    }
    // The counts for both captions come from the marks, whether or not the dialogue was cancelled;
    // an event counts as imitating when imitationByName returns a nonzero code.
    for (const CodeId e : eventsOf(d)) {
        if (!isEventCode(d, e) || !marked(d, e))
            continue;
        ++out.selected;
        if (imitationByName(d, e, 0) != 0)
            ++out.imitating;
    }
    out.buttonCaption = fmt("Select events ({} selected)", out.selected);
    out.imitateCaption = fmt("Imitate {} events", out.imitating);
    return out;
}

std::vector<std::string> resultLines(const ScheduleData &d, const std::vector<CodeId> &changed,
                                     int storeRefusals)
{
    // Changed events are numbered from 1. When none changed, the single NothingChanged line is
    // used, and the refusal line can still follow it.
    std::vector<std::string> lines;
    int n = 0;
    for (const CodeId e : changed)
        lines.push_back(fmt("{}: {}", ++n, codeAndName(d, e)));
    if (lines.empty())
        lines.emplace_back(NothingChanged);
    if (storeRefusals > 0)
        lines.push_back(fmt("{} event(s) could not be stored (the lecture store is full) "
                            "and kept their timetables.",
                            storeRefusals));
    return lines;
}

ToolRunResult copyAcrossWeeks(ScheduleData &d, bool includeLocked, ToolDialogue &ui,
                              Progress &progress)
{
    ToolRunResult result;
    // Both week choices are bounded to 1..lastWeek, the scheduled end week held to 1..MaxWeeks.
    // The source defaults to optimiseRange.startWeek and the target to the following week, capped
    // at lastWeek.
    const int lastWeek = std::clamp<int>(d.scheduleExtent.endWeek, 1, MaxWeeks);
    const auto source =
        ui.pickWeek("Select the week to copy timetables from",
                    std::clamp<int>(d.optimiseRange.startWeek, 1, lastWeek), 1, lastWeek);
    if (!source || *source < 1 || *source > lastWeek) {
        result.stopped = true;
        return result;
    }
    const int s = *source;
    // The source week is stored before the target is asked for, so a later cancel still leaves it
    // in optimiseRange.
    d.optimiseRange.startWeek = static_cast<std::uint8_t>(s);
    const auto target = ui.pickWeek("Select the week to copy timetables to",
                                    std::min(s + 1, lastWeek), 1, lastWeek);
    // A target equal to the source stops the run, as does a cancel or a week out of range; no
    // timetable has been touched at that point.
    if (!target || *target == s || *target < 1 || *target > lastWeek) {
        result.stopped = true;
        return result;
    }
    const int t = *target;
    d.optimiseRange.endWeek = static_cast<std::uint8_t>(t);
    const auto clear = ui.askYesNoCancel(
        "Clear previously scheduled periods from the target week before copying?");
    if (clear == ToolDialogue::Answer::Cancel) {
        result.stopped = true;
        return result;
    }
    // A Yes here sets ignoreAllocation and a Yes to the previous question sets replace; No leaves
    // each flag off, and Cancel stops the run.
    const auto adjust =
        ui.askYesNoCancel("Do you allow to adjust the allocated periods of the target week?");
    if (adjust == ToolDialogue::Answer::Cancel) {
        result.stopped = true;
        return result;
    }

    // Events are taken in eventList order, positions 1..count, with count capped at MaxCodes.
    const auto marks = rememberMarks(d);
    WeekAllocation wa;
    const int count = std::min<int>(d.eventList[0], MaxCodes);
    progress.begin("Copying timetables", count);
    for (int p = 1; p <= count; ++p) {
        const CodeId e = d.eventList[p];
        // When toolEventStep returns false the loop ends; events already copied keep their copies,
        // and finishRun still runs.
        if (!toolEventStep(progress, d, p, e)) {
            result.stopped = true;
            break;
        }
        if (!takesPart(d, e, includeLocked))
            continue;
        const int before = d.codes[e].scheduled;
        reloadWeekAllocation(d, e, wa);
        bool storeFull = false;
        // Week s is copied into the week range t..t. When the lecture store is full the event is
        // counted as a refusal and its rooms are not copied.
        const int n = copyWeekTimetable(d, wa, s, t, t,
                                        {.ignoreAllocation = adjust == ToolDialogue::Answer::Yes,
                                         .replace = clear == ToolDialogue::Answer::Yes},
                                        &storeFull);
        if (storeFull) {
            ++result.storeRefusals; // the store kept the event as it was
            continue;
        }
        // Rooms are copied only when cells were copied.
        if (n > 0)
            copyRoomToWeeks(d, e, s, t, t, true);
        result.cells += n;
        // An event counts as changed when cells were copied or when its scheduled count moved, for
        // example when replace cleared the target week and nothing came in.
        if (n > 0 || d.codes[e].scheduled != before)
            result.changed.push_back(e);
    }
    progress.end();
    finishRun(d, marks);
    return result;
}

ToolRunResult removePeriods(ScheduleData &d, const TimeRange &range, bool includeLocked,
                            Progress &progress)
{
    ToolRunResult result;
    const TimeRange r = removalRange(d, range);
    // An empty clipped range returns only the message: no marks are saved and finishRun is not
    // called.
    if (emptyRange(r)) {
        result.message = "Please check the time and block length limits!";
        return result;
    }
    totals(d, 1, d.codeCount);
    // This running total drops by each event's loss. Once it falls below 1, the remaining events
    // are not visited and the run is flagged as stopped.
    std::int64_t scheduledTotal = d.counters.scheduledTotal;

    const auto marks = rememberMarks(d);
    WeekAllocation wa;
    const int count = std::min<int>(d.eventList[0], MaxCodes);
    progress.begin("Removing periods", count);
    for (int p = 1; p <= count; ++p) {
        const CodeId e = d.eventList[p];
        if (!toolEventStep(progress, d, p, e)) {
            result.stopped = true;
            break;
        }
        if (scheduledTotal < 1) {
            result.stopped = true; // nothing is left to remove
            break;
        }
        if (!takesPart(d, e, includeLocked))
            continue;
        reloadWeekAllocation(d, e, wa);
        // Cells in the range are counted before the removal; an event with none there is skipped
        // without calling removeBlock.
        const int cells = cellsInRange(d, wa, r);
        if (cells == 0)
            continue;
        const int before = d.codes[e].scheduled;
        // One block spanning the whole range with the event's own word; removeBlock is given that
        // word and the block.
        LectureView block;
        block.word = ownWord(d, e);
        block.startWeek = r.startWeek;
        block.endWeek = r.endWeek;
        block.startDay = r.startDay;
        block.endDay = r.endDay;
        block.startBell = r.startBell;
        block.endBell = r.endBell;
        removeBlock(d, block.word, block);
        const int after = d.codes[e].scheduled;
        // When the scheduled count did not drop, the event is counted as a refusal and is not
        // listed; otherwise the cells counted before the removal are added.
        if (after >= before) {
            ++result.storeRefusals;
            continue;
        }
        scheduledTotal -= before - after;
        result.cells += cells;
        result.changed.push_back(e);
    }
    progress.end();
    finishRun(d, marks);
    return result;
}

RemovalCount countRemoval(const ScheduleData &d, const TimeRange &range, bool includeLocked)
{
    // Same clipping and event filter as removePeriods, but with no progress and no running-total
    // stop, so these are the numbers removalQuestion reports before anything is removed.
    RemovalCount n;
    const TimeRange r = removalRange(d, range);
    if (emptyRange(r))
        return n;
    WeekAllocation wa;
    const int count = std::min<int>(d.eventList[0], MaxCodes);
    for (int p = 1; p <= count; ++p) {
        const CodeId e = d.eventList[p];
        if (!takesPart(d, e, includeLocked))
            continue;
        reloadWeekAllocation(d, e, wa);
        if (const int cells = cellsInRange(d, wa, r); cells > 0) {
            n.periods += cells;
            ++n.events;
        }
    }
    return n;
}

std::string removalQuestion(const RemovalCount &n)
{
    return fmt("Remove {} scheduled period(s) of {} event(s) from the timetables?\n\n"
               "Their periods stay allocated to their weeks; the removal cannot be undone.",
               n.periods, n.events);
}

std::string plainCategoryName(const ScheduleData &d, bool events, int k)
{
    return categoryTitle(d, events, k);
}

UnscheduledOutline unscheduledOutline(ScheduleData &d)
{
    // Totals and resource totals are refreshed first. The title's unscheduled count is allocated
    // minus scheduled, floored at 0.
    totals(d, 1, d.codeCount);
    allResourceTotals(d);
    UnscheduledOutline out;
    const int resources = d.resourceList[0];
    const int events = d.eventList[0];
    out.title = fmt("\n\nAll resources and events = {} + {}\n(only codes of {} unscheduled "
                    "periods shown)",
                    resources, events,
                    std::max<std::int64_t>(
                        std::int64_t{d.counters.allocatedTotal} - d.counters.scheduledTotal, 0));
    // For each category 1..MaxCategories, the valid codes of that category are gathered from the
    // list, whose count is in list[0] and is capped at MaxCodes. The heading counts all of them,
    // but only codes whose scheduled count differs from their allocated count get a line, so
    // over-scheduled codes are listed too.
    auto outline = [&](const char *heading, const auto &list, bool eventsKind) {
        out.lines.push_back(fmt("{} = {}", heading, int(list[0])));
        for (int k = 1; k <= MaxCategories; ++k) {
            std::vector<CodeId> inCategory;
            for (int i = 1; i <= list[0] && i <= MaxCodes; ++i)
                if (validCode(d, list[i]) && categoryOf(d, list[i]) == k)
                    inCategory.push_back(list[i]);
            if (inCategory.empty())
                continue;
            out.lines.push_back(
                fmt(" {} ({})", plainCategoryName(d, eventsKind, k), inCategory.size()));
            for (const CodeId c : inCategory) {
                const CodeRecord &r = d.codes[c];
                if (r.allocated != r.scheduled)
                    out.lines.push_back(
                        fmt("  {} ({}/{})", codeAndName(d, c), r.scheduled, r.allocated));
            }
        }
    };
    outline("RESOURCES", d.resourceList, false);
    outline("EVENTS", d.eventList, true);
    return out;
}

ImitatedList imitatedEvents(const ScheduleData &d)
{
    ImitatedList out;
    out.title = "Imitated events";
    // Only marked events that have an imitation target are listed, numbered from 1; the heading
    // counts the listed lines.
    for (const CodeId e : eventsOf(d)) {
        if (!isEventCode(d, e) || !marked(d, e))
            continue;
        if (const CodeId target = imitationByName(d, e, 0))
            out.lines.push_back(fmt("{}: {} (imitates event \"{}\")", out.lines.size() + 1,
                                    codeAndName(d, e), d.codes[target].code.view()));
    }
    out.heading = fmt("\nList of events ({}) marked to be imitated", out.lines.size());
    return out;
}

CodeId chooseImitationTarget(const ScheduleData &d, ToolDialogue &ui)
{
    std::vector<CodeId> offered;
    std::vector<std::string> lines;
    for (const CodeId e : eventsOf(d)) {
        // Only events with scheduled periods are offered, numbered in the order they are listed.
        if (isEventCode(d, e) && d.codes[e].scheduled > 0) {
            offered.push_back(e);
            lines.push_back(fmt("{}: {} ({} h scheduled)", offered.size(), codeAndName(d, e),
                                d.codes[e].scheduled));
        }
    }
    const auto chosen = ui.pickEvent("Select the event", offered, lines);
    if (!chosen)
        return 0;
    // The returned code is checked again; any code that is not an event or has nothing scheduled
    // gives a notice, and 0 means no target.
    if (!isEventCode(d, *chosen) || d.codes[*chosen].scheduled == 0) {
        ui.inform("This event cannot be selected - no periods have been scheduled.");
        return 0;
    }
    return *chosen;
}

bool toggleExamMode(const ScheduleData &d, ExamMode &exam, ToolDialogue &ui)
{
    // Turning the mode off asks no question and returns false.
    if (exam.on) {
        exam.on = false;
        ui.inform("Exam scheduling is turned off.");
        return false;
    }
    const std::string question =
        "When this option is turned on, \"Initial solution\" schedules events at most one block "
        "per day from the selected\ncategory (such as \"Exams\") in the timetables of the "
        "selected resource category (such as \"Students\").\n\nThis enables to set a scheduling "
        "restriction to one event and one resource category combination.\n\nThis does not "
        "change the scheduling rules of other events or resources. Do you want to continue?";
    // Turning it on asks in order: consent, the events category, the resources category and then a
    // confirmation. A No, a cancel or a category outside 1..MaxCategories at any step returns
    // false with exam unchanged.
    if (!ui.askYesNo(question))
        return false;
    const auto events =
        ui.pickCategory("Select the event category for \"Exams\"", true, exam.eventCategory);
    if (!events || *events < 1 || *events > MaxCategories)
        return false;
    const auto students = ui.pickCategory("Select the resource category for \"Students\"", false,
                                          exam.studentsCategory);
    if (!students || *students < 1 || *students > MaxCategories)
        return false;
    if (!ui.askYesNo(
            fmt("Do you want to use \"{}\" as Exams category and \"{}\" as Students category?",
                plainCategoryName(d, true, *events), plainCategoryName(d, false, *students))))
        return false;
    // The categories are stored only after the confirmation; the answer about two days is stored
    // as given, and No means a one-day restriction.
    exam.eventCategory = *events;
    exam.studentsCategory = *students;
    exam.twoDays = ui.askYesNo("Select [Yes] if you want to extend the day restriction from one "
                               "day to two consecutive days?");
    exam.on = true;
    return true;
}

ExamModeLabels examModeLabels(const ScheduleData &d, const ExamMode &exam)
{
    ExamModeLabels l;
    // With the mode off, only the restriction label is filled; the other labels stay at their
    // defaults.
    if (!exam.on) {
        l.restriction = "(Exam scheduling is turned off)";
        return l;
    }
    const std::string events = plainCategoryName(d, true, exam.eventCategory);
    const std::string students = plainCategoryName(d, false, exam.studentsCategory);
    l.hint = fmt("Exam scheduling is turned on for \"{}\" and \"{}\".", events, students);
    l.events = fmt("Events restriction: \"{}\"", events);
    l.resources = fmt("Resource restriction: \"{}\"", students);
    l.restriction =
        exam.twoDays ? "Scheduling restriction: 2 days" : "Scheduling restriction: 1 day";
    return l;
}

} // namespace quivra
