/*
 * Drives the optimisation tools and the optimisation session against small data sets built with
 * FixtureBuilder, with ScriptedTools standing in for the user. Each test prepares allocations and
 * placements, calls a tool or the session, then checks the data set through week allocations,
 * dumps and code flags, and checks the texts the dialogue was shown. ScriptedTools hands out
 * replies strictly in the order the code under test asks, so each script's order must match the
 * tool's sequence of questions. The session tests go further, running the initial solution and the
 * optimiser and reading back the result lines, stop handling and gap graph.
 */
#include "optimise/tools.h"

#include "optimise/optimisationsession.h"

#include "engine/codetable.h"
#include "engine/dump.h"
#include "engine/lectures.h"
#include "engine/rules.h"
#include "engine/scheduling.h"
#include "support/fixture.h"
#include "support/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <variant>

namespace quivra {
namespace {

// Answers from a script, in order; records every text it was shown. An exhausted script
// cancels.
struct ScriptedTools : ToolDialogue
{
    using Reply = std::variant<bool, Answer, int, std::vector<CodeId>>;
    // One entry is consumed per question of any kind; a nullopt entry cancels at that point, as
    // does an empty script. A reply of the wrong kind makes std::get throw bad_variant_access,
    // which shows up as a test error.
    std::deque<std::optional<Reply>> script;
    // Every question or title that reached next(), including those answered by cancelling, so
    // tests can index it, as asked[3] does in the exam-mode test.
    std::vector<std::string> asked;
    std::vector<std::string> told;

    // The text is recorded before the script is checked, so an exhausted script still leaves a
    // trace of what was asked.
    std::optional<Reply> next(const std::string &text)
    {
        asked.push_back(text);
        if (script.empty())
            return std::nullopt;
        auto r = script.front();
        script.pop_front();
        return r;
    }
    void inform(const std::string &text) override { told.push_back(text); }
    // A missing or cancelled reply reads as No.
    bool askYesNo(const std::string &q) override
    {
        const auto r = next(q);
        return r && std::get<bool>(*r);
    }
    // A missing reply reads as Cancel, which tools treat as stopping; see the "clear cancelled"
    // case of CopyAcrossWeeks.
    Answer askYesNoCancel(const std::string &q) override
    {
        const auto r = next(q);
        return r ? std::get<Answer>(*r) : Answer::Cancel;
    }
    // The offered and pre-checked lists are stored before the reply is taken, so even a cancelled
    // pick shows what would have been offered.
    std::optional<std::vector<CodeId>> pickEvents(const std::string &title,
                                                  const std::vector<CodeId> &choices,
                                                  const std::vector<CodeId> &checked) override
    {
        offered = choices;
        checkedFirst = checked;
        const auto r = next(title);
        if (!r)
            return std::nullopt;
        return std::get<std::vector<CodeId>>(*r);
    }
    // The chosen event comes from an int reply, converted to CodeId; the shown lines are kept for
    // checks on how candidates are listed.
    std::optional<CodeId> pickEvent(const std::string &title, const std::vector<CodeId> &,
                                    const std::vector<std::string> &shown) override
    {
        lines = shown;
        const auto r = next(title);
        if (!r)
            return std::nullopt;
        return static_cast<CodeId>(std::get<int>(*r));
    }
    // Each week question's preset is recorded whether or not the script answers it, which lets
    // CopyAcrossWeeks check the defaults it offered.
    std::optional<int> pickWeek(const std::string &q, int preset, int, int) override
    {
        presets.push_back(preset);
        const auto r = next(q);
        if (!r)
            return std::nullopt;
        return std::get<int>(*r);
    }
    // The two unnamed arguments are ignored; only the int reply decides the category.
    std::optional<int> pickCategory(const std::string &title, bool, int) override
    {
        const auto r = next(title);
        if (!r)
            return std::nullopt;
        return std::get<int>(*r);
    }

