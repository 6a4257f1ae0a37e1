// Report to printer through its dialogs: the chosen codes are printed on the printer's pages
// within the chosen range and the slot keeps its settings; a cancelled print dialog or an empty
// choice prints nothing; a printer that cannot start says so.

#include "commands/publish/printcommands.h"
#include "commands/publish/reportcommands.h"
#include "commands/sessionfixture.h"
#include "engine/codetable.h"

#include <gtest/gtest.h>

namespace quivra {
namespace {

using namespace quivra::testing;

// Stands in for the print dialog. choose hands back the range held in first and last, counts each
// call in asked and returns accept, so a false accept plays a cancelled dialog. surface returns
// whatever target points at, which is the object's own recording unless a test points it
// elsewhere.
class FakePrinter final : public ReportPrinter
{
public:
    bool choose(int &firstPage, int &lastPage) override
    {
        ++asked;
        firstPage = first;
        lastPage = last;
        return accept;
    }
    PrintSurface &surface() override { return *target; }

    // What choose answers. Setting it to false makes printReportSlot stop at the print dialog
    // without drawing a page.
    bool accept = true;
    // The default range 1..9999 takes in every page these tests produce. Setting both ends to 2
    // keeps only the second page.
    int first = 1, last = 9999;
    // Tests compare this count to tell whether the run reached the print dialog. It stays 0 when
    // the run ends earlier, as with an empty choice of codes or a large-print question answered
    // No.
    int asked = 0;
    RecordingSurface recording;
    // Not owned. Whatever it points at must outlive the print call, as the local OfflineSurface
    // does in APrinterThatCannotStartIsReported.
    PrintSurface *target = &recording;
};

// A printer that cannot be started.
class OfflineSurface final : public PrintSurface
{
public:
    // Refusing to begin makes the print fail before any page. The test then expects the words of
    // error() in a dialog.
    bool beginDocument(std::string_view) override { return false; }
    void newPage() override {}
    bool endDocument() override { return false; }
    std::string error() const override { return "The printer could not be started."; }
    int pageWidth() const override { return 1000; }
    int pageHeight() const override { return 1000; }
    void setFontStyle(int) override {}
    int textWidth(std::string_view) const override { return 10; }
    int textHeight() const override { return 10; }
    void drawText(const PrintRect &, int, int, std::string_view) override {}
    void drawRect(const PrintRect &) override {}
    void drawLine(int, int, int, int, PenStyle) override {}
    void drawPicture(const PrintRect &, const std::string &) override {}
};

// Fills a SessionFixture rooted in a temporary folder. It creates config and data under the root,
// loads the data set with buildSample and adopts data/plan.qvf as the session's file, and report
// slots are stored and loaded through that session.
class PrintCommandsTest : public ::testing::Test
{
protected:
    // root is declared before f, so it is already built when f is constructed from it.
    PrintCommandsTest() : f(root)
    {
        fs::create_directories(root.path() / "config");
        fs::create_directories(root.path() / "data");
        buildSample(*f.data);
        f.session.adoptFile(root / "data/plan.qvf");
    }
    CodeId id(const char *code) const { return findCode(*f.data, code); }

