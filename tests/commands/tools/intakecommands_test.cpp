/*
 * Drives intakeScheduling against a ten-week pattern file opened in a session whose dialogs answer
 * from a script. The run asks, in order: whether to go on, which resource changes, the format, the
 * starting weeks, the target name, whether to merge, and a summary. The successful run checks that
 * the lettered copies land in an untitled session while the pattern's bytes and folder stay as
 * they were. The other tests stop at each question, or at the save offer, and check that the call
 * returns false with the data dump and current file unchanged. Scripted answers are used in order,
 * so they must be queued before intakeScheduling runs.
 */
#include "commands/tools/intakecommands.h"

#include "commands/file/filecommands.h"
#include "commands/sessionfixture.h"
#include "engine/codetable.h"

#include <gtest/gtest.h>

#include <functional>

namespace quivra {
namespace {

using namespace quivra::testing;

// Ten weeks of MATH1 for group G1 with teacher T1, on a calendar of 24 weeks.
void buildPlan(ScheduleData &d)
{
    FixtureBuilder f(d);
    f.calendar(24, 5, 8).resources('G', {"G1"}).resources('T', {"T1"});
    // MATH1 gets one placement in each of weeks 1 to 10, giving the ten-week span the first
    // question reports as "of 10 weeks".
    f.event("MATH1", {"G1", "T1"}, 1).allocate("MATH1", 1, 10, 1);
    for (int w = 1; w <= 10; ++w)
        f.place("MATH1", w, 1, 1, 1);
    f.finish();
}

struct OpenPlan
{
    // f is declared before path and is built first; path is built from root, so the order does no
    // harm.
    explicit OpenPlan(const TempFolder &root) : f(root), path(root / "data/Plan.qvf")
    {
        // The sample is written before the session opens it, so every test starts with the pattern
        // as the current file.
        writeSample(path, buildPlan);
        EXPECT_TRUE(openWindows(f.session, path));
    }
    SessionFixture f;
    std::string path;
};

void answerUpToMerge(ScriptedDialogs &ui)
{
    ui.expect("intake files (of 10 weeks) from your current Quivra file \"Plan\"")
        .answer(Answer::Yes);
    ui.expect("Select the resource which is about to change").choose(1);
    ui.expect("Select the format").choose(1);
    // Starting weeks 1 and 13 give two ten-week intakes, weeks 1–10 and 13–22. The second ends in
    // week 22, the extent checked below.
    ui.expect("Select the starting weeks for the 10 week intakes").chooseFocused({1, 13}, 13);
    ui.expect("=> Plan~b").answer(Answer::Yes);
}

TEST(IntakeCommands, ThePlanBecomesTwoIntakesOnTwentyTwoWeeksUntitled)
{
    TempFolder root;
    OpenPlan o(root);
    const auto patternBytes = fileBytes(o.path);
    answerUpToMerge(o.f.ui);
    // Two events are MATH1~a and MATH1~b. The three resources are G1~a, G1~b and T1, which stays
    // single because only the chosen resource category is copied.
    o.f.ui.expect("containing 2 events, 3 resources on 22 weeks").answer(Answer::Yes);
    o.f.ui.expect("0 conflicting cell(s) found, 0 removed.").answer(Answer::Ok);
    ASSERT_TRUE(intakeScheduling(o.f.session));
    EXPECT_TRUE(o.f.ui.finished()) << o.f.ui.problems();
    // The third dialog shown is the format choice; the example text of its first option is checked
    // as it stands.
    EXPECT_EQ(o.f.ui.shown()[2].options[0].text,
              "Postfix and letter (such as: \"MATH1~b\", \"MATH1~b\")");
    const ScheduleData &d = *o.f.data;
    for (const char *code : {"MATH1~a", "MATH1~b", "G1~a", "G1~b", "T1"})
        EXPECT_NE(findCode(d, code), 0) << code;
    // Five codes in all: the pattern's MATH1 and G1 exist only as their lettered copies.
    EXPECT_EQ(d.codeCount, 5);
    EXPECT_EQ(d.scheduleExtent.endWeek, 22);
    EXPECT_TRUE(o.f.session.untitled()) << "a plain Save cannot overwrite the pattern";
    EXPECT_EQ(fileBytes(o.path), patternBytes);
    // No intake file is written beside the pattern.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path() / "data"), fs::directory_iterator()),
              1);
}

TEST(IntakeCommands, CancelAtAnyQuestionChangesNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(ScriptedDialogs &)> script;
    };
    const Case cases[] = {
        {"continue", [](ScriptedDialogs &ui) { ui.answer(Answer::No); }},
        {"category", [](ScriptedDialogs &ui) { ui.answer(Answer::Yes).cancel(); }},
        {"format", [](ScriptedDialogs &ui) { ui.answer(Answer::Yes).choose(1).cancel(); }},
        {"weeks", [](ScriptedDialogs &ui) { ui.answer(Answer::Yes).choose(1).choose(1).cancel(); }},
        {"one intake only",
         [](ScriptedDialogs &ui) {
             // A single starting week gives only one intake. The tool shows a notice and ends, and
             // that counts as a cancel.
             ui.answer(Answer::Yes).choose(1).choose(1).chooseFocused({1}, 1);
             ui.expect("at least two intakes").answer(Answer::Ok);
         }},
        {"list",
         [](ScriptedDialogs &ui) {
             answerUpToMerge(ui);
             ui.expect("merged into one Quivra file").answer(Answer::No);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder and session, so it starts from the untouched pattern.
        TempFolder root;
        OpenPlan o(root);
        const std::string before = dumpScheduleData(*o.f.data);
        c.script(o.f.ui);
        EXPECT_FALSE(intakeScheduling(o.f.session));
        EXPECT_TRUE(o.f.ui.finished()) << o.f.ui.problems();
        // The whole data dump is compared, so a partial change at any step shows up as a
        // difference.
        EXPECT_EQ(dumpScheduleData(*o.f.data), before);
        // Even a late stop must leave the pattern as the session's file, not switch to an untitled
        // result.
        EXPECT_EQ(o.f.session.currentFile(), o.path);
    }
}

// Unsaved changes of the pattern are offered for saving before the intakes replace it.
TEST(IntakeCommands, UnsavedChangesAreOfferedFirst)
{
    TempFolder root;
    OpenPlan o(root);
    // Only the modified flag changes, not the content. The save offer therefore comes after the
    // merge is accepted, and a Cancel there must still stop before the intakes replace the
    // pattern.
    o.f.data->modified = true;
    const std::string before = dumpScheduleData(*o.f.data);
    answerUpToMerge(o.f.ui);
    o.f.ui.expect("merged into one Quivra file").answer(Answer::Yes);
    o.f.ui.expect("You have modified").answer(Answer::Cancel);
    EXPECT_FALSE(intakeScheduling(o.f.session));
    EXPECT_TRUE(o.f.ui.finished()) << o.f.ui.problems();
    EXPECT_EQ(dumpScheduleData(*o.f.data), before);
}

} // namespace
} // namespace quivra
