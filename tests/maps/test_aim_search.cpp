// putt aim's reading of a map over speed x aim, and its putt without the hole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "green_grids.h"
#include "maps/aim_search.h"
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
