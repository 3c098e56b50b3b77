#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "sim/ball_state.h"
#include "sim/extended.h"
#include "sim/float_errors.h"
#include "sim/initial_position.h"
#include "sim/step.h"

namespace putt {
namespace {

constexpr double r = 0.02135;  // m, BallRadius
constexpr double kDt = 1e-6;   // s

class StepTest : public testing::Test {
protected:
    void SetUp() override {
        Params = TSimParams{};  // the fixed parameters, in case a test changed one
        SetInitialPosition("1.95", "0");
    }
};

TEST_F(StepTest, TimeGrowsByDtEveryStep) {
    for (int i = 0; i < 3000; ++i) {
        const double before = Ball.Time;
        SimulationStep();
        ASSERT_EQ(Ball.Time, static_cast<double>(before + static_cast<detail::ext>(kDt))) << i;
    }
    EXPECT_NEAR(Ball.Time, 0.003, 1e-15);
}

TEST_F(StepTest, FreeFlightWithLift) {
    Ball = TBallState{-0.2, 0, 0.1, 2, 0, 0, 0, 2 / r, 0, 0, 0, 0, 0};
    SimulationStep();
    EXPECT_EQ(LastStepContacts, 0u);
    // Drag 0.00184775 /m * v² * Dt and Magnus 3.07959e-8 * S² * W * Dt.
    EXPECT_NEAR(Ball.VX, 2 - 7.39101e-09, 1e-14);
    EXPECT_EQ(Ball.VY, 0.0);
    EXPECT_NEAR(Ball.VZ, -9.81e-06 - 1.15394e-11, 1e-16);
    EXPECT_NEAR(Ball.VZ + 9.81e-06, -1.15394e-11, 1e-16);  // the lift is there
    EXPECT_NEAR(Ball.X, -0.2 + Ball.VX * kDt, 1e-17);
    EXPECT_NEAR(Ball.Z, 0.1 + Ball.VZ * kDt, 1e-17);
    EXPECT_NEAR(Ball.PhiY, 9.36768e-05, 1e-10);
    EXPECT_EQ(Ball.Time, kDt);
}

TEST_F(StepTest, NoLiftWithinTheBandAboveTheGreen) {
    Ball = TBallState{-0.2, 0, 0.03, 2, 0, 0, 0, 2 / r, 50, 0, 0, 0, 0};
    SimulationStep();
    EXPECT_EQ(LastStepContacts, 0u);
    EXPECT_NEAR(Ball.VX, 2 - 7.39101e-09, 1e-14);
    EXPECT_EQ(Ball.VY, 0.0);  // no Magnus term from WZ either
    // Gravity, then drag on the small VZ (about 1.8e-19).
    EXPECT_NEAR(Ball.VZ, -9.81e-06, 1e-18);
}

TEST_F(StepTest, ZeroComponentsAreNeitherBrakedNorLifted) {
    // Spin about z lifts only through VX and VY, which are 0 here.
    Ball = TBallState{-0.2, 0, 0.1, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0};
    SimulationStep();
    EXPECT_EQ(Ball.VX, 0.0);
    EXPECT_EQ(Ball.VY, 0.0);
    EXPECT_EQ(Ball.X, -0.2);
    EXPECT_EQ(Ball.Y, 0.0);
}

TEST_F(StepTest, ContactTestsAtTheirBounds) {
    // Without gravity and at rest the advanced centre is exactly where it
    // starts, so each row puts it exactly on a bound.
    struct Row {
        const char* name;
        double x, z;
        unsigned expected_contacts;
    } rows[] = {
        {"exactly one radius above the green", -0.2, r, 0u},
        {"just below one radius", -0.2, r - 1e-12, 1u << skGreen},
        // On the circle of the hole (R2 = HoleRadius²) and low: the green,
        // never the rim.
        {"on the hole's circle", -0.0504, 0.02, 1u << skGreen},
        {"exactly green level at the wall", 0.04, 0.0, 1u << skWall},
        {"above green level near the rim", 0.04, 0.01, 1u << skRim},
        {"exactly one radius above the bottom", 0.0, r - 0.1, 0u},
        {"high above the hole", 0.0, 0.01, 0u},
    };
    for (const Row& row : rows) {
        SetUp();
        Params.G = 0;
        Ball = TBallState{row.x, 0, row.z, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        SimulationStep();
        EXPECT_EQ(LastStepContacts, row.expected_contacts) << row.name;
    }
}

TEST_F(StepTest, BallPressingIntoTheBottomCornerTouchesBottomThenWall) {
    // Advanced centre less than r above the bottom and beyond the wall's reach.
    Ball = TBallState{0.03, 0, r - 0.1 + 1e-9, 0.5, 0, -0.5, 0, 0, 0, 0, 0, 0, 0};
    SimulationStep();
    EXPECT_EQ(LastStepContacts, (1u << skBottom) | (1u << skWall));
    EXPECT_GT(Ball.VZ, 0);  // bounced off the bottom
    EXPECT_LT(Ball.VX, 0);  // and off the wall
    EXPECT_NEAR(std::hypot(Ball.X, Ball.Y), 0.0504 - r, 1e-15);  // clamped onto the wall circle
}

struct ClampCase {
    const char* name;
    double x, y;
    double expect_x, expect_y, tolerance;
};

class ClampTest : public testing::TestWithParam<ClampCase> {};

TEST_P(ClampTest, PutsTheCentreOnTheWallCircleAlongItsRay) {
    const ClampCase& c = GetParam();
    Ball = TBallState{c.x, c.y, -0.05, 0.1, 0.2, 0.3, 0, 0, 0, 0, 0, 0, 0};
    ClampToWall(c.x * c.x + c.y * c.y);
    EXPECT_NEAR(Ball.X, c.expect_x, c.tolerance);
    EXPECT_NEAR(Ball.Y, c.expect_y, c.tolerance);
    EXPECT_NEAR(std::hypot(Ball.X, Ball.Y), 0.02905, 1e-15);
    EXPECT_EQ(Ball.Z, -0.05);
    EXPECT_EQ(Ball.VX, 0.1);
    EXPECT_EQ(Ball.VY, 0.2);
    EXPECT_EQ(Ball.VZ, 0.3);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ClampTest,
    testing::Values(ClampCase{"PositiveX", 0.03, 0.01, 0.0275592, 0.00918642, 1e-7},
                    ClampCase{"NegativeX", -0.03, 0.01, -0.0275592, 0.00918642, 1e-7},
                    ClampCase{"OnTheYAxisBelow", 0, -0.03, 0, -0.02905, 0},
                    ClampCase{"OnTheYAxisAbove", 0, 0.04, 0, 0.02905, 0},
                    ClampCase{"SlopeBeyondDoubles", 1e-310, 0.03, 0, 0.02905, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StepTest, ClampLeavesABallAboveGreenLevelOrInsideTheReach) {
    Ball = TBallState{0.03, 0.01, 0.001, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ClampToWall(0.001);
    EXPECT_EQ(Ball.X, 0.03);
    Ball = TBallState{0.02, 0.01, -0.05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ClampToWall(0.0005);
    EXPECT_EQ(Ball.X, 0.02);
}

TEST_F(StepTest, TwoRunsFromTheSameResetAgreeBitForBit) {
    auto run = [] {
        SetInitialPosition("1.3", "0.004");
        for (int i = 0; i < 200000; ++i) SimulationStep();
        return Ball;
    };
    const TBallState a = run();
    const TBallState b = run();
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

struct FaultCase {
    const char* name;
    TBallState start;
    const char* message;
};

class StepFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(StepFaultTest, RaisesTheErrorInsteadOfGoingOnSilently) {
    SetInitialPosition("1.95", "0");
    Ball = GetParam().start;
    try {
        SimulationStep();
        FAIL() << "no error";
    } catch (const ESimError& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
    // The flags are cleared: a sound step afterwards runs.
    SetInitialPosition("1.95", "0");
    EXPECT_NO_THROW(SimulationStep());
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    States, StepFaultTest,
    testing::Values(
        // A NaN in the normal velocity must not keep the impulse loop going.
        FaultCase{"NaNOnTheGreen", {-0.06, 0, r, 1, 0, kNaN, 0, 0, 0, 0, 0, 0, 0}, kInvalidOperationMessage},
        FaultCase{"InfiniteFallIntoTheBottom", {0, 0, -0.07, 0, 0, -kInf, 0, 0, 0, 0, 0, 0, 0},
                  kInvalidOperationMessage},
        FaultCase{"SquareBeyondDoubles", {1e200, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kOverflowMessage}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FloatErrors, EachFlagHasItsMessage) {
    struct Row {
        int flags;
        const char* message;
    } rows[] = {{FE_DIVBYZERO, kDivisionByZeroMessage},
                {FE_INVALID, kInvalidOperationMessage},
                {FE_OVERFLOW, kOverflowMessage},
                {FE_OVERFLOW | FE_INVALID, kOverflowMessage},
                {FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID, kDivisionByZeroMessage}};
    for (const Row& row : rows) {
        ClearFloatErrors();
        std::feraiseexcept(row.flags);
        try {
            CheckFloatErrors();
            ADD_FAILURE() << row.message;
        } catch (const ESimError& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
        EXPECT_EQ(std::fetestexcept(kFloatErrorFlags), 0);
    }
    std::feraiseexcept(FE_UNDERFLOW | FE_INEXACT);
    EXPECT_NO_THROW(CheckFloatErrors());
}

}  // namespace
}  // namespace putt
