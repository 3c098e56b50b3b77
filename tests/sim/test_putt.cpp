// A whole putt from the default reset, judged by what the physics says must
// happen, not by a recorded trajectory.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "sim/step.h"

namespace putt {
namespace {

TEST(Putt, DefaultPuttDropsIntoTheCupAndHitsWallAndBottom) {
    SetInitialPosition("1.95", "0");
    unsigned touched = 0;
    bool entered = false;
    double deepest = Ball.Z;
    double widest_below_green = 0;  // m, largest distance from the axis while Z < 0
    const double hole_r2 = 0.0504 * 0.0504;
    for (int i = 0; i < 1'500'000; ++i) {  // 1.5 s
        SimulationStep();
        touched |= LastStepContacts;
        if (Ball.Z < 0 && Ball.X * Ball.X + Ball.Y * Ball.Y < hole_r2) entered = true;
        deepest = std::fmin(deepest, Ball.Z);
        if (Ball.Z < 0) widest_below_green = std::fmax(widest_below_green, std::hypot(Ball.X, Ball.Y));
    }
    EXPECT_TRUE(entered);
    EXPECT_TRUE(Touched(touched, skGreen));
    EXPECT_TRUE(Touched(touched, skWall));
    EXPECT_TRUE(Touched(touched, skBottom));
    // It reached the bottom: the centre one radius above it, give or take the
    // few micrometres of one step's penetration.
    EXPECT_NEAR(deepest, 0.02135 - 0.1, 1e-4);
    // Below green level the wall keeps the centre within one radius of it.
    EXPECT_LE(widest_below_green, 0.0504 - 0.02135 + 1e-12);
}

TEST(Putt, CentredStraightPuttStaysOnItsLine) {
    // Nothing pushes a ball sideways that starts without offset or side spin.
    SetInitialPosition("1.95", "0");
    for (int i = 0; i < 400'000; ++i) SimulationStep();
    EXPECT_EQ(Ball.Y, 0.0);
    EXPECT_EQ(Ball.VY, 0.0);
}

}  // namespace
}  // namespace putt
