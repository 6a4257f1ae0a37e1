/*
 * Builds the statistics pages from a data set it only reads. computeStatistics fills one
 * Statistics value: category tables of events and resources with per-week counts, link tables,
 * volume gauges, timetable lines and block lists. statCell, categoryTableText and linkTableText
 * then render that value. resourceGraph collects per-week allocated, scheduled, booked and gap
 * counts for one resource, and graphHint describes one of its weeks. filesPageLines reports the
 * data file and the files beside it on disk, and summaryText, with resourcesLeft and
 * complexityRank, builds a plain-text summary.
 */
#include "checks/statistics.h"

#include "checks/textformat.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/conflicts.h"
#include "engine/gaps.h"
#include "engine/lectures.h"
#include "engine/manualrooms.h"
#include "engine/textutil.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quivra {

namespace {

using checks::format;

int lastScheduledWeek(const ScheduleData &d)
{
    // Clamped into 0..MaxWeeks so it can size the per-week vectors; every table and graph here
    // uses it as its last week.
    return std::clamp<int>(d.scheduleExtent.endWeek, 0, MaxWeeks);
}

// Item k (1-based) of a "$"-list.
std::string dollarItem(std::string_view list, int k)
{
    // Skips k-1 separators; if the list runs out first, item k does not exist and an empty string
    // comes back. With "A$B$C" and k = 2, one skip leaves "B$C" and the result is "B"; a k below 2
    // returns the first item.
    for (int i = 1; i < k; ++i) {
        const std::size_t end = list.find('$');
        if (end == std::string_view::npos)
            return {};
        list.remove_prefix(end + 1);
    }
    // The last item has no trailing '$': find gives npos and substr takes the rest.
    return std::string(list.substr(0, list.find('$')));
}

void addRow(CategoryRow &to, const CategoryRow &from)
{
    to.count += from.count;
    to.planned += from.planned;
    to.allocated += from.allocated;
    to.scheduled += from.scheduled;
    to.links += from.links;
    // Weeks are summed only over the shorter of the two vectors, so a row whose weeks are empty
    // adds nothing per week.
    for (std::size_t w = 0; w < to.weeks.size() && w < from.weeks.size(); ++w)
        to.weeks[w] += from.weeks[w];
}

void finishTable(CategoryTable &t)
{
    // Must run after every category and booking row is filled: the TOTAL row sums categories
    // 1..MaxCategories.
    for (int r = 1; r <= MaxCategories; ++r)
        addRow(t.rows[at(StatTotalRow)], t.rows[at(r)]);
    // The booking total sums only the booking-kind rows that lie strictly between the heading row
    // and the total row.
    for (int r = StatBookingsRow + 1; r < StatBookingTotalRow; ++r)
        addRow(t.rows[at(StatBookingTotalRow)], t.rows[at(r)]);
    for (CategoryRow &row : t.rows)
        for (std::size_t w = 1; w < row.weeks.size(); ++w)
            row.maximum = std::max(row.maximum, row.weeks[w]);
}

LinkTable linkTable(const char *label, const std::vector<LinkRow> &byN)
{
    LinkTable table;
    int smallest = 0, largest = 0;
    // Only rows that hold codes set the range in the label, and an n below 1 is ignored. Rows at n
    // = 2 and n = 5 give rows 1..5 and the label "[2 ... 5]". With no such row, largest stays 0,
    // the table is empty and the label reads "[0 ... 0]".
    for (const LinkRow &row : byN) {
        if (row.n < 1 || row.codes == 0)
            continue;
        smallest = smallest == 0 ? row.n : std::min(smallest, row.n);
        largest = std::max(largest, row.n);
    }
    // A row without codes still stands for its n: it reads n, 0 and 0.
    for (int n = 1; n <= largest; ++n) {
        LinkRow row = byN[at(n)];
        row.n = n;
        table.rows.push_back(row);
    }
    table.label = format("%s [%d ... %d]", label, smallest, largest);
    return table;
}

std::string blockList(const std::array<int, MaxBells + 1> &lengths)
{
    std::string text;
    // Lists "length h:count" pairs, e.g. three 1-bell and five 2-bell blocks give "1h:3,2h:5"; the
    // trailing comma is popped below.
    for (int b = 1; b <= MaxBells; ++b)
        if (lengths[at(b)] > 0)
            text += format("%dh:%d,", b, lengths[at(b)]);
    if (text.empty())
        return "[none]";
    text.pop_back();
    return text;
}

} // namespace

