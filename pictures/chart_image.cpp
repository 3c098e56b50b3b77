/*
 * Wraps a Cairo image surface and its context into a picture that can be drawn on, read back pixel
 * by pixel and streamed out as PNG. A picture starts either as a plain background or as a copied
 * raster with background rows below it, and both paths go through the same constructor. Pixels are
 * then touched directly in the surface's memory, so Cairo's pending drawing is flushed first. The
 * free text functions work on whatever context they are given and depend on the font last set
 * there.
 */
#include "pictures/chart_image.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace putt {
namespace {

// The chart font. Found through fontconfig; fonts-dejavu-core provides it, and
// fontconfig substitutes another sans-serif face where it is missing.
constexpr char kFontFamily[] = "DejaVu Sans";

// Packs a colour as CAIRO_FORMAT_RGB24 keeps it, one native 32-bit word with the top byte unused:
// {255, 90, 0} becomes 0xFF5A00.
std::uint32_t Rgb24(TColor c) {
    return (std::uint32_t{c.R} << 16) | (std::uint32_t{c.G} << 8) | c.B;
}

// A failed stream keeps its state for its owner to report (the output file
// names the file and the reason); Cairo need not stop for it.
cairo_status_t WriteToStream(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::ostream*>(closure)->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

TChartImage::TChartImage(int width, int height, TColor background) : width_(width), height_(height) {
    if (width < 1 || height < 1) throw std::runtime_error("a picture needs at least one pixel");
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        const std::string reason = cairo_status_to_string(cairo_surface_status(surface_));
        // The destructor does not run for a constructor that throws, so the surface is released
        // here.
        cairo_surface_destroy(surface_);
        throw std::runtime_error("cannot make a picture of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels: " + reason);
    }
    cr_ = cairo_create(surface_);
    SetColor(cr_, background);
    cairo_paint(cr_);
    SetFont(cr_, 12);
}

TChartImage::TChartImage(const TRasterCanvas& raster, int extra_rows, TColor background)
    : TChartImage(raster.Width(), raster.Height() + extra_rows, background) {
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const std::uint8_t* rgb = raster.Bits();
    for (int y = 0; y < raster.Height(); ++y) {
        // Cairo's rows lie stride bytes apart, which may exceed four bytes per pixel times the
        // width, while the raster's three-byte pixels follow on without gaps, so rgb simply runs
        // on from row to row.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < raster.Width(); ++x, rgb += 3) row[x] = Rgb24({rgb[0], rgb[1], rgb[2]});
    }
    // Tells Cairo that the pixels changed behind its back, so that later drawing starts from them.
    cairo_surface_mark_dirty(surface_);
}

TChartImage::TChartImage(TChartImage&& other) noexcept
    : width_(other.width_), height_(other.height_), surface_(other.surface_), cr_(other.cr_) {
    // Both handles now have one owner; the emptied picture keeps its size but can no longer be
    // drawn on or read.
    other.surface_ = nullptr;
    other.cr_ = nullptr;
}

TChartImage::~TChartImage() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

TColor TChartImage::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside the picture");
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

void TChartImage::WritePng(std::ostream& out) const {
    cairo_surface_flush(surface_);
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface_, WriteToStream, &out);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("cannot write a PNG picture: ") + cairo_status_to_string(status));
}

void SetFont(cairo_t* cr, double size, bool bold) {
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// The context is shared by all callers on the thread and starts without the chart font, so set the
// font and size before measuring. Surface is declared before Cr because Cr is created from it.
cairo_t* MeasuringContext() {
    struct TContext {
        cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* Cr = cairo_create(Surface);
        ~TContext() {
            cairo_destroy(Cr);
            cairo_surface_destroy(Surface);
        }
    };
    thread_local TContext context;
    return context.Cr;
}

double TextWidth(cairo_t* cr, std::string_view text) {
    // A string_view need not end in a zero byte, which Cairo's text calls require.
    const std::string s(text);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    return e.x_advance;
}

double TextAscent(cairo_t* cr) {
    cairo_font_extents_t e;
    cairo_font_extents(cr, &e);
    return e.ascent;
}

void ShowText(cairo_t* cr, double x, double y, std::string_view text, double align) {
    const std::string s(text);
    // With a width of 40, x = 100 and align = 0.5, the text starts at 80.
    cairo_move_to(cr, x - align * TextWidth(cr, text), y);
    cairo_show_text(cr, s.c_str());
    // Showing text leaves the current point at its end; clearing it keeps a later line from
    // starting there.
    cairo_new_path(cr);
}

void SetColor(cairo_t* cr, TColor c, double alpha) {
    cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, alpha);
}

}  // namespace putt
