// Real greens against the mechanics of a ball rolling without slipping on a
// curved surface: in a bowl it oscillates with the period of a rolling solid
// sphere, without rolling resistance its energy never rises, and a putt
// across undulations stops where a rolling point on the same surface stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "green_grids.h"
#include "putts/putt_run.h"
#include "sim/green_surface.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "sim/user_params.h"

namespace putt {
namespace {

using namespace putt::test;

class GreenValidation : public ::testing::Test {
protected:
    void TearDown() override { UseUserParams(TUserParams{}); }
};

// Energy per unit mass in the hole's frame, where gravity is (GX, GY, -G):
// translation, spin (I/m = 0.4 r²) and height.
double Energy(const TBallState& b, const TSimParams& p) {
    const double v2 = b.VX * b.VX + b.VY * b.VY + b.VZ * b.VZ;
    const double w2 = b.WX * b.WX + b.WY * b.WY + b.WZ * b.WZ;
    return 0.5 * v2 + 0.2 * p.BallRadius * p.BallRadius * w2 + p.G * b.Z - p.GX * b.X - p.GY * b.Y;
}

// A ball released at rest on the side of a bowl (a paraboloid of curvature
// kappa) without rolling resistance rolls through the bottom and back: a
// rolling solid sphere's period, 2 pi sqrt(7 / (5 g kappa)), within 1 %;
// and its energy never rises, at any millisecond, above what it had at any
// earlier one.
TEST_F(GreenValidation, ABallInABowlOscillatesAsARollingSphere) {
    const double kappa = 0.05;  // 1/m: a bowl of 20 m radius
    const double cx = East(6), cy = North(6);
    // The hole 0.9 m north of the bottom; the ball released 0.3 m east of
    // the bottom, rolling along the east-west line through it, never
    // within the cup's plane and its blend (0.6 m) of the hole.
    TUserParams set = OnGrid(GridOf(48, 48, 0.25, Bowl(kappa, cx, cy)), cx, cy + 0.9, cx + 0.3, cy);
    set.RollingArm[skGreen] = 0;
    set.AirDensity = 0;
    UseUserParams(set);
    ASSERT_TRUE(Params.Curved);
    SetInitialPosition("0", "0");
    const TGreenSurface& green = *Params.Surface;
    const TRasterPoint released = green.ToRaster(Ball.X, Ball.Y, 0);
    ASSERT_NEAR(released.X, cx + 0.3, 0.01);

    const double g = set.G;
    const double period = 2 * M_PI * std::sqrt(7 / (5 * g * kappa));  // s, 10.6
    // Every step: the energy against the highest it had before.
    struct TWatch {
        double Highest, Rise = 0, StepRise = 0, Last;
        void BeforeStep() {}
        void AfterStep() {
            const double e = Energy(Ball, Params);
            Rise = std::max(Rise, e - Highest);
            StepRise = std::max(StepRise, e - Last);
            Highest = std::max(Highest, e);
            Last = e;
        }
    } watch{Energy(Ball, Params), 0, 0, Energy(Ball, Params)};
    const double first = watch.Highest;
    std::vector<double> turns;  // s, when the ball turns (its east velocity changes sign)
    double previous_east = 0, last_velocity = 0, start_east = 0;
    int sample = 0;
    while (Ball.Time < 1.2 * period) {
        SimulationSteps(1000, watch);
        ++sample;
        // East in the raster: the course's direction in the raster's terms.
        const TRasterPoint here = green.ToRaster(Ball.X, Ball.Y, 0);
        const double east = here.X - released.X;
        if (sample == 1) start_east = east;
        const double velocity = east - previous_east;
        if (sample > 2 && velocity * last_velocity < 0) turns.push_back(Ball.Time);
        last_velocity = velocity;
        previous_east = east;
    }
    const double rise = watch.Rise;
    ASSERT_GE(turns.size(), 2u) << "it turns at the far side and back at the start";
    const double measured = turns[1];  // released at a turn: the second turn after it ends one period
    std::printf("bowl of kappa %.3f /m: period %.4f s, a rolling sphere's %.4f s (%+.3f %%); the energy rose "
                "above its highest by at most %.2e J/kg (%.2e in one step), and lost %.2e J/kg in all\n",
                kappa, measured, period, 100 * (measured / period - 1), rise, watch.StepRise,
                first - Energy(Ball, Params));
    EXPECT_NEAR(measured / period, 1, 0.01);
    EXPECT_NEAR(turns[0] / (period / 2), 1, 0.01);
    EXPECT_LT(start_east, 0) << "it rolls west, to the bottom";
    // The scheme's own gain, as on the plane: a friction pass that
    // overshoots zero sliding, by at most one pass's change of the sliding
    // speed, (1 + m r² / I) F dt_c / m with F = mu 1000 N and dt_c = 1 ns,
    // against F, gains at most F / m dt_c times that.
    const double kick = set.Friction[skGreen] * 1000 / set.BallMass * 1e-9;  // m/s per pass
    const double pass_gain = kick * 3.5 * kick;                              // J/kg
    EXPECT_LE(rise, 2 * pass_gain) << "energy never rises but by the friction passes' overshoot";
}

// The reference: a point rolling without slipping on z = D(x, y), the same
// surface, in the frame's gravity g = (GX, GY, -G). Its acceleration is
// 5/7 of gravity's part along the surface (a solid sphere's share), minus
// the rolling resistance a against its velocity, plus the normal
// acceleration that keeps it on the surface, (Q / L) n with
// Q = D_xx x'² + 2 D_xy x' y' + D_yy y'² (the second derivatives from the
// exact slopes by central differences) and n = (-D_x, -D_y, 1) / L.
// Classical Runge-Kutta in steps of 0.2 ms, until the resistance stops it
// within a step.
struct TRollingPoint {
    const TGreenSurface& Green;
    double GX, GY, G, Resistance;  // m/s²

