/*
 * Keeps the cover layer of a schedule: absences of resources on dates, the lessons those absences
 * touch, ranked replacement candidates and the outcome recorded for each lesson. Each query first
 * maps a date to a week and day through calendarDayOf. It then builds a DayPlan that lazily caches
 * the day's cells, event partners, group absences and rules, and lessonsOf and candidatesOf read
 * through that plan. Lessons are identified by date, event, absent resource and bells rather than
 * by index, so records in d.cover.assignments are matched with sameLesson and found again after
 * every edit. foldedCover, restoreFoldedCover and renumberCover carry the records through code
 * deletion and renumbering.
 */
#include "engine/cover.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/conflicts.h"
#include "engine/lecturestore.h"
#include "engine/rules.h"
#include "engine/seats.h"
#include "engine/textutil.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace quivra {

namespace {

// Index 0 is empty so that the CoverOutcome value is the index; coverOutcomeName and
// coverOutcomeFromName use only entries 1..4.
constexpr std::string_view OutcomeNames[] = {"", "covered", "merged", "study", "cancelled"};

// The groups are the first resource category (the default categories name it so, and a room's
// seats are measured against it). A lesson whose groups are all away needs no cover, and whoever
// else it holds is free meanwhile.
constexpr int GroupsCategory = 1;

// Bell b maps to bit b-1, clamped to bells 1..MaxBells; bellsMask(2, 4) sets bits 1-3, giving 14,
// and first > last gives 0.
std::uint32_t bellsMask(int first, int last)
{
    std::uint32_t m = 0;
    for (int b = std::max(first, 1); b <= std::min(last, MaxBells); ++b)
        m |= 1U << (b - 1);
    return m;
}

// A whole-day absence takes every bell the calendar's day has, not MaxBells.
std::uint32_t absenceMask(const ScheduleData &d, const Absence &a)
{
    return a.wholeDay() ? bellsMask(1, calendarBells(d)) : bellsMask(a.firstBell, a.lastBell);
}

// The bells of the date the resource is absent.
std::uint32_t absentBells(const ScheduleData &d, CodeId c, std::int32_t date)
{
    // Several absences of the same resource on the same date are ORed, so overlapping or split
    // absences read as one set of bells.
    std::uint32_t m = 0;
    for (const Absence &a : d.cover.absences) {
        if (a.code == c && a.date == date)
            m |= absenceMask(d, a);
    }
    return m;
}

// Identity of a lesson only: outcome and by are ignored, so an existing record matches the lesson
// whatever was decided for it.
bool sameLesson(const CoverAssignment &c, const AffectedLesson &l)
{
    return c.date == l.date && c.event == l.event && c.absent == l.absent &&
           c.firstBell == l.firstBell && c.lastBell == l.lastBell;
}

// What the planning of one date reads again and again: the week's timetables through one index
// of the store, the events of every resource, and the rules in force.
class DayPlan
{
public:
    // The constructor builds the lecture index, the per-resource event lists and the rules once;
    // the maps below fill on first use and are never cleared, so a plan reflects d as read and
    // should not outlive an edit to the timetable.
    DayPlan(const ScheduleData &d, std::int32_t date, CalendarDay day)
        : m_d(d), m_date(date), m_day(day), m_index(d), m_events(eventsByResource(d)),
          m_rules(effectiveRules(d))
    {}

    const ScheduleData &data() const { return m_d; }
    std::int32_t date() const { return m_date; }
    const CalendarDay &day() const { return m_day; }

