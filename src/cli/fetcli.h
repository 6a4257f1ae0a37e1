#pragma once

// quivra-cli import-fet and export-fet: FET files in and the timetable back out.

#include "cli/clisupport.h"

namespace quivra::cli {

int runImportFet(const Arguments &args);
int runExportFet(const Arguments &args);

} // namespace quivra::cli
