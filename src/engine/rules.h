#pragma once

// Operations on the rules of a data set (rulemodel.h): their names and texts, the check of a
// rule against the data set, the codes a rule reaches with the overrides of single-code rules,
// the edits, and the renumbering that follows every change of code positions.
//
// Every edit checks the rule first and changes nothing when it is unsound; like every engine
// operation it marks the data set modified only when it changed what the data set holds.

#include "engine/result.h"
#include "engine/rulemodel.h"
#include "engine/scheduledata.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quivra {

constexpr int MaxRules = 20000;
// The rule kinds in the order the lists show them.
constexpr RuleKind AllRuleKinds[] = {
    RuleKind::MaxPerDay,    RuleKind::MinPerDay,      RuleKind::DaysPerWeek,
    RuleKind::MaxGaps,      RuleKind::MaxConsecutive, RuleKind::EarlyStart,
    RuleKind::IntervalLoad, RuleKind::Slots,          RuleKind::Spacing,
    RuleKind::SameStart,    RuleKind::SameDay,        RuleKind::NotOverlapping,
    RuleKind::Consecutive,  RuleKind::Ordered,        RuleKind::EndsDay,
    RuleKind::DaysApart,    RuleKind::SameBell,       RuleKind::RoomChoice,
    RuleKind::HomeRoom,     RuleKind::RoomCapacity,
};

bool knownRuleKind(int kind);
bool knownRuleScope(int scope);
// The kind's name in files and lists ("max-per-day"), and back.
std::string_view ruleKindName(RuleKind kind);
std::optional<RuleKind> ruleKindFromName(std::string_view name);
std::string_view ruleScopeName(RuleScope scope);
std::optional<RuleScope> ruleScopeFromName(std::string_view name);
// A sentence saying what the rule asks ("at most 6 periods a day").
std::string ruleSummary(const Rule &rule);

// Whether the rule counts in week `week`: enabled, and the week within its range (none: all).
inline bool ruleInForce(const Rule &r, int week)
{
    return r.enabled && (r.firstWeek == 0 || (week >= r.firstWeek && week <= r.lastWeek));
}

// Whether the rule's codes are resources (the resource time rules and home rooms) or events.
bool ruleOnResources(RuleKind kind);
// The relations between events, which hold between the codes they list.
bool isRelation(RuleKind kind);

// Why the rule cannot stand in `d` (a clear message), or empty when it can: codes that do not
// exist or are of the wrong kind, an empty set, a limit above the days or bells in use, a
// minimum above a maximum, a weight outside 1..100, no allowed slot, a relation of fewer events
// than it needs, rooms that are not resources.
std::string ruleProblem(const ScheduleData &d, const Rule &rule);

// The codes the rule reaches (before overrides), in table order, each once.
std::vector<CodeId> codesReached(const ScheduleData &d, const Rule &rule);

// For every code, the indexes of the enabled rules that apply to it: a rule of scope Code on a
// code replaces, for that code, every broader rule of the same kind. Relations are left out
// (they bind their codes together, not each code). Indexed by CodeId, size codeCount + 1.
std::vector<std::vector<int>> effectiveRules(const ScheduleData &d);

// Edits. add and replace refuse an unsound rule (the message of ruleProblem) and a full store.
Result<int> addRule(ScheduleData &d, const Rule &rule); // the new rule's index
Result<void> replaceRule(ScheduleData &d, int index, const Rule &rule);
bool removeRule(ScheduleData &d, int index);
bool setRuleEnabled(ScheduleData &d, int index, bool enabled);

// Rewrites the codes and rooms of every rule through `newId` (old id -> new id, 0 when the
// code is gone). A rule left without the codes it needs goes; returns the number that went.
int renumberRules(RuleStore &rules, const std::function<int(int)> &newId);
// Before code `from` is merged into code `to` and deleted: the rules of `from` become rules of
// `to` (each code once in a rule). A relation left binding fewer events than it needs goes; returns
// the number that went.
int carryRules(ScheduleData &d, CodeId from, CodeId to);
// The rules that deleting code c would remove with it (those that keep other codes only lose it).
int rulesGoingWith(const ScheduleData &d, CodeId c);
// The rules that name code c (in codes or rooms), by index.
std::vector<int> rulesNaming(const ScheduleData &d, CodeId c);

// The canonical one-line text of a rule ("max-per-day hard on code BRC a=6"): the dump and
// `quivra-cli rules` show it. Codes are written by `ref` (by default their text, "#n" for an id
// that names no code).
std::string ruleLine(const ScheduleData &d, const Rule &rule,
                     const std::function<std::string(int)> &ref = {});

} // namespace quivra
