#include "putts/fate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "putts/green_fate.h"
#include "putts/putt_run.h"
#include "putts/slope_fate.h"

namespace putt {
namespace {

// The side of the hole the ball is on along one axis; on the axis itself,
// the side it is heading for.
int Direction(double position, double velocity, double spin_along) {
    if (position != 0) return position > 0 ? 1 : -1;
    if (velocity != 0) return velocity > 0 ? 1 : -1;
    if (spin_along != 0) return spin_along > 0 ? 1 : -1;
    return 0;
}

}  // namespace

double KineticEnergy(const TBallState& b, const TSimParams& p) {
    const double v2 = b.VX * b.VX + b.VY * b.VY + b.VZ * b.VZ;
    const double w2 = b.WX * b.WX + b.WY * b.WY + b.WZ * b.WZ;
    return 0.5 * v2 + 0.5 * 0.4 * p.BallRadius * p.BallRadius * w2;
}

bool AwayAlongBothAxes(const TBallState& b) {
    // Rolling in +x means WY > 0, rolling in +y means WX < 0: away from the
    // hole along an axis, both the velocity and its rolling spin must point
    // away (no backspin that could pull the ball back).
    const int dx = Direction(b.X, b.VX, b.WY), dy = Direction(b.Y, b.VY, -b.WX);
    if (b.VX * dx < 0 || b.WY * dx < 0 || b.VY * dy < 0 || -b.WX * dy < 0) return false;
    if (dx == 0 && (b.VX != 0 || b.WY != 0)) return false;
    if (dy == 0 && (b.VY != 0 || b.WX != 0)) return false;
    return true;
}

namespace {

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

// On the flat green beyond the hole's circle, moving and spinning away from
// the hole along both axes, low enough never to leave the band without
// Magnus terms: then it never touches the hole again (docs/cli.md). Gives
// the speed (m/s) at which it lands next, falling or not.
bool AwayForGood(const TBallState& b, const TSimParams& p, double& landing) {
    const double reach = p.HoleRadius + kOutDistanceMargin;
    if (!(b.X * b.X + b.Y * b.Y > reach * reach) || !(b.Z > 0)) return false;

    if (!AwayAlongBothAxes(b)) return false;

    // The highest the centre can rise: on its way up now, or after its next
    // landing. Flight only brakes VZ, and a green contact sets it to -e times
    // its value, so no later hop is higher than the rebound of the next
    // landing, whose speed is at most that of a fall from here.
    const double e = p.Restitution[skGreen];
    const double height = std::max(b.Z - p.BallRadius, 0.0);                      // m, above rolling height
    const double up = std::max(b.VZ, 0.0);                                        // m/s
    landing = std::sqrt(b.VZ * b.VZ + 2 * p.G * height);                          // m/s, falling or not
    const double rise = std::max(height + up * up / (2 * p.G), e * e * landing * landing / (2 * p.G));  // m
    return rise < 0.02 - kBandMargin;
}

// The largest of the ball's two angular momenta about the contact point per
// unit mass and r (m/s): VX + 0.4 r WY and VY - 0.4 r WX. Friction on the
// flat green leaves both unchanged; rolling resistance and drag shrink them.
double ContactMomentum(const TBallState& b, const TSimParams& p) {
    const double l1 = std::fabs(b.VX + 0.4 * p.BallRadius * b.WY);  // m/s
    const double l2 = std::fabs(b.VY - 0.4 * p.BallRadius * b.WX);  // m/s
    return std::max(l1, l2);
}

// Rolling resistance's spin decrement per touching step, times r (m/s² per
// step share): RollingArm g / (0.4 r).
double RollingDeceleration(const TSimParams& p) { return p.RollingArm[skGreen] * p.G / (0.4 * p.BallRadius); }

// m/s, the momentum about the contact point above which the rest test cannot
// find the ball at rest: kRestMomentum at steps up to 1 µs, grown with the
// test's threshold above (the ratio is exactly 1 up to 1 µs).
double RestMomentum(double dt) { return kRestMomentum * (RestSpeed(dt) / kRestSpeed); }

}  // namespace

double OutForGoodWithin(const TBallState& b, const TSimParams& p) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    double landing = 0;  // m/s
    if (!AwayForGood(b, p, landing)) return kNever;
    // Time to rest: the hops die out within 2 u / g / (1 - e) (u the landing
    // speed) and a few milliseconds of ever smaller hops; after that the ball
    // touches the green at least every third step (the discrete bounce of a
    // ball lying on the green), and each touch takes 1.4 r dW from
    // VX + 0.4 r WY and from VY - 0.4 r WX, which friction leaves unchanged
    // (the ball's angular momentum about the contact point).
    const double e = p.Restitution[skGreen];
    const double hops = 2 * landing / p.G / (1 - e) + kHopsSettle;                          // s
    const double rolling = ContactMomentum(b, p) / (1.4 * RollingDeceleration(p) * kContactShare);  // s
    return hops + rolling + kRestDetection;
}

double StillMovingFor(const TBallState& b, const TSimParams& p) {
    double landing = 0;  // m/s
    if (!AwayForGood(b, p, landing)) return 0;
    // Looking at rest needs |V| and r |(WX, WY)| below RestSpeed, so both
    // momenta below 1.4 RestSpeed (kept above that by a margin). They shrink
    // at most by 1.4 r dW per step that touches the green, on at most
    // kMaxContactShare of the steps of any stretch give or take the steps of
    // one millisecond (kShareWindow), and by the drag of the fastest the ball can
    // move: its kinetic energy, translation and spin, does not grow on the
    // flat green, so no velocity component exceeds sqrt(v² + 0.4 r² w²).
    const double v2 = b.VX * b.VX + b.VY * b.VY + b.VZ * b.VZ;              // m²/s²
    const double w2 = b.WX * b.WX + b.WY * b.WY + b.WZ * b.WZ;              // rad²/s²
    const double fastest2 = (v2 + 0.4 * p.BallRadius * p.BallRadius * w2) * kEnergySlack;  // m²/s²
    const double drag = 0.5 * std::max(p.DragCoefFree, p.DragCoefSurface) * p.AirDensity * 3.1415926535897932 *
                        p.BallRadius * p.BallRadius / p.BallMass * fastest2;  // m/s², at most
    const double shrink = 1.4 * RollingDeceleration(p) * kMaxContactShare + drag + kRoundingShrink;  // m/s²
    const double room =
        ContactMomentum(b, p) - RestMomentum(p.Dt) - 1.4 * RollingDeceleration(p) * kShareWindow;  // m/s
    return room > 0 ? room / shrink : 0;
}

TFate FateOf(const TBallState& b, const TSimParams& p, double time_left) {
    // A real green, a sloped one, or an aimed putt's rolling resistance:
    // their own rules.
    if (p.Surface) [[unlikely]]
        return FateOnGreen(b, p, time_left);
    if (p.Sloped || p.RollAlongSpin) [[unlikely]]
        return FateOnSlope(b, p, time_left);
    if (InForGood(b, p, time_left)) return TFate::Holed;
    if (OutForGoodWithin(b, p) < time_left) return TFate::Out;
    // At the limit itself the putt ends there anyway, at "time limit".
    if (time_left > 0 && StillMovingFor(b, p) > time_left) return TFate::Moving;
    return TFate::Open;
}

}  // namespace putt
