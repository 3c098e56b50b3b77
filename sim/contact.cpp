// Contact resolution as a short, stiff collision.
//
// The six velocity components are taken into a contact frame (t1, t2, n) whose
// normal n points from the surface to the ball centre. An impulse loop then
// pushes the ball away with a constant normal force in sub-steps of 1 ns while
// Coulomb friction opposes the sliding of the contact point and spin friction
// the spin about n; the loop ends once the normal velocity exceeds
// Restitution times the speed of approach, so its length sets how long
// friction acts. Resting spin decay and rolling resistance act over the whole
// step, and the result goes back to the global axes with the normal velocity
// set to exactly -Restitution times its value at entry.
//
// Precision: every formula is evaluated in the x87 extended format (long
// double) and rounded to double only where it is assigned, as written and in
// the order written. Do not "simplify" a division by a constant into a
// multiplication or reorder a product: the course of a putt depends on the
// last bit. Only values that are constant within a call and rounded the same
// way wherever they appear are hoisted out of the loop.
//
// The formulas are written once, over the intermediate type `ext`: the
// extended format itself for the fast path, or TCheckedExt to find the first
// floating-point fault after a step has shown one (see checked_ext.h).
#include "sim/contact.h"

#include <array>
#include <cmath>

#include "sim/checked_ext.h"
#include "sim/contact_impl.h"
#include "sim/extended.h"
#include "sim/float_errors.h"
#include "sim/hoisted.h"

