// On a sloped green (and for aimed putts) the early decisions follow their
// own rules (putts/slope_fate.h): stopping a putt once decided must still
// give, cell for cell, the outcome of running it to rest, on grids where
// balls roll back towards the hole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "maps/map.h"
#include "putts/fate.h"
#include "putts/slope_fate.h"
#include "early_and_full.h"
#include "outcome_printer.h"

namespace putt {
namespace {

TMapGrid Grid(TAxis speed, TAxis line, bool over_aim, double limit, double slope, double direction,
              double start = 0.06) {
    TMapGrid g;
    g.Speed = speed;
    g.Offset = line;
    g.OverAim = over_aim;
    g.TimeLimit = limit;
    g.Params.Slope = slope;
    g.Params.SlopeDirection = direction;
    g.Params.StartDistance = start;
    return g;
}

TEST(SlopeMap, DecidedEarlyGivesTheOutcomeOfRunningToRest) {
    const TMapGrid grids[] = {
        // Up a slope too steep to hold the ball (the default green holds up
        // to 11.3 %): short putts stop and roll back past the start, longer
        // ones cross the hole, turn and come back to it.
        Grid({0.6, 1.6, 0.2}, {-0.04, 0.04, 0.02}, false, 1.2, 15, 180),
        // Down a gentle slope, across the hole: lip-outs and misses that
        // roll on downhill, out for good by their energy.
        Grid({0.2, 1.4, 0.3}, {-0.06, 0.06, 0.02}, false, 1.5, 3, 20),
        // Aimed putts from 0.3 m across a 2 % slope: balls that curl in, or
        // stop above the hole.
        Grid({0.4, 1.0, 0.2}, {-8, 8, 4}, true, 1.5, 2, 90, 0.3),
        // Aimed putts on the flat green: their rolling resistance is the
        // vector one.
        Grid({0.3, 1.5, 0.4}, {-10, 10, 5}, true, 1.0, 0, 0, 0.2),
    };
    std::map<TOutcome, int> outcomes;
    std::map<TEnded, int> endings;
    int rolled_back = 0;
    for (const TMapGrid& g : grids)
        CompareWithRunningToRest(g, [&](std::size_t, const TPuttResult& e, const TPuttResult& f) {
            ++outcomes[f.Outcome];
            ++endings[e.Ended];
            // Behind its start, moving: it went up the slope and came back.
            if (&g == &grids[0] && f.Final.X < -g.Params.StartDistance && f.Final.VX < 0) ++rolled_back;
        });
    std::printf("slope grids: %d holed, %d lipped out, %d missed, %d moving; %d decided early, %d rolled back\n",
                outcomes[TOutcome::Holed], outcomes[TOutcome::LippedOut], outcomes[TOutcome::Missed],
                outcomes[TOutcome::Moving], endings[TEnded::Decided], rolled_back);
    // The grids show what they are meant to show, and both rules decide.
    EXPECT_GT(rolled_back, 0);
    EXPECT_GT(outcomes[TOutcome::Holed], 0);
    EXPECT_GT(outcomes[TOutcome::LippedOut], 0);
    EXPECT_GT(outcomes[TOutcome::Missed], 0);
    EXPECT_GT(outcomes[TOutcome::Moving], 0);
    EXPECT_GT(endings[TEnded::Decided], 0);
}

// Each rule on one side of its condition, on a 2 % slope falling towards +y.
TEST(SlopeMap, RulesOnASlope) {
    TSimParams p{};
    TUserParams set;
    set.Slope = 2;
    set.SlopeDirection = 90;
    UseUserParams(set);
    p = Params;
    p.Restitution = set.Restitution;
    p.RollingArm = set.RollingArm;
    const double r = set.BallRadius, g_t = p.GY;  // m, m/s²
    ASSERT_GT(g_t, 0.19);
    const double bottom = r - set.HoleDepth;  // m, centre of a ball on the cup bottom
    // In the cup on the bottom, far below the energy to reach green level
    // even at the rim's lowest point: holed. Rising fast: open.
    EXPECT_EQ(FateOnSlope({0, -0.02, bottom, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, p, 5), TFate::Holed);
    EXPECT_EQ(FateOnSlope({0, 0, -0.05, 0, 0, 1.5, 0, 0, 0, 0, 0, 0, 0}, p, 5), TFate::Open);
    // Rolling slowly 0.5 m below the hole (the green falls towards +y): it
    // cannot climb back, out for good. The same ball 0.5 m above the hole
    // can roll down to it: open.
    const TBallState below{0, 0.5, r, 0.05, 0, 0, 0, 0.05 / r, 0, 0, 0, 0, 0};
    const TBallState above{0, -0.5, r, 0.05, 0, 0, 0, 0.05 / r, 0, 0, 0, 0, 0};
    EXPECT_EQ(FateOnSlope(below, p, 5), TFate::Out);
    EXPECT_EQ(FateOnSlope(above, p, 5), TFate::Open);
    // Below the hole, rolling uphill with the energy of a climb of 0.5 m
    // (1.4 v² / 2 = g_t 0.5): it could come back within reach, open.
    const double climb = std::sqrt(2 * g_t * 0.5 / 1.4);  // m/s
    const TBallState back{0, 0.5, r, 0, -climb, 0, climb / r, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(FateOnSlope(back, p, 5), TFate::Open);
    // Too little time left to be sure of rest: open.
    EXPECT_EQ(FateOnSlope(below, p, 0.01), TFate::Open);
}

// A green whose ball bounces more (restitution 0.6) touches it on a quarter
// of the steps of a ball lying on it (RollingShare), fewer than the third
// the time bound of "out for good" counts: it holds a ball only below
// tan(theta) = 3.5 * 0.25 * RollingArm / r = 6.1 % (default rolling arm),
// where the bound's share of a third would allow 8.2 %. On a 7 % slope a ball
// lying far below the hole speeds up downhill for ever: the map must not
// decide it "missed" while running on finds it moving; on 5 % it is held,
// and the map decides it early.
TEST(SlopeMap, NeverOutWhereTheGreenCannotHoldTheBall) {
    for (const double slope : {7.0, 5.0}) {
        TMapGrid g = Grid({0, 0.2, 0.2}, {0, 0, 1}, false, 0.3, slope, 180, 0.3);
        g.Params.Restitution[skGreen] = 0.6;
        int decided = 0;
        CompareWithRunningToRest(g, [&](std::size_t, const TPuttResult& e, const TPuttResult& f) {
            decided += e.Ended == TEnded::Decided;
            EXPECT_EQ(f.Outcome, slope > 6.1 ? TOutcome::Moving : TOutcome::Missed) << slope;
        });
        EXPECT_EQ(decided > 0, slope < 6.1) << slope;
    }
}

}  // namespace
}  // namespace putt
