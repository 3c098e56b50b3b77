// The simulation against published figures on putting (the sources are
// listed in docs/validation.md). Each test prints the figures it measured, so
// that the docs page can quote them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "maps/map.h"
#include "params/params_file.h"
#include "params/stimp.h"
#include "putts/number_format.h"
#include "putts/putt_run.h"
#include "sim/user_params.h"

namespace putt {
namespace {

constexpr unsigned kThreads = 2;

// m, how far a ball released rolling at `speed` rolls on the flat green of
// `set`, started far from the hole so that only the green acts on it.
double SimulatedRoll(TUserParams set, const std::string& speed) {
    set.StartDistance = 20;  // m: the roll of a 20 ft green ends 14 m short of the hole
    const TPuttResult r = RunPutts({{speed, "0", StepsForTime(30, set.Dt)}}, set, 1).front();
    EXPECT_TRUE(r.AtRest) << "still rolling after 30 s";
    EXPECT_EQ(r.Outcome, TOutcome::Missed);
    return r.Final.X + set.StartDistance;
}

TUserParams GreenOfStimp(double feet) {
    return ReadUserParamsText("[green]\nstimp = " + FormatExact(feet) + "\n", "stimp");
}

// The stimpmeter releases the ball rolling at 1.83 m/s; a green of reading D
// stops it after D feet.
TEST(Validation, StimpmeterRollStopsAtTheReading) {
    for (const double feet : {7.0, 10.0, 13.0}) {
        const double d = SimulatedRoll(GreenOfStimp(feet), "1.83");  // m
        const double expected = feet * kMetresPerFoot;
        std::printf("stimp %4.1f ft: the simulated roll stops after %.5f m, the reading is %.5f m (%+.4f %%)\n",
                    feet, d, expected, 100 * (d / expected - 1));
        EXPECT_NEAR(d / expected, 1, 0.001) << feet << " ft";
    }
}

TEST(Validation, DefaultGreenReadsAboutSevenFeet) {
    const double d = SimulatedRoll(TUserParams{}, "1.83");
    std::printf("default green: the roll stops after %.5f m = %.4f ft, the closed form gives %.4f ft\n", d,
                d / kMetresPerFoot, StimpReading(TUserParams{}));
    EXPECT_NEAR(d / kMetresPerFoot / StimpReading(TUserParams{}), 1, 0.001);
}

// Whether the putt of `speed` (m/s) on the centre line is holed.
std::vector<bool> Holed(const TUserParams& set, const std::vector<double>& speeds) {
    std::vector<TPuttSetup> setups;
    for (double v : speeds) setups.push_back({FormatGeneral(v, 12), "0", StepsForTime(5, set.Dt), true});
    std::vector<bool> holed;
    for (const TPuttResult& r : RunPutts(setups, set, kThreads)) holed.push_back(r.Outcome == TOutcome::Holed);
    return holed;
}

// The free-fall bound: a ball whose centre falls freely from the near edge
// must drop r before it meets the far edge, 2R - r further on.
double FreeFallCaptureSpeed(const TUserParams& set) {
    return (2 * set.HoleRadius - set.BallRadius) * std::sqrt(set.G / (2 * set.BallRadius));
}

// m/s, the capture speed of a centred putt: the fastest start of the run of
// holed speeds that begins 0.1 m/s below the free-fall bound, found by a scan
// in steps of 0.05 m/s and then by cutting the step where the run ends in
// three, two putts at a time (one per thread), to 1 mm/s.
double CaptureSpeed(const TUserParams& set) {
    std::vector<double> speeds;
    const double first = std::floor(FreeFallCaptureSpeed(set) * 20) / 20 - 0.1;
    for (int i = 0; i <= 12; ++i) speeds.push_back(first + 0.05 * i);
    const std::vector<bool> holed = Holed(set, speeds);
    EXPECT_TRUE(holed.front()) << speeds.front() << " m/s is not holed";
    std::size_t last = 0;
    while (last + 1 < speeds.size() && holed[last + 1]) ++last;
    EXPECT_LT(last + 1, speeds.size()) << "every speed up to " << speeds.back() << " m/s is holed";
    double lo = speeds[last], hi = speeds[last] + 0.05;
    while (hi - lo > 0.001) {
        const double third = (hi - lo) / 3, a = lo + third, b = hi - third;
        const std::vector<bool> in = Holed(set, {a, b});
        if (!in[0]) hi = a;
        else if (!in[1]) lo = a, hi = b;
        else lo = b;
    }
    return lo;
}

TEST(Validation, CaptureSpeedGrowsWithTheHoleAndStaysAboveFreeFall) {
    double previous = 0;
    for (const double radius : {0.0504, 0.054, 0.06}) {
        TUserParams set;
        set.HoleRadius = radius;
        const double v = CaptureSpeed(set), bound = FreeFallCaptureSpeed(set);
        std::printf("hole radius %.4f m: capture speed %.3f m/s, free fall %.3f m/s\n", radius, v, bound);
        EXPECT_GT(v, bound);
        EXPECT_GT(v, previous);
        previous = v;
    }
}

TEST(Validation, CaptureSpeedAgainstTheGreensSpeed) {
    // What decides the capture happens over and in the hole, where the
    // green's rolling resistance does not act; the green only brakes the ball
    // over the 0.0096 m between its start and the hole's edge, by the
    // reading's deceleration a = v² / (2 D) (v = 1.83 m/s). A slower green
    // therefore needs a start faster by the difference in that loss: the
    // capture speed measured at the start falls slightly as the green gets
    // faster, and measured at the edge it is the same.
    const TUserParams defaults;
    const double gap = defaults.StartDistance - defaults.HoleRadius;  // m
    const auto loss = [&](double feet, double v) {                   // m/s lost before the edge
        const double a = kStimpSpeed * kStimpSpeed / (2 * feet * kMetresPerFoot);
        return v - std::sqrt(v * v - 2 * a * gap);
    };
    std::vector<double> speeds;
    for (const double feet : {7.0, 10.0, 13.0}) {
        const double v = CaptureSpeed(GreenOfStimp(feet));
        std::printf("stimp %4.1f ft: capture speed %.3f m/s at the start, %.3f m/s at the hole's edge\n", feet, v,
                    v - loss(feet, v));
        speeds.push_back(v);
    }
    const double expected = loss(7, speeds[0]) - loss(13, speeds[2]);  // 0.0024 m/s
    EXPECT_NEAR(speeds[0] - speeds[2], expected, 0.0015) << "each capture speed is found to 1 mm/s";
    EXPECT_GE(speeds[0], speeds[1]);
    EXPECT_GE(speeds[1], speeds[2]);
}

// Halving the time step: the share of a small capture map's cells whose
// outcome changes, and the change in a rolled ball's rest distance.
TEST(Validation, HalvedTimeStep) {
    TMapGrid grid;
    grid.Speed = {1.0, 2.0, 0.1};
    grid.Offset = {0, 0.04, 0.01};  // a negative offset is the mirror image
    TMapGrid half = grid;
    half.Params.Dt = grid.Params.Dt / 2;
    const std::vector<TMapRow> a = ComputeMap(grid, {}, kThreads), b = ComputeMap(half, {}, kThreads);
    int changed = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].Result.Outcome != b[i].Result.Outcome) {
            ++changed;
            std::printf("cell %zu (%s m/s, %s m): %s at 1 us, %s at 0.5 us\n", i,
                        grid.Speed.ValueText(grid.SpeedIndex(i)).c_str(),
                        grid.Offset.ValueText(grid.OffsetIndex(i)).c_str(),
                        std::string(OutcomeName(a[i].Result.Outcome)).c_str(),
                        std::string(OutcomeName(b[i].Result.Outcome)).c_str());
        }
    std::printf("time step halved: %d of %zu cells change their outcome (%.1f %%)\n", changed, a.size(),
                100.0 * changed / a.size());
    const double roll = SimulatedRoll(grid.Params, "1.83"), roll_half = SimulatedRoll(half.Params, "1.83");
    std::printf("time step halved: the roll at 1.83 m/s stops after %.6f m instead of %.6f m (%+.3f mm)\n",
                roll_half, roll, 1000 * (roll_half - roll));
    EXPECT_LT(std::fabs(roll_half - roll), 0.001);
    EXPECT_LE(changed, 1);
}

}  // namespace
}  // namespace putt
