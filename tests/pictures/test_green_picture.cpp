// The green book's picture: contours where the heights cross their level,
// and the picture of a green with its hole and a course, its pixels where
// the marks must be.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "pictures/green_picture.h"

namespace putt {
namespace {

// A grid of 0.25 m cells on the plane z = 10 + sx (x - West) + sy (y - North);
// with `disc`, the putting surface a disc of 4 m about the middle, its
// middle ring a pin zone.
THeightGrid PlaneGrid(double sx, double sy, bool disc) {
    THeightGrid g;
    g.Columns = 48;
    g.Rows = 40;
    g.West = 1000;
    g.North = 2000;
    g.Cell = 0.25;
    for (int row = 0; row < g.Rows; ++row)
        for (int column = 0; column < g.Columns; ++column) {
            g.Heights.push_back(10 + sx * (g.CentreX(column) - g.West) + sy * (g.CentreY(row) - g.North));
            if (!disc) continue;
            const double r = std::hypot(g.CentreX(column) - 1006, g.CentreY(row) - 1995);
            g.Outline.push_back(r < 4);
            g.PinZones.push_back(r < 2 ? 2 : r < 4 ? 0 : 255);
        }
    return g;
}

TEST(GreenPicture, ContoursOfAPlaneLieOnTheirLevelAndSpanTheGrid) {
    // 3 % east, 4 % south: the level 10.02 runs straight across the grid.
    const THeightGrid g = PlaneGrid(0.03, 0.04, false);
    const double level = 10.02;
    const auto segments = ContourSegments(g, g.Heights, level);
    ASSERT_FALSE(segments.empty());
    const auto z = [](TGreenPoint p) { return 10 + 0.03 * (p.X - 1000) + 0.04 * (p.Y - 2000); };
    double length = 0;
    for (const TContourSegment& s : segments) {
        EXPECT_NEAR(z(s.A), level, 1e-9);
        EXPECT_NEAR(z(s.B), level, 1e-9);
        length += std::hypot(s.B.X - s.A.X, s.B.Y - s.A.Y);
    }
    // The line 0.03 u + 0.04 v = 0.02 (u = x - 1000, v = y - 2000) within
    // the rectangle of the cell centres, u in [0.125, 11.875], v in
    // [-9.875, -0.125]: from v = -0.125 (u = 0.833...) to u = 11.875
    // (v = -8.40625).
    const double u0 = (0.02 - 0.04 * -0.125) / 0.03, v1 = (0.02 - 0.03 * 11.875) / 0.04;
    EXPECT_NEAR(length, std::hypot(11.875 - u0, v1 - -0.125), 1e-9);
}

TEST(GreenPicture, AllLevelsInOnePassAreEachLevelsContour) {
    // A bowl, whose levels close around its middle.
    THeightGrid g = PlaneGrid(0, 0, false);
    for (int row = 0; row < g.Rows; ++row)
        for (int column = 0; column < g.Columns; ++column)
            g.Heights[static_cast<std::size_t>(row) * g.Columns + column] =
                0.01 * (std::pow(g.CentreX(column) - 1006, 2) + std::pow(g.CentreY(row) - 1995, 2));
    const TContours all = ContoursEvery(g, g.Heights, 0.025);
    ASSERT_EQ(all.FirstK, 1);  // the lowest centre lies 0.125 m off the middle both ways: 0.0003 m
    ASSERT_FALSE(all.Segments.empty());
    for (std::size_t i = 0; i < all.Segments.size(); ++i) {
        const auto one = ContourSegments(g, g.Heights, static_cast<double>(all.FirstK + static_cast<long>(i)) * 0.025);
        ASSERT_EQ(all.Segments[i].size(), one.size()) << i;
        for (std::size_t j = 0; j < one.size(); ++j) {
            EXPECT_EQ(all.Segments[i][j].A.X, one[j].A.X);
            EXPECT_EQ(all.Segments[i][j].B.Y, one[j].B.Y);
        }
    }
}

TEST(GreenPicture, CrowdedLevelsKeepEveryFourth) {
    // 20 % east: a square's heights span 0.05 m, two levels of 0.025 m. With
    // a limit of 0.04 m only the levels k = 4n stay; with 0.06 m all do.
    const THeightGrid g = PlaneGrid(0.2, 0, false);
    const TContours thinned = ContoursEvery(g, g.Heights, 0.025, 0.04);
    const TContours all = ContoursEvery(g, g.Heights, 0.025, 0.06);
    EXPECT_TRUE(thinned.Thinned);
    EXPECT_FALSE(all.Thinned);
    ASSERT_EQ(thinned.Segments.size(), all.Segments.size());
    for (std::size_t i = 0; i < all.Segments.size(); ++i) {
        // The lowest level is the lowest height: it touches, and crosses nothing.
        if (i > 0) {
            EXPECT_FALSE(all.Segments[i].empty()) << i;
        }
        if ((thinned.FirstK + static_cast<long>(i)) % 4 == 0)
            EXPECT_EQ(thinned.Segments[i].size(), all.Segments[i].size()) << i;
        else
            EXPECT_TRUE(thinned.Segments[i].empty()) << i;
    }
}

TEST(GreenPicture, ASaddleIsSplitByItsMean) {
    THeightGrid g;
    g.Columns = g.Rows = 2;
    g.Cell = 1;
    g.North = 2;
    // North-west and south-east high, the others low, their mean 0.6 above
    // the level 0.5: the high corners join, the low ones are cut off.
    g.Heights = {1, 0.2, 0.2, 1};
    const auto segments = ContourSegments(g, g.Heights, 0.5);
    ASSERT_EQ(segments.size(), 2u);
    for (const TContourSegment& s : segments) {
        // Each cuts off a low corner: (1.5, 1.5) north-east or (0.5, 0.5) south-west.
        const double mx = (s.A.X + s.B.X) / 2, my = (s.A.Y + s.B.Y) / 2;
        EXPECT_TRUE((mx > 1 && my > 1) || (mx < 1 && my < 1)) << mx << ", " << my;
    }
}

TEST(GreenPicture, TheHoleAndTheCourseAreWhereTheyLie) {
    THeightGrid g = PlaneGrid(0.02, 0, true);
    g.Heights[0] = NAN;  // a corner without data
    TGreenPictureOptions options;
    options.Title = "plane";
    options.Hole = TGreenPoint{1006, 1995};
    TGreenCourse course;
    for (int i = 0; i <= 100; ++i) course.Points.push_back({1003 + 0.03 * i, 1994 + 0.01 * i});
    course.Outcome = "holed";
    const TChartImage image = DrawGreenPicture(g, options, &course);
    // The frame: the disc's cells (from 1002.0 to 1010.0 east, 1991.0 to
    // 1999.0 north) and 2 m around, clipped to the grid (1000 to 1012, 1990
    // to 2000): 12 x 10 m at 760 / 12 px/m, from pixel (16, 52).
    const double scale = 760.0 / 12;
    const auto px = [&](double x) { return static_cast<int>(16 + (x - 1000) * scale); };
    const auto py = [&](double y) { return static_cast<int>(52 + (2000 - y) * scale); };
    // The cup: white, inside its ring.
    EXPECT_EQ(image.Pixel(px(1006), py(1995)), clWhite);
    // The path's dark core halfway along it (away from the hole).
    const TColor core = image.Pixel(px(1004.5), py(1994.5));
    EXPECT_LT(core.R + core.G + core.B, 3 * 60) << int(core.R) << " " << int(core.G) << " " << int(core.B);
    // The start: a white disc ringed in black.
    EXPECT_EQ(image.Pixel(px(1003), py(1994)), clWhite);
    // Rising east: the heights' colour warmer (more red, less blue) east
    // than west on the same row of the putting surface, off the marks.
    const TColor west = image.Pixel(px(1003), py(1997.2)), east = image.Pixel(px(1009), py(1997.2));
    EXPECT_GT(east.R, west.R);
    EXPECT_LT(east.B, west.B);
    // The same picture twice: the same bytes.
    std::ostringstream a, b;
    image.WritePng(a);
    DrawGreenPicture(g, options, &course).WritePng(b);
    EXPECT_EQ(a.str(), b.str());
}

// A putt's region: the square about the hole and the course, with the
// ground asked for around it, at the scale that square gives.
TEST(GreenPicture, AroundShowsThePuttsRegionAsASquare) {
    const THeightGrid g = PlaneGrid(0.02, 0, true);
    TGreenPictureOptions options;
    options.Hole = TGreenPoint{1006, 1995};
    options.Around = 0.5;
    TGreenCourse course;
    for (int i = 0; i <= 100; ++i) course.Points.push_back({1004 + 0.02 * i, 1994 + 0.005 * i});
    const TChartImage image = DrawGreenPicture(g, options, &course);
    // The box: 1004 to 1006 east, 1994 to 1995 north; its square 2 m on a
    // side about (1005, 1994.5), 0.5 m around: 3 x 3 m at 760 / 3 px/m.
    const double scale = 760.0 / 3, x0 = 1003.5, y1 = 1996;
    EXPECT_EQ(image.Width(), 16 + 760 + 16 + 230);
    EXPECT_EQ(image.Height(), 52 + 760 + 40);
    const auto px = [&](double x) { return static_cast<int>(16 + (x - x0) * scale); };
    const auto py = [&](double y) { return static_cast<int>(52 + (y1 - y) * scale); };
    EXPECT_EQ(image.Pixel(px(1006), py(1995)), clWhite);  // the cup
    const TColor core = image.Pixel(px(1005), py(1994.25));  // the path, halfway
    EXPECT_LT(core.R + core.G + core.B, 3 * 60) << int(core.R) << " " << int(core.G) << " " << int(core.B);
    // The line it was struck along, ending at (1007, 1995.5), widens the
    // box to 1004 to 1007 east: a square of 3 + 2 x 0.5 m about (1005.5,
    // 1994.75).
    course.AimedAt = TGreenPoint{1007, 1995.5};
    const TChartImage aimed = DrawGreenPicture(g, options, &course);
    const double aimed_scale = 760.0 / 4;
    EXPECT_EQ(aimed.Pixel(static_cast<int>(16 + (1006 - 1003.5) * aimed_scale),
                          static_cast<int>(52 + (1996.75 - 1995) * aimed_scale)),
              clWhite);  // the cup
    // Neither a hole nor a course: no region to show.
    TGreenPictureOptions bare;
    bare.Around = 0.5;
    EXPECT_THROW(DrawGreenPicture(g, bare), std::runtime_error);
}

TEST(GreenPicture, AGridWithoutAPuttingSurfaceIsRefused) {
    THeightGrid g = PlaneGrid(0, 0, true);
    std::fill(g.Outline.begin(), g.Outline.end(), 0);
    EXPECT_THROW(DrawGreenPicture(g, {}), std::runtime_error);
}

}  // namespace
}  // namespace putt
