// One putt from the window's start position, run headless until the ball has
// come to rest or a time limit, and judged: did it drop?
//
// The putt is the very simulation the window runs: SetInitialPosition from the
// two texts, then SimulationStep after SimulationStep on this thread's ball.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "putts/rolling_approach.h"
#include "sim/ball_state.h"

namespace putt {

enum class TOutcome {
    Holed,      // at rest in the cup, or still in the cup below green level at the limit
    LippedOut,  // touched the rim or the cup wall, or went below green level, and is out
    Missed,     // never touched the hole
    Moving,     // outside the cup and not at rest at the time limit
    OffGreen,   // on a real green: the centre left the putting surface (ends there)
    Error,      // the simulation raised a floating-point error
};

inline constexpr TOutcome kAllOutcomes[] = {TOutcome::Holed,  TOutcome::LippedOut, TOutcome::Missed,
                                            TOutcome::Moving, TOutcome::OffGreen,  TOutcome::Error};
// Whether a map or a chart of a green shows `outcome`: "off the green" only
// on a real green, so that the plane green's outputs keep their bytes.
inline bool Shown(TOutcome outcome, bool real_green) { return real_green || outcome != TOutcome::OffGreen; }

// Why a putt stopped.
enum class TEnded {
    Decided,    // its outcome could no longer change (only when asked to stop then)
    AtRest,     // the ball came to rest
    TimeLimit,  // the step limit was reached
    Error,      // the simulation raised a floating-point error
    OffGreen,   // the centre left the putting surface of a real green
};

inline constexpr TEnded kAllEndings[] = {TEnded::Decided, TEnded::AtRest, TEnded::TimeLimit, TEnded::Error,
                                         TEnded::OffGreen};

std::string_view OutcomeName(TOutcome outcome);  // "holed", "lipped out", ...
std::optional<TOutcome> OutcomeFromName(std::string_view name);
std::string_view EndedName(TEnded ended);        // "decided", "at rest", "time limit", "error", "off the green"
std::optional<TEnded> EndedFromName(std::string_view name);

// "At rest" is judged over a span of simulated time, whatever the step: the
// speed of the centre and the surface speed of the horizontal spin,
// BallRadius * |(WX, WY)|, both below RestSpeed(Dt) at kRestChecks checks in
// a row, one every kRestCheckInterval of simulated time (rounded to whole
// steps, RestCheckSteps), so held for 9 ms; and a ball lying on a sloped
// green outside the cup only where the green can hold it (SlopeHoldsBall).
//
// Near rest the rolling resistance is never clamped, so VX, WY and the
// resting VZ keep flipping sign: a ball lying on the green bounces by about
// 1.43 g Dt in VZ, the decrements flip VX and WY by about RollingArm g /
// (0.4 r) Dt, and a pass of the contact's friction overshoots by some µm/s
// whatever the step. Measured on a lying ball, the larger of the two speeds:
// 1.2e-5 m/s at 1e-9 to 1e-7 s, 1.5e-5 at 1 µs, 1.4e-3 at 1e-4 s (and
// 2.3e-5, 1.5e-3 on a 10 % slope). The threshold, 1e-4 m/s up to the default
// step and in proportion to the step above it, lies four to eight times
// above that jitter at every step and far below any motion that could
// still carry the ball somewhere. Checking once a millisecond costs nothing
// next to the steps in between.
inline constexpr double kRestSpeed = 1e-4;              // m/s, the threshold at steps up to kRestSpeedStep
inline constexpr double kRestSpeedStep = 1e-6;          // s, the step above which the threshold grows with it
inline constexpr double kRestCheckInterval = 1e-3;      // s of simulated time between checks
inline constexpr int kRestChecks = 10;                  // checks in a row, so held for 9 ms

// m/s, the rest test's threshold at the time step `dt` (s).
double RestSpeed(double dt);
// The steps between two rest checks at the time step `dt` (s):
// kRestCheckInterval rounded to whole steps, at least one (1000 at 1 µs).
std::int64_t RestCheckSteps(double dt);

// Whether the green's rolling resistance can hold a ball lying on it against
// the slope's pull (always on the flat green). On a touching step the torque
// RollingArm m G takes 1.4 RollingArm G / (0.4 r) Dt from the ball's angular
// momentum about the contact point per unit mass (v + 0.4 r w, which friction
// leaves unchanged), and a ball lying on the green touches it on the share f
// of the steps (RollingShare of the green's restitution: 0.4591 for 0.4);
// the pull adds g sin(theta) Dt on every step. So the green holds the ball
// where tan(theta) < 1.4 f RollingArm / (0.4 r) = 3.5 f RollingArm / r: 11.3 %
// on the default green, 7.8 % at stimp 10. Steeper, a ball speeds up
// downhill, however slowly, and is never at rest outside the cup. (At
// 1e-9 s the rounding of the height sets the bounce, which then touches on
// 3/7 of the steps: there the real limit lies some 7 % lower.)
bool SlopeHoldsBall(const TSimParams& p);

inline constexpr double kDefaultTimeLimit = 5;  // s, simulated
inline constexpr double kMaxTimeLimit = 3600;    // s, simulated: 3.6e9 steps for one putt

struct TPuttSetup {
    std::string SpeedText = "1.95";       // m/s, initial speed along +x, as typed in the window
    std::string OffsetText = "0";         // m, offset of the line on the y axis, as typed
    std::int64_t StepLimit = 5'000'000;   // steps of Params.Dt (1 µs) at most
    // Stop as soon as the outcome can no longer change (putts/fate.h) and
    // report the outcome that running to rest would give.
    bool StopWhenDecided = false;
    // degrees, the direction of the aim line from +x towards +y; the start
    // lies on it (sim/initial_position.h)
    std::string AimText = "0";
    // How the ball rolls away from the hole: every step by the time step, or
    // by the rolling model beyond `Handover` (m) from the hole's edge
    // (putts/rolling_approach.h).
    TApproach Approach = TApproach::Exact;
    double Handover = kDefaultHandover;
};

struct TPuttResult {
    TOutcome Outcome = TOutcome::Missed;
    std::string Message;                        // the error's text, for TOutcome::Error
    bool AtRest = false;                        // stopped because the ball came to rest
    TEnded Ended = TEnded::TimeLimit;           // why it stopped
    std::int64_t Steps = 0;                     // steps run
    TBallState Final{};                         // the ball's state at the end
    std::array<std::int64_t, 4> ContactSteps{}; // steps that touched green, bottom, wall, rim
    // m, lowest height of the centre reached (on a real green: inside the
    // hole's circle, BallRadius if it never went there)
    double DeepestZ = 0;
    double DeepestTime = 0;                     // s, when it was first reached
    std::int64_t RolledSteps = 0;               // of Steps, those the rolling model covered (no contacts counted)
    std::int64_t StepsTouching(TSurfaceKind kind) const { return ContactSteps[kind - 1]; }
};

// The number of steps of `dt` (s) that make up `seconds` of simulated time.
std::int64_t StepsForTime(double seconds, double dt);
// The same for this thread's Params.Dt.
std::int64_t StepsForTime(double seconds);

// Called with the step number after the reset (step 0), after every
// `every`-th step, and after the last step if that is not one of them; the
// ball is this thread's `Ball`.
using TStepObserver = std::function<void(std::int64_t step)>;

// Runs one putt on this thread's ball. Throws ESimError if a text is not a
// number (check the texts first); a floating-point error of the simulation
// is reported as TOutcome::Error instead. On a real green (Params.Surface)
// the putt ends at the first step after which the ball's centre lies off the
// putting surface, "off the green" (the steps after it within a batch are
// run again up to it, so the end and every observer are those of a
// step-by-step run).
TPuttResult RunPutt(const TPuttSetup& setup, const TStepObserver& observer = {},
                    std::int64_t every = 1);

// True while the centre is below green level within the hole's circle.
bool InTheCup(const TBallState& ball);

}  // namespace putt
