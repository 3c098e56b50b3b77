#include "putts/green_fate.h"

#include <algorithm>
#include <cmath>

#include "putts/putt_run.h"
#include "sim/green_surface.h"

namespace putt {

TFate FateOnGreen(const TBallState& b, const TSimParams& p, double time_left) {
    const TGreenSurface& green = *p.Surface;
    // In the hole's frame gravity is (GX, GY, -G) everywhere: the potential
    // energy per unit mass is G z - GX x - GY y, and its least value on a
    // circle of radius R about the hole's axis, in the cup's plane, is
    // -g_t R at green level.
    const double g_t = std::hypot(p.GX, p.GY);                               // m/s²
    const double margin = kEnergyMargin + kEnergyGainPerSecond * time_left;  // J/kg
    const double potential = -p.GX * b.X - p.GY * b.Y;                      // J/kg, in-plane part

    if (InTheCup(b)) {
        const double energy = KineticEnergy(b, p) + p.G * b.Z + potential;
        return energy < -g_t * p.HoleRadius - margin ? TFate::Holed : TFate::Open;
    }
    // The time bound below counts the rolling resistance as a vector; per
    // axis (a level raster's straight putt) the edge is at the ball's own
    // height anyway, and no ball outside the cup is decided.
    if (!p.RollAlongSpin) return TFate::Open;

    const double reach = p.HoleRadius + kOutDistanceMargin;  // m
    if (!(b.X * b.X + b.Y * b.Y > reach * reach)) return TFate::Open;
    // Energy only ever leaves the ball (by the scheme's gain margin): with
    // less than the reach circle's least potential it never comes back
    // within reach of the rim, with less than the edge's it never leaves the
    // putting surface. The centre lies at least r above the surface, so its
    // potential is at least that of the surface's point under it.
    const double energy = KineticEnergy(b, p) + p.G * (b.Z - p.BallRadius) + potential;  // J/kg
    if (!(energy < -g_t * reach - margin)) return TFate::Open;
    if (!(energy < green.EdgePotential() - margin)) return TFate::Open;

    // The highest the centre can rise over the surface it rides on, as on
    // the plane: along the normal only the weight's normal part acts.
    const TCentreSurface c = CentreSurface(green.At(b.X, b.Y), p.BallRadius);
    const double length = std::sqrt(1 + c.ZX * c.ZX + c.ZY * c.ZY);
    const double n[3] = {-c.ZX / length, -c.ZY / length, 1 / length};
    const double e = p.Restitution[skGreen];
    const double height = std::max((b.Z - c.Z) / length, 0.0);  // m
    const double normal = b.VX * n[0] + b.VY * n[1] + b.VZ * n[2];              // m/s
    const double up = std::max(normal, 0.0);                                     // m/s
    const double landing = std::sqrt(normal * normal + 2 * p.G * height);        // m/s
    const double rise = std::max(height + up * up / (2 * p.G), e * e * landing * landing / (2 * p.G));  // m
    if (!(rise < 0.02 - kBandMargin)) return TFate::Open;

    // Time to rest, as on the sloped green: each touch takes 1.4 r dW from
    // l = V + 0.4 r W x n, and gravity adds at most its steepest pull along
    // the putting surface. No bound where gravity can win.
    const double hops = 2 * landing / p.G / (1 - e) + kHopsSettle;                     // s
    const double rolling_decel = p.RollingArm[skGreen] * p.G / (0.4 * p.BallRadius);  // m/s²
    const double fall = 1.4 * rolling_decel * kContactShare - green.SteepestPull();    // m/s²
    if (!(fall > 0)) return TFate::Open;
    const double k = 0.4 * p.BallRadius;  // m
    const double lx = b.VX + k * (b.WY * n[2] - b.WZ * n[1]);
    const double ly = b.VY + k * (b.WZ * n[0] - b.WX * n[2]);
    const double lz = b.VZ + k * (b.WX * n[1] - b.WY * n[0]);
    const double within = hops + std::sqrt(lx * lx + ly * ly + lz * lz) / fall + kRestDetection;  // s
    return within < time_left ? TFate::Out : TFate::Open;
}

}  // namespace putt
