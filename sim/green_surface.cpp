#include "sim/green_surface.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#include <stdexcept>

#include "sim/ball_state.h"
#include "sim/user_params.h"

namespace putt {
namespace {

constexpr std::int64_t kPad = 3;        // nodes of padding on every side: a stencil reaches two beyond its cell
constexpr double kLevelResidual = 1e-9;  // m: a raster no further than this off its plane is the plane
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The cubic's coefficients of Catmull-Rom's spline between p0 and p1, with
// tangents (p1 - p_1) / 2 and (p2 - p0) / 2 there: f(t) = c0 + c1 t + c2 t²
// + c3 t³.
std::array<double, 4> CatmullRom(double pm, double p0, double p1, double p2) {
    return {p0, (p1 - pm) * 0.5, pm - 2.5 * p0 + 2 * p1 - 0.5 * p2, (p2 - pm) * 0.5 + (p0 - p1) * 1.5};
}

std::atomic<std::uint64_t> Serials{0};

// A bicubic polynomial p(t, s) = sum P[j][k] s^j t^k.
using TBicubic = std::array<std::array<double, 4>, 4>;

// The least and the largest value of `p` over [t0, t0 + h] x [s0, s0 + h]
// bounded by its Bernstein coefficients there: the polynomial lies within
// their range (the convex hull property), and for a cubic over a quarter
// of a patch the range is close to the polynomial's own.
std::pair<double, double> Range(const TBicubic& p, double t0, double s0, double h) {
    static constexpr double kChoose[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    // t = t0 + h a: the coefficients in a, then the same along s.
    const auto power = [](double x, int n) {
        double y = 1;
        for (int i = 0; i < n; ++i) y *= x;
        return y;
    };
    const auto shift = [&](const std::array<double, 4>& c, double x0, double step) {
        std::array<double, 4> out{};
        for (int m = 0; m < 4; ++m) {
            double sum = 0;
            for (int k = m; k < 4; ++k) sum += c[k] * kChoose[k][m] * power(x0, k - m);
            out[m] = sum * power(step, m);
        }
        return out;
    };
    // Power basis to Bernstein basis of degree 3: b_i = sum_{m <= i} C(i, m) / C(3, m) a_m.
    const auto bernstein = [](const std::array<double, 4>& a) {
        std::array<double, 4> b{};
        for (int i = 0; i < 4; ++i)
            for (int m = 0; m <= i; ++m) b[i] += kChoose[i][m] / kChoose[3][m] * a[m];
        return b;
    };
    TBicubic q;
    for (int j = 0; j < 4; ++j) q[j] = bernstein(shift(p[j], t0, h));
    double least = std::numeric_limits<double>::infinity(), most = -least;
    for (int i = 0; i < 4; ++i) {
        const std::array<double, 4> column = bernstein(shift({q[0][i], q[1][i], q[2][i], q[3][i]}, s0, h));
        for (double b : column) {
            least = std::min(least, b);
            most = std::max(most, b);
        }
    }
    return {least, most};
}

}  // namespace

TGreenSurface::TGreenSurface(const TUserParams& set) : grid_(set.Surface) {
    if (!grid_) throw std::invalid_argument("no green's heights");
    const THeightGrid& g = *grid_;
    const auto fit = FitPlane(g, set.HoleX, set.HoleY, set.CupPlaneRadius);
    if (!fit) throw std::invalid_argument("no plane can be fitted to the green around the hole");
    if (!g.CellAt(set.StartX, set.StartY) || !g.CellAt(set.HoleX, set.HoleY))
        throw std::invalid_argument("the hole or the start lies off the raster");
    const double a = fit->SlopeX, b = fit->SlopeY;  // rise over run along east and north
    const double length = std::sqrt(1 + a * a + b * b);
    const double cos_theta = 1 / length;
    n_[0] = -a / length;
    n_[1] = -b / length;
    n_[2] = cos_theta;
    origin_[0] = set.HoleX;
    origin_[1] = set.HoleY;
    origin_[2] = fit->Height;
    // x: from the start's point of the plane to the hole's, in the plane.
    const double dx = set.HoleX - set.StartX, dy = set.HoleY - set.StartY, dz = a * dx + b * dy;
    start_distance_ = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(start_distance_ > 0)) throw std::invalid_argument("the start is the hole");
    ex_[0] = dx / start_distance_;
    ex_[1] = dy / start_distance_;
    ex_[2] = dz / start_distance_;
    // y = n x x
    ey_[0] = n_[1] * ex_[2] - n_[2] * ex_[1];
    ey_[1] = n_[2] * ex_[0] - n_[0] * ex_[2];
    ey_[2] = n_[0] * ex_[1] - n_[1] * ex_[0];

