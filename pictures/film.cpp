#include "pictures/film.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "pictures/chart_image.h"
#include "putts/putt_run.h"
#include "sim/ball_state.h"
#include "views/readouts.h"

namespace putt {
namespace {

constexpr TColor kWindowGrey{240, 240, 240};  // the window's background behind its labels
constexpr int kGreyIndex = 5;                  // the window's grey in the palette
constexpr int kFirstRampIndex = 6;             // 6 .. 14: greys 24, 48, ..., 216
constexpr int kRampSteps = 9;
constexpr double kCaptionFontSize = 12;  // px to the em
// The two readouts one above the other, as in the window, a little left of
// the hole's column: the ball passes over and under them, so the box of what
// changes from one frame to the next stays narrow.
constexpr double kCaptionLeft = 330;          // px
constexpr double kTimeBaseline = 15;          // px below the strip's top
constexpr double kPositionBaseline = 31;      // px below the strip's top

// Palette index of a colour the views paint with.
GifPixelType ViewIndex(const std::uint8_t* rgb) {
    // The views' five colours, compared exactly.
    if (rgb[2] == 0) {
        if (rgb[0] == 0 && rgb[1] == 0) return 0;
        if (rgb[0] == 0 && rgb[1] == 128) return 2;
        if (rgb[0] == 255 && rgb[1] == 255) return 3;
        if (rgb[0] == 255 && rgb[1] == 0) return 4;
    } else if (rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255) {
        return 1;
    }
    // Not one of the views' colours (none is): the nearest entry.
    const TColor c{rgb[0], rgb[1], rgb[2]};
    int best = 0, best_d = 1 << 30;
    for (int i = 0; i < kTransparentIndex; ++i) {
        const TColor p = PaletteColor(i);
        const int d = (p.R - c.R) * (p.R - c.R) + (p.G - c.G) * (p.G - c.G) + (p.B - c.B) * (p.B - c.B);
        if (d < best_d) best = i, best_d = d;
    }
    return static_cast<GifPixelType>(best);
}

// Palette index of a grey level of the caption: black type on the window's
// grey, antialiased.
const std::array<GifPixelType, 256>& GreyIndex() {
    static const std::array<GifPixelType, 256> table = [] {
        std::array<GifPixelType, 256> t{};
        for (int g = 0; g < 256; ++g) {
            int best = 0, best_d = 1 << 30;
            for (int i : {0, kGreyIndex, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
                const int d = std::abs(PaletteColor(i).G - g);
                if (d < best_d) best = i, best_d = d;
            }
            t[static_cast<std::size_t>(g)] = static_cast<GifPixelType>(best);
        }
        return t;
    }();
    return table;
}

// A failed stream keeps its state for its owner to report (the output file
// names the file and the reason); giflib need not stop for it.
int WriteToStream(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::ostream*>(gif->UserData)->write(reinterpret_cast<const char*>(data), length);
    return length;
}

}  // namespace

TColor PaletteColor(int index) {
    switch (index) {
        case 0: return clBlack;
        case 1: return clWhite;
        case 2: return clGreen;
        case 3: return clYellow;
        case 4: return clRed;
        case kGreyIndex: return kWindowGrey;
        case kTransparentIndex: return {255, 0, 255};  // never shown
        default: {
            const auto g = static_cast<std::uint8_t>(240 * (index - kFirstRampIndex + 1) / (kRampSteps + 1));
            return {g, g, g};
        }
    }
}

void TFilmWriter::TBox::Add(int left, int top, int right, int bottom) {
    if (Empty()) {
        *this = {left, top, right, bottom};
        return;
    }
    Left = std::min(Left, left), Top = std::min(Top, top);
    Right = std::max(Right, right), Bottom = std::max(Bottom, bottom);
}

TFilmWriter::TFilmWriter(std::ostream& out, double speed) : speed_(speed) {
    const std::size_t size = static_cast<std::size_t>(kFilmWidth) * kFilmHeight;
    frame_.assign(size, static_cast<GifPixelType>(kGreyIndex));
    shown_.assign(size, static_cast<GifPixelType>(kGreyIndex));
    top_rgb_.assign(3 * static_cast<std::size_t>(kTopViewWidth) * kTopViewHeight, 0);
    side_rgb_.assign(3 * static_cast<std::size_t>(kSideViewWidth) * kSideViewHeight, 0);
    line_.resize(kFilmWidth);

    caption_.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kFilmWidth, kFilmCaptionHeight));
    caption_cr_.reset(cairo_create(caption_.get()));
    SetFont(caption_cr_.get(), kCaptionFontSize);
    // Grey levels only, whatever fontconfig prefers: the palette has no
    // colours for subpixel rendering.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(caption_cr_.get(), options);
    cairo_font_options_destroy(options);

