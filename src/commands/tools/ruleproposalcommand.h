#pragma once

// "Apply the proposed change" of the optimisation dialog: after a run that left periods
// unplaced (optimise/ruleproposal.h), the user may put the proposed rule change into the data set
// and run again.

#include "engine/scheduledata.h"
#include "optimise/ruleproposal.h"
#include "ui/prompter.h"

namespace quivra {

// Asks whether to apply the change (named in the question); on Yes puts it into the rules. A
// change the rules no longer take (the data set changed meanwhile) is named with its reason and
// nothing changes. True when the rules changed.
bool applyProposedChange(ScheduleData &d, const RuleProposal &p, Prompter &prompter);

} // namespace quivra
