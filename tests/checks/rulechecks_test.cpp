// The health check's verdicts on the rules: for each kind a small school where it cannot be kept
// (or is broken now), named with its rules, codes and week before any scheduling.

#include "checks/health.h"
#include "checks/rulechecks.h"
#include "engine/codetable.h"
#include "engine/dump.h"
#include "engine/rules.h"
#include "support/fixture.h"
#include "support/rulefixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace quivra {
namespace {

Rule on(const ScheduleData &d, RuleKind kind, std::string_view code, int a = RuleNoLimit,
        int b = RuleNoLimit)
{
    Rule r;
    r.kind = kind;
    r.codes = {findCode(d, code)};
    r.a = static_cast<std::int16_t>(a);
    r.b = static_cast<std::int16_t>(b);
    return r;
}

TEST(RuleVerdicts, EachKindThatCannotBeKeptIsNamedWithItsRulesCodesAndWeek)
{
    // ruleSchool: 2 weeks of 5 days and 8 bells; EN1 (7A BRC R1) 3 a week, placed on Monday
    // bells 1-2 and Wednesday bell 3 of week 1.
    using Kind = RuleVerdict::Kind;
    struct Case
    {
        const char *what;
        std::function<void(ScheduleData &, FixtureBuilder &)> setUp;
        std::function<std::vector<Rule>(const ScheduleData &)> rules;
        Kind kind;
        std::vector<int> named; // rule numbers from 0
        const char *code;
        int week;
        const char *text;
    };
    const auto none = [](ScheduleData &, FixtureBuilder &) {};
    const auto ma1 = [](int periods) {
        return [periods](ScheduleData &, FixtureBuilder &f) { f.allocate("MA1", 1, 2, periods); };
    };
    const Case cases[] = {
        {"most periods a day",
         ma1(4),
         [](auto &d) { return std::vector{on(d, RuleKind::MaxPerDay, "BRC", 1)}; },
         Kind::TooFewSlots,
         {0},
         "BRC",
         2,
         "\"BRC\" has 7 periods to place in week 2, but its bookings and rule 1 (max-per-day) "
         "leave 5."},
        {"fewest above most periods a day",
         none,
         [](auto &d) {
             return std::vector{on(d, RuleKind::MinPerDay, "7A", 3),
                                on(d, RuleKind::MaxPerDay, "7A", 2)};
         },
         Kind::Contradiction,
         {0, 1},
         "7A",
         0,
         "\"7A\": rule 1 (min-per-day) and rule 2 (max-per-day) ask for at least 3 and at most 2 "
         "periods a day."},
        {"most days",
         ma1(6),
         [](auto &d) { return std::vector{on(d, RuleKind::DaysPerWeek, "BRC", 1)}; },
         Kind::TooFewSlots,
         {0},
         "BRC",
         2,
         "leave 8."},
        {"fewest above most days",
         none,
         [](auto &d) {
             return std::vector{on(d, RuleKind::DaysPerWeek, "BRC", 2),
                                on(d, RuleKind::DaysPerWeek, "BRC", RuleNoLimit, 3)};
         },
         Kind::Contradiction,
         {1, 0},
         "BRC",
         0,
         "at least 3 and at most 2 days a week"},
        {"most in a row",
         ma1(18),
         [](auto &d) { return std::vector{on(d, RuleKind::MaxConsecutive, "BRC", 1)}; },
         Kind::TooFewSlots,
         {0},
         "BRC",
         2,
         "\"BRC\" has 21 periods to place in week 2"},
        {"the bell interval",
         none,
         [](auto &d) {
             Rule r = on(d, RuleKind::IntervalLoad, "7A", 1, 2);
             r.fromBell = 1;
             r.toBell = 8;
             return std::vector{r};
         },
         Kind::TooFewSlots,
         {0},
         "7A",
         2,
         "leave 2."},
        {"bookings and the most a day",
         [](ScheduleData &, FixtureBuilder &f) {
             for (int day = 1; day <= 5; ++day)
                 f.book("7A", 2, day, 1, 1, 8);
         },
         [](auto &d) { return std::vector{on(d, RuleKind::MaxPerDay, "7A", 8)}; },
         Kind::TooFewSlots,
         {0},
         "7A",
         2,
         "leave 0."},
        {"allowed slots",
         ma1(0),
         [](auto &d) {
             Rule r = on(d, RuleKind::Slots, "EN1");
             r.setSlot(1, 1, true);
             r.setSlot(2, 1, true);
             return std::vector{r};
         },
         Kind::TooFewSlots,
         {0},
         "EN1",
         2,
         "\"EN1\" has 3 periods to place in week 2, but rule 1 (slots) leaves room for 2."},
        {"spacing",
         none,
         [](auto &d) {
             Rule r = on(d, RuleKind::Spacing, "EN1", 3);
             r.split = {1, 1, 1};
             return std::vector{r};
         },
         Kind::TooFewSlots,
         {0},
         "EN1",
         2,
         "has 3 blocks to place in week 2"},
        {"a split of other periods",
         none,
         [](auto &d) {
             Rule r = on(d, RuleKind::Spacing, "EN1");
             r.split = {2, 2};
             return std::vector{r};
         },
         Kind::Contradiction,
         {0},
         "EN1",
         2,
         "gives it as blocks of 4"},
        {"broken now",
         none,
         [](auto &d) { return std::vector{on(d, RuleKind::MaxConsecutive, "BRC", 1)}; },
         Kind::Broken,
         {0},
         "BRC",
         1,
         "\"BRC\" breaks rule 1 (max-consecutive) in week 1 by 1: at most 1 periods in a row."},
        {"a room outside the choice",
         none,
         [](auto &d) {
             Rule r = on(d, RuleKind::RoomChoice, "EN1");
             r.rooms = {findCode(d, "R2")};
             return std::vector{r};
         },
         Kind::Broken,
         {0},
         "EN1",
         0,
         "breaks rule 1 (room-choice) by 1"},
        {"a calendar shortened under a rule",
         [](ScheduleData &d, FixtureBuilder &) { d.calendarRange.endBell = 6; },
         [](auto &d) { return std::vector{on(d, RuleKind::MaxPerDay, "BRC", 8)}; },
         Kind::Contradiction,
         {0},
         nullptr,
         0,
         "Rule 1 cannot hold: A limit of 8 is above the 6 bells of a day."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = ruleSchool();
        for (const Rule &r : c.rules(*d))
            ASSERT_TRUE(addRule(*d, r)) << ruleLine(*d, r);
        FixtureBuilder f(*d);
        c.setUp(*d, f);
        f.finish();
        const std::string before = dumpScheduleData(*d);
        const std::vector<RuleVerdict> verdicts = ruleVerdicts(*d);
        EXPECT_EQ(dumpScheduleData(*d), before);
        const std::vector<CodeId> codes =
            c.code ? std::vector<CodeId>{findCode(*d, c.code)} : std::vector<CodeId>{};
        const auto found = std::find_if(verdicts.begin(), verdicts.end(), [&](const auto &v) {
            return v.kind == c.kind && v.rules == c.named && v.codes == codes && v.week == c.week;
        });
        ASSERT_NE(found, verdicts.end()) << (verdicts.empty() ? "none" : verdicts[0].text);
        EXPECT_NE(found->text.find(c.text), std::string::npos) << found->text;
    }
}

TEST(RuleVerdicts, OnlyWhatIsBrokenIsReportedOnASchoolOfEveryKind)
{
    auto d = ruleSchool();
    addEveryKindOfRule(*d);
    std::string texts;
    for (const RuleVerdict &v : ruleVerdicts(*d))
        texts += v.text + "\n";
    // Week 1 is finished and 7A has a single period on Wednesday; PE1 holds no room of its
    // choice. Week 2 is not scheduled yet: its fewest days of BRC are not counted as broken, and
    // nothing keeps its periods from fitting.
    EXPECT_EQ(texts, "\"7A\" breaks rule 3 (min-per-day) in week 1 by 1: at least 2 periods on a "
                     "working day, days off allowed.\n\"PE1\" breaks rule 17 (room-choice) by 1: "
                     "one room of the choice.\n");
}

TEST(RuleVerdicts, TheHealthCheckHasARulesStageOnlyWithRules)
{
    auto d = ruleSchool();
    for (const HealthFinding &f : healthFindings(*d))
        EXPECT_NE(f.stage, HealthStage::Rules);
    ASSERT_TRUE(addRule(*d, on(*d, RuleKind::MaxConsecutive, "BRC", 1)));
    const auto found = healthFindings(*d);
    const auto rules = std::find_if(found.begin(), found.end(), [](const HealthFinding &f) {
        return f.stage == HealthStage::Rules;
    });
    ASSERT_NE(rules, found.end());
    EXPECT_EQ(rules->count, 1);
    EXPECT_EQ(rules->verdicts.size(), 1U);
    EXPECT_NE(findingText(*rules).find("\"BRC\" breaks rule 1 (max-consecutive) in week 1"),
              std::string::npos);
}

} // namespace
} // namespace quivra
