// The daily cover sheet: its rows, the web page with every data text escaped, and the printed
// page that goes on over new pages under the same heading.

#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/cover.h"
#include "reports/coversheet.h"
#include "support/coverfixture.h"

#include <gtest/gtest.h>

namespace quivra {
namespace {

// Builds the fixture school with ANN renamed to a name that holds markup and marked absent on the
// Monday with a note holding quotes and an ampersand, then auto-assigns cover for that day. The
// test expects the assignment to report 2, and the later tests rely on exactly two affected
// lessons.
std::unique_ptr<ScheduleData> coveredMonday()
{
    auto d = coverSchool();
    setCodeName(*d, findCode(*d, "ANN"), "Ann <script>alert(1)</script>");
    Absence a;
    a.code = findCode(*d, "ANN");
    a.date = coverMonday();
    a.note = "back \"soon\" & well";
    EXPECT_TRUE(addAbsence(*d, a));
    EXPECT_EQ(autoAssignDay(*d, coverMonday()), 2);
    return d;
}

TEST(CoverSheet, RowsByBellWithEveryOutcomeAndAnOpenLessonMarked)
{
    auto d = coveredMonday();
    auto lessons = affectedLessons(*d, coverMonday());
    // Clearing the cover of the second affected lesson leaves one lesson covered and one open, so
    // a single sheet shows both outcomes.
    ASSERT_TRUE(clearCover(*d, lessons[1]));
    const CoverSheet sheet = coverSheet(*d, coverMonday());
    EXPECT_EQ(sheet.title, "Cover sheet Monday 07.09.2026");
    ASSERT_EQ(sheet.rows.size(), 2U);
    // Bells appear as a "first - last" range, so this row's lesson spans bells 1 and 2.
    EXPECT_EQ(sheet.rows[0].bells, "1 - 2");
    EXPECT_EQ(sheet.rows[0].outcome, "covered by DEE");
    EXPECT_EQ(sheet.rows[1].lesson, "MA7B");
    EXPECT_EQ(sheet.rows[1].outcome, "open");
    // The open outcome also gets its own cell class in the web page.
    EXPECT_NE(coverSheetPage(sheet).find("<td class=\"open\">open</td>"), std::string::npos);
}

TEST(CoverSheet, TheWebPageEscapesEveryDataText)
{
    auto d = coveredMonday();
    const std::string page = coverSheetPage(coverSheet(*d, coverMonday()));
    // No raw script tag may survive anywhere in the page. Angle brackets, quotes and the ampersand
    // from both the name and the note must appear only as entities.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("Ann &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << page;
    EXPECT_NE(page.find("back &quot;soon&quot; &amp; well"), std::string::npos);
}

TEST(CoverSheet, AnUndatedCalendarGivesItsReasonInsteadOfASheet)
{
    auto d = coverSchool();
    // A calendar mode of 0 leaves the weeks undated. The sheet then carries a refusal text instead
    // of rows, and printing still succeeds by drawing that text.
    d->calendarMode = 0;
    const CoverSheet sheet = coverSheet(*d, coverMonday());
    EXPECT_NE(sheet.refusal.find("carry no dates"), std::string::npos);
    RecordingSurface surface;
    EXPECT_TRUE(printCoverSheet(sheet, surface));
    EXPECT_TRUE(surface.contains("carry no dates"));
}

TEST(CoverSheet, PrintedTheTableGoesOnOverPagesUnderItsHeading)
{
    auto d = coveredMonday();
    CoverSheet sheet = coverSheet(*d, coverMonday());
    const CoverSheetRow row = sheet.rows[0];
    // Sixty copies of the first row push the table past one page at this surface size.
    sheet.rows.assign(60, row);
    RecordingSurface surface(2000, 1000, 10, 20); // 33 lines of 30 units a page
    ASSERT_TRUE(printCoverSheet(sheet, surface));
    EXPECT_TRUE(surface.ended);
    ASSERT_GE(surface.pages, 2);
    // The surface receives the raw name, because drawn text is never read as markup.
    EXPECT_TRUE(surface.contains("Ann <script>alert(1)</script>")); // drawn as text, not markup
    int rows = 0;
    // Each page must repeat the "Cover" heading, and the covered rows summed over all pages must
    // come back to 60.
    for (int p = 1; p <= surface.pages; ++p) {
        const auto texts = surface.pageTexts(p);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Cover"), texts.end()) << "page " << p;
        rows += static_cast<int>(std::count(texts.begin(), texts.end(), "covered by DEE"));
    }
    EXPECT_EQ(rows, 60); // no row lost at a page break
}

} // namespace
} // namespace quivra
