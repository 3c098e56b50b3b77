/*
 * Works out a green's figures in one pass over its height grid. DescribeGreen copies the extent,
 * then counts each cell that OnGreen accepts, widens the height range, tallies its pin class and
 * asks CellSlope for a slope. A cell without a slope still counts towards area and heights, but
 * not towards the grades. Areas and the mean follow from the counts after the loop.
 */
#include "rasters/green_figures.h"

#include <algorithm>
#include <cmath>

namespace putt {

std::optional<std::array<double, 2>> CellSlope(const THeightGrid& grid, int column, int row) {
    if (column < 1 || row < 1 || column + 1 >= grid.Columns || row + 1 >= grid.Rows) return std::nullopt;
    const double east = grid.At(column + 1, row), west = grid.At(column - 1, row);
    const double north = grid.At(column, row - 1), south = grid.At(column, row + 1);
    if (std::isnan(east) || std::isnan(west) || std::isnan(north) || std::isnan(south)) return std::nullopt;
    // Rows run south, so row - 1 is the northern neighbour. With 0.25 m cells, east 1.02 and west
    // 1.00 give 0.02 / 0.5 = 0.04.
    return std::array<double, 2>{(east - west) / (2 * grid.Cell), (north - south) / (2 * grid.Cell)};
}

TGreenFigures DescribeGreen(const THeightGrid& grid) {
    TGreenFigures f;
    f.Columns = grid.Columns;
    f.Rows = grid.Rows;
    f.Cell = grid.Cell;
    f.West = grid.West;
    f.North = grid.North;
    f.East = grid.West + grid.Columns * grid.Cell;
    f.South = grid.North - grid.Rows * grid.Cell;
    f.FromOutline = !grid.Outline.empty();
    f.Lowest = INFINITY;
    f.Highest = -INFINITY;
    double grade_sum = 0;
    std::array<std::int64_t, 3> pin_cells{};
    for (int row = 0; row < grid.Rows; ++row)
        for (int column = 0; column < grid.Columns; ++column) {
            if (!grid.OnGreen(column, row)) continue;
            ++f.SurfaceCells;
            const double z = grid.At(column, row);
            f.Lowest = std::min(f.Lowest, z);
            f.Highest = std::max(f.Highest, z);
            if (!grid.PinZones.empty()) {
                const int zone = grid.PinZones[static_cast<std::size_t>(row) * grid.Columns + column];
                // The limits are cumulative: class 2 counts in tiers 1 and 2. Class 255 would
                // count in all three, hence the OnGreen test first.
                for (int tier = 1; tier <= 3; ++tier) pin_cells[tier - 1] += zone >= tier;
            }
            const auto slope = CellSlope(grid, column, row);
            if (!slope) continue;
            const double grade = 100 * std::hypot((*slope)[0], (*slope)[1]);
            ++f.SlopeCells;
            grade_sum += grade;
            // The first of equal maxima wins; on a level green the position stays 0, 0.
            if (grade > f.MaxGrade) {
                f.MaxGrade = grade;
                f.MaxGradeX = grid.CentreX(column);
                f.MaxGradeY = grid.CentreY(row);
            }
        }
    const double cell_area = grid.Cell * grid.Cell;
    f.Area = static_cast<double>(f.SurfaceCells) * cell_area;
    if (f.SurfaceCells == 0) f.Lowest = f.Highest = NAN;
    f.MeanGrade = f.SlopeCells ? grade_sum / static_cast<double>(f.SlopeCells) : NAN;
    for (int tier = 0; tier < 3; ++tier) f.PinZoneArea[tier] = static_cast<double>(pin_cells[tier]) * cell_area;
    return f;
}

}  // namespace putt
