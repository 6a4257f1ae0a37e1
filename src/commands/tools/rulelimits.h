#pragma once

// What a school's hard rules (engine/rules.h) allow a resource or an event beyond its timetable:
// whether periods in more cells keep a resource's time rules (Show free resources), whether a
// room keeps an event's room rules (Check available rooms). The rules a change breaks further
// are named by LimitBreach, which the Timetables view's rule checks share.

#include "engine/scheduledata.h"
#include "engine/weekmatrix.h"

#include <span>
#include <vector>

namespace quivra {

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

} // namespace quivra
