#pragma once

// A small dated school for the tests of the cover layer.
//
// Two weeks of 5 days and 6 bells from Monday 7 September 2026; groups 7A 7B 8A, teachers ANN
// BRC CID DEE EVA, rooms R1 R2 R3 and subjects EN MA (category 4, the subjects category). On
// Monday of week 1: EN7A (7A ANN R1 EN) bells 1-2, EN7B (7B BRC R2 EN) bell 1, MA7A (7A CID R3
// MA) bell 2, MA7B (7B ANN R2 MA) bell 4, EN8A (8A DEE R3 EN) bell 4; EVA teaches nothing and is
// booked at bell 1.

#include "engine/scheduledata.h"

#include <memory>

namespace quivra {

std::unique_ptr<ScheduleData> coverSchool();
// Monday 7 September 2026, the first day of the school's first week.
std::int32_t coverMonday();

} // namespace quivra
