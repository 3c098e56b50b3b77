// The rules that decide a putt's outcome before it comes to rest: each row a
// state on one side of a rule's condition, worked out from the physics, and
// the claim about the discrete bounce that the time bound relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include <algorithm>

#include "putts/fate.h"
#include "putts/slope_fate.h"
#include "putts/putt_run.h"
#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "sim/user_params.h"

namespace putt {
namespace {

constexpr double r = 0.02135;     // m, BallRadius
constexpr double R = 0.0504;      // m, HoleRadius
constexpr double g = 9.81;        // m/s²
constexpr double bottom = r - 0.1;  // m, centre height of a ball lying on the cup bottom

std::string Name(TFate f) {
    return f == TFate::Holed ? "holed" : f == TFate::Out ? "out" : f == TFate::Moving ? "moving" : "open";
}

class Fate : public testing::Test {
protected:
    void SetUp() override { UseStep(1e-6); }
    // A test that tilts the green or changes the step leaves the next one
    // this thread's default set.
    void TearDown() override { UseStep(1e-6); }
    // The default parameters with the time step `dt` (s), and a ball lying
    // at the start.
    static void UseStep(double dt) {
        Params = TSimParams{};
        TUserParams set;
        set.Dt = dt;
        UseUserParams(set);
        SetInitialPosition("0", "0");
    }
};

// The steps the rules are tried at all three: the default, and coarse
// steps whose resting jitter (1.43 g dt in VZ) is far above the default
// threshold of the rest test.
constexpr double kSteps[] = {1e-6, 2e-5, 1e-4};  // s

TEST_F(Fate, InTheCupOnlyWithoutTheEnergyToClimbOut) {
    // Energy per kg: v²/2 + 0.4 r² w²/2 + g Z, zero at green level; holed
    // once it is below -(0.01 + 0.001 per second left).
    const double sink = -g * bottom;  // 0.7716 J/kg below green level
    // The speed whose energy leaves exactly the margin with 5 s left.
    const double margin = 0.01 + 1e-3 * 5;
    const double v_edge = std::sqrt(2 * (sink - margin));
    const double w_edge = std::sqrt(2 * (sink - margin) / (0.4 * r * r));
    struct Row {
        const char* name;
        TBallState b;
        TFate fate;
    } rows[] = {
        {"lying on the bottom", {0.01, 0, bottom, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, TFate::Holed},
        {"rising fast", {0, 0, -0.05, 0, 0, 1.5, 0, 0, 0, 0, 0, 0, 0}, TFate::Open},
        {"just under the margin", {0, 0, bottom, 0.999 * v_edge, 0, 0, 0, 0, 0, 0, 0, 0, 0}, TFate::Holed},
        {"just over the margin", {0, 0, bottom, 1.001 * v_edge, 0, 0, 0, 0, 0, 0, 0, 0, 0}, TFate::Open},
        {"spin counts: under", {0, 0, bottom, 0, 0, 0, 0, 0, 0.999 * w_edge, 0, 0, 0, 0}, TFate::Holed},
        {"spin counts: over", {0, 0, bottom, 0, 0, 0, 0.5 * w_edge, 0, 0.9 * w_edge, 0, 0, 0, 0}, TFate::Open},
        {"at green level", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, TFate::Open},
    };
    for (const Row& row : rows) EXPECT_EQ(Name(FateOf(row.b, Params, 5)), Name(row.fate)) << row.name;
    // A longer time left asks for a larger margin: the same ball that is
    // holed with 5 s left is open with 1000 s (margin 1.01 J/kg).
    EXPECT_EQ(FateOf(rows[2].b, Params, 1000), TFate::Open);
}

TEST_F(Fate, OutOnlyWhenEverythingPointsAway) {
    const double v = 0.5, w = v / r;  // rolling without slipping
    struct Row {
        const char* name;
        TBallState b;
        double time_left;
        TFate fate;
    } rows[] = {
        {"rolling away along +x", {0.3, 0, r, v, 0, 0, 0, w, 0, 0, 0, 0, 0}, 5, TFate::Out},
        {"rolling away along -y", {0.01, -0.3, r, 0, -v, 0, w, 0, 0, 0, 0, 0, 0}, 5, TFate::Out},
        {"rolling away diagonally", {-0.2, 0.2, r, -v, v, 0, -w, -w, 7, 0, 0, 0, 0}, 5, TFate::Out},
        {"backspin could pull it back", {0.3, 0, r, v, 0, 0, 0, -w, 0, 0, 0, 0, 0}, 5, TFate::Open},
        {"sideways backspin", {0.01, -0.3, r, 0, -v, 0, -w, 0, 0, 0, 0, 0, 0}, 5, TFate::Open},
        {"rolling towards the hole", {0.3, 0, r, -v, 0, 0, 0, -w, 0, 0, 0, 0, 0}, 5, TFate::Open},
        {"drifting towards it along y", {0.3, 0.01, r, v, -1e-3, 0, 0, w, 0, 0, 0, 0, 0}, 5, TFate::Open},
        // Too little time left to come to rest, too much to be sure it is still
        // moving then (the bounds of the two rules: 0.92 s and 0.58 s).
        {"too little time left", {0.3, 0, r, v, 0, 0, 0, w, 0, 0, 0, 0, 0}, 0.75, TFate::Open},
        {"still moving at the limit", {0.3, 0, r, v, 0, 0, 0, w, 0, 0, 0, 0, 0}, 0.5, TFate::Moving},
        {"within the margin of the hole", {R + 0.004, 0, r, v, 0, 0, 0, w, 0, 0, 0, 0, 0}, 5, TFate::Open},
        {"just beyond the margin", {R + 0.006, 0, r, v, 0, 0, 0, w, 0, 0, 0, 0, 0}, 5, TFate::Out},
        {"hopping above the band", {0.3, 0, r + 0.019, v, 0, 0, 0, w, 0, 0, 0, 0, 0}, 5, TFate::Open},
        {"rising into the band's top", {0.3, 0, r, v, 0, 0.6, 0, w, 0, 0, 0, 0, 0}, 5, TFate::Open},
        {"a small hop", {0.3, 0, r + 0.001, v, 0, 0.1, 0, w, 0, 0, 0, 0, 0}, 5, TFate::Out},
        {"lying still beside the hole", {0.0, 0.06, r, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5, TFate::Out},
        // Falling onto the green at 1 m/s: it bounces back up at 0.4 m/s and
        // hops for 0.34 s before it rolls (it is at rest only after 0.16 s).
        {"falling, little time", {0.3, 0, r + 0.001, 0.01, 0, -1, 0, 0.01 / r, 0, 0, 0, 0, 0}, 0.12, TFate::Open},
        // Falling at 3 m/s it would bounce 7 cm high, far above the band.
        {"falling fast", {0.3, 0, r + 0.001, 0.01, 0, -3, 0, 0.01 / r, 0, 0, 0, 0, 0}, 100, TFate::Open},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Name(FateOf(row.b, Params, row.time_left)), Name(row.fate)) << row.name;
}

// On a sloped green a ball in the cup is there for good only without the
// energy, by the margin, to lift its centre to green level at the lowest
// point of the hole's circle: per kg, v²/2 + 0.4 r² w²/2 + G z - GX x - GY y
// below -g_t R - (0.01 + 0.001 per second left), g_t the in-plane gravity.
// A ball with the energy to reach that point may still climb out.
TEST_F(Fate, OnASlopeInTheCupOnlyWithoutTheEnergyToReachTheRimsLowestPoint) {
    TUserParams set;
    set.Slope = 2;
    set.SlopeDirection = 90;  // falling towards +y
    UseUserParams(set);
    SetInitialPosition("0", "0");
    const TSimParams p = Params;
    const double g_t = std::hypot(p.GX, p.GY);  // m/s²
    ASSERT_GT(g_t, 0.19);
    const double left = 5;                                            // s
    const double margin = kEnergyMargin + kEnergyGainPerSecond * left;  // J/kg
    // The height (m) of a ball at rest at (x, y) with the energy `e` (J/kg).
    const auto height = [&](double x, double y, double e) { return (e + p.GX * x + p.GY * y) / p.G; };
    const double edge = -g_t * R - margin;  // J/kg
    const double bottom_energy = p.G * bottom;  // J/kg, at rest on the bottom at the hole's centre
    const double v_edge = std::sqrt(2 * (edge - bottom_energy));  // m/s, on the bottom at the centre
    struct Row {
        const char* name;
        TBallState b;
        TFate fate;
    } rows[] = {
        {"at rest, under the edge", {0, 0, height(0, 0, edge - 1e-4), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, TFate::Holed},
        {"at rest, over the edge", {0, 0, height(0, 0, edge + 1e-4), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, TFate::Open},
        // The in-plane potential is lower on the cup's downhill side: the
        // edge lies higher there, and lower on the uphill side.
        {"downhill side, under", {0, 0.03, height(0, 0.03, edge - 1e-4), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, TFate::Holed},
        {"downhill side, over", {0, 0.03, height(0, 0.03, edge + 1e-4), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, TFate::Open},
        {"uphill side, under", {0.01, -0.03, height(0.01, -0.03, edge - 1e-4), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         TFate::Holed},
        {"uphill side, over", {0.01, -0.03, height(0.01, -0.03, edge + 1e-4), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         TFate::Open},
        // With just the energy to reach green level at the lowest point of
        // the circle, and with half the margin short of it.
        {"can reach the lowest point", {0, 0, height(0, 0, -g_t * R), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, TFate::Open},
        {"within the margin", {0, 0, height(0, 0, -g_t * R - margin / 2), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         TFate::Open},
        {"moving on the bottom, under", {0, 0, bottom, 0.999 * v_edge, 0, 0, 0, 0, 0, 0, 0, 0, 0}, TFate::Holed},
        {"moving on the bottom, over", {0, 0, bottom, 0.5 * v_edge, 0.87 * v_edge, 0, 0, 0, 0, 0, 0, 0, 0},
         TFate::Open},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(InTheCup(row.b)) << row.name;
        EXPECT_EQ(Name(FateOf(row.b, p, left)), Name(row.fate)) << row.name;
    }
}

// An aimed putt on the flat green rolls with the resistance against the spin
// as a vector (the slope's rules); with no slope there is no energy to climb
// with, and a ball rolling and spinning away from the hole along both axes is
// out for good, sure to be at rest within the hops, |l| / (1.4 a / 3) and
// the rest test's delay (l = V + 0.4 r W x n, a = RollingArm g / (0.4 r)).
TEST_F(Fate, AimedPuttOnTheFlatGreenIsOutForGoodRollingAway) {
    SetInitialPosition("0", "0", '.', "2");
    const TSimParams p = Params;
    ASSERT_TRUE(p.RollAlongSpin);
    ASSERT_FALSE(p.Sloped);
    const double v = 0.5, w = v / r;  // rolling without slipping
    const double a = 0.0015 * g / (0.4 * r);
    const double bound = kHopsSettle + 1.4 * v / (1.4 * a * kContactShare) + kRestDetection;  // s, 0.92 s
    const double u = v / std::sqrt(2.0);
    struct Row {
        const char* name;
        TBallState b;
        double time_left;
        TFate fate;
    } rows[] = {
        {"rolling away along +x", {0.3, 0, r, v, 0, 0, 0, w, 0, 0, 0, 0, 0}, 5, TFate::Out},
        {"rolling away along -y", {0.01, -0.3, r, 0, -v, 0, w, 0, 0, 0, 0, 0, 0}, 5, TFate::Out},
        {"rolling away diagonally", {-0.2, 0.2, r, -u, u, 0, -u / r, -u / r, 0, 0, 0, 0, 0}, 5, TFate::Out},
        {"just time enough to stop", {0.3, 0, r, v, 0, 0, 0, w, 0, 0, 0, 0, 0}, bound + 1e-3, TFate::Out},
        {"just too little time", {0.3, 0, r, v, 0, 0, 0, w, 0, 0, 0, 0, 0}, bound - 1e-3, TFate::Open},
        {"backspin could pull it back", {0.3, 0, r, v, 0, 0, 0, -w, 0, 0, 0, 0, 0}, 5, TFate::Open},
        {"rolling towards the hole", {0.3, 0, r, -v, 0, 0, 0, -w, 0, 0, 0, 0, 0}, 5, TFate::Open},
        {"within the margin of the hole", {R + 0.004, 0, r, v, 0, 0, 0, w, 0, 0, 0, 0, 0}, 5, TFate::Open},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Name(FateOf(row.b, p, row.time_left)), Name(row.fate)) << row.name;
}

// "Still moving" counts from the next rest check: within the millisecond
// already begun every step may touch the green, taking 1.4 a Dt from the
// momentum per step, 1.4 a kShareWindow in all; only then the share of half
// the steps holds. A momentum that this could bring below kRestMomentum
// tells nothing; above it the ball rolls on for (l - kRestMomentum -
// 1.4 a kShareWindow) / (1.4 a kMaxContactShare) at least (drag is some
// 1e-8 m/s² at these speeds).
TEST_F(Fate, StillMovingCountsTheMillisecondBegun) {
    const double a = 0.0015 * g / (0.4 * r);                           // m/s²
    const double edge = kRestMomentum + 1.4 * a * kShareWindow;         // m/s, 2.56e-3
    const auto rolling = [](double momentum) {                          // along +x, away from the hole
        const double v = momentum / 1.4;
        return TBallState{0.3, 0, r, v, 0, 0, 0, v / r, 0, 0, 0, 0, 0};
    };
    EXPECT_EQ(StillMovingFor(rolling(0.99 * edge), Params), 0);
    EXPECT_EQ(StillMovingFor(rolling(0.5 * edge), Params), 0);
    for (double momentum : {1.01 * edge, 2 * edge, 10 * edge}) {
        const double expected = (momentum - edge) / (1.4 * a * kMaxContactShare);  // s
        EXPECT_NEAR(StillMovingFor(rolling(momentum), Params), expected, 1e-4 * expected) << momentum;
    }
}

// Every time limit at once: a putt run to rest is watched at each check
// (every millisecond of simulated time, as a map checks), at each step of
// kSteps. Where "out for good" holds with a bound T, a map with any limit
// beyond now + T would stop it there, so the run must come to rest by then
// (or, for the limits before, the rule does not fire), without touching the
// hole again. Where the ball is in the cup with too little energy for the
// smallest margin, it must stay in the cup.
TEST_F(Fate, NoLimitMakesTheRulesDisagreeWithRunningToRest) {
    for (double dt : kSteps) {
        for (const char* speed : {"0.4", "1.0", "1.6", "1.805", "2.1", "2.5"}) {
            for (const char* offset : {"0", "0.03", "-0.05"}) {
                UseStep(dt);
                double earliest_out = std::numeric_limits<double>::infinity();  // s, now + bound, over all checks
                double moving_until = 0;  // s, the latest now + still-moving time over all checks
                bool touched_after_moving = false;
                bool touched = false, touched_when_out = false, out_seen = false;
                bool holed_for_good = false, left_the_cup = false;
                TPuttSetup setup{speed, offset, StepsForTime(5)};
                const TPuttResult r = RunPutt(setup, [&](std::int64_t step) {
                    const bool touching =
                        Touched(LastStepContacts, skRim) || Touched(LastStepContacts, skWall) || Ball.Z < 0;
                    touched = touched || touching;
                    if (moving_until > 0 && touching) touched_after_moving = true;
                    if (holed_for_good && !InTheCup(Ball)) left_the_cup = true;
                    if (step % RestCheckSteps(Params.Dt) != 0) return;
                    const double within = OutForGoodWithin(Ball, Params);
                    if (within < earliest_out - Ball.Time) {
                        earliest_out = Ball.Time + within;
                        touched_when_out = touched;
                    }
                    if (within < std::numeric_limits<double>::infinity()) {
                        if (out_seen) {
                            EXPECT_EQ(touched, touched_when_out) << speed << " " << offset << " " << dt << ": touched later";
                        }
                        out_seen = true;
                    }
                    if (FateOf(Ball, Params, 0) == TFate::Holed) holed_for_good = true;
                    if (const double moving = StillMovingFor(Ball, Params); moving > 0)
                        moving_until = std::max(moving_until, Ball.Time + moving);
                });
                const std::string putt =
                    std::string(speed) + " m/s, offset " + offset + " m, step " + std::to_string(dt) + " s";
                const double stopped = static_cast<double>(r.Steps) * Params.Dt;  // s
                EXPECT_FALSE(left_the_cup) << putt;
                if (holed_for_good) {
                    EXPECT_EQ(r.Outcome, TOutcome::Holed) << putt;
                }
                if (out_seen) {
                    EXPECT_GE(earliest_out, r.AtRest ? stopped : 5.0) << putt;
                    EXPECT_EQ(r.Outcome, touched_when_out ? TOutcome::LippedOut : TOutcome::Missed) << putt;
                }
                EXPECT_TRUE(out_seen || holed_for_good) << putt << ": neither rule ever held";
                // Still moving: a map with any limit up to now + that time would
                // call it moving, so running on must find it neither at rest nor
                // near the hole before then.
                if (r.AtRest) {
                    EXPECT_GE(stopped, moving_until) << putt << ": at rest while sure to be moving";
                }
                EXPECT_FALSE(touched_after_moving) << putt;
            }
        }
    }
}

TEST_F(Fate, TimeBoundCoversTheRollOut) {
    // The bound: hops + max(|VX + 0.4 r WY|, |VY - 0.4 r WX|) / (1.4 a / 3)
    // + 0.05 s, a = RollingArm g / (0.4 r) = 1.723 m/s². A ball rolling at
    // 1 m/s: 1.4 / (1.4 * 1.723 / 3) = 1.741 s, plus 2 ms of settling hops.
    const TBallState b{0.3, 0, r, 1, 0, 0, 0, 1 / r, 0, 0, 0, 0, 0};
    const double a = 0.0015 * g / (0.4 * r);
    const double bound = 1.4 / (1.4 * a / 3) + 0.002 + 0.05;
    EXPECT_NEAR(bound, 1.793, 1e-3);
    EXPECT_EQ(FateOf(b, Params, bound + 1e-3), TFate::Out);
    EXPECT_EQ(FateOf(b, Params, bound - 1e-3), TFate::Open);
    // And the ball really is at rest well before that: speed and spin
    // surface speed below 1e-4 m/s.
    Ball = b;
    const long steps = std::lround((bound - 0.05) / 1e-6);
    for (long i = 0; i < steps; ++i) SimulationStep();
    EXPECT_LT(std::hypot(Ball.VX, Ball.VY, Ball.VZ), 1e-4);
    EXPECT_LT(r * std::hypot(Ball.WX, Ball.WY), 1e-4);
}

// Both time bounds on real roll-outs along every direction, at each step of
// kSteps: the ball must be at rest by the "out for good" bound and must not
// look at rest before the "still moving" one. The momentum along y is
// VY - 0.4 r WX (rolling in +y means WX < 0); along x, VX + 0.4 r WY.
TEST_F(Fate, TimeBoundsHoldInEveryDirection) {
    const double a = 0.0015 * g / (0.4 * r);  // m/s², r times the spin decrement per touching step
    struct Row {
        const char* name;
        double x, y, ux, uy;  // start and direction of travel
    } rows[] = {
        {"+x", 0.3, 0, 1, 0},
        {"-x", -0.3, 0, -1, 0},
        {"+y", 0, 0.3, 0, 1},
        {"-y", 0.02, -0.3, 0, -1},
        {"diagonal", 0.2, -0.2, std::sqrt(0.5), -std::sqrt(0.5)},
    };
    for (double dt : kSteps) {
        for (const Row& row : rows) {
            for (double v : {0.3, 0.8}) {
                UseStep(dt);
                const std::string name = std::string(row.name) + " " + std::to_string(v) + " m/s, step " +
                                         std::to_string(dt) + " s";
                const TBallState b{row.x, row.y, r, v * row.ux, v * row.uy, 0, -v * row.uy / r, v * row.ux / r, 0,
                                   0, 0, 0, 0};
                // Rolling without slipping: both momenta are 1.4 v times the direction.
                const double momentum = 1.4 * v * std::max(std::fabs(row.ux), std::fabs(row.uy));  // m/s
                const double out_bound = momentum / (1.4 * a / 3) + kHopsSettle + kRestDetection;  // s
                EXPECT_NEAR(OutForGoodWithin(b, Params), out_bound, 1e-9) << name;
                const double moving = StillMovingFor(b, Params);  // s
                EXPECT_GT(moving, 0.7 * momentum / (1.4 * a * 0.5)) << name;
                EXPECT_LT(moving, momentum / (1.4 * a * 0.5)) << name;
                Ball = b;
                double rest_seen = -1;  // s, first check that looks at rest
                const double rest_speed = RestSpeed(dt);  // m/s
                for (std::int64_t step = 1; Ball.Time < out_bound + 0.01; ++step) {
                    SimulationStep();
                    if (step % RestCheckSteps(dt) == 0 && rest_seen < 0 &&
                        std::hypot(Ball.VX, Ball.VY, Ball.VZ) < rest_speed &&
                        r * std::hypot(Ball.WX, Ball.WY) < rest_speed)
                        rest_seen = Ball.Time;
                }
                ASSERT_GE(rest_seen, 0) << name << ": never at rest";
                EXPECT_LT(rest_seen + (kRestChecks - 1) * kRestCheckInterval, out_bound) << name;
                EXPECT_GT(rest_seen, moving) << name;
            }
        }
    }
}

// The "still moving" bound counts rolling resistance on at most half of the
// steps of any stretch, give or take the steps of one millisecond (it takes
// a whole millisecond's decrements off the momentum first). The discrete
// bounce of a ball on the green touches it on at most 461 of any 1000 steps
// at 1 µs, whatever its first hop and speed (a landing is one touching step
// between hops); at 1e-4 s, where a millisecond is ten steps, the first
// steps of a ball set down on the green touch up to 6 of 10, but never more
// than a few touches above half of any stretch. The test allows half the
// millisecond's steps above half.
TEST_F(Fate, RollingBallTouchesTheGreenOnAtMostHalfOfAnyStretchGiveOrTakeAMillisecond) {
    for (double dt : {1e-6, 1e-4}) {
        const long window = std::lround(kShareWindow / dt);  // steps
        for (double u : {0.0, 1e-5, 1e-3, 0.05, 0.5}) {
            for (double v : {0.0, 2.0}) {
                UseStep(dt);
                Ball = TBallState{1, 0.5, r, v, 0.1, u, -0.1 / r, v / r, 3, 0, 0, 0, 0};
                const long steps = std::lround((2 * u / g / 0.6 + 0.05) / dt);
                // Twice the touches less the steps, from the start: over the
                // stretch from step i to step j, twice its excess of touches
                // over half its steps is excess(j) - excess(i).
                long excess = 0, lowest = 0, most_above = 0, touches = 0;
                for (long i = 0; i < steps; ++i) {
                    SimulationStep();
                    const bool touch = Touched(LastStepContacts, skGreen);
                    touches += touch;
                    excess += touch ? 1 : -1;
                    most_above = std::max(most_above, excess - lowest);
                    lowest = std::min(lowest, excess);
                }
                const std::string name = "first hop " + std::to_string(u) + " m/s, speed " + std::to_string(v) +
                                         " m/s, step " + std::to_string(dt) + " s";
                EXPECT_LE(most_above, window) << name;  // touches at most half the steps + half a millisecond's
                EXPECT_GT(touches, 0.4 * 0.05 / dt) << name << ": the ball never rolled";
            }
        }
    }
}

TEST_F(Fate, RollingBallTouchesTheGreenAtLeastEveryThirdStepOnceTheHopsDie) {
    // The time bound counts rolling resistance on a third of the steps: after
    // 2 u / g / (1 - 0.4) plus 2 ms, a ball on the green is never three steps
    // in a row without touching it, whatever its first hop, its speed and the
    // step.
    for (double dt : {1e-6, 1e-4}) {
        for (double u : {0.0, 1e-5, 1e-3, 0.05, 0.5}) {
            for (double v : {0.0, 0.4, 2.0}) {
                UseStep(dt);
                Ball = TBallState{1, 0.5, r, v, 0.1, u, -0.1 / r, v / r, 3, 0, 0, 0, 0};
                const double settled = 2 * u / g / 0.6 + kHopsSettle;  // s
                int run = 0, longest = 0;
                for (long i = 0, steps = std::lround(0.15 / dt); i < steps; ++i) {
                    SimulationStep();
                    if (Ball.Time < settled) continue;
                    run = Touched(LastStepContacts, skGreen) ? 0 : run + 1;
                    longest = std::max(longest, run);
                }
                EXPECT_LE(longest, 2) << "first hop " << u << " m/s, speed " << v << " m/s, step " << dt << " s";
            }
        }
    }
}

}  // namespace
}  // namespace putt
