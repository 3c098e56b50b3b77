// The time step: semi-implicit Euler (velocity takes gravity first, the
// position then moves with the new velocity). A contact, the drag and the lift
// are applied by taking the move back, changing the velocities at the position
// before the move, and making the move again with the changed velocities.
//
// Precision: as in the contact resolution, every formula is evaluated in the
// x87 extended format and rounded to double where it is stored (a state field,
// R2, Slope, SX, SY, SZ); squares, roots and differences inside the contact
// tests are not stored and stay extended.
//
// On a sloped green the model works in the green's own frame: z is the
// green's normal, Params.G the normal component of gravity, and the step adds
// the in-plane components Params.GX, Params.GY to VX and VY (ball_state.h).
// On a real green that frame is the hole's (sim/green_surface.h): within the
// cup's plane the step is the sloped green's, beyond it the green is the
// surface z = D(x, y), met along its normal.
//
// A floating-point fault stops the step at the faulting operation: the step
// runs at full speed over `ext` and tests the status flags once at its end
// (or, through SimulationSteps, once at the end of a batch of steps); only
// when they show a fault is the state put back and the same formulas run
// again over TCheckedExt, which raises the error where it happens (see
// checked_ext.h).
#include "sim/step.h"

#include <array>
#include <cmath>

#include "sim/checked_ext.h"
#include "sim/contact_impl.h"
#include "sim/extended.h"
#include "sim/float_errors.h"
#include "sim/green_surface.h"
#include "sim/hoisted.h"