Statistics computeStatistics(const ScheduleData &d)
{
    Statistics s;
    const int weeks = lastScheduledWeek(d);
    s.lastWeek = weeks;
    // Each row gets one slot per week up to the last scheduled week, indexed by week number.
    for (CategoryTable *t : {&s.events, &s.resources})
        for (CategoryRow &row : t->rows)
            row.weeks.assign(at(weeks + 1), 0);

    // Bookings: an event's week booking counts 1 in every week it covers, a resource's table
    // booking its cells; the kind is the entry's own.
    for (int i = 1; i <= std::min(d.lectureCount, MaxLectures); ++i) {
        const std::uint16_t word = d.lectureWord[at(i)];
        const CodeId c = lectureCode(d, word);
        // Only booking entries on valid codes count; kinds outside 1..3 are skipped below.
        if (!isBookingWord(word) || !validCode(d, c))
            continue;
        const LectureView v = unpackLecture(d, i);
        const int kind = d.bookingKind[at(i)] & 0xFF;
        if (kind < 1 || kind > 3)
            continue;
        const bool event = d.codes[c].isEvent();
        // An event's booking must be a week booking (start day 0) and a resource's a table booking
        // with a day; an entry that is the other way round is not counted.
        if (event != (v.startDay == 0))
            continue;
        // A resource booking counts its cells, e.g. days 2..4 and bells 1..2 give 3 × 2 = 6 per
        // week.
        const int cells = event ? 1 : (v.endDay - v.startDay + 1) * (v.endBell - v.startBell + 1);
        // The kind selects one of the three rows under the bookings heading.
        CategoryRow &row = (event ? s.events : s.resources).rows[at(StatBookingsRow + kind)];
        // Weeks are clipped to 1..last week and count grows per covered week, so a 6-cell booking
        // over weeks 3..5 counts 18.
        for (int w = std::max<int>(v.startWeek, 1); w <= std::min<int>(v.endWeek, weeks); ++w) {
            row.weeks[at(w)] += cells;
            row.count += cells;
        }
    }

    // Built once and passed to every allocation, timetable and gap call below.
    const LectureIndex index(d);
    WeekAllocation wa;
    // Per event its week allocations, kept for the resources that follow.
    std::vector<std::vector<long long>> eventWeeks(at(d.codeCount + 1));
    // Indexed by the resource's code; collects, per resource, the sums over the events it belongs
    // to.
    std::vector<CategoryRow> resourceSums(at(d.codeCount + 1));
    std::vector<int> linksOfEvent(at(MaxMembers + 2), 0);
    // Indexed by how many members an event's collection lists, with MaxMembers + 1 as the bucket
    // for anything above MaxMembers.
    std::vector<LinkRow> byResources(at(MaxMembers + 2));
    for (const CodeId e : eventsOf(d)) {
        if (!validCode(d, e))
            continue;
        loadWeekAllocation(d, e, wa, index);
        // A row for a single event with count 1 and links 1, added to its category and to each of
        // its resources.
        CategoryRow one;
        one.count = 1;
        one.planned = d.codes[e].planned;
        one.allocated = d.codes[e].allocated;
        one.scheduled = d.codes[e].scheduled;
        one.links = 1;
        one.weeks.assign(at(weeks + 1), 0);
        for (int w = 1; w <= weeks; ++w)
            one.weeks[at(w)] = wa.allocated[at(w)];
        // An event with a category out of range is still counted in the link table and in its
        // resources' sums.
        const int k = categoryOf(d, e);
        if (k >= 1 && k <= MaxCategories)
            addRow(s.events.rows[at(k)], one);

        const MemberList m = collectionOf(d, e);
        // m[0] holds the member count.
        const int n = std::min<int>(m[0], MaxMembers + 1);
        byResources[at(n)].n = n;
        ++byResources[at(n)].codes;
        byResources[at(n)].scheduled += d.codes[e].scheduled;
        for (int j = 1; j <= std::min<int>(m[0], MaxMembers); ++j) {
            const CodeId r = m[at(j)];
            if (!validCode(d, r) || d.codes[r].isEvent())
                continue;
            // A resource listed twice counts the event once.
            if (std::find(m.begin() + 1, m.begin() + j, r) != m.begin() + j)
                continue;
            CategoryRow &sum = resourceSums[r];
            if (sum.weeks.empty())
                sum.weeks.assign(at(weeks + 1), 0);
            // Count is set to 0 so that a resource's count is not raised by its events. Links
            // stays 1, so sum.links ends up as the number of events the resource belongs to.
            one.count = 0;
            addRow(sum, one);
        }
    }

    std::vector<LinkRow> byEvents(at(MaxMembers + 2));
    for (const CodeId r : resourcesOf(d)) {
        if (!validCode(d, r))
            continue;
        CategoryRow &sum = resourceSums[r];
        if (sum.weeks.empty())
            sum.weeks.assign(at(weeks + 1), 0);
        // Set only now, after all events were added with count 0, so each resource counts once in
        // its category.
        sum.count = 1;
        const int k = categoryOf(d, r);
        if (k >= 1 && k <= MaxCategories)
            addRow(s.resources.rows[at(k)], sum);
        // The resource's event count, capped into the same overflow bucket as above.
        const int n = static_cast<int>(std::min<long long>(sum.links, MaxMembers + 1));
        byEvents[at(n)].n = n;
        ++byEvents[at(n)].codes;
        byEvents[at(n)].scheduled += d.codes[r].scheduled;
    }
    // Totals and maxima need every row filled, so they come after both loops.
    finishTable(s.events);
    finishTable(s.resources);
    s.resourcesInEvents = linkTable("Resources by events", byResources);
    s.eventLinksOfResources = linkTable("Events by resources", byEvents);

    // Volumes.
    const StoreCounters &c = d.counters;
    // Each gauge is a label, a value and its limit. The percentages truncate, e.g. 45 allocated of
    // 60 planned gives 75; a zero denominator gives 0.
    s.gauges = {
        {"Events and resources", d.codeCount, MaxCodes},
        {"Scheduling information", d.lectureCount, MaxLectures},
        {"Event collections", d.collectionEntryCount, MaxCollectionEntries},
        {"Weeks", weeks, d.coding.weekLimit},
        {"Time periods in a day", d.scheduleExtent.endBell, d.coding.bellLimit},
        {"Manual rooms", manualTripleCount(d), ManualRoomCapacity},
        {format("ALLOC/PLAN (%d/%d)", c.allocatedTotal, c.plannedTotal),
         c.plannedTotal > 0 ? static_cast<long long>(c.allocatedTotal) * 100 / c.plannedTotal : 0,
         100},
        {format("SCHED/ALLOC (%d/%d)", c.scheduledTotal, c.allocatedTotal),
         c.allocatedTotal > 0 ? static_cast<long long>(c.scheduledTotal) * 100 / c.allocatedTotal
                              : 0,
         100},
    };

    // Timetables page.
    const long long events = eventCount(d);
    const long long timetabled = c.timetabledResources;
    // Each code has one timetable per week, e.g. 40 events over 30 weeks give 1200.
    s.timetableLines.push_back("Timetables for events: " + std::to_string(events * weeks));
    s.timetableLines.push_back("Timetables for resources: " + std::to_string(timetabled * weeks));
    s.timetableLines.push_back("All timetables: " + std::to_string((events + timetabled) * weeks));
    long long gaps = 0;
    const std::vector<std::vector<CodeId>> eventsOf = eventsByResource(d);
    // Sums the gaps of every resource over weeks 1..last week, passing true so that bookings are
    // counted; with no weeks nothing is summed.
    for (int i = 1; i <= resourceCount(d) && weeks > 0; ++i) {
        const CodeId r = d.resourceList[at(i)];
        if (validCode(d, r))
            gaps += dayMeasures(d, r, 1, weeks, true, index, eventsOf[r]).gaps;
    }
    s.timetableLines.push_back("Sum of gaps: " + std::to_string(gaps));
    if (weeks >= 1) {
        std::string range = "Weeks from \"" + d.weeks[1].name.str() + "\" to \"" +
                            d.weeks[at(weeks)].name.str() + "\" ";
        if (weeksDated(d))
            range += " (" + formatShortDate(weekDate(d, 1)) + " - " +
                     formatShortDate(weekDate(d, weeks) + weekLength(d, weeks) * 7 - 1) + ")";
        s.timetableLines.push_back(range);
    }
    // Only with lectures and collections present. Week compression is week allocations and week
    // bookings per event-week; table compression is timetable lectures and table bookings per cell
    // of the event timetables. Capacity left is the unused share of lecture entries, e.g. 1500 of
    // 6000 used gives 75.00.
    if (d.lectureCount > 0 && d.collectionEntryCount > 0) {
        const double span = static_cast<double>(events) * weeks;
        const double cells = span * d.scheduleExtent.endDay * d.scheduleExtent.endBell;
        const double weekShare = span > 0 ? 100.0 * (c.weekAllocations + c.weekBookings) / span : 0;
        const double tableShare =
            cells > 0 ? 100.0 * (c.timetableLectures + c.tableBookings) / cells : 0;
        const double left = (1.0 - static_cast<double>(d.lectureCount) / MaxLectures) * 100.0;
        s.timetableLines.push_back(
            format("Compression of weeks %1.2f %%, timetables %1.2f %% (capacity left %1.2f %%)",
                   weekShare, tableShare, left));
    }
    std::array<int, MaxBells + 1> eventBlocks{}, bookingBlocks{};
    int lectures = 0, shortest = 0, longest = 0;
    for (int i = 1; i <= std::min(d.lectureCount, MaxLectures); ++i) {
        const std::uint16_t word = d.lectureWord[at(i)];
        const CodeId code = lectureCode(d, word);
        if (!validCode(d, code))
            continue;
        const LectureView v = unpackLecture(d, i);
        // Week bookings (no day) and entries whose end bell precedes their start bell have no
        // block length and are skipped.
        if (v.startDay == 0 || v.endBell < v.startBell)
            continue;
        // Capped at MaxBells to stay inside the histogram.
        const int length = std::min(v.endBell - v.startBell + 1, MaxBells);
        // Only event lectures and resource bookings are counted; event bookings and resource
        // lectures fall through both branches.
        if (d.codes[code].isEvent() && !isBookingWord(word)) {
            ++eventBlocks[at(length)];
            ++lectures;
            shortest = shortest == 0 ? length : std::min(shortest, length);
            longest = std::max(longest, length);
        } else if (!d.codes[code].isEvent() && isBookingWord(word)) {
            ++bookingBlocks[at(length)];
        }
    }
    s.eventBlocks = format("Event blocks (%d: %dh - %dh)", lectures, shortest, longest);
    s.eventBlockList = blockList(eventBlocks);
    s.bookingBlockList = blockList(bookingBlocks);
    return s;
}

