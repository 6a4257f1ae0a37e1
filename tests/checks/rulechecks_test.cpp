// The health check's verdicts on the rules: for each kind a small school where it cannot be kept
// (or is broken now), named with its rules, codes and week before any scheduling.

#include "checks/health.h"
#include "checks/rulechecks.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/dump.h"
#include "engine/rules.h"
#include "support/fixture.h"
#include "support/rulefixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace quivra {
namespace {

// Builds a single-code rule: the one code is found by name, and a and b default to RuleNoLimit and
// are narrowed to int16_t. For example, on(d, MaxPerDay, "BRC", 1) limits a and leaves b open.
Rule on(const ScheduleData &d, RuleKind kind, std::string_view code, int a = RuleNoLimit,
        int b = RuleNoLimit)
{
    Rule r;
    r.kind = kind;
    // codes holds exactly the one looked-up code; any scope is left at Rule's default.
    r.codes = {findCode(d, code)};
    r.a = static_cast<std::int16_t>(a);
    r.b = static_cast<std::int16_t>(b);
    return r;
}

// Builds a Set-scoped rule over several codes, kept in the given order; a and b keep Rule's
// defaults unless the caller sets them, as the days-apart case does.
Rule among(const ScheduleData &d, RuleKind kind, std::initializer_list<std::string_view> codes)
{
    Rule r;
    r.kind = kind;
    r.scope = RuleScope::Set;
    for (const std::string_view code : codes)
        r.codes.push_back(findCode(d, code));
    return r;
}

// The event's periods allowed on days first..last, bells from..to.
Rule slots(const ScheduleData &d, std::string_view event, int first, int last, int from = 1,
           int to = 8)
{
    // Starts from an empty Slots rule and allows every slot in the rectangle of days first..last
    // and bells from..to. For example, slots(d, "EN1", 1, 1) allows Monday bells 1-8, which is 8
    // slots. The default of 8 matches ruleSchool's 8 bells.
    Rule r = on(d, RuleKind::Slots, event);
    for (int day = first; day <= last; ++day)
        for (int bell = from; bell <= to; ++bell)
            r.setSlot(day, bell, true);
    return r;
}

Rule lengths(const ScheduleData &d, std::string_view event, int length)
{
    Rule r = on(d, RuleKind::Spacing, event);
    // Only bit `length` is set. With lengths 3 and 6 the two blocks need 9 bells in a day of 8, so
    // the consecutive case fails. With 3 and 5 they fill exactly 8 and pass.
    r.lengths = 1U << length;
    return r;
}

Rule room(const ScheduleData &d, RuleKind kind, std::string_view code,
          std::initializer_list<std::string_view> rooms)
{
    // The rooms are appended in the given order after the single code. The home-room and
    // room-choice cases read them as the rule's rooms.
    Rule r = on(d, kind, code);
    for (const std::string_view c : rooms)
        r.rooms.push_back(findCode(d, c));
    return r;
}

// Each case builds a fresh ruleSchool, adds its rules, applies its setup, and then expects one
// verdict matching kind, rule numbers, codes and week exactly, with its text containing a
// fragment.
TEST(RuleVerdicts, EachKindThatCannotBeKeptIsNamedWithItsRulesCodesAndWeek)
{
    // ruleSchool: 2 weeks of 5 days and 8 bells; EN1 (7A BRC R1) 3 a week, placed on Monday
    // bells 1-2 and Wednesday bell 3 of week 1.
    using Kind = RuleVerdict::Kind;
    // One school variant that cannot be kept, with the verdict it must produce.
    struct Case
    {
        const char *what;
        std::function<void(ScheduleData &, FixtureBuilder &)> setUp;
        std::function<std::vector<Rule>(const ScheduleData &)> rules;
        Kind kind;
        // Rule numbers count from 0 here, while the texts count from 1: {1, 0} reads as "rule 2
        // ... and rule 1". This order is the verdict's own and need not follow the rule list.
        std::vector<int> named; // rule numbers from 0
        std::vector<std::string> codes;
        // 0 where the verdict names no week, as in each contradiction of day limits and each room
        // or seat case.
        int week;
        const char *text;
    };
    // Setup that changes nothing beyond ruleSchool.
    const auto none = [](ScheduleData &, FixtureBuilder &) {};
    // Allocates MA1 in weeks 1 and 2. The expected texts count it toward BRC on top of EN1's 3:
    // ma1(4) gives 7 against 5 days × 1 under max-per-day 1. ma1(18) gives 21 against at most 4
    // non-adjacent bells a day × 5 = 20.
    const auto ma1 = [](int periods) {
        return [periods](ScheduleData &, FixtureBuilder &f) { f.allocate("MA1", 1, 2, periods); };
    };
    // Every case repeats the school with exactly one way to fail. The second test keeps the same
    // shapes with just enough room.
    const Case cases[] = {
        {"most periods a day",
         ma1(4),
         [](auto &d) { return std::vector{on(d, RuleKind::MaxPerDay, "BRC", 1)}; },
         Kind::TooFewSlots,
         {0},
         {"BRC"},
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
         {"7A"},
         0,
         "\"7A\": rule 1 (min-per-day) and rule 2 (max-per-day) ask for at least 3 and at most 2 "
         "periods a day."},
        {"most days",
         ma1(6),
         [](auto &d) { return std::vector{on(d, RuleKind::DaysPerWeek, "BRC", 1)}; },
         Kind::TooFewSlots,
         {0},
         {"BRC"},
         2,
         "leave 8."},
        {"fewest above most days",
         none,
         [](auto &d) {
             // The first rule limits a to 2 and the second leaves a open and sets b to 3. The
             // expected text reads these as "at most 2" and "at least 3" days, and the verdict
             // names the b rule (1) before the a rule (0).
             return std::vector{on(d, RuleKind::DaysPerWeek, "BRC", 2),
                                on(d, RuleKind::DaysPerWeek, "BRC", RuleNoLimit, 3)};
         },
         Kind::Contradiction,
         {1, 0},
         {"BRC"},
         0,
         "at least 3 and at most 2 days a week"},
        {"most in a row",
         ma1(18),
         [](auto &d) { return std::vector{on(d, RuleKind::MaxConsecutive, "BRC", 1)}; },
         Kind::TooFewSlots,
         {0},
         {"BRC"},
         2,
         "\"BRC\" has 21 periods to place in week 2"},
        {"the bell interval",
         none,
         [](auto &d) {
             // The interval spans the whole day of 8 bells, with a = 1 and b = 2.
             Rule r = on(d, RuleKind::IntervalLoad, "7A", 1, 2);
             r.fromBell = 1;
             r.toBell = 8;
             return std::vector{r};
         },
         Kind::TooFewSlots,
         {0},
         {"7A"},
         2,
         "leave 2."},
        {"bookings and the most a day",
         [](ScheduleData &, FixtureBuilder &f) {
             // Books 7A on each day of week 2. Under max-per-day 8 the expected text reports 0
             // slots left, so these bookings take the whole week.
             for (int day = 1; day <= 5; ++day)
                 f.book("7A", 2, day, 1, 1, 8);
         },
         [](auto &d) { return std::vector{on(d, RuleKind::MaxPerDay, "7A", 8)}; },
         Kind::TooFewSlots,
         {0},
         {"7A"},
         2,
         "leave 0."},
        {"allowed slots",
         ma1(0),
         [](auto &d) {
             // Only Monday bell 1 and Tuesday bell 1 are allowed, which is 2 slots for EN1's 3
             // periods. ma1(0) adds no periods.
             Rule r = on(d, RuleKind::Slots, "EN1");
             r.setSlot(1, 1, true);
             r.setSlot(2, 1, true);
             return std::vector{r};
         },
         Kind::TooFewSlots,
         {0},
         {"EN1"},
         2,
         "\"EN1\" has 3 periods to place in week 2, but rule 1 (slots) leaves room for 2."},
        {"spacing",
         none,
         [](auto &d) {
             // Splits EN1's 3 periods into three blocks of 1, which the verdict counts as 3 blocks
             // to place.
             Rule r = on(d, RuleKind::Spacing, "EN1", 3);
             r.split = {1, 1, 1};
             return std::vector{r};
         },
         Kind::TooFewSlots,
         {0},
         {"EN1"},
         2,
         "has 3 blocks to place in week 2"},
        {"a split of other periods",
         none,
         [](auto &d) {
             // The split totals 2 + 2 = 4 periods while EN1 has 3 a week. This is a contradiction
             // rather than a lack of slots.
             Rule r = on(d, RuleKind::Spacing, "EN1");
             r.split = {2, 2};
             return std::vector{r};
         },
         Kind::Contradiction,
         {0},
         {"EN1"},
         2,
         "gives it as blocks of 4"},
        {"broken now",
         none,
         [](auto &d) { return std::vector{on(d, RuleKind::MaxConsecutive, "BRC", 1)}; },
         Kind::Broken,
         {0},
         {"BRC"},
         1,
         "\"BRC\" breaks rule 1 (max-consecutive) in week 1 by 1: at most 1 periods in a row."},
        {"a room outside the choice",
         none,
         [](auto &d) {
             // EN1 is already placed in R1, so a choice of R2 alone is broken now by 1. The
             // verdict is tied to no week.
             Rule r = on(d, RuleKind::RoomChoice, "EN1");
             r.rooms = {findCode(d, "R2")};
             return std::vector{r};
         },
         Kind::Broken,
         {0},
         {"EN1"},
         0,
         "breaks rule 1 (room-choice) by 1"},
        {"a calendar shortened under a rule",
         [](ScheduleData &d, FixtureBuilder &) { d.calendarRange.endBell = 6; },
         [](auto &d) { return std::vector{on(d, RuleKind::MaxPerDay, "BRC", 8)}; },
         Kind::Contradiction,
         {0},
         {},
         0,
         "Rule 1 cannot hold: A limit of 8 is above the 6 bells of a day."},
        {"same start on other days",
         [](ScheduleData &, FixtureBuilder &f) { f.allocate("EN2", 1, 2, 1); },
         [](auto &d) {
             // EN1 may start only on Monday and EN2 only on Tuesday, so no slot lets both start
             // together. In the passing variant, days 1-2 and 2-3 share Tuesday.
             return std::vector{among(d, RuleKind::SameStart, {"EN1", "EN2"}),
                                slots(d, "EN1", 1, 1), slots(d, "EN2", 2, 2)};
         },
         Kind::Contradiction,
         {0, 1, 2},
         {"EN1", "EN2"},
         2,
         "\"EN1\" and \"EN2\" can never start together in week 2: rule 1 (same-start), rule 2 "
         "(slots) and rule 3 (slots) leave no slot where all of them can start."},
        {"same start of other splits",
         [](ScheduleData &, FixtureBuilder &f) { f.allocate("EN2", 1, 2, 3); },
         [](auto &d) {
             // Two blocks for EN1 against three for EN2. A same start needs equal block counts, so
             // EN2 is given 3 periods to split.
             Rule two = on(d, RuleKind::Spacing, "EN1");
             two.split = {2, 1};
             Rule three = on(d, RuleKind::Spacing, "EN2");
             three.split = {1, 1, 1};
             return std::vector{among(d, RuleKind::SameStart, {"EN1", "EN2"}), two, three};
         },
         Kind::Contradiction,
         {0, 1, 2},
         {"EN1", "EN2"},
         2,
         "leave them different numbers of blocks."},
        {"same day apart",
         [](ScheduleData &, FixtureBuilder &f) { f.allocate("EN2", 1, 2, 1); },
         [](auto &d) {
             // EN1 is held to days 1-2 and EN2 to days 3-5; the sets share no day.
             return std::vector{among(d, RuleKind::SameDay, {"EN1", "EN2"}), slots(d, "EN1", 1, 2),
                                slots(d, "EN2", 3, 5)};
         },
         Kind::Contradiction,
         {0, 1, 2},
         {"EN1", "EN2"},
         2,
         "can never lie on the same days in week 2"},
        {"consecutive blocks too long for a day",
         [](ScheduleData &, FixtureBuilder &f) { f.allocate("EN2", 1, 2, 6); },
         [](auto &d) {
             // A block of 3 followed directly by a block of 6 needs 9 bells, one more than a day
             // holds.
             return std::vector{among(d, RuleKind::Consecutive, {"EN1", "EN2"}),
                                lengths(d, "EN1", 3), lengths(d, "EN2", 6)};
         },
         Kind::Contradiction,
         {0, 1, 2},
         {"EN1", "EN2"},
         2,
         "can never follow each other directly in week 2"},
        {"ordered in a circle",
         [](ScheduleData &, FixtureBuilder &f) {
             // Gives EN2 and MA1 one period each in weeks 1 and 2 so that each member of the cycle
             // has something to place.
             f.allocate("EN2", 1, 2, 1).allocate("MA1", 1, 2, 1);
         },
         [](auto &d) {
             // The three pairs close a loop of EN1, EN2 and MA1. Whichever way "ordered" is read,
             // every event must come after itself.
             return std::vector{among(d, RuleKind::Ordered, {"EN1", "EN2"}),
                                among(d, RuleKind::Ordered, {"MA1", "EN1"}),
                                among(d, RuleKind::Ordered, {"EN2", "MA1"})};
         },
         Kind::Contradiction,
         {0, 1, 2},
         {"EN1", "EN2", "MA1"},
         2,
         "\"EN1\", \"EN2\" and \"MA1\" can never come in order in week 2: rule 1 (ordered), rule "
         "2 (ordered) and rule 3 (ordered) order them in a circle."},
        {"ordered against the slots",
         [](ScheduleData &, FixtureBuilder &f) { f.allocate("EN2", 1, 2, 1); },
         [](auto &d) {
             // EN1 is allowed only on Friday and EN2 only on Monday. The passing variant puts both
             // on Monday with an ordered chain and no loop.
             return std::vector{among(d, RuleKind::Ordered, {"EN1", "EN2"}), slots(d, "EN1", 5, 5),
                                slots(d, "EN2", 1, 1)};
         },
         Kind::Contradiction,
         {0, 1, 2},
         {"EN1", "EN2"},
         2,
         "can never come one before the other in week 2"},
        {"apart in too few slots",
         [](ScheduleData &, FixtureBuilder &f) { f.allocate("EN2", 1, 2, 3); },
         [](auto &d) {
             // Both events are held to Monday bells 1-4, which is 4 slots for 3 + 3 = 6 periods
             // that may not overlap. Bells 1-6 in the second test give exactly 6.
             return std::vector{among(d, RuleKind::NotOverlapping, {"EN1", "EN2"}),
                                slots(d, "EN1", 1, 1, 1, 4), slots(d, "EN2", 1, 1, 1, 4)};
         },
         Kind::TooFewSlots,
         {0, 1, 2},
         {"EN1", "EN2"},
         2,
         "leave 4 slots for them."},
        {"days apart in too few days",
         [](ScheduleData &, FixtureBuilder &f) {
             f.allocate("EN2", 1, 2, 1).allocate("MA1", 1, 2, 1);
         },
         [](auto &d) {
             // Three events each 3 days apart need days 1, 4 and 7, but the week has 5. Only pairs
             // such as 1 and 4 or 2 and 5 fit, hence "room for 2 of them".
             Rule apart = among(d, RuleKind::DaysApart, {"EN1", "EN2", "MA1"});
             apart.a = 3;
             return std::vector{apart};
         },
         Kind::TooFewSlots,
         {0},
         {"EN1", "EN2", "MA1"},
         2,
         "\"EN1\", \"EN2\" and \"MA1\" can never lie 3 days apart in week 2: rule 1 (days-apart) "
         "leave room for 2 of them in 5 days."},
        {"ending the day and followed directly",
         [](ScheduleData &, FixtureBuilder &f) { f.allocate("PE1", 1, 2, 1); },
         [](auto &d) {
             // If EN1 ends the day, PE1 cannot follow it directly when the two share a group. In
             // the second test EN2 is used instead, and no verdict comes.
             return std::vector{on(d, RuleKind::EndsDay, "EN1"),
                                among(d, RuleKind::Consecutive, {"EN1", "PE1"})};
         },
         Kind::Contradiction,
         {1, 0},
         {"EN1", "PE1"},
         2,
         "\"EN1\" and \"PE1\" can never end the day and be followed directly in week 2: rule 2 "
         "(consecutive) and rule 1 (ends-day) ask for it while they share a group."},
        {"both ending the day on the same days",
         [](ScheduleData &, FixtureBuilder &f) { f.allocate("PE1", 1, 2, 1); },
         [](auto &d) {
             // Two events sharing a group cannot both end the same day, so being on the same days
             // cannot hold.
             return std::vector{among(d, RuleKind::EndsDay, {"EN1", "PE1"}),
                                among(d, RuleKind::SameDay, {"EN1", "PE1"})};
         },
         Kind::Contradiction,
         {1, 0},
         {"EN1", "PE1"},
         2,
         "can never lie on the same days and each end the day in week 2"},
        {"a home room that is no room",
         none,
         [](auto &d) { return std::vector{room(d, RuleKind::HomeRoom, "7A", {"BRC"})}; },
         Kind::Contradiction,
         {0},
         {"7A"},
         0,
         "\"7A\": the home room of rule 1 (home-room), \"BRC\", is no room."},
        {"a home room too small",
         [](ScheduleData &d, FixtureBuilder &f) { setCodeName(d, f.id("7A"), "Year 7A #35"); },
         [](auto &d) { return std::vector{room(d, RuleKind::HomeRoom, "7A", {"R2"})}; },
         Kind::TooFewSeats,
         {0},
         {"7A"},
         0,
         "seats 30, but an event of it has 35"},
        {"a choice of rooms too small",
         [](ScheduleData &d, FixtureBuilder &f) { setCodeName(d, f.id("7A"), "Year 7A #25"); },
         [](auto &d) {
             // The verdict must name both rules, the capacity rule and the choice limited to R1,
             // together.
             return std::vector{on(d, RuleKind::RoomCapacity, "EN1"),
                                room(d, RuleKind::RoomChoice, "EN1", {"R1"})};
         },
         Kind::TooFewSeats,
         {0, 1},
         {"EN1"},
         0,
         "\"EN1\" has 25 in its groups, but no room of the choice of rule 1 (room-capacity) and "
         "rule 2 (room-choice) seats more than 1."},
        {"no room big enough",
         [](ScheduleData &d, FixtureBuilder &f) { setCodeName(d, f.id("7A"), "Year 7A #40"); },
         [](auto &d) { return std::vector{on(d, RuleKind::RoomCapacity, "EN1")}; },
         Kind::TooFewSeats,
         {0},
         {"EN1"},
         0,
         "seats more than 30."},
    };
    // Rules are added before the builder runs the setup and finish, so allocations and renames
    // land on a school that already carries the rules.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = ruleSchool();
        for (const Rule &r : c.rules(*d))
            ASSERT_TRUE(addRule(*d, r)) << ruleLine(*d, r);
        FixtureBuilder f(*d);
        c.setUp(*d, f);
        f.finish();
        // Computing verdicts must leave the data set byte-for-byte as dumped.
        const std::string before = dumpScheduleData(*d);
        const std::vector<RuleVerdict> verdicts = ruleVerdicts(*d);
        EXPECT_EQ(dumpScheduleData(*d), before);
        // Codes are looked up only after setup, so renamed codes still resolve.
        std::vector<CodeId> codes;
        for (const std::string &code : c.codes)
            codes.push_back(findCode(*d, code));
        // The match is exact on kind, rule numbers, codes and week, while the text is only checked
        // for a fragment. On failure every verdict text is printed.
        const auto found = std::find_if(verdicts.begin(), verdicts.end(), [&](const auto &v) {
            return v.kind == c.kind && v.rules == c.named && v.codes == codes && v.week == c.week;
        });
        std::string all;
        for (const auto &v : verdicts)
            all += v.text + "\n";
        ASSERT_NE(found, verdicts.end()) << all;
        EXPECT_NE(found->text.find(c.text), std::string::npos) << found->text;
    }
}

