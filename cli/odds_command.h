// `putt odds`: the odds of a real stroke on a putt (odds/), printed; the
// curve over distances as CSV and a chart.
#pragma once

#include <ostream>
#include <string>

#include "maps/map.h"

namespace putt::cli {

struct TOddsArgs {
    std::string ParamsPath;         // the green; the defaults if empty
    std::string Distance = "3";     // m, from the start to the hole's centre
    std::string Distances;          // "D1,D2,...": the curve over these distances (m)
    std::string Skill;              // "tour" or "amateur"; tour if neither it nor the spreads are given
    std::string AimSd, LengthSd;    // degrees, percent: a stroke model of one's own, both or none
    std::string Aim, Speed;         // degrees, m/s: the stroke asked about, both or none
    std::string PngPath;            // the picture (the map's odds, or the curve); none if empty
    std::string CsvPath;            // the putt's map, or the curve, as CSV; none if empty
    std::string MapPath;            // the putt's map read from this file, not computed
    // Every map read from this directory where there, else computed and
    // written there (odds/maps_dir.h); none if empty.
    std::string MapsDir;
    std::string Shard;              // "K/N": only the maps of this share of Distances, into MapsDir
    // "exact" or "rolling" (putts/rolling_approach.h) for every map computed;
    // if empty, exact, or the approach of the map read with MapPath.
    std::string Approach;
    std::string Handover;           // m, the rolling approach's handover distance; the default if empty
    std::string PerSd = "1";        // steps of each map's fine grid to a standard deviation of the stroke
    int Refine = 1;                 // each map refined this many times
    unsigned Threads = 1;
    TProgress Progress;             // none if empty
};

// Writes the report (or the curve's table) to `out`; returns 0. Throws as
// the other commands do (cli/commands.h).
int OddsCommand(const TOddsArgs& args, std::ostream& out);

}  // namespace putt::cli
