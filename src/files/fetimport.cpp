// Reading FET files into a data set and writing a timetable back into them (fetimport.h).
//
// The file is read with pugixml into a model of its own (days, hours, students, activities,
// constraints); the data set is then written as text exchange lines and read by the text import
// into the fresh data set, so codes, collections, periods and bookings go through the checks
// every import goes through. Rules are added after that with addRule, which names why a rule
// cannot stand. A line the text import had to skip means the file did not fit: the import fails
// and the fresh data set is cleared.

#include "files/fetimport.h"

#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/lecturestore.h"
#include "engine/manualrooms.h"
#include "engine/rules.h"
#include "files/datafile.h"
#include "files/defaultsfile.h"
#include "files/encoding.h"
#include "files/textexchange.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace quivra {

namespace {

// Turns the bytes of a FET file into a fresh data set, and writes a data set's timetable back into
// a copy of the same file. On import, parseDocument and readModel fill a FetModel, and a Builder
// groups the activities into events, turns each constraint into pending rules or bookings and
// writes the exchange text. importFet then loads that text and resolves each pending rule's code
// texts to code ids; a rule that cannot be added is counted back as unmapped. Export rebuilds the
// same model and Builder from the original bytes, so event codes and blocks match, then turns each
// event's placed periods into fixed starting times and rooms. Files over 64 MiB are refused both
// when read from disk and when parsed.
constexpr std::uintmax_t MaxFetBytes = 64u << 20;
// Category numbers written on each component line and used by category-scoped rules; they follow
// the order of the Categories line in writeText (G, T, R, S, A), so groups are 1, teachers 2,
// rooms 3, subjects 4 and tags 5.
constexpr int TeachersCategory = 2;
constexpr int GroupsCategory = 1;
constexpr int RoomsCategory = 3;
constexpr int SubjectsCategory = 4;
constexpr int TagsCategory = 5;

// The mapping, kind by kind. A kind that is not listed here is counted as unmapped.
constexpr FetMapping MappingTable[] = {
    {"ConstraintBasicCompulsoryTime", "held by every timetable (no resource in two places)"},
    {"ConstraintBasicCompulsorySpace", "held by every timetable (no room in two places)"},
    {"ConstraintBreakTimes", "table bookings of every teacher, subgroup and room (hard only)"},
    {"ConstraintTeacherNotAvailableTimes", "table bookings of the teacher (hard only)"},
    {"ConstraintStudentsSetNotAvailableTimes", "table bookings of the set's subgroups (hard only)"},
    {"ConstraintRoomNotAvailableTimes", "table bookings of the room (hard only)"},
    {"ConstraintActivityPreferredStartingTime",
     "hard: the block placed there (the event locked when all its blocks are); soft: slots rule "
     "on block starts"},
    {"ConstraintActivityPreferredStartingTimes", "slots rule on the event's block starts"},
    {"ConstraintActivityPreferredTimeSlots", "slots rule on the event's periods"},
    {"ConstraintActivitiesPreferredStartingTimes",
     "slots rule on block starts of the events matched by teacher, students, subject and tag"},
    {"ConstraintActivitiesPreferredTimeSlots",
     "slots rule on the periods of the events matched by teacher, students, subject and tag"},
    {"ConstraintMinDaysBetweenActivities",
     "spacing rule (fewest days between blocks) when the activities are all the event's blocks; "
     "of several events each listed with all its blocks, a days-apart rule on the events (and "
     "the spacing rule on each of them with more blocks); beside fixed activities a slots rule "
     "keeping the free ones' event off the days too near"},
    {"ConstraintMinGapsBetweenActivities",
     "of several events each listed with all its blocks, a days-apart rule with the fewest free "
     "bells between them on a shared day (more than a day holds: not on the same day); an "
     "event's own blocks have a day each"},
    {"ConstraintActivitiesSameStartingTime",
     "hard, single activities of one duration: one event; otherwise a same-start rule"},
    {"ConstraintActivitiesSameStartingDay", "same-day rule on the events"},
    {"ConstraintActivitiesSameStartingHour",
     "same-bell rule on the events (on one event: its blocks), each listed with all its blocks"},
    {"ConstraintActivitiesNotOverlapping", "not-overlapping rule on the events"},
    {"ConstraintTwoActivitiesConsecutive",
     "consecutive rule, first event then second; two activities of one group at 100%: one block "
     "of their summed length, the first then the second"},
    {"ConstraintTwoActivitiesOrdered", "ordered rule, first event then second"},
    {"ConstraintTwoActivitiesGrouped",
     "one of the two fixed: slots rule on the other's block starts, directly before or after it; "
     "two activities of one group at 100%: one block of their summed length"},
    // Where a relation above binds only some blocks of a group, but the file fixes the others'
    // times, the free activities' events get a slots rule on their block starts instead (the
    // fixed start, the fixed day, directly after, later); between fixed activities alone it is
    // held by their fixed times. A relation between single blocks of groups that move is not
    // held: a rule binds every block of an event, and a group cut into events of one block each
    // would lose the fewest days between them, which counts within one event only.
    {"ConstraintActivityEndsStudentsDay", "ends-day rule on the event"},
    {"ConstraintActivitiesEndStudentsDay", "ends-day rule on the events matched"},
    {"ConstraintTeacherMaxHoursDaily", "max-per-day rule on the teacher"},
    {"ConstraintTeachersMaxHoursDaily", "max-per-day rule on category T"},
    {"ConstraintStudentsSetMaxHoursDaily", "max-per-day rule on the set's subgroups"},
    {"ConstraintStudentsMaxHoursDaily", "max-per-day rule on category G"},
    {"ConstraintTeacherMinHoursDaily", "min-per-day rule on the teacher (empty days as allowed)"},
    {"ConstraintTeachersMinHoursDaily", "min-per-day rule on category T"},
    {"ConstraintStudentsSetMinHoursDaily", "min-per-day rule on the set's subgroups"},
    {"ConstraintStudentsMinHoursDaily", "min-per-day rule on category G"},
    {"ConstraintTeacherMaxDaysPerWeek", "days-per-week rule (most) on the teacher"},
    {"ConstraintTeachersMaxDaysPerWeek", "days-per-week rule (most) on category T"},
    {"ConstraintTeacherMinDaysPerWeek", "days-per-week rule (fewest) on the teacher"},
    {"ConstraintTeachersMinDaysPerWeek", "days-per-week rule (fewest) on category T"},
    {"ConstraintTeacherMaxGapsPerWeek", "max-gaps rule (a week) on the teacher"},
    {"ConstraintTeachersMaxGapsPerWeek", "max-gaps rule (a week) on category T"},
    {"ConstraintTeacherMaxGapsPerDay", "max-gaps rule (a day) on the teacher"},
    {"ConstraintTeachersMaxGapsPerDay", "max-gaps rule (a day) on category T"},
    {"ConstraintStudentsSetMaxGapsPerWeek", "max-gaps rule (a week) on the set's subgroups"},
    {"ConstraintStudentsMaxGapsPerWeek", "max-gaps rule (a week) on category G"},
    {"ConstraintStudentsSetMaxGapsPerDay", "max-gaps rule (a day) on the set's subgroups"},
    {"ConstraintStudentsMaxGapsPerDay", "max-gaps rule (a day) on category G"},
    {"ConstraintTeacherMaxHoursContinuously", "max-consecutive rule on the teacher"},
    {"ConstraintTeachersMaxHoursContinuously", "max-consecutive rule on category T"},
    {"ConstraintStudentsSetMaxHoursContinuously", "max-consecutive rule on the set's subgroups"},
    {"ConstraintStudentsMaxHoursContinuously", "max-consecutive rule on category G"},
    {"ConstraintStudentsEarlyMaxBeginningsAtSecondHour",
     "early-start rule on category G (a late day may start at any bell)"},
    {"ConstraintStudentsSetEarlyMaxBeginningsAtSecondHour",
     "early-start rule on the set's subgroups (a late day may start at any bell)"},
    {"ConstraintTeacherIntervalMaxDaysPerWeek",
     "interval-load rule on the teacher: the interval's bells, most days with a period in them"},
    {"ConstraintTeachersIntervalMaxDaysPerWeek",
     "interval-load rule on category T: the interval's bells, most days with a period in them"},
    {"ConstraintStudentsSetIntervalMaxDaysPerWeek",
     "interval-load rule on the set's subgroups: the interval's bells, most days with a period in "
     "them"},
    {"ConstraintStudentsIntervalMaxDaysPerWeek",
     "interval-load rule on category G: the interval's bells, most days with a period in them"},
    {"ConstraintActivityPreferredRoom",
     "hard, the same room for every block of the event: the room joins the event's collection; "
     "otherwise a room-choice rule"},
    {"ConstraintActivityPreferredRooms", "room-choice rule on the event"},
    {"ConstraintSubjectPreferredRoom", "room-choice rule on the events with the subject"},
    {"ConstraintSubjectPreferredRooms", "room-choice rule on the events with the subject"},
    {"ConstraintActivityTagPreferredRoom", "room-choice rule on the events with the tag"},
    {"ConstraintActivityTagPreferredRooms", "room-choice rule on the events with the tag"},
    {"ConstraintSubjectActivityTagPreferredRoom",
     "room-choice rule on the events with the subject and the tag"},
    {"ConstraintSubjectActivityTagPreferredRooms",
     "room-choice rule on the events with the subject and the tag"},
    {"ConstraintTeacherHomeRoom",
     "room-choice rule on the events of the teacher alone without preferred rooms of their own"},
    {"ConstraintTeacherHomeRooms",
     "room-choice rule on the events of the teacher alone without preferred rooms of their own"},
    {"ConstraintStudentsSetHomeRoom",
     "room-choice rule on the events of the set alone without preferred rooms of their own"},
    {"ConstraintStudentsSetHomeRooms",
     "room-choice rule on the events of the set alone without preferred rooms of their own"},
};

// Declared ahead because activitiesNamed, defined before it, calls it.
std::string trimmed(std::string_view s);

// " (activities 4, 7)": the activities a constraint names, for the report's reasons.
std::string activitiesNamed(const pugi::xml_node &c)
{
    std::string ids;
    int n = 0;
    for (const pugi::xml_node x : c.children()) {
        const std::string_view tag = x.name();
        // Any child whose tag ends in Activity_Id counts, so First_Activity_Id and
        // Second_Activity_Id of the two-activity kinds are named too.
        if (!tag.ends_with("Activity_Id"))
            continue;
        // Only the first six ids are written, but every id still raises n, so the closing text can
        // add ", ...". Eight ids 1..8 give " (activities 1, 2, 3, 4, 5, 6, ...)"; one id 4 gives "
        // (activity 4)".
        if (++n <= 6)
            ids += (ids.empty() ? "" : ", ") + trimmed(x.text().as_string());
    }
    if (n == 0)
        return {};
    return std::string(n == 1 ? " (activity " : " (activities ") + ids + (n > 6 ? ", ...)" : ")");
}

// Strips spaces, tabs, carriage returns and line feeds from both ends; text made only of those
// gives an empty string.
std::string trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

// The trimmed text of the first child with that name; a missing child gives an empty string, which
// callers take as "not given".
std::string childText(const pugi::xml_node &n, const char *name)
{
    return trimmed(n.child(name).text().as_string());
}

// The trimmed texts of every child with that name, in document order; no such child gives an empty
// list.
std::vector<std::string> childTexts(const pugi::xml_node &n, const char *name)
{
    std::vector<std::string> out;
    for (const pugi::xml_node c : n.children(name))
        out.push_back(trimmed(c.text().as_string()));
    return out;
}

// Accepts only an optional leading minus followed by digits, nothing else (no plus sign, no
// spaces, no decimal point). At most 9 characters are read, so the value always fits. "007" gives
// 7, "-12" gives -12; "", "-", "+5" and "1.5" give nothing.
std::optional<long> wholeNumber(const std::string &text)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    long v = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        // A minus counts only as the first character of a longer text; a lone "-" falls through to
        // the digit test and fails there.
        if (ch == '-' && i == 0 && text.size() > 1)
            continue;
        if (ch < '0' || ch > '9')
            return std::nullopt;
        v = v * 10 + (ch - '0');
    }
    return text[0] == '-' ? -v : v;
}

// A name as a field of a text exchange line: no ";" and no line break.
std::string fieldText(std::string_view s)
{
    // The text keeps its length: each ";" becomes ",", since ";" separates the fields of a line,
    // and each carriage return, line feed or tab becomes a space.
    std::string out(s);
    for (char &ch : out) {
        if (ch == ';')
            ch = ',';
        else if (ch == '\r' || ch == '\n' || ch == '\t')
            ch = ' ';
    }
    return out;
}

// One <Activity> of the file. group is 0 when the activity has no group or its group id is not
// positive, duration lies between 1 and the day's hours, and every teacher, set, tag and subject
// name has been checked against the file's lists by readModel.
struct Activity
{
    int id = 0;
    int group = 0;
    int duration = 1;
    bool active = true;
    std::vector<std::string> teachers;
    std::vector<std::string> students;
    std::vector<std::string> tags;
    std::string subject;
    int studentCount = -1; // the file's own number of students, -1: its sets' sum
};

// A reason the whole import or export stops; functions return it in an optional, where no value
// means success.
struct Failure
{
    std::string message;
};

// The file read into memory: everything the data set and the export need.
struct FetModel
{
    // The parsed XML. Builder keeps nodes that point into it (current, mergedSameStart,
    // mergedInRow), and the export edits and saves it, so the model must outlive the Builder built
    // on it.
    pugi::xml_document doc;
    std::string version;
    std::string institution;
    // Trimmed names, used for lookups; dayText and hourText keep the untrimmed spelling at the
    // same index.
    std::vector<std::string> days;
    std::vector<std::string> hours;
    std::unordered_map<std::string, int> dayIndex;  // 1-based
    std::unordered_map<std::string, int> hourIndex; // 1-based
    std::vector<std::string> teachers, subjects, tags, rooms;
    // Parallel to rooms; 0 means the file gives no capacity, and values are clamped to 0..999999.
    std::vector<int> roomCapacity;
    // Names as the file spells them, spaces around included: FET matches names exactly, so the
    // export writes these.
    std::vector<std::string> dayText, hourText, roomText;
    std::vector<std::string> subgroups;            // atomic
    std::vector<std::set<std::string>> subgroupIn; // groups and years holding it
    std::unordered_map<std::string, std::set<std::string>> setMembers; // students set -> subgroups
    std::unordered_map<std::string, int> setSize; // students set -> its number of students
    std::vector<Activity> activities;
    std::unordered_map<int, int> activityIndex; // id -> index
    // Each name read from a list, for the membership checks on activities; filled by readNames.
    std::unordered_set<std::string> teacherSet, subjectSet, tagSet, roomSet;
    // Remarks that do not stop the import; they are copied into the report by Builder::run.
    std::vector<std::string> notes;
};

// Loads and checks the XML; the text of the failure otherwise.
std::optional<Failure> parseDocument(std::string_view bytes, FetModel &m)
{
    if (bytes.size() > MaxFetBytes)
        return Failure{"The file is larger than 64 MiB; a FET file of a school is far smaller."};
    // Entities and document types are not part of a FET file; refusing them keeps expansion out.
    const std::string_view head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 4096));
    // "<!ENTITY" is searched for in the whole buffer, "<!DOCTYPE" only in the first 4096 bytes,
    // where a document type declaration would stand.
    if (bytes.find("<!ENTITY") != std::string_view::npos ||
        head.find("<!DOCTYPE") != std::string_view::npos)
        return Failure{"The file declares a document type or entities, which a FET file never "
                       "does; it is not read."};
    // encoding_auto lets pugixml pick the encoding from a byte order mark or the XML declaration,
    // so UTF-16 files load as well as UTF-8.
    const pugi::xml_parse_result r =
        m.doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    if (!r)
        return Failure{std::string("The file is not well-formed XML (") + r.description() +
                       " at byte " + std::to_string(r.offset) + "); it may be truncated."};
    const pugi::xml_node root = m.doc.child("fet");
    if (!root)
        return Failure{"The file is XML but not a FET file: its root element is not <fet>."};
    m.version = trimmed(root.attribute("version").as_string());
    // The major version is the text before the first "."; "6.2.1" gives 6, "5" with no dot is read
    // whole, and an empty or non-numeric version fails.
    const auto major = wholeNumber(m.version.substr(0, m.version.find('.')));
    if (!major || (*major != 5 && *major != 6))
        return Failure{"FET version \"" + m.version + "\" is not read; files of FET 5 and 6 are."};
    return std::nullopt;
}

// The names of one list; a nameless entry and a repeated name are left out (FET reads the
// first of a name) and noted.
std::optional<Failure> readNames(const pugi::xml_node &list, const char *item,
                                 std::vector<std::string> &out,
                                 std::unordered_set<std::string> &seen, const char *what,
                                 std::vector<std::string> &notes,
                                 std::vector<pugi::xml_node> *kept = nullptr)
{
    int nameless = 0;
    // Entries are read in file order, so the first entry of a name is the one kept and its index
    // is the one every later lookup uses.
    for (const pugi::xml_node n : list.children(item)) {
        std::string name = childText(n, "Name");
        if (name.empty()) {
            ++nameless;
            continue;
        }
        // seen is the model's name set, so a duplicate is refused by the same set that later
        // checks activity references.
        if (!seen.insert(name).second) {
            notes.push_back(std::string("The ") + what + " \"" + name +
                            "\" is listed twice; the first is read.");
            continue;
        }
        out.push_back(std::move(name));
        // kept stays parallel to out, so the caller can read further fields (capacity, raw name)
        // of exactly the entries that were kept.
        if (kept)
            kept->push_back(n);
        // Checked after each addition: the failure comes when the list would hold MaxCodes + 1
        // names; nameless and repeated entries do not count.
        if (out.size() > static_cast<std::size_t>(MaxCodes))
            return Failure{std::string("The file lists more ") + what +
                           "s than a data set holds (" + std::to_string(MaxCodes) + " codes)."};
    }
    if (nameless > 0)
        notes.push_back(std::to_string(nameless) + " " + what + "(s) without a name left out.");
    return std::nullopt;
}

