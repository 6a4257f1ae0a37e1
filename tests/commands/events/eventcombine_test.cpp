// Combining events through scripted dialogs: every question cancelled leaves the data as they
// were, a combined event holds both events' periods, and the kept event's code, memo and
// collection come out whole.

#include "commands/events/eventcombine.h"

#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/cover.h"
#include "engine/dump.h"
#include "engine/lecturestore.h"
#include "engine/notes.h"
#include "support/coverfixture.h"
#include "support/fixture.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace quivra;

namespace {

class EventCombineTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so f is bound to the data set makeScheduleData just
    // made, and p to ui after ui exists.
    EventCombineTest() : d(makeScheduleData()), f(*d), p(ui) {}

    CodeId id(std::string_view code) const { return findCode(*d, code); }
    std::vector<CodeId> collection(std::string_view code) const
    {
        const MemberList m = collectionOf(*d, findCode(*d, code));
        // A MemberList is counted: m[0] holds the number of members and the members sit at
        // 1..m[0], so this returns them in collection order. For example, E2 holding T1 and G1
        // gives m[0] = 2 and the ids m[1], m[2].
        return {m.begin() + 1, m.begin() + 1 + m[0]};
    }

    // E1 and E2 share T1 and G1 (E2 in the other order) and meet in different cells of week 1;
    // E3 has other resources. E1 carries a memo.
    void buildIdentical()
    {
        // Each build helper makes its own builder over the current *d, so it still works after a
        // test has replaced d with a fresh data set.
        FixtureBuilder fx(*d);
        fx.calendar(2, 2, 4).resources('T', {"T1", "T2"}).resources('G', {"G1"});
        // place takes the week, the day and the first and last bell, so E1 meets on day 1, bell 1
        // and E2 on day 2, bell 3: the same resources in different cells.
        fx.event("E1", {"T1", "G1"}, 2).allocate("E1", 1, 1, 1).place("E1", 1, 1, 1, 1);
        fx.event("E2", {"G1", "T1"}, 3).allocate("E2", 1, 2, 1).place("E2", 1, 2, 3, 3);
        fx.event("E3", {"T2"}, 1);
        fx.memo("E1", "kept event's memo");
        fx.finish();
    }

    // A1 (T1) and A2 (T2) meet in the same cell with equal allocations; A3 (T3) meets elsewhere.
    void buildDisjoint()
    {
        FixtureBuilder fx(*d);
        fx.calendar(1, 2, 4).resources('T', {"T1", "T2", "T3"});
        fx.event("A1", {"T1"}, 1).allocate("A1", 1, 1, 1).place("A1", 1, 1, 2, 2);
        fx.event("A2", {"T2"}, 1).allocate("A2", 1, 1, 1).place("A2", 1, 1, 2, 2);
        fx.event("A3", {"T3"}, 1).allocate("A3", 1, 1, 1).place("A3", 1, 2, 1, 1);
        fx.finish();
    }

    std::unique_ptr<ScheduleData> d;
    FixtureBuilder f;
    ScriptedDialogs ui;
    Prompter p;
};