    // (x, y, vx, vy) -> (vx, vy, ax, ay)
    std::array<double, 4> Rates(const std::array<double, 4>& s) const {
        const TSurfacePoint at = Green.At(s[0], s[1]);
        constexpr double h = 1e-4;  // m
        const TSurfacePoint ex = Green.At(s[0] + h, s[1]), wx = Green.At(s[0] - h, s[1]);
        const TSurfacePoint ny = Green.At(s[0], s[1] + h), sy = Green.At(s[0], s[1] - h);
        const double dxx = (ex.DX - wx.DX) / (2 * h), dyy = (ny.DY - sy.DY) / (2 * h);
        const double dxy = (ny.DX - sy.DX) / (2 * h);
        const double L = std::sqrt(1 + at.DX * at.DX + at.DY * at.DY);
        const double n[3] = {-at.DX / L, -at.DY / L, 1 / L};
        const double v[3] = {s[2], s[3], at.DX * s[2] + at.DY * s[3]};
        const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const double g[3] = {GX, GY, -G};
        const double gn = g[0] * n[0] + g[1] * n[1] + g[2] * n[2];
        const double q = dxx * s[2] * s[2] + 2 * dxy * s[2] * s[3] + dyy * s[3] * s[3];
        double a[2];
        for (int i = 0; i < 2; ++i)
            a[i] = 5.0 / 7 * (g[i] - gn * n[i]) - (speed > 0 ? Resistance * v[i] / speed : 0) + q / L * n[i];
        return {s[2], s[3], a[0], a[1]};
    }

