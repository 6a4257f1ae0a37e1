#include "files/fetimport.h"

#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/lecturestore.h"
#include "engine/manualrooms.h"
#include "engine/recount.h"
#include "engine/rules.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quivra {
namespace {

namespace fs = std::filesystem;

// The folder of this file, from the test's folder (ctest) or from the build folder.
fs::path here()
{
    for (const fs::path &p :
         {fs::path("."), fs::path("../tests/files"), fs::path(__FILE__).parent_path()})
        if (fs::exists(p / "data/fet/school.fet"))
            return p;
    return fs::path(__FILE__).parent_path();
}
const fs::path Here = here();
const fs::path Examples = "/usr/share/doc/fet-data/examples/FET-5-official";

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string school()
{
    return readFile(Here / "data/fet/school.fet");
}

CodeId code(const ScheduleData &d, std::string_view text)
{
    for (int c = 1; c <= d.codeCount; ++c)
        if (d.codes[static_cast<std::size_t>(c)].code.view() == text)
            return static_cast<CodeId>(c);
    return 0;
}

std::vector<std::string> collectionCodes(const ScheduleData &d, std::string_view event)
{
    std::vector<std::string> out;
    for (const CodeId r : memberCodes(collectionOf(d, code(d, event))))
        out.emplace_back(d.codes[r].code.view());
    std::sort(out.begin(), out.end());
    return out;
}

// The timetable entries of a code as "day:first-last" (placements) and "b day:first-last".
std::vector<std::string> entries(const ScheduleData &d, std::string_view c)
{
    WeekAllocation wa;
    loadWeekAllocation(d, code(d, c), wa);
    std::vector<std::string> out;
    for (const LectureView &v : wa.timetable)
        out.push_back(std::string(isBookingWord(v.word) ? "b " : "") + std::to_string(v.startDay) +
                      ":" + std::to_string(v.startBell) + "-" + std::to_string(v.endBell));
    std::sort(out.begin(), out.end());
    return out;
}

// Counts of a FET file as FET reads it: active activities, and constraints per list.
struct FetCounts
{
    int activities = 0;
    int timeConstraints = 0;
    int spaceConstraints = 0;
    int active = 0;
    friend bool operator==(const FetCounts &, const FetCounts &) = default;
};

FetCounts countsOf(const std::string &xml)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(xml.data(), xml.size()));
    const pugi::xml_node root = doc.child("fet");
    FetCounts n;
    for (const pugi::xml_node a : root.child("Activities_List").children("Activity"))
        n.activities += std::string(a.child("Active").text().as_string()) != "false";
    for (const char *list : {"Time_Constraints_List", "Space_Constraints_List"})
        for (const pugi::xml_node c : root.child(list).children()) {
            (list[0] == 'T' ? n.timeConstraints : n.spaceConstraints) += 1;
            n.active += std::string(c.child("Active").text().as_string()) != "false";
        }
    return n;
}

TEST(FetImport, SchoolBecomesCalendarResourcesEventsAndBookings)
{
    auto d = makeScheduleData();
    const auto imported = importFet(school(), *d);
    ASSERT_TRUE(imported) << imported.error().detail;
    EXPECT_EQ(d->calendarRange.endDay, 5);
    EXPECT_EQ(d->calendarRange.endBell, 6);
    EXPECT_EQ(d->bellNames[2].view(), "09:00");
    // 4 events (a group of three, two activities starting together, a fixed one, a single)
    // and 13 resources; the inactive activity is left out.
    EXPECT_EQ(d->codeCount, 17);
    EXPECT_EQ(imported->report.events, 4);
    EXPECT_EQ(imported->report.inactiveActivities, 1);
    // The subgroups a students set covers, the teacher and the subject are the collection.
    EXPECT_EQ(collectionCodes(*d, "A4"),
              (std::vector<std::string>{"10B", "11", "Ben", "Chlo", "English"}));
    // The year "10" covers its subgroups; the room fixed at 100% joins the collection.
    EXPECT_EQ(collectionCodes(*d, "A6"),
              (std::vector<std::string>{"10A-1", "10A-2", "10B", "Ben", "Lab", "Music", "TAG1"}));
    // A group's name stays findable in its subgroups' names; rooms carry their capacity.
    EXPECT_EQ(d->codes[code(*d, "10A-1")].name.view(), "10A-1 (10, 10A)");
    EXPECT_EQ(d->codes[code(*d, "Room1")].name.view(), "Room 1 #30");
    // The fixed activity is placed and its event locked; the others are not.
    EXPECT_EQ(entries(*d, "A6"), std::vector<std::string>{"2:2-2"});
    EXPECT_TRUE(d->codes[code(*d, "A6")].flags & LockedBit);
    EXPECT_FALSE(d->codes[code(*d, "A1")].flags & LockedBit);
    EXPECT_EQ(d->codes[code(*d, "A1")].planned, 4);
    // Unavailable times and breaks are bookings.
    EXPECT_EQ(entries(*d, "Ben"), (std::vector<std::string>{"b 1:1-2", "b 3:5-5"}));
    EXPECT_EQ(entries(*d, "10A-2"), (std::vector<std::string>{"b 3:5-5", "b 5:6-6"}));
    EXPECT_EQ(entries(*d, "Lab"), (std::vector<std::string>{"b 3:5-5", "b 4:1-1"}));
}

TEST(FetImport, ConstraintsBecomeRulesWithTheirWeights)
{
    auto d = makeScheduleData();
    const auto imported = importFet(school(), *d);
    ASSERT_TRUE(imported) << imported.error().detail;
    std::vector<std::string> lines;
    for (const Rule &r : d->rules.list)
        lines.push_back(ruleLine(*d, r));
    const std::vector<std::string> expected = {
        "max-per-day hard on code Anna a=4",
        "max-gaps hard on category resources:2 b=3",
        "max-per-day soft 80 on set 10A-1 10A-2 a=5",
        "slots hard on code A8 slots=1:1-2",
        "ordered hard on set A8 A6",
        "room-choice hard on events-with Maths rooms=Room1",
        // Ben's home room binds his activity alone in A4; A6 has a room of its own.
        "room-choice soft 50 on code A4 rooms=Room1",
        "spacing hard on code A1 a=1 split=2+1+1",
    };
    EXPECT_EQ(lines, expected);
}

TEST(FetImport, ReportCountsEveryActiveConstraintByKind)
{
    auto d = makeScheduleData();
    const auto imported = importFet(school(), *d);
    ASSERT_TRUE(imported) << imported.error().detail;
    const FetImportReport &r = imported->report;
    EXPECT_EQ(r.activeConstraints, 19);
    EXPECT_EQ(r.mapped, 17);
    EXPECT_EQ(r.unmapped, 2);
    EXPECT_EQ(r.inactive, 1);
    EXPECT_EQ(r.kinds.at("ConstraintTeacherMaxSpanPerDay").unmapped, 1);
    EXPECT_EQ(r.kinds.at("ConstraintActivitiesSameStartingDay").unmapped, 1);
    EXPECT_EQ(r.kinds.at("ConstraintTeacherMinDaysPerWeek").inactive, 1);
    EXPECT_EQ(r.kinds.at("ConstraintActivitiesSameStartingTime").mapped, 1);
    int mapped = 0, unmapped = 0;
    for (const auto &[kind, k] : r.kinds) {
        mapped += k.mapped;
        unmapped += k.unmapped;
    }
    EXPECT_EQ(mapped, r.mapped);
    EXPECT_EQ(unmapped, r.unmapped);
    // Every kind the table names is one the reader maps (and says what it becomes).
    for (const FetMapping &m : fetMappingTable())
        EXPECT_FALSE(m.becomes.empty()) << m.kind;
}

std::string twoActivities(const char *kind, int first, int second, int weight = 100)
{
    return "<" + std::string(kind) + "><Weight_Percentage>" + std::to_string(weight) +
           "</Weight_Percentage><First_Activity_Id>" + std::to_string(first) +
           "</First_Activity_Id><Second_Activity_Id>" + std::to_string(second) +
           "</Second_Activity_Id><Active>true</Active></" + kind + ">";
}

std::string activities(const char *kind, const std::vector<int> &ids, int weight = 100,
                       const std::string &extra = "")
{
    std::string s = "<" + std::string(kind) + "><Weight_Percentage>" + std::to_string(weight) +
                    "</Weight_Percentage>" + extra;
    for (const int id : ids)
        s += "<Activity_Id>" + std::to_string(id) + "</Activity_Id>";
    return s + "<Active>true</Active></" + kind + ">";
}

// The rules a constraint added to a fixture's data set, and its kind's count in the report.
struct Added
{
    std::vector<std::string> rules;
    FetKindCount count;
};

Added addedBy(const std::string &fixture, const std::string &constraint)
{
    const auto ruleLines = [](const ScheduleData &d) {
        std::vector<std::string> out;
        for (const Rule &r : d.rules.list)
            out.push_back(ruleLine(d, r));
        return out;
    };
    auto plain = makeScheduleData();
    EXPECT_TRUE(importFet(fixture, *plain));
    const std::vector<std::string> before = ruleLines(*plain);
    std::string text = fixture;
    text.insert(text.find("</Time_Constraints_List>"), constraint);
    auto d = makeScheduleData();
    const auto imported = importFet(text, *d);
    Added out;
    if (!imported) {
        ADD_FAILURE() << constraint << ": " << imported.error().detail;
        return out;
    }
    for (const std::string &line : ruleLines(*d))
        if (std::find(before.begin(), before.end(), line) == before.end())
            out.rules.push_back(line);
    out.count = imported->report.kinds.at(constraint.substr(1, constraint.find('>') - 1));
    return out;
}

// Relations that bind activities the file fixes beside activities that move: the fixed ones'
// times are known, so what the relation asks of the others is where their blocks may start.
TEST(FetImport, RelationsBesideFixedActivitiesBecomeSlotsRulesOnTheFreeOnes)
{
    const std::string base = readFile(Here / "data/fet/fixed.fet");
    // Fixed: 1 Tu 1, 3 Th 2, 4 We 2-3, 8 Mo 1, 9 Fr 3; free: 2 (two hours), 5, the group 6 7.
    const struct
    {
        std::string constraint;
        std::vector<std::string> rules; // the rules it adds
        std::string unmapped;           // the reason, when it is not mapped
    } cases[] = {
        {activities("ConstraintMinDaysBetweenActivities", {1, 2, 3}, 100, "<MinDays>1</MinDays>"),
         {"slots hard on code A2 starts-only slots=1:1-4,3:1-4,5:1-4"},
         ""},
        {activities("ConstraintMinDaysBetweenActivities", {3, 2}, 90, "<MinDays>2</MinDays>"),
         {"slots soft 90 on code A2 starts-only slots=1:1-4,2:1-4"},
         ""},
        {activities("ConstraintActivitiesSameStartingDay", {4, 5}),
         {"slots hard on code A5 starts-only slots=3:1-4"},
         ""},
        {activities("ConstraintActivitiesSameStartingTime", {5, 4}, 80),
         {"slots soft 80 on code A5 starts-only slots=3:2"},
         ""},
        {twoActivities("ConstraintTwoActivitiesConsecutive", 8, 5),
         {"slots hard on code A5 starts-only slots=1:2"},
         ""},
        {twoActivities("ConstraintTwoActivitiesConsecutive", 2, 9),
         {"slots hard on code A2 starts-only slots=5:1"},
         ""},
        {twoActivities("ConstraintTwoActivitiesOrdered", 5, 9),
         {"slots hard on code A5 starts-only slots=1:1-4,2:1-4,3:1-4,4:1-4,5:1-2"},
         ""},
        {twoActivities("ConstraintTwoActivitiesOrdered", 8, 2),
         {"slots hard on code A2 starts-only slots=1:2-4,2:1-4,3:1-4,4:1-4,5:1-4"},
         ""},
        {twoActivities("ConstraintTwoActivitiesGrouped", 9, 5),
         {"slots hard on code A5 starts-only slots=5:2,5:4"},
         ""},
        // Between fixed activities only, the file's times decide it.
        {activities("ConstraintActivitiesSameStartingDay", {1, 8}), {}, ""},
        {twoActivities("ConstraintTwoActivitiesGrouped", 5, 6), {}, "either order"},
        {twoActivities("ConstraintTwoActivitiesConsecutive", 3, 6),
         {},
         "only some blocks of a group"},
        {activities("ConstraintActivitiesSameStartingTime", {1, 4, 5}), {}, "different times"},
        {activities("ConstraintMinDaysBetweenActivities", {1, 2, 6}, 100, "<MinDays>1</MinDays>"),
         {},
         "only some blocks of a group"},
        {activities("ConstraintMinDaysBetweenActivities", {1, 2, 5}, 100, "<MinDays>1</MinDays>"),
         {"days-apart hard on set A1 A2 A5 a=1"},
         ""},
    };
    for (const auto &c : cases) {
        const Added added = addedBy(base, c.constraint);
        EXPECT_EQ(added.rules, c.rules) << c.constraint;
        EXPECT_EQ(added.count.unmapped, c.unmapped.empty() ? 0 : 1) << c.constraint;
        EXPECT_NE(added.count.reason.find(c.unmapped), std::string::npos)
            << c.constraint << ": " << added.count.reason;
    }
}

