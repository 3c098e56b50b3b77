// The top and side views. Precision decides pixels here: every coordinate
// argument is formed in the extended format and rounded to a double (it is a
// 64-bit parameter of the mapping), and every
// mapping is evaluated in the extended format; see views.h. Do not "simplify"
// the casts: X - r in double arithmetic can round differently from X - r
// formed in extended and then rounded to double.
#include "views/views.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "sim/ball_state.h"
#include "sim/extended.h"
#include "views/rounding.h"

namespace putt {

thread_local constinit TCanvas* TopCanvas = nullptr;
thread_local constinit TCanvas* SideCanvas = nullptr;

namespace {

using detail::ext;

constexpr int kMarkerHalf = 5;  // px, half the side of the marker dot's box

TCanvas& CanvasOf(TCanvas* canvas, const char* name) {
    if (!canvas) throw std::logic_error(std::string("putt views: ") + name + " is not set");
    return *canvas;
}

// Width and height of a canvas as exact extended values.
ext WidthOf(const TCanvas& c) {
    const TRect rc = c.ClientRect();
    return static_cast<ext>(std::int64_t{rc.Right} - rc.Left);
}
ext HeightOf(const TCanvas& c) {
    const TRect rc = c.ClientRect();
    return static_cast<ext>(std::int64_t{rc.Bottom} - rc.Top);
}

// nearest(v) as a pixel coordinate; beyond the 32-bit range (or NaN) a value
// far outside every canvas (see views.h).
int Pixel(ext v) {
    using std::isnan;
    if (isnan(v)) return INT_MIN;
    const ext n = detail::NearestHalfEven(v);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

// a + b without overflow, for the marker dot's box around a clamped centre.
int SaturatingAdd(int a, int b) {
    const std::int64_t sum = std::int64_t{a} + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

// Sine and cosine of the 64-bit angle in the extended format. The x87
// fsin/fcos instructions leave arguments of magnitude 2^63 or more
// unreduced; we make both 0 there. NaN is treated the same way (it
// cannot come from the simulation, which stops on an invalid operation), so
// a bad angle only shortens the rotation line to nothing.
bool AngleInRange(double angle) { return !std::isnan(angle) && std::fabs(angle) < 0x1p63; }
ext Sin(double angle) {
    using std::sin;
    return AngleInRange(angle) ? sin(static_cast<ext>(angle)) : ext(0);
}
ext Cos(double angle) {
    using std::cos;
    return AngleInRange(angle) ? cos(static_cast<ext>(angle)) : ext(0);
}

// An argument formed in the extended format and stored as a double.
double AsDouble(ext v) { return static_cast<double>(v); }

void MarkerDot(TCanvas& c, int cx, int cy) {
    c.Pen.Color = clBlack;
    c.Brush.Color = clBlack;
    c.Ellipse(SaturatingAdd(cx, -kMarkerHalf), SaturatingAdd(cy, -kMarkerHalf), SaturatingAdd(cx, kMarkerHalf),
              SaturatingAdd(cy, kMarkerHalf));
}

}  // namespace

int TopX(double x) {
    const ext W = WidthOf(CanvasOf(TopCanvas, "TopCanvas"));
    return Pixel(static_cast<ext>(Params.TopScale) * x + W / 2);
}

int TopY(double y) {
    const ext H = HeightOf(CanvasOf(TopCanvas, "TopCanvas"));
    return Pixel(H / 2 - static_cast<ext>(Params.TopScale) * y);
}

int SideX(double x) {
    const ext W = WidthOf(CanvasOf(SideCanvas, "SideCanvas"));
    return Pixel(static_cast<ext>(Params.SideScale) * x + W / 2);
}

int SideY(double z) {
    const ext H = HeightOf(CanvasOf(SideCanvas, "SideCanvas"));
    // HoleDepth + z is rounded to extended before the product (the sum is not a stored value).
    return Pixel((H - 10) - (static_cast<ext>(Params.HoleDepth) + z) * Params.SideScale);
}

void DrawTopView() {
    TCanvas& c = CanvasOf(TopCanvas, "TopCanvas");
    const TBallState& b = Ball;
    const TSimParams& p = Params;
    const ext r = p.BallRadius;  // m
    const double R = p.HoleRadius;  // m

    // 1. The green.
    c.Brush.Color = clGreen;
    c.Pen.Color = clGreen;
    c.Rectangle(c.ClientRect());
    // 2. The hole, lower left corner first.
    c.Pen.Color = clYellow;
    c.Brush.Color = clBlack;
    c.Ellipse(TopX(-R), TopY(-R), TopX(R), TopY(R));
    // 3. The ball; the pen stays yellow.
    c.Brush.Color = clWhite;
    c.Ellipse(TopX(AsDouble(b.X - r)), TopY(AsDouble(b.Y - r)), TopX(AsDouble(b.X + r)), TopY(AsDouble(b.Y + r)));
    // 4. The rotation line: a radius at PhiZ from +x towards +y (counter-clockwise on screen).
    c.Pen.Color = clRed;
    c.MoveTo(TopX(b.X), TopY(b.Y));
    c.LineTo(TopX(AsDouble(b.X + r * Cos(b.PhiZ))), TopY(AsDouble(b.Y + r * Sin(b.PhiZ))));
    // 5. The marker dot at offset (0, -r cos PhiX, -r sin PhiX), while it is on the upper half.
    if (Sin(b.PhiX) < 0) MarkerDot(c, TopX(b.X), TopY(AsDouble(b.Y - r * Cos(b.PhiX))));
}

void DrawSideView() {
    TCanvas& c = CanvasOf(SideCanvas, "SideCanvas");
    const TBallState& b = Ball;
    const TSimParams& p = Params;
    const ext r = p.BallRadius;  // m
    const double R = p.HoleRadius;  // m
    const TRect rc = c.ClientRect();

    // 1. The black background.
    c.Brush.Color = clBlack;
    c.Pen.Color = clBlack;
    c.Rectangle(rc);
    // 2. The ground, from the green's surface row to the bottom, full width.
    c.Pen.Color = clGreen;
    c.Brush.Color = clGreen;
    c.Rectangle(0, SideY(0), rc.Right - rc.Left, rc.Bottom - rc.Top);
    // 3. The cup, from the surface row down to the bottom row.
    c.Pen.Color = clYellow;
    c.Brush.Color = clBlack;
    c.Rectangle(SideX(-R), SideY(0), SideX(R), SideY(-p.HoleDepth));
    // 4. The ball, lower left corner first; the pen stays yellow.
    c.Brush.Color = clWhite;
    c.Ellipse(SideX(AsDouble(b.X - r)), SideY(AsDouble(b.Z - r)), SideX(AsDouble(b.X + r)), SideY(AsDouble(b.Z + r)));
    // 5. The rotation line: a radius at PhiY from +x towards -z (clockwise on screen).
    c.Pen.Color = clRed;
    c.MoveTo(SideX(b.X), SideY(b.Z));
    c.LineTo(SideX(AsDouble(b.X + r * Cos(b.PhiY))), SideY(AsDouble(b.Z - r * Sin(b.PhiY))));
    // 6. The marker dot at offset (0, -r cos PhiX, -r sin PhiX), while it faces the viewer.
    if (Cos(b.PhiX) > 0) MarkerDot(c, SideX(b.X), SideY(AsDouble(b.Z - r * Sin(b.PhiX))));
}

}  // namespace putt
