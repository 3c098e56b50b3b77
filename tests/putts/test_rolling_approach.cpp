// The rolling approach: where it hands the ball to the time step and takes it
// back, and whole putts that end as the exact simulation ends them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "outcome_printer.h"
#include "putts/putt_run.h"
#include "putts/rolling_approach.h"
#include "sim/initial_position.h"
#include "sim/rolling.h"
#include "sim/user_params.h"

namespace putt {
namespace {

constexpr double kMillisecond = 1e-3;  // s, the approach's longest step

double FromTheEdge(const TBallState& b) { return std::hypot(b.X, b.Y) - Params.HoleRadius; }  // m

TUserParams Green(double start, double slope = 0, double direction = 0) {
    TUserParams set;
    set.StartDistance = start;
    set.Slope = slope;
    set.SlopeDirection = direction;
    return set;
}

// Towards the hole from 2 m, on the flat green and up, down and across a
// slope: while the model moves the ball it stays beyond the handover
// distance, and it hands the ball over within a step's travel of it, lying
// on the green and rolling without slipping.
TEST(RollingApproach, HandsOverAtTheHandoverDistance) {
    struct TRow {
        const char* Name;
        double Slope, Direction, Handover;
        const char* Speed;
        const char* Aim;
    } rows[] = {
        {"flat", 0, 0, kDefaultHandover, "2", "0"},
        {"flat, near", 0, 0, 0.005, "2", "0"},
        {"flat, aimed", 0, 0, 0.05, "2", "0.5"},
        {"downhill", 3, 0, 0.05, "1.8", "0"},
        {"uphill", 3, 180, 0.05, "2.5", "0"},
        {"across", 2, 90, 0.05, "2", "-3"},
    };
    for (const TRow& row : rows) {
        UseUserParams(Green(2, row.Slope, row.Direction));
        SetInitialPosition(row.Speed, "0", '.', row.Aim);
        TRollingApproach rolling(row.Handover);
        rolling.Update();
        ASSERT_TRUE(rolling.Active()) << row.Name;
        double speed = 0;  // m/s, at the last step
        while (rolling.Active()) {
            speed = std::hypot(Ball.VX, Ball.VY);
            ASSERT_TRUE(rolling.Advance(1000)) << row.Name;
            ASSERT_GE(FromTheEdge(Ball), row.Handover) << row.Name << " at " << Ball.Time << " s";
            rolling.Update();
        }
        EXPECT_LT(FromTheEdge(Ball), row.Handover + 2 * speed * kMillisecond) << row.Name;
        EXPECT_EQ(Ball.Z, Params.BallRadius) << row.Name;
        EXPECT_EQ(Ball.VZ, 0) << row.Name;
        EXPECT_NEAR(Ball.VX - Params.BallRadius * Ball.WY, 0, 1e-15) << row.Name;
        EXPECT_NEAR(Ball.VY + Params.BallRadius * Ball.WX, 0, 1e-15) << row.Name;
        EXPECT_GT(std::hypot(Ball.VX, Ball.VY), kSettleSpeed) << row.Name;
    }
}

// A ball that stops short of the hole is handed over nearly at rest: below
// twice the settling speed, at most, and above zero.
TEST(RollingApproach, HandsOverNearRest) {
    UseUserParams(Green(5));
    SetInitialPosition("1.5", "0");
    TRollingApproach rolling(kDefaultHandover);
    rolling.Update();
    while (rolling.Active()) {
        ASSERT_TRUE(rolling.Advance(1000));
        rolling.Update();
    }
    const double speed = std::hypot(Ball.VX, Ball.VY);  // m/s
    EXPECT_GT(speed, 0);
    EXPECT_LT(speed, kSettleSpeed);
    EXPECT_GT(Ball.VX, 0) << "not carried through rest";
    EXPECT_GT(FromTheEdge(Ball), 1);
}

// The model takes back a ball that lies on the green and rolls, and no ball
// that hops, slides, rises, lies within the handover distance or nearly
// rests.
TEST(RollingApproach, TakesBackOnlyABallThatRollsCleanly) {
    struct TRow {
        const char* Name;
        void (*Spoil)(TBallState&);
        bool Taken;
    } rows[] = {
        {"rolling", [](TBallState&) {}, true},
        {"rolling, spinning about the normal", [](TBallState& b) { b.WZ = 20; }, true},
        {"hopping", [](TBallState& b) { b.Z += 1e-6; }, false},
        {"rising", [](TBallState& b) { b.VZ = 1e-3; }, false},
        {"sliding", [](TBallState& b) { b.WY *= 0.9; }, false},
        {"sliding sideways", [](TBallState& b) { b.WX = 0.01; }, false},
        {"within the handover distance",
         [](TBallState& b) {
             b.X = -(Params.HoleRadius + 0.9 * kDefaultHandover);
             b.Y = 0;
         },
         false},
        {"nearly at rest",
         [](TBallState& b) {
             b.VX = 0.01;
             b.WY = b.VX / Params.BallRadius;
         },
         false},
    };
    UseUserParams(Green(1));
    for (const TRow& row : rows) {
        SetInitialPosition("1", "0.2");
        row.Spoil(Ball);
        TRollingApproach rolling(kDefaultHandover);
        rolling.Update();
        EXPECT_EQ(rolling.Active(), row.Taken) << row.Name;
    }
}

// With the handover distance beyond the start the model never moves the
// ball: the putt is the exact one, bit for bit (the default putt, which
// lips out and rolls 0.16 m beyond the hole's edge).
TEST(RollingApproach, HandoverBeyondTheStartIsTheExactPutt) {
    UseUserParams(TUserParams{});
    const TPuttResult exact = RunPutt({"1.95", "0", 1'400'000});
    TPuttSetup setup{"1.95", "0", 1'400'000};
    setup.Approach = TApproach::Rolling;
    setup.Handover = 1;
    const TPuttResult rolled = RunPutt(setup);
    EXPECT_EQ(rolled.RolledSteps, 0);
    EXPECT_EQ(rolled.Outcome, exact.Outcome);
    EXPECT_EQ(rolled.Steps, exact.Steps);
    EXPECT_EQ(rolled.ContactSteps, exact.ContactSteps);
    EXPECT_EQ(std::memcmp(&rolled.Final, &exact.Final, sizeof exact.Final), 0);
}

// Whole putts of 1.5 m, exact and with the rolling approach (the default
// handover distance): the same outcome and ending, at rest within 1 mm per
// metre rolled of each other, and most of the time rolled by the model.
TEST(RollingApproach, PuttsEndAsTheExactOnes) {
    struct TRow {
        const char* Name;
        TUserParams Set;
        const char* Speed;
        const char* Offset;
        const char* Aim;
        TOutcome Expected;
        double Rolled;  // the least share of the steps the model covers
    } rows[] = {
        {"short", Green(1.5), "1.3", "0", "0", TOutcome::Missed, 0.98},
        {"in", Green(1.5), "1.6", "0", "0", TOutcome::Holed, 0.3},
        // Off the rim and away across the flat green, and over a slope: the
        // model takes the ball back once it rolls cleanly.
        {"lipped out", Green(1.5), "1.9", "0.03", "0", TOutcome::LippedOut, 0.75},
        {"lipped out on a slope", Green(1.5, 2, 90), "1.7", "0", "-1.6", TOutcome::LippedOut, 0.75},
    };
    for (const TRow& row : rows) {
        UseUserParams(row.Set);
        TPuttSetup setup{row.Speed, row.Offset, StepsForTime(5)};
        setup.AimText = row.Aim;
        const TPuttResult exact = RunPutt(setup);
        setup.Approach = TApproach::Rolling;
        const TPuttResult rolled = RunPutt(setup);
        EXPECT_EQ(exact.Outcome, row.Expected) << row.Name;
        EXPECT_EQ(rolled.Outcome, row.Expected) << row.Name;
        EXPECT_EQ(rolled.Ended, exact.Ended) << row.Name;
        const double travelled = std::hypot(exact.Final.X + row.Set.StartDistance, exact.Final.Y);  // m, about
        EXPECT_LT(std::hypot(rolled.Final.X - exact.Final.X, rolled.Final.Y - exact.Final.Y), 1e-3 * travelled)
            << row.Name;
        EXPECT_NEAR(rolled.Final.Time, exact.Final.Time, 0.002) << row.Name;
        EXPECT_GT(static_cast<double>(rolled.RolledSteps) / static_cast<double>(rolled.Steps), row.Rolled) << row.Name;
        EXPECT_EQ(exact.RolledSteps, 0) << row.Name;
    }
}

// At the time limit the rolling ball is still moving: as the exact putt.
TEST(RollingApproach, StillRollingAtTheLimitIsMoving) {
    UseUserParams(Green(10));
    TPuttSetup setup{"3", "0", StepsForTime(1.2345)};
    setup.Approach = TApproach::Rolling;
    const TPuttResult r = RunPutt(setup);
    EXPECT_EQ(r.Outcome, TOutcome::Moving);
    EXPECT_EQ(r.Ended, TEnded::TimeLimit);
    EXPECT_EQ(r.Steps, setup.StepLimit);
    EXPECT_EQ(r.RolledSteps, r.Steps);
    EXPECT_NEAR(r.Final.Time, 1.2345, 1e-12);
}

TEST(RollingApproach, NamesReadBack) {
    for (TApproach a : {TApproach::Exact, TApproach::Rolling}) EXPECT_EQ(ApproachFromName(ApproachName(a)), a);
    EXPECT_EQ(ApproachFromName("fast"), std::nullopt);
}

}  // namespace
}  // namespace putt
