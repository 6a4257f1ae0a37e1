// The Rules window's list and edits: the filters, the edits on the working copy (OK stores it,
// leaving the window without OK stores nothing), and bad input refused with its reason.

#include "commands/tools/rulecommands.h"

#include "commands/codelistrow.h"
#include "engine/codetable.h"
#include "engine/rules.h"
#include "support/fixture.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <string>

using namespace quivra;

namespace {

class RuleCommandsTest : public ::testing::Test
{
protected:
    // Sets up a calendar of 5 days and 6 bells, two groups (7A, 7B) and two teachers (BRC, KLM),
    // with one event for each group and its teacher. The refusal cases below go one step past
    // these limits: a limit of 7 is above the 6 bells, and 6 is above the 5 days.
    RuleCommandsTest() : d(makeScheduleData()), f(*d), p(ui)
    {
        f.calendar(1, 5, 6).resources('G', {"7A", "7B"}).resources('T', {"BRC", "KLM"});
        f.event("EN7A", {"7A", "BRC"});
        f.event("PE7B", {"7B", "KLM"});
        f.finish();
        // Cleared so that each test's check of modified sees only what the editor or apply did,
        // not the setup.
        d->modified = false;
    }

    // Builds a rule on one code, and b defaults to RuleNoLimit. Both limits are narrowed to
    // int16_t, and scope and the other fields keep Rule's defaults, so tests that need another
    // scope set it afterwards.
    Rule onCode(RuleKind kind, const char *code, int a, int b = RuleNoLimit) const
    {
        Rule r;
        r.kind = kind;
        r.codes = {f.id(code)};
        r.a = static_cast<std::int16_t>(a);
        r.b = static_cast<std::int16_t>(b);
        return r;
    }