// Each case scripts the dialogs up to the point where it cancels or declines. After the first
// question, every path ends with the "None of the 3 events" summary, which must be acknowledged
// before the command returns.
TEST_F(EventCombineTest, EveryQuestionCancelledChangesNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(ScriptedDialogs &)> script;
    };
    const std::vector<Case> cases = {
        {"first question", [](ScriptedDialogs &s) { s.expect("searches for pairs").cancel(); }},
        {"pair question",
         [](ScriptedDialogs &s) {
             // Answering No here offers pairs whose names differ; with Yes, no pair in this
             // fixture qualifies (see IdenticalNamesRequiredFindsNoPair).
             s.expect("searches for pairs").answer(Answer::No);
             s.expect("have identical lists").cancel();
             s.expect("None of the 3 events").answer(Answer::Ok);
         }},
        {"pair declined",
         [](ScriptedDialogs &s) {
             s.expect("searches for pairs").answer(Answer::No);
             s.expect("have identical lists").answer(Answer::No);
             s.expect("None of the 3 events").answer(Answer::Ok);
         }},
        {"code box",
         [](ScriptedDialogs &s) {
             s.expect("searches for pairs").answer(Answer::No);
             s.expect("have identical lists").answer(Answer::Yes);
             s.expect("Enter code:").cancel();
             s.expect("None of the 3 events").answer(Answer::Ok);
         }},
        {"name box",
         [](ScriptedDialogs &s) {
             s.expect("searches for pairs").answer(Answer::No);
             s.expect("have identical lists").answer(Answer::Yes);
             s.expect("Enter code:").type("E1");
             s.expect("Enter name:").cancel();
             s.expect("None of the 3 events").answer(Answer::Ok);
         }},
        {"blank code refused, then cancelled",
         [](ScriptedDialogs &s) {
             s.expect("searches for pairs").answer(Answer::No);
             s.expect("have identical lists").answer(Answer::Yes);
             s.expect("Enter code:").type("  ");
             // A code of blanks is refused. Answering No to the request for another key abandons
             // the pair instead of asking again.
             s.expect("please select another key").answer(Answer::No);
             s.expect("None of the 3 events").answer(Answer::Ok);
         }},
        {"code of a third event refused",
         [](ScriptedDialogs &s) {
             s.expect("searches for pairs").answer(Answer::No);
             s.expect("have identical lists").answer(Answer::Yes);
             // E3 belongs to an event outside the pair, so its code is refused in the same way as
             // a blank one.
             s.expect("Enter code:").type("E3");
             s.expect("please select another key").answer(Answer::No);
             s.expect("None of the 3 events").answer(Answer::Ok);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a newly built data set and compares text dumps, so changes made by
        // an earlier case cannot leak into the next one.
        d = makeScheduleData();
        buildIdentical();
        const std::string before = dumpScheduleData(*d);
        ScriptedDialogs s;
        c.script(s);
        Prompter sp(s);
        EXPECT_FALSE(combineIdenticalEvents(*d, sp));
        // finished() holds only when every scripted dialog was shown in order and consumed;
        // problems() explains any mismatch.
        EXPECT_TRUE(s.finished()) << s.problems();
        EXPECT_EQ(dumpScheduleData(*d), before);
        EXPECT_FALSE(d->modified);
    }
}

TEST_F(EventCombineTest, IdenticalEventsBecomeOneHoldingBothSchedules)
{
    // Named after the event that goes: the kept event takes its code, keeps its own memo, and
    // the code exists once.
    buildIdentical();
    ui.expect("1 out of 3 events").answer(Answer::No);
    ui.expect("have identical lists").answer(Answer::Yes);
    // The code typed is E2, which belongs to the event that goes; the kept event takes it, so E1
    // disappears below.
    ui.expect("Enter code:").type("E2");
    ui.expect("Enter name:").type("Both");
    ui.expect("2 events of the original 3 events combined, 2 events left").answer(Answer::Ok);
    ASSERT_TRUE(combineIdenticalEvents(*d, p));
    EXPECT_TRUE(ui.finished()) << ui.problems();

    EXPECT_EQ(findCode(*d, "E1"), 0);
    const CodeId e = findCode(*d, "E2");
    ASSERT_NE(e, 0);
    // Looking up "E2" again from e must return 0, which confirms that only one code with that text
    // exists.
    EXPECT_EQ(findCode(*d, "E2", e), 0) << "one code of that text";
    EXPECT_EQ(d->codes[e].name.view(), "Both");
    EXPECT_EQ(memoText(*d, "E2"), "kept event's memo");
    // Planned periods add up (2 + 3 = 5). Allocations add up to 3: one each in week 1 and one from
    // E2 in week 2. Scheduled periods add up to 2, one placed period from each event.
    EXPECT_EQ(d->codes[e].planned, 5);
    EXPECT_EQ(d->codes[e].allocated, 3);
    EXPECT_EQ(d->codes[e].scheduled, 2);
    WeekAllocation wa;
    loadWeekAllocation(*d, e, wa);
    EXPECT_EQ(wa.allocated[1], 2);
    EXPECT_EQ(wa.allocated[2], 1);
    // The order is T1 then G1, as in E1, the kept event; E2 listed G1 first.
    EXPECT_EQ(collection("E2"), (std::vector<CodeId>{id("T1"), id("G1")}));
}

TEST_F(EventCombineTest, IdenticalNamesRequiredFindsNoPair)
{
    buildIdentical();
    ui.expect("searches for pairs").answer(Answer::Yes);
    ui.expect("None of the 3 events were combined").answer(Answer::Ok);
    EXPECT_FALSE(combineIdenticalEvents(*d, p));
    EXPECT_TRUE(ui.finished()) << ui.problems();

    ScriptedDialogs none;
    Prompter np(none);
    auto empty = makeScheduleData();
    // A data set with a single event has no pair to offer, so the command shows only the "none
    // found" message.
    FixtureBuilder(*empty).calendar(1, 1, 1).resources('T', {"T1"}).event("X", {"T1"}).finish();
    none.expect("No events with identical lists of resources found.").answer(Answer::Ok);
    EXPECT_FALSE(combineIdenticalEvents(*empty, np));
    EXPECT_TRUE(none.finished()) << none.problems();
}

TEST_F(EventCombineTest, DisjointEventsWithOneTimetableBecomeOne)
{
    buildDisjoint();
    // Both expectations match text in the same offer dialog: the numbered pair and the sizes of
    // the two events.
    ui.expect("1. \"A1").expect("(1+1)").answer(Answer::Yes);
    ui.expect("3 events were combined 1 times, resulting in 2 events.").answer(Answer::Ok);
    ASSERT_TRUE(combineDisjointEvents(*d, p, id("A1")));
    EXPECT_TRUE(ui.finished()) << ui.problems();
    EXPECT_EQ(findCode(*d, "A2"), 0);
    const CodeId a = findCode(*d, "A1");
    // The combined event's name joins both names with "+". A1 and A2 met in the same cell, so the
    // combined event holds one scheduled period, and its collection is the union of the two, T1
    // then T2.
    EXPECT_EQ(d->codes[a].name.view(), "A1+A2");
    EXPECT_EQ(collection("A1"), (std::vector<CodeId>{findCode(*d, "T1"), findCode(*d, "T2")}));
    EXPECT_EQ(d->codes[a].scheduled, 1);
}

TEST_F(EventCombineTest, DisjointCancelledOrDeclinedChangesNothing)
{
    // Cancelling and declining the pair are expected to behave the same: a summary that reports
    // zero combinations and an unchanged dump.
    for (const int answer : {Answer::Cancel, Answer::No}) {
        SCOPED_TRACE(answer);
        d = makeScheduleData();
        buildDisjoint();
        const std::string before = dumpScheduleData(*d);
        ScriptedDialogs s;
        s.expect("have disjoint lists").answer(answer);
        s.expect("combined 0 times").answer(Answer::Ok);
        Prompter sp(s);
        EXPECT_FALSE(combineDisjointEvents(*d, sp, id("A2")));
        EXPECT_TRUE(s.finished()) << s.problems();
        EXPECT_EQ(dumpScheduleData(*d), before);
    }
}

TEST_F(EventCombineTest, DisjointPairThatWouldOverfillACollectionIsNotOffered)
{
    // Rooms have no timetable here: the timetabled parts are small, the whole collections
    // together exceed what one collection holds, so the pair is never offered.
    buildDisjoint();
    std::vector<std::string> qs;
    for (int i = 0; i < 240; ++i)
        qs.push_back("R" + std::to_string(i));
    for (const auto &q : qs)
        f.resources('R', {q});
    // Category rules are set so that the rooms carry no timetable; the bit value is taken as
    // given.
    setResourceCategoryRules(*d, static_cast<std::uint8_t>(1u << 3), 0);
    f.finish();
    for (const char *e : {"A1", "A2"}) {
        MemberList m{};
        // The second character of the event code picks the teacher: T1 for A1, T2 for A2.
        m[++m[0]] = findCode(*d, e[1] == '1' ? "T1" : "T2");
        // The loop stops once m[0] reaches 121, which adds 120 rooms. A1 gets R0..R119 and A2 gets
        // R120..R239, so together the two collections would hold 242 distinct members.
        for (int i = e[1] == '1' ? 0 : 120; m[0] < 121; ++i)
            m[++m[0]] = findCode(*d, qs[static_cast<std::size_t>(i)]);
        ASSERT_EQ(setCollection(*d, findCode(*d, e), m), 121);
    }
    const std::string before = dumpScheduleData(*d);
    // Only the summary is expected, so the test fails if the pair question is shown.
    ui.expect("combined 0 times").answer(Answer::Ok);
    EXPECT_FALSE(combineDisjointEvents(*d, p, findCode(*d, "A1")));
    EXPECT_TRUE(ui.finished()) << ui.problems();
    EXPECT_EQ(dumpScheduleData(*d), before);
}

// MA7B (7B ANN R2 MA) and EN8A (8A DEE R3 EN) are held at the same bell with disjoint
// resources; with ANN and DEE absent that Monday, both lessons have an outcome. The event that
// goes takes none of them with it: the combined event holds both lessons, so both stay.
TEST(EventCombineCover, TheOutcomesOfTheRemovedEventGoToTheCombinedOne)
{
    auto d = coverSchool();
    for (const char *who : {"ANN", "DEE"}) {
        Absence a;
        a.code = findCode(*d, who);
        a.date = coverMonday();
        // An absence of ANN and one of DEE on the same Monday give both lessons an affected entry
        // that can receive an outcome.
        ASSERT_TRUE(addAbsence(*d, a));
    }
    for (const AffectedLesson &l : affectedLessons(*d, coverMonday())) {
        if (l.event == findCode(*d, "MA7B")) {
            ASSERT_TRUE(assignCover(*d, l, CoverOutcome::Cancelled));
        } else if (l.event == findCode(*d, "EN8A")) {
            ASSERT_TRUE(assignCover(*d, l, CoverOutcome::Covered, findCode(*d, "CID")));
        }
    }
    ASSERT_EQ(d->cover.assignments.size(), 2U);
    ScriptedDialogs ui;
    Prompter p(ui);
    // The first expect matches the pair question (it names MA7B), and the second matches the
    // summary that follows.
    ui.expect("MA7B").answer(Answer::Yes).expect("combined 1 times").answer(Answer::Ok);
    ASSERT_TRUE(combineDisjointEvents(*d, p, findCode(*d, "MA7B")));
    ASSERT_TRUE(ui.finished()) << ui.problems();

    // The test does not depend on which code survives; it checks whichever event is left.
    const CodeId kept = findCode(*d, "MA7B") != 0 ? findCode(*d, "MA7B") : findCode(*d, "EN8A");
    ASSERT_NE(kept, 0);
    ASSERT_EQ(d->cover.assignments.size(), 2U);
    std::vector<std::string> outcomes;
    for (const AffectedLesson &l : affectedLessons(*d, coverMonday())) {
        if (l.event != kept)
            continue;
        // Every lesson of the kept event must point into cover.assignments; a negative index would
        // mean an outcome was lost.
        ASSERT_GE(l.assignment, 0) << codeText(*d, l.absent);
        const CoverAssignment &c = d->cover.assignments[static_cast<std::size_t>(l.assignment)];
        outcomes.push_back(codeText(*d, l.absent) + " " + std::string(coverOutcomeName(c.outcome)) +
                           (c.by != 0 ? " " + codeText(*d, c.by) : std::string()));
    }
    // Sorting removes any dependence on the order in which affectedLessons lists the lessons.
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ANN cancelled", "DEE covered CID"}));
}

} // namespace
