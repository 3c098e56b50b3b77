#include "sim/height_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace putt {
namespace {

// A grid of 0.25 m cells whose heights lie on z = h0 + sx x + sy y.
THeightGrid PlaneGrid(double h0, double sx, double sy) {
    THeightGrid g;
    g.Columns = 40;
    g.Rows = 30;
    g.West = 500000;
    g.North = 3600000;
    g.Cell = 0.25;
    for (int row = 0; row < g.Rows; ++row)
        for (int column = 0; column < g.Columns; ++column)
            g.Heights.push_back(h0 + sx * (g.CentreX(column) - g.West) + sy * (g.CentreY(row) - g.North));
    return g;
}

TEST(HeightGrid, CellsAndCentresFollowTheRasterNorthUp) {
    const THeightGrid g = PlaneGrid(0, 0, 0);
    EXPECT_DOUBLE_EQ(g.CentreX(0), 500000.125);
    EXPECT_DOUBLE_EQ(g.CentreY(0), 3599999.875);
    EXPECT_EQ(g.CellAt(500000.3, 3599999.9), (std::pair{1, 0}));
    EXPECT_EQ(g.CellAt(500009.99, 3599992.51), (std::pair{39, 29}));
    EXPECT_FALSE(g.CellAt(500010.0, 3599995));   // east edge of the last column
    EXPECT_FALSE(g.CellAt(499999.99, 3599995));
    EXPECT_FALSE(g.CellAt(500005, 3600000.01));
    EXPECT_FALSE(g.CellAt(std::nan(""), 3599995));
}

TEST(HeightGrid, FitPlaneRecoversAPlane) {
    // 2 % falling towards +x and 1 % rising towards +y: the fall points along
    // atan2(-0.01, 0.02).
    const THeightGrid g = PlaneGrid(700, -0.02, 0.01);
    const double x0 = 500005.1, y0 = 3599996.2;
    const auto fit = FitPlane(g, x0, y0, 0.6);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->Height, 700 - 0.02 * (x0 - g.West) + 0.01 * (y0 - g.North), 1e-9);
    EXPECT_NEAR(fit->SlopeX, -0.02, 1e-9);
    EXPECT_NEAR(fit->SlopeY, 0.01, 1e-9);
    EXPECT_NEAR(fit->Grade(), 100 * std::sqrt(0.0005), 1e-7);
    EXPECT_NEAR(fit->FallDirection(), std::atan2(-0.01, 0.02) * 180 / M_PI, 1e-6);
    EXPECT_LT(fit->Residual, 1e-9);
    // the cells whose centres lie within 0.6 m: counted by hand from the offsets
    int inside = 0;
    for (int row = 0; row < g.Rows; ++row)
        for (int column = 0; column < g.Columns; ++column)
            inside += std::hypot(g.CentreX(column) - x0, g.CentreY(row) - y0) <= 0.6;
    EXPECT_EQ(fit->Cells, inside);
}

TEST(HeightGrid, FitPlaneRefusesMissingHeightsAndTooFewCells) {
    THeightGrid g = PlaneGrid(1, 0, 0);
    EXPECT_FALSE(FitPlane(g, 500005, 3599996, 0.1));  // one cell only
    EXPECT_FALSE(FitPlane(g, 400000, 3599996, 1));    // off the raster
    g.Heights[static_cast<std::size_t>(16) * g.Columns + 20] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(FitPlane(g, g.CentreX(20), g.CentreY(16), 0.5));
    EXPECT_TRUE(FitPlane(g, g.CentreX(5), g.CentreY(5), 0.5));
}

TEST(HeightGrid, OutlineLimitsTheGreen) {
    THeightGrid g = PlaneGrid(1, 0, 0);
    EXPECT_TRUE(g.OnGreen(3, 3));
    g.Outline.assign(g.Heights.size(), 1);
    g.Outline[static_cast<std::size_t>(3) * g.Columns + 3] = 0;
    EXPECT_FALSE(g.OnGreen(3, 3));
    EXPECT_TRUE(g.OnGreen(4, 3));
}

}  // namespace
}  // namespace putt
