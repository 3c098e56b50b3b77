// The sloped green against the mechanics of a ball rolling without slipping
// on an inclined plane: a solid sphere (I = 0.4 m r²) accelerates at
// g sin(theta) / 1.4 down the slope, and the green's rolling resistance,
// measured on the flat green as a0, presses with the normal component of the
// weight only: a0 cos(theta).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "maps/map.h"
#include "params/params_file.h"
#include "putts/number_format.h"
#include "putts/putt_run.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "sim/user_params.h"

namespace putt {
namespace {

constexpr double kFarAway = 20;  // m, a start from which the hole plays no part

TUserParams Green(double stimp, double slope, double direction) {
    TUserParams set = ReadUserParamsText(
        "[green]\nstimp = " + FormatExact(stimp) + "\nslope = " + FormatExact(slope) +
            "\nslope_direction = " + FormatExact(direction) + "\n",
        "green");
    set.StartDistance = kFarAway;
    return set;
}

// The putts of `speeds` along +x on `set`, run to rest or `limit` (s).
std::vector<TPuttResult> Roll(const TUserParams& set, const std::vector<std::string>& speeds, double limit,
                              const std::string& aim = "0") {
    std::vector<TPuttSetup> setups;
    for (const std::string& v : speeds) {
        setups.push_back({v, "0", StepsForTime(limit, set.Dt)});
        setups.back().AimText = aim;
    }
    return RunPutts(setups, set, 2);
}

double Theta(double slope) { return std::atan(slope / 100); }  // rad

// m/s², the flat green's mean rolling deceleration at `speed`, from how far
// the simulated ball rolls: a0 = v² / (2 d).
double FlatDeceleration(double stimp, const std::string& speed) {
    const TPuttResult r = Roll(Green(stimp, 0, 0), {speed}, 60).front();
    EXPECT_TRUE(r.AtRest);
    const double v = std::stod(speed);
    return v * v / (2 * (r.Final.X + kFarAway));
}

// Straight up the slope the ball stops after v² / (2 (a0 cos + g sin / 1.4)),
// straight down after v² / (2 (a0 cos - g sin / 1.4)).
TEST(Validation, StopDistanceUpAndDownTheSlope) {
    struct Row {
        double stimp, slope;
        const char* speed;
    } rows[] = {{10, 2, "1.5"}, {10, 4, "1.5"}, {7, 5, "2"}, {13, 1, "1"}};
    const double g = TUserParams{}.G;
    for (const Row& row : rows) {
        const double a0 = FlatDeceleration(row.stimp, row.speed);
        const double v = std::stod(row.speed), t = Theta(row.slope);
        // Falling towards -x: the putt along +x rolls uphill; towards +x, downhill.
        for (const double direction : {180.0, 0.0}) {
            const double sign = direction == 180 ? 1 : -1;
            const double expected = v * v / (2 * (a0 * std::cos(t) + sign * g * std::sin(t) / 1.4));  // m
            const TPuttResult r = Roll(Green(row.stimp, row.slope, direction), {row.speed}, 60).front();
            ASSERT_TRUE(r.AtRest) << row.slope << " % " << direction;
            const double d = r.Final.X + kFarAway;
            std::printf("stimp %4.1f, %g %% %s at %s m/s: stops after %.4f m, the formula gives %.4f m (%+.2f %%)\n",
                        row.stimp, row.slope, sign > 0 ? "uphill  " : "downhill", row.speed, d, expected,
                        100 * (d / expected - 1));
            EXPECT_NEAR(d / expected, 1, 0.02) << row.stimp << " ft, " << row.slope << " %, " << direction;
            EXPECT_NEAR(r.Final.Y, 0, 1e-6) << "straight up or down the fall line, the ball keeps its line";
        }
    }
}

// On a slope steeper than tan(theta) = 1.4 a0 / g the weight's pull down the
// slope beats the rolling resistance: a ball rolled downhill never stops.
// Just below that it stops; just above it speeds up.
TEST(Validation, NoRestOnASlopeSteeperThanTheResistanceHolds) {
    const double g = TUserParams{}.G;
    for (const double stimp : {7.0, 10.0}) {
        const double a0 = FlatDeceleration(stimp, "0.3");
        const double critical = 100 * 1.4 * a0 / g;  // percent
        std::printf("stimp %4.1f: a0 = %.4f m/s², no rest above %.3f %%\n", stimp, a0, critical);
        for (const double factor : {0.9, 1.1}) {
            const double slope = factor * critical;
            const TPuttResult r = Roll(Green(stimp, slope, 0), {"0.3"}, 12).front();
            const double speed = std::hypot(r.Final.VX, r.Final.VY);  // m/s
            if (factor < 1) {
                EXPECT_TRUE(r.AtRest) << slope << " %: still moving at " << speed << " m/s";
            } else {
                EXPECT_FALSE(r.AtRest) << slope << " %";
                // Speeding up at g sin / 1.4 - a0 cos (about 0.1 a0) for 12 s.
                const double t = Theta(slope);
                const double expected = 0.3 + (g * std::sin(t) / 1.4 - a0 * std::cos(t)) * 12;  // m/s
                EXPECT_NEAR(speed / expected, 1, 0.05) << slope << " %";
            }
        }
    }
}

// The green falling towards -phi instead of phi, with the putt's offset and
// aim negated, is the mirror image in y: every step of the course, bit for
// bit (the model has no term that tells +y from -y).
TEST(Validation, MirroredSlopeMirrorsTheCourse) {
    struct Row {
        double slope, direction;
        const char *speed, *offset, *aim;
    } rows[] = {
        {2, 60, "1.2", "0.01", "1.5"},    // near the hole: rim, wall and bottom
        {3, 120, "0.8", "0.02", "-4"},
        {1.5, 90, "2", "0", "0"},
    };
    for (const Row& row : rows) {
        const auto course = [&](double direction, bool negate) {
            TUserParams set = Green(10, row.slope, direction);
            set.StartDistance = 0.3;
            UseUserParams(set);
            std::string offset = row.offset, aim = row.aim;
            if (negate && offset != "0") offset = "-" + offset;
            if (negate && aim != "0") aim = aim[0] == '-' ? aim.substr(1) : "-" + aim;
            std::vector<TBallState> states;
            TPuttSetup setup{row.speed, offset, StepsForTime(2, set.Dt)};
            setup.AimText = aim;
            const TPuttResult r = RunPutt(setup, [&](std::int64_t) { states.push_back(Ball); }, 997);
            EXPECT_TRUE(r.StepsTouching(skRim) + r.StepsTouching(skGreen) > 0);
            return states;
        };
        const std::vector<TBallState> a = course(row.direction, false), b = course(-row.direction, true);
        ASSERT_EQ(a.size(), b.size());
        int differing = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const TBallState &p = a[i], &q = b[i];
            const bool mirrored = p.X == q.X && p.Y == -q.Y && p.Z == q.Z && p.VX == q.VX && p.VY == -q.VY &&
                                  p.VZ == q.VZ && p.WX == -q.WX && p.WY == q.WY && p.WZ == -q.WZ &&
                                  p.PhiX == -q.PhiX && p.PhiY == q.PhiY && p.PhiZ == -q.PhiZ && p.Time == q.Time;
            differing += !mirrored;
        }
        EXPECT_EQ(differing, 0) << row.slope << " % towards " << row.direction << ": " << differing << " of "
                                << a.size() << " samples not mirrored";
    }
}

// Across the slope the ball curves downhill. Its course agrees with a ball
// rolling without slipping under the in-plane pull g sin / 1.4 and the
// resistance a0 cos against its velocity, integrated here in small steps.
TEST(Validation, PuttAcrossTheSlopeBreaksDownhill) {
    const double g = TUserParams{}.G, slope = 2, stimp = 10;
    const double a0 = FlatDeceleration(stimp, "1.5"), t = Theta(slope);
    for (const double direction : {90.0, -90.0}) {
        const TPuttResult r = Roll(Green(stimp, slope, direction), {"1.5"}, 60).front();
        ASSERT_TRUE(r.AtRest);
        // The reference: a point braked by a0 cos against its velocity and
        // pulled by g sin / 1.4 along the fall line, 0.1 ms steps.
        double x = 0, y = 0, vx = 1.5, vy = 0;
        const double pull = g * std::sin(t) / 1.4 * (direction > 0 ? 1 : -1), brake = a0 * std::cos(t);
        constexpr double dt = 1e-4;
        while (std::hypot(vx, vy) > brake * dt) {
            const double v = std::hypot(vx, vy);
            vx -= brake * vx / v * dt;
            vy += (pull - brake * vy / v) * dt;
            x += vx * dt;
            y += vy * dt;
        }
        const double sx = r.Final.X + kFarAway, sy = r.Final.Y;
        std::printf("2 %% across, falling towards %+g degrees: rests at (%.4f, %.4f) m, the rolling point at "
                    "(%.4f, %.4f) m\n", direction, sx, sy, x, y);
        EXPECT_GT(sy * (direction > 0 ? 1 : -1), 0.05) << "breaks downhill";
        EXPECT_NEAR(sx / x, 1, 0.02);
        EXPECT_NEAR(sy / y, 1, 0.05);
    }
}

// The start of an aimed putt: rolling without slipping along its direction.
TEST(Validation, AimedStartRollsWithoutSlipping) {
    UseUserParams(TUserParams{});
    SetInitialPosition("1.5", "0.02", '.', "30");
    const double r = TUserParams{}.BallRadius;
    EXPECT_NEAR(Ball.VX, 1.5 * std::cos(M_PI / 6), 1e-15);
    EXPECT_NEAR(Ball.VY, 1.5 * 0.5, 1e-15);
    // The contact point is at rest: (VX - r WY, VY + r WX) = 0.
    EXPECT_NEAR(Ball.VX - r * Ball.WY, 0, 1e-15);
    EXPECT_NEAR(Ball.VY + r * Ball.WX, 0, 1e-15);
    // d short of the hole on the x axis, moved 0.02 m to the left of travel.
    EXPECT_NEAR(Ball.X, -0.06 - 0.02 * 0.5, 1e-15);
    EXPECT_NEAR(Ball.Y, 0.02 * std::cos(M_PI / 6), 1e-15);
}

}  // namespace
}  // namespace putt
