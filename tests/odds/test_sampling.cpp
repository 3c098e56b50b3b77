// The integration of a capture map against the stroke's spread, held to
// plain sampling: strokes drawn at random and run as putts.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "maps/refine.h"
#include "odds/odds.h"
#include "putts/number_format.h"

namespace putt {
namespace {

TEST(SamplingTest, MakeProbabilityAgreesWithStrokesRunAsPutts) {
    // A short putt and a wide spread, so that many strokes miss and the
    // sampling tells a wrong integration from a right one; putts decided
    // early (the make probability needs no leave).
    TUserParams set;
    set.StartDistance = 0.3;  // m
    const TStroke stroke{4, 0.25};
    const TMapGrid grid = OddsGrid(set, stroke, 1, 1, false);
    const TOddsMap map = OddsMapOf(MakeMapFile(grid, TShard{}, ComputeRefinedMap(grid, TShard{}, 2)));
    const TBestStrokes best = BestStrokes(map, stroke, TNextPutts{});
    const TOdds& odds = best.ForMaking;
    ASSERT_LT(odds.Outside, 0.002);

    constexpr int kStrokes = 400;
    std::mt19937_64 random(2008);
    std::vector<TPuttSetup> setups;
    for (int i = 0; i < kStrokes; ++i) {
        const TStrokeDraw d = DrawStroke(stroke, odds.Aim, odds.Speed, random);
        TPuttSetup setup{FormatGeneral(d.Speed, 12), "0", StepsForTime(grid.TimeLimit, set.Dt), true};
        setup.AimText = FormatGeneral(d.Aim, 12);
        setups.push_back(setup);
    }
    int holed = 0;
    for (const TPuttResult& r : RunPutts(setups, set, 2)) holed += r.Outcome == TOutcome::Holed;
    const double sampled = double(holed) / kStrokes;
    const double standard_error = std::sqrt(odds.Make * (1 - odds.Make) / kStrokes);
    EXPECT_GT(odds.Make, 0.4);
    EXPECT_LT(odds.Make, 0.9);
    EXPECT_NEAR(sampled, odds.Make, 3 * standard_error) << "integrated " << odds.Make << " (error about " << odds.MakeError() << "), sampled " << sampled;
    // The integration's own error estimate is within the sampling's.
    EXPECT_LT(odds.MakeError(), 2 * standard_error);
}

}  // namespace
}  // namespace putt
