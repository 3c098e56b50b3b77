// An off-screen RGB raster that implements the canvas of canvas.h: the
// picture the window shows, the PNG files of the docs and the pixels the
// tests read.
//
// Pixel conventions (canvas.h states them; here is how they come out):
// - Box: the corners may come in either order; the box covers the columns
//   min(X1, X2) .. max(X1, X2) - 1 and the rows min(Y1, Y2) .. max(Y1, Y2) - 1.
//   A box with no width or no height draws nothing.
// - Rectangle: the box's outermost columns and rows in the pen colour, the
//   rest in the brush colour.
// - Ellipse: the pixels whose centres lie in the ellipse inscribed in the box
//   (exact integer test, so the figure is symmetric about both of the box's
//   centre lines); those of them with a 4-neighbour outside it form the
//   outline in the pen colour (8-connected, so it has no gaps), the rest are
//   filled with the brush colour. A 10 x 10 box gives rows of 4, 8, 8, 10,
//   10, 10, 10, 8, 8, 4 pixels.
// - LineTo: from the pen position, one pixel per step along the major axis,
//   the minor coordinate rounded to nearest (a half away from the start); the
//   end point itself is left out, so a line to the pen position draws nothing.
// - Clipping: any 32-bit coordinate is accepted. Every figure is first cut to
//   the surface and only the visible rows (and, for lines, steps) are
//   visited, so a figure a billion pixels away costs a few comparisons and a
//   huge one costs no more than the surface's size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "views/canvas.h"

namespace putt {

class TRasterCanvas : public TCanvas {
public:
    // A white surface of width x height pixels. Throws std::invalid_argument
    // for a negative size or one too large to hold.
    explicit TRasterCanvas(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // The colour of one pixel. Throws std::out_of_range outside the surface.
    TColor Pixel(int x, int y) const;

    // The pixels as RGB888: 3 bytes per pixel (red, green, blue), rows of
    // exactly 3 * Width() bytes with no padding, the top row first. For a Qt
    // window: QImage(Bits(), Width(), Height(), 3 * Width(),
    // QImage::Format_RGB888) wraps them without copying (the overload with
    // bytesPerLine is needed, since rows are not padded to 4 bytes).
    const std::uint8_t* Bits() const { return bits_.data(); }

    // Writes the picture as an 8-bit RGB PNG file (raster_png.cpp, in builds
    // with libpng: not in the page of web/). Writes to a temporary file
    // beside `path` and renames it to `path`, so `path` is either the whole
    // new picture or as it was before. Throws std::runtime_error with the
    // path and the reason when the file cannot be written (or the surface is
    // empty, which PNG cannot hold).
    void SavePng(const std::string& path) const;

    void Rectangle(int X1, int Y1, int X2, int Y2) override;
    using TCanvas::Rectangle;
    void Ellipse(int X1, int Y1, int X2, int Y2) override;
    void MoveTo(int X, int Y) override;
    void LineTo(int X, int Y) override;
    TRect ClientRect() const override { return {0, 0, width_, height_}; }

private:
    // Paints columns [x1, x2] of row y (already clipped to the surface).
    void FillSpan(std::int64_t y, std::int64_t x1, std::int64_t x2, TColor color);
    // The same, cut to the surface's columns first.
    void FillSpanClipped(std::int64_t y, std::int64_t x1, std::int64_t x2, TColor color);
    void SetPixel(std::int64_t x, std::int64_t y, TColor color);

    int width_;   // px
    int height_;  // px
    int pen_x_ = 0, pen_y_ = 0;  // px, the pen position
    std::vector<std::uint8_t> bits_;
};

}  // namespace putt
