#pragma once

// What the health check says about the rules (rules.h): the hard rules broken by the timetables
// now, and the verdicts it can give before any scheduling by counting:
// - per timetabled resource and week, the periods of its events against the slots its table
//   bookings and its rules leave (most periods a day on each working day, most days, most in a
//   row, most periods a day in a bell interval and most such days; gaps and late starts never
//   limit them, as booked bells are neither gaps nor late starts);
// - per event and week, its periods against its allowed slots, and its blocks against the days
//   its spacing leaves (blocks of the split, or of the longest length allowed), and a split that
//   does not add up to its periods;
// - relations no placement can keep, by the events' allowed slots, block lengths and the
//   bookings of their resources: events that must start together or lie on the same days with
//   no slot or day in common (or, starting together, splits of other numbers of blocks), a
//   consecutive pair with no slot where the first ends directly before the second, an order
//   against the slots or going round in a circle, events kept apart with more periods than
//   their slots hold, more events kept days apart than the week has days so far apart;
// - room rules no room can keep: a home room that is no room or seats fewer than the groups of
//   the resource's events, an event whose choice of rooms (without one: every room) seats fewer
//   than its groups while it wants the seats;
// - contradictions: a rule that cannot stand in the data set as it is now (ruleProblem), and
//   rules on one code whose fewest is above their most (periods a day, days a week).
// Each verdict names the rules (their numbers, from 1, as `quivra-cli rules` lists them) and the
// codes.

#include "engine/scheduledata.h"

#include <string>
#include <vector>

namespace quivra {

struct RuleVerdict
{
    enum class Kind { Broken, TooFewSlots, Contradiction, TooFewSeats };
    Kind kind = Kind::Broken;
    std::vector<int> rules; // indexes into d.rules.list
    std::vector<CodeId> codes;
    int week = 0; // 0: every week
    int need = 0; // Broken: by how much; TooFewSlots: periods or blocks to place; TooFewSeats:
                  // the seats wanted
    int room = 0; // TooFewSlots: what the rules leave; TooFewSeats: the most seats a room has
    std::string text;
};

std::string_view verdictKindName(RuleVerdict::Kind kind);

// Every verdict, contradictions first, then by week. Reads the data set as it stands (the week
// matrices it builds recount it); changes nothing the data say.
std::vector<RuleVerdict> ruleVerdicts(ScheduleData &d);

} // namespace quivra
