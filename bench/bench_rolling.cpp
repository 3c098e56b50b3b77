// The rolling approach against the exact simulation: a capture map over
// speed x aim of a 3 m and of a 10 m putt on a flat stimp 10 green (5 x 5
// putts: the speeds of the grid `putt aim` takes, from the one that just
// reaches the hole to 1.5 m past, and aims across the hole's width), each
// putt stopped once decided, on this thread. Reports the CPU time of the map and,
// beside the rolling approach's, how many times less it cost than the exact
// one and the share of cells with the exact outcome. The exact map runs
// first (its figures are kept for the rolling one's comparison).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <map>
#include <vector>

#include "maps/aim_search.h"
#include "params/stimp.h"
#include "putts/number_format.h"

namespace {

using namespace putt;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

TMapGrid Grid(double distance) {
    TUserParams set;
    set.RollingArm[skGreen] = RollingArmForStimp(set, 10);
    set.StartDistance = distance;
    TMapGrid grid = DefaultAimGrid(set, 1, 5, 5, 2 + 1.2 * distance);
    const double speeds = grid.Speed.Max - grid.Speed.Min;      // m/s
    grid.Speed.Step = std::stod(FormatGeneral(speeds / 4, 3));  // m/s
    grid.Speed.Max = grid.Speed.Min + 4 * grid.Speed.Step;
    const double half = 0.8 * std::asin(set.HoleRadius / distance) * 180 / 3.14159265358979;  // degrees
    const double step = std::stod(FormatGeneral(half / 2, 2));                                 // degrees
    grid.Offset = {-2 * step, 2 * step, step};
    return grid;
}

struct TMapRun {
    double Cpu = 0;  // s
    std::vector<TOutcome> Outcomes;
};

TMapRun RunMap(const TMapGrid& grid, TApproach approach) {
    TMapRun run;
    UseUserParams(grid.Params);
    const double start = ThreadCpuSeconds();
    for (std::size_t cell = 0; cell < grid.CellCount(); ++cell) {
        TPuttSetup setup = CellSetup(grid, cell);
        setup.Approach = approach;
        run.Outcomes.push_back(RunPutt(setup).Outcome);
    }
    run.Cpu = ThreadCpuSeconds() - start;
    return run;
}

std::map<int, TMapRun> Exact;  // by distance (m): the last exact map

// range(0): the distance (m); range(1): 0 exact, 1 rolling.
void BM_CaptureMap(benchmark::State& state) {
    const int distance = static_cast<int>(state.range(0));
    const TApproach approach = state.range(1) ? TApproach::Rolling : TApproach::Exact;
    const TMapGrid grid = Grid(distance);
    TMapRun run;
    for (auto _ : state) run = RunMap(grid, approach);
    state.SetLabel(std::to_string(distance) + " m, " + std::string(ApproachName(approach)));
    state.counters["putts"] = static_cast<double>(grid.CellCount());
    state.counters["holed"] = static_cast<double>(std::count(run.Outcomes.begin(), run.Outcomes.end(), TOutcome::Holed));
    state.counters["cpu_s"] = run.Cpu;
    if (approach == TApproach::Exact) {
        Exact[distance] = run;
        return;
    }
    if (!Exact.contains(distance)) Exact[distance] = RunMap(grid, TApproach::Exact);
    const TMapRun& exact = Exact[distance];
    std::size_t same = 0;
    for (std::size_t cell = 0; cell < run.Outcomes.size(); ++cell) same += run.Outcomes[cell] == exact.Outcomes[cell];
    state.counters["times_less_cpu"] = exact.Cpu / run.Cpu;
    state.counters["same_outcome_%"] = 100.0 * static_cast<double>(same) / static_cast<double>(run.Outcomes.size());
}
BENCHMARK(BM_CaptureMap)
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({10, 0})
    ->Args({10, 1})
    ->ArgNames({"metres", "rolling"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
