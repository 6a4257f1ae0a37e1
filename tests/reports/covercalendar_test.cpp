// The cover layer in the calendar exports: the absent teacher's lesson keeps its id and is marked
// cancelled, the covering teacher gets the lesson as an item of its own, and the ids stay the same
// from export to export so a subscribed calendar updates instead of repeating.

#include "engine/codetable.h"
#include "engine/cover.h"
#include "reports/calendarexport.h"
#include "support/coverfixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quivra {
namespace {

std::vector<CalendarItem> itemsOf(const ScheduleData &d, const char *code)
{
    return calendarItems(d, findCode(d, code), 1, 1, 1, true, RunEnvironment{});
}

const CalendarItem *find(const std::vector<CalendarItem> &items, const ScheduleData &d,
                         const char *event)
{
    const auto it = std::find_if(items.begin(), items.end(), [&](const CalendarItem &i) {
        return i.event == findCode(d, event);
    });
    return it == items.end() ? nullptr : &*it;
}

TEST(CoverCalendar, AMissedLessonIsCancelledUnderItsIdAndTheCoverIsAnItemOfItsOwn)
{
    auto d = coverSchool();
    const auto annBefore = itemsOf(*d, "ANN");
    const auto deeBefore = itemsOf(*d, "DEE");
    Absence a;
    a.code = findCode(*d, "ANN");
    a.date = coverMonday();
    ASSERT_TRUE(addAbsence(*d, a));
    ASSERT_EQ(autoAssignDay(*d, coverMonday()), 2);

    const auto ann = itemsOf(*d, "ANN");
    ASSERT_EQ(ann.size(), annBefore.size());
    const CalendarItem *missed = find(ann, *d, "EN7A");
    const CalendarItem *was = find(annBefore, *d, "EN7A");
    ASSERT_TRUE(missed && was);
    EXPECT_EQ(missed->uid, was->uid);
    EXPECT_EQ(missed->status, "CANCELLED");
    EXPECT_GT(missed->sequence, was->sequence);
    EXPECT_EQ(missed->subject.rfind("Covered by DEE: ", 0), 0U) << missed->subject;

    const auto dee = itemsOf(*d, "DEE");
    ASSERT_EQ(dee.size(), deeBefore.size() + 1);
    const CalendarItem *cover = find(dee, *d, "EN7A");
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->bell, 1);
    EXPECT_EQ(cover->bells, 2);
    EXPECT_EQ(cover->date, coverMonday());
    EXPECT_TRUE(cover->status.empty());
    EXPECT_NE(cover->subject.find("Cover for ANN"), std::string::npos);
    for (const CalendarItem &i : deeBefore)
        EXPECT_NE(i.uid, cover->uid);
    // Exported again, after the codes moved in the table, the ids are the same.
    swapCodes(*d, findCode(*d, "DEE"), findCode(*d, "7A"));
    const auto again = itemsOf(*d, "DEE");
    const CalendarItem *same = find(again, *d, "EN7A");
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->uid, cover->uid);
}

TEST(CoverCalendar, TheICalendarFileSaysCancelledAndIsUnchangedWithoutALayer)
{
    auto d = coverSchool();
    CalendarExportOptions o;
    o.resources = {findCode(*d, "ANN")};
    o.lastWeek = 2;
    RunEnvironment env;
    env.now = 1700000000;
    const auto exported = [&]() {
        MemorySink sink;
        FileNames names;
        EXPECT_FALSE(exportCalendar(*d, o, sink, names, env).refused);
        return sink.files.at("calendar.ics");
    };
    const std::string plain = exported();
    EXPECT_EQ(plain.find("STATUS:"), std::string::npos);
    Absence a;
    a.code = findCode(*d, "ANN");
    a.date = coverMonday() + 1; // a Tuesday: ANN teaches nothing then
    ASSERT_TRUE(addAbsence(*d, a));
    EXPECT_EQ(exported(), plain);
    a.date = coverMonday();
    ASSERT_TRUE(addAbsence(*d, a));
    const auto lessons = affectedLessons(*d, coverMonday());
    ASSERT_TRUE(assignCover(*d, lessons[0], CoverOutcome::Cancelled));
    const std::string text = exported();
    EXPECT_NE(text.find("STATUS:CANCELLED\r\nTRANSP:OPAQUE\r\nSEQUENCE:1\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("SUMMARY:Cancelled: "), std::string::npos);
}

// The vCalendar and CSV files carry the layer as the iCalendar file does: the missed lesson says
// what became of it under its own id, the covering teacher's file holds the cover, and a file
// without a layer is written as before.
TEST(CoverCalendar, TheVCalendarAndCsvFilesCarryTheCoversToo)
{
    struct Case
    {
        CalendarFormat format;
        const char *file;
        const char *missed;  // what marks ANN's missed lesson
        const char *covered; // what DEE's file holds for the cover
    };
    const Case cases[] = {
        {CalendarFormat::VCalendar, "calendar.vcs", "STATUS:DECLINED\r\nSEQUENCE:1\r\n",
         "Cover for ANN"},
        {CalendarFormat::Csv, "calendar.csv", "\nCovered by DEE: [ANN] ", "Cover for ANN"},
    };
    for (const Case &c : cases) {
        auto d = coverSchool();
        RunEnvironment env;
        env.now = 1700000000;
        const auto exported = [&](const char *who) {
            CalendarExportOptions o;
            o.format = c.format;
            o.resources = {findCode(*d, who)};
            MemorySink sink;
            FileNames names;
            EXPECT_FALSE(exportCalendar(*d, o, sink, names, env).refused);
            return sink.files.at(c.file);
        };
        const std::string annPlain = exported("ANN"), deePlain = exported("DEE");
        Absence a;
        a.code = findCode(*d, "ANN");
        a.date = coverMonday() + 1; // a Tuesday: ANN teaches nothing then
        ASSERT_TRUE(addAbsence(*d, a));
        EXPECT_EQ(exported("ANN"), annPlain) << c.file;
        a.date = coverMonday();
        ASSERT_TRUE(addAbsence(*d, a));
        const auto lessons = affectedLessons(*d, coverMonday());
        ASSERT_TRUE(assignCover(*d, lessons[0], CoverOutcome::Covered, findCode(*d, "DEE")));
        const std::string ann = exported("ANN"), dee = exported("DEE");
        EXPECT_EQ(annPlain.find(c.missed), std::string::npos) << c.file;
        EXPECT_NE(ann.find(c.missed), std::string::npos) << c.file << "\n" << ann;
        EXPECT_EQ(deePlain.find(c.covered), std::string::npos) << c.file;
        EXPECT_NE(dee.find(c.covered), std::string::npos) << c.file << "\n" << dee;
        EXPECT_EQ(exported("DEE"), dee) << c.file; // the same ids and text from export to export
    }
}

} // namespace
} // namespace quivra
