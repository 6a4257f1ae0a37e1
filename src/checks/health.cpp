/*
 * Runs a health check over a data set as a fixed sequence of stages, each of which inspects the
 * data and may return a finding: a text, a count, an optional help topic and, for rules, the
 * verdicts. prepareHealthCheck rebuilds the lists and totals every stage reads. healthFindings
 * gathers all findings at once. runHealthCheck walks the stages through a dialogue, repairing the
 * two conflict stages and the unused-codes stage on Yes and ending at the first other finding
 * answered No. repairAll repairs each repairable stage that currently finds something.
 * repeatedCodes, bookingsUnderPeriods, capacityFigures and findUnusedCodes are shared helpers that
 * the stages build on.
 */
#include "checks/health.h"

#include "checks/textformat.h"

#include "checks/statistics.h"
#include "engine/calendar.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/lectures.h"
#include "engine/lecturestore.h"
#include "engine/manualrooms.h"
#include "engine/textutil.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace quivra {

namespace {

// Closing prompt added to most finding texts; findingText cuts the text at the last occurrence of
// this same constant, so both must use it unchanged.
constexpr const char *GoOn = "Select [Yes] to check for other items or [No] to exit.";
// The comments hint appears only for strictly more than this many comments.
constexpr int ManyComments = 5000;
// The manual rooms hint appears at this many triples or more.
constexpr int ManyManualRooms = 8191;

using checks::format;

// Callers pass positions 1 to eventCount(d); the position is used directly as the list index.
CodeId eventAt(const ScheduleData &d, int i)
{
    return d.eventList[static_cast<std::size_t>(i)];
}
// Callers pass positions 1 to resourceCount(d).
CodeId resourceAt(const ScheduleData &d, int i)
{
    return d.resourceList[static_cast<std::size_t>(i)];
}
// Slots one resource has per week, e.g. 5 days × 8 bells = 40.
int slotsPerWeek(const ScheduleData &d)
{
    return usedDays(d) * usedBells(d);
}
// The end week of the scheduled extent, clamped to 0..MaxWeeks so week loops stay inside the week
// tables.
int lastScheduledWeek(const ScheduleData &d)
{
    return std::clamp<int>(d.scheduleExtent.endWeek, 0, MaxWeeks);
}

// " (on week ...)" when more than one week is in use.
std::string onWeek(const ScheduleData &d, int w)
{
    return usedWeeks(d) > 1 ? " (on week " + formatWeek(d, w, 3) + ")" : std::string();
}

// Number of member entries of every event's collection, and whether each resource is used.
struct Usage
{
    std::vector<int> members;   // [code]
    std::vector<bool> resource; // [code] used by some event
};
// Both vectors have codeCount + 1 entries so a code indexes them directly. members takes the
// stored count m[0] as is, while the resource marks read at most MaxMembers entries and skip
// invalid codes.
Usage usage(const ScheduleData &d)
{
    Usage u;
    u.members.assign(static_cast<std::size_t>(d.codeCount) + 1, 0);
    u.resource.assign(static_cast<std::size_t>(d.codeCount) + 1, false);
    for (const CodeId e : eventsOf(d)) {
        if (!validCode(d, e))
            continue;
        const MemberList m = collectionOf(d, e);
        u.members[e] = m[0];
        for (int k = 1; k <= std::min<int>(m[0], MaxMembers); ++k)
            if (validCode(d, m[static_cast<std::size_t>(k)]))
                u.resource[m[static_cast<std::size_t>(k)]] = true;
    }
    return u;
}

// Every finding starts with no verdicts; only rulesFinding fills them in.
HealthFinding finding(HealthStage stage, std::string text, int count, int helpTopic = 0)
{
    return {stage, std::move(text), count, helpTopic, {}};
}

// Adds up the conflict counts of sources 1 to 3, with one line for each source that has any;
// Names[0] is unused because source numbers start at 1. For example, 2 from source 1 and 5 from
// source 3 give two lines and a count of 7; all zero gives no finding.
std::optional<HealthFinding> conflictSources(const ScheduleData &d)
{
    static const char *const Names[] = {
        "",
        "Timetables view: \"Edit|Check available rooms\"",
        "\"Options|Timetables|Check for conflicts\"",
        "\"Tools|Modify collections\"",
    };
    std::string text =
        std::string("Your Quivra file contains conflicts which will be removed if you select "
                    "[Yes]:") +
        LineBreak + LineBreak;
    int total = 0;
    for (int k = 1; k <= 3; ++k) {
        const int n = conflictSourceCount(d, k);
        if (n < 1)
            continue;
        total += n;
        text += " - " + std::to_string(n) + " conflict(s) from " + Names[k] + LineBreak;
    }
    if (total == 0)
        return std::nullopt;
    return finding(HealthStage::ConflictSources, text, total);
}

// Counts with the last argument false, over weeks 1 to the last scheduled week; repairStage makes
// the same two calls with true. The count is conflicts plus overlaps, and no finding is made when
// both are zero.
std::optional<HealthFinding> conflictsNow(ScheduleData &d)
{
    const int conflicts = removeAllConflicts(d, 1, false);
    const int overlaps = manualRoomOverlaps(d, 1, lastScheduledWeek(d), false);
    if (conflicts + overlaps < 1)
        return std::nullopt;
    return finding(HealthStage::Conflicts,
                   format("Do you want to remove %d conflicts and %d manual room overlaps now?",
                          conflicts, overlaps),
                   conflicts + overlaps, HealthConflictsHelp);
}

// At most this many data errors are listed; the count covers them all.
constexpr std::size_t ShownDataErrors = 20;

// Declared ahead because dataErrors, eventWeekExcess and the others above its definition use it.
std::optional<HealthFinding> numbered(HealthStage stage, const std::string &head,
                                      const std::vector<std::string> &items);

// Collects repeated codes first and bookings under periods after. Beyond 20 items the list is cut
// and a tail line added, e.g. 27 errors give 20 items plus "... and 7 more.".
std::optional<HealthFinding> dataErrors(const ScheduleData &d)
{
    std::vector<std::string> items;
    for (const RepeatedCode &r : repeatedCodes(d))
        items.push_back(format("%d codes are all \"%s\": only the first is found by its code. "
                               "Give the others codes of their own in Resources or Events view.",
                               static_cast<int>(r.holders.size()), r.code.c_str()));
    for (const BookingUnderPeriod &b : bookingsUnderPeriods(d))
        items.push_back(format("The resource \"%s\" is booked in %d cell(s) where its event "
                               "\"%s\" is scheduled, the first in week %d, day %d, period %d. "
                               "Remove the booking or the period in Timetables view.",
                               d.codes[b.resource].code.str().c_str(), b.cells,
                               d.codes[b.event].code.str().c_str(), b.week, b.day, b.bell));
    if (items.empty())
        return std::nullopt;
    const int total = static_cast<int>(items.size());
    if (items.size() > ShownDataErrors) {
        items.resize(ShownDataErrors);
        items.push_back(format("... and %d more.", total - static_cast<int>(ShownDataErrors)));
    }
    // numbered always returns a finding here because items is not empty; its count would be the 21
    // listed lines, so it is set back to the true total.
    auto f = numbered(HealthStage::DataErrors, std::string("Data errors:") + LineBreak + LineBreak,
                      items);
    f->count = total;
    return f;
}

// Reported when any event has more periods allocated in some week than that week has slots; the
// count is the total excess in periods.
std::optional<HealthFinding> eventWeekExcess(const ScheduleData &d, const CapacityFigures &c)
{
    if (c.excessPeriods < 1)
        return std::nullopt;
    std::string text =
        format("Critical errors: %d periods in %d events and weeks exceed the "
               "maximum number %d (=%dx%d) of timetable slots.",
               c.excessPeriods, c.excessEventWeeks, c.slotsPerWeek, usedBells(d), usedDays(d));
    text += std::string(LineBreak) + LineBreak +
            "(Select \"Edit|Set ALLOCATED = SCHEDULED ...\" in Weeks view to fix it)." + LineBreak +
            LineBreak + GoOn;
    return finding(HealthStage::EventWeekExcess, text, c.excessPeriods);
}

std::optional<HealthFinding> minimumRequirement(const ScheduleData &d, const CapacityFigures &c)
{
    const MinimumRequirement &m = c.minimum;
    if (m.category == 0 || c.slotsPerWeek < 1)
        return std::nullopt;
    const int n = m.resources;
    // (load - 1) / slots + 1 is the ceiling of load / slots for a positive load, minus the members
    // already there. For example, load 130, 40 slots and 3 resources give 129 / 40 + 1 - 3 = 1
    // more, and 4 in all.
    const int need = (m.load - 1) / c.slotsPerWeek + 1 - n;
    const std::string name = categoryTitle(d, false, m.category);
    const std::string week = onWeek(d, m.week);
    std::string text = format("Critical error:%s%sTo be able to schedule all your %d events as "
                              "planned, you need to add %d more resource(s)%s",
                              LineBreak, LineBreak, eventCount(d), need, LineBreak);
    text += format("to the category \"%s\" (consisting now of %d items), and use also them in "
                   "the current events.%s%s",
                   name.c_str(), n, LineBreak, LineBreak);
    text += format("The minimum requirement for the category \"%s\" is %d resources and %d "
                   "periods%s.",
                   name.c_str(), n + need, m.load, week.c_str());
    text += format("%s%sCurrently there are %dx%dx%d = %d available periods%s.", LineBreak,
                   LineBreak, n, usedBells(d), usedDays(d), n * c.slotsPerWeek, week.c_str());
    text += std::string(LineBreak) + LineBreak + GoOn;
    return finding(HealthStage::MinimumRequirement, text, need);
}

std::optional<HealthFinding> weeklyOverloads(const ScheduleData &d, const CapacityFigures &c)
{
    const WeeklyLoadList &list = c.overloads;
    if (list.overloaded < 1)
        return std::nullopt;
    std::string text = format("Critical errors:%s%sFor the following resource(s) and week(s) you "
                              "have allocated more periods%s",
                              LineBreak, LineBreak, LineBreak);
    text += format("than it is possible to schedule (in %dx%d=%d slots):", usedBells(d),
                   usedDays(d), c.slotsPerWeek) +
            LineBreak;
    // At most nine overloaded resource-weeks are listed; the count still covers all of them.
    const int shown = std::min(9, list.overloaded);
    for (int i = 0; i < shown; ++i) {
        const LoadEntry &entry = list.entries[static_cast<std::size_t>(i)];
        const std::string week =
            usedWeeks(d) > 1 ? " - (" + formatWeek(d, entry.week, 3) + ")" : std::string();
        text += format("%d. (%dh>%dh) %s %s", i + 1, entry.load, c.slotsPerWeek,
                       formatCode(d, entry.resource, ShowCodeAndName | ShowCategoryName).c_str(),
                       week.c_str()) +
                LineBreak;
    }
    text += std::string(LineBreak) +
            "Balance the use of the resources above in Events or Resources views";
    text +=
        std::string(",") + LineBreak + "- or use the selection \"Options|Maximum weekly periods\"";
    text += std::string(",") + LineBreak + "- or increase the number of available slots in " +
            "\"Options|Limits\"";
    // The advice to change allocations in Weeks view is offered only when the schedule reaches
    // week 2 or later.
    if (lastScheduledWeek(d) < 2)
        text += ".";
    else
        text +=
            std::string(",") + LineBreak + "- or change the allocations of periods in Weeks view.";
    text += std::string(LineBreak) + LineBreak + GoOn;
    return finding(HealthStage::WeeklyOverloads, text, list.overloaded);
}

// Numbers the items from 1, each on its own line, then adds the prompt. No items gives no finding,
// and the count is the number of lines listed.
std::optional<HealthFinding> numbered(HealthStage stage, const std::string &head,
                                      const std::vector<std::string> &items)
{
    if (items.empty())
        return std::nullopt;
    std::string text = head;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += format("%d. %s%s", static_cast<int>(i + 1), items[i].c_str(), LineBreak);
    text += std::string(LineBreak) + GoOn;
    return finding(stage, text, static_cast<int>(items.size()));
}

// The "no category checks conflicts" line is shown only when resources exist, and the "no
// resources attached" line only when both resources and events exist.
std::optional<HealthFinding> missingElements(const ScheduleData &d)
{
    std::vector<std::string> items;
    const int resources = resourceCount(d), events = eventCount(d);
    if (resources == 0)
        items.emplace_back("No resources have been created yet. Go to Resources view and press "
                           "the [Insert] key to create them.");
    else if (d.counters.timetabledResources == 0)
        items.push_back(format("None of the %d resources belong to a category where \"Check for "
                               "conflicts\" is checked. Go to selection \"Options|Timetables\".",
                               resources));
    if (events == 0)
        items.emplace_back("No events have been created yet. Go to Events view and press the "
                           "[Insert] key to create them.");
    if (resources > 0 && events > 0 && d.collectionCount == 0)
        items.push_back(format("None of the %d events have resources attached. Go to Events view "
                               "and press the [Enter] key.",
                               events));
    return numbered(HealthStage::MissingElements,
                    std::string("Missing elements:") + LineBreak + LineBreak +
                        "Some of the following items must exist before you can proceed:" +
                        LineBreak + LineBreak,
                    items);
}

std::optional<HealthFinding> hintsAndTips(const ScheduleData &d)
{
    const Usage u = usage(d);
    const int events = eventCount(d), resources = resourceCount(d);
    int bare = 0, unused = 0;
    // An event counts as bare when its stored member count is zero.
    for (int i = 1; i <= events; ++i)
        bare += u.members[eventAt(d, i)] == 0 ? 1 : 0;
    for (int i = 1; i <= resources; ++i)
        unused += u.resource[resourceAt(d, i)] ? 0 : 1;
    const StoreCounters &n = d.counters;
    const bool collections = d.collectionCount > 0;
    const bool lectures = d.lectureCount > 0;

    std::vector<std::string> items;
    if (bare >= 1)
        items.push_back(format("%d (out of %d) events have no resources and they cannot be "
                               "scheduled.",
                               bare, events));
    if (!lectures && collections && usedWeeks(d) > 1)
        items.push_back(format("You have not yet allocated any periods to the %d weeks you "
                               "defined. Go to Weeks view and fill the grid.",
                               usedWeeks(d)));
    if (n.timetableLectures == 0 && lectures && collections)
        items.emplace_back("You have not scheduled any periods. Go to Timetables view and press "
                           "the [F3] key to find them.");
    // Each gap between totals is reported only when the later stage has started, i.e. at least one
    // period is allocated or scheduled.
    if (n.plannedTotal - n.allocatedTotal >= 1 && n.allocatedTotal >= 1)
        items.push_back(format("%d (out of %d) periods are not yet allocated to weeks. Go to "
                               "Weeks view and press the [F3] key to find them.",
                               n.plannedTotal - n.allocatedTotal, n.plannedTotal));
    if (n.allocatedTotal - n.scheduledTotal >= 1 && n.scheduledTotal >= 1)
        items.push_back(format("%d (out of %d) periods are not yet scheduled. Go to Timetables "
                               "view and press the [F3] key to find them.",
                               n.allocatedTotal - n.scheduledTotal, n.allocatedTotal));
    if (unused >= 1)
        items.push_back(format("%d (out of the %d) resources have not yet been attached to any "
                               "events.",
                               unused, resources));
    const int comments = static_cast<int>(d.comments.size());
    if (comments > ManyComments)
        items.push_back(format("You have added %d comments. Consider clearing old comments in "
                               "selection \"Tools|Clear|8 Comments\" if they slow down this "
                               "application.",
                               comments));
    const int manual = manualTripleCount(d);
    if (manual >= ManyManualRooms)
        items.push_back(
            format("You have used %d slots (out of the maximum capacity of %d slots) in "
                   "\"Tools|Select rooms manually\".%s%s",
                   manual, ManualRoomCapacity, LineBreak, LineBreak) +
            format("Go to \"Tools|Select rooms manually\" and use the following tools to filter "
                   "your data:%sa) select \"First included week\" and \"Last included week\","
                   "%sb) click the \"Capacity\" button,%sc) click the \"Include event "
                   "categories\" button.",
                   LineBreak, LineBreak, LineBreak));
    int specialEvents = 0, specialResources = 0;
    // Characters form the outer loop, so a code that holds both a space and a comma is counted
    // twice.
    for (const char ch : {' ', ';', ','}) {
        for (int c = 1; c <= std::min(d.codeCount, MaxCodes); ++c) {
            if (d.codes[c].code.view().find(ch) == std::string_view::npos)
                continue;
            (d.codes[c].isEvent() ? specialEvents : specialResources) += 1;
        }
    }
    if (specialEvents + specialResources >= 1)
        items.push_back(format("You have used the special characters (%s) in the codes of %d "
                               "event(s) and %d resource(s), which may cause unpredicted results "
                               "when exporting or importing.",
                               "\" \",  \";\",  \",\"", specialEvents, specialResources));
    return numbered(HealthStage::HintsAndTips,
                    std::string("Miscellaneous hints and tips:") + LineBreak + LineBreak, items);
}

} // namespace

