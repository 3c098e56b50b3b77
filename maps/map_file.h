// The capture map's file: a CSV with the grid's options on its first line,
// written, read back and checked field by field, and shards joined into the
// whole map.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "maps/map.h"

namespace putt {

// A map file that cannot be read or shards that do not fit together.
class TMapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a putt got to its outcome, as far as a refined map tells the corners
// of a square apart besides their outcomes (maps/refine.h): 1 for a putt
// that lipped out after it had reached the cup's bottom (it was in the cup
// and came out again), 0 for any other. Chosen by measurement (docs/cli.md);
// the same whether the map stops its putts once decided or runs them to
// rest, as the outcome is.
std::uint8_t PuttMark(TOutcome outcome, std::int64_t bottom_steps);
std::uint8_t PuttMark(const TPuttResult& r);

// One map file, whole or a shard: its grid and its rows as text.
struct TMapLine {
    std::size_t Cell = 0;
    TOutcome Outcome = TOutcome::Missed;
    std::string Text;       // the whole CSV row, without the line end
    std::uint8_t Mark = 0;  // PuttMark of the row
};

struct TMapFile {
    TMapGrid Grid;
    TShard Shard;
    std::vector<TMapLine> Lines;  // in cell order
    // The outcome of every cell of the grid, nullopt where the file has none.
    std::vector<std::optional<TOutcome>> Outcomes() const;
};

TMapFile MakeMapFile(const TMapGrid& grid, const TShard& shard, const std::vector<TMapRow>& rows);
std::string FormatMapRow(const TMapGrid& grid, const TMapRow& row);

// "# putt map ..." [, "# params ..." when the set is not the default]
// [, "# shard K/N"], the column names, the rows.
void WriteMapCsv(std::ostream& out, const TMapFile& file);

// The largest map file read (a journal too). A row is at most some 250
// bytes (7 digits of cell, two 12-digit values, the two longest names, four
// 17-digit doubles, four 19-digit step counts) and a short message; the
// header lines at most some 1.5 kB (the grid, every key of `# params`).
// Twice and more that, a line past its bound or a file past the largest
// map's is no map file (an endless pipe, a file named by mistake), refused
// before it fills memory.
inline constexpr std::size_t kMaxMapHeaderLineBytes = 4096;
inline constexpr std::size_t kMaxMapRowBytes = 1024;
inline constexpr std::uint64_t kMaxMapFileBytes =
    4 * std::uint64_t{kMaxMapHeaderLineBytes} + std::uint64_t{kMaxCells} * kMaxMapRowBytes;

// Reads what WriteMapCsv wrote; throws TMapError naming `name` and the line,
// or what a read of `in` throws.
TMapFile ReadMapCsv(std::istream& in, const std::string& name);

// Reads the map file at `path`: a regular file or a pipe of at most
// kMaxMapFileBytes (inputs/input_file.h); throws TMapError, or TInputError
// for a file that cannot be read.
TMapFile ReadMapFile(const std::string& path);

// Joins the shards of one map into the whole map. Throws TMapError if they
// are of different grids or parameters, if a shard is missing or given twice, or if a cell
// is missing or repeated. `names` name the files in messages.
TMapFile MergeShards(const std::vector<TMapFile>& shards, const std::vector<std::string>& names);

}  // namespace putt
