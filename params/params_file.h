// The parameter file: every user-settable parameter of the simulation in a
// TOML file, read, checked and printed.
//
// A file may set any subset of the keys; the rest keep the program's
// defaults, bit for bit. `putt params` prints the default file, commented,
// and every double in it is written in the shortest text that reads back to
// the same bits, so that a run with the printed file is the very run without
// it.
//
// The green's rolling resistance may be given as a stimpmeter reading
// (`[green] stimp`, feet) instead of its rolling arm: the reader then sets the
// arm that makes the stimpmeter's roll stop at the reading (stimp.h).
//
// A real green: `[green] surface` names a raster of its heights, `outline`
// one of its putting surface (rasters/raster_reader.h), relative to the
// parameter file; `[hole] x, y` and `[putt] start_x, start_y` place the hole
// and the ball on it in the raster's coordinates. The reader reads the
// rasters and refuses a hole or a start off the raster, on no-data or off the
// putting surface, a start within the hole, a hole where the green is too
// steep to cut a cup (kMaxCupGrade), and a slope given with a real green.
//
// Errors: TParamsError, whose message names the file, the line and the key
// (`green.toml:7: hole.radius: ...`), and for a raster the raster's file and
// what is wrong with it. The tools exit with status 2 on it.
// Keys and values are ASCII: a character outside ASCII is refused anywhere
// but in a comment (a file's name writes others as \uXXXX escapes).
// A build without rasters/ (the page) refuses `surface` and `outline`.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/user_params.h"

namespace putt {

class TParamsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file as read: the simulation's set and what lies outside it.
struct TParamsFile {
    TUserParams Params;               // the set, the defaults where the file is silent
    std::optional<double> TimeLimit;  // s, simulated per putt (`[putt] time_limit`), if given
    std::optional<double> Stimp;      // ft, the stimpmeter reading, if the file gave one
    // The rasters of a real green (`[green] surface`, `outline`) as read: the
    // file's text joined to the parameter file's folder; empty if not given.
    // Params.Surface holds them too (its Source and OutlineSource).
    std::string Surface;
    std::string Outline;
};

// bytes: the largest parameter file read. Every key with a comment is some
// 3 kB; a file past a megabyte is no parameter file (an endless pipe, a
// device, a file named by mistake) and is refused before it fills memory.
inline constexpr std::uint64_t kMaxParamsFileBytes = 1 << 20;

// Reads TOML text; `name` names it in messages (a file's path), `folder` is
// where the rasters' relative names start (the parameter file's folder; the
// working directory if empty).
TParamsFile ReadParamsText(std::string_view text, const std::string& name, const std::string& folder = "");
// Reads a file: a regular file or a pipe of at most kMaxParamsFileBytes
// (inputs/input_file.h), its rasters' names relative to its folder. A file
// that cannot be read, a directory, a device, or one too large is a
// TParamsError too, naming the file.
TParamsFile ReadParamsFile(const std::string& path);

// A value given without a file: a whole number, as a file's integer, a
// double, or a file's name (green.surface, green.outline).
using TParamsValue = std::variant<std::int64_t, double, std::string>;
// A table's values given without a file (the Python module's dict of
// tables).
struct TParamsTable {
    std::string Name;  // "green"
    std::vector<std::pair<std::string, TParamsValue>> Values;  // {"stimp", 10.5}, ...
};
// Reads tables as a file setting the same keys in the same order reads them:
// the same set and the same refusals, whose messages name `name` and the
// key, without a line ("params: green.stimp: ..."). Rasters' relative names
// start at the working directory.
TParamsFile ReadParamsTables(const std::vector<TParamsTable>& tables, const std::string& name);
// Whether table.name takes a file's name (green.surface, green.outline)
// rather than a number.
bool IsParamsPathKey(std::string_view table, std::string_view name);

// Whether the reader may open the rasters a text names (green.surface,
// green.outline): yes unless turned off. A program that reads texts from
// anyone, to test the reader (the fuzzer), turns it off: a key naming a
// raster is then refused as it is read, before any file is opened, so no
// text can make it open a path of its choosing (a device, a FIFO, a file
// of gigabytes). For the whole process, from any thread.
void AllowRasterFiles(bool allowed);

// The set alone, for callers without a time limit (the Python module).
TUserParams ReadUserParamsText(std::string_view text, const std::string& name = "parameters");
TUserParams ReadUserParamsFile(const std::string& path);

// The whole file for `set` with every key, its unit and meaning in a
// comment, and the green's stimpmeter reading as a comment;
// ParamsFileText(TUserParams{}, 5) is what `putt params` prints.
std::string ParamsFileText(const TUserParams& set, double time_limit);

// The keys of `set` that differ from the defaults, as TOML dotted keys on one
// line ("ball.mass=0.05 hole.radius=0.054"), each value in its shortest
// exact text; empty for the default set. ReadUserParamsText of the same
// keys, one per line, gives `set` back bit for bit.
std::string NonDefaultParams(const TUserParams& set);

}  // namespace putt