    // The resource's cells of the date, bells [1..30].
    const std::array<CellWord, MaxBells + 1> &cells(CodeId c)
    {
        // References returned from the map stay valid while later calls add entries, so callers
        // may hold one row while asking for another resource's row.
        auto it = m_cells.find(c);
        if (it != m_cells.end())
            return it->second;
        WeekTimetable t;
        // A resource flagged NoTimetableBit is read without its own event list, through the
        // flagged form of weekTimetableOf.
        if ((m_d.codes[c].flags & NoTimetableBit) != 0)
            weekTimetableOf(m_d, c, m_day.week, t, m_index, false, true);
        else
            weekTimetableOf(m_d, c, m_day.week, t, m_index, events(c));
        // Slot 0 stays zero so that the row is indexed by bell number.
        std::array<CellWord, MaxBells + 1> row{};
        for (int b = 1; b <= MaxBells; ++b)
            row[static_cast<std::size_t>(b)] = t.cell(m_day.day, b);
        return m_cells.emplace(c, row).first->second;
    }
    const std::vector<CodeId> &events(CodeId c) const
    {
        static const std::vector<CodeId> none;
        // A code beyond the event table gets a shared empty list rather than an out-of-range read.
        return c < m_events.size() ? m_events[c] : none;
    }
    // The resources that share an event with c.
    const std::set<CodeId> &partners(CodeId c)
    {
        auto it = m_partners.find(c);
        if (it != m_partners.end())
            return it->second;
        std::set<CodeId> out;
        // The set is the union of the members of every event of c, so c itself appears whenever it
        // holds any event.
        for (const CodeId e : events(c)) {
            for (const CodeId r : memberCodes(collectionOf(m_d, e)))
                out.insert(r);
        }
        return m_partners.emplace(c, std::move(out)).first->second;
    }
    // The bells of the date at which every group of event e is absent; 0 for an event without
    // groups.
    std::uint32_t groupsAway(CodeId e)
    {
        auto it = m_groupsAway.find(e);
        if (it != m_groupsAway.end())
            return it->second;
        std::uint32_t away = 0;
        bool any = false;
        // Read in place: a copied member list trips GCC 12's free-nonheap-object warning.
        const MemberList members = collectionOf(m_d, e);
        // members[0] holds the count and members 1..count the codes; the clamp keeps a bad count
        // inside the list.
        const int count = std::clamp<int>(members[0], 0, MaxMembers);
        for (int i = 1; i <= count; ++i) {
            const CodeId r = members[static_cast<std::size_t>(i)];
            // Members that are invalid or not groups neither widen nor narrow the result.
            if (!validCode(m_d, r) || categoryOf(m_d, r) != GroupsCategory)
                continue;
            const std::uint32_t bells = absentBells(m_d, r, m_date);
            // The first group sets the mask and each later one narrows it. For example, groups
            // away at bells 1-3 (7) and 2-5 (30) leave 6, bells 2-3 only.
            away = any ? away & bells : bells;
            any = true;
        }
        // Without any group the result is 0, so no bell of such an event counts as away.
        return m_groupsAway.emplace(e, any ? away : 0U).first->second;
    }
    // Whether cell word w at bell b holds a lesson its groups are away from.
    bool lessonAway(CellWord w, int b)
    {
        // Empty and booking cells never count as away, so they keep their resource busy.
        if (w == 0 || isBookingCell(w))
            return false;
        const CodeId e = cellCode(m_d, w);
        return validCode(m_d, e) && (groupsAway(e) >> (b - 1) & 1U) != 0;
    }

