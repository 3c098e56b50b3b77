#include "maps/aim_search.h"

#include <algorithm>
#include <cmath>

#include "params/stimp.h"
#include "putts/putt_run.h"
#include "putts/number_format.h"
#include "sim/angles.h"
#include "sim/green_surface.h"
#include "sim/number_text.h"

namespace putt {
namespace {

// A step near `raw` of the form 1, 2 or 5 times a power of ten.
double NiceStep(double raw) {
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0})
        if (f * power >= raw * 0.999) return f * power;
    return 10 * power;
}

// The value of a text of 12 digits, as the grid runs it.
double Tidy(double v) { return std::stod(FormatGeneral(v, 12)); }

// y (m) where the path of a point rolled from (-d, 0) at `v` (m/s) in the
// direction `aim` (degrees) crosses x = 0: braked by `brake` (m/s²) against
// its velocity, pulled by (`gx`, `gy`) (m/s², the in-plane gravity of a
// rolling ball, g sin(theta) / 1.4); Euler steps of 1 ms. +-1 m if it stops
// or turns back short of x = 0, by the side it is on.
double PathYAtHole(double aim, double v, double d, double brake, double gy, double gx) {
    double c = 1, s = 0;
    CosSinDegrees(aim, c, s);
    double x = -d, y = 0, vx = v * c, vy = v * s;
    constexpr double dt = 1e-3;  // s
    for (int i = 0; i < 600'000 && x < 0; ++i) {
        const double speed = std::hypot(vx, vy);
        if (speed < brake * dt || vx <= 0) return y >= 0 ? 1 : -1;
        vx += (gx - brake * vx / speed) * dt;
        vy += (gy - brake * vy / speed) * dt;
        x += vx * dt;
        y += vy * dt;
    }
    return y;
}

// The grid about `aim_centre` (degrees) over the speeds from v_min to v_max.
TMapGrid AimGrid(const TUserParams& set, double aim_centre, double v_min, double v_max, double aim_half_width,
                 int speed_count, int aim_count, double time_limit) {
    TMapGrid grid;
    grid.OverAim = true;
    grid.Params = set;
    grid.TimeLimit = time_limit;
    const double speed_step = NiceStep((v_max - v_min) / std::max(speed_count - 1, 1));
    const double speed_from = std::floor(v_min / speed_step) * speed_step;
    grid.Speed = {Tidy(speed_from), Tidy(speed_from + speed_step * std::ceil((v_max - speed_from) / speed_step)),
                  speed_step};
    const double aim_step = NiceStep(2 * aim_half_width / std::max(aim_count - 1, 1));
    const double centre = std::round(aim_centre / aim_step) * aim_step;
    const double half = std::ceil(aim_half_width / aim_step) * aim_step;
    grid.Offset = {Tidy(centre - half), Tidy(centre + half), aim_step};
    return grid;
}

// A point rolled without slipping on a real green from (-d, 0) at `v`
// (m/s) in the direction `aim` (degrees): 5/7 of gravity's part along the
// surface (the frame's gravity (gx, gy, -g)), braked by `brake` (m/s²)
// against its velocity; Euler steps of 1 ms. Where it crosses x = 0 (y), or
// how far it rolled before stopping or turning back short of it (path).
struct TPointRoll {
    bool Crossed = false;
    double Y = 0;     // m, where it crossed x = 0
    double Path = 0;  // m, how far it rolled (to the crossing, or to rest)
};

TPointRoll RollOnGreen(const TGreenSurface& green, double gx, double gy, double g, double brake, double d, double v,
                       double aim, bool stop_at_hole) {
    double c = 1, s = 0;
    CosSinDegrees(aim, c, s);
    double x = -d, y = 0, vx = v * c, vy = v * s;
    TPointRoll r;
    constexpr double dt = 1e-3;  // s
    for (int i = 0; i < 600'000; ++i) {
        const TSurfacePoint at = green.At(x, y);
        const double L = std::sqrt(1 + at.DX * at.DX + at.DY * at.DY);
        const double n[3] = {-at.DX / L, -at.DY / L, 1 / L};
        const double vz = at.DX * vx + at.DY * vy;
        const double speed = std::sqrt(vx * vx + vy * vy + vz * vz);
        if (speed < brake * dt) return r;
        const double gn = gx * n[0] + gy * n[1] - g * n[2];
        const double ax = 5.0 / 7 * (gx - gn * n[0]) - brake * vx / speed;
        const double ay = 5.0 / 7 * (gy - gn * n[1]) - brake * vy / speed;
        const double nx = x + (vx + ax * dt) * dt, ny = y + (vy + ay * dt) * dt;
        r.Path += std::hypot(nx - x, ny - y);
        if (stop_at_hole && x < 0 && nx >= 0) {
            r.Crossed = true;
            r.Y = y + (ny - y) * (-x) / (nx - x);
            return r;
        }
        vx += ax * dt;
        vy += ay * dt;
        x = nx;
        y = ny;
    }
    return r;
}

