#pragma once

// What a school's hard rules (engine/rules.h) allow a resource or an event beyond its timetable:
// whether periods in more cells keep a resource's time rules (Show free resources), whether a
// room keeps an event's room rules (Check available rooms), which hard rules a change made past
// the Timetables view breaks (a paste, a split), and the question that lets the user break them
// on purpose. The rules a change breaks further are named by LimitBreach, which the Timetables
// view's rule checks share.

#include "engine/scheduledata.h"
#include "engine/weekmatrix.h"

#include <span>
#include <string>
#include <vector>

namespace quivra {

class Prompter;

// A rule a change breaks further: the code it is broken on, and by how much more.
struct LimitBreach
{
    int rule = 0; // index into d.rules.list
    CodeId code = 0;
    int amount = 0;
    bool hard = true;
    friend bool operator==(const LimitBreach &, const LimitBreach &) = default;
};

// The hard rules of resource r that periods in the cells `added` would break further in `week`,
// where r shows the periods `periods` and the bookings `booked`: most periods a day, most days,
// most gaps, most in a row, late starts, the bell interval's limits (a booked bell is no gap,
// and booked bells before the first period start the day). `effective` is effectiveRules(d);
// `days` the days in use.
std::vector<LimitBreach> resourceBreaches(const ScheduleData &d,
                                          const std::vector<std::vector<int>> &effective, CodeId r,
                                          int week, int days, const DayMasks &periods,
                                          const DayMasks &added, const DayMasks &booked = {});

// The hard room rules event e would break holding `rooms` (its rooms of the rooms category): a
// room choice none of them is in, a home room of one of its resources they leave out, fewer
// seats than its groups'.
std::vector<LimitBreach> roomBreaches(const ScheduleData &d, CodeId e,
                                      std::span<const CodeId> rooms);

// The hard rules a change of the data set made past a week matrix (a paste of schedules, a
// split) broke further in `weeks`: each week judged before and after as the health check judges
// it, the codes matched by their text (the change may have inserted codes). The breaches name
// the codes of `after`, one per rule and code over all the weeks, by rule.
std::vector<LimitBreach> changeBreaches(ScheduleData &before, ScheduleData &after,
                                        std::span<const int> weeks);

// "rule 2 (max-per-day) on "7A": at most 6 periods a day", joined by "; ".
std::string breachText(const ScheduleData &d, std::span<const LimitBreach> breaches);
// The hard ones of `breaches` only.
std::vector<LimitBreach> hardBreaches(std::span<const LimitBreach> breaches);

// Asks whether a change that breaks hard rules is made all the same ("Placing "EN1" at Mon 3
// breaks ..."): a destructive question, No the default. `what` says the change ("Placing
// "EN1" at Mon 3"). True when the change goes ahead; nothing is asked without hard breaches.
bool allowRuleBreak(const ScheduleData &d, Prompter &p, const std::string &what,
                    std::span<const LimitBreach> breaches);
// The status line of a change the user declined to make against the rules.
std::string ruleRefusalText(const ScheduleData &d, const std::string &what,
                            std::span<const LimitBreach> breaches);

} // namespace quivra