// Most days a week with a period in an interval of hours: the end hour is not in it, and no
// end hour is the day's end. A students set's limit holds for each of its subgroups.
TEST(FetImport, IntervalMaxDaysBecomeIntervalLoadRules)
{
    const std::string base = readFile(Here / "data/fet/kinds.fet");
    const auto interval = [](const char *kind, const char *who, const char *from, const char *to,
                             int most) {
        return "<" + std::string(kind) + "><Weight_Percentage>100</Weight_Percentage>" + who +
               "<Interval_Start_Hour>" + from + "</Interval_Start_Hour><Interval_End_Hour>" + to +
               "</Interval_End_Hour><Max_Days_Per_Week>" + std::to_string(most) +
               "</Max_Days_Per_Week><Active>true</Active></" + kind + ">";
    };
    const struct
    {
        std::string constraint;
        std::vector<std::string> rules;
        std::string unmapped;
    } cases[] = {
        {interval("ConstraintTeacherIntervalMaxDaysPerWeek", "<Teacher_Name>Ann</Teacher_Name>",
                  "2", "4", 2),
         {"interval-load hard on code Ann a=2 b=2 bells=2-3"},
         ""},
        {interval("ConstraintTeachersIntervalMaxDaysPerWeek", "", "5", "", 1),
         {"interval-load hard on category resources:2 a=2 b=1 bells=5-6"},
         ""},
        {interval("ConstraintStudentsSetIntervalMaxDaysPerWeek", "<Students>7a</Students>", "1",
                  "2", 3),
         {"interval-load hard on set 7a1 7a2 a=1 b=3 bells=1-1"},
         ""},
        {interval("ConstraintStudentsIntervalMaxDaysPerWeek", "", "1", "6", 0),
         {"interval-load hard on category resources:1 a=5 b=0 bells=1-5"},
         ""},
        // As many days as the week has asks nothing.
        {interval("ConstraintTeacherIntervalMaxDaysPerWeek", "<Teacher_Name>Bo</Teacher_Name>", "1",
                  "3", 5),
         {},
         ""},
        {interval("ConstraintTeacherIntervalMaxDaysPerWeek", "<Teacher_Name>Bo</Teacher_Name>", "4",
                  "3", 1),
         {},
         "ends before it starts"},
    };
    for (const auto &c : cases) {
        const Added added = addedBy(base, c.constraint);
        EXPECT_EQ(added.rules, c.rules) << c.constraint;
        EXPECT_EQ(added.count.mapped + added.count.unmapped, 1) << c.constraint;
        EXPECT_EQ(added.count.unmapped, c.unmapped.empty() ? 0 : 1) << c.constraint;
        EXPECT_NE(added.count.reason.find(c.unmapped), std::string::npos)
            << c.constraint << ": " << added.count.reason;
    }
    // An hour the file does not list is refused, as everywhere.
    auto d = makeScheduleData();
    std::string text = base;
    text.insert(text.find("</Time_Constraints_List>"),
                interval("ConstraintTeachersIntervalMaxDaysPerWeek", "", "9", "", 1));
    const auto refused = importFet(text, *d);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().detail.find("\"9\""), std::string::npos) << refused.error().detail;
}

// Activities of several events kept days apart, or bells apart on a day they share: each event
// listed with all its blocks gives a days-apart rule on the events, and the fewest days hold
// between an event's own blocks too. Activities that start at the same hour give a same-bell
// rule. A list that binds only some blocks of a group has no rule.
TEST(FetImport, ActivitiesKeptApartOrAtOneHourBecomeRelationsOfTheirEvents)
{
    const std::string base = school();
    const char *days = "ConstraintMinDaysBetweenActivities";
    const char *gaps = "ConstraintMinGapsBetweenActivities";
    const char *hour = "ConstraintActivitiesSameStartingHour";
    // A1 is the group of activities 1-3; activity 7 is inactive; a day has 6 hours.
    const struct
    {
        std::string constraint;
        std::vector<std::string> rules;
        std::string unmapped;
    } cases[] = {
        {activities(days, {4, 8}, 100,
                    "<MinDays>2</MinDays><Consecutive_If_Same_Day>true</"
                    "Consecutive_If_Same_Day>"),
         {"days-apart hard on set A4 A8 a=2"},
         ""},
        {activities(days, {4, 7, 8}, 100, "<MinDays>2</MinDays>"),
         {"days-apart hard on set A4 A8 a=2"},
         ""},
        {activities(days, {1, 2, 3, 8}, 95, "<MinDays>1</MinDays>"),
         {"days-apart soft 95 on set A1 A8 a=1", "spacing soft 95 on code A1 a=1"},
         ""},
        {activities(days, {1, 8}, 100, "<MinDays>1</MinDays>"), {}, "only some blocks of a group"},
        {activities(days, {1, 2, 7, 3}, 80, "<MinDays>2</MinDays>"),
         {"spacing soft 80 on code A1 a=2"},
         ""},
        {activities(days, {4, 8}, 100, "<MinDays>5</MinDays>"), {}, "more days apart"},
        {activities(gaps, {4, 8}, 100, "<MinGaps>2</MinGaps>"),
         {"days-apart hard on set A4 A8 b=2"},
         ""},
        {activities(gaps, {4, 8}, 60, "<MinGaps>5</MinGaps>"),
         {"days-apart soft 60 on set A4 A8 a=1"},
         ""},
        {activities(gaps, {1, 2, 3, 8}, 100, "<MinGaps>1</MinGaps>"),
         {"days-apart hard on set A1 A8 b=1"},
         ""},
        {activities(gaps, {1, 2, 3}, 100, "<MinGaps>1</MinGaps>"), {}, "blocks of one event"},
        {activities(gaps, {2, 8}, 100, "<MinGaps>1</MinGaps>"), {}, "only some blocks of a group"},
        {activities(hour, {1, 2, 3}, 100, ""), {"same-bell hard on code A1"}, ""},
        {activities(hour, {4, 8, 7}, 70, ""), {"same-bell soft 70 on set A4 A8"}, ""},
        {activities(hour, {4, 7}, 100, ""), {}, ""},
        {activities(hour, {1, 8}, 100, ""), {}, "only some blocks of a group"},
    };
    for (const auto &c : cases) {
        const Added added = addedBy(base, c.constraint);
        EXPECT_EQ(added.rules, c.rules) << c.constraint;
        EXPECT_EQ(added.count.unmapped, c.unmapped.empty() ? 0 : 1) << c.constraint;
        EXPECT_NE(added.count.reason.find(c.unmapped), std::string::npos)
            << c.constraint << ": " << added.count.reason;
    }
}

