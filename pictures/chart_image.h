// Pictures with antialiased lines and text in a real font: the capture map's
// chart, the plots of a run and the legends of the path pictures, drawn with
// Cairo on an off-screen image and written as PNG.
//
// The views do not draw here: their pixels come from their own raster canvas
// (views/raster_canvas.h). A chart image can start from such a raster, copied
// pixel for pixel, and add what is drawn in type around it.
#pragma once

#include <cairo.h>

#include <ostream>
#include <string_view>

#include "views/canvas.h"
#include "views/raster_canvas.h"

namespace putt {

class TChartImage {
public:
    // A picture of width x height pixels filled with `background`. Throws
    // std::runtime_error if Cairo cannot make it (a size of 0 or too large).
    TChartImage(int width, int height, TColor background);
    // `raster`'s pixels, unchanged, over `extra_rows` more rows of `background`.
    TChartImage(const TRasterCanvas& raster, int extra_rows, TColor background);
    ~TChartImage();
    TChartImage(const TChartImage&) = delete;
    TChartImage& operator=(const TChartImage&) = delete;
    TChartImage(TChartImage&& other) noexcept;
    TChartImage& operator=(TChartImage&&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The Cairo context to draw with; its font is the chart font.
    cairo_t* Cr() const { return cr_; }

    // The colour of one pixel (after whatever has been drawn so far). Throws
    // std::out_of_range outside the picture.
    TColor Pixel(int x, int y) const;

    // The picture as an 8-bit RGB PNG on `out`; throws std::runtime_error if
    // Cairo fails. A failing stream is left failed for its owner to report.
    void WritePng(std::ostream& out) const;

private:
    int width_, height_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// Text in the chart font (DejaVu Sans, through fontconfig), `size` pixels to
// the em.
void SetFont(cairo_t* cr, double size, bool bold = false);
// A context for measuring text before any picture exists (one per thread).
cairo_t* MeasuringContext();
double TextWidth(cairo_t* cr, std::string_view text);   // px, the advance
double TextAscent(cairo_t* cr);                         // px above the base line
// Draws `text` on the base line y: `align` 0 puts its left end at x, 0.5 its
// middle, 1 its right end.
void ShowText(cairo_t* cr, double x, double y, std::string_view text, double align = 0);

void SetColor(cairo_t* cr, TColor color, double alpha = 1);

}  // namespace putt
