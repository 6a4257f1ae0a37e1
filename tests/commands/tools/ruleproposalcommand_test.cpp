// "Apply the proposed change": asked first, applied on Yes, refused with its reason when the
// rules no longer take it.

#include "commands/tools/ruleproposalcommand.h"

#include "engine/rules.h"
#include "optimise/initialsolution.h"
#include "support/fixture.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

using namespace quivra;

namespace {

// T1 on at most 2 days, EN7A's 3 periods one block a day each: the run proposes a third day.
TEST(RuleProposalCommand, AsksAppliesAndRefusesWhatNoLongerFits)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 5, 6).resources('G', {"7A"}).resources('T', {"T1"});
    f.event("EN7A", {"7A", "T1"}, 3).allocate("EN7A", 1, 1, 3);
    f.finish();
    Rule days;
    days.kind = RuleKind::DaysPerWeek;
    days.codes = {f.id("T1")};
    days.a = 2;
    ASSERT_TRUE(addRule(*d, days));
    Rule single = days;
    single.kind = RuleKind::Spacing;
    single.codes = {f.id("EN7A")};
    single.a = RuleNoLimit;
    single.lengths = 1U << 1;
    ASSERT_TRUE(addRule(*d, single));
    const ScheduleSummary run = scheduleAll(*d, 1, true);
    ASSERT_TRUE(run.proposal.found) << run.unplaced;
    EXPECT_EQ(proposalLine(run.proposal), "Proposed change: T1 at most 3 days a week instead of "
                                          "at most 2 days a week (lets 1 period in)");

    ScriptedDialogs ui;
    Prompter p(ui);
    ui.expect("Apply the proposed change?\nT1 at most 3 days a week").answer(Answer::No);
    EXPECT_FALSE(applyProposedChange(*d, run.proposal, p));
    EXPECT_EQ(d->rules.list[0].a, 2);

    ui.expect("Apply the proposed change?").answer(Answer::Yes);
    EXPECT_TRUE(applyProposedChange(*d, run.proposal, p));
    EXPECT_EQ(d->rules.list[0].a, 3);
    EXPECT_TRUE(d->modified);

    // The rule it replaced is gone: named, nothing changes.
    d->rules.list.clear();
    ui.expect("Apply the proposed change?").answer(Answer::Yes);
    ui.expect("cannot be applied: The rule of the proposal is gone.").answer(Answer::Ok);
    EXPECT_FALSE(applyProposedChange(*d, run.proposal, p));
    EXPECT_TRUE(d->rules.list.empty());
    EXPECT_TRUE(ui.finished());
}

} // namespace
