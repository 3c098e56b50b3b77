// A floating-point fault stops the step, the contact and the clamp at the
// faulting operation: what was assigned before it holds its new value, the
// value whose formula or store failed keeps its old one, nothing after it
// runs, and no infinity or NaN enters the state. Each expected state is
// worked out here from the formulas, in the order they run.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "sim/ball_state.h"
#include "sim/extended.h"
#include "sim/contact.h"
#include "sim/float_errors.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "tests/sim/state_bits.h"

namespace putt {
namespace {

using L = detail::ext;  // the extended format of every intermediate

constexpr double r = 0.02135;  // m, BallRadius
constexpr double R = 0.0504;   // m, HoleRadius
constexpr double Dt = 1e-6;    // s
constexpr double G = 9.81;     // m/s²

// Runs `action`, which must raise `message`; returns the state it left.
template <class Action>
TBallState ExpectError(Action action, const char* message) {
    try {
        action();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const ESimError& e) {
        EXPECT_STREQ(e.what(), message);
    }
    return Ball;
}

bool AllFinite(const TBallState& b) {
    for (int i = 0; i < 13; ++i)
        if (!std::isfinite((&b.X)[i])) return false;
    return true;
}

class FirstFault : public testing::Test {
protected:
    void SetUp() override {
        Params = TSimParams{};
        SetInitialPosition("0", "0");
    }
};

// The opening of every step: time, gravity, the move, the angles.
TBallState Opening(TBallState b) {
    b.Time = b.Time + static_cast<L>(Dt);
    b.VZ = b.VZ - static_cast<L>(G) * Dt;
    b.X = b.X + static_cast<L>(b.VX) * Dt;
    b.Y = b.Y + static_cast<L>(b.VY) * Dt;
    b.Z = b.Z + static_cast<L>(b.VZ) * Dt;
    b.PhiX = b.PhiX + static_cast<L>(b.WX) * Dt;
    b.PhiY = b.PhiY + static_cast<L>(b.WY) * Dt;
    b.PhiZ = b.PhiZ + static_cast<L>(b.WZ) * Dt;
    return b;
}

TBallState TakenBack(TBallState b) {
    b.X = b.X - static_cast<L>(b.VX) * Dt;
    b.Y = b.Y - static_cast<L>(b.VY) * Dt;
    b.Z = b.Z - static_cast<L>(b.VZ) * Dt;
    return b;
}

TEST_F(FirstFault, HugeOffsetOverflowsR2AfterTheMoveAndTheAngles) {
    // Y = 1e200: R2 = X² + Y² = 1e400 cannot be stored. Everything before it
    // (time, gravity, the move, the angles) has happened; nothing after it.
    SetInitialPosition("1.95", "1e200");
    const TBallState start = Ball;
    const TBallState want = Opening(start);
    const TBallState got = ExpectError(SimulationStep, kOverflowMessage);
    EXPECT_EQ(BitDifferences(got, want), "");
    EXPECT_EQ(got.VX, 1.95);  // no drag, no contact
    EXPECT_NE(got.PhiY, 0.0);
}

TEST_F(FirstFault, HugeSpeedOverflowsR2AndLeavesNoInfinity) {
    // The reset with speed 1e300: the move takes X to 1e294, whose square
    // overflows R2. X holds 1e294, VX keeps 1e300: no infinity anywhere.
    SetInitialPosition("1e300", "0");
    const TBallState want = Opening(Ball);
    const TBallState got = ExpectError(SimulationStep, kOverflowMessage);
    EXPECT_EQ(BitDifferences(got, want), "");
    EXPECT_TRUE(AllFinite(got));
    // The next step stops at the same place, from the state this one left.
    const TBallState again = Opening(got);
    EXPECT_EQ(BitDifferences(ExpectError(SimulationStep, kOverflowMessage), again), "");
}

TEST_F(FirstFault, DragOfAHugeVelocityOverflowsAndKeepsTheVelocity) {
    // In flight with VX = 1e160: R2 (about 1e308) still fits, no surface is
    // touched, and the free-flight drag 0.00184775 VX² Dt (1.8e311) makes
    // VX - drag too large to store. The move has been taken back; VX keeps
    // its value; VY and VZ, braked after VX, are not reached.
    Ball = TBallState{-0.2, 0, 0.1, 1e160, 0, 0.5, 0, 0, 0, 0, 0, 0, 0};
    TBallState want = TakenBack(Opening(Ball));
    TBallState got = ExpectError(SimulationStep, kOverflowMessage);
    EXPECT_EQ(BitDifferences(got, want), "");
    EXPECT_EQ(got.VX, 1e160);
    EXPECT_EQ(got.VZ, static_cast<double>(0.5 - static_cast<L>(G) * Dt));  // gravity only, no drag

    // Two errors in a row: the second step starts from what the first left.
    want = TakenBack(Opening(got));
    got = ExpectError(SimulationStep, kOverflowMessage);
    EXPECT_EQ(BitDifferences(got, want), "");
    EXPECT_EQ(got.Time, static_cast<double>(static_cast<L>(Dt) + Dt));
}

TEST_F(FirstFault, OverflowInTheWallFrameChangesNothing) {
    // At azimuth 45° the tangential velocity VX sin - VY cos of VX = -VY =
    // 1.5e308 is 2.1e308: its store fails before the contact writes a thing.
    const double c = std::sqrt(0.5) * (R - r);
    Ball = TBallState{c, c, -0.05, 1.5e308, -1.5e308, 0, 0, 0, 0, 0, 0, 0, 0};
    Params.Mu = Params.Friction[skWall];
    const TBallState start = Ball;
    EXPECT_EQ(BitDifferences(ExpectError([] { ResolveContact(skWall); }, kOverflowMessage), start), "");
}

TEST_F(FirstFault, RimExactlyOverTheEdgeDividesByZero) {
    // Centre straight above the rim edge: d = HoleRadius - sqrt(X² + Y²) is 0
    // (X = 0.0504 has 53 bits, so the extended root of its square is X
    // itself), and Z*Z/d divides by zero in the elevation.
    Ball = TBallState{R, 0, 0.01, -0.5, 0, -0.1, 0, 0, 0, 0, 0, 0, 0};
    Params.Mu = Params.Friction[skRim];
    const TBallState start = Ball;
    EXPECT_EQ(BitDifferences(ExpectError([] { ResolveContact(skRim); }, kDivisionByZeroMessage), start), "");
}

TEST_F(FirstFault, StepReachingTheRimEdgeStopsInsideTheContact) {
    // Moving inward from straight above the rim edge: the move puts the
    // centre inside the hole's circle within reach of the rim, the contact
    // takes the move back onto the edge, sets Mu and divides by zero in its
    // frame. Time, gravity, the move and its take-back, the angles and Mu are
    // assigned; the velocities are not.
    const TBallState start{R, 0, 0.01, -0.5, 0, 0, 3, 4, 5, 0, 0, 0, 0};
    const TBallState want = TakenBack(Opening(start));
    ASSERT_EQ(want.X, R) << "the take-back must land on the edge for this case";
    Ball = start;
    const TBallState got = ExpectError(SimulationStep, kDivisionByZeroMessage);
    EXPECT_EQ(BitDifferences(got, want), "");
    EXPECT_EQ(Params.Mu, Params.Friction[skRim]);
}

TEST_F(FirstFault, NaNSpinAboutTheVerticalFailsAtAComparisonOfDoubles) {
    // A NaN put into WZ from outside passes the move and the angles quietly
    // (arithmetic on a quiet NaN raises nothing). In the green contact the
    // spin friction's sign test WN > 0 compares two doubles, and an ordered
    // comparison with a NaN is an invalid operation: the processor flags it,
    // not the extended arithmetic, and with the software extended type that
    // flag must count as well. The contact writes nothing; Mu is set.
    SetInitialPosition("1.95", "0");
    Ball.WZ = std::numeric_limits<double>::quiet_NaN();
    const TBallState want = TakenBack(Opening(Ball));
    const TBallState got = ExpectError(SimulationStep, kInvalidOperationMessage);
    EXPECT_EQ(BitDifferences(got, want), "");
    EXPECT_TRUE(std::isnan(got.PhiZ));
    EXPECT_EQ(Params.Mu, Params.Friction[skGreen]);
}

TEST_F(FirstFault, ContactConstantsFaultInTheirOrder) {
    // A massless ball of infinite radius: the contact's constants fault both
    // in 1000 N / m (division by zero) and in 0.4 m r (0 times infinity,
    // invalid). The normal kick per pass comes first. The contact writes
    // nothing.
    Params.BallMass = 0;
    Params.BallRadius = std::numeric_limits<double>::infinity();
    Ball = TBallState{-0.5, 0, r, 1, 0, -0.01, 0, 1 / r, 0, 0, 0, 0, 0};
    Params.Mu = Params.Friction[skGreen];
    const TBallState start = Ball;
    EXPECT_EQ(BitDifferences(ExpectError([] { ResolveContact(skGreen); }, kDivisionByZeroMessage), start), "");
}

TEST_F(FirstFault, SlopedGravityStoresVXBeforeAFaultInVY) {
    // On a sloped green the step adds GX Dt to VX, then GY Dt to VY. A
    // signalling NaN in GY faults as it is loaded (invalid): time, gravity's
    // normal part and VX have their new values, VY and the rest their old.
    Params.GX = 0.15;
    Params.GY = std::numeric_limits<double>::signaling_NaN();
    Params.Sloped = true;
    Params.RollAlongSpin = true;
    const TBallState start{-0.2, 0, 0.1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    TBallState want = start;
    want.Time = want.Time + static_cast<L>(Dt);
    want.VZ = want.VZ - static_cast<L>(G) * Dt;
    want.VX = want.VX + static_cast<L>(0.15) * Dt;
    Ball = start;
    const TBallState got = ExpectError(SimulationStep, kInvalidOperationMessage);
    EXPECT_EQ(BitDifferences(got, want), "");
    EXPECT_NE(got.VX, start.VX);
}

TEST_F(FirstFault, InfiniteDistanceToAnInfiniteRimFaults) {
    // X and the hole's radius infinite: R2 is an infinity (stored without a
    // fault), over the green and above it. The rim's distance HoleRadius -
    // sqrt(R2) is inf - inf, an invalid operation, after the opening.
    Params.HoleRadius = std::numeric_limits<double>::infinity();
    Ball = TBallState{std::numeric_limits<double>::infinity(), 0, 0.3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const TBallState want = Opening(Ball);
    const TBallState got = ExpectError(SimulationStep, kInvalidOperationMessage);
    EXPECT_EQ(BitDifferences(got, want), "");
}

TEST_F(FirstFault, ASoundStepAfterAnErrorRunsNormally) {
    SetInitialPosition("1e300", "0");
    ExpectError(SimulationStep, kOverflowMessage);
    SetInitialPosition("1.95", "0");
    const TBallState want = Opening(Ball);  // rolling on the green: the green contact follows
    EXPECT_NO_THROW(SimulationStep());
    EXPECT_EQ(Ball.Time, want.Time);
    EXPECT_TRUE(AllFinite(Ball));
}

}  // namespace
}  // namespace putt
