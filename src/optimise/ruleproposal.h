#pragma once

// The proposal after a run that left periods unplaced: the smallest change of one rule that lets
// some of them in, and its application.
//
// The changes weighed, smallest first: a limit of a hard rule that refused them raised by one
// (most periods a day, days a week, periods in a row, the bell interval's limits, gaps, late
// starts), the refused cells added to allowed slots, an event's spacing loosened (one block a
// day more, a day less between blocks, any block length), a hard relation made soft, and, for an
// event whose periods the one-block-a-day rule of the placers keeps out, a second block a day;
// then the limits raised by two. A rule on a category or set is not changed for everyone: the
// code it refuses gets a rule of its own (which overrides the broader one for that code).
// Each change is tried by scheduling a copy of the data set with it; the one that lets in the
// most periods wins, the first (smallest) of those on a tie.

#include "engine/result.h"
#include "engine/rulemodel.h"
#include "engine/scheduledata.h"
#include "optimise/completion.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quivra {

struct RuleProposal
{
    bool found = false;
    int rule = -1; // the rule `changed` replaces; -1: `changed` is added
    Rule changed;
    std::string text; // the change in words ("T1 at most 3 days a week instead of 2 ...")
    int lets = 0;     // periods a run with the change placed that this one did not
};

// The proposal for what `unplaced` lists in `d` as the run left it; not found when no change
// tried lets a period in. `seed` is the run's.
RuleProposal proposeRuleChange(const ScheduleData &d, const std::vector<CompletionLeft> &unplaced,
                               std::uint32_t seed);

// The proposal as the result lists show it: "Proposed change: TEXT (lets N periods in)".
std::string proposalLine(const RuleProposal &p);

// Puts the change into the rules (replace or add, as checked by the rule edits); the data set is
// marked modified. Refused with the edit's message when the rule no longer fits the data set.
Result<void> applyRuleProposal(ScheduleData &d, const RuleProposal &p);

} // namespace quivra
