// The parameters a user may change: the ball, the hole, the four surfaces,
// the air, gravity, the time step, the start of the putt and the green's
// slope. Their defaults are the program's own values, bit for bit; a run that
// changes none of them is the very run the window makes.
//
// Each thread has its own set, beside its own ball: a window uses the set of
// its one thread; a batch of putts gives every worker the set of the batch
// (UseUserParams on that worker before its first putt).
#pragma once

#include <memory>

#include "sim/ball_state.h"
#include "sim/height_grid.h"

namespace putt {

struct TUserParams {
    double BallRadius = 0.02135;  // m
    double BallMass = 0.0465;     // kg
    double HoleRadius = 0.0504;   // m, radius of the cup
    double HoleDepth = 0.1;       // m, depth of the cup
    // Per surface, indexed by TSurfaceKind: green, bottom, wall, rim.
    TSurfaceTable Restitution{{0.4, 0.8, 0.55, 0.55}};   // normal velocity out / in
    TSurfaceTable Friction{{0.23, 0.12, 0.1, 0.4}};      // coefficient of sliding friction
    TSurfaceTable RollingArm{{0.0015, 0.0007, 7e-05, 0}};  // m, rolling-resistance torque / weight
    TSurfaceTable SpinArm{{0.0004, 0.0002, 0.0001, 0.0001}};  // m, contact-patch radius
    double AirDensity = 1.2;        // kg/m³
    double DragCoefFree = 0.1;      // drag coefficient in flight and after a rim contact
    double DragCoefSurface = 0.05;  // drag coefficient after a green, bottom or wall contact
    double MagnusCoef = 1e-06;      // coefficient of the spin-induced (Magnus) acceleration
    double G = 9.81;                // m/s², gravitational acceleration
    double Dt = 1e-06;              // s, one simulation step
    double StartDistance = 0.06;    // m, the ball starts this far short of the hole's centre
    double Slope = 0;               // percent grade of the green (rise over run x 100)
    double SlopeDirection = 0;      // degrees, the direction the green falls, from +x towards +y
    // A real green instead of the plane: its heights (null for the plane), and
    // on it the hole's centre and the ball's start in the raster's coordinates.
    std::shared_ptr<const THeightGrid> Surface;
    double HoleX = 0;              // m, the raster's x of the hole's centre
    double HoleY = 0;              // m
    double StartX = 0;             // m, the raster's x of the ball's start
    double StartY = 0;             // m
    double CupPlaneRadius = 0.3;   // m, the even ground around the cup: the plane fitted to the green there

    friend bool operator==(const TUserParams&, const TUserParams&) = default;
};

// This thread's set; SetInitialPosition takes the coefficients from it.
extern PUTT_STATE_STORAGE constinit TUserParams UserParams;

// Makes `set` this thread's set and writes the fields of `Params` that no
// reset assigns (gravity, the time step, the sizes of ball and hole, the
// air's density). The next SetInitialPosition assigns the rest.
//
// With a Surface, the green is that raster's (sim/green_surface.h): this
// thread's UserParams then holds the slope, its direction and the start's
// distance of the hole's frame in place of the set's, Params.Surface the
// surface. Throws std::invalid_argument for a surface that cannot be built
// (check a set first with GreenSurfaceOf).
void UseUserParams(const TUserParams& set);

}  // namespace putt