    // Gravity in the frame, (GX, GY, -G): the down vector's components.
    const double g0 = set.G;
    level_ = a == 0 && b == 0;
    normal_gravity_ = level_ ? g0 : g0 * n_[2];
    gravity_x_ = level_ ? 0 : -g0 * ex_[2];
    gravity_y_ = level_ ? 0 : -g0 * ey_[2];
    const double grade = std::sqrt(a * a + b * b);
    slope_ = 100 * grade;
    slope_direction_ = level_ ? 0 : std::atan2(gravity_y_, gravity_x_) * (180 / 3.14159265358979323846);

    plane_radius_ = set.CupPlaneRadius;
    blend_radius_ = 2 * set.CupPlaneRadius;
    plane_radius2_ = plane_radius_ * plane_radius_;
    blend_radius2_ = blend_radius_ * blend_radius_;

    // The frame's (x, y) in nodes: the in-plane point's raster (X, Y) is
    // origin + x ex + y ey (east, north), and the node coordinates are
    // u = (X - West) / Cell - 1/2 + kPad east, v = (North - Y) / Cell - 1/2 + kPad south.
    const double cell = g.Cell;
    u0_ = (set.HoleX - g.West) / cell - 0.5 + kPad;
    v0_ = (g.North - set.HoleY) / cell - 0.5 + kPad;
    ux_ = ex_[0] / cell;
    uy_ = ey_[0] / cell;
    vx_ = -ex_[1] / cell;
    vy_ = -ey_[1] / cell;

    // The residual heights along the normal at the nodes, NaN without data.
    serial_ = ++Serials;
    columns_ = g.Columns + 2 * kPad;
    rows_ = g.Rows + 2 * kPad;
    last_u_ = static_cast<double>(columns_ - 2);
    last_v_ = static_cast<double>(rows_ - 2);
    nodes_.assign(static_cast<std::size_t>(columns_ * rows_), kNaN);
    const auto node = [&](std::int64_t column, std::int64_t row) -> double& {
        return nodes_[static_cast<std::size_t>(row * columns_ + column)];
    };
    double largest = 0;  // m
    for (int row = 0; row < g.Rows; ++row)
        for (int column = 0; column < g.Columns; ++column) {
            if (!g.HasHeight(column, row)) continue;
            const double u = g.CentreX(column) - set.HoleX, v = g.CentreY(row) - set.HoleY;
            const double off = (g.At(column, row) - (fit->Height + a * u + b * v)) * cos_theta;
            node(column + kPad, row + kPad) = off;
            largest = std::max(largest, std::fabs(off));
        }
    curved_ = largest > kLevelResidual;
    if (!curved_)
        for (double& h : nodes_)
            if (!std::isnan(h)) h = 0;
    // Heights where the raster has none, next to its data, so that every
    // stencil of a cell with data holds numbers: twice the mean of the
    // neighbours that have one; the rest 0 (the plane).
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<double> filled = nodes_;
        for (std::int64_t row = 0; row < rows_; ++row)
            for (std::int64_t column = 0; column < columns_; ++column) {
                if (!std::isnan(node(column, row))) continue;
                double sum = 0;
                int count = 0;
                for (std::int64_t r = std::max<std::int64_t>(row - 1, 0); r <= std::min(row + 1, rows_ - 1); ++r)
                    for (std::int64_t c = std::max<std::int64_t>(column - 1, 0); c <= std::min(column + 1, columns_ - 1);
                         ++c)
                        if (const double h = node(c, r); !std::isnan(h)) {
                            sum += h;
                            ++count;
                        }
                if (count > 0) filled[static_cast<std::size_t>(row * columns_ + column)] = sum / count;
            }
        nodes_ = std::move(filled);
    }
    for (double& h : nodes_)
        if (std::isnan(h)) h = 0;

    BuildBounds(set);
}

