// The pixel conventions of the raster canvas (canvas.h, raster_canvas.h).
// Small pictures are compared as text, one character per pixel:
// '.' white, 'R' red (the pen here), 'G' green (the brush), 'K' black, 'Y' yellow.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "views/raster_canvas.h"

namespace putt {
namespace {

using TPicture = std::vector<std::string>;

char ColorChar(TColor c) {
    if (c == clWhite) return '.';
    if (c == clRed) return 'R';
    if (c == clGreen) return 'G';
    if (c == clBlack) return 'K';
    if (c == clYellow) return 'Y';
    return '?';
}

TPicture Picture(const TRasterCanvas& c) {
    TPicture rows(static_cast<std::size_t>(c.Height()), std::string(static_cast<std::size_t>(c.Width()), ' '));
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) rows[y][x] = ColorChar(c.Pixel(x, y));
    return rows;
}

// A canvas with the pen red and the brush green.
TRasterCanvas Canvas(int w, int h) {
    TRasterCanvas c(w, h);
    c.Pen.Color = clRed;
    c.Brush.Color = clGreen;
    return c;
}

// ---- The surface ------------------------------------------------------------

TEST(RasterCanvas, StartsWhiteWithItsSize) {
    TRasterCanvas c(7, 3);
    EXPECT_EQ(c.Width(), 7);
    EXPECT_EQ(c.Height(), 3);
    EXPECT_EQ(c.ClientRect(), (TRect{0, 0, 7, 3}));
    EXPECT_EQ(Picture(c), TPicture(3, "......."));
}

TEST(RasterCanvas, BitsAreTightlyPackedRgbRowsTopFirst) {
    TRasterCanvas c(5, 4);  // 15 bytes a row: not a multiple of 4
    c.Pen.Color = TColor{1, 2, 3};
    c.MoveTo(3, 2);
    c.LineTo(4, 2);  // the one pixel (3, 2)
    const std::uint8_t* bits = c.Bits();
    const std::size_t at = 2 * 15 + 3 * 3;
    EXPECT_EQ(bits[at], 1);
    EXPECT_EQ(bits[at + 1], 2);
    EXPECT_EQ(bits[at + 2], 3);
    EXPECT_EQ(bits[at - 1], 255);
    EXPECT_EQ(bits[at + 3], 255);
    EXPECT_EQ(c.Pixel(3, 2), (TColor{1, 2, 3}));
}

TEST(RasterCanvas, PixelOutsideTheSurfaceThrows) {
    TRasterCanvas c(4, 4);
    EXPECT_THROW(c.Pixel(4, 0), std::out_of_range);
    EXPECT_THROW(c.Pixel(0, -1), std::out_of_range);
    EXPECT_NO_THROW(c.Pixel(3, 3));
}

TEST(RasterCanvas, NegativeSizeIsRejected) {
    EXPECT_THROW(TRasterCanvas(-1, 4), std::invalid_argument);
    EXPECT_NO_THROW(TRasterCanvas(0, 0));
}

TEST(RasterCanvas, AnEmptySurfaceAcceptsEveryCall) {
    TRasterCanvas c(0, 0);
    c.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    c.Ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    c.MoveTo(INT_MIN, INT_MIN);
    c.LineTo(INT_MAX, INT_MAX);
    SUCCEED();
}

// ---- Rectangle --------------------------------------------------------------

TEST(RasterCanvasRectangle, CoversTheSmallerBoundUpToTheLargerExcluded) {
    TRasterCanvas c = Canvas(8, 8);
    c.Rectangle(2, 1, 6, 6);  // columns 2..5, rows 1..5
    EXPECT_EQ(Picture(c), (TPicture{
                              "........",
                              "..RRRR..",
                              "..RGGR..",
                              "..RGGR..",
                              "..RGGR..",
                              "..RRRR..",
                              "........",
                              "........",
                          }));
}

TEST(RasterCanvasRectangle, CornersInAnyOrder) {
    TRasterCanvas reference = Canvas(8, 8);
    reference.Rectangle(2, 1, 6, 6);
    for (auto [x1, y1, x2, y2] : {std::tuple{6, 6, 2, 1}, std::tuple{6, 1, 2, 6}, std::tuple{2, 6, 6, 1}}) {
        TRasterCanvas c = Canvas(8, 8);
        c.Rectangle(x1, y1, x2, y2);
        EXPECT_EQ(Picture(c), Picture(reference)) << x1 << "," << y1 << "," << x2 << "," << y2;
    }
}

TEST(RasterCanvasRectangle, NarrowAndEmptyBoxes) {
    TRasterCanvas c = Canvas(6, 4);
    c.Rectangle(1, 0, 1, 4);  // no width: nothing
    c.Rectangle(0, 2, 6, 2);  // no height: nothing
    c.Rectangle(1, 0, 2, 3);  // one column: all border
    c.Rectangle(3, 1, 6, 2);  // one row: all border
    EXPECT_EQ(Picture(c), (TPicture{
                              ".R....",
                              ".R.RRR",
                              ".R....",
                              "......",
                          }));
}

TEST(RasterCanvasRectangle, TheRectangleRecordOverload) {
    TRasterCanvas a = Canvas(5, 5), b = Canvas(5, 5);
    a.Rectangle(TRect{1, 1, 4, 5});
    b.Rectangle(1, 1, 4, 5);
    EXPECT_EQ(Picture(a), Picture(b));
}

TEST(RasterCanvasRectangle, ClippedAtTheEdges) {
    TRasterCanvas c = Canvas(6, 5);
    c.Rectangle(-3, -3, 4, 3);  // border at columns -3 and 3, rows -3 and 2
    c.Rectangle(4, 3, 9, 9);    // border at columns 4 and 8, rows 3 and 8
    EXPECT_EQ(Picture(c), (TPicture{
                              "GGGR..",
                              "GGGR..",
                              "RRRR..",
                              "....RR",
                              "....RG",
                          }));
}

TEST(RasterCanvasRectangle, Extreme32BitCoordinates) {
    TRasterCanvas c = Canvas(5, 6);
    c.Rectangle(INT_MIN, 1, INT_MAX, 4);  // rows 1..3 across the whole width
    EXPECT_EQ(Picture(c), (TPicture{".....", "RRRRR", "GGGGG", "RRRRR", ".....", "....."}));

    TRasterCanvas all = Canvas(5, 6);
    all.Rectangle(INT_MAX, INT_MAX, INT_MIN, INT_MIN);  // border far outside: all brush
    EXPECT_EQ(Picture(all), TPicture(6, "GGGGG"));

    TRasterCanvas none = Canvas(5, 6);
    none.Rectangle(5, 0, INT_MAX, 6);       // starts at column Width
    none.Rectangle(INT_MIN, 0, 0, 6);       // ends before column 0
    none.Rectangle(0, INT_MIN, 5, INT_MIN + 1);
    none.Rectangle(INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX);
    EXPECT_EQ(Picture(none), TPicture(6, "....."));
}

// ---- Ellipse ----------------------------------------------------------------

const TPicture kDot10 = {
    "...RRRR...",  //
    ".RRGGGGRR.",  //
    ".RGGGGGGR.",  //
    "RGGGGGGGGR",  //
    "RGGGGGGGGR",  //
    "RGGGGGGGGR",  //
    "RGGGGGGGGR",  //
    ".RGGGGGGR.",  //
    ".RRGGGGRR.",  //
    "...RRRR...",  //
};

TEST(RasterCanvasEllipse, TenByTenIsARoundDot) {
    TRasterCanvas c = Canvas(10, 10);
    c.Ellipse(0, 0, 10, 10);
    EXPECT_EQ(Picture(c), kDot10);
}

TEST(RasterCanvasEllipse, CornersInAnyOrder) {
    for (auto [x1, y1, x2, y2] : {std::tuple{10, 10, 0, 0}, std::tuple{0, 10, 10, 0}, std::tuple{10, 0, 0, 10}}) {
        TRasterCanvas c = Canvas(10, 10);
        c.Ellipse(x1, y1, x2, y2);
        EXPECT_EQ(Picture(c), kDot10) << x1 << "," << y1 << "," << x2 << "," << y2;
    }
}

TEST(RasterCanvasEllipse, SmallAndDegenerateBoxes) {
    TRasterCanvas c = Canvas(9, 4);
    c.Ellipse(0, 0, 1, 1);  // one pixel
    c.Ellipse(2, 0, 4, 2);  // 2 x 2: a square of outline
    c.Ellipse(5, 0, 9, 1);  // one row
    c.Ellipse(5, 2, 5, 4);  // no width: nothing
    c.Ellipse(0, 2, 3, 3);  // one row of three
    EXPECT_EQ(Picture(c), (TPicture{
                              "R.RR.RRRR",
                              "..RR.....",
                              "RRR......",
                              ".........",
                          }));
}

TEST(RasterCanvasEllipse, FillsTheBoxFromEdgeToEdge) {
    // The ball of the top view at its start: columns 151..185, rows 75..109.
    TRasterCanvas c = Canvas(433, 185);
    c.Ellipse(151, 110, 186, 75);
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x)
            if (c.Pixel(x, y) != clWhite) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_EQ(left, 151);
    EXPECT_EQ(right, 185);
    EXPECT_EQ(top, 75);
    EXPECT_EQ(bottom, 109);
}

