#include "putts/rolling_approach.h"

#include <cmath>

#include "putts/putt_run.h"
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
    return std::fabs(b.Z - r) < kCleanHeight && std::fabs(b.VZ) < kCleanVZ && std::fabs(b.VX - r * b.WY) < kCleanSlip &&
           std::fabs(b.VY + r * b.WX) < kCleanSlip;
}

// m/s, the least speed at which the model keeps the ball: a step of a
// millisecond cannot carry it through rest from there, and below it the
// time step takes over.
double TRollingApproach::SlowestRolling(const TRollingState& s) const {
    const double speed = std::sqrt(s.VX * s.VX + s.VY * s.VY);
    const double longest = static_cast<double>(RestCheckSteps(Params.Dt)) * Params.Dt;  // s, the longest Advance
    return std::fmax(kSettleSpeed, 2 * longest * MaxDeceleration(Model, Params, s.X, s.Y, speed));
}

void TRollingApproach::Update() {
    TBallState& b = Ball;
    if (Active_) {
        const double speed = std::sqrt(State.VX * State.VX + State.VY * State.VY);
        if (NearTheHole(State.X, State.Y, speed) || speed < SlowestRolling(State)) Active_ = false;
        return;  // Ball is the ball lying on the green that Advance left
    }
    if (Model.Share <= 0 || Params.Friction[skGreen] <= 0) return;  // no rolling to model
    if (!RollsCleanly(b)) return;
    // The rolling velocity friction leaves: the angular momentum about the
    // contact point per unit mass, L = V + 0.4 r W x n, over 1.4.
    const double r = Params.BallRadius;
    const TRollingState s{b.X, b.Y, (b.VX + 0.4 * r * b.WY) / 1.4, (b.VY - 0.4 * r * b.WX) / 1.4};
    const double speed = std::sqrt(s.VX * s.VX + s.VY * s.VY);
    if (!std::isfinite(speed) || NearTheHole(s.X, s.Y, speed) || !(speed > 2 * SlowestRolling(s))) return;
    State = s;
    SpinZ = b.WZ;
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
    State = after;
    StepsRolled += steps;
    TBallState& b = Ball;
    const double r = p.BallRadius;
    b.X = State.X;
    b.Y = State.Y;
    b.Z = r;
    b.VX = State.VX;
    b.VY = State.VY;
    b.VZ = 0;
    // Rolling without slipping: VX - r WY = 0, VY + r WX = 0.
    b.WX = -State.VY / r;
    b.WY = State.VX / r;
    const double spin_z = SpunDown(Model, SpinZ, h);  // rad/s
    b.WZ = spin_z;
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