// The same schools as above with just room enough: no verdict before scheduling.
TEST(RuleVerdicts, NothingIsNamedWhereItJustFits)
{
    // Only setup and rules: any non-Broken verdict fails the case.
    struct Case
    {
        const char *what;
        std::function<void(ScheduleData &, FixtureBuilder &)> setUp;
        std::function<std::vector<Rule>(const ScheduleData &)> rules;
    };
    // Allocates pe periods of PE1 in weeks 1 and 2 and books 7A at bell 4 on each day of week 2.
    // For example, bookFourth(32) with EN1's 3 gives 35, which is 7 a day on the 7 free bells.
    const auto bookFourth = [](int pe) {
        return [pe](ScheduleData &, FixtureBuilder &f) {
            f.allocate("PE1", 1, 2, pe);
            for (int day = 1; day <= 5; ++day)
                f.book("7A", 2, day, 4, 1);
        };
    };
    // Gives EN2 the given periods in weeks 1 and 2.
    const auto en2 = [](int periods) {
        return [periods](ScheduleData &, FixtureBuilder &f) { f.allocate("EN2", 1, 2, periods); };
    };
    const Case cases[] = {
        {"gaps around bookings", bookFourth(17),
         [](auto &d) { return std::vector{on(d, RuleKind::MaxGaps, "7A", 0)}; }},
        {"a gap a day", bookFourth(30),
         [](auto &d) { return std::vector{on(d, RuleKind::MaxGaps, "7A", 1)}; }},
        {"early starts",
         [](ScheduleData &, FixtureBuilder &f) {
             // Books 7B's first bell on days 1-3 of week 2, so an early-start limit of 0 must
             // treat those days as started.
             f.allocate("MA1", 1, 2, 16);
             for (int day = 1; day <= 3; ++day)
                 f.book("7B", 2, day, 1, 1);
         },
         [](auto &d) { return std::vector{on(d, RuleKind::EarlyStart, "7B", 0)}; }},
        // Booked bells are no gaps: 7A's free bells 1-3 and 5-8 hold 7 periods a day without
        // one. A booked first bell starts the day: 7B may use every free bell.
        {"periods on both sides of a booked bell without gaps", bookFourth(32),
         [](auto &d) { return std::vector{on(d, RuleKind::MaxGaps, "7A", 0)}; }},
        {"no gaps in the week around booked bells", bookFourth(32),
         [](auto &d) { return std::vector{on(d, RuleKind::MaxGaps, "7A", RuleNoLimit, 0)}; }},
        {"days starting after a booked first bell",
         [](ScheduleData &, FixtureBuilder &f) {
             f.allocate("MA1", 1, 2, 37);
             for (int day = 1; day <= 3; ++day)
                 f.book("7B", 2, day, 1, 1);
         },
         [](auto &d) { return std::vector{on(d, RuleKind::EarlyStart, "7B", 0)}; }},
        {"same start on one day", en2(1),
         [](auto &d) {
             // The allowed days share Tuesday, so a common start exists.
             return std::vector{among(d, RuleKind::SameStart, {"EN1", "EN2"}),
                                slots(d, "EN1", 1, 2), slots(d, "EN2", 2, 3)};
         }},
        {"consecutive blocks filling a day", en2(5),
         [](auto &d) {
             // Blocks of 3 and 5 fill exactly the 8 bells of a day.
             return std::vector{among(d, RuleKind::Consecutive, {"EN1", "EN2"}),
                                lengths(d, "EN1", 3), lengths(d, "EN2", 5)};
         }},
        {"ordered within a day", en2(1),
         [](auto &d) {
             // Both events fall on Monday, and the chain EN1, EN2, MA1 has no loop.
             return std::vector{among(d, RuleKind::Ordered, {"EN1", "EN2"}),
                                among(d, RuleKind::Ordered, {"EN2", "MA1"}), slots(d, "EN1", 1, 1),
                                slots(d, "EN2", 1, 1)};
         }},
        {"apart in just enough slots", en2(3),
         [](auto &d) {
             // Bells 1-6 give 6 slots for 3 + 3 periods kept apart.
             return std::vector{among(d, RuleKind::NotOverlapping, {"EN1", "EN2"}),
                                slots(d, "EN1", 1, 1, 1, 6), slots(d, "EN2", 1, 1, 1, 6)};
         }},
        {"ending the day before another group's event", en2(1),
         [](auto &d) {
             // EN2 replaces PE1 of the failing case, and the expected outcome is no verdict.
             return std::vector{on(d, RuleKind::EndsDay, "EN1"),
                                among(d, RuleKind::Consecutive, {"EN1", "EN2"})};
         }},
        {"a home room just big enough",
         [](ScheduleData &d, FixtureBuilder &f) { setCodeName(d, f.id("7A"), "Year 7A #30"); },
         [](auto &d) {
             // A size of 30 against R2, which seats 30 in the failing case, is just big enough.
             return std::vector{room(d, RuleKind::HomeRoom, "7A", {"R2"}),
                                on(d, RuleKind::RoomCapacity, "EN1")};
         }},
    };
    // ruleSchool's placed week 1 may break a rule. Only Broken verdicts are tolerated; any other
    // kind means a case was judged impossible when it fits.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = ruleSchool();
        for (const Rule &r : c.rules(*d))
            ASSERT_TRUE(addRule(*d, r)) << ruleLine(*d, r);
        FixtureBuilder f(*d);
        c.setUp(*d, f);
        f.finish();
        for (const RuleVerdict &v : ruleVerdicts(*d))
            EXPECT_EQ(v.kind, RuleVerdict::Kind::Broken) << v.text;
    }
}

