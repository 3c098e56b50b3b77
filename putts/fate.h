// When a putt's outcome can no longer change, so that a capture map can stop
// it early and still report what running it to rest would have given.
//
// Two rules, each a sufficient condition that follows from the physics of
// this model; docs/cli.md gives the argument and the margins. Where neither
// holds, the putt goes on.
#pragma once

#include "sim/ball_state.h"

namespace putt {

enum class TFate {
    Open,   // the putt must go on
    Holed,  // in the cup for good: it ends in the cup, at rest or at the limit
    Out,    // out for good: it comes to rest outside the hole before the limit
};

// The fate of the ball `b` with `time_left` (s) of simulated time still to
// run before the time limit. Safe to call at any step; cheap (no loops).
TFate FateOf(const TBallState& b, const TSimParams& p, double time_left);

// The ball's rule for "out for good" without the time: if it holds, the
// time (s) within which the ball is sure to be at rest (found so by the rest
// test); infinity if it does not hold.
double OutForGoodWithin(const TBallState& b, const TSimParams& p);

// The margins the rules keep (see docs/cli.md), exposed for the tests.
inline constexpr double kOutDistanceMargin = 0.005;   // m, beyond the hole's circle
inline constexpr double kBandMargin = 0.002;          // m, below the top of the band without Magnus terms
inline constexpr double kEnergyMargin = 0.01;         // J/kg, below green level (1 mm of height)
inline constexpr double kEnergyGainPerSecond = 1e-3;  // J/kg per s of remaining time, above any gain the scheme allows
inline constexpr double kRestDetection = 0.05;        // s, the at-rest test's own delay, with room to spare
inline constexpr double kContactShare = 1.0 / 3;      // least share of steps that touch the green while rolling
inline constexpr double kHopsSettle = 0.002;          // s, the last, tiny hops before that share holds

}  // namespace putt
