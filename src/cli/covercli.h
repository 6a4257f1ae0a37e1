#pragma once

// quivra-cli cover, cover-sheet and cover-tally: absences of a date with the lessons they touch
// and their candidates (and automatic assignment), the daily cover sheet as a web page, and the
// covers given and lessons missed per resource over a range of dates.

#include "cli/clisupport.h"

namespace quivra::cli {

int runCover(const Arguments &args);
int runCoverSheet(const Arguments &args);
int runCoverTally(const Arguments &args);

} // namespace quivra::cli
