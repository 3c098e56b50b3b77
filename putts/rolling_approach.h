// The rolling approach: a putt whose ball rolls by the mean law of a rolling
// ball (sim/rolling.h) while it is away from the hole, and by the time step
// where the hole, or coming to rest, needs the stiff contacts.
//
// A putt of a few metres is millions of steps of 1 µs, yet what the hole does
// is decided in its last tenths of a metre. Away from the hole the ball's
// centre touches nothing but the green, and its motion is the smooth one of a
// ball rolling without slipping; there the approach integrates that motion in
// steps of a millisecond. It hands the ball to the time step
//  - before it comes within the handover distance of the hole's edge (the
//    ball's centre from the hole's circle; the model's step never carries it
//    nearer), and
//  - when it has slowed nearly to rest (below kSettleSpeed), so that coming
//    to rest, and whether a slope holds the ball, are judged by the step
//    itself;
//  - on a real green, before a step of the model that would end off the
//    putting surface: the time step finds the step that leaves it;
// as a ball lying on the green, rolling without slipping: Z = r, VZ = 0, the
// spin V / r, as a putt starts, and the spin about the normal it has (on a
// curved green the same on the surface its centre rides on, about that
// surface's normal). It
// takes the ball back where it rolls cleanly beyond the handover distance
// (after a lip-out, or rolling back down a slope): resting on the green in
// its bounce of a few g Dt², its contact point nearly at rest; its rolling
// velocity is then the one the green's friction leaves, (V + 0.4 r W x n) /
// 1.4.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/ball_state.h"
#include "sim/rolling.h"

namespace putt {

enum class TApproach {
    Exact,    // every step of the putt by the time step
    Rolling,  // the rolling model away from the hole
};

std::string_view ApproachName(TApproach approach);  // "exact", "rolling"
std::optional<TApproach> ApproachFromName(std::string_view name);

// m, from the hole's edge: the default handover distance (docs/rolling.md
// gives the measurement that chose it).
inline constexpr double kDefaultHandover = 0.02;
// m/s: below this speed the time step takes the ball to rest.
inline constexpr double kSettleSpeed = 0.01;

// The approach of one putt on this thread's Ball and Params. Made after the
// reset; Update between batches of steps, and Advance in place of the steps
// while Active.
class TRollingApproach {
public:
    explicit TRollingApproach(double handover);

    // Hands the ball over or takes it back (see above).
    void Update();
    bool Active() const { return Active_; }
    // Moves Ball on by `steps` steps of Params.Dt (at most a millisecond's)
    // by the rolling model; leaves it as a ball lying on the green, rolling.
    // A step the model cannot make (a value beyond the double range) or
    // that would end off a real green's putting surface leaves Ball as it
    // was and the approach inactive: false.
    bool Advance(std::int64_t steps);

private:
    bool NearTheHole(double x, double y, double speed) const;
    bool RollsCleanly(const TBallState& b) const;
    double SlowestRolling(const TRollingState& s) const;

    double Handover;  // m, from the hole's edge
    TRollingModel Model;
    bool Active_ = false;
    TRollingState State;
    double SpinZ = 0;             // rad/s, about the normal
    double StartTime = 0;         // s, Ball.Time when the model took the ball
    std::int64_t StepsRolled = 0;  // steps of Params.Dt since then
};

}  // namespace putt