    // Rolls from (x, y) at (vx, vy) until it stops; returns where, and the
    // length of its path.
    std::array<double, 3> Roll(double x, double y, double vx, double vy) const {
        std::array<double, 4> s{x, y, vx, vy};
        constexpr double dt = 2e-4;  // s
        double path = 0;
        for (int i = 0; i < 1'000'000; ++i) {
            const auto add = [&](const std::array<double, 4>& k, double f) {
                return std::array<double, 4>{s[0] + f * k[0], s[1] + f * k[1], s[2] + f * k[2], s[3] + f * k[3]};
            };
            const auto k1 = Rates(s), k2 = Rates(add(k1, dt / 2)), k3 = Rates(add(k2, dt / 2)), k4 = Rates(add(k3, dt));
            std::array<double, 4> next;
            for (int j = 0; j < 4; ++j) next[j] = s[j] + dt / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
            path += std::hypot(next[0] - s[0], next[1] - s[1]);
            s = next;
            // At rest once the resistance would stop it within a step (the
            // pull along the surface is below it where the putt ends).
            if (std::hypot(s[2], s[3]) < Resistance * dt) break;
        }
        return {s[0], s[1], path};
    }
};

// m/s², the flat green's rolling deceleration at `speed` without air,
// v² / (2 d) from how far the simulated ball rolls on it.
double FlatResistance(const std::string& speed) {
    TUserParams flat;
    flat.AirDensity = 0;
    flat.StartDistance = 20;
    UseUserParams(flat);
    const TPuttResult r = RunPutt({speed, "0", StepsForTime(30, flat.Dt)});
    EXPECT_TRUE(r.AtRest);
    const double v = std::stod(speed);
    return v * v / (2 * (r.Final.X + flat.StartDistance));
}

// Putts that miss the hole stop within 0.5 % of their roll from where the
// rolling point stops: across undulations (slopes to a few percent,
// heights within a few centimetres) and through a bowl (curved by 0.02 /m,
// a radius of 50 m, at up to 2 m/s: where the normal of the move's end,
// not its middle, made the ball touch fewer steps and roll 1.1 % too far).
// Without air: the model's drag acts per component of the velocity, on
// touching and free steps with two coefficients, and would be a second
// model to copy.
TEST_F(GreenValidation, AMissedPuttStopsWhereARollingPointStops) {
    const std::string speed = "2";
    const double resistance = FlatResistance(speed);
    const auto undulating = GridOf(64, 64, 0.25, Undulating());
    const auto bowl = GridOf(64, 64, 0.25, Bowl(0.02, East(8.3), North(9.6)));
    struct Case {
        std::shared_ptr<THeightGrid> grid;
        const char* aim;
    } cases[] = {{undulating, "-30"}, {undulating, "8"}, {undulating, "40"}, {bowl, "20"}, {bowl, "-20"}};
    for (const Case& c : cases) {
        TUserParams set = OnGrid(c.grid, East(10.3), North(9.1), East(5.2), North(10.4));
        set.AirDensity = 0;
        UseUserParams(set);
        ASSERT_TRUE(Params.Curved);
        TPuttSetup setup{speed, "0", StepsForTime(20, set.Dt)};
        setup.AimText = c.aim;
        const TPuttResult r = RunPutt(setup);
        ASSERT_TRUE(r.AtRest) << c.aim;
        EXPECT_EQ(r.Outcome, TOutcome::Missed) << c.aim;
        // The point starts where the ball does, at its velocity.
        SetInitialPosition(speed, "0", '.', c.aim);
        const TRollingPoint point{*Params.Surface, Params.GX, Params.GY, Params.G,
                                  resistance * Params.G / set.G};
        const auto [x, y, path] = point.Roll(Ball.X, Ball.Y, Ball.VX, Ball.VY);
        const double apart = std::hypot(r.Final.X - x, r.Final.Y - y);
        const double straight = std::hypot(r.Final.X - Ball.X, r.Final.Y - Ball.Y);
        std::printf("%s, aim %s at %s m/s: the ball stops at (%.4f, %.4f) m, the rolling point at (%.4f, %.4f) m "
                    "after %.4f m: %.3f %% of the roll apart (it turned by %.1f degrees)\n",
                    c.grid == bowl ? "bowl" : "undulations", c.aim, speed.c_str(), r.Final.X, r.Final.Y, x, y, path,
                    100 * apart / path, std::acos(std::min(1.0, straight / path)) * 180 / M_PI);
        EXPECT_LE(apart, 0.005 * path) << c.aim;
    }
}

}  // namespace
}  // namespace putt
