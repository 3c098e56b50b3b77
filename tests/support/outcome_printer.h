// Lets GoogleTest print an outcome by its name in failure messages.
#pragma once

#include <ostream>

#include "putts/putt_run.h"

namespace putt {

inline void PrintTo(TOutcome outcome, std::ostream* os) { *os << OutcomeName(outcome); }

}  // namespace putt
