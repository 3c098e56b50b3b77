#include "odds/odds.h"

#include <algorithm>
#include <cmath>

#include "maps/aim_search.h"
#include "params/stimp.h"
#include "putts/number_format.h"
#include "sim/angles.h"

namespace putt {

double TNextPutts::MakeAt(double distance) const {
    if (Make.empty() || !(distance > 0)) return 1;
    const auto above = Make.lower_bound(distance);
    if (above == Make.end()) return std::prev(above)->second;
    if (above == Make.begin()) return 1 + (above->second - 1) * distance / above->first;
    const auto below = std::prev(above);
    const double u = (distance - below->first) / (above->first - below->first);
    return below->second + u * (above->second - below->second);
}

double TOdds::MakeError() const { return std::fabs(Make - MakeHalf); }

namespace {

// The boxes of the points `stride` apart along an axis: each point's from
// halfway to the previous chosen point to halfway to the next, the first and
// the last reaching half a step beyond the axis's ends.
struct TBox {
    std::size_t Index;
    double Lo, Hi;
};

std::vector<TBox> Boxes(const TAxis& axis, std::size_t stride) {
    const std::size_t n = axis.Count();
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < n; i += stride) chosen.push_back(i);
    const double lo = axis.Value(0) - axis.Step / 2, hi = axis.Value(n - 1) + axis.Step / 2;
    std::vector<TBox> boxes;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const double from = k == 0 ? lo : (axis.Value(chosen[k - 1]) + axis.Value(chosen[k])) / 2;
        const double to = k + 1 == chosen.size() ? hi : (axis.Value(chosen[k]) + axis.Value(chosen[k + 1])) / 2;
        boxes.push_back({chosen[k], from, to});
    }
    return boxes;
}

// Per cell: the expected putts and whether it holes, for the sums.
struct TCellValue {
    bool Known = false;   // the map has the cell
    bool Holed = false;
    double Leave = 0;     // m, NaN if not known
    double Putts = 1;     // expected putts of a stroke that ends here
    double Third = 0;     // the probability of a third putt from here
};

std::vector<TCellValue> CellValues(const TOddsMap& map, const TNextPutts& next) {
    const double own = next.MakeAt(map.Grid.Params.StartDistance);
    std::vector<TCellValue> v(map.Grid.CellCount());
    for (std::size_t c = 0; c < v.size(); ++c) {
        if (!map.Outcome[c]) continue;
        v[c].Known = true;
        v[c].Holed = *map.Outcome[c] == TOutcome::Holed;
        v[c].Leave = map.Leave[c];
        if (v[c].Holed) continue;
        const double m = std::isnan(v[c].Leave) ? own : next.MakeAt(v[c].Leave);
        v[c].Third = 1 - m;
        v[c].Putts = 2 + v[c].Third;
    }
    return v;
}

}  // namespace

TOdds StrokeOdds(const TOddsMap& map, const TStroke& stroke, double aim, double speed, const TNextPutts& next) {
    const std::vector<TCellValue> values = CellValues(map, next);
    const std::size_t na = map.Grid.Offset.Count();
    TOdds r;
    r.Aim = aim;
    r.Speed = speed;
    double inside = 0, leave_sum = 0, within = 0, beyond = 0;
    for (const TBox& sb : Boxes(map.Grid.Speed, 1)) {
        const double ps = SpeedMass(stroke, speed, sb.Lo, sb.Hi);
        if (ps == 0) continue;
        for (const TBox& ab : Boxes(map.Grid.Offset, 1)) {
            const double p = ps * AimMass(stroke, aim, ab.Lo, ab.Hi);
            const TCellValue& v = values[sb.Index * na + ab.Index];
            if (p == 0 || !v.Known) continue;
            inside += p;
            r.ExpectedPutts += p * v.Putts;
            r.ThreePutts += p * v.Third;
            if (v.Holed) {
                r.Make += p;
            } else if (std::isnan(v.Leave)) {
                r.UnknownLeave += p;
            } else {
                r.Missed += p;
                leave_sum += p * v.Leave;
                within += v.Leave <= 0.9 ? p : 0;
                beyond += v.Leave > 1.8 ? p : 0;
            }
        }
    }
    for (const TBox& sb : Boxes(map.Grid.Speed, 2)) {
        const double ps = SpeedMass(stroke, speed, sb.Lo, sb.Hi);
        for (const TBox& ab : Boxes(map.Grid.Offset, 2))
            if (values[sb.Index * na + ab.Index].Holed) r.MakeHalf += ps * AimMass(stroke, aim, ab.Lo, ab.Hi);
    }
    r.Outside = std::max(0.0, 1 - inside);
    // Beyond the map: a miss of the map's own length's odds.
    const double own_third = 1 - next.MakeAt(map.Grid.Params.StartDistance);
    r.ExpectedPutts += r.Outside * (2 + own_third);
    r.ThreePutts += r.Outside * own_third;
    if (r.Missed > 0) {
        r.MeanLeave = leave_sum / r.Missed;
        r.Within09 = within / r.Missed;
        r.Beyond18 = beyond / r.Missed;
    }
    return r;
}