// Properties that make an ellipse look right, for many box sizes: symmetric
// about both centre lines, every row one run, a 1-pixel outline (each pen
// pixel has a 4-neighbour outside) without gaps (no brush pixel touches the
// outside, and the outline is one 8-connected ring).
void CheckEllipseShape(int w, int h) {
    SCOPED_TRACE("box " + std::to_string(w) + " x " + std::to_string(h));
    const int m = 2;  // margin of white around the box
    TRasterCanvas c = Canvas(w + 2 * m, h + 2 * m);
    c.Ellipse(m, m, m + w, m + h);
    const TPicture p = Picture(c);
    auto at = [&](int x, int y) { return p[y][x]; };

    int pen_pixels = 0;
    std::pair<int, int> first_pen{-1, -1};
    for (int y = 0; y < h + 2 * m; ++y) {
        std::string row = p[y];
        // Symmetry: mirror columns and rows about the box's centre lines.
        std::string mirrored(row.rbegin(), row.rend());
        ASSERT_EQ(row, mirrored) << "row " << y;
        ASSERT_EQ(row, p[h + 2 * m - 1 - y]) << "row " << y;
        // One run per row.
        const auto first = row.find_first_not_of('.');
        if (first != std::string::npos) {
            ASSERT_EQ(row.find('.', first), row.find_last_not_of('.') + 1) << "row " << y;
        }
        for (int x = 0; x < w + 2 * m; ++x) {
            if (at(x, y) == 'G') {
                ASSERT_TRUE(at(x - 1, y) != '.' && at(x + 1, y) != '.' && at(x, y - 1) != '.' && at(x, y + 1) != '.')
                    << "brush touches the outside at " << x << "," << y;
            } else if (at(x, y) == 'R') {
                ASSERT_TRUE(at(x - 1, y) == '.' || at(x + 1, y) == '.' || at(x, y - 1) == '.' || at(x, y + 1) == '.')
                    << "outline thicker than needed at " << x << "," << y;
                ++pen_pixels;
                first_pen = {x, y};
            }
        }
    }
    ASSERT_GT(pen_pixels, 0);
    // The outline is one 8-connected piece.
    std::vector<std::vector<bool>> seen(h + 2 * m, std::vector<bool>(w + 2 * m, false));
    std::queue<std::pair<int, int>> todo;
    todo.push(first_pen);
    seen[first_pen.second][first_pen.first] = true;
    int reached = 0;
    while (!todo.empty()) {
        auto [x, y] = todo.front();
        todo.pop();
        ++reached;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (at(x + dx, y + dy) == 'R' && !seen[y + dy][x + dx]) {
                    seen[y + dy][x + dx] = true;
                    todo.push({x + dx, y + dy});
                }
    }
    EXPECT_EQ(reached, pen_pixels);
}

