/*
 * Encodes a raster canvas as an RGB PNG on a stream through libpng's callbacks. WritePng keeps one
 * TPngSink on its stack and Encode gives libpng that pointer twice, for errors and for output.
 * Compressed bytes reach the stream through WriteBytes. An error leaves its text in the sink and
 * jumps back into Encode, whose false result WritePng turns into an exception.
 */
#include "pictures/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace putt {
namespace {

struct TPngSink {
    std::ostream* Out;
    char Error[256] = "unknown libpng error";
};

void WriteBytes(png_structp png, png_bytep data, png_size_t size) {
    // A failed stream keeps its state; there is nothing to gain by stopping libpng.
    static_cast<TPngSink*>(png_get_io_ptr(png))->Out->write(reinterpret_cast<const char*>(data),
                                                             static_cast<std::streamsize>(size));
}

void Flush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
    std::snprintf(static_cast<TPngSink*>(png_get_error_ptr(png))->Error, sizeof TPngSink::Error, "%s", message);
    // libpng requires that an error handler not return, so control goes back to the setjmp in
    // Encode.
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// No object with a destructor lives between the setjmp and a longjmp out of
// libpng, so leaving by longjmp is safe.
bool Encode(TPngSink& sink, int width, int height, const std::uint8_t* bits) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null `info` means either creation failed; the destroy call accepts a null `png`.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(sink.Error, sizeof sink.Error, "out of memory");
        return false;
    }
    // Must come before the calls below, since any of them may report an error and jump here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, WriteBytes, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed at three bytes a pixel without padding: 433 pixels take 1299 bytes.
    const std::size_t stride = 3 * static_cast<std::size_t>(width);  // bytes per row
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(bits + stride * static_cast<std::size_t>(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void WritePng(std::ostream& out, const TRasterCanvas& canvas) {
    TPngSink sink{&out};
    if (!Encode(sink, canvas.Width(), canvas.Height(), canvas.Bits()))
        throw std::runtime_error(std::string("libpng: ") + sink.Error);
}

}  // namespace putt
