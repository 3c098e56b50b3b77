// The raster behind the views.
//
// Coordinates arrive as 32-bit values anywhere in their range, so box sizes
// and doubled centres (up to 2^33) are formed in 64 bits, and the squares of
// the ellipse test (up to 2^128) in unsigned 128 bits. Nothing iterates over
// coordinates outside the surface: rectangles and ellipses visit only the
// surface's rows inside the box, lines only the steps whose pixel lies on the
// surface (found in closed form).
#include "views/raster_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace putt {
namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;

// floor(a / b) and ceil(a / b) for b > 0.
i128 FloorDiv(i128 a, i128 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
i128 CeilDiv(i128 a, i128 b) { return -FloorDiv(-a, b); }

// The largest s with s * s <= v.
u64 ISqrt(u128 v) {
    constexpr u64 kMax = std::numeric_limits<u64>::max();
    const long double guess = std::sqrt(static_cast<long double>(v));  // off by at most 1
    u64 s = guess >= 0x1p64L ? kMax : static_cast<u64>(guess);
    while (s > 0 && static_cast<u128>(s) * s > v) --s;
    while (s < kMax && static_cast<u128>(s + 1) * (s + 1) <= v) ++s;
    return s;
}

// The pixels of one row inside the ellipse inscribed in the box
// [l, r) x [t, b) (l < r, t < b): columns lo..hi, empty when lo > hi.
//
// In doubled coordinates relative to the box's centre, pixel (i, j) has its
// centre at X = 2i + 1 - (l + r), Y = 2j + 1 - (t + b), and the semi-axes are
// w = r - l and h = b - t. It is inside when X²/w² + Y²/h² <= 1, that is
// (X h)² <= w² (h² - Y²), decided exactly in integers: the figure is the
// same on both sides of each centre line, whatever the size.
struct TSpan {
    i64 Lo, Hi;
    bool Empty() const { return Lo > Hi; }
};
constexpr TSpan kEmptySpan{1, 0};

TSpan EllipseRow(i64 j, i64 l, i64 r, i64 t, i64 b) {
    if (j < t || j >= b) return kEmptySpan;
    const u64 w = static_cast<u64>(r - l), h = static_cast<u64>(b - t);  // < 2^32
    const i64 Y = 2 * j + 1 - t - b;
    const u64 ay = static_cast<u64>(Y < 0 ? -Y : Y);  // < h
    const u128 rhs = static_cast<u128>(w * w) * (h * h - ay * ay);
    u64 m = ISqrt(rhs) / h;  // the largest |X| with (X h)² <= rhs
    // X takes the parity of w - 1 (X = 1 - w at the box's left column).
    bool empty = false;
    if ((m ^ (w - 1)) & 1u) {
        if (m == 0)
            empty = true;
        else
            --m;
    }
    // The inscribed ellipse touches all four sides of its box, also where it
    // is too thin for the pixel centres to show it: the middle row(s) reach
    // from the left side to the right, and a row whose pixel centres all lie
    // outside keeps its middle pixel(s). Round ellipses never need either.
    if (ay <= 1)
        m = w - 1;
    else if (empty)
        m = (w - 1) & 1u;
    const i64 c = l + r - 1;  // doubled centre column; c - m and c + m are even
    return {(c - static_cast<i64>(m)) / 2, (c + static_cast<i64>(m)) / 2};
}

}  // namespace

TRasterCanvas::TRasterCanvas(int width, int height) : width_(width), height_(height) {
    if (width < 0 || height < 0)
        throw std::invalid_argument("TRasterCanvas: negative size " + std::to_string(width) + " x " +
                                    std::to_string(height));
    const u128 bytes = static_cast<u128>(3) * static_cast<u64>(width) * static_cast<u64>(height);
    if (bytes > std::min<u128>(bits_.max_size(), std::numeric_limits<std::ptrdiff_t>::max()))
        throw std::invalid_argument("TRasterCanvas: size too large");
    bits_.assign(static_cast<std::size_t>(bytes), 255);  // white
}

TColor TRasterCanvas::Pixel(int x, int y) const {
    if (x < 0 || x >= width_ || y < 0 || y >= height_)
        throw std::out_of_range("TRasterCanvas::Pixel(" + std::to_string(x) + ", " + std::to_string(y) +
                                ") outside " + std::to_string(width_) + " x " + std::to_string(height_));
    const std::uint8_t* p = &bits_[3 * (static_cast<std::size_t>(y) * width_ + x)];
    return {p[0], p[1], p[2]};
}

void TRasterCanvas::SetPixel(i64 x, i64 y, TColor color) {
    std::uint8_t* p = &bits_[3 * (static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x))];
    p[0] = color.R;
    p[1] = color.G;
    p[2] = color.B;
}

void TRasterCanvas::FillSpan(i64 y, i64 x1, i64 x2, TColor color) {
    std::uint8_t* first = &bits_[3 * (static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x1))];
    const std::size_t bytes = 3 * static_cast<std::size_t>(x2 - x1 + 1);
    first[0] = color.R;
    first[1] = color.G;
    first[2] = color.B;
    // Copy the pixels painted so far after themselves, doubling each time.
    for (std::size_t done = 3; done < bytes; done *= 2)
        std::memcpy(first + done, first, std::min(done, bytes - done));
}

void TRasterCanvas::FillSpanClipped(i64 y, i64 x1, i64 x2, TColor color) {
    x1 = std::max<i64>(x1, 0);
    x2 = std::min<i64>(x2, i64{width_} - 1);
    if (x1 <= x2) FillSpan(y, x1, x2, color);
}

void TRasterCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    const i64 l = std::min(X1, X2), r = std::max(X1, X2);
    const i64 t = std::min(Y1, Y2), b = std::max(Y1, Y2);
    if (l == r || t == b) return;
    const i64 row_first = std::max<i64>(t, 0), row_last = std::min<i64>(b, height_) - 1;
    for (i64 y = row_first; y <= row_last; ++y) {
        if (y == t || y == b - 1) {
            FillSpanClipped(y, l, r - 1, Pen.Color);
        } else {
            FillSpanClipped(y, l + 1, r - 2, Brush.Color);
            FillSpanClipped(y, l, l, Pen.Color);
            FillSpanClipped(y, r - 1, r - 1, Pen.Color);
        }
    }
}

void TRasterCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    const i64 l = std::min(X1, X2), r = std::max(X1, X2);
    const i64 t = std::min(Y1, Y2), b = std::max(Y1, Y2);
    if (l == r || t == b) return;
    const i64 row_first = std::max<i64>(t, 0), row_last = std::min<i64>(b, height_) - 1;
    if (row_first > row_last || r <= 0 || l >= width_) return;
    // The rows above and below decide which pixels of a row are outline; they
    // are computed even where they lie outside the surface.
    TSpan above = EllipseRow(row_first - 1, l, r, t, b);
    TSpan row = EllipseRow(row_first, l, r, t, b);
    for (i64 y = row_first; y <= row_last; ++y) {
        const TSpan below = EllipseRow(y + 1, l, r, t, b);
        if (!row.Empty()) {
            // Interior: the pixel's four neighbours are all inside.
            TSpan inner = kEmptySpan;
            if (!above.Empty() && !below.Empty())
                inner = {std::max({row.Lo + 1, above.Lo, below.Lo}), std::min({row.Hi - 1, above.Hi, below.Hi})};
            if (inner.Empty()) {
                FillSpanClipped(y, row.Lo, row.Hi, Pen.Color);
            } else {
                FillSpanClipped(y, row.Lo, inner.Lo - 1, Pen.Color);
                FillSpanClipped(y, inner.Lo, inner.Hi, Brush.Color);
                FillSpanClipped(y, inner.Hi + 1, row.Hi, Pen.Color);
            }
        }
        above = row;
        row = below;
    }
}

void TRasterCanvas::MoveTo(int X, int Y) {
    pen_x_ = X;
    pen_y_ = Y;
}

// Step i = 0 .. n - 1 of a line with n = max(|dx|, |dy|) steps sits at
// major = a0 + sa * i, minor = b0 + sb * k(i), k(i) = floor((2 i d + n) / (2 n))
// with d the minor extent: i d / n rounded to nearest, a half away from the
// start. Both coordinates are monotone in i, so the steps that land on the
// surface form one range, found by solving for i; the walk then starts there
// with the exact remainder of k(i).
void TRasterCanvas::LineTo(int X, int Y) {
    const i64 x0 = pen_x_, y0 = pen_y_;
    pen_x_ = X;
    pen_y_ = Y;
    const i64 dx = i64{X} - x0, dy = i64{Y} - y0;
    const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const i64 a0 = x_major ? x0 : y0, b0 = x_major ? y0 : x0;
    const i64 da_signed = x_major ? dx : dy, db_signed = x_major ? dy : dx;
    const i64 sa = da_signed < 0 ? -1 : 1, sb = db_signed < 0 ? -1 : 1;
    const i64 n = da_signed * sa, d = db_signed * sb;  // n >= d >= 0
    if (n == 0) return;
    const i64 a_size = x_major ? width_ : height_, b_size = x_major ? height_ : width_;

    // Steps whose major coordinate lies on the surface.
    i64 i_first = sa > 0 ? -a0 : a0 - (a_size - 1);
    i64 i_last = sa > 0 ? a_size - 1 - a0 : a0;
    i_first = std::max<i64>(i_first, 0);
    i_last = std::min<i64>(i_last, n - 1);
    // Values of k whose minor coordinate lies on the surface.
    const i64 k_first = std::max<i64>(sb > 0 ? -b0 : b0 - (b_size - 1), 0);
    const i64 k_last = sb > 0 ? b_size - 1 - b0 : b0;
    if (k_first > k_last || k_first > d) return;  // k(i) runs from 0 to at most d
    if (d == 0) {
        if (k_first > 0) return;  // k stays 0, off the surface
    } else {
        // k(i) >= K  <=>  i >= ceil((2 n K - n) / (2 d)); k(i) <= K  <=>  i < ceil((2 n (K + 1) - n) / (2 d)).
        const i128 two_n = 2 * static_cast<i128>(n), two_d = 2 * static_cast<i128>(d);
        if (k_first > 0) i_first = static_cast<i64>(std::max<i128>(i_first, CeilDiv(two_n * k_first - n, two_d)));
        if (k_last < d)
            i_last = static_cast<i64>(std::min<i128>(i_last, CeilDiv(two_n * (k_last + 1) - n, two_d) - 1));
    }
    if (i_first > i_last) return;

    const i128 num = 2 * static_cast<i128>(i_first) * d + n;
    i64 k = static_cast<i64>(num / (2 * static_cast<i128>(n)));
    i64 rem = static_cast<i64>(num % (2 * static_cast<i128>(n)));  // < 2n <= 2^33
    for (i64 i = i_first; i <= i_last; ++i) {
        const i64 a = a0 + sa * i, b = b0 + sb * k;
        if (x_major) SetPixel(a, b, Pen.Color);
        else SetPixel(b, a, Pen.Color);
        rem += 2 * d;
        if (rem >= 2 * n) {
            rem -= 2 * n;
            ++k;
        }
    }
}

}  // namespace putt