// ---- Counting identical events ------------------------------------------------------------

namespace {

struct Identical
{
    int lists = 0; // L: events with a later event holding the same resources
    int names = 0; // K: of those, the first such later event also has the same name
};

// Resources are compared as sets: two events need the same resources whatever order their
// collections list them in. Events without resources are left to the hints.
Identical identicalEvents(const ScheduleData &d)
{
    Identical r;
    std::map<std::vector<CodeId>, CodeId> later; // member set -> nearest later event
    for (int i = eventCount(d); i >= 1; --i) {
        const CodeId e = eventAt(d, i);
        if (!validCode(d, e))
            continue;
        const MemberList m = collectionOf(d, e);
        // Only the first min(m[0], MaxMembers) members form the key.
        std::vector<CodeId> key(m.begin() + 1, m.begin() + 1 + std::min<int>(m[0], MaxMembers));
        if (key.empty())
            continue;
        std::sort(key.begin(), key.end());
        key.erase(std::unique(key.begin(), key.end()), key.end());
        auto [it, fresh] = later.try_emplace(std::move(key), e);
        if (!fresh) {
            ++r.lists;
            if (formatCode(d, it->second, ShowName) == formatCode(d, e, ShowName))
                ++r.names;
            it->second = e;
        }
    }
    return r;
}

std::optional<HealthFinding> identicalFinding(const ScheduleData &d)
{
    const Identical n = identicalEvents(d);
    if (n.lists < 1)
        return std::nullopt;
    std::string text = format("%d out of %d events have identical lists of resources, %d out of "
                              "%d have identical names.%s%s",
                              n.lists, eventCount(d), n.names, n.lists, LineBreak, LineBreak);
    text += format("You can combine the selected events in Events view with the \"Edit|Combine "
                   "events|With identical lists of resources\" selection.%s",
                   LineBreak);
    text += std::string(LineBreak) + GoOn;
    return finding(HealthStage::IdenticalEvents, text, n.lists);
}

// Takes the data set as non-const because ruleVerdicts does; the verdicts are moved into the
// finding for the caller.
std::optional<HealthFinding> rulesFinding(ScheduleData &d)
{
    std::vector<RuleVerdict> verdicts = ruleVerdicts(d);
    if (verdicts.empty())
        return std::nullopt;
    std::string text = format("%d of the rules' verdicts need attention:%s",
                              static_cast<int>(verdicts.size()), LineBreak);
    for (const RuleVerdict &v : verdicts)
        text += v.text + LineBreak;
    text += std::string(LineBreak) + GoOn;
    HealthFinding f = finding(HealthStage::Rules, text, static_cast<int>(verdicts.size()));
    f.verdicts = std::move(verdicts);
    return f;
}

std::optional<HealthFinding> unusedFinding(const ScheduleData &d)
{
    // Events count as unused when they have no members, and resources when no event's collection
    // holds them.
    const UnusedCodes unused = findUnusedCodes(d);
    if (unused.size() < 1)
        return std::nullopt;
    const int e = static_cast<int>(unused.events.size());
    const int r = static_cast<int>(unused.resources.size());
    std::string text;
    if (e > 0)
        text += format("%d (out of %d) events do not have any resources%s", e, eventCount(d),
                       LineBreak);
    if (r > 0)
        text +=
            format("%d (out of %d) resources are never used.%s", r, resourceCount(d), LineBreak);
    text += std::string(LineBreak) + "Do you want to remove them?";
    return finding(HealthStage::UnusedCodes, text, e + r);
}

} // namespace

