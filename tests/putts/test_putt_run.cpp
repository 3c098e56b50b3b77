// One putt, judged by what the physics makes plain: where a ball must drop,
// miss or fly on, how far a rolling ball gets before it stops, and that the
// same putt gives the same course twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include <sstream>
#include <ostream>
#include <string>

#include "params/stimp.h"
#include "putts/course_csv.h"
#include "putts/putt_run.h"
#include "sim/float_errors.h"
#include "outcome_printer.h"
#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "sim/user_params.h"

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

// This thread's parameters for one test, and the defaults again after it.
class TUsing {
public:
    explicit TUsing(const TUserParams& set) { UseUserParams(set); }
    ~TUsing() { UseUserParams(TUserParams{}); }
    TUsing(const TUsing&) = delete;
    TUsing& operator=(const TUsing&) = delete;
};

// "At rest" is a span of simulated time, whatever the step: a ball lying
// still beside the hole is at rest at the tenth check a millisecond apart,
// 10 ms after the reset, from the finest step to the coarsest. (Counted in
// steps, the span was 10 µs at 1e-9 s; and from 2e-5 s on, the bounce of a
// ball lying on the green, 1.43 g dt in VZ, never let it look at rest.)
TEST(PuttRun, LyingBallIsAtRestAfterTenMillisecondsAtEveryStep) {
    for (double dt : {1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 2e-5, 5e-5, 1e-4}) {
        TUserParams set;
        set.Dt = dt;
        const TUsing use(set);
        const TPuttResult r = Putt("0", "0", 0.05);
        EXPECT_TRUE(r.AtRest) << dt;
        EXPECT_EQ(r.Outcome, TOutcome::Missed) << dt;
        EXPECT_NEAR(static_cast<double>(r.Steps) * dt, 10 * 1e-3, dt / 2) << dt;
        EXPECT_EQ(r.Final.X, kStartX) << dt;
        EXPECT_EQ(r.Final.VX, 0.0) << dt;
    }
}

// On a slope only the rolling resistance holds a ball lying on the green. A
// touching step takes 1.4 RollingArm G / (0.4 r) dt from its momentum about
// the contact point, l = v + 0.4 r w (which friction leaves unchanged), on
// the share f of the steps that a lying ball touches the green (RollingShare),
// and the slope adds g sin(theta) dt on every step: a ball rolling without
// slipping (v = l / 1.4) speeds up downhill at
//     (g sin(theta) - 1.4 f RollingArm g cos(theta) / (0.4 r)) / 1.4,
// and is held where that is negative, below tan(theta) = 3.5 f RollingArm / r,
// 7.8 % at stimp 10. A ball that speeds up is never at rest, however slowly
// it moves; one that is held is at rest as on the flat green.
struct TSlopeRestCase {
    const char* Name;
    double Slope;       // percent, falling towards -x (uphill for the putt)
    double Dt;          // s
    const char* Speed;  // m/s, uphill
    double Limit;       // s
    friend void PrintTo(const TSlopeRestCase& c, std::ostream* os) { *os << c.Name; }
};

class SlopeRestTest : public testing::TestWithParam<TSlopeRestCase> {};

