/*
 * Runs the odds of one putt in order: its own map, the misses' reach, the make probabilities of
 * next putts up to that reach, then the final search with those in place. Maps come from the
 * source given at construction, and next-putt results are shared between calls through a cache
 * keyed by distance alone, so one computer must serve one green and one set of settings.
 */
#include "odds/odds_run.h"

#include <cmath>
#include <limits>

#include "maps/aim_search.h"
#include "putts/number_format.h"
#include "sim/angles.h"

namespace putt {

TOddsComputer::TOddsComputer(TOddsSettings settings, TMapSource source)
    : settings_(settings), source_(std::move(source)) {}

TMapGrid TOddsComputer::Grid(const TUserParams& set, bool to_rest) const {
    TMapGrid grid = OddsGrid(set, settings_.Stroke, settings_.PerSd, settings_.Refine, to_rest);
    grid.Approach = settings_.Approach;
    grid.Handover = settings_.Handover;
    return grid;
}

double TOddsComputer::MakeFrom(const TUserParams& set, double distance) {
    if (const auto known = made_.find(distance); known != made_.end()) return known->second;
    TUserParams at = set;
    at.StartDistance = distance;
    const TMapGrid grid = Grid(at, false);
    ++maps_;
    const TOddsMap map = OddsMapOf(source_(grid));
    const double make = BestStrokes(map, settings_.Stroke, TNextPutts{}).ForMaking.Make;
    made_[distance] = make;
    return make;
}

TOddsReport TOddsComputer::Odds(const TUserParams& set, std::optional<TStrokeDraw> stroke) {
    TOddsReport r;
    const TMapGrid grid = Grid(set, true);
    ++maps_;
    r.File = source_(grid);
    r.Map = OddsMapOf(r.File);
    // The next putts: as far as the misses of the best stroke for making
    // reach, and of the one asked for.
    const TOdds first = BestStrokes(r.Map, settings_.Stroke, TNextPutts{}).ForMaking;
    double longest = LongestLeave(r.Map, settings_.Stroke, first.Aim, first.Speed);
    if (stroke) longest = std::max(longest, LongestLeave(r.Map, settings_.Stroke, stroke->Aim, stroke->Speed));
    // Lengths not shorter than the putt itself are skipped, and its own make probability ends the
    // table instead. For a 2 m putt with a longest leave of 1.5 m, 0.6 and 1.2 are computed, 2.4
    // is dropped and 2 is added.
    for (double d : NextPuttLengths(longest))
        if (d < set.StartDistance) r.Next.Make[d] = MakeFrom(set, d);
    r.Next.Make[set.StartDistance] = first.Make;
    r.Best = BestStrokes(r.Map, settings_.Stroke, r.Next);
    r.Chosen = stroke ? StrokeOdds(r.Map, settings_.Stroke, stroke->Aim, stroke->Speed, r.Next) : r.Best.ForMaking;
    r.PastForMaking = RollsPast(set, r.Best.ForMaking.Speed, r.Best.ForMaking.Aim, grid.TimeLimit);
    r.PastForPutts = RollsPast(set, r.Best.ForPutts.Speed, r.Best.ForPutts.Aim, grid.TimeLimit);
    return r;
}

double RollsPast(const TUserParams& set, double speed, double aim, double time_limit) {
    const TPuttResult past = PuttWithoutTheHole(set, FormatGeneral(speed, 12), FormatGeneral(aim, 12), time_limit);
    if (past.Outcome == TOutcome::Error || !past.AtRest) return std::numeric_limits<double>::quiet_NaN();
    double c = 1, s = 0;
    CosSinDegrees(aim, c, s);
    // Projects the resting point on the aim's direction, with the hole at the origin: negative
    // when the ball stops short, and blind to sideways drift.
    return past.Final.X * c + past.Final.Y * s;
}

}  // namespace putt
