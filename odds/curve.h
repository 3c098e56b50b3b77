// The odds over distance: per distance the best strokes, written as CSV
// beside the PGA Tour's published make percentages.
#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "odds/odds.h"

namespace putt {

struct TCurvePoint {
    double Distance = 0;          // m
    TOdds ForMaking, ForPutts;    // the best strokes
    double PastForMaking = 0, PastForPutts = 0;  // m rolled past without the hole (NaN: not at rest)
};

// The Tour's make probability at `feet` where it is published at that
// distance (Broadie, ShotLink: 2, 3, 4, 5, 6, 8, 10, 15, 20, 30, 40, 50 and
// 60 ft, within 0.05 ft); nullopt elsewhere.
std::optional<double> TourMake(double feet);
struct TTourPoint {
    double Feet, Make;
};
extern const std::vector<TTourPoint> kTourMakes;

// distance_m, distance_ft, make, make_error, three_putts, expected_putts,
// mean_leave_m, aim, speed, rolls_past_m (the best for making), then the
// best for expected putts: putts_aim, putts_speed, putts_rolls_past_m,
// putts_expected, putts_make; outside (the mass beyond the map), tour_make.
// Probabilities as fractions.
void WriteCurveCsv(std::ostream& out, const std::vector<TCurvePoint>& curve);

}  // namespace putt