// A valid small file, and what each broken copy of it is refused for.
TEST(FetImport, HostileFilesAreRefusedWithAClearMessageAndNothingBuilt)
{
    const std::string good = school();
    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string s = good;
        const auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    std::string eightDays = good;
    eightDays.replace(eightDays.find("</Days_List>"), 0,
                      "<Day><Name>S1</Name></Day><Day><Name>S2</Name></Day><Day><Name>S3</Name>"
                      "</Day>");
    const struct
    {
        std::string name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "not well-formed XML"},
        {"empty", "", "not well-formed XML"},
        {"entity expansion",
         "<?xml version=\"1.0\"?><!DOCTYPE fet [<!ENTITY a \"aaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;\">]><fet version=\"5.41.0\">&b;</fet>",
         "entities"},
        {"not FET", "<?xml version=\"1.0\"?><school/>", "root element is not <fet>"},
        {"wrong version", replaced("version=\"5.41.0\"", "version=\"4.2.1\""), "\"4.2.1\""},
        {"more than 7 days", eightDays, "8 days"},
        {"unknown teacher",
         replaced("<Teacher>Ben</Teacher>\n\t<Subject>English",
                  "<Teacher>Zoe</Teacher>\n\t<Subject>English"),
         "teacher \"Zoe\""},
        {"unknown students", replaced("<Students>10B</Students>", "<Students>12C</Students>"),
         "students \"12C\""},
        {"unknown activity id",
         replaced("<First_Activity_Id>8</First_Activity_Id>",
                  "<First_Activity_Id>99</First_Activity_Id>"),
         "activity \"99\""},
        {"unknown day",
         replaced("<Preferred_Day>Tuesday</Preferred_Day>",
                  "<Preferred_Day>Sunday</Preferred_Day>"),
         "day \"Sunday\""},
        {"id used twice", replaced("<Id>8</Id>", "<Id>1</Id>"), "used twice"},
        {"huge duration", replaced("<Duration>2</Duration>", "<Duration>999999999999</Duration>"),
         "lasts"},
    };
    for (const auto &c : cases) {
        auto d = makeScheduleData();
        const auto imported = importFet(c.bytes, *d);
        ASSERT_FALSE(imported) << c.name;
        EXPECT_NE(imported.error().detail.find(c.message), std::string::npos)
            << c.name << ": " << imported.error().detail;
        EXPECT_EQ(d->codeCount, 0) << c.name;
        EXPECT_TRUE(d->rules.list.empty()) << c.name;
    }
}

// FET reads the first of a repeated name and skips a nameless entry; so does the import, noting it.
TEST(FetImport, RepeatedAndNamelessEntriesAreLeftOutAndNoted)
{
    std::string text = school();
    const std::string teacher =
        "<Teacher>\n\t<Name>Ben</Name>\n\t<Comments></Comments>\n</Teacher>\n";
    text.insert(text.find("</Teachers_List>"), teacher + "<Teacher><Name></Name></Teacher>\n");
    auto d = makeScheduleData();
    const auto imported = importFet(text, *d);
    ASSERT_TRUE(imported) << imported.error().detail;
    EXPECT_EQ(imported->report.teachers, 3);
    EXPECT_EQ(d->codeCount, 17);
    EXPECT_EQ(imported->report.notes,
              (std::vector<std::string>{"The teacher \"Ben\" is listed twice; the first is read.",
                                        "1 teacher(s) without a name left out."}));
}

TEST(FetImport, MissingFileIsNamed)
{
    auto d = makeScheduleData();
    const auto imported = importFetFile("/nonexistent/x.fet", *d);
    ASSERT_FALSE(imported);
    EXPECT_NE(imported.error().detail.find("/nonexistent/x.fet"), std::string::npos);
}

