/*
 * Builds the clipboard text for timetable copies: copyTimetables picks a writer by the request's
 * item number and fills one ClipWriter cell by cell and line by line. Table holds one code's week
 * timetable, built once by weekTimetableOf, and turns each cell into text according to the
 * request's content mode. writeTable lays a timetable out either as a grid with bells as rows and
 * days as columns, or as one line per code under a shared header. A header flag passed by
 * reference through every call makes sure that header is written only once. The stacked, count and
 * calendar writers reuse the same Table and name helpers.
 */
#include "reports/timetabletext.h"

#include "engine/calendar.h"
#include "engine/conflicts.h"
#include "engine/lectures.h"
#include "engine/manualrooms.h"
#include "engine/notes.h"
#include "engine/textutil.h"
#include "reports/outputkit.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace quivra {
namespace {

// string_view::substr clamps n to the text's size, so shorter text comes back whole and position 0
// never throws.
std::string cut(std::string_view text, std::size_t n)
{
    return std::string(text.substr(0, n));
}

// By default a day name is cut to its first three characters, for use as a column heading.
std::string dayName(const ScheduleData &d, int day, std::size_t n = 3)
{
    return cut(listItem(d.dayNames, day), n);
}

// Bell names are cut to 15 characters and used as row headings; the bell index is not
// range-checked here.
std::string shortBellName(const ScheduleData &d, int bell)
{
    return cut(d.bellNames[static_cast<std::size_t>(bell)].view(), 15);
}

// The event whose period fills a cell; 0 for a booking or a free cell.
CodeId cellEvent(const ScheduleData &d, CellWord cell)
{
    // Only a non-zero, non-booking cell whose code is a valid event counts; any other cell gives
    // 0, so callers can test the result as a boolean.
    if (cellLectureWord(cell) == 0 || isBookingCell(cell))
        return 0;
    const CodeId c = cellCode(d, cell);
    return validCode(d, c) && d.codes[c].isEvent() ? c : 0;
}

// A week timetable of one code with what its cells show.
struct Table
{
    // d and r are references, so a Table must not outlive the data and the request it was built
    // from.
    const ScheduleData &d;
    const TimetableCopy &r;
    CodeId code = 0;
    int week = 1;
    std::unique_ptr<WeekTimetable> t = std::make_unique<WeekTimetable>();

    Table(const ScheduleData &data, const TimetableCopy &request, CodeId c, int w)
        : d(data), r(request), code(c), week(w)
    {
        // The timetable is filled once here and every later query reads this snapshot; the
        // request's manualRooms flag is passed through to the fill.
        weekTimetableOf(d, c, w, *t, r.manualRooms);
    }

    // A slot is occupied when its cell holds anything or a valid manual room is recorded there;
    // note that manualRoom is indexed [bell][day], the reverse of cell(day, bell).
    bool occupied(int day, int bell) const
    {
        return t->cell(day, bell) != 0 || validCode(d, t->manualRoom[bell][day]);
    }

    std::string label(int day, int bell) const
    {
        const CellWord cell = t->cell(day, bell);
        const std::uint16_t word = cellLectureWord(cell);
        // An empty cell shows only a manual room, in parentheses, or nothing.
        if (word == 0) {
            const CodeId manual = t->manualRoom[bell][day];
            return validCode(d, manual) ? "(" + formatCode(d, manual, r.showMode) + ")" : "";
        }
        if (isBookingCell(cell)) {
            // The booking kind is clamped to 1..3, then event bookings take list items 1..3 and
            // others 4..6; e.g. kind 2 without the event bit reads item 5 and falls back to item 2
            // when item 5 is empty.
            const int kind = std::clamp(cellKind(cell), 1, 3);
            const int item = (word & LectureEventBit) ? kind : kind + 3;
            std::string name = listItem(d.bookingKinds.view(), item);
            return name.empty() ? listItem(d.bookingKinds.view(), kind) : name;
        }
        return formatCode(d, cellCode(d, cell), r.showMode);
    }

