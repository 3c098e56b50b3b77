// The ball's state and the physical parameters of the green, the hole and the
// ball. Everything that simulates, draws or reports reads and writes the one
// `Ball` and the one `Params` below in place; no operation takes them as an
// argument.
//
// Axes: origin at the centre of the hole at the level of the green, z up, x
// along the ball's initial direction of travel, y completing a right-handed
// system (+y lies to the left of a ball travelling in +x). SI units inside.
#pragma once

#include <limits>

#ifndef PUTT_SOFT_EXTENDED
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double is not the x87 80-bit extended format here: build with -DPUTT_SOFT_EXTENDED=ON");
#endif

// Each thread has its own ball (a window has one thread and so one ball; a
// batch of putts gives each worker its own). Building with
// PUTT_SINGLE_GLOBAL_STATE makes it one plain global, for measuring the cost.
#ifdef PUTT_SINGLE_GLOBAL_STATE
#define PUTT_STATE_STORAGE
#else
#define PUTT_STATE_STORAGE thread_local
#endif

namespace putt {

class TGreenSurface;

// The four surfaces a ball can touch. The numbers index the per-surface tables.
enum TSurfaceKind : int {
    skGreen = 1,   // the plane z = 0 outside the hole's circle
    skBottom = 2,  // the cup bottom, the plane z = -HoleDepth
    skWall = 3,    // the cup wall, the cylinder r = HoleRadius, -HoleDepth <= z <= 0
    skRim = 4,     // the rim, the circle r = HoleRadius at z = 0
};

inline constexpr TSurfaceKind kAllSurfaces[] = {skGreen, skBottom, skWall, skRim};

// One coefficient per surface, indexed by TSurfaceKind 1..4.
struct TSurfaceTable {
    double Value[4];
    constexpr double operator[](TSurfaceKind kind) const { return Value[kind - 1]; }
    constexpr double& operator[](TSurfaceKind kind) { return Value[kind - 1]; }
    friend bool operator==(const TSurfaceTable&, const TSurfaceTable&) = default;
};

struct TBallState {
    double X;     // m, x of the ball's centre
    double Y;     // m, y of the ball's centre
    double Z;     // m, height of the centre above the green (negative in the cup)
    double VX;    // m/s, velocity of the centre
    double VY;    // m/s
    double VZ;    // m/s
    double WX;    // rad/s, angular velocity (right-hand rule)
    double WY;    // rad/s, rolling in +x without slipping means WY = VX / BallRadius
    double WZ;    // rad/s
    double PhiX;  // rad, running sum of WX * Dt, never wrapped; only for drawing
    double PhiY;  // rad, running sum of WY * Dt
    double PhiZ;  // rad, running sum of WZ * Dt
    double Time;  // s, simulated time since the last reset
};

struct TSimParams {
    TSurfaceTable Friction;       // coefficient of sliding friction (set at reset)
    double G = 9.81;              // m/s², gravitational acceleration
    double Dt = 1e-06;            // s, length of one simulation step
    double HoleRadius = 0.0504;   // m, radius of the cup
    double HoleDepth = 0.1;       // m, depth of the cup
    double AirDensity = 1.2;      // kg/m³, density of the air in the drag law
    double Mu;                    // friction of the contact being resolved (working copy)
    double BallRadius = 0.02135;  // m, radius of the ball
    double BallMass = 0.0465;     // kg, mass of the ball
    double TopScale = 800;        // px/m, scale of the top view
    double SideScale = 1000;      // px/m, scale of the side view
    TSurfaceTable Restitution;    // normal velocity out = -Restitution * in (set at reset)
    TSurfaceTable RollingArm;     // m, rolling-resistance torque = RollingArm * BallMass * G
    TSurfaceTable SpinArm;        // m, contact-patch radius; spin torque = 2/3 * SpinArm * |F|
    double DragCoefFree;          // drag coefficient Cd in flight and after a rim contact
    double DragCoefSurface;       // drag coefficient Cd after a green, bottom or wall contact
    double MagnusCoef;            // coefficient of the spin-induced (Magnus) acceleration
    // The green's slope. The model works in the green's own frame (z normal to
    // the green, the hole's axis along z), so on a sloped green G above is the
    // weight's normal component g cos(theta), and gravity has the in-plane
    // components below, g sin(theta) (cos(phi), sin(phi)), pointing downhill.
    // All three are written by UseUserParams; on a flat green G is g itself and
    // the step does not touch VX and VY for gravity at all.
    double GX = 0;        // m/s², in-plane gravity along x (downhill positive)
    double GY = 0;        // m/s², in-plane gravity along y
    // A real green (sim/green_surface.h): its surface in the hole's frame,
    // whose plane the slope above is; null on the plane green. Written by
    // UseUserParams, which keeps it alive (per thread).
    const TGreenSurface* Surface = nullptr;
    bool Sloped = false;  // GX or GY is not 0 on a plane green: the step adds them
    // The green is curved (Surface->Curved()): the step of its own meets it
    // along its normal beyond the cup's plane, adds GX and GY whatever they
    // are, and rolls along the spin (set with RollAlongSpin). Sloped is then
    // false, so that the plane greens' steps are chosen as before it.
    bool Curved = false;
    // Rolling resistance against the tangential spin and velocity as vectors
    // instead of per axis (contact.cpp says why): set by SetInitialPosition
    // on a sloped green or for an aimed putt (always set where Sloped is,
    // which the step relies on); off for the window's putt.
    bool RollAlongSpin = false;
};

// The green's plane is tilted (a plane green's slope, or a real green's plane at the hole).
inline bool Tilted(const TSimParams& p) { return p.GX != 0 || p.GY != 0; }

// The one ball and the one parameter record (per thread, see above). Both are
// constant-initialised, so reaching them costs no initialisation check.
extern PUTT_STATE_STORAGE constinit TBallState Ball;
extern PUTT_STATE_STORAGE constinit TSimParams Params;

}  // namespace putt