int statColumns(const Statistics &s)
{
    // The fixed columns come before StatWeekColumn, followed by one column per week.
    return StatWeekColumn + s.lastWeek;
}

std::string statCell(const ScheduleData &d, const Statistics &s, StatKind kind, int column, int row)
{
    // Any cell outside the grid reads as empty.
    if (row < 0 || row >= StatRows || column < 0 || column >= statColumns(s))
        return {};
    const bool events = kind == StatKind::Events;
    if (row == 0) {
        static const char *const Heads[] = {"Category:", "  #:  ", "PLAN",
                                            "ALLOC",     "SCHED",  "LINKS"};
        if (column < StatWeekColumn)
            return Heads[column];
        return formatWeek(d, column - StatWeekColumn + 1, 3);
    }
    // Column 0 holds the row labels: category names from the "$"-lists, or the booking kinds.
    if (column == 0) {
        if (row <= MaxCategories)
            return dollarItem(events ? d.eventCategories.view() : d.resourceCategories.view(), row);
        if (row == StatTotalRow || row == StatBookingTotalRow)
            return "TOTAL:";
        if (row == StatBookingsRow)
            return "Bookings:";
        // Booking rows read the booking-kind list with an offset of 3 for resources, so event rows
        // take items 1..3 and resource rows items 4..6.
        return dollarItem(d.bookingKinds.view(), row - StatBookingsRow + (events ? 0 : 3));
    }
    const CategoryRow &r = (events ? s.events : s.resources).rows[at(row)];
    if (column >= StatWeekColumn)
        return std::to_string(r.weeks[at(column - StatWeekColumn + 1)]);
    // Booking rows show only their count, in column 1.
    if (row > StatBookingsRow)
        return column == 1 ? std::to_string(r.count) : std::string();
    // The bookings heading row and empty categories leave every other column blank.
    if (row == StatBookingsRow || r.count <= 0)
        return {};
    switch (column) {
    case 1:
        return std::to_string(r.count);
    case 2:
        return std::to_string(r.planned);
    case 3:
        return std::to_string(r.allocated);
    case 4:
        return std::to_string(r.scheduled);
    default:
        // The one fixed column left is LINKS.
        return std::to_string(r.links);
    }
}