TOddsSurface OddsSurface(const TOddsMap& map, const TStroke& stroke, const TNextPutts& next) {
    const std::vector<TCellValue> values = CellValues(map, next);
    const TAxis& speeds = map.Grid.Speed;
    const TAxis& aims = map.Grid.Offset;
    const std::size_t ns = speeds.Count(), na = aims.Count();
    const std::vector<TBox> sboxes = Boxes(speeds, 1), aboxes = Boxes(aims, 1);
    // The masses of every box for every candidate value, per axis: the sums
    // over the map then cost a product of the two axes' sizes per candidate
    // and axis.
    std::vector<double> pa(na * na), ps(ns * ns);
    for (std::size_t c = 0; c < na; ++c)
        for (std::size_t j = 0; j < na; ++j) pa[c * na + j] = AimMass(stroke, aims.Value(c), aboxes[j].Lo, aboxes[j].Hi);
    for (std::size_t c = 0; c < ns; ++c)
        for (std::size_t i = 0; i < ns; ++i)
            ps[c * ns + i] = SpeedMass(stroke, speeds.Value(c), sboxes[i].Lo, sboxes[i].Hi);
    const double own_putts = 3 - next.MakeAt(map.Grid.Params.StartDistance);
    TOddsSurface surface{std::vector<double>(ns * na), std::vector<double>(ns * na)};
    std::vector<double> row_make(ns), row_putts(ns), row_mass(ns);
    for (std::size_t ca = 0; ca < na; ++ca) {
        for (std::size_t i = 0; i < ns; ++i) {
            double make = 0, putts = 0, mass = 0;
            for (std::size_t j = 0; j < na; ++j) {
                const TCellValue& v = values[i * na + j];
                if (!v.Known) continue;
                const double p = pa[ca * na + j];
                mass += p;
                make += v.Holed ? p : 0;
                putts += p * v.Putts;
            }
            row_make[i] = make;
            row_putts[i] = putts;
            row_mass[i] = mass;
        }
        for (std::size_t cs = 0; cs < ns; ++cs) {
            double make = 0, putts = 0, mass = 0;
            for (std::size_t i = 0; i < ns; ++i) {
                const double p = ps[cs * ns + i];
                make += p * row_make[i];
                putts += p * row_putts[i];
                mass += p * row_mass[i];
            }
            surface.Make[cs * na + ca] = make;
            surface.ExpectedPutts[cs * na + ca] = putts + std::max(0.0, 1 - mass) * own_putts;
        }
    }
    return surface;
}

TBestStrokes BestStrokes(const TOddsMap& map, const TStroke& stroke, const TNextPutts& next) {
    const TOddsSurface surface = OddsSurface(map, stroke, next);
    std::size_t best_make = 0, best_putts = 0;
    for (std::size_t cell = 1; cell < surface.Make.size(); ++cell) {
        const double make = surface.Make[cell], top = surface.Make[best_make];
        if (make > top + 1e-12 ||
            (make > top - 1e-12 && surface.ExpectedPutts[cell] < surface.ExpectedPutts[best_make]))
            best_make = cell;
        if (surface.ExpectedPutts[cell] < surface.ExpectedPutts[best_putts]) best_putts = cell;
    }
    const std::size_t na = map.Grid.Offset.Count();
    const auto odds_at = [&](std::size_t cell) {
        return StrokeOdds(map, stroke, map.Grid.Offset.Value(cell % na), map.Grid.Speed.Value(cell / na), next);
    };
    return {odds_at(best_make), odds_at(best_putts)};
}

double LongestLeave(const TOddsMap& map, const TStroke& stroke, double aim, double speed) {
    const std::size_t na = map.Grid.Offset.Count();
    double longest = 0;
    for (const TBox& sb : Boxes(map.Grid.Speed, 1)) {
        const double ps = SpeedMass(stroke, speed, sb.Lo, sb.Hi);
        for (const TBox& ab : Boxes(map.Grid.Offset, 1)) {
            const std::size_t c = sb.Index * na + ab.Index;
            if (ps * AimMass(stroke, aim, ab.Lo, ab.Hi) >= 1e-4 && !std::isnan(map.Leave[c]))
                longest = std::max(longest, map.Leave[c]);
        }
    }
    return longest;
}

