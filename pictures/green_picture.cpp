// The green book's page: the map is painted pixel by pixel (colour from the
// heights interpolated between the cell centres), then the lines, arrows
// and marks are drawn over it with Cairo in the raster's coordinates mapped
// to pixels, then the legend beside it.
#include "pictures/green_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "putts/number_format.h"

namespace putt {
namespace {

constexpr double kMargin = 2;         // m of ground shown around the putting surface
constexpr double kMapSide = 760;      // px, the longer side of the map at most
constexpr int kPad = 16;              // px, around the map
constexpr int kTitleHeight = 52;      // px, over the map
constexpr int kFooterHeight = 40;     // px, under the map: the scale bar
constexpr int kLegendWidth = 230;     // px, right of the map
constexpr double kArrowSpacing = 30;  // px, between fall-line arrows
constexpr double kArrowPerPercent = 5;  // px of arrow for each percent of grade
constexpr double kArrowFitRadius = 0.5;  // m, the bench whose plane gives an arrow's slope

constexpr TColor kInk{25, 25, 25};
constexpr TColor kEdge{18, 52, 24};
constexpr TColor kNoData{236, 236, 232};
constexpr TColor kSurrounds{206, 210, 200};  // mixed into the heights' colour off the putting surface
constexpr TColor kFlag{214, 30, 40};

// The heights' colours, from the lowest point of the putting surface to its
// highest: blue, teal, green, yellow, orange, red, as green books colour
// them; light enough that the black lines over them read.
TColor HeightColour(double t) {
    static constexpr std::array<TColor, 6> kStops = {
        TColor{52, 96, 178}, TColor{62, 160, 190}, TColor{96, 184, 110},
        TColor{226, 214, 84}, TColor{236, 150, 66}, TColor{200, 66, 56}};
    if (!(t > 0)) t = 0;
    if (t > 1) t = 1;
    const double s = t * (kStops.size() - 1);
    const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(s), kStops.size() - 2);
    const double f = s - static_cast<double>(i);
    const auto mix = [f](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * f));
    };
    return {mix(kStops[i].R, kStops[i + 1].R), mix(kStops[i].G, kStops[i + 1].G), mix(kStops[i].B, kStops[i + 1].B)};
}

TColor Mix(TColor a, TColor b, double f) {
    const auto mix = [f](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>(std::lround(x + (y - x) * f)); };
    return {mix(a.R, b.R), mix(a.G, b.G), mix(a.B, b.B)};
}

// The value of `field` at (x, y), interpolated bilinearly between the four
// cell centres around it; NaN where one of them has none.
double Bilinear(const THeightGrid& g, const std::vector<double>& field, double x, double y) {
    const double u = (x - g.West) / g.Cell - 0.5, v = (g.North - y) / g.Cell - 0.5;
    const int c = static_cast<int>(std::floor(u)), r = static_cast<int>(std::floor(v));
    if (c < 0 || r < 0 || c + 1 >= g.Columns || r + 1 >= g.Rows) return NAN;
    const auto at = [&](int column, int row) { return field[static_cast<std::size_t>(row) * g.Columns + column]; };
    const double fu = u - c, fv = v - r;
    return (at(c, r) * (1 - fu) + at(c + 1, r) * fu) * (1 - fv) + (at(c, r + 1) * (1 - fu) + at(c + 1, r + 1) * fu) * fv;
}

// Where the map lies: the raster's rectangle [X0, X1] x [Y0, Y1] at Scale
// px/m, its top-left corner at pixel (Left, Top).
struct TFrame {
    double X0, X1, Y0, Y1, Scale, Left, Top;
    double Px(double x) const { return Left + (x - X0) * Scale; }
    double Py(double y) const { return Top + (Y1 - y) * Scale; }
    int Width() const { return static_cast<int>(std::ceil((X1 - X0) * Scale)); }
    int Height() const { return static_cast<int>(std::ceil((Y1 - Y0) * Scale)); }
};

