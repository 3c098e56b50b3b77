// Lets GoogleTest print an outcome by its name in failure messages.
#pragma once

#include <ostream>

#include "cli/putt_run.h"

namespace putt::cli {

inline void PrintTo(TOutcome outcome, std::ostream* os) { *os << OutcomeName(outcome); }

}  // namespace putt::cli
