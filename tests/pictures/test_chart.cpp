// The map's chart: every cell in its outcome's colour at its place, a legend
// with every colour, labels in antialiased type, and nothing drawn outside
// the picture's size.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "green_grids.h"
#include "pictures/map_chart.h"

namespace putt {
namespace {

constexpr TColor kWhite{255, 255, 255};

// Counts the pixels of `image` that are not white, inside a box.
int Ink(const TChartImage& image, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) n += image.Pixel(x, y) != kWhite;
    return n;
}

struct TTickCase {
    const char* Name;
    double Lo, Hi;
    std::vector<std::string> Labels;
};

TEST(MapChart, NiceTicks) {
    const TTickCase cases[] = {
        {"Speeds", 0.5, 2.5, {"0.5", "1", "1.5", "2", "2.5"}},
        {"Offsets", -0.06, 0.06, {"-0.05", "0", "0.05"}},
        {"Wide", 0, 10, {"0", "2", "4", "6", "8", "10"}},
        {"Narrow", 1.9, 2.02, {"1.9", "1.95", "2"}},
        {"OneValue", 1.95, 1.95, {"1.95"}},
    };
    for (const TTickCase& c : cases) {
        std::vector<std::string> labels;
        for (double t : NiceTicks(c.Lo, c.Hi)) labels.push_back(TickLabel(t));
        EXPECT_EQ(labels, c.Labels) << c.Name;
    }
}

// Ranges whose ticks doubles cannot count one by one: far from zero, adding
// one to a double k >= 2^53 leaves it unchanged, so a loop over k would never
// end. Such ranges get their two ends; one just inside the limit gets its
// multiples, which are exact there.
struct TRawTickCase {
    const char* Name;
    double Lo, Hi;
    std::vector<double> Ticks;
};

TEST(MapChart, NiceTicksFarFromZeroOrOverflowing) {
    const TRawTickCase cases[] = {
        // Spacing 0.5, so k would start at 2e16 > 2^53.
        {"NarrowAt1e16", 1e16, 1e16 + 2, {1e16, 1e16 + 2}},
        // One unit in the last place above 1: spacing 5e-17, k near 2e16.
        {"OneUlpAboveOne", 1, 1 + 0x1p-52, {1, 1 + 0x1p-52}},
        {"TinyRangeFarOut", -3e20, -3e20 + 65536, {-3e20, -3e20 + 65536}},
        // The width overflows to infinity.
        {"WholeDoubleRange", -1e308, 1e308, {-1e308, 1e308}},
        // Spacing 2, k from 5e14 to 5e14 + 5: every tick is an exact double.
        {"WideEnoughAt1e15", 1e15, 1e15 + 10, {1e15, 1e15 + 2, 1e15 + 4, 1e15 + 6, 1e15 + 8, 1e15 + 10}},
    };
    for (const TRawTickCase& c : cases) EXPECT_EQ(NiceTicks(c.Lo, c.Hi), c.Ticks) << c.Name;
}

TMapGrid Grid(TAxis speed, TAxis offset, double time_limit) {
    TMapGrid grid;
    grid.Speed = speed;
    grid.Offset = offset;
    grid.TimeLimit = time_limit;
    return grid;
}

TMapGrid ChartGrid() {
    return Grid({0.5, 2.0, 0.5}, {-0.05, 0.05, 0.05}, 5);  // 4 speeds x 3 offsets
}

// Every outcome and one missing cell, in a pattern no symmetry would hide.
std::vector<std::optional<TOutcome>> Pattern(const TMapGrid& grid) {
    std::vector<std::optional<TOutcome>> outcomes(grid.CellCount());
    for (std::size_t cell = 0; cell + 1 < outcomes.size(); ++cell) outcomes[cell] = kAllOutcomes[(cell * 3) % 5];
    return outcomes;
}

TEST(MapChart, EachCellHasItsOutcomesColourAtItsPlace) {
    const TMapGrid grid = ChartGrid();
    const TChartLayout layout = MapChartLayout(grid);
    TChartImage canvas(layout.Width, layout.Height, kWhite);
    const auto outcomes = Pattern(grid);
    DrawMapChart(canvas, grid, outcomes);
    for (std::size_t cell = 0; cell < grid.CellCount(); ++cell) {
        const std::size_t si = cell / 3, oi = cell % 3;
        const TRect box = MapCellBox(layout, grid, si, oi);
        const TColor expected = outcomes[cell] ? OutcomeColor(*outcomes[cell]) : kNoCellColor;
        for (int x : {box.Left, (box.Left + box.Right) / 2, box.Right - 1})
            for (int y : {box.Top, (box.Top + box.Bottom) / 2, box.Bottom - 1})
                EXPECT_EQ(canvas.Pixel(x, y), expected) << cell << " at " << x << "," << y;
    }
    // Speed grows to the right, offset upwards.
    EXPECT_LT(MapCellBox(layout, grid, 0, 0).Left, MapCellBox(layout, grid, 1, 0).Left);
    EXPECT_GT(MapCellBox(layout, grid, 0, 0).Top, MapCellBox(layout, grid, 0, 1).Top);
}

// The legend shows every outcome's colour, "off the green" only on a real
// green (the plane green's chart keeps its picture), one row each.
TEST(MapChart, LegendShowsEveryOutcomesColour) {
    for (const bool real_green : {false, true}) {
        TMapGrid grid = ChartGrid();
        if (real_green)
            grid.Params = test::OnGrid(test::GridOf(8, 8, 0.25, [](double, double) { return 5.0; }),
                                       test::East(1), test::North(1), test::East(0.5), test::North(1));
        const TChartLayout layout = MapChartLayout(grid);
        TChartImage canvas(layout.Width, layout.Height, kWhite);
        DrawMapChart(canvas, grid, std::vector<std::optional<TOutcome>>(grid.CellCount()));  // no cells at all
        std::set<std::tuple<int, int, int>> colours;
        for (int y = 0; y < layout.Height; ++y)
            for (int x = layout.LegendLeft; x < layout.Width; ++x) {
                const TColor c = canvas.Pixel(x, y);
                colours.insert({c.R, c.G, c.B});
            }
        for (TOutcome o : kAllOutcomes) {
            const TColor c = OutcomeColor(o);
            EXPECT_EQ(colours.count({c.R, c.G, c.B}) == 1, Shown(o, real_green))
                << OutcomeName(o) << (real_green ? " on a real green" : " on the plane");
        }
    }
}

TEST(MapChart, EverythingIsDrawnWithinTheLayoutsSize) {
    for (const TMapGrid& grid : {ChartGrid(), Grid({0.5, 2.5, 0.05}, {-0.06, 0.06, 0.005}, 5),
                                 Grid({1.95, 1.95, 1}, {-0.123456, -0.123456, 1}, 0.25),
                                 // Axes far narrower than their values (a hand-made file).
                                 Grid({1, 1 + 0x1p-52, 1e-16}, {1e16, 1e16 + 2, 2}, 1)}) {
        const TChartLayout layout = MapChartLayout(grid);
        constexpr int kExtra = 40;  // px of canvas beyond the layout, to stay white
        TChartImage canvas(layout.Width + kExtra, layout.Height + kExtra, kWhite);
        DrawMapChart(canvas, grid, Pattern(grid));
        EXPECT_EQ(Ink(canvas, layout.Width, 0, layout.Width + kExtra, layout.Height + kExtra), 0);
        EXPECT_EQ(Ink(canvas, 0, layout.Height, layout.Width + kExtra, layout.Height + kExtra), 0);
    }
}

TEST(MapChart, AxesCarryTicksAndLabels) {
    const TMapGrid grid = ChartGrid();
    const TChartLayout layout = MapChartLayout(grid);
    TChartImage canvas(layout.Width, layout.Height, kWhite);
    DrawMapChart(canvas, grid, Pattern(grid));
    const TRect first = MapCellBox(layout, grid, 0, 0);
    const TRect last = MapCellBox(layout, grid, 3, 2);
    // Below the plot: ticks, their numbers and "speed (m/s)"; left of it: the offsets.
    EXPECT_GT(Ink(canvas, first.Left, first.Bottom + 1, last.Right, layout.Height), 200);
    EXPECT_GT(Ink(canvas, 0, last.Top, first.Left - 1, first.Bottom), 100);
    EXPECT_EQ(layout.SpeedTicks.size(), 4u);  // 0.5, 1, 1.5, 2
}

// Real type: antialiased edges give the labels many grey levels between the
// ink and the paper, where a bitmap font has only the two.
TEST(MapChart, LabelsAreInAntialiasedType) {
    const TMapGrid grid = ChartGrid();
    const TChartLayout layout = MapChartLayout(grid);
    TChartImage canvas(layout.Width, layout.Height, kWhite);
    DrawMapChart(canvas, grid, Pattern(grid));
    const TRect first = MapCellBox(layout, grid, 0, 0);
    std::set<int> greys;  // in the speed labels under the plot
    for (int y = first.Bottom + 8; y < layout.Height; ++y)
        for (int x = 0; x < layout.Width; ++x) {
            const TColor c = canvas.Pixel(x, y);
            if (c.R == c.G && c.G == c.B) greys.insert(c.R);
        }
    EXPECT_GT(greys.size(), 10u);
    EXPECT_TRUE(greys.count(255));
    EXPECT_LT(*greys.begin(), 60);  // and the type is dark
}

}  // namespace
}  // namespace putt