TEST(RasterCanvasEllipse, RoundSymmetricAndClosedForManySizes) {
    for (int w = 1; w <= 24; ++w)
        for (int h = 1; h <= 24; ++h) CheckEllipseShape(w, h);
    CheckEllipseShape(35, 35);    // the ball of the top view
    CheckEllipseShape(43, 43);    // the ball of the side view
    CheckEllipseShape(81, 81);    // the hole
    CheckEllipseShape(300, 17);   // flat
    CheckEllipseShape(17, 300);   // tall
    CheckEllipseShape(1000, 999);
}

TEST(RasterCanvasEllipse, ThinEllipsesStillTouchAllFourSidesOfTheirBox) {
    const std::pair<int, int> boxes[] = {{4, 40}, {40, 4}, {2, 20}, {20, 2}, {3, 50}, {50, 3}, {6, 200}, {1, 9}};
    for (auto [w, h] : boxes) {
        SCOPED_TRACE("box " + std::to_string(w) + " x " + std::to_string(h));
        CheckEllipseShape(w, h);
        TRasterCanvas c = Canvas(w + 4, h + 4);
        c.Ellipse(2, 2, 2 + w, 2 + h);
        const TPicture p = Picture(c);
        // Every row and every column of the box holds some of the figure.
        for (int y = 2; y < 2 + h; ++y) EXPECT_NE(p[y].find_first_not_of('.'), std::string::npos) << "row " << y;
        for (int x = 2; x < 2 + w; ++x) {
            bool any = false;
            for (int y = 0; y < h + 4; ++y) any = any || p[y][x] != '.';
            EXPECT_TRUE(any) << "column " << x;
        }
    }
}

