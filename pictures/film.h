// A film of a putt as an animated GIF: the top view above the side view, as
// in the window, with the window's two readouts as the caption, one frame
// per so many steps of simulated time.
//
// Layout: the side view (745 x 353) at the bottom; the top view (433 x 185)
// above it, placed so that the hole's centre lies on the same column in both
// views; between them a strip with the caption. The views' pixels are those
// of the window, the caption is drawn in real type.
//
// Size: the views use five colours and the caption a few greys, so the
// frames share one fixed palette of 16 colours. After the first frame each
// frame holds only the box around what changed, the unchanged pixels in it
// transparent: a frame of a rolling ball costs about a kilobyte.
//
// Timing: a frame taken at step s is shown at s * Dt / speed seconds of the
// film (speed 1: real time; 0.1: ten times slower). GIF counts delays in
// hundredths of a second; each frame's delay is the difference of the two
// rounded times, so the film never drifts from its clock. The last frame is
// held for a second before the film starts over.
#pragma once

#include <cairo.h>
#include <gif_lib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "pictures/view_frames.h"

namespace putt {

inline constexpr int kFilmTopLeft = 156;     // px, column of the top view's left edge (372 - 216)
inline constexpr int kFilmCaptionTop = kTopViewHeight;  // px
inline constexpr int kFilmCaptionHeight = 38;            // px, two lines
inline constexpr int kFilmSideTop = kFilmCaptionTop + kFilmCaptionHeight;  // px
inline constexpr int kFilmWidth = kSideViewWidth;                          // px
inline constexpr int kFilmHeight = kFilmSideTop + kSideViewHeight;         // px
inline constexpr int kFilmEndHold = 100;  // hundredths of a second the last frame stays

// The fixed palette: the views' five colours, the window's grey, and greys
// between black and the window's grey for the caption's antialiased type.
inline constexpr int kPaletteSize = 16;
inline constexpr int kTransparentIndex = kPaletteSize - 1;  // "unchanged" in later frames
TColor PaletteColor(int index);

class TFilmWriter {
public:
    // Writes the GIF's header to `out`. `speed` is how much faster than real
    // time the film plays (> 0). Throws std::runtime_error if giflib fails;
    // a failing stream is left failed for its owner to report.
    TFilmWriter(std::ostream& out, double speed);
    ~TFilmWriter();
    TFilmWriter(const TFilmWriter&) = delete;
    TFilmWriter& operator=(const TFilmWriter&) = delete;

    // Takes a frame of this thread's ball as it is after step `step` (steps
    // come in increasing order).
    void AddFrame(std::int64_t step);
    // Writes the last frame and the GIF's end; throws std::runtime_error if
    // giflib failed.
    void Finish();

    // When the frame of step `step` appears, in hundredths of a second of the film.
    std::int64_t FilmTime(std::int64_t step) const;
    // Frames and pixels written so far (each frame's box of changes).
    std::int64_t Frames() const { return frames_; }
    std::int64_t EncodedPixels() const { return encoded_pixels_; }

private:
    struct TBox {
        int Left = 0, Top = 0, Right = 0, Bottom = 0;  // px, right and bottom excluded
        bool Empty() const { return Right <= Left || Bottom <= Top; }
        void Add(int left, int top, int right, int bottom);
    };

    void Compose();
    void ComposeView(const TRasterCanvas& view, std::vector<std::uint8_t>& previous, int left, int top);
    void ComposeCaption();
    void Encode(int delay);
    void Check(int status, const char* what);

    struct TGifCloser {
        void operator()(GifFileType* gif) const;
    };
    struct TCairoDestroyer {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
        void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    };

    double speed_;
    std::unique_ptr<GifFileType, TGifCloser> gif_;
    TViewRasters views_;
    std::unique_ptr<cairo_surface_t, TCairoDestroyer> caption_;  // the caption strip, drawn in type
    std::unique_ptr<cairo_t, TCairoDestroyer> caption_cr_;
    std::vector<GifPixelType> frame_;  // the frame taken last, as palette indices
    std::vector<GifPixelType> shown_;  // what a viewer shows after the frames written so far
    std::vector<std::uint8_t> top_rgb_, side_rgb_;  // the views' pixels in frame_
    std::vector<GifPixelType> line_;
    TBox changed_;                     // where frame_ differs from shown_, at most
    std::optional<std::int64_t> pending_step_;  // frame_'s step, until it is written
    std::int64_t frames_ = 0, encoded_pixels_ = 0;
    bool first_ = true;
    bool finished_ = false;
};

}  // namespace putt
