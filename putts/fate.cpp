#include "putts/fate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "putts/putt_run.h"
#include "putts/slope_fate.h"

namespace putt {
namespace {

int Direction(double position, double velocity, double spin_along) {
    // The side of the hole the ball is on along one axis; on the axis itself,
    // the side it is heading for.
    if (position != 0) return position > 0 ? 1 : -1;
    if (velocity != 0) return velocity > 0 ? 1 : -1;
    if (spin_along != 0) return spin_along > 0 ? 1 : -1;
    return 0;
}

// In the cup below green level with too little energy, by a margin, to lift
// the centre to green level: per unit mass, translation, spin (a solid
// sphere, I/m = 0.4 r²) and height with zero at green level.
bool InForGood(const TBallState& b, const TSimParams& p, double time_left) {
    if (!InTheCup(b)) return false;
    const double v2 = b.VX * b.VX + b.VY * b.VY + b.VZ * b.VZ;  // m²/s²
    const double w2 = b.WX * b.WX + b.WY * b.WY + b.WZ * b.WZ;  // rad²/s²
    const double energy = 0.5 * v2 + 0.5 * 0.4 * p.BallRadius * p.BallRadius * w2 + p.G * b.Z;  // J/kg
    return energy < -(kEnergyMargin + kEnergyGainPerSecond * time_left);
}

}  // namespace

// On the flat green beyond the hole's circle, moving and spinning away from
// the hole along both axes, low enough never to leave the band without
// Magnus terms: how long it takes at most to come to rest.
double OutForGoodWithin(const TBallState& b, const TSimParams& p) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    const double reach = p.HoleRadius + kOutDistanceMargin;
    if (!(b.X * b.X + b.Y * b.Y > reach * reach) || !(b.Z > 0)) return kNever;

    // Rolling in +x means WY > 0, rolling in +y means WX < 0: away from the
    // hole along an axis, both the velocity and its rolling spin must point
    // away (no backspin that could pull the ball back).
    const int dx = Direction(b.X, b.VX, b.WY), dy = Direction(b.Y, b.VY, -b.WX);
    if (b.VX * dx < 0 || b.WY * dx < 0 || b.VY * dy < 0 || -b.WX * dy < 0) return kNever;
    if (dx == 0 && (b.VX != 0 || b.WY != 0)) return kNever;
    if (dy == 0 && (b.VY != 0 || b.WX != 0)) return kNever;

    // The highest the centre can rise: on its way up now, or after its next
    // landing. Flight only brakes VZ, and a green contact sets it to -e times
    // its value, so no later hop is higher than the rebound of the next
    // landing, whose speed is at most that of a fall from here.
    const double e = p.Restitution[skGreen];
    const double height = std::max(b.Z - p.BallRadius, 0.0);                      // m, above rolling height
    const double up = std::max(b.VZ, 0.0);                                        // m/s
    const double landing = std::sqrt(b.VZ * b.VZ + 2 * p.G * height);             // m/s, falling or not
    const double rise = std::max(height + up * up / (2 * p.G), e * e * landing * landing / (2 * p.G));  // m
    if (!(rise < 0.02 - kBandMargin)) return kNever;

    // Time to rest: the hops die out within 2 u / g / (1 - e) (u the landing
    // speed) and a few milliseconds of ever smaller hops; after that the ball
    // touches the green at least every third step (the discrete bounce of a
    // ball lying on the green), and each touch takes 1.4 r dW from
    // VX + 0.4 r WY and from VY - 0.4 r WX, which friction leaves unchanged
    // (the ball's angular momentum about the contact point).
    const double hops = 2 * landing / p.G / (1 - e) + kHopsSettle;                 // s
    const double rolling_decel = p.RollingArm[skGreen] * p.G / (0.4 * p.BallRadius);  // m/s², per touching step
    const double l1 = std::fabs(b.VX + 0.4 * p.BallRadius * b.WY);                 // m/s
    const double l2 = std::fabs(b.VY - 0.4 * p.BallRadius * b.WX);                 // m/s
    const double rolling = std::max(l1, l2) / (1.4 * rolling_decel * kContactShare);  // s
    return hops + rolling + kRestDetection;
}

TFate FateOf(const TBallState& b, const TSimParams& p, double time_left) {
    // A sloped green, or an aimed putt's rolling resistance: their own rules.
    if (p.Sloped || p.RollAlongSpin) [[unlikely]]
        return FateOnSlope(b, p, time_left);
    if (InForGood(b, p, time_left)) return TFate::Holed;
    if (OutForGoodWithin(b, p) < time_left) return TFate::Out;
    return TFate::Open;
}

}  // namespace putt
