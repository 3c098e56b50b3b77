// Cost of the views: both views painted on the raster canvases at the
// window's sizes (what every 30 ms timer tick repaints), the same for a ball
// far outside the pictures, the ball's figures alone (near, far and absurdly
// large), and the readout texts.
#include <benchmark/benchmark.h>

#include <climits>

#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "views/raster_canvas.h"
#include "views/readouts.h"
#include "views/views.h"

namespace {

using namespace putt;

struct TViews {
    TRasterCanvas Top{433, 185};
    TRasterCanvas Side{745, 353};
    TViews() {
        TopCanvas = &Top;
        SideCanvas = &Side;
        SetInitialPosition("1.95", "0");
        Ball.PhiX = -1;  // both marker dots drawn: the most work
    }
};

void BM_DrawBothViews(benchmark::State& state) {
    TViews views;
    for (auto _ : state) {
        DrawTopView();
        DrawSideView();
        benchmark::DoNotOptimize(views.Top.Bits());
        benchmark::DoNotOptimize(views.Side.Bits());
    }
}
BENCHMARK(BM_DrawBothViews);

// A ball a million metres away (pixel coordinates near 8e8 and 1e9) and ten
// million metres away (clamped to INT_MAX): only the backgrounds are painted,
// so the time should equal BM_DrawBothViews minus the ball's figures.
void BM_DrawBothViewsFarAway(benchmark::State& state) {
    TViews views;
    Ball.X = static_cast<double>(state.range(0));
    Ball.Z = static_cast<double>(state.range(0));
    for (auto _ : state) {
        DrawTopView();
        DrawSideView();
        benchmark::DoNotOptimize(views.Top.Bits());
    }
}
BENCHMARK(BM_DrawBothViewsFarAway)->Arg(1'000'000)->Arg(10'000'000);

// The ball's figures of the top view on their own: ball, rotation line, dot.
void DrawBall(TRasterCanvas& c, int x, int y) {
    c.Ellipse(x - 17, y + 18, x + 17, y - 17);
    c.MoveTo(x, y);
    c.LineTo(x + 17, y);
    c.Ellipse(x - 5, y - 5, x + 5, y + 5);
}

void BM_BallFiguresOnScreen(benchmark::State& state) {
    TRasterCanvas c(433, 185);
    for (auto _ : state) {
        DrawBall(c, 169, 92);
        benchmark::DoNotOptimize(c.Bits());
    }
}
BENCHMARK(BM_BallFiguresOnScreen);

void BM_BallFiguresFarAway(benchmark::State& state) {
    TRasterCanvas c(433, 185);
    for (auto _ : state) {
        DrawBall(c, 800'000'000, 92);
        benchmark::DoNotOptimize(c.Bits());
    }
}
BENCHMARK(BM_BallFiguresFarAway);

// Figures four billion pixels across: the cost is bounded by the surface.
void BM_HugeFigures(benchmark::State& state) {
    TRasterCanvas c(433, 185);
    for (auto _ : state) {
        c.Ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        c.MoveTo(INT_MIN, INT_MIN + 7);
        c.LineTo(INT_MAX, INT_MAX);
        benchmark::DoNotOptimize(c.Bits());
    }
}
BENCHMARK(BM_HugeFigures);

void BM_Readouts(benchmark::State& state) {
    double x = -0.0598;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TimeCaption(0.002, '.'));
        benchmark::DoNotOptimize(PositionCaption(x, '.'));
    }
}
BENCHMARK(BM_Readouts);

}  // namespace
