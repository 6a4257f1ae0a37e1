/*
 * Filters, list lines and edits of the Rules window, all made on RulesEditor's copy of the data
 * set's rule list. Filtering and list lines only read the data set. add, edit and duplicate check
 * a rule through ruleProblem and the MaxRules limit before it enters the copy, and each refusal is
 * shown through the Prompter's warning. apply checks the whole copy again against the data set it
 * is given and only then replaces d.rules.list.
 */
#include "commands/tools/rulecommands.h"

#include "engine/codetable.h"
#include "engine/rules.h"
#include "engine/textutil.h"

#include <algorithm>

namespace quivra {

namespace {

// True when c appears among the rule's codes or its rooms; ruleMatches tries this direct test
// before computing the codes the rule reaches.
bool namesCode(const Rule &r, CodeId c)
{
    return std::ranges::find(r.codes, c) != r.codes.end() ||
           std::ranges::find(r.rooms, c) != r.rooms.end();
}

// Describes whom a rule covers: a category scope gives "every resource" or "every event" for
// category 0, otherwise the category's title or its number; other scopes list the codes, with
// "events with " in front for EventsWith.
std::string scopeText(const ScheduleData &d, const Rule &r)
{
    if (r.scope == RuleScope::Category) {
        if (r.category == 0)
            return ruleOnResources(r.kind) ? "every resource" : "every event";
        // "T:Teachers" names the category; a category without a name keeps its number.
        const std::string name = categoryTitle(d, !ruleOnResources(r.kind), r.category);
        return name.empty() ? "category " + std::to_string(r.category) : "every " + name;
    }
    std::string text = r.scope == RuleScope::EventsWith ? "events with " : "";
    for (std::size_t i = 0; i < r.codes.size(); ++i) {
        // Three codes are shown at most, so codes A B C D read "A B C ...".
        if (i == 3) {
            text += " ...";
            break;
        }
        text += (i == 0 ? "" : " ") + codeText(d, r.codes[i]);
    }
    return text;
}

} // namespace

// Each nonzero filter field must hold and a zero field is skipped; the costly list of reached
// codes is built only when the rule does not name the code directly.
bool ruleMatches(const ScheduleData &d, const Rule &rule, const RuleFilter &filter)
{
    if (filter.kind != 0 && static_cast<int>(rule.kind) != filter.kind)
        return false;
    if (filter.code != 0 && !namesCode(rule, filter.code)) {
        const std::vector<CodeId> reached = codesReached(d, rule);
        if (std::ranges::find(reached, filter.code) == reached.end())
            return false;
    }
    // A category filter passes a rule scoped on that category, or one naming a valid code of it;
    // invalid codes are skipped before categoryOf is asked.
    if (filter.category != 0) {
        const bool onCategory =
            rule.scope == RuleScope::Category && rule.category == filter.category;
        const bool namesOne = std::ranges::any_of(rule.codes, [&](std::uint16_t c) {
            return validCode(d, c) && categoryOf(d, c) == filter.category;
        });
        if (!onCategory && !namesOne)
            return false;
    }
    return true;
}

std::vector<CodeId> codesFromText(const ScheduleData &d, std::string_view text,
                                  std::string &problem)
{
    std::vector<CodeId> codes;
    problem.clear();
    // Words end at a space or comma and at moves one past the separator, so "A, B" yields an empty
    // word between them that is skipped; "7A, BRC 7A" gives 7A then BRC, the second 7A dropped.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find_first_of(" ,", at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty())
            continue;
        const CodeId c = findCode(d, word);
        // One unknown word empties the whole result, so the form never takes a partial list.
        if (c == 0) {
            problem = "There is no code " + std::string(word) + ".";
            return {};
        }
        if (std::ranges::find(codes, c) == codes.end())
            codes.push_back(c);
    }
    return codes;
}

// Code texts joined by single spaces; an empty list gives an empty string.
std::string codesText(const ScheduleData &d, const std::vector<std::uint16_t> &codes)
{
    std::string text;
    for (const std::uint16_t c : codes)
        text += (text.empty() ? "" : " ") + codeText(d, c);
    return text;
}

// The editor starts from a copy of the rule list; m_d stays referenced so changed() and refused()
// compare and check against the current data set.
RulesEditor::RulesEditor(const ScheduleData &d) : m_d(d), m_rules(d.rules.list) {}