void TGreenSurface::BuildBounds(const TUserParams& set) {
    const THeightGrid& g = *grid_;
    // The frame's (x, y) from the node coordinates: (u, v) = (u0, v0) +
    // J (x, y), J = [[ux, uy], [vx, vy]], so (x, y) = J^-1 (u - u0, v - v0).
    const double det = ux_ * vy_ - uy_ * vx_;
    const double xu = vy_ / det, xv = -uy_ / det, yu = -vx_ / det, yv = ux_ / det;
    const double ring = 1.875 / (blend_radius_ - plane_radius_);  // 1/m, the blend weight's steepest slope
    double steepest = 0;  // dD per m of the frame
    edge_potential_ = std::numeric_limits<double>::infinity();
    TPatchCache cache;
    for (int row = 0; row < g.Rows; ++row)
        for (int column = 0; column < g.Columns; ++column) {
            if (!g.OnGreen(column, row)) continue;
            // On the edge: a neighbour (of eight) off the putting surface or off the raster.
            bool edge = false;
            for (int r = row - 1; r <= row + 1 && !edge; ++r)
                for (int c = column - 1; c <= column + 1 && !edge; ++c)
                    edge = r < 0 || c < 0 || r >= g.Rows || c >= g.Columns || !g.OnGreen(c, r);
            // Within the blend's radius of the hole: the cell's centre less
            // half its diagonal, with room to spare.
            double cx = 0, cy = 0;
            FromRaster(g.CentreX(column), g.CentreY(row), cx, cy);
            const double reach = blend_radius_ + g.Cell;  // m
            const bool near_hole = cx * cx + cy * cy < reach * reach;
            // The cell spans a quarter of each of four patches: the node's
            // own (t, s from 0 to 1/2) and those before it (from 1/2 to 1).
            const std::int64_t c0 = column + kPad, r0 = row + kPad;
            for (int quarter = 0; quarter < 4; ++quarter) {
                const std::int64_t pc = c0 - 1 + (quarter & 1), pr = r0 - 1 + (quarter >> 1);
                const double t0 = (quarter & 1) ? 0 : 0.5, s0 = (quarter >> 1) ? 0 : 0.5;
                Coefficients(pr * columns_ + pc, cache);
                TBicubic d, dx, dy;
                for (int j = 0; j < 4; ++j)
                    for (int k = 0; k < 4; ++k) {
                        d[j][k] = cache.A[j][k];
                        const double at = k < 3 ? (k + 1) * cache.A[j][k + 1] : 0;  // dD/dt
                        const double as = j < 3 ? (j + 1) * cache.A[j + 1][k] : 0;  // dD/ds
                        dx[j][k] = at * ux_ + as * vx_;
                        dy[j][k] = at * uy_ + as * vy_;
                    }
                const auto [dx_lo, dx_hi] = Range(dx, t0, s0, 0.5);
                const auto [dy_lo, dy_hi] = Range(dy, t0, s0, 0.5);
                const double ax = std::max(std::fabs(dx_lo), std::fabs(dx_hi)),
                             ay = std::max(std::fabs(dy_lo), std::fabs(dy_hi));
                double grad = std::sqrt(ax * ax + ay * ay);
                if (near_hole) {
                    const auto [lo, hi] = Range(d, t0, s0, 0.5);
                    grad += std::max(std::fabs(lo), std::fabs(hi)) * ring;
                }
                steepest = std::max(steepest, grad);
                if (!edge) continue;
                // The potential G D - GX x - GY y over the quarter, with x
                // and y linear in t and s (u = pc + t, v = pr + s).
                const double du = static_cast<double>(pc) - u0_, dv = static_cast<double>(pr) - v0_;
                const double px = -gravity_x_ * xu - gravity_y_ * yu, py = -gravity_x_ * xv - gravity_y_ * yv;
                TBicubic potential;
                for (int j = 0; j < 4; ++j)
                    for (int k = 0; k < 4; ++k) potential[j][k] = normal_gravity_ * d[j][k];
                potential[0][0] += px * du + py * dv;
                potential[0][1] += px;
                potential[1][0] += py;
                double least = Range(potential, t0, s0, 0.5).first;
                // Where the blend reaches, D is w raw with 0 <= w <= 1: at
                // least min(0, raw) times G, with the in-plane part as is.
                if (near_hole) {
                    TBicubic plane{};
                    plane[0][0] = px * du + py * dv;
                    plane[0][1] = px;
                    plane[1][0] = py;
                    least = std::min(least, Range(plane, t0, s0, 0.5).first);
                }
                edge_potential_ = std::min(edge_potential_, least);
            }
        }
    // The surface's tilt against the level: at most its tilt against the
    // plane, atan(steepest), plus the plane's, theta; gravity's pull along
    // it g sin of that, without a function but sqrt: sin(a + t) = sin a cos t
    // + cos a sin t, and g itself past a right angle.
    const double g0 = set.G;
    const double sin_a = steepest / std::sqrt(1 + steepest * steepest), cos_a = 1 / std::sqrt(1 + steepest * steepest);
    const double sin_t = std::sqrt(1 - n_[2] * n_[2]), cos_t = n_[2];
    steepest_pull_ = cos_a * cos_t - sin_a * sin_t <= 0 ? g0 : g0 * (sin_a * cos_t + cos_a * sin_t);
}

