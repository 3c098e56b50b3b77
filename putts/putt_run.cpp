#include "putts/putt_run.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "params/stimp.h"
#include "putts/fate.h"
#include "sim/float_errors.h"
#include "sim/green_surface.h"
#include "sim/initial_position.h"
#include "sim/step.h"

namespace putt {
namespace {

constexpr std::string_view kOutcomeNames[] = {"holed", "lipped out", "missed", "moving", "off the green", "error"};
constexpr std::string_view kEndedNames[] = {"decided", "at rest", "time limit", "error", "off the green"};

// `rest_speed` (m/s) is RestSpeed(p.Dt); `slides` says the green cannot hold
// the ball (SlopeHoldsBall), which only the cup then stops.
bool LooksAtRest(const TBallState& b, const TSimParams& p, double rest_speed, bool slides) {
    const double speed = std::sqrt(b.VX * b.VX + b.VY * b.VY + b.VZ * b.VZ);          // m/s
    const double spin_speed = p.BallRadius * std::sqrt(b.WX * b.WX + b.WY * b.WY);    // m/s
    return speed < rest_speed && spin_speed < rest_speed && !(slides && !InTheCup(b));
}

// The share of steps on which a ball lying on the green touches it, for the
// green's restitution `e`. RollingShare runs a million steps of the bounce
// (a few ms): the last shares found are kept for every thread, behind a
// lock that is taken once per putt and per check on a slope (no per-thread
// copy: the Python module's static TLS space is small).
double RestingShare(double e) {
    constexpr std::size_t kKept = 16;
    static std::mutex mutex;
    static std::vector<std::pair<double, double>> found;  // restitution, share
    const std::lock_guard lock(mutex);
    for (const auto& [restitution, share] : found)
        if (restitution == e) return share;
    if (found.size() == kKept) found.erase(found.begin());
    found.emplace_back(e, RollingShare(e));
    return found.back().second;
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

double RestSpeed(double dt) {
    // Up to the default step the jitter that does not shrink with the step
    // (a friction pass) dominates; above it, the bounce and the decrements
    // grow in proportion to the step. At 1 µs exactly kRestSpeed.
    return dt > kRestSpeedStep ? kRestSpeed * (dt / kRestSpeedStep) : kRestSpeed;
}

std::int64_t RestCheckSteps(double dt) { return std::max<std::int64_t>(1, StepsForTime(kRestCheckInterval, dt)); }

bool SlopeHoldsBall(const TSimParams& p) {
    if (!p.Sloped) return true;
    const double pull = std::hypot(p.GX, p.GY);  // m/s², g sin(theta)
    const double hold = 1.4 * RestingShare(p.Restitution[skGreen]) * p.RollingArm[skGreen] * p.G /
                        (0.4 * p.BallRadius);  // m/s², the rolling resistance's mean take from the momentum
    return pull < hold;
}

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

// On a real green: also the first step after which the centre lies off
// the putting surface (0 while it has not left it). The deepest point counts
// only inside the hole's circle: elsewhere the centre's height is the
// green's relief about the cup's plane, not a fall into the cup.
struct TGreenTally : TPuttTally {
    const TGreenSurface* Green = nullptr;
    std::int64_t OffStep = 0;
    void AfterStep() {
        ++BySet[LastStepContacts >> 1];
        if (Ball.Z < DeepestZ && Ball.X * Ball.X + Ball.Y * Ball.Y < Params.HoleRadius * Params.HoleRadius) {
            DeepestZ = Ball.Z;
            DeepestTime = Ball.Time;
        }
        if (OffStep == 0 && !Green->OnGreen(Ball.X, Ball.Y)) OffStep = Step;
    }
};

// The putt's steps with `tally`: the plane green's tally, or a real green's.
template <class Tally>
TPuttResult RunSteps(const TPuttSetup& setup, const TStepObserver& observer, std::int64_t every, Tally& tally) {
    constexpr bool kGreen = std::is_same_v<Tally, TGreenTally>;
    TPuttResult r;
    // On a real green, the height of a ball resting on the cup's plane.
    tally.DeepestZ = kGreen ? Params.BallRadius : Ball.Z;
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
    const std::int64_t check_steps = RestCheckSteps(Params.Dt);
    const double rest_speed = RestSpeed(Params.Dt);  // m/s
    const bool slides = !SlopeHoldsBall(Params);
    std::int64_t next_check = check_steps;
    int rest_checks = 0;
    TFate fate = TFate::Open;
    bool off_green = false;
    try {
        while (tally.Step < setup.StepLimit) {
            const std::int64_t batch_end = std::min({next_observed, next_check, setup.StepLimit});
            // The rolling approach moves the ball by its model where it may,
            // the time step everywhere else.
            if (rolling) rolling->Update();
            if (rolling && rolling->Active() && rolling->Advance(batch_end - tally.Step)) {
                tally.Rolled(batch_end - tally.Step);
            } else if constexpr (kGreen) {
                // The batch's start, to run it again up to the step that
                // left the green.
                const TBallState entry = Ball;
                const double entry_mu = Params.Mu;
                const TGreenTally entry_tally = tally;
                // A fault after the ball left the green is no part of the
                // putt: it ended before it.
                bool left = false;
                try {
                    SimulationSteps(batch_end - tally.Step, tally);
                    left = tally.OffStep != 0;
                } catch (const ESimError&) {
                    if (tally.OffStep == 0) throw;
                    left = true;
                }
                if (left) [[unlikely]] {
                    const std::int64_t off = tally.OffStep;
                    Ball = entry;
                    Params.Mu = entry_mu;
                    tally = entry_tally;
                    SimulationSteps(off - tally.Step, tally);
                    off_green = true;
                    // An observer sees the last step as any other (if it is
                    // one of its steps; the final call below sees it if not).
                    if (off == next_observed) observer(off);
                    break;
                }
            } else {
                SimulationSteps(batch_end - tally.Step, tally);
            }
            const std::int64_t step = tally.Step;
            if (step == next_observed) {
                observer(step);
                next_observed += every;
            }
            if (step == next_check) {
                next_check += check_steps;
                // At rest first: a ball that has just come to rest has ended
                // at rest, whatever a rule would say about it.
                rest_checks = LooksAtRest(Ball, Params, rest_speed, slides) ? rest_checks + 1 : 0;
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
    } else if (off_green) {
        r.Ended = TEnded::OffGreen;
        r.Outcome = TOutcome::OffGreen;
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

}  // namespace

TPuttResult RunPutt(const TPuttSetup& setup, const TStepObserver& observer, std::int64_t every) {
    SetInitialPosition(setup.SpeedText, setup.OffsetText, '.', setup.AimText);
    if (Params.Surface) [[unlikely]] {
        TGreenTally tally;
        tally.Green = Params.Surface;
        return RunSteps(setup, observer, every, tally);
    }
    TPuttTally tally;
    return RunSteps(setup, observer, every, tally);
}

}  // namespace putt