TEST(FetExport, PlacedBlocksBecomeLockedStartingTimesAndRooms)
{
    auto d = makeScheduleData();
    const std::string original = school();
    ASSERT_TRUE(importFet(original, *d));
    // The group of blocks 2+1+1 placed as one run of four periods on Tuesday from 08:00 is cut
    // into its blocks, longest first; the single activity at Monday 09:00.
    for (const auto &[event, day, first, last] :
         {std::tuple{"A1", 2, 1, 4}, std::tuple{"A8", 1, 2, 2}}) {
        LectureView v;
        v.word = static_cast<std::uint16_t>(LectureEventBit | code(*d, event));
        v.startWeek = v.endWeek = 1;
        v.startDay = v.endDay = static_cast<std::uint8_t>(day);
        v.startBell = static_cast<std::uint8_t>(first);
        v.endBell = static_cast<std::uint8_t>(last);
        ASSERT_NE(appendLecture(*d, v), 0);
    }
    recount(*d);
    FetExportReport rep;
    const auto text = exportFet(*d, original, &rep);
    ASSERT_TRUE(text) << text.error().detail;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(text->data(), text->size()));
    std::map<int, std::string> times, rooms;
    for (const pugi::xml_node c : doc.child("fet")
                                      .child("Time_Constraints_List")
                                      .children("ConstraintActivityPreferredStartingTime")) {
        EXPECT_STREQ(c.child("Permanently_Locked").text().as_string(), "true");
        times[c.child("Activity_Id").text().as_int()] =
            std::string(c.child("Preferred_Day").text().as_string()) + " " +
            c.child("Preferred_Hour").text().as_string();
    }
    for (const pugi::xml_node c : doc.child("fet")
                                      .child("Space_Constraints_List")
                                      .children("ConstraintActivityPreferredRoom"))
        rooms[c.child("Activity_Id").text().as_int()] = c.child("Room").text().as_string();
    const std::map<int, std::string> expectedTimes = {{1, "Tuesday 08:00"},
                                                      {2, "Tuesday 10:00"},
                                                      {3, "Tuesday 11:00"},
                                                      {6, "Tuesday 09:00"},
                                                      {8, "Monday 09:00"}};
    EXPECT_EQ(times, expectedTimes);
    EXPECT_EQ(rooms, (std::map<int, std::string>{{6, "Lab"}}));
    EXPECT_EQ(rep.activitiesPlaced, 5);
    EXPECT_EQ(rep.periodsUnmatched, 0);
    // The original's fixed time and room of activity 6 gave way to the written ones.
    EXPECT_EQ(rep.constraintsReplaced, 2);
}

// The periods of a code as "day:bell", one per period.
std::set<std::string> cells(const ScheduleData &d, std::string_view c)
{
    WeekAllocation wa;
    loadWeekAllocation(d, code(d, c), wa);
    std::set<std::string> out;
    for (const LectureView &v : wa.timetable)
        if (!isBookingWord(v.word))
            for (int bell = v.startBell; bell <= v.endBell; ++bell)
                out.insert(std::to_string(v.startDay) + ":" + std::to_string(bell));
    return out;
}

void place(ScheduleData &d, std::string_view event, int day, int first, int last)
{
    LectureView v;
    v.word = static_cast<std::uint16_t>(LectureEventBit | code(d, event));
    v.startWeek = v.endWeek = 1;
    v.startDay = v.endDay = static_cast<std::uint8_t>(day);
    v.startBell = static_cast<std::uint8_t>(first);
    v.endBell = static_cast<std::uint8_t>(last);
    ASSERT_NE(appendLecture(d, v), 0);
}

// FET opens the written file showing the timetable: read back, every event is where it was
// placed, locked, and the room chosen for it is its room.
TEST(FetExport, WrittenTimetableReadsBackWithItsPlacementsAndRooms)
{
    auto d = makeScheduleData();
    const std::string original = school();
    ASSERT_TRUE(importFet(original, *d));
    place(*d, "A1", 2, 1, 4);
    place(*d, "A4", 3, 3, 3);
    place(*d, "A8", 1, 2, 2);
    recount(*d);
    ASSERT_EQ(assignRoom(*d, code(*d, "A8"), 1, 1, 2, code(*d, "Room1")), AssignOutcome::Assigned);
    const auto text = exportFet(*d, original);
    ASSERT_TRUE(text) << text.error().detail;
    auto again = makeScheduleData();
    const auto reimported = importFet(*text, *again);
    ASSERT_TRUE(reimported) << reimported.error().detail;
    EXPECT_EQ(reimported->report.lockedEvents, reimported->report.events);
    for (const char *event : {"A1", "A4", "A6", "A8"}) {
        EXPECT_EQ(cells(*again, event), cells(*d, event)) << event;
        EXPECT_TRUE(again->codes[code(*again, event)].flags & LockedBit) << event;
    }
    EXPECT_EQ(cells(*again, "A1"), (std::set<std::string>{"2:1", "2:2", "2:3", "2:4"}));
    const auto rooms = collectionCodes(*again, "A8");
    EXPECT_NE(std::find(rooms.begin(), rooms.end(), "Room1"), rooms.end());
}

// FET matches names exactly: a room, day or hour whose name carries spaces or tabs is written
// as the file spells it, not as the import reads it.
TEST(FetExport, NamesAreWrittenAsTheFileSpellsThem)
{
    std::string original = school();
    for (const auto &[from, to] :
         {std::pair<std::string, std::string>{"<Name>Room 1</Name>", "<Name>Room 1\t</Name>"},
          {"<Room>Room 1</Room>", "<Room>Room 1\t</Room>"},
          {"<Name>Monday</Name>", "<Name> Monday</Name>"},
          {"<Name>09:00</Name>", "<Name>09:00 </Name>"}})
        for (auto at = original.find(from); at != std::string::npos; at = original.find(from))
            original.replace(at, from.size(), to);
    auto d = makeScheduleData();
    ASSERT_TRUE(importFet(original, *d));
    place(*d, "A8", 1, 2, 2);
    recount(*d);
    ASSERT_EQ(assignRoom(*d, code(*d, "A8"), 1, 1, 2, code(*d, "Room1")), AssignOutcome::Assigned);
    const auto text = exportFet(*d, original);
    ASSERT_TRUE(text) << text.error().detail;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(text->data(), text->size()));
    std::string day, hour, room;
    for (const pugi::xml_node c : doc.child("fet")
                                      .child("Time_Constraints_List")
                                      .children("ConstraintActivityPreferredStartingTime"))
        if (c.child("Activity_Id").text().as_int() == 8) {
            day = c.child("Preferred_Day").text().as_string();
            hour = c.child("Preferred_Hour").text().as_string();
        }
    for (const pugi::xml_node c : doc.child("fet")
                                      .child("Space_Constraints_List")
                                      .children("ConstraintActivityPreferredRoom"))
        if (c.child("Activity_Id").text().as_int() == 8)
            room = c.child("Room").text().as_string();
    EXPECT_EQ(day, " Monday");
    EXPECT_EQ(hour, "09:00 ");
    EXPECT_EQ(room, "Room 1\t");
}

