#include "sim/rolling.h"

#include <algorithm>
#include <cmath>

#include "sim/contact.h"
#include "sim/green_surface.h"

namespace putt {
namespace {

// Steps of the vertical motion run to find the share: the share settles to
// five digits within 2e5 steps (restitution 0.3 to 0.8); 1e6 take a few ms.
constexpr int kShareSteps = 1'000'000;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRollingMass = 1.4;  // (m + I / r²) / m of a solid sphere

// The last green's contacts on this thread: a map's putts all ask for the
// same ones.
struct TContactsCache {
    double Restitution = std::nan("");
    double Kick = 0;  // of the impulse loop's pass, in units of g Dt
    double Share = 0;
    double Passes = 0;
};
thread_local TContactsCache ContactsCache;

// Steps of the vertical motion run for the mean passes.
constexpr int kPassSteps = 100'000;

double Sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// m: the curvatures of a curved green's ground are central differences of
// its slopes over twice this: their error, span² / 6 times the slopes' third
// derivatives (some 1e-8 /m on a raster of 0.25 m cells), and the slopes'
// rounding over the span (1e-13 /m) are far below the curvatures themselves
// (1e-2 /m); across a patch's edge, where the curvature jumps, they average it.
constexpr double kCurvatureSpan = 1e-4;

// The patch of a real green's surface under the model's ball.
thread_local TPatchCache GroundPatch;

// |N|² = 1 + ZX² + ZY², N = (-ZX, -ZY, 1) the ground's normal unnormalised.
double Tilt2(const TRollingGround& g) { return 1 + g.ZX * g.ZX + g.ZY * g.ZY; }

// m/s², the centripetal part V^T H V of the centre's vertical acceleration
// along the ground.
double Bending(const TRollingGround& g, double vx, double vy) {
    return vx * (g.ZXX * vx + g.ZXY * vy) + vy * (g.ZXY * vx + g.ZYY * vy);
}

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

double MeanPasses(double e, double kick, double g_dt) {
    // RollingShare's motion, with the loop's passes counted at each touch:
    // the normal velocity goes from v (< 0) to v + n kick, and the loop
    // ends once it reaches -e v.
    const double step_kick = kick / g_dt;  // in units of g Dt
    double z = 0, v = 0;
    long touching = 0, passes = 0;
    for (int i = 0; i < kPassSteps; ++i) {
        v -= 1;
        if (z + v < 0) {
            ++touching;
            passes += std::max(1L, static_cast<long>(std::ceil(-(1 + e) * v / step_kick)));
            v = -e * v;
        }
        z += v;
    }
    return touching ? static_cast<double>(passes) / static_cast<double>(touching) : 0;
}

TRollingGround GroundAt(const TSimParams& p, double x, double y) {
    if (!p.Curved) return {};
    const TGreenSurface& green = *p.Surface;
    const double r = p.BallRadius;
    const auto centre = [&](double u, double v) { return CentreSurface(green.At(u, v, GroundPatch), r); };
    const TCentreSurface at = centre(x, y), east = centre(x + kCurvatureSpan, y), west = centre(x - kCurvatureSpan, y),
                         north = centre(x, y + kCurvatureSpan), south = centre(x, y - kCurvatureSpan);
    const double span = 2 * kCurvatureSpan;  // m
    return {at.ZX, at.ZY, (east.ZX - west.ZX) / span, ((east.ZY - west.ZY) / span + (north.ZX - south.ZX) / span) / 2,
            (north.ZY - south.ZY) / span};
}

TSurfaceGravity GravityAt(const TSimParams& p, const TRollingGround& ground) {
    if (!p.Curved) return {p.GX, p.GY, 0, p.G};
    // (GX, GY, -G) less its part along N = (-ZX, -ZY, 1).
    const double along = (-ground.ZX * p.GX - ground.ZY * p.GY - p.G) / Tilt2(ground);  // per |N|²
    return {p.GX + along * ground.ZX, p.GY + along * ground.ZY, -p.G - along, p.G};
}

TSurfaceGravity GravityAt(const TSimParams& p, double x, double y) { return GravityAt(p, GroundAt(p, x, y)); }

double RollingSpeed(const TRollingState& s, const TRollingGround& ground) {
    const double vz = ground.ZX * s.VX + ground.ZY * s.VY;  // m/s
    return std::sqrt(s.VX * s.VX + s.VY * s.VY + vz * vz);
}

TRollingModel RollingModelOf(const TSimParams& p) {
    const double e = p.Restitution[skGreen];
    const double kick = kContactForce / p.BallMass * kContactPass;  // m/s, one pass's normal velocity
    const double g_dt = p.G * p.Dt;                                 // m/s, a step's gravity
    if (!(ContactsCache.Restitution == e && ContactsCache.Kick == kick / g_dt))
        ContactsCache = {e, kick / g_dt, RollingShare(e), MeanPasses(e, kick, g_dt)};
    TRollingModel m;
    m.Share = ContactsCache.Share;
    m.ResistancePerG = m.Share * p.RollingArm[skGreen] / (0.4 * p.BallRadius);
    const double cd = m.Share * p.DragCoefSurface + (1 - m.Share) * p.DragCoefFree;
    m.Drag = 0.5 * cd * p.AirDensity * kPi * p.BallRadius * p.BallRadius / p.BallMass / kRollingMass;
    m.AlongSpin = p.RollAlongSpin;
    // Per touching step: the torsional friction of the weight, torque
    // 2/3 SpinArm Mu m G, over the step, and of the loop's force Mu F over
    // each pass (I = 0.4 m r²).
    const double inertia = 0.4 * p.BallMass * p.BallRadius * p.BallRadius;  // kg m²
    const double lever = 2.0 / 3 * p.SpinArm[skGreen] * p.Friction[skGreen];  // m
    const double resting = lever * p.BallMass * p.G / inertia * p.Dt;          // rad/s
    const double pass = lever * kContactForce / inertia * kContactPass;        // rad/s
    m.SpinDecay = m.Share * (resting + ContactsCache.Passes * pass) / p.Dt;
    return m;
}

double SpunDown(const TRollingModel& m, double wz, double h) {
    const double left = std::fabs(wz) - m.SpinDecay * h;  // rad/s
    return left > 0 ? std::copysign(left, wz) : 0;
}

namespace {

// dV/dt on a curved green (the header's second law).
void CurvedAcceleration(const TRollingModel& m, const TSimParams& p, const TRollingState& s, double& ax,
                        double& ay) {
    const TRollingGround ground = GroundAt(p, s.X, s.Y);
    const double vz = ground.ZX * s.VX + ground.ZY * s.VY;  // m/s, along the ground
    const double speed = std::sqrt(s.VX * s.VX + s.VY * s.VY + vz * vz);
    const TSurfaceGravity g = GravityAt(p, ground);
    const double resistance = m.ResistancePerG * g.Normal / speed;  // 1/s, per m/s of velocity
    // T: the forces on the centre, shared with the spin.
    const double tx = g.X / kRollingMass - resistance * s.VX - m.Drag * s.VX * std::fabs(s.VX);
    const double ty = g.Y / kRollingMass - resistance * s.VY - m.Drag * s.VY * std::fabs(s.VY);
    const double tz = g.Z / kRollingMass - resistance * vz - m.Drag * vz * std::fabs(vz);
    const double held = (tz - ground.ZX * tx - ground.ZY * ty - Bending(ground, s.VX, s.VY)) / Tilt2(ground);
    ax = tx + ground.ZX * held;
    ay = ty + ground.ZY * held;
}

}  // namespace

void RollingAcceleration(const TRollingModel& m, const TSimParams& p, const TRollingState& s, double& ax,
                         double& ay) {
    if (p.Curved) return CurvedAcceleration(m, p, s, ax, ay);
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
    const TRollingGround ground = GroundAt(p, x, y);
    const TSurfaceGravity g = GravityAt(p, ground);
    const double along = std::sqrt(g.X * g.X + g.Y * g.Y + g.Z * g.Z) / kRollingMass;            // m/s²
    const double resistance = m.ResistancePerG * g.Normal * (m.AlongSpin ? 1 : std::sqrt(2.0));  // m/s²
    // On curved ground the normal's pull that bends the path, at most
    // speed² times the curvatures' size.
    const double bending = speed * speed *
                           std::sqrt(ground.ZXX * ground.ZXX + 2 * ground.ZXY * ground.ZXY + ground.ZYY * ground.ZYY);
    return along + resistance + m.Drag * speed * speed * std::sqrt(p.Curved ? 3.0 : 2.0) + bending;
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