    TempFolder root;
    SessionFixture f;
    FakePrinter printer;
};

TEST_F(PrintCommandsTest, TheChosenCodesArePrintedAndTheSlotKeepsThem)
{
    // Queues the codes that the session's code-selection dialog returns on the next print.
    f.ui.pick({id("T1"), id("T2")});
    ReportParams p;
    p.firstWeek = 1;
    p.lastWeek = 2;
    printReportSlot(f.session, 2, p, printer);
    ASSERT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_EQ(printer.asked, 1);
    EXPECT_TRUE(printer.recording.ended);
    EXPECT_EQ(printer.recording.pages, 1);
    EXPECT_TRUE(printer.recording.contains("T1"));
    EXPECT_TRUE(printer.recording.contains("T2"));
    EXPECT_FALSE(printer.recording.contains("R1"));
    // The first text drawn on page 1 is "Resources".
    EXPECT_EQ(printer.recording.pageTexts(1).front(), "Resources");
    // Printing slot 2 records it as the last report used.
    EXPECT_EQ(f.settings.reports.lastReport, 2);
    const ReportParams stored = loadReportSlot(f.session, 2);
    EXPECT_EQ(stored.codes.size(), 2u);
    EXPECT_EQ(stored.lastWeek, 2);

    // Pages past the chosen range are not printed.
    f.ui.pick({id("T1"), id("T2")});
    // A fresh recording, so the page count and texts below come from the second print only.
    printer.recording = RecordingSurface();
    // Only page 2 is wanted. Its page marker "[ -2- ]" must appear, and the markers of pages 1 and
    // 3 must not.
    printer.first = printer.last = 2;
    printReportSlot(f.session, 3, p, printer);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_EQ(printer.recording.pages, 1);
    EXPECT_TRUE(printer.recording.contains("[ -2- ]"));
    EXPECT_FALSE(printer.recording.contains("[ -1- ]"));
    EXPECT_FALSE(printer.recording.contains("[ -3- ]"));
}

TEST_F(PrintCommandsTest, NothingIsPrintedWhenCancelledOrWithoutCodes)
{
    // An empty choice only shows the "select the codes" message and never reaches the print
    // dialog. The second run picks T1 but the dialog is refused. Together that makes asked 1, with
    // no page and no slot 2 file saved.
    f.ui.pick({});
    f.ui.expect("Please select the codes").answer(Answer::Ok);
    printReportSlot(f.session, 1, ReportParams{}, printer);
    f.ui.pick({id("T1")});
    printer.accept = false;
    printReportSlot(f.session, 2, ReportParams{}, printer);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_EQ(printer.asked, 1);
    EXPECT_EQ(printer.recording.pages, 0);
    EXPECT_FALSE(fs::exists(reportSlotPath(f.session, 2)));
}

// Only report 3 asks, once the estimate of weeks times codes reaches 100 pages: 50×2 = 100 and
// 4×30 = 120 ask, while 33×3 = 99 does not. Reports 2 and 61 never ask, whatever the counts.
TEST(LargePrintQuestion, IsAskedForTimetablesOfAHundredPagesOrMore)
{
    struct Case
    {
        int report, weeks, codes;
        const char *question;
    };
    const Case cases[] = {
        {3, 50, 2, "You are about to print about 100 pages from 50 weeks. Are you sure?"},
        {3, 4, 30, "You are about to print about 120 pages from 4 weeks. Are you sure?"},
        {3, 33, 3, ""},
        {2, 50, 2, ""},
        {6, 50, 2, ""},
    };
    for (const Case &c : cases) {
        ReportParams p;
        // The case written as 6 is set as report number 61.
        p.setReportNumber(c.report == 6 ? 61 : c.report);
        EXPECT_EQ(largePrintQuestion(p, c.weeks, c.codes), c.question)
            << c.report << " " << c.weeks << " " << c.codes;
    }
}

// Timetables of two resources over 50 weeks: the question comes after the codes are chosen and
// No prints nothing.
TEST_F(PrintCommandsTest, APrintOfManyPagesIsPrintedOnlyWhenConfirmed)
{
    // A 50-week calendar with two resources makes a timetable print of slot 3 over weeks 1..50
    // estimate 50×2 = 100 pages, exactly where the question starts.
    clearScheduleData(*f.data);
    FixtureBuilder b(*f.data);
    b.calendar(50, 5, 6).resources('T', {"T1", "T2"});
    b.event("E1", {"T1", "T2"}, 1).allocate("E1", 1, 1, 1).place("E1", 1, 1, 1, 1);
    b.finish();
    ReportParams p;
    p.firstWeek = 1;
    p.lastWeek = 50;
    f.ui.pick({id("T1"), id("T2")});
    f.ui.expect("about 100 pages from 50 weeks").answer(Answer::No);
    printReportSlot(f.session, 3, p, printer);
    ASSERT_TRUE(f.ui.finished()) << f.ui.problems();
    // The question comes before the print dialog, so No leaves asked at 0.
    EXPECT_EQ(printer.asked, 0);
    EXPECT_EQ(printer.recording.pages, 0);

    f.ui.pick({id("T1"), id("T2")});
    f.ui.expect("about 100 pages from 50 weeks").answer(Answer::Yes);
    printReportSlot(f.session, 3, p, printer);
    ASSERT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_EQ(printer.asked, 1);
    EXPECT_GE(printer.recording.pages, 100);
}

TEST_F(PrintCommandsTest, TheCommentLineOfThePrintPageHeadsThePages)
{
    f.settings.reports.comment = "Draft for the staff meeting";
    ReportParams p;
    // The comment from the settings appears only with three-line headers and the MiscShowComment
    // option both set.
    p.threeLineHeaders = true;
    p.miscOptions |= MiscShowComment;
    f.ui.pick({id("T1")});
    printReportSlot(f.session, 2, p, printer);
    ASSERT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_TRUE(printer.recording.contains("Draft for the staff meeting"));
}

TEST_F(PrintCommandsTest, APrinterThatCannotStartIsReported)
{
    OfflineSurface offline;
    // Redirects the fake printer to the surface that cannot start.
    printer.target = &offline;
    f.ui.pick({id("T1")});
    f.ui.expect("could not be started").answer(Answer::Ok);
    printReportSlot(f.session, 2, ReportParams{}, printer);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
}

} // namespace
} // namespace quivra
