// putt aim's reading of a map over speed x aim, and its putt without the hole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "maps/aim_search.h"
#include "putts/number_format.h"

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

}  // namespace
}  // namespace putt
