#include "putts/putt_run.h"

#include <cmath>

#include "putts/fate.h"
#include "sim/float_errors.h"
#include "sim/initial_position.h"
#include "sim/step.h"

namespace putt {
namespace {

constexpr std::string_view kOutcomeNames[] = {"holed", "lipped out", "missed", "moving", "error"};
constexpr std::string_view kEndedNames[] = {"decided", "at rest", "time limit", "error"};

bool LooksAtRest(const TBallState& b, const TSimParams& p) {
    const double speed = std::sqrt(b.VX * b.VX + b.VY * b.VY + b.VZ * b.VZ);          // m/s
    const double spin_speed = p.BallRadius * std::sqrt(b.WX * b.WX + b.WY * b.WY);    // m/s
    return speed < kRestSpeed && spin_speed < kRestSpeed;
}

bool TouchedTheHole(const TPuttResult& r) {
    return r.StepsTouching(skRim) > 0 || r.StepsTouching(skWall) > 0 || r.DeepestZ < 0;
}

TOutcome Judge(const TPuttResult& r) {
    if (InTheCup(r.Final)) return TOutcome::Holed;
    if (!r.AtRest) return TOutcome::Moving;
    return TouchedTheHole(r) ? TOutcome::LippedOut : TOutcome::Missed;
}

}  // namespace

std::string_view OutcomeName(TOutcome outcome) { return kOutcomeNames[static_cast<int>(outcome)]; }

std::optional<TOutcome> OutcomeFromName(std::string_view name) {
    for (TOutcome o : kAllOutcomes)
        if (OutcomeName(o) == name) return o;
    return std::nullopt;
}

std::string_view EndedName(TEnded ended) { return kEndedNames[static_cast<int>(ended)]; }

std::optional<TEnded> EndedFromName(std::string_view name) {
    for (TEnded e : kAllEndings)
        if (EndedName(e) == name) return e;
    return std::nullopt;
}

bool InTheCup(const TBallState& b) {
    return b.Z < 0 && b.X * b.X + b.Y * b.Y < Params.HoleRadius * Params.HoleRadius;
}

std::int64_t StepsForTime(double seconds, double dt) { return std::llround(seconds / dt); }

std::int64_t StepsForTime(double seconds) { return StepsForTime(seconds, Params.Dt); }

TPuttResult RunPutt(const TPuttSetup& setup, const TStepObserver& observer, std::int64_t every) {
    SetInitialPosition(setup.SpeedText, setup.OffsetText, '.', setup.AimText);
    TPuttResult r;
    r.DeepestZ = Ball.Z;
    if (every < 1) every = 1;
    if (observer) observer(0);
    std::int64_t next_observed = every;   // step
    std::int64_t next_check = kRestCheckSteps;
    int rest_checks = 0;
    std::int64_t step = 0;
    TFate fate = TFate::Open;
    try {
        while (step < setup.StepLimit) {
            ++step;  // counted before it runs: a step that fails has still changed the ball
            SimulationStep();
            if (const unsigned touched = LastStepContacts) {
                for (TSurfaceKind kind : kAllSurfaces)
                    if (Touched(touched, kind)) ++r.ContactSteps[kind - 1];
            }
            if (Ball.Z < r.DeepestZ) {
                r.DeepestZ = Ball.Z;
                r.DeepestTime = Ball.Time;
            }
            if (step == next_observed) {
                if (observer) observer(step);
                next_observed += every;
            }
            if (step == next_check) {
                next_check += kRestCheckSteps;
                rest_checks = LooksAtRest(Ball, Params) ? rest_checks + 1 : 0;
                if (rest_checks == kRestChecks) {
                    r.AtRest = true;
                    break;
                }
                if (setup.StopWhenDecided) {
                    const double time_left = static_cast<double>(setup.StepLimit - step) * Params.Dt;  // s
                    fate = FateOf(Ball, Params, time_left);
                    if (fate != TFate::Open) break;
                }
            }
        }
    } catch (const ESimError& e) {
        r.Outcome = TOutcome::Error;
        r.Message = e.Message();
    }
    r.Steps = step;
    r.Final = Ball;
    if (observer && step % every != 0) observer(step);
    if (r.Outcome == TOutcome::Error) {
        r.Ended = TEnded::Error;
    } else if (fate != TFate::Open) {
        // What running on would give: in the cup for good is holed; out for
        // good comes to rest outside, having touched the hole or not.
        r.Ended = TEnded::Decided;
        r.Outcome = fate == TFate::Holed ? TOutcome::Holed
                    : TouchedTheHole(r)  ? TOutcome::LippedOut
                                         : TOutcome::Missed;
    } else {
        r.Ended = r.AtRest ? TEnded::AtRest : TEnded::TimeLimit;
        r.Outcome = Judge(r);
    }
    return r;
}

}  // namespace putt