TFrame FrameOf(const THeightGrid& g, const TGreenPictureOptions& options, const TGreenCourse* course) {
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    const auto take = [&](double x, double y) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    };
    bool surface = false;
    for (int row = 0; row < g.Rows; ++row)
        for (int column = 0; column < g.Columns; ++column)
            if (g.OnGreen(column, row)) {
                surface = true;
                if (options.Around > 0) continue;
                take(g.CentreX(column) - g.Cell / 2, g.CentreY(row) - g.Cell / 2);
                take(g.CentreX(column) + g.Cell / 2, g.CentreY(row) + g.Cell / 2);
            }
    if (!surface) throw std::runtime_error("the green has no cell on its putting surface to draw");
    if (options.Hole) take(options.Hole->X, options.Hole->Y);
    if (course)
        for (const TGreenPoint& p : course->Points) take(p.X, p.Y);
    if (course && course->AimedAt) take(course->AimedAt->X, course->AimedAt->Y);
    double margin = g.Outline.empty() ? 0.0 : kMargin;
    if (options.Around > 0 && x0 <= x1) {
        // The square about the hole and the course, so that the legend
        // beside it has the room it has beside a whole green.
        const double half = std::max(x1 - x0, y1 - y0) / 2, cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        x0 = cx - half;
        x1 = cx + half;
        y0 = cy - half;
        y1 = cy + half;
        margin = options.Around;
    }
    if (!(x0 <= x1)) throw std::runtime_error("a green's region needs a hole or a course to show");
    const double east = g.West + g.Columns * g.Cell, south = g.North - g.Rows * g.Cell;
    TFrame f{std::max(g.West, x0 - margin), std::min(east, x1 + margin), std::max(south, y0 - margin),
             std::min(g.North, y1 + margin), 0, kPad, kTitleHeight};
    f.Scale = kMapSide / std::max(f.X1 - f.X0, f.Y1 - f.Y0);
    return f;
}

// One value per cell: 1 where `on` holds, 0 elsewhere.
template <class On>
std::vector<double> Indicator(const THeightGrid& g, On on) {
    std::vector<double> field(g.Heights.size());
    for (int row = 0; row < g.Rows; ++row)
        for (int column = 0; column < g.Columns; ++column)
            field[static_cast<std::size_t>(row) * g.Columns + column] = on(column, row) ? 1.0 : 0.0;
    return field;
}

void PaintMap(cairo_t* cr, const THeightGrid& g, const TFrame& f, double lowest, double highest,
              const std::vector<double>& on_green, const std::vector<double>& pin_zone) {
    const int w = f.Width(), h = f.Height();
    cairo_surface_t* map = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    unsigned char* data = cairo_image_surface_get_data(map);
    const int stride = cairo_image_surface_get_stride(map);
    for (int py = 0; py < h; ++py) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(py) * stride);
        const double y = f.Y1 - (py + 0.5) / f.Scale;
        for (int px = 0; px < w; ++px) {
            const double x = f.X0 + (px + 0.5) / f.Scale;
            double z = Bilinear(g, g.Heights, x, y);
            if (std::isnan(z))
                if (const auto cell = g.CellAt(x, y)) z = g.At(cell->first, cell->second);
            TColor c = kNoData;
            if (!std::isnan(z)) {
                c = HeightColour((z - lowest) / (highest - lowest));
                const double on = Bilinear(g, on_green, x, y);
                if (!(on >= 0.5)) c = Mix(c, kSurrounds, 0.62);
                if (!pin_zone.empty() && Bilinear(g, pin_zone, x, y) >= 0.5) c = Mix(c, clWhite, 0.3);
            }
            row[px] = (std::uint32_t{c.R} << 16) | (std::uint32_t{c.G} << 8) | c.B;
        }
    }
    cairo_surface_mark_dirty(map);
    cairo_set_source_surface(cr, map, f.Left, f.Top);
    cairo_paint(cr);
    cairo_surface_destroy(map);
}

void StrokeSegments(cairo_t* cr, const TFrame& f, const std::vector<TContourSegment>& segments) {
    for (const TContourSegment& s : segments) {
        cairo_move_to(cr, f.Px(s.A.X), f.Py(s.A.Y));
        cairo_line_to(cr, f.Px(s.B.X), f.Py(s.B.Y));
    }
    cairo_stroke(cr);
}

// An arrow from (x, y) `length` px long towards `angle` (radians, from +x
// towards +y in the picture's pixels, y down).
void Arrow(cairo_t* cr, double x, double y, double length, double angle, double head) {
    const double ex = x + length * std::cos(angle), ey = y + length * std::sin(angle);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, ex, ey);
    cairo_stroke(cr);
    for (const double side : {-1.0, 1.0}) {
        const double a = angle + M_PI + side * 0.45;
        cairo_move_to(cr, ex, ey);
        cairo_line_to(cr, ex + head * std::cos(a), ey + head * std::sin(a));
    }
    cairo_stroke(cr);
}