// A data set imported from another file, or changed since, is not written into the file.
TEST(FetExport, DataSetOfAnotherFileIsRefusedAndNothingWritten)
{
    const std::string original = school();
    auto other = makeScheduleData();
    ASSERT_TRUE(importFet(readFile(Here / "data/fet/fixed.fet"), *other));
    auto changed = makeScheduleData();
    ASSERT_TRUE(importFet(original, *changed));
    const auto empty = makeScheduleData();
    changed->codes[code(*changed, "A8")].planned = 3;
    const struct
    {
        const char *name;
        const ScheduleData &data;
        std::string message;
    } cases[] = {
        {"an empty data set", *empty, "4 of its 4 events are not in the data set (the first A1)"},
        {"another file", *other, "4 events differ (A1 is planned 1 periods here, 4 in the file)"},
        {"planned changed", *changed, "A8 is planned 3 periods here, 1 in the file"},
    };
    const fs::path out = fs::temp_directory_path() / "quivra-fetexport-refused.fet";
    for (const auto &c : cases) {
        fs::remove(out);
        const auto text = exportFet(c.data, original);
        ASSERT_FALSE(text) << c.name;
        EXPECT_NE(text.error().detail.find("not imported from this FET file"), std::string::npos)
            << c.name << ": " << text.error().detail;
        EXPECT_NE(text.error().detail.find(c.message), std::string::npos)
            << c.name << ": " << text.error().detail;
        EXPECT_FALSE(exportFetFile(c.data, (Here / "data/fet/school.fet").string(), out.string()))
            << c.name;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}

TEST(FetExport, RoundTripWithoutSchedulingKeepsActivitiesAndConstraints)
{
    std::vector<fs::path> files = {Here / "data/fet/school.fet"};
    for (const char *f : {"United-Kingdom/Hopwood/Hopwood.fet",
                          "Romania/Faculty-Computers-Craiova/Computers-Craiova.fet",
                          "Italy/2007/difficult/highschool-Ancona.fet"})
        if (fs::exists(Examples / f))
            files.push_back(Examples / f);
    for (const fs::path &f : files) {
        const std::string original = readFile(f);
        auto d = makeScheduleData();
        ASSERT_TRUE(importFet(original, *d)) << f;
        const auto text = exportFet(*d, original);
        ASSERT_TRUE(text) << f;
        EXPECT_EQ(countsOf(*text), countsOf(original)) << f;
        // The export reads back as the same data set.
        auto again = makeScheduleData();
        const auto reimported = importFet(*text, *again);
        ASSERT_TRUE(reimported) << f;
        EXPECT_EQ(again->codeCount, d->codeCount) << f;
        EXPECT_EQ(again->rules.list.size(), d->rules.list.size()) << f;
    }
}

// Activities of one group that must follow each other at 100% are one block of their summed
// length, unless another constraint speaks of one's own start or keeps them days apart. The
// export writes each activity's start within its block.
TEST(FetImport, ConsecutiveActivitiesOfAGroupBecomeOneBlock)
{
    const std::string base = readFile(Here / "data/fet/kinds.fet");
    const auto consecutive = [](int first, int second, int weight = 100) {
        return twoActivities("ConstraintTwoActivitiesConsecutive", first, second, weight);
    };
    const std::string minDays = "<MinDays>1</MinDays><Consecutive_If_Same_Day>true</"
                                "Consecutive_If_Same_Day>";
    // The group 1 2 3 lasts 1+1+2; the spacing rule lists its blocks.
    const struct
    {
        std::string constraints;
        std::vector<std::string> rules;
        int unmapped; // of the consecutive constraints
    } cases[] = {
        {consecutive(1, 2), {"spacing hard on code A1 split=2+2"}, 0},
        {consecutive(3, 1), {"spacing hard on code A1 split=3+1"}, 0},
        {consecutive(1, 2) + consecutive(2, 3), {"spacing hard on code A1 split=4"}, 0},
        {consecutive(1, 2) + consecutive(2, 1), {"spacing hard on code A1 split=2+2"}, 1},
        {consecutive(1, 2, 90), {}, 1},
        // Grouped: in either order, after the consecutive ones.
        {twoActivities("ConstraintTwoActivitiesGrouped", 3, 2),
         {"spacing hard on code A1 split=3+1"},
         0},
        {twoActivities("ConstraintTwoActivitiesGrouped", 1, 2) + consecutive(1, 3),
         {"spacing hard on code A1 split=4"},
         0},
        // A start of its own, or 100% days apart: the activities stay blocks of their own.
        {consecutive(1, 2) + "<ConstraintActivityPreferredStartingTimes><Weight_Percentage>100<"
                             "/Weight_Percentage><Activity_Id>2</Activity_Id><Preferred_"
                             "Starting_Time><Preferred_Starting_Day>Mo</Preferred_Starting_Day>"
                             "<Preferred_Starting_Hour>1</Preferred_Starting_Hour></Preferred_"
                             "Starting_Time><Active>true</Active></"
                             "ConstraintActivityPreferredStartingTimes>",
         {"slots hard on code A2 starts-only slots=1:1", "spacing hard on code A1 split=2+1"},
         1},
        {consecutive(1, 2) +
             activities("ConstraintMinDaysBetweenActivities", {1, 2, 3}, 100, minDays),
         {"spacing hard on code A1 a=1 split=2+1+1"},
         1},
        // Below 100% the days between the block and the others are counted; the two in a row
        // are on one day in every timetable FET accepts, so that pair is not.
        {consecutive(1, 2) +
             activities("ConstraintMinDaysBetweenActivities", {1, 2, 3}, 95, minDays),
         {"spacing soft 95 on code A1 a=1", "spacing hard on code A1 split=2+2"},
         0},
    };
    for (const auto &c : cases) {
        const Added added = addedBy(base, c.constraints);
        EXPECT_EQ(added.rules, c.rules) << c.constraints;
        EXPECT_EQ(added.count.unmapped, c.unmapped) << c.constraints;
    }

    std::string text = base;
    text.insert(text.find("</Time_Constraints_List>"), consecutive(2, 1));
    auto d = makeScheduleData();
    const auto imported = importFet(text, *d);
    ASSERT_TRUE(imported) << imported.error().detail;
    EXPECT_EQ(d->codes[code(*d, "A1")].planned, 4);
    place(*d, "A1", 1, 1, 2);
    place(*d, "A1", 3, 3, 4);
    recount(*d);
    const auto written = exportFet(*d, text);
    ASSERT_TRUE(written) << written.error().detail;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(written->data(), written->size()));
    std::map<int, std::string> times;
    for (const pugi::xml_node c : doc.child("fet")
                                      .child("Time_Constraints_List")
                                      .children("ConstraintActivityPreferredStartingTime"))
        times[c.child("Activity_Id").text().as_int()] =
            std::string(c.child("Preferred_Day").text().as_string()) + " " +
            c.child("Preferred_Hour").text().as_string();
    EXPECT_EQ(times, (std::map<int, std::string>{{1, "Mo 2"}, {2, "Mo 1"}, {3, "We 3"}}));
}

