// One putt, judged by what the physics makes plain: where a ball must drop,
// miss or fly on, how far a rolling ball gets before it stops, and that the
// same putt gives the same course twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <ostream>
#include <string>

#include "putts/course_csv.h"
#include "putts/putt_run.h"
#include "outcome_printer.h"
#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "sim/step.h"

namespace putt {
namespace {

constexpr double kHoleRadius = 0.0504;   // m
constexpr double kBallRadius = 0.02135;  // m
constexpr double kHoleDepth = 0.1;       // m

TPuttResult Putt(const char* speed, const char* offset, double seconds) {
    return RunPutt({speed, offset, StepsForTime(seconds)});
}

struct TOutcomeCase {
    const char* Name;
    const char* Speed;   // m/s
    const char* Offset;  // m
    double Limit;        // s
    TOutcome Expected;
    friend void PrintTo(const TOutcomeCase& c, std::ostream* os) { *os << c.Name; }
};

class OutcomeTest : public testing::TestWithParam<TOutcomeCase> {};

TEST_P(OutcomeTest, Outcome) {
    const TOutcomeCase& c = GetParam();
    const TPuttResult r = Putt(c.Speed, c.Offset, c.Limit);
    EXPECT_EQ(r.Outcome, c.Expected);
    if (c.Expected == TOutcome::Holed) {
        // At rest on the cup bottom: the centre one radius above it (give or
        // take a step's penetration), within the wall's reach of the axis.
        EXPECT_TRUE(r.AtRest);
        EXPECT_NEAR(r.Final.Z, kBallRadius - kHoleDepth, 1e-6);
        EXPECT_LE(std::hypot(r.Final.X, r.Final.Y), kHoleRadius - kBallRadius + 1e-12);
        EXPECT_GT(r.StepsTouching(skBottom), 0);
    }
    if (c.Expected == TOutcome::Missed) {
        // Never near the hole: only the green, and the line kept exactly.
        EXPECT_EQ(r.StepsTouching(skBottom) + r.StepsTouching(skWall) + r.StepsTouching(skRim), 0);
        EXPECT_GE(r.DeepestZ, 0.0);
        EXPECT_EQ(r.Final.Y, std::stod(c.Offset));
    }
}

const TOutcomeCase kOutcomeCases[] = {
    // The ball starts with its centre 9.6 mm from the hole's edge: a slow
    // centred putt cannot get over the hole and drops.
    {"SlowCentred06", "0.6", "0", 4, TOutcome::Holed},
    {"SlowCentred09", "0.9", "0", 4, TOutcome::Holed},
    // Offset by more than the hole's radius: the centre never gets over the
    // hole, whatever the speed.
    {"WideLeft", "1", "0.08", 2, TOutcome::Missed},
    {"WideRight", "1.5", "-0.08", 2, TOutcome::Missed},
    // Rolling away from the hole, or not rolling at all.
    {"Backwards", "-1", "0", 2, TOutcome::Missed},
    {"Standing", "0", "0", 1, TOutcome::Missed},
    // 6 m/s crosses the 0.1 m hole in 17 ms and falls 1.4 mm meanwhile, so it
    // hits the far rim; no braking on the green (at most mu g = 2.3 m/s²)
    // stops it within half a second.
    {"FastFliesOver", "6", "0", 0.5, TOutcome::Moving},
};

INSTANTIATE_TEST_SUITE_P(Putts, OutcomeTest, testing::ValuesIn(kOutcomeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PuttRun, FastPuttEndsBeyondTheHoleHavingTouchedOnlyTheRim) {
    const TPuttResult r = Putt("6", "0", 0.5);
    EXPECT_GT(r.Final.X, kHoleRadius + kBallRadius);
    EXPECT_GT(r.StepsTouching(skRim), 0);
    EXPECT_EQ(r.StepsTouching(skBottom), 0);
    EXPECT_GT(r.DeepestZ, -kBallRadius);  // the centre never went down into the cup
    EXPECT_FALSE(r.AtRest);
    EXPECT_EQ(r.Steps, 500'000);
    EXPECT_NEAR(r.Final.Time, 0.5, 1e-9);
}

TEST(PuttRun, StandingBallIsAtRestAfterTheRequiredChecks) {
    const TPuttResult r = Putt("0", "0", 1);
    EXPECT_TRUE(r.AtRest);
    EXPECT_EQ(r.Steps, kRestChecks * kRestCheckSteps);
    EXPECT_EQ(r.Final.X, kStartX);
    EXPECT_EQ(r.Final.VX, 0.0);
}

// A ball rolling on the flat green decelerates at a constant rate (rolling
// resistance; drag adds under 0.1 % at these speeds), so it stops after
// t = v / a having rolled d = v² / (2a) = v t / 2, and d grows with v².
TEST(PuttRun, MissedPuttRollsOutUnderConstantDeceleration) {
    struct TRoll {
        double Speed;   // m/s
        double Distance;  // m
        double Time;    // s, of the rest check that ended the run
    };
    TRoll rolls[2];
    const char* speeds[] = {"0.5", "1"};
    for (int i = 0; i < 2; ++i) {
        const TPuttResult r = Putt(speeds[i], "0.08", 3);
        ASSERT_EQ(r.Outcome, TOutcome::Missed);
        ASSERT_TRUE(r.AtRest);
        rolls[i] = {std::stod(speeds[i]), r.Final.X - kStartX, r.Final.Time};
    }
    for (const TRoll& roll : rolls) {
        // The run ends between 9 and 10 ms (rest checks) after the ball stops.
        const double stopped_late = roll.Speed * (roll.Time - 0.009) / 2;  // m
        const double stopped_early = roll.Speed * (roll.Time - 0.011) / 2;  // m
        EXPECT_GT(roll.Distance, stopped_early * 0.995) << roll.Speed;
        EXPECT_LT(roll.Distance, stopped_late * 1.005) << roll.Speed;
    }
    EXPECT_NEAR(rolls[1].Distance / rolls[0].Distance, 4.0, 0.02);
}

// The green, the hole and the ball are mirror-symmetric about the x axis, so
// a putt offset to the left is the mirror image of the same putt offset to
// the right, down to the last bit.
TEST(PuttRun, MirroredOffsetsGiveMirroredPutts) {
    const char* pairs[][3] = {{"1", "0.02", "-0.02"}, {"0.7", "0.045", "-0.045"}, {"2", "0.03", "-0.03"}};
    for (const auto& p : pairs) {
        const TPuttResult left = Putt(p[0], p[1], 1);
        const TPuttResult right = Putt(p[0], p[2], 1);
        EXPECT_EQ(left.Outcome, right.Outcome) << p[0] << " " << p[1];
        EXPECT_EQ(left.Final.X, right.Final.X) << p[0] << " " << p[1];
        EXPECT_EQ(left.Final.Y, -right.Final.Y) << p[0] << " " << p[1];
        EXPECT_EQ(left.ContactSteps, right.ContactSteps) << p[0] << " " << p[1];
    }
}

TEST(PuttRun, ContactCountsMatchAStepByStepCount) {
    const TPuttResult r = Putt("1.95", "0", 0.6);
    SetInitialPosition("1.95", "0");
    std::int64_t counts[5] = {};
    for (int i = 0; i < 600'000; ++i) {
        SimulationStep();
        for (TSurfaceKind kind : kAllSurfaces) counts[kind] += Touched(LastStepContacts, kind);
    }
    for (TSurfaceKind kind : kAllSurfaces) EXPECT_EQ(r.StepsTouching(kind), counts[kind]) << kind;
    EXPECT_EQ(r.Final.X, Ball.X);
    EXPECT_EQ(r.Final.Z, Ball.Z);
}

std::string CourseCsv(const char* speed, const char* offset, double seconds, std::int64_t every) {
    std::ostringstream out;
    WriteCourseHeader(out);
    RunPutt(
        {speed, offset, StepsForTime(seconds)},
        [&](std::int64_t step) { WriteCourseRow(out, step, Ball, step ? LastStepContacts : 0u); }, every);
    return out.str();
}

TEST(PuttRun, SamePuttGivesTheSameCourseTwice) {
    const std::string first = CourseCsv("1.2", "0.01", 0.4, 5000);
    // Another putt in between must leave nothing behind.
    CourseCsv("2.5", "-0.03", 0.1, 5000);
    EXPECT_EQ(first, CourseCsv("1.2", "0.01", 0.4, 5000));
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1 + 0.4 / 0.005 + 1);  // header, steps 0..400000
}

TEST(PuttRun, CourseRowsReadBackToTheExactState) {
    SetInitialPosition("1.95", "0.01");
    for (int i = 0; i < 70'000; ++i) SimulationStep();  // well into the hole
    std::ostringstream out;
    WriteCourseRow(out, 70'000, Ball, LastStepContacts);
    std::istringstream in(out.str());
    std::string field;
    std::getline(in, field, ',');
    EXPECT_EQ(field, "70000");
    const double fields[] = {Ball.Time, Ball.X,  Ball.Y,  Ball.Z,  Ball.VX,   Ball.VY,  Ball.VZ,
                             Ball.WX,   Ball.WY, Ball.WZ, Ball.PhiX, Ball.PhiY, Ball.PhiZ};
    for (double expected : fields) {
        std::getline(in, field, ',');
        EXPECT_EQ(std::stod(field), expected) << field;
    }
    std::getline(in, field);
    EXPECT_EQ(field, ContactNames(LastStepContacts));
}

// At 1e300 m/s the drag's v² exceeds the double range in the first step: the
// putt ends as an error with the simulation's message instead of a crash.
TEST(PuttRun, FloatingPointErrorIsAnOutcome) {
    const TPuttResult r = Putt("1e300", "0", 1);
    EXPECT_EQ(r.Outcome, TOutcome::Error);
    EXPECT_EQ(r.Message, "Floating point overflow");
    EXPECT_EQ(r.Steps, 1);
    EXPECT_FALSE(r.AtRest);
    // The next putt on this thread starts clean.
    EXPECT_EQ(Putt("0.7", "0", 4).Outcome, TOutcome::Holed);
}

TEST(PuttRun, ContactNames) {
    EXPECT_EQ(ContactNames(0), "none");
    EXPECT_EQ(ContactNames(1u << skGreen), "green");
    EXPECT_EQ(ContactNames((1u << skBottom) | (1u << skWall)), "bottom+wall");
    EXPECT_EQ(ContactNames((1u << skRim) | (1u << skGreen) | (1u << skWall) | (1u << skBottom)),
              "green+bottom+wall+rim");
}

TEST(PuttRun, OutcomeNamesReadBack) {
    for (TOutcome o : kAllOutcomes) EXPECT_EQ(OutcomeFromName(OutcomeName(o)), o);
    EXPECT_FALSE(OutcomeFromName("dropped").has_value());
}

}  // namespace
}  // namespace putt
