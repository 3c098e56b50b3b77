// The contact resolution over a chosen intermediate type, for the time step.
#pragma once

#include <cstdint>

#include "sim/ball_state.h"

namespace putt::detail {

// ResolveContact on the state `b` with the intermediates in `E` (ext or
// TCheckedExt), without a test of the floating-point flags of its own: the
// caller tests them. `AlongSpin`: the rolling resistance acts against the
// tangential spin as a vector (Params.RollAlongSpin), not per axis.
template <class E, bool AlongSpin = false>
std::int64_t ResolveContactIn(TBallState& b, TSurfaceKind kind);

}  // namespace putt::detail