    // The smallest daily period limit of c's rules in force this week; -1 without one.
    int dailyLimit(CodeId c) const
    {
        int limit = -1;
        if (c >= m_rules.size())
            return limit;
        // m_rules[c] holds indices into d.rules.list; only MaxPerDay rules with a positive limit
        // count.
        for (const int i : m_rules[c]) {
            const Rule &r = m_d.rules.list[static_cast<std::size_t>(i)];
            if (r.kind != RuleKind::MaxPerDay || r.a < 1)
                continue;
            // firstWeek 0 means the rule holds in every week; otherwise the date's week must lie
            // in firstWeek..lastWeek.
            if (r.firstWeek != 0 && (m_day.week < r.firstWeek || m_day.week > r.lastWeek))
                continue;
            // The tightest rule wins: limits 6 and 5 give 5.
            limit = limit < 0 ? r.a : std::min<int>(limit, r.a);
        }
        return limit;
    }

private:
    const ScheduleData &m_d;
    std::int32_t m_date;
    CalendarDay m_day;
    // Built once per plan and shared by every cells() call, so many timetable reads on one date do
    // not rebuild it.
    LectureIndex m_index;
    std::vector<std::vector<CodeId>> m_events;
    // Per code, the indices into d.rules.list of its rules in force, as effectiveRules gives them.
    std::vector<std::vector<int>> m_rules;
    std::map<CodeId, std::array<CellWord, MaxBells + 1>> m_cells;
    std::map<CodeId, std::set<CodeId>> m_partners;
    std::map<CodeId, std::uint32_t> m_groupsAway;
};

// The std::set orders absent resources by code, which gives the table order the header promises.
std::vector<AffectedLesson> lessonsOf(const ScheduleData &d, DayPlan &plan)
{
    std::vector<AffectedLesson> out;
    std::set<CodeId> absent;
    for (const Absence &a : d.cover.absences) {
        if (a.date == plan.date() && validCode(d, a.code))
            absent.insert(a.code);
    }
    const int bells = calendarBells(d);
    for (const CodeId c : absent) {
        // An absent group's lessons need no cover.
        if (categoryOf(d, c) == GroupsCategory)
            continue;
        const std::uint32_t away = absentBells(d, c, plan.date());
        const auto &cells = plan.cells(c);
        // Consecutive bells holding the same cell word form one lesson, and the loop jumps past
        // the whole run.
        for (int b = 1; b <= bells;) {
            const CellWord w = cells[static_cast<std::size_t>(b)];
            if (w == 0 || isBookingCell(w)) {
                ++b;
                continue;
            }
            int last = b;
            while (last < bells && cells[static_cast<std::size_t>(last + 1)] == w)
                ++last;
            const CodeId e = cellCode(d, w);
            const std::uint32_t lesson = bellsMask(b, last);
            // A lesson is listed when any bell of it meets the absence, and then listed whole. It
            // is dropped when its groups are away at every one of its bells. For example, lesson
            // bells 3-4 (12), absence bells 1-3 (7) and groups away at 3-4 leave 12 & ~12 = 0, so
            // it is dropped.
            if ((lesson & away) != 0 && validCode(d, e) && (lesson & ~plan.groupsAway(e)) != 0) {
                AffectedLesson l{plan.date(), plan.day().week, plan.day().day, e, c, b, last, -1};
                // The whole assignment list is scanned and the last matching record gives the
                // index.
                for (std::size_t i = 0; i < d.cover.assignments.size(); ++i) {
                    if (sameLesson(d.cover.assignments[i], l))
                        l.assignment = static_cast<int>(i);
                }
                out.push_back(l);
            }
            b = last + 1;
        }
    }
    return out;
}

bool inWindow(std::int32_t date, const CoverWindow &w)
{
    // A zero bound leaves that end open, so a default window takes every date.
    return (w.first == 0 || date >= w.first) && (w.last == 0 || date <= w.last);
}

std::vector<CoverCandidate> candidatesOf(const ScheduleData &d, DayPlan &plan,
                                         const AffectedLesson &lesson, const CoverWindow &window)
{
    std::vector<CoverCandidate> out;
    if (!validCode(d, lesson.absent) || !validCode(d, lesson.event))
        return out;
    const int category = categoryOf(d, lesson.absent);
    const std::uint32_t need = bellsMask(lesson.firstBell, lesson.lastBell);
    const int bells = calendarBells(d);

    // Covers given in the window, and the bells each resource covers on the date.
    std::map<CodeId, int> covers;
    std::map<CodeId, std::uint32_t> covering;
    std::map<CodeId, int> coveringPeriods;
    for (const CoverAssignment &a : d.cover.assignments) {
        if (a.outcome != CoverOutcome::Covered || a.by == 0)
            continue;
        if (inWindow(a.date, window))
            ++covers[a.by];
        // The lesson's own record is left out of covering and coveringPeriods so that its current
        // coverer stays eligible when it is assigned again.
        if (a.date == lesson.date && !sameLesson(a, lesson)) {
            covering[a.by] |= bellsMask(a.firstBell, a.lastBell);
            coveringPeriods[a.by] += a.lastBell - a.firstBell + 1;
        }
    }

    // What the lesson's event holds beside the absent resource: its groups and its subjects.
    std::vector<CodeId> groups, subjects;
    // groups collects every other member that is neither a subject, nor of the absent resource's
    // category, nor a room, so it is wider than GroupsCategory.
    for (const CodeId r : memberCodes(collectionOf(d, lesson.event))) {
        if (r == lesson.absent || !validCode(d, r))
            continue;
        const int k = categoryOf(d, r);
        if (k == d.subjectsCategory)
            subjects.push_back(r);
        else if (k != category && k != d.roomsCategory)
            groups.push_back(r);
    }

    // A room stands in for a room only where it seats the lesson's groups.
    const bool room = category == d.roomsCategory;
    // seatsNeeded is the seats of the event's groups; a non-room has no seat test and a spare of
    // 0.
    const int seatsNeeded = room ? seats(d, lesson.event, GroupsCategory) : 0;

    for (const CodeId c : resourcesOf(d)) {
        if (c == lesson.absent || !validCode(d, c) || categoryOf(d, c) != category)
            continue;
        const int spare = room ? seats(d, c) - seatsNeeded : 0;
        if (spare < 0)
            continue;
        if ((absentBells(d, c, lesson.date) & need) != 0)
            continue;
        if ((covering[c] & need) != 0)
            continue;
        const auto &cells = plan.cells(c);
        bool free = true;
        int periods = 0;
        // Bells whose lesson's groups are all away are skipped, so they neither block the
        // candidate nor count towards its periods. Any other cell at a needed bell makes it busy,
        // booking cells included. Only non-booking cells count as periods, one per bell.
        for (int b = 1; b <= bells; ++b) {
            const CellWord w = cells[static_cast<std::size_t>(b)];
            if (plan.lessonAway(w, b))
                continue;
            if (w != 0 && (need >> (b - 1) & 1U) != 0)
                free = false;
            if (w != 0 && !isBookingCell(w))
                ++periods;
        }
        if (!free)
            continue;
        periods += coveringPeriods[c];
        const int limit = plan.dailyLimit(c);
        // Periods are bells, and the lesson's bells are added before the test. For example, limit
        // 6, 4 own bells, 1 bell of cover elsewhere and a 2-bell lesson gives 7 > 6, so the
        // candidate is refused.
        if (limit >= 0 && periods + lesson.length() > limit)
            continue;
        CoverCandidate k;
        k.code = c;
        const auto &partners = plan.partners(c);
        k.teachesGroup = std::any_of(groups.begin(), groups.end(),
                                     [&](CodeId g) { return partners.count(g) != 0; });
        k.teachesSubject = std::any_of(subjects.begin(), subjects.end(),
                                       [&](CodeId s) { return partners.count(s) != 0; });
        k.covers = covers[c];
        k.periodsThatDay = periods;
        k.spareSeats = spare;
        out.push_back(k);
    }
    if (out.empty())
        return out;
    // The fairness band is the least cover count plus one: with covers 2, 3 and 4 the band is 2..3
    // and the candidate with 4 ranks after both.
    const int least = std::min_element(out.begin(), out.end(), [](const auto &a, const auto &b) {
                          return a.covers < b.covers;
                      })->covers;
    // Outside the band the two teaching flags key as false, so those candidates order by
    // spareSeats, covers, periods and code. Inside it, who teaches a group comes first, then who
    // teaches a subject. The code makes every key distinct.
    const auto key = [least](const CoverCandidate &k) {
        const bool band = k.covers <= least + 1;
        return std::make_tuple(!band, band && !k.teachesGroup, band && !k.teachesSubject,
                               k.spareSeats, k.covers, k.periodsThatDay, k.code);
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const auto &a, const auto &b) { return key(a) < key(b); });
    return out;
}