void DrawFallLines(cairo_t* cr, const THeightGrid& g, const TFrame& f) {
    SetColor(cr, kInk, 0.85);
    cairo_set_line_width(cr, 1.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double step = kArrowSpacing / f.Scale;  // m
    for (double y = f.Y1 - step / 2; y > f.Y0; y -= step)
        for (double x = f.X0 + step / 2; x < f.X1; x += step) {
            const auto cell = g.CellAt(x, y);
            if (!cell || !g.OnGreen(cell->first, cell->second)) continue;
            const auto fit = FitPlane(g, x, y, kArrowFitRadius);
            if (!fit || fit->Grade() < 0.1) continue;
            const double length = std::min(kArrowSpacing * 0.9, kArrowPerPercent * fit->Grade());
            // The fall in pixels: +x stays right, +y (north) goes up.
            const double angle = std::atan2(fit->SlopeY, -fit->SlopeX);
            // Centred on the point, so that neighbouring arrows keep apart.
            Arrow(cr, f.Px(x) - length / 2 * std::cos(angle), f.Py(y) - length / 2 * std::sin(angle), length, angle,
                  std::min(5.0, 2 + length / 4));
        }
}

void DrawHole(cairo_t* cr, double x, double y) {
    // The flagstick's shadow side: a stick and a pennant over the cup.
    cairo_set_line_width(cr, 1.6);
    SetColor(cr, kInk);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x, y - 24);
    cairo_stroke(cr);
    SetColor(cr, kFlag);
    cairo_move_to(cr, x, y - 24);
    cairo_line_to(cr, x + 13, y - 19.5);
    cairo_line_to(cr, x, y - 15);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_arc(cr, x, y, 4.5, 0, 2 * M_PI);
    SetColor(cr, clWhite);
    cairo_fill_preserve(cr);
    SetColor(cr, kInk);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

void Disc(cairo_t* cr, double x, double y, double radius, TColor fill, TColor ring) {
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
    SetColor(cr, fill);
    cairo_fill_preserve(cr);
    SetColor(cr, ring);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

void DrawCourse(cairo_t* cr, const TFrame& f, const TGreenCourse& course) {
    if (course.Points.empty()) return;
    if (course.AimedAt) {
        const double dash[] = {6, 4};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_set_line_width(cr, 1.4);
        SetColor(cr, kInk, 0.8);
        cairo_move_to(cr, f.Px(course.Points.front().X), f.Py(course.Points.front().Y));
        cairo_line_to(cr, f.Px(course.AimedAt->X), f.Py(course.AimedAt->Y));
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const auto& [width, colour] : {std::pair{5.0, clWhite}, std::pair{2.4, kInk}}) {
        cairo_set_line_width(cr, width);
        SetColor(cr, colour);
        cairo_move_to(cr, f.Px(course.Points.front().X), f.Py(course.Points.front().Y));
        for (const TGreenPoint& p : course.Points) cairo_line_to(cr, f.Px(p.X), f.Py(p.Y));
        cairo_stroke(cr);
    }
    Disc(cr, f.Px(course.Points.front().X), f.Py(course.Points.front().Y), 5.5, clWhite, kInk);
    Disc(cr, f.Px(course.Points.back().X), f.Py(course.Points.back().Y), 4.5, kInk, clWhite);
}

// The scale bar under the map and north over its top right corner.
void DrawScaleAndNorth(cairo_t* cr, const TFrame& f) {
    double metres = 1;
    for (const double nice : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0})
        if (nice * f.Scale <= 160) metres = nice;
    const double x = f.Left, y = f.Top + f.Height() + 22, length = metres * f.Scale;
    SetColor(cr, kInk);
    cairo_rectangle(cr, x, y - 4, length, 5);
    cairo_fill(cr);
    cairo_rectangle(cr, x + length / 2, y - 3, length / 2, 3);
    SetColor(cr, clWhite);
    cairo_fill(cr);
    SetColor(cr, kInk);
    SetFont(cr, 12);
    ShowText(cr, x + length + 8, y + 1, FormatGeneral(metres, 3) + " m");
    const double nx = f.Left + f.Width() - 18, ny = f.Top + 34;
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, nx, ny);
    cairo_line_to(cr, nx - 6, ny + 8);
    cairo_line_to(cr, nx, ny - 14);
    cairo_line_to(cr, nx + 6, ny + 8);
    cairo_close_path(cr);
    SetColor(cr, clWhite, 0.9);
    cairo_fill_preserve(cr);
    SetColor(cr, kInk);
    cairo_stroke(cr);
    SetFont(cr, 13, true);
    ShowText(cr, nx, ny - 18, "N", 0.5);
}

