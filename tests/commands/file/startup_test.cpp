/*
 * Tests program start-up and the command-line paths. createFrame loads the settings, or falls back
 * to defaults and sets firstStart when there are none. firstPaint then either shows the
 * first-start choices, or reopens the last file and acts on the session's arguments: a data file,
 * a text file to add, and an optional switch to write and end (/w) or to convert to text (/T).
 * runHeadless takes the same arguments with no dialogs, reports through two streams and returns an
 * exit code. A Progress subclass records status-line texts, so the messages shown while a file
 * opens can be checked.
 */
#include "commands/file/startup.h"

#include "commands/file/filecommands.h"
#include "commands/sessionfixture.h"
#include "files/textexchange.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quivra {
namespace {

using namespace quivra::testing;

// Searches codes 1 to codeCount linearly and returns 0 when none matches; tests treat 0 as "not
// present".
CodeId codeNamed(const ScheduleData &d, std::string_view code)
{
    for (int c = 1; c <= d.codeCount; ++c) {
        if (d.codes[c].code.view() == code)
            return static_cast<CodeId>(c);
    }
    return 0;
}

// A text file with event E3 on T1 in the cell E1 already holds (week 1, day 1, bell 1).
void writeAddition(const std::string &path)
{
    // The added event takes the cell E1 already holds, so adding this file creates a conflict for
    // the sweep to remove.
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(4, 5, 6).resources('T', {"T1"});
    f.event("E3", {"T1"}, 1).allocate("E3", 1, 1, 1).place("E3", 1, 1, 1, 1);
    f.finish();
    ASSERT_TRUE(exportTextFile(*d, path).has_value());
}

TEST(StartUp, WithoutSettingsDefaultsHoldAndTheFirstStartOffersThreeChoices)
{
    TempFolder root;
    SessionFixture f(root);
    int chosen = 0;
    // The hook records which first-start option was picked, so the test can check the choice
    // reached it.
    f.session.hooks.firstStart = [&](int choice) { chosen = choice; };
    // No settings file exists under root, so the defaults checked below come from the program
    // itself.
    createFrame(f.session);
    EXPECT_TRUE(f.session.firstStart);
    EXPECT_TRUE(f.settings.preferences.autoRead);
    EXPECT_EQ(f.settings.directory.network, "[Enter network folder here]");

    // The choice is scripted before firstPaint, which shows the first-start dialog.
    f.ui.choose(3);
    firstPaint(f.session);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    ASSERT_EQ(f.ui.shown().size(), 1u);
    EXPECT_EQ(f.ui.shown()[0].options.size(), 4u);
    EXPECT_EQ(f.ui.shown()[0].options[2].text, "I want to look at the demo institution");
    EXPECT_EQ(f.ui.shown()[0].options[3].text,
              "I want to let Quivra create a demo file step by step");
    EXPECT_EQ(chosen, 3);
}

TEST(StartUp, LastFileIsReopenedWhenSettingsExist)
{
    TempFolder root;
    SessionFixture f(root);
    const std::string path = root / "data/plan.qvf";
    writeSample(path);
    Settings saved;
    saved.directory.defaultFile = path;
    saved.preferences.capacityCheck = true;
    // Settings are saved to the same paths the fixture's session reads, so createFrame finds them
    // and skips the first start.
    ASSERT_TRUE(saveSettings(saved, SessionFixture::paths(root), false).has_value());

    createFrame(f.session);
    EXPECT_FALSE(f.session.firstStart);
    firstPaint(f.session);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_EQ(f.session.currentFile(), path);
    EXPECT_EQ(f.data->codeCount, 5);
}

struct CommandLine : ::testing::Test
{
    TempFolder root;
    SessionFixture f{root};
    std::string data = root / "data/plan.qvf";
    std::string text = root / "data/add.qvx";

