/*
 * Moves a ball over a green and into a round hole by one time step per call; the hole's axis is X
 * = Y = 0 and the green is Z = 0. SimulationStep makes a trial move and tests it against the
 * green, the bottom, the wall and the rim. A hit takes the move back, lets ResolveContact change
 * velocity and spin, and moves again; with no hit, drag and the spin's lift act instead.
 * ClampToWall then corrects the position. Terms are formed in long double and rounded to double
 * when stored, so casts and the order of operations decide the last bits.
 */
#include "tests/sim/reference_sim.h"

#include <cmath>

namespace putt::reference {
namespace {

using L = long double;  // the x87 extended format of every intermediate

// sgn(x) = x/|x|, only ever formed for x != 0.
L sgn(L x) { return x / std::fabs(x); }

const double ContactForce = 1000;  // N
const double ContactDt = 1e-9;     // s
const L pi = 3.14159265358979323851L;

// The azimuth of the centre; at X = 0 the frame of the side the ball is on.
void Azimuth(const TBallState& b, double& CosAz, double& SinAz) {
    // Cosine and sine come from the ratio Y/X, with the sign of X put back. For X = -3, Y = 4 the
    // root is 5/3, so CosAz = -0.6 and SinAz = 0.8.
    if (b.X != 0) {
        CosAz = sgn(b.X) / std::sqrt((L)b.Y * b.Y / b.X / b.X + 1);
        SinAz = (L)b.Y / b.X * CosAz;
    } else {
        CosAz = 0;
        SinAz = b.Y < 0 ? -1 : 1;
    }
}

// d = HoleRadius - sqrt(X*X + Y*Y), evaluated afresh at each use.
L d(const TBallState& b, const TSimParams& p) {
    return (L)p.HoleRadius - std::sqrt((L)b.X * b.X + (L)b.Y * b.Y);
}

}  // namespace

// Works in the contact's own frame: two tangents T1 and T2, and a normal N pointing from the
// surface to the ball, so an approaching ball has a negative VN. Only velocity and spin change,
// not the position. p.Mu must already hold the friction of `kind`.
void ResolveContact(TBallState& b, const TSimParams& p, TSurfaceKind kind) {
    double CosAz = 0, SinAz = 0, CosEl = 0, SinEl = 0;
    double VT1, VT2, VN, WT1, WT2, WN, VN0, F1, F2;

    // Step 1: frame set-up.
    if (kind == skGreen || kind == skBottom) {
        VT1 = b.VX;
        VT2 = b.VY;
        VN = b.VZ;
        WT1 = b.WX;
        WT2 = b.WY;
        WN = b.WZ;
    } else if (kind == skWall) {
        // The normal points at the hole's axis. With the ball at X > 0, Y = 0 this gives VT1 = -VY
        // and VN = -VX, so moving outwards is approaching.
        Azimuth(b, CosAz, SinAz);
        VT1 = (L)b.VX * SinAz - (L)b.VY * CosAz;
        VT2 = b.VZ;
        VN = -(L)b.VX * CosAz - (L)b.VY * SinAz;
        WT1 = (L)b.WX * SinAz - (L)b.WY * CosAz;
        WT2 = b.WZ;
        WN = -(L)b.WX * CosAz - (L)b.WY * SinAz;
    } else {
        // The wall's frame tilted by the angle from the rim's edge up to the ball's centre. Z = 3
        // and d = 4 give CosEl = 0.8 and SinEl = 0.6. It divides by d, so the centre must not lie
        // exactly at the hole's radius.
        CosEl = 1 / std::sqrt((L)b.Z * b.Z / d(b, p) / d(b, p) + 1);
        SinEl = (L)b.Z / d(b, p) * CosEl;
        Azimuth(b, CosAz, SinAz);
        VT1 = (L)b.VX * SinAz - (L)b.VY * CosAz;
        VT2 = (L)b.VZ * CosEl - (-(L)b.VX * CosAz - (L)b.VY * SinAz) * SinEl;
        VN = (-(L)b.VX * CosAz - (L)b.VY * SinAz) * CosEl + (L)b.VZ * SinEl;
        WT1 = (L)b.WX * SinAz - (L)b.WY * CosAz;
        WT2 = (L)b.WZ * CosEl - (-(L)b.WX * CosAz - (L)b.WY * SinAz) * SinEl;
        WN = (-(L)b.WX * CosAz - (L)b.WY * SinAz) * CosEl + (L)b.WZ * SinEl;
    }
    // The loop changes VN, while its end, the resting test and the write-back all need the speed
    // of approach.
    VN0 = VN;

    // Step 2: the impulse loop.
    do {
        // The contact point slips by VT1 - WT2 r and VT2 + WT1 r, and friction of size Mu x
        // ContactForce acts against it. Slips of 3 and 4 give F1 = -0.6 and F2 = -0.8 of that
        // size. The formula divides by the second slip, so a zero there has its own branch.
        if ((L)WT1 * p.BallRadius + VT2 != 0) {
            F2 = -sgn((L)WT1 * p.BallRadius + VT2) * p.Mu * ContactForce /
                 std::sqrt(((L)VT1 - (L)WT2 * p.BallRadius) * ((L)VT1 - (L)WT2 * p.BallRadius) /
                               ((L)WT1 * p.BallRadius + VT2) / ((L)WT1 * p.BallRadius + VT2) +
                           1);
            F1 = ((L)VT1 - (L)WT2 * p.BallRadius) * F2 / ((L)WT1 * p.BallRadius + VT2);
        } else {
            F2 = 0;
            if ((L)VT1 - (L)WT2 * p.BallRadius != 0)
                F1 = -sgn((L)VT1 - (L)WT2 * p.BallRadius) * p.Mu * ContactForce;
            else
                F1 = 0;
        }
        VT1 = (L)F1 / p.BallMass * ContactDt + VT1;
        VT2 = (L)F2 / p.BallMass * ContactDt + VT2;
        // This fixed gain is what ends the loop. With 0.05 kg, a restitution of 0.5 and VN0 =
        // -0.1, VN has to pass 0.05, which takes about 7500 passes. A ball already moving away
        // gets a single pass.
        VN = (L)ContactForce / p.BallMass * ContactDt + VN;
        // 0.4 m r² is the moment of inertia of a solid sphere; one r cancels against the lever arm
        // of the force.
        WT1 = (L)F2 * ContactDt / (0.4L * p.BallMass * p.BallRadius) + WT1;
        WT2 = (L)WT2 - (L)F1 * ContactDt / (0.4L * p.BallMass * p.BallRadius);
        if (WN != 0)
            WN = (L)WN - std::sqrt((L)F1 * F1 + (L)F2 * F2) * (sgn(WN) * 2 / 3 * p.SpinArm[kind]) /
                             (0.4L * p.BallMass * p.BallRadius * p.BallRadius) * ContactDt;
    } while (-(L)p.Restitution[kind] * VN0 >= VN);

    // Step 3: resting spin decay on the green and the bottom.
    if (0.001L > std::fabs((L)VN0) && WN != 0 && (kind == skBottom || kind == skGreen))
        WN = (L)WN - sgn(WN) * 2 / 3 * p.SpinArm[kind] * p.BallMass * p.G * p.Mu /
                         (0.4L * p.BallMass * p.BallRadius * p.BallRadius) * p.Dt;

    // Step 4: rolling resistance.
    if (WT1 != 0) {
        // Taken once per contact over the whole Dt, not per pass. VT2 loses r times what WT1
        // loses, so a ball rolling without slip (VT2 = -WT1 r) keeps doing so.
        WT1 = (L)WT1 - sgn(WT1) * p.RollingArm[kind] * p.BallMass * p.G /
                           (0.4L * p.BallMass * p.BallRadius * p.BallRadius) * p.Dt;
        if (VT2 != 0)
            VT2 = (L)VT2 - sgn(VT2) * p.BallRadius * p.RollingArm[kind] * p.BallMass * p.G /
                               (0.4L * p.BallMass * p.BallRadius * p.BallRadius) * p.Dt;
    }
    if (WT2 != 0) {
        WT2 = (L)WT2 - sgn(WT2) * p.RollingArm[kind] * p.BallMass * p.G /
                           (0.4L * p.BallMass * p.BallRadius * p.BallRadius) * p.Dt;
        if (VT1 != 0)
            VT1 = (L)VT1 - sgn(VT1) * p.BallRadius * p.RollingArm[kind] * p.BallMass * p.G /
                               (0.4L * p.BallMass * p.BallRadius * p.BallRadius) * p.Dt;
    }

    // Step 5: write-back, VNOut = -Restitution * VN0 formed in each formula.
    if (kind == skGreen || kind == skBottom) {
        // The normal speed is computed from VN0, since the loop leaves VN slightly past the
        // target.
        b.VX = VT1;
        b.VY = VT2;
        b.VZ = -(L)p.Restitution[kind] * VN0;
        b.WX = WT1;
        b.WY = WT2;
        b.WZ = WN;
    } else if (kind == skWall) {
        b.VX = (L)VT1 * SinAz - -(L)p.Restitution[kind] * VN0 * CosAz;
        b.VY = -(L)VT1 * CosAz - -(L)p.Restitution[kind] * VN0 * SinAz;
        b.VZ = VT2;
        b.WX = (L)WT1 * SinAz - (L)WN * CosAz;
        b.WY = -(L)WT1 * CosAz - (L)WN * SinAz;
        b.WZ = WT2;
    } else {
        // Undoes the tilt first: the bracket is the horizontal speed towards the axis, which then
        // goes through the same turn back as for the wall.
        b.VX = (L)VT1 * SinAz - (-(L)p.Restitution[kind] * VN0 * CosEl - (L)VT2 * SinEl) * CosAz;
        b.VY = -(L)VT1 * CosAz - (-(L)p.Restitution[kind] * VN0 * CosEl - (L)VT2 * SinEl) * SinAz;
        b.VZ = -(L)p.Restitution[kind] * VN0 * SinEl + (L)VT2 * CosEl;
        b.WX = (L)WT1 * SinAz - ((L)WN * CosEl - (L)WT2 * SinEl) * CosAz;
        b.WY = -(L)WT1 * CosAz - ((L)WN * CosEl - (L)WT2 * SinEl) * SinAz;
        b.WZ = (L)WN * SinEl + (L)WT2 * CosEl;
    }
}

// Puts the centre back on the circle of radius HoleRadius - BallRadius, along its own ray from the
// axis. The velocity stays as it is. R2 is the caller's value and is not recomputed from `b`.
void ClampToWall(TBallState& b, const TSimParams& p, double R2) {
    double Slope;
    if (R2 > ((L)p.HoleRadius - p.BallRadius) * ((L)p.HoleRadius - p.BallRadius) && b.Z <= 0) {
        // Where Y/X has no finite double value the ray is the y axis.
        if (b.X == 0 || std::fabs((L)b.Y / b.X) > 1.7976931348623157e308L) {
            b.X = 0;
            b.Y = b.Y < 0 ? -((L)p.HoleRadius - p.BallRadius) : (L)p.HoleRadius - p.BallRadius;
            return;
        }
        // With a limit of 3 and the ball at (-4, 3), the slope is -0.75 and the root 1.25, giving
        // (-2.4, 1.8), at distance 3.
        Slope = (L)b.Y / b.X;
        b.X = sgn(b.X) * ((L)p.HoleRadius - p.BallRadius) / std::sqrt((L)Slope * Slope + 1);
        b.Y = (L)Slope * b.X;
    }
}

// Returns a bit 1 << kind for each surface touched, 0 for free flight. `p` is not const because
// each contact stores its friction in p.Mu.
unsigned SimulationStep(TBallState& b, TSimParams& p) {
    bool NoContact;
    double R2, SX, SY, SZ;
    unsigned touched = 0;

    auto advance = [&] {
        b.X = b.X + (L)b.VX * p.Dt;
        b.Y = b.Y + (L)b.VY * p.Dt;
        b.Z = b.Z + (L)b.VZ * p.Dt;
    };
    // Undoes `advance` only while the velocity is still the one that move used, so it has to come
    // before any change to it.
    auto take_back = [&] {
        b.X = b.X - (L)b.VX * p.Dt;
        b.Y = b.Y - (L)b.VY * p.Dt;
        b.Z = b.Z - (L)b.VZ * p.Dt;
    };
    auto drag = [&](double Cd) {
        // sgn divides by its argument, hence the tests for zero. It also comes first in the
        // product, which makes 1 / 2 a long double division and not an integer one that gives 0.
        if (b.VX != 0)
            b.VX = b.VX - sgn(b.VX) * 1 / 2 * Cd * p.AirDensity * b.VX * b.VX * pi * p.BallRadius *
                              p.BallRadius / p.BallMass * p.Dt;
        if (b.VY != 0)
            b.VY = b.VY - sgn(b.VY) * 1 / 2 * Cd * p.AirDensity * b.VY * b.VY * pi * p.BallRadius *
                              p.BallRadius / p.BallMass * p.Dt;
        if (b.VZ != 0)
            b.VZ = b.VZ - sgn(b.VZ) * 1 / 2 * Cd * p.AirDensity * b.VZ * b.VZ * pi * p.BallRadius *
                              p.BallRadius / p.BallMass * p.Dt;
    };
    auto apply_contact = [&](TSurfaceKind kind, double Cd) {
        take_back();
        p.Mu = p.Friction[kind];
        ResolveContact(b, p, kind);
        drag(Cd);
        advance();
        NoContact = false;
        touched |= 1u << kind;
    };

    NoContact = true;
    b.Time = b.Time + (L)p.Dt;
    b.VZ = b.VZ - (L)p.G * p.Dt;
    advance();
    // The angles turn once per step, with the spin from before any contact, and are not taken
    // back.
    b.PhiX = b.PhiX + (L)b.WX * p.Dt;
    b.PhiY = b.PhiY + (L)b.WY * p.Dt;
    b.PhiZ = b.PhiZ + (L)b.WZ * p.Dt;
    // Measured at the trial position and kept for all the tests below and the clamp, while b.Z is
    // read afresh after each contact. One step can therefore touch several surfaces, in this
    // order.
    R2 = (L)b.X * b.X + (L)b.Y * b.Y;

    if (R2 >= (L)p.HoleRadius * p.HoleRadius && b.Z < p.BallRadius)
        apply_contact(skGreen, p.DragCoefSurface);
    if (b.Z < (L)p.BallRadius - p.HoleDepth)
        apply_contact(skBottom, p.DragCoefSurface);
    if (b.Z <= 0 && R2 > ((L)p.HoleRadius - p.BallRadius) * ((L)p.HoleRadius - p.BallRadius))
        apply_contact(skWall, p.DragCoefSurface);
    // The squared distance from the centre to the rim's edge. With a hole of 5, a ball of 2 and
    // the centre at radius 4, height 1, it is 1 + 1 = 2, below 4: a touch.
    if (((L)p.HoleRadius - std::sqrt((L)R2)) * ((L)p.HoleRadius - std::sqrt((L)R2)) + (L)b.Z * b.Z <
            (L)p.BallRadius * p.BallRadius &&
        b.Z > 0 && R2 < (L)p.HoleRadius * p.HoleRadius)
        apply_contact(skRim, p.DragCoefFree);

    if (NoContact) {
        take_back();
        // Kept from before the drag, so that the lift terms use the same speeds whatever the drag
        // and the earlier terms have changed.
        SX = b.VX;
        SY = b.VY;
        SZ = b.VZ;
        drag(p.DragCoefFree);
        if (std::fabs((L)b.Z - p.BallRadius) > 0.02L) {
            if (SX != 0)
                b.VZ = b.VZ - sgn(SX) * p.MagnusCoef * pi * p.BallRadius * p.BallRadius / p.BallMass * SX * SX *
                                  b.WY * p.Dt;
            if (SX != 0)
                b.VY = b.VY + sgn(SX) * p.MagnusCoef * pi * p.BallRadius * p.BallRadius / p.BallMass * SX * SX *
                                  b.WZ * p.Dt;
            if (SY != 0)
                b.VZ = b.VZ - sgn(SY) * p.MagnusCoef * pi * p.BallRadius * p.BallRadius / p.BallMass * SY * SY *
                                  b.WX * p.Dt;
            if (SY != 0)
                b.VX = b.VX - sgn(SY) * p.MagnusCoef * pi * p.BallRadius * p.BallRadius / p.BallMass * SY * SY *
                                  b.WZ * p.Dt;
            if (SZ != 0)
                b.VY = b.VY + sgn(SZ) * p.MagnusCoef * pi * p.BallRadius * p.BallRadius / p.BallMass * SZ * SZ *
                                  b.WX * p.Dt;
            if (SZ != 0)
                b.VX = b.VX - sgn(SZ) * p.MagnusCoef * pi * p.BallRadius * p.BallRadius / p.BallMass * SZ * SZ *
                                  b.WY * p.Dt;
        }
        advance();
    }

    ClampToWall(b, p, R2);
    return touched;
}

}  // namespace putt::reference
