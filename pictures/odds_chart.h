// The pictures of the odds: the make probability over speed x aim with the
// stroke's spread drawn about the best line, and the curve over distance
// beside the PGA Tour's published make percentages.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "odds/curve.h"
#include "odds/odds.h"

namespace putt {

// Per point of the map, the make probability of a stroke aimed there
// (viridis, 0 dark to the highest yellow); the holing region's cells
// outlined in white; ellipses of one and two standard deviations of the
// stroke about `best`, which is marked.
void WriteOddsChart(const TOddsMap& map, const TStroke& stroke, const TOdds& best, std::ostream& out);

// Make probability (%) over distance (ft): the program's best stroke for
// making, and the Tour's published figures; `skill` names the stroke model.
void WriteCurveChart(const std::vector<TCurvePoint>& curve, const TUserParams& set, const std::string& skill,
                     std::ostream& out);

}  // namespace putt