// A time constraint on one activity of a group binds that activity alone, and a rule on an event
// binds every block: the activities of a group asked alike are an event of their own, and the
// fewest days between the group's activities hold across those events.
TEST(FetImport, ActivitiesOfAGroupAskedDifferentTimesAreEventsOfTheirOwn)
{
    const std::string base = readFile(Here / "data/fet/kinds.fet");
    const auto slots = [](int activity, const char *day, int weight = 100) {
        return "<ConstraintActivityPreferredTimeSlots><Weight_Percentage>" +
               std::to_string(weight) + "</Weight_Percentage><Activity_Id>" +
               std::to_string(activity) +
               "</Activity_Id><Number_of_Preferred_Time_Slots>1</"
               "Number_of_Preferred_Time_Slots><Preferred_Time_Slot><Preferred_Day>" +
               day +
               "</Preferred_Day><Preferred_Hour>1</Preferred_Hour></Preferred_Time_Slot>"
               "<Active>true</Active></ConstraintActivityPreferredTimeSlots>";
    };
    const std::string minDays =
        activities("ConstraintMinDaysBetweenActivities", {1, 2, 3}, 100, "<MinDays>1</MinDays>");
    // The group 1 2 3 (1+1+2 periods) is the event A1 while its activities are asked alike; the
    // first constraint of a case is the one counted.
    const std::string apart = "spacing hard on code A1 split=1+1";
    const struct
    {
        std::string constraints;
        std::vector<std::string> rules;
        int mapped;
    } cases[] = {
        {slots(1, "Mo") + slots(2, "Mo") + slots(3, "Mo"), {"slots hard on code A1 slots=1:1"}, 3},
        {slots(1, "Mo"),
         {"slots hard on code A1 slots=1:1", "spacing hard on code A2 split=2+1"},
         1},
        {slots(1, "Mo") + slots(2, "Mo"),
         {"slots hard on code A1 slots=1:1", apart, "spacing hard on code A3 split=2"},
         2},
        {slots(1, "Mo") + slots(2, "Mo") + slots(3, "Tu"),
         {"slots hard on code A1 slots=1:1", "slots hard on code A3 slots=2:1", apart,
          "spacing hard on code A3 split=2"},
         3},
        {slots(1, "Mo") + slots(2, "Mo") + slots(3, "Mo", 90),
         {"slots hard on code A1 slots=1:1", "slots soft 90 on code A3 slots=1:1", apart,
          "spacing hard on code A3 split=2"},
         3},
        // Counted: the fewest days, which hold across the two events and within the second.
        {minDays + slots(1, "Mo"),
         {"days-apart hard on set A1 A2 a=1", "slots hard on code A1 slots=1:1",
          "spacing hard on code A2 a=1 split=2+1"},
         1},
    };
    for (const auto &c : cases) {
        const Added added = addedBy(base, c.constraints);
        EXPECT_EQ(added.rules, c.rules) << c.constraints;
        EXPECT_EQ(added.count.mapped, c.mapped) << c.constraints;
        EXPECT_EQ(added.count.unmapped, 0) << c.constraints;
    }
}

// An activity of more subgroups than an event's collection holds is refused naming its students
// and how many subgroups they are; nothing is imported.
TEST(FetImport, ActivityOfTooManySubgroupsIsRefusedNamingItsStudents)
{
    std::string groups;
    for (int g = 1; g <= 250; ++g)
        groups += "<Group><Name>9-" + std::to_string(g) + "</Name></Group>";
    std::string text = readFile(Here / "data/fet/kinds.fet");
    text.insert(text.find("</Students_List>"), "<Year><Name>9</Name>" + groups + "</Year>");
    text.insert(text.find("</Activities_List>"),
                "<Activity><Teacher>Bo</Teacher><Subject>Art</Subject><Students>9</Students>"
                "<Students>8</Students><Duration>1</Duration><Total_Duration>1</Total_Duration>"
                "<Id>20</Id><Activity_Group_Id>0</Activity_Group_Id><Active>true</Active>"
                "</Activity>");
    auto d = makeScheduleData();
    const auto imported = importFet(text, *d);
    ASSERT_FALSE(imported);
    const std::string &message = imported.error().detail;
    EXPECT_NE(message.find("Activity 20 needs 253"), std::string::npos) << message;
    EXPECT_NE(message.find("Its students (8, 9) are 251 subgroups"), std::string::npos) << message;
    EXPECT_EQ(d->codeCount, 0);
}

