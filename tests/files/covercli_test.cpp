// quivra-cli's cover, cover-sheet and cover-tally commands, run as a user runs them.

#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/dump.h"
#include "files/datafile.h"
#include "support/clirunner.h"
#include "support/coverfixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace quivra {
namespace {

namespace fs = std::filesystem;

// Fixture that runs the built command-line program on two data files written fresh for each test
// into a temporary folder: school.qvf, where one code's name holds characters HTML must escape,
// and undated.qvf, a second coverSchool data set with calendarMode set to 0.
class CoverCliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cli = builtCliPath();
        // A missing executable skips every test of the fixture instead of failing it.
        if (!fs::exists(m_cli))
            GTEST_SKIP() << "quivra-cli is not built at " << m_cli;
        // The process id gives each run of the test binary its own folder, and TearDown removes
        // that folder whole.
        m_dir = fs::temp_directory_path() / ("quivra-covercli-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        auto d = coverSchool();
        // The name holds <, &, " and >, which the cover-sheet test expects to find escaped on the
        // page.
        setCodeName(*d, findCode(*d, "ANN"), "<Ann & \"Co\">");
        ASSERT_TRUE(writeDataFile(*d, path("school.qvf")));
        auto undated = coverSchool();
        // The refusal cases expect both cover and cover-sheet on this file to exit with code 3.
        undated->calendarMode = 0;
        ASSERT_TRUE(writeDataFile(*undated, path("undated.qvf")));
    }
    void TearDown() override
    {
        // m_dir is still empty when SetUp skipped before setting it, so nothing is removed then.
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }
    std::string path(const std::string &name) const { return (m_dir / name).string(); }
    CliOutcome cli(const std::string &arguments) const { return runCli(m_cli, arguments); }

    fs::path m_cli;
    fs::path m_dir;
};

// Reads a whole file as raw bytes into a string; a file that cannot be opened gives an empty
// string, so the find checks that follow fail.
std::string readAll(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(CoverCliTest, AutomaticCoverIsSavedAndLeavesTheMasterTimetableAlone)
{
    const CliOutcome run =
        cli("cover " + path("school.qvf") +
            " --date 2026-09-07 --absent ANN,BRC --auto --json --out " + path("covered.qvf"));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("\"assigned\": 3"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"open\": 0"), std::string::npos);
    EXPECT_NE(run.out.find("\"event\": \"EN7A\""), std::string::npos);

    auto before = makeScheduleData();
    auto after = makeScheduleData();
    ASSERT_TRUE(readDataFile(path("school.qvf"), *before));
    ASSERT_TRUE(readDataFile(path("covered.qvf"), *after));
    EXPECT_EQ(after->cover.absences.size(), 2U);
    EXPECT_EQ(after->cover.assignments.size(), 3U);
    // Clearing the cover layer, the usage counters and the save moment leaves only what cover must
    // not touch, so the two dumps must then agree.
    after->cover = CoverStore{};
    after->usageCounters = before->usageCounters; // one save more
    // and a later moment of saving: the run may cross a clock tick
    after->header.savedDay = before->header.savedDay;
    after->header.savedTicks = before->header.savedTicks;
    EXPECT_EQ(dumpScheduleData(*after), dumpScheduleData(*before));

    // With ANN and BRC absent on that Monday, ANN is expected to have given no cover and missed
    // two lessons, and DEE to have given one.
    const CliOutcome tally = cli("cover-tally " + path("covered.qvf") + " --from 2026-09-07");
    EXPECT_EQ(tally.exitCode, 0);
    EXPECT_NE(tally.out.find("ANN: given 0, missed 2"), std::string::npos) << tally.out;
    EXPECT_NE(tally.out.find("DEE: given 1, missed 0"), std::string::npos) << tally.out;
}

TEST_F(CoverCliTest, RefusalsSayWhyAndWriteNothing)
{
    struct Case
    {
        std::string arguments;
        int exitCode;
    };
    // Each case pairs a command line with the exit code expected: the date in day.month.year form
    // and the backwards bell range 3-1 expect 1, and the others expect 3, among them the Sunday
    // 2026-09-06, an unknown code and the undated file.
    const Case cases[] = {
        {"cover " + path("undated.qvf") + " --date 2026-09-07 --absent ANN --out " + path("x.qvf"),
         3},
        {"cover " + path("school.qvf") + " --date 2026-09-07 --absent NOBODY --out " +
             path("x.qvf"),
         3},
        {"cover " + path("school.qvf") + " --date 2026-09-06 --absent ANN --out " + path("x.qvf"),
         3},
        {"cover " + path("school.qvf") + " --date 7.9.2026 --absent ANN --out " + path("x.qvf"), 1},
        {"cover " + path("school.qvf") + " --date 2026-09-07 --absent ANN --bells 3-1 --out " +
             path("x.qvf"),
         1},
        {"cover-sheet " + path("school.qvf") + " --date 2026-09-07 --out " + path("x.pdf"), 3},
        {"cover-sheet " + path("undated.qvf") + " --date 2026-09-07 --out " + path("x"), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(cli(c.arguments).exitCode, c.exitCode);
        // After every refused run, none of the three output paths the cases use may exist,
        // whichever command the case ran.
        EXPECT_FALSE(fs::exists(path("x.qvf")));
        EXPECT_FALSE(fs::exists(path("x.pdf")));
        EXPECT_FALSE(fs::exists(path("x")));
    }
}

TEST_F(CoverCliTest, TheCoverSheetIsAWebPageWithEveryTextEscaped)
{
    // The sheet is made from a file that already carries automatic cover for ANN on that Monday.
    ASSERT_EQ(cli("cover " + path("school.qvf") + " --date 2026-09-07 --absent ANN --auto --out " +
                  path("covered.qvf"))
                  .exitCode,
              0);
    const CliOutcome run =
        cli("cover-sheet " + path("covered.qvf") + " --date 2026-09-07 --out " + path("sheet"));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // The sheet goes into the --out folder, named after the date as yyyymmdd.
    const std::string page = readAll(path("sheet/cover-20260907.html"));
    EXPECT_NE(page.find("<title>Cover sheet Monday 07.09.2026</title>"), std::string::npos);
    EXPECT_NE(page.find("&lt;Ann &amp; &quot;Co&quot;&gt;"), std::string::npos) << page;
    // No raw "<Ann" may remain anywhere on the page, title and table included.
    EXPECT_EQ(page.find("<Ann"), std::string::npos);
    EXPECT_NE(page.find("<td>EN7A</td><td>7A R1 EN</td><td>ANN</td><td>covered by DEE</td>"),
              std::string::npos)
        << page;
}

} // namespace
} // namespace quivra
