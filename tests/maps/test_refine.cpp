// Refined maps: which points the refinement computes (counted by hand on
// outcomes given as formulas), the fine grid's texts, the putts themselves
// against the full fine grid around the islands on the centre line, and
// refined files read back, sharded, merged and refused when damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "maps/refine.h"
#include "outcome_printer.h"

namespace putt {
namespace {

using TTruth = std::function<TOutcome(std::size_t i, std::size_t j)>;  // i along the speeds, j the offsets
using TMarks = std::function<std::uint8_t(std::size_t i, std::size_t j)>;  // each point's PuttMark

TMapGrid Grid(std::size_t speeds, std::size_t offsets, int refine) {
    TMapGrid grid;
    grid.Speed = {1, 1 + 0.1 * static_cast<double>(speeds - 1), 0.1};
    grid.Offset = {0, 0.01 * static_cast<double>(offsets - 1), 0.01};
    grid.Refine = refine;
    return grid;
}

struct TRun {
    TRefinement Result;
    std::map<std::size_t, int> Calls;  // cell -> how often it was evaluated
    bool LevelsRight = true;           // each cell evaluated at its CellLevel
};

TRun RefineTruth(const TMapGrid& grid, const TShard& shard, const TTruth& truth, const TMarks& marks = {}) {
    const std::size_t fine1 = CellGrid(grid).Offset.Count();
    TRun run;
    run.Result = Refine(grid, shard, [&](int level, const std::vector<std::size_t>& cells) {
        std::vector<std::optional<TPointSummary>> points;
        for (std::size_t cell : cells) {
            ++run.Calls[cell];
            run.LevelsRight = run.LevelsRight && CellLevel(grid, cell) == level;
            const std::size_t i = cell / fine1, j = cell % fine1;
            points.push_back(TPointSummary{truth(i, j), marks ? marks(i, j) : std::uint8_t{0}});
        }
        return points;
    });
    return run;
}

constexpr TOutcome H = TOutcome::Holed, M = TOutcome::Missed;

struct TRefineCase {
    const char* Name;
    std::size_t Speeds, Offsets;  // values of the grid
    int Levels;
    TTruth Truth;
    std::size_t Computed;  // counted by hand
    std::size_t Wrong;     // fine cells whose filled outcome is not the truth
    TMarks Marks = {};     // none: every point's mark is 0
    friend void PrintTo(const TRefineCase& c, std::ostream* os) { *os << c.Name; }
};

class RefineCaseTest : public testing::TestWithParam<TRefineCase> {};

TEST_P(RefineCaseTest, ComputesWhatTheCornersAskFor) {
    const TRefineCase& c = GetParam();
    const TMapGrid grid = Grid(c.Speeds, c.Offsets, c.Levels);
    const TMapGrid cells = CellGrid(grid);
    const TRun run = RefineTruth(grid, TShard{}, c.Truth, c.Marks);
    EXPECT_EQ(run.Result.Computed.size(), c.Computed);
    EXPECT_EQ(run.Calls.size(), c.Computed);
    for (const auto& [cell, calls] : run.Calls) EXPECT_EQ(calls, 1) << "cell " << cell << " computed twice";
    EXPECT_TRUE(run.LevelsRight);
    ASSERT_EQ(run.Result.Filled.size(), cells.CellCount());
    std::size_t wrong = 0;
    for (std::size_t cell = 0; cell < cells.CellCount(); ++cell) {
        ASSERT_TRUE(run.Result.Filled[cell]) << "cell " << cell << " neither computed nor filled";
        wrong += *run.Result.Filled[cell] != c.Truth(cells.SpeedIndex(cell), cells.OffsetIndex(cell));
    }
    EXPECT_EQ(wrong, c.Wrong);
}

const TRefineCase kRefineCases[] = {
    // Nothing to split: the grid's own points only.
    {"OneOutcome", 3, 3, 2, [](std::size_t, std::size_t) { return M; }, 9, 0},
    // One square, one corner differs: split once, down to the fine grid.
    {"OneCornerDiffers", 2, 2, 1, [](std::size_t i, std::size_t j) { return i + j == 0 ? H : M; }, 9, 0},
    // Fine 17 x 9, holed from fine column 7: level 0 has 5 x 3 points; the
    // two squares of speed columns 4..8 split (9 new points: column 6 and
    // the midpoints j = 2, 6 of columns 4 and 8); their children 6..8 split
    // again (column 7 whole, and odd j on columns 6 and 8: 17 new points).
    // The straight boundary is filled exactly.
    {"StraightBoundary", 5, 3, 2, [](std::size_t i, std::size_t) { return i >= 7 ? H : M; }, 15 + 9 + 17, 0},
    // A point of another outcome inside a square whose corners agree, and
    // got there alike, is not seen: what refinement can miss.
    {"IslandInsideAQuietSquare", 2, 2, 2, [](std::size_t i, std::size_t j) { return i == 2 && j == 2 ? H : M; }, 4,
     1},
    // An island beside a side of the square along which the putts of its
    // outcome got there otherwise (the corners (0, 0) and (4, 0)): the
    // marks split the square at level 0 (5 new points), and the two halves
    // along that side at level 1 (5 + 4 new points), which computes the
    // island; the other two halves are filled.
    {"IslandBesideCornersOfAnotherMark", 2, 2, 2,
     [](std::size_t i, std::size_t j) { return i == 2 && j == 1 ? H : M; }, 4 + 5 + 9, 0,
     [](std::size_t, std::size_t j) { return static_cast<std::uint8_t>(j == 0); }},
    // Marks that differ inside a square of one outcome split it like
    // outcomes would: the whole fine grid is computed, and filled right.
    {"MarksSplitLikeOutcomes", 2, 2, 1, [](std::size_t, std::size_t) { return M; }, 9, 0,
     [](std::size_t i, std::size_t j) { return static_cast<std::uint8_t>(i + j == 0); }},
    // One offset: squares of no height, split along the speeds only. Fine 9
    // x 1, holed from 3: 0, 4, 8; then 2 in [0, 4]; then 3 in [2, 4].
    {"OneOffsetValue", 3, 1, 2, [](std::size_t i, std::size_t) { return i >= 3 ? H : M; }, 5, 0},
    // One speed: likewise along the offsets.
    {"OneSpeedValue", 1, 3, 2, [](std::size_t, std::size_t j) { return j >= 3 ? H : M; }, 5, 0},
};
INSTANTIATE_TEST_SUITE_P(Refine, RefineCaseTest, testing::ValuesIn(kRefineCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A disk of holed putts on a 6 x 5 grid refined three times.
TOutcome Disk(std::size_t i, std::size_t j) {
    const double x = static_cast<double>(i) - 17.3, y = static_cast<double>(j) - 14.6;  // fine steps
    return x * x + y * y < 100 ? H : M;
}

TEST(Refine, ShardsComputeTogetherWhatTheWholeMapComputes) {
    const TMapGrid grid = Grid(6, 5, 3);
    const std::vector<std::size_t> whole = RefineTruth(grid, TShard{}, Disk).Result.Computed;
    std::set<std::size_t> joined;
    for (int k = 1; k <= 4; ++k) {
        const TShard shard{k, 4};
        for (std::size_t cell : RefineTruth(grid, shard, Disk).Result.Computed) {
            EXPECT_TRUE(RefinedShardContains(grid, shard, cell)) << cell;
            joined.insert(cell);
        }
    }
    EXPECT_EQ(joined, std::set<std::size_t>(whole.begin(), whole.end()));
    EXPECT_GT(whole.size(), 30u) << "the disk must split squares";
}

TEST(Refine, CellLevels) {
    const TMapGrid grid = Grid(3, 3, 2);  // fine 9 x 9
    const struct {
        std::size_t I, J;
        int Level;
    } cases[] = {{0, 0, 0}, {4, 0, 0}, {8, 8, 0}, {2, 0, 1}, {2, 2, 1}, {4, 6, 1},
                 {1, 0, 2}, {2, 1, 2}, {3, 3, 2}, {7, 8, 2}};
    for (const auto& c : cases) EXPECT_EQ(CellLevel(grid, c.I * 9 + c.J), c.Level) << c.I << ", " << c.J;
}

TEST(Refine, FineGridHasTheTextsOfTheGridAndOfTheFineGridTyped) {
    // The README's map refined three times, and the full fine grid as typed.
    TMapGrid grid;
    grid.Speed = {0.5, 2.5, 0.05};
    grid.Offset = {-0.06, 0.06, 0.005};
    grid.Refine = 3;
    ASSERT_NO_THROW(ValidateRefine(grid));
    const TMapGrid cells = CellGrid(grid);
    ASSERT_EQ(cells.Speed.Count(), 321u);
    ASSERT_EQ(cells.Offset.Count(), 193u);
    const TAxis typed_speed{0.5, 2.5, 0.00625}, typed_offset{-0.06, 0.06, 0.000625};
    for (std::size_t k = 0; k < 321; ++k) EXPECT_EQ(cells.Speed.ValueText(k), typed_speed.ValueText(k)) << k;
    for (std::size_t k = 0; k < 193; ++k) EXPECT_EQ(cells.Offset.ValueText(k), typed_offset.ValueText(k)) << k;
    for (std::size_t i = 0; i < 41; ++i) EXPECT_EQ(cells.Speed.ValueText(8 * i), grid.Speed.ValueText(i)) << i;
    for (std::size_t j = 0; j < 25; ++j) EXPECT_EQ(cells.Offset.ValueText(8 * j), grid.Offset.ValueText(j)) << j;
    EXPECT_EQ(cells.Offset.ValueText(96), "0");

    // A last value off the grid: the fine grid ends at the grid's last value.
    grid.Speed = {1, 2, 0.4};
    grid.Refine = 1;
    EXPECT_EQ(CellGrid(grid).Speed.Count(), 5u);
}

TEST(Refine, RefusesLevelsAndFineGridsOutOfRange) {
    TMapGrid grid = Grid(3, 3, kMaxRefine + 1);
    EXPECT_THROW(ValidateRefine(grid), TUsageError);
    grid.Refine = -1;
    EXPECT_THROW(ValidateRefine(grid), TUsageError);
    grid = Grid(1001, 3, 7);  // 128 001 fine speeds
    EXPECT_THROW(ValidateRefine(grid), TUsageError);
    grid.Refine = 6;  // 64 001
    EXPECT_NO_THROW(ValidateRefine(grid));
    grid = Grid(3, 3, 12);
    grid.Speed = {1, 1.00000002, 0.00000001};  // fine step 2.4e-12: 12 digits cannot tell neighbours apart
    EXPECT_THROW(ValidateRefine(grid), TUsageError);
}

// Around the islands on the centre line (the README's map holes 1.85 to 1.9
// and 2.05 to 2.1 m/s at offset 0, with lip-outs between): the refined map
// against every putt of the fine grid.
TEST(Refine, AgreesWithTheFullFineGridAroundTheIslands) {
    TMapGrid grid;
    grid.Speed = {1.8, 2.2, 0.1};
    grid.Offset = {0, 0.01, 0.01};  // the map is mirror-symmetric about offset 0
    grid.TimeLimit = 5;
    grid.Refine = 2;  // fine 17 x 5
    const TMapGrid cells = CellGrid(grid);
    const std::vector<TMapRow> full = ComputeMap(cells, TShard{}, 2);
    const std::vector<TMapRow> refined = ComputeRefinedMap(grid, TShard{}, 2);
    ASSERT_EQ(full.size(), 85u);

    const TMapFile file = MakeMapFile(grid, TShard{}, refined);
    for (std::size_t n = 0; n < refined.size(); ++n) {
        const std::size_t cell = refined[n].Cell;
        EXPECT_EQ(file.Lines[n].Text, FormatMapRow(cells, full[cell]) + "," + std::to_string(CellLevel(grid, cell)));
    }
    const std::vector<std::optional<TOutcome>> filled = file.Outcomes();
    std::size_t differ = 0;
    for (const TMapRow& row : full) differ += filled[row.Cell] != row.Result.Outcome;
    const double share = static_cast<double>(differ) / static_cast<double>(full.size());
    std::cout << "refined: " << refined.size() << " of " << full.size() << " putts; filled outcome differs on "
              << differ << " cells (" << 100 * share << " %)\n";
    RecordProperty("computed", static_cast<int>(refined.size()));
    RecordProperty("differing_cells", static_cast<int>(differ));
    // Both islands are found, on the centre line (j = 0).
    for (double speed : {1.875, 2.075}) {
        const std::size_t i = static_cast<std::size_t>((speed - 1.8) / 0.025 + 0.5);
        EXPECT_EQ(filled[i * 5], TOutcome::Holed) << speed;
    }
    EXPECT_LT(refined.size(), full.size());
    EXPECT_LE(share, 0.05);
}

// A cheap map whose outcomes change inside it: 0.3 s per putt, the faster
// putts still moving at the limit, lines off the hole missed.
TMapGrid CheapGrid() {
    TMapGrid grid;
    grid.Speed = {0.6, 1.8, 0.6};
    grid.Offset = {-0.02, 0.06, 0.04};
    grid.TimeLimit = 0.3;
    grid.Refine = 2;
    return grid;
}

std::string Csv(const TMapFile& file) {
    std::ostringstream out;
    WriteMapCsv(out, file);
    return out.str();
}

TMapFile Read(const std::string& csv, const std::string& name = "map.csv") {
    std::istringstream in(csv);
    return ReadMapCsv(in, name);
}

// The README's map holds a holed island at 1.955 to 1.995 m/s within 2 mm
// of the centre line, inside its square of 1.95 to 2 m/s and 0 to 0.005 m
// whose four corners all lip out. Those on the centre line reached the
// cup's bottom on their way, the others did not: the marks split the square
// and refinement finds the island, against every putt of the fine grid.
TEST(Refine, FindsTheIslandInsideASquareOfLipOuts) {
    TMapGrid grid;
    grid.Speed = {1.95, 2, 0.05};
    grid.Offset = {0, 0.005, 0.005};  // the map is mirror-symmetric about offset 0
    grid.TimeLimit = 5;
    grid.Refine = 2;  // fine 5 x 5
    const TMapGrid cells = CellGrid(grid);
    const std::vector<TMapRow> full = ComputeMap(cells, TShard{}, 2);
    ASSERT_EQ(full.size(), 25u);
    for (std::size_t corner : {0u, 4u, 20u, 24u}) ASSERT_EQ(full[corner].Result.Outcome, TOutcome::LippedOut);
    const std::size_t island = 2 * 5;  // 1.975 m/s on the centre line
    ASSERT_EQ(full[island].Result.Outcome, TOutcome::Holed);

    const std::vector<TMapRow> refined = ComputeRefinedMap(grid, TShard{}, 2);
    const TMapFile file = MakeMapFile(grid, TShard{}, refined);
    const std::vector<std::optional<TOutcome>> filled = file.Outcomes();
    std::size_t differ = 0;
    for (const TMapRow& row : full) differ += filled[row.Cell] != row.Result.Outcome;
    std::cout << "refined: " << refined.size() << " of 25 putts; filled outcome differs on " << differ << " cells\n";
    EXPECT_EQ(filled[island], TOutcome::Holed);
    EXPECT_EQ(differ, 0u);
    EXPECT_LT(refined.size(), full.size());
    // Read back, the rows give the marks that split: the same points.
    EXPECT_EQ(Csv(Read(Csv(file))), Csv(file));
}

TEST(Refine, FileReadsBackShardsMergeAndDamageIsRefused) {
    const TMapGrid grid = CheapGrid();
    const std::string whole = Csv(MakeMapFile(grid, TShard{}, ComputeRefinedMap(grid, TShard{}, 2)));
    EXPECT_EQ(whole.substr(0, whole.find('\n')),
              "# putt map --speed-min 0.6 --speed-max 1.8 --speed-step 0.6 --offset-min -0.02 --offset-max 0.06 "
              "--offset-step 0.04 --time-limit 0.3 --refine 2");
    EXPECT_NE(whole.find("rim_steps,message,level\n"), std::string::npos);
    EXPECT_EQ(Csv(Read(whole)), whole);
    const std::size_t rows = Read(whole).Lines.size();
    EXPECT_GT(rows, 9u) << "the cheap map must split somewhere";
    EXPECT_LT(rows, 81u);

    std::vector<TMapFile> shards;
    for (int k : {3, 1, 2}) shards.push_back(Read(Csv(MakeMapFile(grid, {k, 3}, ComputeRefinedMap(grid, {k, 3}, 1)))));
    EXPECT_EQ(Csv(MergeShards(shards, {"c.csv", "a.csv", "b.csv"})), whole);
    // Four squares: a fifth shard would have none.
    EXPECT_THROW(Read(Csv(MakeMapFile(grid, {1, 5}, {}))), TMapError);

    // Damage: a row of level > 0 taken out, a filled point added, a level changed.
    std::vector<std::string> lines;
    std::istringstream in(whole);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto joined = [&](std::size_t skip, const std::string& extra) {
        std::string text;
        for (std::size_t n = 0; n < lines.size(); ++n)
            if (n != skip) text += lines[n] + "\n";
        return text + extra;
    };
    std::size_t fine_row = 0;
    for (std::size_t n = 2; n < lines.size() && !fine_row; ++n)
        if (lines[n].back() != '0') fine_row = n;
    ASSERT_NE(fine_row, 0u);
    EXPECT_THROW(Read(joined(fine_row, "")), TMapError);
    std::string relevelled = whole;
    relevelled.replace(whole.find(lines[fine_row]), lines[fine_row].size(),
                       lines[fine_row].substr(0, lines[fine_row].size() - 1) + "0");
    EXPECT_THROW(Read(relevelled), TMapError);
    // A filled cell: one of CellGrid's not in the file, written as a putt.
    const TMapFile file = Read(whole);
    std::size_t missing = 0;
    while (std::any_of(file.Lines.begin(), file.Lines.end(), [&](const TMapLine& l) { return l.Cell == missing; }))
        ++missing;
    TMapRow extra{missing, {}};
    extra.Result.Ended = TEnded::AtRest;
    try {
        Read(joined(lines.size(), FormatMapRow(grid, extra) + "\n"));
        ADD_FAILURE() << "a filled point was accepted as a row";
    } catch (const TMapError& e) {
        EXPECT_NE(std::string(e.what()).find("is not a point the refinement computes"), std::string::npos) << e.what();
    }
    // Two shards that disagree on a point they share.
    std::vector<TMapFile> damaged = shards;
    std::size_t shared = 0;
    for (TMapLine& line : damaged[0].Lines)
        for (const TMapLine& other : damaged[1].Lines)
            if (line.Cell == other.Cell) {
                line.Text += " ";
                ++shared;
            }
    ASSERT_GT(shared, 0u);
    EXPECT_THROW(MergeShards(damaged, {"c.csv", "a.csv", "b.csv"}), TMapError);
}

TEST(Refine, GridLinesThatNoMapRunWritesAreRefused) {
    const std::string grid =
        "# putt map --speed-min 0.6 --speed-max 1.8 --speed-step 0.6 --offset-min -0.02 --offset-max 0.06 "
        "--offset-step 0.04 --time-limit 0.3";
    const std::string columns =
        "\ncell,speed,offset,outcome,ended,time,x,y,z,green_steps,bottom_steps,wall_steps,rim_steps,message,level\n";
    const struct {
        const char* Tail;
        const char* Message;
    } cases[] = {
        {" --refine 0", "--refine needs a whole number from 1"},
        {" --refine x", "--refine needs a whole number from 1"},
        {" --refine", "--refine needs a whole number from 1"},
        {" --refine 17", "--refine must be 0 to 16, not 17"},
        {" --refine 2 --to-rest", "unexpected '--to-rest' after --refine"},
        {" --refine 2 3", "unexpected '3' after --refine"},
    };
    for (const auto& c : cases) {
        try {
            Read(grid + c.Tail + columns);
            ADD_FAILURE() << c.Tail << " was read";
        } catch (const TMapError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("map.csv: line 1: ") + c.Message) << c.Tail;
        }
    }
    // The grid's own points are required: a refined file without rows.
    EXPECT_THROW(Read(grid + " --refine 2" + columns), TMapError);
}

}  // namespace
}  // namespace putt
