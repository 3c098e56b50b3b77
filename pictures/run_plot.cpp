/*
 * Draws a putt's height and speed curves in two stacked panels over one time scale. DrawRunPlot
 * scans the samples for the value ranges, fixes the scales from them, and then paints from back to
 * front: grids and axes, reference levels, contact lines, curves, frames. The helpers draw on one
 * cairo context and mostly leave their colour, font and line width set on it, so each sets what it
 * needs or relies on the width of 1 set before the grids.
 */
#include "pictures/run_plot.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "pictures/colour_map.h"
#include "putts/course_csv.h"
#include "pictures/map_chart.h"

namespace putt {
namespace {

constexpr TColor kInk{0, 0, 0};
constexpr TColor kGrid{225, 225, 225};
constexpr TColor kCurve{20, 60, 160};
constexpr TColor kReference{120, 120, 120};
constexpr int kTick = 5;  // px

// A linear map of [Lo, Hi] onto the pixel range [P0, P1] (either direction).
struct TScale {
    // Hi must differ from Lo, or the division fails. The value scales pass the panel's bottom as
    // P0, because pixel rows count downwards: with P0 = 306 and P1 = 76 the middle of the range
    // lands on 191.
    double Lo, Hi, P0, P1;
    double operator()(double v) const { return P0 + (v - Lo) / (Hi - Lo) * (P1 - P0); }
};

// [lo, hi] widened by a twentieth on each side, never empty.
void Pad(double& lo, double& hi) {
    // Equal bounds would make TScale divide by zero, so they are spread first: 5 to 5 becomes 4.5
    // to 5.5, and 0 to 0 becomes -1 to 1.
    if (!(hi > lo)) {
        const double half = lo == 0 ? 1 : std::fabs(lo) * 0.1;
        lo -= half, hi += half;
        return;
    }
    // For example, 0 to 40 becomes -2 to 42.
    const double pad = (hi - lo) / 20;
    lo -= pad, hi += pad;
}

double Crisp(double v) { return std::floor(v) + 0.5; }  // the centre of a pixel row or column

void DrawFrame(cairo_t* cr, const TRect& p) {
    SetColor(cr, kInk);
    cairo_set_line_width(cr, 1);
    // The stroke runs half a pixel outside the panel, so it covers the ring of pixels around the
    // plotting area and none inside. With Left = 86 it fills column 85, and with the excluded
    // Right = 876 column 876.
    cairo_rectangle(cr, p.Left - 0.5, p.Top - 0.5, p.Right - p.Left + 1, p.Bottom - p.Top + 1);
    cairo_stroke(cr);
}

// Grid lines, ticks left of the panel and their labels; the axis's name turned
// up the left side.
void DrawValueAxis(cairo_t* cr, const TRect& p, const TScale& s, const std::string& name) {
    SetFont(cr, 12);
    const double ascent = TextAscent(cr);
    // The widest label decides how far left the axis name must stand to stay clear of the numbers.
    double widest = 0;
    for (double v : NiceTicks(s.Lo, s.Hi)) {
        const double y = Crisp(s(v));
        SetColor(cr, kGrid);
        cairo_move_to(cr, p.Left, y);
        cairo_line_to(cr, p.Right, y);
        cairo_stroke(cr);
        SetColor(cr, kInk);
        cairo_move_to(cr, p.Left - 1, y);
        cairo_line_to(cr, p.Left - 1 - kTick, y);
        cairo_stroke(cr);
        const std::string label = TickLabel(v);
        ShowText(cr, p.Left - kTick - 4, y + ascent / 2 - 1, label, 1);
        widest = std::max(widest, TextWidth(cr, label));
    }
    // The save and restore keep the shifted origin and the quarter turn from affecting later
    // drawing.
    cairo_save(cr);
    cairo_translate(cr, p.Left - kTick - 12 - widest, (p.Top + p.Bottom) / 2.0);
    cairo_rotate(cr, -std::numbers::pi / 2);
    ShowText(cr, 0, 0, name, 0.5);
    cairo_restore(cr);
}

void DrawTimeGrid(cairo_t* cr, const TRect& p, const TScale& t, bool labels) {
    SetFont(cr, 12);
    for (double v : NiceTicks(t.Lo, t.Hi)) {
        const double x = Crisp(t(v));
        SetColor(cr, kGrid);
        cairo_move_to(cr, x, p.Top);
        cairo_line_to(cr, x, p.Bottom);
        cairo_stroke(cr);
        SetColor(cr, kInk);
        cairo_move_to(cr, x, p.Bottom);
        cairo_line_to(cr, x, p.Bottom + kTick);
        cairo_stroke(cr);
        if (labels) ShowText(cr, x, p.Bottom + kTick + 14, TickLabel(v), 0.5);
    }
}

// Takes the kept spells only, so those beyond kMaxContactStarts have no line.
void DrawContactLines(cairo_t* cr, const TRect& p, const TScale& t, const TCourseRecorder& course) {
    for (const TContactStart& c : course.ContactStarts()) {
        const double x = Crisp(t(c.At.Time));
        SetColor(cr, ContactColor(c.Kind), 0.8);
        cairo_move_to(cr, x, p.Top);
        cairo_line_to(cr, x, p.Bottom);
        cairo_stroke(cr);
    }
}

// A horizontal dashed line at value v with its name at the right end.
void DrawReference(cairo_t* cr, const TRect& p, const TScale& s, double v, const char* name) {
    // Nothing clips here, so a level outside the scale would be drawn outside the panel.
    if (v < std::min(s.Lo, s.Hi) || v > std::max(s.Lo, s.Hi)) return;
    const double y = Crisp(s(v));
    const double dash[] = {4, 3};
    cairo_set_dash(cr, dash, 2, 0);
    SetColor(cr, kReference);
    cairo_move_to(cr, p.Left, y);
    cairo_line_to(cr, p.Right, y);
    cairo_stroke(cr);
    // The dash pattern stays on the context until it is cleared; without this the lines drawn
    // later would be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
    SetFont(cr, 11);
    ShowText(cr, p.Right - 4, y - 4, name, 1);
}

// `value` picks the plotted quantity from a sample, in the units of scale `s`. The whole course
// becomes one path, stroked once.
template <class TValue>
void DrawCurve(cairo_t* cr, const TRect& p, const TScale& t, const TScale& s, const TCourseRecorder& course,
               TValue value) {
    cairo_save(cr);
    cairo_rectangle(cr, p.Left, p.Top, p.Right - p.Left, p.Bottom - p.Top);
    cairo_clip(cr);
    for (const TCourseSample& sample : course.Samples()) {
        const double y = value(sample);
        // With no current point, cairo_line_to acts as a move. That starts the curve at the first
        // finite sample and starts it again after a gap.
        if (std::isfinite(y))
            cairo_line_to(cr, t(sample.Time), s(y));
        else
            cairo_new_sub_path(cr);  // a gap where a failed step left no number
    }
    SetColor(cr, kCurve);
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // Also brings back the earlier line width and removes the clip, which would otherwise cut off
    // the frames.
    cairo_restore(cr);
}

void DrawContactLegend(cairo_t* cr, double x, double y) {
    SetFont(cr, 12);
    SetColor(cr, kInk);
    ShowText(cr, x, y, "contact begins:");
    x += TextWidth(cr, "contact begins:") + 10;
    for (TSurfaceKind kind : kAllSurfaces) {
        SetColor(cr, ContactColor(kind));
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, x, y - 4);
        cairo_line_to(cr, x + 16, y - 4);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 1);
        SetColor(cr, kInk);
        ShowText(cr, x + 21, y, SurfaceName(kind));
        // Advances by the measured name, so entries of different lengths do not overlap.
        x += 21 + TextWidth(cr, SurfaceName(kind)) + 16;
    }
}

}  // namespace

