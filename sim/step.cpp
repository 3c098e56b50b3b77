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
// A floating-point fault stops the step at the faulting operation: the step
// runs at full speed over `ext` and tests the status flags once at its end
// (or, through SimulationSteps, once at the end of a batch of steps); only
// when they show a fault is the state put back and the same formulas run
// again over TCheckedExt, which raises the error where it happens (see
// checked_ext.h).
#include "sim/step.h"

#include <cmath>

#include "sim/checked_ext.h"
#include "sim/contact_impl.h"
#include "sim/extended.h"
#include "sim/float_errors.h"

namespace putt {

PUTT_STATE_STORAGE constinit unsigned LastStepContacts = 0;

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
// over one step; evaluated left to right. Only for v != 0.
template <class ext>
ext AirDrag(double v, double Cd, const TSimParams& p) {
    return Sgn<ext>(v) * 1 / 2 * Cd * p.AirDensity * v * v * Pi * p.BallRadius * p.BallRadius /
           p.BallMass * p.Dt;
}

// Each velocity component braked by the square of its own value, in the
// order VX, VY, VZ; a component that is 0 stays 0.
template <class ext>
void ApplyDrag(TBallState& b, double Cd, const TSimParams& p) {
    if (b.VX != 0) b.VX = b.VX - AirDrag<ext>(b.VX, Cd, p);
    if (b.VY != 0) b.VY = b.VY - AirDrag<ext>(b.VY, Cd, p);
    if (b.VZ != 0) b.VZ = b.VZ - AirDrag<ext>(b.VZ, Cd, p);
}

// Spin-induced velocity change from a saved velocity component S and a spin
// component W, growing with S |S| W; evaluated left to right. Only for S != 0.
template <class ext>
ext MagnusTerm(double S, double W, const TSimParams& p) {
    return Sgn<ext>(S) * p.MagnusCoef * Pi * p.BallRadius * p.BallRadius / p.BallMass * S * S * W * p.Dt;
}

template <class ext>
void ApplyContact(TSurfaceKind kind, double Cd, TBallState& b, TSimParams& p) {
    TakeBack<ext>(b, p.Dt);
    p.Mu = p.Friction[kind];
    ResolveContactIn<ext>(b, kind);
    ApplyDrag<ext>(b, Cd, p);
    Advance<ext>(b, p.Dt);
    LastStepContacts |= 1u << kind;
}

// No contact: drag with the free-flight coefficient and, away from the height
// of a ball lying on the green, the Magnus terms. Rows 1, 2 and 4 carry the
// signs of W x V, rows 3, 5 and 6 the opposite ones; the terms use the
// velocities saved before the drag.
template <class ext>
void FreeFlight(TBallState& b, const TSimParams& p) {
    using std::fabs;
    TakeBack<ext>(b, p.Dt);
    const double SX = b.VX, SY = b.VY, SZ = b.VZ;
    ApplyDrag<ext>(b, p.DragCoefFree, p);
    if (fabs(static_cast<ext>(b.Z) - p.BallRadius) > MagnusBand) {
        if (SX != 0) b.VZ = b.VZ - MagnusTerm<ext>(SX, b.WY, p);
        if (SX != 0) b.VY = b.VY + MagnusTerm<ext>(SX, b.WZ, p);
        if (SY != 0) b.VZ = b.VZ - MagnusTerm<ext>(SY, b.WX, p);
        if (SY != 0) b.VX = b.VX - MagnusTerm<ext>(SY, b.WZ, p);
        if (SZ != 0) b.VY = b.VY + MagnusTerm<ext>(SZ, b.WX, p);
        if (SZ != 0) b.VX = b.VX - MagnusTerm<ext>(SZ, b.WY, p);
    }
    Advance<ext>(b, p.Dt);
}

// Out of line, as before the replay existed: it acts only below green level.
template <class ext>
[[gnu::noinline]] void ClampToWallIn(TBallState& b, double R2) {
    using std::fabs;
    using std::sqrt;
    const TSimParams& p = Params;
    const ext Reach = static_cast<ext>(p.HoleRadius) - p.BallRadius;  // m, centre-to-axis at the wall
    if (!(R2 > Reach * Reach && b.Z <= 0)) return;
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
template <class ext>
[[gnu::noinline]] void SimulationStepIn(TBallState& b) {
    using std::sqrt;
    TSimParams& p = Params;
    LastStepContacts = 0;

    b.Time = b.Time + static_cast<ext>(p.Dt);
    b.VZ = b.VZ - static_cast<ext>(p.G) * p.Dt;
    Advance<ext>(b, p.Dt);
    // The angles take the spin the ball had at entry; what a contact of this
    // step does to the spin reaches them in the next step.
    b.PhiX = b.PhiX + static_cast<ext>(b.WX) * p.Dt;
    b.PhiY = b.PhiY + static_cast<ext>(b.WY) * p.Dt;
    b.PhiZ = b.PhiZ + static_cast<ext>(b.WZ) * p.Dt;

    // Every test reads this one R2, also after a contact has moved the ball.
    const double R2 = static_cast<ext>(b.X) * b.X + static_cast<ext>(b.Y) * b.Y;
    const ext HoleR = p.HoleRadius, BallR = p.BallRadius;

    // Over the green (on or outside the hole's circle), less than r above it.
    if (R2 >= HoleR * HoleR && b.Z < p.BallRadius)
        ApplyContact<ext>(skGreen, p.DragCoefSurface, b, p);
    // Less than r above the cup bottom, wherever the ball is.
    if (b.Z < BallR - p.HoleDepth)
        ApplyContact<ext>(skBottom, p.DragCoefSurface, b, p);
    // At or below green level, less than r from the cup wall or beyond it.
    if (b.Z <= 0 && R2 > (HoleR - BallR) * (HoleR - BallR))
        ApplyContact<ext>(skWall, p.DragCoefSurface, b, p);
    // Above green level, inside the hole's circle, less than r from the rim
    // edge in the ball's own azimuth.
    const ext RimGap = HoleR - sqrt(static_cast<ext>(R2));
    if (RimGap * RimGap + static_cast<ext>(b.Z) * b.Z < BallR * BallR && b.Z > 0 && R2 < HoleR * HoleR)
        ApplyContact<ext>(skRim, p.DragCoefFree, b, p);

    if (LastStepContacts == 0) FreeFlight<ext>(b, p);

    ClampToWallIn<ext>(b, R2);
}

}  // namespace

void SimulationStepChecked() { SimulationStepIn<TCheckedExt>(Ball); }

void SimulationStepFast() { SimulationStepIn<ext>(Ball); }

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
    SimulationStepIn<ext>(Ball);
#else
    RunStoppingAtFirstFault(SimulationStepIn<ext>, SimulationStepIn<TCheckedExt>);
#endif
}

}  // namespace putt
