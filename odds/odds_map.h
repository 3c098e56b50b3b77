// A capture map over speed x aim read for the odds: per cell of its (fine)
// grid the outcome and, for a miss, the distance from the hole's centre at
// which the ball came to rest (the leave).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "maps/map_file.h"

namespace putt {

struct TOddsMap {
    TMapGrid Grid;  // the cells' grid: CellGrid of the file's (over aim, Refine 0)
    std::vector<std::optional<TOutcome>> Outcome;  // per cell; nullopt where the map has none
    // Per cell, m: 0 for a holed putt; for a miss, the distance of the ball's
    // centre from the hole's centre where its putt ended; NaN where not known
    // (a miss decided early stops before it is at rest).
    std::vector<double> Leave;
    std::size_t Computed = 0;  // the cells the file has a row for
    // Misses whose rest is not known: decided early, or still moving at the
    // time limit (counted at where they were then).
    std::size_t DecidedMisses = 0, MovingMisses = 0;
};

// The map of `file`. The leave of a cell a refined map filled is
// interpolated between the corners of the square it was filled from (all
// four of one outcome); that of a computed cell is its row's. Throws
// TMapError for a map over offsets rather than aims.
TOddsMap OddsMapOf(const TMapFile& file);

}  // namespace putt