TChartImage DrawRunPlot(const TCourseRecorder& course, const std::string& title) {
    const TPlotLayout l;
    TChartImage image(l.Width, l.Height, {255, 255, 255});
    cairo_t* cr = image.Cr();

    const std::vector<TCourseSample>& samples = course.Samples();
    double end = course.EndTime();  // s
    // A course with no samples, or with just the start at time 0, would give the time scale zero
    // width; one time step stands in.
    if (!(end > 0)) end = Params.Dt;
    const double r = Params.BallRadius * 1000, depth = Params.HoleDepth * 1000;  // mm
    // z in millimetres; the levels of a ball on the green and on the cup
    // bottom are always in view.
    double z_lo = r - depth, z_hi = r, v_hi = 0;
    // Values that are not finite are left out of the ranges, as DrawCurve leaves them out of the
    // curve, so one failed step cannot spoil the scales.
    for (const TCourseSample& s : samples) {
        if (std::isfinite(s.Z)) z_lo = std::min(z_lo, s.Z * 1000), z_hi = std::max(z_hi, s.Z * 1000);
        if (std::isfinite(s.Speed)) v_hi = std::max(v_hi, s.Speed);
    }
    Pad(z_lo, z_hi);
    double v_lo = 0;
    // Speed starts at zero and gets a twentieth of headroom: a top speed of 2 gives 2.1. A ball
    // that never moved gets 0 to 1.
    v_hi = v_hi > 0 ? v_hi * 1.05 : 1;
    // Both panels use this scale though it reads ZPanel's edges, so SpeedPanel must keep the same
    // Left and Right.
    const TScale t{0, end, static_cast<double>(l.ZPanel.Left), static_cast<double>(l.ZPanel.Right)};
    const TScale z{z_lo, z_hi, static_cast<double>(l.ZPanel.Bottom), static_cast<double>(l.ZPanel.Top)};
    const TScale v{v_lo, v_hi, static_cast<double>(l.SpeedPanel.Bottom), static_cast<double>(l.SpeedPanel.Top)};

    SetFont(cr, 15, true);
    SetColor(cr, kInk);
    ShowText(cr, l.ZPanel.Left, 26, title);
    DrawContactLegend(cr, l.ZPanel.Left, 54);

    cairo_set_line_width(cr, 1);
    DrawTimeGrid(cr, l.ZPanel, t, false);
    DrawTimeGrid(cr, l.SpeedPanel, t, true);
    DrawValueAxis(cr, l.ZPanel, z, "height of the centre z (mm)");
    DrawValueAxis(cr, l.SpeedPanel, v, "speed |v| (m/s)");
    DrawReference(cr, l.ZPanel, z, r, "on the green");
    DrawReference(cr, l.ZPanel, z, r - depth, "on the cup bottom");
    DrawContactLines(cr, l.ZPanel, t, course);
    DrawContactLines(cr, l.SpeedPanel, t, course);
    DrawCurve(cr, l.ZPanel, t, z, course, [](const TCourseSample& s) { return s.Z * 1000; });
    DrawCurve(cr, l.SpeedPanel, t, v, course, [](const TCourseSample& s) { return s.Speed; });
    DrawFrame(cr, l.ZPanel);
    DrawFrame(cr, l.SpeedPanel);

    SetFont(cr, 12);
    SetColor(cr, kInk);
    ShowText(cr, (l.SpeedPanel.Left + l.SpeedPanel.Right) / 2.0, l.SpeedPanel.Bottom + kTick + 34, "time (s)", 0.5);
    return image;
}

}  // namespace putt
