#include "putts/slope_fate.h"

#include <algorithm>
#include <cmath>

#include "putts/putt_run.h"

namespace putt {

TFate FateOnSlope(const TBallState& b, const TSimParams& p, double time_left) {
    // In the green's frame gravity is (GX, GY, -G): the potential energy per
    // unit mass is G z - GX x - GY y, and over a circle of radius R about the
    // hole's axis its least value at height z is G z - g_t R.
    const double g_t = std::hypot(p.GX, p.GY);  // m/s², in-plane gravity
    const double margin = kEnergyMargin + kEnergyGainPerSecond * time_left;  // J/kg
    const double potential = -p.GX * b.X - p.GY * b.Y;                      // J/kg, in-plane part

    if (InTheCup(b)) {
        // To leave the cup the centre must reach green level within the
        // hole's circle (the wall keeps it inside below green level).
        const double energy = KineticEnergy(b, p) + p.G * b.Z + potential;
        return energy < -g_t * p.HoleRadius - margin ? TFate::Holed : TFate::Open;
    }

    const double reach = p.HoleRadius + kOutDistanceMargin;  // m
    if (!(b.X * b.X + b.Y * b.Y > reach * reach) || !(b.Z > 0)) return TFate::Open;

    // The highest the centre can rise, as on the flat green: along the
    // green's normal only G acts, so the flat rule's argument holds.
    const double e = p.Restitution[skGreen];
    const double height = std::max(b.Z - p.BallRadius, 0.0);                      // m
    const double up = std::max(b.VZ, 0.0);                                        // m/s
    const double landing = std::sqrt(b.VZ * b.VZ + 2 * p.G * height);             // m/s
    const double rise = std::max(height + up * up / (2 * p.G), e * e * landing * landing / (2 * p.G));  // m
    if (!(rise < 0.02 - kBandMargin)) return TFate::Open;

    if (p.Sloped) {
        // Energy only ever leaves a rolling ball (by the scheme's gain
        // margin): below the lowest point of the reach circle, it cannot
        // come back within reach of the rim, wherever it rolls.
        const double energy = KineticEnergy(b, p) + p.G * (b.Z - p.BallRadius) + potential;  // J/kg
        if (!(energy < -g_t * reach - margin)) return TFate::Open;
    } else if (!AwayAlongBothAxes(b)) {
        return TFate::Open;
    }

    // Time to rest. The hops die out as on the flat green. Then each touch
    // takes 1.4 r dW from the ball's angular momentum about the contact point
    // per unit mass, l = V + 0.4 r W x n (against its direction while the
    // ball rolls; friction leaves l unchanged), and gravity adds at most g_t
    // per second: |l| falls at least at 1.4 a share - g_t, where a is the
    // rolling deceleration of a touching step. No bound where gravity can
    // win: the ball may never stop; nor where the green cannot hold a ball
    // lying on it (the rest test then never finds it at rest), which the
    // share of a third only implies for a green's restitution below 0.5.
    const double hops = 2 * landing / p.G / (1 - e) + kHopsSettle;                     // s
    const double rolling_decel = p.RollingArm[skGreen] * p.G / (0.4 * p.BallRadius);  // m/s²
    const double fall = 1.4 * rolling_decel * kContactShare - g_t;                     // m/s²
    if (!(fall > 0) || !SlopeHoldsBall(p)) return TFate::Open;
    const double l = std::hypot(b.VX + 0.4 * p.BallRadius * b.WY, b.VY - 0.4 * p.BallRadius * b.WX);  // m/s
    const double within = hops + l / fall + kRestDetection;  // s
    return within < time_left ? TFate::Out : TFate::Open;
}

}  // namespace putt
