#include "putts/rolling_approach.h"

#include <cmath>

#include "putts/putt_run.h"
#include "sim/green_surface.h"
#include "sim/step.h"

namespace putt {
namespace {

constexpr std::string_view kApproachNames[] = {"exact", "rolling"};

// What "rolls cleanly" allows, each far above what the step leaves on a ball
// rolling on the green (a bounce of a few g Dt², 2e-11 m and 1.5e-5 m/s; a
// slip that the contacts' friction keeps flipping by some 1e-5 m/s) and far
// below a hop or a slide that would change its course.
constexpr double kCleanHeight = 1e-9;    // m, |Z - r|
constexpr double kCleanVZ = 1e-4;        // m/s
constexpr double kCleanSlip = 1e-4;      // m/s, each component of the contact point's velocity

// The unit normal of a curved green's ground of slopes (zx, zy): (-zx, -zy, 1) / |(-zx, -zy, 1)|.
struct TNormal {
    double X, Y, Z;
};
TNormal NormalOf(double zx, double zy) {
    const double length = std::sqrt(1 + zx * zx + zy * zy);
    return {-zx / length, -zy / length, 1 / length};
}

}  // namespace

std::string_view ApproachName(TApproach approach) { return kApproachNames[static_cast<int>(approach)]; }

std::optional<TApproach> ApproachFromName(std::string_view name) {
    for (TApproach a : {TApproach::Exact, TApproach::Rolling})
        if (ApproachName(a) == name) return a;
    return std::nullopt;
}

TRollingApproach::TRollingApproach(double handover) : Handover(handover), Model(RollingModelOf(Params)) {}

// Within the handover distance of the hole's edge, or so near it that the
// longest step at `speed` could carry the ball there.
bool TRollingApproach::NearTheHole(double x, double y, double speed) const {
    const double longest = static_cast<double>(RestCheckSteps(Params.Dt)) * Params.Dt;  // s, the longest Advance
    const double travel = (speed + longest * MaxDeceleration(Model, Params, x, y, speed)) * longest;  // m, at most
    const double reach = Params.HoleRadius + Handover + travel;  // m, from the hole's axis
    return !(x * x + y * y > reach * reach);
}

bool TRollingApproach::RollsCleanly(const TBallState& b) const {
    const double r = Params.BallRadius;
    if (!Params.Curved)
        return std::fabs(b.Z - r) < kCleanHeight && std::fabs(b.VZ) < kCleanVZ &&
               std::fabs(b.VX - r * b.WY) < kCleanSlip && std::fabs(b.VY + r * b.WX) < kCleanSlip;
    // On a curved green the same along the ground's normal n: the centre on
    // its surface, its velocity along it, and the contact point's velocity,
    // V - r W x n, nearly 0.
    const TCentreSurface c = CentreSurface(Params.Surface->At(b.X, b.Y), r);
    const TNormal n = NormalOf(c.ZX, c.ZY);
    const double wxn[3] = {b.WY * n.Z - b.WZ * n.Y, b.WZ * n.X - b.WX * n.Z, b.WX * n.Y - b.WY * n.X};
    return std::fabs(b.Z - c.Z) < kCleanHeight && std::fabs(b.VX * n.X + b.VY * n.Y + b.VZ * n.Z) < kCleanVZ &&
           std::fabs(b.VX - r * wxn[0]) < kCleanSlip && std::fabs(b.VY - r * wxn[1]) < kCleanSlip &&
           std::fabs(b.VZ - r * wxn[2]) < kCleanSlip;
}

// m/s, the least speed at which the model keeps the ball: a step of a
// millisecond cannot carry it through rest from there, and below it the
// time step takes over.
double TRollingApproach::SlowestRolling(const TRollingState& s) const {
    const double speed = RollingSpeed(s, GroundAt(Params, s.X, s.Y));
    const double longest = static_cast<double>(RestCheckSteps(Params.Dt)) * Params.Dt;  // s, the longest Advance
    return std::fmax(kSettleSpeed, 2 * longest * MaxDeceleration(Model, Params, s.X, s.Y, speed));
}

void TRollingApproach::Update() {
    TBallState& b = Ball;
    if (Active_) {
        const double speed = RollingSpeed(State, GroundAt(Params, State.X, State.Y));
        if (NearTheHole(State.X, State.Y, speed) || speed < SlowestRolling(State)) Active_ = false;
        return;  // Ball is the ball lying on the green that Advance left
    }
    if (Model.Share <= 0 || Params.Friction[skGreen] <= 0) return;  // no rolling to model
    if (!RollsCleanly(b)) return;
    // The rolling velocity friction leaves: the angular momentum about the
    // contact point per unit mass, L = V + 0.4 r W x n, over 1.4.
    const double r = Params.BallRadius;
    TRollingState s;
    if (!Params.Curved) {
        s = {b.X, b.Y, (b.VX + 0.4 * r * b.WY) / 1.4, (b.VY - 0.4 * r * b.WX) / 1.4};
        SpinZ = b.WZ;
    } else {
        // On a curved green, L's part along the ground (its x and y), and
        // the spin about its normal.
        const TCentreSurface c = CentreSurface(Params.Surface->At(b.X, b.Y), r);
        const TNormal n = NormalOf(c.ZX, c.ZY);
        const double lx = b.VX + 0.4 * r * (b.WY * n.Z - b.WZ * n.Y), ly = b.VY + 0.4 * r * (b.WZ * n.X - b.WX * n.Z),
                     lz = b.VZ + 0.4 * r * (b.WX * n.Y - b.WY * n.X);
        const double ln = lx * n.X + ly * n.Y + lz * n.Z;
        s = {b.X, b.Y, (lx - ln * n.X) / 1.4, (ly - ln * n.Y) / 1.4};
        SpinZ = b.WX * n.X + b.WY * n.Y + b.WZ * n.Z;
    }
    const double speed = RollingSpeed(s, GroundAt(Params, s.X, s.Y));
    if (!std::isfinite(speed) || NearTheHole(s.X, s.Y, speed) || !(speed > 2 * SlowestRolling(s))) return;
    State = s;
    StartTime = b.Time;
    StepsRolled = 0;
    Active_ = true;
}

bool TRollingApproach::Advance(std::int64_t steps) {
    const TSimParams& p = Params;
    const double h = static_cast<double>(steps) * p.Dt;  // s
    const TRollingState before = State;
    const TRollingState after = RollingStep(Model, p, State, h);
    if (!std::isfinite(after.X) || !std::isfinite(after.Y) || !std::isfinite(after.VX) || !std::isfinite(after.VY)) {
        Active_ = false;  // parameters beyond the model's reach: the time step goes on from the ball as it is
        return false;
    }
    // A real green's putting surface ends the model's roll: the step, from
    // the ball as it is, finds the step at which the ball leaves it.
    if (p.Surface && !p.Surface->OnGreen(after.X, after.Y)) {
        Active_ = false;
        return false;
    }
    State = after;
    StepsRolled += steps;
    TBallState& b = Ball;
    const double r = p.BallRadius;
    b.X = State.X;
    b.Y = State.Y;
    b.VX = State.VX;
    b.VY = State.VY;
    const double spin_z = SpunDown(Model, SpinZ, h);  // rad/s
    if (!p.Curved) {
        b.Z = r;
        b.VZ = 0;
        // Rolling without slipping: VX - r WY = 0, VY + r WX = 0.
        b.WX = -State.VY / r;
        b.WY = State.VX / r;
        b.WZ = spin_z;
    } else {
        // On the ground, along it, rolling without slipping about its
        // normal n: W = n x V / r, and the spin about n.
        const TCentreSurface c = CentreSurface(p.Surface->At(b.X, b.Y), r);
        const TNormal n = NormalOf(c.ZX, c.ZY);
        b.Z = c.Z;
        b.VZ = c.ZX * b.VX + c.ZY * b.VY;
        b.WX = (n.Y * b.VZ - n.Z * b.VY) / r + spin_z * n.X;
        b.WY = (n.Z * b.VX - n.X * b.VZ) / r + spin_z * n.Y;
        b.WZ = (n.X * b.VY - n.Y * b.VX) / r + spin_z * n.Z;
    }
    // The angles turn by the distance rolled over r (only for drawing).
    b.PhiX -= (State.Y - before.Y) / r;
    b.PhiY += (State.X - before.X) / r;
    b.PhiZ += (SpinZ + spin_z) / 2 * h;
    SpinZ = spin_z;
    b.Time = StartTime + static_cast<double>(StepsRolled) * p.Dt;
    LastStepContacts = 1u << skGreen;  // the ball rolls on the green
    return true;
}

}  // namespace putt
