// The raster's PNG output (libpng): the pictures of the docs and of `putt`.
// Kept apart from the drawing so that a build without libpng (the page, web/)
// has the raster without it.
#include "views/raster_canvas.h"

#include <png.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace putt {
namespace {

// Error reporting out of libpng: its error handler longjmps back to the
// setjmp in WritePng with the message kept here.
struct TPngError {
    char Message[256] = "unknown libpng error";
};

void PngErrorHandler(png_structp png, png_const_charp message) {
    auto* error = static_cast<TPngError*>(png_get_error_ptr(png));
    std::snprintf(error->Message, sizeof error->Message, "%s", message);
    png_longjmp(png, 1);
}

void PngWarningHandler(png_structp, png_const_charp) {}

// Writes the rows to an open file. No C++ object with a destructor lives
// between the setjmp and a longjmp, so leaving by longjmp is safe. Returns
// false (with the message in `error`) when libpng failed.
bool WritePng(std::FILE* file, int width, int height, const std::uint8_t* bits, TPngError& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngErrorHandler,
                                              PngWarningHandler);
    if (!png) {
        std::snprintf(error.Message, sizeof error.Message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(error.Message, sizeof error.Message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = 3 * static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(bits + stride * static_cast<std::size_t>(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

[[noreturn]] void ThrowSaveError(const std::string& path, const std::string& reason) {
    throw std::runtime_error("Cannot save the picture as '" + path + "': " + reason);
}

}  // namespace

void TRasterCanvas::SavePng(const std::string& path) const {
    if (width_ == 0 || height_ == 0)
        ThrowSaveError(path, "the picture is empty (" + std::to_string(width_) + " x " + std::to_string(height_) +
                                 "), which PNG cannot hold");
    // A name of our own beside the target, so that a reader of `path` never
    // sees a half-written file and two writers do not share a temporary.
    static std::atomic<unsigned> counter{0};
    const std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) ThrowSaveError(path, std::string("cannot create '") + temp + "': " + std::strerror(errno));

    TPngError error;
    const bool written = WritePng(file, width_, height_, bits_.data(), error);
    const bool flushed = written && std::fflush(file) == 0 && !std::ferror(file);
    const int flush_errno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed) {
        std::remove(temp.c_str());
        if (!written) ThrowSaveError(path, std::string("libpng: ") + error.Message);
        ThrowSaveError(path, std::string("writing '") + temp + "' failed: " +
                                 std::strerror(flushed ? errno : flush_errno));
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int rename_errno = errno;
        std::remove(temp.c_str());
        ThrowSaveError(path, std::string("cannot rename '") + temp + "' to it: " + std::strerror(rename_errno));
    }
}

}  // namespace putt