// The lesson as the date's absences make it now, with its index; none when it is not affected.
std::optional<AffectedLesson> currentLesson(const ScheduleData &d, const AffectedLesson &lesson)
{
    // Matched on identity fields only, so a caller's stale assignment index is replaced by the
    // current one.
    for (const AffectedLesson &l : affectedLessons(d, lesson.date)) {
        if (l.event == lesson.event && l.absent == lesson.absent &&
            l.firstBell == lesson.firstBell && l.lastBell == lesson.lastBell)
            return l;
    }
    return std::nullopt;
}

} // namespace

Result<CalendarDay> calendarDayOf(const ScheduleData &d, std::int32_t date)
{
    // The test for dated weeks comes first so that an undated calendar gets this message rather
    // than a range error.
    if (!weeksDated(d))
        return fail(Error::Code::Refused,
                    "The calendar's weeks carry no dates: cover planning works on dates. Give the "
                    "first week a date in the calendar first.");
    const std::string text = coverDateText(date);
    // An empty text marks a serial that formatShortDate cannot render.
    if (text.empty())
        return fail(Error::Code::Range, "The date " + std::to_string(date) + " is no date.");
    const int weeks = calendarWeeks(d);
    std::int32_t start = weekDate(d, 1);
    for (int w = 1; w <= weeks; ++w) {
        // A week of length n spans 7·n days from its start, and each week starts where the
        // previous one ended.
        const std::int32_t end = start + 7 * weekLength(d, w);
        if (date >= start && date < end) {
            // The day repeats every 7 days inside a long week: with start S and length 2, date S+9
            // is day 3.
            const int day = (date - start) % 7 + 1;
            // Days past calendarDays, such as the days after a five-day week, are not school days.
            if (day > calendarDays(d))
                return fail(Error::Code::NotFound, text + " is not a school day: the weeks have " +
                                                       std::to_string(calendarDays(d)) + " days.");
            return CalendarDay{w, day};
        }
        start = end;
    }
    // After the loop, start is the first day past the last week, so start - 1 is the calendar's
    // last date.
    return fail(Error::Code::NotFound, text + " lies outside the calendar's weeks (" +
                                           coverDateText(weekDate(d, 1)) + " - " +
                                           coverDateText(start - 1) + ").");
}

