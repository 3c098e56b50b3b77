#include "pictures/fall_line.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "sim/angles.h"
#include "sim/ball_state.h"
#include "sim/user_params.h"

namespace putt {

void DrawFallLine(TCanvas& top, double direction) {
    double c = 1, s = 0;
    CosSinDegrees(direction, c, s);
    DrawFallLineAlong(top, c, s);
}

void DrawGreensFallLine(TCanvas& top) {
    const TSimParams& p = Params;
    if (!Tilted(p)) return;
    if (p.Surface) {
        const double g_t = std::sqrt(p.GX * p.GX + p.GY * p.GY);  // m/s²
        DrawFallLineAlong(top, p.GX / g_t, p.GY / g_t);
    } else {
        DrawFallLine(top, UserParams.SlopeDirection);
    }
}

void DrawFallLineAlong(TCanvas& top, double c, double s) {
    const TRect r = top.ClientRect();
    const double mx = r.Right - kFallArrowInset, my = r.Bottom - kFallArrowInset;  // px, the arrow's middle
    // Pixel rows grow downwards, y upwards.
    const double ux = c, uy = -s;
    const double half = kFallArrowLength / 2.0;
    const auto px = [](double v) { return static_cast<int>(std::lround(v)); };
    const int head_x = px(mx + half * ux), head_y = px(my + half * uy);
    top.Pen.Color = kFallArrowColour;
    // The shaft two pixels wide, so that it shows on the green.
    for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{uy != 0 ? 1 : 0, uy != 0 ? 0 : 1}}) {
        top.MoveTo(px(mx - half * ux) + dx, px(my - half * uy) + dy);
        top.LineTo(head_x + dx, head_y + dy);
    }
    // The head: two strokes 30 degrees off the shaft, back from the tip.
    constexpr double kHead = 12;             // px
    const double hc = std::cos(0.5236), hs = std::sin(0.5236);  // 30 degrees
    for (double side : {1.0, -1.0}) {
        const double bx = -(ux * hc - side * uy * hs), by = -(uy * hc + side * ux * hs);
        top.MoveTo(head_x, head_y);
        top.LineTo(px(head_x + kHead * bx), px(head_y + kHead * by));
        top.MoveTo(head_x + (uy != 0 ? 1 : 0), head_y + (uy != 0 ? 0 : 1));
        top.LineTo(px(head_x + kHead * bx) + (uy != 0 ? 1 : 0), px(head_y + kHead * by) + (uy != 0 ? 0 : 1));
    }
}

}  // namespace putt
