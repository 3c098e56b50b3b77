#include "maps/map.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "putts/number_format.h"
#include "sim/green_surface.h"

namespace putt {

std::size_t TAxis::Count() const {
    if (!(Step > 0) || !(Max >= Min)) return 0;
    // The small allowance keeps Max on the grid when (Max - Min) / Step falls
    // just short of a whole number by rounding (2.5 - 0.5 over 0.05 is 39.99...).
    const double steps = std::floor((Max - Min) / Step + 1e-9);  // whole steps from Min to Max
    if (!(steps < static_cast<double>(kMaxAxisCount))) return kMaxAxisCount + 1;
    return static_cast<std::size_t>(steps) + 1;
}

double TAxis::Value(std::size_t i) const {
    if (i == 0) return Min;  // as given, however near zero (1e-10 is a putt of its own)
    const double v = Min + static_cast<double>(i) * Step;
    // Crossing zero can leave a rounding residue (-0.3 + 3 * 0.1 is 5.6e-17,
    // -2.1 + 3 * 0.7 is -4.4e-16), which 12 significant digits would keep: it
    // is the value 0. Rounding Min, Step and i * Step each errs by at most
    // half a unit in the last place of a number of Min's size, so a residue
    // is below 2 epsilon |Min|; only a negative Min can cross zero at all.
    const double residue = 4 * std::numeric_limits<double>::epsilon() * std::fabs(Min);
    return Min < 0 && std::fabs(v) <= residue ? 0.0 : v;
}

std::string TAxis::ValueText(std::size_t i) const {
    const std::string text = FormatGeneral(Value(i), 12);
    return text == "-0" ? "0" : text;
}

void ValidateMapGrid(const TMapGrid& grid) {
    const auto check_axis = [](const TAxis& a, const char* name) {
        if (!std::isfinite(a.Min) || !std::isfinite(a.Max) || !std::isfinite(a.Step))
            throw TUsageError(std::string(name) + " range must be finite");
        if (!(a.Step > 0)) throw TUsageError(std::string("--") + name + "-step must be positive");
        if (!(a.Max >= a.Min))
            throw TUsageError(std::string("--") + name + "-max must not be below --" + name + "-min");
        if (a.Count() > kMaxAxisCount)
            throw TUsageError(std::string(name) + " grid has more than " + std::to_string(kMaxAxisCount) +
                              " values");
        // Each value runs as its 12-digit text: a step too small for the
        // values' size would give two neighbours the same text, the same putt
        // twice under two cell numbers.
        std::string previous = a.ValueText(0);
        for (std::size_t i = 1; i < a.Count(); ++i) {
            std::string text = a.ValueText(i);
            if (text == previous)
                throw TUsageError(std::string("--") + name + "-step " + FormatExact(a.Step) + " is too small for " +
                                  name + "s near " + text +
                                  ": neighbouring values would run as the same putt (12 significant digits)");
            previous = std::move(text);
        }
    };
    check_axis(grid.Speed, "speed");
    check_axis(grid.Offset, grid.LineName());
    if (grid.CellCount() > kMaxCells)
        throw TUsageError("the map has more than " + std::to_string(kMaxCells) + " cells");
    if (!(grid.TimeLimit > 0) || !(grid.TimeLimit <= kMaxTimeLimit))
        throw TUsageError("--time-limit must be above 0 and at most " + FormatExact(kMaxTimeLimit) + " s");
    ValidateHandover(grid.Handover);
}

void ValidateHandover(double handover) {
    if (!(handover >= 0 && handover <= kMaxHandover))
        throw TUsageError("--handover must be from 0 to " + FormatExact(kMaxHandover) + " m");
}

std::string ShardCountError(const TShard& shard, const TMapGrid& grid) {
    return "shard " + shard.Text() + ": more shards than the map's " + std::to_string(grid.CellCount()) + " cells";
}

TShard ParseShard(std::string_view text) {
    const std::size_t slash = text.find('/');
    TShard s;
    if (slash == std::string_view::npos || !ParseDecimal(text.substr(0, slash), s.Index) ||
        !ParseDecimal(text.substr(slash + 1), s.Count) || s.Count < 1 || s.Index < 1 || s.Index > s.Count)
        throw TUsageError("--shard must be K/N with 1 <= K <= N, not '" + std::string(text) + "'");
    return s;
}

std::vector<TPuttResult> RunPutts(const std::vector<TPuttSetup>& setups, const TUserParams& params,
                                  unsigned threads, const TBatchHooks& hooks) {
    return RunPutts(setups.size(), [&](std::size_t i) { return setups[i]; }, params, threads, hooks);
}

std::vector<TPuttResult> RunPutts(std::size_t count, const TSetupMaker& setup_of, const TUserParams& params,
                                  unsigned threads, const TBatchHooks& hooks) {
    std::vector<TPuttResult> results(count);
    RunPutts(results, setup_of, params, threads, hooks);
    return results;
}

void RunPutts(std::span<TPuttResult> results, const TSetupMaker& setup_of, const TUserParams& params,
              unsigned threads, const TBatchHooks& hooks) {
    const std::size_t count = results.size();
    // A real green that cannot be built is refused here, on the caller's
    // thread, not by every worker.
    if (params.Surface) GreenSurfaceOf(params);
    // Workers take the next putt not yet taken; each result is written by one
    // worker only, so the results need no lock, and their order is the
    // setups' whatever finishes first.
    std::atomic<std::size_t> next{0}, done{0};
    const std::size_t workers = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
    std::size_t running = workers;  // guarded by `mutex`
    std::mutex mutex;
    std::condition_variable all_done;
    // With a stop flag, a running putt looks at it at every rest check (a
    // millisecond of simulated time, some 0.1 ms of work) and is abandoned
    // once it is set: a putt can run for many seconds.
    struct TAbandoned {};
    const TStepObserver watch_stop = [&](std::int64_t) {
        if (hooks.Stop->load(std::memory_order_relaxed)) throw TAbandoned{};
    };
    const auto work = [&] {
        UseUserParams(params);
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            if (hooks.Stop && hooks.Stop->load()) {
                next = count;
                break;
            }
            TPuttResult& result = results[i];
            try {
                result = hooks.Stop ? RunPutt(setup_of(i), watch_stop, RestCheckSteps(params.Dt)) : RunPutt(setup_of(i));
            } catch (const TAbandoned&) {
                result = {};
                continue;
            } catch (const std::exception& e) {  // a text the reset refuses: that putt fails alone
                result.Outcome = TOutcome::Error;
                result.Ended = TEnded::Error;
                result.Message = e.what();
            }
            if (hooks.Finished) hooks.Finished(i, result);
            done.fetch_add(1);
        }
        // Counted per worker, so that a stop, which leaves putts undone, ends the wait too.
        std::lock_guard lock(mutex);
        --running;
        all_done.notify_all();
    };
    std::vector<std::jthread> pool;
    for (std::size_t t = 0; t < workers; ++t) pool.emplace_back(work);
    if (hooks.Progress) {
        std::unique_lock lock(mutex);
        while (!all_done.wait_for(lock, std::chrono::milliseconds(200), [&] { return running == 0; }))
            hooks.Progress(done, count);
        hooks.Progress(done, count);
    }
    pool.clear();  // joins
}

TPuttSetup TMapGrid::Setup(std::size_t cell) const {
    std::string line = Offset.ValueText(OffsetIndex(cell));
    TPuttSetup setup{Speed.ValueText(SpeedIndex(cell)), OverAim ? std::string(1, '0') : line,
                     StepsForTime(TimeLimit, Params.Dt), !ToRest};
    if (OverAim) setup.AimText = std::move(line);
    setup.Approach = Approach;
    setup.Handover = Handover;
    return setup;
}

TPuttSetup CellSetup(const TMapGrid& grid, std::size_t cell) {
    return grid.Setup(cell);
}

std::vector<TMapRow> ComputeMap(const TMapGrid& grid, const TShard& shard, unsigned threads,
                                const TProgress& progress) {
    std::vector<TMapRow> rows;
    std::vector<TPuttSetup> setups;
    for (std::size_t cell = 0; cell < grid.CellCount(); ++cell)
        if (shard.Contains(cell)) {
            rows.push_back(TMapRow{cell, {}});
            setups.push_back(grid.Setup(cell));
        }
    std::vector<TPuttResult> results = RunPutts(setups, grid.Params, threads, {progress, {}, nullptr});
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].Result = std::move(results[i]);
    return rows;
}

}  // namespace putt