// FET holds every constraint at once: a rule on one teacher or event must not stand in for a wider
// rule of its kind that reaches it too.
TEST(FetImport, RuleOnOneCodeCountsBesideTheWiderRulesOfItsKind)
{
    const std::string base = readFile(Here / "data/fet/kinds.fet");
    const auto maxHours = [](const char *kind, const char *who, int most) {
        return "<" + std::string(kind) + "><Weight_Percentage>100</Weight_Percentage>" + who +
               "<Maximum_Hours_Daily>" + std::to_string(most) +
               "</Maximum_Hours_Daily><Active>true</Active></" + kind + ">";
    };
    const auto starts = [](const char *filter, const char *hour) {
        return std::string("<ConstraintActivitiesPreferredStartingTimes><Weight_Percentage>100</"
                           "Weight_Percentage>") +
               filter +
               "<Preferred_Starting_Time><Preferred_Starting_Day>Mo</Preferred_Starting_Day>"
               "<Preferred_Starting_Hour>" +
               hour +
               "</Preferred_Starting_Hour></Preferred_Starting_Time><Active>true</Active></"
               "ConstraintActivitiesPreferredStartingTimes>";
    };
    const struct
    {
        std::string constraints;
        std::string code; // reached by every rule added
    } cases[] = {
        {maxHours("ConstraintTeacherMaxHoursDaily", "<Teacher_Name>Ann</Teacher_Name>", 5) +
             maxHours("ConstraintTeachersMaxHoursDaily", "", 3),
         "Ann"},
        {starts("<Teacher_Name>Bo</Teacher_Name><Students_Name>8</Students_Name>", "1") +
             starts("<Teacher_Name>Bo</Teacher_Name>", "2"),
         "A4"},
    };
    for (const auto &c : cases) {
        std::string text = base;
        text.insert(text.find("</Time_Constraints_List>"), c.constraints);
        auto d = makeScheduleData();
        const auto imported = importFet(text, *d);
        ASSERT_TRUE(imported) << imported.error().detail;
        std::set<int> reaching;
        for (std::size_t i = 0; i < d->rules.list.size(); ++i)
            if (d->rules.list[i].kind != RuleKind::Spacing)
                reaching.insert(static_cast<int>(i));
        ASSERT_EQ(reaching.size(), 2U) << c.constraints;
        const std::vector<std::vector<int>> byCode = effectiveRules(*d);
        const std::vector<int> &effective = byCode[code(*d, c.code)];
        EXPECT_EQ(std::set<int>(effective.begin(), effective.end()), reaching) << c.constraints;
    }
}

// FET's home rooms bind the activities of their teacher or students set alone, and give way to
// the preferred rooms of an activity's subject at any weight (as fet-cl places them).
TEST(FetImport, HomeRoomsBindTheActivitiesOfTheirTeacherOrSetAlone)
{
    auto d = makeScheduleData();
    const auto imported = importFet(readFile(Here / "data/fet/rooms.fet"), *d);
    ASSERT_TRUE(imported) << imported.error().detail;
    std::vector<std::string> lines;
    for (const Rule &r : d->rules.list)
        lines.push_back(ruleLine(*d, r));
    EXPECT_EQ(lines, (std::vector<std::string>{"room-choice hard on set A1 A2 rooms=R1",
                                               "room-choice soft 90 on set A1 A3 A4 rooms=R3,R1",
                                               "room-choice soft 50 on events-with P rooms=R2"}));
}

// FET gives an activity only a room that seats its students: where a room an event may get is too
// small for it, the rooms that seat it are a rule too (Y1 and G1 have 10 students, Y1 and Y2 20).
TEST(FetImport, RoomsTooSmallForAnEventAreLeftOutByARuleOnTheRoomsThatSeatIt)
{
    std::string text = readFile(Here / "data/fet/rooms.fet");
    const std::string r1 = "<Name>R1</Name><Capacity>30</Capacity>";
    text.replace(text.find(r1), r1.size(), "<Name>R1</Name><Capacity>5</Capacity>");
    auto d = makeScheduleData();
    const auto imported = importFet(text, *d);
    ASSERT_TRUE(imported) << imported.error().detail;
    std::vector<std::string> lines;
    for (const Rule &r : d->rules.list)
        lines.push_back(ruleLine(*d, r));
    EXPECT_EQ(lines, (std::vector<std::string>{"room-choice hard on set A1 A2 rooms=R1",
                                               "room-choice soft 90 on set A1 A3 A4 rooms=R3,R1",
                                               "room-choice soft 50 on events-with P rooms=R2",
                                               "room-choice hard on set A1 A2 A4 rooms=R2,R3",
                                               "room-choice hard on set A3 rooms=R2,R3"}));
}

// FET's own example institutions, where the package is installed.
TEST(FetImport, DevelopmentFilesImportWithEveryActiveConstraintCounted)
{
    // Each file with the constraints the rules cannot hold (the report names why): one block of
    // a group bound to a block of another group that moves (Spain 2, MSA), the same block of
    // each group (Gymnasio).
    const struct
    {
        const char *file;
        int unmapped;
    } files[] = {{"United-Kingdom/Hopwood/Hopwood.fet", 0},
                 {"Vietnam/2-secondary-school/VietNamHungYen.fet", 0},
                 {"Spain/3-school/primaria.fet", 0},
                 {"Greece/Gymnasio/Gymnasio.fet", 3},
                 {"Greece/Little-Music-School/MSA.fet", 1},
                 {"Romania/Oradea/School-10-Oradea-2007-2008.fet", 0},
                 {"Bulgaria/Lom_high_school_2007-2008.fet", 0},
                 {"Italy/2007/difficult/highschool-Ancona.fet", 0},
                 {"Romania/Pedagogic-High-School-Tg-Mures/2007-2008_sem1-a.fet", 0},
                 {"Spain/2-secondary-school/secondary-school.fet", 2},
                 {"Romania/Faculty-Computers-Craiova/Computers-Craiova.fet", 0},
                 {"Brazil/1/Brazil.fet", 0},
                 {"Namibia/by-Bobby/set-5/KalengaPSY15T1a.fet", 0},
                 {"Algeria/Mechanical-Batna_Univ/ET2012-2013-S1.fet", 0}};
    if (!fs::exists(Examples))
        GTEST_SKIP() << "FET's examples are not installed";
    auto d = makeScheduleData();
    for (const auto &[f, unmapped] : files) {
        const std::string bytes = readFile(Examples / f);
        const auto imported = importFet(bytes, *d);
        ASSERT_TRUE(imported) << f << ": " << imported.error().detail;
        const FetImportReport &r = imported->report;
        EXPECT_EQ(r.mapped + r.unmapped, countsOf(bytes).active) << f;
        EXPECT_EQ(r.activities, countsOf(bytes).activities) << f;
        EXPECT_GT(r.mapped, r.unmapped) << f;
        EXPECT_EQ(r.unmapped, unmapped) << f;
    }
}

} // namespace
} // namespace quivra
