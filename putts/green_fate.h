// The early decisions on a real green (Params.Surface). On a curved green a
// ball rolling away can come back, and one rolling on can leave the putting
// surface; the rules that remain are those of energy: a ball in the cup
// without the energy to climb out, and a ball outside it without the energy
// to climb back within reach of the rim or to reach the putting surface's
// edge, sure to be at rest before the limit. docs/green.md gives the
// argument.
#pragma once

#include "putts/fate.h"

namespace putt {

// The fate of `b` with `time_left` (s) to run, for Params with a Surface:
// - in the cup for good: in the cup with too little energy, by the flat
//   rule's margin, to reach green level at the lowest point of the hole's
//   circle (the cup lies in the plane: the sloped green's rule);
// - out for good: beyond the hole's circle (with the flat rule's margin),
//   with too little energy to climb back to the lowest point of that
//   circle and to reach any cell of the putting surface's edge, low enough
//   over the surface never to leave the band without Magnus terms, and sure
//   to be at rest within time_left, with gravity's pull along the surface
//   bounded by its steepest anywhere on the putting surface.
// Cheap (no loops; one look at the surface).
TFate FateOnGreen(const TBallState& b, const TSimParams& p, double time_left);

}  // namespace putt