void TGreenSurface::Coefficients(std::int64_t patch, TPatchCache& cache) const {
    // Along u in each of the four rows, then along v in each power of t.
    const double* first = &nodes_[static_cast<std::size_t>(patch - columns_ - 1)];
    std::array<std::array<double, 4>, 4> rows;
    for (int i = 0; i < 4; ++i) {
        const double* p = first + i * columns_;
        rows[i] = CatmullRom(p[0], p[1], p[2], p[3]);
    }
    for (int k = 0; k < 4; ++k) {
        const std::array<double, 4> c = CatmullRom(rows[0][k], rows[1][k], rows[2][k], rows[3][k]);
        for (int j = 0; j < 4; ++j) cache.A[j][k] = c[j];
    }
    for (int j = 0; j < 4; ++j) {
        cache.T[j][0] = cache.A[j][1];
        cache.T[j][1] = 2 * cache.A[j][2];
        cache.T[j][2] = 3 * cache.A[j][3];
        cache.TT[j][0] = 2 * cache.A[j][2];
        cache.TT[j][1] = 6 * cache.A[j][3];
    }
    cache.Patch = patch;
    cache.Surface = serial_;
}

TSurfacePoint TGreenSurface::Blend(TSurfacePoint raw, double x, double y, double rho2) const {
    // Between the plane's radius R0 and the blend's R1: the weight
    // w = q³ (10 - 15 q + 6 q²) of q = (rho - R0) / (R1 - R0) rises from 0 to
    // 1 with level slope and curvature at both ends, D = w raw. Its
    // derivatives in x and y from w'(rho) and w''(rho): w_x = w' x / rho,
    // w_xx = w'' x² / rho² + w' y² / rho³, w_xy = (w'' / rho² - w' / rho³) x y.
    const double rho = std::sqrt(rho2);
    const double width = blend_radius_ - plane_radius_;
    const double q = (rho - plane_radius_) / width;
    const double w = q * q * q * (10 + q * (-15 + 6 * q));
    const double w1 = 30 * q * q * (1 - q) * (1 - q) / width;             // w', 1/m
    const double w2 = 60 * q * (1 - q) * (1 - 2 * q) / (width * width);  // w'', 1/m²
    const double wx = w1 * x / rho, wy = w1 * y / rho;
    const double rho3 = rho2 * rho;
    const double wxx = w2 * x * x / rho2 + w1 * y * y / rho3;
    const double wyy = w2 * y * y / rho2 + w1 * x * x / rho3;
    const double wxy = (w2 / rho2 - w1 / rho3) * x * y;
    return {w * raw.D,
            w * raw.DX + wx * raw.D,
            w * raw.DY + wy * raw.D,
            w * raw.DXX + 2 * wx * raw.DX + wxx * raw.D,
            w * raw.DXY + wx * raw.DY + wy * raw.DX + wxy * raw.D,
            w * raw.DYY + 2 * wy * raw.DY + wyy * raw.D};
}

bool TGreenSurface::OnGreen(double x, double y) const {
    const double u = u0_ + x * ux_ + y * uy_;
    const double v = v0_ + x * vx_ + y * vy_;
    // The cell around a node reaches half a cell either side of it.
    const double column = std::floor(u + 0.5) - kPad, row = std::floor(v + 0.5) - kPad;
    if (!(column >= 0 && column < grid_->Columns && row >= 0 && row < grid_->Rows)) return false;
    return grid_->OnGreen(static_cast<int>(column), static_cast<int>(row));
}

TRasterPoint TGreenSurface::ToRaster(double x, double y, double z) const {
    return {origin_[0] + x * ex_[0] + y * ey_[0] + z * n_[0], origin_[1] + x * ex_[1] + y * ey_[1] + z * n_[1],
            origin_[2] + x * ex_[2] + y * ey_[2] + z * n_[2]};
}

void TGreenSurface::FromRaster(double X, double Y, double& x, double& y) const {
    // The plane's point over (X, Y), relative to the origin: its height
    // follows from the normal, n . p = 0.
    const double px = X - origin_[0], py = Y - origin_[1];
    const double pz = -(n_[0] * px + n_[1] * py) / n_[2];
    x = px * ex_[0] + py * ex_[1] + pz * ex_[2];
    y = px * ey_[0] + py * ey_[1] + pz * ey_[2];
}

std::shared_ptr<const TGreenSurface> GreenSurfaceOf(const TUserParams& set) {
    if (!set.Surface) return nullptr;
    using TKey = std::array<std::uint64_t, 6>;
    struct TKept {
        const THeightGrid* Grid = nullptr;
        TKey Key{};
        std::shared_ptr<const TGreenSurface> Surface;
    };
    static PUTT_STATE_STORAGE TKept kept;
    const TKey key{std::bit_cast<std::uint64_t>(set.HoleX), std::bit_cast<std::uint64_t>(set.HoleY),
                   std::bit_cast<std::uint64_t>(set.StartX), std::bit_cast<std::uint64_t>(set.StartY),
                   std::bit_cast<std::uint64_t>(set.CupPlaneRadius), std::bit_cast<std::uint64_t>(set.G)};
    if (kept.Surface && kept.Grid == set.Surface.get() && kept.Key == key) return kept.Surface;
    auto surface = std::make_shared<const TGreenSurface>(set);
    kept = {set.Surface.get(), key, surface};
    return surface;
}

}  // namespace putt