std::string drawnStatCell(const std::string &text)
{
    // Both an empty cell and "0" are drawn as " - "; any other text gets a space on each side.
    return text.empty() || text == "0" ? " - " : " " + text + " ";
}

std::string categoryTableText(const ScheduleData &d, const Statistics &s, StatKind kind)
{
    std::string text;
    // Tab-separated cells with a LineBreak after each row, the header row included.
    for (int row = 0; row < StatRows; ++row) {
        for (int column = 0; column < statColumns(s); ++column) {
            if (column > 0)
                text += '\t';
            text += statCell(d, s, kind, column, row);
        }
        text += LineBreak;
    }
    return text;
}

std::string linkTableText(const LinkTable &table)
{
    std::string text;
    for (const LinkRow &row : table.rows)
        text += format("%d\t%d\t%lld", row.n, row.codes, row.scheduled) + LineBreak;
    return text;
}

ResourceGraph resourceGraph(const ScheduleData &d, CodeId r, bool countBookings)
{
    ResourceGraph g;
    // An event or an invalid code gives an empty graph.
    if (!validCode(d, r) || d.codes[r].isEvent())
        return g;
    const int weeks = lastScheduledWeek(d);
    const int cap = d.coding.slotsPerWeek;
    // Week w is stored at position w - 1.
    g.weeks.assign(at(weeks), GraphWeek{});
    const LectureIndex index(d);
    WeekAllocation wa;
    int cursor = d.collectionEntryCount + 1;
    // Runs until eventsOfResource returns a zero code, with cursor passed on each call.
    while (const CodeId e = eventsOfResource(d, r, cursor)) {
        loadWeekAllocation(d, e, wa, index);
        for (int w = 1; w <= weeks; ++w) {
            GraphWeek &gw = g.weeks[at(w - 1)];
            // Capped at slotsPerWeek, so a week never shows more than one week's slots.
            gw.allocated = std::min(cap, gw.allocated + wa.allocated[at(w)]);
            gw.scheduled = std::min(cap, gw.scheduled + wa.scheduled[at(w)]);
        }
    }
    // Resources with NoTimetableBit keep booked and gaps at 0 in every week.
    const bool timetables = !(d.codes[r].flags & NoTimetableBit);
    WeekTimetable t;
    for (int w = 1; timetables && w <= weeks; ++w) {
        GraphWeek &gw = g.weeks[at(w - 1)];
        weekTimetableOf(d, r, w, t, index);
        // Counts the booking cells over the full MaxDays × MaxBells grid of the week.
        for (int bell = 1; bell <= MaxBells; ++bell)
            for (int day = 1; day <= MaxDays; ++day)
                gw.booked += isBookingCell(t.cell(day, bell)) ? 1 : 0;
        gw.gaps = dayMeasures(d, r, w, w, countBookings, index).gaps;
    }
    for (const GraphWeek &gw : g.weeks)
        g.largest = std::max({g.largest, gw.allocated, gw.scheduled, gw.booked, gw.gaps});
    return g;
}

