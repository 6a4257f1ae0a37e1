// The rules of a data set: the check every edit runs, the overrides of single-code rules, the
// edits and the dump.

#include "engine/codetable.h"
#include "engine/dump.h"
#include "engine/rules.h"
#include "support/rulefixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace quivra {
namespace {

// Builds a rule of one kind on the single code named by its text, with the limits a and b narrowed
// to 16 bits. b defaults to -1 when a caller gives only a, and scope and every other field keep
// the Rule defaults.
Rule ruleFor(const ScheduleData &d, RuleKind kind, std::string_view code, int a, int b = -1)
{
    Rule r;
    r.kind = kind;
    r.codes = {findCode(d, code)};
    r.a = static_cast<std::int16_t>(a);
    r.b = static_cast<std::int16_t>(b);
    return r;
}

// Every case must be refused with a message containing its fragment. The dump taken before and
// after must match, so a refused rule changes nothing that the dump shows.
TEST(RuleCheck, RefusesUnsoundRulesWithAClearMessageAndChangesNothing)
{
    auto d = ruleSchool();
    struct Case
    {
        const char *what;
        std::function<Rule(const ScheduleData &)> make;
        const char *message;
    };
    // Each case makes its rule from the data set it is tested on, so code ids come from the same
    // set that addRule checks. Most cases break a single field of an otherwise sound rule.
    const Case cases[] = {
        {"limit above the bells",
         [](const ScheduleData &s) { return ruleFor(s, RuleKind::MaxPerDay, "BRC", 9); },
         "above the 8 bells"},
        {"minimum above the maximum",
         [](const ScheduleData &s) { return ruleFor(s, RuleKind::DaysPerWeek, "BRC", 2, 4); },
         "minimum (4) is above the maximum (2)"},
        {"days above the week",
         [](const ScheduleData &s) { return ruleFor(s, RuleKind::DaysPerWeek, "BRC", 6); },
         "above the 5 days"},
        {"empty set",
         [](const ScheduleData &s) {
             // Starts from a sound single-code rule and then switches to Set scope with an emptied
             // code list, so only the emptiness is wrong.
             Rule r = ruleFor(s, RuleKind::MaxGaps, "7A", 1);
             r.scope = RuleScope::Set;
             r.codes.clear();
             return r;
         },
         "names no code"},
        {"code that does not exist",
         [](const ScheduleData &s) {
             Rule r = ruleFor(s, RuleKind::MaxPerDay, "7A", 3);
             // 200 is an id that no code of this fixture holds, and the message names it as
             // "#200".
             r.codes = {200};
             return r;
         },
         "#200, which does not exist"},
        {"resource rule on an event",
         [](const ScheduleData &s) { return ruleFor(s, RuleKind::MaxPerDay, "EN1", 3); },
         "is not a resource"},
        {"event rule on a resource",
         [](const ScheduleData &s) { return ruleFor(s, RuleKind::Spacing, "BRC", 1); },
         "is not an event"},
        {"soft weight 0",
         [](const ScheduleData &s) {
             Rule r = ruleFor(s, RuleKind::MaxPerDay, "BRC", 3);
             // A weight of 0 falls below the 1..100 range that soft rules must keep.
             r.hard = false;
             r.weight = 0;
             return r;
         },
         "weight of a soft rule is 1..100"},
        {"no allowed slot",
         [](const ScheduleData &s) { return ruleFor(s, RuleKind::Slots, "PE1", -1); },
         "allows no slot"},
        {"relation of one event",
         [](const ScheduleData &s) {
             // A SameDay set holding only EN1, one code where the message asks for two events.
             Rule r = ruleFor(s, RuleKind::SameDay, "EN1", -1);
             r.scope = RuleScope::Set;
             return r;
         },
         "needs two events"},
        {"days apart beyond the week",
         [](const ScheduleData &s) {
             // EN1 and MA1 set 5 days apart, which cannot fit in a 5-day week.
             Rule r = ruleFor(s, RuleKind::DaysApart, "EN1", 5);
             r.codes.push_back(findCode(s, "MA1"));
             r.scope = RuleScope::Set;
             return r;
         },
         "Days 5 apart do not fit the 5 days"},
        {"free bells beyond the day",
         [](const ScheduleData &s) {
             Rule r = ruleFor(s, RuleKind::DaysApart, "EN1", -1);
             r.codes.push_back(findCode(s, "MA1"));
             r.scope = RuleScope::Set;
             // Here a is -1 and b is 7, so the days apart stay unset while the 7 bells between the
             // blocks exceed what the 8-bell day allows.
             r.b = 7;
             return r;
         },
         "A gap of 7 bells between two blocks does not fit the 8 bells"},
        {"days apart of nothing",
         [](const ScheduleData &s) {
             // With a at 0 and b at its default of -1, neither the days apart nor the bells
             // between are set.
             Rule r = ruleFor(s, RuleKind::DaysApart, "EN1", 0);
             r.codes.push_back(findCode(s, "MA1"));
             r.scope = RuleScope::Set;
             return r;
         },
         "sets neither the days apart nor the bells between"},
        {"interval outside the day",
         [](const ScheduleData &s) {
             Rule r = ruleFor(s, RuleKind::IntervalLoad, "ANN", 1);
             // The interval runs from bell 6 to bell 9, past the last of the 8 bells.
             r.fromBell = 6;
             r.toBell = 9;
             return r;
         },
         "no interval of the 8 bells"},
        {"room that is an event",
         [](const ScheduleData &s) {
             Rule r = ruleFor(s, RuleKind::RoomChoice, "EN1", -1);
             // The room list names MA1, which is an event code rather than a room.
             r.rooms = {findCode(s, "MA1")};
             return r;
         },
         "\"MA1\" is not a room"},
        {"weeks backwards",
         [](const ScheduleData &s) {
             Rule r = ruleFor(s, RuleKind::MaxPerDay, "BRC", 3);
             // The first week comes after the last, so no weeks lie in the range.
             r.firstWeek = 2;
             r.lastWeek = 1;
             return r;
         },
         "no range of weeks"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The dump is taken again for each case, so every refusal is compared with the state just
        // before that attempt.
        const std::string before = dumpScheduleData(*d);
        const auto added = addRule(*d, c.make(*d));
        ASSERT_FALSE(added);
        EXPECT_NE(added.error().detail.find(c.message), std::string::npos) << added.error().detail;
        EXPECT_EQ(before, dumpScheduleData(*d));
    }
}

// ruleProblem returns an empty string for an accepted rule; ruleLine prints the rule that failed.
TEST(RuleCheck, AcceptsARuleOfEveryKind)
{
    auto d = ruleSchool();
    for (const Rule &r : everyKindOfRule(*d))
        EXPECT_EQ(ruleProblem(*d, r), "") << ruleLine(*d, r);
}

// BRC has its own limit of 7, which replaces the category limit of 6. ANN has only the category
// limit, and 7A gets no MaxPerDay rule at all.
TEST(EffectiveRules, ASingleCodeRuleOverridesItsCategoryLooseningAsWellAsTightening)
{
    auto d = ruleSchool();
    addEveryKindOfRule(*d);
    // Recomputes effectiveRules on every call, so the check made after a rule is disabled sees the
    // new state.
    const auto limitsOf = [&](std::string_view code) {
        const auto byCode = effectiveRules(*d);
        std::vector<int> limits;
        for (const int i : byCode[findCode(*d, code)]) {
            if (d->rules.list[i].kind == RuleKind::MaxPerDay)
                limits.push_back(d->rules.list[i].a);
        }
        return limits;
    };
    EXPECT_EQ(limitsOf("BRC"), std::vector<int>{7});
    EXPECT_EQ(limitsOf("ANN"), std::vector<int>{6});
    EXPECT_EQ(limitsOf("7A"), std::vector<int>{});

    // A disabled single-code rule overrides nothing.
    for (std::size_t i = 0; i < d->rules.list.size(); ++i) {
        // Finds the single-code limit of 7 on BRC and disables it.
        if (d->rules.list[i].kind == RuleKind::MaxPerDay && d->rules.list[i].a == 7) {
            ASSERT_TRUE(setRuleEnabled(*d, static_cast<int>(i), false));
        }
    }
    // With BRC's own rule disabled, the category limit of 6 applies again.
    EXPECT_EQ(limitsOf("BRC"), std::vector<int>{6});
}

TEST(EffectiveRules, EventsWithAResourceReachEveryEventHoldingIt)
{
    auto d = ruleSchool();
    Rule r = ruleFor(*d, RuleKind::RoomChoice, "ANN", -1);
    r.scope = RuleScope::EventsWith;
    r.rooms = {findCode(*d, "R2")};
    std::vector<std::string> reached;
    for (const CodeId c : codesReached(*d, r))
        reached.push_back(codeText(*d, c));
    // Only EN2 and PE1, in this order, are the codes reached from ANN.
    EXPECT_EQ(reached, (std::vector<std::string>{"EN2", "PE1"}));
}

// addRule and removeRule set the modified flag. A replace with an identical rule and enabling an
// already enabled rule report no change and leave the flag clear.
TEST(RuleEdits, MarkTheDataSetModifiedOnlyWhenTheyChangeIt)
{
    auto d = ruleSchool();
    const Rule r = ruleFor(*d, RuleKind::MaxPerDay, "BRC", 5);
    // value_or(-1) turns a refused add into -1; the first rule is expected to take index 0.
    ASSERT_EQ(addRule(*d, r).value_or(-1), 0);
    EXPECT_TRUE(d->modified);
    // Cleared by hand, so the no-op edits that follow can be seen leaving it false.
    d->modified = false;
    ASSERT_TRUE(replaceRule(*d, 0, r));
    EXPECT_FALSE(d->modified);
    EXPECT_FALSE(setRuleEnabled(*d, 0, true));
    EXPECT_FALSE(d->modified);
    // Index 3 is out of range while the list holds one rule.
    EXPECT_FALSE(replaceRule(*d, 3, r));
    EXPECT_TRUE(removeRule(*d, 0));
    EXPECT_TRUE(d->modified);
    EXPECT_TRUE(d->rules.list.empty());
}

TEST(RuleDump, OnlyADataSetWithRulesHasTheSection)
{
    auto d = ruleSchool();
    EXPECT_EQ(dumpScheduleData(*d).find("[rules]"), std::string::npos);
    addEveryKindOfRule(*d);
    const std::string dump = dumpScheduleData(*d);
    // Both lines are searched as one string, so the category limit of 6 must follow the section
    // header directly and precede BRC's own line.
    EXPECT_NE(dump.find("[rules]\nrule max-per-day hard on category resources:2 a=6\n"
                        "rule max-per-day hard on code BRC a=7\n"),
              std::string::npos)
        << dump;
    // Allowed slots are written per day as day:first-last.
    EXPECT_NE(dump.find("rule slots hard on code PE1 slots=1:2-8,2:2-8,3:2-8,4:2-8,5:2-8\n"),
              std::string::npos);
    EXPECT_NE(dump.find("rule spacing hard on code EN1 a=1 b=1 lengths=1,2 split=2+1\n"),
              std::string::npos);
    EXPECT_NE(dump.find("rule room-choice hard on events-with ANN rooms=R2,R1\n"),
              std::string::npos);
}

} // namespace
} // namespace quivra