// Groups codes by their text. A text is added to order when its second holder arrives, so only
// repeated codes come out, in the order of their second occurrence, with holders in code order.
// Codes 2, 5 and 9 all "X" give one entry {2, 5, 9}, placed when 5 is seen.
std::vector<RepeatedCode> repeatedCodes(const ScheduleData &d)
{
    std::map<std::string, std::vector<CodeId>> holders;
    std::vector<std::string> order;
    for (int c = 1; c <= std::min(d.codeCount, MaxCodes); ++c) {
        auto &list = holders[d.codes[c].code.str()];
        if (list.size() == 1)
            order.push_back(d.codes[c].code.str());
        list.push_back(static_cast<CodeId>(c));
    }
    std::vector<RepeatedCode> out;
    for (const std::string &code : order)
        out.push_back({code, holders[code]});
    return out;
}

// For each resource, only weeks covered by some item of its allocation timetable are examined. A
// cell counts when the resource's own table shows a booking there but the full table shows an
// event's period. The output has one entry for each resource and event pair, holding the first
// such cell in week, day and bell order and the number of cells.
std::vector<BookingUnderPeriod> bookingsUnderPeriods(const ScheduleData &d)
{
    std::vector<BookingUnderPeriod> out;
    const LectureIndex index(d);
    const int days = calendarDays(d), bells = calendarBells(d);
    WeekAllocation wa;
    WeekTimetable own, all;
    for (int i = 1; i <= resourceCount(d); ++i) {
        const CodeId r = resourceAt(d, i);
        loadWeekAllocation(d, r, wa, index);
        std::vector<bool> bookedWeek(WeekTableSize, false);
        for (const LectureView &v : wa.timetable)
            for (int w = std::max<int>(v.startWeek, 1); w <= std::min<int>(v.endWeek, MaxWeeks);
                 ++w)
                bookedWeek[static_cast<std::size_t>(w)] = true;
        // Rebuilt for each resource, so the same event under another resource gets an entry of its
        // own.
        std::map<CodeId, std::size_t> entryOf; // event -> its entry in `out`
        for (int w = 1; w <= MaxWeeks; ++w) {
            if (!bookedWeek[static_cast<std::size_t>(w)])
                continue;
            bookingTimetableOf(d, r, w, own);
            // The events' periods shown over everything, whatever the resource's category rule.
            weekTimetableOf(d, r, w, all, index, false, true);
            for (int day = 1; day <= days; ++day) {
                for (int bell = 1; bell <= bells; ++bell) {
                    const CellWord shown = all.cell(day, bell);
                    if (!isBookingCell(own.cell(day, bell)) || shown == 0 || isBookingCell(shown))
                        continue;
                    const CodeId e = cellCode(d, shown);
                    if (!validCode(d, e) || !d.codes[e].isEvent())
                        continue;
                    auto [at, fresh] = entryOf.try_emplace(e, out.size());
                    if (fresh)
                        out.push_back({r, e, 0, w, day, bell});
                    ++out[at->second].cells;
                }
            }
        }
    }
    return out;
}

