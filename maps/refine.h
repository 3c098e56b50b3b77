// Adaptive refinement of a capture map: the map of a grid made 2^L times
// finer along both axes, with a putt only where the outcome changes.
//
// What a map is for is its boundaries (up to which speed a line drops, where
// the lip-outs and the islands lie); a uniform grid spends almost all of its
// putts inside regions of one outcome. Refinement starts with the grid's own
// points (level 0). A square of four neighbouring computed points whose
// outcomes all agree, and which got there alike (PuttMark, map_file.h), is
// filled with that outcome; a square whose corners differ in either is
// split into four, and its new points (the midpoints of its sides and its
// centre, level k + 1) are computed; down to the fine grid (level L). The
// mark finds a region of another outcome that lies inside a square whose
// corners agree on theirs: around it the putts of the same outcome got
// there otherwise.
//
// Every point is a point of the fine grid, run as the fine grid's text for
// it (CellGrid), so a computed point is bit for bit what `putt map` on the
// fine grid gives. Which squares split depends only on the outcomes and marks
// of points inside each square of the grid, so each square's refinement can be
// computed on its own: a shard is a run of consecutive squares of the grid
// (the K-th of N runs in speed-major order) and computes every point of
// them, the points on a side shared with another shard's square included;
// the merge keeps one of each (they are the same bytes) and checks the whole.
//
// The two axes are handled alike (axis 0 the speed, axis 1 the offset); an
// axis with a single value has squares of no extent along it and is never
// split, so a one-line map refines along the other axis.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "maps/map_file.h"

namespace putt {

// At most 2^16 fine steps per step of the grid (more would leave no room
// under the fine grid's limits anyway).
inline constexpr int kMaxRefine = 16;

// The grid whose cells a map file numbers and whose texts its putts run:
// `grid` itself if unrefined, else its axes with the same first value, the
// same last value and each step divided by 2^Refine (exact in binary, so the
// grid's own points keep their values and texts), with Refine 0.
TMapGrid CellGrid(const TMapGrid& grid);

// Throws TUsageError for a level outside 0..kMaxRefine or a fine grid that
// ValidateMapGrid refuses (too many cells, neighbours of the same text).
void ValidateRefine(const TMapGrid& grid);

// The level at which refinement first computes a cell of CellGrid(grid): 0
// for the grid's own points, k where both indices are multiples of
// 2^(Refine - k) and k is the least such.
int CellLevel(const TMapGrid& grid, std::size_t cell);

// The grid's squares, the units of a refined map's shards: (speed values - 1)
// x (offset values - 1), an axis of one value counting as one.
std::size_t SquareCount(const TMapGrid& grid);

// The number of shards a map can be split into: its cells, or if refined
// its squares; and the message for a shard count above it.
std::size_t ShardUnits(const TMapGrid& grid);
std::string ShardUnitsError(const TShard& shard, const TMapGrid& grid);

// Whether a cell of CellGrid(grid) lies in (or on the side of) one of the
// shard's squares.
bool RefinedShardContains(const TMapGrid& grid, const TShard& shard, std::size_t cell);

// What refinement reads of a computed point: its outcome, and its PuttMark
// (map_file.h), how it got there.
struct TPointSummary {
    TOutcome Outcome = TOutcome::Missed;
    std::uint8_t Mark = 0;
};

// The summaries of the cells (of CellGrid(grid)) that refinement computes at
// `level`, in the batch's order; nullopt for a cell whose outcome is not known.
using TEvaluate =
    std::function<std::vector<std::optional<TPointSummary>>(int level, const std::vector<std::size_t>& cells)>;

struct TRefinement {
    std::vector<std::size_t> Computed;  // cells, level by level, ascending within a level
    // Per cell of CellGrid(grid): the outcome of a computed cell, else that
    // of the finest filled square it lies in (a point on the side of a
    // coarse filled square and of a finer one takes the finer one's); nullopt
    // outside the shard's squares, or where a square has a corner of unknown
    // outcome and so was neither filled nor split.
    std::vector<std::optional<TOutcome>> Filled;
};

// Runs the refinement of the shard's squares, asking `evaluate` once per
// level for the cells that level computes.
TRefinement Refine(const TMapGrid& grid, const TShard& shard, const TEvaluate& evaluate);

// Called at each level's start and then as ComputeMap's progress is.
using TRefineProgress = std::function<void(int level, std::size_t done, std::size_t total)>;

// Computes the shard's refined map with RunPutts (the grid's parameters and
// mode) level by level; returns its computed cells (of CellGrid(grid)) in
// cell order. Once `stop` reads true no further putt starts (as
// TBatchHooks::Stop) and what is returned is meaningless.
std::vector<TMapRow> ComputeRefinedMap(const TMapGrid& grid, const TShard& shard, unsigned threads,
                                       const TRefineProgress& progress = {},
                                       const std::atomic<bool>* stop = nullptr);

// Checks that `lines` (in cell order) are exactly the cells the shard's
// refinement computes, given their outcomes: throws TMapError, prefixed by
// `where`, for a cell the refinement needs that is missing and for one it
// would not compute.
void CheckRefinedLines(const TMapGrid& grid, const TShard& shard, const std::vector<TMapLine>& lines,
                       const std::string& where);

// The outcome of every cell of CellGrid(grid), filled squares included.
std::vector<std::optional<TOutcome>> RefinedOutcomes(const TMapGrid& grid, const std::vector<TMapLine>& lines);

}  // namespace putt