std::optional<Failure> readModel(FetModel &m)
{
    // Only called after parseDocument has found the <fet> root.
    const pugi::xml_node root = m.doc.child("fet");
    m.institution = childText(root, "Institution_Name");
    // A day or hour keeps both its trimmed name, for lookups, and its text as written, which the
    // export writes back so FET still matches it exactly.
    for (const pugi::xml_node n : root.child("Days_List").children("Day")) {
        m.days.push_back(childText(n, "Name"));
        m.dayText.emplace_back(n.child("Name").text().as_string());
    }
    for (const pugi::xml_node n : root.child("Hours_List").children("Hour")) {
        m.hours.push_back(childText(n, "Name"));
        m.hourText.emplace_back(n.child("Name").text().as_string());
    }
    if (m.days.empty() || m.hours.empty())
        return Failure{"The file lists no days or no hours."};
    if (m.days.size() > static_cast<std::size_t>(MaxDays))
        return Failure{"The file has " + std::to_string(m.days.size()) +
                       " days; a week holds at most 7. FET's days are one cycle in which an "
                       "activity may fall on any day, which weeks of 7 days cannot hold."};
    if (m.hours.size() > static_cast<std::size_t>(MaxBells))
        return Failure{"The file has " + std::to_string(m.hours.size()) +
                       " hours a day; a day holds at most 30 bells."};
    // Indexes start at 1, so 0 can mean "not placed" elsewhere. A repeated day or hour fails the
    // whole import, unlike a repeated teacher, which is only noted.
    for (std::size_t i = 0; i < m.days.size(); ++i)
        if (!m.dayIndex.emplace(m.days[i], static_cast<int>(i) + 1).second)
            return Failure{"The day \"" + m.days[i] + "\" is listed twice."};
    for (std::size_t i = 0; i < m.hours.size(); ++i)
        if (!m.hourIndex.emplace(m.hours[i], static_cast<int>(i) + 1).second)
            return Failure{"The hour \"" + m.hours[i] + "\" is listed twice."};

    if (auto f = readNames(root.child("Teachers_List"), "Teacher", m.teachers, m.teacherSet,
                           "teacher", m.notes))
        return f;
    if (auto f = readNames(root.child("Subjects_List"), "Subject", m.subjects, m.subjectSet,
                           "subject", m.notes))
        return f;
    if (auto f = readNames(root.child("Activity_Tags_List"), "Activity_Tag", m.tags, m.tagSet,
                           "activity tag", m.notes))
        return f;
    std::vector<pugi::xml_node> roomNodes;
    if (auto f = readNames(root.child("Rooms_List"), "Room", m.rooms, m.roomSet, "room", m.notes,
                           &roomNodes))
        return f;
    // roomNodes is parallel to m.rooms, so capacity and raw name line up by index with the kept
    // rooms only.
    for (const pugi::xml_node n : roomNodes) {
        m.roomCapacity.push_back(std::clamp(n.child("Capacity").text().as_int(0), 0, 999999));
        m.roomText.emplace_back(n.child("Name").text().as_string());
    }

    // Students: the atomic subgroups are what FET schedules; a group without subgroups and a
    // year without groups are atomic themselves.
    std::unordered_map<std::string, int> atomic;
    // Returns the index of an atomic subgroup, adding it the first time its name is seen. A
    // subgroup listed under several groups stays one subgroup whose containing groups and years
    // all collect in subgroupIn.
    const auto addAtomic = [&](const std::string &name) {
        const auto [it, added] = atomic.emplace(name, static_cast<int>(m.subgroups.size()));
        if (added) {
            m.subgroups.push_back(name);
            m.subgroupIn.emplace_back();
        }
        return it->second;
    };
    for (const pugi::xml_node y : root.child("Students_List").children("Year")) {
        const std::string yn = childText(y, "Name");
        if (yn.empty())
            return Failure{"A year of students without a name."};
        // setMembers[yn] creates the entry. The reference stays valid when later operator[] calls
        // rehash the map, because unordered_map never moves its elements.
        auto &yearSet = m.setMembers[yn];
        // try_emplace keeps the first number read for a set name; a negative or missing number
        // counts as 0.
        const auto size = [&](const pugi::xml_node &n, const std::string &name) {
            m.setSize.try_emplace(name,
                                  std::max(0, n.child("Number_of_Students").text().as_int(0)));
        };
        size(y, yn);
        bool anyGroup = false;
        for (const pugi::xml_node g : y.children("Group")) {
            anyGroup = true;
            const std::string gn = childText(g, "Name");
            if (gn.empty())
                return Failure{"A group of year \"" + yn + "\" without a name."};
            auto &groupSet = m.setMembers[gn];
            size(g, gn);
            bool anySub = false;
            for (const pugi::xml_node s : g.children("Subgroup")) {
                anySub = true;
                const std::string sn = childText(s, "Name");
                if (sn.empty())
                    return Failure{"A subgroup of group \"" + gn + "\" without a name."};
                const int k = addAtomic(sn);
                size(s, sn);
                // A subgroup is a member of its own set, so an activity naming the subgroup
                // resolves to that subgroup alone.
                m.setMembers[sn].insert(sn);
                groupSet.insert(sn);
                yearSet.insert(sn);
                m.subgroupIn[static_cast<std::size_t>(k)].insert(gn);
                m.subgroupIn[static_cast<std::size_t>(k)].insert(yn);
            }
            // A group with no subgroups is atomic: it is a member of its own set and of its year's
            // set, and its year is recorded as holding it.
            if (!anySub) {
                const int k = addAtomic(gn);
                groupSet.insert(gn);
                yearSet.insert(gn);
                m.subgroupIn[static_cast<std::size_t>(k)].insert(yn);
            }
        }
        // A year with no groups is atomic itself; nothing holds it, so its subgroupIn entry stays
        // empty.
        if (!anyGroup) {
            addAtomic(yn);
            yearSet.insert(yn);
        }
        // Checked once per year, after the whole year has been read.
        if (m.subgroups.size() > static_cast<std::size_t>(MaxCodes))
            return Failure{"The file has more student subgroups than a data set holds."};
    }

    for (const pugi::xml_node n : root.child("Activities_List").children("Activity")) {
        Activity a;
        // A missing, non-numeric or negative id stops the import; ids are otherwise only required
        // to be distinct.
        const auto id = wholeNumber(childText(n, "Id"));
        if (!id || *id < 0)
            return Failure{"An activity has no valid id (\"" + childText(n, "Id") + "\")."};
        a.id = static_cast<int>(*id);
        const std::string what = "Activity " + std::to_string(a.id);
        const auto group = wholeNumber(childText(n, "Activity_Group_Id"));
        // An absent, non-numeric or non-positive group id means no group (0).
        a.group = group && *group > 0 ? static_cast<int>(*group) : 0;
        const auto duration = wholeNumber(childText(n, "Duration"));
        // The duration must be 1 to the number of hours, so every activity fits in one day.
        if (!duration || *duration < 1 || *duration > static_cast<long>(m.hours.size()))
            return Failure{what + " lasts \"" + childText(n, "Duration") + "\" hours; a day has " +
                           std::to_string(m.hours.size()) + "."};
        a.duration = static_cast<int>(*duration);
        // Only the exact text "false" makes an activity inactive; a missing Active field means
        // active.
        a.active = childText(n, "Active") != "false";
        a.teachers = childTexts(n, "Teacher");
        a.students = childTexts(n, "Students");
        a.tags = childTexts(n, "Activity_Tag");
        a.subject = childText(n, "Subject");
        // The file's own student count is kept only when it is a whole number; otherwise
        // studentCount stays -1 and roomsThatSeat adds up the sets' sizes.
        if (const auto count = wholeNumber(childText(n, "Number_Of_Students")); count)
            a.studentCount = static_cast<int>(std::clamp<long>(*count, 0, 999999));
        // Every name an activity uses must be listed, so later lookups by name (teacherAt, tagAt,
        // subjectAt, setMembers) always find it.
        for (const std::string &t : a.teachers)
            if (!m.teacherSet.contains(t))
                return Failure{what + " names the teacher \"" + t +
                               "\", which the file does not list."};
        for (const std::string &t : a.tags)
            if (!m.tagSet.contains(t))
                return Failure{what + " names the activity tag \"" + t +
                               "\", which the file does not list."};
        for (const std::string &s : a.students)
            if (!m.setMembers.contains(s))
                return Failure{what + " names the students \"" + s +
                               "\", which the file does not list."};
        if (!a.subject.empty() && !m.subjectSet.contains(a.subject))
            return Failure{what + " names the subject \"" + a.subject +
                           "\", which the file does not list."};
        // The id maps to the index the activity is about to take in activities.
        if (!m.activityIndex.emplace(a.id, static_cast<int>(m.activities.size())).second)
            return Failure{"The activity id " + std::to_string(a.id) + " is used twice."};
        m.activities.push_back(std::move(a));
        if (m.activities.size() > static_cast<std::size_t>(MaxLectures))
            return Failure{"The file has more activities than a data set holds."};
    }
    return std::nullopt;
}

// A constraint's weight: hard at 100%, soft 1..99 below (0% asks nothing).
struct Weight
{
    // hard with value 100 is the default, used for weights of 100 or more and for a missing
    // weight.
    bool hard = true;
    int value = 100;
    // Set for weights of 0 or below; such a constraint is counted as mapped and adds nothing.
    bool none = false;
};

// An empty Weight_Percentage counts as 100. Below 100 the weight is rounded and clamped to 1..99:
// 99.6 gives 99, 0.4 gives 1, 0 gives none. NaN fails the "< 100" test and so counts as hard.
Weight weightOf(const pugi::xml_node &c)
{
    const std::string text = childText(c, "Weight_Percentage");
    const double w = text.empty() ? 100.0 : c.child("Weight_Percentage").text().as_double(100.0);
    Weight out;
    if (!(w < 100.0)) // also NaN
        return out;
    out.hard = false;
    out.none = !(w > 0.0);
    out.value = std::clamp(static_cast<int>(std::lround(w)), 1, 99);
    return out;
}

// A rule waiting for its codes to exist. Its code texts are resolved to ids in importFet after the
// text import. An empty kind marks a rule that stands for no single constraint (seating rules,
// block splits), and failures of those become notes.
struct PendingRule
{
    Rule rule;
    std::vector<std::string> codes; // code texts, resolved once the codes exist
    std::vector<std::string> rooms;
    std::string kind; // the FET kind it came from
};

// Builds the data set's text and the rules from the model.
class Builder
{
public:
    // Holds references to the model and the report; run fills both the report and the public
    // members below.
    explicit Builder(FetModel &model, FetImportReport &report) : m(model), rep(report) {}

    std::optional<Failure> run();
    // The exchange text written by writeText, read back by importText.
    std::string text;
    std::vector<PendingRule> rules;
    // One per event, in the order of events, filled at the end of run; the export uses it to find
    // each activity's block and offset.
    std::vector<FetEventMap> eventMaps;
    // Indexed like m.rooms, so a room code's position gives the room's FET name.
    const std::vector<std::string> &roomCodes() const { return roomCode; }

private:
    FetModel &m;
    FetImportReport &rep;

    // Events: each a list of blocks, each block activities (indexes) that start together.
    struct Event
    {
        // Each block lists activity indexes that start together (merged same-start activities) or
        // run in a row (joined by activitiesInRow); offsetOf gives each one's start within the
        // block.
        std::vector<std::vector<int>> blocks;
        // "A" followed by the id of the event's first activity, for example "A12".
        std::string code;
        std::vector<std::string> resources; // codes, in collection order, each once
        // True when every block has a fixed time; written as the event's lock flag.
        bool locked = false;
        std::vector<std::pair<int, int>> placed; // per block: day, hour (0: not placed)
    };
    std::vector<Event> events;
    std::vector<int> eventOf;  // activity index -> event index, -1 for inactive
    std::vector<int> blockOf;  // activity index -> block index within its event
    std::vector<int> offsetOf; // activity index -> periods after its block's start

    // Indexed like the model's name lists; each *At map gives a trimmed name's index.
    std::vector<std::string> teacherCode, subjectCode, tagCode, roomCode, subgroupCode;
    std::unordered_map<std::string, int> teacherAt, subjectAt, tagAt, roomAt, subgroupAt;
    // Codes in upper case, so no two codes differ only in letter case.
    std::unordered_set<std::string> usedCodes;
    // Bookings: per resource code the cells (day, hour).
    std::map<std::string, std::set<std::pair<int, int>>> bookings;
    // A std::map and std::set keep codes and then cells sorted, which writeText relies on to merge
    // neighbouring bells of one day into one booking.
    std::vector<std::pair<int, int>> fixedTime; // activity index -> (day, hour), 0 when not
    std::vector<int> fixedRoom;                 // activity index -> room index + 1, 0 when not
    std::vector<bool> fixedLocked;
    // Hard same-start constraints whose activities became one block; constraint counts these as
    // mapped without adding a rule.
    std::set<pugi::xml_node> mergedSameStart;
    // The activities carrying each constraint on one activity, by what the constraint asks.
    std::map<std::string, std::set<int>> alikeOnActivities;
    // Filled by the first pass of constraints over each list and read through
    // alikeOnEveryActivity.
    std::string askedOfActivity(const pugi::xml_node &c) const;
    bool alikeOnEveryActivity(const pugi::xml_node &c, int event) const;
    std::set<pugi::xml_node> mergedInRow;   // consecutive activities of a group held as one block
    // Read by writeText into each event's split rule, so every constraint must have been read
    // before writeText runs.
    std::map<std::size_t, int> hardSpacing; // event -> fewest days between its blocks
    // Set by constraint before anything else, because count appends the activities of this node to
    // a reason.
    pugi::xml_node current;                 // the constraint being read
    // Hard single preferred rooms; run decides after all constraints whether each becomes part of
    // the collection or a room-choice rule.
    std::vector<std::pair<int, int>> hardRooms; // activity index, room index

    std::string makeCode(std::string_view name, std::string_view prefix, int n);
    void count(const std::string &kind, bool mapped, const std::string &reason = {});
    std::optional<Failure> buildEvents(const pugi::xml_node &timeList);
    std::optional<Failure> constraints(const pugi::xml_node &list);
    std::optional<Failure> constraint(const pugi::xml_node &c);
    void writeText();
    // Consecutive activities of one group that become one block: successor per activity.
    std::vector<int> activitiesInRow(const pugi::xml_node &timeList);
    void roomsThatSeat();
    Failure tooManyMembers(const Event &ev) const;
    // Events bound by a preferred room of their own (activity, subject, tag), once known.
    std::vector<bool> ownRoom;
    // Turns a teacher's or a set's home room into a room-choice rule; see the comment above its
    // definition.
    void homeRooms(const std::string &kind, Rule r, const std::vector<std::string> &rooms);
    int blockLength(const std::vector<int> &block) const
    {
        // The block ends where its latest-ending activity ends. A row with durations 2 then 1 has
        // offsets 0 and 2, so its length is 3; activities starting together all have offset 0, so
        // the length is their duration.
        int length = 0;
        for (const int x : block)
            length = std::max(length, offsetOf[static_cast<std::size_t>(x)] +
                                          m.activities[static_cast<std::size_t>(x)].duration);
        return length;
    }

    int activityAt(int id) const
    {
        // The index of the activity with this id, or -1 when the file has no such id.
        const auto it = m.activityIndex.find(id);
        return it == m.activityIndex.end() ? -1 : it->second;
    }
    std::optional<Failure> slotOf(const std::string &kind, const std::string &day,
                                  const std::string &hour, std::pair<int, int> &out) const;
    std::optional<Failure> slotsOf(const pugi::xml_node &c, const char *item, const char *dayTag,
                                   const char *hourTag, Rule &rule, int &count) const;
    std::vector<std::string> subgroupCodesOf(const std::string &set) const;
    // The events of activities matched by the filters of an "Activities..." constraint.
    std::vector<int> matchedEvents(const pugi::xml_node &c, bool &partial) const;
    void addRule(const std::string &kind, Rule rule, std::vector<std::string> codes,
                 std::vector<std::string> rooms = {});
    // Activities of several events kept days apart (minDays) or, on a day they share, bells
    // apart (minGaps; the other RuleNoLimit): a days-apart rule on the events when each is
    // listed with all its blocks, beside the fewest days between an event's own blocks; counted
    // as mapped. Otherwise nothing is added or counted and the reason is returned.
    std::string daysApart(const std::string &kind, const Rule &base, const std::vector<int> &acts,
                          int minDays, int minGaps);
};