    std::string firstOf(CodeId e, int category) const
    {
        // The first member of the category in the event's collection, formatted; empty when there
        // is none.
        const CodeId m = memberOfCategory(d, category, 1, collectionOf(d, e));
        return m ? formatCode(d, m, r.showMode) : std::string();
    }

    std::string content(int day, int bell) const
    {
        // e is 0 for bookings, free cells and non-events, which blanks the resource-based modes.
        const CodeId e = cellEvent(d, t->cell(day, bell));
        switch (r.content) {
        case CellContent::Event:
        // Counts cells show the same text as Event cells.
        case CellContent::Counts:
            return label(day, bell);
        case CellContent::Resource:
            return e ? firstOf(e, r.contentCategory) : std::string();
        case CellContent::EventPlusResource: {
            std::string s = label(day, bell);
            if (!e)
                return s;
            const std::string res = firstOf(e, r.contentCategory);
            if (!res.empty())
                return s + "/" + res;
            // With no member in the content category, the rooms category falls back to a manually
            // placed room found by findTriple for this week, day and bell; only k > 0 counts as
            // found.
            if (r.contentCategory == d.roomsCategory) {
                const int k = findTriple(d, week, day, bell, 0, 0, e);
                const CodeId room = k > 0 ? manualTriple(d, k).room : 0;
                if (validCode(d, room))
                    s += "/(" + formatCode(d, room, r.showMode) + ")";
            }
            return s;
        }
        case CellContent::TwoResources:
            // Both resources are joined with a slash even when one is empty, giving e.g. "R1/".
            return e ? firstOf(e, r.contentCategory) + "/" + firstOf(e, r.contentCategory2)
                     : std::string();
        case CellContent::Comments: {
            // On dated weeks the date is the week's first date plus day - 1, so day 3 gives week
            // date + 2; otherwise 0. The comment is looked up by this table's own code text.
            const std::int32_t date = weeksDated(d) ? weekDate(d, week) + day - 1 : 0;
            const CommentMatch m = findComment(d, week, d.codes[code].code.view(), day, bell, date);
            return m.index >= 0 ? m.text : std::string();
        }
        }
        // Reached only for a content value outside the listed cases.
        return {};
    }
};

using CellText = std::function<std::string(int day, int bell)>;

// One timetable in the table form or the line form; the line form's header comes before the
// first timetable.
void writeTable(ClipWriter &w, const ScheduleData &d, bool lineForm, bool &headerDone,
                const std::string &corner, const CellText &text)
{
    const int days = usedDays(d), bells = usedBells(d);
    if (lineForm) {
        // The line-form header is one empty cell, then per day an empty cell and every bell name,
        // matching the data lines where each day starts with its name; later timetables sharing
        // the flag skip it.
        if (!headerDone) {
            w.empty();
            for (int day = 1; day <= days; ++day) {
                w.empty();
                for (int b = 1; b <= bells; ++b)
                    w.cell(d.bellNames[static_cast<std::size_t>(b)].view());
            }
            w.endLine();
            headerDone = true;
        }
        w.cell(corner);
        for (int day = 1; day <= days; ++day) {
            w.cell(dayName(d, day));
            for (int b = 1; b <= bells; ++b)
                w.cell(text(day, b));
        }
        w.endLine();
        return;
    }
    // The grid form has a first row of the corner and the day names, then one row per bell.
    w.cell(corner);
    for (int day = 1; day <= days; ++day)
        w.cell(dayName(d, day));
    w.endLine();
    for (int b = 1; b <= bells; ++b) {
        w.cell(shortBellName(d, b));
        for (int day = 1; day <= days; ++day)
            w.cell(text(day, b));
        w.endLine();
    }
}

void writeTimetable(ClipWriter &w, const ScheduleData &d, const TimetableCopy &r, bool &header,
                    CodeId c, int week)
{
    // The corner cell is the code's text, and each timetable starts a new block.
    const Table t(d, r, c, week);
    w.beginBlock();
    writeTable(w, d, r.lineForm, header, std::string(d.codes[c].code.view()),
               [&](int day, int bell) { return t.content(day, bell); });
}

} // namespace

