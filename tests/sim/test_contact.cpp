#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "sim/ball_state.h"
#include "sim/extended.h"
#include "sim/contact.h"
#include "sim/initial_position.h"

namespace putt {
namespace {

constexpr double r = 0.02135;   // m, BallRadius
constexpr double m = 0.0465;    // kg, BallMass
constexpr double g = 9.81;      // m/s²
constexpr double I = 0.4 * m * r * r;

// Every contact test starts from the reset coefficients and a ball at rest.
class ContactTest : public testing::Test {
protected:
    void SetUp() override {
        SetInitialPosition("0", "0");
        Ball = TBallState{};
    }
    static std::int64_t Resolve(TSurfaceKind kind) {
        Params.Mu = Params.Friction[kind];
        return ResolveContactCountingPasses(kind);
    }
};

TEST_F(ContactTest, RestingBallTakesOnePassAndOnlyBouncesTheNormal) {
    Ball.VZ = -9.81e-6;
    EXPECT_EQ(Resolve(skGreen), 1);
    EXPECT_DOUBLE_EQ(Ball.VZ, 3.924e-6);
    for (double v : {Ball.VX, Ball.VY, Ball.WX, Ball.WY, Ball.WZ}) EXPECT_EQ(v, 0.0);
}

TEST_F(ContactTest, SlidingBallIsBrakedByFrictionAndRollingResistance) {
    Ball.VX = 1;
    Ball.VZ = -9.81e-6;
    EXPECT_EQ(Resolve(skGreen), 1);
    // One pass of F1 = -Mu N = -230 N for 1 ns, then one step of rolling
    // resistance RollingArm m g against the spin it gave.
    const double friction_dv = 230 / m * 1e-9;       // 4.946e-6 m/s
    const double friction_dw = 230 * 1e-9 / (0.4 * m * r);  // 5.792e-4 rad/s
    const double rolling_dw = 0.0015 * m * g / I * 1e-6;    // 8.071e-5 rad/s
    EXPECT_NEAR(Ball.VX, 1 - friction_dv - r * rolling_dw, 1e-15);
    EXPECT_NEAR(Ball.WY, friction_dw - rolling_dw, 1e-15);
    EXPECT_NEAR(Ball.VX, 0.9999933, 1e-7);
    EXPECT_NEAR(Ball.WY, 4.985e-4, 1e-7);
    EXPECT_DOUBLE_EQ(Ball.VZ, 3.924e-6);
    for (double v : {Ball.VY, Ball.WX, Ball.WZ}) EXPECT_EQ(v, 0.0);
}

TEST_F(ContactTest, FrictionOpposesTheSlidingDirectionAlone) {
    struct Row {
        const char* name;
        double vx, vy;
    } rows[] = {{"along t1 only", 1, 0}, {"along t2 only", 0, 1}, {"against t2", 0, -1}};
    for (const Row& row : rows) {
        SetUp();
        Ball.VX = row.vx;
        Ball.VY = row.vy;
        Ball.VZ = -9.81e-6;
        Resolve(skGreen);
        const double kick = 230 / m * 1e-9, spin = 230 * 1e-9 / (0.4 * m * r);
        const double rolling_dw = 0.0015 * m * g / I * 1e-6;
        // The full magnitude Mu N along the sliding direction, none across it.
        EXPECT_NEAR(Ball.VX, row.vx - row.vx * (kick + r * rolling_dw), 1e-15) << row.name;
        EXPECT_NEAR(Ball.VY, row.vy - row.vy * (kick + r * rolling_dw), 1e-15) << row.name;
        EXPECT_NEAR(Ball.WY, row.vx * (spin - rolling_dw), 1e-15) << row.name;
        EXPECT_NEAR(Ball.WX, -row.vy * (spin - rolling_dw), 1e-15) << row.name;
        if (row.vx == 0) {
            EXPECT_EQ(Ball.VX, 0.0) << row.name;
        }
        if (row.vy == 0) {
            EXPECT_EQ(Ball.VY, 0.0) << row.name;
        }
    }
}

TEST_F(ContactTest, RestingSpinDecaysOnlyOnTheHorizontalPlanes) {
    Ball.WZ = 10;
    Ball.VZ = -9.81e-6;
    Resolve(skGreen);
    const double decay = 2.0 / 3 * 0.0004 * m * g * 0.23 / I * 1e-6;  // 3.3e-6 rad/s
    EXPECT_NEAR(Ball.WZ, 10 - decay, 1e-13);
    EXPECT_NEAR(Ball.WZ, 9.9999967, 1e-7);

    // The same spin about the normal of the wall, resting against it at
    // azimuth 0 (n = -x), is not decayed.
    SetUp();
    Ball.X = 0.0504 - r;
    Ball.Z = -0.05;
    Ball.WX = -10;
    Ball.VX = 9.81e-6;
    Resolve(skWall);
    EXPECT_EQ(Ball.WX, -10.0);
}

TEST_F(ContactTest, NonApproachingBallStillGetsTheContact) {
    Ball.VZ = 0.01;
    EXPECT_EQ(Resolve(skGreen), 1);
    EXPECT_DOUBLE_EQ(Ball.VZ, -0.004);
}

TEST_F(ContactTest, PassCountFollowsTheApproachSpeed) {
    Ball.VZ = -0.001;
    EXPECT_EQ(Resolve(skGreen), 66);  // 1.4 * 0.001 / 2.1505e-5 + 1
}

TEST_F(ContactTest, WallImpactAtAzimuthZero) {
    Ball.X = 0.0504 - r;
    Ball.Z = -0.05;
    Ball.VX = 1;
    Ball.VZ = -0.2;
    EXPECT_EQ(Resolve(skWall), 72076);
    EXPECT_EQ(Ball.VX, -0.55);
    EXPECT_EQ(Ball.VY, 0.0);
    EXPECT_NEAR(Ball.VZ, -0.14286, 1e-5);
    EXPECT_NEAR(Ball.WY, -6.691, 1e-3);
    // By the end the contact point hardly slides: WT1 r + VT2 with
    // WT1 = -WY at this azimuth and VT2 = VZ.
    EXPECT_NEAR(-Ball.WY * r + Ball.VZ, 0, 1e-3);
    EXPECT_EQ(Ball.X, 0.0504 - r);  // never moves the ball
    EXPECT_EQ(Ball.Z, -0.05);
}

TEST_F(ContactTest, ChangesNothingButTheSixVelocities) {
    Ball = TBallState{0.03, 0.02, -0.05, 0.3, -0.2, -0.4, 5, -7, 2, 1.5, -2.5, 3.5, 0.125};
    Params.Mu = Params.Friction[skWall];
    const TBallState before = Ball;
    const TSimParams params = Params;
    ResolveContact(skWall);
    EXPECT_EQ(Ball.X, before.X);
    EXPECT_EQ(Ball.Y, before.Y);
    EXPECT_EQ(Ball.Z, before.Z);
    EXPECT_EQ(Ball.PhiX, before.PhiX);
    EXPECT_EQ(Ball.PhiY, before.PhiY);
    EXPECT_EQ(Ball.PhiZ, before.PhiZ);
    EXPECT_EQ(Ball.Time, before.Time);
    EXPECT_EQ(std::memcmp(&params, &Params, sizeof params), 0);
}

// With no friction and no rolling resistance a contact only reverses and
// scales the normal velocity: the frame and its write-back are inverses.
struct RoundTripCase {
    const char* name;
    TSurfaceKind kind;
    double x, y, z;
    double nx, ny, nz;  // the contact normal at that position
    double ulps;        // tolerance, in units of 1e-16 of the magnitude
};

class FrameRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(FrameRoundTrip, ReturnsTheVelocityWithTheNormalReversed) {
    const RoundTripCase& c = GetParam();
    SetInitialPosition("0", "0");
    Params.Mu = 0;
    Params.RollingArm[c.kind] = 0;
    Ball = TBallState{c.x, c.y, c.z, 0.31, -0.17, 0.23, 4.5, -3.25, 7.75, 0, 0, 0, 0};
    const TBallState in = Ball;
    ResolveContactCountingPasses(c.kind);
    const double vn = in.VX * c.nx + in.VY * c.ny + in.VZ * c.nz;
    // The normal velocity leaves as exactly -e times its value at entry.
    const double vn_out = static_cast<double>(-static_cast<detail::ext>(Params.Restitution[c.kind]) * vn);
    const double tol = c.ulps * 1e-16 * 8;
    // Tangential part unchanged, normal part replaced.
    EXPECT_NEAR(Ball.VX, in.VX - vn * c.nx + vn_out * c.nx, tol);
    EXPECT_NEAR(Ball.VY, in.VY - vn * c.ny + vn_out * c.ny, tol);
    EXPECT_NEAR(Ball.VZ, in.VZ - vn * c.nz + vn_out * c.nz, tol);
    // Spin about the normal meets spin friction only with a friction force,
    // which Mu = 0 removes; the spin comes back whole.
    EXPECT_NEAR(Ball.WX, in.WX, tol);
    EXPECT_NEAR(Ball.WY, in.WY, tol);
    EXPECT_NEAR(Ball.WZ, in.WZ, tol);
    if (c.ulps == 0) {  // the horizontal planes: exact
        EXPECT_EQ(Ball.VX, in.VX);
        EXPECT_EQ(Ball.VY, in.VY);
        EXPECT_EQ(Ball.VZ, vn_out);
        EXPECT_EQ(Ball.WX, in.WX);
        EXPECT_EQ(Ball.WY, in.WY);
        EXPECT_EQ(Ball.WZ, in.WZ);
    }
}

// Rim geometry: centre at horizontal distance rho from the axis and height z,
// d = HoleRadius - rho, n = (-cos El cos Az, -cos El sin Az, sin El).
constexpr double kRho = 0.045, kD = 0.0504 - kRho, kZr = 0.015;
const double kL = std::hypot(kD, kZr);

INSTANTIATE_TEST_SUITE_P(
    Kinds, FrameRoundTrip,
    testing::Values(
        RoundTripCase{"Green", skGreen, -0.06, 0.01, 0.02, 0, 0, 1, 0},
        RoundTripCase{"Bottom", skBottom, 0.01, 0.01, -0.08, 0, 0, 1, 0},
        RoundTripCase{"WallPlusX", skWall, 0.029, 0, -0.05, -1, 0, 0, 4},
        RoundTripCase{"WallDiagonal", skWall, -0.018, 0.024, -0.05, 0.6, -0.8, 0, 4},
        RoundTripCase{"WallNegativeYOnAxis", skWall, 0, -0.029, -0.05, 0, 1, 0, 4},
        RoundTripCase{"WallPositiveYOnAxis", skWall, 0, 0.029, -0.05, 0, -1, 0, 4},
        RoundTripCase{"RimPlusX", skRim, kRho, 0, kZr, -kD / kL, 0, kZr / kL, 8},
        RoundTripCase{"RimNegativeYOnAxis", skRim, 0, -kRho, kZr, 0, kD / kL, kZr / kL, 8},
        RoundTripCase{"RimDiagonal", skRim, -0.6 * kRho, -0.8 * kRho, kZr, 0.6 * kD / kL,
                      0.8 * kD / kL, kZr / kL, 8}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace putt
