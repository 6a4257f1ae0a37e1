/*
 * Builds the text of three campus-system CSV exports from each event's week allocations, and reads
 * campuses out of room names to total them and to find days when one resource uses rooms on two
 * campuses. campusExport picks an event's room, lecturer, invigilator and students by category
 * role. It then writes one numbered line per lesson occurrence, or per student for the exam kinds,
 * each ended by CR LF. campusSummary and campusCollisions both take the campus from the text after
 * "@" in a room's name. Every written field passes through field, which counts the fields it had
 * to change.
 */
#include "reports/campus.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/conflicts.h"
#include "engine/lecturestore.h"
#include "engine/manualrooms.h"
#include "reports/outputkit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace quivra {

namespace {

// A field as written: every ";" and line break becomes "_".
std::string field(std::string_view text, int &cleaned)
{
    // Counts changed fields, not characters: "a;b\nc" becomes "a_b_c" and raises `cleaned` by one.
    std::string out(text);
    bool changed = false;
    for (char &c : out) {
        if (c == ';' || c == '\r' || c == '\n') {
            c = '_';
            changed = true;
        }
    }
    cleaned += changed ? 1 : 0;
    return out;
}

std::string bellLabel(const ScheduleData &d, int bell)
{
    // A bell without a name is written as its number.
    const auto &name = d.bellNames[static_cast<std::size_t>(bell)];
    return name.empty() ? std::to_string(bell) : name.str();
}

std::string code(const ScheduleData &d, CodeId c)
{
    return d.codes[c].code.str();
}

CodeId firstOf(const ScheduleData &d, const MemberList &m, int category)
{
    // Index 0 of a member list holds the count. Only the first member of the category is returned,
    // 0 when there is none.
    for (int i = 1; i <= m[0]; ++i)
        if (categoryOf(d, m[i]) == category)
            return m[i];
    return 0;
}

} // namespace

std::string campusExportName(CampusExportKind kind)
{
    switch (kind) {
    case CampusExportKind::NewCourse:
        return "Campus Solutions (Schedule New Course).csv";
    case CampusExportKind::Exams:
        return "Campus Solutions (Schedule Exams).csv";
    case CampusExportKind::Exams2:
        return "Campus Solutions (Schedule Exams 2).csv";
    }
    // Reached only for a value outside the three kinds, giving an empty name.
    return {};
}