namespace putt {

PUTT_STATE_STORAGE constinit unsigned LastStepContacts = 0;

namespace {
// The patch of a real green's surface under this thread's ball.
PUTT_STATE_STORAGE constinit TPatchCache StepPatch{};
}  // namespace

namespace detail {
namespace {

// pi and the half-width of the height band without Magnus terms, both held
// with a 64-bit significand.
constexpr long double Pi = 3.14159265358979323851L;
constexpr long double MagnusBand = 0.02L;  // m

template <class ext>
void Advance(TBallState& b, double Dt) {
    b.X = b.X + static_cast<ext>(b.VX) * Dt;
    b.Y = b.Y + static_cast<ext>(b.VY) * Dt;
    b.Z = b.Z + static_cast<ext>(b.VZ) * Dt;
}

template <class ext>
void TakeBack(TBallState& b, double Dt) {
    b.X = b.X - static_cast<ext>(b.VX) * Dt;
    b.Y = b.Y - static_cast<ext>(b.VY) * Dt;
    b.Z = b.Z - static_cast<ext>(b.VZ) * Dt;
}

// Quadratic drag on one component, deceleration (1/2) Cd rho pi r² v² / m,
// over one step; evaluated left to right, as sgn(v) * 1 / 2 * Cd * rho * v *
// v * pi * r * r / m * dt. Only for v != 0. `Half` is 1 / 2 * Cd * rho: the
// sign taken first or after it gives the same bits (rounding to nearest is
// symmetric), so it is a constant of the parameters.
template <class ext>
ext AirDrag(double v, ext Half, const TSimParams& p) {
    return Sgn<ext>(v) * Half * v * v * Pi * p.BallRadius * p.BallRadius / p.BallMass * p.Dt;
}

// Each velocity component braked by the square of its own value, in the
// order VX, VY, VZ; a component that is 0 stays 0.
template <class ext>
[[gnu::always_inline]] inline void ApplyDrag(TBallState& b, double Cd, const TSimParams& p) {
    const auto half = [&] {
        return Hoisted<ext>([&] { return static_cast<ext>(1) / 2 * Cd * p.AirDensity; }, Cd, p.AirDensity);
    };
    if (b.VX != 0) b.VX = b.VX - AirDrag<ext>(b.VX, half(), p);
    if (b.VY != 0) b.VY = b.VY - AirDrag<ext>(b.VY, half(), p);
    if (b.VZ != 0) b.VZ = b.VZ - AirDrag<ext>(b.VZ, half(), p);
}

// Spin-induced velocity change from a saved velocity component S and a spin
// component W, growing with S |S| W; evaluated left to right, as sgn(S) *
// MagnusCoef * pi * r * r / m * S * S * W * dt. Only for S != 0. `Lift` is
// MagnusCoef * pi * r * r / m, a constant of the parameters like the drag's.
template <class ext>
ext MagnusTerm(double S, double W, ext Lift, const TSimParams& p) {
    return Sgn<ext>(S) * Lift * S * S * W * p.Dt;
}

template <class ext, bool AlongSpin>
void ApplyContact(TSurfaceKind kind, double Cd, TBallState& b, TSimParams& p) {
    TakeBack<ext>(b, p.Dt);
    p.Mu = p.Friction[kind];
    ResolveContactIn<ext, AlongSpin>(b, kind);
    ApplyDrag<ext>(b, Cd, p);
    Advance<ext>(b, p.Dt);
    LastStepContacts |= 1u << kind;
}

// A contact with a curved green, along the normal of the surface the
// centre rides on (green_surface.h), tilted against the frame's z by its
// slopes (ZX, ZY): the velocities are turned into the contact frame
// t1 = (1, 0, ZX) / L1, t2 = n x t1 = (-ZX ZY, 1 + ZX², ZY) / (L L1),
// n = (-ZX, -ZY, 1) / L (L = sqrt(1 + ZX² + ZY²), L1 = sqrt(1 + ZX²)), the
// green's contact is resolved there as on the plane (its axes are the
// frame's), and the result turned back. The turns are plain double, in a
// fixed order, like the surface itself.
template <class ext, bool AlongSpin>
void ApplyCurvedContact(const TCentreSurface& c, TBallState& b, TSimParams& p) {
    TakeBack<ext>(b, p.Dt);
    p.Mu = p.Friction[skGreen];
    const double L = std::sqrt(1 + c.ZX * c.ZX + c.ZY * c.ZY), L1 = std::sqrt(1 + c.ZX * c.ZX);
    const double iL = 1 / L, iL1 = 1 / L1, iLL1 = iL * iL1;
    const double t1[3] = {iL1, 0, c.ZX * iL1};
    const double t2[3] = {-c.ZX * c.ZY * iLL1, (1 + c.ZX * c.ZX) * iLL1, c.ZY * iLL1};
    const double n[3] = {-c.ZX * iL, -c.ZY * iL, iL};
    const auto into = [&](double x, double y, double z, double& a1, double& a2, double& an) {
        a1 = t1[0] * x + t1[2] * z;
        a2 = t2[0] * x + t2[1] * y + t2[2] * z;
        an = n[0] * x + n[1] * y + n[2] * z;
    };
    TBallState local = b;
    into(b.VX, b.VY, b.VZ, local.VX, local.VY, local.VZ);
    into(b.WX, b.WY, b.WZ, local.WX, local.WY, local.WZ);
    ResolveContactIn<ext, AlongSpin>(local, skGreen);
    const auto back = [&](double a1, double a2, double an, double& x, double& y, double& z) {
        x = t1[0] * a1 + t2[0] * a2 + n[0] * an;
        y = t2[1] * a2 + n[1] * an;
        z = t1[2] * a1 + t2[2] * a2 + n[2] * an;
    };
    back(local.VX, local.VY, local.VZ, b.VX, b.VY, b.VZ);
    back(local.WX, local.WY, local.WZ, b.WX, b.WY, b.WZ);
    ApplyDrag<ext>(b, p.DragCoefSurface, p);
    Advance<ext>(b, p.Dt);
    LastStepContacts |= 1u << skGreen;
}

// No contact: drag with the free-flight coefficient and, away from the height
// of a ball lying on the green, the Magnus terms. Rows 1, 2 and 4 carry the
// signs of W x V, rows 3, 5 and 6 the opposite ones; the terms use the
// velocities saved before the drag.
// Inlined by force: with a step instance per slope mode GCC would no longer
// inline it on its own, which cost the flat step 4 % of its instructions.
// `Ground` (m, only on a curved green): the height that stands for the
// green's level there, that of a ball resting on it less r.
template <class ext, bool Curved = false>
[[gnu::always_inline]] inline void FreeFlight(TBallState& b, const TSimParams& p, [[maybe_unused]] double Ground = 0) {
    using std::fabs;
    TakeBack<ext>(b, p.Dt);
    const double SX = b.VX, SY = b.VY, SZ = b.VZ;
    ApplyDrag<ext>(b, p.DragCoefFree, p);
    const bool away = [&] {
        if constexpr (Curved)
            return fabs(static_cast<ext>(b.Z) - Ground - p.BallRadius) > MagnusBand;
        else
            return fabs(static_cast<ext>(b.Z) - p.BallRadius) > MagnusBand;
    }();
    if (away) {
        const auto lift = [&] {
            return Hoisted<ext>(
                [&] { return static_cast<ext>(p.MagnusCoef) * Pi * p.BallRadius * p.BallRadius / p.BallMass; },
                p.MagnusCoef, p.BallRadius, p.BallMass);
        };
        if (SX != 0) b.VZ = b.VZ - MagnusTerm<ext>(SX, b.WY, lift(), p);
        if (SX != 0) b.VY = b.VY + MagnusTerm<ext>(SX, b.WZ, lift(), p);
        if (SY != 0) b.VZ = b.VZ - MagnusTerm<ext>(SY, b.WX, lift(), p);
        if (SY != 0) b.VX = b.VX - MagnusTerm<ext>(SY, b.WZ, lift(), p);
        if (SZ != 0) b.VY = b.VY + MagnusTerm<ext>(SZ, b.WX, lift(), p);
        if (SZ != 0) b.VX = b.VX - MagnusTerm<ext>(SZ, b.WY, lift(), p);
    }
    Advance<ext>(b, p.Dt);
}

// Out of line, as before the replay existed: it acts only below green level.
template <class ext>
[[gnu::noinline]] void ClampToWallIn(TBallState& b, double R2) {
    using std::fabs;
    using std::sqrt;
    const TSimParams& p = Params;
    // m, centre-to-axis at the wall, and its square
    const auto [Reach, Reach2] = Hoisted<ext>(
        [&] {
            const ext Reach = static_cast<ext>(p.HoleRadius) - p.BallRadius;
            return std::array<ext, 2>{Reach, Reach * Reach};
        },
        p.HoleRadius, p.BallRadius);
    if (!(R2 > Reach2 && b.Z <= 0)) return;
    // Y/X has no value at X = 0 and no finite double value next to it: there
    // the ray through the centre is the y axis itself.
    if (b.X == 0 || fabs(static_cast<ext>(b.Y) / b.X) >= kDoubleOverflowBound) {
        b.X = 0;
        b.Y = b.Y < 0 ? -Reach : Reach;
        return;
    }
    const double Slope = static_cast<ext>(b.Y) / b.X;
    b.X = Sgn<ext>(b.X) * Reach / sqrt(static_cast<ext>(Slope) * Slope + 1);
    b.Y = Slope * static_cast<ext>(b.X);
}

// Not inlined into SimulationStep: measured, the step's own code is then
// compiled as well as without the replay around it.
//
// `Sloped`: the green is tilted, and gravity has the in-plane components
// Params.GX, Params.GY beside the normal one Params.G (the green's own frame,
// ball_state.h). `AlongSpin`: the contacts take the rolling resistance as a
// vector (Params.RollAlongSpin). `Curved`: a real green's surface
// (Params.Surface, Params.Curved; with Sloped and AlongSpin). Template
// parameters, so that the window's step is the very code it was, with no
// test inside.
template <class ext, bool Sloped, bool AlongSpin, bool Curved = false>
[[gnu::noinline]] void SimulationStepIn(TBallState& b) {
    using std::sqrt;
    TSimParams& p = Params;
    LastStepContacts = 0;

    b.Time = b.Time + static_cast<ext>(p.Dt);
    b.VZ = b.VZ - Hoisted<ext>([&] { return static_cast<ext>(p.G) * p.Dt; }, p.G, p.Dt);
    if constexpr (Sloped) {
        // Gravity along the green, downhill; like VZ it is taken before the
        // move (semi-implicit Euler), and the contacts see it.
        b.VX = b.VX + Hoisted<ext>([&] { return static_cast<ext>(p.GX) * p.Dt; }, p.GX, p.Dt);
        b.VY = b.VY + Hoisted<ext>([&] { return static_cast<ext>(p.GY) * p.Dt; }, p.GY, p.Dt);
    }
    Advance<ext>(b, p.Dt);
    // The angles take the spin the ball had at entry; what a contact of this
    // step does to the spin reaches them in the next step.
    b.PhiX = b.PhiX + static_cast<ext>(b.WX) * p.Dt;
    b.PhiY = b.PhiY + static_cast<ext>(b.WY) * p.Dt;
    b.PhiZ = b.PhiZ + static_cast<ext>(b.WZ) * p.Dt;

    // Every test reads this one R2, also after a contact has moved the ball.
    const double R2 = static_cast<ext>(b.X) * b.X + static_cast<ext>(b.Y) * b.Y;
    const ext HoleR = p.HoleRadius, BallR = p.BallRadius;
    const ext HoleR2 = Hoisted<ext>([&] { return HoleR * HoleR; }, p.HoleRadius);

    if constexpr (Curved) {
        // Beyond the cup's plane only the green can be met (the cup lies
        // within it, and there the surface may lie below the plane's level):
        // it is touched when the centre lies below the surface it rides on
        // (r from the tangent plane under it). That surface is taken under
        // the middle of the step's move, its tangent plane carried to the
        // centre's new place, and the contact pushes along its normal there:
        // so the steps that touch a curved green are as many as on a plane
        // (46 %), and so is its rolling resistance. Taken at the move's end,
        // the normal turns by the move's whole curvature before the push,
        // as if the green pulled the ball towards it, and on ground curved
        // by v² kappa / g = 2 % a rolling ball touched 3 % fewer steps
        // (concave) or more (convex).
        if (R2 > p.Surface->PlaneRadius2()) {
            // The surface under the middle of this step's move, and its
            // tangent plane carried to the centre's new place.
            const double hx = b.VX * p.Dt * 0.5, hy = b.VY * p.Dt * 0.5;  // m, half the move
            const TCentreSurface c = CentreSurface(p.Surface->At(b.X - hx, b.Y - hy, StepPatch), p.BallRadius);
            if (b.Z < c.Z + (c.ZX * hx + c.ZY * hy)) ApplyCurvedContact<ext, AlongSpin>(c, b, p);
            if (LastStepContacts == 0) FreeFlight<ext, true>(b, p, c.Z - p.BallRadius);
            return;
        }
    }
    // Over the green (on or outside the hole's circle), less than r above it.
    if (R2 >= HoleR2 && b.Z < p.BallRadius)
        ApplyContact<ext, AlongSpin>(skGreen, p.DragCoefSurface, b, p);
    // Less than r above the cup bottom, wherever the ball is.
    if (b.Z < Hoisted<ext>([&] { return BallR - p.HoleDepth; }, p.BallRadius, p.HoleDepth))
        ApplyContact<ext, AlongSpin>(skBottom, p.DragCoefSurface, b, p);
    // At or below green level, less than r from the cup wall or beyond it.
    if (b.Z <= 0 &&
        R2 > Hoisted<ext>([&] { return (HoleR - BallR) * (HoleR - BallR); }, p.HoleRadius, p.BallRadius))
        ApplyContact<ext, AlongSpin>(skWall, p.DragCoefSurface, b, p);
    // Above green level, inside the hole's circle, less than r from the rim
    // edge in the ball's own azimuth. The root only where the test can hold:
    // for a finite R2 nothing in the distance can fault (a NaN Z, hole or
    // ball radius has faulted in the tests above), while an infinite one
    // (inf - inf with an infinite hole radius) or a NaN goes the whole way.
    if ((R2 < HoleR2 && b.Z > 0) || !std::isfinite(R2)) {
        const ext RimGap = HoleR - sqrt(static_cast<ext>(R2));
        if (RimGap * RimGap + static_cast<ext>(b.Z) * b.Z <
                Hoisted<ext>([&] { return BallR * BallR; }, p.BallRadius) &&
            b.Z > 0 && R2 < HoleR2)
            ApplyContact<ext, AlongSpin>(skRim, p.DragCoefFree, b, p);
    }

    if (LastStepContacts == 0) FreeFlight<ext>(b, p);

    ClampToWallIn<ext>(b, R2);
}

}  // namespace

void SimulationStepChecked() {
    if (Params.Sloped)
        SimulationStepIn<TCheckedExt, true, true>(Ball);
    else if (Params.Curved)
        SimulationStepIn<TCheckedExt, true, true, true>(Ball);
    else if (Params.RollAlongSpin)
        SimulationStepIn<TCheckedExt, false, true>(Ball);
    else
        SimulationStepIn<TCheckedExt, false, false>(Ball);
}

void SimulationStepFast() {
    if (Params.RollAlongSpin) [[unlikely]] {
        if (Params.Sloped)
            SimulationStepIn<ext, true, true>(Ball);
        else if (Params.Curved)
            SimulationStepIn<ext, true, true, true>(Ball);
        else
            SimulationStepIn<ext, false, true>(Ball);
    } else {
        SimulationStepIn<ext, false, false>(Ball);
    }
}

}  // namespace detail

void ClampToWall(double R2) {
    using namespace detail;
    RunStoppingAtFirstFault([&](TBallState& b) { ClampToWallIn<ext>(b, R2); },
                            [&](TBallState& b) { ClampToWallIn<TCheckedExt>(b, R2); });
}

void SimulationStep() {
    using namespace detail;
#ifdef PUTT_PLAIN_STEP
    // The benchmarks' plain copy (bench/): the formulas alone, no fault handling.
    SimulationStepFast();
#else
    // One test for the window's putt: a sloped green always rolls along the
    // spin (UseUserParams, SetInitialPosition).
    if (Params.RollAlongSpin) [[unlikely]] {
        if (Params.Sloped)
            RunStoppingAtFirstFault(SimulationStepIn<ext, true, true>, SimulationStepIn<TCheckedExt, true, true>);
        else if (Params.Curved)
            RunStoppingAtFirstFault(SimulationStepIn<ext, true, true, true>,
                                    SimulationStepIn<TCheckedExt, true, true, true>);
        else
            RunStoppingAtFirstFault(SimulationStepIn<ext, false, true>, SimulationStepIn<TCheckedExt, false, true>);
    } else {
        RunStoppingAtFirstFault(SimulationStepIn<ext, false, false>, SimulationStepIn<TCheckedExt, false, false>);
    }
#endif
}

}  // namespace putt
