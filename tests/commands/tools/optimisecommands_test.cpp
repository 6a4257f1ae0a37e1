// The optimisation dialog's settings in the settings file, and its questions through the
// Prompter and scripted dialogs: the tools' event picker, the choice of an imitated event, exam
// scheduling and the information box that ends a run.

#include "commands/tools/optimisecommands.h"
#include "engine/dump.h"
#include "files/settings.h"
#include "optimise/optimisationsession.h"
#include "support/fixture.h"
#include "support/generator.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace quivra;

namespace {

std::vector<int> numbers(const ShownDialog &shown)
{
    std::vector<int> out;
    for (const OptionItem &o : shown.options)
        out.push_back(o.number);
    return out;
}

class OptimiseCommandsTest : public ::testing::Test
{
protected:
    OptimiseCommandsTest() : d(makeScheduleData()), f(*d), p(ui), tools(*d, p) {}

    // E1 placed in full, E2 placed in part, E3 not at all.
    void buildSchool()
    {
        f.calendar(1, 5, 6).resources('G', {"G1", "G2"}).resources('T', {"T1", "T2"});
        f.event("E1", {"G1", "T1"}, 2).allocate("E1", 1, 1, 2).place("E1", 1, 1, 1, 2);
        f.event("E2", {"G2", "T2"}, 2).allocate("E2", 1, 1, 2).place("E2", 1, 2, 1, 1);
        f.event("E3", {"G2", "T1"}, 1).allocate("E3", 1, 1, 1);
        f.finish();
        settings.initial = defaultInitialSettings(*d);
    }
    int mark(const char *code) const { return d->codes[f.id(code)].flags & LinkMarksMask; }

