#pragma once

// The totals of events and resources (Allocated, Scheduled, Planned, Links) and the grand totals
// the file header carries, read from the lecture store.

#include "engine/scheduledata.h"

#include <cstdint>

namespace quivra {

// Totals of events first..last (ALLOCATED and SCHEDULED saturate at 65535); returns the PLANNED
// grand total, the sum of PLANNED as it stands after the pass.
std::int32_t totals(ScheduleData &d, int first, int last, bool plannedFromAllocated = false);
void resourceTotals(ScheduleData &d, CodeId r);
void allResourceTotals(ScheduleData &d);

// Settles every derived field after a change, in one pass each: the recount (first-lecture and
// collection positions, the code lists, the store counters), the totals of every event and of
// every resource. It changes nothing the data say, so it leaves the modified flag alone.
void settleDerivedFields(ScheduleData &d);

} // namespace quivra
