/*
 * Builds the school used to test rules, and the rule sets laid on it. One is a fixed list with one
 * or more rules of every kind, looked up by code name in the school. The other is a seeded
 * generator that draws limits and relations for larger generated institutions. Both adders pass
 * each rule through addRule and then clear the modified flag. The generator draws every value from
 * one linear congruential state, so the same seed on the same institution gives the same rules.
 */
#include "support/rulefixture.h"

#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/rules.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

namespace quivra {

std::unique_ptr<ScheduleData> ruleSchool()
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(2, 5, 8);
    f.resources('G', {"7A", "7B"}).resources('T', {"BRC", "ANN"}).resources('R', {"R1", "R2"});
    f.event("EN1", {"7A", "BRC", "R1"}, 3);
    f.event("EN2", {"7B", "ANN", "R2"}, 2);
    f.event("PE1", {"7A", "ANN"}, 2);
    f.event("MA1", {"7B", "BRC", "R1"}, 2);
    // EN1 is placed as a double on day 1 and a single on day 3 of week 1, so checks have stored
    // cells to read from the start.
    f.allocate("EN1", 1, 2, 3).place("EN1", 1, 1, 1, 2).place("EN1", 1, 3, 3, 3);
    // The name is set through the code id the builder gives R2, so R2 must already be declared.
    setCodeName(*d, f.id("R2"), "Lab #30");
    f.finish();
    return d;
}

std::vector<Rule> everyKindOfRule(const ScheduleData &d)
{
    // Looks codes up in d and gives the same f.id spelling that ruleSchool uses with its builder.
    struct Ids
    {
        const ScheduleData &d;
        std::uint16_t id(std::string_view code) const { return findCode(d, code); }
    } f{d};
    // Builds a rule from a kind, a scope, codes and two limits, narrowed to int16. b defaults to
    // RuleNoLimit.
    const auto rule = [](RuleKind kind, RuleScope scope, std::vector<std::uint16_t> codes, int a,
                         int b = RuleNoLimit) {
        Rule r;
        r.kind = kind;
        r.scope = scope;
        r.codes = std::move(codes);
        r.a = static_cast<std::int16_t>(a);
        r.b = static_cast<std::int16_t>(b);
        return r;
    };
    const auto one = RuleScope::Code;
    const auto set = RuleScope::Set;
    std::vector<Rule> rules;
    // Category-scoped rules carry no codes. Category 2 holds the teachers, so BRC also gets a
    // looser single-code limit of 7 below.
    Rule teachers = rule(RuleKind::MaxPerDay, RuleScope::Category, {}, 6);
    teachers.category = 2;
    rules.push_back(teachers);
    rules.push_back(rule(RuleKind::MaxPerDay, one, {f.id("BRC")}, 7));
    Rule minimum = rule(RuleKind::MinPerDay, one, {f.id("7A")}, 2);
    // With freeDays, a day without periods is exempt, so the minimum of 2 binds only on working
    // days.
    minimum.freeDays = true;
    rules.push_back(minimum);
    // a is the most working days and b the fewest, so BRC works 2 to 4 days a week.
    rules.push_back(rule(RuleKind::DaysPerWeek, one, {f.id("BRC")}, 4, 2));
    // a caps gaps per day and b per week. The rule is not hard, so brokenHardRules skips it, and
    // it carries weight 60.
    Rule gaps = rule(RuleKind::MaxGaps, set, {f.id("7A"), f.id("7B")}, 1, 3);
    gaps.hard = false;
    gaps.weight = 60;
    rules.push_back(gaps);
    Rule row = rule(RuleKind::MaxConsecutive, RuleScope::Category, {}, 4);
    row.category = 1;
    rules.push_back(row);
    rules.push_back(rule(RuleKind::EarlyStart, one, {f.id("7B")}, 0));
    Rule afternoons = rule(RuleKind::IntervalLoad, one, {f.id("ANN")}, 2, 3);
    afternoons.fromBell = 5;
    afternoons.toBell = 8;
    afternoons.firstWeek = 1;
    afternoons.lastWeek = 1;
    rules.push_back(afternoons);
    // Every day allows bells 2 to 8 only, so bell 1 is the one slot PE1 may not use.
    Rule slots = rule(RuleKind::Slots, one, {f.id("PE1")}, RuleNoLimit);
    for (int day = 1; day <= 5; ++day)
        for (int bell = 2; bell <= 8; ++bell)
            slots.setSlot(day, bell, true);
    rules.push_back(slots);
    Rule spacing = rule(RuleKind::Spacing, one, {f.id("EN1")}, 1, 1);
    // With bits 1 and 2 set, EN1's blocks may be one or two bells long. b=1 allows at most one
    // block a day.
    spacing.lengths = 1U << 1 | 1U << 2;
    spacing.split = {2, 1};
    rules.push_back(spacing);
    rules.push_back(rule(RuleKind::SameStart, set, {f.id("EN2"), f.id("PE1")}, RuleNoLimit));
    rules.push_back(rule(RuleKind::SameDay, set, {f.id("EN1"), f.id("MA1")}, RuleNoLimit));
    rules.push_back(rule(RuleKind::NotOverlapping, set, {f.id("EN2"), f.id("PE1")}, RuleNoLimit));
    rules.push_back(rule(RuleKind::Consecutive, set, {f.id("EN1"), f.id("PE1")}, RuleNoLimit));
    rules.push_back(rule(RuleKind::Ordered, set, {f.id("MA1"), f.id("EN2")}, RuleNoLimit));
    rules.push_back(rule(RuleKind::EndsDay, one, {f.id("PE1")}, RuleNoLimit));
    // The EventsWith scope keys on ANN rather than on an event, and the room list gives R2 before
    // R1.
    Rule choice = rule(RuleKind::RoomChoice, RuleScope::EventsWith, {f.id("ANN")}, RuleNoLimit);
    choice.rooms = {f.id("R2"), f.id("R1")};
    rules.push_back(choice);
    Rule home = rule(RuleKind::HomeRoom, one, {f.id("7A")}, RuleNoLimit);
    home.rooms = {f.id("R1")};
    home.hard = false;
    home.weight = 30;
    rules.push_back(home);
    Rule capacity = rule(RuleKind::RoomCapacity, RuleScope::Category, {}, RuleNoLimit);
    rules.push_back(capacity);
    // a=2 keeps the two events at least two days apart. b=1 means that on a shared day, no bell of
    // one may lie within one bell of the other.
    Rule apart = rule(RuleKind::DaysApart, set, {f.id("EN2"), f.id("MA1")}, 2, 1);
    apart.hard = false;
    apart.weight = 40;
    rules.push_back(apart);
    rules.push_back(rule(RuleKind::SameBell, set, {f.id("PE1"), f.id("MA1")}, RuleNoLimit));
    return rules;
}

