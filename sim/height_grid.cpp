#include "sim/height_grid.h"

#include <numbers>

namespace putt {

std::optional<std::pair<int, int>> THeightGrid::CellAt(double x, double y) const {
    if (!(Cell > 0)) return std::nullopt;
    const double column = std::floor((x - West) / Cell);
    const double row = std::floor((North - y) / Cell);
    if (!(column >= 0 && column < Columns && row >= 0 && row < Rows)) return std::nullopt;
    return std::pair{static_cast<int>(column), static_cast<int>(row)};
}

double TPlaneFit::FallDirection() const {
    return std::atan2(-SlopeY, -SlopeX) * (180 / std::numbers::pi);
}

std::optional<TPlaneFit> FitPlane(const THeightGrid& grid, double x0, double y0, double radius) {
    if (!(grid.Cell > 0) || !(radius >= 0)) return std::nullopt;
    // The normal equations of z - z0 = a + b u + c v with u = x - x0, v =
    // y - y0 and z0 the first height fitted, summed over the cells in row
    // order, then solved by Cramer's rule. Heights taken relative to z0 make
    // a raster of one height a level plane exactly (b = c = 0, not a
    // rounding's worth off), and keep the sums' digits for the differences.
    double n = 0, su = 0, sv = 0, suu = 0, svv = 0, suv = 0, sz = 0, suz = 0, svz = 0;
    double z0 = 0;  // m
    const int reach = static_cast<int>(std::ceil(radius / grid.Cell)) + 1;
    const auto centre = grid.CellAt(x0, y0);
    if (!centre) return std::nullopt;
    const auto [c0, r0] = *centre;
    for (int row = std::max(0, r0 - reach); row <= std::min(grid.Rows - 1, r0 + reach); ++row) {
        for (int column = std::max(0, c0 - reach); column <= std::min(grid.Columns - 1, c0 + reach); ++column) {
            const double u = grid.CentreX(column) - x0, v = grid.CentreY(row) - y0;
            if (u * u + v * v > radius * radius) continue;
            if (!grid.HasHeight(column, row)) return std::nullopt;
            if (n == 0) z0 = grid.At(column, row);
            const double z = grid.At(column, row) - z0;
            n += 1;
            su += u;
            sv += v;
            suu += u * u;
            svv += v * v;
            suv += u * v;
            sz += z;
            suz += u * z;
            svz += v * z;
        }
    }
    if (n < 3) return std::nullopt;
    // | n  su  sv  | |a|   |sz |
    // | su suu suv | |b| = |suz|
    // | sv suv svv | |c|   |svz|
    const double det = n * (suu * svv - suv * suv) - su * (su * svv - suv * sv) + sv * (su * suv - suu * sv);
    const double scale = n * suu * svv;
    if (!(std::fabs(det) > 1e-12 * scale)) return std::nullopt;
    const double a = (sz * (suu * svv - suv * suv) - su * (suz * svv - suv * svz) + sv * (suz * suv - suu * svz)) / det;
    const double b = (n * (suz * svv - svz * suv) - sz * (su * svv - suv * sv) + sv * (su * svz - suz * sv)) / det;
    const double c = (n * (suu * svz - suv * suz) - su * (su * svz - suz * sv) + sz * (su * suv - suu * sv)) / det;
    TPlaneFit fit;
    fit.Height = z0 + a;
    fit.SlopeX = b;
    fit.SlopeY = c;
    fit.Cells = static_cast<int>(n);
    // The residual in a second pass, over the same cells in the same order.
    double squares = 0;
    for (int row = std::max(0, r0 - reach); row <= std::min(grid.Rows - 1, r0 + reach); ++row) {
        for (int column = std::max(0, c0 - reach); column <= std::min(grid.Columns - 1, c0 + reach); ++column) {
            const double u = grid.CentreX(column) - x0, v = grid.CentreY(row) - y0;
            if (u * u + v * v > radius * radius) continue;
            const double off = (grid.At(column, row) - z0) - (a + b * u + c * v);
            squares += off * off;
        }
    }
    fit.Residual = std::sqrt(squares / n);
    return fit;
}

}  // namespace putt
