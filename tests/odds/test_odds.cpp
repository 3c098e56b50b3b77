// The integration of a map against the stroke's spread, on maps made up of
// regions whose masses the normal distribution gives in closed form.
#include <gtest/gtest.h>

#include <cmath>

#include "odds/odds.h"
#include "odds/odds_map.h"

namespace putt {
namespace {

// Speeds 1.0 to 2.0 by 0.1, aims -3 to 3 by 0.5, a 2 m putt. Holed where
// the speed is 1.3 to 1.6 and the aim -1 to 1: the box [1.25, 1.65] x
// [-1.25, 1.25]. Misses leave 0.5 m when short (below 1.3), 2 m when long
// (above 1.6), 1 m beside the hole.
TOddsMap RegionMap() {
    TOddsMap m;
    m.Grid.Speed = {1.0, 2.0, 0.1};
    m.Grid.Offset = {-3, 3, 0.5};
    m.Grid.OverAim = true;
    m.Grid.Params.StartDistance = 2;
    const std::size_t na = m.Grid.Offset.Count();
    for (std::size_t cell = 0; cell < m.Grid.CellCount(); ++cell) {
        const double v = m.Grid.Speed.Value(cell / na), a = m.Grid.Offset.Value(cell % na);
        const bool short_ = v < 1.25, long_ = v > 1.65, holed = !short_ && !long_ && std::fabs(a) < 1.1;
        m.Outcome.push_back(holed ? TOutcome::Holed : TOutcome::Missed);
        m.Leave.push_back(holed ? 0 : short_ ? 0.5 : long_ ? 2.0 : 1.0);
    }
    return m;
}

// The next putt holes 80 % from 1 m: 90 % from 0.5 m, 80 % from 2 m (held).
TNextPutts Next() { return TNextPutts{{{1.0, 0.8}}}; }

struct TRegions {
    double make, short_, long_, side, outside;
};

TRegions Regions(const TStroke& s, double aim, double speed) {
    const double all_aims = AimMass(s, aim, -3.25, 3.25), hole_aims = AimMass(s, aim, -1.25, 1.25);
    TRegions r;
    r.make = SpeedMass(s, speed, 1.25, 1.65) * hole_aims;
    r.short_ = SpeedMass(s, speed, 0.95, 1.25) * all_aims;
    r.long_ = SpeedMass(s, speed, 1.65, 2.05) * all_aims;
    r.side = SpeedMass(s, speed, 1.25, 1.65) * (all_aims - hole_aims);
    r.outside = 1 - SpeedMass(s, speed, 0.95, 2.05) * all_aims;
    return r;
}

// Expected putts: 1 holed; a miss 2 + (1 - M(leave)); beyond the map, a
// miss from the putt's own 2 m.
double ExpectedPutts(const TRegions& r) {
    return r.make + r.short_ * 2.1 + r.long_ * 2.2 + r.side * 2.2 + r.outside * 2.2;
}

TEST(OddsTest, NextPuttsInterpolateFromCertaintyAtTheHole) {
    const TNextPutts next{{{0.6, 0.9}, {1.2, 0.6}}};
    EXPECT_EQ(next.MakeAt(0), 1);
    EXPECT_DOUBLE_EQ(next.MakeAt(0.3), 0.95);
    EXPECT_DOUBLE_EQ(next.MakeAt(0.9), 0.75);
    EXPECT_DOUBLE_EQ(next.MakeAt(5), 0.6);
    EXPECT_EQ(TNextPutts{}.MakeAt(3), 1);
}

TEST(OddsTest, StrokeOddsAreTheMassesOfTheRegions) {
    const TOddsMap map = RegionMap();
    struct TCase {
        TStroke stroke;
        double aim, speed;
    };
    for (const TCase& c : {TCase{{1.0, 0.065}, 0.2, 1.45}, TCase{{1.5, 0.085}, -0.7, 1.3},
                           TCase{{0.5, 0.2}, 2.5, 1.9}}) {
        SCOPED_TRACE(testing::Message() << c.stroke.AimSd << " " << c.stroke.LengthSd << " at " << c.aim << ", "
                                        << c.speed);
        const TOdds o = StrokeOdds(map, c.stroke, c.aim, c.speed, Next());
        const TRegions r = Regions(c.stroke, c.aim, c.speed);
        EXPECT_NEAR(o.Make, r.make, 1e-12);
        EXPECT_NEAR(o.Outside, r.outside, 1e-12);
        const double missed = r.short_ + r.long_ + r.side;
        EXPECT_NEAR(o.Missed, missed, 1e-12);
        EXPECT_NEAR(o.MeanLeave, (0.5 * r.short_ + 2 * r.long_ + r.side) / missed, 1e-12);
        EXPECT_NEAR(o.Within09, r.short_ / missed, 1e-12);
        EXPECT_NEAR(o.Beyond18, r.long_ / missed, 1e-12);
        EXPECT_NEAR(o.ThreePutts, 0.1 * r.short_ + 0.2 * (r.long_ + r.side + r.outside), 1e-12);
        EXPECT_NEAR(o.ExpectedPutts, ExpectedPutts(r), 1e-12);
        // Half the resolution: the points of even index, boxes twice as
        // wide; the holed ones span [1.3, 1.7] x [-1.5, 1.5].
        EXPECT_NEAR(o.MakeHalf, SpeedMass(c.stroke, c.speed, 1.3, 1.7) * AimMass(c.stroke, c.aim, -1.5, 1.5), 1e-12);
    }
}

TEST(OddsTest, BestStrokesAreTheBestPointsOfTheGrid) {
    const TOddsMap map = RegionMap();
    const TStroke stroke{1.0, 0.065};
    // A plain search over the grid with the closed forms.
    double best_make = -1, best_putts = 1e9, make_speed = 0, make_aim = 0, putts_speed = 0, putts_aim = 0;
    for (std::size_t i = 0; i < map.Grid.Speed.Count(); ++i)
        for (std::size_t j = 0; j < map.Grid.Offset.Count(); ++j) {
            const double v = map.Grid.Speed.Value(i), a = map.Grid.Offset.Value(j);
            const TRegions r = Regions(stroke, a, v);
            if (r.make > best_make + 1e-12) {
                best_make = r.make;
                make_speed = v;
                make_aim = a;
            }
            if (ExpectedPutts(r) < best_putts - 1e-12) {
                best_putts = ExpectedPutts(r);
                putts_speed = v;
                putts_aim = a;
            }
        }
    const TBestStrokes best = BestStrokes(map, stroke, Next());
    EXPECT_EQ(best.ForMaking.Speed, make_speed);
    EXPECT_EQ(best.ForMaking.Aim, make_aim);
    EXPECT_NEAR(best.ForMaking.Make, best_make, 1e-12);
    EXPECT_EQ(best.ForPutts.Speed, putts_speed);
    EXPECT_EQ(best.ForPutts.Aim, putts_aim);
    EXPECT_NEAR(best.ForPutts.ExpectedPutts, best_putts, 1e-12);
    EXPECT_EQ(make_aim, 0);  // the map is symmetric in the aim
}

TEST(OddsTest, MapRowsGiveTheLeaveOfBallsAtRestOnly) {
    TMapGrid grid;
    grid.Speed = {1, 1, 0.1};
    grid.Offset = {-1, 1, 1};
    grid.OverAim = true;
    std::vector<TMapRow> rows(3);
    rows[0].Result.Outcome = TOutcome::Missed;
    rows[0].Result.Ended = TEnded::AtRest;
    rows[0].Result.Final.X = 0.3;
    rows[0].Result.Final.Y = -0.4;
    rows[1] = {1, {}};
    rows[1].Result.Outcome = TOutcome::Holed;
    rows[1].Result.Ended = TEnded::Decided;
    rows[2] = {2, {}};
    rows[2].Result.Outcome = TOutcome::LippedOut;
    rows[2].Result.Ended = TEnded::Decided;  // stopped before it was at rest: its rest is not known
    rows[2].Result.Final.X = 0.1;
    const TOddsMap m = OddsMapOf(MakeMapFile(grid, TShard{}, rows));
    EXPECT_DOUBLE_EQ(m.Leave[0], 0.5);
    EXPECT_EQ(m.Leave[1], 0);
    EXPECT_TRUE(std::isnan(m.Leave[2]));
    EXPECT_EQ(m.DecidedMisses, 1u);
    EXPECT_EQ(m.Computed, 3u);
}

}  // namespace
}  // namespace putt