TEST(RasterCanvasEllipse, ClippedAtTheEdgesKeepsItsShape) {
    // The lower right quarter of the 10 x 10 dot: the outline is decided by
    // rows and columns outside the surface, as if it were all there.
    TRasterCanvas c = Canvas(5, 5);
    c.Ellipse(-5, -5, 5, 5);
    TPicture quarter;
    for (int y = 5; y < 10; ++y) quarter.push_back(kDot10[y].substr(5));
    EXPECT_EQ(Picture(c), quarter);
}

TEST(RasterCanvasEllipse, CutByEachEdgeIsTheWholeEllipseCropped) {
    // An ellipse that crosses an edge of the picture shows exactly the pixels
    // of the same ellipse drawn whole on a larger picture, cropped: clipping
    // must not move its centre, its outline or its fill by a pixel.
    constexpr int W = 16, H = 12, M = 60;  // M: margin of the larger picture
    const struct {
        int w, h;
    } sizes[] = {{10, 10}, {7, 5}, {9, 13}, {35, 35}, {2, 9}, {1, 6}, {12, 3}, {43, 41}};
    for (const auto& size : sizes) {
        // Boxes cut by the left, right, top and bottom edge, and by corners.
        const struct {
            const char* name;
            int l, t;
        } places[] = {
            {"left", -size.w / 2 - 1, 2},       {"left by one", -1, 1},
            {"right", W - size.w / 2 + 1, 2},   {"right by one", W - size.w + 1, 1},
            {"top", 3, -size.h / 2 - 1},        {"top by one", 2, -1},
            {"bottom", 3, H - size.h / 2 + 1},  {"bottom by one", 2, H - size.h + 1},
            {"top left", -size.w / 2, -size.h / 2}, {"bottom right", W - size.w / 2, H - size.h / 2},
        };
        for (const auto& place : places) {
            TRasterCanvas cut = Canvas(W, H);
            cut.Ellipse(place.l, place.t, place.l + size.w, place.t + size.h);
            TRasterCanvas whole = Canvas(W + 2 * M, H + 2 * M);
            whole.Ellipse(place.l + M, place.t + M, place.l + M + size.w, place.t + M + size.h);
            TPicture cropped;
            for (const std::string& row : Picture(whole)) cropped.push_back(row.substr(M, W));
            cropped = TPicture(cropped.begin() + M, cropped.begin() + M + H);
            EXPECT_EQ(Picture(cut), cropped) << size.w << " x " << size.h << " cut by the " << place.name;
        }
    }
}

TEST(RasterCanvasEllipse, Extreme32BitCoordinates) {
    // A band: the ellipse is four billion pixels wide and the surface sits at
    // its middle, so only the top and bottom rows are outline.
    TRasterCanvas band = Canvas(6, 10);
    band.Ellipse(INT_MIN, 0, INT_MAX, 10);
    EXPECT_EQ(Picture(band), (TPicture{"RRRRRR", "GGGGGG", "GGGGGG", "GGGGGG", "GGGGGG", "GGGGGG", "GGGGGG",
                                       "GGGGGG", "GGGGGG", "RRRRRR"}));

    TRasterCanvas column = Canvas(4, 3);
    column.Ellipse(0, INT_MAX, 4, INT_MIN);
    EXPECT_EQ(Picture(column), TPicture(3, "RGGR"));

    TRasterCanvas all = Canvas(6, 4);
    all.Ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(Picture(all), TPicture(4, "GGGGGG"));

    TRasterCanvas none = Canvas(6, 4);
    none.Ellipse(INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX);
    none.Ellipse(INT_MIN, INT_MIN, INT_MIN + 43, INT_MIN + 43);
    none.Ellipse(INT_MAX, 0, 6, 4);  // begins at column Width
    EXPECT_EQ(Picture(none), TPicture(4, "......"));
}

// ---- LineTo -----------------------------------------------------------------

