// The tool's commands, apart from the parsing of the command line: `run`
// (one putt), `map` (a grid of putts, or one shard of it), `merge` (shards
// joined into the whole map), `params` (the parameter file), `aim` (the line
// that holes) and `green` (a real green described and drawn).
//
// Errors: TUsageError or ESimError for an option value that is not valid (a
// number text TextToFloat rejects gives the window's message), TMapError for
// map files that do not fit, TParamsError for a parameter file that cannot be
// used (all before any output is written), std::runtime_error for a file that cannot be
// written. Every output file of a command is replaced only once all of them
// are written (see output_file.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "maps/map_file.h"

namespace putt::cli {

struct TRunArgs {
    std::string Speed = "1.95";    // m/s, as typed in the window
    std::string Offset = "0";      // m, as typed in the window
    std::string Aim = "0";         // degrees, the aim line's direction from +x towards +y
    std::string TimeLimit = "5";   // s, simulated
    std::string CsvPath;           // the course as CSV; none if empty
    std::int64_t Every = 1000;     // steps between CSV rows
    std::string PngPrefix;         // PREFIX-top.png and PREFIX-side.png; none if empty
    std::int64_t PngEvery = 0;     // steps between frames; 0 for the final state only
    std::string PathPrefix;        // PREFIX-path-top.png and PREFIX-path-side.png; none if empty
    std::string FilmPath;          // the film as an animated GIF; none if empty
    std::string FilmEvery;         // ms of simulated time between film frames; 10 if empty
    std::string FilmSpeed;         // the film's speed, 1 for real time, 0.1 ten times slower; 1 if empty
    std::string PlotPath;          // z(t) and |v|(t) as a PNG file; none if empty
    std::string ParamsPath;        // the parameter file; the defaults if empty
    bool TimeLimitGiven = false;   // --time-limit given: it wins over the file's time limit
    std::string Approach = "exact";  // "exact" or "rolling" (putts/rolling_approach.h)
    std::string Handover;            // m, the rolling approach's handover distance; the default if empty
};

// SIGINT or SIGTERM as a command sees it (cli/main.cpp): a map that is
// computing takes the request and stops itself, keeping its journal;
// anywhere else the process ends at once, its temporaries removed.
struct TStopSignal {
    std::atomic<bool> Requested{false};  // a signal came
    std::atomic<bool> Honoured{false};   // a command is watching Requested now
};

// A map stopped by a signal; the message says what is kept and how to go on.
class TInterrupted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TMapArgs {
    std::string SpeedMin = "0.5", SpeedMax = "2.5", SpeedStep = "0.1";      // m/s
    std::string OffsetMin = "-0.06", OffsetMax = "0.06", OffsetStep = "0.01";  // m
    // degrees: a map over speed x aim in place of the offsets when any is given
    std::string AimMin = "-4", AimMax = "4", AimStep = "0.5";
    bool OffsetGiven = false, AimGiven = false;  // an --offset-* or --aim-* option was given
    std::string TimeLimit = "5";  // s, simulated, per putt
    bool ToRest = false;          // every putt to rest or the limit, not only until decided
    int Refine = 0;               // L: the grid 2^L times finer, computed where the outcome changes
    unsigned Threads = 1;
    std::string Shard = "1/1";    // K/N
    std::string CsvPath;          // standard output if empty
    std::string PngPath;          // the chart; none if empty
    bool Resume = false;          // go on from the journal CsvPath + ".partial"
    TProgress Progress;           // none if empty; a refined map calls it once per level
    std::string ParamsPath;       // the parameter file; the defaults if empty
    bool TimeLimitGiven = false;  // --time-limit given: it wins over the file's time limit
    TStopSignal* Stop = nullptr;  // none if null
    std::ostream* Notes = nullptr;  // where a resumed map says what it kept; none if null
    // For the tests of interrupted maps: once the journal holds this many
    // rows, no further putt starts until Stop is requested (the putts
    // running then finish and are journaled). Only with a journal and Stop.
    std::optional<std::size_t> HoldAtRows;
    std::string Approach = "exact";  // "exact" or "rolling"
    std::string Handover;            // m; the default if empty
};

// The journal of a map written to `csv_path`: beside it, with ".partial" added.
std::string JournalPath(const std::string& csv_path);

struct TMergeArgs {
    std::vector<std::string> Inputs;  // the shards' CSV files
    std::string CsvPath;              // standard output if empty
    std::string PngPath;              // the chart; none if empty
};

struct TAimArgs {
    std::string Distance = "3";   // m, from the start to the hole's centre (not on a real green)
    bool DistanceGiven = false;   // --distance given
    std::string AimWidth = "4";   // degrees, half the default aim range
    // Ranges in place of the default grid; each pair of min/max/step all or none.
    std::string SpeedMin, SpeedMax, SpeedStep;  // m/s
    std::string AimMin, AimMax, AimStep;        // degrees
    std::string TimeLimit = "5";  // s, simulated, per putt
    bool TimeLimitGiven = false;
    std::string ParamsPath;       // the parameter file; the defaults if empty
    unsigned Threads = 1;
    std::string CsvPath;          // the map as CSV; none if empty
    std::string PngPath;          // the map's chart; none if empty
    TProgress Progress;           // none if empty
    std::string Approach = "exact";  // "exact" or "rolling"
    std::string Handover;            // m; the default if empty
};

struct TGreenArgs {
    std::string Heights;              // the raster of the green's heights
    std::string Outline;              // the raster of its putting surface; none if empty
    std::string Hole;                 // "X,Y", the hole's centre in the raster's coordinates; none if empty
    std::string PngPath;              // the green-book picture; none if empty
    std::string HeightsTextPath;      // the grid as a heights text (inputs/heights_text.h); none if empty
    std::string Contour = "0.025";    // m, between contour lines
    std::string PlaneRadius = "0.3";  // m, the cup's plane around the hole
};

struct TParamsArgs {
    std::string ParamsPath;  // print this file's whole set; the defaults if empty
};

// Each writes its report, CSV or file to `out` and returns the exit status (0).
// MapCommand throws TInterrupted when args.Stop stops it.
int RunCommand(const TRunArgs& args, std::ostream& out);
int MapCommand(const TMapArgs& args, std::ostream& out);
int MergeCommand(const TMergeArgs& args, std::ostream& out);
int ParamsCommand(const TParamsArgs& args, std::ostream& out);
int AimCommand(const TAimArgs& args, std::ostream& out);
// Throws TRasterError for a raster that cannot be used.
int GreenCommand(const TGreenArgs& args, std::ostream& out);

// The map grid of the texts of `args`; throws ESimError or TUsageError.
TMapGrid MapGridOf(const TMapArgs& args);

}  // namespace putt::cli
