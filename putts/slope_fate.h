// The early decisions on a sloped green, and for an aimed putt on a flat one
// (both roll with the rolling resistance against the spin as a vector,
// sim/ball_state.h). The flat rules of fate.h no longer follow there: on a
// slope a ball rolling away can roll back, and the time bound of "out for
// good" counts the resistance per axis. docs/cli.md gives the argument.
#pragma once

#include "putts/fate.h"

namespace putt {

// The fate of `b` with `time_left` (s) to run, for Params with Sloped or
// RollAlongSpin set:
// - in the cup for good: in the cup with too little energy, by the flat
//   rule's margin, to reach green level at the lowest point of the hole's
//   circle (the potential energy counts the in-plane gravity too);
// - out for good: beyond the hole's circle (with the flat rule's margin),
//   low enough never to leave the band without Magnus terms, and either
//   (on a slope) with too little energy to climb back to the lowest point of
//   that circle, or (on the flat green) moving and spinning away from the
//   hole along both axes; and sure to be at rest within time_left.
// Cheap (no loops).
TFate FateOnSlope(const TBallState& b, const TSimParams& p, double time_left);

}  // namespace putt