std::string Builder::makeCode(std::string_view name, std::string_view prefix, int n)
{
    std::string code;
    for (const char ch : name) {
        const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                        (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '_' ||
                        ch == '+' || ch == '/' || ch == '&';
        if (ok && code.size() < static_cast<std::size_t>(CodeLength))
            code += ch;
    }
    const auto upper = [](std::string s) {
        for (char &ch : s)
            if (ch >= 'a' && ch <= 'z')
                ch = static_cast<char>(ch - 'a' + 'A');
        return s;
    };
    // A name that is mostly characters a code cannot hold is better numbered.
    if (code.size() * 2 < std::min<std::size_t>(name.size(), 8) || code.empty() ||
        usedCodes.contains(upper(code))) {
        code = std::string(prefix) + std::to_string(n);
        for (int k = 1; usedCodes.contains(upper(code)); ++k)
            code = std::string(prefix) + std::to_string(n) + "~" + std::to_string(k);
    }
    // Each code returned is reserved, so makeCode never returns the same code twice in one
    // Builder.
    usedCodes.insert(upper(code));
    return code;
}

void Builder::count(const std::string &kind, bool mapped, const std::string &reason)
{
    // One call per constraint read. Only the first unmapped constraint of a kind gives the kind's
    // reason, with the activities of current appended. importFet may later move a mapped count
    // back to unmapped.
    FetKindCount &k = rep.kinds[kind];
    if (mapped) {
        ++k.mapped;
        ++rep.mapped;
    } else {
        ++k.unmapped;
        ++rep.unmapped;
        if (k.reason.empty())
            k.reason = reason + activitiesNamed(current);
    }
}

std::optional<Failure> Builder::slotOf(const std::string &kind, const std::string &day,
                                       const std::string &hour, std::pair<int, int> &out) const
{
    // Looks up trimmed day and hour names; an unknown one stops the import with the constraint's
    // kind in the message.
    const auto d = m.dayIndex.find(day);
    const auto h = m.hourIndex.find(hour);
    if (d == m.dayIndex.end())
        return Failure{"A " + kind + " names the day \"" + day +
                       "\", which the file does not list."};
    if (h == m.hourIndex.end())
        return Failure{"A " + kind + " names the hour \"" + hour +
                       "\", which the file does not list."};
    out = {d->second, h->second};
    return std::nullopt;
}

std::optional<Failure> Builder::slotsOf(const pugi::xml_node &c, const char *item,
                                        const char *dayTag, const char *hourTag, Rule &rule,
                                        int &n) const
{
    // Marks each listed slot in the rule and counts them in n; the first unknown day or hour stops
    // the import and leaves the rule partly filled.
    n = 0;
    for (const pugi::xml_node s : c.children(item)) {
        std::pair<int, int> slot;
        if (auto f = slotOf(c.name(), childText(s, dayTag), childText(s, hourTag), slot))
            return f;
        rule.setSlot(slot.first, slot.second, true);
        ++n;
    }
    return std::nullopt;
}

std::vector<std::string> Builder::subgroupCodesOf(const std::string &set) const
{
    // The codes of the atomic subgroups of a set, in the sorted order of their names. Every member
    // of a set was added as an atomic subgroup, so at() always finds it. An unknown set gives an
    // empty list, which callers check separately.
    std::vector<std::string> out;
    const auto it = m.setMembers.find(set);
    if (it == m.setMembers.end())
        return out;
    for (const std::string &s : it->second)
        out.push_back(subgroupCode[static_cast<std::size_t>(subgroupAt.at(s))]);
    return out;
}

std::vector<int> Builder::matchedEvents(const pugi::xml_node &c, bool &partial) const
{
    const std::string teacher = childText(c, "Teacher_Name");
    const std::string students = childText(c, "Students_Name");
    const std::string subject = childText(c, "Subject_Name");
    const std::string tag = childText(c, "Activity_Tag_Name");
    const std::string duration = childText(c, "Duration");
    // Filters follow FET's "Activities" constraints: an empty filter matches everything, names
    // must appear among the activity's own, and the duration is compared as decimal text. Only
    // active activities count, since inactive ones have no event.
    std::vector<int> matchedPerEvent(events.size(), 0);
    std::vector<int> activitiesPerEvent(events.size(), 0);
    for (std::size_t i = 0; i < m.activities.size(); ++i) {
        const int e = eventOf[i];
        if (e < 0)
            continue;
        ++activitiesPerEvent[static_cast<std::size_t>(e)];
        const Activity &a = m.activities[i];
        const auto has = [](const std::vector<std::string> &v, const std::string &s) {
            return std::find(v.begin(), v.end(), s) != v.end();
        };
        if ((!teacher.empty() && !has(a.teachers, teacher)) ||
            (!students.empty() && !has(a.students, students)) ||
            (!subject.empty() && a.subject != subject) || (!tag.empty() && !has(a.tags, tag)) ||
            (!duration.empty() && std::to_string(a.duration) != duration))
            continue;
        ++matchedPerEvent[static_cast<std::size_t>(e)];
    }
    std::vector<int> out;
    partial = false;
    // An event counts as matched when any of its activities is matched. partial reports an event
    // matched only in part: a filter on duration 2 over a group of blocks 2, 2 and 1 sets it.
    for (std::size_t e = 0; e < events.size(); ++e) {
        if (matchedPerEvent[e] == 0)
            continue;
        if (matchedPerEvent[e] != activitiesPerEvent[e])
            partial = true;
        out.push_back(static_cast<int>(e));
    }
    return out;
}

void Builder::addRule(const std::string &kind, Rule rule, std::vector<std::string> codes,
                      std::vector<std::string> rooms)
{
    // Only queued: codes stay texts until importFet resolves them after the text import.
    PendingRule p;
    p.rule = std::move(rule);
    p.codes = std::move(codes);
    p.rooms = std::move(rooms);
    p.kind = kind;
    rules.push_back(std::move(p));
}

std::string Builder::daysApart(const std::string &kind, const Rule &base,
                               const std::vector<int> &acts, int minDays, int minGaps)
{
    std::vector<int> evs;
    std::map<int, std::set<int>> listed; // event -> its blocks listed
    // evs keeps the events in the order their activities are first listed, and listed records
    // which blocks of each event are named.
    for (const int a : acts) {
        const int e = eventOf[static_cast<std::size_t>(a)];
        if (!listed.contains(e))
            evs.push_back(e);
        listed[e].insert(blockOf[static_cast<std::size_t>(a)]);
    }
    if (evs.size() < 2)
        return "its activities are blocks of one event";
    for (const auto &[e, blocks] : listed)
        if (blocks.size() != events[static_cast<std::size_t>(e)].blocks.size())
            return "it binds only some blocks of a group";
    const int days = static_cast<int>(m.days.size());
    const int bells = static_cast<int>(m.hours.size());
    // Events kept minDays apart fit in a week of `days` days only when minDays is at most days -
    // 1: on 5 days, 4 works (day 1 and day 5) and 5 does not.
    if (minDays > days - 1)
        return "more days apart than the week has";
    Rule r = base;
    r.kind = RuleKind::DaysApart;
    r.scope = RuleScope::Set;
    r.a = static_cast<std::int16_t>(minDays > 0 ? minDays : RuleNoLimit);
    // More free bells than a day can hold between two blocks: they never share a day.
    if (minGaps > std::max(bells - 2, 0))
        r.a = 1;
    else if (minGaps > 0)
        r.b = static_cast<std::int16_t>(minGaps);
    std::vector<std::string> codes;
    for (const int e : evs)
        codes.push_back(events[static_cast<std::size_t>(e)].code);
    addRule(kind, r, std::move(codes));
    // The fewest days hold between the blocks of one event too (the bells between them need no
    // rule: the placers give an event one block a day).
    for (const auto &[e, blocks] : listed) {
        const auto ee = static_cast<std::size_t>(e);
        if (minDays <= 0 || blocks.size() < 2)
            continue;
        if (base.hard) {
            hardSpacing.try_emplace(ee, 0);
            hardSpacing[ee] = std::max(hardSpacing[ee], minDays);
        } else {
            Rule spacing = base;
            spacing.kind = RuleKind::Spacing;
            spacing.a = static_cast<std::int16_t>(minDays);
            addRule(kind, spacing, {events[ee].code});
        }
    }
    // The constraint is counted once, however many rules it added.
    count(kind, true);
    return {};
}

std::optional<Failure> Builder::buildEvents(const pugi::xml_node &timeList)
{
    const std::size_t n = m.activities.size();
    // These arrays cover every activity, inactive ones included, so activity indexes work
    // directly.
    fixedTime.assign(n, {0, 0});
    fixedRoom.assign(n, 0);
    fixedLocked.assign(n, false);
    // Fixed starting times (hard, active) first: they decide which groups stay whole.
    for (const pugi::xml_node c : timeList.children("ConstraintActivityPreferredStartingTime")) {
        // Only active hard ones fix an activity; soft preferred times become slots rules in
        // constraint.
        if (childText(c, "Active") == "false" || !weightOf(c).hard)
            continue;
        const auto id = wholeNumber(childText(c, "Activity_Id"));
        const int a = id ? activityAt(static_cast<int>(*id)) : -1;
        if (a < 0)
            continue; // named as an unknown id when the constraint itself is read
        std::pair<int, int> slot;
        // An unknown day or hour stops the import here, before any event exists.
        if (auto f = slotOf(c.name(), childText(c, "Preferred_Day"), childText(c, "Preferred_Hour"),
                            slot))
            return f;
        // The activity is fixed even when it would run past the day's end; constraint later counts
        // such a constraint as unmapped.
        fixedTime[static_cast<std::size_t>(a)] = slot;
        fixedLocked[static_cast<std::size_t>(a)] = true;
    }

    // Activities that start together at 100%, single and of one duration, are one block.
    std::vector<int> parent(n);
    // A union-find over activity indexes: each activity starts as its own root.
    std::iota(parent.begin(), parent.end(), 0);
    // Finds the root with path halving, pointing each visited node at its grandparent. With
    // parents 3→2→1→1, find(3) returns 1 and leaves 3 pointing at 1.
    const std::function<int(int)> find = [&](int x) {
        while (parent[static_cast<std::size_t>(x)] != x)
            x = parent[static_cast<std::size_t>(x)] =
                parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
        return x;
    };
    // Active activities per group; an activity is single when it has no group or is the only
    // active one in it.
    std::map<int, int> groupSize;
    for (const Activity &a : m.activities)
        if (a.active && a.group != 0)
            ++groupSize[a.group];
    const auto single = [&](int i) {
        const Activity &a = m.activities[static_cast<std::size_t>(i)];
        return a.group == 0 || groupSize[a.group] <= 1;
    };
    // Only hard, active constraints whose ids are all known and active, naming at least two
    // activities, can merge activities.
    for (const pugi::xml_node c : timeList.children("ConstraintActivitiesSameStartingTime")) {
        if (childText(c, "Active") == "false" || !weightOf(c).hard)
            continue;
        std::vector<int> acts;
        bool ok = true;
        for (const std::string &t : childTexts(c, "Activity_Id")) {
            const auto id = wholeNumber(t);
            const int a = id ? activityAt(static_cast<int>(*id)) : -1;
            if (a < 0 || !m.activities[static_cast<std::size_t>(a)].active) {
                ok = false;
                break;
            }
            acts.push_back(a);
        }
        if (!ok || acts.size() < 2)
            continue;
        // Every activity must be single, last as long as the first and have the same fixed time,
        // which may be none, so the merged block has one start and one length.
        for (const int a : acts) {
            const Activity &x = m.activities[static_cast<std::size_t>(a)];
            if (!single(a) ||
                x.duration != m.activities[static_cast<std::size_t>(acts[0])].duration ||
                fixedTime[static_cast<std::size_t>(a)] !=
                    fixedTime[static_cast<std::size_t>(acts[0])])
                ok = false;
        }
        if (!ok)
            continue;
        // Each activity's root is pointed at the first activity's root, so all of them share one
        // root.
        for (const int a : acts)
            parent[static_cast<std::size_t>(find(a))] = find(acts[0]);
        // Recorded so that constraint counts this constraint without adding a same-start rule.
        mergedSameStart.insert(c);
    }

    // Blocks: merged activities; events: blocks of one activity group. A group whose
    // activities are fixed only in part loses the fixed ones to events of their own, so that
    // the locked ones stay where they are and the rest may move.
    std::map<int, std::vector<int>> blockMembers;
    // Each root lists its block's active activities in index order; a root's own index is the
    // block's key.
    for (std::size_t i = 0; i < n; ++i)
        if (m.activities[i].active)
            blockMembers[find(static_cast<int>(i))].push_back(static_cast<int>(i));
    std::map<int, bool> groupAllFixed, groupAnyFixed;
    // For each group: whether any and whether all of its active activities have a fixed time. A
    // group fixed only in part is split so its free activities can move.
    for (std::size_t i = 0; i < n; ++i) {
        const Activity &a = m.activities[i];
        if (!a.active || a.group == 0)
            continue;
        const bool fixed = fixedTime[i].first != 0;
        groupAllFixed.try_emplace(a.group, true);
        groupAllFixed[a.group] = groupAllFixed[a.group] && fixed;
        groupAnyFixed[a.group] = groupAnyFixed[a.group] || fixed;
    }
    eventOf.assign(n, -1);
    blockOf.assign(n, -1);
    offsetOf.assign(n, 0);
    // activitiesInRow gives each activity's successor in a row; followsAnother marks every
    // activity that has a predecessor.
    const std::vector<int> next = activitiesInRow(timeList);
    std::vector<bool> followsAnother(n, false);
    for (std::size_t i = 0; i < n; ++i)
        if (next[i] >= 0)
            followsAnother[static_cast<std::size_t>(next[i])] = true;
    // A row of activities is one block, the activities in their order.
    for (std::size_t i = 0; i < n; ++i) {
        if (next[i] < 0 || followsAnother[i])
            continue;
        std::vector<int> &members = blockMembers[static_cast<int>(i)];
        int offset = m.activities[i].duration;
        for (int x = next[i]; x >= 0; x = next[static_cast<std::size_t>(x)]) {
            members.push_back(x);
            offsetOf[static_cast<std::size_t>(x)] = offset;
            offset += m.activities[static_cast<std::size_t>(x)].duration;
        }
    }
    // What the time constraints on one activity alone ask of it. The activities of a group that
    // differ in them are events of their own, one per set of activities asked alike: a rule on
    // an event binds every block, and the fewest days between the parts of the group become a
    // rule across their events.
    std::vector<std::vector<std::string>> ownTimes(n);
    // Only active constraints of these three kinds, at any weight, are collected; each activity
    // gets one text per such constraint, as askedOfActivity writes it.
    for (const pugi::xml_node c : timeList.children()) {
        const std::string_view kind = c.name();
        if (c.type() != pugi::node_element || childText(c, "Active") == "false" ||
            (kind != "ConstraintActivityPreferredTimeSlots" &&
             kind != "ConstraintActivityPreferredStartingTimes" &&
             kind != "ConstraintActivityEndsStudentsDay"))
            continue;
        const auto id = wholeNumber(childText(c, "Activity_Id"));
        const int a = id ? activityAt(static_cast<int>(*id)) : -1;
        if (a >= 0)
            ownTimes[static_cast<std::size_t>(a)].push_back(askedOfActivity(c));
    }
    // The sorted texts of the block's activities, joined with line breaks, so the same constraints
    // in any order give the same key.
    const auto ownTimesOfBlock = [&](std::size_t i) {
        std::vector<std::string> asked;
        for (const int x : blockMembers[static_cast<int>(i)])
            for (const std::string &t : ownTimes[static_cast<std::size_t>(x)])
                asked.push_back(t);
        std::sort(asked.begin(), asked.end());
        std::string key;
        for (const std::string &t : asked)
            key += t + '\n';
        return key;
    };
    std::map<std::pair<int, std::string>, int> eventOfGroup;
    for (std::size_t i = 0; i < n; ++i) {
        const Activity &a = m.activities[i];
        // Each block is visited once, through its root; followers in a row are already inside
        // their head's block.
        if (!a.active || find(static_cast<int>(i)) != static_cast<int>(i) || followsAnother[i])
            continue;
        int e = -1;
        // A group stays together unless it is fixed only in part; blocks of the group with the
        // same key share one event. A group of three where one activity has its own preferred
        // slots becomes two events, one for that activity and one for the other two.
        const bool keepWithGroup =
            a.group != 0 && !(groupAnyFixed[a.group] && !groupAllFixed[a.group]);
        const std::pair<int, std::string> part{a.group,
                                               keepWithGroup ? ownTimesOfBlock(i) : std::string()};
        if (keepWithGroup) {
            const auto it = eventOfGroup.find(part);
            if (it != eventOfGroup.end())
                e = it->second;
        }
        if (e < 0) {
            e = static_cast<int>(events.size());
            events.emplace_back();
            if (keepWithGroup)
                eventOfGroup[part] = e;
        }
        Event &ev = events[static_cast<std::size_t>(e)];
        const int b = static_cast<int>(ev.blocks.size());
        ev.blocks.push_back(blockMembers[static_cast<int>(i)]);
        // A block's fixed time is its root's: merged activities share a fixed time, and rows hold
        // only unfixed activities, so those get (0, 0).
        ev.placed.push_back(fixedTime[i]);
        for (const int x : ev.blocks.back()) {
            eventOf[static_cast<std::size_t>(x)] = e;
            blockOf[static_cast<std::size_t>(x)] = b;
        }
    }
    // The total is checked before any code is made, so an oversized file fails before makeCode
    // runs.
    if (static_cast<std::size_t>(m.teachers.size() + m.subjects.size() + m.tags.size() +
                                 m.rooms.size() + m.subgroups.size() + events.size()) >
        static_cast<std::size_t>(MaxCodes))
        return Failure{"The file needs " +
                       std::to_string(m.teachers.size() + m.subjects.size() + m.tags.size() +
                                      m.rooms.size() + m.subgroups.size() + events.size()) +
                       " codes (teachers, subgroups, rooms, subjects, tags and events); a data "
                       "set holds " +
                       std::to_string(MaxCodes) + "."};

    // Codes: events by their first activity's id, then the resources by name.
    for (Event &ev : events) {
        // The first activity is the one with the lowest index, that is, the one that comes first
        // in the file, which is not always the lowest id.
        int first = ev.blocks.front().front();
        for (const auto &block : ev.blocks)
            first = std::min(first, *std::min_element(block.begin(), block.end()));
        ev.code = makeCode("", "A", m.activities[static_cast<std::size_t>(first)].id);
    }
    // Resources are numbered by list position from 1. Lists made earlier claim readable codes
    // first: teachers before subgroups, rooms, subjects and tags.
    const auto codes = [&](const std::vector<std::string> &names, std::string_view prefix,
                           std::vector<std::string> &out,
                           std::unordered_map<std::string, int> &at) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            out.push_back(makeCode(names[i], prefix, static_cast<int>(i) + 1));
            at[names[i]] = static_cast<int>(i);
        }
    };
    codes(m.teachers, "T", teacherCode, teacherAt);
    codes(m.subgroups, "G", subgroupCode, subgroupAt);
    codes(m.rooms, "R", roomCode, roomAt);
    codes(m.subjects, "S", subjectCode, subjectAt);
    codes(m.tags, "TAG", tagCode, tagAt);

    // Collections: every resource of every activity of the event, each once.
    for (Event &ev : events) {
        // seen keeps each resource once, in the order first met: teachers, then subgroups, subject
        // and tags of each activity in block order.
        std::set<std::string> seen;
        const auto add = [&](const std::string &code) {
            if (seen.insert(code).second)
                ev.resources.push_back(code);
        };
        for (const auto &block : ev.blocks) {
            for (const int x : block) {
                const Activity &a = m.activities[static_cast<std::size_t>(x)];
                for (const std::string &t : a.teachers)
                    add(teacherCode[static_cast<std::size_t>(teacherAt[t])]);
                for (const std::string &s : a.students)
                    for (const std::string &g : subgroupCodesOf(s))
                        add(g);
                if (!a.subject.empty())
                    add(subjectCode[static_cast<std::size_t>(subjectAt[a.subject])]);
                for (const std::string &t : a.tags)
                    add(tagCode[static_cast<std::size_t>(tagAt[t])]);
            }
        }
        // An event is locked only when every block has a fixed time; an event with no block placed
        // stays unlocked.
        bool all = true;
        for (const auto &p : ev.placed)
            all = all && p.first != 0;
        ev.locked = all;
    }
    // One member less than MaxMembers is allowed, since run may still add a room to the
    // collection.
    for (const Event &ev : events)
        if (ev.resources.size() > static_cast<std::size_t>(MaxMembers - 1))
            return tooManyMembers(ev);
    return std::nullopt;
}