// The legend right of the map; returns nothing, draws from (x, y) down.
void DrawLegend(cairo_t* cr, double x, double y, double bar_height, double lowest, double highest,
                const TGreenPictureOptions& options, bool pin_zones, bool crowded, const TGreenCourse* course) {
    SetColor(cr, kInk);
    SetFont(cr, 13, true);
    ShowText(cr, x, y, "Height");
    SetFont(cr, 11);
    ShowText(cr, x, y + 15, "above the putting surface's lowest");
    ShowText(cr, x, y + 29, "point, " + FormatGeneral(lowest, 7) + " m");
    const double top = y + 42, bar = 18;
    for (int i = 0; i < static_cast<int>(bar_height); ++i) {
        SetColor(cr, HeightColour(1 - (i + 0.5) / bar_height));
        cairo_rectangle(cr, x, top + i, bar, 1);
        cairo_fill(cr);
    }
    SetColor(cr, kInk);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, x + 0.5, top + 0.5, bar, bar_height);
    cairo_stroke(cr);
    // Ticks every 10 cm (every 5 cm on a flat green, 20 cm on a steep one).
    // Ticks 1, 2 or 5 times a power of ten apart, at most ten of them.
    const double range = highest - lowest;
    double tick = 0.01;
    for (int i = 0; range / tick > 10; ++i) tick *= i % 3 == 1 ? 2.5 : 2;  // 0.01, 0.02, 0.05, 0.1, ...
    const bool metres = range >= 2;
    for (double d = 0; d <= range + 1e-9; d += tick) {
        const double ty = top + bar_height * (1 - d / range);
        cairo_move_to(cr, x + bar, ty);
        cairo_line_to(cr, x + bar + 5, ty);
        cairo_stroke(cr);
        ShowText(cr, x + bar + 8, ty + 4,
                 metres ? FormatGeneral(std::round(d / tick) * tick, 4) + " m"
                        : FormatGeneral(std::round(d * 100), 4) + " cm");
    }
    double ly = top + bar_height + 30;
    const auto item = [&](const std::string& text) {
        SetColor(cr, kInk);
        SetFont(cr, 11);
        ShowText(cr, x + 34, ly + 4, text);
        ly += 22;
    };
    const auto line = [&](TColor colour, double width, double alpha) {
        SetColor(cr, colour, alpha);
        cairo_set_line_width(cr, width);
        cairo_move_to(cr, x, ly);
        cairo_line_to(cr, x + 26, ly);
        cairo_stroke(cr);
    };
    line(kInk, 0.8, 0.6);
    item("contour every " + FormatGeneral(options.ContourInterval * 100, 3) + " cm");
    if (crowded) {
        SetFont(cr, 10);
        ShowText(cr, x + 34, ly - 6, "(every fourth where they crowd)");
        ly += 10;
    }
    line(kInk, 1.5, 0.85);
    item("every " + FormatGeneral(options.ContourInterval * 400, 3) + " cm");
    SetColor(cr, kInk, 0.85);
    cairo_set_line_width(cr, 1.2);
    Arrow(cr, x + 13 - kArrowPerPercent, ly, 2 * kArrowPerPercent, 0, 2 + 2 * kArrowPerPercent / 4);
    item("fall line, 2 % (length per grade)");
    Arrow(cr, x + 13 - 2 * kArrowPerPercent, ly, 4 * kArrowPerPercent, 0, 5);
    item("fall line, 4 %");
    line(kEdge, 2.2, 1);
    item("edge of the putting surface");
    if (pin_zones) {
        SetColor(cr, Mix(HeightColour(0.45), clWhite, 0.3));
        cairo_rectangle(cr, x, ly - 7, 26, 14);
        cairo_fill_preserve(cr);
        SetColor(cr, clWhite);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        item("where a hole may be cut");
        SetFont(cr, 10);
        ShowText(cr, x + 34, ly - 6, "(slope over 0.5 m at most 3 %)");
        ly += 10;
    }
    if (options.Hole) {
        DrawHole(cr, x + 10, ly + 6);
        ly += 8;
        item("the hole");
    }
    if (course && !course->Points.empty()) {
        ly += 4;
        SetColor(cr, clWhite);
        cairo_set_line_width(cr, 5);
        cairo_move_to(cr, x, ly);
        cairo_line_to(cr, x + 26, ly);
        cairo_stroke(cr);
        line(kInk, 2.4, 1);
        item("the ball's path");
        if (course->AimedAt) {
            const double dash[] = {6, 4};
            cairo_set_dash(cr, dash, 2, 0);
            line(kInk, 1.4, 0.8);
            cairo_set_dash(cr, nullptr, 0, 0);
            item("the line it was struck along");
        }
        Disc(cr, x + 13, ly, 5.5, clWhite, kInk);
        item("start");
        Disc(cr, x + 13, ly, 4.5, kInk, clWhite);
        item(course->Outcome.empty() ? std::string("where it ended") : "ended: " + course->Outcome);
    }
}

}  // namespace