bool weekHasLectures(const ScheduleData &d, int week)
{
    // True as soon as any non-booking lecture with a start day has this week within its start..end
    // weeks.
    for (int i = 1; i <= d.lectureCount; ++i) {
        const LectureView v = unpackLecture(d, i);
        if (v.word != 0 && !isBookingWord(v.word) && v.startDay > 0 && v.startWeek <= week &&
            week <= v.endWeek)
            return true;
    }
    return false;
}

namespace {

// Items 5 and 6: the entries of every slot stacked in lines under their bell.
void writeStacked(ClipWriter &w, const ScheduleData &d, int week,
                  const std::function<std::vector<std::string>(int day, int bell)> &entries)
{
    const int days = usedDays(d), bells = usedBells(d);
    // The header row is the week label in format 2 followed by the day names.
    w.cell(formatWeek(d, week, 2));
    for (int day = 1; day <= days; ++day)
        w.cell(dayName(d, day));
    w.endLine();
    for (int b = 1; b <= bells; ++b) {
        std::vector<std::vector<std::string>> slots;
        // Each bell gets as many lines as the longest entry list among its days, at least one;
        // shorter days are padded with "-". E.g. Mon with 2 entries and Tue with none gives two
        // lines, Tue showing "-" on both.
        std::size_t lines = 1;
        for (int day = 1; day <= days; ++day) {
            slots.push_back(entries(day, b));
            lines = std::max(lines, slots.back().size());
        }
        w.beginBlock();
        for (std::size_t j = 0; j < lines; ++j) {
            w.cell(j == 0 ? shortBellName(d, b) : std::string());
            for (const auto &slot : slots)
                w.cell(j < slot.size() ? slot[j] : std::string("-"));
            w.endLine();
        }
    }
    w.endLine();
}

void eventsBySlot(ClipWriter &w, const ScheduleData &d, const TimetableCopy &r)
{
    std::vector<CodeId> chosen = r.codes;
    // Sorted so that membership can be tested with binary_search while scanning the lectures.
    std::sort(chosen.begin(), chosen.end());
    std::vector<LectureView> lectures;
    for (int i = 1; i <= d.lectureCount; ++i) {
        const LectureView v = unpackLecture(d, i);
        const CodeId c = lectureCode(d, v.word);
        if (v.word != 0 && !isBookingWord(v.word) && v.startDay > 0 && v.startWeek <= r.week &&
            r.week <= v.endWeek && std::binary_search(chosen.begin(), chosen.end(), c))
            lectures.push_back(v);
    }
    writeStacked(w, d, r.week, [&](int day, int bell) {
        std::vector<std::string> out;
        std::vector<CodeId> seen;
        for (const LectureView &v : lectures) {
            const CodeId c = lectureCode(d, v.word);
            // A lecture covers a slot when both the day and the bell lie within its ranges; a code
            // is listed once per slot even when several of its lectures cover it.
            if (v.startDay <= day && day <= v.endDay && v.startBell <= bell && bell <= v.endBell &&
                std::find(seen.begin(), seen.end(), c) == seen.end()) {
                seen.push_back(c);
                out.push_back(formatCode(d, c, r.showMode));
            }
        }
        return out;
    });
}

void freeSlots(ClipWriter &w, const ScheduleData &d, const TimetableCopy &r)
{
    std::vector<std::unique_ptr<Table>> tables;
    TimetableCopy withRooms = r;
    // Each resource's table is built once with manual rooms filled, and then reused for every
    // slot.
    withRooms.manualRooms = true;
    for (const CodeId c : timetabledResources(d, r.category))
        tables.push_back(std::make_unique<Table>(d, withRooms, c, r.week));
    const bool rooms = r.category == d.roomsCategory;
    writeStacked(w, d, r.week, [&](int day, int bell) {
        std::vector<std::string> out;
        for (const auto &t : tables)
            if (t->t->cell(day, bell) == 0 &&
                (!rooms || !validCode(d, t->t->manualRoom[bell][day])))
                out.push_back(formatCode(d, t->code, r.showMode));
        return out;
    });
}

void compact(ClipWriter &w, const ScheduleData &d, const TimetableCopy &r)
{
    const int days = usedDays(d), bells = usedBells(d);
    std::vector<CodeId> codes;
    const auto &list = r.events ? d.eventList : d.resourceList;
    // list[0] holds the count. Category 8 takes every category; resources flagged NoTimetableBit
    // are dropped, while events are kept regardless of the flag.
    for (int i = 1; i <= list[0]; ++i) {
        const CodeId c = list[static_cast<std::size_t>(i)];
        if ((r.category == 8 || categoryOf(d, c) == r.category) &&
            (r.events || !(d.codes[c].flags & NoTimetableBit)))
            codes.push_back(c);
    }
    // Column totals are indexed (day - 1) * bells + b - 1, e.g. 5 bells, day 2, bell 3 gives 7,
    // and they sum over every week written.
    std::vector<long long> columns(static_cast<std::size_t>(days * bells), 0);
    long long grand = 0;
    TimetableCopy withRooms = r;
    withRooms.manualRooms = !r.events;
    for (const int week : r.weeks) {
        // Weeks without lectures add no block and nothing to the totals.
        if (!weekHasLectures(d, week))
            continue;
        w.beginBlock();
        w.cell(formatWeek(d, week, 2));
        // Each slot column is headed by one letter of its day's name, the b-th letter under bell
        // b; e.g. "Mon" with 5 bells gives M, o, n, space, space.
        for (int day = 1; day <= days; ++day) {
            const std::string name = dayName(d, day);
            for (int b = 1; b <= bells; ++b)
                w.cell(static_cast<std::size_t>(b) <= name.size()
                           ? std::string(1, name[static_cast<std::size_t>(b - 1)])
                           : std::string(" "));
        }
        w.empty();
        w.endLine();
        w.empty();
        for (int day = 1; day <= days; ++day)
            for (int b = 1; b <= bells; ++b)
                w.number(b);
        w.empty();
        w.endLine();
        for (const CodeId c : codes) {
            const Table t(d, withRooms, c, week);
            w.cell(d.codes[c].code.view());
            long long total = 0;
            for (int day = 1; day <= days; ++day)
                for (int b = 1; b <= bells; ++b) {
                    // Events count only cells they fill themselves; resources count occupied
                    // slots, including manual rooms, because withRooms enables them for resources.
                    const bool on =
                        r.events ? cellEvent(d, t.t->cell(day, b)) != 0 : t.occupied(day, b);
                    w.cell(on ? "1" : "");
                    if (on) {
                        ++total;
                        ++columns[static_cast<std::size_t>((day - 1) * bells + b - 1)];
                    }
                }
            w.empty();
            w.number(total);
            w.endLine();
            grand += total;
        }
        w.endLine();
    }
    // The closing row holds the per-slot totals over all weeks and the grand total.
    w.empty();
    for (const long long n : columns)
        w.number(n);
    w.empty();
    w.number(grand);
    w.endLine();
}

void slotLoad(ClipWriter &w, const ScheduleData &d, const TimetableCopy &r)
{
    const int days = usedDays(d), bells = usedBells(d);
    bool header = false;
    TimetableCopy withRooms = r;
    withRooms.manualRooms = true;
    for (int week = 1; week <= clipLastWeek(d); ++week) {
        // Sized (days + 1) * (bells + 1) so that 1-based day and bell index it directly; row and
        // column 0 stay unused. With 5 bells, day 2 bell 3 is index 15.
        std::vector<long long> counts(static_cast<std::size_t>((days + 1) * (bells + 1)), 0);
        const auto at = [&](int day, int bell) -> long long & {
            return counts[static_cast<std::size_t>(day * (bells + 1) + bell)];
        };
        if (r.capacities) {
            // Capacity mode adds each event's seats to every cell that event itself fills.
            for (int i = 1; i <= d.eventList[0]; ++i) {
                const CodeId e = d.eventList[static_cast<std::size_t>(i)];
                const Table t(d, r, e, week);
                const int s = seats(d, e);
                for (int day = 1; day <= days; ++day)
                    for (int b = 1; b <= bells; ++b)
                        if (cellEvent(d, t.t->cell(day, b)) == e)
                            at(day, b) += s;
            }
        } else {
            for (const CodeId c : r.codes) {
                // Otherwise each chosen resource occupying a slot adds one; events and invalid
                // codes are skipped.
                if (!validCode(d, c) || d.codes[c].isEvent())
                    continue;
                const Table t(d, withRooms, c, week);
                for (int day = 1; day <= days; ++day)
                    for (int b = 1; b <= bells; ++b)
                        if (t.occupied(day, b))
                            ++at(day, b);
            }
        }
        w.beginBlock();
        // One header flag covers all weeks, so the line form prints its header once; the corner is
        // the week label in format 3.
        writeTable(w, d, r.lineForm, header, formatWeek(d, week, 3),
                   [&](int day, int bell) { return std::to_string(at(day, bell)); });
    }
}

bool calendar(ClipWriter &w, const ScheduleData &d, const TimetableCopy &r)
{
    // Undated weeks produce nothing and return false; copyTimetables then leaves the truncation
    // flag unset.
    if (!weeksDated(d))
        return false;
    int y = 0, m = 0, day = 0;
    serialToDate(weekDate(d, r.firstWeek), y, m, day);
    // The range runs from the 1st of the month of the first week's date to the end of the month
    // holding the last date of lastWeek, the day before week lastWeek + 1 starts.
    const std::int32_t first = dateSerial(y, m, 1);
    serialToDate(weekDate(d, r.lastWeek + 1) - 1, y, m, day);
    const std::int32_t monthEnd =
        m == 12 ? dateSerial(y + 1, 1, 1) - 1 : dateSerial(y, m + 1, 1) - 1;
    // The range is capped at 255 days; a cut range makes the function return false.
    const std::int32_t last = std::min<std::int32_t>(monthEnd, first + 254);
    const bool truncated = monthEnd > last;
    const int weeks = usedWeeks(d);
    const std::int32_t calendarEnd = weekDate(d, weeks + 1);
    const std::size_t chars = static_cast<std::size_t>(std::clamp(r.characters, 1, 15));
    // The week and weekday of each date; week 0 outside the calendar's weeks.
    std::vector<std::pair<int, int>> slots;
    for (std::int32_t s = first; s <= last; ++s) {
        // The date's week is the last week whose start date is not after it.
        int week = 0;
        for (int k = 1; k <= weeks; ++k)
            if (weekDate(d, k) <= s)
                week = k;
        int weekday = 0;
        if (week > 0 && s < calendarEnd) {
            // The weekday is the days since the week's start, mod 7, plus 1; e.g. week start 100
            // and date 108 give 2. Days beyond the used days, dates from calendarEnd on and dates
            // before week 1 get weekday 0 and print as empty.
            weekday = static_cast<int>((s - weekDate(d, week)) % 7) + 1;
            if (weekday > usedDays(d))
                weekday = 0;
        }
        slots.emplace_back(weekday > 0 ? week : 0, weekday);
    }
    for (const CodeId c : timetabledResources(d, r.category)) {
        w.beginBlock();
        w.empty();
        for (std::int32_t s = first; s <= last; ++s) {
            serialToDate(s, y, m, day);
            const std::string month = formatDateTime("mmmm", s);
            // Each date shows the letter of its month name at the day-of-month position, so the
            // name is spelled across the month's first days.
            w.cell(static_cast<std::size_t>(day) <= month.size()
                       ? std::string(1, month[static_cast<std::size_t>(day - 1)])
                       : std::string());
        }
        w.endLine();
        w.cell(d.codes[c].code.view());
        for (std::int32_t s = first; s <= last; ++s) {
            serialToDate(s, y, m, day);
            w.number(day);
        }
        w.endLine();
        w.empty();
        for (std::int32_t s = first; s <= last; ++s)
            w.cell(cut(listItem(d.dayNames, isoWeekday(s)), 1));
        w.endLine();
        // Tables are built lazily, one per week, and kept for all bells of this resource.
        std::vector<std::unique_ptr<Table>> tables(static_cast<std::size_t>(weeks + 1));
        for (int b = 1; b <= usedBells(d); ++b) {
            w.cell(shortBellName(d, b));
            for (const auto &[week, weekday] : slots) {
                if (week == 0) {
                    w.empty();
                    continue;
                }
                auto &t = tables[static_cast<std::size_t>(week)];
                if (!t)
                    t = std::make_unique<Table>(d, r, c, week);
                // The label is cut to the requested character count, clamped to 1..15.
                w.cell(cut(t->label(weekday, b), chars));
            }
            w.endLine();
        }
    }
    return !truncated;
}

} // namespace