std::vector<int> RulesEditor::shown(const RuleFilter &filter) const
{
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(m_rules.size()); ++i)
        if (ruleMatches(m_d, m_rules[static_cast<std::size_t>(i)], filter))
            out.push_back(i);
    return out;
}

std::string RulesEditor::line(int index) const
{
    if (!valid(index))
        return {};
    const Rule &r = m_rules[static_cast<std::size_t>(index)];
    // Scope, summary, then "hard" or the weight; a soft rule of weight 5 that is disabled ends ",
    // weight 5 (off)".
    std::string text = scopeText(m_d, r) + ": " + ruleSummary(r) + ", ";
    text += r.hard ? std::string("hard") : "weight " + std::to_string(r.weight);
    if (!r.enabled)
        text += " (off)";
    return text;
}

bool RulesEditor::refused(Prompter &p, const Rule &rule) const
{
    // An empty problem text means the rule can stand; otherwise it is shown and the caller leaves
    // the list as it is.
    const std::string problem = ruleProblem(m_d, rule);
    if (problem.empty())
        return false;
    p.warnDlg(problem);
    return true;
}

int RulesEditor::add(Prompter &p, const Rule &rule)
{
    if (refused(p, rule))
        return -1;
    // The limit is checked after the rule itself, so a faulty rule reports its own problem first.
    if (m_rules.size() >= static_cast<std::size_t>(MaxRules)) {
        p.warnDlg("The data set holds " + std::to_string(MaxRules) + " rules, the most it can.");
        return -1;
    }
    m_rules.push_back(rule);
    return static_cast<int>(m_rules.size()) - 1;
}

bool RulesEditor::edit(Prompter &p, int index, const Rule &rule)
{
    if (!valid(index) || refused(p, rule))
        return false;
    m_rules[static_cast<std::size_t>(index)] = rule;
    return true;
}

int RulesEditor::duplicate(Prompter &p, int index)
{
    if (!valid(index))
        return -1;
    if (m_rules.size() >= static_cast<std::size_t>(MaxRules)) {
        p.warnDlg("The data set holds " + std::to_string(MaxRules) + " rules, the most it can.");
        return -1;
    }
    // The copy is taken before insert, which may reallocate and leave a reference into m_rules
    // dangling; later rules move up one index.
    const Rule copy = m_rules[static_cast<std::size_t>(index)];
    m_rules.insert(m_rules.begin() + index + 1, copy);
    return index + 1;
}

bool RulesEditor::remove(Prompter &p, int index)
{
    // The question quotes the rule's list line; nothing is erased when the user declines.
    if (!valid(index) || !p.sureDlg("you want to delete the rule \"" + line(index) + "\""))
        return false;
    m_rules.erase(m_rules.begin() + index);
    return true;
}

bool RulesEditor::setEnabled(int index, bool enabled)
{
    // False when the flag already has that value, so callers can tell a real change from a repeat.
    if (!valid(index) || m_rules[static_cast<std::size_t>(index)].enabled == enabled)
        return false;
    m_rules[static_cast<std::size_t>(index)].enabled = enabled;
    return true;
}

bool RulesEditor::setWeight(Prompter &p, int index, int weight)
{
    if (!valid(index))
        return false;
    if (weight < 1 || weight > RuleMaxWeight) {
        p.warnDlg("The weight of a soft rule is 1..100, not " + std::to_string(weight) + ".");
        return false;
    }
    Rule &r = m_rules[static_cast<std::size_t>(index)];
    // A hard rule given any valid weight becomes soft; a soft rule already at this weight reports
    // no change.
    if (!r.hard && r.weight == weight)
        return false;
    r.hard = false;
    r.weight = static_cast<std::uint8_t>(weight);
    return true;
}

bool RulesEditor::apply(ScheduleData &d, Prompter &p)
{
    // Checks against d, not m_d, in list order and stops at the first rule that cannot stand,
    // naming it from 1: index 0 is "Rule 1". Nothing is stored then.
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        const std::string problem = ruleProblem(d, m_rules[i]);
        if (!problem.empty()) {
            p.warnDlg("Rule " + std::to_string(i + 1) + " (" + ruleSummary(m_rules[i]) +
                      ") cannot stand: " + problem);
            return false;
        }
    }
    // An unchanged copy leaves d.modified alone but still lets the window close.
    if (m_rules == d.rules.list)
        return true;
    d.rules.list = m_rules;
    d.modified = true;
    return true;
}

} // namespace quivra
