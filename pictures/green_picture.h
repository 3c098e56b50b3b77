// A real green as a golfer's green book shows it (`putt green --png`), and a
// putt's course drawn over it (`putt run --png` on a real green): the
// heights as colour, contour lines, arrows along the fall line, the edge of
// the putting surface, where a hole may be cut (the outline's pin zones),
// the hole, a scale bar and north, and on the right the legend.
//
// North is up and x (east) to the right, in the raster's own coordinates;
// the picture shows the putting surface with 2 m around it (the whole grid
// where no outline is given), widened to hold the hole and the course; or
// only the region of the hole and the course (TGreenPictureOptions::Around).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pictures/chart_image.h"
#include "sim/height_grid.h"

namespace putt {

struct TGreenPoint {
    double X = 0;  // m, the raster's x (east)
    double Y = 0;  // m, the raster's y (north)
};

struct TGreenPictureOptions {
    std::string Title;                // the first line over the picture (the green's file, say)
    double ContourInterval = 0.025;   // m, between contour lines; every fourth is drawn bolder
    std::optional<TGreenPoint> Hole;  // the hole's centre, if any
    // m: above 0, the picture shows only the square about the hole and the
    // course with this much ground around them (a putt's own region, where
    // its break shows); 0 for the whole putting surface.
    double Around = 0;
};

// A putt's course over the green: the ball centre's path from the start to
// where it ended, in the raster's coordinates.
struct TGreenCourse {
    std::vector<TGreenPoint> Points;
    std::string Outcome;  // "holed", "lipped out", ...: the stop's label in the legend; none if empty
    // Where the line the ball was struck along ends (drawn dashed from the
    // start, so that the break shows against it); none if not given.
    std::optional<TGreenPoint> AimedAt;
};

// The picture; with `course`, the course drawn over it, its start and its
// stop marked. Throws std::runtime_error for a grid without a cell on the
// putting surface.
TChartImage DrawGreenPicture(const THeightGrid& grid, const TGreenPictureOptions& options,
                             const TGreenCourse* course = nullptr);

// A line segment of a contour, in the raster's coordinates.
struct TContourSegment {
    TGreenPoint A, B;
};

// The contour of `field` (values at the grid's cell centres, row by row from
// the north; NaN where there is none) at `level`, by marching squares: within
// each square of four centres with values, the segments where the linear
// interpolation along its sides crosses the level (a saddle split by the
// square's mean).
std::vector<TContourSegment> ContourSegments(const THeightGrid& grid, const std::vector<double>& field, double level);

// The contours of `field` at every multiple k x `interval` in one pass over
// the squares, each square only at the levels between its corners' values:
// segments[i] are those of the level first_k + i. Where the values of one
// square span more than `crowd` (0: no limit), only the levels with k a
// multiple of 4 are kept there: lines closer than the picture can part.
struct TContours {
    long FirstK = 0;
    std::vector<std::vector<TContourSegment>> Segments;
    bool Thinned = false;  // some square kept only every fourth level
};
TContours ContoursEvery(const THeightGrid& grid, const std::vector<double>& field, double interval, double crowd = 0);

}  // namespace putt
