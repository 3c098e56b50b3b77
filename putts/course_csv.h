// The course of one putt as CSV: one row per recorded step with every field of
// the ball's state in round-trip precision (the shortest text that reads back
// as the same double), so a plot or a check sees exactly what was simulated.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "sim/ball_state.h"

namespace putt {

// "step,Time,X,Y,Z,VX,VY,VZ,WX,WY,WZ,PhiX,PhiY,PhiZ,contacts"
void WriteCourseHeader(std::ostream& out);

// One row; `contacts` is the LastStepContacts bit set of that step, written as
// the touched surfaces joined by '+' ("green+wall"), or "none".
void WriteCourseRow(std::ostream& out, std::int64_t step, const TBallState& ball, unsigned contacts);

// "green", "bottom", "wall", "rim".
const char* SurfaceName(TSurfaceKind kind);
std::string ContactNames(unsigned contacts);

}  // namespace putt
