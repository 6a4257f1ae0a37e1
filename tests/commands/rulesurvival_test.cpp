// Every operation on codes keeps the rules naming the right codes: renumbering moves them with
// their codes, a rule left without the codes it needs goes with them, combined events keep the
// rules of both, and adding a file brings its rules by code text.

#include "commands/clipboard/pastecommands.h"
#include "commands/codelists/codelistcommands.h"
#include "commands/events/eventsplit.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/dump.h"
#include "engine/rules.h"
#include "files/intake.h"
#include "files/textexchange.h"
#include "support/fixture.h"
#include "support/rulefixture.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace quivra {
namespace {

// The ruleLine text of each rule addEveryKindOfRule gives ruleSchool, in list order. Expectations
// are written as this list with its indices edited or removed.
const std::vector<std::string> Baseline = {
    "max-per-day hard on category resources:2 a=6",
    "max-per-day hard on code BRC a=7",
    "min-per-day hard on code 7A a=2 free-days",
    "days-per-week hard on code BRC a=4 b=2",
    "max-gaps soft 60 on set 7A 7B a=1 b=3",
    "max-consecutive hard on category resources:1 a=4",
    "early-start hard on code 7B a=0",
    "interval-load hard on code ANN weeks=1-1 a=2 b=3 bells=5-8",
    "slots hard on code PE1 slots=1:2-8,2:2-8,3:2-8,4:2-8,5:2-8",
    "spacing hard on code EN1 a=1 b=1 lengths=1,2 split=2+1",
    "same-start hard on set EN2 PE1",
    "same-day hard on set EN1 MA1",
    "not-overlapping hard on set EN2 PE1",
    "consecutive hard on set EN1 PE1",
    "ordered hard on set MA1 EN2",
    "ends-day hard on code PE1",
    "room-choice hard on events-with ANN rooms=R2,R1",
    "home-room soft 30 on code 7A rooms=R1",
    "room-capacity hard on category events:0",
    "days-apart soft 40 on set EN2 MA1 a=2 b=1",
    "same-bell hard on set PE1 MA1",
};

// Renders every rule in list order, so comparing these vectors checks both the text and the order
// of the rules.
std::vector<std::string> linesOf(const ScheduleData &d)
{
    std::vector<std::string> lines;
    for (const Rule &r : d.rules.list)
        lines.push_back(ruleLine(d, r));
    return lines;
}

// Indices are erased from the highest down, so each one still refers to the original position;
// with {2, 11}, 11 goes first. changed runs before without in every expectation, so both use
// Baseline indices.
std::vector<std::string> without(std::vector<std::string> lines, std::vector<int> gone)
{
    std::sort(gone.rbegin(), gone.rend());
    for (const int i : gone)
        lines.erase(lines.begin() + i);
    return lines;
}

// Replaces the lines at the given Baseline positions and keeps the length.
std::vector<std::string> changed(std::vector<std::string> lines,
                                 std::initializer_list<std::pair<int, std::string>> edits)
{
    for (const auto &[i, line] : edits)
        lines[static_cast<std::size_t>(i)] = line;
    return lines;
}

CodeId id(const ScheduleData &d, std::string_view code)
{
    return findCode(d, code);
}

// Each case starts from a fresh school, checks the Baseline, runs one operation, then compares the
// rule lines and requires ruleProblem to find nothing in any rule left.
TEST(RulesThroughCodeOperations, EachRuleStillNamesTheRightCodesOrGoesWithThem)
{
    struct Case
    {
        const char *operation;
        std::function<void(ScheduleData &)> run;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"insert a code at the front",
         [](ScheduleData &d) {
             CodeRecord r;
             r.code.assign("NEW");
             // The new code goes in at position 1 with category 1 in its flags, shifting every
             // later code; rules must still name the same code texts.
             r.flags = static_cast<std::uint16_t>(1U << CategoryShift);
             ASSERT_EQ(insertCode(d, 1, r), 1);
         },
         Baseline},
        {"swap", [](ScheduleData &d) { swapCodes(d, id(d, "7A"), id(d, "MA1")); }, Baseline},
        {"sort resources by code",
         [](ScheduleData &d) { sortCodes(d, SortByCode, CodeKind::Resource, false, true); },
         Baseline},
        {"sort events by code",
         [](ScheduleData &d) { sortCodes(d, SortByCode, CodeKind::Event, false, false); },
         Baseline},
        {"recode BRC", [](ScheduleData &d) { ASSERT_TRUE(renameCode(d, "BRC", "BRX")); },
         changed(Baseline, {{1, "max-per-day hard on code BRX a=7"},
                            {3, "days-per-week hard on code BRX a=4 b=2"}})},
        {"delete a group", [](ScheduleData &d) { ASSERT_TRUE(deleteCode(d, id(d, "7B"))); },
         without(changed(Baseline, {{4, "max-gaps soft 60 on set 7A a=1 b=3"}}), {6})},
        {"delete an event of relations",
         [](ScheduleData &d) { ASSERT_TRUE(deleteCode(d, id(d, "PE1"))); },
         // What starts at one bell with PE1 still starts at one bell without it.
         without(changed(Baseline, {{20, "same-bell hard on set MA1"}}), {8, 10, 12, 13, 15})},
        {"delete a room of a choice",
         [](ScheduleData &d) { ASSERT_TRUE(deleteCode(d, id(d, "R2"))); },
         changed(Baseline, {{16, "room-choice hard on events-with ANN rooms=R1"}})},
        {"delete a home room", [](ScheduleData &d) { ASSERT_TRUE(deleteCode(d, id(d, "R1"))); },
         without(changed(Baseline, {{16, "room-choice hard on events-with ANN rooms=R2"}}), {17})},
        {"delete several",
         [](ScheduleData &d) {
             // Two codes go at once. Rules needing 7A or MA1 alone or as a pair go (2, 11, 14, 17,
             // 19), and the sets at 4 and 20 keep their other member.
             ASSERT_EQ(deleteCodes(d, {id(d, "7A"), id(d, "MA1")}), 2);
         },
         without(changed(Baseline, {{4, "max-gaps soft 60 on set 7B a=1 b=3"},
                                    {20, "same-bell hard on set PE1"}}),
                 {2, 11, 14, 17, 19})},
        {"duplicate a teacher",
         [](ScheduleData &d) {
             // Copying BRC adds a code but neither copies nor changes any rule.
             ScriptedDialogs ui;
             Prompter p(ui);
             ASSERT_NE(copyListCode(d, p, id(d, "BRC")), 0);
         },
         Baseline},
        {"replace a teacher in an event",
         [](ScheduleData &d) {
             // Replacing ANN with BRC in EN2's members leaves every rule as it was, including the
             // events-with ANN room choice.
             ASSERT_TRUE(replaceMember(d, id(d, "EN2"), id(d, "ANN"), id(d, "BRC")));
         },
         Baseline},
        {"split EN1",
         [](ScheduleData &d) {
             ScriptedDialogs ui;
             Prompter p(ui);
             EventSplit split(d, p, id(d, "EN1"));
             // The dialog names the spacing rule, Baseline index 9, as rule 10, so rules are
             // counted from 1 there.
             split.setSlot(0, false);
             // The slot taken away leaves EN1's spacing rule broken: split all the same.
             ui.expect("Splitting \"EN1\" breaks rule 10 (spacing)").answer(Answer::Yes);
             ui.expect("was split from the event").answer(Answer::Ok);
             ASSERT_NE(split.split(), 0);
             EXPECT_TRUE(ui.finished()) << ui.problems();
         },
         Baseline},
        {"paste new resources before 7A",
         [](ScheduleData &d) {
             // N2 must land directly before 7A, moving 7A and every later code along.
             const PasteReport r =
                 applyPaste(d, "N1\tNew one\t2\r\nN2\r\n", {PasteCodes, false, id(d, "7A")});
             ASSERT_EQ(r.added, 2);
             ASSERT_EQ(id(d, "N2") + 1, id(d, "7A"));
         },
         Baseline},
        {"paste new events before EN1",
         [](ScheduleData &d) {
             ASSERT_EQ(applyPaste(d, "E9\r\n", {PasteCodes, true, id(d, "EN1")}).added, 1);
         },
         Baseline},
        {"paste codes to delete",
         [](ScheduleData &d) {
             // Deleting by paste must end like deleteCode on 7B; id 0 shows 7B is no longer found.
             applyPaste(d, "7B\r\n", {PasteDeleteCodes, false, 0});
             ASSERT_EQ(id(d, "7B"), 0);
         },
         without(changed(Baseline, {{4, "max-gaps soft 60 on set 7A a=1 b=3"}}), {6})},
        {"combine PE1 into EN2",
         [](ScheduleData &d) {
             // carryRules moves PE1's rules to EN2 before PE1 is deleted. Rules on PE1 alone now
             // name EN2, and sets take EN2 in PE1's place; same-bell comes out as "EN2 MA1". The
             // same-start and not-overlapping sets (10, 12), which held both codes, go.
             carryRules(d, id(d, "PE1"), id(d, "EN2"));
             ASSERT_TRUE(deleteCode(d, id(d, "PE1")));
         },
         without(
             changed(Baseline, {{8, "slots hard on code EN2 slots=1:2-8,2:2-8,3:2-8,4:2-8,5:2-8"},
                                {13, "consecutive hard on set EN1 EN2"},
                                {15, "ends-day hard on code EN2"},
                                {20, "same-bell hard on set EN2 MA1"}}),
             {10, 12})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        auto d = ruleSchool();
        addEveryKindOfRule(*d);
        ASSERT_EQ(linesOf(*d), Baseline);
        c.run(*d);
        EXPECT_EQ(linesOf(*d), c.expected);
        for (const Rule &r : d->rules.list)
            EXPECT_EQ(ruleProblem(*d, r), "") << ruleLine(*d, r);
    }
}

// The question counts the rules that deletion would remove: five for PE1 (the indices in the
// delete case), home-room for R1, and interval-load and room-choice for ANN. Answering No must
// leave the data byte for byte as it was.
TEST(RulesThroughCodeOperations, DeletingACodeSaysWhichRulesGoWithIt)
{
    struct Case
    {
        const char *code;
        const char *question;
    };
    const Case cases[] = {
        {"PE1", "to remove event \"PE1 Name of PE1\" and the 5 rules stated on it alone "},
        {"R1", "to remove resource \"R1 Name of R1\" and the rule stated on it alone "},
        {"ANN", "to remove resource \"ANN Name of ANN\" and the 2 rules stated on it alone "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        auto d = ruleSchool();
        addEveryKindOfRule(*d);
        ScriptedDialogs ui;
        ui.expect(c.question).answer(Answer::No);
        Prompter p(ui);
        const std::string before = dumpScheduleData(*d);
        EXPECT_FALSE(deleteListCode(*d, p, id(*d, c.code)));
        EXPECT_TRUE(ui.finished()) << ui.problems();
        EXPECT_EQ(dumpScheduleData(*d), before);
    }
}

// The exported file holds the Baseline rules plus a max-consecutive rule on BRC and one on the new
// teacher NEW. Options 1 and 3 bring both extra rules, while 2 and 4 bring only the one on BRC. No
// option repeats a Baseline rule.
TEST(RulesThroughCodeOperations, AddingAFileBringsItsRulesByCodeUnderEveryRule)
{
    // The file: the same school with every rule, one more rule on BRC and a new teacher NEW with
    // a rule of its own.
    auto source = ruleSchool();
    addEveryKindOfRule(*source);
    FixtureBuilder f(*source);
    f.resources('T', {"NEW"});
    f.finish();
    Rule brc;
    brc.kind = RuleKind::MaxConsecutive;
    brc.codes = {id(*source, "BRC")};
    brc.a = 3;
    ASSERT_TRUE(addRule(*source, brc));
    Rule fresh = brc;
    fresh.codes = {id(*source, "NEW")};
    ASSERT_TRUE(addRule(*source, fresh));
    // The file is removed at the end of the test.
    const auto path = std::filesystem::temp_directory_path() / "quivra_rules_add.qvx";
    std::ofstream(path, std::ios::binary) << exportText(*source, ExportOptions{});

    std::vector<std::string> withBrc = Baseline;
    withBrc.push_back("max-consecutive hard on code BRC a=3");
    std::vector<std::string> withBoth = withBrc;
    withBoth.push_back("max-consecutive hard on code NEW a=3");
    struct Case
    {
        int rule;
        std::vector<std::string> expected;
    };
    const Case cases[] = {{1, withBoth}, {2, withBrc}, {3, withBoth}, {4, withBrc}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        auto d = ruleSchool();
        addEveryKindOfRule(*d);
        const auto report = addTextFile(*d, path.string(), c.rule);
        ASSERT_TRUE(report);
        EXPECT_EQ(linesOf(*d), c.expected);
    }
    std::filesystem::remove(path);
}

// With groups (category 1) going with each intake and two start weeks, each intake's copies carry
// their own suffix, ~a or ~b. Rules on a group or an event are repeated for each intake, and rules
// on shared resources such as BRC and ANN appear once.
TEST(RulesThroughCodeOperations, EachIntakeKeepsTheRulesOfItsOwnCodesAndSharesTheOthers)
{
    auto pattern = ruleSchool();
    FixtureBuilder f(*pattern);
    f.calendar(4, 5, 8);
    f.finish();
    addEveryKindOfRule(*pattern);
    IntakePlan plan;
    plan.category = 1; // the groups go with each intake, teachers and rooms are shared
    plan.startWeeks = {1, 3};
    const auto merged = mergeIntakes(*pattern, plan);
    ASSERT_TRUE(merged) << merged.error().detail;
    const std::vector<std::string> lines = linesOf(*merged->merged);
    // Counts exact matches, so duplicated rules would show as a count above 1.
    const auto count = [&](const std::string &line) {
        return std::count(lines.begin(), lines.end(), line);
    };
    EXPECT_EQ(count("min-per-day hard on code 7A~a a=2 free-days"), 1);
    EXPECT_EQ(count("min-per-day hard on code 7A~b a=2 free-days"), 1);
    EXPECT_EQ(count("spacing hard on code EN1~a a=1 b=1 lengths=1,2 split=2+1"), 1);
    EXPECT_EQ(count("spacing hard on code EN1~b a=1 b=1 lengths=1,2 split=2+1"), 1);
    EXPECT_EQ(count("max-gaps soft 60 on set 7A~b 7B~b a=1 b=3"), 1);
    EXPECT_EQ(count("max-per-day hard on code BRC a=7"), 1);
    EXPECT_EQ(count("room-choice hard on events-with ANN rooms=R2,R1"), 1);
    EXPECT_EQ(merged->linesSkipped, 0);
}

} // namespace
} // namespace quivra
