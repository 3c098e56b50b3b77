// When a putt's outcome can no longer change, so that a capture map can stop
// it early and still report what running it to rest would have given.
//
// Three rules, each a sufficient condition that follows from the physics of
// this model; docs/cli.md gives the argument and the margins. Where neither
// holds, the putt goes on.
#pragma once

#include "sim/ball_state.h"

namespace putt {

enum class TFate {
    Open,   // the putt must go on
    Holed,  // in the cup for good: it ends in the cup, at rest or at the limit
    Out,    // out for good: it comes to rest outside the hole before the limit
    Moving, // still moving at the limit: outside the hole and not at rest then
};

// The fate of the ball `b` with `time_left` (s) of simulated time still to
// run before the time limit. Safe to call at any step; cheap (no loops).
TFate FateOf(const TBallState& b, const TSimParams& p, double time_left);

// The ball's rule for "out for good" without the time: if it holds, the
// time (s) within which the ball is sure to be at rest (found so by the rest
// test); infinity if it does not hold.
double OutForGoodWithin(const TBallState& b, const TSimParams& p);

// The ball's rule for "still moving at the limit" without the time: the time
// (s) from now during which no rest check can find it at rest while it stays
// out of the hole; 0 where the rule cannot tell.
double StillMovingFor(const TBallState& b, const TSimParams& p);

// Kinetic energy per unit mass, translation and spin (I/m = 0.4 r²), J/kg.
double KineticEnergy(const TBallState& b, const TSimParams& p);

// Moving and spinning away from the hole along both axes, or still on an
// axis and not moving across it: on a flat green nothing but a contact can
// turn such a ball back towards the hole.
bool AwayAlongBothAxes(const TBallState& b);

// The margins the rules keep (see docs/cli.md), exposed for the tests.
inline constexpr double kOutDistanceMargin = 0.005;   // m, beyond the hole's circle
inline constexpr double kBandMargin = 0.002;          // m, below the top of the band without Magnus terms
inline constexpr double kEnergyMargin = 0.01;         // J/kg, below green level (1 mm of height)
inline constexpr double kEnergyGainPerSecond = 1e-3;  // J/kg per s of remaining time, above any gain the scheme allows
inline constexpr double kRestDetection = 0.05;        // s, the at-rest test's own delay (10 checks 1 ms apart), with room to spare
inline constexpr double kContactShare = 1.0 / 3;      // least share of steps that touch the green while rolling
inline constexpr double kHopsSettle = 0.002;          // s, the last, tiny hops before that share holds
inline constexpr double kMaxContactShare = 0.5;       // most share of any stretch of steps that touch the green (461 of 1000 at 1 µs) ...
inline constexpr double kShareWindow = 0.001;         // s, ... give or take the steps of this much time, at every step
inline constexpr double kRestMomentum = 1.5e-4;       // m/s, above 1.4 kRestSpeed: no looking at rest above it (scaled as RestSpeed)
inline constexpr double kEnergySlack = 1.01;          // the scheme's gains in kinetic energy, many times over
inline constexpr double kRoundingShrink = 1e-6;       // m/s², the momenta's rounding per step, many times over

}  // namespace putt