namespace {

// The segments of one square (corners clockwise from the north-west, values
// `v`, positions `p`) at `level`, appended to `out`.
void SquareSegments(const double (&v)[4], const TGreenPoint (&p)[4], double level,
                    std::vector<TContourSegment>& out) {
    bool above[4];
    for (int i = 0; i < 4; ++i) above[i] = v[i] >= level;
    // The crossing on side i, from corner i to corner i + 1.
    TGreenPoint cross[4];
    int crossed[4], n = 0;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        if (above[i] == above[j]) continue;
        const double t = (level - v[i]) / (v[j] - v[i]);
        cross[i] = {p[i].X + t * (p[j].X - p[i].X), p[i].Y + t * (p[j].Y - p[i].Y)};
        crossed[n++] = i;
    }
    if (n == 2) {
        out.push_back({cross[crossed[0]], cross[crossed[1]]});
    } else if (n == 4) {
        // A saddle: the mean of the corners says which pair of opposite
        // corners the level's region joins.
        const bool middle = (v[0] + v[1] + v[2] + v[3]) / 4 >= level;
        if (middle == above[0]) {  // corners 1 and 3 cut off
            out.push_back({cross[0], cross[1]});
            out.push_back({cross[2], cross[3]});
        } else {  // corners 0 and 2 cut off
            out.push_back({cross[3], cross[0]});
            out.push_back({cross[1], cross[2]});
        }
    }
}

// Calls visit(v, p) for every square of four cell centres with values.
template <class Visit>
void ForEachSquare(const THeightGrid& g, const std::vector<double>& field, Visit visit) {
    const auto at = [&](int column, int row) { return field[static_cast<std::size_t>(row) * g.Columns + column]; };
    for (int r = 0; r + 1 < g.Rows; ++r)
        for (int c = 0; c + 1 < g.Columns; ++c) {
            const double v[4] = {at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)};
            if (std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]) || std::isnan(v[3])) continue;
            const TGreenPoint p[4] = {{g.CentreX(c), g.CentreY(r)},
                                      {g.CentreX(c + 1), g.CentreY(r)},
                                      {g.CentreX(c + 1), g.CentreY(r + 1)},
                                      {g.CentreX(c), g.CentreY(r + 1)}};
            visit(v, p);
        }
}

}  // namespace

std::vector<TContourSegment> ContourSegments(const THeightGrid& g, const std::vector<double>& field, double level) {
    std::vector<TContourSegment> segments;
    ForEachSquare(g, field, [&](const double (&v)[4], const TGreenPoint (&p)[4]) { SquareSegments(v, p, level, segments); });
    return segments;
}

TContours ContoursEvery(const THeightGrid& g, const std::vector<double>& field, double interval, double crowd) {
    double low = INFINITY, high = -INFINITY;
    for (const double v : field)
        if (!std::isnan(v)) low = std::min(low, v), high = std::max(high, v);
    TContours contours;
    if (!(low <= high)) return contours;
    contours.FirstK = static_cast<long>(std::ceil(low / interval));
    const long last = static_cast<long>(std::floor(high / interval));
    contours.Segments.resize(static_cast<std::size_t>(std::max(0L, last - contours.FirstK + 1)));
    ForEachSquare(g, field, [&](const double (&v)[4], const TGreenPoint (&p)[4]) {
        const double lo = std::min({v[0], v[1], v[2], v[3]}), hi = std::max({v[0], v[1], v[2], v[3]});
        const long from = std::max(contours.FirstK, static_cast<long>(std::ceil(lo / interval)));
        const long to = std::min(last, static_cast<long>(std::floor(hi / interval)));
        const bool crowded = crowd > 0 && hi - lo > crowd;
        contours.Thinned = contours.Thinned || crowded;
        for (long k = from; k <= to; ++k)
            if (!crowded || k % 4 == 0)
                SquareSegments(v, p, static_cast<double>(k) * interval,
                               contours.Segments[static_cast<std::size_t>(k - contours.FirstK)]);
    });
    return contours;
}