TEST(RuleVerdicts, OnlyWhatIsBrokenIsReportedOnASchoolOfEveryKind)
{
    auto d = ruleSchool();
    // Compares the full text. Exactly two verdicts must come, both Broken, and no kind may raise a
    // false impossibility on week 2.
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

// A school without rules yields no Rules finding. One broken rule yields a Rules finding with a
// count of 1 and one verdict.
TEST(RuleVerdicts, TheHealthCheckHasARulesStageOnlyWithRules)
{
    auto d = ruleSchool();
    for (const HealthFinding &f : healthFindings(*d))
        EXPECT_NE(f.stage, HealthStage::Rules);
    // EN1 sits on Monday bells 1-2 in week 1, giving BRC 2 in a row, one above the limit of 1.
    ASSERT_TRUE(addRule(*d, on(*d, RuleKind::MaxConsecutive, "BRC", 1)));
    const auto found = healthFindings(*d);
    const auto rules = std::find_if(found.begin(), found.end(), [](const HealthFinding &f) {
        return f.stage == HealthStage::Rules;
    });
    ASSERT_NE(rules, found.end());
    EXPECT_EQ(rules->count, 1);
    EXPECT_EQ(rules->verdicts.size(), 1U);
    // The finding's text carries the verdict's text.
    EXPECT_NE(findingText(*rules).find("\"BRC\" breaks rule 1 (max-consecutive) in week 1"),
              std::string::npos);
}

} // namespace
} // namespace quivra
