// Placing by hand against the school's rules: a drop, a double-click or a swap that breaks a hard
// rule is refused with the rule named unless the user says Yes to a question whose default is
// No; the health check then lists the rule broken. While dragging, every start cell says what a
// drop would do (clash, hard rule, soft cost, free), and the probe names the rules.

#include "timetablefixture.h"

#include "checks/health.h"
#include "checks/rulechecks.h"
#include "commands/clipboard/bookingclipboard.h"
#include "commands/timetables/blockinganalysis.h"
#include "commands/timetables/rulefit.h"
#include "commands/timetables/timetabledisplay.h"
#include "commands/timetables/timetableedits.h"
#include "commands/timetables/timetablemoves.h"
#include "commands/tools/freeresources.h"
#include "engine/bookings.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/manualrooms.h"
#include "engine/rules.h"
#include "ui/ports.h"

namespace quivra::testing {
namespace {

// One week of 5 days and 6 bells; 7A, BRC and ANN, rooms R1 R2. EN1 (7A BRC) 6 periods
// allocated, placed Monday 1-2 (one block) and Tuesday 1; MA1 (7A) on Wednesday 1, MA2 (BRC) on
// Wednesday 2, PE1 (7A) on Wednesday 3. Rule 1: BRC at most 2 periods a day (hard); rule 2:
// EN1 should lie in bells 1-5 (soft, weight 5).
class RuleFitTest : public TimetableTest
{
public:
    RuleFitTest()
    {
        f.calendar(1, 5, 6);
        f.resources('G', {"7A"}).resources('T', {"BRC", "ANN"}).resources('R', {"R1", "R2"});
        f.event("EN1", {"7A", "BRC"}, 6).allocate("EN1", 1, 1, 6);
        f.place("EN1", 1, 1, 1, 2).place("EN1", 1, 2, 1, 1);
        f.event("MA1", {"7A"}, 1).allocate("MA1", 1, 1, 1).place("MA1", 1, 3, 1, 1);
        f.event("MA2", {"BRC"}, 1).allocate("MA2", 1, 1, 1).place("MA2", 1, 3, 2, 2);
        f.event("PE1", {"7A"}, 1).allocate("PE1", 1, 1, 1).place("PE1", 1, 3, 3, 3);
        f.finish();
        Rule most;
        most.kind = RuleKind::MaxPerDay;
        most.codes = {f.id("BRC")};
        most.a = 2;
        EXPECT_TRUE(addRule(*d, most));
        Rule slots;
        slots.kind = RuleKind::Slots;
        slots.hard = false;
        slots.weight = 5;
        slots.codes = {f.id("EN1")};
        for (int day = 1; day <= 5; ++day)
            for (int bell = 1; bell <= 5; ++bell)
                slots.setSlot(day, bell, true);
        EXPECT_TRUE(addRule(*d, slots));
        open("BRC", "EN1");
    }

    MasterBlock tuesday() const { return blockAt(*d, s, 2, 1); }

    // The rules the health check finds broken now, by number.
    std::vector<int> brokenRules()
    {
        std::vector<int> rules;
        for (const RuleVerdict &v : ruleVerdicts(*d))
            if (v.kind == RuleVerdict::Kind::Broken)
                rules.push_back(v.rules.front() + 1);
        return rules;
    }