void addEveryKindOfRule(ScheduleData &d)
{
    for (const Rule &r : everyKindOfRule(d)) {
        // Rules are added one at a time, so a rejection reports its own detail in the test output.
        const auto added = addRule(d, r);
        EXPECT_TRUE(added) << (added ? "" : added.error().detail);
    }
    // Cleared so that tests of the flag start from false after the fixture rules are in.
    d.modified = false;
}

int addGeneratedRules(ScheduleData &d, int count, std::uint32_t seed)
{
    std::uint32_t state = seed;
    // Advances the congruential state and scales its 32 bits into 0..n-1 by taking the high half
    // of state*n. For example, state 0x80000000 with n=6 gives 3. An n of 0 gives 0.
    const auto below = [&state](int n) {
        state = state * 1664525U + 1013904223U;
        return static_cast<int>((std::uint64_t{state} * static_cast<std::uint32_t>(n)) >> 32);
    };
    std::vector<CodeId> resources, events;
    // Code 0 is not scanned. Events go to one pool, and only non-event codes of category at most
    // 2, the groups and teachers, go to the other.
    for (int c = 1; c <= d.codeCount; ++c) {
        if (d.codes[c].isEvent())
            events.push_back(static_cast<CodeId>(c));
        else if (categoryOf(d, static_cast<CodeId>(c)) <= 2)
            resources.push_back(static_cast<CodeId>(c));
    }
    const int days = d.calendarRange.endDay;
    const int bells = d.calendarRange.endBell;
    int added = 0;
    const auto add = [&](Rule r) {
        // below(3) is 0 one time in three, so about two rules in three are hard. Weights fall in
        // 1..100.
        r.hard = below(3) != 0;
        r.weight = static_cast<std::uint8_t>(1 + below(100));
        // Only accepted rules are counted, so the loop keeps drawing until count rules are in.
        if (addRule(d, r))
            ++added;
    };
    // The two category limits come first and count toward count. With 8 bells, each allows 7 a
    // day.
    for (int category = 1; category <= 2; ++category) {
        Rule r;
        r.kind = RuleKind::MaxPerDay;
        r.scope = RuleScope::Category;
        r.category = static_cast<std::uint8_t>(category);
        r.a = static_cast<std::int16_t>(bells - 1);
        add(r);
    }
    // Even turns draw a resource limit and odd turns an event rule. Nothing is drawn when either
    // pool is empty.
    for (int i = 0; added < count && !resources.empty() && !events.empty(); ++i) {
        Rule r;
        if (i % 2 == 0) {
            r.codes = {
                resources[static_cast<std::size_t>(below(static_cast<int>(resources.size())))]};
            switch (below(7)) {
            case 0:
                r.kind = RuleKind::MaxPerDay;
                // a lands in 3..bells, which is 3..8 with 8 bells.
                r.a = static_cast<std::int16_t>(3 + below(bells - 2));
                break;
            case 1:
                r.kind = RuleKind::MinPerDay;
                r.a = static_cast<std::int16_t>(1 + below(3));
                r.freeDays = true;
                break;
            case 2:
                r.kind = RuleKind::DaysPerWeek;
                // a is in 2..days and b in 0..a-1, so the fewest days stays below the most.
                r.a = static_cast<std::int16_t>(2 + below(days - 1));
                r.b = static_cast<std::int16_t>(below(r.a));
                break;
            case 3:
                r.kind = RuleKind::MaxGaps;
                r.a = static_cast<std::int16_t>(below(3));
                r.b = static_cast<std::int16_t>(below(8));
                break;
            case 4:
                r.kind = RuleKind::MaxConsecutive;
                r.a = static_cast<std::int16_t>(2 + below(3));
                break;
            case 5:
                r.kind = RuleKind::EarlyStart;
                r.a = static_cast<std::int16_t>(below(3));
                break;
            default:
                r.kind = RuleKind::IntervalLoad;
                // The interval is the second half of the day. With 8 bells it is bells 5..8, a is
                // in 1..4 and b is in 0..days.
                r.fromBell = static_cast<std::uint8_t>(bells / 2 + 1);
                r.toBell = static_cast<std::uint8_t>(bells);
                r.a = static_cast<std::int16_t>(1 + below(r.toBell - r.fromBell + 1));
                r.b = static_cast<std::int16_t>(below(days + 1));
                break;
            }
        } else {
            const CodeId e =
                events[static_cast<std::size_t>(below(static_cast<int>(events.size())))];
            r.codes = {e};
            switch (below(4)) {
            case 0: {
                r.kind = RuleKind::Slots;
                r.startsOnly = below(2) == 0;
                // One bell is banned on every day. startsOnly, drawn just above, is true half the
                // time.
                const int banned = 1 + below(bells);
                for (int day = 1; day <= days; ++day)
                    for (int bell = 1; bell <= bells; ++bell)
                        r.setSlot(day, bell, bell != banned);
                break;
            }
            case 1:
                r.kind = RuleKind::Spacing;
                r.a = 1;
                r.b = 1;
                r.lengths = 1U << 1 | 1U << 2;
                break;
            default: {
                const CodeId other =
                    events[static_cast<std::size_t>(below(static_cast<int>(events.size())))];
                // A pair of an event with itself adds no rule. i still advances, so the next turn
                // draws a resource limit.
                if (other == e)
                    continue;
                const RuleKind relations[] = {RuleKind::NotOverlapping, RuleKind::SameDay,
                                              RuleKind::Ordered,        RuleKind::SameStart,
                                              RuleKind::DaysApart,      RuleKind::SameBell};
                r.kind = relations[below(6)];
                r.scope = RuleScope::Set;
                r.codes = {e, other};
                if (r.kind == RuleKind::DaysApart) {
                    r.a = static_cast<std::int16_t>(below(3));
                    // a is 0..2. b is 0..2 when a is 0, and -1..2 otherwise.
                    r.b = static_cast<std::int16_t>(r.a == 0 ? below(3) : below(4) - 1);
                }
                break;
            }
            }
        }
        add(r);
    }
    d.modified = false;
    return added;
}

} // namespace quivra