std::vector<double> NextPuttLengths(double longest) {
    std::vector<double> lengths;
    for (double d : {0.6, 1.2, 2.4, 4.8, 9.6}) {
        lengths.push_back(d);
        if (d >= longest) break;
    }
    return lengths;
}

namespace {

// The largest step of the form 1, 2, 2.5 or 5 times a power of ten at or below `raw`.
double NiceStepBelow(double raw) {
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {5.0, 2.5, 2.0, 1.0})
        if (f * power <= raw * 1.001) return f * power;
    return power;
}

// The value of a text of 12 digits, as the grid runs it.
double Tidy(double v) { return std::stod(FormatGeneral(v, 12)); }

// From `lo` to `hi`, the ends rounded outwards to whole steps.
TAxis AxisOver(double lo, double hi, double step) {
    const double from = std::floor(lo / step) * step;
    return {Tidy(from), Tidy(from + step * std::ceil((hi - from) / step - 1e-9)), step};
}

}  // namespace

TMapGrid OddsGrid(const TUserParams& set, const TStroke& stroke, double per_sd, int refine, bool to_rest) {
    constexpr double kSpread = 3.5;  // standard deviations either side: 0.05 % of strokes beyond on each axis
    const double d = set.StartDistance;  // m
    constexpr double kDegrees = 57.29577951308232;
    const double hole = std::atan(set.HoleRadius / d) * kDegrees;  // degrees, the hole's half width seen from the start
    const double half = 1.2 * hole + kSpread * stroke.AimSd;       // degrees
    // The default grid of `putt aim` gives the line the break suggests.
    TMapGrid grid = DefaultAimGrid(set, half, 11, 17, kDefaultTimeLimit);
    const double centre = (grid.Offset.Min + grid.Offset.Max) / 2;
    const double coarse = std::ldexp(1.0, refine);  // fine steps in a step of the grid
    // A fine step of a standard deviation of the aim over per_sd, and no
    // wider than the hole seen from the start over per_sd: from afar the
    // hole is narrower than the stroke's spread, and a step wider than the
    // hole would count more aims as holing than hole (without an aim
    // error, the hole's half width over 2.5 per_sd).
    const double aim_scale = stroke.AimSd > 0 ? std::min(stroke.AimSd, 2 * hole) : 0.4 * hole;  // degrees
    grid.Offset = AxisOver(centre - half, centre + half, NiceStepBelow(aim_scale / per_sd) * coarse);
    // Speeds from the one that stops at the hole's near edge to the one that
    // would roll max(0.6 m, 0.2 d) past it, but no faster than reaching the
    // centre at 1.25 times the free-fall capture speed (2R - r) sqrt(g / 2r),
    // above which no putt holes (Penner's 1.63 m/s is 1.25 times it); each
    // widened by the stroke's spread.
    const double s = set.Slope / 100;
    const double a0 = kStimpSpeed * kStimpSpeed / (2 * RollDistance(set, kStimpSpeed));  // m/s²
    // Along the line, for a rolling ball (as DefaultAimGrid has it).
    double cos_phi = 1, sin_phi = 0;
    CosSinDegrees(set.SlopeDirection, cos_phi, sin_phi);
    const double along = std::max(a0 / std::sqrt(1 + s * s) - set.G * s / std::sqrt(1 + s * s) * cos_phi / 1.4, 0.05 * a0);
    const auto speed_for = [&](double distance) { return std::sqrt(2 * along * std::max(distance, 0.0)); };
    const double capture = (2 * set.HoleRadius - set.BallRadius) * std::sqrt(set.G / (2 * set.BallRadius));  // m/s
    const double fastest = std::min(std::hypot(1.25 * capture, speed_for(d)), speed_for(d + std::max(0.6, 0.2 * d)));
    const double lo = speed_for(d - set.HoleRadius) * std::sqrt(std::max(0.05, 1 - kSpread * stroke.LengthSd));
    const double hi = fastest * std::sqrt(1 + kSpread * stroke.LengthSd);
    // The speed's spread near the hole's: v sqrt(1 + e) ~ v (1 + e / 2).
    const double speed_sd = speed_for(d) * (stroke.LengthSd > 0 ? stroke.LengthSd : 0.02) / 2;  // m/s
    grid.Speed = AxisOver(lo, hi, NiceStepBelow(speed_sd / per_sd) * coarse);
    grid.ToRest = to_rest;
    grid.Refine = refine;
    // Long enough for the fastest putt to stop: the flat green's mean
    // deceleration, less the slope's pull downhill (at least a fifth of it).
    const double brake = std::max(a0 - set.G * s / std::sqrt(1 + s * s) / 1.4, 0.2 * a0);
    grid.TimeLimit = std::min(kMaxTimeLimit, std::ceil(std::max(kDefaultTimeLimit, grid.Speed.Max / brake + 2)));
    return grid;
}

}  // namespace putt