    std::unique_ptr<ScheduleData> d;
    // f holds a reference to *d, and members are built in declaration order, so d must stay
    // declared above f.
    FixtureBuilder f;
    ScriptedDialogs ui;
    // p is built from ui and needs ui to exist first, so ui must stay declared above p.
    Prompter p;
};

TEST_F(RuleCommandsTest, EditsReachTheDataSetOnlyOnOk)
{
    RulesEditor editor(*d);
    const int most = editor.add(p, onCode(RuleKind::MaxPerDay, "7A", 6));
    ASSERT_EQ(most, 0);
    const int days = editor.add(p, onCode(RuleKind::DaysPerWeek, "BRC", 4));
    ASSERT_EQ(days, 1);
    EXPECT_EQ(editor.line(most), "7A: at most 6 periods a day, hard");
    // add works only on the editor's working copy, so the data set's list stays empty until apply.
    EXPECT_TRUE(d->rules.list.empty()) << "nothing stored before OK";

    // The copy goes in at index 1, right after its original, which pushes the days rule to index
    // 2. That is why setEnabled below uses 2.
    EXPECT_EQ(editor.duplicate(p, most), 1);
    EXPECT_TRUE(editor.edit(p, 1, onCode(RuleKind::MaxPerDay, "7B", 5)));
    // Giving the rule a weight makes it soft: its line ends in "weight 30" instead of "hard".
    EXPECT_TRUE(editor.setWeight(p, 1, 30));
    EXPECT_TRUE(editor.setEnabled(2, false));
    EXPECT_EQ(editor.line(1), "7B: at most 5 periods a day, weight 30");
    // Queues the scripted Yes for the confirmation that remove shows; the question quotes the
    // rule's own line.
    ui.expect("delete the rule \"7A: at most 6").answer(Answer::Yes);
    EXPECT_TRUE(editor.remove(p, 0));

    ASSERT_TRUE(editor.apply(*d, p));
    EXPECT_TRUE(ui.finished()) << ui.problems();
    ASSERT_EQ(d->rules.list.size(), 2U);
    // Comparing the lines checks that the stored rule reads the same as the editor's, so apply
    // stored the edited rule and not the original.
    EXPECT_EQ(ruleLine(*d, d->rules.list[0]), ruleLine(*d, editor.rules()[0]));
    EXPECT_FALSE(d->rules.list[0].hard);
    EXPECT_EQ(d->rules.list[0].weight, 30);
    EXPECT_FALSE(d->rules.list[1].enabled);
    EXPECT_TRUE(d->modified);
}

TEST_F(RuleCommandsTest, LeavingWithoutOkOrDecliningChangesNothing)
{
    ASSERT_TRUE(addRule(*d, onCode(RuleKind::MaxPerDay, "7A", 6)));
    d->modified = false;
    const std::vector<Rule> before = d->rules.list;
    {
        // Built inside a block so the editor is destroyed before the checks below run.
        RulesEditor editor(*d);
        ui.expect("delete the rule").answer(Answer::No);
        EXPECT_FALSE(editor.remove(p, 0));
        EXPECT_EQ(editor.rules(), before);
        // Results are ignored here: these edits exist only to show that destroying the editor
        // drops them.
        editor.setEnabled(0, false);
        editor.add(p, onCode(RuleKind::MaxConsecutive, "BRC", 2));
        // Cancel: the editor goes without apply.
    }
    EXPECT_EQ(d->rules.list, before);
    EXPECT_FALSE(d->modified);

    RulesEditor unchanged(*d);
    EXPECT_TRUE(unchanged.apply(*d, p));
    EXPECT_FALSE(d->modified) << "OK without a change is no change";
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

TEST_F(RuleCommandsTest, BadInputIsNamedAndChangesNothing)
{
    Rule emptySet;
    emptySet.kind = RuleKind::NotOverlapping;
    emptySet.scope = RuleScope::Set;
    // A Slots rule whose a is left at RuleNoLimit; it is refused with a message that mentions a
    // slot.
    Rule noSlot = onCode(RuleKind::Slots, "PE7B", RuleNoLimit);
    struct Case
    {
        const char *what;
        Rule rule;
        const char *message;
    };
    const Case cases[] = {
        {"limit above the bells", onCode(RuleKind::MaxPerDay, "7A", 7), "above the 6 bells"},
        {"limit above the days", onCode(RuleKind::DaysPerWeek, "BRC", 6), "above the 5 days"},
        {"minimum above maximum", onCode(RuleKind::DaysPerWeek, "BRC", 2, 4),
         "The minimum (4) is above the maximum (2)."},
        {"empty set", emptySet, "names no code"},
        {"event rule on a resource", onCode(RuleKind::Spacing, "BRC", 1), "not an event"},
        {"no allowed slot", noSlot, "slot"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RulesEditor editor(*d);
        ASSERT_GE(editor.add(p, onCode(RuleKind::MaxPerDay, "7A", 6)), 0);
        const std::vector<Rule> held = editor.rules();
        // Two expects are queued because add and edit each show the same refusal. add reports it
        // by returning -1, and edit by returning false.
        ui.expect(c.message).answer(Answer::Ok);
        EXPECT_EQ(editor.add(p, c.rule), -1);
        ui.expect(c.message).answer(Answer::Ok);
        EXPECT_FALSE(editor.edit(p, 0, c.rule));
        EXPECT_EQ(editor.rules(), held);
        EXPECT_TRUE(ui.finished()) << ui.problems();
    }

    RulesEditor editor(*d);
    ASSERT_GE(editor.add(p, onCode(RuleKind::MaxPerDay, "7A", 6)), 0);
    // 0 and 101 fall just outside 1..100 and -5 lies further out; each is refused, so the rule
    // stays hard.
    for (const int weight : {0, 101, -5}) {
        ui.expect("1..100, not " + std::to_string(weight)).answer(Answer::Ok);
        EXPECT_FALSE(editor.setWeight(p, 0, weight));
    }
    EXPECT_TRUE(editor.rules()[0].hard);
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

TEST_F(RuleCommandsTest, OkRefusesARuleLeftOnADeletedCode)
{
    RulesEditor editor(*d);
    ASSERT_GE(editor.add(p, onCode(RuleKind::MaxPerDay, "7A", 6)), 0);
    ASSERT_GE(editor.add(p, onCode(RuleKind::MaxPerDay, "KLM", 3)), 0);
    // Deletes KLM from the data directly while the editor still holds a rule on it, so the check
    // has to happen at apply.
    ASSERT_TRUE(deleteCode(*d, f.id("KLM")));
    d->modified = false;
    // The message names the rule by its 1-based place: the KLM rule is at index 1, so it reads
    // "Rule 2".
    ui.expect("Rule 2 (at most 3 periods a day) cannot stand").answer(Answer::Ok);
    EXPECT_FALSE(editor.apply(*d, p));
    EXPECT_TRUE(d->rules.list.empty());
    EXPECT_FALSE(d->modified);
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

TEST_F(RuleCommandsTest, FiltersByKindCodeAndCategory)
{
    // Starts from a one-code rule and then turns it into a Spacing rule on every event that uses
    // BRC, so EN7A is reached only through BRC.
    Rule perEvent = onCode(RuleKind::MaxConsecutive, "EN7A", 2);
    perEvent.scope = RuleScope::EventsWith;
    perEvent.codes = {f.id("BRC")};
    perEvent.kind = RuleKind::Spacing;
    perEvent.a = 1;
    Rule teachers = onCode(RuleKind::MaxGaps, "BRC", 2);
    teachers.scope = RuleScope::Category;
    teachers.codes.clear();
    // The category is read from the data, so it is whichever category holds KLM (Teachers, as the
    // line below shows).
    teachers.category = static_cast<std::uint8_t>(categoryOf(*d, f.id("KLM")));
    RulesEditor editor(*d);
    for (const Rule &r : {onCode(RuleKind::MaxPerDay, "7A", 6),
                          onCode(RuleKind::DaysPerWeek, "BRC", 4), perEvent, teachers})
        ASSERT_GE(editor.add(p, r), 0) << ui.problems();
    EXPECT_EQ(editor.line(3), "every Teachers: at most 2 gaps a day, hard") << "named category";
    const int teacherCategory = teachers.category;
    struct Case
    {
        const char *what;
        RuleFilter filter;
        std::vector<int> shown;
    };
    // The filter fields are kind, code and category, and a zero field leaves that part unfiltered,
    // so {} shows all four rules. Rule 3, the Teachers category rule, shows for KLM, and the
    // category case shows rules 1–3 (BRC's own rule, the rule on events with BRC, and the category
    // rule). The kind and code case keeps only the MaxGaps rule, because rule 1 is on BRC but of
    // another kind.
    const Case cases[] = {
        {"everything", {}, {0, 1, 2, 3}},
        {"kind", {static_cast<int>(RuleKind::DaysPerWeek), 0, 0}, {1}},
        {"code named", {0, f.id("7A"), 0}, {0}},
        {"code named or reached", {0, f.id("KLM"), 0}, {3}},
        {"event reached through a resource", {0, f.id("EN7A"), 0}, {2}},
        {"category", {0, 0, teacherCategory}, {1, 2, 3}},
        {"kind and code", {static_cast<int>(RuleKind::MaxGaps), f.id("BRC"), 0}, {3}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(editor.shown(c.filter), c.shown) << c.what;
}

TEST_F(RuleCommandsTest, TypedCodesAreReadOrNamedWhenUnknown)
{
    struct Case
    {
        const char *typed;
        std::vector<CodeId> codes;
        const char *problem;
    };
    const Case cases[] = {
        {"7A", {f.id("7A")}, ""},
        {" BRC, 7A  BRC", {f.id("BRC"), f.id("7A")}, ""},
        {"", {}, ""},
        {"7A XYZ", {}, "There is no code XYZ."},
    };
    for (const Case &c : cases) {
        // Seeded with text so each case proves that codesFromText overwrites problem, clearing it
        // to "" on success.
        std::string problem = "left over";
        EXPECT_EQ(codesFromText(*d, c.typed, problem), c.codes) << c.typed;
        EXPECT_EQ(problem, c.problem) << c.typed;
    }
    EXPECT_EQ(codesText(*d, {f.id("BRC"), f.id("7A")}), "BRC 7A");
}

TEST_F(RuleCommandsTest, CodesNamedByARuleAreMarkedInTheLists)
{
    Rule pair;
    pair.kind = RuleKind::NotOverlapping;
    pair.scope = RuleScope::Set;
    pair.codes = {f.id("EN7A"), f.id("PE7B")};
    Rule teachers = onCode(RuleKind::MaxGaps, "BRC", 2);
    teachers.scope = RuleScope::Category;
    teachers.codes.clear();
    teachers.category = static_cast<std::uint8_t>(categoryOf(*d, f.id("BRC")));
    for (const Rule &r : {onCode(RuleKind::MaxPerDay, "7A", 6), pair, teachers})
        ASSERT_TRUE(addRule(*d, r)) << ruleLine(*d, r);
    struct Case
    {
        const char *code;
        bool marked;
    };
    // A rule on a whole category marks none of its codes: they carry no rule of their own.
    const Case cases[] = {{"7A", true},   {"7B", false},  {"EN7A", true},
                          {"PE7B", true}, {"BRC", false}, {"KLM", false}};
    for (const Case &c : cases) {
        const std::string cell = codeListCell(*d, f.id(c.code), 1, ListField::Category);
        // A code carries a rule mark when its cell ends in " R". The set rule marks both EN7A and
        // PE7B, while 7B is named by no rule at all.
        EXPECT_EQ(cell.ends_with(" R"), c.marked) << c.code << ": \"" << cell << "\"";
    }
}

} // namespace