std::vector<CodeId> timetabledResources(const ScheduleData &d, int category)
{
    // Resources are kept in resource-list order, filtered by category, validity and the
    // NoTimetableBit flag.
    std::vector<CodeId> out;
    for (int i = 1; i <= d.resourceList[0]; ++i) {
        const CodeId c = d.resourceList[static_cast<std::size_t>(i)];
        if (validCode(d, c) && categoryOf(d, c) == category && !(d.codes[c].flags & NoTimetableBit))
            out.push_back(c);
    }
    return out;
}

ClipWriter copyTimetables(const ScheduleData &d, const TimetableCopy &r, bool *truncated)
{
    ClipWriter w;
    bool header = false;
    // The truncation flag is optional and is reset before any writer runs.
    if (truncated)
        *truncated = false;
    switch (r.item) {
    case 1:
        if (validCode(d, r.code))
            writeTimetable(w, d, r, header, r.code, r.week);
        break;
    case 2:
        if (validCode(d, r.code) && d.codes[r.code].isEvent()) {
            // Item 2 writes one timetable for each member of the event's collection, leaving out
            // members flagged no-timetable.
            MemberList m = collectionOf(d, r.code);
            dropNoTimetable(d, m);
            for (int i = 1; i <= m[0]; ++i)
                writeTimetable(w, d, r, header, m[static_cast<std::size_t>(i)], r.week);
        }
        break;
    case 3:
    case 7: {
        TimetableCopy c = r;
        // Item 7 is item 3 with the cells showing comments instead of the requested content.
        if (r.item == 7)
            c.content = CellContent::Comments;
        for (const CodeId res : timetabledResources(d, r.category))
            writeTimetable(w, d, c, header, res, r.week);
        break;
    }
    case 4:
        if (validCode(d, r.code))
            for (int week = 1; week <= usedWeeks(d); ++week)
                writeTimetable(w, d, r, header, r.code, week);
        break;
    case 5:
        eventsBySlot(w, d, r);
        break;
    case 6:
        freeSlots(w, d, r);
        break;
    case 8:
        compact(w, d, r);
        break;
    case 9:
        slotLoad(w, d, r);
        break;
    case 10:
        // The flag is raised only when dated weeks were cut at 255 days, not when calendar fails
        // for undated weeks.
        if (!calendar(w, d, r) && truncated && weeksDated(d))
            *truncated = true;
        break;
    // Any other item number returns an empty writer.
    default:
        break;
    }
    return w;
}

} // namespace quivra
