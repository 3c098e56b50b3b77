// The maps behind the odds kept in a directory, one `putt map` CSV file per
// map, so that the maps of a curve can be computed in shards (each its share
// of the distances, on as many machines) and read back by a later run.
#pragma once

#include <string>

#include "odds/odds.h"

namespace putt {

// The file name of the map of `grid`: "putt-<D>m.csv" for a putt's own map
// (run to rest, for its leaves), "next-<D>m.csv" for a next putt's (decided
// early), D the distance to the hole's centre in m, written so that it reads
// back to the same double.
std::string MapFileName(const TMapGrid& grid);

// A source that reads each map from `dir` where its file is there, else
// computes it with `compute` and writes it there (whole or not at all: two
// runs writing the same map leave one whole file). Throws TMapError for a
// file of that name computed on another grid, green or approach.
TMapSource MapsDirSource(std::string dir, TMapSource compute);

}  // namespace putt
