#include "putts/putt_run.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

namespace {

// What a putt keeps about its steps, taken back with the ball when a batch of
// steps is replayed after a fault (SimulationSteps). The contacts are counted
// per set of surfaces a step touched, one increment per step whatever it
// touched (a rolling ball touches the green on about every other step, which
// a branch per step would mispredict), and summed per surface at the end.
struct TPuttTally {
    std::int64_t Step = 0;                    // steps run, counted before each step runs
    std::array<std::int64_t, 16> BySet{};     // steps per set of touched surfaces, LastStepContacts >> 1
    double DeepestZ = 0;                      // m
    double DeepestTime = 0;                   // s
    void BeforeStep() { ++Step; }
    void AfterStep() {
        static_assert(skGreen == 1 && skRim == 4, "surface bits 1 to 4: sets 0 to 15");
        ++BySet[LastStepContacts >> 1];
        if (Ball.Z < DeepestZ) {
            DeepestZ = Ball.Z;
            DeepestTime = Ball.Time;
        }
    }
    // `steps` covered by the rolling model: no step, so no contact, is seen.
    std::int64_t RolledSteps = 0;
    void Rolled(std::int64_t steps) {
        Step += steps;
        RolledSteps += steps;
    }
    void CopyTo(TPuttResult& r) const {
        for (unsigned set = 0; set < BySet.size(); ++set)
            for (TSurfaceKind kind : kAllSurfaces)
                if (Touched(set << 1, kind)) r.ContactSteps[kind - 1] += BySet[set];
        r.DeepestZ = DeepestZ;
        r.DeepestTime = DeepestTime;
        r.RolledSteps = RolledSteps;
    }
};

}  // namespace

TPuttResult RunPutt(const TPuttSetup& setup, const TStepObserver& observer, std::int64_t every) {
    SetInitialPosition(setup.SpeedText, setup.OffsetText, '.', setup.AimText);
    TPuttResult r;
    TPuttTally tally;
    tally.DeepestZ = Ball.Z;
    if (every < 1) every = 1;
    if (observer) observer(0);
    std::optional<TRollingApproach> rolling;
    if (setup.Approach == TApproach::Rolling) rolling.emplace(setup.Handover);
    // The steps run in batches between the moments something looks at the
    // ball (an observer, a check), each batch with one look at the status
    // flags (SimulationSteps): no observer or check ever sees a step that a
    // fault invalidated.
    constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
    std::int64_t next_observed = observer ? every : kNever;  // step
    std::int64_t next_check = kRestCheckSteps;
    int rest_checks = 0;
    TFate fate = TFate::Open;
    try {
        while (tally.Step < setup.StepLimit) {
            const std::int64_t batch_end = std::min({next_observed, next_check, setup.StepLimit});
            // The rolling approach moves the ball by its model where it may,
            // the time step everywhere else.
            if (rolling) rolling->Update();
            if (rolling && rolling->Active() && rolling->Advance(batch_end - tally.Step))
                tally.Rolled(batch_end - tally.Step);
            else
                SimulationSteps(batch_end - tally.Step, tally);
            const std::int64_t step = tally.Step;
            if (step == next_observed) {
                observer(step);
                next_observed += every;
            }
            if (step == next_check) {
                next_check += kRestCheckSteps;
                // At rest first: a ball that has just come to rest has ended
                // at rest, whatever a rule would say about it.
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
    const std::int64_t step = tally.Step;
    tally.CopyTo(r);
    r.Steps = step;
    r.Final = Ball;
    if (observer && step % every != 0) observer(step);
    if (r.Outcome == TOutcome::Error) {
        r.Ended = TEnded::Error;
    } else if (fate != TFate::Open) {
        // What running on would give: in the cup for good is holed; out for
        // good comes to rest outside, having touched the hole or not; still
        // moving at the limit is moving.
        r.Ended = TEnded::Decided;
        r.Outcome = fate == TFate::Holed    ? TOutcome::Holed
                    : fate == TFate::Moving ? TOutcome::Moving
                    : TouchedTheHole(r)     ? TOutcome::LippedOut
                                            : TOutcome::Missed;
    } else {
        r.Ended = r.AtRest ? TEnded::AtRest : TEnded::TimeLimit;
        r.Outcome = Judge(r);
    }
    return r;
}

}  // namespace putt
