// The drawing surface the views paint on. The views know nothing of any GUI
// toolkit: the window, the command-line tool and the tests each hand them a
// canvas (usually the raster canvas of raster_canvas.h).
//
// Pixel conventions, in integer pixel coordinates (column to the right, row
// downwards, any 32-bit value allowed; whatever falls outside the surface is
// clipped):
// - (X1, Y1) and (X2, Y2) are opposite corners in either order; the box covers
//   the columns from the smaller to the larger x and the rows from the smaller
//   to the larger y, the larger bound itself excluded.
// - Rectangle fills the box with the brush colour and draws its 1-pixel
//   border in the pen colour.
// - Ellipse is the ellipse inscribed in that same box, filled with the brush
//   colour and outlined in the pen colour.
// - LineTo draws a 1-pixel line in the pen colour from the pen position to
//   (X, Y), leaving out the end point, and moves the pen there.
#pragma once

#include <cstdint>

namespace putt {

struct TColor {
    std::uint8_t R, G, B;
    friend constexpr bool operator==(TColor, TColor) = default;
};

inline constexpr TColor clGreen{0, 128, 0};
inline constexpr TColor clYellow{255, 255, 0};
inline constexpr TColor clBlack{0, 0, 0};
inline constexpr TColor clWhite{255, 255, 255};
inline constexpr TColor clRed{255, 0, 0};

struct TRect {
    int Left, Top, Right, Bottom;
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

struct TPen {
    TColor Color = clBlack;  // outlines and lines; always solid, 1 pixel wide
};

struct TBrush {
    TColor Color = clWhite;  // fill of rectangles and ellipses; always solid
};

class TCanvas {
public:
    virtual ~TCanvas() = default;

    TPen Pen;
    TBrush Brush;

    virtual void Rectangle(int X1, int Y1, int X2, int Y2) = 0;
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    virtual void Ellipse(int X1, int Y1, int X2, int Y2) = 0;
    virtual void MoveTo(int X, int Y) = 0;
    virtual void LineTo(int X, int Y) = 0;
    // The client rectangle of the surface: left 0, top 0, right Width, bottom Height.
    virtual TRect ClientRect() const = 0;
};

}  // namespace putt