CampusExport campusExport(const ScheduleData &d, CampusExportKind kind, const CampusRoles &roles,
                          const std::bitset<WeekTableSize> &weeks, std::string_view dateFormat)
{
    CampusExport out;
    // Both exam kinds keep only events of the exam category, and only when that role names a
    // category from 1 to MaxCategories; otherwise every event is considered.
    const bool exams = kind != CampusExportKind::NewCourse;
    const bool dated = weeksDated(d);
    // Lecture week ranges are clipped to the schedule's end week, taken as at least 1.
    const int lastWeek = std::max<int>(d.scheduleExtent.endWeek, 1);
    WeekAllocation wa;
    for (int i = 1; i <= d.eventList[0]; ++i) {
        const CodeId e = d.eventList[i];
        if (exams && roles.exams >= 1 && roles.exams <= MaxCategories &&
            categoryOf(d, e) != roles.exams)
            continue;
        const MemberList m = collectionOf(d, e);
        const CodeId room = firstOf(d, m, roles.rooms);
        const CodeId lecturer = firstOf(d, m, roles.lecturers);
        const CodeId invigilator = firstOf(d, m, roles.invigilators);
        std::vector<CodeId> students;
        for (int k = 1; k <= m[0]; ++k)
            if (categoryOf(d, m[k]) == roles.students)
                students.push_back(m[k]);
        // NewCourse needs a room and a lecturer, Exams needs students, and Exams2 needs a room, an
        // invigilator and students; events lacking these write nothing.
        if ((kind == CampusExportKind::NewCourse && (room == 0 || lecturer == 0)) ||
            (kind == CampusExportKind::Exams && students.empty()) ||
            (kind == CampusExportKind::Exams2 &&
             (room == 0 || invigilator == 0 || students.empty())))
            continue;

        loadWeekAllocation(d, e, wa);
        for (const LectureView &v : wa.timetable) {
            if (isBookingWord(v.word))
                continue;
            for (int w = v.startWeek; w <= std::min<int>(v.endWeek, lastWeek); ++w) {
                if (!weeks.test(static_cast<std::size_t>(w)))
                    continue;
                // A dated week that stands for several real weeks meets in each of them.
                const int repeats = dated ? std::max(1, weekLength(d, w)) : 1;
                for (int day = v.startDay; day <= v.endDay; ++day) {
                    for (int r = 0; r < repeats; ++r) {
                        // With dated weeks, a week of length 3 starting on serial D gives day 2
                        // the dates D+1, D+8 and D+15. With undated weeks the date field holds the
                        // week number.
                        const std::string date =
                            dated ? formatDateTime(dateFormat, weekDate(d, w) + 7 * r + day - 1)
                                  : std::to_string(w);
                        // The line number is put before this "=", and out.lines counts across the
                        // whole export, so lines read "1=EVENT;date;first bell;last bell;...".
                        std::string head = "=" + field(code(d, e), out.fieldsCleaned) + ";" +
                                           field(date, out.fieldsCleaned) + ";" +
                                           field(bellLabel(d, v.startBell), out.fieldsCleaned) +
                                           ";" + field(bellLabel(d, v.endBell), out.fieldsCleaned) +
                                           ";";
                        const std::string tail =
                            std::to_string(day) + ";" + std::to_string(w) + "\r\n";
                        if (kind == CampusExportKind::NewCourse) {
                            // One line per occurrence, with room and lecturer between the bells
                            // and the day and week.
                            out.text += std::to_string(++out.lines) + head +
                                        field(code(d, room), out.fieldsCleaned) + ";" +
                                        field(code(d, lecturer), out.fieldsCleaned) + ";" + tail;
                            continue;
                        }
                        // Exams2 puts room and invigilator before the student, while Exams writes
                        // only the student.
                        if (kind == CampusExportKind::Exams2)
                            head += field(code(d, room), out.fieldsCleaned) + ";" +
                                    field(code(d, invigilator), out.fieldsCleaned) + ";";
                        for (CodeId s : students)
                            out.text += std::to_string(++out.lines) + head +
                                        field(code(d, s), out.fieldsCleaned) + ";" + tail;
                    }
                }
            }
        }
    }
    return out;
}

std::string campusOf(std::string_view name)
{
    // "R101@North-2" gives "North". Reading stops at the first byte that is not an ASCII letter,
    // digit or underscore, and a name without "@" gives "".
    const std::size_t at = name.find('@');
    if (at == std::string_view::npos)
        return {};
    std::string campus;
    for (std::size_t i = at + 1; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80 || !(std::isalnum(c) || c == '_'))
            break;
        campus.push_back(static_cast<char>(c));
    }
    return campus;
}

CampusSummary campusSummary(const ScheduleData &d, int roomsCategory)
{
    CampusSummary summary;
    for (int i = 1; i <= d.resourceList[0]; ++i) {
        const CodeId r = d.resourceList[i];
        if (categoryOf(d, r) != roomsCategory)
            continue;
        ++summary.rooms;
        const std::string campus = campusOf(d.codes[r].name.view());
        // Rooms without a campus still count in rooms but not in roomsWithCampus.
        if (campus.empty())
            continue;
        ++summary.roomsWithCampus;
        // Campuses keep the order in which they are first met, and their figures are sums over
        // their rooms.
        auto it = std::find_if(summary.campuses.begin(), summary.campuses.end(),
                               [&](const CampusFigures &f) { return f.name == campus; });
        if (it == summary.campuses.end()) {
            summary.campuses.push_back({campus, 0, 0, 0});
            it = summary.campuses.end() - 1;
        }
        it->scheduled += d.codes[r].scheduled;
        it->allocated += d.codes[r].allocated;
        it->links += d.codes[r].links;
    }
    return summary;
}