TEST_P(SlopeRestTest, AtRestOnlyWhereTheGreenHoldsTheBall) {
    const TSlopeRestCase& c = GetParam();
    TUserParams set;
    set.Dt = c.Dt;
    set.Slope = c.Slope;
    set.SlopeDirection = 180;
    set.RollingArm[skGreen] = RollingArmForStimp(set, 10);
    const TUsing use(set);
    const double f = RollingShare(set.Restitution[skGreen]);
    const double holding = 350 * f * set.RollingArm[skGreen] / set.BallRadius;  // percent
    ASSERT_NEAR(holding, 7.8, 0.05);
    const double s = c.Slope / 100, g = set.G;
    const double sin = s / std::sqrt(1 + s * s), cos = 1 / std::sqrt(1 + s * s);
    const double hold = 1.4 * f * set.RollingArm[skGreen] * g * cos / (0.4 * set.BallRadius);  // m/s²
    const double up = (g * sin + hold) / 1.4, down = (g * sin - hold) / 1.4;  // m/s², slowing uphill, speeding up down

    const TPuttResult r = Putt(c.Speed, "0", c.Limit);
    if (c.Slope < holding) {
        EXPECT_TRUE(r.AtRest);
        EXPECT_EQ(r.Outcome, TOutcome::Missed);
        // It first looks at rest when its speed falls below the test's
        // threshold, and is at rest 9 to 10 ms later.
        const double looks = std::max(std::stod(c.Speed) - RestSpeed(c.Dt), 0.0) / up;  // s
        EXPECT_NEAR(r.Final.Time, looks + 0.0095, 0.001);
    } else {
        // Rolling down the slope at the limit, at the speed it gained since
        // it turned round.
        EXPECT_FALSE(r.AtRest);
        EXPECT_EQ(r.Outcome, TOutcome::Moving);
        const double downhill_time = c.Limit - std::stod(c.Speed) / up;  // s
        EXPECT_NEAR(-r.Final.VX, down * downhill_time, 0.2 * down * downhill_time);
    }
}

const TSlopeRestCase kSlopeRestCases[] = {
    // Started lying still, just below and just above what the green holds
    // (the second looked at rest after 0.01 s while it sped up).
    {"HeldJustBelowTheLimit", 7.7, 1e-6, "0", 0.05},
    {"SpeedsUpJustAboveTheLimit", 7.9, 1e-6, "0", 0.05},
    // Rolled uphill at 5 cm/s on a 10 % slope it cannot stop on: it turns
    // round after 40 ms and rolls back (at 1e-8 s its turn, below 1e-4 m/s
    // for 0.8 ms, outlasted ten checks 1000 steps apart).
    {"TurnsRoundAtAFineStep", 10, 1e-8, "0.05", 0.06},
    {"TurnsRoundAtACoarseStep", 10, 1e-4, "0.05", 0.06},
    // Rolled uphill on a 5 % slope, which holds it: it stops and stays.
    {"StopsUphill", 5, 1e-6, "0.1", 0.2},
    {"StopsUphillAtACoarseStep", 5, 1e-4, "0.1", 0.2},
};

INSTANTIATE_TEST_SUITE_P(Putts, SlopeRestTest, testing::ValuesIn(kSlopeRestCases),
                         [](const auto& info) { return std::string(info.param.Name); });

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

// What RunPutt's observer sees, against the same putt run the plain way: one
// SimulationStep at a time, the observer after every `every`-th step and
// after the last. `poke` runs in the observer at step 0, as code outside the
// simulation could change the ball.
struct TObserved {
    std::vector<std::int64_t> Steps;
    std::vector<TBallState> States;
    std::vector<unsigned> Contacts;
    bool operator==(const TObserved& o) const {
        return Steps == o.Steps && Contacts == o.Contacts &&
               std::memcmp(States.data(), o.States.data(), States.size() * sizeof(TBallState)) == 0 &&
               States.size() == o.States.size();
    }
};

template <class Poke>
TObserved ObservedStepByStep(const char* speed, std::int64_t limit, std::int64_t every, Poke poke, std::string& message) {
    TObserved seen;
    const auto observe = [&](std::int64_t step) {
        if (step == 0) poke();
        seen.Steps.push_back(step);
        seen.States.push_back(Ball);
        seen.Contacts.push_back(step ? LastStepContacts : 0u);
    };
    SetInitialPosition(speed, "0");
    observe(0);
    std::int64_t step = 0;
    try {
        while (step < limit) {
            ++step;
            SimulationStep();
            if (step % every == 0) observe(step);
        }
    } catch (const ESimError& e) {
        message = e.Message();
    }
    if (step % every != 0) observe(step);
    return seen;
}

template <class Poke>
TObserved ObservedRunPutt(const char* speed, std::int64_t limit, std::int64_t every, Poke poke, std::string& message) {
    TObserved seen;
    const TPuttResult r = RunPutt(
        {speed, "0", limit},
        [&](std::int64_t step) {
            if (step == 0) poke();
            seen.Steps.push_back(step);
            seen.States.push_back(Ball);
            seen.Contacts.push_back(step ? LastStepContacts : 0u);
        },
        every);
    message = r.Message;
    return seen;
}

TEST(PuttRun, ObserversSeeWhatAStepByStepRunShows) {
    // PhiX 400 units of the last place below the largest double and WX
    // adding about one unit a step: some 400 steps on, PhiX overflows, in
    // the middle of a batch. WX is also far too large for the rest check's squares, whose
    // flags are raised outside the steps and must not count as their error.
    constexpr double kUlp = 0x1p971;  // of the largest double
    const auto huge_angle = [] {
        Ball.PhiX = std::numeric_limits<double>::max() - 400 * kUlp;
        Ball.WX = kUlp / 1e-6;
    };
    const auto none = [] {};
    for (std::int64_t every : {1, 7, 250, 1000, 4000}) {
        std::string want_message, got_message;
        EXPECT_TRUE(ObservedRunPutt("1.95", 30'000, every, none, got_message) ==
                    ObservedStepByStep("1.95", 30'000, every, none, want_message))
            << "every " << every;
        EXPECT_EQ(got_message, "");
        const TObserved got = ObservedRunPutt("1.2", 30'000, every, huge_angle, got_message);
        const TObserved want = ObservedStepByStep("1.2", 30'000, every, huge_angle, want_message);
        EXPECT_EQ(want_message, "Floating point overflow");
        EXPECT_EQ(got_message, want_message) << "every " << every;
        EXPECT_GT(want.Steps.back(), 300);
        EXPECT_LT(want.Steps.back(), 500);
        EXPECT_TRUE(got == want) << "every " << every;
        for (const TBallState& b : got.States) EXPECT_TRUE(std::isfinite(b.PhiX)) << "every " << every;
    }
}

// A ball that has just come to rest has ended at rest, even where a rule
// would decide it at that very check. The limit is chosen so that the "in
// the cup for good" margin, 0.01 J/kg + 0.001 J/kg per second left, is first
// met at the check where the rest test counts its tenth check in a row.
TEST(PuttRun, RestIsTestedBeforeTheEarlyDecision) {
    const TPuttResult rest = Putt("0.8", "0.02", 5);
    ASSERT_EQ(rest.Ended, TEnded::AtRest);
    ASSERT_EQ(rest.Outcome, TOutcome::Holed);
    const TBallState& b = rest.Final;
    const double energy = 0.5 * (b.VX * b.VX + b.VY * b.VY + b.VZ * b.VZ) +
                          0.2 * kBallRadius * kBallRadius * (b.WX * b.WX + b.WY * b.WY + b.WZ * b.WZ) +
                          9.81 * b.Z;  // J/kg, about -0.7716
    // Time left at the last check for which the margin is met with half a
    // check (0.5 ms, 5e-7 J/kg) to spare on both sides.
    const double left = (-energy - 0.01) / 0.001 - 0.0005;  // s
    TPuttSetup setup{"0.8", "0.02", rest.Steps + StepsForTime(left)};
    setup.StopWhenDecided = true;
    const TPuttResult decided = RunPutt(setup);
    EXPECT_EQ(decided.Ended, TEnded::AtRest);
    EXPECT_EQ(decided.Steps, rest.Steps);
    EXPECT_EQ(decided.Outcome, TOutcome::Holed);
    // One check later the margin would be met already: the rule is about to fire.
    setup.StepLimit -= RestCheckSteps(Params.Dt);
    EXPECT_EQ(RunPutt(setup).Ended, TEnded::Decided);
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