// FET's home room of a teacher binds the activities of that teacher alone, a students set's those
// of that set alone (not of a group or subgroup in it), and neither binds an activity with
// preferred rooms of its own, by its subject or by its tags, at any weight. They become a
// room-choice rule on the events holding such activities.
void Builder::homeRooms(const std::string &kind, Rule r, const std::vector<std::string> &rooms)
{
    // Computed once, at the first home-room constraint, from the space list itself. Every active
    // constraint whose kind ends in PreferredRoom or PreferredRooms marks the events it reaches,
    // whatever its weight.
    if (ownRoom.empty()) {
        ownRoom.assign(events.size(), false);
        const pugi::xml_node list = m.doc.child("fet").child("Space_Constraints_List");
        for (const pugi::xml_node c : list.children()) {
            const std::string k = c.name();
            const bool roomKind = k.ends_with("PreferredRoom") || k.ends_with("PreferredRooms");
            if (childText(c, "Active") == "false" || !roomKind)
                continue;
            const auto id = wholeNumber(childText(c, "Activity_Id"));
            const std::string subject = childText(c, "Subject");
            const std::string tag = childText(c, "Activity_Tag");
            for (std::size_t i = 0; i < m.activities.size(); ++i) {
                const Activity &a = m.activities[i];
                if (eventOf[i] < 0)
                    continue;
                const bool tagged = std::find(a.tags.begin(), a.tags.end(), tag) != a.tags.end();
                // The "ConstraintSubjectActivityTag" test must come before "ConstraintSubject",
                // since both start the same way; any remaining kind matches by tag. An
                // activity-tag kind does not start with "ConstraintActivityPreferred" and falls
                // through to the tag test.
                const bool hit = k.starts_with("ConstraintActivityPreferred") ? id && a.id == *id
                                 : k.starts_with("ConstraintSubjectActivityTag")
                                     ? a.subject == subject && tagged
                                 : k.starts_with("ConstraintSubject") ? a.subject == subject
                                                                      : tagged;
                if (hit)
                    ownRoom[static_cast<std::size_t>(eventOf[i])] = true;
            }
        }
    }
    // The name comes from the Teacher or Students field of the constraint being read; current was
    // set by constraint.
    const bool ofTeacher = kind.starts_with("ConstraintTeacher");
    const std::string name = childText(current, ofTeacher ? "Teacher" : "Students");
    std::vector<std::string> codes;
    std::vector<bool> taken(events.size(), false);
    for (std::size_t i = 0; i < m.activities.size(); ++i) {
        const Activity &a = m.activities[i];
        const int e = eventOf[i];
        const std::vector<std::string> &who = ofTeacher ? a.teachers : a.students;
        // Only activities whose only teacher, or only students set, is exactly that name count; an
        // activity naming a group inside the set does not. taken lists each event once.
        if (e < 0 || who.size() != 1 || who.front() != name ||
            ownRoom[static_cast<std::size_t>(e)] || taken[static_cast<std::size_t>(e)])
            continue;
        taken[static_cast<std::size_t>(e)] = true;
        codes.push_back(events[static_cast<std::size_t>(e)].code);
    }
    if (!codes.empty()) {
        r.kind = RuleKind::RoomChoice;
        r.scope = codes.size() == 1 ? RuleScope::Code : RuleScope::Set;
        addRule(kind, r, std::move(codes), rooms);
    }
    // Counted as mapped even when no event qualifies and no rule is added.
    count(kind, true);
}

// FET gives an activity only a room that seats its students (the file's number, else its sets'
// numbers added up). An event whose room rules name a room too small for it gets a rule on the
// rooms that seat it, so that a room is chosen from both; events of one size share the rule.
void Builder::roomsThatSeat()
{
    std::map<int, std::vector<std::string>> eventsOfSize;
    for (std::size_t e = 0; e < events.size(); ++e) {
        const Event &ev = events[e];
        // need is the largest count among the event's activities: the file's own number, else the
        // sum of its sets' sizes. Sets of 12 and 15 with no own number give 27.
        int need = 0;
        bool single = true;
        for (const auto &block : ev.blocks) {
            single = single && block.size() == 1;
            for (const int x : block) {
                const Activity &a = m.activities[static_cast<std::size_t>(x)];
                int n = a.studentCount;
                if (n < 0) {
                    n = 0;
                    for (const std::string &set : a.students)
                        n += m.setSize.contains(set) ? m.setSize.at(set) : 0;
                }
                need = std::max(need, n);
            }
        }
        if (!single || need <= 0) // activities starting together each have a room of their own
            continue;
        bool tooSmall = false;
        // Looks for queued room rules that name the event, either by its code or, for an
        // EventsWith rule, by one of its resources.
        for (const PendingRule &p : rules) {
            if (p.rule.kind != RuleKind::RoomChoice && p.rule.kind != RuleKind::HomeRoom)
                continue;
            const auto names = [&](const std::vector<std::string> &list) {
                return std::any_of(list.begin(), list.end(), [&](const std::string &c) {
                    return c == ev.code || (p.rule.scope == RuleScope::EventsWith &&
                                            std::find(ev.resources.begin(), ev.resources.end(),
                                                      c) != ev.resources.end());
                });
            };
            if (!names(p.codes))
                continue;
            for (const std::string &room : p.rooms) {
                const auto at = std::find(roomCode.begin(), roomCode.end(), room);
                if (at == roomCode.end())
                    continue;
                const int capacity =
                    m.roomCapacity[static_cast<std::size_t>(at - roomCode.begin())];
                // A capacity of 0 is unknown and never counts as too small.
                tooSmall = tooSmall || (capacity > 0 && capacity < need);
            }
        }
        if (tooSmall)
            eventsOfSize[need].push_back(ev.code);
    }
    // One rule for all events of each size, listing every room of unknown capacity or one that
    // seats that many. This must run after all room rules are queued, since it reads the queue.
    for (auto &[need, codes] : eventsOfSize) {
        std::vector<std::string> rooms;
        for (std::size_t i = 0; i < m.rooms.size(); ++i)
            if (m.roomCapacity[i] == 0 || m.roomCapacity[i] >= need)
                rooms.push_back(roomCode[i]);
        if (rooms.empty())
            continue; // no room seats them: FET cannot place them either
        Rule r;
        r.kind = RuleKind::RoomChoice;
        r.scope = RuleScope::Set;
        addRule({}, r, std::move(codes), std::move(rooms));
    }
}

// Builds the failure for an event whose collection exceeds MaxMembers - 1. It names the students
// sets of its activities, how many subgroups they cover, and how many other events are as large.
Failure Builder::tooManyMembers(const Event &ev) const
{
    // Every subgroup is a resource of its own: FET schedules each one apart, and one resource
    // for a whole year would not meet its subgroups' other activities.
    const Activity &first = m.activities[static_cast<std::size_t>(ev.blocks.front().front())];
    std::set<std::string> sets, subgroups;
    for (const auto &block : ev.blocks)
        for (const int x : block)
            for (const std::string &set : m.activities[static_cast<std::size_t>(x)].students) {
                sets.insert(set);
                for (const std::string &g : subgroupCodesOf(set))
                    subgroups.insert(g);
            }
    std::string named;
    for (const std::string &set : sets)
        named += (named.empty() ? "" : ", ") + set;
    int large = 0;
    // large counts this event as well, hence large - 1 in the message.
    for (const Event &other : events)
        large += other.resources.size() > static_cast<std::size_t>(MaxMembers - 1) ? 1 : 0;
    return Failure{
        "Activity " + std::to_string(first.id) + " needs " + std::to_string(ev.resources.size()) +
        " teachers, subgroups, subjects and tags; an event holds at most " +
        std::to_string(MaxMembers - 1) + " beside its room. Its students (" + named + ") are " +
        std::to_string(subgroups.size()) +
        " subgroups, and each subgroup the activity covers is a member of its own, as FET "
        "schedules each subgroup apart. " +
        (large > 1 ? std::to_string(large - 1) + " more activities of the file are as large. "
                   : std::string()) +
        "Fewer subgroups (fewer divisions of the years) would let the file be imported; nothing "
        "was imported."};
}

std::vector<int> Builder::activitiesInRow(const pugi::xml_node &timeList)
{
    // Returns each activity's successor in a row, -1 when none, and records in mergedInRow each
    // constraint that joined two activities.
    const std::size_t n = m.activities.size();
    std::vector<int> next(n, -1), prev(n, -1);
    // Ids of Activity_Id, First_Activity_Id and Second_Activity_Id children in that order, with -1
    // for an unknown id.
    const auto idsOf = [&](const pugi::xml_node &c) {
        std::vector<int> out;
        for (const char *tag : {"Activity_Id", "First_Activity_Id", "Second_Activity_Id"})
            for (const std::string &t : childTexts(c, tag)) {
                const auto id = wholeNumber(t);
                out.push_back(id ? activityAt(static_cast<int>(*id)) : -1);
            }
        return out;
    };
    // Two activities of one group, consecutive (then grouped, in either order) at 100%, neither
    // fixed. The activities of a group have the same teachers, students and subject, so which
    // of two grouped ones comes first changes no resource's periods.
    struct Candidate
    {
        // eitherOrder is set for grouped constraints, which may join the two activities in either
        // order.
        pugi::xml_node c;
        int a, b;
        bool eitherOrder;
    };
    std::vector<Candidate> candidates;
    std::set<pugi::xml_node> candidateNodes;
    std::vector<pugi::xml_node> pairs;
    // Consecutive constraints come before grouped ones, so a consecutive pair claims its
    // activities first.
    for (const char *kind :
         {"ConstraintTwoActivitiesConsecutive", "ConstraintTwoActivitiesGrouped"})
        for (const pugi::xml_node c : timeList.children(kind))
            pairs.push_back(c);
    for (const pugi::xml_node c : pairs) {
        if (childText(c, "Active") == "false" || !weightOf(c).hard)
            continue;
        const std::vector<int> ids = idsOf(c);
        // Exactly two distinct known activities, both active and of the same group, with neither
        // fixed in time.
        if (ids.size() != 2 || ids[0] < 0 || ids[1] < 0 || ids[0] == ids[1])
            continue;
        const auto a = static_cast<std::size_t>(ids[0]), b = static_cast<std::size_t>(ids[1]);
        const Activity &x = m.activities[a], &y = m.activities[b];
        if (!x.active || !y.active || x.group == 0 || x.group != y.group ||
            fixedTime[a].first != 0 || fixedTime[b].first != 0)
            continue;
        candidates.push_back(
            {c, ids[0], ids[1], std::string_view(c.name()) == "ConstraintTwoActivitiesGrouped"});
        candidateNodes.insert(c);
    }
    if (candidates.empty())
        return next;

    // A block has one start: an activity whose own start or end another constraint speaks of
    // stays a block of its own. What is counted over periods or days keeps its meaning.
    const std::set<std::string> overPeriods = {
        "ConstraintBasicCompulsoryTime",          "ConstraintBreakTimes",
        "ConstraintMinDaysBetweenActivities",     "ConstraintActivitiesNotOverlapping",
        "ConstraintActivitiesSameStartingDay",    "ConstraintActivityPreferredTimeSlots",
        "ConstraintActivitiesPreferredTimeSlots",
    };
    // bound marks an activity named by some other constraint that speaks of its start or end; such
    // an activity is never joined.
    std::vector<bool> bound(n, false);
    // The fewest days at 100% between activities: those cannot share a block.
    std::vector<std::vector<int>> spacedBy(n);
    int spacing = 0;
    // The candidates themselves and the not-available kinds, which name no activity, are skipped.
    for (const pugi::xml_node c : timeList.children()) {
        const std::string kind = c.name();
        if (c.type() != pugi::node_element || childText(c, "Active") == "false" ||
            candidateNodes.contains(c) || kind.ends_with("NotAvailableTimes"))
            continue;
        // Each active hard min-days constraint with MinDays above 0 gets a number, and each
        // activity it names records that number.
        if (kind == "ConstraintMinDaysBetweenActivities") {
            const auto minDays = wholeNumber(childText(c, "MinDays"));
            if (weightOf(c).hard && minDays && *minDays > 0) {
                for (const int a : idsOf(c))
                    if (a >= 0)
                        spacedBy[static_cast<std::size_t>(a)].push_back(spacing);
                ++spacing;
            }
            continue;
        }
        if (overPeriods.contains(kind))
            continue;
        const std::vector<int> ids = idsOf(c);
        for (const int a : ids)
            if (a >= 0)
                bound[static_cast<std::size_t>(a)] = true;
        // A constraint with no ids binds activities through its filters, but only for the
        // "Activities" and "Subactivities" kinds. With every filter empty it binds every activity;
        // a teacher's max-hours constraint binds none.
        if (!ids.empty() || !(kind.starts_with("ConstraintActivities") ||
                              kind.starts_with("ConstraintSubactivities")))
            continue;
        const std::string teacher = childText(c, "Teacher_Name");
        const std::string students = childText(c, "Students_Name");
        const std::string subject = childText(c, "Subject_Name");
        const std::string tag = childText(c, "Activity_Tag_Name");
        const std::string duration = childText(c, "Duration");
        const auto has = [](const std::vector<std::string> &v, const std::string &s) {
            return std::find(v.begin(), v.end(), s) != v.end();
        };
        for (std::size_t i = 0; i < n; ++i) {
            const Activity &a = m.activities[i];
            if ((teacher.empty() || has(a.teachers, teacher)) &&
                (students.empty() || has(a.students, students)) &&
                (subject.empty() || a.subject == subject) && (tag.empty() || has(a.tags, tag)) &&
                (duration.empty() || std::to_string(a.duration) == duration))
                bound[i] = true;
        }
    }

    // Walks back to the row's head, then forward, giving the whole row in order; a lone activity
    // is a row of one.
    const auto rowOf = [&](int a) {
        while (prev[static_cast<std::size_t>(a)] >= 0)
            a = prev[static_cast<std::size_t>(a)];
        std::vector<int> row;
        for (; a >= 0; a = next[static_cast<std::size_t>(a)])
            row.push_back(a);
        return row;
    };
    const int bells = static_cast<int>(m.hours.size());
    // Joins a before b only when a has no successor, b no predecessor, neither is bound, and the
    // two are not already one row (that would close a circle). The joined row must also fit in a
    // day and share no min-days constraint between two of its activities.
    const auto joins = [&](int a, int b) {
        const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
        if (bound[ua] || bound[ub] || next[ua] >= 0 || prev[ub] >= 0)
            return false;
        const std::vector<int> first = rowOf(a), second = rowOf(b);
        if (first.front() == second.front())
            return false; // a circle
        int length = 0;
        std::set<int> spaced;
        bool apart = false;
        for (const std::vector<int> *row : {&first, &second})
            for (const int x : *row) {
                length += m.activities[static_cast<std::size_t>(x)].duration;
                for (const int k : spacedBy[static_cast<std::size_t>(x)])
                    apart = !spaced.insert(k).second || apart;
            }
        // With 4 bells, a row of durations 2 and 1 cannot take a further activity of 2 (5 > 4).
        if (length > bells || apart)
            return false;
        next[ua] = b;
        prev[ub] = a;
        return true;
    };
    // A grouped pair tries a then b, and then b then a; a pair that joins in neither order stays
    // two blocks and is read as a constraint later.
    for (const Candidate &k : candidates)
        if (joins(k.a, k.b) || (k.eitherOrder && joins(k.b, k.a)))
            mergedInRow.insert(k.c);
    return next;
}

