/*
 * Paints two PNG charts on fixed-size pictures: a heat map of make probability over speed and aim,
 * and a curve of make probability over distance. Both build a TPlot for the data range, draw every
 * mark through its X and Y so that marks and ticks agree, let DrawAxes add the frame and text,
 * then draw a legend by hand to the right and write the PNG. Later paint covers earlier paint, so
 * the order of drawing matters. The cairo context carries colour, line width and font from one
 * call to the next.
 */
#include "pictures/odds_chart.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pictures/chart_image.h"
#include "pictures/colour_map.h"
#include "pictures/map_chart.h"
#include "params/stimp.h"
#include "putts/number_format.h"

namespace putt {
namespace {

constexpr double kFontSize = 13;   // px to the em
constexpr double kTitleSize = 15;  // px to the em
constexpr int kLeft = 70, kTop = 60, kPlotWidth = 640, kPlotHeight = 400;  // px
constexpr int kRight = 190, kBottom = 60;                                  // px, room for the legend and the axis
constexpr TColor kInk{0, 0, 0};

// Leaves its colour and width set on the context, so a caller must set the colour again before
// drawing text or a fill in another one.
void Line(cairo_t* cr, double x1, double y1, double x2, double y2, TColor color, double width = 1) {
    SetColor(cr, color);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}

// The frame, ticks and labels of a plot of [x0, x1] x [y0, y1] in the box
// at (kLeft, kTop); returns the pixel mappings.
struct TPlot {
    // The data values at the plot's edges. Each pair must differ, since X and Y divide by the
    // difference.
    double X0, X1, Y0, Y1;
    double X(double v) const { return kLeft + (v - X0) / (X1 - X0) * kPlotWidth; }
    // Pixel rows grow downwards, so the value is subtracted from the bottom edge: on a 0 to 100
    // axis, 50 lands at 60 + 400 - 200 = 260.
    double Y(double v) const { return kTop + kPlotHeight - (v - Y0) / (Y1 - Y0) * kPlotHeight; }
};

void DrawAxes(cairo_t* cr, const TPlot& p, const std::string& title, const std::string& x_label,
              const std::string& y_label) {
    SetColor(cr, kInk);
    SetFont(cr, kTitleSize, true);
    ShowText(cr, 16, 28, title);
    SetFont(cr, kFontSize);
    cairo_set_line_width(cr, 1);
    // A 1 px stroke centred on half pixels fills whole ones, here those just outside the plot, so
    // the frame hides no data.
    cairo_rectangle(cr, kLeft - 0.5, kTop - 0.5, kPlotWidth + 1, kPlotHeight + 1);
    cairo_stroke(cr);
    for (double t : NiceTicks(p.X0, p.X1)) {
        Line(cr, p.X(t), kTop + kPlotHeight, p.X(t), kTop + kPlotHeight + 6, kInk);
        ShowText(cr, p.X(t), kTop + kPlotHeight + 22, TickLabel(t), 0.5);
    }
    ShowText(cr, kLeft + kPlotWidth / 2.0, kTop + kPlotHeight + 44, x_label, 0.5);
    for (double t : NiceTicks(p.Y0, p.Y1)) {
        Line(cr, kLeft - 6, p.Y(t), kLeft, p.Y(t), kInk);
        ShowText(cr, kLeft - 10, p.Y(t) + 5, TickLabel(t), 1);
    }
    ShowText(cr, 16, kTop - 12, y_label);
}

std::string GreenText(const TUserParams& set) {
    std::string text = "stimp " + FormatGeneral(StimpReading(set), 3) + " ft";
    // A level green has no direction of fall to report, so the slope part is left out.
    if (set.Slope != 0)
        text += ", slope " + FormatGeneral(set.Slope, 3) + " % towards " + FormatGeneral(set.SlopeDirection, 4) + " deg";
    return text;
}

}  // namespace

void WriteOddsChart(const TOddsMap& map, const TStroke& stroke, const TOdds& best, std::ostream& out) {
    const TAxis& speeds = map.Grid.Speed;
    const TAxis& aims = map.Grid.Offset;
    const std::size_t ns = speeds.Count(), na = aims.Count();
    const TOddsSurface surface = OddsSurface(map, stroke, TNextPutts{});
    // Colours are scaled to the best cell, not to 100 %, so low odds still use the whole scale.
    // The floor keeps the division by top defined when every cell is zero.
    const double top = std::max(1e-9, *std::max_element(surface.Make.begin(), surface.Make.end()));
    TChartImage image(kLeft + kPlotWidth + kRight, kTop + kPlotHeight + kBottom, {255, 255, 255});
    cairo_t* cr = image.Cr();
    // The range reaches half a step past the first and last values, so each value sits at the
    // centre of its cell: speeds 1 to 2 by 0.1 give an axis from 0.95 to 2.05.
    const TPlot p{speeds.Value(0) - speeds.Step / 2, speeds.Value(ns - 1) + speeds.Step / 2,
                  aims.Value(0) - aims.Step / 2, aims.Value(na - 1) + aims.Step / 2};
    const double w = kPlotWidth / double(ns), h = kPlotHeight / double(na);
    // Aim varies fastest: with 21 aims, cell 45 is speed index 2, aim index 3.
    for (std::size_t cell = 0; cell < ns * na; ++cell) {
        const double x = p.X(speeds.Value(cell / na) - speeds.Step / 2);
        const double y = p.Y(aims.Value(cell % na) + aims.Step / 2);
        SetColor(cr, Viridis(surface.Make[cell] / top));
        // The extra half pixel overlaps the neighbours and hides antialiased seams. What spills
        // past the plot's right and bottom edges is covered by the frame, so DrawAxes has to come
        // later.
        cairo_rectangle(cr, x, y, w + 0.5, h + 0.5);
        cairo_fill(cr);
    }
    // The holing region: a white edge where a holed cell meets one that is not.
    const auto holed = [&](std::size_t si, std::size_t ai) {
        // Indices outside the map count as not holed, so a region that runs to the map's border is
        // closed off there too.
        return si < ns && ai < na && map.Outcome[si * na + ai] == TOutcome::Holed;
    };
    for (std::size_t si = 0; si < ns; ++si)
        for (std::size_t ai = 0; ai < na; ++ai) {
            if (!holed(si, ai)) continue;
            const double x0 = p.X(speeds.Value(si) - speeds.Step / 2), x1 = x0 + w;
            const double y1 = p.Y(aims.Value(ai) - aims.Step / 2), y0 = y1 - h;
            if (si == 0 || !holed(si - 1, ai)) Line(cr, x0, y0, x0, y1, {255, 255, 255}, 1.5);
            if (!holed(si + 1, ai)) Line(cr, x1, y0, x1, y1, {255, 255, 255}, 1.5);
            if (ai == 0 || !holed(si, ai - 1)) Line(cr, x0, y1, x1, y1, {255, 255, 255}, 1.5);
            if (!holed(si, ai + 1)) Line(cr, x0, y0, x1, y0, {255, 255, 255}, 1.5);
        }
    // The stroke's spread about the best line: aim +- k sd, speed v sqrt(1 +- k sd).
    cairo_save(cr);
    // Keeps wide ellipses out of the margins and legend; the restore lifts the clip before the
    // axes are drawn.
    cairo_rectangle(cr, kLeft, kTop, kPlotWidth, kPlotHeight);
    cairo_clip(cr);
    for (double k : {1.0, 2.0}) {
        SetColor(cr, {255, 40, 40});
        cairo_set_line_width(cr, 2);
        for (int i = 0; i <= 96; ++i) {
            const double t = 2 * std::numbers::pi * i / 96;
            const double e = k * stroke.LengthSd * std::cos(t);
            // Length is taken to grow with speed squared, hence the root. With a LengthSd of 0.1
            // and k = 2, speed runs from 0.894 to 1.095 times the best, so the shape is slightly
            // lopsided. The max guards the root when k sd exceeds 1.
            const double v = best.Speed * std::sqrt(std::max(0.0, 1 + e));
            const double a = best.Aim + k * stroke.AimSd * std::sin(t);
            if (i == 0)
                cairo_move_to(cr, p.X(v), p.Y(a));
            else
                cairo_line_to(cr, p.X(v), p.Y(a));
        }
        cairo_stroke(cr);
    }
    cairo_arc(cr, p.X(best.Speed), p.Y(best.Aim), 4, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_restore(cr);
    DrawAxes(cr, p,
             "Make probability of a stroke aimed at each point: " +
                 FormatGeneral(map.Grid.Params.StartDistance, 4) + " m putt, " + GreenText(map.Grid.Params),
             "speed (m/s)", "aim (degrees)");
    // Legend: the colour scale and what the lines are.
    const int lx = kLeft + kPlotWidth + 24;
    SetFont(cr, kFontSize);
    for (int i = 0; i < 200; ++i) {
        SetColor(cr, Viridis(1 - i / 199.0));
        // One row per pixel; dividing by 199 makes the last row exactly the colour of zero.
        cairo_rectangle(cr, lx, kTop + i, 20, 1);
        cairo_fill(cr);
    }
    SetColor(cr, kInk);
    // Rounds to a tenth of a percent: 0.4237 becomes 424 / 10, shown as 42.4 %.
    ShowText(cr, lx + 28, kTop + 10, FormatGeneral(std::round(1000 * top) / 10, 3) + " %");
    ShowText(cr, lx + 28, kTop + 204, "0 %");
    Line(cr, lx, kTop + 240, lx + 20, kTop + 240, {255, 40, 40}, 2);
    SetColor(cr, kInk);
    ShowText(cr, lx + 28, kTop + 245, "1 and 2 sd");
    ShowText(cr, lx + 28, kTop + 263, "of the stroke");
    // The scale's darkest colour as a backdrop, since a white line would not show on the white
    // page.
    SetColor(cr, Viridis(0));
    cairo_rectangle(cr, lx, kTop + 282, 20, 16);
    cairo_fill(cr);
    Line(cr, lx, kTop + 290, lx + 20, kTop + 290, {255, 255, 255}, 1.5);
    SetColor(cr, kInk);
    ShowText(cr, lx + 28, kTop + 295, "edge of the");
    ShowText(cr, lx + 28, kTop + 313, "holing region");
    ShowText(cr, lx, kTop + 345, "sd: aim " + FormatGeneral(stroke.AimSd, 3) + " deg,");
    ShowText(cr, lx, kTop + 363, "length " + FormatGeneral(100 * stroke.LengthSd, 3) + " %");
    image.WritePng(out);
}

void WriteCurveChart(const std::vector<TCurvePoint>& curve, const TUserParams& set, const std::string& skill,
                     std::ostream& out) {
    // At least 10 ft, so an empty or very short curve still gets a usable axis.
    double max_feet = 10;
    for (const TCurvePoint& c : curve) max_feet = std::max(max_feet, c.Distance / kMetresPerFoot);
    TChartImage image(kLeft + kPlotWidth + kRight, kTop + kPlotHeight + kBottom, {255, 255, 255});
    cairo_t* cr = image.Cr();
    // The axis ends on the next multiple of 5 ft: a longest putt of 32 ft gives 35.
    const TPlot p{0, std::ceil(max_feet / 5) * 5, 0, 100};
    // Drawn first so that the frame and curve lie over them; DrawAxes asks NiceTicks for the same
    // range, so the lines meet its ticks.
    for (double t : NiceTicks(0, 100)) Line(cr, kLeft, p.Y(t), kLeft + kPlotWidth, p.Y(t), {225, 225, 225});
    DrawAxes(cr, p, "Make probability over distance: " + skill + " stroke, " + GreenText(set), "distance (ft)",
             "make (%)");
    constexpr TColor kProgram{34, 110, 200}, kTour{220, 80, 20};
    SetColor(cr, kProgram);
    cairo_set_line_width(cr, 2);
    // Points are joined in the order given, so the curve must come sorted by distance.
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const double x = p.X(curve[i].Distance / kMetresPerFoot), y = p.Y(100 * curve[i].ForMaking.Make);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_stroke(cr);
    for (const TCurvePoint& c : curve) {
        cairo_arc(cr, p.X(c.Distance / kMetresPerFoot), p.Y(100 * c.ForMaking.Make), 4, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
    }
    SetColor(cr, kTour);
    for (const TTourPoint& t : kTourMakes) {
        // Nothing clips this chart, so a point beyond the axis would land in the legend.
        if (t.Feet > p.X1) continue;
        const double x = p.X(t.Feet), y = p.Y(100 * t.Make);
        cairo_rectangle(cr, x - 4, y - 4, 8, 8);
        cairo_fill(cr);
    }
    const int lx = kLeft + kPlotWidth + 24;
    SetColor(cr, kProgram);
    cairo_arc(cr, lx + 8, kTop + 10, 4, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    SetColor(cr, kInk);
    ShowText(cr, lx + 22, kTop + 15, "this program");
    SetColor(cr, kTour);
    cairo_rectangle(cr, lx + 4, kTop + 36, 8, 8);
    cairo_fill(cr);
    SetColor(cr, kInk);
    ShowText(cr, lx + 22, kTop + 45, "PGA Tour (ShotLink)");
    image.WritePng(out);
}

}  // namespace putt
