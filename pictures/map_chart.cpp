#include "pictures/map_chart.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "maps/refine.h"
#include "params/params_file.h"
#include "params/stimp.h"
#include "putts/number_format.h"

namespace putt {
namespace {

constexpr double kFontSize = 13;   // px to the em, labels
constexpr double kTitleSize = 15;  // px to the em
constexpr int kMargin = 16;      // px around everything
constexpr int kTickLength = 6;   // px
constexpr int kGap = 6;          // px between a tick and its label
constexpr int kSwatch = 18;      // px, side of a legend swatch
constexpr int kLegendRow = 28;   // px from one legend entry to the next
constexpr int kNoteGap = 8;      // px from the note's base line to the next line's top
constexpr TColor kInk{0, 0, 0};

constexpr char kSpeedLabel[] = "speed (m/s)";
constexpr char kOffsetLabel[] = "offset (m)";
constexpr char kAimLabel[] = "aim (degrees)";

const char* LineLabel(const TMapGrid& grid) { return grid.OverAim ? kAimLabel : kOffsetLabel; }

// Sizes of text in whole pixels, measured in the chart font.
int LabelWidth(std::string_view text) {
    cairo_t* cr = MeasuringContext();
    SetFont(cr, kFontSize);
    return static_cast<int>(std::ceil(TextWidth(cr, text)));
}
int TitleWidth(std::string_view text) {
    cairo_t* cr = MeasuringContext();
    SetFont(cr, kTitleSize, true);
    return static_cast<int>(std::ceil(TextWidth(cr, text)));
}
int TextH() {  // px from the top of a capital to the base line, rounded up
    cairo_t* cr = MeasuringContext();
    SetFont(cr, kFontSize);
    return static_cast<int>(std::ceil(TextAscent(cr)));
}

// The parameters that differ from the defaults follow the time limit (a map
// of the defaults keeps its title), the green's rolling arm as its stimp
// reading; a long list is only mentioned, the CSV's header has it whole. A
// map of the rolling approach says so at the end.
std::string Title(const TMapGrid& grid) {
    std::string params;
    std::istringstream items(NonDefaultParams(grid.Params));
    for (std::string item; items >> item;) {
        if (item.starts_with("green.rolling_arm="))
            item = "stimp " + FormatGeneral(StimpReading(grid.Params), 3) + " ft";
        else if (item.starts_with("green.slope="))
            item = "slope " + FormatGeneral(grid.Params.Slope, 6) + " %";
        else if (item.starts_with("green.slope_direction="))
            item = "falling towards " + FormatGeneral(grid.Params.SlopeDirection, 6) + " degrees";
        else if (item.starts_with("putt.start_distance="))
            item = FormatGeneral(grid.Params.StartDistance, 6) + " m putt";
        params += (params.empty() ? "" : ", ") + item;
    }
    if (params.size() > 60) params = "other parameters";
    return "Putt capture map, time limit " + FormatGeneral(grid.TimeLimit, 6) + " s" +
           (params.empty() ? "" : ", " + params) +
           (grid.Approach == TApproach::Rolling ? ", rolling approach" : "");
}

// px from the start of an axis's first cell to value v: cells are `cell`
// pixels wide and each value sits at the centre of its own cell.
double AxisPosition(const TAxis& axis, double v, int cell) {
    return ((v - axis.Min) / axis.Step + 0.5) * cell;
}

}  // namespace

TColor OutcomeColor(TOutcome outcome) {
    switch (outcome) {
        case TOutcome::Holed: return {34, 139, 34};
        case TOutcome::LippedOut: return {255, 160, 0};
        case TOutcome::Missed: return {205, 205, 205};
        case TOutcome::Moving: return {65, 105, 225};
        case TOutcome::OffGreen: return {139, 90, 43};  // brown: the ground beyond the green
        case TOutcome::Error: return {200, 0, 60};
    }
    return kNoCellColor;
}

std::vector<double> NiceTicks(double lo, double hi) {
    if (!(hi > lo)) return {lo};
    const double raw = (hi - lo) / 5;  // the spacing five ticks would have
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double spacing = 10 * power;
    for (double f : {1.0, 2.0, 5.0})
        if (f * power >= raw) {
            spacing = f * power;
            break;
        }
    const double slack = spacing * 1e-9;  // a tick on the range's end stays in
    // Ticks are the multiples k * spacing with first <= k <= last. Counted
    // with an integer: far from zero (|k| near 2^53) adding 1 to a double k
    // no longer changes it. A range too narrow for its magnitude (1e16 to
    // 1e16 + 2) or too wide to compute (spacing overflows) has no sensible
    // multiples: it gets its two ends.
    const double first = std::ceil((lo - slack) / spacing);
    const double last = std::floor((hi + slack) / spacing);
    constexpr double kMaxK = 0x1p52;  // beyond this, k * spacing and (k + 1) * spacing may round together
    constexpr double kMaxTicks = 50;  // about five are asked for; more means rounding broke the arithmetic
    if (!(std::fabs(first) < kMaxK && std::fabs(last) < kMaxK && last >= first && last - first < kMaxTicks))
        return {lo, hi};
    std::vector<double> ticks;
    const int count = static_cast<int>(last - first) + 1;
    for (int i = 0; i < count; ++i) {
        const double k = first + i;
        ticks.push_back(k == 0 ? 0.0 : k * spacing);
    }
    return ticks;
}

std::string TickLabel(double value) {
    const std::string text = FormatGeneral(value, 10);
    return text == "-0" ? "0" : text;
}

TChartLayout MapChartLayout(const TMapGrid& grid, const std::string& note) {
    TChartLayout l;
    const std::size_t ns = grid.Speed.Count(), no = grid.Offset.Count();
    l.CellWidth = std::clamp(720 / static_cast<int>(std::max<std::size_t>(ns, 1)), 1, 48);
    l.CellHeight = std::clamp(400 / static_cast<int>(std::max<std::size_t>(no, 1)), 1, 48);
    l.SpeedTicks = NiceTicks(grid.Speed.Min, grid.Speed.Value(ns - 1));
    l.OffsetTicks = NiceTicks(grid.Offset.Min, grid.Offset.Value(no - 1));

    int label_width = LabelWidth(LineLabel(grid)) / 2;
    for (double t : l.OffsetTicks) label_width = std::max(label_width, LabelWidth(TickLabel(t)));
    l.PlotLeft = kMargin + label_width + kGap + kTickLength;
    l.PlotTop = kMargin + TextH() + 18 + TextH() + 12;  // title, then the offset axis's label
    if (!note.empty()) l.PlotTop += TextH() + kNoteGap;
    const int plot_right = l.PlotLeft + static_cast<int>(ns) * l.CellWidth;
    const int plot_bottom = l.PlotTop + static_cast<int>(no) * l.CellHeight;
    l.LegendLeft = plot_right + 2 * kMargin;
    l.LegendTop = l.PlotTop;

    int legend_width = 0, legend_rows = 0;
    for (TOutcome o : kAllOutcomes)
        if (Shown(o, grid.Params.Surface != nullptr)) {
            legend_width = std::max(legend_width, LabelWidth(OutcomeName(o)));
            ++legend_rows;
        }
    const int last_tick_half = LabelWidth(TickLabel(l.SpeedTicks.back())) / 2;
    l.Width = std::max({l.LegendLeft + kSwatch + 10 + legend_width + kMargin,
                        2 * kMargin + TitleWidth(Title(grid)), 2 * kMargin + LabelWidth(note),
                        plot_right + last_tick_half + kMargin});
    const int legend_bottom = l.LegendTop + legend_rows * kLegendRow;
    l.Height = std::max(plot_bottom + kTickLength + kGap + TextH() + 12 + TextH() + kMargin,
                        legend_bottom + kMargin);
    return l;
}

TRect MapCellBox(const TChartLayout& l, const TMapGrid& grid, std::size_t speed_index, std::size_t offset_index) {
    const int left = l.PlotLeft + static_cast<int>(speed_index) * l.CellWidth;
    // Offsets grow upwards: the first offset is the bottom row of blocks.
    const int rows_above = static_cast<int>(grid.Offset.Count() - 1 - offset_index);
    const int top = l.PlotTop + rows_above * l.CellHeight;
    return {left, top, left + l.CellWidth, top + l.CellHeight};
}

void DrawMapChart(TChartImage& image, const TMapGrid& grid, const std::vector<std::optional<TOutcome>>& outcomes,
                  const std::string& note) {
    const TChartLayout l = MapChartLayout(grid, note);
    const std::size_t ns = grid.Speed.Count(), no = grid.Offset.Count();
    const int plot_right = l.PlotLeft + static_cast<int>(ns) * l.CellWidth;
    const int plot_bottom = l.PlotTop + static_cast<int>(no) * l.CellHeight;
    cairo_t* cr = image.Cr();
    // Boxes on whole pixels fill exactly their pixels, with no antialiased edge.
    const auto fill = [cr](int x1, int y1, int x2, int y2, TColor color) {
        SetColor(cr, color);
        cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
        cairo_fill(cr);
    };

    fill(0, 0, l.Width, l.Height, {255, 255, 255});
    SetColor(cr, kInk);
    SetFont(cr, kTitleSize, true);
    ShowText(cr, kMargin, kMargin + TextAscent(cr), Title(grid));
    SetFont(cr, kFontSize);
    const int text_h = TextH();
    if (!note.empty()) ShowText(cr, kMargin, kMargin + TextAscent(cr) + 18 + text_h, note);

    for (std::size_t cell = 0; cell < grid.CellCount() && cell < outcomes.size(); ++cell) {
        const TRect box = MapCellBox(l, grid, grid.SpeedIndex(cell), grid.OffsetIndex(cell));
        fill(box.Left, box.Top, box.Right, box.Bottom, outcomes[cell] ? OutcomeColor(*outcomes[cell]) : kNoCellColor);
    }
    // The frame, just outside the blocks.
    fill(l.PlotLeft - 1, l.PlotTop - 1, plot_right + 1, l.PlotTop, kInk);
    fill(l.PlotLeft - 1, plot_bottom, plot_right + 1, plot_bottom + 1, kInk);
    fill(l.PlotLeft - 1, l.PlotTop - 1, l.PlotLeft, plot_bottom + 1, kInk);
    fill(plot_right, l.PlotTop - 1, plot_right + 1, plot_bottom + 1, kInk);

    // Speed ticks below the frame, labels centred under them, then the unit.
    const int label_top = plot_bottom + 1 + kTickLength + kGap;
    for (double t : l.SpeedTicks) {
        const int x = l.PlotLeft + static_cast<int>(std::lround(AxisPosition(grid.Speed, t, l.CellWidth)));
        fill(x, plot_bottom + 1, x + 1, plot_bottom + 1 + kTickLength, kInk);
        ShowText(cr, x + 0.5, label_top + text_h, TickLabel(t), 0.5);
    }
    ShowText(cr, (l.PlotLeft + plot_right) / 2.0, label_top + 2 * text_h + 12, kSpeedLabel, 0.5);

    // Offset ticks left of the frame, labels right-aligned, the unit on top.
    for (double t : l.OffsetTicks) {
        const int y = plot_bottom - static_cast<int>(std::lround(AxisPosition(grid.Offset, t, l.CellHeight)));
        fill(l.PlotLeft - 1 - kTickLength, y, l.PlotLeft - 1, y + 1, kInk);
        ShowText(cr, l.PlotLeft - 1 - kTickLength - kGap, y + text_h / 2.0, TickLabel(t), 1);
    }
    ShowText(cr, std::max(kMargin, l.PlotLeft - LabelWidth(LineLabel(grid)) / 2), l.PlotTop - 12, LineLabel(grid));

    // Legend: a swatch with a black border and the outcome's name.
    int y = l.LegendTop;
    for (TOutcome o : kAllOutcomes) {
        if (!Shown(o, grid.Params.Surface != nullptr)) continue;
        fill(l.LegendLeft, y, l.LegendLeft + kSwatch, y + kSwatch, kInk);
        fill(l.LegendLeft + 1, y + 1, l.LegendLeft + kSwatch - 1, y + kSwatch - 1, OutcomeColor(o));
        SetColor(cr, kInk);
        ShowText(cr, l.LegendLeft + kSwatch + 10, y + (kSwatch + text_h) / 2.0, OutcomeName(o));
        y += kLegendRow;
    }
}

std::string RefineNote(const TMapFile& file) {
    if (file.Grid.Refine == 0) return {};
    const TMapGrid cells = CellGrid(file.Grid);
    const double share = 100.0 * static_cast<double>(file.Lines.size()) / static_cast<double>(cells.CellCount());
    return "refined " + std::to_string(file.Grid.Refine) + (file.Grid.Refine == 1 ? " time" : " times") + " from " +
           std::to_string(file.Grid.Speed.Count()) + " x " + std::to_string(file.Grid.Offset.Count()) + " to " +
           std::to_string(cells.Speed.Count()) + " x " + std::to_string(cells.Offset.Count()) + ": " +
           std::to_string(file.Lines.size()) + " of " + std::to_string(cells.CellCount()) + " putts computed (" +
           FormatGeneral(std::round(share * 10) / 10, 4) + " %), the rest filled";
}

void WriteMapChart(const TMapFile& file, std::ostream& out) {
    const TMapGrid cells = CellGrid(file.Grid);
    const std::string note = RefineNote(file);
    const TChartLayout layout = MapChartLayout(cells, note);
    TChartImage image(layout.Width, layout.Height, {255, 255, 255});
    DrawMapChart(image, cells, file.Outcomes(), note);
    image.WritePng(out);
}

}  // namespace putt