// The grid of a putt on a real green: as on the plane, with the rolling
// point on the green's own surface in place of the closed form.
TMapGrid RealGreenAimGrid(const TUserParams& set, double aim_half_width, int speed_count, int aim_count,
                          double time_limit) {
    const std::shared_ptr<const TGreenSurface> green = GreenSurfaceOf(set);
    const double g = green->NormalGravity(), gx = green->GravityX(), gy = green->GravityY();  // m/s²
    const double d = green->StartDistance();                                                  // m
    // The flat green's mean deceleration, pressed by the plane's normal weight.
    const double brake = kStimpSpeed * kStimpSpeed / (2 * RollDistance(set, kStimpSpeed)) * g / set.G;  // m/s²
    // The speed whose roll along the line to the hole is `distance` long.
    const auto speed_for = [&](double distance) {
        double lo = 0.01, hi = 30;  // m/s
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2;
            (RollOnGreen(*green, gx, gy, g, brake, d, mid, 0, false).Path < distance ? lo : hi) = mid;
        }
        return (lo + hi) / 2;
    };
    const double v_min = speed_for(d - set.HoleRadius), v_max = speed_for(d + 1.5), v = speed_for(d + 0.4);
    double lo = -60, hi = 60;  // degrees
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        const TPointRoll r = RollOnGreen(*green, gx, gy, g, brake, d, v, mid, true);
        const double y = r.Crossed ? r.Y : (mid > 0 ? 1 : -1);
        (y > 0 ? hi : lo) = mid;
    }
    return AimGrid(set, (lo + hi) / 2, v_min, v_max, aim_half_width, speed_count, aim_count, time_limit);
}

}  // namespace

TMapGrid DefaultAimGrid(const TUserParams& set, double aim_half_width, int speed_count, int aim_count,
                        double time_limit) {
    if (set.Surface) return RealGreenAimGrid(set, aim_half_width, speed_count, aim_count, time_limit);
    const double g = set.G;                                   // m/s²
    const double s = set.Slope / 100;                          // rise over run
    const double cos_t = 1 / std::sqrt(1 + s * s), sin_t = s / std::sqrt(1 + s * s);
    double cos_phi = 1, sin_phi = 0;
    CosSinDegrees(set.SlopeDirection, cos_phi, sin_phi);
    // The flat green's mean deceleration of a rolling ball (params/stimp.h).
    const double a0 = kStimpSpeed * kStimpSpeed / (2 * RollDistance(set, kStimpSpeed));  // m/s²
    // Along the line (+x) and across it, for a ball rolling without slipping.
    const double along = std::max(a0 * cos_t - g * sin_t * cos_phi / 1.4, 0.05 * a0);  // m/s², braking
    const double across = g * sin_t * sin_phi / 1.4;                                   // m/s², towards +y
    const double d = set.StartDistance;                                                // m
    const auto speed_for = [&](double distance) { return std::sqrt(2 * along * std::max(distance, 0.0)); };
    // The free-fall capture speed of a centred putt: the centre must drop a
    // ball radius while it crosses the hole, (2R - r) sqrt(g / 2r) (1.31 m/s
    // for the regulation cup). Counting the rim and the wall, a putt holes at
    // up to some 1.25 times that (Penner's 1.63 m/s): the fastest putt of the
    // grid reaches the hole's centre at 1.5 times it, so that the grid shows
    // where holing ends.
    const double capture = (2 * set.HoleRadius - set.BallRadius) * std::sqrt(g / (2 * set.BallRadius));  // m/s
    const double v_min = speed_for(d - set.HoleRadius);                                                   // m/s
    const double v_max = std::hypot(1.5 * capture, speed_for(d));                                         // m/s
    // The aim of the putt that would stop 0.4 m past on the flat green, by
    // bisection on the path of a rolling point (PathYAtHole).
    const double v = speed_for(d + 0.4);
    double lo = -60, hi = 60;  // degrees
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (PathYAtHole(mid, v, d, a0 * cos_t, across, g * sin_t * cos_phi / 1.4) > 0 ? hi : lo) = mid;
    }
    return AimGrid(set, (lo + hi) / 2, v_min, v_max, aim_half_width, speed_count, aim_count, time_limit);
}

