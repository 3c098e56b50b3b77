// A real green in the hole's frame: the raster's heights as a smooth surface
// over the plane fitted around the hole, which is the plane of the sloped
// green (docs/green.md).
//
// The frame: the origin is the hole's centre on the plane fitted to the
// raster's cells within CupPlaneRadius of it (FitPlane); z is that plane's
// normal, x the in-plane direction from the ball's start to the hole, y
// completes a right-handed system. The plane's slope and fall direction in
// this frame, and the start's in-plane distance from the hole, are those of
// the sloped green (UseUserParams): gravity is (GX, GY, -G) as there.
//
// The surface is a height field z = D(x, y) over that plane: the raster's
// height above the plane, times cos(theta) (its distance along the normal),
// at the point of the raster under (x, y) (the vertical projection of the
// in-plane point), interpolated by Catmull-Rom splines (bicubic, continuous
// slopes). D is exactly 0 within CupPlaneRadius of the hole, where the cup is
// cut square to the plane, and blends into the raster's over a ring as wide
// again (a weight with level slope and curvature at both ends): the rim, the
// wall and the bottom are those of the sloped green.
//
// Arithmetic: plain double in a fixed order, without contraction (the build
// forbids it): the same bits on every IEEE processor, and no cost in the
// software extended build.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/height_grid.h"

namespace putt {

struct TUserParams;

// The surface at a point of the hole's frame.
struct TSurfacePoint {
    double D = 0;    // m, height over the hole's plane, along its normal
    double DX = 0;   // dD/dx
    double DY = 0;   // dD/dy
    double DXX = 0;  // 1/m, d²D/dx²
    double DXY = 0;  // 1/m, d²D/dxdy
    double DYY = 0;  // 1/m, d²D/dy²
};

// The surface the ball's centre rides on: r from the surface's tangent
// plane at the point under it, Z = D + r L with L = sqrt(1 + DX² + DY²), and
// its slopes (which need D's curvature: L's slope is (DX DXX + DY DXY) / L
// along x). A ball meets the green where its centre falls below this
// surface, along this surface's normal: a ball rolling over it then moves
// square to that normal, as on a plane, and bounces on the green as it
// does there. Its normal is, to first order, the green's own normal at the
// true point of contact (r sin of the slope off the point under the
// centre).
struct TCentreSurface {
    double Z = 0;   // m
    double ZX = 0;  // dZ/dx
    double ZY = 0;  // dZ/dy
};

inline TCentreSurface CentreSurface(const TSurfacePoint& at, double r) {
    const double L = std::sqrt(1 + at.DX * at.DX + at.DY * at.DY);
    return {at.D + r * L, at.DX + r * (at.DX * at.DXX + at.DY * at.DXY) / L,
            at.DY + r * (at.DX * at.DXY + at.DY * at.DYY) / L};
}

// A point in the raster's coordinates (metres east and north, and height).
struct TRasterPoint {
    double X = 0;
    double Y = 0;
    double Z = 0;
};

// The bicubic polynomial of the patch a point lies in, kept by the caller
// between evaluations: a ball stays in one patch (a cell's width, 0.25 m)
// for a hundred thousand steps, and its coefficients are those of the
// patch whoever computes them, so keeping them changes no bit.
struct TPatchCache {
    std::uint64_t Surface = 0;  // the surface's serial number (0: none)
    std::int64_t Patch = -1;    // the patch's first node, row * columns + column
    // D = sum A[j][k] s^j t^k (t along u, s along v); dD/dt's coefficients
    // k A[j][k] as T[j][k - 1], d²D/dt²'s k (k - 1) A[j][k] as TT[j][k - 2].
    double A[4][4]{};
    double T[4][3]{};
    double TT[4][2]{};
};

class TGreenSurface {
public:
    // The surface of `set` (set.Surface must hold a grid). Throws
    // std::invalid_argument when it cannot be built: no plane can be fitted
    // around the hole, the start is the hole, or the hole or the start lies
    // off the raster's data (the raster reader refuses all of these first).
    explicit TGreenSurface(const TUserParams& set);

    // The plane's slope in the frame, as [green] slope and slope_direction
    // give it: percent grade and the fall direction (degrees from +x towards
    // +y); and the start's in-plane distance from the hole (m).
    double Slope() const { return slope_; }
    double SlopeDirection() const { return slope_direction_; }
    double StartDistance() const { return start_distance_; }
    // m, the radius of the plane about the hole, and the outer radius of the
    // ring over which the surface blends into the raster's.
    double PlaneRadius() const { return plane_radius_; }
    double BlendRadius() const { return blend_radius_; }
    // m², PlaneRadius() squared: within it D is 0 and the step is the plane's.
    double PlaneRadius2() const { return plane_radius2_; }
    // False when the raster is the plane itself (no height off it above a
    // nanometre): then the green is the sloped one, or the flat one.
    bool Curved() const { return curved_; }

    // D and its exact slopes and curvatures at (x, y) of the frame. Anywhere, also off the
    // raster (where it gives the nearest edge's surface): finite for finite
    // x, y. `cache` keeps the last patch's polynomial.
    TSurfacePoint At(double x, double y, TPatchCache& cache) const {
        const double rho2 = x * x + y * y;
        if (rho2 <= plane_radius2_) return {};
        const TSurfacePoint raw = Raster(x, y, cache);
        if (rho2 >= blend_radius2_) return raw;
        return Blend(raw, x, y, rho2);
    }
    TSurfacePoint At(double x, double y) const {
        TPatchCache cache;
        return At(x, y, cache);
    }
    // The residual of the raster alone, without the cup's plane and blend.
    TSurfacePoint Raster(double x, double y, TPatchCache& cache) const {
        // The node coordinates, the patch's first node and the fractions
        // past it, t and s: a patch spans nodes j-1..j+2 about [j, j+1].
        // Off the raster the edge's patch, its fraction held to [0, 1]; a
        // NaN goes to the first patch.
        double u = u0_ + x * ux_ + y * uy_;
        double v = v0_ + x * vx_ + y * vy_;
        if (!(u >= 1)) u = 1;
        if (u > last_u_) u = last_u_;
        if (!(v >= 1)) v = 1;
        if (v > last_v_) v = last_v_;
        std::int64_t column = static_cast<std::int64_t>(u), row = static_cast<std::int64_t>(v);  // u, v >= 1
        if (column > last_u_ - 1) column = static_cast<std::int64_t>(last_u_) - 1;
        if (row > last_v_ - 1) row = static_cast<std::int64_t>(last_v_) - 1;
        const double t = u - static_cast<double>(column), s = v - static_cast<double>(row);
        const std::int64_t patch = row * columns_ + column;
        if (cache.Patch != patch || cache.Surface != serial_) [[unlikely]]
            Coefficients(patch, cache);
        const auto& a = cache.A;
        const auto& d = cache.T;
        const auto& dd = cache.TT;
        double c[4], ct[4], ctt[4];
        for (int j = 0; j < 4; ++j) {
            c[j] = a[j][0] + t * (a[j][1] + t * (a[j][2] + t * a[j][3]));
            ct[j] = d[j][0] + t * (d[j][1] + t * d[j][2]);
            ctt[j] = dd[j][0] + t * dd[j][1];
        }
        const double D = c[0] + s * (c[1] + s * (c[2] + s * c[3]));
        const double Dt = ct[0] + s * (ct[1] + s * (ct[2] + s * ct[3]));
        const double Ds = c[1] + s * (2 * c[2] + s * (3 * c[3]));
        const double Dtt = ctt[0] + s * (ctt[1] + s * (ctt[2] + s * ctt[3]));
        const double Dts = ct[1] + s * (2 * ct[2] + s * (3 * ct[3]));
        const double Dss = 2 * c[2] + s * (6 * c[3]);
        // Per node to per metre of the frame: t = ... + x ux + y uy,
        // s = ... + x vx + y vy, so dD/dx = Dt ux + Ds vx and so on.
        const double Dtx = Dtt * ux_ + Dts * vx_, Dsx = Dts * ux_ + Dss * vx_;
        return {D,
                Dt * ux_ + Ds * vx_,
                Dt * uy_ + Ds * vy_,
                Dtx * ux_ + Dsx * vx_,
                Dtx * uy_ + Dsx * vy_,
                (Dtt * uy_ + Dts * vy_) * uy_ + (Dts * uy_ + Dss * vy_) * vy_};
    }
    TSurfacePoint Raster(double x, double y) const {
        TPatchCache cache;
        return Raster(x, y, cache);
    }

    // Whether the point of the raster under (x, y) lies on the putting
    // surface: on a cell with a height, and inside the outline if one is
    // given.
    bool OnGreen(double x, double y) const;

    // The raster's point (metres east, north, height) of the point (x, y, z)
    // of the frame; for drawing a course over the green.
    TRasterPoint ToRaster(double x, double y, double z) const;
    // The frame's (x, y) of the raster's point (X, Y) on the plane: the
    // point of the plane over it, inverse of the projection that D uses.
    void FromRaster(double X, double Y, double& x, double& y) const;

    // Gravity in the frame, (GX, GY, -G), m/s²: G = g cos(theta) and the
    // in-plane part along the fall line; exactly (0, 0, g) on a level plane.
    double NormalGravity() const { return normal_gravity_; }
    double GravityX() const { return gravity_x_; }
    double GravityY() const { return gravity_y_; }
    // The fitted plane is level: the flat green's frame.
    bool Level() const { return level_; }

    // Bounds for the early decisions (putts/green_fate.h). The least
    // potential energy per unit mass, G D - GX x - GY y (J/kg), anywhere in
    // a cell of the putting surface's edge (a cell on it with one of its
    // eight neighbours off it or off the raster): a ball with less energy
    // never reaches the edge. And the most that gravity pulls along the
    // surface anywhere on the putting surface (m/s²).
    double EdgePotential() const { return edge_potential_; }
    double SteepestPull() const { return steepest_pull_; }

    const THeightGrid& Grid() const { return *grid_; }

private:
    TSurfacePoint Blend(TSurfacePoint raw, double x, double y, double rho2) const;
    void BuildBounds(const TUserParams& set);
    // The polynomial of the patch whose first node is `patch` into `cache`.
    void Coefficients(std::int64_t patch, TPatchCache& cache) const;

    std::shared_ptr<const THeightGrid> grid_;
    double slope_ = 0, slope_direction_ = 0, start_distance_ = 0;
    double plane_radius_ = 0, blend_radius_ = 0, plane_radius2_ = 0, blend_radius2_ = 0;
    bool curved_ = false, level_ = false;
    double normal_gravity_ = 0, gravity_x_ = 0, gravity_y_ = 0;
    // The frame in the raster's axes: origin (hole), unit vectors of x, y
    // and the normal n, each (east, north, up).
    double origin_[3]{}, ex_[3]{}, ey_[3]{}, n_[3]{};
    // The node coordinates (cell centres, in cells, u east from the first
    // column's centre, v south from the first row's) of the frame's (x, y):
    // u = u0 + x ux + y uy, v = v0 + x vx + y vy.
    double u0_ = 0, ux_ = 0, uy_ = 0, v0_ = 0, vx_ = 0, vy_ = 0;
    // The residual heights times cos(theta) at the nodes, padded by kPad
    // nodes on every side, row by row from the north: where the raster has
    // no height, the mean of its neighbours' (two passes), else 0.
    std::vector<double> nodes_;
    std::int64_t columns_ = 0, rows_ = 0;  // of nodes_, padding included
    double last_u_ = 0, last_v_ = 0;       // the last node coordinates a patch reaches: columns_ - 2, rows_ - 2
    std::uint64_t serial_ = 0;             // this surface among all built, from 1
    double edge_potential_ = 0, steepest_pull_ = 0;
};

// The surface of `set` as this thread uses it: built once for the grid, the
// hole, the start and the cup's radius, and kept while they stay the same;
// null without a grid.
std::shared_ptr<const TGreenSurface> GreenSurfaceOf(const TUserParams& set);

}  // namespace putt