std::optional<Failure> Builder::run()
{
    const pugi::xml_node root = m.doc.child("fet");
    // The counts of the model go to the report first, so they stand even when the build fails
    // below.
    rep.version = m.version;
    rep.notes = m.notes;
    rep.institution = m.institution;
    rep.days = static_cast<int>(m.days.size());
    rep.hours = static_cast<int>(m.hours.size());
    rep.teachers = static_cast<int>(m.teachers.size());
    rep.subgroups = static_cast<int>(m.subgroups.size());
    rep.rooms = static_cast<int>(m.rooms.size());
    rep.subjects = static_cast<int>(m.subjects.size());
    rep.tags = static_cast<int>(m.tags.size());
    for (const Activity &a : m.activities)
        (a.active ? rep.activities : rep.inactiveActivities) += 1;

    // Events must exist before constraints are read, since constraints refer to events, blocks and
    // codes.
    if (auto f = buildEvents(root.child("Time_Constraints_List")))
        return f;
    rep.events = static_cast<int>(events.size());
    // Time constraints come before space constraints. Both lists feed alikeOnActivities, and the
    // space pass fills fixedRoom and hardRooms, which are used just below.
    if (auto f = constraints(root.child("Time_Constraints_List")))
        return f;
    if (auto f = constraints(root.child("Space_Constraints_List")))
        return f;

    // Rooms fixed at 100% for every block of an event join its collection; an event whose
    // blocks have other rooms, or none, gets a room-choice rule for the block's room instead.
    std::vector<bool> roomInCollection(events.size(), false);
    // room stays -1 when the first activity has no fixed room. same holds only when every activity
    // of every block has one and the same fixed room.
    for (std::size_t e = 0; e < events.size(); ++e) {
        Event &ev = events[e];
        int room = -1;
        bool same = true;
        for (const auto &block : ev.blocks)
            for (const int x : block) {
                const int r = fixedRoom[static_cast<std::size_t>(x)] - 1;
                if (room == -1)
                    room = r;
                same = same && r == room && r >= 0;
            }
        if (same && room >= 0) {
            ev.resources.push_back(roomCode[static_cast<std::size_t>(room)]);
            roomInCollection[e] = true;
        }
    }
    // A hard room whose event did not take it into its collection becomes a room-choice rule for
    // that event; one is queued per constraint, and importFet drops the repeats.
    for (const auto &[a, room] : hardRooms) {
        const int e = eventOf[static_cast<std::size_t>(a)];
        if (roomInCollection[static_cast<std::size_t>(e)])
            continue;
        Rule r;
        r.kind = RuleKind::RoomChoice;
        addRule("ConstraintActivityPreferredRoom", r, {events[static_cast<std::size_t>(e)].code},
                {roomCode[static_cast<std::size_t>(room)]});
    }
    // Runs after every room rule is queued, since it reads them all; writeText then runs after
    // hardSpacing is complete.
    roomsThatSeat();
    writeText();
    for (const Event &ev : events) {
        FetEventMap map;
        map.code = ev.code;
        for (const auto &block : ev.blocks) {
            FetBlock b;
            // Each FetBlock keeps the block's length and its activities' ids with their offsets,
            // which placeBlocks uses to turn a placed run back into starting times.
            b.duration = blockLength(block);
            for (const int x : block) {
                b.activities.push_back(m.activities[static_cast<std::size_t>(x)].id);
                b.offsets.push_back(offsetOf[static_cast<std::size_t>(x)]);
            }
            map.blocks.push_back(std::move(b));
        }
        eventMaps.push_back(std::move(map));
    }
    return std::nullopt;
}

// What a constraint on one activity asks, apart from which activity: its kind and every other
// field, nested ones included.
std::string Builder::askedOfActivity(const pugi::xml_node &c) const
{
    // Writes the kind, then each element child's name and own text, descending into nested
    // elements. Activity_Id and Comments are left out at the top level only. Two
    // PreferredTimeSlots constraints with the same weight and the same slots in the same order on
    // different activities give the same text; the same slots in another order do not.
    std::string asked = c.name();
    const std::function<void(const pugi::xml_node &)> add = [&](const pugi::xml_node &n) {
        for (const pugi::xml_node x : n.children()) {
            if (x.type() != pugi::node_element)
                continue;
            const std::string_view name = x.name();
            // In the first call n is c itself, so comparing addresses singles out the constraint's
            // direct children.
            if (&n == &c && (name == "Activity_Id" || name == "Comments"))
                continue;
            asked += '<';
            asked += name;
            asked += '>';
            asked += x.child_value();
            add(x);
        }
    };
    add(c);
    return asked;
}

// Whether every activity of `event` carries a constraint asking what `c` asks: only then does a
// rule on the event (which binds all its blocks) say what the file says.
bool Builder::alikeOnEveryActivity(const pugi::xml_node &c, int event) const
{
    // The event's activities are found through eventOf; each must appear in the set of activities
    // carrying this same text.
    const auto found = alikeOnActivities.find(askedOfActivity(c));
    if (found == alikeOnActivities.end())
        return false;
    for (std::size_t x = 0; x < eventOf.size(); ++x)
        if (eventOf[x] == event && !found->second.contains(static_cast<int>(x)))
            return false;
    return true;
}

std::optional<Failure> Builder::constraints(const pugi::xml_node &list)
{
    // The first pass records, per asked text, every activity that carries an active
    // single-activity constraint in this list. The second pass can then tell whether a constraint
    // covers a whole event. The map is not cleared between the two lists.
    for (const pugi::xml_node c : list.children()) {
        if (c.type() != pugi::node_element || childText(c, "Active") == "false" ||
            !std::string_view(c.name()).starts_with("ConstraintActivity"))
            continue;
        const int a = activityAt(std::atoi(childText(c, "Activity_Id").c_str()));
        if (a >= 0)
            alikeOnActivities[askedOfActivity(c)].insert(a);
    }
    // Constraints are read in file order, and the first failure stops the reading.
    for (const pugi::xml_node c : list.children())
        if (c.type() == pugi::node_element)
            if (auto f = constraint(c))
                return f;
    return std::nullopt;
}