    // Overwritten on every pickEvents call, so these reflect the last pick only.
    std::vector<CodeId> offered;
    std::vector<CodeId> checkedFirst; // what the last pick checked beforehand
    std::vector<std::string> lines;
    std::vector<int> presets;
};

using Answer = ToolDialogue::Answer;

// E1 (G1, T1) and E2 (G2, T2) over three weeks of 5 days x 8 bells.
struct Fixture
{
    // d is declared before f, so it is constructed first; f's initializer dereferences it, and
    // swapping the two members would bind the builder to a null pointer.
    std::unique_ptr<ScheduleData> d = makeScheduleData();
    FixtureBuilder f{*d};
    // Passed to tool calls that need a Progress but whose progress is never checked.
    NullProgress none; // the tools' progress, where nobody watches
    // Each test adds its own allocations and placements on top and must call f.finish() before
    // using the data set.
    Fixture()
    {
        f.calendar(3, 5, 8).resources('G', {"G1", "G2"}).resources('T', {"T1", "T2"});
        f.event("E1", {"G1", "T1"}, 12).event("E2", {"G2", "T2"}, 3);
    }
    CodeId id(const char *code) const { return f.id(code); }
    // The week allocation is reloaded on each call, so it reflects whatever the last tool did; w
    // is the week number as the tests use it, 1 to 3.
    int scheduledIn(const char *code, int w)
    {
        WeekAllocation wa;
        reloadWeekAllocation(*d, id(code), wa);
        return wa.scheduled[w];
    }
    int allocatedIn(const char *code, int w)
    {
        WeekAllocation wa;
        reloadWeekAllocation(*d, id(code), wa);
        return wa.allocated[w];
    }
};

// Case one: E1 gets two periods in week 1 placed on day 1 bells 1-2, and E2 one period in week 2
// placed on day 3 bell 1, so 3 of 3 allocated periods are scheduled, 3 of 12 + 3 = 15 planned are
// allocated, and blocks run 1 to 2 units over weeks 1 and 2.
TEST(Tools, TotalsCaptionsAndRefusals)
{
    {
        SCOPED_TRACE("all scheduled");
        Fixture x;
        x.f.allocate("E1", 1, 1, 2).place("E1", 1, 1, 1, 2);
        x.f.allocate("E2", 2, 2, 1).place("E2", 2, 3, 1, 1);
        x.f.finish();
        // The second argument shows up as the timetable count in the block line: 4 here gives "2
        // week(s) x 4 timetables".
        const ToolTotals t = toolTotals(*x.d, 4);
        // Indices 0 and 1 are the tools that need unscheduled periods; with everything placed both
        // are disabled and their captions say why.
        EXPECT_FALSE(t.enabled[1]);
        EXPECT_FALSE(t.enabled[0]);
        EXPECT_EQ(t.captions[1], "Initial solution (all 3 periods have already been scheduled)");
        EXPECT_EQ(t.captions[0],
                  "Show unscheduled periods (all 3 periods have already been scheduled)");
        // The tools that work on scheduled periods stay enabled.
        EXPECT_TRUE(t.enabled[2] && t.enabled[3] && t.enabled[4]);
        EXPECT_EQ(t.blockLine,
                  " Block length range 1 - 2 time units, 2 week(s) x 4 timetables to optimise");
        EXPECT_EQ(t.scheduledLine, " 3 out of 3 allocated periods are scheduled");
        EXPECT_EQ(t.allocatedLine, " 3 out of 15 planned periods are allocated to weeks");
        EXPECT_TRUE(t.allocatedLineShown);
        // A refusal names the tool and the way out; an empty string, as for RemovePeriods just
        // below, means the tool may run.
        EXPECT_EQ(toolRefusal(*x.d, Tool::InitialSolution),
                  "You cannot run \"Initial solution\" now, because all periods have already been "
                  "scheduled.\nSelect \"Remove periods from timetables\" or go to Timetables view "
                  "to unschedule them.");
        EXPECT_EQ(toolRefusal(*x.d, Tool::RemovePeriods), "");
    }
    {
        // allocate("E1", 1, 2, 2) puts two periods in each of weeks 1 and 2, giving the 4 periods
        // named in the captions.
        SCOPED_TRACE("nothing scheduled");
        Fixture x;
        x.f.allocate("E1", 1, 2, 2);
        x.f.finish();
        const ToolTotals t = toolTotals(*x.d, 0);
        // Indices 2, 3 and 4 need scheduled periods, so with none placed each is disabled with the
        // same reason appended.
        for (int k : {2, 3, 4}) {
            EXPECT_FALSE(t.enabled[static_cast<std::size_t>(k)]);
            EXPECT_TRUE(t.captions[static_cast<std::size_t>(k)].ends_with(
                " (none of the 4 periods have been scheduled yet)"));
        }
        EXPECT_EQ(t.blockLine, " [no periods]");
        EXPECT_EQ(toolRefusal(*x.d, Tool::CopyAcrossWeeks),
                  "You cannot run \"Copy timetables across weeks\" now, because no periods have "
                  "been scheduled.\nSelect \"Initial solution\" or go to Timetables view.");
        EXPECT_EQ(toolRefusal(*x.d, Tool::InitialSolution), "");
    }
    {
        // A single week in use disables copying across weeks (index 2) even though a period is
        // scheduled.
        SCOPED_TRACE("one week in use");
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 5, 8).resources('G', {"G1"}).event("E1", {"G1"}, 2);
        f.allocate("E1", 1, 1, 2).place("E1", 1, 1, 1, 1);
        f.finish();
        const ToolTotals t = toolTotals(*d, 1);
        EXPECT_FALSE(t.enabled[2]);
        EXPECT_EQ(t.captions[2], "Copy timetables across weeks (only one week is in use)");
        EXPECT_FALSE(t.allocatedLineShown);
    }
    {
        // Refusals are checked in two stages: first with no events at all, then with an event that
        // has no periods allocated to weeks.
        SCOPED_TRACE("empty data set");
        auto d = makeScheduleData();
        EXPECT_EQ(toolRefusal(*d, Tool::Optimise),
                  "You cannot run \"Optimise timetables\" now, because there are no valid events "
                  "(go to Events view).");
        FixtureBuilder f(*d);
        f.calendar(1, 5, 8).resources('G', {"G1"}).event("E1", {"G1"}, 2);
        f.finish();
        EXPECT_EQ(toolRefusal(*d, Tool::InitialSolution),
                  "You cannot run \"Initial solution\" now, because there are no periods "
                  "allocated to weeks (go to Weeks view).");
    }
}

// E1 has two unscheduled periods, E2 one scheduled period, and E3 one period placed on day 5 bell
// 8. E2 is named so that it is listed as imitating E3.
TEST(Tools, PickerMarksTheChosenEventsOnly)
{
    Fixture x;
    x.f.event("E3", {"G1"}, 1).allocate("E3", 1, 1, 1).place("E3", 1, 5, 8, 8);
    x.f.allocate("E1", 1, 1, 2).allocate("E2", 1, 1, 1).place("E2", 1, 1, 1, 1);
    x.f.finish();
    x.d->codes[x.id("E2")].name.assign("Copy of (E3)");
    // E3 gets link-mark bits before the pick so the test can see that a confirmed pick clears the
    // marks of events not chosen, checked a few lines down.
    x.d->codes[x.id("E3")].flags |= 2 | 1;

    ScriptedTools ui;
    // The reply selects E2 too, although only E1 is offered; the caption then counts 2 selected.
    ui.script.push_back(ScriptedTools::Reply{std::vector<CodeId>{x.id("E1"), x.id("E2")}});
    PickOutcome p = pickEventsForTool(*x.d, Tool::InitialSolution, ui);
    EXPECT_EQ(ui.asked.back(), "Select events for \"Initial solution\"");
    // For the initial solution the picker offers only events with periods still to place, so E2
    // and E3 are left out.
    EXPECT_EQ(ui.offered, (std::vector<CodeId>{x.id("E1")})); // only events with periods left
    EXPECT_EQ(ui.checkedFirst, ui.offered); // a first pick checks every event offered
    EXPECT_EQ(p.buttonCaption, "Select events (2 selected)");
    EXPECT_EQ(p.imitateCaption, "Imitate 1 events");
    EXPECT_EQ(x.d->codes[x.id("E3")].flags & LinkMarksMask, 0);

    const std::string before = dumpScheduleData(*x.d);
    // The script is now empty, so this pick cancels; the earlier selection count of 2 stands and
    // the dump must not change.
    p = pickEventsForTool(*x.d, Tool::RemovePeriods, ui); // cancelled: marks stay
    EXPECT_TRUE(p.cancelled);
    EXPECT_EQ(p.selected, 2);
    // Removing periods offers the events with scheduled periods, the reverse of the initial
    // solution's list.
    EXPECT_EQ(ui.offered, (std::vector<CodeId>{x.id("E2"), x.id("E3")}));
    EXPECT_TRUE(ui.checkedFirst.empty()); // nothing is checked for removing on a first pick
    EXPECT_EQ(dumpScheduleData(*x.d), before);
    EXPECT_EQ(pickerEvents(*x.d, Tool::CopyAcrossWeeks).size(), 3u);

    // The heading count and the line both come from E2's name, which names E3 as the event it
    // imitates.
    const ImitatedList list = imitatedEvents(*x.d);
    EXPECT_EQ(list.heading, "\nList of events (1) marked to be imitated");
    ASSERT_EQ(list.lines.size(), 1u);
    EXPECT_EQ(list.lines[0], "1: E2:Copy of (E3) (imitates event \"E3\")");
}

// The script answers, in order, the source week, the target week, whether to clear the target
// first (Yes, No or Cancel), and whether to adjust the target's allocation.
TEST(Tools, CopyAcrossWeeks)
{
    // E1 has 4 cells in week 1; week 3 holds 3 of its 4 allocated periods on day 3.
    auto build = [](Fixture &x) {
        // Week 1 holds 4 cells in two lectures (days 1 and 2, bells 1-2); week 3 holds 3 cells on
        // day 3, one fewer than its allocation of 4.
        x.f.allocate("E1", 1, 1, 4).allocate("E1", 3, 3, 4);
        x.f.place("E1", 1, 1, 1, 2).place("E1", 1, 2, 1, 2).place("E1", 3, 3, 1, 3);
        x.f.finish();
        // Link mark 1 is what makes E1 one of the events the copy works on.
        x.d->codes[x.id("E1")].flags |= 1;
    };
    struct Case
    {
        const char *name;
        std::vector<std::optional<ScriptedTools::Reply>> script;
        bool stopped;
        int scheduled3, allocated3;
    };
    using R = ScriptedTools::Reply;
    // Worked numbers for week 3: answering No then Yes keeps the existing 3, adds the 4 copied and
    // raises the allocation to 7; clearing first leaves just the 4 copied; No then No stays within
    // the allocation of 4. Cases that stop leave week 3 at 3 of 4.
    const std::vector<Case> cases = {
        {"same week", {R{2}, R{2}}, true, 3, 4},
        {"source cancelled", {std::nullopt}, true, 3, 4},
        {"target cancelled", {R{1}, std::nullopt}, true, 3, 4},
        {"clear cancelled", {R{1}, R{3}, R{Answer::Cancel}}, true, 3, 4},
        {"within the allocation", {R{1}, R{3}, R{Answer::No}, R{Answer::No}}, false, 4, 4},
        {"allocation adjusted", {R{1}, R{3}, R{Answer::No}, R{Answer::Yes}}, false, 7, 7},
        {"target cleared first", {R{1}, R{3}, R{Answer::Yes}, R{Answer::No}}, false, 4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture x;
        build(x);
        ScriptedTools ui;
        ui.script.assign(c.script.begin(), c.script.end());
        // Every case builds a fresh Fixture, so the cases cannot affect one another.
        const ToolRunResult r = copyAcrossWeeks(*x.d, false, ui, x.none);
        EXPECT_EQ(r.stopped, c.stopped);
        EXPECT_EQ(x.scheduledIn("E1", 3), c.scheduled3);
        EXPECT_EQ(x.allocatedIn("E1", 3), c.allocated3);
        // The source week keeps its 4 cells in every case.
        EXPECT_EQ(x.scheduledIn("E1", 1), 4);
        // A run reports changed events exactly when it was not stopped.
        EXPECT_EQ(r.changed.empty(), c.stopped);
        EXPECT_EQ(x.d->codes[x.id("E1")].flags & LinkMarksMask, 1);
    }
    Fixture x;
    build(x);
    ScriptedTools ui;
    ui.script = {ScriptedTools::Reply{1}, ScriptedTools::Reply{3}, ScriptedTools::Reply{Answer::No},
                 ScriptedTools::Reply{Answer::No}};
    copyAcrossWeeks(*x.d, false, ui, x.none);
    // The source question was offered week 1 by default and the target question week 2.
    EXPECT_EQ(ui.presets, (std::vector<int>{1, 2}));
    // After the copy the data set's optimise range spans weeks 1 to 3.
    EXPECT_EQ(x.d->optimiseRange.startWeek, 1);
    EXPECT_EQ(x.d->optimiseRange.endWeek, 3);
}

// The lecture store is filled so that copying cannot get the entry it needs, and the test checks
// that week 3 keeps its 3 cells even though clearing was answered Yes.
TEST(Tools, CopyAcrossWeeksWithAFullStoreKeepsTheClearedTargetWeek)
{
    Fixture x;
    x.f.resources('R', {"Z"});
    x.f.allocate("E1", 1, 1, 4).allocate("E1", 3, 3, 4);
    x.f.place("E1", 1, 1, 1, 2).place("E1", 1, 2, 1, 2).place("E1", 3, 3, 1, 3);
    x.f.finish();
    x.d->codes[x.id("E1")].flags |= 1;
    // Fill the store: week 1's two lectures copied to week 3 need one entry more than E1 has.
    const SlotCoding &k = x.d->coding;
    // Each filler is a one-cell booking of Z; the modulo terms spread them over weeks 1-3, days
    // 1-5 and bells 1-8, e.g. i = 7 packs week 2, day 3, bell 8.
    for (int i = x.d->lectureCount + 1; i <= MaxLectures; ++i) {
        x.d->lectureWord[i] = x.id("Z") | LectureBookingBit;
        x.d->lectureStart[i] = x.d->lectureEnd[i] = k.pack(1 + i % 3, 1 + i % 5, 1 + i % 8);
        x.d->bookingKind[i] = 1;
    }
    // Setting the count to the maximum is what leaves no free entry.
    x.d->lectureCount = MaxLectures;
    ScriptedTools ui;
    using R = ScriptedTools::Reply;
    ui.script = {R{1}, R{3}, R{Answer::Yes}, R{Answer::No}};
    const ToolRunResult r = copyAcrossWeeks(*x.d, false, ui, x.none);
    // The copy counts one refusal, reports no changed event and leaves both weeks as they were.
    EXPECT_EQ(r.storeRefusals, 1);
    EXPECT_TRUE(r.changed.empty());
    EXPECT_EQ(x.scheduledIn("E1", 3), 3);
    EXPECT_EQ(x.scheduledIn("E1", 1), 4);
}

// E1 has week 1 day 1 bells 3-5, week 1 day 2 bell 1 and week 2 day 1 bells 1-2. The range covers
// week 1 bells 1-4 on every day, so bells 3 and 4 on day 1 and bell 1 on day 2 go: 3 cells.
TEST(Tools, RemovePeriodsInsideTheRangeOnly)
{
    Fixture x;
    x.f.allocate("E1", 1, 2, 4).place("E1", 1, 1, 3, 5).place("E1", 1, 2, 1, 1);
    x.f.place("E1", 2, 1, 1, 2);
    x.f.allocate("E2", 1, 1, 1).place("E2", 1, 1, 1, 1);
    x.f.finish();
    // Only events with link mark 1 are worked on; E2 is left unmarked here.
    x.d->codes[x.id("E1")].flags |= 1;
    TimeRange range;
    range.startWeek = range.endWeek = 1;
    range.startDay = 1;
    range.endDay = 5;
    range.startBell = 1;
    range.endBell = 4;
    ToolRunResult r = removePeriods(*x.d, range, false, x.none);
    EXPECT_EQ(r.changed, std::vector<CodeId>{x.id("E1")});
    EXPECT_EQ(r.cells, 3);
    EXPECT_EQ(x.scheduledIn("E1", 1), 1); // bell 5 stays
    EXPECT_EQ(x.scheduledIn("E1", 2), 2); // week 2 stays
    // Removing cells leaves the week's allocation of 4 as it was.
    EXPECT_EQ(x.allocatedIn("E1", 1), 4);
    EXPECT_EQ(x.scheduledIn("E2", 1), 1); // not marked

    // Nothing left in the range: the run changes nothing and says so.
    r = removePeriods(*x.d, range, false, x.none);
    EXPECT_TRUE(r.changed.empty());
    EXPECT_EQ(resultLines(*x.d, r.changed, r.storeRefusals),
              std::vector<std::string>{"Selected operation did not change any events or "
                                       "resources. Click Close to exit this view."});

    // A locked event is passed over unless locked events are included.
    x.d->codes[x.id("E2")].flags |= 1 | LockedBit;
    // Widening to bell 8 puts E1's remaining bell 5 in range; without the locked option E1 loses
    // it, while the marked but locked E2 keeps its cell.
    range.endBell = 8;
    r = removePeriods(*x.d, range, false, x.none);
    EXPECT_EQ(r.changed, std::vector<CodeId>{x.id("E1")});
    EXPECT_EQ(x.scheduledIn("E2", 1), 1);
    // With locked events included, E2's cell goes; E1 has nothing left in range and is not
    // reported.
    r = removePeriods(*x.d, range, true, x.none);
    EXPECT_EQ(r.changed, std::vector<CodeId>{x.id("E2")});
    // Result lines number each changed event and show it as code:name.
    EXPECT_EQ(resultLines(*x.d, r.changed, 0), std::vector<std::string>{"1: E2:Name of E2"});
}

// E1 holds day 1 bells 1-3 as one lecture; removing bell 2 would leave bells 1 and 3 as two
// lectures, needing a store entry that the filled store cannot give.
TEST(Tools, RemoveWithAFullStoreKeepsTheEventAndSaysSo)
{
    Fixture x;
    x.f.resources('R', {"Z"});
    x.f.allocate("E1", 1, 1, 4).place("E1", 1, 1, 1, 3);
    x.f.finish();
    x.d->codes[x.id("E1")].flags |= 1;
    // Fill the store: removing the middle bell splits E1's lecture in two, which needs one more.
    const SlotCoding &k = x.d->coding;
    for (int i = x.d->lectureCount + 1; i <= MaxLectures; ++i) {
        x.d->lectureWord[i] = x.id("Z") | LectureBookingBit;
        x.d->lectureStart[i] = x.d->lectureEnd[i] = k.pack(1 + i % 3, 1 + i % 5, 1 + i % 8);
        x.d->bookingKind[i] = 1;
    }
    x.d->lectureCount = MaxLectures;
    TimeRange range;
    range.startWeek = range.endWeek = 1;
    range.startDay = range.endDay = 1;
    range.startBell = range.endBell = 2;
    // The range is the single cell week 1, day 1, bell 2.
    const ToolRunResult r = removePeriods(*x.d, range, false, x.none);
    EXPECT_EQ(r.storeRefusals, 1);
    EXPECT_TRUE(r.changed.empty());
    EXPECT_EQ(x.scheduledIn("E1", 1), 3);
    // lines[1] carries the store note; the count in it is the storeRefusals passed in.
    const auto lines = resultLines(*x.d, r.changed, r.storeRefusals);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "1 event(s) could not be stored (the lecture store is full) and kept their "
                        "timetables.");
}

// E1 has 1 of 3 allocated periods placed, so 2 are unscheduled; E2 has its one period placed and
// does not appear. The outline lists only codes with unscheduled periods (E1 and its resources G1
// and T1), under their categories, with scheduled/allocated counts.
TEST(Tools, UnscheduledOutline)
{
    Fixture x;
    x.f.allocate("E1", 1, 1, 3).place("E1", 1, 1, 1, 1);
    x.f.allocate("E2", 1, 1, 1).place("E2", 1, 2, 1, 1);
    x.f.finish();
    const UnscheduledOutline o = unscheduledOutline(*x.d);
    EXPECT_EQ(o.title, "\n\nAll resources and events = 4 + 2\n(only codes of 2 unscheduled "
                       "periods shown)");
    EXPECT_EQ(o.lines, (std::vector<std::string>{
                           "RESOURCES = 4",
                           " Groups (2)",
                           "  G1:Name of G1 (1/3)",
                           " Teachers (2)",
                           "  T1:Name of T1 (1/3)",
                           "EVENTS = 2",
                           " Basic (2)",
                           "  E1:Name of E1 (1/3)",
                       }));
}

// The script answers, in order: turn exam mode on, the exams category (2), the students category
// (1), the confirmation, then whether two days apply. asked[3] is therefore the confirmation
// question.
TEST(Tools, ExamModeSwitchAndImitationChoice)
{
    Fixture x;
    x.f.allocate("E1", 1, 1, 1).place("E1", 1, 1, 1, 1).allocate("E2", 1, 1, 1);
    x.f.finish();
    using R = ScriptedTools::Reply;
    struct Case
    {
        const char *name;
        std::vector<std::optional<R>> script;
        bool on, twoDays;
    };
    const std::vector<Case> cases = {
        {"declined", {R{false}}, false, false},
        {"category cancelled", {R{true}, std::nullopt}, false, false},
        {"not confirmed", {R{true}, R{2}, R{1}, R{false}}, false, false},
        {"one day", {R{true}, R{2}, R{1}, R{true}, R{false}}, true, false},
        {"two days", {R{true}, R{2}, R{1}, R{true}, R{true}}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExamMode exam;
        ScriptedTools ui;
        ui.script.assign(c.script.begin(), c.script.end());
        // A fresh ExamMode reads 6 as its category and keeps it whenever the switch is declined,
        // cancelled or not confirmed.
        EXPECT_EQ(toggleExamMode(*x.d, exam, ui), c.on);
        EXPECT_EQ(exam.on, c.on);
        EXPECT_EQ(exam.twoDays, c.twoDays);
        EXPECT_EQ(exam.eventCategory, c.on ? 2 : 6);
        if (c.on) {
            EXPECT_EQ(ui.asked[3], "Do you want to use \"Middle\" as Exams category and "
                                   "\"Groups\" as Students category?");
            const ExamModeLabels l = examModeLabels(*x.d, exam);
            EXPECT_EQ(l.hint, "Exam scheduling is turned on for \"Middle\" and \"Groups\".");
            EXPECT_EQ(l.restriction, c.twoDays ? "Scheduling restriction: 2 days"
                                               : "Scheduling restriction: 1 day");
            // Toggling again on a mode that is on turns it off and reports that through inform.
            EXPECT_FALSE(toggleExamMode(*x.d, exam, ui)); // the second press turns it off
            EXPECT_EQ(ui.told.back(), "Exam scheduling is turned off.");
            EXPECT_EQ(examModeLabels(*x.d, exam).restriction, "(Exam scheduling is turned off)");
        }
    }

    ScriptedTools ui;
    // Three picks follow: E1, which has a scheduled period, is accepted; E2, with none, is refused
    // with a message and gives 0; the nullopt cancels and also gives 0.
    ui.script = {R{int(x.id("E1"))}, R{int(x.id("E2"))}, std::nullopt};
    EXPECT_EQ(chooseImitationTarget(*x.d, ui), x.id("E1"));
    // Only E1 is listed, with its scheduled hours.
    EXPECT_EQ(ui.lines, std::vector<std::string>{"1: E1:Name of E1 (1 h scheduled)"});
    EXPECT_EQ(chooseImitationTarget(*x.d, ui), 0);
    EXPECT_EQ(ui.told.back(), "This event cannot be selected - no periods have been scheduled.");
    EXPECT_EQ(chooseImitationTarget(*x.d, ui), 0);
}

// The initial solution's option "Complete the timetables" (on unless switched off): E3 needs T1
// and G1, G1 is booked on day 2 and E1 holds T1 on day 1, so only moving E1 places E3. E1 was
// placed before the run, so it moves only with "Move periods placed before the run"; without,
// the completion names what blocks E3.
TEST(OptimisationSessionRun, TheInitialSolutionCompletesWhatItLeaves)
{
    // Three cases, because completion needs both options: complete on with movePlaced on places
    // E3, complete on without it reports the blocking codes, and complete off leaves E3 unplaced
    // silently.
    struct Case
    {
        bool complete;
        bool movePlaced;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << c.complete << c.movePlaced);
        const bool complete = c.complete && c.movePlaced;
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        // One week of 2 days with 1 bell each gives just two cells. E1 (T1) sits on day 1 and G1
        // is booked on day 2, so E3 (T1, G1) fits only if E1 moves to day 2.
        f.calendar(1, 2, 1).resources('G', {"G1"}).resources('T', {"T1"});
        f.event("E1", {"T1"}, 1).allocate("E1", 1, 1, 1).place("E1", 1, 1, 1, 1);
        f.event("E3", {"T1", "G1"}, 1).allocate("E3", 1, 1, 1).book("G1", 1, 2, 1, 1);
        f.finish();
        OptimisationSessionSettings settings;
        settings.initial = defaultInitialSettings(*d);
        if (!c.complete)
            settings.complete = false;
        settings.movePlaced = c.movePlaced;
        ScriptedTools ui;
        OptimisationSession dialog(*d, settings, ui);
        // The reply is consumed by the event picker that chooseTool opens; only E3 is chosen.
        ui.script.push_back(ScriptedTools::Reply{std::vector<CodeId>{f.id("E3")}});
        ASSERT_TRUE(dialog.chooseTool(Tool::InitialSolution));
        const SessionRun run = dialog.start();
        EXPECT_EQ(d->codes[f.id("E3")].scheduled, complete ? 1 : 0);
        EXPECT_EQ(run.completion.placed, complete ? 1 : 0);
        // Whether or not E3 is placed, the run leaves no conflicts in week 1.
        EXPECT_EQ(conflictsInWeeks(*d, 1, 1), 0);
        if (complete) {
            EXPECT_EQ(run.lines.back(), "Completion: 1 periods placed, 1 events moved.");
        } else if (c.complete) {
            EXPECT_EQ(run.lines.back(), "E3 (week 1): 1 periods, blocked by T1 (placed before the "
                                        "run), G1 (booked)");
            // Without permission to move earlier placements, E1 stays where it was.
            EXPECT_EQ(d->codes[f.id("E1")].scheduled, 1);
        }
        // E3 keeps link mark 1 as a chosen event in every case.
        EXPECT_EQ(d->codes[f.id("E3")].flags & LinkMarksMask, 1);
    }
}

// E1 has 3 periods and E2 2 periods in week 1, none placed, so only the initial solution may run.
TEST(OptimisationSessionRun, ToolChoiceLimitsAndTheInitialSolutionRun)
{
    Fixture x;
    x.f.allocate("E1", 1, 1, 3).allocate("E2", 1, 1, 2);
    x.f.finish();
    OptimisationSessionSettings settings;
    settings.initial = defaultInitialSettings(*x.d);
    ScriptedTools ui;
    OptimisationSession dialog(*x.d, settings, ui);
    EXPECT_EQ(dialog.startButton(), "Start!");
    EXPECT_TRUE(dialog.start().refused); // no tool chosen yet

    // Tool 3 is refused while nothing is scheduled; the dialog stays without a tool.
    EXPECT_FALSE(dialog.chooseTool(Tool::RemovePeriods));
    EXPECT_EQ(ui.told.back(), toolRefusal(*x.d, Tool::RemovePeriods));
    EXPECT_EQ(dialog.tool(), Tool::None);

    // This reply answers the event picker opened by choosing the initial solution; only E1 is
    // chosen.
    ui.script.push_back(ScriptedTools::Reply{std::vector<CodeId>{x.id("E1")}});
    ASSERT_TRUE(dialog.chooseTool(Tool::InitialSolution));
    EXPECT_EQ(dialog.caption(), "Initial solution");
    EXPECT_EQ(dialog.startButton(), "Start");
    EXPECT_EQ(dialog.helpContext(), 2310);
    EXPECT_TRUE(dialog.startAllowed());

    // settings is held by the session, so changing it here changes what validateLimits checks;
    // E1's blocks are at most 3 long.
    settings.initial.minSeq = 4; // beyond the longest block
    EXPECT_FALSE(dialog.validateLimits());
    EXPECT_EQ(dialog.limitsLabel(), "Please check the time and block length limits!");
    EXPECT_TRUE(dialog.start().refused);
    EXPECT_EQ(x.d->codes[x.id("E1")].scheduled, 0);
    settings.initial.minSeq = 1;
    settings.initial.maxRepeats = 9;
    // Validation also clamps out-of-range values: maxRepeats 9 comes back as 5.
    EXPECT_TRUE(dialog.validateLimits());
    EXPECT_EQ(settings.initial.maxRepeats, 5);
    EXPECT_EQ(x.d->optimiseRange.a, 3);

    const SessionRun run = dialog.start();
    EXPECT_FALSE(run.refused);
    EXPECT_EQ(run.lines, std::vector<std::string>{"1: E1:Name of E1"});
    EXPECT_EQ(dialog.progressLine(), " E2"); // the last event visited
    // All 3 of E1's periods are placed; E2, though visited, was not chosen and stays at 0.
    EXPECT_EQ(x.d->codes[x.id("E1")].scheduled, 3);
    EXPECT_EQ(x.d->codes[x.id("E2")].scheduled, 0); // not chosen
    EXPECT_EQ(x.d->codes[x.id("E1")].flags & LinkMarksMask, 1);
    // The block line counts the timetables a week matrix holds: one per timetabled resource.
    const std::string timetables =
        " x " + std::to_string(x.d->counters.timetabledResources) + " timetables to optimise";
    EXPECT_GT(x.d->counters.timetabledResources, 0);
    EXPECT_TRUE(dialog.totals().blockLine.ends_with(timetables)) << dialog.totals().blockLine;

    // Closing the selections resets blockSlotsNum and switches the help context; the unscheduled
    // view then lists E2 with 0 of 2 placed.
    dialog.closeSelections();
    EXPECT_EQ(settings.initial.blockSlotsNum, 0);
    EXPECT_EQ(dialog.showUnscheduled().lines.back(), "  E2:Name of E2 (0/2)");
    EXPECT_EQ(dialog.helpContext(), 2350);
}

// Presses the session's Stop once `after` events have been visited.
class PressStop final : public Progress
{
public:
    // Holds a reference to the session, which must outlive this object.
    PressStop(OptimisationSession &dialog, int after) : m_dialog(dialog), m_after(after) {}

protected:
    // Stop is pressed on the first step past m_after; with after = 1 the second event's step stops
    // the run, so only the first event is changed.
    void onStep(int position) override
    {
        if (position > m_after)
            m_dialog.stop();
    }

private:
    OptimisationSession &m_dialog;
    int m_after;
};

TEST(OptimisationSessionRun, StopEndsTheRunAndKeepsWhatWasDone)
{
    Fixture x;
    x.f.allocate("E1", 1, 1, 2).allocate("E2", 1, 1, 2);
    x.f.finish();
    OptimisationSessionSettings settings;
    settings.initial = defaultInitialSettings(*x.d);
    ScriptedTools ui;
    ui.script.push_back(ScriptedTools::Reply{std::vector<CodeId>{x.id("E1"), x.id("E2")}});
    OptimisationSession dialog(*x.d, settings, ui);
    ASSERT_TRUE(dialog.chooseTool(Tool::InitialSolution));
    PressStop stop(dialog, 1);
    // Passing PressStop as the run's Progress is how onStep reaches the session mid-run.
    const SessionRun run = dialog.start(stop);
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.changed, std::vector<CodeId>{x.id("E1")});
    // After a stopped run the session is no longer running.
    EXPECT_FALSE(dialog.running());