std::string coverDateText(std::int32_t date)
{
    return formatShortDate(date);
}

std::string_view coverOutcomeName(CoverOutcome outcome)
{
    const int k = static_cast<int>(outcome);
    // Values outside 1..4 read as "unknown" instead of indexing past the table.
    return k >= 1 && k <= 4 ? OutcomeNames[k] : "unknown";
}

std::optional<CoverOutcome> coverOutcomeFromName(std::string_view name)
{
    // The loop starts at 1, so the empty entry 0 can never match a name.
    for (int k = 1; k <= 4; ++k) {
        if (OutcomeNames[k] == name)
            return static_cast<CoverOutcome>(k);
    }
    return std::nullopt;
}

std::string absenceReasonName(const ScheduleData &d, int reason)
{
    // A reason of 0 or below means no reason and gives an empty name.
    if (reason <= 0)
        return {};
    std::string name = listItem(d.bookingKinds.view(), reason);
    // A reason that names no booking kind still gets a readable text with its number.
    return name.empty() ? "kind " + std::to_string(reason) : name;
}

Result<int> addAbsence(ScheduleData &d, const Absence &a)
{
    const auto day = calendarDayOf(d, a.date);
    if (!day)
        return std::unexpected(day.error());
    // Event codes are refused, so only resources can be absent.
    if (!validCode(d, a.code) || d.codes[a.code].isEvent())
        return fail(Error::Code::Refused, "Only a resource can be absent.");
    const int bells = calendarBells(d);
    if (!a.wholeDay() && (a.lastBell < a.firstBell || a.lastBell > bells))
        return fail(Error::Code::Range, "The bells " + std::to_string(a.firstBell) + "-" +
                                            std::to_string(a.lastBell) + " are not bells of the " +
                                            std::to_string(bells) + " of a day.");
    // An absence for which wholeDay() holds must carry lastBell 0; any other value is refused.
    if (a.wholeDay() && a.lastBell != 0)
        return fail(Error::Code::Range, "An absence of some bells starts at bell 1 at least.");
    const auto &list = d.cover.absences;
    // A repeat of an absence already held returns that absence's index and leaves d.modified
    // untouched.
    if (const auto it = std::find(list.begin(), list.end(), a); it != list.end())
        return static_cast<int>(it - list.begin());
    if (list.size() >= static_cast<std::size_t>(MaxAbsences))
        return fail(Error::Code::Full, "The data set holds " + std::to_string(MaxAbsences) +
                                           " absences, the most it can.");
    d.cover.absences.push_back(a);
    d.modified = true;
    // list refers to d.cover.absences, so its size already includes the new entry.
    return static_cast<int>(list.size()) - 1;
}