CampusCheck campusCollisions(const ScheduleData &d, const std::vector<CodeId> &resources,
                             int roomsCategory, int firstWeek, int lastWeek)
{
    CampusCheck check;
    WeekTimetable t;
    struct Found
    {
        std::string campus;
        CodeId room, event;
    };
    for (CodeId r : resources) {
        // Invalid codes, events, rooms and resources flagged without a timetable are not checked.
        if (!validCode(d, r) || d.codes[r].isEvent() || categoryOf(d, r) == roomsCategory ||
            (d.codes[r].flags & NoTimetableBit))
            continue;
        // Weeks are clipped to 1 through the number of used weeks.
        for (int w = std::max(firstWeek, 1); w <= std::min(lastWeek, usedWeeks(d)); ++w) {
            weekTimetableOf(d, r, w, t);
            for (int day = 1; day <= usedDays(d); ++day) {
                std::vector<Found> found;
                // Keeps only the first room seen per campus on the day, so two entries in `found`
                // always mean two different campuses.
                const auto take = [&](CodeId room, CodeId e) {
                    if (room == 0)
                        return;
                    const std::string campus = campusOf(d.codes[room].name.view());
                    if (campus.empty() ||
                        std::any_of(found.begin(), found.end(),
                                    [&](const Found &f) { return f.campus == campus; }))
                        return;
                    found.push_back({campus, room, e});
                };
                for (int bell = 1; bell <= usedBells(d); ++bell) {
                    const CellWord cell = t.cell(day, bell);
                    if (cell == 0 || isBookingCell(cell))
                        continue;
                    const CodeId e = cellCode(d, cell);
                    if (!validCode(d, e) || !d.codes[e].isEvent())
                        continue;
                    const MemberList m = collectionOf(d, e);
                    // An event holding two or more rooms is skipped, so its own rooms are not
                    // counted against each other.
                    if (countInCategory(d, roomsCategory, m) >= 2)
                        continue;
                    take(firstOf(d, m, roomsCategory), e);
                    // A room chosen by hand for this slot counts as well as the event's own room.
                    if (const int k = findTriple(d, w, day, bell, 0, 0, e); k > 0)
                        take(manualTriple(d, k).room, e);
                }
                if (found.size() < 2)
                    continue;
                // At the limit, the check is marked truncated and returns at once, leaving the
                // remaining days and resources unchecked.
                if (static_cast<int>(check.collisions.size()) >= MaxCampusCollisions) {
                    check.truncated = true;
                    return check;
                }
                // Only the first two campuses of the day are reported.
                check.collisions.push_back(
                    {w, day, r, found[0].event, found[0].room, found[1].event, found[1].room});
            }
        }
    }
    return check;
}

std::string campusCollisionLine(const ScheduleData &d, int number, const CampusCollision &c,
                                std::string_view dateFormat)
{
    char head[16];
    // The number is right-aligned in four places, and the buffer holds any int.
    std::snprintf(head, sizeof head, "%4d: ", number);
    std::string line = head;
    // A calendar date is shown only for a dated week that stands for one real week; otherwise the
    // week and day labels are used.
    if (weeksDated(d) && weekLength(d, c.week) == 1)
        line += formatDateTime(dateFormat, weekDate(d, c.week) + c.day - 1) + " ";
    else
        line += formatWeek(d, c.week, 2) + " (" + formatDayBell(d, c.day, 0, 1) + ") ";
    line += code(d, c.resource) + ": " + code(d, c.eventA) + " (" + code(d, c.roomA) + ") <> " +
            code(d, c.eventB) + " (" + code(d, c.roomB) + ")";
    return line;
}

} // namespace quivra
