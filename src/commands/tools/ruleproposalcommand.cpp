/*
 * Applies a proposed rule change after the user confirms it; no proposal, a No, or a failed apply
 * each return false, the last with its reason shown.
 */
#include "commands/tools/ruleproposalcommand.h"

namespace quivra {

bool applyProposedChange(ScheduleData &d, const RuleProposal &p, Prompter &prompter)
{
    if (!p.found) {
        prompter.infoDlg("There is no proposed change.");
        return false;
    }
    if (!prompter.yesNoDlg("Apply the proposed change?\n" + p.text))
        return false;
    if (const auto done = applyRuleProposal(d, p); !done) {
        prompter.warnDlg("The proposed change cannot be applied: " + done.error().detail);
        return false;
    }
    return true;
}

} // namespace quivra
