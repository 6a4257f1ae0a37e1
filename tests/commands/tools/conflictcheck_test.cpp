/*
 * Tests checkForConflicts on a fixture where MATH and ENG meet in the same cell of week 2 and
 * share G1, T1 and R1. Each test queues its answers on ScriptedDialogs before the call, Prompter
 * routes every question to that script, and ui.finished() confirms that each queued step was used.
 * The tests check the counts in the returned report, the final message, the clipboard lines and
 * the modified flag. With a final argument of true, a week picker comes before the handling
 * question, and the check starts at the picked week.
 */
#include "commands/tools/conflictcheck.h"

#include "engine/codetable.h"
#include "support/fixture.h"
#include "support/progress.h"
#include "ui/ports.h"
#include "ui/prompter.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

namespace quivra {
namespace {

// MATH and ENG share the group G1, the teacher T1 and the room R1 in one cell of week 2, where
// ENG also asks for R1 by hand; ART is alone in week 1.
std::unique_ptr<ScheduleData> oneClashInThreeResources()
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    // A calendar of three weeks, five days and six bells, with one resource each in the G, T and R
    // categories.
    f.calendar(3, 5, 6).resources('G', {"G1"}).resources('T', {"T1"}).resources('R', {"R1"});
    f.event("MATH", {"G1", "T1", "R1"}, 2).event("ENG", {"G1", "T1", "R1"}, 2);
    f.event("ART", {"G1"}, 1);
    f.allocate("MATH", 2, 2, 1).allocate("ENG", 2, 2, 1).allocate("ART", 1, 1, 1);
    // Both events sit on week 2, day 2, bell 3, which is the clash cell. ART is placed in week 1,
    // where nothing clashes.
    f.place("MATH", 2, 2, 3, 3).place("ENG", 2, 2, 3, 3).place("ART", 1, 1, 1, 1);
    f.manualRoom("ENG", 2, 2, 3, "R1"); // R1 holds MATH there: an overlap
    f.finish();
    return d;
}

// Bundles the dialog script and its helpers so each case gets a fresh set. ui is declared before
// prompter, so it is already built when prompter is given it.
struct Check
{
    ScriptedDialogs ui;
    Prompter prompter{ui};
    NullProgress progress;
    MemoryClipboard clipboard;
};

TEST(ConflictCheck, CountingAndRemovingShowTheSameCountAndOnlyRemovingModifies)
{
    // One clash over three shared resources is one cell ENG loses, in both modes.
    struct Case
    {
        const char *name;
        // The number given to choose() for the first question.
        int handling; // 1 count and remove, 2 only count
        const char *message;
        bool modified;
    };
    const Case cases[] = {
        {"only count", 2, "Conflicts: 1 conflicting cell(s) found, 0 removed.", false},
        {"remove", 1, "Conflicts: 1 conflicting cell(s) found, 1 removed.", true},
    };
    for (const Case &c : cases) {
        auto d = oneClashInThreeResources();
        Check k;
        // The first answer picks the handling. Then, because a clipboard is passed, the offer to
        // copy the lines comes up and is answered No.
        k.ui.choose(c.handling).expect("Clipboard").answer(Answer::No);
        k.ui.expect(c.message).answer(Answer::Ok);
        const auto report = checkForConflicts(*d, k.prompter, k.progress, &k.clipboard, 1, false);
        EXPECT_TRUE(k.ui.finished()) << c.name << ": " << k.ui.problems();
        ASSERT_TRUE(report.has_value()) << c.name;
        // The three shared resources still count as one conflicting cell, in both modes.
        EXPECT_EQ(report->found, 1) << c.name;
        // The overlap comes from the room that ENG asks for by hand, which MATH already holds.
        EXPECT_EQ(report->manualRoomOverlaps, 1) << c.name;
        // Only the removing mode may mark the data as modified.
        EXPECT_EQ(d->modified, c.modified) << c.name;
    }
}

TEST(ConflictCheck, AStoppedCheckSaysItsCountsArePartial)
{
    struct Case
    {
        const char *name;
        int stopAtPoll; // 0: never
        bool stopped;
    };
    const Case cases[] = {{"complete", 0, false}, {"stopped at the first resource", 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = oneClashInThreeResources();
        ScriptedDialogs ui;
        Prompter prompter(ui);
        // The progress object reports a stop at the given poll, so a value of 1 ends the check
        // during its first resource.
        CountingProgress progress(c.stopAtPoll);
        ui.choose(2); // only count; no clipboard, so no offer of the lines
        // expect() matches part of the dialog text, so the counts need not be spelled out here.
        ui.expect("Conflicts: ").answer(Answer::Ok);
        const auto report = checkForConflicts(*d, prompter, progress, nullptr, 1, false);
        EXPECT_TRUE(ui.finished()) << ui.problems();
        ASSERT_TRUE(report.has_value());
        EXPECT_EQ(report->stopped, c.stopped);
        // The last dialog shown is the closing message, which carries the note about partial
        // counts.
        const std::string shown = ui.shown().back().text;
        EXPECT_EQ(shown.find("Stopped before every resource was checked") != std::string::npos,
                  c.stopped)
            << shown;
    }
}

TEST(ConflictCheck, CancellingAQuestionEndsWithoutAMessageOrChange)
{
    auto d = oneClashInThreeResources();
    Check k;
    k.ui.cancel(); // the handling question
    // With false, the first question is the handling choice, and a Cancel there returns no report.
    EXPECT_FALSE(checkForConflicts(*d, k.prompter, k.progress, &k.clipboard, 1, false));
    k.ui.cancel(); // the week picker
    // With true, the week picker is asked first, so one Cancel ends this run too.
    EXPECT_FALSE(checkForConflicts(*d, k.prompter, k.progress, &k.clipboard, 1, true));
    EXPECT_TRUE(k.ui.finished()) << k.ui.problems();
    EXPECT_FALSE(d->modified);
}

TEST(ConflictCheck, FromAPickedWeekWithTheLinesOnTheClipboard)
{
    auto d = oneClashInThreeResources();
    Check k;
    // The week comes first (week 2 is picked), then handling 1, which counts and removes. Then the
    // clipboard offer is answered Yes.
    k.ui.choose(2).choose(1).expect("Clipboard").answer(Answer::Yes);
    k.ui.expect("Conflicts: 1 conflicting").answer(Answer::Ok);
    const auto report = checkForConflicts(*d, k.prompter, k.progress, &k.clipboard, 1, true);
    EXPECT_TRUE(k.ui.finished()) << k.ui.problems();
    EXPECT_NE(k.ui.shown().back().text.find("(Weeks before week 2 were not checked.)"),
              std::string::npos)
        << k.ui.shown().back().text;
    ASSERT_TRUE(report.has_value());
    // Each clipboard line begins with the week, day and bell of the conflict, separated by tabs;
    // here that is the clash cell at week 2, day 2, bell 3.
    EXPECT_TRUE(k.clipboard.text().starts_with("2\t2\t3\t")) << k.clipboard.text();
    // Removing takes the clash cell from ENG and leaves MATH with its one scheduled period.
    EXPECT_EQ(d->codes[findCode(*d, "ENG")].scheduled, 0);
    EXPECT_EQ(d->codes[findCode(*d, "MATH")].scheduled, 1);
}

} // namespace
} // namespace quivra