TChartImage DrawGreenPicture(const THeightGrid& g, const TGreenPictureOptions& options, const TGreenCourse* course) {
    const TFrame f = FrameOf(g, options, course);
    double lowest = INFINITY, highest = -INFINITY;
    for (int row = 0; row < g.Rows; ++row)
        for (int column = 0; column < g.Columns; ++column)
            if (g.OnGreen(column, row)) {
                lowest = std::min(lowest, g.At(column, row));
                highest = std::max(highest, g.At(column, row));
            }
    if (!(highest > lowest)) highest = lowest + 0.01;  // a flat green: one colour
    const bool pin_zones = !g.PinZones.empty();
    const std::vector<double> on_green = Indicator(g, [&](int c, int r) { return g.OnGreen(c, r); });
    const std::vector<double> pin_zone = pin_zones ? Indicator(g, [&](int c, int r) {
        return g.OnGreen(c, r) && g.PinZones[static_cast<std::size_t>(r) * g.Columns + c] >= 1 &&
               g.PinZones[static_cast<std::size_t>(r) * g.Columns + c] != 255;
    })
                                                   : std::vector<double>{};

    TChartImage image(static_cast<int>(f.Left) + f.Width() + kPad + kLegendWidth,
                      static_cast<int>(f.Top) + f.Height() + kFooterHeight, clWhite);
    cairo_t* cr = image.Cr();
    PaintMap(cr, g, f, lowest, highest, on_green, pin_zone);

    cairo_save(cr);
    cairo_rectangle(cr, f.Left, f.Top, f.Width(), f.Height());
    cairo_clip(cr);
    // Contours on the putting surface only; every fourth bolder.
    std::vector<double> surface_heights(g.Heights.size(), NAN);
    for (std::size_t i = 0; i < surface_heights.size(); ++i)
        if (on_green[i] > 0) surface_heights[i] = g.Heights[i];
    // Lines closer than 3 px only every fourth: a square whose heights span
    // d has lines about interval / (d / cell) m apart, at most.
    const double crowd = options.ContourInterval * g.Cell * f.Scale / 3;
    const TContours contours = ContoursEvery(g, surface_heights, options.ContourInterval, crowd);
    const bool crowded = contours.Thinned;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (std::size_t i = 0; i < contours.Segments.size(); ++i) {
        const bool bold = (contours.FirstK + static_cast<long>(i)) % 4 == 0;
        SetColor(cr, kInk, bold ? 0.85 : 0.6);
        cairo_set_line_width(cr, bold ? 1.5 : 0.8);
        StrokeSegments(cr, f, contours.Segments[i]);
    }
    if (pin_zones) {
        SetColor(cr, clWhite);
        cairo_set_line_width(cr, 1.6);
        StrokeSegments(cr, f, ContourSegments(g, pin_zone, 0.5));
    }
    SetColor(cr, kEdge);
    cairo_set_line_width(cr, 2.2);
    StrokeSegments(cr, f, ContourSegments(g, on_green, 0.5));
    DrawFallLines(cr, g, f);
    if (course) DrawCourse(cr, f, *course);
    if (options.Hole) DrawHole(cr, f.Px(options.Hole->X), f.Py(options.Hole->Y));
    cairo_restore(cr);

    SetColor(cr, kInk);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, f.Left - 0.5, f.Top - 0.5, f.Width() + 1, f.Height() + 1);
    cairo_stroke(cr);
    SetFont(cr, 15, true);
    ShowText(cr, f.Left, 22, options.Title);
    SetFont(cr, 11);
    ShowText(cr, f.Left, 40,
             "x " + FormatGeneral(f.X0, 9) + " to " + FormatGeneral(f.X1, 9) + " m (east), y " +
                 FormatGeneral(f.Y0, 10) + " to " + FormatGeneral(f.Y1, 10) + " m (north), cells of " +
                 FormatGeneral(g.Cell, 4) + " m");
    DrawScaleAndNorth(cr, f);
    DrawLegend(cr, f.Left + f.Width() + kPad + 4, f.Top + 14, std::min(260.0, f.Height() * 0.4), lowest, highest,
               options, pin_zones, crowded, course);
    return image;
}

}  // namespace putt
