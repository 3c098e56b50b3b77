// A real green's heights on a regular grid, as a raster gives them: the
// putting surface and the ground around it, in the raster's own horizontal
// coordinates (metres east and north, as its georeference gives them).
//
// Plain data: reading a raster is the job of the layer above (rasters/); the
// simulation builds its surface from this grid.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace putt {

struct THeightGrid {
    int Columns = 0;
    int Rows = 0;
    double West = 0;   // m, the raster's x of the left edge of the first column
    double North = 0;  // m, the raster's y of the top edge of the first row
    double Cell = 0;   // m, the side of a square cell
    // m, row by row from the north, each row from the west; NaN where the
    // raster has no data.
    std::vector<double> Heights;
    // 1 where the cell lies on the putting surface, 0 off it, row by row as
    // Heights; empty when no outline was given (then every cell with a height
    // is on it).
    std::vector<std::uint8_t> Outline;
    // The outline raster's classes where one was read, row by row as
    // Heights, for pictures: 255 off the putting surface, 0 on it where no
    // hole may be cut, 1 to 3 where one may (rasters/raster_reader.h); empty
    // without an outline. The simulation does not read it.
    std::vector<std::uint8_t> PinZones;
    // The files the heights and the outline came from, as the parameter
    // file's reader resolved them (empty for a grid made in memory): for
    // messages and for printing the parameters, never opened by sim/.
    std::string Source;
    std::string OutlineSource;

    double At(int column, int row) const { return Heights[static_cast<std::size_t>(row) * Columns + column]; }
    bool HasHeight(int column, int row) const { return !std::isnan(At(column, row)); }
    bool OnGreen(int column, int row) const {
        return HasHeight(column, row) &&
               (Outline.empty() || Outline[static_cast<std::size_t>(row) * Columns + column] != 0);
    }
    // m, the centre of a cell in the raster's coordinates.
    double CentreX(int column) const { return West + (column + 0.5) * Cell; }
    double CentreY(int row) const { return North - (row + 0.5) * Cell; }
    // The cell that holds the point (x, y), or nothing off the raster.
    std::optional<std::pair<int, int>> CellAt(double x, double y) const;
};

// The plane z = Height + SlopeX (x - x0) + SlopeY (y - y0) fitted by least
// squares to the heights of the cells whose centres lie within a radius of
// (x0, y0).
struct TPlaneFit {
    double Height = 0;    // m, at (x0, y0)
    double SlopeX = 0;    // dz/dx, rise over run along the raster's x
    double SlopeY = 0;    // dz/dy
    int Cells = 0;        // cells fitted
    double Residual = 0;  // m, root mean square of the heights off the plane

    // percent grade, rise over run x 100, along the steepest direction
    double Grade() const { return 100 * std::hypot(SlopeX, SlopeY); }
    // degrees, the direction the plane falls, from +x towards +y, in (-180, 180]
    double FallDirection() const;
};

// The plane through the cells within `radius` (m) of (x0, y0); nothing when
// fewer than three cells with a height lie there or they lie on a line, or
// any cell within the radius has none. Plain double arithmetic in a fixed
// order, so every build gives the same bits.
std::optional<TPlaneFit> FitPlane(const THeightGrid& grid, double x0, double y0, double radius);

}  // namespace putt
