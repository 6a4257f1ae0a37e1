#pragma once

// Putting the code table in a given order with every store that names codes.

#include "engine/scheduledata.h"

#include <vector>

namespace quivra {

// Moves the codes so that table position p + 1 holds the code that was order[p], renumbering
// every store and rule with them. `order` must name every code of the table once; otherwise
// nothing changes and false is returned.
bool reorderCodes(ScheduleData &d, const std::vector<CodeId> &order);

} // namespace quivra
