// Cost of one tick of the run timer as the window performs it: 2000 steps,
// both views drawn on their rasters, the readouts, and both image controls
// copied to the window. The timer asks for a tick every 30 ms. Runs on the
// offscreen platform unless another one is chosen.
#include <cstdlib>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "ui/form.h"
#include "views/views.h"

namespace {

using namespace putt;

TForm1* Form = nullptr;

TBallState AtStart() {
    SetInitialPosition("1.95", "0");
    return Ball;
}

// At the cup wall, moving 1 m/s into it and falling: the tick's first steps
// resolve the impact.
TBallState AtTheWall() {
    SetInitialPosition("0", "0");
    TBallState state{};
    state.X = Params.HoleRadius - Params.BallRadius;
    state.Z = -0.05;
    state.VX = 1;
    state.VZ = -0.2;
    return state;
}

// The image controls' paint events, as the event loop runs them after a tick.
void CopyToWindow() {
    Form->Image1->repaint();
    Form->Image2->repaint();
}

void BM_WholeTick(benchmark::State& state, TBallState (*from)()) {
    const TBallState start = from();
    for (auto _ : state) {
        Ball = start;
        Form->Timer1Timer();
        CopyToWindow();
    }
}
BENCHMARK_CAPTURE(BM_WholeTick, start_position, AtStart)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeTick, wall_impact, AtTheWall)->Unit(benchmark::kMillisecond);

// The parts of a tick from the start position.
void BM_TickSteps(benchmark::State& state) {
    const TBallState start = AtStart();
    for (auto _ : state) {
        Ball = start;
        for (int i = 0; i < StepsPerTick; ++i) SimulationStep();
    }
}
BENCHMARK(BM_TickSteps)->Unit(benchmark::kMillisecond);

void BM_DrawBothViews(benchmark::State& state) {
    Ball = AtStart();
    for (auto _ : state) {
        DrawTopView();
        DrawSideView();
    }
}
BENCHMARK(BM_DrawBothViews)->Unit(benchmark::kMicrosecond);

void BM_CopyToWindow(benchmark::State& state) {
    for (auto _ : state) CopyToWindow();
}
BENCHMARK(BM_CopyToWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char* argv[]) {
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    QApplication app(argc, argv);
    TForm1 form;
    form.show();
    QApplication::processEvents();
    Form = &form;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
