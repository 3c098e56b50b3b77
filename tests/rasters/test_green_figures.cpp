// The figures of `putt green`: on planes, where every figure follows from
// the plane's slope, and on the shipped green against the figures its
// makers published beside it (its json).
#include <gtest/gtest.h>

#include <cmath>

#include "rasters/green_figures.h"
#include "rasters/raster_reader.h"

namespace putt {
namespace {

const std::string kGreens = PUTT_SOURCE_DIR "/data/greens/";

// A grid of 0.25 m cells on z = 10 + sx (x - West) + sy (y - North), with a
// ring of no-data around it.
THeightGrid PlaneGrid(double sx, double sy) {
    THeightGrid g;
    g.Columns = 30;
    g.Rows = 20;
    g.West = 1000;
    g.North = 2000;
    g.Cell = 0.25;
    for (int row = 0; row < g.Rows; ++row)
        for (int column = 0; column < g.Columns; ++column) {
            const bool edge = row == 0 || column == 0 || row == g.Rows - 1 || column == g.Columns - 1;
            g.Heights.push_back(edge ? NAN : 10 + sx * (g.CentreX(column) - g.West) + sy * (g.CentreY(row) - g.North));
        }
    return g;
}

TEST(GreenFigures, APlaneHasItsGradeEverywhere) {
    // 3 % east and 4 % south: a 5 % grade.
    const TGreenFigures f = DescribeGreen(PlaneGrid(0.03, 0.04));
    EXPECT_EQ(f.West, 1000);
    EXPECT_EQ(f.East, 1007.5);
    EXPECT_EQ(f.North, 2000);
    EXPECT_EQ(f.South, 1995);
    EXPECT_FALSE(f.FromOutline);
    EXPECT_EQ(f.SurfaceCells, 28 * 18);
    EXPECT_EQ(f.Area, 28 * 18 * 0.0625);
    // The cells beside the ring of no-data have no slope: 26 x 16 have.
    EXPECT_EQ(f.SlopeCells, 26 * 16);
    EXPECT_NEAR(f.MeanGrade, 5, 1e-9);
    EXPECT_NEAR(f.MaxGrade, 5, 1e-9);
    // The corners of the data: (1000.375, 1999.625) and (1007.125, 1995.375).
    EXPECT_NEAR(f.Lowest, 10 + 0.03 * 0.375 + 0.04 * -4.625, 1e-12);
    EXPECT_NEAR(f.Highest, 10 + 0.03 * 7.125 + 0.04 * -0.375, 1e-12);
}

TEST(GreenFigures, AnOutlineLimitsThePuttingSurface) {
    THeightGrid g = PlaneGrid(0.01, 0);
    g.Outline.assign(g.Heights.size(), 0);
    g.PinZones.assign(g.Heights.size(), 255);
    // Columns 5 to 14 of rows 5 to 9 on the putting surface; the pin zones
    // 1, 2, 3 in columns 6, 7 and 8 of those rows.
    for (int row = 5; row < 10; ++row)
        for (int column = 5; column < 15; ++column) {
            const std::size_t i = static_cast<std::size_t>(row) * g.Columns + column;
            g.Outline[i] = 1;
            g.PinZones[i] = column >= 6 && column <= 8 ? column - 5 : 0;
        }
    const TGreenFigures f = DescribeGreen(g);
    EXPECT_TRUE(f.FromOutline);
    EXPECT_EQ(f.SurfaceCells, 50);
    EXPECT_EQ(f.Area, 50 * 0.0625);
    EXPECT_EQ(f.PinZoneArea[0], 15 * 0.0625);
    EXPECT_EQ(f.PinZoneArea[1], 10 * 0.0625);
    EXPECT_EQ(f.PinZoneArea[2], 5 * 0.0625);
    EXPECT_NEAR(f.Highest - f.Lowest, 9 * 0.25 * 0.01, 1e-12);
    EXPECT_NEAR(f.MaxGrade, 1, 1e-9);
}

TEST(GreenFigures, TheShippedGreenHasItsPublishedFigures) {
    THeightGrid g = ReadHeightRaster(kGreens + "crooked_tree_hole_07.tif");
    ReadOutlineRaster(kGreens + "crooked_tree_hole_07.pin_zones.tif", g);
    const TGreenFigures f = DescribeGreen(g);
    // crooked_tree_hole_07.json: green_area_m2 575.0 (the outline's polygon:
    // its cells are 9204 of 0.0625 m²), elevation_range_on_green_m 0.86, the
    // legal pin-zone areas 220.9, 125.8, 16.4 m² (to 0.1 m²).
    EXPECT_EQ(f.Area, f.SurfaceCells * 0.0625);
    EXPECT_NEAR(f.Area, 575.0, 575.0 * 1e-3);
    EXPECT_NEAR(f.Highest - f.Lowest, 0.86, 0.005);
    EXPECT_NEAR(f.PinZoneArea[0], 220.9, 0.05);
    EXPECT_NEAR(f.PinZoneArea[1], 125.8, 0.05);
    EXPECT_NEAR(f.PinZoneArea[2], 16.4, 0.05);
    // slope_mean_pct 3.8 and slope_max_pct 10.94, from the makers' spline
    // rather than central differences of the grid: close, not equal.
    EXPECT_NEAR(f.MeanGrade, 3.8, 0.1);
    EXPECT_NEAR(f.MaxGrade, 10.94, 0.3);
}

}  // namespace
}  // namespace putt
