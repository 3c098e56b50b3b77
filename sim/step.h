// The time step of the simulation.
#pragma once

#include "sim/ball_state.h"

namespace putt {

inline constexpr int StepsPerTick = 2000;  // steps per tick of the run timer: 2 ms of simulated time

// Which surfaces the last SimulationStep of this thread touched, one bit per
// TSurfaceKind (bit 1 << kind). Only read by tools that count contacts.
extern PUTT_STATE_STORAGE constinit unsigned LastStepContacts;

inline bool Touched(unsigned contacts, TSurfaceKind kind) { return (contacts >> kind) & 1u; }

// Advances `Ball` by one step of Params.Dt (1 µs): gravity, the move, the
// rotation angles, the contact tests in the order green, cup bottom, cup
// wall, rim (each touched surface resolved by ResolveContact), air drag, the
// Magnus terms in free flight, and the clamp of a ball below green level onto
// the cup wall. Throws ESimError at the first operation that divides by zero,
// is invalid or overflows (a store into a double included): what the step
// assigned before it keeps its new value, the rest keeps its old one.
void SimulationStep();

// Puts a centre below green level that lies beyond the wall's reach back onto
// the circle of radius HoleRadius - BallRadius, on the ray from the hole's
// axis through the centre. `R2` is the squared distance that decided the test.
// A floating-point fault stops it as it stops the step.
void ClampToWall(double R2);

namespace detail {
// The step with every operation checked, as it runs after a fault; for the
// tests that hold it to the same bits as the fast step.
void SimulationStepChecked();
}  // namespace detail

}  // namespace putt
