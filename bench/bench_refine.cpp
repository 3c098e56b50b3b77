// The refinement's own bookkeeping (squares, corners, fills), without putts:
// outcomes given as a formula, a disk of holed putts on the README map's
// grid refined L times. Set against some 21 ms of CPU per putt (BM_MapMode),
// it shows what the refinement adds to a map's time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "maps/refine.h"

namespace {

using namespace putt;

void BM_RefineBookkeeping(benchmark::State& state) {
    TMapGrid grid;
    grid.Speed = {0.5, 2.5, 0.05};     // m/s
    grid.Offset = {-0.06, 0.06, 0.005};  // m
    grid.Refine = static_cast<int>(state.range(0));
    const TMapGrid cells = CellGrid(grid);
    const double scale = std::ldexp(1.0, grid.Refine);
    std::size_t computed = 0;
    for (auto _ : state) {
        const TRefinement r = Refine(grid, TShard{}, [&](int, const std::vector<std::size_t>& batch) {
            std::vector<std::optional<TPointSummary>> outcomes;
            for (std::size_t cell : batch) {
                // An ellipse about (1 m/s, 0 m): the capture region's size.
                const double x = (static_cast<double>(cells.SpeedIndex(cell)) / scale - 10) / 20;
                const double y = (static_cast<double>(cells.OffsetIndex(cell)) / scale - 12) / 8;
                outcomes.push_back(TPointSummary{x * x + y * y < 1 ? TOutcome::Holed : TOutcome::LippedOut, 0});
            }
            return outcomes;
        });
        computed = r.Computed.size();
        benchmark::DoNotOptimize(r.Filled.data());
    }
    state.counters["fine_cells"] = static_cast<double>(cells.CellCount());
    state.counters["computed"] = static_cast<double>(computed);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cells.CellCount()));
}
BENCHMARK(BM_RefineBookkeeping)->Arg(3)->Arg(6)->ArgName("L")->Unit(benchmark::kMillisecond);

}  // namespace
