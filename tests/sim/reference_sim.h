// A plain, literal transcription of the contact resolution and the time step,
// kept as the yardstick the simulation is compared with bit for bit.
//
// Every formula is written out in full where it is used, in the order of the
// physics: long double intermediates, a rounding to double at every store,
// nothing hoisted out of a loop, no helper shared with the simulation. It is
// deliberately slow and repetitive; do not "improve" it.
//
// It works on its own copies of the state and the parameters and knows
// nothing of floating-point errors: feed it finite states.
#pragma once

#include "sim/ball_state.h"

namespace putt::reference {

// The six velocity components after one contact with `kind`; the caller has
// set p.Mu = p.Friction[kind].
void ResolveContact(TBallState& b, const TSimParams& p, TSurfaceKind kind);

// One time step; returns the surfaces it touched, bit 1 << kind each.
unsigned SimulationStep(TBallState& b, TSimParams& p);

// The final correction onto the wall circle, with the step's R2.
void ClampToWall(TBallState& b, const TSimParams& p, double R2);

}  // namespace putt::reference
