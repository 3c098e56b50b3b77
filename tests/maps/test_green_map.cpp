// On a real green the early decisions follow the rules of energy alone
// (putts/green_fate.h): stopping a putt once decided must still give, cell
// for cell, the outcome of running it to rest, on greens where balls roll
// down into a bowl and back, over a ridge, and off the green.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "early_and_full.h"
#include "green_grids.h"
#include "maps/map.h"
#include "maps/map_file.h"
#include "outcome_printer.h"
#include "putts/green_fate.h"
#include "sim/green_surface.h"
#include "sim/initial_position.h"
#include "sim/user_params.h"

namespace putt {
namespace {

using namespace putt::test;

// A bowl curved by 0.008 /m whose putting surface is the disc of 3.5 m
// about its bottom; the hole 1.2 m north of the bottom, the start 1.2 m
// further north: putts run down through the hole into the bowl.
TUserParams BowlGreen() {
    const double cx = East(6), cy = North(6);
    auto grid = GridOf(48, 48, 0.25, Bowl(0.008, cx, cy));
    grid->Outline.resize(grid->Heights.size());
    for (int row = 0; row < grid->Rows; ++row)
        for (int column = 0; column < grid->Columns; ++column)
            grid->Outline[static_cast<std::size_t>(row) * grid->Columns + column] =
                std::hypot(grid->CentreX(column) - cx, grid->CentreY(row) - cy) < 3.5;
    return OnGrid(grid, cx, cy + 1.2, cx, cy + 2.4);
}

// A ridge 2 cm high across the line between the start and the hole, on a
// raster rising 1 % east that ends 2.5 m beyond the hole.
TUserParams RidgeGreen() {
    return OnGrid(GridOf(36, 24, 0.25, Ridge(East(5), 0.02, 1.0, 0.01)), East(6.5), North(3), East(4.3), North(3));
}

TMapGrid AimGrid(const TUserParams& params, TAxis speed, TAxis aim, double limit) {
    TMapGrid g;
    g.Params = params;
    g.Speed = speed;
    g.Offset = aim;
    g.OverAim = true;
    g.TimeLimit = limit;
    return g;
}

// With the rolling approach too: the rules look at the ball the model
// leaves on the surface, on the same checks.
class GreenMapByApproach : public ::testing::TestWithParam<TApproach> {};

TEST_P(GreenMapByApproach, DecidedEarlyGivesTheOutcomeOfRunningToRest) {
    TMapGrid grids[] = {
        // Short, holed, or down through the hole into the bowl, where the
        // energy rule decides them.
        AimGrid(BowlGreen(), {1.1, 1.4, 0.15}, {-3, 3, 3}, 2.5),
        // Over the ridge: short, holed, still moving at the limit, off the green.
        AimGrid(RidgeGreen(), {1.6, 3.2, 0.8}, {-4, 4, 4}, 2.5),
    };
    for (TMapGrid& g : grids) g.Approach = GetParam();
    std::map<TOutcome, int> outcomes;
    int decided_out = 0, decided_holed = 0;
    for (const TMapGrid& g : grids)
        CompareWithRunningToRest(g, [&](std::size_t, const TPuttResult& e, const TPuttResult& f) {
            ++outcomes[f.Outcome];
            if (e.Ended == TEnded::Decided) ++(f.Outcome == TOutcome::Holed ? decided_holed : decided_out);
        });
    std::printf("green grids: %d holed, %d missed, %d moving, %d off the green; decided early: %d holed, %d out\n",
                outcomes[TOutcome::Holed], outcomes[TOutcome::Missed], outcomes[TOutcome::Moving],
                outcomes[TOutcome::OffGreen], decided_holed, decided_out);
    // The grids show what they are meant to show, and both rules decide.
    EXPECT_GT(outcomes[TOutcome::Holed], 0);
    EXPECT_GT(outcomes[TOutcome::Missed], 0);
    EXPECT_GT(outcomes[TOutcome::Moving], 0);
    EXPECT_GT(outcomes[TOutcome::OffGreen], 0);
    EXPECT_GT(decided_holed, 0);
    EXPECT_GT(decided_out, 0);
}

INSTANTIATE_TEST_SUITE_P(Approaches, GreenMapByApproach, ::testing::Values(TApproach::Exact, TApproach::Rolling),
                         [](const auto& info) { return std::string(ApproachName(info.param)); });

// Each rule on one side of its condition, on the bowl.
TEST(GreenMap, RulesOnAGreen) {
    const TUserParams set = BowlGreen();
    UseUserParams(set);
    SetInitialPosition("0", "0");  // the coefficients
    const TSimParams p = Params;
    const TGreenSurface& green = *p.Surface;
    const double r = set.BallRadius;
    // The hole's frame: x runs south, from the start to the hole; the bowl's
    // bottom lies 1.2 m down the line, at (1.2, 0).
    const auto resting = [&](double x, double y, double vx, double vy) {
        const TCentreSurface c = CentreSurface(green.At(x, y), r);
        return TBallState{x, y, c.Z, vx, vy, c.ZX * vx + c.ZY * vy, -vy / r, vx / r, 0, 0, 0, 0, 0};
    };
    // In the cup, lying on its bottom: holed; rising fast: open.
    EXPECT_EQ(FateOnGreen({0, 0.01, r - set.HoleDepth, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, p, 5), TFate::Holed);
    EXPECT_EQ(FateOnGreen({0, 0, -0.05, 0, 0, 1.5, 0, 0, 0, 0, 0, 0, 0}, p, 5), TFate::Open);
    // Rolling slowly near the bottom, below the hole's height: out for good.
    EXPECT_EQ(FateOnGreen(resting(1.3, 0.1, 0.1, 0), p, 5), TFate::Out);
    // The same ball with the energy to climb back to the hole (1.4 v² / 2
    // above the bowl's 9 mm from the bottom to the hole): open.
    const double climb = std::sqrt(2 * 9.81 * 0.02 / 1.4);  // m/s, 2 cm of height
    EXPECT_EQ(FateOnGreen(resting(1.3, 0.1, -climb, 0), p, 5), TFate::Open);
    // Up the line, above the hole (the start's side): it can roll down into it.
    EXPECT_EQ(FateOnGreen(resting(-1, 0, -0.1, 0), p, 5), TFate::Open);
    // Too little time left to be sure of rest: open.
    EXPECT_EQ(FateOnGreen(resting(1.3, 0.1, 0.1, 0), p, 0.05), TFate::Open);
    // Where gravity's pull along the green can beat the rolling resistance,
    // no ball is sure to stop: the same ball on a green four times as fast.
    TSimParams fast = p;
    fast.RollingArm[skGreen] = p.RollingArm[skGreen] / 4;
    ASSERT_LT(1.4 * fast.RollingArm[skGreen] * fast.G / (0.4 * r) / 3, green.SteepestPull());
    EXPECT_EQ(FateOnGreen(resting(1.3, 0.1, 0.1, 0), fast, 5), TFate::Open);
    UseUserParams(TUserParams{});
}

// The bounds the rules stand on hold: no point of the putting surface's
// edge has less potential energy than EdgePotential, and no point of the
// putting surface a steeper pull than SteepestPull, sampled finely.
TEST(GreenMap, TheRulesBoundsHold) {
    for (const TUserParams& set : {BowlGreen(), RidgeGreen()}) {
        const TGreenSurface green(set);
        const THeightGrid& g = *set.Surface;
        double least = 1e9, steepest = 0;
        for (int row = 0; row < g.Rows; ++row)
            for (int column = 0; column < g.Columns; ++column) {
                if (!g.OnGreen(column, row)) continue;
                bool edge = false;
                for (int r = row - 1; r <= row + 1; ++r)
                    for (int c = column - 1; c <= column + 1; ++c)
                        edge = edge || r < 0 || c < 0 || r >= g.Rows || c >= g.Columns || !g.OnGreen(c, r);
                for (double a = 0.05; a < 1; a += 0.1)
                    for (double b = 0.05; b < 1; b += 0.1) {
                        double x = 0, y = 0;
                        green.FromRaster(g.West + (column + a) * g.Cell, g.North - (row + b) * g.Cell, x, y);
                        const TSurfacePoint at = green.At(x, y);
                        if (edge)
                            least = std::min(least, green.NormalGravity() * at.D - green.GravityX() * x -
                                                        green.GravityY() * y);
                        // Gravity along the surface: g less its part along the normal.
                        const double L = std::sqrt(1 + at.DX * at.DX + at.DY * at.DY);
                        const double along = (green.GravityX() * -at.DX + green.GravityY() * -at.DY -
                                              green.NormalGravity()) / L;
                        steepest = std::max(steepest, std::sqrt(std::max(set.G * set.G - along * along, 0.0)));
                    }
            }
        std::printf("edge potential %.4f J/kg, bound %.4f; steepest pull %.4f m/s², bound %.4f\n", least,
                    green.EdgePotential(), steepest, green.SteepestPull());
        EXPECT_LE(green.EdgePotential(), least);
        EXPECT_GT(green.EdgePotential(), least - 0.1) << "and not far below";
        EXPECT_GE(green.SteepestPull(), steepest);
        EXPECT_LT(green.SteepestPull(), 2 * steepest) << "and not far above";
    }
}

}  // namespace
}  // namespace putt
