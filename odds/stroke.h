// A golfer's stroke: it starts a little off its aim and a little too firm or
// too soft. The start direction is off by a normal error of standard
// deviation AimSd (degrees); the putt's length, the distance the ball would
// roll on the green without the hole, is off by a normal relative error of
// standard deviation LengthSd. The length grows with the square of the
// speed, so a relative length error e turns the speed v into v sqrt(1 + e).
//
// The presets are the execution errors of Bansal and Broadie (2008),
// calibrated to the PGA Tour's ShotLink putts: they leave out the errors of
// reading the green, which that model adds as a separate term, so they make
// more putts than golfers do.
#pragma once

#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace putt {

struct TStroke {
    double AimSd = 1.0;       // degrees, the start direction's standard deviation
    double LengthSd = 0.065;  // the length's relative standard deviation (0.065 for 6.5 %)
};

// "tour": the PGA Tour professional (1 degree, 6.5 %); "amateur": the
// 90-shooter (1.5 degrees, 8.5 %); nullopt for another name.
std::optional<TStroke> StrokePreset(std::string_view name);

// The standard normal distribution's mass below z.
double NormalBelow(double z);

// The probability that a stroke aimed at `aim` (degrees) with the speed
// `speed` (m/s) starts with an aim within [aim_lo, aim_hi] (degrees) and a
// speed within [speed_lo, speed_hi] (m/s); the two errors are independent.
double AimMass(const TStroke& stroke, double aim, double aim_lo, double aim_hi);
double SpeedMass(const TStroke& stroke, double speed, double speed_lo, double speed_hi);

// One stroke drawn at random: its aim (degrees) and speed (m/s); a length
// error below -1 (a stroke that would not move the ball) is drawn again.
struct TStrokeDraw {
    double Aim = 0;
    double Speed = 0;
};
TStrokeDraw DrawStroke(const TStroke& stroke, double aim, double speed, std::mt19937_64& random);

}  // namespace putt
