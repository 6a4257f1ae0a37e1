#pragma once

// A small school with a rule of every kind, for the tests of the rules in every layer.
//
// Two weeks of 5 days and 8 bells; groups 7A 7B, teachers BRC ANN, rooms R1 R2 (R2 "Lab #30");
// events EN1 (7A BRC R1, 3 a week), EN2 (7B ANN R2), PE1 (7A ANN), MA1 (7B BRC R1); EN1 placed
// Monday bells 1-2 and Wednesday bell 3 of week 1.

#include "engine/rulemodel.h"
#include "engine/scheduledata.h"

#include <memory>
#include <vector>

namespace quivra {

std::unique_ptr<ScheduleData> ruleSchool();

// The rules ruleSchool states, in order, one or more of every kind: teachers at most 6 a day and
// BRC 7, 7A at least 2 on a working day, BRC on 2..4 days, groups' gaps, groups at most 4 in a
// row, 7B starts early, ANN's afternoons in week 1, PE1 never at bell 1, EN1's spacing, the
// relations, EN2's room choice, 7A's home room and the capacity of every event's rooms.
std::vector<Rule> everyKindOfRule(const ScheduleData &d);

// Adds everyKindOfRule to `d` (each must be accepted) and clears the modified flag.
void addEveryKindOfRule(ScheduleData &d);

// Adds about `count` rules to a generated institution (generator.h), drawn from `seed`: limits
// on the groups and teachers of every resource kind, allowed slots and spacing of events,
// relations between events of one group, and a few category rules with single-code overrides.
// Every rule is accepted by addRule. Returns the number added.
int addGeneratedRules(ScheduleData &d, int count, std::uint32_t seed);

} // namespace quivra
