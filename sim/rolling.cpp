#include "sim/rolling.h"

#include <cmath>

namespace putt {
namespace {

// Steps of the vertical motion run to find the share: the share settles to
// five digits within 2e5 steps (restitution 0.3 to 0.8); 1e6 take a few ms.
constexpr int kShareSteps = 1'000'000;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRollingMass = 1.4;  // (m + I / r²) / m of a solid sphere

// The share of the last restitution asked for on this thread: a map's putts
// all ask for the same one.
struct TShareCache {
    double Restitution = std::nan("");
    double Share = 0;
};
thread_local TShareCache ShareCache;

double Sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

double RollingShare(double e) {
    // The step's vertical motion of a ball on the green, with the height
    // above its resting height in units of g Dt² and the vertical speed in
    // units of g Dt: gravity, the move, and where the move goes below the
    // green the move taken back and made again with -e times the speed.
    double z = 0, v = 0;
    int touching = 0;
    for (int i = 0; i < kShareSteps; ++i) {
        v -= 1;
        if (z + v < 0) {
            ++touching;
            v = -e * v;
        }
        z += v;
    }
    return static_cast<double>(touching) / kShareSteps;
}

TSurfaceGravity GravityAt(const TSimParams& p, double, double) { return {p.GX, p.GY, p.G}; }

TRollingModel RollingModelOf(const TSimParams& p) {
    const double e = p.Restitution[skGreen];
    if (!(ShareCache.Restitution == e)) ShareCache = {e, RollingShare(e)};
    TRollingModel m;
    m.Share = ShareCache.Share;
    m.ResistancePerG = m.Share * p.RollingArm[skGreen] / (0.4 * p.BallRadius);
    const double cd = m.Share * p.DragCoefSurface + (1 - m.Share) * p.DragCoefFree;
    m.Drag = 0.5 * cd * p.AirDensity * kPi * p.BallRadius * p.BallRadius / p.BallMass / kRollingMass;
    m.AlongSpin = p.RollAlongSpin;
    return m;
}

void RollingAcceleration(const TRollingModel& m, const TSimParams& p, const TRollingState& s, double& ax,
                         double& ay) {
    const TSurfaceGravity g = GravityAt(p, s.X, s.Y);
    const double resistance = m.ResistancePerG * g.Normal;  // m/s²
    double ux, uy;  // the direction the rolling resistance acts against
    if (m.AlongSpin) {
        const double speed = std::sqrt(s.VX * s.VX + s.VY * s.VY);
        ux = s.VX / speed;
        uy = s.VY / speed;
    } else {
        ux = Sign(s.VX);
        uy = Sign(s.VY);
    }
    ax = g.X / kRollingMass - resistance * ux - m.Drag * s.VX * std::fabs(s.VX);
    ay = g.Y / kRollingMass - resistance * uy - m.Drag * s.VY * std::fabs(s.VY);
}

double MaxDeceleration(const TRollingModel& m, const TSimParams& p, double x, double y, double speed) {
    const TSurfaceGravity g = GravityAt(p, x, y);
    const double along = std::sqrt(g.X * g.X + g.Y * g.Y) / kRollingMass;                   // m/s²
    const double resistance = m.ResistancePerG * g.Normal * (m.AlongSpin ? 1 : std::sqrt(2.0));  // m/s²
    return along + resistance + m.Drag * speed * speed * std::sqrt(2.0);
}

TRollingState RollingStep(const TRollingModel& m, const TSimParams& p, const TRollingState& s, double h) {
    // dX/dt = V, dV/dt = RollingAcceleration.
    const auto at = [&](const TRollingState& base, double dt, double kx, double ky, double kvx, double kvy) {
        return TRollingState{base.X + dt * kx, base.Y + dt * ky, base.VX + dt * kvx, base.VY + dt * kvy};
    };
    double a1x, a1y, a2x, a2y, a3x, a3y, a4x, a4y;
    RollingAcceleration(m, p, s, a1x, a1y);
    const TRollingState s2 = at(s, h / 2, s.VX, s.VY, a1x, a1y);
    RollingAcceleration(m, p, s2, a2x, a2y);
    const TRollingState s3 = at(s, h / 2, s2.VX, s2.VY, a2x, a2y);
    RollingAcceleration(m, p, s3, a3x, a3y);
    const TRollingState s4 = at(s, h, s3.VX, s3.VY, a3x, a3y);
    RollingAcceleration(m, p, s4, a4x, a4y);
    const double w = h / 6;
    return {s.X + w * (s.VX + 2 * s2.VX + 2 * s3.VX + s4.VX), s.Y + w * (s.VY + 2 * s2.VY + 2 * s3.VY + s4.VY),
            s.VX + w * (a1x + 2 * a2x + 2 * a3x + a4x), s.VY + w * (a1y + 2 * a2y + 2 * a3y + a4y)};
}

}  // namespace putt
