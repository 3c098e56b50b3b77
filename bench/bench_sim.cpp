// Cost of the simulation: one step of a rolling ball, the impulse loop of a
// wall impact, a whole timer tick's worth of steps, and a whole putt. The
// rolling step and the default putt run three ways: step by step
// (SimulationStep, one look at the status flags per step, as the window's
// "One step"), in batches (SimulationSteps, one look per batch, as the
// window's tick and `putt` run them) and, in bench_sim, beside a plain copy
// of the step without any fault handling (bench/plain_step.h). Compare them
// with repetitions interleaved, e.g. bench_sim --benchmark_filter='Rolling|Default'
// --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "sim/ball_state.h"
#include "sim/contact.h"
#include "sim/green_surface.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "sim/user_params.h"

#ifdef PUTT_BENCH_PLAIN
#include "plain_step.h"
#endif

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

void StepsPerSecond(benchmark::State& state, std::int64_t steps) {
    state.counters["ns_per_step"] =
        benchmark::Counter(double(state.iterations()) * double(steps) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StepRollingOnGreen(benchmark::State& state) {
    constexpr int kSteps = 1000;
    for (auto _ : state) {
        RollOnGreen();
        for (int i = 0; i < kSteps; ++i) SimulationStep();
        benchmark::DoNotOptimize(Ball.X);
    }
    state.SetLabel(kStorage);
    StepsPerSecond(state, kSteps);
}
BENCHMARK(BM_StepRollingOnGreen);

// The same 1000 steps as one batch, as `putt` and the window's tick run them.
void BM_StepsRollingOnGreen(benchmark::State& state) {
    constexpr int kSteps = 1000;
    for (auto _ : state) {
        RollOnGreen();
        SimulationSteps(kSteps);
        benchmark::DoNotOptimize(Ball.X);
    }
    state.SetLabel(kStorage);
    StepsPerSecond(state, kSteps);
}
BENCHMARK(BM_StepsRollingOnGreen);

#ifdef PUTT_BENCH_PLAIN
// The plain copy: the same 1000 steps with no fault handling at all.
void BM_PlainStepRollingOnGreen(benchmark::State& state) {
    constexpr int kSteps = 1000;
    for (auto _ : state) {
        putt_plain::bench::RollOnGreen();
        putt_plain::bench::Steps(kSteps);
        benchmark::DoNotOptimize(putt_plain::bench::BallX());
    }
    state.SetLabel(kStorage);
    StepsPerSecond(state, kSteps);
}
BENCHMARK(BM_PlainStepRollingOnGreen);
#endif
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
    StepsPerSecond(state, kSteps);
}
BENCHMARK(BM_StepRollingOnSlope);

// The same on a real green: a raster of undulations (heights within 7 cm,
// slopes within about 5 %) with its plane tilted 1 % at the hole; the ball
// rolls across the curved surface from 2 m short of the hole, beyond the cup's
// plane. The step evaluates the surface and its slopes and meets it along
// its normal.
TUserParams RealGreen() {
    auto grid = std::make_shared<THeightGrid>();
    grid->Columns = grid->Rows = 48;
    grid->West = 500000;
    grid->North = 4100000;
    grid->Cell = 0.25;
    for (int row = 0; row < grid->Rows; ++row)
        for (int column = 0; column < grid->Columns; ++column) {
            const double u = (column + 0.5) * grid->Cell, v = (row + 0.5) * grid->Cell;
            grid->Heights.push_back(40 + 0.04 * std::sin(0.55 * u + 0.3) * std::cos(0.4 * v - 0.2) +
                                    0.02 * std::sin(0.9 * v + 0.7 * u) + 0.01 * u);
        }
    TUserParams set;
    set.Surface = grid;
    set.HoleX = 500009;
    set.HoleY = 4099994;
    set.StartX = 500007;
    set.StartY = 4099994.5;
    return set;
}

void BM_StepRollingOnRealGreen(benchmark::State& state) {
    constexpr int kSteps = 1000;
    UseUserParams(RealGreen());
    for (auto _ : state) {
        SetInitialPosition("1.95", "0");
        for (int i = 0; i < kSteps; ++i) SimulationStep();
        benchmark::DoNotOptimize(Ball.X);
    }
    UseUserParams(TUserParams{});
    state.SetLabel(kStorage);
    StepsPerSecond(state, kSteps);
}
BENCHMARK(BM_StepRollingOnRealGreen);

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

// The same second in batches of 1000 steps, as `putt` checks a putt.
void BM_DefaultPuttOneSecondInBatches(benchmark::State& state) {
    constexpr int kBatches = 1000, kBatch = 1000;
    for (auto _ : state) {
        SetInitialPosition("1.95", "0");
        for (int i = 0; i < kBatches; ++i) SimulationSteps(kBatch);
        benchmark::DoNotOptimize(Ball.X);
    }
    state.SetLabel(kStorage);
    state.counters["ms_per_simulated_s"] = benchmark::Counter(
        double(state.iterations()) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DefaultPuttOneSecondInBatches)->Unit(benchmark::kMillisecond);

#ifdef PUTT_BENCH_PLAIN
void BM_PlainDefaultPuttOneSecond(benchmark::State& state) {
    constexpr int kSteps = 1'000'000;
    for (auto _ : state) {
        putt_plain::bench::DefaultPutt();
        putt_plain::bench::Steps(kSteps);
        benchmark::DoNotOptimize(putt_plain::bench::BallX());
    }
    state.SetLabel(kStorage);
    state.counters["ms_per_simulated_s"] = benchmark::Counter(
        double(state.iterations()) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainDefaultPuttOneSecond)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