bool removeAbsence(ScheduleData &d, int index)
{
    if (index < 0 || index >= static_cast<int>(d.cover.absences.size()))
        return false;
    const std::int32_t date = d.cover.absences[static_cast<std::size_t>(index)].date;
    // Removing the absence shifts later absence indices down by one, and the erase below shifts
    // assignment indices, so callers must read both lists again.
    d.cover.absences.erase(d.cover.absences.begin() + index);
    // An outcome stays only while its lesson still needs one.
    const std::vector<AffectedLesson> lessons = affectedLessons(d, date);
    std::erase_if(d.cover.assignments, [&](const CoverAssignment &c) {
        return c.date == date && std::none_of(lessons.begin(), lessons.end(),
                                              [&](const auto &l) { return sameLesson(c, l); });
    });
    d.modified = true;
    return true;
}

std::vector<AffectedLesson> affectedLessons(const ScheduleData &d, std::int32_t date)
{
    const auto day = calendarDayOf(d, date);
    if (!day)
        return {};
    // Each call builds its own plan, so repeated calls on one date rebuild the caches each time.
    DayPlan plan(d, date, *day);
    return lessonsOf(d, plan);
}

std::vector<CoverCandidate> coverCandidates(const ScheduleData &d, const AffectedLesson &lesson,
                                            const CoverWindow &window)
{
    // An undated calendar or a date outside it yields an empty list rather than an error.
    const auto day = calendarDayOf(d, lesson.date);
    if (!day)
        return {};
    DayPlan plan(d, lesson.date, *day);
    return candidatesOf(d, plan, lesson, window);
}

Result<void> assignCover(ScheduleData &d, const AffectedLesson &lesson, CoverOutcome outcome,
                         CodeId by)
{
    if (const auto day = calendarDayOf(d, lesson.date); !day)
        return std::unexpected(day.error());
    // The lesson is looked up again so that its bells and assignment index come from current data
    // rather than from the caller's copy.
    const auto now = currentLesson(d, lesson);
    if (!now)
        return fail(Error::Code::NotFound,
                    "No absence touches that lesson on " + coverDateText(lesson.date) + ".");
    switch (outcome) {
    case CoverOutcome::Covered: {
        // Ranked with the default window: the window orders candidates but removes none, so any
        // eligible resource is accepted.
        const auto list = coverCandidates(d, *now);
        if (std::none_of(list.begin(), list.end(), [by](const auto &k) { return k.code == by; }))
            return fail(Error::Code::Refused,
                        (validCode(d, by) ? "\"" + codeText(d, by) + "\"" : std::string("Nobody")) +
                            " is not free to cover that lesson.");
        break;
    }
    case CoverOutcome::Merged: {
        // The merge target must be a different event that holds every bell of the lesson on that
        // day in its own timetable.
        bool placed = validCode(d, by) && d.codes[by].isEvent() && by != now->event;
        if (placed) {
            WeekTimetable t;
            weekTimetableOf(d, by, now->week, t);
            for (int b = now->firstBell; b <= now->lastBell && placed; ++b) {
                const CellWord w = t.cell(now->day, b);
                placed = w != 0 && !isBookingCell(w) && cellCode(d, w) == by;
            }
        }
        if (!placed)
            return fail(Error::Code::Refused,
                        "A lesson merges only with another event held at the same bells.");
        break;
    }
    case CoverOutcome::Study:
    case CoverOutcome::Cancelled:
        by = 0;
        break;
    default:
        return fail(Error::Code::Range, "The outcome is unknown.");
    }
    const CoverAssignment record{lesson.date,
                                 now->event,
                                 now->absent,
                                 static_cast<std::uint8_t>(now->firstBell),
                                 static_cast<std::uint8_t>(now->lastBell),
                                 outcome,
                                 by};
    // An existing record is replaced in place, and an identical one leaves d.modified as it was.
    if (now->assignment >= 0) {
        CoverAssignment &held = d.cover.assignments[static_cast<std::size_t>(now->assignment)];
        if (held == record)
            return {};
        held = record;
    } else {
        // New records stop at MaxCoverAssignments.
        if (d.cover.assignments.size() >= static_cast<std::size_t>(MaxCoverAssignments))
            return fail(Error::Code::Full, "The data set holds the most cover records it can.");
        d.cover.assignments.push_back(record);
    }
    d.modified = true;
    return {};
}