    // A new start clears the stop; the optimiser with nothing chosen changes nothing.
    ui.script.push_back(ScriptedTools::Reply{std::vector<CodeId>{}});
    ASSERT_TRUE(dialog.chooseTool(Tool::Optimise));
    const std::string before = dumpScheduleData(*x.d);
    const SessionRun none = dialog.start();
    EXPECT_EQ(none.lines, resultLines(*x.d, {}, 0));
    EXPECT_EQ(dumpScheduleData(*x.d), before);
}

TEST(OptimisationSessionRun, OptimiserRunFeedsTheGraph)
{
    auto d = makeScheduleData();
    InstitutionPlan plan = smallInstitution(4);
    generateInstitution(*d, plan);
    OptimisationSessionSettings settings;
    settings.initial = defaultInitialSettings(*d);
    settings.optimiser.maxRounds = 3;
    ScriptedTools ui;
    std::vector<CodeId> all;
    // Only events that already have scheduled periods are picked, since the optimiser works on
    // placed timetables.
    for (int i = 1; i <= d->eventList[0]; ++i)
        if (d->codes[d->eventList[i]].scheduled > 0)
            all.push_back(d->eventList[i]);
    ui.script.push_back(ScriptedTools::Reply{all});
    OptimisationSession dialog(*d, settings, ui);
    ASSERT_TRUE(dialog.chooseTool(Tool::Optimise));
    const SessionRun run = dialog.start();
    ASSERT_FALSE(run.refused) << (run.lines.empty() ? "" : run.lines[0]);
    EXPECT_EQ(run.optimised.conflictsAfter, 0);
    // series[0] is the total gaps: its first point is the gaps before the run and its last the
    // gaps after it.
    const auto &total = dialog.graph().series[0];
    ASSERT_GE(total.size(), 2u);
    EXPECT_EQ(total.front(), run.optimised.gapsBefore);
    EXPECT_EQ(total.back(), run.optimised.gapsAfter);
    // A series per weighed category, one point per cycle like the total; the rooms category
    // carries no weight and gets none.
    const GapCategoryWeights weights = optimiserWeights(*d, settings.optimiser);
    int drawn = 0;
    // Categories are indexed 1 to MaxCategories. A category with zero weight gets no series; every
    // weighed one has a point per cycle, matching the total's length, and the same first and last
    // values as the result.
    for (int k = 1; k <= MaxCategories; ++k) {
        SCOPED_TRACE(k);
        const auto i = static_cast<std::size_t>(k);
        const auto &series = dialog.graph().series[i];
        if (weights[i] == 0) {
            EXPECT_TRUE(series.empty());
            continue;
        }
        ASSERT_EQ(series.size(), total.size());
        EXPECT_EQ(series.front(), run.optimised.categoryBefore[i]);
        EXPECT_EQ(series.back(), run.optimised.categoryAfter[i]);
        drawn += series.front() > 0 ? 1 : 0;
    }
    EXPECT_GT(drawn, 0);
    // The rooms category carries no weight, so nothing is drawn for it.
    EXPECT_TRUE(dialog.graph().series[static_cast<std::size_t>(d->roomsCategory)].empty());
    EXPECT_TRUE(dialog.statusLine().starts_with(" Time: ")) << dialog.statusLine();
    EXPECT_TRUE(dialog.changeLine().starts_with(" Now: ")) << dialog.changeLine();
}

