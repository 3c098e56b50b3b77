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
    Error,      // the simulation raised a floating-point error
};

inline constexpr TOutcome kAllOutcomes[] = {TOutcome::Holed, TOutcome::LippedOut, TOutcome::Missed,
                                            TOutcome::Moving, TOutcome::Error};

// Why a putt stopped.
enum class TEnded {
    Decided,    // its outcome could no longer change (only when asked to stop then)
    AtRest,     // the ball came to rest
    TimeLimit,  // the step limit was reached
    Error,      // the simulation raised a floating-point error
};

inline constexpr TEnded kAllEndings[] = {TEnded::Decided, TEnded::AtRest, TEnded::TimeLimit, TEnded::Error};

std::string_view OutcomeName(TOutcome outcome);  // "holed", "lipped out", ...
std::optional<TOutcome> OutcomeFromName(std::string_view name);
std::string_view EndedName(TEnded ended);        // "decided", "at rest", "time limit", "error"
std::optional<TEnded> EndedFromName(std::string_view name);

// "At rest": the speed of the centre and the surface speed of the horizontal
// spin, BallRadius * |(WX, WY)|, both below kRestSpeed at kRestChecks checks in
// a row, one every kRestCheckSteps steps. Near rest the rolling resistance is
// never clamped, so VX, WY and the resting VZ keep flipping sign by a few µm/s;
// the threshold lies well above that jitter and far below any motion that could
// still carry the ball somewhere. Checking once a millisecond costs nothing
// next to the thousand steps in between.
inline constexpr double kRestSpeed = 1e-4;              // m/s
inline constexpr std::int64_t kRestCheckSteps = 1000;   // steps, 1 ms of simulated time
inline constexpr int kRestChecks = 10;                  // checks in a row, so held for 9 ms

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
    double DeepestZ = 0;                        // m, lowest height of the centre reached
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
// is reported as TOutcome::Error instead.
TPuttResult RunPutt(const TPuttSetup& setup, const TStepObserver& observer = {},
                    std::int64_t every = 1);

// True while the centre is below green level within the hole's circle.
bool InTheCup(const TBallState& ball);

}  // namespace putt
