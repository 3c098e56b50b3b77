/*
 * Gives the probability that a stroke's aim or speed falls in an interval, and draws single
 * strokes from the same normal errors. Each mass is a difference of two cumulative values, so
 * adjoining intervals add up without gap or overlap.
 */
#include "odds/stroke.h"

#include <cmath>
#include <numbers>

namespace putt {

std::optional<TStroke> StrokePreset(std::string_view name) {
    // Bansal and Broadie (2008), execution errors only.
    if (name == "tour") return TStroke{1.0, 0.065};
    if (name == "amateur") return TStroke{1.5, 0.085};
    return std::nullopt;
}

double NormalBelow(double z) { return 0.5 * std::erfc(-z / std::numbers::sqrt2); }

double AimMass(const TStroke& stroke, double aim, double aim_lo, double aim_hi) {
    // Half-open, so an aim on the border of two boxes counts in one only.
    if (stroke.AimSd == 0) return aim >= aim_lo && aim < aim_hi ? 1 : 0;
    return NormalBelow((aim_hi - aim) / stroke.AimSd) - NormalBelow((aim_lo - aim) / stroke.AimSd);
}

double SpeedMass(const TStroke& stroke, double speed, double speed_lo, double speed_hi) {
    // v' = v sqrt(1 + e) lies below s where e < s² / v² - 1.
    const auto below = [&](double s) {
        // Squaring would lose the sign of a negative bound.
        if (s <= 0) return 0.0;
        // For v = 2 and s = 2.1, e = 0.1025, about 1.58 deviations at LengthSd 0.065.
        const double e = s * s / (speed * speed) - 1;
        if (stroke.LengthSd == 0) return e > 0 ? 1.0 : 0.0;
        return NormalBelow(e / stroke.LengthSd);
    };
    return below(speed_hi) - below(speed_lo);
}

TStrokeDraw DrawStroke(const TStroke& stroke, double aim, double speed, std::mt19937_64& random) {
    std::normal_distribution<double> normal;
    TStrokeDraw d;
    d.Aim = aim + stroke.AimSd * normal(random);
    double e = 0;
    do e = stroke.LengthSd * normal(random);
    while (e <= -1);
    d.Speed = speed * std::sqrt(1 + e);
    return d;
}

}  // namespace putt
