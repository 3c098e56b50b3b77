// A refined map's chart: drawn at the fine grid's resolution, the filled
// squares in their outcome's colour, with a line that gives the share of
// putts computed, all within the layout's size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maps/refine.h"
#include "pictures/map_chart.h"

namespace putt {
namespace {

constexpr TColor kWhite{255, 255, 255};

// A grid of one square refined twice (5 x 5 fine cells) whose four corners
// were holed: the square is filled.
TMapFile HoledSquare() {
    TMapGrid grid;
    grid.Speed = {1, 1.1, 0.1};
    grid.Offset = {0, 0.01, 0.01};
    grid.Refine = 2;
    std::vector<TMapRow> rows;
    for (std::size_t cell : {0, 4, 20, 24}) {
        TMapRow row{cell, {}};
        row.Result.Outcome = TOutcome::Holed;
        rows.push_back(row);
    }
    return MakeMapFile(grid, TShard{}, rows);
}

TEST(RefinedChart, FilledCellsAtTheFineResolutionAndTheShareComputed) {
    const TMapFile file = HoledSquare();
    const std::string note = RefineNote(file);
    EXPECT_EQ(note, "refined 2 times from 2 x 2 to 5 x 5: 4 of 25 putts computed (16 %), the rest filled");
    const TMapGrid cells = CellGrid(file.Grid);
    const TChartLayout layout = MapChartLayout(cells, note);
    constexpr int kExtra = 40;  // px of canvas beyond the layout, to stay white
    TChartImage canvas(layout.Width + kExtra, layout.Height + kExtra, kWhite);
    DrawMapChart(canvas, cells, file.Outcomes(), note);
    for (std::size_t cell = 0; cell < 25; ++cell) {
        const TRect box = MapCellBox(layout, cells, cell / 5, cell % 5);
        EXPECT_EQ(canvas.Pixel((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2),
                  OutcomeColor(TOutcome::Holed))
            << cell;
    }
    // The note takes a line of its own above the plot; nothing beyond the layout.
    EXPECT_GT(layout.PlotTop, MapChartLayout(cells).PlotTop);
    for (int y = 0; y < layout.Height + kExtra; ++y)
        for (int x = layout.Width; x < layout.Width + kExtra; ++x) ASSERT_EQ(canvas.Pixel(x, y), kWhite);
    // A plain map's note is empty and its layout as before.
    TMapFile plain = file;
    plain.Grid.Refine = 0;
    EXPECT_EQ(RefineNote(plain), "");
}

}  // namespace
}  // namespace putt
