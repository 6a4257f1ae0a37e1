#pragma once

// Hard rules planted in a generated institution (generator.h) from a timetable of it, and the
// judge of a timetable against hard rules, written from the rule definitions alone (neither the
// evaluator of the engine nor the placers' own bookkeeping).

#include "engine/rulemodel.h"
#include "engine/scheduledata.h"

#include <string>
#include <vector>

namespace quivra {

// Every hard rule the stored timetables break, one text each ("RULE LINE week W day D"). The
// rules judged are stated on single codes (resource and event rules) or sets (relations).
std::vector<std::string> brokenHardRules(ScheduleData &d);

// A hard rule of `kind` on one code (scope Code) or on the codes listed (scope Set).
Rule ruleOn(RuleKind kind, std::vector<CodeId> codes, int a = RuleNoLimit, int b = RuleNoLimit);

// Hard rules of every kind that the timetables of `solved` keep, added to `d` (the same
// institution): limits of groups and teachers taken from what they have, allowed slots that
// hold each event's cells and some more, the spacing and lengths of its blocks, and relations
// between events that hold there. Returns the number added.
int plantRules(ScheduleData &d, ScheduleData &solved);

// The minimums the timetables of `solved` keep, as hard rules on the groups and teachers of `d`:
// every resource's fewest working days and the fewest periods of its working days (where above
// 1). Returns the number added.
int plantMinimums(ScheduleData &d, ScheduleData &solved);

} // namespace quivra