// A fixed text key for each stage; a value outside the enumeration gives an empty view.
std::string_view stageKey(HealthStage stage)
{
    switch (stage) {
    case HealthStage::ConflictSources:
        return "conflict-sources";
    case HealthStage::Conflicts:
        return "conflicts";
    case HealthStage::DataErrors:
        return "data-errors";
    case HealthStage::EventWeekExcess:
        return "event-week-excess";
    case HealthStage::MinimumRequirement:
        return "minimum-requirement";
    case HealthStage::WeeklyOverloads:
        return "weekly-overloads";
    case HealthStage::Rules:
        return "rules";
    case HealthStage::MissingElements:
        return "missing-elements";
    case HealthStage::HintsAndTips:
        return "hints-and-tips";
    case HealthStage::IdenticalEvents:
        return "identical-events";
    case HealthStage::UnusedCodes:
        return "unused-codes";
    }
    return {};
}

// These are the only stages repairStage changes data for.
bool repairable(HealthStage stage)
{
    return stage == HealthStage::ConflictSources || stage == HealthStage::Conflicts ||
           stage == HealthStage::UnusedCodes;
}

// Turns a finding into plain text: the text is cut at the last prompt, trailing CR and LF are
// stripped, and each CR directly before an LF is dropped. "A\r\nB\r\n\r\n" followed by the prompt
// becomes "A\nB"; a lone CR stays.
std::string findingText(const HealthFinding &f)
{
    std::string text = f.text;
    if (const std::size_t at = text.rfind(GoOn); at != std::string::npos)
        text.erase(at);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

// Gathers the figures for the three capacity stages in one pass: excess periods for each event and
// week, the weekly overload list from allocated loads, and the category requirement.
CapacityFigures capacityFigures(const ScheduleData &d)
{
    CapacityFigures c;
    c.slotsPerWeek = slotsPerWeek(d);
    const LectureIndex index(d);
    WeekAllocation wa;
    for (const CodeId e : eventsOf(d)) {
        if (!validCode(d, e))
            continue;
        loadWeekAllocation(d, e, wa, index);
        for (int w = std::max(wa.firstWeek, 1); w <= std::min(wa.lastWeek, MaxWeeks); ++w) {
            const int excess = wa.allocated[static_cast<std::size_t>(w)] - c.slotsPerWeek;
            if (excess > 0) {
                c.excessPeriods += excess;
                ++c.excessEventWeeks;
            }
        }
    }
    const WeeklyLoads loads(d, PeriodKind::Allocated);
    c.overloads = buildWeeklyLoadList(d, loads, 0, 1);

    // Category loads per week against what the category's timetabled resources can take.
    std::array<int, MaxCategories + 1> members{};
    // A flattened [category][week] table: entry k * (lastWeek + 1) + w, with row 0 and column 0
    // left unused.
    std::vector<long long> categoryLoad(
        static_cast<std::size_t>((MaxCategories + 1) * (loads.lastWeek() + 1)), 0);
    for (const CodeId r : resourcesOf(d)) {
        // Resources that are not timetabled add neither members nor load, so a category is
        // measured only against resources that can take periods.
        if (!validCode(d, r) || (d.codes[r].flags & NoTimetableBit))
            continue;
        const int k = categoryOf(d, r);
        if (k < 1 || k > MaxCategories)
            continue;
        ++members[static_cast<std::size_t>(k)];
        for (int w = 1; w <= loads.lastWeek(); ++w)
            categoryLoad[static_cast<std::size_t>(k * (loads.lastWeek() + 1) + w)] +=
                loads.load(r, w);
    }
    for (int k = 1; k <= MaxCategories; ++k) {
        const long long capacity =
            static_cast<long long>(members[static_cast<std::size_t>(k)]) * c.slotsPerWeek;
        for (int w = 1; w <= loads.lastWeek(); ++w) {
            const long long load =
                categoryLoad[static_cast<std::size_t>(k * (loads.lastWeek() + 1) + w)];
            // Capacity is members × slots, e.g. 3 × 40 = 120, so a load of 130 in week 5 of
            // category 2 gives {2, 5, 130, 3}. Each later overloaded pair in loop order overwrites
            // it, so the last one is kept, and the load is capped at the int maximum.
            if (load > capacity)
                c.minimum = {k, w, static_cast<int>(std::min<long long>(load, 0x7fffffff)),
                             members[static_cast<std::size_t>(k)]};
        }
    }
    return c;
}

UnusedCodes findUnusedCodes(const ScheduleData &d)
{
    const Usage u = usage(d);
    UnusedCodes unused;
    // An event with members that are all invalid codes still has a nonzero count and is not
    // listed.
    for (int c = 1; c <= std::min(d.codeCount, MaxCodes); ++c) {
        if (d.codes[c].isEvent()) {
            if (u.members[static_cast<std::size_t>(c)] == 0)
                unused.events.push_back(static_cast<CodeId>(c));
        } else if (!u.resource[static_cast<std::size_t>(c)]) {
            unused.resources.push_back(static_cast<CodeId>(c));
        }
    }
    return unused;
}

UnusedCodes removeUnusedCodes(ScheduleData &d)
{
    // The lists are rebuilt first because usage walks eventsOf.
    rebuildLists(d);
    const UnusedCodes unused = findUnusedCodes(d);
    if (unused.size() == 0)
        return unused;
    // Deleting an unused code leaves every other code as used as it was, so the set found once
    // is the set a search after each deletion finds: one batch deletes it.
    std::vector<CodeId> codes = unused.events;
    codes.insert(codes.end(), unused.resources.begin(), unused.resources.end());
    deleteCodes(d, codes);
    rebuildLists(d);
    // Deleting codes changes the lists and totals, so they are rebuilt before the caller reads
    // them.
    totals(d, 1, d.codeCount);
    allResourceTotals(d);
    return unused;
}

// Runs before each check and after each repair, so every stage reads current lists and totals.
void prepareHealthCheck(ScheduleData &d)
{
    const bool modified = d.modified;
    rebuildLists(d);
    totals(d, 1, d.codeCount);
    allResourceTotals(d);
    // Derived fields only: the data say what they said.
    d.modified = modified;
}

// Each of the three capacity stages computes capacityFigures again on every call.
std::optional<HealthFinding> stageFinding(ScheduleData &d, HealthStage stage)
{
    switch (stage) {
    case HealthStage::ConflictSources:
        return conflictSources(d);
    case HealthStage::Conflicts:
        return conflictsNow(d);
    case HealthStage::DataErrors:
        return dataErrors(d);
    case HealthStage::EventWeekExcess:
        return eventWeekExcess(d, capacityFigures(d));
    case HealthStage::MinimumRequirement:
        return minimumRequirement(d, capacityFigures(d));
    case HealthStage::WeeklyOverloads:
        return weeklyOverloads(d, capacityFigures(d));
    case HealthStage::Rules:
        return rulesFinding(d);
    case HealthStage::MissingElements:
        return missingElements(d);
    case HealthStage::HintsAndTips:
        return hintsAndTips(d);
    case HealthStage::IdenticalEvents:
        return identicalFinding(d);
    case HealthStage::UnusedCodes:
        return unusedFinding(d);
    }
    return std::nullopt;
}

namespace {

// Stages run in this order everywhere. Repairs in runHealthCheck and repairAll happen in turn, so
// later stages see data the conflict stages have already repaired.
constexpr HealthStage Stages[] = {
    HealthStage::ConflictSources, HealthStage::Conflicts,          HealthStage::DataErrors,
    HealthStage::EventWeekExcess, HealthStage::MinimumRequirement, HealthStage::WeeklyOverloads,
    HealthStage::Rules,           HealthStage::MissingElements,    HealthStage::HintsAndTips,
    HealthStage::IdenticalEvents, HealthStage::UnusedCodes,
};

} // namespace

// Asks nothing and repairs nothing itself; the capacity figures are computed once and shared by
// their three stages instead of once each.
std::vector<HealthFinding> healthFindings(ScheduleData &d)
{
    prepareHealthCheck(d);
    std::vector<HealthFinding> found;
    const CapacityFigures capacity = capacityFigures(d);
    for (const HealthStage stage : Stages) {
        std::optional<HealthFinding> f;
        switch (stage) {
        case HealthStage::EventWeekExcess:
            f = eventWeekExcess(d, capacity);
            break;
        case HealthStage::MinimumRequirement:
            f = minimumRequirement(d, capacity);
            break;
        case HealthStage::WeeklyOverloads:
            f = weeklyOverloads(d, capacity);
            break;
        default:
            f = stageFinding(d, stage);
        }
        if (f)
            found.push_back(std::move(*f));
    }
    return found;
}

// The first stage removes conflicts and then resets the source counters; the second removes
// conflicts and manual room overlaps. Stages that cannot be repaired return an empty result
// without rebuilding.
HealthRepairs repairStage(ScheduleData &d, HealthStage stage)
{
    HealthRepairs r;
    switch (stage) {
    case HealthStage::ConflictSources:
        r.conflictsRemoved = removeAllConflicts(d, 1, true);
        resetConflictSources(d);
        r.countersReset = true;
        break;
    case HealthStage::Conflicts:
        r.conflictsRemoved = removeAllConflicts(d, 1, true);
        r.overlapsRemoved = manualRoomOverlaps(d, 1, lastScheduledWeek(d), true);
        break;
    case HealthStage::UnusedCodes: {
        const UnusedCodes removed = removeUnusedCodes(d);
        r.eventsRemoved = static_cast<int>(removed.events.size());
        r.resourcesRemoved = static_cast<int>(removed.resources.size());
        break;
    }
    default:
        return r;
    }
    prepareHealthCheck(d);
    return r;
}

HealthRepairs repairAll(ScheduleData &d)
{
    HealthRepairs all;
    for (const HealthStage stage : Stages) {
        // A stage is repaired only if it still finds something, so after ConflictSources removes
        // conflicts, Conflicts may find none and be skipped.
        if (!repairable(stage) || !stageFinding(d, stage))
            continue;
        const HealthRepairs r = repairStage(d, stage);
        all.countersReset = all.countersReset || r.countersReset;
        all.conflictsRemoved += r.conflictsRemoved;
        all.overlapsRemoved += r.overlapsRemoved;
        all.eventsRemoved += r.eventsRemoved;
        all.resourcesRemoved += r.resourcesRemoved;
    }
    return all;
}

// For the two conflict stages, Yes repairs and No just moves on. Unused codes need a second
// confirmation before removal and then report what was removed. Any other finding answered No ends
// the check with Ended; otherwise the summary is shown and every code's marks are set.
HealthOutcome runHealthCheck(ScheduleData &d, HealthDialogue &dialogue)
{
    prepareHealthCheck(d);
    for (const HealthStage stage : Stages) {
        const std::optional<HealthFinding> f = stageFinding(d, stage);
        if (!f)
            continue;
        const bool yes = dialogue.ask(*f);
        if (stage == HealthStage::ConflictSources || stage == HealthStage::Conflicts) {
            if (yes)
                repairStage(d, stage);
            continue;
        }
        if (stage == HealthStage::UnusedCodes) {
            if (yes && dialogue.confirm(format("to remove %d resources and events - this is not "
                                               "mandatory",
                                               f->count))) {
                const HealthRepairs r = repairStage(d, stage);
                dialogue.inform(format("%d events and %d resources removed.", r.eventsRemoved,
                                       r.resourcesRemoved),
                                HealthRemovedHelp);
            }
            continue;
        }
        if (!yes)
            return HealthOutcome::Ended;
    }
    dialogue.inform(summaryText(d, ""), SummaryHelp);
    setMarks(d, 1, d.codeCount, 1);
    return HealthOutcome::Completed;
}

} // namespace quivra