    int error = 0;
    gif_.reset(EGifOpen(&out, WriteToStream, &error));
    if (!gif_) throw std::runtime_error(std::string("cannot start the film: ") + GifErrorString(error));
    std::array<GifColorType, kPaletteSize> colours{};
    for (int i = 0; i < kPaletteSize; ++i) {
        const TColor c = PaletteColor(i);
        colours[static_cast<std::size_t>(i)] = {c.R, c.G, c.B};
    }
    ColorMapObject* map = GifMakeMapObject(kPaletteSize, colours.data());
    if (!map) throw std::runtime_error("cannot start the film: out of memory");
    EGifSetGifVersion(gif_.get(), true);  // GIF89a: delays and transparency
    const int status = EGifPutScreenDesc(gif_.get(), kFilmWidth, kFilmHeight, 8, kGreyIndex, map);
    GifFreeMapObject(map);
    Check(status, "the header");
    // Loop for ever (the application extension every browser reads).
    static const GifByteType kNetscape[] = "NETSCAPE2.0";
    static const GifByteType kLoopForever[] = {1, 0, 0};
    Check(EGifPutExtensionLeader(gif_.get(), APPLICATION_EXT_FUNC_CODE), "the loop");
    Check(EGifPutExtensionBlock(gif_.get(), 11, kNetscape), "the loop");
    Check(EGifPutExtensionBlock(gif_.get(), 3, kLoopForever), "the loop");
    Check(EGifPutExtensionTrailer(gif_.get()), "the loop");
}

TFilmWriter::~TFilmWriter() = default;

// A film abandoned before Finish: giflib frees its state (and writes a
// trailer to the temporary, which is thrown away).
void TFilmWriter::TGifCloser::operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
}

void TFilmWriter::Check(int status, const char* what) {
    if (status == GIF_OK) return;
    throw std::runtime_error(std::string("cannot write the film's ") + what + ": " + GifErrorString(gif_->Error));
}

std::int64_t TFilmWriter::FilmTime(std::int64_t step) const {
    // Counted in steps, which are exact, rather than in seconds of Dt.
    const long double steps_per_cs = StepsForTime(0.01);
    return std::llround(step / (steps_per_cs * speed_));
}

void TFilmWriter::AddFrame(std::int64_t step) {
    if (pending_step_) {
        // The frame before is shown until this one: now its delay is known.
        // At least one hundredth: a last frame taken just after the one
        // before must not get a delay of 0, which players take as 0.1 s.
        Encode(static_cast<int>(std::max<std::int64_t>(1, FilmTime(step) - FilmTime(*pending_step_))));
    }
    Compose();
    pending_step_ = step;
}

void TFilmWriter::Finish() {
    if (finished_) return;
    if (pending_step_) Encode(kFilmEndHold);
    pending_step_.reset();
    int error = 0;
    const int status = EGifCloseFile(gif_.release(), &error);  // frees it, also on failure
    finished_ = true;
    if (status != GIF_OK) throw std::runtime_error(std::string("cannot finish the film: ") + GifErrorString(error));
}

void TFilmWriter::Compose() {
    views_.Paint();
    ComposeView(views_.Top, top_rgb_, kFilmTopLeft, 0);
    ComposeView(views_.Side, side_rgb_, 0, kFilmSideTop);
    ComposeCaption();
}

