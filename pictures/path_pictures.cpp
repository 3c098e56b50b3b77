#include "pictures/path_pictures.h"

#include <climits>
#include <cstdlib>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "pictures/colour_map.h"
#include "putts/course_csv.h"
#include "pictures/map_chart.h"
#include "pictures/view_frames.h"
#include "views/views.h"

namespace putt {
namespace {

struct TPixel {
    int X, Y;
    friend bool operator==(TPixel, TPixel) = default;
};

constexpr int kCoreHalf = 1;    // px: the core is 3 pixels wide
constexpr int kCasingHalf = 2;  // px: with its casing 5
constexpr int kMarkHalf = 5;           // px: a mark is a disc in an 11 x 11 box
constexpr TColor kInk{0, 0, 0};
constexpr TColor kLegendBackground{255, 255, 255};
constexpr TSurfaceKind kMarkedSurfaces[] = {skRim, skWall, skBottom};

// v + d without leaving the 32-bit range: a ball far away maps to INT_MAX or
// INT_MIN, and the canvas clips such coordinates.
int Shifted(int v, int d) {
    const std::int64_t s = std::int64_t{v} + d;
    return static_cast<int>(s > INT_MAX ? INT_MAX : s < INT_MIN ? INT_MIN : s);
}

// The course as pixels of one view, with the time of each point.
struct TPixelPath {
    std::vector<TPixel> Points;
    std::vector<double> Times;  // s
};

template <class TMap>
TPixelPath PixelPath(const TCourseRecorder& course, TMap map) {
    TPixelPath path;
    for (const TCourseSample& s : course.Samples()) {
        const TPixel p = map(s);
        if (!path.Points.empty() && path.Points.back() == p) continue;  // the same pixel: no segment
        path.Points.push_back(p);
        path.Times.push_back(s.Time);
    }
    return path;
}

// The path as 1-pixel lines shifted by (dx, dy); in `casing` if given, else
// each segment in the colour of the time it starts at. LineTo leaves out its
// end point, which the next segment starts on; the very last point is drawn
// as a line of one pixel.
void DrawPolyline(TCanvas& canvas, const TPixelPath& path, double end, int dx, int dy, const TColor* casing) {
    const std::size_t n = path.Points.size();
    for (std::size_t i = 0; i < n; ++i) {
        canvas.Pen.Color = casing ? *casing : TimeColor(path.Times[i], end);
        const TPixel a = path.Points[i];
        canvas.MoveTo(Shifted(a.X, dx), Shifted(a.Y, dy));
        if (i + 1 < n)
            canvas.LineTo(Shifted(path.Points[i + 1].X, dx), Shifted(path.Points[i + 1].Y, dy));
        else
            canvas.LineTo(Shifted(a.X, dx + 1), Shifted(a.Y, dy));
    }
}

// A wide line as copies of the 1-pixel line shifted by up to `half` pixels
// each way: first the casing, then the core over it. The unshifted core
// comes last, so the pixel of each point has the colour of its own time.
void DrawPath(TCanvas& canvas, const TPixelPath& path, double end) {
    for (int dy = -kCasingHalf; dy <= kCasingHalf; ++dy)
        for (int dx = -kCasingHalf; dx <= kCasingHalf; ++dx)
            if (std::abs(dx) > kCoreHalf || std::abs(dy) > kCoreHalf)
                DrawPolyline(canvas, path, end, dx, dy, &kPathCasing);
    for (int dy = -kCoreHalf; dy <= kCoreHalf; ++dy)
        for (int dx = -kCoreHalf; dx <= kCoreHalf; ++dx)
            if (dx != 0 || dy != 0) DrawPolyline(canvas, path, end, dx, dy, nullptr);
    DrawPolyline(canvas, path, end, 0, 0, nullptr);
}

void DrawMark(TCanvas& canvas, TPixel p, TSurfaceKind kind) {
    canvas.Pen.Color = kInk;
    canvas.Brush.Color = ContactColor(kind);
    canvas.Ellipse(Shifted(p.X, -kMarkHalf), Shifted(p.Y, -kMarkHalf), Shifted(p.X, kMarkHalf + 1),
                   Shifted(p.Y, kMarkHalf + 1));
}

template <class TMap>
void DrawCourse(TCanvas& canvas, const TCourseRecorder& course, TMap map) {
    DrawPath(canvas, PixelPath(course, map), course.EndTime());
    for (TSurfaceKind kind : kMarkedSurfaces)
        if (const auto& first = course.FirstContact(kind)) DrawMark(canvas, map(*first), kind);
}

// The strip under the view: a colour bar of the time scale with ticks in
// seconds, and the marks of the first contacts with their names.
void DrawLegend(TChartImage& image, int top, double end) {
    cairo_t* cr = image.Cr();
    constexpr double kBarLeft = 12, kBarWidth = 160, kBarHeight = 10;  // px
    const double bar_top = top + 7;
    // The bar, one column per pixel in the colour of its time.
    for (int i = 0; i < static_cast<int>(kBarWidth); ++i) {
        SetColor(cr, Viridis((i + 0.5) / kBarWidth));
        cairo_rectangle(cr, kBarLeft + i, bar_top, 1, kBarHeight);
        cairo_fill(cr);
    }
    SetColor(cr, kInk);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, kBarLeft - 0.5, bar_top - 0.5, kBarWidth + 1, kBarHeight + 1);
    cairo_stroke(cr);
    SetFont(cr, 11);
    const std::vector<double> ticks = end > 0 ? NiceTicks(0, end) : std::vector<double>{0};
    for (double t : ticks) {
        const double x = kBarLeft + (end > 0 ? t / end : 0) * kBarWidth;
        const double px = static_cast<int>(x) + 0.5;  // a crisp 1-pixel tick
        cairo_move_to(cr, px, bar_top + kBarHeight);
        cairo_line_to(cr, px, bar_top + kBarHeight + 4);
        cairo_stroke(cr);
        ShowText(cr, x, bar_top + kBarHeight + 16, TickLabel(t), 0.5);
    }
    ShowText(cr, kBarLeft + kBarWidth + 10, bar_top + kBarHeight, "time (s)");

