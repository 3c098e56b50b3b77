// The odds of a real stroke: a capture map over speed x aim integrated
// against the stroke's spread (odds/stroke.h) gives the make probability,
// where misses stop, the probability of three putts or more and the
// expected number of putts to hole out; searched over the map's aims and
// speeds, the stroke best for making and the one best for expected putts.
//
// The integration: each cell of the map stands for the outcome over its
// box, half a step either side of its speed and its aim, and the stroke's
// distribution has an exact mass over each box (the aim and the length
// errors are independent normals, so it is a product of two differences of
// the normal distribution function). What lies beyond the map is counted as
// missed and reported (Outside). The error of the integration is estimated
// from the map's resolution: the same sum over every other point of the
// map, with boxes twice as wide, differs from the full one by about what
// the full one errs by at most.
//
// The expected putts: a miss leaves a next putt from where it stopped. Its
// odds are the program's own: the make probability of the stroke best for
// making from that distance on the same green (TNextPutts, a few distances
// computed likewise, interpolated linearly, 1 at the hole). A missed second
// putt is taken to drop the third time, so that
//   E = 1 + P(miss) + sum over misses of P(cell) (1 - M(leave)),
//   P(three putts or more) = sum over misses of P(cell) (1 - M(leave)).
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "odds/odds_map.h"
#include "odds/stroke.h"

namespace putt {

// The make probability of a next putt by its length, linear between the
// table's distances, 1 at 0, the last one's beyond the last.
struct TNextPutts {
    std::map<double, double> Make;  // m -> probability
    double MakeAt(double distance) const;
};

struct TOdds {
    double Aim = 0, Speed = 0;  // degrees, m/s: where the stroke is aimed
    double Make = 0;            // probability
    double MakeHalf = 0;        // the same at half the map's resolution
    double Outside = 0;         // the stroke's mass beyond the map (or on cells it has none for)
    double ThreePutts = 0;      // probability of three putts or more
    double ExpectedPutts = 0;
    // Of the misses whose leave is known (Missed of them):
    double Missed = 0;          // probability
    double MeanLeave = 0;       // m
    double Within09 = 0;        // share within 0.9 m of the hole's centre
    double Beyond18 = 0;        // share beyond 1.8 m
    double UnknownLeave = 0;    // probability of misses whose leave is not known
    double MakeError() const;   // the estimated error of Make: |Make - MakeHalf|
};

// The odds of a stroke aimed at `aim` (degrees) with the pace `speed` (m/s)
// on `map`; `next` gives the next putt's odds (a miss of unknown leave, and
// the mass beyond the map, take those of the map's own length).
TOdds StrokeOdds(const TOddsMap& map, const TStroke& stroke, double aim, double speed, const TNextPutts& next);

struct TBestStrokes {
    TOdds ForMaking;  // the highest make probability (the least expected putts among equals)
    TOdds ForPutts;   // the least expected putts
};

// The best over every point of the map's grid as the stroke's aim and pace.
TBestStrokes BestStrokes(const TOddsMap& map, const TStroke& stroke, const TNextPutts& next);

// For every point of the map's grid as the stroke's aim and pace (in cell
// order): the make probability and the expected putts.
struct TOddsSurface {
    std::vector<double> Make;
    std::vector<double> ExpectedPutts;
};
TOddsSurface OddsSurface(const TOddsMap& map, const TStroke& stroke, const TNextPutts& next);

// The map of a putt of set.StartDistance for `stroke`: aims about the line
// the slope's break suggests (maps/aim_search.h), over 1.2 times the hole's
// width and 3.5 standard deviations either side; speeds from the one that
// stops at the hole's near edge to one that rolls max(0.6 m, 0.2 d) past,
// widened by 3.5 standard deviations of the length; refined `refine` times
// to a fine grid with about `per_sd` steps to a standard deviation of the
// stroke, and as many to the hole's width seen from the start where that
// is narrower (the largest step of 1, 2, 2.5 or 5 times a power of
// ten at or below it). With `to_rest` each putt runs to rest (a miss's leave is where
// it stops), else it stops as soon as its outcome is decided (enough for
// the make probability); within a time limit that lets the fastest putt
// stop.
TMapGrid OddsGrid(const TUserParams& set, const TStroke& stroke, double per_sd, int refine, bool to_rest = true);

// How the maps are had: computed, or read from files.
using TMapSource = std::function<TMapFile(const TMapGrid& grid)>;

// The lengths at which next putts are computed: 0.6, 1.2, 2.4, 4.8, 9.6 m,
// those up to the first at or beyond `longest`.
std::vector<double> NextPuttLengths(double longest);

// The longest leave (m) of the misses that a stroke of `odds` leaves with a
// cell's probability of at least 1e-4 (0 if none).
double LongestLeave(const TOddsMap& map, const TStroke& stroke, double aim, double speed);

}  // namespace putt