    void SetUp() override
    {
        writeSample(data);
        writeAddition(text);
        // Clearing firstStart lets firstPaint go straight to the arguments without the first-start
        // dialog.
        f.session.firstStart = false;
    }
};

TEST_F(CommandLine, DataAndTextFileAddsAndSweeps)
{
    // A data file followed by a text file opens the first, adds the second and sweeps the
    // conflicts.
    f.session.arguments = {data, text};
    firstPaint(f.session);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_EQ(f.session.currentFile(), data);
    const CodeId e3 = codeNamed(*f.data, "E3");
    ASSERT_NE(e3, 0);
    // E1 keeps both of its periods because the added event, not the one already there, gives up
    // the shared cell.
    EXPECT_EQ(f.data->codes[e3].scheduled, 0); // the later event lost the shared cell
    EXPECT_EQ(f.data->codes[codeNamed(*f.data, "E1")].scheduled, 2);
    EXPECT_FALSE(f.session.exitRequested);
}

TEST_F(CommandLine, WriteSwitchWritesTheDataFileAndEnds)
{
    // The lowercase "/w" still counts as the write switch, and it sets noAsk so ending asks
    // nothing.
    f.session.arguments = {data, text, "/w"};
    firstPaint(f.session);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_TRUE(f.session.exitRequested);
    EXPECT_TRUE(f.session.noAsk);
    auto written = makeScheduleData();
    ASSERT_TRUE(readDataFile(data, *written).has_value());
    EXPECT_NE(codeNamed(*written, "E3"), 0);
}

TEST_F(CommandLine, ConvertSwitchWritesTheTextFile)
{
    const std::string out = root / "data/out.qvx";
    // With /T the second argument is the text file to write, not one to add.
    f.session.arguments = {data, out, "/T"};
    f.ui.expect("was converted to text file").answer(Answer::Ok);
    firstPaint(f.session);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_FALSE(f.session.exitRequested);
    auto back = makeScheduleData();
    ASSERT_TRUE(importTextFile(out, *back).has_value());
    EXPECT_EQ(back->codeCount, 5);
    EXPECT_EQ(codeNamed(*f.data, "E3"), 0); // converting adds nothing
}

TEST(Headless, ExitCodes)
{
    TempFolder root;
    const std::string data = root / "plan.qvf";
    const std::string text = root / "add.qvx";
    writeSample(data);
    writeAddition(text);
    struct Case
    {
        const char *name;
        std::vector<std::string> args;
        int code;
    };
    // The cases share one folder and run in order, so the final row rewrites plan.qvf only after
    // the convert row has read it. Exit code 1 goes with a missing or unusable switch, 2 with a
    // missing input file, and 0 with success.
    const Case cases[] = {
        {"no switch", {data, text}, 1},
        {"no text file", {data, root / "x.txt", "/T"}, 1},
        {"missing data file", {root / "none.qvf", text, "/W"}, 2},
        {"missing text file", {data, root / "none.qvx", "/W"}, 2},
        {"convert", {data, root / "out.qvx", "/T"}, 0},
        {"add and write", {data, text, "/W"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out, err;
        EXPECT_EQ(runHeadless(c.args, out, err), c.code) << out.str() << err.str();
        // Error output appears exactly when the exit code is non-zero.
        EXPECT_EQ(err.str().empty(), c.code == 0) << err.str();
    }
    // The files written by the successful rows are checked after the loop.
    EXPECT_TRUE(fs::exists(root / "out.qvx"));
    auto written = makeScheduleData();
    ASSERT_TRUE(readDataFile(data, *written).has_value());
    EXPECT_NE(codeNamed(*written, "E3"), 0);
}

// What a status line shows, in order.
struct StatusLog final : Progress
{
    std::vector<std::string> lines;

protected:
    // Each status text is kept, including the empty one that clears the line.
    void onStatus(std::string_view text) override { lines.emplace_back(text); }
};

TEST(StartUp, TheStatusLineSaysViewsAreBeingCreatedWhileAFileOpens)
{
    TempFolder root;
    SessionFixture f(root);
    StatusLog log;
    // The session is built directly so it can report to log, while sharing the fixture's data,
    // settings and prompter, so f.ui still scripts its dialogs.
    Session session(*f.data, f.settings, SessionFixture::paths(root), f.prompter, f.clock, log);
    const std::string plan = root / "data/plan.qvf";
    writeSample(plan);
    // Shown while reading, and cleared once open; also when the file cannot be read.
    ASSERT_TRUE(openWindows(session, plan));
    // One message while reading, then an empty text to clear it.
    const std::vector<std::string> expected{"Creating views - please wait ...", ""};
    EXPECT_EQ(log.lines, expected);
    log.lines.clear();
    f.ui.expect("cannot be opened").answer(Answer::Ok);
    EXPECT_FALSE(openWindows(session, root / "data/missing.qvf"));
    EXPECT_EQ(log.lines, expected);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
}

} // namespace
} // namespace quivra