// With rules the graph carries the soft cost of every kind that has one beside the gaps, from the
// start to the end kept, and the lines name the costs and the hard rules broken.
TEST(OptimisationSessionRun, TheGraphAndLinesCarryTheRuleCosts)
{
    auto d = makeScheduleData();
    generateInstitution(*d, smallInstitution(4));
    // A soft days-per-week rule of weight 5 on category 2 with a = 1, so the generated timetables
    // start with a positive soft cost of that kind.
    Rule fewDays;
    fewDays.kind = RuleKind::DaysPerWeek;
    fewDays.hard = false;
    fewDays.weight = 5;
    fewDays.scope = RuleScope::Category;
    fewDays.category = 2;
    fewDays.a = 1;
    ASSERT_TRUE(addRule(*d, fewDays));
    OptimisationSessionSettings settings;
    settings.initial = defaultInitialSettings(*d);
    settings.optimiser.maxRounds = 3;
    ScriptedTools ui;
    std::vector<CodeId> all;
    for (int i = 1; i <= d->eventList[0]; ++i)
        if (d->codes[d->eventList[i]].scheduled > 0)
            all.push_back(d->eventList[i]);
    ui.script.push_back(ScriptedTools::Reply{all});
    OptimisationSession dialog(*d, settings, ui);
    ASSERT_TRUE(dialog.chooseTool(Tool::Optimise));
    const SessionRun run = dialog.start();
    ASSERT_FALSE(run.refused);
    const auto k = static_cast<std::size_t>(ruleKindIndex(RuleKind::DaysPerWeek));
    const RuleKindCosts &before = run.optimised.rulesBefore, &after = run.optimised.rulesAfter;
    ASSERT_GT(before.soft[k], 0);
    // The chosen kind is the only one with a soft cost, so it equals the whole soft total.
    EXPECT_EQ(before.total().soft, before.soft[k]);
    const auto &series = dialog.graph().kinds[k];
    ASSERT_GE(series.size(), 2u);
    EXPECT_EQ(series.front(), before.soft[k]);
    EXPECT_EQ(series.back(), after.soft[k]);
    EXPECT_EQ(dialog.graph().series[0].back(), run.optimised.gapsAfter);
    EXPECT_TRUE(dialog.graph().hard.empty());
    // kinds holds a series per rule kind; only the added rule's kind is drawn, and no hard rules
    // are broken, so hard stays empty.
    for (std::size_t other = 0; other < dialog.graph().kinds.size(); ++other)
        EXPECT_EQ(dialog.graph().kinds[other].empty(), other != k) << other;
    // The rules line gives the soft cost after the run, its start value in brackets, the hard
    // count, then the cost per kind by name.
    EXPECT_EQ(dialog.rulesLine(), " Rules: soft " + std::to_string(after.soft[k]) + " (start " +
                                      std::to_string(before.soft[k]) + "), hard 0; days-per-week " +
                                      std::to_string(after.soft[k]));
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(),
                        " Soft rule cost: " + std::to_string(before.soft[k]) + " -> " +
                            std::to_string(after.soft[k]) + ", hard rules broken: 0"),
              run.lines.end());
}