std::optional<Failure> Builder::constraint(const pugi::xml_node &c)
{
    const std::string kind = c.name();
    // Set before anything else, so count and homeRooms read this constraint.
    current = c;
    if (childText(c, "Active") == "false") {
        ++rep.kinds[kind].inactive;
        ++rep.inactive;
        return std::nullopt;
    }
    ++rep.activeConstraints;
    const Weight w = weightOf(c);
    const auto isKind = [&](std::string_view k) { return kind == k; };
    // A kind missing from MappingTable is unmapped. The two Subactivities kinds get their own
    // reason.
    if (!std::any_of(std::begin(MappingTable), std::end(MappingTable),
                     [&](const FetMapping &row) { return row.kind == kind; })) {
        count(kind, false,
              kind == "ConstraintSubactivitiesPreferredStartingTimes" ||
                      kind == "ConstraintSubactivitiesPreferredTimeSlots"
                  ? "it binds the same block of each group; a slots rule binds every block of "
                    "an event"
                  : "no rule of this kind");
        return std::nullopt;
    }
    if (w.none) {
        count(kind, true); // a weight of 0% asks nothing
        return std::nullopt;
    }
    Rule base;
    base.hard = w.hard;
    // A hard rule takes RuleMaxWeight, a soft one its percentage of 1..99.
    base.weight = static_cast<std::uint8_t>(w.hard ? RuleMaxWeight : w.value);
    const int bells = static_cast<int>(m.hours.size());
    const int days = static_cast<int>(m.days.size());

    // Names and ids the constraint uses; an unknown one makes the file unreadable.
    const auto unknown = [&](const char *what, const std::string &name) {
        // A lookup lambda below that cannot find a name stores the first such failure in bad and
        // returns a placeholder. Each branch checks bad before using what the lookups returned.
        return Failure{"A " + kind + " names the " + what + " \"" + name +
                       "\", which the file does not list."};
    };
    std::optional<Failure> bad;
    const auto activity = [&](const std::string &idText) {
        const auto id = wholeNumber(idText);
        const int a = id ? activityAt(static_cast<int>(*id)) : -1;
        if (a < 0 && !bad)
            bad = unknown("activity", idText);
        return a;
    };
    // The code of a named teacher, room, subject or tag; the first unknown name is the failure.
    const auto codeOfName = [&](const char *what, const auto &at,
                                const std::vector<std::string> &codes,
                                const std::string &name) -> std::string {
        // Names are matched as trimmed text against the lists' names; an unknown name gives an
        // empty code and, the first time, the failure.
        const auto it = at.find(name);
        if (it == at.end()) {
            if (!bad)
                bad = unknown(what, name);
            return {};
        }
        return codes[static_cast<std::size_t>(it->second)];
    };
    const auto teacher = [&](const std::string &name) {
        return codeOfName("teacher", teacherAt, teacherCode, name);
    };
    const auto room = [&](const std::string &name) {
        return codeOfName("room", roomAt, roomCode, name);
    };
    const auto subject = [&](const std::string &name) {
        return codeOfName("subject", subjectAt, subjectCode, name);
    };
    const auto tag = [&](const std::string &name) {
        return codeOfName("activity tag", tagAt, tagCode, name);
    };
    const auto students = [&](const std::string &name) {
        if (!m.setMembers.contains(name) && !bad)
            bad = unknown("students", name);
        return subgroupCodesOf(name);
    };
    // A missing or non-numeric value gives -1, and so does any negative value, since values are
    // clamped to -1..1000. Callers take -1 as invalid.
    const auto number = [&](const char *tagName) {
        const auto v = wholeNumber(childText(c, tagName));
        return v ? static_cast<int>(std::clamp<long>(*v, -1, 1000)) : -1;
    };
    // False for -1 and for an inactive activity, which has no event.
    const auto activeActivity = [&](int a) {
        return a >= 0 && m.activities[static_cast<std::size_t>(a)].active;
    };

    // Time rules of resources: one teacher, all teachers, one students set, all students.
    const bool ofTeacher =
        kind.starts_with("ConstraintTeacher") && !kind.starts_with("ConstraintTeachers");
    // "ConstraintTeachers..." also starts with "ConstraintTeacher", so ofTeacher excludes it.
    const bool ofTeachers = kind.starts_with("ConstraintTeachers");
    const bool ofSet = kind.starts_with("ConstraintStudentsSet");
    // A limit at or above cap asks nothing, so the constraint is counted as mapped and adds no
    // rule. Min rules pass -1 and 1, so they always add one. A single teacher gets a Code rule, a
    // set its subgroups, and the all-teachers or all-students kinds a category rule.
    const auto resourceRule = [&](Rule r, int limit, int cap) -> std::optional<Failure> {
        if (ofTeacher) {
            std::string name = childText(c, "Teacher_Name");
            // Teacher_Name is read first, with Teacher as a fallback.
            if (name.empty())
                name = childText(c, "Teacher");
            const std::string code = teacher(name);
            if (bad)
                return bad;
            if (limit >= cap) {
                count(kind, true); // a limit the day or week cannot exceed asks nothing
                return std::nullopt;
            }
            r.scope = RuleScope::Code;
            addRule(kind, r, {code});
        } else if (ofSet) {
            std::vector<std::string> codes = students(childText(c, "Students"));
            if (bad)
                return bad;
            if (limit >= cap) {
                count(kind, true);
                return std::nullopt;
            }
            r.scope = codes.size() == 1 ? RuleScope::Code : RuleScope::Set;
            addRule(kind, r, std::move(codes));
        } else {
            if (limit >= cap) {
                count(kind, true);
                return std::nullopt;
            }
            r.scope = RuleScope::Category;
            r.category = static_cast<std::uint8_t>(ofTeachers ? TeachersCategory : GroupsCategory);
            addRule(kind, r, {});
        }
        count(kind, true);
        return std::nullopt;
    };

    Rule r = base;
    if (isKind("ConstraintBasicCompulsoryTime") || isKind("ConstraintBasicCompulsorySpace")) {
        count(kind, true);
        return std::nullopt;
    }
    // Break and not-available times become table bookings, hard only. Break times book every
    // teacher, subgroup and room; the others book the named teacher, the set's subgroups or the
    // room.
    if (isKind("ConstraintBreakTimes") || kind.ends_with("NotAvailableTimes")) {
        if (!w.hard) {
            count(kind, false, "a soft unavailable time has no rule");
            return std::nullopt;
        }
        std::vector<std::string> codes;
        const char *item = "Not_Available_Time";
        if (isKind("ConstraintBreakTimes")) {
            item = "Break_Time";
            codes = teacherCode;
            codes.insert(codes.end(), subgroupCode.begin(), subgroupCode.end());
            codes.insert(codes.end(), roomCode.begin(), roomCode.end());
        } else if (isKind("ConstraintTeacherNotAvailableTimes")) {
            codes = {teacher(childText(c, "Teacher"))};
        } else if (isKind("ConstraintStudentsSetNotAvailableTimes")) {
            codes = students(childText(c, "Students"));
        } else {
            codes = {room(childText(c, "Room"))};
        }
        if (bad)
            return bad;
        // An unknown day or hour stops the import; each valid cell is booked for every code of the
        // list.
        for (const pugi::xml_node s : c.children(item)) {
            std::pair<int, int> slot;
            if (auto f = slotOf(kind, childText(s, "Day"), childText(s, "Hour"), slot))
                return f;
            for (const std::string &code : codes)
                bookings[code].insert(slot);
        }
        count(kind, true);
        return std::nullopt;
    }
    if (isKind("ConstraintActivityPreferredStartingTime")) {
        const int a = activity(childText(c, "Activity_Id"));
        if (bad)
            return bad;
        std::pair<int, int> slot;
        // The slot is checked even for an inactive activity, so an unknown day or hour still fails
        // the import.
        if (auto f =
                slotOf(kind, childText(c, "Preferred_Day"), childText(c, "Preferred_Hour"), slot))
            return f;
        if (!activeActivity(a)) {
            count(kind, true);
            return std::nullopt;
        }
        const Activity &act = m.activities[static_cast<std::size_t>(a)];
        // The activity must end within the day: with 8 bells, hour 7 and duration 3 end at 9 and
        // the constraint is unmapped.
        if (slot.second + act.duration - 1 > bells) {
            count(kind, false, "the activity does not fit the day from that hour");
            return std::nullopt;
        }
        if (w.hard) {
            count(kind, true); // placed and locked when the events were built
            return std::nullopt;
        }
        const Event &ev = events[static_cast<std::size_t>(eventOf[static_cast<std::size_t>(a)])];
        // A soft time of one activity cannot be a rule when the event has other blocks, since a
        // slots rule binds them all.
        if (ev.blocks.size() != 1) {
            count(kind, false, "a soft time of one activity of a group");
            return std::nullopt;
        }
        r.kind = RuleKind::Slots;
        r.startsOnly = true;
        r.setSlot(slot.first, slot.second, true);
        addRule(kind, r, {ev.code});
        count(kind, true);
        return std::nullopt;
    }
    if (isKind("ConstraintActivityPreferredStartingTimes") ||
        isKind("ConstraintActivityPreferredTimeSlots") ||
        isKind("ConstraintActivitiesPreferredStartingTimes") ||
        isKind("ConstraintActivitiesPreferredTimeSlots") ||
        isKind("ConstraintActivitiesEndStudentsDay") ||
        isKind("ConstraintActivityEndsStudentsDay")) {
        // Kinds ending in "StartingTimes" constrain block starts only; the two "StudentsDay" kinds
        // become ends-day rules and have no slots.
        const bool starts = kind.ends_with("StartingTimes");
        const bool ends = kind.ends_with("StudentsDay");
        r.kind = ends ? RuleKind::EndsDay : RuleKind::Slots;
        r.startsOnly = starts;
        // The slots are read before the activity or events are known, so an unknown day or hour
        // fails even when the constraint adds nothing.
        if (!ends) {
            int n = 0;
            if (auto f = starts ? slotsOf(c, "Preferred_Starting_Time", "Preferred_Starting_Day",
                                          "Preferred_Starting_Hour", r, n)
                                : slotsOf(c, "Preferred_Time_Slot", "Preferred_Day",
                                          "Preferred_Hour", r, n))
                return f;
        }
        std::vector<int> evs;
        bool partial = false;
        if (kind.starts_with("ConstraintActivity")) {
            const int a = activity(childText(c, "Activity_Id"));
            if (bad)
                return bad;
            if (!activeActivity(a)) {
                count(kind, true);
                return std::nullopt;
            }
            // The same constraint on each activity of a group is one rule on the event, stated
            // once; on some of them only it cannot be one.
            const int e = eventOf[static_cast<std::size_t>(a)];
            // A single-activity constraint becomes a rule on the event only when every activity of
            // the event carries the same constraint, so the repeats of a group make one rule, and
            // importFet drops the duplicates.
            if (!alikeOnEveryActivity(c, e)) {
                count(kind, false, "it binds only some blocks of a group");
                return std::nullopt;
            }
            evs = {e};
        } else {
            // The filters must name what the file lists.
            if (const std::string name = childText(c, "Teacher_Name"); !name.empty())
                teacher(name);
            if (const std::string name = childText(c, "Students_Name"); !name.empty())
                students(name);
            if (const std::string name = childText(c, "Subject_Name"); !name.empty())
                subject(name);
            if (const std::string name = childText(c, "Activity_Tag_Name"); !name.empty())
                tag(name);
            if (bad)
                return bad;
            evs = matchedEvents(c, partial);
        }
        if (partial) {
            count(kind, false, "it matches only some activities of a group");
            return std::nullopt;
        }
        // Filters that match no active activity ask nothing and add no rule.
        if (evs.empty()) {
            count(kind, true);
            return std::nullopt;
        }
        std::vector<std::string> codes;
        for (const int e : evs)
            codes.push_back(events[static_cast<std::size_t>(e)].code);
        r.scope = codes.size() == 1 ? RuleScope::Code : RuleScope::Set;
        addRule(kind, r, std::move(codes));
        count(kind, true);
        return std::nullopt;
    }
    // A relation naming activities the file fixes: their times are known, so what it asks of
    // the others is where they may start, a slots rule on their events. It is stated only when
    // the free activities are every block of their events, as a rule binds all of an event's
    // blocks. Returns false when no activity is fixed (the caller then counts the constraint).
    const auto byFixedTimes = [&](const std::vector<int> &acts) {
        // Returns true whenever it has counted the constraint itself, mapped or not; false only
        // when no named activity is fixed.
        std::vector<int> fixedActs, freeActs;
        for (const int a : acts)
            (fixedTime[static_cast<std::size_t>(a)].first != 0 ? fixedActs : freeActs).push_back(a);
        if (fixedActs.empty())
            return false;
        if (freeActs.empty()) {
            count(kind, true); // the file's fixed times decide it
            return true;
        }
        std::map<int, std::set<int>> blocksNamed;
        for (const int a : freeActs)
            blocksNamed[eventOf[static_cast<std::size_t>(a)]].insert(
                blockOf[static_cast<std::size_t>(a)]);
        std::vector<std::string> codes;
        // Every free activity's event must be named with all its blocks; otherwise the constraint
        // is unmapped.
        for (const auto &[e, named] : blocksNamed) {
            if (named.size() != events[static_cast<std::size_t>(e)].blocks.size()) {
                count(kind, false, "beside fixed activities it binds only some blocks of a group");
                return true;
            }
            codes.push_back(events[static_cast<std::size_t>(e)].code);
        }
        const auto at = [&](int a) { return fixedTime[static_cast<std::size_t>(a)]; };
        const auto length = [&](int a) {
            return m.activities[static_cast<std::size_t>(a)].duration;
        };
        Rule s = base;
        s.kind = RuleKind::Slots;
        s.startsOnly = true;
        // Slots outside the week are dropped, so a start that would fall before bell 1 or after
        // the last bell is not allowed.
        const auto allow = [&](int day, int hour) {
            if (day >= 1 && day <= days && hour >= 1 && hour <= bells)
                s.setSlot(day, hour, true);
        };
        const auto allowDay = [&](int day) {
            for (int hour = 1; hour <= bells; ++hour)
                allow(day, hour);
        };
        // True when every fixed activity is on the first one's day and, when sameHour is set, at
        // its hour too.
        const auto oneFixed = [&](bool sameHour) {
            for (const int a : fixedActs)
                if (at(a).first != at(fixedActs.front()).first ||
                    (sameHour && at(a) != at(fixedActs.front())))
                    return false;
            return true;
        };
        if (isKind("ConstraintActivitiesSameStartingTime") ||
            isKind("ConstraintActivitiesSameStartingDay")) {
            const bool sameHour = isKind("ConstraintActivitiesSameStartingTime");
            if (!oneFixed(sameHour)) {
                count(kind, false, "its fixed activities start at different times");
                return true;
            }
            if (sameHour)
                allow(at(fixedActs.front()).first, at(fixedActs.front()).second);
            else
                allowDay(at(fixedActs.front()).first);
        } else if (isKind("ConstraintMinDaysBetweenActivities")) {
            if (codes.size() != 1) {
                count(kind, false, "its free activities are blocks of several events");
                return true;
            }
            const int minDays = number("MinDays");
            // Allows every day at least minDays from each fixed day: on 5 days with one fixed on
            // day 2 and minDays 2, only days 4 and 5 remain.
            for (int day = 1; day <= days; ++day) {
                bool apart = true;
                for (const int a : fixedActs)
                    apart = apart && std::abs(day - at(a).first) >= minDays;
                if (apart)
                    allowDay(day);
            }
            const std::size_t e = static_cast<std::size_t>(blocksNamed.begin()->first);
            // The event's own blocks also need minDays between them: hard in hardSpacing, soft as
            // a spacing rule.
            if (events[e].blocks.size() > 1) {
                if (w.hard) {
                    hardSpacing.try_emplace(e, 0);
                    hardSpacing[e] = std::max(hardSpacing[e], minDays);
                } else {
                    Rule spacing = base;
                    spacing.kind = RuleKind::Spacing;
                    spacing.a = static_cast<std::int16_t>(minDays);
                    addRule(kind, spacing, {events[e].code});
                }
            }
        } else {
            // Two activities, one fixed at (day, hour) and one free.
            const int fixedAct = fixedActs.front(), freeAct = freeActs.front();
            const auto [day, hour] = at(fixedAct);
            const bool fixedFirst = acts.front() == fixedAct;
            if (isKind("ConstraintTwoActivitiesConsecutive")) {
                // Fixed on day 3 at hour 2 for 2 hours and listed first, the free one must start
                // at hour 4. Listed second, the free one must end just before hour 2.
                allow(day, fixedFirst ? hour + length(fixedAct) : hour - length(freeAct));
            } else if (isKind("ConstraintTwoActivitiesGrouped")) {
                allow(day, hour + length(fixedAct));
                allow(day, hour - length(freeAct));
            } else { // ordered: the second starts after the first ends, that day or later
                // Ordered: with the fixed one first, the free one may start at or after the fixed
                // one's end that day, or on any later day. With the fixed one second, the free one
                // must end by the fixed start that day, or fall on an earlier day.
                for (int d = 1; d <= days; ++d)
                    for (int h = 1; h <= bells; ++h)
                        if (fixedFirst ? d > day || (d == day && h >= hour + length(fixedAct))
                                       : d < day || (d == day && h + length(freeAct) <= hour))
                            allow(d, h);
            }
        }
        s.scope = codes.size() == 1 ? RuleScope::Code : RuleScope::Set;
        addRule(kind, s, std::move(codes));
        count(kind, true);
        return true;
    };

    if (isKind("ConstraintMinDaysBetweenActivities")) {
        std::set<int> evs;
        std::set<std::pair<int, int>> blocks;
        std::vector<int> acts;
        bool inactive = false;
        // An inactive activity is noted and left out; the others still count.
        for (const std::string &t : childTexts(c, "Activity_Id")) {
            const int a = activity(t);
            if (bad)
                return bad;
            if (!activeActivity(a)) {
                inactive = true;
                continue;
            }
            acts.push_back(a);
            evs.insert(eventOf[static_cast<std::size_t>(a)]);
            blocks.insert(
                {eventOf[static_cast<std::size_t>(a)], blockOf[static_cast<std::size_t>(a)]});
        }
        const int minDays = number("MinDays");
        // Fewer than two distinct blocks, or no positive MinDays, leave nothing to keep apart.
        if (minDays <= 0 || blocks.size() < 2) {
            count(kind, true); // nothing to keep apart
            return std::nullopt;
        }
        // An inactive activity is no block of an event: the others may still be all its blocks.
        if (evs.size() != 1 ||
            events[static_cast<std::size_t>(*evs.begin())].blocks.size() != blocks.size()) {
            // This default reason stands unless daysApart or byFixedTimes handles the constraint.
            std::string why = "its activities are not exactly the blocks of one event";
            // Beside fixed activities, free ones of a single event are kept off the days too
            // near by a slots rule on it (below); those of several events by a days-apart rule.
            std::set<int> freeEvents;
            bool anyFixed = false;
            for (const int a : acts) {
                if (fixedTime[static_cast<std::size_t>(a)].first != 0)
                    anyFixed = true;
                else
                    freeEvents.insert(eventOf[static_cast<std::size_t>(a)]);
            }
            // Several events go to daysApart unless all the free activities belong to one event
            // beside fixed ones, which byFixedTimes handles with a slots rule.
            if (evs.size() > 1 && (!anyFixed || freeEvents.size() > 1)) {
                why = daysApart(kind, base, acts, minDays, RuleNoLimit);
                if (why.empty())
                    return std::nullopt;
            }
            // byFixedTimes is tried only when no activity was inactive and MinDays fits the week.
            if (!inactive && minDays <= days - 1 && byFixedTimes(acts))
                return std::nullopt;
            count(kind, false, why);
            return std::nullopt;
        }
        if (minDays > days - 1) {
            count(kind, false, "more days apart than the week has");
            return std::nullopt;
        }
        const std::size_t e = static_cast<std::size_t>(*evs.begin());
        // Exactly the blocks of one event: a hard spacing joins the event's split rule, a soft one
        // becomes a spacing rule.
        if (w.hard) {
            hardSpacing.try_emplace(e, 0);
            hardSpacing[e] = std::max(hardSpacing[e], minDays);
        } else {
            r.kind = RuleKind::Spacing;
            r.a = static_cast<std::int16_t>(minDays);
            addRule(kind, r, {events[e].code});
        }
        count(kind, true);
        return std::nullopt;
    }
    if (isKind("ConstraintActivitiesSameStartingHour")) {
        std::map<int, std::set<int>> listed; // event -> its blocks listed
        std::vector<std::string> codes;
        std::size_t blocks = 0;
        for (const std::string &t : childTexts(c, "Activity_Id")) {
            const int a = activity(t);
            if (bad)
                return bad;
            if (!activeActivity(a))
                continue;
            const int e = eventOf[static_cast<std::size_t>(a)];
            if (!listed.contains(e))
                codes.push_back(events[static_cast<std::size_t>(e)].code);
            // blocks counts distinct blocks named; two activities merged into one block count
            // once.
            blocks += listed[e].insert(blockOf[static_cast<std::size_t>(a)]).second ? 1 : 0;
        }
        // A single block has a single start, so nothing is asked.
        if (blocks < 2) {
            count(kind, true); // one block starts at one hour
            return std::nullopt;
        }
        // Every event named must be named with all its blocks, because a same-bell rule binds them
        // all.
        for (const auto &[e, named] : listed)
            if (named.size() != events[static_cast<std::size_t>(e)].blocks.size()) {
                count(kind, false, "it binds only some blocks of a group");
                return std::nullopt;
            }
        r.kind = RuleKind::SameBell;
        r.scope = codes.size() == 1 ? RuleScope::Code : RuleScope::Set;
        addRule(kind, r, std::move(codes));
        count(kind, true);
        return std::nullopt;
    }
    if (isKind("ConstraintMinGapsBetweenActivities")) {
        std::vector<int> acts;
        for (const std::string &t : childTexts(c, "Activity_Id")) {
            const int a = activity(t);
            if (bad)
                return bad;
            if (activeActivity(a))
                acts.push_back(a);
        }
        const int minGaps = number("MinGaps");
        // No positive MinGaps, or fewer than two active activities, leave nothing to keep apart.
        if (minGaps <= 0 || acts.size() < 2) {
            count(kind, true); // nothing to keep apart
            return std::nullopt;
        }
        // MinDays is passed as RuleNoLimit, so daysApart states only the gaps.
        if (const std::string why = daysApart(kind, base, acts, RuleNoLimit, minGaps); !why.empty())
            count(kind, false, why);
        return std::nullopt;
    }
    if (isKind("ConstraintActivitiesSameStartingTime") ||
        isKind("ConstraintActivitiesSameStartingDay") ||
        isKind("ConstraintActivitiesNotOverlapping") ||
        isKind("ConstraintTwoActivitiesConsecutive") || isKind("ConstraintTwoActivitiesOrdered") ||
        isKind("ConstraintTwoActivitiesGrouped")) {
        // Constraints already held by merged blocks or joined rows are counted without a rule.
        if (mergedSameStart.contains(c) || mergedInRow.contains(c)) {
            count(kind, true);
            return std::nullopt;
        }
        std::vector<std::string> ids = childTexts(c, "Activity_Id");
        if (kind.starts_with("ConstraintTwo"))
            ids = {childText(c, "First_Activity_Id"), childText(c, "Second_Activity_Id")};
        std::vector<int> evs;
        std::map<int, int> listedPerEvent;
        std::vector<int> acts;
        bool inactive = false;
        for (const std::string &t : ids) {
            const int a = activity(t);
            if (bad)
                return bad;
            if (!activeActivity(a)) {
                inactive = true;
                continue;
            }
            acts.push_back(a);
            const int e = eventOf[static_cast<std::size_t>(a)];
            if (std::find(evs.begin(), evs.end(), e) == evs.end())
                evs.push_back(e);
            ++listedPerEvent[e];
        }
        // An inactive activity makes the whole relation count as met, with no rule.
        if (inactive) {
            count(kind, true); // an activity left out is never in the way
            return std::nullopt;
        }
        const bool overlap = isKind("ConstraintActivitiesNotOverlapping");
        // A grouped pair that was not joined has a rule only when one side is fixed.
        if (isKind("ConstraintTwoActivitiesGrouped")) {
            if (!byFixedTimes(acts))
                count(kind, false,
                      "two activities in a row in either order have no rule unless "
                      "one of them is fixed");
            return std::nullopt;
        }
        // All named activities in one event: only fixed times can state the relation, and never
        // for not-overlapping.
        if (evs.size() < 2) {
            if (!overlap && byFixedTimes(acts))
                return std::nullopt;
            count(kind, false, "its activities are blocks of one event");
            return std::nullopt;
        }
        // The rule binds every block of the events: the events must be bound as wholes.
        const auto durations = [&](int e) {
            std::vector<int> out;
            for (const auto &b : events[static_cast<std::size_t>(e)].blocks)
                out.push_back(blockLength(b));
            std::sort(out.begin(), out.end());
            return out;
        };
        bool whole = true;
        // Not-overlapping needs each event named at least as often as it has blocks. The
        // two-activity kinds need single-block events. Same start and same day need the events'
        // sorted block lengths to agree: blocks 2, 1 and 1, 2 both give [1, 2].
        if (isKind("ConstraintActivitiesNotOverlapping")) {
            for (const int e : evs)
                whole = whole && static_cast<std::size_t>(listedPerEvent[e]) >=
                                     events[static_cast<std::size_t>(e)].blocks.size();
        } else if (kind.starts_with("ConstraintTwo")) {
            for (const int e : evs)
                whole = whole && events[static_cast<std::size_t>(e)].blocks.size() == 1;
        } else {
            for (const int e : evs)
                whole = whole && durations(e) == durations(evs.front());
        }
        if (!whole) {
            if (!overlap && byFixedTimes(acts))
                return std::nullopt;
            count(kind, false, "it binds only some blocks of a group");
            return std::nullopt;
        }
        r.kind = isKind("ConstraintActivitiesSameStartingTime")  ? RuleKind::SameStart
                 : isKind("ConstraintActivitiesSameStartingDay") ? RuleKind::SameDay
                 : isKind("ConstraintActivitiesNotOverlapping")  ? RuleKind::NotOverlapping
                 : isKind("ConstraintTwoActivitiesConsecutive")  ? RuleKind::Consecutive
                                                                 : RuleKind::Ordered;
        r.scope = RuleScope::Set;
        std::vector<std::string> codes;
        for (const int e : evs)
            codes.push_back(events[static_cast<std::size_t>(e)].code);
        addRule(kind, r, std::move(codes));
        count(kind, true);
        return std::nullopt;
    }
    if (kind.ends_with("MaxHoursDaily")) {
        // 0 hours a day is unmapped, an invalid value fails, and a limit of at least the day's
        // bells adds nothing.
        r.kind = RuleKind::MaxPerDay;
        r.a = static_cast<std::int16_t>(number("Maximum_Hours_Daily"));
        if (r.a < 0)
            return Failure{"A " + kind + " has no valid Maximum_Hours_Daily."};
        if (r.a == 0) {
            count(kind, false, "a limit of 0 hours a day");
            return std::nullopt;
        }
        return resourceRule(r, r.a, bells);
    }
    if (kind.ends_with("MinHoursDaily")) {
        r.kind = RuleKind::MinPerDay;
        r.a = static_cast<std::int16_t>(number("Minimum_Hours_Daily"));
        // Empty days default to allowed for teachers (unless "false") but to not allowed for
        // students (unless "true").
        r.freeDays = ofTeacher || ofTeachers ? childText(c, "Allow_Empty_Days") != "false"
                                             : childText(c, "Allow_Empty_Days") == "true";
        if (r.a < 0)
            return Failure{"A " + kind + " has no valid Minimum_Hours_Daily."};
        // A minimum of 1 or less with empty days allowed asks nothing, since any working day has
        // an hour.
        if (r.a <= 1 && r.freeDays) {
            count(kind, true); // a working day has one hour at least
            return std::nullopt;
        }
        return resourceRule(r, -1, 1);
    }
    if (kind.ends_with("IntervalMaxDaysPerWeek")) {
        // From the start hour up to (not including) the end hour; no end hour: the day's end.
        const std::string from = childText(c, "Interval_Start_Hour");
        // With hours "1".."8", start "3" and end "6", the interval covers bells 3 to 5 (a = 3);
        // with no end it runs to the last bell.
        const std::string to = childText(c, "Interval_End_Hour");
        const auto fromAt = m.hourIndex.find(from);
        const auto toAt = m.hourIndex.find(to);
        if (fromAt == m.hourIndex.end())
            return Failure{"A " + kind + " names the hour \"" + from +
                           "\", which the file does not list."};
        if (!to.empty() && toAt == m.hourIndex.end())
            return Failure{"A " + kind + " names the hour \"" + to +
                           "\", which the file does not list."};
        const int first = fromAt->second;
        const int last = to.empty() ? bells : toAt->second - 1;
        if (last < first) {
            count(kind, false, "its interval ends before it starts");
            return std::nullopt;
        }
        r.kind = RuleKind::IntervalLoad;
        r.fromBell = static_cast<std::uint8_t>(first);
        r.toBell = static_cast<std::uint8_t>(last);
        r.a = static_cast<std::int16_t>(last - first + 1); // any number of periods a day in it
        // b is the most days per week; a limit of at least the week's days adds nothing.
        r.b = static_cast<std::int16_t>(number("Max_Days_Per_Week"));
        if (r.b < 0)
            return Failure{"A " + kind + " has no valid Max_Days_Per_Week."};
        return resourceRule(r, r.b, days);
    }
    // Interval kinds also end in "MaxDaysPerWeek" and were handled above, so only the plain ones
    // reach here.
    if (kind.ends_with("MaxDaysPerWeek")) {
        r.kind = RuleKind::DaysPerWeek;
        r.a = static_cast<std::int16_t>(number("Max_Days_Per_Week"));
        if (r.a < 0)
            return Failure{"A " + kind + " has no valid Max_Days_Per_Week."};
        return resourceRule(r, r.a, days);
    }
    if (kind.ends_with("MinDaysPerWeek")) {
        r.kind = RuleKind::DaysPerWeek;
        // A minimum of 0 days asks nothing.
        r.b = static_cast<std::int16_t>(number("Minimum_Days_Per_Week"));
        if (r.b < 0)
            return Failure{"A " + kind + " has no valid Minimum_Days_Per_Week."};
        if (r.b == 0) {
            count(kind, true);
            return std::nullopt;
        }
        return resourceRule(r, -1, 1);
    }
    if (kind.ends_with("MaxGapsPerWeek") || kind.ends_with("MaxGapsPerDay")) {
        r.kind = RuleKind::MaxGaps;
        // A per-day limit goes into a, capped by the bells; a per-week limit goes into b, with cap
        // 1000, the most number returns.
        const int gaps = number("Max_Gaps");
        if (gaps < 0)
            return Failure{"A " + kind + " has no valid Max_Gaps."};
        (kind.ends_with("PerDay") ? r.a : r.b) = static_cast<std::int16_t>(gaps);
        return resourceRule(r, gaps, kind.ends_with("PerDay") ? bells : 1000);
    }
    if (kind.ends_with("MaxHoursContinuously")) {
        r.kind = RuleKind::MaxConsecutive;
        r.a = static_cast<std::int16_t>(number("Maximum_Hours_Continuously"));
        if (r.a < 0)
            return Failure{"A " + kind + " has no valid Maximum_Hours_Continuously."};
        if (r.a == 0) {
            count(kind, false, "a limit of 0 hours in a row");
            return std::nullopt;
        }
        return resourceRule(r, r.a, bells);
    }
    if (kind.ends_with("EarlyMaxBeginningsAtSecondHour")) {
        r.kind = RuleKind::EarlyStart;
        // A limit of at least the week's days adds nothing.
        r.a = static_cast<std::int16_t>(number("Max_Beginnings_At_Second_Hour"));
        if (r.a < 0)
            return Failure{"A " + kind + " has no valid Max_Beginnings_At_Second_Hour."};
        return resourceRule(r, r.a, days);
    }
    // Rooms.
    r.kind = RuleKind::RoomChoice;
    // Every remaining mapped kind is a room kind; the rooms come from a single Room field and
    // every Preferred_Room, and an unknown room fails the import.
    std::vector<std::string> rooms;
    if (c.child("Room"))
        rooms.push_back(room(childText(c, "Room")));
    for (const std::string &name : childTexts(c, "Preferred_Room"))
        rooms.push_back(room(name));
    if (bad)
        return bad;
    if (isKind("ConstraintActivityPreferredRoom") || isKind("ConstraintActivityPreferredRooms")) {
        const int a = activity(childText(c, "Activity_Id"));
        if (bad)
            return bad;
        if (!activeActivity(a)) {
            count(kind, true);
            return std::nullopt;
        }
        if (isKind("ConstraintActivityPreferredRoom") && w.hard) {
            // room() above has already found this name, so at() finds it. Whether the room joins
            // the collection or becomes a rule is decided in run.
            const int ri = roomAt.at(childText(c, "Room"));
            fixedRoom[static_cast<std::size_t>(a)] = ri + 1;
            hardRooms.emplace_back(a, ri);
            count(kind, true);
            return std::nullopt;
        }
        // A soft single room or a list of rooms becomes a room-choice rule on the activity's whole
        // event.
        addRule(kind, r,
                {events[static_cast<std::size_t>(eventOf[static_cast<std::size_t>(a)])].code},
                std::move(rooms));
        count(kind, true);
        return std::nullopt;
    }
    if (isKind("ConstraintTeacherHomeRoom") || isKind("ConstraintStudentsSetHomeRoom")) {
        r.kind = RuleKind::HomeRoom;
        // The named teacher or set is looked up so that an unknown name stops the import;
        // homeRooms finds the events itself.
        std::vector<std::string> codes =
            ofTeacher ? std::vector<std::string>{teacher(childText(c, "Teacher"))}
                      : students(childText(c, "Students"));
        if (bad)
            return bad;
        homeRooms(kind, r, rooms);
        return std::nullopt;
    }
    if (isKind("ConstraintTeacherHomeRooms") || isKind("ConstraintStudentsSetHomeRooms")) {
        std::vector<std::string> codes =
            ofTeacher ? std::vector<std::string>{teacher(childText(c, "Teacher"))}
                      : students(childText(c, "Students"));
        if (bad)
            return bad;
        homeRooms(kind, r, rooms);
        return std::nullopt;
    }
    // Subject, tag, or both.
    const std::string subjectName = childText(c, "Subject");
    const std::string tagName = childText(c, "Activity_Tag");
    const std::string subjectCodeText = subjectName.empty() ? std::string() : subject(subjectName);
    const std::string tagCodeText = tagName.empty() ? std::string() : tag(tagName);
    if (bad)
        return bad;
    // With both a subject and a tag, the rule lists the events whose collection holds both codes.
    // With one of them, it is an EventsWith rule on that code.
    if (!subjectCodeText.empty() && !tagCodeText.empty()) {
        std::vector<std::string> codes;
        for (const Event &ev : events) {
            const auto has = [&](const std::string &code) {
                return std::find(ev.resources.begin(), ev.resources.end(), code) !=
                       ev.resources.end();
            };
            if (has(subjectCodeText) && has(tagCodeText))
                codes.push_back(ev.code);
        }
        if (!codes.empty()) {
            r.scope = codes.size() == 1 ? RuleScope::Code : RuleScope::Set;
            addRule(kind, r, std::move(codes), std::move(rooms));
        }
    } else {
        r.scope = RuleScope::EventsWith;
        addRule(kind, r, {subjectCodeText.empty() ? tagCodeText : subjectCodeText},
                std::move(rooms));
    }
    count(kind, true);
    return std::nullopt;
}