// Copies the rows of `view` that changed since the last frame into frame_,
// found by comparing with the view's pixels kept in `previous`: the views
// paint every pixel anew, but from one frame to the next only the ball moves.
void TFilmWriter::ComposeView(const TRasterCanvas& view, std::vector<std::uint8_t>& previous, int left, int top) {
    const int w = view.Width();
    const std::size_t row_bytes = 3 * static_cast<std::size_t>(w);
    for (int y = 0; y < view.Height(); ++y) {
        const std::uint8_t* now = view.Bits() + y * row_bytes;
        std::uint8_t* before = previous.data() + y * row_bytes;
        if (!first_ && std::memcmp(now, before, row_bytes) == 0) continue;
        int x1 = 0, x2 = w;  // the changed columns [x1, x2)
        if (!first_) {
            while (std::memcmp(now + 3 * x1, before + 3 * x1, 3) == 0) ++x1;
            while (std::memcmp(now + 3 * (x2 - 1), before + 3 * (x2 - 1), 3) == 0) --x2;
        }
        GifPixelType* out = frame_.data() + static_cast<std::size_t>(top + y) * kFilmWidth + left;
        for (int x = x1; x < x2; ++x) out[x] = ViewIndex(now + 3 * x);
        std::memcpy(before + 3 * x1, now + 3 * x1, 3 * static_cast<std::size_t>(x2 - x1));
        changed_.Add(left + x1, top + y, left + x2, top + y + 1);
    }
}

void TFilmWriter::ComposeCaption() {
    cairo_t* cr = caption_cr_.get();
    SetColor(cr, kWindowGrey);
    cairo_paint(cr);
    SetColor(cr, clBlack);
    ShowText(cr, kCaptionLeft, kTimeBaseline, TimeCaption(Ball.Time, '.'));
    ShowText(cr, kCaptionLeft, kPositionBaseline, PositionCaption(Ball.X, '.'));
    cairo_surface_flush(caption_.get());
    const unsigned char* data = cairo_image_surface_get_data(caption_.get());
    const int stride = cairo_image_surface_get_stride(caption_.get());
    const auto& grey = GreyIndex();
    for (int y = 0; y < kFilmCaptionHeight; ++y) {
        const auto* px = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        GifPixelType* out = frame_.data() + static_cast<std::size_t>(kFilmCaptionTop + y) * kFilmWidth;
        int x1 = kFilmWidth, x2 = 0;
        for (int x = 0; x < kFilmWidth; ++x) {
            const GifPixelType index = grey[(px[x] >> 8) & 0xFF];  // the green channel of a grey
            if (index != out[x]) {
                out[x] = index;
                x1 = std::min(x1, x), x2 = x + 1;
            }
        }
        if (x1 < x2) changed_.Add(x1, kFilmCaptionTop + y, x2, kFilmCaptionTop + y + 1);
    }
}

void TFilmWriter::Encode(int delay) {
    TBox box = changed_;
    if (first_) box = {0, 0, kFilmWidth, kFilmHeight};
    const bool whole = first_;
    if (box.Empty()) box = {0, 0, 1, 1};  // nothing moved: one transparent pixel keeps the time

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;  // later frames paint over this one
    control.UserInputFlag = false;
    control.DelayTime = std::min(delay, 65535);
    control.TransparentColor = whole ? NO_TRANSPARENT_COLOR : kTransparentIndex;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    Check(EGifPutExtension(gif_.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension), "frame timing");
    const int w = box.Right - box.Left;
    Check(EGifPutImageDesc(gif_.get(), box.Left, box.Top, w, box.Bottom - box.Top, false, nullptr), "frame");
    for (int y = box.Top; y < box.Bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kFilmWidth + box.Left;
        for (int x = 0; x < w; ++x) {
            const GifPixelType now = frame_[row + x];
            line_[x] = whole || now != shown_[row + x] ? now : static_cast<GifPixelType>(kTransparentIndex);
            shown_[row + x] = now;
        }
        Check(EGifPutLine(gif_.get(), line_.data(), w), "frame");
    }
    changed_ = {};
    first_ = false;
    ++frames_;
    encoded_pixels_ += static_cast<std::int64_t>(w) * (box.Bottom - box.Top);
}

}  // namespace putt
