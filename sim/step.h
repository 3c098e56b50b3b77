// The time step of the simulation.
#pragma once

#include <cstdint>

#include "sim/ball_state.h"
#include "sim/checked_ext.h"
#include "sim/float_errors.h"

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
// The step at full speed with no look at the status flags: a fault leaves
// them raised (and may leave an infinity or a NaN in the state) or throws
// TFaultSeen. Only for SimulationSteps, which checks the flags afterwards.
void SimulationStepFast();
}  // namespace detail

// What SimulationSteps does besides the steps: a copyable record of what the
// caller keeps about them, with BeforeStep() called before each step and
// AfterStep() after it. It is taken back with the ball when a batch is
// replayed, so it never holds anything of a step a fault invalidated.
struct TNoTally {
    void BeforeStep() {}
    void AfterStep() {}
};

// Runs `n` steps exactly as `n` calls of SimulationStep would, with the
// status flags read once for the whole batch instead of once per step: the
// ball, Params.Mu and `tally` are copied at the start (the checkpoint), the
// steps run at full speed, and only when the flags then show a fault is
// everything put back and the batch run again step by step with the per-step
// check, which stops at the faulting operation (SimulationStep). The state
// after a fault, its message and what `tally` saw up to it are therefore
// those of the step-by-step run, and nothing is handed on from a step after
// it. Flags left by code outside the simulation (drawing, formatting) before
// the call are not the batch's errors.
template <class Tally = TNoTally>
void SimulationSteps(std::int64_t n, Tally& tally) {
    if (RaisedFloatErrors()) [[unlikely]]
        ClearFloatErrors();
    const TBallState entry = Ball;
    const double entry_mu = Params.Mu;
    const Tally entry_tally = tally;
    try {
        for (std::int64_t i = 0; i < n; ++i) {
            tally.BeforeStep();
            detail::SimulationStepFast();
            tally.AfterStep();
        }
    } catch (const detail::TFaultSeen&) {
    }
    if (RaisedFloatErrors()) [[unlikely]] {
        Ball = entry;
        Params.Mu = entry_mu;
        tally = entry_tally;
        for (std::int64_t i = 0; i < n; ++i) {
            tally.BeforeStep();
            SimulationStep();  // throws at the first fault
            tally.AfterStep();
        }
    }
}

inline void SimulationSteps(std::int64_t n) {
    TNoTally none;
    SimulationSteps(n, none);
}

}  // namespace putt