void Builder::writeText()
{
    std::ostringstream t;
    // Numbers lines "1=", "2=" and so on; n is reset at each section, so each section counts from
    // 1.
    const auto line = [&](int &n) -> std::ostringstream & {
        t << ++n << '=';
        return t;
    };
    // Lines end in CR LF. The comment holds at most 20 characters of the version, and the time
    // section declares one week of the file's days and hours.
    t << "[Header]\r\nOriginalFile=FET\r\nComment=FET " << fieldText(m.version).substr(0, 20)
      << "\r\nDescription="
      << fieldText("Imported from a FET " + m.version + " file: " + m.institution)
      << "\r\n\r\n[Time]\r\nMaxWeeks=1\r\nMaxDays=" << m.days.size()
      << "\r\nMaxLectures=" << m.hours.size() << "\r\nFirstWeek=1\r\nWeekSum=1\r\nDays=";
    // Day names are joined with "$", so a "$" inside a name becomes a space.
    for (const std::string &day : m.days) {
        std::string name = fieldText(day);
        std::replace(name.begin(), name.end(), '$', ' ');
        t << name << '$';
    }
    t << "\r\n\r\n[Timeperiods]\r\n";
    int n = 0;
    for (const std::string &hour : m.hours)
        line(n) << fieldText(hour) << "\r\n";
    t << "\r\n[Components]\r\nCategories=G:Groups$T:Teachers$R:Rooms$S:Subjects$A:Activity "
         "tags$\r\nNoTimetables=0;0;0;1;1;0;0;\r\nRooms=3\r\n";

    t << "\r\n[Coursedata]\r\n";
    n = 0;
    // One course line per event, named from its first activity: subject and tags, then every
    // teacher and every students set of the event. Subject "Math", tag "Lab", teacher "Smith" and
    // set "9a" give "Math Lab - Smith - 9a".
    for (const Event &ev : events) {
        const Activity &a = m.activities[static_cast<std::size_t>(ev.blocks.front().front())];
        std::string name = a.subject;
        for (const std::string &tg : a.tags)
            name += " " + tg;
        std::string who, whom;
        std::set<std::string> seenWho, seenWhom;
        for (const auto &block : ev.blocks)
            for (const int x : block) {
                for (const std::string &tc : m.activities[static_cast<std::size_t>(x)].teachers)
                    if (seenWho.insert(tc).second)
                        who += (who.empty() ? "" : ", ") + tc;
                for (const std::string &s : m.activities[static_cast<std::size_t>(x)].students)
                    if (seenWhom.insert(s).second)
                        whom += (whom.empty() ? "" : ", ") + s;
            }
        name += " - " + who + " - " + whom;
        // The planned periods are the sum of the event's block lengths.
        int planned = 0;
        for (const auto &block : ev.blocks)
            planned += blockLength(block);
        line(n) << ev.code << ';' << fieldText(name) << ";1;" << planned << ';'
                << (ev.locked ? 1 : 0) << ";0\r\n";
    }
    t << "\r\n[Componentdata]\r\n";
    n = 0;
    for (std::size_t i = 0; i < m.teachers.size(); ++i)
        line(n) << teacherCode[i] << ';' << fieldText(m.teachers[i]) << ';' << TeachersCategory
                << "\r\n";
    // A subgroup's name is followed by the groups and years holding it, for example "9a1 (9, 9a)";
    // the holders come in sorted order.
    for (std::size_t i = 0; i < m.subgroups.size(); ++i) {
        std::string name = m.subgroups[i];
        std::string in;
        for (const std::string &g : m.subgroupIn[i])
            if (g != name)
                in += (in.empty() ? "" : ", ") + g;
        if (!in.empty())
            name += " (" + in + ")";
        line(n) << subgroupCode[i] << ';' << fieldText(name) << ';' << GroupsCategory << "\r\n";
    }
    for (std::size_t i = 0; i < m.rooms.size(); ++i) {
        std::string name = m.rooms[i];
        // A room with a known capacity carries it after "#", for example "Lab #30".
        if (m.roomCapacity[i] > 0)
            name += " #" + std::to_string(m.roomCapacity[i]);
        line(n) << roomCode[i] << ';' << fieldText(name) << ';' << RoomsCategory << "\r\n";
    }
    for (std::size_t i = 0; i < m.subjects.size(); ++i)
        line(n) << subjectCode[i] << ';' << fieldText(m.subjects[i]) << ';' << SubjectsCategory
                << "\r\n";
    for (std::size_t i = 0; i < m.tags.size(); ++i)
        line(n) << tagCode[i] << ';' << fieldText(m.tags[i]) << ';' << TagsCategory << "\r\n";

    t << "\r\n[Collections]\r\n";
    n = 0;
    // One line per member, in the order of ev.resources, a fixed room last.
    for (const Event &ev : events)
        for (const std::string &code : ev.resources)
            line(n) << ev.code << ';' << code << "\r\n";
    t << "\r\n[Weeklectures]\r\n";
    n = 0;
    for (const Event &ev : events) {
        int planned = 0;
        for (const auto &block : ev.blocks)
            planned += blockLength(block);
        line(n) << ev.code << ";1;1;" << planned << "\r\n";
    }
    t << "\r\n[Tablelectures]\r\n";
    n = 0;
    // Each placed block is written as one run on its day. A block of 2 at day 3, hour 4 of event
    // A12 gives "A12;1;1;3;3;4;5". Unplaced blocks are skipped.
    for (const Event &ev : events)
        for (std::size_t b = 0; b < ev.blocks.size(); ++b) {
            const auto [day, hour] = ev.placed[b];
            if (day == 0)
                continue;
            const int length = blockLength(ev.blocks[b]);
            line(n) << ev.code << ";1;1;" << day << ';' << day << ';' << hour << ';'
                    << hour + length - 1 << "\r\n";
            rep.placedPeriods += length;
        }
    t << "\r\n[Tablebookings]\r\n";
    n = 0;
    for (const auto &[code, cells] : bookings) {
        // Runs of bells on one day are one booking.
        auto it = cells.begin();
        // Cells are sorted by day and bell, so a run grows while the next cell is the next bell of
        // the same day. Cells (2,3), (2,4) and (2,6) give bookings 3..4 and 6..6, and 3 cells
        // booked.
        while (it != cells.end()) {
            const int day = it->first, first = it->second;
            int last = first;
            auto next = std::next(it);
            while (next != cells.end() && next->first == day && next->second == last + 1) {
                ++last;
                ++next;
            }
            line(n) << code << ";1;1;" << day << ';' << day << ';' << first << ';' << last
                    << ";1\r\n";
            rep.bookedCells += last - first + 1;
            it = next;
        }
    }
    for (const Event &ev : events)
        rep.lockedEvents += ev.locked ? 1 : 0;

    // The blocks of each event as FET divides it, with the hard fewest days between them.
    for (std::size_t e = 0; e < events.size(); ++e) {
        // The split lists block lengths longest first: blocks of 1, 2 and 1 give [2, 1, 1]. An
        // event of one period with no hard spacing gets no rule.
        const Event &ev = events[e];
        Rule r;
        r.kind = RuleKind::Spacing;
        for (const auto &block : ev.blocks)
            r.split.push_back(static_cast<std::uint8_t>(blockLength(block)));
        std::sort(r.split.rbegin(), r.split.rend());
        const int planned = std::accumulate(r.split.begin(), r.split.end(), 0);
        const auto spacing = hardSpacing.find(e);
        if (spacing != hardSpacing.end())
            r.a = static_cast<std::int16_t>(spacing->second);
        if (planned > 1 || spacing != hardSpacing.end())
            addRule({}, r, {ev.code});
    }
    text = t.str();
}

std::string readWholeFile(const std::string &path, std::string &error)
{
    namespace fs = std::filesystem;
    // Returns the bytes, or an empty string with error set. Callers test the error, since an empty
    // file returns no bytes and no error.
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        error = "no such file: " + path;
        return {};
    }
    if (!fs::is_regular_file(status)) {
        error = "not a regular file: " + path;
        return {};
    }
    // The size is checked before any byte is read, so an oversized file is never loaded.
    const auto size = fs::file_size(path, ec);
    if (ec || size > MaxFetBytes) {
        error = ec ? "cannot read " + path : "The file is larger than 64 MiB: " + path;
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A short read fails as well as a stream error, so only the whole file is returned.
    if (!in || static_cast<std::uintmax_t>(in.gcount()) != size) {
        error = "cannot read the whole file " + path;
        return {};
    }
    return bytes;
}

// Reads the model and builds the text and rules; the failure's message otherwise.
// FET holds every constraint on a teacher, students set or activity at once; a rule on one code
// alone would stand in for the wider rules of its kind on that code. Such a rule is stated as a
// set of that one code wherever a wider rule of its kind reaches the code too.
void keepEveryRuleOfACode(ScheduleData &d)
{
    // Collects each (kind, code) pair that a wider, non-relation rule reaches. A one-code rule of
    // the same kind on such a code is then turned into a set of that code. A teacher's max-hours
    // rule on T1 becomes a set when an all-teachers max-hours rule also exists.
    std::set<std::pair<RuleKind, CodeId>> reachedWider;
    for (const Rule &r : d.rules.list)
        if (r.scope != RuleScope::Code && !isRelation(r.kind))
            for (const CodeId c : codesReached(d, r))
                reachedWider.emplace(r.kind, c);
    for (Rule &r : d.rules.list)
        if (r.scope == RuleScope::Code && r.codes.size() == 1 &&
            reachedWider.contains({r.kind, static_cast<CodeId>(r.codes[0])}))
            r.scope = RuleScope::Set;
}