TEST(RasterCanvasLine, EndPointLeftOutAndPenMoves) {
    TRasterCanvas c = Canvas(8, 6);
    c.MoveTo(1, 1);
    c.LineTo(6, 1);  // columns 1..5
    c.LineTo(6, 4);  // from (6, 1): rows 1..3 of column 6
    c.LineTo(6, 4);  // to the pen position: nothing
    c.MoveTo(0, 5);
    c.LineTo(3, 2);  // up and right: (0,5) (1,4) (2,3)
    EXPECT_EQ(Picture(c), (TPicture{
                              "........",
                              ".RRRRRR.",
                              "......R.",
                              "..R...R.",
                              ".R......",
                              "R.......",
                          }));
}

TEST(RasterCanvasLine, ShallowAndSteepLinesRoundToNearest) {
    // Step i of n = 8 has row i * 2 / 8 rounded to nearest, a half away from the start.
    TRasterCanvas c = Canvas(9, 3);
    c.MoveTo(0, 0);
    c.LineTo(8, 2);
    EXPECT_EQ(Picture(c), (TPicture{"RR.......", "..RRRR...", "......RR."}));

    TRasterCanvas s = Canvas(3, 9);
    s.MoveTo(2, 8);
    s.LineTo(0, 0);
    EXPECT_EQ(Picture(s), (TPicture{"...", "R..", "R..", ".R.", ".R.", ".R.", ".R.", "..R", "..R"}));
}

// Reference: every step i of the line computed on its own, pixel by pixel,
// visiting the surface's columns (or rows) rather than the steps, so it also
// handles lines billions of pixels long.
TPicture ReferenceLine(int w, int h, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    __extension__ typedef __int128 i128;
    TPicture p(h, std::string(w, '.'));
    const std::int64_t dx = x1 - x0, dy = y1 - y0;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool x_major = adx >= ady;
    const std::int64_t n = x_major ? adx : ady, d = x_major ? ady : adx;
    if (n == 0) return p;
    const int major_size = x_major ? w : h;
    for (int a = 0; a < major_size; ++a) {
        const std::int64_t a0 = x_major ? x0 : y0;
        const std::int64_t i = (x_major ? dx : dy) < 0 ? a0 - a : a - a0;
        if (i < 0 || i >= n) continue;
        const std::int64_t k = static_cast<std::int64_t>((2 * static_cast<i128>(i) * d + n) / (2 * static_cast<i128>(n)));
        const std::int64_t b = x_major ? y0 + (dy < 0 ? -k : k) : x0 + (dx < 0 ? -k : k);
        const std::int64_t x = x_major ? a : b, y = x_major ? b : a;
        if (x >= 0 && x < w && y >= 0 && y < h) p[y][x] = 'R';
    }
    return p;
}

TEST(RasterCanvasLine, ClippingDrawsExactlyTheVisiblePartOfTheWholeLine) {
    const int w = 23, h = 17;
    std::mt19937 random(12345);
    auto coordinate = [&](int kind) -> int {
        switch (kind) {
            case 0: return std::uniform_int_distribution<int>(-40, 60)(random);
            case 1: return std::uniform_int_distribution<int>(INT_MIN, INT_MAX)(random);
            case 2: return random() % 2 ? INT_MIN : INT_MAX;
            default: return std::uniform_int_distribution<int>(-100000, 100000)(random);
        }
    };
    for (int trial = 0; trial < 4000; ++trial) {
        const int kind0 = trial % 4, kind1 = (trial / 4) % 4;
        const int x0 = coordinate(kind0), y0 = coordinate(kind1), x1 = coordinate(kind1), y1 = coordinate(kind0);
        TRasterCanvas c = Canvas(w, h);
        c.MoveTo(x0, y0);
        c.LineTo(x1, y1);
        ASSERT_EQ(Picture(c), ReferenceLine(w, h, x0, y0, x1, y1))
            << "(" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
    }
}

TEST(RasterCanvasLine, Extreme32BitCoordinates) {
    TRasterCanvas c = Canvas(6, 5);
    c.MoveTo(INT_MIN, INT_MIN);
    c.LineTo(INT_MAX, INT_MAX);  // the main diagonal
    c.MoveTo(INT_MAX, 4);
    c.LineTo(INT_MIN, 4);  // the whole bottom row
    c.MoveTo(INT_MAX, INT_MAX);
    c.LineTo(INT_MAX - 1000, INT_MIN);  // far to the right: nothing
    EXPECT_EQ(Picture(c), (TPicture{"R.....", ".R....", "..R...", "...R..", "RRRRRR"}));
}

}  // namespace
}  // namespace putt
