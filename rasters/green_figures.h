// The figures that describe a green read from rasters (`putt green`): its
// extent, cell, the putting surface's area, heights and slopes, and the area
// where a hole may be cut.
//
// Slopes come from the grid by central differences of the cell heights:
// dz/dx = (z east - z west) / 2 cells, dz/dy = (z north - z south) / 2 cells,
// the slope of the plane through the four neighbours, over 0.5 m at 0.25 m
// cells. A cell whose neighbours do not all have a height has none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "sim/height_grid.h"

namespace putt {

// percent, the steepest plane around a hole (fitted within the cup's plane
// radius) where a cup may be cut. Greenkeepers keep the ground around a hole
// nearly level: legal hole locations are drawn where the slope over a 0.5 m
// bench is at most 3 % (the loosest tier of the shipped pin zones; 2 % and
// 1.5 % for fast greens), and on a green of stimp 10 or faster a ball at rest
// no longer stays beside a hole at about 4 to 5 % (a USGA figure: no stop
// above 2.4°, 4.2 %, at stimp 14). 5 % leaves room to study holes steeper
// than practice allows and refuses places where no green would have one.
inline constexpr double kMaxCupGrade = 5;

struct TGreenFigures {
    int Columns = 0, Rows = 0;
    double Cell = 0;                         // m
    double West = 0, East = 0, South = 0, North = 0;  // m, the raster's extent
    bool FromOutline = false;                // the putting surface is the outline's, else every cell with a height
    std::int64_t SurfaceCells = 0;           // cells on the putting surface
    double Area = 0;                         // m², SurfaceCells x Cell²
    double Lowest = 0, Highest = 0;          // m, heights on the putting surface
    std::int64_t SlopeCells = 0;             // cells on the putting surface with a slope
    double MeanGrade = 0;                    // percent, the mean over those cells
    double MaxGrade = 0;                     // percent, the largest
    double MaxGradeX = 0, MaxGradeY = 0;     // m, the centre of the cell where it lies
    // m², where a hole may be cut with a bench of at most 3 %, 2 %, 1.5 %
    // (outline classes at least 1, 2, 3); zero without pin zones.
    std::array<double, 3> PinZoneArea{};
};

// The slope (dz/dx, dz/dy) at a cell by central differences; nothing where a
// neighbour is off the grid or has no height.
std::optional<std::array<double, 2>> CellSlope(const THeightGrid& grid, int column, int row);

TGreenFigures DescribeGreen(const THeightGrid& grid);

}  // namespace putt