// The run's own stop rules end it with the information box; the owner's Stop ends it quietly.
TEST(OptimisationSessionRun, StopRulesEndWithTheInformationBox)
{
    // Each of the three stop rules is set so it trips quickly: one fruitless cycle, a round limit
    // of 1, or a tiny day limit. Every one must end with exactly one information message beginning
    // with this text.
    const std::string interrupted = "Optimisation was interrupted by Quivra, since no "
                                    "improvements could be made with the selected settings.";
    for (const int rule : {0, 1, 2}) {
        SCOPED_TRACE(rule);
        auto d = makeScheduleData();
        generateInstitution(*d, smallInstitution(3));
        OptimisationSessionSettings settings;
        settings.initial = defaultInitialSettings(*d);
        if (rule == 0)
            settings.optimiser.fruitlessCycles = 1;
        else if (rule == 1)
            settings.optimiser.roundLimit = 1;
        else
            settings.optimiser.dayLimit = 1e-9;
        ScriptedTools ui;
        ui.script.push_back(ScriptedTools::Reply{pickerEvents(*d, Tool::Optimise)});
        OptimisationSession dialog(*d, settings, ui);
        ASSERT_TRUE(dialog.chooseTool(Tool::Optimise));
        const SessionRun run = dialog.start();
        ASSERT_FALSE(run.refused);
        EXPECT_TRUE(run.optimised.interrupted);
        ASSERT_EQ(ui.told.size(), 1u);
        EXPECT_TRUE(ui.told[0].starts_with(interrupted)) << ui.told[0];
    }
    auto d = makeScheduleData();
    generateInstitution(*d, smallInstitution(3));
    OptimisationSessionSettings settings;
    settings.initial = defaultInitialSettings(*d);
    ScriptedTools ui;
    ui.script.push_back(ScriptedTools::Reply{pickerEvents(*d, Tool::Optimise)});
    OptimisationSession dialog(*d, settings, ui);
    ASSERT_TRUE(dialog.chooseTool(Tool::Optimise));
    NullProgress progress;
    // Stopping from the status callback, as an owner's Stop would, ends the run with stopped set
    // and no message.
    EXPECT_TRUE(
        dialog.start(progress, [&dialog](const OptimiseStatus &) { dialog.stop(); }).stopped);
    EXPECT_TRUE(ui.told.empty());
}

