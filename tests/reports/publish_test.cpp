// Publishing: every report slot over one and several weeks, as separate pages and as one large
// file, with dated and undated weeks. Every link reaches a written file (names compared exactly,
// as a case-sensitive file system would), hostile names appear only escaped, Intranet pages carry
// no outside address, and a run with a fixed moment and seed repeats byte for byte and equals
// the golden files.
//
// QUIVRA_UPDATE_GOLDEN=1 rewrites the golden files from the current output; review the diff.

#include "engine/calendar.h"
#include "reportfixture.h"
#include "reports/htmlpublish.h"
#include "support/timezone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace quivra {
namespace {

// Describes one publishing run: the report slot, week 1 alone or weeks 1 to 3, one large file or
// separate pages, and whether the fixture's weeks carry dates.
struct PublishCase
{
    int slot;
    bool severalWeeks;
    int suffix; // 0 one large file, 1 ".htm"
    bool dated;
};

// Builds a label for failure messages. For example, {3, true, 1, false} gives "slot 3, weeks 1-3,
// pages, undated".
std::string describe(const PublishCase &r)
{
    return "slot " + std::to_string(r.slot) + (r.severalWeeks ? ", weeks 1-3" : ", week 1") +
           (r.suffix == 0 ? ", one file" : ", pages") + (r.dated ? ", dated" : ", undated");
}

// Turns on every optional output (calendar files, memos, unscheduled events, linked codes and
// rows, averages, manual rooms, time with date). Each run then produces as many page kinds and
// links as its slot allows.
ReportParams paramsFor(const PublishCase &r)
{
    ReportParams p;
    p.setReportNumber(slotReportNumber(r.slot));
    p.firstWeek = 1;
    p.lastWeek = r.severalWeeks ? 3 : 1;
    p.suffix = r.suffix;
    p.icsFiles = true;
    p.publishMemos = 3;
    p.unscheduled = true;
    p.weekOptions |= WeekLinkedCodes | WeekLinkedRows | WeekAverages;
    p.miscOptions |= MiscManualRooms | MiscTimeWithDate;
    return p;
}

// Publishes with a fixed moment and seed, so two runs can be compared byte for byte. It checks
// that the run was not refused, that no write failed, that the written count equals the files in
// the sink, and that the main file is among them. The data file name holds angle brackets, so
// escaping is exercised too. The result is copied out only when out is given.
MemorySink publish(const ScheduleData &d, const ReportParams &p, PublishResult *out = nullptr)
{
    MemorySink sink;
    PublishOptions o;
    o.mainFile = "plan.htm";
    o.dataFileName = "school <1>.qvf";
    RunEnvironment env;
    env.now = 1783000000; // 2026-07-02
    env.seed = 7;
    const PublishResult result = publishReport(d, p, o, sink, env);
    EXPECT_FALSE(result.refused) << result.message;
    EXPECT_TRUE(result.failed.empty());
    EXPECT_EQ(result.written, static_cast<int>(sink.files.size()));
    EXPECT_TRUE(sink.files.contains(result.mainFile));
    if (out)
        *out = result;
    return sink;
}

// Collects every double-quoted href and src value in a page, in order and with duplicates kept.
// Values quoted any other way are not matched.
std::vector<std::string> links(const std::string &page)
{
    static const std::regex href(R"re((?:href|src)="([^"]*)")re");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), href);
         it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

class Publish : public ::testing::Test
{
private:
    // Holds a fixed time zone for the whole life of each test, so dates derived from the fixed
    // moment do not depend on the machine running the test.
    ScopedTimeZone m_zone{"Europe/Berlin"};
};

// Runs every slot over both ranges, both layouts and both calendars, which makes eight runs per
// slot.
TEST_F(Publish, EveryReportLinksOnlyToWrittenPagesAndShowsHostileNamesAsText)
{
    const auto dated = reportFixture(true);
    const auto undated = reportFixture(false);
    for (int slot = 1; slot <= ReportSlotCount; ++slot) {
        for (const bool several : {false, true}) {
            for (const int suffix : {0, 1}) {
                for (const bool isDated : {true, false}) {
                    const PublishCase run{slot, several, suffix, isDated};
                    const ScheduleData &d = isDated ? *dated : *undated;
                    const MemorySink sink = publish(d, paramsFor(run));
                    bool hostileShown = false;
                    for (const auto &[name, page] : sink.files) {
                        // No file name may contain a folder separator. Each link in a non-calendar
                        // file must name a written file exactly, since the sink's lookup is
                        // case-sensitive.
                        EXPECT_EQ(name.find('/'), std::string::npos) << name;
                        // Calendar files are left out of the link, escaping and address checks.
                        if (name.ends_with(".ics"))
                            continue;
                        for (const std::string &link : links(page))
                            EXPECT_TRUE(sink.files.contains(link))
                                << describe(run) << ": " << name << " links to " << link;
                        EXPECT_EQ(page.find("<b>&\"x"), std::string::npos)
                            << describe(run) << ": raw name in " << name;
                        EXPECT_EQ(page.find("<one>"), std::string::npos) << name;
                        // It is enough for the escaped name to appear in at least one page of each
                        // run; the raw forms must appear in none.
                        hostileShown =
                            hostileShown || page.find("&lt;b&gt;&amp;&quot;x") != std::string::npos;
                        EXPECT_EQ(page.find("://"), std::string::npos) << name;
                    }
                    EXPECT_TRUE(hostileShown) << describe(run);
                    // Calendar files appear exactly when the weeks are dated, even though every
                    // run asks for them.
                    EXPECT_EQ(
                        std::count_if(sink.files.begin(), sink.files.end(),
                                      [](const auto &f) { return f.first.ends_with(".ics"); }) > 0,
                        isDated)
                        << describe(run) << ": calendars need dated weeks";
                }
            }
        }
    }
}

TEST_F(Publish, PageNamesFollowTheCodeAndNeverCollide)
{
    // With a zero second argument the stem keeps only its last part. With false as the last
    // argument, the case of "A/B" is kept and the slash becomes an underscore.
    EXPECT_EQ(pageStem("T1", 3, 3, 'x', true), "x3003t1231");
    EXPECT_EQ(pageStem("T1", 0, 3, 'x', true), "t1231");
    // Two different names can give the same stem, so the run below must still keep their pages
    // apart.
    EXPECT_EQ(pageStem("!.", 0, 3, 'x', true), pageStem("$-", 0, 3, 'x', true));
    EXPECT_EQ(pageStem("A/B", 12, 41, 'q', false), "q41012A_B536");

    const auto d = reportFixture();
    ReportParams p;
    p.setReportNumber(3);
    p.firstWeek = 1;
    p.lastWeek = 1;
    const MemorySink sink = publish(*d, p);
    // "!." and "$-" share a stem; both reference pages exist and differ.
    EXPECT_TRUE(sink.files.contains("__171.htm"));
    // The second page with the shared stem gets a "_2" ending instead of overwriting the first.
    EXPECT_TRUE(sink.files.contains("__171_2.htm"));
    EXPECT_TRUE(sink.files.contains("x3001t1231.htm"));
    EXPECT_TRUE(sink.files.contains("x3001t1263.htm")) << "t1 has its own page";
}

TEST_F(Publish, IntranetPagesAndTheTemplatesCarryNoOutsideAddress)
{
    const auto d = reportFixture();
    ReportParams p;
    p.setReportNumber(3);
    p.intranet = true;
    p.firstWeek = 1;
    p.lastWeek = 3;
    p.tag = "<a href=\"plan.htm\">Home</a>";
    const MemorySink sink = publish(*d, p);
    for (const auto &[name, page] : sink.files) {
        for (const char *outside : {"://", "www.", "<img", "mailto:"})
            EXPECT_EQ(page.find(outside), std::string::npos) << name << ": " << outside;
    }
}

// The default character set writes é as the single byte 0xE9, and UTF-8 writes it as the two bytes
// 0xC3 0xA9. Each page must declare the set it was written in.
TEST_F(Publish, PagesAreWrittenInTheDeclaredCharacterSet)
{
    const auto d = reportFixture();
    ReportParams p;
    p.setReportNumber(1);
    p.suffix = 0;
    const std::string latin = publish(*d, p).files.at("plan.htm");
    EXPECT_NE(latin.find("charset=ISO-8859-1"), std::string::npos);
    EXPECT_NE(latin.find("Math\xE9matiques"), std::string::npos);
    p.charset = "UTF-8";
    const std::string utf8 = publish(*d, p).files.at("plan.htm");
    EXPECT_NE(utf8.find("Math\xC3\xA9matiques"), std::string::npos);
}

TEST_F(Publish, EventLinksFollowTheTemplateAndDailyPagesAreLinkedFromTheCalendar)
{
    const auto d = reportFixture();
    ReportParams p;
    p.setReportNumber(3);
    p.firstWeek = 1;
    p.lastWeek = 3;
    p.prefix = "/plan.php?id=<123>&x=<AB5>";
    p.dailyPages = true;
    const MemorySink sink = publish(*d, p);
    // "MA": page name "ma272"; positions 1..3 give "ma2", positions 11 and 12 lie past it, 5 is
    // "2".
    EXPECT_NE(sink.files.at("x3001t1231.htm").find("<a href=\"/plan.php?id=ma2&amp;x=2\">"),
              std::string::npos);
    // Daily pages are named by date and linked from the main page's calendar. A day with no events
    // still gets a page with a placeholder line.
    ASSERT_TRUE(sink.files.contains("20260105.htm"));
    EXPECT_NE(sink.files.at("20260105.htm").find("Teacher &lt;one&gt;"), std::string::npos);
    EXPECT_NE(sink.files.at("20260715.htm").find("(No events today)"), std::string::npos);
    EXPECT_NE(sink.files.at("plan.htm").find("href=\"20260105.htm\""), std::string::npos);
}

// Weeks not chosen publish every week in use, whatever week is current; pages of fewer weeks name
// in their headings only the days of those weeks.
TEST_F(Publish, AnUnchosenRangeCoversEveryWeekAndHeadingsNameTheWeeksWritten)
{
    auto d = reportFixture();
    // Setting week 3 as current shows that an unchosen range does not fall back to the current
    // week.
    d->currentWeek = 3;
    for (const int slot : {3, 7, 9}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        ReportParams unchosen = paramsFor({slot, true, 1, true});
        // First and last week both 0 means no range was chosen. The file names must then match
        // those of an explicit run over weeks 1 to 3, compared in the sink's order.
        unchosen.firstWeek = unchosen.lastWeek = 0;
        std::vector<std::string> names, allNames;
        for (const auto &[name, page] : publish(*d, unchosen).files)
            names.push_back(name);
        for (const auto &[name, page] : publish(*d, paramsFor({slot, true, 1, true})).files)
            allNames.push_back(name);
        EXPECT_EQ(names, allNames);
    }

    // Week 1 alone: G1 meets in weeks 1 and 3; its reference page shows week 1 and its heading
    // names the days of week 1.
    const CodeId g1 = findCode(*d, "G1");
    const std::string whole = "(" + formatDateRange(*d, codeDateRange(*d, g1)) + ")";
    const std::string first = "(" + formatDateRange(*d, codeDateRange(*d, g1, 1)) + ")";
    // G1 meets in weeks 1 and 3, so its whole date range must differ from its week-1 range;
    // otherwise the checks below could not tell them apart.
    ASSERT_NE(whole, first);
    // G1's reference page name, built with a zero second argument like the reference pages above.
    const std::string page = pageStem("G1", 0, 0, 'x', true) + ".htm";
    for (const int slot : {3, 9}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const MemorySink sink = publish(*d, paramsFor({slot, false, 1, true}));
        ASSERT_TRUE(sink.files.contains(page));
        // The heading must show the week-1 range and must not show the whole range.
        EXPECT_NE(sink.files.at(page).find("<br>" + first + "</td>"), std::string::npos);
        EXPECT_EQ(sink.files.at(page).find("<br>" + whole + "</td>"), std::string::npos);
    }
}

TEST_F(Publish, RefusesWithoutEventsOrCodes)
{
    auto d = makeScheduleData();
    // The data has a calendar and one resource but no events. Publishing is refused with the
    // message, even with default parameters and options, and nothing is written.
    FixtureBuilder f(*d);
    f.calendar(1, 5, 6).resources('T', {"T1"});
    f.finish();
    MemorySink sink;
    const PublishResult r = publishReport(*d, ReportParams{}, {}, sink, RunEnvironment{});
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.message, "You must first create at least one resource and one event.");
    EXPECT_TRUE(sink.files.empty());
}

// The reference pages are written only when asked, and the run says which of them it is writing;
// the timetable pages link to them either way (an earlier run left them in the folder).
TEST_F(Publish, ReferencePagesAreWrittenWhenAskedAndTheRunSaysSo)
{
    // Records each status text in the order it is shown.
    struct Statuses final : Progress
    {
        std::vector<std::string> shown;
        void onStatus(std::string_view text) override { shown.emplace_back(text); }
    };
    const auto d = reportFixture();
    ReportParams p;
    p.setReportNumber(3);
    p.firstWeek = p.lastWeek = 1;
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "reference pages written" : "reference pages kept");
        Statuses progress;
        PublishOptions o;
        o.mainFile = "plan.htm";
        o.referencePages = asked;
        o.progress = &progress;
        MemorySink sink;
        const PublishResult r = publishReport(*d, p, o, sink, RunEnvironment{});
        ASSERT_FALSE(r.refused) << r.message;
        // The reference page exists only when asked for, yet the timetable page links to it either
        // way.
        EXPECT_EQ(sink.files.contains("t1231.htm"), asked);
        EXPECT_TRUE(sink.files.contains("x3001t1231.htm"));
        EXPECT_NE(sink.files.at("x3001t1231.htm").find("href=\"t1231.htm\""), std::string::npos);
        // When asked, the run shows the two status texts and then an empty one; otherwise it shows
        // no status at all.
        const std::vector<std::string> expected =
            asked ? std::vector<std::string>{"Updating event pages ...",
                                             "Updating resource pages ...", ""}
                  : std::vector<std::string>{};
        EXPECT_EQ(progress.shown, expected);
    }
}

// Averages divide by the divider the file holds, kept within the weeks the calendar can hold:
// one stored beyond them (a file from elsewhere, a text import) divides by the last week.
TEST_F(Publish, AveragesDivideByTheDividerWithinTheCalendarsWeeks)
{
    auto d = reportFixture(false);
    // The cap must lie below 60000, so the last case stores a divider beyond it.
    const int cap = weekCap(*d);
    ASSERT_LT(cap, 60000);
    struct Case
    {
        int stored, used;
    };
    // The stored divider maps to the one used: 0 becomes 1, 2 stays 2, and 60000 becomes the cap.
    // Each value shows in the text as " h/N= ".
    for (const Case c : {Case{0, 1}, Case{2, 2}, Case{60000, cap}}) {
        d->averageDivider = static_cast<std::uint16_t>(c.stored);
        const MemorySink sink = publish(*d, paramsFor({6, true, 0, false}));
        std::string all;
        for (const auto &[name, text] : sink.files)
            all += text;
        EXPECT_NE(all.find(" h/" + std::to_string(c.used) + "= "), std::string::npos) << c.stored;
        // When the stored value was changed, it must not appear anywhere in the output.
        if (c.stored != c.used) {
            EXPECT_EQ(all.find(" h/" + std::to_string(c.stored) + "= "), std::string::npos);
        }
    }
}

// Joins every file under a "==== name ====" header in the sink's order, so one string comparison
// covers every file and its name.
std::string bundle(const MemorySink &sink)
{
    std::string out;
    for (const auto &[name, text] : sink.files)
        out += "==== " + name + " ====\n" + text + "\n";
    return out;
}

TEST_F(Publish, AFixedMomentAndSeedGiveTheGoldenOutputEveryTime)
{
    const auto d = reportFixture();
    // Three runs cover separate pages over several weeks, one large file for one week, and an
    // undated calendar.
    const PublishCase golden[] = {{3, true, 1, true}, {6, false, 0, true}, {7, true, 1, false}};
    for (const PublishCase &run : golden) {
        const std::string first = bundle(publish(*d, paramsFor(run)));
        const std::string second = bundle(publish(*d, paramsFor(run)));
        EXPECT_EQ(first, second) << describe(run);
        // The golden file sits next to this source file. For example, {3, true, 1, true} reads
        // slot3-weeks.txt, {6, false, 0, true} reads slot6-onefile.txt, and {7, true, 1, false}
        // reads slot7-weeks-undated.txt.
        const auto path =
            std::filesystem::path(__FILE__).parent_path() / "golden" /
            ("slot" + std::to_string(run.slot) + (run.severalWeeks ? "-weeks" : "") +
             (run.suffix == 0 ? "-onefile" : "") + (run.dated ? "" : "-undated") + ".txt");
        // With the variable set, the first bundle is written and not compared, so the run passes
        // whatever the output.
        if (std::getenv("QUIVRA_UPDATE_GOLDEN")) {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << first;
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        // A missing golden file fails the run instead of passing silently.
        ASSERT_TRUE(in) << "missing golden file " << path;
        std::stringstream expected;
        expected << in.rdbuf();
        // The comparison sits inside EXPECT_TRUE, so a mismatch reports only the path and not both
        // bundles.
        EXPECT_TRUE(expected.str() == first) << "output differs from " << path;
    }
}

} // namespace
} // namespace quivra
