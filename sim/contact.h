// Resolution of one contact of the ball with one surface during one step.
#pragma once

#include <cstdint>

#include "sim/ball_state.h"

namespace putt {

// The impulse loop's normal force and the length of one of its passes.
inline constexpr double kContactForce = 1000;  // N
inline constexpr double kContactPass = 1e-9;   // s

// Changes VX, VY, VZ, WX, WY and WZ of `Ball` for one contact with `kind`,
// as a short stiff collision; never moves the ball. The caller sets
// Params.Mu = Params.Friction[kind] first, and passes skRim only while the
// centre is inside the hole's circle and above the green (Z > 0). Throws
// ESimError at the first floating-point fault; the velocities are written
// only at the end, so a fault before that changes nothing.
void ResolveContact(TSurfaceKind kind);

// The same, returning the number of passes of the impulse loop (for tests and
// benchmarks: the loop is the whole cost of a contact).
std::int64_t ResolveContactCountingPasses(TSurfaceKind kind);

}  // namespace putt