std::optional<TAimResult> FindAim(const TMapGrid& grid, const std::vector<TMapRow>& rows) {
    const std::size_t ns = grid.Speed.Count(), na = grid.Offset.Count();
    std::vector<char> holed(grid.CellCount(), 0);
    TAimResult r;
    for (const TMapRow& row : rows)
        if (row.Result.Outcome == TOutcome::Holed) {
            holed[row.Cell] = 1;
            ++r.Holed;
        }
    if (r.Holed == 0) return std::nullopt;
    const auto at = [&](std::size_t si, std::size_t ai) { return holed[si * na + ai] != 0; };
    for (std::size_t si = 0; si < ns; ++si)
        for (std::size_t ai = 0; ai < na; ++ai)
            if (at(si, ai) && (si == 0 || si + 1 == ns || ai == 0 || ai + 1 == na)) r.AtTheEdge = true;
    const auto row_holes = [&](std::size_t si) {
        for (std::size_t ai = 0; ai < na; ++ai)
            if (at(si, ai)) return true;
        return false;
    };
    // The nearest index to `middle` (a value) among those that `ok` accepts.
    const auto nearest = [](const TAxis& axis, std::size_t count, double middle, auto ok) {
        std::size_t best = count;
        for (std::size_t i = 0; i < count; ++i)
            if (ok(i) && (best == count || std::fabs(axis.Value(i) - middle) < std::fabs(axis.Value(best) - middle)))
                best = i;
        return best;
    };
    std::size_t s_first = ns, s_last = 0;
    for (std::size_t si = 0; si < ns; ++si)
        if (row_holes(si)) {
            s_first = std::min(s_first, si);
            s_last = si;
        }
    const double speed_middle = (grid.Speed.Value(s_first) + grid.Speed.Value(s_last)) / 2;
    r.SpeedIndex = nearest(grid.Speed, ns, speed_middle, row_holes);
    std::size_t a_first = na, a_last = 0;
    for (std::size_t ai = 0; ai < na; ++ai)
        if (at(r.SpeedIndex, ai)) {
            a_first = std::min(a_first, ai);
            a_last = ai;
        }
    const double aim_middle = (grid.Offset.Value(a_first) + grid.Offset.Value(a_last)) / 2;
    r.AimIndex = nearest(grid.Offset, na, aim_middle, [&](std::size_t ai) { return at(r.SpeedIndex, ai); });

    // The runs without a gap through the middle cell, along each axis.
    std::size_t a_lo = r.AimIndex, a_hi = r.AimIndex, s_lo = r.SpeedIndex, s_hi = r.SpeedIndex;
    while (a_lo > 0 && at(r.SpeedIndex, a_lo - 1)) --a_lo;
    while (a_hi + 1 < na && at(r.SpeedIndex, a_hi + 1)) ++a_hi;
    while (s_lo > 0 && at(s_lo - 1, r.AimIndex)) --s_lo;
    while (s_hi + 1 < ns && at(s_hi + 1, r.AimIndex)) ++s_hi;
    r.Speed = grid.Speed.Value(r.SpeedIndex);
    r.Aim = grid.Offset.Value(r.AimIndex);
    r.AimFrom = grid.Offset.Value(a_lo);
    r.AimTo = grid.Offset.Value(a_hi);
    r.SpeedFrom = grid.Speed.Value(s_lo);
    r.SpeedTo = grid.Speed.Value(s_hi);
    return r;
}

TPuttResult PuttWithoutTheHole(const TUserParams& set, const std::string& speed_text, const std::string& aim_text,
                               double time_limit, TApproach approach, double handover) {
    if (set.Surface) {
        // A real green is not the same everywhere: the hole is filled
        // instead (a radius of 0 leaves no rim, wall or bottom to meet; the
        // cup's plane stays the green there).
        TUserParams filled = set;
        filled.HoleRadius = 0;
        UseUserParams(filled);
        TPuttSetup setup{speed_text, "0", StepsForTime(time_limit, set.Dt), false};
        setup.AimText = aim_text;
        return RunPutt(setup);
    }
    UseUserParams(set);
    // Sideways by more than the ball can roll in the time: 2 (d + 10) m.
    const double offset = 2 * (set.StartDistance + 10);  // m
    TPuttSetup setup{speed_text, FormatGeneral(offset, 12), StepsForTime(time_limit, set.Dt), false};
    setup.AimText = aim_text;
    setup.Approach = approach;
    setup.Handover = handover;
    TPuttResult r = RunPutt(setup);
    // Back along the offset's direction n = (-sin a, cos a).
    double c = 1, s = 0;
    CosSinDegrees(TextToFloat(aim_text, '.'), c, s);
    r.Final.X += offset * s;
    r.Final.Y -= offset * c;
    return r;
}

}  // namespace putt
