// The rolling model (sim/rolling.h) against the time step it stands for: a
// ball rolled from the start on the flat green, on slopes of -6 % to +6 %,
// up, down and across, and on real greens' curved ground, by the step and
// by the model, slows to the speed at which the rolling approach hands it
// back to the step (it then comes to rest within a tenth of a millimetre)
// at the same place and time, within 0.05 % of the distance and the time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "putts/rolling_approach.h"
#include "sim/initial_position.h"
#include "sim/rolling.h"
#include "sim/step.h"
#include "sim/user_params.h"
#include "green_grids.h"

namespace putt {
namespace {

constexpr double kFarAway = 100;        // m, a start from which the hole plays no part
constexpr double kTolerance = 5e-4;     // of the distance and of the time
constexpr double kStopSpeed = kSettleSpeed;  // m/s, "stopped": handed back to the step

struct TStop {
    double Time = 0;  // s
    double X = 0, Y = 0;  // m
};

// The step's tally: the first step after which the speed is below kStopSpeed
// (on a curved green the speed along the ground, VZ with it).
struct TStopWatch {
    bool Stopped = false;
    TStop At;
    void BeforeStep() {}
    void AfterStep() {
        const double vz2 = Params.Curved ? Ball.VZ * Ball.VZ : 0;  // m²/s²
        if (Stopped || Ball.VX * Ball.VX + Ball.VY * Ball.VY + vz2 >= kStopSpeed * kStopSpeed) return;
        Stopped = true;
        At = {Ball.Time, Ball.X, Ball.Y};
    }
};

TStop ByTheStep(double limit) {
    TStopWatch watch;
    while (!watch.Stopped && Ball.Time < limit) SimulationSteps(10'000, watch);
    EXPECT_TRUE(watch.Stopped);
    return watch.At;
}

// The model in steps of a millisecond, and the last one, which slows below
// kStopSpeed, halved until the moment is found to a microsecond.
TStop ByTheModel(double limit) {
    const TSimParams& p = Params;
    const TRollingModel m = RollingModelOf(p);
    TRollingState s{Ball.X, Ball.Y, Ball.VX, Ball.VY};
    const auto speed = [&](const TRollingState& s) { return RollingSpeed(s, GroundAt(p, s.X, s.Y)); };
    double t = 0, h = 1e-3;  // s
    while (t < limit) {
        const TRollingState next = RollingStep(m, p, s, h);
        if (speed(next) >= kStopSpeed) {
            s = next;
            t += h;
        } else if (h > 1e-6) {
            h /= 2;
        } else {
            return {t + h, next.X, next.Y};
        }
    }
    ADD_FAILURE() << "the model's ball did not slow down";
    return {};
}

struct TRow {
    const char* Name;
    double Slope;      // %, falling towards +x (downhill along +x when positive)
    double Direction;  // degrees, where the green falls
    const char* Speed; // m/s
    const char* Aim;   // degrees
    double DragScale = 1;    // the drag coefficients times this
    double Restitution = 0.4;  // the green's
};

TEST(Validation, RollingModelStopsWhereAndWhenTheStepDoes) {
    const TRow rows[] = {
        {"flat", 0, 0, "1.3", "0"},               // the resistance per axis
        {"flat, aimed", 0, 0, "1.3", "30"},       // as a vector, across both axes
        {"6 % uphill", 6, 180, "1.6", "0"},
        {"3 % uphill", 3, 180, "1.5", "0"},
        {"3 % downhill", 3, 0, "1.1", "0"},
        {"6 % downhill", 6, 0, "0.9", "0"},
        {"2 % across", 2, 90, "1.3", "0"},        // the break: a curved path
        {"6 % across", 6, 90, "1.3", "0"},
        // The drag's share of the deceleration is a few tenths of a percent
        // at these speeds: 30 times the air's drag holds its sharing
        // between centre and spin and between touching and flying steps;
        // a livelier green touches on fewer steps.
        {"flat, drag", 0, 0, "1.3", "0", 30},
        {"3 % across, drag", 3, 90, "1.3", "0", 30},
        {"flat, e 0.6", 0, 0, "1.3", "0", 1, 0.6},
    };
    for (const TRow& row : rows) {
        TUserParams set;
        set.Slope = row.Slope;
        set.SlopeDirection = row.Direction;
        set.StartDistance = kFarAway;
        set.DragCoefFree *= row.DragScale;
        set.DragCoefSurface *= row.DragScale;
        set.Restitution[skGreen] = row.Restitution;
        UseUserParams(set);
        SetInitialPosition(row.Speed, "0", '.', row.Aim);
        const TBallState start = Ball;
        const TStop model = ByTheModel(20);
        const TStop step = ByTheStep(20);
        const double rolled = std::hypot(step.X - start.X, step.Y - start.Y);  // m
        const double apart = std::hypot(model.X - step.X, model.Y - step.Y);    // m
        std::printf("%-16s %s m/s: the step %.6f m in %.6f s, the model %+.3e of the distance, %+.3e of the time\n",
                    row.Name, row.Speed, rolled, step.Time, apart / rolled, model.Time / step.Time - 1);
        EXPECT_LT(apart / rolled, kTolerance) << row.Name;
        EXPECT_NEAR(model.Time / step.Time, 1, kTolerance) << row.Name;
    }
}

// On curved ground (an in-memory real green, the hole far off the ball's
// path): undulations of a few centimetres with slopes of a few percent,
// crossed in several directions, and a bowl of curvature 0.05 /m (a radius
// of 20 m) rolled down into and up out of, where the ground's normal bends
// the path by v² kappa, a twentieth of g at 1 m/s.
TEST(Validation, RollingModelOnCurvedGroundStopsWhereAndWhenTheStepDoes) {
    using namespace putt::test;
    const auto undulating = GridOf(64, 64, 0.25, Undulating());
    const auto bowl = GridOf(64, 64, 0.25, Bowl(0.03, East(8), North(8)));
    // The hole in the undulations' north-east, the ball 5.4 m from it; in
    // the bowl 0.9 m south of its bottom, the ball 1.8 m east of it.
    const TUserParams on_undulations = OnGrid(undulating, East(13.3), North(3.1), East(8.2), North(5));
    const TUserParams in_bowl = OnGrid(bowl, East(8), North(8.9), East(9.8), North(8));
    struct TCase {
        const char* Name;
        const TUserParams& Set;
        const char* Speed;
        const char* Aim;
        double DragScale = 1;
    } cases[] = {
        {"undulations, aim -30", on_undulations, "1.6", "-30"},
        {"undulations, aim 40", on_undulations, "1.6", "40"},
        {"undulations, aim 150", on_undulations, "1.4", "150"},
        {"undulations, 30 times the drag", on_undulations, "1.6", "-30", 30},
        {"bowl, down and up across", in_bowl, "1.5", "-60"},
        {"bowl, up and back down", in_bowl, "1.2", "160"},
    };
    for (const TCase& c : cases) {
        TUserParams set = c.Set;
        set.DragCoefFree *= c.DragScale;
        set.DragCoefSurface *= c.DragScale;
        UseUserParams(set);
        ASSERT_TRUE(Params.Curved) << c.Name;
        SetInitialPosition(c.Speed, "0", '.', c.Aim);
        const TBallState start = Ball;
        const TStop model = ByTheModel(20);
        const TStop step = ByTheStep(20);
        const double rolled = std::hypot(step.X - start.X, step.Y - start.Y);  // m, straight
        const double apart = std::hypot(model.X - step.X, model.Y - step.Y);    // m
        std::printf("%-32s %s m/s: the step %.6f m in %.6f s, the model %+.3e of the distance, %+.3e of the time\n",
                    c.Name, c.Speed, rolled, step.Time, apart / rolled, model.Time / step.Time - 1);
        EXPECT_GT(std::hypot(step.X, step.Y), 1) << c.Name << ": the hole is no part of it";
        EXPECT_LT(apart / rolled, kTolerance) << c.Name;
        EXPECT_NEAR(model.Time / step.Time, 1, kTolerance) << c.Name;
    }
    UseUserParams(TUserParams{});
}

}  // namespace
}  // namespace putt
