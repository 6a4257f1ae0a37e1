#pragma once

// quivra-cli rules: the rules of a data file with the codes each reaches.

#include "cli/clisupport.h"

namespace quivra::cli {

int runRules(const Arguments &args);

} // namespace quivra::cli