    std::unique_ptr<ScheduleData> d;
    FixtureBuilder f;
    ScriptedDialogs ui;
    Prompter p;
    PromptedToolDialogue tools;
    OptimisationSessionSettings settings;
};

TEST_F(OptimiseCommandsTest, SettingsFileRoundTrip)
{
    buildSchool();
    Settings s;
    s.optimize.gapWeight = {0, 3, 12, -1, 1, 1, 1, 1};
    s.optimize.blocks = {{21, 5}, {995, 7}}; // bell 2 day 1; a key beyond the slots
    s.optimize.methods = 5;                  // a bit the dialog has no control for
    s.optimize.seconds = 45;
    s.optimize.movePlaced = true;

    // A seed below 65535 follows the day; a larger one is kept.
    const std::pair<std::int32_t, std::uint32_t> seeds[] = {
        {0, 46001}, {65534, 46001}, {-5, 46001}, {65535, 65535}, {123456, 123456}};
    for (const auto &[stored, used] : seeds) {
        s.optimize.randSeed = stored;
        const OptimisationSessionSettings o = optimisationSessionSettings(*d, s, 46001);
        EXPECT_EQ(o.initial.seed, used) << stored;
        EXPECT_EQ(o.optimiser.seed, used) << stored;
    }

    s.optimize.randSeed = 7;
    OptimisationSessionSettings o = optimisationSessionSettings(*d, s, 46001);
    EXPECT_EQ(o.optimiser.gapWeights[1], 3);
    EXPECT_EQ(o.optimiser.gapWeights[2], 9);
    EXPECT_EQ(o.optimiser.gapWeights[3], 0);
    EXPECT_EQ(o.initial.slotBlocks[2][1], 5);
    EXPECT_EQ(o.optimiser.maxSeconds, 45);
    EXPECT_TRUE(o.movePlaced);
    o.movePlaced = false;
    o.optimiser.gapWeights[1] = 4;
    o.optimiser.maxSeconds = 12.5;
    Settings back = s;
    storeOptimisationSessionSettings(o, *d, back);
    EXPECT_EQ(back.optimize.randSeed, 46001); // the day's seed is written back
    EXPECT_EQ(back.optimize.gapWeight[1], 4);
    EXPECT_EQ(back.optimize.methods, 5);
    EXPECT_EQ(back.optimize.seconds, 12);
    EXPECT_FALSE(back.optimize.movePlaced);
    EXPECT_EQ(back.optimize.blocks.at(21), 5);
    EXPECT_EQ(back.optimize.blocks.at(995), 7); // kept as it was
}

// Exam scheduling stays on for the open file from one opening of the dialog to the next; its
// categories come from and go back to the preferences; a new file starts with it off.
TEST_F(OptimiseCommandsTest, ExamModeIsKeptForTheOpenFile)
{
    buildSchool();
    Settings s;
    s.preferences.examCategory = 2;
    s.preferences.studentsCategory = 1;
    OptimisationSessionSettings o = optimisationSessionSettings(*d, s, 46001);
    EXPECT_FALSE(o.initial.exam.on);
    EXPECT_EQ(o.initial.exam.eventCategory, 2);
    EXPECT_EQ(o.initial.exam.studentsCategory, 1);
    o.initial.exam = ExamMode{true, true, 3, 2};
    storeOptimisationSessionSettings(o, *d, s);
    EXPECT_EQ(s.preferences.examCategory, 3);
    EXPECT_EQ(s.preferences.studentsCategory, 2);

    const OptimisationSessionSettings again = optimisationSessionSettings(*d, s, 46001);
    EXPECT_TRUE(again.initial.exam.on);
    EXPECT_TRUE(again.initial.exam.twoDays);
    EXPECT_EQ(again.initial.exam.eventCategory, 3);
    EXPECT_EQ(again.initial.exam.studentsCategory, 2);

    clearScheduleData(*d);
    EXPECT_FALSE(optimisationSessionSettings(*d, s, 46001).initial.exam.on);
    EXPECT_EQ(optimisationSessionSettings(*d, s, 46001).initial.exam.eventCategory, 3);
    // A category the settings cannot name falls back to the usual one.
    s.preferences.examCategory = 0;
    EXPECT_EQ(optimisationSessionSettings(*d, s, 46001).initial.exam.eventCategory, 6);
}

// The tools' event picker is the code selection dialog over the tool's events. A tool's first
// pick checks every event it offers (none for removing periods); a later pick of the same tool
// checks what it was given last; what another tool was given never shows through.
TEST_F(OptimiseCommandsTest, ToolPickerIsTheCodeSelectionWithEachToolsOwnChoice)
{
    buildSchool();
    const CodeId e1 = f.id("E1"), e2 = f.id("E2"), e3 = f.id("E3");
    OptimisationSession dialog(*d, settings, tools);
    struct Pick
    {
        Tool tool;
        std::vector<CodeId> offered;
        std::vector<CodeId> checked;
        std::optional<std::vector<CodeId>> answer; // nullopt: Cancel
        std::vector<int> marks;                    // bit 0 of E1, E2, E3 afterwards
    };
    const std::vector<Pick> picks = {
        {Tool::InitialSolution, {e2, e3}, {e2, e3}, std::vector{e2}, {0, 1, 0}},
        {Tool::Optimise, {e1, e2}, {e1, e2}, std::vector{e1}, {1, 0, 0}},
        {Tool::RemovePeriods, {e1, e2}, {}, std::vector{e2}, {0, 1, 0}},
        {Tool::Optimise, {e1, e2}, {e1}, std::vector{e1, e2}, {1, 1, 0}},
        {Tool::InitialSolution, {e2, e3}, {e2}, std::nullopt, {1, 1, 0}},
        {Tool::RemovePeriods, {e1, e2}, {e2}, std::vector<CodeId>{}, {0, 0, 0}},
    };
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const Pick &step = picks[i];
        ui.expect("Select events for \"" + toolName(step.tool) + "\"");
        if (step.answer)
            ui.pick(*step.answer);
        else
            ui.cancel();
        ASSERT_TRUE(dialog.chooseTool(step.tool)) << i;
        ASSERT_EQ(ui.shown().size(), i + 1);
        const ShownDialog &shown = ui.shown()[i];
        EXPECT_EQ(shown.shape, DialogShape::PickCodes) << i;
        EXPECT_EQ(numbers(shown), std::vector<int>(step.offered.begin(), step.offered.end())) << i;
        EXPECT_EQ(shown.checked, std::vector<int>(step.checked.begin(), step.checked.end())) << i;
        EXPECT_EQ((std::vector<int>{mark("E1") & 1, mark("E2") & 1, mark("E3") & 1}), step.marks)
            << i;
    }
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

// Removing periods cannot be taken back: the picker checks only what the user chose before
// (nothing on a first run), and the run asks first with the count, No being the default.
TEST_F(OptimiseCommandsTest, RemovingPeriodsAsksFirstWithTheCount)
{
    buildSchool();
    const CodeId e1 = f.id("E1"), e2 = f.id("E2");
    OptimisationSession dialog(*d, settings, tools);
    ui.expect("Select events for \"Remove periods from timetables\"").pick({e1, e2});
    ASSERT_TRUE(dialog.chooseTool(Tool::RemovePeriods));
    EXPECT_EQ(numbers(ui.shown()[0]), (std::vector<int>{e1, e2}));
    EXPECT_TRUE(ui.shown()[0].checked.empty());

    const std::string question = "Remove 3 scheduled period(s) of 2 event(s) from the timetables?";
    const std::string before = dumpScheduleData(*d);
    ui.expect(question).answer(Answer::No);
    SessionRun run = dialog.start();
    EXPECT_TRUE(ui.shown()[1].destructive);
    EXPECT_TRUE(run.changed.empty());
    EXPECT_EQ(dumpScheduleData(*d), before);

    ui.expect(question).answer(Answer::Yes);
    run = dialog.start();
    EXPECT_EQ(run.changed, (std::vector<CodeId>{e1, e2}));
    EXPECT_EQ(d->codes[e1].scheduled + d->codes[e2].scheduled, 0);
    EXPECT_EQ(d->codes[e1].allocated, 2); // the allocation stays
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

TEST_F(OptimiseCommandsTest, ImitationAndExamSchedulingAskThroughThePrompter)
{
    buildSchool();
    const CodeId e1 = f.id("E1");
    ui.expect("Select the event").choose(e1);
    EXPECT_EQ(chooseImitationTarget(*d, tools), e1);
    EXPECT_EQ(ui.shown()[0].options.size(), 2u);
    EXPECT_EQ(ui.shown()[0].options[0].text, "1: E1:Name of E1 (2 h scheduled)");
    ui.cancel();
    EXPECT_EQ(chooseImitationTarget(*d, tools), 0);

    ExamMode exam;
    ui.expect("When this option is turned on").answer(Answer::Yes);
    ui.expect("Select the event category for \"Exams\"").choose(1);
    ui.expect("Select the resource category for \"Students\"").choose(2);
    ui.expect("as Exams category and \"Teachers\" as Students category?").answer(Answer::Yes);
    ui.expect("two consecutive days").answer(Answer::No);
    EXPECT_TRUE(toggleExamMode(*d, exam, tools));
    EXPECT_EQ(exam.eventCategory, 1);
    EXPECT_EQ(exam.studentsCategory, 2);
    EXPECT_FALSE(exam.twoDays);
    ui.expect("Exam scheduling is turned off").answer(Answer::Ok);
    EXPECT_FALSE(toggleExamMode(*d, exam, tools));
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

// The run's own stop rule ends it with the information box the scripted dialogs see.
TEST_F(OptimiseCommandsTest, StopRuleEndsTheRunWithTheInformationBox)
{
    generateInstitution(*d, smallInstitution(3));
    settings.initial = defaultInitialSettings(*d);
    settings.optimiser.fruitlessCycles = 1;
    settings.optimiser.roundLimit = 50; // the other rule with the same box, should it come first
    OptimisationSession dialog(*d, settings, tools);
    const std::vector<CodeId> offered = pickerEvents(*d, Tool::Optimise);
    ASSERT_GE(offered.size(), 3u);
    ui.expect("Select events for \"Optimise timetables\"")
        .pick({offered[0], offered[1], offered[2]});
    ASSERT_TRUE(dialog.chooseTool(Tool::Optimise));
    ui.expect("Optimisation was interrupted by Quivra, since no improvements could be made")
        .answer(Answer::Ok);
    const SessionRun run = dialog.start();
    EXPECT_TRUE(run.optimised.interrupted);
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

// A teacher with one gap between two single periods, the gaps weighed 3 in every category: the
// lines count the gap once, and Stop after the first change lists the changed timetables.
TEST_F(OptimiseCommandsTest, GapLinesCountEachGapOnceAndStopListsTheChangedTimetables)
{
    f.calendar(1, 5, 6).resources('G', {"G1", "G2"}).resources('T', {"T1"});
    f.event("E1", {"G1", "T1"}, 1).allocate("E1", 1, 1, 1).place("E1", 1, 1, 1, 1);
    f.event("E2", {"G2", "T1"}, 1).allocate("E2", 1, 1, 1).place("E2", 1, 1, 3, 3);
    f.finish();
    settings.initial = defaultInitialSettings(*d);
    settings.optimiser.gapWeights.fill(3);
    settings.optimiser.fruitlessCycles = 1000000;
    OptimisationSession dialog(*d, settings, tools);
    ui.expect("Select events for \"Optimise timetables\"").pick({f.id("E1"), f.id("E2")});
    ASSERT_TRUE(dialog.chooseTool(Tool::Optimise));
    ui.expect("Changed timetables\nTimetables (").answer(Answer::Ok);
    NullProgress progress;
    const SessionRun run = dialog.start(progress, [&dialog](const OptimiseStatus &st) {
        if (st.swaps + st.moves > 0)
            dialog.stop();
    });
    EXPECT_TRUE(ui.finished()) << ui.problems();
    ASSERT_TRUE(run.stopped);
    EXPECT_EQ(run.optimised.gapsBefore, 3); // what the run weighs
    EXPECT_EQ(dialog.initialLine(), " Initially: 1");
    EXPECT_TRUE(dialog.changeLine().starts_with(
        " Now: " + std::to_string(run.optimised.gapsAfter / 3) + " Change: "))
        << dialog.changeLine();
    const int rows = d->counters.timetabledResources;
    const int changed = run.optimised.changedTimetables;
    ASSERT_GT(changed, 0);
    EXPECT_EQ(dialog.progressLine(), " " + std::to_string(changed) + " out of " +
                                         std::to_string(rows) + " timetables changed");
    ASSERT_EQ(run.changedTimetables.size(), static_cast<std::size_t>(changed) + 1);
    EXPECT_EQ(run.changedTimetables[0], "Timetables (" + std::to_string(changed) + " out of " +
                                            std::to_string(rows) + ") changed during optimisation");
    EXPECT_TRUE(run.changedTimetables[1].starts_with("1: ")) << run.changedTimetables[1];
    EXPECT_TRUE(run.changedTimetables[1].ends_with(" changes)")) << run.changedTimetables[1];
}

// The statistics lists follow the run: they start from the timetables as they stand, change with
// the cycles while it runs, and end on the run's own figures, which the store's timetables give.
TEST_F(OptimiseCommandsTest, StatisticsListsFollowTheRun)
{
    generateInstitution(*d, smallInstitution(3));
    settings.initial = defaultInitialSettings(*d);
    settings.optimiser.maxRounds = 4;
    OptimisationSession dialog(*d, settings, tools);
    ui.expect("Select events for \"Optimise timetables\"").pick(pickerEvents(*d, Tool::Optimise));
    ASSERT_TRUE(dialog.chooseTool(Tool::Optimise));
    const int first = d->optimiseRange.startWeek, last = d->optimiseRange.endWeek;
    const TimetableStats atStart = timetableStatsOfWeeks(*d, first, last, settings.bookings);
    std::vector<int> gapsSeen; // the gaps of every category now, at each cycle
    NullProgress progress;
    const SessionRun run = dialog.start(progress, [&](const OptimiseStatus &st) {
        if (st.point == OptimiseStatus::Point::Cycle)
            gapsSeen.push_back(dialog.statsNow().byCategory[0].gaps);
        EXPECT_EQ(dialog.statsBefore().byCategory[0].gaps, atStart.byCategory[0].gaps);
    });
    ASSERT_FALSE(run.refused);
    ASSERT_GE(gapsSeen.size(), 2u);
    // The cycles' figures show while the run goes on.
    EXPECT_LT(*std::ranges::min_element(gapsSeen), atStart.byCategory[0].gaps);
    const TimetableStats atEnd = timetableStatsOfWeeks(*d, first, last, settings.bookings);
    for (int k = 0; k <= MaxCategories; ++k) {
        const auto i = static_cast<std::size_t>(k);
        for (const auto &[mine, theirs] :
             {std::pair{atStart.byCategory[i], run.optimised.statsBefore.byCategory[i]},
              std::pair{atEnd.byCategory[i], run.optimised.statsAfter.byCategory[i]},
              std::pair{dialog.statsNow().byCategory[i], run.optimised.statsAfter.byCategory[i]}}) {
            EXPECT_EQ(mine.resourceWeeks, theirs.resourceWeeks) << k;
            EXPECT_EQ(mine.occupied, theirs.occupied) << k;
            EXPECT_EQ(mine.gaps, theirs.gaps) << k;
            EXPECT_EQ(mine.spread, theirs.spread) << k;
            EXPECT_EQ(mine.idle, theirs.idle) << k;
        }
    }
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

} // namespace