std::optional<Failure> buildModel(std::string_view bytes, FetModel &m, Builder &b)
{
    // The first failure of the three steps is returned; import and export both build through here,
    // so they get the same events and codes.
    if (auto f = parseDocument(bytes, m))
        return f;
    if (auto f = readModel(m))
        return f;
    return b.run();
}

} // namespace

std::vector<FetMapping> fetMappingTable()
{
    // A copy of the whole table, in its own order.
    return {std::begin(MappingTable), std::end(MappingTable)};
}

Result<FetImport> importFet(std::string_view bytes, ScheduleData &fresh, std::int32_t today)
{
    // Cleared first, so any failure below leaves the data set empty.
    clearScheduleData(fresh);
    FetImport out;
    FetModel m;
    Builder b(m, out.report);
    if (auto f = buildModel(bytes, m, b))
        return fail(Error::Code::Corrupt, f->message);
    // The text is converted to the data set's code page; characters it cannot hold are replaced
    // and counted.
    auto converted = utf8ToCodePage(b.text);
    if (!converted)
        return std::unexpected(converted.error());
    out.report.charactersReplaced = converted->replaced;

    setBuiltInReportTitles(fresh);
    fresh.firstWeekDate = today;
    ImportOptions options;
    // Settings and schedules are imported from the text; any refused line means the file did not
    // fit, so the data set is cleared again.
    options.mode = ImportSettings | ImportSchedules;
    const ImportReport ir = importText(fresh, converted->text, options);
    if (ir.linesSkipped != 0) {
        clearScheduleData(fresh);
        return fail(Error::Code::Full,
                    "The data set cannot hold the file (" + std::to_string(ir.linesSkipped) +
                        " entries refused" +
                        (ir.samples.empty() ? std::string() : ", " + ir.samples.front()) + ").");
    }

    // Codes are numbered from 1; the map gives each code text its id for resolving the pending
    // rules.
    std::unordered_map<std::string, CodeId> codeAt;
    for (int c = 1; c <= fresh.codeCount; ++c)
        codeAt.emplace(std::string(fresh.codes[static_cast<std::size_t>(c)].code.view()),
                       static_cast<CodeId>(c));
    std::vector<Rule> added;
    FetImportReport &rep = out.report;
    // Moves one constraint of a kind from mapped to unmapped, keeping the kind's first reason. A
    // rule with an empty kind stands for no constraint and becomes a note.
    const auto demote = [&](const std::string &kind, const std::string &reason) {
        if (kind.empty()) {
            rep.notes.push_back("An event's blocks could not be stated: " + reason);
            return;
        }
        FetKindCount &k = rep.kinds[kind];
        --k.mapped;
        ++k.unmapped;
        --rep.mapped;
        ++rep.unmapped;
        if (k.reason.empty())
            k.reason = reason;
    };
    for (PendingRule &p : b.rules) {
        bool known = true;
        // Every code and room must exist; once one is missing, no further ids are added and the
        // rule is demoted.
        for (const std::string &code : p.codes) {
            const auto it = codeAt.find(code);
            known = known && it != codeAt.end();
            if (known)
                p.rule.codes.push_back(it->second);
        }
        for (const std::string &code : p.rooms) {
            const auto it = codeAt.find(code);
            known = known && it != codeAt.end();
            if (known)
                p.rule.rooms.push_back(it->second);
        }
        if (!known) {
            demote(p.kind, "a code it names did not fit the data set");
            continue;
        }
        // Constraints that say the same (one per activity of a group) are one rule.
        if (std::find(added.begin(), added.end(), p.rule) != added.end())
            continue;
        if (static_cast<int>(fresh.rules.list.size()) >= MaxRules) {
            demote(p.kind, "the data set holds no more rules");
            continue;
        }
        // The data set's own addRule checks the rule; its refusal demotes the constraint with the
        // refusal's detail.
        if (const auto r = addRule(fresh, p.rule); !r) {
            demote(p.kind, r.error().detail);
            continue;
        }
        added.push_back(p.rule);
    }
    // Runs only once every rule is in, since it compares each one-code rule with all the wider
    // ones.
    keepEveryRuleOfACode(fresh);
    rep.rules = static_cast<int>(fresh.rules.list.size());
    out.events = std::move(b.eventMaps);
    fresh.modified = true;
    return out;
}

Result<FetImport> importFetFile(const std::string &path, ScheduleData &fresh, std::int32_t today)
{
    std::string error;
    const std::string bytes = readWholeFile(path, error);
    // A read failure also clears the data set, matching importFet, which clears it on every path.
    if (!error.empty()) {
        clearScheduleData(fresh);
        return fail(Error::Code::IoError, error);
    }
    return importFet(bytes, fresh, today);
}

namespace {

struct Placement
{
    // Day and hour are 1-based; room is 0 when no room is known.
    int day = 0;
    int hour = 0;
    CodeId room = 0;
};

// The FET blocks of one event given the data set's placed periods: each placed run is matched
// to an unplaced block of its length, else cut into blocks that fit it, longest first.
void placeBlocks(const ScheduleData &d, CodeId c, const FetEventMap &map,
                 std::map<int, Placement> &placed, FetExportReport &rep)
{
    // Only runs in week 1 that stay within one day are used, sorted by day and start bell;
    // bookings are left out.
    WeekAllocation wa;
    loadWeekAllocation(d, c, wa);
    std::vector<LectureView> runs;
    for (const LectureView &v : wa.timetable)
        if (!isBookingWord(v.word) && v.startWeek <= 1 && v.endWeek >= 1 &&
            v.startDay == v.endDay && v.startBell <= v.endBell)
            runs.push_back(v);
    std::sort(runs.begin(), runs.end(), [](const LectureView &a, const LectureView &b) {
        return std::pair(a.startDay, a.startBell) < std::pair(b.startDay, b.startBell);
    });
    // The event's room is known only when its collection holds exactly one room; otherwise each
    // activity's room comes from a manual triple.
    CodeId eventRoom = 0;
    int rooms = 0;
    for (const CodeId r : memberCodes(collectionOf(d, c)))
        if (categoryOf(d, r) == d.roomsCategory) {
            eventRoom = r;
            ++rooms;
        }
    if (rooms != 1)
        eventRoom = 0;
    // The room of a manual triple for this event in week 1 at that day and bell, or 0. It is
    // looked up at each activity's own start bell, not the block's.
    const auto manualRoom = [&](int day, int bell) -> CodeId {
        for (int k = 1; k <= manualTripleCount(d); ++k) {
            const ManualTriple t = manualTriple(d, k);
            if (t.event == c && manualWeek(t.slot) == 1 && manualDay(t.slot) == day &&
                manualBell(t.slot) == bell)
                return t.room;
        }
        return 0;
    };
    std::vector<bool> used(map.blocks.size(), false);
    // Takes the first unused block of exactly this length and places each of its activities at the
    // given bell plus its offset.
    const auto take = [&](int day, int bell, int length) {
        for (std::size_t b = 0; b < map.blocks.size(); ++b) {
            if (used[b] || map.blocks[b].duration != length)
                continue;
            used[b] = true;
            const FetBlock &block = map.blocks[b];
            for (std::size_t k = 0; k < block.activities.size(); ++k) {
                const int at = bell + (k < block.offsets.size() ? block.offsets[k] : 0);
                placed[block.activities[k]] =
                    Placement{day, at, eventRoom ? eventRoom : manualRoom(day, at)};
            }
            return true;
        }
        return false;
    };
    // A run is matched whole first; otherwise the longest block that fits its start is taken, then
    // the next. A run of 3 with blocks of 2 and 1 takes the 2 and then the 1. What cannot be
    // matched is counted and the rest of the run is dropped. Blocks left unused keep their
    // activities unplaced.
    for (const LectureView &v : runs) {
        int bell = v.startBell;
        int left = v.endBell - v.startBell + 1;
        if (take(v.startDay, bell, left))
            continue;
        while (left > 0) {
            bool took = false;
            for (int length = left; length >= 1 && !took; --length) {
                if (take(v.startDay, bell, length)) {
                    bell += length;
                    left -= length;
                    took = true;
                }
            }
            if (!took) {
                rep.periodsUnmatched += left;
                break;
            }
        }
    }
}

} // namespace

Result<std::string> exportFet(const ScheduleData &d, std::string_view originalBytes,
                              FetExportReport *report)
{
    FetExportReport rep;
    // A scratch report and Builder rebuild the events exactly as the import made them from these
    // bytes.
    FetModel m;
    FetImportReport scratch;
    Builder b(m, scratch);
    if (auto f = buildModel(originalBytes, m, b))
        return fail(Error::Code::Corrupt, f->message);
    rep.activities = scratch.activities;

    std::unordered_map<std::string, CodeId> codeAt;
    // Codes beyond MaxCodes are not looked up.
    for (int c = 1; c <= d.codeCount && c <= MaxCodes; ++c)
        codeAt.emplace(std::string(d.codes[static_cast<std::size_t>(c)].code.view()),
                       static_cast<CodeId>(c));
    // The data set must be this file's: every activity group an event of its code, planned the
    // group's hours. Anything else would write one school's timetable into another's file.
    std::string firstMissing, firstOther;
    int other = 0;
    for (const FetEventMap &map : b.eventMaps) {
        const auto it = codeAt.find(map.code);
        // An event code missing from the data set, or not an event there, counts as missing; the
        // first is named in the message.
        if (it == codeAt.end() || !d.codes[it->second].isEvent()) {
            if (rep.eventsMissing++ == 0)
                firstMissing = map.code;
            continue;
        }
        int hours = 0;
        for (const FetBlock &block : map.blocks)
            hours += block.duration;
        // Each event's planned periods must equal the sum of its blocks; only the first difference
        // is described.
        if (d.codes[it->second].planned != hours && other++ == 0)
            firstOther = map.code + " is planned " + std::to_string(d.codes[it->second].planned) +
                         " periods here, " + std::to_string(hours) + " in the file";
    }
    if (rep.eventsMissing > 0 || other > 0)
        return fail(Error::Code::Refused,
                    "The data set was not imported from this FET file: " +
                        (rep.eventsMissing > 0
                             ? std::to_string(rep.eventsMissing) + " of its " +
                                   std::to_string(b.eventMaps.size()) +
                                   " events are not in the data set (the first " + firstMissing +
                                   ")"
                             : std::to_string(other) + " events differ (" + firstOther + ")") +
                        ". Choose the FET file the data set was imported from; nothing was "
                        "written.");
    // Keyed by activity id, so the new constraints are appended in id order.
    std::map<int, Placement> placed; // activity id -> where
    for (const FetEventMap &map : b.eventMaps)
        placeBlocks(d, codeAt.at(map.code), map, placed, rep);

    // The original's fixed times and rooms of the activities placed here give way to ours.
    pugi::xml_node root = m.doc.child("fet");
    pugi::xml_node timeList = root.child("Time_Constraints_List");
    // A missing list is created, so the new constraints always have a parent.
    if (!timeList)
        timeList = root.append_child("Time_Constraints_List");
    pugi::xml_node spaceList = root.child("Space_Constraints_List");
    if (!spaceList)
        spaceList = root.append_child("Space_Constraints_List");
    // Only hard constraints on activities placed here are removed. A room constraint goes only
    // when a room is known for the activity. Soft ones stay.
    const auto replaced = [&](const pugi::xml_node &c, bool rooms) {
        const auto id = wholeNumber(childText(c, "Activity_Id"));
        if (!id)
            return false;
        const auto it = placed.find(static_cast<int>(*id));
        return it != placed.end() && (!rooms || it->second.room != 0) && weightOf(c).hard;
    };
    for (auto [list, kind, rooms] :
         {std::tuple{timeList, "ConstraintActivityPreferredStartingTime", false},
          std::tuple{spaceList, "ConstraintActivityPreferredRoom", true}}) {
        // Nodes are collected first and removed afterwards, so the walk over the list is not
        // changed while it runs.
        std::vector<pugi::xml_node> gone;
        for (const pugi::xml_node c : list.children(kind))
            if (replaced(c, rooms))
                gone.push_back(c);
        for (const pugi::xml_node &c : gone)
            list.remove_child(c);
        rep.constraintsReplaced += static_cast<int>(gone.size());
    }
    const auto text = [](pugi::xml_node parent, const char *name, const std::string &value) {
        parent.append_child(name).append_child(pugi::node_pcdata).set_value(value.c_str());
    };
    // Each placed activity gets a permanently locked, hard starting time, with the day and hour
    // written as the file spelled them.
    for (const auto &[id, p] : placed) {
        pugi::xml_node c = timeList.append_child("ConstraintActivityPreferredStartingTime");
        text(c, "Weight_Percentage", "100");
        text(c, "Activity_Id", std::to_string(id));
        text(c, "Preferred_Day", m.dayText[static_cast<std::size_t>(p.day - 1)]);
        text(c, "Preferred_Hour", m.hourText[static_cast<std::size_t>(p.hour - 1)]);
        text(c, "Permanently_Locked", "true");
        text(c, "Active", "true");
        text(c, "Comments", "");
        ++rep.activitiesPlaced;
        if (p.room == 0)
            continue;
        // The room's FET name is the room's position among the rooms.
        const auto at = std::find(b.roomCodes().begin(), b.roomCodes().end(),
                                  std::string(d.codes[p.room].code.view()));
        if (at == b.roomCodes().end())
            continue;
        pugi::xml_node r = spaceList.append_child("ConstraintActivityPreferredRoom");
        text(r, "Weight_Percentage", "100");
        text(r, "Activity_Id", std::to_string(id));
        text(r, "Room", m.roomText[static_cast<std::size_t>(at - b.roomCodes().begin())]);
        text(r, "Permanently_Locked", "true");
        text(r, "Active", "true");
        text(r, "Comments", "");
        ++rep.activitiesRoomed;
    }
    std::ostringstream out;
    // Saved with tab indentation as UTF-8, whatever encoding the original used.
    m.doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    if (report)
        *report = rep;
    return out.str();
}

Result<FetExportReport> exportFetFile(const ScheduleData &d, const std::string &originalPath,
                                      const std::string &outPath)
{
    // A read failure stops before anything is written; the output is written atomically, so a
    // failed write leaves any earlier file whole.
    std::string error;
    const std::string bytes = readWholeFile(originalPath, error);
    if (!error.empty())
        return fail(Error::Code::IoError, error);
    FetExportReport rep;
    const auto text = exportFet(d, bytes, &rep);
    if (!text)
        return std::unexpected(text.error());
    const auto written = writeFileAtomically(
        outPath, std::span(reinterpret_cast<const std::uint8_t *>(text->data()), text->size()));
    if (!written)
        return std::unexpected(written.error());
    return rep;
}

std::vector<std::string> fetReportLines(const FetImportReport &r)
{
    // The lines are: the file and institution, the sizes, activities and events with placed
    // periods and rules, the constraint counts, one line per kind with unmapped constraints,
    // replaced characters, and the notes. A kind line reads "  not mapped: <kind> x3 (2 mapped) -
    // <reason>".
    std::vector<std::string> out;
    out.push_back("FET " + r.version + " file" +
                  (r.institution.empty() ? std::string() : ": " + r.institution));
    out.push_back(std::to_string(r.days) + " days x " + std::to_string(r.hours) + " hours; " +
                  std::to_string(r.teachers) + " teachers, " + std::to_string(r.subgroups) +
                  " subgroups, " + std::to_string(r.rooms) + " rooms, " +
                  std::to_string(r.subjects) + " subjects, " + std::to_string(r.tags) +
                  " activity tags");
    out.push_back(std::to_string(r.activities) + " activities (" +
                  std::to_string(r.inactiveActivities) + " inactive left out) in " +
                  std::to_string(r.events) + " events; " + std::to_string(r.placedPeriods) +
                  " periods placed by fixed times, " + std::to_string(r.lockedEvents) +
                  " events locked; " + std::to_string(r.bookedCells) + " cells booked; " +
                  std::to_string(r.rules) + " rules");
    out.push_back(std::to_string(r.activeConstraints) + " active constraints: " +
                  std::to_string(r.mapped) + " mapped, " + std::to_string(r.unmapped) +
                  " not mapped; " + std::to_string(r.inactive) + " inactive left out");
    for (const auto &[kind, k] : r.kinds) {
        // Kinds with no unmapped constraint get no line; the mapped count is shown only when there
        // is one.
        if (k.unmapped == 0)
            continue;
        out.push_back("  not mapped: " + kind + " x" + std::to_string(k.unmapped) +
                      (k.mapped ? " (" + std::to_string(k.mapped) + " mapped)" : std::string()) +
                      " - " + k.reason);
    }
    if (r.charactersReplaced > 0)
        out.push_back(std::to_string(r.charactersReplaced) +
                      " characters of names the code page cannot hold became \"?\"");
    for (const std::string &note : r.notes)
        out.push_back(note);
    return out;
}

} // namespace quivra
