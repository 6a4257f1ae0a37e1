/*
 * Drives selectionOptimisation through scripted dialogs on a small school of subjects, students
 * and one locked event. Method 3 balances student numbers, method 1 reads a student-to-subjects
 * matrix from the clipboard, and method 2 also asks for criteria and a goal; every method then
 * asks for the students and subjects categories and about locked events. School wires the session
 * fixture, a memory clipboard and a review callback that records each change list it is shown and
 * answers accept or reject. The tests check four things: cancelling at any question leaves the
 * data dump unchanged; a rejected review restores the data and an accepted one keeps it; unused
 * pairs go to the clipboard; and the progress window reports initialising before the method runs.
 */
#include "commands/tools/selectioncommands.h"

#include "commands/sessionfixture.h"
#include "engine/codetable.h"
#include "engine/collections.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quivra {
namespace {

using namespace quivra::testing;

// Subjects S 4, students P 5: two Maths events with three and one students, and a locked Art
// event.
void buildSchool(ScheduleData &d)
{
    // Each entry is letter:name ending in $. Subjects is the 4th entry and Students the 5th, and
    // these are the numbers chosen in askUpToLocks and stored in the preferences.
    d.resourceCategories.assign("G:Groups$T:Teachers$R:Rooms$S:Subjects$P:Students$");
    FixtureBuilder f(d);
    f.calendar(1, 5, 8).resources('S', {"Maths", "Art"});
    f.resources('P', {"P1", "P2", "P3", "P4", "P5"}).resources('T', {"T1"});
    f.event("M1", {"Maths", "T1", "P1", "P2", "P3"}).event("M2", {"Maths", "P4"});
    f.event("A1", {"Art"});
    f.finish();
    // Locking A1 is what makes each method ask about locked events.
    d.codes[f.id("A1")].flags |= LockedBit;
}

struct School
{
    explicit School(const TempFolder &root) : f(root)
    {
        buildSchool(*f.data);
        f.settings.preferences.studentsCategory = 5;
        f.settings.preferences.subjectsCategory = 4;
    }
    // A review that answers `accept` and keeps what it showed.
    ReviewChanges review(bool accept)
    {
        // The callback captures this, so it can be used only while this School lives; each call
        // adds one entry to shown.
        return [this, accept](const ChangeReview &list) {
            shown.push_back(list);
            return accept;
        };
    }
    SessionFixture f;
    MemoryClipboard clipboard;
    std::vector<ChangeReview> shown;
};

// Up to the locked events' question of a method.
void askUpToLocks(ScriptedDialogs &ui, int method)
{
    ui.expect("Select the method").choose(method);
    // Only method 1 asks which events to add and only method 2 asks for criteria and a goal, so
    // the later questions line up for every method.
    if (method == 1)
        ui.expect("Select the events to add").choose(3);
    if (method == 2)
        ui.expect("criteria").choose(3).expect("goal").choose(1);
    // Choices 5 and 4 pick Students and Subjects by their place in the category list.
    ui.expect("\"Students\"").choose(5).expect("\"Subjects\"").choose(4);
}

TEST(SelectionCommands, CancelAtAnyQuestionChangesNothing)
{
    struct Case
    {
        const char *name;
        std::string clipboard;
        std::function<void(ScriptedDialogs &)> script;
    };
    // Each script answers the questions up to the named one and then cancels there. For example,
    // "subjects" picks method 3, answers Students with 5, and cancels at Subjects.
    const Case cases[] = {
        {"method", "", [](ScriptedDialogs &ui) { ui.cancel(); }},
        {"events", "", [](ScriptedDialogs &ui) { ui.choose(1).cancel(); }},
        {"criteria", "", [](ScriptedDialogs &ui) { ui.choose(2).cancel(); }},
        {"goal", "", [](ScriptedDialogs &ui) { ui.choose(2).choose(3).cancel(); }},
        {"students", "", [](ScriptedDialogs &ui) { ui.choose(3).cancel(); }},
        {"subjects", "", [](ScriptedDialogs &ui) { ui.choose(3).choose(5).cancel(); }},
        {"locked events", "",
         [](ScriptedDialogs &ui) {
             askUpToLocks(ui, 3);
             ui.expect("locked events?").answer(Answer::Cancel);
         }},
        {"empty clipboard", "",
         [](ScriptedDialogs &ui) {
             askUpToLocks(ui, 1);
             // With nothing on the clipboard, the command offers to copy the selection matrix;
             // answering No ends it without a change.
             ui.answer(Answer::Yes).expect("copying the selection matrix").answer(Answer::No);
         }},
        {"no pair in the matrix", "T1\tM1\r\n",
         [](ScriptedDialogs &ui) {
             askUpToLocks(ui, 1);
             ui.answer(Answer::Yes).expect("feasible selection matrix").answer(Answer::Ok);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        School o(root);
        o.clipboard.setText(c.clipboard);
        // A dump of the whole data set is compared, so any change anywhere, not just in
        // collections, fails the case.
        const std::string before = dumpScheduleData(*o.f.data);
        c.script(o.f.ui);
        EXPECT_FALSE(selectionOptimisation(o.f.session, o.clipboard, o.review(true)));
        EXPECT_TRUE(o.f.ui.finished()) << o.f.ui.problems();
        EXPECT_EQ(dumpScheduleData(*o.f.data), before);
        // An empty shown proves that the review was never reached.
        EXPECT_TRUE(o.shown.empty());
    }
}

// Balancing moves one student from M1 (3) to M2 (1); Reject restores the collections as they
// were, Accept keeps the move.
TEST(SelectionCommands, RejectRestoresAcceptKeeps)
{
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accept" : "reject");
        TempFolder root;
        School o(root);
        const std::string before = dumpScheduleData(*o.f.data);
        askUpToLocks(o.f.ui, 3);
        o.f.ui.expect("locked events?").answer(Answer::No);
        o.f.ui.expect("1...3 students (before)").answer(Answer::Ok);
        if (!accept)
            o.f.ui.expect("All 1 changes rejected.").answer(Answer::Ok);
        EXPECT_EQ(selectionOptimisation(o.f.session, o.clipboard, o.review(accept)), accept);
        EXPECT_TRUE(o.f.ui.finished()) << o.f.ui.problems();
        ASSERT_EQ(o.shown.size(), 1u);
        EXPECT_EQ(o.shown[0].caption, "Balance the number of students in events");
        EXPECT_EQ(o.shown[0].lines, std::vector<std::string>{"P1: M1 -> M2"});
        if (accept)
            EXPECT_EQ(collectionOf(*o.f.data, findCode(*o.f.data, "M2"))[0], 3);
        else
            EXPECT_EQ(dumpScheduleData(*o.f.data), before);
    }
}

// P5 joins the emptier Maths event; P1 takes Maths already and is left where it is; the locked
// Art event stays out, so that pair is offered to the clipboard as "subject TAB student".
TEST(SelectionCommands, MatrixAdditionsAndLeftoversOnTheClipboard)
{
    TempFolder root;
    School o(root);
    // Rows read as a student, then that student's subjects. The leftover comes back as subject
    // first, then student, the reverse of the input order.
    o.clipboard.setText("P5\tMaths\tArt\r\nP1\tMaths\r\n");
    askUpToLocks(o.f.ui, 1);
    // Answering No keeps the locked Art event out, which is what leaves the P5–Art pair unused.
    o.f.ui.expect("(1) locked events?").answer(Answer::No);
    o.f.ui.expect("All selections = 3").answer(Answer::Ok);
    o.f.ui.expect("Copy not used resource combinations (1)").answer(Answer::Yes);
    EXPECT_TRUE(selectionOptimisation(o.f.session, o.clipboard, o.review(true)));
    EXPECT_TRUE(o.f.ui.finished()) << o.f.ui.problems();
    ASSERT_EQ(o.shown.size(), 1u);
    EXPECT_EQ(o.shown[0].lines, std::vector<std::string>{"M2: P5"});
    EXPECT_EQ(o.clipboard.text(), "Art\tP5\r\n");
}

// Before a method runs, the progress window says it is getting ready, then the method's own
// progress follows.
TEST(SelectionCommands, ProgressWindowSaysItIsInitialisingFirst)
{
    // Records each begin and status text in order, so the test can check what came first.
    struct Recorder final : Progress
    {
        std::vector<std::string> shown;
        void onBegin(std::string_view text, int) override { shown.emplace_back(text); }
        void onStatus(std::string_view text) override { shown.emplace_back(text); }
    };
    TempFolder root;
    School o(root);
    Recorder progress;
    // A session is built with the recorder, so this test calls it rather than o.f.session.
    Session session(*o.f.data, o.f.settings, SessionFixture::paths(root), o.f.prompter, o.f.clock,
                    progress);
    askUpToLocks(o.f.ui, 3);
    o.f.ui.expect("locked events?").answer(Answer::No);
    o.f.ui.expect("1...3 students (before)").answer(Answer::Ok);
    EXPECT_TRUE(selectionOptimisation(session, o.clipboard, o.review(true)));
    EXPECT_TRUE(o.f.ui.finished()) << o.f.ui.problems();
    ASSERT_GE(progress.shown.size(), 3u);
    EXPECT_EQ(progress.shown[0], "Processing...");
    EXPECT_EQ(progress.shown[1], "Initialising - please wait.");
    EXPECT_EQ(progress.shown[2], "Processing..."); // the method's own
}

} // namespace
} // namespace quivra