std::string graphHint(const ScheduleData &d, const ResourceGraph &g, int w)
{
    // w is 1-based; a week outside the graph gives an empty hint.
    if (w < 1 || w > static_cast<int>(g.weeks.size()))
        return {};
    const GraphWeek &gw = g.weeks[at(w - 1)];
    return "Week = " + formatWeek(d, w, 3) + ": " + std::to_string(gw.allocated) + " in weeks, " +
           std::to_string(gw.scheduled) + " in timetables, " + std::to_string(gw.booked) +
           " in bookings, " + std::to_string(gw.gaps) + " gaps.";
}

namespace {

namespace fs = std::filesystem;

// Size of a regular file, -1 when there is none.
long long fileSize(const fs::path &p)
{
    std::error_code error;
    // The error_code overloads keep failures from throwing; a missing path or a directory gives
    // -1.
    if (p.empty() || !fs::is_regular_file(p, error))
        return -1;
    const auto size = fs::file_size(p, error);
    return error ? -1 : static_cast<long long>(size);
}

// "dd.mm.yyyy hh:mm:ss" of a day serial and a time of day in ticks of 1/1572864 day.
std::string moment(std::int32_t day, std::int32_t ticks)
{
    constexpr long long TicksPerDay = 1572864;
    // One day is 1572864 ticks, so 786432 ticks give 43200 seconds, i.e. 12:00:00.
    const long long seconds = static_cast<long long>(ticks) * 86400 / TicksPerDay;
    return formatShortDate(day) +
           format(" %02lld:%02lld:%02lld", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
}

// The modification time of a file as a local "dd.mm.yyyy hh:mm:ss".
std::string fileMoment(const fs::path &p)
{
    std::error_code error;
    const auto stamp = fs::last_write_time(p, error);
    if (error)
        return {};
    // The file clock is converted to the system clock, then to local time with the POSIX
    // localtime_r.
    const auto system = std::chrono::file_clock::to_sys(stamp);
    const std::time_t t = std::chrono::system_clock::to_time_t(system);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    // 32 bytes hold the 19 characters of this format and the terminator.
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
    return text;
}

} // namespace

std::vector<std::string> filesPageLines(const ScheduleData &d, const std::string &path,
                                        const std::string &installDir)
{
    std::vector<std::string> lines;
    const fs::path data(path);
    const long long size = fileSize(data);
    lines.push_back(size >= 0 ? format("Size of file \"%s\" %lld bytes", path.c_str(), size)
                              : format("Size of file \"%s\" (not saved)", path.c_str()));
    const std::uint16_t version = d.header.versionRead;
    // The version splits at 1024, e.g. 2053 gives "2.5".
    lines.push_back(version != 0 ? format("Saved with \"%d.%d\"", version / 1024, version % 1024)
                                 : std::string("Version: (not saved)"));
    lines.push_back(d.header.savedDay != 0
                        ? "Last saved at: " + moment(d.header.savedDay, d.header.savedTicks)
                        : std::string("Saved at: (not saved)"));
    // Swaps the extension of the data path, e.g. "term.dat" becomes "term.bak".
    auto beside = [&](const char *extension) {
        fs::path p = data;
        return p.replace_extension(extension);
    };
    const fs::path bak = beside(".bak");
    // With no data path, replace_extension would give a bare ".bak" in the working directory; the
    // check makes it read as not found instead.
    const long long bakSize = data.empty() ? -1 : fileSize(bak);
    lines.push_back(bakSize >= 0
                        ? format("Backup file \"%s\" %lld bytes", bak.string().c_str(), bakSize)
                        : format("Backup file \"%s\" not found.", bak.string().c_str()));
    const fs::path text = beside(".qvx");
    const long long textSize = data.empty() ? -1 : fileSize(text);
    lines.push_back(textSize >= 0
                        ? format("Text file \"%s\" - saved at %s, %lld bytes",
                                 text.string().c_str(), fileMoment(text).c_str(), textSize)
                        : format("Text file \"%s\" not found.", text.filename().string().c_str()));
    lines.push_back(format("Comments - %d lines", static_cast<int>(d.comments.size())));
    lines.push_back(format("Memos - %d lines", static_cast<int>(d.memos.size())));
    const fs::path notes = beside(".txt");
    const long long notesSize = data.empty() ? -1 : fileSize(notes);
    lines.push_back(notesSize >= 0
                        ? format("Annotation file \"%s\" - %lld bytes on disk",
                                 notes.string().c_str(), notesSize)
                        : format("Annotation file \"%s\" not found", notes.string().c_str()));
    lines.push_back("Install location: " + installDir);
    return lines;
}

namespace {

// Rounds a non-negative value half up.
int roundHalfUp(double value)
{
    // Adding 0.5 and truncating rounds half up only for non-negative values, e.g. 74.5 gives 75.
    return static_cast<int>(value + 0.5);
}

} // namespace

int resourcesLeft(const ScheduleData &d)
{
    // Percentage left of each store, rounded. The smallest of the three wins, floored at 0: 20 %,
    // 75 % and 10 % used give 80, 25 and 90, so 25.
    const int collections = roundHalfUp(
        (1.0 - static_cast<double>(d.collectionEntryCount) / MaxCollectionEntries) * 100.0);
    const int lectures =
        roundHalfUp((1.0 - static_cast<double>(d.lectureCount) / MaxLectures) * 100.0);
    const int codes = roundHalfUp((1.0 - static_cast<double>(d.codeCount) / MaxCodes) * 100.0);
    return std::max(0, std::min({collections, lectures, codes}));
}

int complexityRank(const ScheduleData &d)
{
    const double product =
        static_cast<double>(d.collectionEntryCount) * static_cast<double>(d.lectureCount);
    // 0.75 × ln(entries × lectures / (codes + 1) + 1). The + 1 in the divisor avoids dividing by
    // zero, and the + 1 in the log gives rank 0 on empty data. With 1000 entries, 2000 lectures
    // and 199 codes: 2000000 / 200 = 10000, ln 10001 ≈ 9.21, × 0.75 ≈ 6.91, so rank 7.
    return roundHalfUp(0.75 * std::log(product / (d.codeCount + 1) + 1.0));
}

std::string summaryText(const ScheduleData &d, std::string_view prefix)
{
    const StoreCounters &c = d.counters;
    const int events = eventCount(d), resources = resourceCount(d);
    int seats = 0, campus = 0, eventTags = 0, roomTags = 0;
    // Counts tags in the names: '#' and '@' only in resources, '%' in events or in resources of
    // the rooms category.
    for (int k = 1; k <= std::min(d.codeCount, MaxCodes); ++k) {
        const std::string_view name = d.codes[k].name.view();
        const bool event = d.codes[k].isEvent();
        if (!event && name.find('#') != std::string_view::npos)
            ++seats;
        if (!event && name.find('@') != std::string_view::npos)
            ++campus;
        if (name.find('%') != std::string_view::npos) {
            if (event)
                ++eventTags;
            else if (categoryOf(d, static_cast<CodeId>(k)) == d.roomsCategory)
                ++roomTags;
        }
    }
    // The prefix is another command's result and may hold any character: it is put in front of
    // the formatted body, never formatted itself.
    std::string text(prefix);
    text += std::string("Summary:") + LineBreak + LineBreak + "Codes:" + LineBreak;
    text += format("- %d events and %d resources (%d out of %d)", events, resources,
                   events + resources, MaxCodes) +
            LineBreak + LineBreak;
    text += std::string("Events:") + LineBreak;
    text += format("- %d PLANNED", c.plannedTotal) + LineBreak;
    text += format("- %d ALLOCATED", c.allocatedTotal) + LineBreak;
    text += format("- %d SCHEDULED", c.scheduledTotal) + LineBreak + LineBreak;
    text += std::string("Other:") + LineBreak;
    text +=
        format("- %d weeks (out of %d) used", lastScheduledWeek(d), d.coding.weekLimit) + LineBreak;
    text += format("- %d comments in timetables", static_cast<int>(d.comments.size())) + LineBreak;
    // Collection entries minus collections, floored at 0.
    text += format("- %d resources attached to events",
                   std::max(0, d.collectionEntryCount - d.collectionCount)) +
            LineBreak;
    text += format("- %d timetable items", d.lectureCount) + LineBreak;
    text += format("- %d %% of resources left", resourcesLeft(d)) + LineBreak;
    // The tag lines appear only when their counts are above 0.
    if (seats > 0)
        text += format("- %d seat capacity and requirement tags in resources", seats) + LineBreak;
    if (campus > 0)
        text += format("- %d rooms have campus tags", campus) + LineBreak;
    if (eventTags + roomTags > 0)
        text += format("- %d event and %d room match tags", eventTags, roomTags) + LineBreak;
    text += format("- complexity rank %d (of 10)", complexityRank(d)) + LineBreak + LineBreak;
    text += "(Select \"Options|Statistics\" or \"Options|Health check\" for more information).";
    return text;
}

} // namespace quivra
