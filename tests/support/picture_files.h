// Reading back the pictures the tool writes, with the same libraries a
// viewer uses: libpng for the PNG files, giflib for the film, whose frames
// are composed as a player shows them (each image painted over the frame
// before, its transparent pixels leaving what was there).
#pragma once

#include <gif_lib.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "views/canvas.h"

namespace putt {

struct TPicture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb;  // RGB888, top row first
    TColor Pixel(int x, int y) const {
        const std::uint8_t* p = Rgb.data() + 3 * (static_cast<std::size_t>(y) * Width + x);
        return {p[0], p[1], p[2]};
    }
};

// The PNG file at `path`, or a picture of size 0 with `error` set.
inline TPicture ReadPng(const std::string& path, std::string* error = nullptr) {
    TPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        if (error) *error = image.message;
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    picture.Rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.Rgb.data(), 0, nullptr)) {
        if (error) *error = image.message;
        return {};
    }
    picture.Width = static_cast<int>(image.width);
    picture.Height = static_cast<int>(image.height);
    return picture;
}

struct TFilmFrame {
    TPicture Picture;  // the whole frame as shown
    int Delay = 0;     // hundredths of a second
    int Disposal = 0;
    int Left = 0, Top = 0, Width = 0, Height = 0;  // the image's box within the frame
};

struct TFilm {
    int Width = 0, Height = 0;
    int PaletteSize = 0;
    bool Loops = false;  // has the application extension that loops it
    std::vector<TFilmFrame> Frames;
    std::string Error;
};

inline TFilm ReadGif(const std::string& path) {
    TFilm film;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        film.Error = GifErrorString(error);
        return film;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        film.Error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return film;
    }
    film.Width = gif->SWidth;
    film.Height = gif->SHeight;
    const ColorMapObject* global = gif->SColorMap;
    film.PaletteSize = global ? global->ColorCount : 0;
    TPicture canvas{film.Width, film.Height, std::vector<std::uint8_t>(3 * static_cast<std::size_t>(film.Width) * film.Height)};
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0")
                film.Loops = true;
        }
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        const GifImageDesc& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : global;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
                if (index == control.TransparentColor) continue;
                const GifColorType c = map->Colors[index];
                std::uint8_t* p = canvas.Rgb.data() + 3 * (static_cast<std::size_t>(d.Top + y) * film.Width + d.Left + x);
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            }
        film.Frames.push_back({canvas, control.DelayTime, control.DisposalMode, d.Left, d.Top, d.Width, d.Height});
    }
    DGifCloseFile(gif, &error);
    return film;
}

}  // namespace putt
