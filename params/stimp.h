// The green's speed as a stimpmeter reading.
//
// A stimpmeter releases the ball rolling without slipping at 1.83 m/s; the
// reading is the distance it rolls on the flat green, in feet. In this model a
// rolling ball loses speed in two ways:
//
//  - rolling resistance, only on the steps that touch the green: the torque
//    RollingArm m g against the spin takes RollingArm g / (0.4 r) Dt off the
//    speed of a rolling ball (I = 0.4 m r²). A ball resting on the green does
//    not touch it on every step: it falls g Dt² below its resting height,
//    bounces back with the green's restitution, and touches again some steps
//    later. The share of steps that touch, f, depends on the restitution alone
//    (in units of g Dt and g Dt² the vertical motion has no other parameter):
//    0.4591 for the green's 0.4, 1/3 for 0.5; RollingShare (sim/rolling.h)
//    computes it by running that motion.
//  - air drag, (1/2) Cd rho pi r² v² / m on the centre, with the rolling
//    coefficient on the steps that touch the green and the flight one on the
//    others. It slows the centre and not the spin; the green's friction,
//    acting on the next touching step, takes the difference out of the spin,
//    so that the ball keeps rolling and the drag decelerates the centre by
//    only 1 / 1.4 of that (the rolling mass m + I / r² = 1.4 m).
//
// The mean deceleration is then A + K v² with A = f RollingArm g / (0.4 r) and
// K = (f Cd_rolling + (1 - f) Cd_flight) rho pi r² / (2 m 1.4), and a ball
// from v0 rolls
//
//     d = ln(1 + K v0² / A) / (2 K),
//
// which inverts to A = K v0² / (exp(2 K d) - 1). The full simulation's roll
// agrees within 0.01 % (tests/validation).
#pragma once

#include "sim/rolling.h"  // RollingShare
#include "sim/user_params.h"

namespace putt {

inline constexpr double kStimpSpeed = 1.83;      // m/s, the stimpmeter's release speed
inline constexpr double kMetresPerFoot = 0.3048;  // m

// m, how far a ball rolling without slipping at `speed` (m/s) rolls on the
// flat green of `set`, by the closed form above.
double RollDistance(const TUserParams& set, double speed);

// ft, the stimpmeter reading of the green of `set`.
double StimpReading(const TUserParams& set);

// m, the green's rolling arm that gives the reading `feet` with the other
// parameters of `set`.
double RollingArmForStimp(const TUserParams& set, double feet);

}  // namespace putt