bool clearCover(ScheduleData &d, const AffectedLesson &lesson)
{
    const auto before = d.cover.assignments.size();
    // Every record matching the lesson is removed, so duplicates go together.
    std::erase_if(d.cover.assignments,
                  [&](const CoverAssignment &c) { return sameLesson(c, lesson); });
    if (d.cover.assignments.size() == before)
        return false;
    d.modified = true;
    return true;
}

int autoAssignDay(ScheduleData &d, std::int32_t date, const CoverWindow &window)
{
    const auto day = calendarDayOf(d, date);
    if (!day)
        return 0;
    // One plan serves the whole day: its caches hold timetable data only, while candidatesOf reads
    // d.cover.assignments afresh, so each cover pushed below is seen by the next lesson.
    DayPlan plan(d, date, *day);
    std::vector<AffectedLesson> open;
    for (const AffectedLesson &l : lessonsOf(d, plan)) {
        if (l.assignment < 0)
            open.push_back(l);
    }
    // The lessons with the fewest candidates choose first, so that a resource free for many does
    // not take the only one another lesson has.
    std::vector<std::pair<std::size_t, std::size_t>> order;
    for (std::size_t i = 0; i < open.size(); ++i)
        order.emplace_back(candidatesOf(d, plan, open[i], window).size(), i);
    // Pairs sort by candidate count, then by index, so ties keep lesson order.
    std::stable_sort(order.begin(), order.end());
    int covered = 0;
    for (const auto &[count, i] : order) {
        if (count == 0)
            continue;
        // Candidates are computed again because earlier assignments may have taken a resource's
        // bells or raised its cover count. A lesson left with none stays open.
        const auto list = candidatesOf(d, plan, open[i], window);
        // At the record limit every remaining lesson is skipped, not just this one.
        if (list.empty() || d.cover.assignments.size() >= std::size_t(MaxCoverAssignments))
            continue;
        const AffectedLesson &l = open[i];
        d.cover.assignments.push_back(
            {l.date, l.event, l.absent, static_cast<std::uint8_t>(l.firstBell),
             static_cast<std::uint8_t>(l.lastBell), CoverOutcome::Covered, list.front().code});
        d.modified = true;
        ++covered;
    }
    return covered;
}

std::vector<CoverTally> coverTally(const ScheduleData &d, std::int32_t first, std::int32_t last)
{
    const CoverWindow window{first, last};
    std::map<CodeId, CoverTally> by;
    for (const CoverAssignment &a : d.cover.assignments) {
        // given counts Covered records with a valid coverer; merges and the other outcomes are not
        // counted.
        if (a.outcome == CoverOutcome::Covered && validCode(d, a.by) && inWindow(a.date, window))
            ++by[a.by].given;
    }
    std::set<std::int32_t> dates;
    for (const Absence &a : d.cover.absences) {
        if (inWindow(a.date, window))
            dates.insert(a.date);
    }
    // missed counts affected lessons, not bells, on every date with an absence in the window,
    // whether or not the lesson got an outcome.
    for (const std::int32_t date : dates) {
        for (const AffectedLesson &l : affectedLessons(d, date))
            ++by[l.absent].missed;
    }
    std::vector<CoverTally> out;
    // The map is keyed by code, so the result is in table order.
    for (auto &[c, t] : by) {
        t.code = c;
        out.push_back(t);
    }
    return out;
}

std::vector<FoldedCover> foldedCover(const ScheduleData &d, CodeId from, CodeId into)
{
    std::vector<FoldedCover> out;
    if (!validCode(d, from) || !validCode(d, into))
        return out;
    const auto text = [&d](CodeId c) { return validCode(d, c) ? codeText(d, c) : std::string(); };
    for (const CoverAssignment &c : d.cover.assignments) {
        // Both the lessons of from and the merges into from are taken, so merges pointing at the
        // deleted event survive the fold.
        const bool lesson = c.event == from;
        const bool mergedInto = c.outcome == CoverOutcome::Merged && c.by == from;
        if (!lesson && !mergedInto)
            continue;
        // from is written as into in both places. An invalid code, such as by 0, becomes an empty
        // text, which restoreFoldedCover reads as nobody.
        FoldedCover f{c, text(lesson ? into : c.event), text(c.absent),
                      text(mergedInto ? into : c.by)};
        // The codes are zeroed because deleting from renumbers them; the texts carry the identity
        // instead.
        f.record.event = f.record.absent = f.record.by = 0;
        out.push_back(std::move(f));
    }
    return out;
}

