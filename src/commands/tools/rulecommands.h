#pragma once

// The Rules window's logic: the list of the data set's rules with its filters, and the edits
// (add, edit, duplicate, delete, enable or disable, weight) made on a working copy of the rules.
// Nothing reaches the data set before OK (apply), so Cancel changes nothing; every edit checks
// the rule against the data set first (ruleProblem) and, when it cannot stand, says why through
// the Prompter and changes nothing.

#include "engine/rulemodel.h"
#include "engine/scheduledata.h"
#include "ui/prompter.h"

#include <string>
#include <vector>

namespace quivra {

// Which rules the list shows; every field left at 0 lets every rule through.
struct RuleFilter
{
    int kind = 0;     // a RuleKind's number
    CodeId code = 0;  // rules that name the code or reach it
    int category = 0; // 1..7: rules on the category or naming a code of it
};

bool ruleMatches(const ScheduleData &d, const Rule &rule, const RuleFilter &filter);

// The codes typed in a rule's form, separated by spaces or commas, each once in the order typed;
// an unknown code is named in `problem` and nothing is returned.
std::vector<CodeId> codesFromText(const ScheduleData &d, std::string_view text,
                                  std::string &problem);
// The codes of a rule as its form shows them ("7A BRC").
std::string codesText(const ScheduleData &d, const std::vector<std::uint16_t> &codes);

class RulesEditor
{
public:
    explicit RulesEditor(const ScheduleData &d);

    const std::vector<Rule> &rules() const { return m_rules; }
    // The indexes of the rules the filter lets through, in their order.
    std::vector<int> shown(const RuleFilter &filter) const;
    // A line of the list: the codes, what the rule asks, hard or its weight, and "(off)" when
    // it is disabled ("7A: at most 6 periods a day, hard").
    std::string line(int index) const;

    // The new rule's index, -1 when it was refused (the reason shown).
    int add(Prompter &p, const Rule &rule);
    bool edit(Prompter &p, int index, const Rule &rule);
    // A copy right after the rule; its index, -1 when there is no such rule or the store is full.
    int duplicate(Prompter &p, int index);
    // Asks first; true when the rule went.
    bool remove(Prompter &p, int index);
    bool setEnabled(int index, bool enabled);
    // A weight 1..100 makes the rule soft with that weight; anything else is refused.
    bool setWeight(Prompter &p, int index, int weight);

    // Whether the working copy differs from the data set's rules.
    bool changed() const { return m_rules != m_d.rules.list; }
    // OK: every rule is checked again against the data set (a rule left on a code deleted
    // meanwhile is named and nothing is stored, false). Stores the working copy and marks the
    // data set modified when it changed; true when the window may close.
    bool apply(ScheduleData &d, Prompter &p);

private:
    bool valid(int index) const { return index >= 0 && index < static_cast<int>(m_rules.size()); }
    bool refused(Prompter &p, const Rule &rule) const;

    const ScheduleData &m_d;
    std::vector<Rule> m_rules;
};

} // namespace quivra