// With a time budget the optimiser goes on after its first optimum: the run ends at the budget
// (or with no gap left) without the information box of an interrupted run, never worse than it
// began, and the graph's last points are the best gaps found, in total and per category.
TEST(OptimisationSessionRun, ATimeBudgetKeepsSearchingAndTheGraphShowsTheBest)
{
    auto d = makeScheduleData();
    generateInstitution(*d, mediumInstitution(4));
    OptimisationSessionSettings settings;
    settings.initial = defaultInitialSettings(*d);
    // A one-second budget; the callback records the elapsed seconds at each Cycle point so the
    // test can see the budget was used.
    settings.optimiser.maxSeconds = 1;
    ScriptedTools ui;
    ui.script.push_back(ScriptedTools::Reply{pickerEvents(*d, Tool::Optimise)});
    OptimisationSession dialog(*d, settings, ui);
    ASSERT_TRUE(dialog.chooseTool(Tool::Optimise));
    double lastSeconds = 0;
    NullProgress progress;
    const SessionRun run = dialog.start(progress, [&](const OptimiseStatus &st) {
        if (st.point == OptimiseStatus::Point::Cycle)
            lastSeconds = st.seconds;
    });
    const OptimiseResult &r = run.optimised;
    ASSERT_FALSE(run.refused);
    EXPECT_TRUE(ui.told.empty());
    EXPECT_FALSE(r.interrupted);
    // The run ends by reaching the time limit rather than by the interrupt of the stop rules, so
    // no message is shown.
    EXPECT_EQ(r.end, OptimiseEnd::TimeLimit) << r.message;
    EXPECT_LE(r.gapsAfter, r.gapsBefore);
    EXPECT_EQ(r.conflictsAfter, 0);
    // If gaps remain, the search must have gone on close to the full second; with no gaps left it
    // may end sooner.
    if (r.gapsAfter > 0) {
        EXPECT_GE(lastSeconds, 0.9); // the search used its budget
    }
    const GapGraph &g = dialog.graph();
    ASSERT_GE(g.series[0].size(), 2u);
    EXPECT_EQ(g.series[0].front(), r.gapsBefore);
    EXPECT_EQ(g.series[0].back(), r.gapsAfter);
    // Each drawn category ends on the category gaps of the result kept, matching the total's last
    // point.
    for (int k = 1; k <= MaxCategories; ++k) {
        const auto &series = g.series[static_cast<std::size_t>(k)];
        if (!series.empty()) {
            EXPECT_EQ(series.back(), r.categoryAfter[static_cast<std::size_t>(k)]) << k;
        }
    }
}

TEST(OptimisationSessionRun, GraphKeepsTheFirstCycleWhenFull)
{
    // start() puts the start value 500 first; the adds then append 499, 498 and so on down.
    GapGraph g;
    g.start(0, 500);
    for (int i = 1; i <= GapGraph::MaxPoints + 2; ++i)
        g.add(0, 500 - i);
    const auto &s = g.series[0];
    // The series holds the start plus MaxPoints points, so of the MaxPoints + 2 points added, two
    // are dropped: 498 and 497, the ones right after the first cycle, which stays.
    ASSERT_EQ(s.size(), std::size_t(GapGraph::MaxPoints) + 1);
    EXPECT_EQ(s[0], 500); // the start value
    EXPECT_EQ(s[1], 499); // the first cycle stays
    EXPECT_EQ(s[2], 496); // points 2 and 3 were dropped
    EXPECT_EQ(s.back(), 500 - GapGraph::MaxPoints - 2);
}

} // namespace
} // namespace quivra
