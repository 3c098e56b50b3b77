// Putts on real greens: a raster that is a plane plays as the sloped green,
// and a ball whose centre leaves the putting surface ends there, "off the
// green", at the very step it left, whatever watches the putt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "green_grids.h"
#include "outcome_printer.h"
#include "putts/putt_run.h"
#include "putts/rolling_approach.h"
#include "sim/green_surface.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "sim/user_params.h"
#include "../sim/state_bits.h"

namespace putt {
namespace {

using namespace putt::test;

class GreenPutts : public ::testing::Test {
protected:
    void TearDown() override { UseUserParams(TUserParams{}); }
};

TPuttResult PuttOn(const TUserParams& set, const std::string& speed, const std::string& aim, double limit = 6,
                const TStepObserver& observer = {}, std::int64_t every = 1, bool decided = false) {
    UseUserParams(set);
    TPuttSetup setup{speed, "0", StepsForTime(limit, set.Dt), decided};
    setup.AimText = aim;
    return RunPutt(setup, observer, every);
}

// A raster that is a plane gives the putts of [green] slope with that
// plane's slope and direction and the start's distance: the same outcome,
// the final position within 0.1 % of the roll.
TEST_F(GreenPutts, APlaneRasterPlaysAsTheSlopedGreen) {
    struct Case {
        double grade, fall;  // rise over run, radians from east towards north
        const char *speed, *aim;
    } cases[] = {
        {0.02, 0.4, "1.6", "2"},    // across the fall line, aimed above: holed
        {0.02, 0.4, "1.3", "4"},    // aimed higher: lipped out
        {0.03, 2.6, "1.9", "-4"},   // uphill and across: lipped out
        {0.03, 2.6, "1.6", "0"},    // missed below
        {0.01, -1.9, "1.9", "0"},   // downhill: holed
    };
    for (const Case& c : cases) {
        const TUserParams on_raster =
            OnGrid(GridOf(60, 60, 0.25, Plane(c.grade, c.fall)), East(9.2), North(7.1), East(8.3), North(7.9));
        const TGreenSurface green(on_raster);
        TUserParams sloped;
        sloped.Slope = green.Slope();
        sloped.SlopeDirection = green.SlopeDirection();
        sloped.StartDistance = green.StartDistance();
        const TPuttResult a = PuttOn(on_raster, c.speed, c.aim), b = PuttOn(sloped, c.speed, c.aim);
        const double roll = std::hypot(b.Final.X + sloped.StartDistance, b.Final.Y);  // m
        EXPECT_EQ(a.Outcome, b.Outcome) << c.speed << " m/s at " << c.aim;
        EXPECT_LE(std::hypot(a.Final.X - b.Final.X, a.Final.Y - b.Final.Y), 1e-3 * roll)
            << c.speed << " m/s at " << c.aim << ": rolled " << roll << " m";
        EXPECT_GT(roll, 0.3);
        std::printf("%s m/s at %s: %s, rolled %.4f m, %.2e m apart\n", c.speed, c.aim,
                    std::string(OutcomeName(a.Outcome)).c_str(), roll,
                    std::hypot(a.Final.X - b.Final.X, a.Final.Y - b.Final.Y));
    }
}

// A putting surface whose outline is a disc of 2 m about the hole, on an
// undulating raster whose data reaches beyond it.
TUserParams DiscGreen(double radius) {
    auto grid = GridOf(48, 48, 0.25, Undulating());
    const double cx = East(6), cy = North(6);
    grid->Outline.resize(grid->Heights.size());
    for (int row = 0; row < grid->Rows; ++row)
        for (int column = 0; column < grid->Columns; ++column)
            grid->Outline[static_cast<std::size_t>(row) * grid->Columns + column] =
                std::hypot(grid->CentreX(column) - cx, grid->CentreY(row) - cy) < radius;
    return OnGrid(grid, cx, cy, cx - 1.2, cy + 0.4);
}

// Too fast, the putt runs past the hole and off the green: it ends at the
// first step whose centre lies off the putting surface, the one before on
// it; and watched every step or not at all, it ends at the same step, in
// the same state.
TEST_F(GreenPutts, OffTheGreenEndsAtTheStepThatLeftIt) {
    const TUserParams set = DiscGreen(2);
    std::vector<TBallState> last(2);
    std::int64_t seen = -1;
    const TPuttResult watched = PuttOn(set, "3", "5", 8, [&](std::int64_t step) {
        last[0] = last[1];
        last[1] = Ball;
        seen = step;
    });
    EXPECT_EQ(watched.Outcome, TOutcome::OffGreen);
    EXPECT_EQ(watched.Ended, TEnded::OffGreen);
    EXPECT_EQ(seen, watched.Steps);
    const TGreenSurface& green = *Params.Surface;
    EXPECT_FALSE(green.OnGreen(watched.Final.X, watched.Final.Y));
    EXPECT_TRUE(green.OnGreen(last[0].X, last[0].Y)) << "the step before was on the green";
    EXPECT_EQ(BitDifferences(last[1], watched.Final), "");
    // About 2 m from the hole's centre, plus the 1.27 m of the start.
    const TRasterPoint end = green.ToRaster(watched.Final.X, watched.Final.Y, 0);
    EXPECT_NEAR(std::hypot(end.X - set.HoleX, end.Y - set.HoleY), 2, 0.25);

    const TPuttResult unwatched = PuttOn(set, "3", "5");
    EXPECT_EQ(unwatched.Steps, watched.Steps);
    EXPECT_EQ(BitDifferences(unwatched.Final, watched.Final), "");
    EXPECT_EQ(unwatched.ContactSteps, watched.ContactSteps);
    // Decided early or not: a ball that leaves the green was never decided.
    UseUserParams(set);
    TPuttSetup early{"3", "0", StepsForTime(8, set.Dt), true};
    early.AimText = "5";
    EXPECT_EQ(RunPutt(early).Steps, watched.Steps);
}

// Without an outline the putting surface is where the raster has heights.
TEST_F(GreenPutts, WithoutAnOutlineTheDataIsTheGreen) {
    auto grid = GridOf(48, 48, 0.25, Undulating());
    // No heights east of 8 m.
    for (int row = 0; row < grid->Rows; ++row)
        for (int column = 32; column < grid->Columns; ++column)
            grid->Heights[static_cast<std::size_t>(row) * grid->Columns + column] =
                std::numeric_limits<double>::quiet_NaN();
    const TUserParams set = OnGrid(grid, East(6), North(6), East(4.5), North(6));
    const TPuttResult r = PuttOn(set, "3", "4");
    EXPECT_EQ(r.Outcome, TOutcome::OffGreen);
    const TRasterPoint end = Params.Surface->ToRaster(r.Final.X, r.Final.Y, 0);
    EXPECT_NEAR(end.X, East(8), 0.01);
    // A slower putt stays on it, and is judged as anywhere.
    const TPuttResult slow = PuttOn(set, "1", "0");
    EXPECT_NE(slow.Outcome, TOutcome::OffGreen);
    EXPECT_TRUE(slow.AtRest);
}

// On a curved green the model takes the ball that starts rolling on the
// surface, and not one that hops off it or slides; each millisecond it
// leaves the ball on the surface its centre rides on, moving along it and
// rolling without slipping about its normal, with the spin about the normal
// it carries.
TEST_F(GreenPutts, TheRollingApproachRollsTheBallOnTheSurface) {
    UseUserParams(DiscGreen(2));
    ASSERT_TRUE(Params.Curved);
    const double r = Params.BallRadius;
    for (const auto& [name, spoil, taken] :
         {std::tuple<const char*, void (*)(TBallState&), bool>{"rolling", [](TBallState&) {}, true},
          {"spinning about the normal",
           [](TBallState& b) {
               const TCentreSurface c = CentreSurface(Params.Surface->At(b.X, b.Y), Params.BallRadius);
               const double length = std::sqrt(1 + c.ZX * c.ZX + c.ZY * c.ZY);  // 10 rad/s along n:
               b.WX -= 10 * c.ZX / length;
               b.WY -= 10 * c.ZY / length;
               b.WZ += 10 / length;
           },
           true},
          {"spinning about the frame's z", [](TBallState& b) { b.WZ += 10; }, false},  // slides: n is tilted
          {"hopping", [](TBallState& b) { b.Z += 1e-6; }, false},
          {"sliding", [](TBallState& b) { b.WY *= 0.9; }, false}}) {
        SetInitialPosition("1.4", "0", '.', "-30");
        spoil(Ball);
        TRollingApproach rolling(kDefaultHandover);
        rolling.Update();
        EXPECT_EQ(rolling.Active(), taken) << name;
    }
    SetInitialPosition("1.4", "0", '.', "-30");
    TRollingApproach rolling(kDefaultHandover);
    rolling.Update();
    for (int ms = 0; ms < 400 && rolling.Active(); ++ms) {
        ASSERT_TRUE(rolling.Advance(1000));
        const TBallState& b = Ball;
        const TCentreSurface c = CentreSurface(Params.Surface->At(b.X, b.Y), r);
        const double length = std::sqrt(1 + c.ZX * c.ZX + c.ZY * c.ZY);
        const double n[3] = {-c.ZX / length, -c.ZY / length, 1 / length};
        EXPECT_NEAR(b.Z, c.Z, 1e-15) << ms;
        EXPECT_NEAR(b.VX * n[0] + b.VY * n[1] + b.VZ * n[2], 0, 1e-15) << ms;
        // The contact point's velocity V - r W x n.
        EXPECT_NEAR(b.VX - r * (b.WY * n[2] - b.WZ * n[1]), 0, 1e-14) << ms;
        EXPECT_NEAR(b.VY - r * (b.WZ * n[0] - b.WX * n[2]), 0, 1e-14) << ms;
        EXPECT_NEAR(b.VZ - r * (b.WX * n[1] - b.WY * n[0]), 0, 1e-14) << ms;
        rolling.Update();
    }
    EXPECT_GT(std::hypot(Ball.X + Params.Surface->StartDistance(), Ball.Y), 0.3) << "it rolled over the undulations";
}

// The rolling approach on a curved green ends every putt as the exact
// simulation does: holed, lipped out, missed short or wide, and off the
// green (the model's roll ends where it would carry the ball off, and the
// step finds the step that leaves it), at rest within 1 mm per metre of
// the exact ball, or leaving the green within 1 mm per metre of where it
// leaves; the model rolls most of each putt that leaves.
TEST_F(GreenPutts, TheRollingApproachEndsPuttsAsTheExactOnes) {
    const TUserParams set = DiscGreen(2);
    struct TCase {
        const char *Speed, *Aim;
    } cases[] = {{"1.1", "0"}, {"1.5", "3"}, {"1.7", "0"}, {"1.5", "-9"}, {"3", "5"}};
    std::vector<TOutcome> seen;
    for (const TCase& c : cases) {
        UseUserParams(set);
        TPuttSetup setup{c.Speed, "0", StepsForTime(8, set.Dt)};
        setup.AimText = c.Aim;
        SetInitialPosition(c.Speed, "0", '.', c.Aim);
        const TBallState start = Ball;
        const TPuttResult exact = RunPutt(setup);
        setup.Approach = TApproach::Rolling;
        const TPuttResult rolled = RunPutt(setup);
        const std::string name = std::string(c.Speed) + " m/s at " + c.Aim;
        EXPECT_EQ(rolled.Outcome, exact.Outcome) << name;
        EXPECT_EQ(rolled.Ended, exact.Ended) << name;
        const double travelled = std::hypot(exact.Final.X - start.X, exact.Final.Y - start.Y);  // m, straight
        const double apart = std::hypot(rolled.Final.X - exact.Final.X, rolled.Final.Y - exact.Final.Y);  // m
        EXPECT_LT(apart, 1e-3 * travelled) << name;
        if (exact.Outcome == TOutcome::OffGreen) {
            EXPECT_GT(static_cast<double>(rolled.RolledSteps) / static_cast<double>(rolled.Steps), 0.9) << name;
        }
        std::printf("%s: %s, %.4f m, the rolling approach %.2e m apart, %.0f %% of the steps rolled\n", name.c_str(),
                    std::string(OutcomeName(exact.Outcome)).c_str(), travelled, apart,
                    100.0 * static_cast<double>(rolled.RolledSteps) / static_cast<double>(rolled.Steps));
        seen.push_back(exact.Outcome);
    }
    for (TOutcome o : {TOutcome::Holed, TOutcome::LippedOut, TOutcome::Missed, TOutcome::OffGreen})
        EXPECT_NE(std::find(seen.begin(), seen.end(), o), seen.end()) << OutcomeName(o);
}

TEST_F(GreenPutts, OffTheGreenReadsBack) {
    EXPECT_EQ(OutcomeName(TOutcome::OffGreen), "off the green");
    EXPECT_EQ(OutcomeFromName("off the green"), TOutcome::OffGreen);
    EXPECT_EQ(EndedFromName("off the green"), TEnded::OffGreen);
    EXPECT_FALSE(Shown(TOutcome::OffGreen, false));
    EXPECT_TRUE(Shown(TOutcome::OffGreen, true));
    EXPECT_TRUE(Shown(TOutcome::Missed, false));
}

}  // namespace
}  // namespace putt
