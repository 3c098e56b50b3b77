// Throughput of a capture map: putts per second with 1 and 2 worker threads,
// each on its own per-thread ball. The cost of one step and of the per-thread
// storage is measured by bench_sim and bench_sim_global; this measures how
// well whole putts spread over cores.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <sstream>
#include <utility>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "maps/journal.h"
#include "maps/map.h"
#include "pictures/film.h"

namespace {

using namespace putt;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// 6 speeds x 4 offsets across the capture region: putts that drop, rattle in
// the cup, lip out and roll by, 0.5 s of simulated time each at most.
TMapGrid BenchGrid() {
    TMapGrid grid;
    grid.Speed = {0.5, 2.5, 0.4};      // m/s
    grid.Offset = {-0.045, 0.045, 0.03};  // m
    grid.TimeLimit = 0.5;              // s
    grid.ToRest = true;                // whole putts: the spread over cores, not the early stop
    return grid;
}

void BM_MapPutts(benchmark::State& state) {
    const TMapGrid grid = BenchGrid();
    const unsigned threads = static_cast<unsigned>(state.range(0));
    std::int64_t putts = 0, steps = 0;
    const double cpu = ProcessCpuSeconds();
    for (auto _ : state) {
        const std::vector<TMapRow> rows = ComputeMap(grid, TShard{}, threads);
        putts += static_cast<std::int64_t>(rows.size());
        for (const TMapRow& row : rows) steps += row.Result.Steps;
    }
    state.counters["cpu_ms_per_putt"] = (ProcessCpuSeconds() - cpu) * 1e3 / static_cast<double>(putts);
    state.SetItemsProcessed(putts);  // items_per_second: putts per second
    state.counters["putts"] = static_cast<double>(grid.CellCount());
    state.counters["Msteps_per_s"] = benchmark::Counter(static_cast<double>(steps) * 1e-6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapPutts)->Arg(1)->Arg(2)->ArgName("threads")->MinTime(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same map as `putt map -o` computes it: every finished row appended to
// a journal file, and a stop flag that the running putts look at once per
// rest check (1000 steps). Against BM_MapPutts/threads:1, what the journal
// and the prompt stop cost.
void BM_MapJournaled(benchmark::State& state) {
    const TMapGrid grid = BenchGrid();
    char dir[] = "/tmp/putt-bench-XXXXXX";
    if (::mkdtemp(dir) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string path = std::string(dir) + "/map.csv.partial";
    const std::atomic<bool> stop{false};
    std::int64_t putts = 0;
    const double cpu = ProcessCpuSeconds();
    for (auto _ : state) {
        TMapJournal journal(path, grid, TShard{}, false);
        TBatchHooks hooks;
        hooks.Stop = &stop;
        bool stopped = false;
        const TMapFile file = ComputeMapJournaled(grid, TShard{}, 1, &journal, hooks, stopped);
        putts += static_cast<std::int64_t>(file.Lines.size());
        journal.Remove();
    }
    state.counters["cpu_ms_per_putt"] = (ProcessCpuSeconds() - cpu) * 1e3 / static_cast<double>(putts);
    ::rmdir(dir);
    state.SetItemsProcessed(putts);
}
BENCHMARK(BM_MapJournaled)->MinTime(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same cells stopped once decided (mode 0, the default) or run to rest
// (mode 1, --to-rest), on one thread with the README map's time limit: CPU
// time and steps per putt.
void BM_MapMode(benchmark::State& state) {
    TMapGrid grid;
    grid.Speed = {0.5, 2.5, 0.5};          // m/s
    grid.Offset = {-0.05, 0.05, 0.025};    // m
    grid.TimeLimit = 5;                    // s
    grid.ToRest = state.range(0) == 1;
    std::int64_t putts = 0, steps = 0;
    double cpu = 0;  // s, of the whole process: the putts run on a worker thread
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        const std::vector<TMapRow> rows = ComputeMap(grid, TShard{}, 1);
        cpu += ProcessCpuSeconds() - start;
        putts += static_cast<std::int64_t>(rows.size());
        for (const TMapRow& row : rows) steps += row.Result.Steps;
    }
    state.SetLabel(grid.ToRest ? "--to-rest" : "decided");
    state.counters["cpu_ms_per_putt"] = cpu * 1e3 / static_cast<double>(putts);
    state.counters["steps_per_putt"] = static_cast<double>(steps) / static_cast<double>(putts);
}
BENCHMARK(BM_MapMode)->Arg(0)->Arg(1)->ArgName("to_rest")->UseRealTime()->Unit(benchmark::kMillisecond);

// The default putt (1.95 m/s, centred, 1.264 s to rest) alone, and with its
// film made as it runs: both views painted, captioned and encoded every
// 10 ms of simulated time (127 frames), the GIF kept in memory.
void BM_DefaultPutt(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(RunPutt(TPuttSetup{}));
}
BENCHMARK(BM_DefaultPutt)->MinTime(2)->Unit(benchmark::kMillisecond);

void BM_DefaultPuttWithFilm(benchmark::State& state) {
    std::size_t bytes = 0;
    std::int64_t frames = 0, pixels = 0;
    for (auto _ : state) {
        std::ostringstream gif;
        TFilmWriter film(gif, 1.0);
        std::int64_t last = -1;
        const TPuttResult r = RunPutt(TPuttSetup{}, [&](std::int64_t step) {
            if (step % 10'000 == 0) film.AddFrame(last = step);
        }, 10'000);
        if (last != r.Steps) film.AddFrame(r.Steps);
        film.Finish();
        bytes = gif.str().size();
        frames = film.Frames();
        pixels = film.EncodedPixels();
    }
    state.counters["gif_bytes"] = static_cast<double>(bytes);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["px_per_frame"] = static_cast<double>(pixels) / static_cast<double>(frames);
}
BENCHMARK(BM_DefaultPuttWithFilm)->MinTime(2)->Unit(benchmark::kMillisecond);

// The film alone: the default putt's 128 frames from states taken beforehand.
void BM_DefaultPuttFilmAlone(benchmark::State& state) {
    std::vector<std::pair<std::int64_t, putt::TBallState>> frames;
    const TPuttResult r = RunPutt(TPuttSetup{}, [&](std::int64_t step) { frames.push_back({step, putt::Ball}); }, 10'000);
    if (frames.back().first != r.Steps) frames.push_back({r.Steps, putt::Ball});
    for (auto _ : state) {
        std::ostringstream gif;
        TFilmWriter film(gif, 1.0);
        for (const auto& [step, ball] : frames) {
            putt::Ball = ball;
            film.AddFrame(step);
        }
        film.Finish();
        benchmark::DoNotOptimize(gif.str().size());
    }
    state.counters["frames"] = static_cast<double>(frames.size());
}
BENCHMARK(BM_DefaultPuttFilmAlone)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace
