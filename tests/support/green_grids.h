// Real greens built in memory for the tests: grids of heights of a known
// shape (a plane, a bowl, a ridge, noise), and the parameter set that puts
// the hole and the start on one. Raster coordinates as a UTM raster has
// them (hundreds of kilometres east and thousands north), so that the
// frame's arithmetic meets the digits it meets on a real green.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include "sim/height_grid.h"
#include "sim/user_params.h"

namespace putt::test {

inline constexpr double kWest = 500000;   // m
inline constexpr double kNorth = 4100000;  // m

// A grid of `columns` x `rows` cells of `cell` metres whose heights are
// height(X, Y) at the cells' centres (raster coordinates).
inline std::shared_ptr<THeightGrid> GridOf(int columns, int rows, double cell,
                                           const std::function<double(double, double)>& height) {
    auto g = std::make_shared<THeightGrid>();
    g->Columns = columns;
    g->Rows = rows;
    g->West = kWest;
    g->North = kNorth;
    g->Cell = cell;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) g->Heights.push_back(height(g->CentreX(column), g->CentreY(row)));
    return g;
}

// The point `east`, `north` metres from the raster's north-west corner.
inline double East(double east) { return kWest + east; }
inline double North(double south) { return kNorth - south; }

// The set of the defaults on `grid` with the hole and the start at raster
// coordinates.
inline TUserParams OnGrid(std::shared_ptr<const THeightGrid> grid, double hole_x, double hole_y, double start_x,
                          double start_y) {
    TUserParams set;
    set.Surface = std::move(grid);
    set.HoleX = hole_x;
    set.HoleY = hole_y;
    set.StartX = start_x;
    set.StartY = start_y;
    return set;
}

// A plane of grade `grade` (rise over run) falling towards `fall` (radians
// from east towards north), through height 30 m at the raster's corner.
inline std::function<double(double, double)> Plane(double grade, double fall) {
    return [=](double X, double Y) {
        return 30 - grade * (std::cos(fall) * (X - kWest) + std::sin(fall) * (Y - kNorth));
    };
}

// A bowl: the paraboloid of curvature `kappa` (1/m) about (cx, cy), plus a
// plane of rise `sx`, `sy` per metre east and north.
inline std::function<double(double, double)> Bowl(double kappa, double cx, double cy, double sx = 0, double sy = 0) {
    return [=](double X, double Y) {
        const double u = X - cx, v = Y - cy;
        return 20 + kappa / 2 * (u * u + v * v) + sx * (X - kWest) + sy * (Y - kNorth);
    };
}

// A ridge along the north-south line X = cx, `height` metres high and of
// half-width `width` (a cosine bump), on a plane rising `sx` per metre east.
inline std::function<double(double, double)> Ridge(double cx, double height, double width, double sx = 0) {
    return [=](double X, double /*Y*/) {
        const double u = (X - cx) / width;
        const double bump = std::fabs(u) < 1 ? height * 0.5 * (1 + std::cos(3.14159265358979323846 * u)) : 0;
        return 10 + bump + sx * (X - kWest);
    };
}

// Gentle undulations: a sum of a few waves, heights within a few
// centimetres, slopes within a few percent.
inline std::function<double(double, double)> Undulating() {
    return [](double X, double Y) {
        const double u = X - kWest, v = kNorth - Y;
        return 40 + 0.04 * std::sin(0.55 * u + 0.3) * std::cos(0.4 * v - 0.2) + 0.02 * std::sin(0.9 * v + 0.7 * u) +
               0.01 * u;
    };
}

}  // namespace putt::test
