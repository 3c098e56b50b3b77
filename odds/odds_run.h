// The odds of a putt from its maps: the putt's own map, the maps of the
// next putts a miss leaves (their make probabilities, cached for every putt
// on the same green), and the distance the best strokes would roll past.
#pragma once

#include <cstddef>
#include <map>
#include <optional>

#include "odds/odds.h"
#include "putts/rolling_approach.h"

namespace putt {

struct TOddsSettings {
    TStroke Stroke;
    double PerSd = 1;  // steps of each map's fine grid to a standard deviation of the stroke
    int Refine = 1;    // each map refined this many times
    // How every map's putts run (the putt's and the next putts'): the
    // rolling approach hands over to the exact contacts `Handover` m from
    // the hole's edge.
    TApproach Approach = TApproach::Exact;
    double Handover = kDefaultHandover;  // m
};

struct TOddsReport {
    TMapFile File;       // the putt's map
    TOddsMap Map;
    TBestStrokes Best;
    TOdds Chosen;        // the stroke asked for, else Best.ForMaking
    TNextPutts Next;     // the next putts' odds used
    // m, how far past the hole (along the aim) each best stroke would roll
    // without the hole; NaN when its putt does not come to rest.
    double PastForMaking = 0, PastForPutts = 0;
};

class TOddsComputer {
public:
    // `source` gives each map (computed or read); called once per map.
    TOddsComputer(TOddsSettings settings, TMapSource source);

    // The odds of the putt of set.StartDistance on the green of `set`, for
    // the stroke aimed at `stroke` (aim in degrees, speed in m/s) or the best.
    TOddsReport Odds(const TUserParams& set, std::optional<TStrokeDraw> stroke = std::nullopt);

    // The make probability of the best stroke for making from `distance` (m)
    // on the green of `set` (cached by the distance).
    double MakeFrom(const TUserParams& set, double distance);

    std::size_t MapsComputed() const { return maps_; }

private:
    TMapGrid Grid(const TUserParams& set, bool to_rest) const;

    TOddsSettings settings_;
    TMapSource source_;
    std::map<double, double> made_;  // distance -> make probability, for the green of the first call
    std::size_t maps_ = 0;
};

// m, how far past the hole's centre along its aim the putt of `speed` and
// `aim` would roll without the hole; NaN if it does not stop within the limit.
double RollsPast(const TUserParams& set, double speed, double aim, double time_limit);

}  // namespace putt
