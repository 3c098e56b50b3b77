#include "maps/refine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "putts/number_format.h"

namespace putt {
namespace {

// Per cell of the fine grid, while refining: not computed, waiting in the
// level's batch, computed with an unknown outcome, or the outcome itself.
constexpr std::int8_t kNone = -1;
constexpr std::int8_t kQueued = -2;
constexpr std::int8_t kUnknown = -3;

// The fine grid's shape. Index i runs along the speed axis, j along the
// offset axis; cell = i * Fine1 + j, speed-major as every map.
struct TGeometry {
    std::size_t Scale = 1;                // 2^L, fine steps per step of the grid
    std::size_t Fine0 = 1, Fine1 = 1;     // values of the fine axes
    std::size_t Squares0 = 1, Squares1 = 1;  // squares of the grid along each axis
    bool Extent0 = false, Extent1 = false;   // the axis has more than one value
    std::size_t Cell(std::size_t i, std::size_t j) const { return i * Fine1 + j; }
};

TGeometry GeometryOf(const TMapGrid& grid) {
    TGeometry g;
    g.Scale = std::size_t{1} << grid.Refine;
    const std::size_t c0 = grid.Speed.Count(), c1 = grid.Offset.Count();
    g.Extent0 = c0 > 1;
    g.Extent1 = c1 > 1;
    g.Squares0 = g.Extent0 ? c0 - 1 : 1;
    g.Squares1 = g.Extent1 ? c1 - 1 : 1;
    g.Fine0 = (c0 - 1) * g.Scale + 1;
    g.Fine1 = (c1 - 1) * g.Scale + 1;
    return g;
}

TAxis FineAxis(const TAxis& axis, int levels) {
    TAxis fine;
    fine.Min = axis.Min;
    fine.Step = std::ldexp(axis.Step, -levels);  // exact unless subnormal (ValidateRefine checks)
    // Half a fine step past the grid's last value: the fine axis ends on it
    // whatever the rounding of Count's quotient, and a Max off the grid does
    // not add fine values beyond the grid's last one.
    fine.Max = axis.Value(axis.Count() - 1) + fine.Step / 2;
    return fine;
}

// Shard K of N takes the K-th of N runs of consecutive squares of the grid
// (speed-major): bands of speeds. Interleaved squares, as a plain map's cells
// are, would balance the shards better but put every side between two
// shards, and each point of the grid into up to four of them; on the
// README's map refined three times, 8 interleaved shards compute 1.20 times
// the whole map's putts and the largest 1.98 times the mean shard; 8 runs
// 1.05 and 1.32 times.
bool SquareInShard(const TGeometry& g, const TShard& shard, std::size_t square) {
    const std::size_t squares = g.Squares0 * g.Squares1;
    // Below 10 million squares times 2^31 shards: no overflow in 64 bits.
    return square * static_cast<std::uint64_t>(shard.Count) / squares == static_cast<std::uint64_t>(shard.Index - 1);
}

// The corner (least indices) of a square; its size follows from its level.
struct TSquare {
    std::size_t I = 0, J = 0;
};

struct TFill {
    TSquare Square;
    int Level = 0;
    std::int8_t Outcome = 0;
};

}  // namespace

TMapGrid CellGrid(const TMapGrid& grid) {
    if (grid.Refine == 0) return grid;
    TMapGrid cells = grid;
    cells.Speed = FineAxis(grid.Speed, grid.Refine);
    cells.Offset = FineAxis(grid.Offset, grid.Refine);
    cells.Refine = 0;
    return cells;
}

void ValidateRefine(const TMapGrid& grid) {
    const std::string option = "--refine " + std::to_string(grid.Refine);
    if (grid.Refine < 0 || grid.Refine > kMaxRefine)
        throw TUsageError("--refine must be 0 to " + std::to_string(kMaxRefine) + ", not " +
                          std::to_string(grid.Refine));
    if (grid.Refine == 0) return;
    const TMapGrid cells = CellGrid(grid);
    try {
        ValidateMapGrid(cells);
    } catch (const TUsageError& e) {
        throw TUsageError(option + ", the fine grid: " + e.what());
    }
    const TGeometry g = GeometryOf(grid);
    for (const auto& [axis, fine, count] : {std::tuple{grid.Speed, cells.Speed, g.Fine0},
                                            std::tuple{grid.Offset, cells.Offset, g.Fine1}})
        if (std::ldexp(fine.Step, grid.Refine) != axis.Step || fine.Count() != count)
            throw TUsageError(option + ": a step of " + FormatExact(axis.Step) +
                              " cannot be divided that often in double precision");
}

int CellLevel(const TMapGrid& grid, std::size_t cell) {
    const TGeometry g = GeometryOf(grid);
    const std::size_t i = cell / g.Fine1, j = cell % g.Fine1;
    // Trailing zero bits: the coarsest level whose points include the index.
    const auto finest = [&](std::size_t index) {
        return index == 0 ? 0 : std::max(0, grid.Refine - std::countr_zero(index));
    };
    return std::max(finest(i), finest(j));
}

std::size_t SquareCount(const TMapGrid& grid) {
    const TGeometry g = GeometryOf(grid);
    return g.Squares0 * g.Squares1;
}

std::size_t ShardUnits(const TMapGrid& grid) { return grid.Refine ? SquareCount(grid) : grid.CellCount(); }

std::string ShardUnitsError(const TShard& shard, const TMapGrid& grid) {
    if (grid.Refine == 0) return ShardCountError(shard, grid);
    return "shard " + shard.Text() + ": more shards than the refined map's " + std::to_string(SquareCount(grid)) +
           " squares of the grid";
}

bool RefinedShardContains(const TMapGrid& grid, const TShard& shard, std::size_t cell) {
    const TGeometry g = GeometryOf(grid);
    // The squares whose closed extent holds index `index` of an axis: one
    // inside, two on a side between squares.
    const auto squares = [&](std::size_t index, bool extent, std::size_t count) {
        std::array<std::size_t, 2> found{};
        std::size_t n = 0;
        if (!extent) return std::pair{found, std::size_t{1}};
        const std::size_t s = index / g.Scale;
        if (s < count) found[n++] = s;
        if (index % g.Scale == 0 && s > 0) found[n++] = s - 1;
        return std::pair{found, n};
    };
    const auto [a, na] = squares(cell / g.Fine1, g.Extent0, g.Squares0);
    const auto [b, nb] = squares(cell % g.Fine1, g.Extent1, g.Squares1);
    for (std::size_t x = 0; x < na; ++x)
        for (std::size_t y = 0; y < nb; ++y)
            if (SquareInShard(g, shard, a[x] * g.Squares1 + b[y])) return true;
    return false;
}

TRefinement Refine(const TMapGrid& grid, const TShard& shard, const TEvaluate& evaluate) {
    const TGeometry g = GeometryOf(grid);
    std::vector<std::int8_t> state(g.Fine0 * g.Fine1, kNone);
    std::vector<std::uint8_t> marks(state.size(), 0);  // PuttMark of each computed cell
    TRefinement r;
    std::vector<std::size_t> batch;  // the level's cells to compute
    const auto queue = [&](std::size_t i, std::size_t j) {
        const std::size_t cell = g.Cell(i, j);
        if (state[cell] != kNone) return;
        state[cell] = kQueued;
        batch.push_back(cell);
    };
    const auto compute = [&](int level) {
        if (batch.empty()) return;
        std::sort(batch.begin(), batch.end());
        const std::vector<std::optional<TPointSummary>> points = evaluate(level, batch);
        for (std::size_t n = 0; n < batch.size(); ++n) {
            state[batch[n]] = points[n] ? static_cast<std::int8_t>(points[n]->Outcome) : kUnknown;
            if (points[n]) marks[batch[n]] = points[n]->Mark;
        }
        r.Computed.insert(r.Computed.end(), batch.begin(), batch.end());
        batch.clear();
    };

    // Level 0: the corners of the shard's squares of the grid.
    std::vector<TSquare> active;
    for (std::size_t a = 0; a < g.Squares0; ++a)
        for (std::size_t b = 0; b < g.Squares1; ++b)
            if (SquareInShard(g, shard, a * g.Squares1 + b)) active.push_back({a * g.Scale, b * g.Scale});
    const auto extent = [&](int level) {  // fine steps along each axis of a square of that level
        const std::size_t side = g.Scale >> level;
        return std::pair{g.Extent0 ? side : 0, g.Extent1 ? side : 0};
    };
    {
        const auto [d0, d1] = extent(0);
        for (const TSquare& s : active)
            for (std::size_t x : {std::size_t{0}, d0})
                for (std::size_t y : {std::size_t{0}, d1}) queue(s.I + x, s.J + y);
        compute(0);
    }

    // Each level: fill the squares whose corners agree in outcome and mark,
    // split the others.
    std::vector<TFill> fills;  // in level order, so that a finer fill is painted last
    for (int level = 0; level < grid.Refine && !active.empty(); ++level) {
        const auto [d0, d1] = extent(level);
        const std::size_t h0 = d0 / 2, h1 = d1 / 2;
        std::vector<TSquare> next;
        for (const TSquare& s : active) {
            const std::array<std::size_t, 4> at = {g.Cell(s.I, s.J), g.Cell(s.I + d0, s.J), g.Cell(s.I, s.J + d1),
                                                   g.Cell(s.I + d0, s.J + d1)};
            if (std::any_of(at.begin(), at.end(), [&](std::size_t c) { return state[c] < 0; }))
                continue;  // an unknown corner: neither filled nor split
            if (std::all_of(at.begin(), at.end(),
                            [&](std::size_t c) { return state[c] == state[at[0]] && marks[c] == marks[at[0]]; })) {
                fills.push_back({s, level, state[at[0]]});
                continue;
            }
            for (std::size_t x : {std::size_t{0}, h0, d0})
                for (std::size_t y : {std::size_t{0}, h1, d1}) queue(s.I + x, s.J + y);
            // Four children, or two along an axis of one value.
            for (std::size_t x = 0; x < (h0 ? 2 : 1); ++x)
                for (std::size_t y = 0; y < (h1 ? 2 : 1); ++y) next.push_back({s.I + x * h0, s.J + y * h1});
        }
        compute(level + 1);
        active = std::move(next);
    }

    r.Filled.assign(state.size(), std::nullopt);
    for (const TFill& f : fills) {
        const auto [d0, d1] = extent(f.Level);
        for (std::size_t i = f.Square.I; i <= f.Square.I + d0; ++i)
            for (std::size_t j = f.Square.J; j <= f.Square.J + d1; ++j)
                if (state[g.Cell(i, j)] == kNone) r.Filled[g.Cell(i, j)] = static_cast<TOutcome>(f.Outcome);
    }
    for (std::size_t cell : r.Computed)
        if (state[cell] >= 0) r.Filled[cell] = static_cast<TOutcome>(state[cell]);
    return r;
}

std::vector<TMapRow> ComputeRefinedMap(const TMapGrid& grid, const TShard& shard, unsigned threads,
                                       const TRefineProgress& progress, const std::atomic<bool>* stop) {
    const TMapGrid cells = CellGrid(grid);
    std::vector<TMapRow> rows;
    Refine(grid, shard, [&](int level, const std::vector<std::size_t>& batch) {
        std::vector<TPuttSetup> setups;
        for (std::size_t cell : batch) setups.push_back(CellSetup(cells, cell));
        TBatchHooks hooks;
        hooks.Stop = stop;
        if (progress)
            hooks.Progress = [&progress, level](std::size_t done, std::size_t total) { progress(level, done, total); };
        std::vector<TPuttResult> results = RunPutts(setups, grid.Params, threads, hooks);
        std::vector<std::optional<TPointSummary>> points;
        for (std::size_t n = 0; n < batch.size(); ++n) {
            points.push_back(TPointSummary{results[n].Outcome, PuttMark(results[n])});
            rows.push_back({batch[n], std::move(results[n])});
        }
        return points;
    });
    std::sort(rows.begin(), rows.end(), [](const TMapRow& a, const TMapRow& b) { return a.Cell < b.Cell; });
    return rows;
}

namespace {

const TMapLine* FindLine(const std::vector<TMapLine>& lines, std::size_t cell) {
    const auto it = std::lower_bound(lines.begin(), lines.end(), cell,
                                     [](const TMapLine& line, std::size_t c) { return line.Cell < c; });
    return it != lines.end() && it->Cell == cell ? &*it : nullptr;
}

}  // namespace

void CheckRefinedLines(const TMapGrid& grid, const TShard& shard, const std::vector<TMapLine>& lines,
                       const std::string& where) {
    const TMapGrid cells = CellGrid(grid);
    const auto describe = [&](std::size_t cell) {
        return "cell " + std::to_string(cell) + " (speed " + cells.Speed.ValueText(cells.SpeedIndex(cell)) +
               " m/s, offset " + cells.Offset.ValueText(cells.OffsetIndex(cell)) + " m)";
    };
    TRefinement r = Refine(grid, shard, [&](int level, const std::vector<std::size_t>& batch) {
        std::vector<std::optional<TPointSummary>> points;
        for (std::size_t cell : batch) {
            const TMapLine* line = FindLine(lines, cell);
            if (!line)
                throw TMapError(where + ": " + describe(cell) + " is missing: " +
                                (level == 0 ? std::string("it is a point of the grid")
                                            : "a square around it has corners of different outcomes or marks "
                                              "(level " + std::to_string(level) + ")"));
            points.push_back(TPointSummary{line->Outcome, line->Mark});
        }
        return points;
    });
    std::sort(r.Computed.begin(), r.Computed.end());
    for (const TMapLine& line : lines)
        if (!std::binary_search(r.Computed.begin(), r.Computed.end(), line.Cell))
            throw TMapError(where + ": " + describe(line.Cell) +
                            " is not a point the refinement computes: the corners of its squares agree");
}

std::vector<std::optional<TOutcome>> RefinedOutcomes(const TMapGrid& grid, const std::vector<TMapLine>& lines) {
    return Refine(grid, TShard{}, [&](int, const std::vector<std::size_t>& batch) {
               std::vector<std::optional<TPointSummary>> points;
               for (std::size_t cell : batch) {
                   const TMapLine* line = FindLine(lines, cell);
                   points.push_back(line ? std::optional(TPointSummary{line->Outcome, line->Mark}) : std::nullopt);
               }
               return points;
           })
        .Filled;
}

}  // namespace putt