    // The marks, as on the view: a disc with a black outline.
    double x = kBarLeft + kBarWidth + 10 + TextWidth(cr, "time (s)") + 22;
    const double mark_y = bar_top + kBarHeight / 2;
    const double legend_left = x;
    for (TSurfaceKind kind : kMarkedSurfaces) {
        cairo_arc(cr, x + kMarkHalf, mark_y, kMarkHalf, 0, 2 * std::numbers::pi);
        SetColor(cr, ContactColor(kind));
        cairo_fill_preserve(cr);
        SetColor(cr, kInk);
        cairo_stroke(cr);
        ShowText(cr, x + 2 * kMarkHalf + 5, bar_top + kBarHeight, SurfaceName(kind));
        x += 2 * kMarkHalf + 5 + TextWidth(cr, SurfaceName(kind)) + 12;
    }
    SetColor(cr, {90, 90, 90});
    ShowText(cr, legend_left, bar_top + kBarHeight + 16, "first contact");
}

TChartImage WithLegend(const TRasterCanvas& view, double end) {
    TChartImage image(view, kPathLegendHeight, kLegendBackground);
    DrawLegend(image, view.Height(), end);
    return image;
}

}  // namespace

TColor TimeColor(double t, double end) { return Viridis(end > 0 ? t / end : 0); }

TPathPictures DrawPathPictures(const TCourseRecorder& course) {
    TViewRasters views;
    views.Paint();
    const TViewScope scope(views);  // for the mappings
    DrawCourse(views.Top, course, [](const TCourseSample& s) { return TPixel{TopX(s.X), TopY(s.Y)}; });
    DrawCourse(views.Side, course, [](const TCourseSample& s) { return TPixel{SideX(s.X), SideY(s.Z)}; });
    return {WithLegend(views.Top, course.EndTime()), WithLegend(views.Side, course.EndTime())};
}

}  // namespace putt
