// A capture map: one putt per cell of a grid of speeds x offsets, computed in
// parallel (the file format, written, read and merged: map_file.h).
//
// Cells are numbered speed-major: cell = speed_index * offset_count +
// offset_index, and every file lists them in that order, so the same inputs
// give the same bytes whatever the number of threads or machines.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "putts/putt_run.h"
#include "sim/user_params.h"

namespace putt {

// A bad option value (the tool exits with status 2).
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Values Min, Min + Step, ... up to Max (Max included when it lies on the
// grid, up to rounding); a later value that crosses zero only by rounding is
// 0, Min itself is always kept. Each value is simulated as the text of
// ValueText, the value rounded to 12 significant digits, so that 0.5 + 3 *
// 0.05 is the putt typed as "0.65".
struct TAxis {
    double Min = 0;   // m/s or m
    double Max = 0;   // m/s or m
    double Step = 1;  // m/s or m
    std::size_t Count() const;
    double Value(std::size_t i) const;
    std::string ValueText(std::size_t i) const;
};

struct TMapGrid {
    TAxis Speed;                           // m/s
    // The line of the putt: offsets (m) on the aim line at 0 degrees, or, with
    // OverAim, aims (degrees from +x towards +y) with no offset.
    TAxis Offset;                          // m, or degrees with OverAim
    double TimeLimit = kDefaultTimeLimit;  // s, simulated, per putt
    // Run every putt to rest or to the time limit; otherwise each stops as
    // soon as its outcome can no longer change (putts/fate.h), with the same
    // outcome.
    bool ToRest = false;
    TUserParams Params;  // the ball, the hole, the green: the defaults unless a file set them
    bool OverAim = false;  // the second axis holds aims (degrees), not offsets
    // L: the map of this grid made 2^L times finer along both axes, computed
    // only where the outcome changes (maps/refine.h); 0 for the plain map.
    int Refine = 0;
    // How each putt rolls away from the hole (putts/rolling_approach.h).
    TApproach Approach = TApproach::Exact;
    double Handover = kDefaultHandover;  // m, from the hole's edge, for the rolling approach
    std::size_t CellCount() const { return Speed.Count() * Offset.Count(); }
    std::size_t SpeedIndex(std::size_t cell) const { return cell / Offset.Count(); }
    std::size_t OffsetIndex(std::size_t cell) const { return cell % Offset.Count(); }
    // The second axis's name in options, columns and messages ("offset" or
    // "aim"), and its unit ("m" or "degrees").
    const char* LineName() const { return OverAim ? "aim" : "offset"; }
    const char* LineUnit() const { return OverAim ? "degrees" : "m"; }
    // The putt of a cell, with a stop as soon as it is decided unless ToRest.
    TPuttSetup Setup(std::size_t cell) const;
    // The first line of every map file: the options that give this grid
    // and its mode (map_file.cpp).
    std::string GridLine() const;
};

// The largest map: values on one axis, and cells. Each cell's result takes
// a few hundred bytes while the map is computed and written.
inline constexpr std::size_t kMaxAxisCount = 100'000;
inline constexpr std::size_t kMaxCells = 10'000'000;

// Throws TUsageError for an empty or absurd grid, time limit or handover distance (an axis of
// more than kMaxAxisCount values, more than kMaxCells cells), and for an
// axis whose neighbouring values have the same text (the same putt twice).
void ValidateMapGrid(const TMapGrid& grid);

// Throws TUsageError unless `handover` (m) is a distance from 0 to kMaxHandover.
void ValidateHandover(double handover);
inline constexpr double kMaxHandover = 1000;  // m

// The K-th of N interleaved parts of a map: the cells with cell % N == K - 1.
struct TShard {
    int Index = 1;  // K, 1..Count
    int Count = 1;  // N
    bool Contains(std::size_t cell) const {
        return cell % static_cast<std::size_t>(Count) == static_cast<std::size_t>(Index - 1);
    }
    bool Whole() const { return Count == 1; }
    std::string Text() const { return std::to_string(Index) + "/" + std::to_string(Count); }
};

// Parses "K/N"; throws TUsageError.
TShard ParseShard(std::string_view text);

// The reason a shard count above the grid's cell count is refused: more
// shards than cells would leave shards with no cell at all.
std::string ShardCountError(const TShard& shard, const TMapGrid& grid);

struct TMapRow {
    std::size_t Cell = 0;
    TPuttResult Result;
};

// Called on the calling thread about five times a second, and once at the end.
using TProgress = std::function<void(std::size_t done, std::size_t total)>;

// What a caller of RunPutts may watch and steer; every member is optional.
struct TBatchHooks {
    TProgress Progress;
    // Called on the worker thread that ran putt `index`, as soon as it is
    // done, in no particular order and from several threads at once: the
    // callee serialises what it shares.
    std::function<void(std::size_t index, const TPuttResult& result)> Finished;
    // Once it reads true, the workers start no further putt, and the running
    // ones are abandoned at their next rest check (every millisecond of
    // simulated time, RestCheckSteps); Finished is not called for those, and
    // every putt not finished keeps a default result. RunPutts returns within
    // a fraction of a millisecond of work per thread.
    const std::atomic<bool>* Stop = nullptr;
};

// Runs `setups` on `threads` worker threads, each on its own (thread_local)
// ball with `params` made current first; returns the results in the order of
// `setups`, whatever finishes first. A setup whose text the reset refuses
// fails alone, as TOutcome::Error with the message.
std::vector<TPuttResult> RunPutts(const std::vector<TPuttSetup>& setups, const TUserParams& params,
                                  unsigned threads, const TBatchHooks& hooks = {});

// The setup of putt `index`, made when a worker takes that putt, so that a
// map of millions of cells need not lay out (and free) millions of setups;
// called from the worker threads at once, and must be safe to.
using TSetupMaker = std::function<TPuttSetup(std::size_t index)>;
// The same for `count` putts made by `setup_of`.
std::vector<TPuttResult> RunPutts(std::size_t count, const TSetupMaker& setup_of, const TUserParams& params,
                                  unsigned threads, const TBatchHooks& hooks = {});
// The same, each result written to its place in `results`, one per putt:
// for a caller that lays out the results of millions of cells itself (in
// pieces, answering a Ctrl-C between them).
void RunPutts(std::span<TPuttResult> results, const TSetupMaker& setup_of, const TUserParams& params,
              unsigned threads, const TBatchHooks& hooks = {});

// The putt of one cell: its values as ValueText (an aim as the aim), the
// grid's time limit in steps of its Params.Dt and its mode.
TPuttSetup CellSetup(const TMapGrid& grid, std::size_t cell);

// Runs the cells of `shard` with RunPutts and the grid's parameters; returns
// them in cell order.
std::vector<TMapRow> ComputeMap(const TMapGrid& grid, const TShard& shard, unsigned threads,
                                const TProgress& progress = {});

}  // namespace putt
