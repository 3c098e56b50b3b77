// Cost of the simulation: one step of a rolling ball, the impulse loop of a
// wall impact, a whole timer tick's worth of steps, and a whole putt.
#include <benchmark/benchmark.h>

#include <string>

#include "sim/ball_state.h"
#include "sim/contact.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "sim/user_params.h"

namespace {

using namespace putt;

#ifdef PUTT_SINGLE_GLOBAL_STATE
constexpr const char* kState = "one global state";
#else
constexpr const char* kState = "per-thread state";
#endif
#ifdef PUTT_SOFT_EXTENDED
constexpr const char* kArithmetic = ", software extended";
#else
constexpr const char* kArithmetic = ", x87 extended";
#endif
const std::string kStorage = std::string(kState) + kArithmetic;

// A ball rolling on the green far from the hole, at the default speed.
void RollOnGreen() {
    SetInitialPosition("1.95", "0");
    Ball.X = -2;
}

// A ball at the cup wall, azimuth 0, moving 1 m/s into it and falling.
void AtTheWall() {
    SetInitialPosition("0", "0");
    Ball = TBallState{};
    Ball.X = Params.HoleRadius - Params.BallRadius;
    Ball.Z = -0.05;
    Ball.VX = 1;
    Ball.VZ = -0.2;
}

void BM_StepRollingOnGreen(benchmark::State& state) {
    constexpr int kSteps = 1000;
    for (auto _ : state) {
        RollOnGreen();
        for (int i = 0; i < kSteps; ++i) SimulationStep();
        benchmark::DoNotOptimize(Ball.X);
    }
    state.SetLabel(kStorage);
    state.counters["ns_per_step"] =
        benchmark::Counter(double(state.iterations()) * kSteps * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepRollingOnGreen);

// The same on a green sloped 2 % across the putt: the step's in-plane
// gravity and the rolling resistance against the spin as a vector.
void BM_StepRollingOnSlope(benchmark::State& state) {
    constexpr int kSteps = 1000;
    TUserParams sloped;
    sloped.Slope = 2;
    sloped.SlopeDirection = 90;
    UseUserParams(sloped);
    for (auto _ : state) {
        RollOnGreen();
        for (int i = 0; i < kSteps; ++i) SimulationStep();
        benchmark::DoNotOptimize(Ball.X);
    }
    UseUserParams(TUserParams{});
    state.SetLabel(kStorage);
    state.counters["ns_per_step"] =
        benchmark::Counter(double(state.iterations()) * kSteps * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepRollingOnSlope);

void BM_WallImpactContact(benchmark::State& state) {
    std::int64_t passes = 0;
    for (auto _ : state) {
        AtTheWall();
        Params.Mu = Params.Friction[skWall];
        passes += ResolveContactCountingPasses(skWall);
    }
    state.SetLabel(kStorage);
    state.counters["passes_per_call"] = double(passes) / double(state.iterations());
    state.counters["ns_per_pass"] = benchmark::Counter(
        double(passes) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ms_per_call"] = benchmark::Counter(
        double(state.iterations()) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WallImpactContact)->Unit(benchmark::kMillisecond);

// One timer tick's worth of simulation (2000 steps) that begins with a 1 m/s
// wall impact: the worst tick a putt normally meets.
void BM_TickWithWallImpact(benchmark::State& state) {
    for (auto _ : state) {
        AtTheWall();
        Ball.X -= Ball.VX * Params.Dt / 2;  // the first step's move reaches the wall
        for (int i = 0; i < StepsPerTick; ++i) SimulationStep();
        benchmark::DoNotOptimize(Ball.X);
    }
    state.SetLabel(kStorage);
}
BENCHMARK(BM_TickWithWallImpact)->Unit(benchmark::kMillisecond);

// The default putt (1.95 m/s, offset 0) for its first simulated second.
void BM_DefaultPuttOneSecond(benchmark::State& state) {
    constexpr int kSteps = 1'000'000;
    for (auto _ : state) {
        SetInitialPosition("1.95", "0");
        for (int i = 0; i < kSteps; ++i) SimulationStep();
        benchmark::DoNotOptimize(Ball.X);
    }
    state.SetLabel(kStorage);
    state.counters["ms_per_simulated_s"] = benchmark::Counter(
        double(state.iterations()) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DefaultPuttOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