int restoreFoldedCover(ScheduleData &d, const std::vector<FoldedCover> &folded)
{
    std::map<std::int32_t, std::vector<AffectedLesson>> byDate;
    int carried = 0;
    for (const FoldedCover &f : folded) {
        CoverAssignment c = f.record;
        c.event = findCode(d, f.event);
        c.absent = findCode(d, f.absent);
        c.by = f.by.empty() ? CodeId(0) : findCode(d, f.by);
        // A record is skipped when a named code is not found. It is also skipped when event equals
        // by, as when a lesson of into was merged into from and the fold would merge it into
        // itself.
        if (c.event == 0 || c.absent == 0 || (!f.by.empty() && c.by == 0) || c.event == c.by)
            continue;
        auto at = byDate.find(c.date);
        // Affected lessons are read once per date and then reused, so setting l.assignment below
        // stops two folded records from landing on one lesson.
        if (at == byDate.end())
            at = byDate.emplace(c.date, affectedLessons(d, c.date)).first;
        for (AffectedLesson &l : at->second) {
            if (!sameLesson(c, l) || l.assignment >= 0)
                continue;
            // At the record limit the rest are dropped and the count so far is returned.
            if (d.cover.assignments.size() >= static_cast<std::size_t>(MaxCoverAssignments))
                return carried;
            l.assignment = static_cast<int>(d.cover.assignments.size());
            d.cover.assignments.push_back(c);
            d.modified = true;
            ++carried;
            break;
        }
    }
    return carried;
}

int renumberCover(CoverStore &cover, const std::function<int(int)> &newId)
{
    // Zero stays zero, so an empty by survives; the result says whether the code is still set
    // after mapping.
    const auto map = [&newId](std::uint16_t &c) {
        if (c != 0)
            c = static_cast<std::uint16_t>(newId(c));
        return c != 0;
    };
    const std::size_t before = cover.absences.size() + cover.assignments.size();
    std::erase_if(cover.absences, [&](Absence &a) { return !map(a.code); });
    std::erase_if(cover.assignments, [&](CoverAssignment &c) {
        const bool hadBy = c.by != 0;
        // The three mappings run as separate statements, so every code of the record is rewritten
        // before the keep test combines them.
        const bool event = map(c.event);
        const bool absent = map(c.absent);
        // A record with no coverer keeps that state; one whose coverer is gone is removed.
        const bool kept = map(c.by) || !hadBy;
        return !event || !absent || !kept;
    });
    // The count is of records removed, absences and assignments together.
    return static_cast<int>(before - cover.absences.size() - cover.assignments.size());
}

std::string absenceLine(const ScheduleData &d, const Absence &a,
                        const std::function<std::string(int)> &ref)
{
    // The line reads as "absence", the code, the date, and then "day" or the bell range, with an
    // optional reason.
    std::string s = "absence " + ref(a.code) + " " + serialToYmd(a.date);
    s += a.wholeDay() ? " day"
                      : " bells=" + std::to_string(a.firstBell) + "-" + std::to_string(a.lastBell);
    if (a.reason != 0)
        s += " reason=" + std::to_string(a.reason);
    (void)d;
    return s;
}

std::string coverLine(const ScheduleData &d, const CoverAssignment &c,
                      const std::function<std::string(int)> &ref)
{
    (void)d;
    // The line reads as "cover", the date, the event, its bells, the absent code and the outcome
    // name, followed by the coverer only when there is one.
    std::string s = "cover " + serialToYmd(c.date) + " " + ref(c.event) +
                    " bells=" + std::to_string(c.firstBell) + "-" + std::to_string(c.lastBell) +
                    " absent " + ref(c.absent) + " " + std::string(coverOutcomeName(c.outcome));
    if (c.by != 0)
        s += " " + ref(c.by);
    return s;
}

} // namespace quivra