namespace putt {
namespace detail {
namespace {

constexpr double ContactForce = kContactForce;  // N, normal force during the impulse loop
constexpr double ContactDt = kContactPass;      // s, duration of one pass
constexpr long double InertiaFactor = 0.4L;   // I = 0.4 m r² (solid sphere), held in extended
constexpr long double RestingSpeed = 0.001L;  // m/s, |VN0| below this counts as resting

// The azimuth of the centre about the hole's axis: CosAz = X/rho, SinAz = Y/rho.
// At X = 0 the ratio has no value; the frame is that of the side the ball is
// on (SinAz = sgn(Y)), so the normal still points back into the cup.
template <class ext>
void Azimuth(const TBallState& b, double& CosAz, double& SinAz) {
    using std::sqrt;
    if (b.X != 0) {
        CosAz = Sgn<ext>(b.X) / sqrt(static_cast<ext>(b.Y) * b.Y / b.X / b.X + 1);
        SinAz = static_cast<ext>(b.Y) / b.X * CosAz;
    } else {
        CosAz = 0;
        SinAz = b.Y < 0 ? -1 : 1;
    }
}

// An infinite or undefined approach speed would keep the impulse loop running
// for ever. It only follows an earlier fault or a state poked from outside:
// the fast path flags it and leaves (its run is then replayed checked), the
// checked one reports it, the earlier fault first. Not returning matters for
// speed too: the loop below is then compiled for a finite VN0 only.
template <class ext>
[[noreturn]] void NonFiniteApproach() {
    if constexpr (std::is_same_v<ext, TCheckedExt>) {
        RaiseFloatError(RaisedFloatErrors() | FE_INVALID);
    } else {
        RaiseFloatFlags(FE_INVALID);
        throw TFaultSeen{};
    }
}

}  // namespace

template <class ext, bool AlongSpin>
std::int64_t ResolveContactIn(TBallState& b, TSurfaceKind kind) {
    using std::fabs;
    using std::sqrt;
    const TSimParams& p = Params;

    // Step 1: the velocity and angular velocity in the contact frame.
    double CosAz = 0, SinAz = 0, CosEl = 0, SinEl = 0;
    double VT1, VT2, VN, WT1, WT2, WN;
    switch (kind) {
    case skWall:
        // t1 = (SinAz, -CosAz, 0), t2 = (0, 0, 1), n = (-CosAz, -SinAz, 0).
        Azimuth<ext>(b, CosAz, SinAz);
        VT1 = static_cast<ext>(b.VX) * SinAz - static_cast<ext>(b.VY) * CosAz;
        VT2 = b.VZ;
        VN = -static_cast<ext>(b.VX) * CosAz - static_cast<ext>(b.VY) * SinAz;
        WT1 = static_cast<ext>(b.WX) * SinAz - static_cast<ext>(b.WY) * CosAz;
        WT2 = b.WZ;
        WN = -static_cast<ext>(b.WX) * CosAz - static_cast<ext>(b.WY) * SinAz;
        break;
    case skRim: {
        // n points from the rim edge in the ball's azimuth to the centre, at
        // elevation El above the horizontal: d across, Z up.
        const ext d = p.HoleRadius - sqrt(static_cast<ext>(b.X) * b.X + static_cast<ext>(b.Y) * b.Y);
        CosEl = 1 / sqrt(static_cast<ext>(b.Z) * b.Z / d / d + 1);
        SinEl = static_cast<ext>(b.Z) / d * CosEl;
        Azimuth<ext>(b, CosAz, SinAz);
        VT1 = static_cast<ext>(b.VX) * SinAz - static_cast<ext>(b.VY) * CosAz;
        VT2 = static_cast<ext>(b.VZ) * CosEl - (-static_cast<ext>(b.VX) * CosAz - static_cast<ext>(b.VY) * SinAz) * SinEl;
        VN = (-static_cast<ext>(b.VX) * CosAz - static_cast<ext>(b.VY) * SinAz) * CosEl + static_cast<ext>(b.VZ) * SinEl;
        WT1 = static_cast<ext>(b.WX) * SinAz - static_cast<ext>(b.WY) * CosAz;
        WT2 = static_cast<ext>(b.WZ) * CosEl - (-static_cast<ext>(b.WX) * CosAz - static_cast<ext>(b.WY) * SinAz) * SinEl;
        WN = (-static_cast<ext>(b.WX) * CosAz - static_cast<ext>(b.WY) * SinAz) * CosEl + static_cast<ext>(b.WZ) * SinEl;
        break;
    }
    default:  // skGreen, skBottom: the global axes
        VT1 = b.VX;
        VT2 = b.VY;
        VN = b.VZ;
        WT1 = b.WX;
        WT2 = b.WY;
        WN = b.WZ;
        break;
    }
    const double VN0 = VN;
    if (!std::isfinite(VN0)) [[unlikely]]
        NonFiniteApproach<ext>();

    // Constants of this call, each rounded exactly as inside the formulas.
    const ext Mass = p.BallMass;
    const ext Radius = p.BallRadius;
    const ext VNOut = -static_cast<ext>(p.Restitution[kind]) * VN0;  // normal velocity after the contact
    const auto Constants = Hoisted<ext>(
        [&] {  // in this order, which decides the first fault of a checked replay
            const ext NormalKick = ContactForce / Mass * ContactDt;  // m/s per pass, 2.1505e-5
            const ext Inertia1 = InertiaFactor * Mass * Radius;      // 0.4 m r
            const ext Inertia2 = Inertia1 * Radius;                  // 0.4 m r r
            const ext FrictionForce = static_cast<ext>(p.Mu) * ContactForce;  // Coulomb: Mu * N
            const ext SpinLever = static_cast<ext>(2) / 3 * p.SpinArm[kind];  // 2/3 SpinArm, the patch's torque arm
            return std::array<ext, 5>{NormalKick, Inertia1, Inertia2, FrictionForce, SpinLever};
        },
        p.BallMass, p.BallRadius, p.Mu, p.SpinArm[kind]);
    // Named as a structured binding would name them, but as references, which
    // the lambdas below may capture under clang 14 too (the fuzzing build).
    const ext &NormalKick = Constants[0], &Inertia1 = Constants[1], &Inertia2 = Constants[2],
              &FrictionForce = Constants[3], &SpinLever = Constants[4];

    // Step 2: the impulse loop. `VNOut >= VN` (not `!(VN > VNOut)`) so that a
    // NaN ends it at once instead of never.
    std::int64_t passes = 0;
    do {
        ++passes;
        // Sliding velocity of the contact point, held in extended.
        const ext S1 = VT1 - WT2 * Radius;
        const ext S2 = WT1 * Radius + VT2;
        // Friction F = -Mu N (S1, S2) / |(S1, S2)|.
        double F1, F2;
        if (S2 != 0) {
            F2 = (S2 > 0 ? -FrictionForce : FrictionForce) / sqrt(S1 * S1 / S2 / S2 + 1);
            F1 = S1 * F2 / S2;
        } else {
            F2 = 0;
            F1 = S1 != 0 ? (S1 > 0 ? -FrictionForce : FrictionForce) : ext(0);
        }
        VT1 = F1 / Mass * ContactDt + VT1;
        VT2 = F2 / Mass * ContactDt + VT2;
        VN = NormalKick + VN;
        // Torque of F at the contact point, +r F2 about t1 and -r F1 about t2.
        WT1 = static_cast<ext>(F2) * ContactDt / Inertia1 + WT1;
        WT2 = WT2 - static_cast<ext>(F1) * ContactDt / Inertia1;
        // Spin friction, torque 2/3 SpinArm |F| against the spin about n.
        if (WN != 0)
            WN = WN - sqrt(static_cast<ext>(F1) * F1 + static_cast<ext>(F2) * F2) *
                          (WN > 0 ? SpinLever : -SpinLever) / Inertia2 * ContactDt;
    } while (VNOut >= VN);

    // Step 3: a ball resting on the green or the cup bottom loses spin about
    // the vertical by the torsional friction of its weight over a whole step.
    // As sgn(WN) * 2 / 3 * SpinArm * m * g * Mu / I2 * dt; the sign taken
    // first or last gives the same bits (rounding to nearest is symmetric).
    if (RestingSpeed > fabs(static_cast<ext>(VN0)) && WN != 0 && (kind == skBottom || kind == skGreen))
        WN = WN - Sgn<ext>(WN) * Hoisted<ext>(
                                     [&] {
                                         return static_cast<ext>(2) / 3 * p.SpinArm[kind] * p.BallMass * p.G *
                                                p.Mu / Inertia2 * p.Dt;
                                     },
                                     p.SpinArm[kind], p.BallMass, p.G, p.Mu, p.BallRadius, p.Dt);

    // Step 4: rolling resistance, torque RollingArm m g against each
    // tangential spin; the paired velocity loses r times as much, which keeps
    // rolling without sliding rolling. Per step, the spin loses Decrement()
    // and the velocity Slowing(), each computed where it is used, as before
    // they were constants. The per-axis form takes them with the sign of
    // the component: first or last, the same bits.
    const auto Decrement = [&] {  // rad/s, RollingArm m g / I2 dt
        return Hoisted<ext>(
            [&] { return static_cast<ext>(p.RollingArm[kind]) * p.BallMass * p.G / Inertia2 * p.Dt; },
            p.RollingArm[kind], p.BallMass, p.G, p.BallRadius, p.Dt);
    };
    const auto Slowing = [&] {  // m/s, r RollingArm m g / I2 dt
        return Hoisted<ext>(
            [&] {
                return static_cast<ext>(p.BallRadius) * p.RollingArm[kind] * p.BallMass * p.G / Inertia2 * p.Dt;
            },
            p.RollingArm[kind], p.BallMass, p.G, p.BallRadius, p.Dt);
    };
    if constexpr (AlongSpin) {
        // The same torque against the tangential spin as a vector, and r
        // times the decrement against the tangential velocity as a vector.
        // Per axis (below) a small component is held like Coulomb friction:
        // on a slope a lateral speed could never build up (no break below
        // tan(theta) = 1.4 a0 / g), and an aimed putt would turn towards
        // the nearer axis. Both forms agree while one tangential component
        // is exactly 0.
        using std::sqrt;
        const ext D = Decrement();
        if (WT1 != 0 || WT2 != 0) {
            const ext W = sqrt(static_cast<ext>(WT1) * WT1 + static_cast<ext>(WT2) * WT2);  // rad/s
            WT1 = WT1 - D * WT1 / W;
            WT2 = WT2 - D * WT2 / W;
            if (VT1 != 0 || VT2 != 0) {
                const ext V = sqrt(static_cast<ext>(VT1) * VT1 + static_cast<ext>(VT2) * VT2);  // m/s
                // Radius * Decrement, the first product of both lines below.
                const ext RD = Hoisted<ext>([&] { return Radius * D; }, p.RollingArm[kind], p.BallMass, p.G,
                                            p.BallRadius, p.Dt);
                VT1 = VT1 - RD * VT1 / V;
                VT2 = VT2 - RD * VT2 / V;
            }
        }
    } else {
    if (WT1 != 0) {
        WT1 = WT1 - Sgn<ext>(WT1) * Decrement();
        if (VT2 != 0) VT2 = VT2 - Sgn<ext>(VT2) * Slowing();
    }
    if (WT2 != 0) {
        WT2 = WT2 - Sgn<ext>(WT2) * Decrement();
        if (VT1 != 0) VT1 = VT1 - Sgn<ext>(VT1) * Slowing();
    }
    }

    // Step 5: back to the global axes (the transposed frame); the loop's own
    // final VN is discarded for VNOut. Extended copies keep every product wide.
    const ext vt1 = VT1, vt2 = VT2, wt1 = WT1, wt2 = WT2, wn = WN;
    switch (kind) {
    case skWall:
        b.VX = vt1 * SinAz - VNOut * CosAz;
        b.VY = -vt1 * CosAz - VNOut * SinAz;
        b.VZ = VT2;
        b.WX = wt1 * SinAz - wn * CosAz;
        b.WY = -wt1 * CosAz - wn * SinAz;
        b.WZ = WT2;
        break;
    case skRim:
        b.VX = vt1 * SinAz - (VNOut * CosEl - vt2 * SinEl) * CosAz;
        b.VY = -vt1 * CosAz - (VNOut * CosEl - vt2 * SinEl) * SinAz;
        b.VZ = VNOut * SinEl + vt2 * CosEl;
        b.WX = wt1 * SinAz - (wn * CosEl - wt2 * SinEl) * CosAz;
        b.WY = -wt1 * CosAz - (wn * CosEl - wt2 * SinEl) * SinAz;
        b.WZ = wn * SinEl + wt2 * CosEl;
        break;
    default:
        b.VX = VT1;
        b.VY = VT2;
        b.VZ = VNOut;
        b.WX = WT1;
        b.WY = WT2;
        b.WZ = WN;
        break;
    }
    return passes;
}

template std::int64_t ResolveContactIn<ext, false>(TBallState&, TSurfaceKind);
template std::int64_t ResolveContactIn<TCheckedExt, false>(TBallState&, TSurfaceKind);
template std::int64_t ResolveContactIn<ext, true>(TBallState&, TSurfaceKind);
template std::int64_t ResolveContactIn<TCheckedExt, true>(TBallState&, TSurfaceKind);

}  // namespace detail

std::int64_t ResolveContactCountingPasses(TSurfaceKind kind) {
    using namespace detail;
    std::int64_t passes = 0;
    if (Params.RollAlongSpin)
        RunStoppingAtFirstFault([&](TBallState& b) { passes = ResolveContactIn<ext, true>(b, kind); },
                                [&](TBallState& b) { passes = ResolveContactIn<TCheckedExt, true>(b, kind); });
    else
        RunStoppingAtFirstFault([&](TBallState& b) { passes = ResolveContactIn<ext, false>(b, kind); },
                                [&](TBallState& b) { passes = ResolveContactIn<TCheckedExt, false>(b, kind); });
    return passes;
}

void ResolveContact(TSurfaceKind kind) { ResolveContactCountingPasses(kind); }

}  // namespace putt