    std::string healthRulesText()
    {
        for (const HealthFinding &finding : healthFindings(*d))
            if (finding.stage == HealthStage::Rules)
                return finding.text;
        return {};
    }
};

constexpr const char *MostRule = "rule 1 (max-per-day) on \"BRC\": at most 2 periods a day";

class RuleFitDropTest : public RuleFitTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(RuleFitDropTest, DropBreakingAHardRuleIsRefusedUnlessTheUserSaysYes)
{
    const bool yes = GetParam();
    ASSERT_TRUE(brokenRules().empty());
    ui.expect(MostRule);
    if (yes)
        ui.answer(Answer::Yes);
    else
        ui.pressReturn();
    const TimetableOutcome out = dropBlock(*d, s, p, tuesday(), 1, 3);
    EXPECT_TRUE(ui.finished()) << ui.problems();
    ASSERT_EQ(ui.shown().size(), 1U);
    EXPECT_TRUE(ui.shown().back().destructive);
    EXPECT_EQ(out.changed, yes);
    EXPECT_EQ(at("BRC", 1, 3), yes ? f.id("EN1") : 0);
    EXPECT_EQ(at("BRC", 2, 1), yes ? 0 : f.id("EN1"));
    if (!yes) {
        EXPECT_EQ(out.message,
                  "Moving \"EN1\" to Monday 3 refused: it breaks " + std::string(MostRule) + ".");
    }
    // The health check lists the rule broken on purpose.
    EXPECT_EQ(brokenRules(), yes ? std::vector<int>{1} : std::vector<int>{});
    if (yes) {
        EXPECT_NE(healthRulesText().find("\"BRC\" breaks rule 1 (max-per-day) in week 1 by 1"),
                  std::string::npos)
            << healthRulesText();
    }
}

INSTANTIATE_TEST_SUITE_P(ReturnOrYes, RuleFitDropTest, ::testing::Bool());

// EN1 and MA1 kept a day apart: EN1's Tuesday block dropped on Wednesday, MA1's day, is refused
// with the rule named; on Thursday it is not.
TEST_F(RuleFitTest, DropOntoTheDayOfAnEventKeptApartIsRefusedWithTheRuleNamed)
{
    Rule apart;
    apart.kind = RuleKind::DaysApart;
    apart.scope = RuleScope::Set;
    apart.codes = {f.id("EN1"), f.id("MA1")};
    apart.a = 1;
    ASSERT_TRUE(addRule(*d, apart));
    ui.expect("rule 3 (days-apart)");
    ui.pressReturn();
    const TimetableOutcome refused = dropBlock(*d, s, p, tuesday(), 3, 4);
    EXPECT_TRUE(ui.finished()) << ui.problems();
    EXPECT_FALSE(refused.changed);
    EXPECT_NE(refused.message.find("breaks rule 3 (days-apart)"), std::string::npos)
        << refused.message;
    EXPECT_EQ(at("BRC", 2, 1), f.id("EN1"));
    const TimetableOutcome moved = dropBlock(*d, s, p, tuesday(), 4, 4);
    EXPECT_TRUE(moved.changed) << moved.message;
    EXPECT_TRUE(brokenRules().empty());
}

TEST_F(RuleFitTest, DoubleClickAsksBeforeBreakingAHardRuleAndNotForAnUnfinishedFewest)
{
    // Monday 3 would be BRC's third period of the day.
    ui.expect(MostRule).pressReturn();
    TimetableOutcome out = doubleClick(*d, s, p, 1, 3);
    EXPECT_FALSE(out.changed);
    EXPECT_EQ(at("BRC", 1, 3), 0);
    EXPECT_NE(out.message.find("refused: it breaks " + std::string(MostRule)), std::string::npos)
        << out.message;

    // BRC at least 2 periods on a working day, days off allowed: with periods of its week still
    // to place, a first period on Thursday is not too few yet, so it goes in without a question.
    Rule fewest;
    fewest.kind = RuleKind::MinPerDay;
    fewest.codes = {f.id("BRC")};
    fewest.a = 2;
    fewest.freeDays = true;
    ASSERT_TRUE(addRule(*d, fewest));
    out = doubleClick(*d, s, p, 4, 1);
    EXPECT_TRUE(out.changed) << out.message;
    EXPECT_EQ(at("BRC", 4, 1), f.id("EN1"));

    ui.expect(MostRule).answer(Answer::Yes);
    out = doubleClick(*d, s, p, 1, 3);
    EXPECT_TRUE(out.changed);
    EXPECT_EQ(at("BRC", 1, 3), f.id("EN1"));
    EXPECT_TRUE(ui.finished()) << ui.problems();
    EXPECT_EQ(brokenRules(), std::vector<int>{1});
}

// The Events view's paste of schedules keeps the rules as a whole: one question names every rule
// the paste breaks (7A at most 2 a day as well here); No leaves the data set as it was, Yes
// pastes every row and the health check lists the rules.
TEST_P(RuleFitDropTest, PastedSchedulesBreakingHardRulesAreAskedForOnce)
{
    const bool yes = GetParam();
    Rule most;
    most.kind = RuleKind::MaxPerDay;
    most.codes = {f.id("7A")};
    most.a = 2;
    ASSERT_TRUE(addRule(*d, most));
    const std::string before = content();
    MemoryClipboard clipboard;
    // Monday 3 is a third period for BRC and 7A, Tuesday 2-3 two more for BRC, Thursday 1 free.
    clipboard.setText("EN1\t1\t1\t3\t3\r\nEN1\t1\t2\t2\t3\r\nEN1\t1\t4\t1\t1\r\n");
    ui.expect("pastes event timetables").answer(Answer::Yes);
    ui.expect("Pasting the event timetables breaks " + std::string(MostRule) +
              "; rule 3 (max-per-day) on \"7A\"");
    if (yes) {
        ui.answer(Answer::Yes);
        ui.expect("4 event timetable slots out of 4 slots added").answer(Answer::Ok);
    } else {
        ui.pressReturn();
        ui.expect("Pasting the event timetables refused: it breaks " + std::string(MostRule))
            .answer(Answer::Ok);
    }
    EXPECT_EQ(pasteTimetablesFromClipboard(*d, p, clipboard), yes);
    EXPECT_TRUE(ui.finished()) << ui.problems();
    EXPECT_TRUE(ui.shown()[1].destructive);
    if (yes) {
        s.open(*d, 1);
        EXPECT_EQ(at("BRC", 1, 3), f.id("EN1"));
        EXPECT_EQ(at("BRC", 4, 1), f.id("EN1"));
        EXPECT_EQ(brokenRules(), (std::vector<int>{1, 3}));
    } else {
        EXPECT_EQ(content(), before);
    }
}

// Rows that place nothing new but add a resource to their events are judged too: ANN, added to
// MA1 and PE1, would have two periods on Wednesday against its rule of one a day.
TEST_F(RuleFitTest, PastedResourcesBreakingTheirRulesAreAskedFor)
{
    Rule one;
    one.kind = RuleKind::MaxPerDay;
    one.codes = {f.id("ANN")};
    one.a = 1;
    ASSERT_TRUE(addRule(*d, one));
    const std::string before = content();
    MemoryClipboard clipboard;
    clipboard.setText("MA1\t1\t3\t1\t1\tANN\r\nPE1\t1\t3\t3\t3\tANN\r\n");
    ui.expect("pastes event timetables").answer(Answer::Yes);
    ui.expect("Pasting the event timetables breaks rule 3 (max-per-day) on \"ANN\"").pressReturn();
    ui.expect("refused").answer(Answer::Ok);
    EXPECT_FALSE(pasteTimetablesFromClipboard(*d, p, clipboard));
    EXPECT_TRUE(ui.finished()) << ui.problems();
    EXPECT_EQ(content(), before);
}

TEST_F(RuleFitTest, DragMapColoursEveryStartCellByWhatADropWouldDo)
{
    const DropMap map = dropMap(*d, s, tuesday());
    struct Case
    {
        int day, bell;
        DropKind kind;
        std::int64_t cost;
    };
    const Case cases[] = {
        {1, 3, DropKind::HardRule, 0},                            // BRC's third period on Monday
        {1, 1, DropKind::Clash, 0},                               // EN1's own Monday block
        {3, 1, DropKind::Clash, 0},                               // MA1 holds 7A
        {4, 6, DropKind::SoftCost, 5},                            // outside EN1's slots
        {4, 2, DropKind::Free, 0},     {2, 1, DropKind::Free, 0}, // where it is
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + "/" + std::to_string(c.bell));
        const DropCell &cell =
            map[static_cast<std::size_t>(c.day)][static_cast<std::size_t>(c.bell)];
        EXPECT_EQ(cell.kind, c.kind);
        EXPECT_EQ(cell.cost, c.cost);
        const DragProbe probe = dragOver(*d, s, tuesday(), c.day, c.bell);
        EXPECT_EQ(probe.feasible, c.kind != DropKind::Clash);
        if (c.kind != DropKind::Clash) {
            EXPECT_EQ(probe.kind, c.kind);
            EXPECT_EQ(probe.cost, c.cost);
        }
    }
    EXPECT_EQ(dragOver(*d, s, tuesday(), 1, 3).rules, MostRule);
    EXPECT_EQ(dragOver(*d, s, tuesday(), 4, 6).rules,
              "rule 2 (slots) on \"EN1\": " + ruleSummary(d->rules.list[1]));
    // Placing one more period: Monday 3 breaks the rule, Thursday 6 costs, Thursday 2 is free.
    const DropMap places = placementMap(*d, s);
    EXPECT_EQ(places[1][3].kind, DropKind::HardRule);
    EXPECT_EQ(places[4][6].kind, DropKind::SoftCost);
    EXPECT_EQ(places[4][6].cost, 5);
    EXPECT_EQ(places[4][2].kind, DropKind::Free);
    EXPECT_EQ(places[3][1].kind, DropKind::Clash);
    // The probes leave the week as it was.
    EXPECT_EQ(at("BRC", 2, 1), f.id("EN1"));
    EXPECT_EQ(s.matrix().event(f.id("EN1"))->cells[2], 1U);

