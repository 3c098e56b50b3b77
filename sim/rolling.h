// A ball rolling without slipping on the green, as the mean of what the time
// step does to it: the rolling approach's model of the roll towards the hole.
//
// What the step does to a ball rolling on the green (step.cpp, contact.cpp):
// the ball lies on the green in a discrete bounce of a few g Dt² and touches
// it on a share f of the steps, which depends on the green's restitution
// alone (RollingShare). On each touching step the rolling resistance takes
// RollingArm m G / I Dt off the spin and r times that off the velocity, which
// keeps a rolling ball rolling: a deceleration f RollingArm G / (0.4 r) along
// the motion (against the spin as a vector when Params.RollAlongSpin, per
// axis otherwise). Every step brakes each velocity component by air drag,
// (1/2) Cd rho pi r² v |v| / m, with the surface's coefficient on the
// touching steps and the flight one on the others, and adds the in-plane
// gravity to the velocity. Both act on the centre alone; the green's friction
// on the next touching steps keeps the ball rolling by sharing them with the
// spin, leaving the ball's angular momentum about the contact point
// unchanged (L = V + 0.4 r W x n, per unit mass), so that they change the
// rolling velocity V = L / 1.4 by 1 / 1.4 (5/7) of their value. Hence
//
//   dV/dt = 5/7 g_t(x, y) - f RollingArm G_n / (0.4 r) u(V) - K / 1.4 (Vx |Vx|, Vy |Vy|),
//   K = (f Cd_surface + (1 - f) Cd_flight) rho pi r² / (2 m),
//
// with u(V) = V / |V| along the spin, (sgn Vx, sgn Vy) per axis. The Magnus
// terms act only away from a rolling ball's height. The spin about the
// normal does not steer a rolling ball (the contact point's sliding velocity
// does not hold it); the contacts' spin friction brakes it at a constant
// mean rate: on each touching step by the torsional friction of the weight
// over the step, and by that of the impulse loop's force over each of its
// passes (one or two, as the bounce's speed of approach needs). The
// stimpmeter's closed form (params/stimp.h) is this law on the flat green.
//
// On a curved green the centre rides on the surface Z(x, y) of a real green
// (green_surface.h), and the law holds along it: with T the right-hand side
// above in three dimensions (gravity (GX, GY, -G), the drag on each of the
// frame's components, as the step takes it, and the rolling resistance
// against the velocity along the ground, with the plane's G, as the step
// takes it), the ground's normal N = (-ZX, -ZY, 1) takes T's part along it
// and holds the centre on the ground (d²Z/dt² = ZX ax + ZY ay + V^T H V,
// H the ground's curvatures):
//
//   (ax, ay) = (Tx, Ty) + (ZX, ZY) (T.N - V^T H V) / |N|².
//
// Like the step, it leaves out what a sphere rolling on curved ground has
// beyond a point on it, of order r kappa (docs/green.md).
//
// Plain double arithmetic (+ - * / and square roots, no contraction), which
// every processor rounds alike: the model gives the same bits on every build.
#pragma once

#include "sim/ball_state.h"

namespace putt {

// The share of steps on which a ball resting on the flat green touches it,
// for the green's restitution `e`: the step's vertical motion run for a
// million steps in units of g Dt and g Dt² (0.4591 for e = 0.4, 1/3 for
// 0.5). Costs a few milliseconds; RollingModelOf keeps the last one.
double RollingShare(double e);

// The mean number of the impulse loop's passes per touching step of that
// motion, when one pass adds `kick` (m/s) to the normal velocity and gravity
// g Dt (m/s) per step.
double MeanPasses(double e, double kick, double g_dt);

// The ground a rolling ball's centre rides on at a point of the green, in
// the green's frame (ball_state.h): the slopes and curvatures of the surface
// Z(x, y) of its centre (green_surface.h's TCentreSurface). All 0 on the
// plane, flat or tilted, and on a real green's cup plane.
struct TRollingGround {
    double ZX = 0, ZY = 0;            // dZ/dx, dZ/dy
    double ZXX = 0, ZXY = 0, ZYY = 0; // 1/m, its second derivatives
};

// On a curved green (Params.Curved) the centre's surface there, its
// curvatures as central differences of its slopes over kCurvatureSpan; else
// the plane's zeros.
TRollingGround GroundAt(const TSimParams& p, double x, double y);

// Gravity at a point of the green, in the green's frame: its part along the
// ground the centre rides on (downhill; Z is 0 on the plane) and the normal
// load that the rolling resistance takes, which the step takes as the
// plane's G everywhere (docs/green.md).
struct TSurfaceGravity {
    double X = 0;       // m/s², along x
    double Y = 0;       // m/s², along y
    double Z = 0;       // m/s², along z (the ground's tilt against the plane)
    double Normal = 0;  // m/s², along -z
};

// On the plane, flat or tilted, the constants Params.GX, Params.GY and
// Params.G; on a curved green the frame's gravity (GX, GY, -G) less its part
// along the normal of `ground`. GroundAt and this are the only places where
// the surface enters the rolling model.
TSurfaceGravity GravityAt(const TSimParams& p, const TRollingGround& ground);
TSurfaceGravity GravityAt(const TSimParams& p, double x, double y);

// The mean law above, for one set of parameters.
struct TRollingModel {
    double Share = 0;          // f, the share of steps that touch the green
    double ResistancePerG = 0; // 1, rolling deceleration per m/s² of normal gravity: f RollingArm / (0.4 r)
    double Drag = 0;           // 1/m, K / 1.4
    bool AlongSpin = false;    // rolling resistance against the velocity as a vector, not per axis
    double SpinDecay = 0;      // rad/s², the mean braking of the spin about the normal
};

// The model of this thread's Params (as the reset leaves them). Needs a green
// with friction: without it the ball would not keep rolling.
TRollingModel RollingModelOf(const TSimParams& p);

// A rolling ball: its centre on the green, its velocity; the spin is V / r.
// On a curved green (X, Y) is the centre's place in the frame's plane and
// (VX, VY) its velocity's part there: the centre lies on the ground, at
// GroundAt's height, and moves along it, VZ = ZX VX + ZY VY.
struct TRollingState {
    double X = 0;   // m
    double Y = 0;   // m
    double VX = 0;  // m/s
    double VY = 0;  // m/s
};

// m/s, the speed of `s` along its ground.
double RollingSpeed(const TRollingState& s, const TRollingGround& ground);

// rad/s, the spin about the normal `wz` after `h` (s) of rolling: braked
// towards 0 at the mean rate, and held there.
double SpunDown(const TRollingModel& m, double wz, double h);

// dV/dt of the law above at `s`, for |V| > 0.
void RollingAcceleration(const TRollingModel& m, const TSimParams& p, const TRollingState& s, double& ax,
                         double& ay);

// An upper bound of |dV/dt| over every state of speed at most `speed`
// (m/s) at (x, y): the step must not carry |V| through 0, where the
// direction of the rolling resistance jumps.
double MaxDeceleration(const TRollingModel& m, const TSimParams& p, double x, double y, double speed);

// One step of `h` (s) by the classical fourth-order Runge-Kutta method.
// The caller keeps |V| above h MaxDeceleration over the step.
TRollingState RollingStep(const TRollingModel& m, const TSimParams& p, const TRollingState& s, double h);

}  // namespace putt
