// The picture of a capture map: one coloured block per cell (speed to the
// right, offset upwards), axes with ticks and units, and a legend, in real
// type.
#pragma once

#include <cstddef>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "pictures/chart_image.h"
#include "maps/map_file.h"
#include "views/canvas.h"

namespace putt {

TColor OutcomeColor(TOutcome outcome);
inline constexpr TColor kNoCellColor{255, 255, 255};  // a cell the map has no row for

struct TChartLayout {
    int Width = 0, Height = 0;      // px, the whole picture
    int PlotLeft = 0, PlotTop = 0;  // px, top-left corner of the cell blocks
    int CellWidth = 0, CellHeight = 0;  // px
    int LegendLeft = 0, LegendTop = 0;  // px
    std::vector<double> SpeedTicks;     // m/s
    std::vector<double> OffsetTicks;    // m
};

// `note`, if not empty, is a line under the title (a refined map's share of
// computed points).
TChartLayout MapChartLayout(const TMapGrid& grid, const std::string& note = {});

// The pixel box of one cell: columns [Left, Right), rows [Top, Bottom).
TRect MapCellBox(const TChartLayout& layout, const TMapGrid& grid, std::size_t speed_index,
                 std::size_t offset_index);

// Tick values for the range [lo, hi]: multiples of 1, 2 or 5 times a power of
// ten, about five of them; just {lo, hi} for a range whose multiples doubles
// cannot tell apart (1e16 to 1e16 + 2) or whose width overflows.
std::vector<double> NiceTicks(double lo, double hi);
// A tick's label: `value` with no more digits than its spacing needs.
std::string TickLabel(double value);

// Paints the chart of `outcomes` (one per cell of `grid`) on a picture of at
// least MapChartLayout's size: blocks, frame and swatches on whole pixels,
// the labels in antialiased type.
void DrawMapChart(TChartImage& image, const TMapGrid& grid, const std::vector<std::optional<TOutcome>>& outcomes,
                  const std::string& note = {});

// The note of a refined map's chart: how many of the fine grid's points were
// computed; empty for a map that is not refined.
std::string RefineNote(const TMapFile& file);

// Writes `file`'s chart as PNG to `out`; a refined map's at the resolution
// of its fine grid, the filled squares included, with RefineNote.
void WriteMapChart(const TMapFile& file, std::ostream& out);

}  // namespace putt