    // The cell hint of a free cell names the rule a double-click there would break.
    const std::string hint = cellHint(*d, s, CellDisplayOptions{}, 1, 3);
    EXPECT_NE(hint.find("Breaks " + std::string(MostRule)), std::string::npos) << hint;
    EXPECT_NE(cellHint(*d, s, CellDisplayOptions{}, 4, 6).find("Soft rules +5: rule 2 (slots)"),
              std::string::npos);
}

TEST_F(RuleFitTest, FreeResourcesKeepTheirHardRules)
{
    // BRC has two periods on Monday and at most 2 a day: Monday is not free for it any more.
    struct Case
    {
        int day, bell1, bell2;
        bool brcFree;
    };
    for (const Case c :
         {Case{1, 3, 3, false}, Case{2, 3, 3, true}, Case{4, 1, 2, true}, Case{2, 3, 4, false}}) {
        SCOPED_TRACE(std::to_string(c.day) + "/" + std::to_string(c.bell1));
        const std::vector<CodeId> free = freeResources(*d, 1, c.day, c.bell1, c.day, c.bell2, 0);
        EXPECT_EQ(std::find(free.begin(), free.end(), f.id("BRC")) != free.end(), c.brcFree);
        EXPECT_NE(std::find(free.begin(), free.end(), f.id("ANN")), free.end());
    }
    // The expanded view counts only the slots a period would keep the rules in.
    ui.cancel();
    showFreeTimetables(*d, s, p, {1, 3, 1, 4}, FreeScope::Expanded);
    ASSERT_EQ(ui.shown().size(), 1U);
    std::string lines;
    for (const OptionItem &o : ui.shown()[0].options)
        lines += o.text + "\n";
    EXPECT_EQ(lines.find("BRC"), std::string::npos) << lines;
    EXPECT_NE(lines.find("ANN:Name of ANN (2 of 2 slots)"), std::string::npos) << lines;
}

// 7A must start every day at its first bell and have no gaps; it is booked at Tuesday's bell 2
// and Thursday's bell 1. Booked bells are no free time: they start the day and are no gaps.
TEST_F(RuleFitTest, FreeResourcesCountBookedBellsAsNeitherGapsNorLateStarts)
{
    const CodeId g = f.id("7A");
    for (const RuleKind kind : {RuleKind::EarlyStart, RuleKind::MaxGaps}) {
        Rule r;
        r.kind = kind;
        r.codes = {g};
        r.a = 0;
        ASSERT_TRUE(addRule(*d, r));
    }
    const auto book = [&](int day, int bell) {
        TimeRange range;
        range.startWeek = range.endWeek = 1;
        range.startDay = range.endDay = static_cast<std::uint8_t>(day);
        range.startBell = range.endBell = static_cast<std::uint8_t>(bell);
        ASSERT_GT(setSlotBookings(*d, g, SlotBookingMode::Book, 1, false, range), 0);
    };
    book(2, 2);
    book(4, 1);
    struct Case
    {
        const char *what;
        int day, bell;
        bool free;
    };
    for (const Case c : {
             Case{"after the booked first bell", 4, 2, true},
             Case{"a free bell after the booked one", 4, 3, false},
             Case{"after a period and a booked bell", 2, 3, true},
             Case{"a free bell after the booked one", 2, 4, false},
         }) {
        SCOPED_TRACE(c.what);
        const std::vector<CodeId> free = freeResources(*d, 1, c.day, c.bell, c.day, c.bell, 0);
        EXPECT_EQ(std::find(free.begin(), free.end(), g) != free.end(), c.free);
    }
}

TEST_F(RuleFitTest, AvailableRoomsMarkARoomOutsideTheEventsChoiceAndAskBeforeTakingIt)
{
    Rule choice;
    choice.kind = RuleKind::RoomChoice;
    choice.codes = {f.id("EN1")};
    choice.rooms = {f.id("R1")};
    ASSERT_TRUE(addRule(*d, choice));
    s.clickCell(*d, 1, 1);
    const std::string mark = " - breaks rule 3 (" + std::string(ruleKindName(choice.kind)) + ")";
    ui.choose(2);
    ui.expect("it breaks rule 3").pressReturn();
    const TimetableOutcome out = checkAvailableRooms(*d, s, p);
    EXPECT_TRUE(ui.finished()) << ui.problems();
    ASSERT_GE(ui.shown().size(), 2U);
    const std::vector<OptionItem> &rooms = ui.shown()[0].options;
    ASSERT_EQ(rooms.size(), 2U);
    EXPECT_EQ(rooms[0].text.find(mark), std::string::npos) << rooms[0].text;
    EXPECT_NE(rooms[1].text.find("R2"), std::string::npos);
    EXPECT_NE(rooms[1].text.find(mark), std::string::npos) << rooms[1].text;
    EXPECT_TRUE(ui.shown()[1].destructive);
    EXPECT_FALSE(out.changed);
    EXPECT_EQ(memberCodes(collectionOf(*d, f.id("EN1"))),
              (std::vector<CodeId>{f.id("7A"), f.id("BRC")}));
}

// A room's own time rules count too: R2 at most 1 period a day cannot take EN1's Monday block,
// so Check available rooms marks it and asks before taking it.
TEST_F(RuleFitTest, AvailableRoomsMarkARoomWhoseTimeRulesTheEventWouldBreak)
{
    Rule most;
    most.kind = RuleKind::MaxPerDay;
    most.codes = {f.id("R2")};
    most.a = 1;
    ASSERT_TRUE(addRule(*d, most));
    s.clickCell(*d, 1, 1);
    const std::string mark = " - breaks rule 3 (max-per-day)";
    ui.choose(2);
    ui.expect("it breaks rule 3 (max-per-day) on \"R2\"").pressReturn();
    const TimetableOutcome out = checkAvailableRooms(*d, s, p);
    EXPECT_TRUE(ui.finished()) << ui.problems();
    ASSERT_GE(ui.shown().size(), 2U);
    const std::vector<OptionItem> &rooms = ui.shown()[0].options;
    ASSERT_EQ(rooms.size(), 2U);
    EXPECT_EQ(rooms[0].text.find(mark), std::string::npos) << rooms[0].text;
    EXPECT_NE(rooms[1].text.find(mark), std::string::npos) << rooms[1].text;
    EXPECT_TRUE(ui.shown()[1].destructive);
    EXPECT_FALSE(out.changed);
    EXPECT_EQ(memberCodes(collectionOf(*d, f.id("EN1"))),
              (std::vector<CodeId>{f.id("7A"), f.id("BRC")}));
}

// A room selected by hand for a slot keeps the event's room rules as a room of its collection
// would: R2, outside EN1's choice, is marked in the list and taken only at the user's word.
TEST_F(RuleFitTest, ManualRoomOutsideTheEventsChoiceIsMarkedAndAsked)
{
    Rule choice;
    choice.kind = RuleKind::RoomChoice;
    choice.codes = {f.id("EN1")};
    choice.rooms = {f.id("R1")};
    ASSERT_TRUE(addRule(*d, choice));
    s.clickCell(*d, 1, 1);
    const std::string mark = " - breaks rule 3 (" + std::string(ruleKindName(choice.kind)) + ")";
    ui.choose(2);
    ui.expect("Selecting room \"R2\" for \"EN1\" breaks rule 3").pressReturn();
    const TimetableOutcome out = selectRoomManually(*d, s, p);
    EXPECT_TRUE(ui.finished()) << ui.problems();
    ASSERT_EQ(ui.shown().size(), 2U);
    const std::vector<OptionItem> &rooms = ui.shown()[0].options;
    ASSERT_EQ(rooms.size(), 2U);
    EXPECT_EQ(rooms[0].text.find(mark), std::string::npos) << rooms[0].text;
    EXPECT_NE(rooms[1].text.find(mark), std::string::npos) << rooms[1].text;
    EXPECT_TRUE(ui.shown()[1].destructive);
    EXPECT_FALSE(out.changed);
    EXPECT_NE(out.message.find("refused: it breaks rule 3"), std::string::npos) << out.message;
    const int triple = findTriple(*d, 1, 1, 1, 0, 0, f.id("EN1"));
    EXPECT_TRUE(triple == 0 || manualTriple(*d, triple).room == 0);
}

TEST_F(RuleFitTest, MoveToNextSlotSuggestionAndBlockingAnalysisHonourHardRules)
{
    // 7A booked from Tuesday to Friday (its periods stay): EN1 is left only Monday 3-6, where
    // BRC would have a third period.
    WeekMatrix &m = s.matrix();
    ASSERT_TRUE(m.toggle(*d, m.rowOf(f.id("7A")), 1, 2, 1, 5, 6));
    // A booking of ANN undone: the step Redo would apply.
    const int ann = m.rowOf(f.id("ANN"));
    ASSERT_TRUE(m.toggle(*d, ann, 1, 5, 6, 5, 6));
    ASSERT_TRUE(m.undo(*d));
    s.clickCell(*d, 2, 1);
    ui.expect(MostRule).pressReturn();
    TimetableOutcome out = moveCurrentBlock(*d, s, p, SlotSearchMode::Next);
    EXPECT_TRUE(ui.finished()) << ui.problems();
    EXPECT_FALSE(out.changed);
    EXPECT_NE(out.message.find("refused: it breaks " + std::string(MostRule)), std::string::npos)
        << out.message;
    EXPECT_EQ(at("BRC", 2, 1), f.id("EN1"));
    for (int bell = 3; bell <= 6; ++bell)
        EXPECT_EQ(at("BRC", 1, bell), 0);
    // The refusal leaves Undo and Redo as they were: Redo books ANN again, not the refused move.
    EXPECT_EQ(m.log().position(), 1);
    ASSERT_TRUE(m.redo(*d));
    EXPECT_TRUE(isBookingCell(m.cell(ann, 5, 6)));
    EXPECT_EQ(at("BRC", 2, 1), f.id("EN1"));
    EXPECT_FALSE(m.log().canRedo());
    ASSERT_TRUE(m.undo(*d));

    s.setEvent(f.id("EN1"));
    for (const SlotPos &c : suggestCells(*d, s))
        ADD_FAILURE() << "suggested " << c.day << "/" << c.bell;

    // Monday 3 booked for 7A too: the blocking analysis names the rule beside the booking.
    ASSERT_TRUE(m.toggle(*d, m.rowOf(f.id("7A")), 1, 1, 3, 1, 3));
    ui.cancel();
    blockingAnalysis(*d, s, p, 1, 3);
    ASSERT_EQ(ui.shown().size(), 2U);
    EXPECT_NE(ui.shown()[1].text.find("Scheduling it there also breaks " + std::string(MostRule)),
              std::string::npos)
        << ui.shown()[1].text;
}

TEST_F(RuleFitTest, SwapBreakingAHardRuleIsMarkedAndAsked)
{
    // 7A at most 2 in a row: EN1 from Tuesday 1 to Wednesday 2 (in MA2's place) makes MA1, EN1
    // and PE1 three in a row.
    Rule run;
    run.kind = RuleKind::MaxConsecutive;
    run.codes = {f.id("7A")};
    run.a = 2;
    ASSERT_TRUE(addRule(*d, run));
    s.clickCell(*d, 2, 1);
    ui.choose(1);
    ui.expect("rule 3 (max-consecutive) on \"7A\"").pressReturn();
    const TimetableOutcome out = swapCurrentBlock(*d, s, p);
    EXPECT_TRUE(ui.finished()) << ui.problems();
    ASSERT_FALSE(ui.shown().empty());
    ASSERT_EQ(ui.shown().front().options.size(), 1U);
    EXPECT_NE(ui.shown().front().options[0].text.find("MA2"), std::string::npos);
    EXPECT_NE(ui.shown().front().options[0].text.find("- breaks a hard rule"), std::string::npos);
    EXPECT_FALSE(out.changed);
    EXPECT_EQ(at("BRC", 2, 1), f.id("EN1"));
    EXPECT_EQ(at("BRC", 3, 2), f.id("MA2"));
}

} // namespace
} // namespace quivra::testing
