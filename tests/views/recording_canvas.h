// A canvas that draws nothing and records every call, with the pen and brush
// colour in force at that call, so tests can compare the exact sequence of
// drawing operations a view makes.
#pragma once

#include <ostream>
#include <vector>

#include "views/canvas.h"

namespace putt::testing_views {

enum class TOp { Rectangle, Ellipse, MoveTo, LineTo };

struct TCall {
    TOp Op;
    int A, B, C, D;  // px: X1, Y1, X2, Y2 (MoveTo and LineTo use A and B only)
    TColor Pen, Brush;
    friend bool operator==(const TCall&, const TCall&) = default;
};

inline TCall Rect(int x1, int y1, int x2, int y2, TColor pen, TColor brush) {
    return {TOp::Rectangle, x1, y1, x2, y2, pen, brush};
}
inline TCall Ell(int x1, int y1, int x2, int y2, TColor pen, TColor brush) {
    return {TOp::Ellipse, x1, y1, x2, y2, pen, brush};
}
inline TCall Move(int x, int y, TColor pen, TColor brush) { return {TOp::MoveTo, x, y, 0, 0, pen, brush}; }
inline TCall Line(int x, int y, TColor pen, TColor brush) { return {TOp::LineTo, x, y, 0, 0, pen, brush}; }

inline const char* ColorName(TColor c) {
    if (c == clGreen) return "green";
    if (c == clYellow) return "yellow";
    if (c == clBlack) return "black";
    if (c == clWhite) return "white";
    if (c == clRed) return "red";
    return "other";
}

inline void PrintTo(const TCall& c, std::ostream* os) {
    static const char* const kNames[] = {"Rectangle", "Ellipse", "MoveTo", "LineTo"};
    *os << kNames[static_cast<int>(c.Op)] << "(" << c.A << ", " << c.B;
    if (c.Op == TOp::Rectangle || c.Op == TOp::Ellipse) *os << ", " << c.C << ", " << c.D;
    *os << ") pen " << ColorName(c.Pen) << " brush " << ColorName(c.Brush);
}

class TRecordingCanvas : public TCanvas {
public:
    TRecordingCanvas(int width, int height) : width_(width), height_(height) {}

    void Resize(int width, int height) {
        width_ = width;
        height_ = height;
    }

    void Rectangle(int X1, int Y1, int X2, int Y2) override { Record(TOp::Rectangle, X1, Y1, X2, Y2); }
    using TCanvas::Rectangle;
    void Ellipse(int X1, int Y1, int X2, int Y2) override { Record(TOp::Ellipse, X1, Y1, X2, Y2); }
    void MoveTo(int X, int Y) override { Record(TOp::MoveTo, X, Y, 0, 0); }
    void LineTo(int X, int Y) override { Record(TOp::LineTo, X, Y, 0, 0); }
    TRect ClientRect() const override { return {0, 0, width_, height_}; }

    std::vector<TCall> Calls;

private:
    void Record(TOp op, int a, int b, int c, int d) { Calls.push_back({op, a, b, c, d, Pen.Color, Brush.Color}); }

    int width_, height_;
};

}  // namespace putt::testing_views
