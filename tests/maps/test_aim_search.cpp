// putt aim's reading of a map over speed x aim, and its putt without the hole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "green_grids.h"
#include "maps/aim_search.h"
#include "params/stimp.h"
#include "putts/number_format.h"
#include "sim/step.h"

namespace putt {
namespace {

// A grid of speeds 1.0, 1.1, ... 1.6 and aims -3, -2, ... 3, with the cells
// of `holed` (rows of aims, one string per speed, 'x' holes) holed.
struct TCase {
    const char* name;
    std::vector<std::string> holed;  // speed rows, slowest first; one character per aim
    double speed, aim;               // the middle
    double aim_from, aim_to, speed_from, speed_to;
    bool at_the_edge;                // a holing cell on the border
};

TMapGrid Grid() {
    TMapGrid g;
    g.Speed = {1.0, 1.6, 0.1};
    g.Offset = {-3, 3, 1};
    g.OverAim = true;
    return g;
}

std::vector<TMapRow> Rows(const TMapGrid& g, const std::vector<std::string>& holed) {
    std::vector<TMapRow> rows;
    for (std::size_t cell = 0; cell < g.CellCount(); ++cell) {
        TMapRow row{cell, {}};
        row.Result.Outcome = holed[g.SpeedIndex(cell)][g.OffsetIndex(cell)] == 'x' ? TOutcome::Holed
                                                                                    : TOutcome::LippedOut;
        rows.push_back(row);
    }
    return rows;
}

const TCase kCases[] = {
    // A band leaning with the speed: faster putts need less break.
    {"Band",
     {".......", "x......", "xx.....", ".xxx...", "..xx...", "...x...", "......."},
     1.3, -1, -2, 0, 1.3, 1.4, true},
    // One cell.
    {"OneCell", {".......", ".......", ".......", "...x...", ".......", ".......", "......."}, 1.3, 0, 0, 0, 1.3, 1.3, false},
    // A gap at the middle speed's aims: the run through the middle cell ends
    // at the gap.
    {"Gap", {".......", ".......", "x.xxx..", "x.xxx..", "..x....", ".......", "......."}, 1.3, -1, -1, 1, 1.2, 1.4, true},
    // One cell on each border of the grid: the region may go on beyond it.
    {"LastAim", {".......", ".......", ".......", "......x", ".......", ".......", "......."}, 1.3, 3, 3, 3, 1.3, 1.3, true},
    {"FirstAim", {".......", ".......", "x......", ".......", ".......", ".......", "......."}, 1.2, -3, -3, -3, 1.2, 1.2, true},
    {"SlowestSpeed", {"....x..", ".......", ".......", ".......", ".......", ".......", "......."}, 1.0, 1, 1, 1, 1.0, 1.0, true},
    {"FastestSpeed", {".......", ".......", ".......", ".......", ".......", ".......", "..x...."}, 1.6, -1, -1, -1, 1.6, 1.6, true},
    // A cross reaching the cells beside each border, not the border: not at the edge.
    {"InsideTheBorders", {".......", "...x...", "...x...", ".xxxxx.", "...x...", "...x...", "......."}, 1.3, 0, -2, 2, 1.1, 1.5, false},
};

TEST(AimSearch, MiddleAndWidthsOfTheHolingRegion) {
    const TMapGrid g = Grid();
    for (const TCase& c : kCases) {
        const std::optional<TAimResult> r = FindAim(g, Rows(g, c.holed));
        ASSERT_TRUE(r) << c.name;
        EXPECT_NEAR(r->Speed, c.speed, 1e-12) << c.name;
        EXPECT_NEAR(r->Aim, c.aim, 1e-12) << c.name;
        EXPECT_NEAR(r->AimFrom, c.aim_from, 1e-12) << c.name;
        EXPECT_NEAR(r->AimTo, c.aim_to, 1e-12) << c.name;
        EXPECT_NEAR(r->SpeedFrom, c.speed_from, 1e-12) << c.name;
        EXPECT_NEAR(r->SpeedTo, c.speed_to, 1e-12) << c.name;
        EXPECT_EQ(r->AtTheEdge, c.at_the_edge) << c.name;
    }
    EXPECT_FALSE(FindAim(g, Rows(g, std::vector<std::string>(7, "......."))));
}

// The default grid about the aim of a putt that would stop 0.4 m past, on
// greens falling along and across the line. Across the line the in-plane
// gravity g_y = g sin(theta) sin(phi) / 1.4 turns the rolling ball's heading
// h (rad, small) at dh/dt = g_y / |v|, the brake a = a0 cos(theta) acting
// along the velocity: with v² = v0² - 2 a x, h(x) = aim - (g_y / 2a)
// ln(1 - 2 a x / v0²). The path y = integral of h over x from 0 to d is 0
// for
//   aim = (g_y / (2 a k d)) (-k d - (1 - k d) ln(1 - k d)),  k = 2 a / v0² = 1 / (d + 0.4),
// to first order in the heading (0.6 % off the full path on a 2 % slope).
// Along the line there is no break: the centre is the line to the hole.
TEST(AimSearch, DefaultGridIsCentredOnTheAimThatAllowsForTheBreak) {
    struct TRow {
        double slope, direction, distance;  // %, degrees (the way the green falls), m
    } rows[] = {
        {1, 90, 3}, {2, 90, 1}, {2, 270, 3}, {1, -90, 1},  // across: the break
        {2, 0, 3}, {2, 180, 3}, {1, 180, 1},                 // down and up the line: none
    };
    for (const TRow& row : rows) {
        const std::string name = std::to_string(row.slope) + " % towards " + std::to_string(row.direction) +
                                 " degrees, " + std::to_string(row.distance) + " m";
        TUserParams set;
        set.Slope = row.slope;
        set.SlopeDirection = row.direction;
        set.StartDistance = row.distance;
        // +-1 degree in 201 aims: a step of 0.01 degrees.
        const TMapGrid grid = DefaultAimGrid(set, 1, 11, 201, 5);
        ASSERT_NEAR(grid.Offset.Step, 0.01, 1e-15) << name;

        const double s = row.slope / 100, cos_t = 1 / std::sqrt(1 + s * s), sin_t = s * cos_t;
        const double phi = row.direction * std::numbers::pi / 180;
        const double a0 = kStimpSpeed * kStimpSpeed / (2 * RollDistance(set, kStimpSpeed));  // m/s², flat green
        const double g_y = set.G * sin_t * std::sin(phi) / 1.4;                               // m/s², towards +y
        const double a = a0 * cos_t - set.G * sin_t * std::cos(phi) / 1.4;                    // m/s², along the line
        const double kd = row.distance / (row.distance + 0.4);
        const double aim = g_y / (2 * a * kd) * (-kd - (1 - kd) * std::log(1 - kd)) * 180 / std::numbers::pi;  // degrees
        const double centre = (grid.Offset.Min + grid.Offset.Max) / 2;
        EXPECT_NEAR(centre, aim, 0.01 * std::fabs(aim) + grid.Offset.Step / 2 + 1e-9) << name;
        EXPECT_NEAR(grid.Offset.Max - grid.Offset.Min, 2.0, 1e-9) << name;
        // A green falling towards +y breaks the ball to +y: aimed to -y.
        if (std::sin(phi) > 0.5) {
            EXPECT_LT(centre, -0.3) << name;
        } else if (std::sin(phi) < -0.5) {
            EXPECT_GT(centre, 0.3) << name;
        }

        // The speeds: from the one that stops at the hole's near edge (v² =
        // 2 a x) to the one that reaches the hole's centre at 1.5 times the
        // free-fall capture speed (2R - r) sqrt(g / 2r), each on a step of
        // the grid.
        const double v_min = std::sqrt(2 * a * (row.distance - set.HoleRadius));
        const double capture = (2 * set.HoleRadius - set.BallRadius) * std::sqrt(set.G / (2 * set.BallRadius));
        const double v_max = std::sqrt(2 * a * row.distance + 2.25 * capture * capture);
        EXPECT_LE(grid.Speed.Min, v_min + 1e-9) << name;
        EXPECT_GT(grid.Speed.Min + grid.Speed.Step, v_min) << name;
        EXPECT_GE(grid.Speed.Max, v_max - 1e-9) << name;
        EXPECT_LT(grid.Speed.Max - grid.Speed.Step, v_max) << name;
    }
}

// Without the hole, the putt ends where the same putt from far out ends,
// moved: the tilted green is the same plane everywhere.
TEST(AimSearch, PuttWithoutTheHoleIsThePuttFarFromIt) {
    TUserParams set;
    set.Slope = 2;
    set.SlopeDirection = 70;
    set.StartDistance = 0.3;
    for (const char* aim : {"0", "-4", "3"}) {
        const TPuttResult r = PuttWithoutTheHole(set, "0.9", aim, 5);
        ASSERT_TRUE(r.AtRest) << aim;
        TUserParams far = set;
        far.StartDistance = 25;
        UseUserParams(far);
        TPuttSetup setup{"0.9", "0", StepsForTime(5)};
        setup.AimText = aim;
        const TPuttResult f = RunPutt(setup);
        ASSERT_TRUE(f.AtRest);
        EXPECT_EQ(f.StepsTouching(skRim) + f.StepsTouching(skWall), 0);
        EXPECT_NEAR(r.Final.X, f.Final.X + 25 - 0.3, 1e-6) << aim;
        EXPECT_NEAR(r.Final.Y, f.Final.Y, 1e-6) << aim;
        // And it crosses the hole's position: it would have met the hole.
        EXPECT_GT(r.Final.X, 0) << aim;
    }
}

// On a real green the default grid's aim and speeds come from a point
// rolled on the green's own surface: the simulated putt at the grid's
// middle aim and at the speed that rolls 0.4 m past the hole on the line,
// with the hole filled, runs over the hole (within its radius of the centre)
// and on past it; the slowest speed of the grid stops short of it.
TEST(AimSearch, OnARealGreenTheGridsMiddleLineRunsOverTheHole) {
    const TUserParams set = test::OnGrid(test::GridOf(64, 64, 0.25, test::Undulating()), test::East(10.3),
                                         test::North(9.1), test::East(6.2), test::North(11.4));
    const TMapGrid grid = DefaultAimGrid(set, 2, 11, 17, 5);
    ASSERT_TRUE(grid.OverAim);
    const std::string middle = grid.Offset.ValueText(grid.Offset.Count() / 2);
    std::printf("aims %s to %s degrees, speeds %s to %s m/s\n", grid.Offset.ValueText(0).c_str(),
                grid.Offset.ValueText(grid.Offset.Count() - 1).c_str(), grid.Speed.ValueText(0).c_str(),
                grid.Speed.ValueText(grid.Speed.Count() - 1).c_str());
    EXPECT_GT(std::fabs(std::stod(middle)), 1) << "the green breaks the putt";
    // Where the line crosses x = 0, from a course watched every millisecond.
    const auto crossing = [&](const std::string& speed, const std::string& aim, double& y) {
        TUserParams filled = set;
        filled.HoleRadius = 0;
        UseUserParams(filled);
        TPuttSetup setup{speed, "0", StepsForTime(5, set.Dt)};
        setup.AimText = aim;
        TBallState before{};
        bool crossed = false;
        RunPutt(setup, [&](std::int64_t step) {
            if (step > 0 && !crossed && before.X < 0 && Ball.X >= 0) {
                crossed = true;
                y = before.Y + (Ball.Y - before.Y) * -before.X / (Ball.X - before.X);
            }
            before = Ball;
        }, 1000);
        return crossed;
    };
    // The middle speed of the grid, about the one that rolls 0.4 m past.
    const std::string speed = grid.Speed.ValueText((grid.Speed.Count() - 1) * 2 / 7);
    double y = 1;
    ASSERT_TRUE(crossing(speed, middle, y)) << speed << " m/s";
    std::printf("at %s m/s and %s degrees the ball crosses the hole's line %.4f m from its centre\n", speed.c_str(),
                middle.c_str(), y);
    EXPECT_LT(std::fabs(y), set.HoleRadius + grid.Offset.Step * M_PI / 180 * 4);
    EXPECT_FALSE(crossing(grid.Speed.ValueText(0), middle, y)) << "the slowest speed stops short";
    UseUserParams(TUserParams{});
}

}  // namespace
}  // namespace putt
