// The capture map: its grid, its cells (each the very putt `run` gives),
// identical bytes for any number of threads, and shards that merge back into
// the whole map or are refused with a clear reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "maps/map_file.h"
#include "early_and_full.h"
#include "outcome_printer.h"

namespace putt {
namespace {

// A small map that runs in a fraction of a second: 3 speeds x 3 offsets,
// 0.3 s of simulated time per putt.
TMapGrid SmallGrid() {
    TMapGrid grid;
    grid.Speed = {0.6, 1.8, 0.6};
    grid.Offset = {-0.02, 0.06, 0.04};
    grid.TimeLimit = 0.3;
    return grid;
}

std::string MapCsv(const TMapGrid& grid, const TShard& shard, unsigned threads) {
    std::ostringstream out;
    WriteMapCsv(out, MakeMapFile(grid, shard, ComputeMap(grid, shard, threads)));
    return out.str();
}

TMapFile Read(const std::string& csv, const std::string& name = "map.csv") {
    std::istringstream in(csv);
    return ReadMapCsv(in, name);
}

struct TAxisCase {
    const char* Name;
    TAxis Axis;
    std::vector<std::string> Texts;
    friend void PrintTo(const TAxisCase& c, std::ostream* os) { *os << c.Name; }
};

class AxisTest : public testing::TestWithParam<TAxisCase> {};

TEST_P(AxisTest, ValuesAsTyped) {
    const TAxisCase& c = GetParam();
    ASSERT_EQ(c.Axis.Count(), c.Texts.size());
    for (std::size_t i = 0; i < c.Texts.size(); ++i) EXPECT_EQ(c.Axis.ValueText(i), c.Texts[i]) << i;
}

const TAxisCase kAxisCases[] = {
    // (2.5 - 0.5) / 0.05 is 39.99999999999999 in doubles: 2.5 is still on the grid.
    {"SpeedsIncludeTheEnd", {0.5, 0.7, 0.05}, {"0.5", "0.55", "0.6", "0.65", "0.7"}},
    {"OffsetsThroughZero", {-0.06, 0.06, 0.03}, {"-0.06", "-0.03", "0", "0.03", "0.06"}},
    // -0.3 + 3 * 0.1 is 5.6e-17 in doubles: the putt on the centre line.
    {"ZeroIsZero", {-0.3, 0.3, 0.1}, {"-0.3", "-0.2", "-0.1", "0", "0.1", "0.2", "0.3"}},
    // -2.1 + 3 * 0.7 is -4.4e-16 in doubles, a residue below zero.
    {"ZeroFromBelowIsZero", {-2.1, 2.1, 0.7}, {"-2.1", "-1.4", "-0.7", "0", "0.7", "1.4", "2.1"}},
    {"ZeroAfterManySteps", {-1.1, 0.1, 0.1}, {"-1.1", "-1", "-0.9", "-0.8", "-0.7", "-0.6", "-0.5", "-0.4",
                                               "-0.3", "-0.2", "-0.1", "0", "0.1"}},
    // A first value near zero is the value asked for, as the grid line says,
    // and the values after it keep its offset.
    {"SmallPositiveMinStays", {1e-10, 0.25, 0.1}, {"1e-10", "0.1000000001", "0.2000000001"}},
    {"SmallNegativeMinStays", {-1e-11, 0.1, 0.05}, {"-1e-11", "0.04999999999", "0.09999999999"}},
    {"TinyOnlyValueStays", {1e-13, 1e-13, 1}, {"1e-13"}},
    {"NegativeZeroIsZero", {-0.0, 0.2, 0.1}, {"0", "0.1", "0.2"}},
    {"EndNotOnTheGrid", {1, 2, 0.4}, {"1", "1.4", "1.8"}},
    {"SingleValue", {1.95, 1.95, 0.1}, {"1.95"}},
    {"TenthsAddUp", {0, 0.3, 0.1}, {"0", "0.1", "0.2", "0.3"}},
};
INSTANTIATE_TEST_SUITE_P(Map, AxisTest, testing::ValuesIn(kAxisCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Map, RowsOfASmallFirstOffsetAgreeWithTheGridLine) {
    TMapGrid grid = SmallGrid();
    grid.Offset = {1e-10, 0.25, 0.1};
    EXPECT_NE(grid.GridLine().find(" --offset-min 1e-10 "), std::string::npos) << grid.GridLine();
    // Cells 0 and 1: the first speed with the first two offsets.
    const auto cell_speed_offset = [&](std::size_t cell) {
        const std::string row = FormatMapRow(grid, TMapRow{cell, {}});
        return row.substr(0, row.find(',', row.find(',', row.find(',') + 1) + 1));
    };
    EXPECT_EQ(cell_speed_offset(0), "0,0.6,1e-10");
    EXPECT_EQ(cell_speed_offset(1), "1,0.6,0.1000000001");
}

TEST(Map, AxisCountFromRange) {
    EXPECT_EQ((TAxis{0.5, 2.5, 0.05}).Count(), 41u);
    EXPECT_EQ((TAxis{-0.06, 0.06, 0.005}).Count(), 25u);
}

TEST(Map, ValidateRefusesEmptyOrEndlessGrids) {
    const auto with = [](auto change) {
        TMapGrid s = SmallGrid();
        change(s);
        return s;
    };
    EXPECT_NO_THROW(ValidateMapGrid(SmallGrid()));
    EXPECT_THROW(ValidateMapGrid(with([](TMapGrid& s) { s.Speed.Step = 0; })), TUsageError);
    EXPECT_THROW(ValidateMapGrid(with([](TMapGrid& s) { s.Offset.Step = -0.01; })), TUsageError);
    EXPECT_THROW(ValidateMapGrid(with([](TMapGrid& s) { s.Speed.Max = 0.1; })), TUsageError);
    EXPECT_THROW(ValidateMapGrid(with([](TMapGrid& s) { s.Speed.Step = 1e-9; })), TUsageError);
    EXPECT_THROW(ValidateMapGrid(with([](TMapGrid& s) { s.TimeLimit = 0; })), TUsageError);
}

// Each value runs as its text of 12 significant digits, so neighbours must
// differ within those digits; otherwise two cells would be the same putt.
struct TStepCase {
    const char* Name;
    TAxis Axis;
    const char* Step;  // nullptr for an axis that is fine, else the step's text
    const char* Near;  // the text two neighbours share
    friend void PrintTo(const TStepCase& c, std::ostream* os) { *os << c.Name; }
};

class StepSizeTest : public testing::TestWithParam<TStepCase> {};

TEST_P(StepSizeTest, OnEitherAxis) {
    const TStepCase& c = GetParam();
    for (const std::string axis : {"speed", "offset"}) {
        TMapGrid grid = SmallGrid();
        (axis == "speed" ? grid.Speed : grid.Offset) = c.Axis;
        if (!c.Step) {
            EXPECT_NO_THROW(ValidateMapGrid(grid)) << axis;
            continue;
        }
        try {
            ValidateMapGrid(grid);
            ADD_FAILURE() << axis << ": accepted";
        } catch (const TUsageError& e) {
            EXPECT_EQ(e.what(), "--" + axis + "-step " + c.Step + " is too small for " + axis + "s near " + c.Near +
                                    ": neighbouring values would run as the same putt (12 significant digits)");
        }
    }
}

const TStepCase kStepCases[] = {
    // 1 + 1e-16 is the double 1; 1 + 2e-16 rounds to 1 + 2^-52.
    {"BelowOneUlp", {1, 1 + 0x1p-52, 1e-16}, "1e-16", "1"},
    // Every even number near 1e16 is a double, but 12 digits call them all 1e+16.
    {"EvenNumbersNear1e16", {1e16, 1e16 + 2, 2}, "2", "1e+16"},
    // 1.000000000001 has 13 significant digits.
    {"ThirteenthDigit", {1, 1.000000000001, 1e-12}, "1e-12", "1"},
    // 1, 1.000000000006, 1.000000000012: the first two differ in 12 digits
    // (1 and 1.00000000001), the last two do not (1.00000000001 twice).
    {"OnlyTheSecondPair", {1, 1.000000000013, 6e-12}, "6e-12", "1.00000000001"},
    {"EleventhDecimal", {1, 1.00000000001, 1e-11}, nullptr, nullptr},
    {"EighthDecimalOfThousands", {1000, 1000.000000025, 1e-8}, nullptr, nullptr},
    {"Tiny", {1e-20, 3e-20, 1e-20}, nullptr, nullptr},
    {"Large", {1e15, 3e15, 1e15}, nullptr, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Map, StepSizeTest, testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TShardCase {
    const char* Text;
    bool Valid;
    int Index, Count;
};

TEST(Map, ParseShard) {
    const TShardCase cases[] = {{"1/1", true, 1, 1}, {"3/4", true, 3, 4},  {"4/4", true, 4, 4},
                                {"0/4", false, 0, 0}, {"5/4", false, 0, 0}, {"1/0", false, 0, 0},
                                {"1", false, 0, 0},   {"a/b", false, 0, 0}, {"1/2x", false, 0, 0},
                                {"-1/2", false, 0, 0}};
    for (const TShardCase& c : cases) {
        if (c.Valid) {
            const TShard s = ParseShard(c.Text);
            EXPECT_EQ(s.Index, c.Index) << c.Text;
            EXPECT_EQ(s.Count, c.Count) << c.Text;
        } else {
            EXPECT_THROW(ParseShard(c.Text), TUsageError) << c.Text;
        }
    }
}

TEST(Map, ShardsPartitionTheCells) {
    for (int n = 1; n <= 4; ++n)
        for (std::size_t cell = 0; cell < 20; ++cell) {
            int owners = 0;
            for (int k = 1; k <= n; ++k) owners += TShard{k, n}.Contains(cell);
            EXPECT_EQ(owners, 1) << cell << " of " << n;
        }
}

TEST(Map, EachCellIsThePuttOfItsSpeedAndOffset) {
    const TMapGrid grid = SmallGrid();
    const std::vector<TMapRow> rows = ComputeMap(grid, TShard{}, 2);
    ASSERT_EQ(rows.size(), 9u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Cell, i);
        const std::size_t si = i / 3, oi = i % 3;  // speed-major
        const TPuttResult alone =
            RunPutt({grid.Speed.ValueText(si), grid.Offset.ValueText(oi), StepsForTime(grid.TimeLimit), true});
        EXPECT_EQ(rows[i].Result.Outcome, alone.Outcome) << i;
        EXPECT_EQ(rows[i].Result.Final.X, alone.Final.X) << i;
        EXPECT_EQ(rows[i].Result.Final.Y, alone.Final.Y) << i;
        EXPECT_EQ(rows[i].Result.ContactSteps, alone.ContactSteps) << i;
    }
    // Offsets beyond the hole's radius (0.06 m) never touch the hole, and
    // 0.3 s is too short for any of these speeds to come to rest.
    for (std::size_t si = 0; si < 3; ++si) {
        const TPuttResult& r = rows[si * 3 + 2].Result;
        EXPECT_EQ(r.Outcome, TOutcome::Moving) << si;
        EXPECT_EQ(r.StepsTouching(skBottom) + r.StepsTouching(skWall) + r.StepsTouching(skRim), 0) << si;
    }
}

// Stopping a putt once its outcome is decided must give, cell for cell, the
// outcome of running it to rest: across the capture region and beyond it
// with a limit short enough that many balls are still moving, slow putts
// beside the hole that come to rest, and the islands on the centre line
// (1.85-1.9 and 2.05-2.1 m/s).
TEST(Map, DecidedEarlyGivesTheOutcomeOfRunningToRest) {
    const auto grid = [](TAxis speed, TAxis offset, double limit) {
        TMapGrid g;
        g.Speed = speed;
        g.Offset = offset;
        g.TimeLimit = limit;
        return g;
    };
    const TMapGrid grids[] = {
        grid({0.3, 2.4, 0.3}, {-0.075, 0.075, 0.0075}, 0.6),  // 8 x 21, offset 0 among them
        grid({0.2, 0.5, 0.1}, {0.05, 0.08, 0.005}, 1.0),       // 4 x 7
        grid({1.8, 2.15, 0.05}, {0, 0, 1}, 1.5),              // 8 x 1
        // Bounces out of the cup backwards and comes to rest 0.479 s after
        // the reset: a limit just short of that must find it still moving.
        grid({1.805, 1.805, 1}, {0, 0, 1}, 0.4786),
    };
    std::map<TOutcome, int> outcomes;
    std::map<TEnded, int> endings;
    std::size_t cells = 0, islands_holed = 0, decided_moving = 0;
    std::int64_t early_steps = 0, full_steps = 0;
    for (const TMapGrid& g : grids) {
        CompareWithRunningToRest(g, [&](std::size_t, const TPuttResult& e, const TPuttResult& f) {
            ++outcomes[f.Outcome];
            ++endings[e.Ended];
            if (e.Ended == TEnded::Decided && e.Outcome == TOutcome::Moving) ++decided_moving;
            if (&g == &grids[2] && f.Outcome == TOutcome::Holed) ++islands_holed;
            early_steps += e.Steps;
            full_steps += f.Steps;
            ++cells;
        });
    }
    EXPECT_EQ(cells, 205u);
    // Every outcome but an error, each way of stopping, and the islands.
    for (TOutcome o : {TOutcome::Holed, TOutcome::LippedOut, TOutcome::Missed, TOutcome::Moving})
        EXPECT_GT(outcomes[o], 0) << OutcomeName(o);
    for (TEnded e : {TEnded::Decided, TEnded::AtRest, TEnded::TimeLimit}) EXPECT_GT(endings[e], 0) << EndedName(e);
    EXPECT_GE(islands_holed, 2u);
    EXPECT_GT(decided_moving, 0u) << "the rule for balls still moving at the limit never fired";
    EXPECT_LT(early_steps, full_steps);
}

// `putt run` runs a putt to rest, `putt map` stops it once decided: the two
// must agree at every time step of the documented range, 1e-9 to 1e-4 s.
// Each step gets putts that stay cheap there: at the finest steps a ball
// lying beside the hole and slow rolls, decided at the first check and at
// rest some 10 to 150 ms later; from the default step on, the README's putt
// and its neighbours, and at coarse steps a slope. (From 2e-5 s the
// bounce of a ball lying on the green, 1.43 g dt in VZ, kept every putt from
// coming to rest: the README's putt was "lipped out" in a map and "moving"
// when run.)
TEST(Map, DecidedEarlyAgreesWithRunningToRestAtEveryStep) {
    struct Row {
        double dt;  // s
        TAxis speed, offset;
        double limit;      // s
        double slope = 0;  // percent, falling towards +x
    };
    // Holed, missed, lipped out and still moving at the limit.
    const TAxis readme = {0.8, 1.95, 1.15}, across = {0, 0.06, 0.06};
    const Row rows[] = {
        {1e-9, {0, 0, 1}, {0.08, 0.08, 1}, 0.06},
        {1e-8, {0, 0.01, 0.01}, {0.08, 0.08, 1}, 0.08},
        {1e-7, {0, 0.1, 0.05}, {0.08, 0.08, 1}, 0.2},
        {1e-6, readme, across, 1.5},
        {1e-5, readme, across, 1.5},
        {2e-5, readme, across, 1.5},
        {5e-5, readme, across, 1.5},
        {1e-4, readme, across, 1.5},
        // Down a slope towards the hole: holed, lipped out, moving.
        {2e-5, {0.6, 1, 0.4}, {0, 0.04, 0.04}, 1.3, 3},
        {1e-4, {0.6, 1, 0.4}, {0, 0.04, 0.04}, 1.3, 3},
    };
    for (const Row& row : rows) {
        TMapGrid g;
        g.Speed = row.speed;
        g.Offset = row.offset;
        g.TimeLimit = row.limit;
        g.Params.Dt = row.dt;
        g.Params.Slope = row.slope;
        int decided = 0, at_rest = 0;
        CompareWithRunningToRest(g, [&](std::size_t i, const TPuttResult& e, const TPuttResult& f) {
            decided += e.Ended == TEnded::Decided;
            at_rest += f.Ended == TEnded::AtRest;
            if (row.slope == 0 && g.Speed.ValueText(g.SpeedIndex(i)) == "1.95" && g.OffsetIndex(i) == 0) {
                EXPECT_EQ(f.Outcome, TOutcome::LippedOut) << "the README's putt, step " << row.dt;
                EXPECT_EQ(f.Ended, TEnded::AtRest) << "the README's putt, step " << row.dt;
            }
        });
        EXPECT_GT(decided, 0) << "step " << row.dt;
        EXPECT_GT(at_rest, 0) << "step " << row.dt;
    }
}

TEST(Map, SameBytesWithOneOrTwoThreads) {
    const std::string one = MapCsv(SmallGrid(), TShard{}, 1);
    EXPECT_EQ(one, MapCsv(SmallGrid(), TShard{}, 2));
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 2 + 9);  // grid line, column names, cells
}

TEST(Map, CsvReadsBack) {
    const std::string csv = MapCsv(SmallGrid(), TShard{}, 2);
    const TMapFile file = Read(csv);
    EXPECT_EQ(file.Grid.GridLine(), SmallGrid().GridLine());
    EXPECT_TRUE(file.Shard.Whole());
    ASSERT_EQ(file.Lines.size(), 9u);
    std::ostringstream again;
    WriteMapCsv(again, file);
    EXPECT_EQ(again.str(), csv);
}

// A map of other parameters says so in its header, with exactly the values
// that differ, and reads back to the same set and the same bytes; the
// putts are those of that set (a bigger cup holes the 1.6 m/s putt that
// lips out of the standard one: capture speeds 1.73 and 1.47 m/s,
// docs/validation.md).
TEST(Map, ParametersInTheHeaderReadBack) {
    TMapGrid grid = SmallGrid();
    grid.Speed = {1.6, 1.6, 0.1};
    grid.Offset = {0, 0, 0.01};
    grid.TimeLimit = 5;
    grid.Params.HoleRadius = 0.06;
    grid.Params.BallMass = std::nextafter(0.0465, 1.0);  // one ulp above the default
    const std::string csv = MapCsv(grid, TShard{}, 1);
    EXPECT_EQ(csv.substr(csv.find('\n') + 1, csv.find("\ncell,") - csv.find('\n')),
              "# params ball.mass=0.04650000000000001 hole.radius=0.06\n");
    const TMapFile file = Read(csv);
    EXPECT_TRUE(file.Grid.Params == grid.Params);
    std::ostringstream again;
    WriteMapCsv(again, file);
    EXPECT_EQ(again.str(), csv);
    ASSERT_EQ(file.Lines.size(), 1u);
    EXPECT_EQ(file.Lines[0].Outcome, TOutcome::Holed);
    TMapGrid standard = grid;
    standard.Params = TUserParams{};
    EXPECT_EQ(Read(MapCsv(standard, TShard{}, 1)).Lines[0].Outcome, TOutcome::LippedOut);
}

// A map of the rolling approach says so on its grid line, with its handover
// distance, and reads back to the same grid and the same bytes; the exact
// simulation's grid line is as it always was.
TEST(Map, RollingApproachOnTheGridLineReadsBack) {
    TMapGrid grid = SmallGrid();
    EXPECT_EQ(grid.GridLine().find("--approach"), std::string::npos);
    grid.Approach = TApproach::Rolling;
    grid.Handover = 0.025;
    const std::string csv = MapCsv(grid, TShard{}, 1);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "# putt map --speed-min 0.6 --speed-max 1.8 --speed-step 0.6 --offset-min -0.02 --offset-max 0.06 "
              "--offset-step 0.04 --time-limit 0.3 --approach rolling --handover 0.025");
    const TMapFile file = Read(csv);
    EXPECT_EQ(file.Grid.Approach, TApproach::Rolling);
    EXPECT_EQ(file.Grid.Handover, 0.025);
    std::ostringstream again;
    WriteMapCsv(again, file);
    EXPECT_EQ(again.str(), csv);
}

// What a failed putt writes reads back: a message with a comma, and a
// state that overflowed.
TEST(Map, ErrorRowReadsBack) {
    const TMapGrid grid = SmallGrid();
    TMapRow row{4, {}};
    row.Result.Outcome = TOutcome::Error;
    row.Result.Ended = TEnded::Error;
    row.Result.Message = "Floating point overflow, \"x\"";
    row.Result.Final.Time = 0.25;
    // The state before the faulting operation: finite, however large.
    row.Result.Final.X = std::numeric_limits<double>::max();
    row.Result.Final.Y = -std::numeric_limits<double>::max();
    row.Result.Final.Z = std::numeric_limits<double>::denorm_min();
    TMapFile file = MakeMapFile(grid, TShard{}, {row});
    std::ostringstream out;
    WriteMapCsv(out, file);
    const TMapFile back = Read(out.str());
    ASSERT_EQ(back.Lines.size(), 1u);
    EXPECT_EQ(back.Lines[0].Outcome, TOutcome::Error);
    EXPECT_EQ(back.Lines[0].Text, file.Lines[0].Text);
}

TEST(Map, ShardsMergedEqualTheWholeMap) {
    const TMapGrid grid = SmallGrid();
    const std::string whole = MapCsv(grid, TShard{}, 2);
    std::vector<TMapFile> shards;
    // In any order: the merge sorts by shard and cell.
    for (int k : {2, 3, 1}) shards.push_back(Read(MapCsv(grid, TShard{k, 3}, 1)));
    std::ostringstream merged;
    WriteMapCsv(merged, MergeShards(shards, {"b.csv", "c.csv", "a.csv"}));
    EXPECT_EQ(merged.str(), whole);
}

// Files made in memory skip the reading's checks: a shard count of two
// billion must still cost no more than the files given.
TEST(Map, MergeWithAHugeShardCountNamesTheMissingShard) {
    TMapFile first{SmallGrid(), TShard{1, 2'000'000'000}, {}};
    TMapFile third{SmallGrid(), TShard{3, 2'000'000'000}, {}};
    try {
        MergeShards({first, third}, {"a.csv", "c.csv"});
        ADD_FAILURE() << "merged";
    } catch (const TMapError& e) {
        EXPECT_STREQ(e.what(), "shard 2/2000000000 is missing");
    }
}

// Shards of the small map as text, to be spoilt by the cases below.
struct TShardTexts {
    std::string A, B;  // shards 1/2 and 2/2
};

const TShardTexts& SmallShards() {
    static const TShardTexts texts{MapCsv(SmallGrid(), TShard{1, 2}, 1), MapCsv(SmallGrid(), TShard{2, 2}, 1)};
    return texts;
}

std::string WithoutLine(const std::string& text, const std::string& starting) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line))
        if (line.rfind(starting, 0) != 0) out += line + "\n";
    return out;
}

// The row of `cell` with its field `field` (0 for the cell, 3 for the
// outcome, 4 for the ending, 13 for the message) replaced by `value`.
std::string WithField(const std::string& text, std::size_t cell, int field, const std::string& value) {
    const std::size_t row = text.find("\n" + std::to_string(cell) + ",") + 1;
    std::size_t at = row;
    for (int comma = 0; comma < field; ++comma) at = text.find(',', at) + 1;
    const std::size_t end = std::min(text.find(',', at), text.find('\n', at));
    return std::string(text).replace(at, end - at, value);
}

std::string WithOutcome(const std::string& text, std::size_t cell, const std::string& outcome) {
    return WithField(text, cell, 3, outcome);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

struct TBadMerge {
    const char* Name;
    std::vector<std::string> (*Files)();
    const char* Message;  // a part of the error's text
    friend void PrintTo(const TBadMerge& c, std::ostream* os) { *os << c.Name; }
};

class BadMergeTest : public testing::TestWithParam<TBadMerge> {};

TEST_P(BadMergeTest, IsRefusedWithAReason) {
    const std::vector<std::string> texts = GetParam().Files();
    std::vector<TMapFile> files;
    std::vector<std::string> names;
    try {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            names.push_back(std::string("s").append(std::to_string(i + 1)).append(".csv"));
            files.push_back(Read(texts[i], names.back()));
        }
        MergeShards(files, names);
        ADD_FAILURE() << "merged";
    } catch (const TMapError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().Message), std::string::npos) << e.what();
    }
}

const TBadMerge kBadMerges[] = {
    {"MissingShard", [] { return std::vector{SmallShards().A}; }, "shard 2/2 is missing"},
    {"ShardTwice", [] { return std::vector{SmallShards().A, SmallShards().B, SmallShards().A}; },
     "shard 1/2 is given twice: 's1.csv' and 's3.csv'"},
    {"OtherGrid",
     [] {
         return std::vector{SmallShards().A,
                            Replaced(SmallShards().B, "--time-limit 0.3", "--time-limit 0.4")};
     },
     "'s2.csv' is of another grid than 's1.csv'"},
    {"OtherShardCount",
     [] { return std::vector{SmallShards().A, MapCsv(SmallGrid(), TShard{2, 3}, 1)}; },
     "'s2.csv' is shard 2/3, 's1.csv' is shard 1/2"},
    {"MissingCell", [] { return std::vector{SmallShards().A, WithoutLine(SmallShards().B, "3,")}; },
     "cell 3 (speed 1.2 m/s, offset -0.02 m) is missing from 's2.csv'"},
    {"CellOfAnotherShard",
     [] { return std::vector{SmallShards().A, Replaced(SmallShards().B, "\n1,0.6,0.02,", "\n2,0.6,0.02,")}; },
     "s2.csv: line 4: speed and offset do not match cell 2"},
    {"WrongShardCell",
     [] { return std::vector{Replaced(SmallShards().A, "\n0,0.6,-0.02,", "\n1,0.6,0.02,"), SmallShards().B}; },
     "s1.csv: line 4: cell 1 does not belong to shard 1/2"},
    {"RepeatedCell",
     [] {
         const std::string b = SmallShards().B;
         const std::size_t at = b.find("\n1,") + 1;
         const std::string row = b.substr(at, b.find('\n', at) + 1 - at);
         return std::vector{SmallShards().A, b + row};
     },
     "s2.csv: line 8: cell 1 appears twice"},
    {"MoreShardsThanCells",
     [] { return std::vector{Replaced(SmallShards().A, "# shard 1/2", "# shard 1/10"), SmallShards().B}; },
     "s1.csv: line 2: shard 1/10: more shards than the map's 9 cells"},
    {"TwoBillionShards",
     [] { return std::vector{Replaced(SmallShards().A, "# shard 1/2", "# shard 1/2000000000")}; },
     "s1.csv: line 2: shard 1/2000000000: more shards than the map's 9 cells"},
    {"NotAMap", [] { return std::vector{std::string("speed,offset\n1,2\n")}; }, "not a putt map file"},
    {"StepTooSmall",
     [] {
         return std::vector{SmallShards().A,
                            Replaced(SmallShards().B, "--speed-min 0.6 --speed-max 1.8 --speed-step 0.6",
                                     "--speed-min 1 --speed-max 1.0000000000000002 --speed-step 1e-16")};
     },
     "s2.csv: line 1: --speed-step 1e-16 is too small for speeds near 1"},
    {"UnknownOutcome",
     [] { return std::vector{SmallShards().A, WithOutcome(SmallShards().B, 5, "dropped")}; },
     "unknown outcome 'dropped'"},
    // Shard 2/2 holds cells 1, 3, 5 and 7: cell 5 is on line 6, after the
    // grid line, the shard line, the column names and two rows.
    {"TimeNotANumber", [] { return std::vector{SmallShards().A, WithField(SmallShards().B, 5, 5, "not-a-time")}; },
     "s2.csv: line 6: time 'not-a-time' is not a number"},
    {"EmptyX", [] { return std::vector{SmallShards().A, WithField(SmallShards().B, 5, 6, "")}; },
     "s2.csv: line 6: x '' is not a number"},
    {"ZWithUnit", [] { return std::vector{SmallShards().A, WithField(SmallShards().B, 5, 8, "0.02m")}; },
     "s2.csv: line 6: z '0.02m' is not a number"},
    {"NegativeSteps", [] { return std::vector{SmallShards().A, WithField(SmallShards().B, 5, 9, "-1")}; },
     "s2.csv: line 6: green_steps '-1' is not a step count"},
    {"FractionalSteps", [] { return std::vector{SmallShards().A, WithField(SmallShards().B, 5, 12, "1.5")}; },
     "s2.csv: line 6: rim_steps '1.5' is not a step count"},
    {"StepsBeyond64Bits",
     [] { return std::vector{SmallShards().A, WithField(SmallShards().B, 5, 10, "99999999999999999999")}; },
     "s2.csv: line 6: bottom_steps '99999999999999999999' is not a step count"},
    {"MessageOnAPutt", [] { return std::vector{SmallShards().A, WithField(SmallShards().B, 5, 13, "oops")}; },
     "s2.csv: line 6: message 'oops' is not empty, as it must be on a row that is not an error"},
    {"ErrorWithoutMessage",
     [] { return std::vector{SmallShards().A, WithField(WithOutcome(SmallShards().B, 5, "error"), 5, 4, "error")}; },
     "s2.csv: line 6: an error row without a message"},
    {"MissingField", [] { return std::vector{SmallShards().A, Replaced(SmallShards().B, ",\n", "\n")}; },
     "s2.csv: line 4: expected 14 fields"},
    {"UnknownEnding", [] { return std::vector{SmallShards().A, WithField(SmallShards().B, 5, 4, "stopped")}; },
     "s2.csv: line 6: ended 'stopped' is not a known ending"},
    {"MovingAtRest",
     [] { return std::vector{SmallShards().A, WithField(WithOutcome(SmallShards().B, 5, "moving"), 5, 4, "at rest")}; },
     "s2.csv: line 6: ended 'at rest' does not fit the outcome 'moving'"},
    {"MissedAtTheTimeLimit",
     [] { return std::vector{SmallShards().A, WithField(WithOutcome(SmallShards().B, 5, "missed"), 5, 4, "time limit")}; },
     "s2.csv: line 6: ended 'time limit' does not fit the outcome 'missed'"},
    {"OtherParameters",
     [] {
         return std::vector{SmallShards().A,
                            Replaced(SmallShards().B, "\n# shard 2/2", "\n# params hole.radius=0.054\n# shard 2/2")};
     },
     "'s2.csv' was computed with other parameters than 's1.csv' (hole.radius=0.054 against the defaults)"},
    {"ParametersOutOfRange",
     [] {
         return std::vector{SmallShards().A,
                            Replaced(SmallShards().B, "\n# shard 2/2", "\n# params hole.radius=0.01\n# shard 2/2")};
     },
     "s2.csv: line 2 (# params):1: hole.radius: the hole's radius (0.01 m) must be larger than the ball's"},
    {"UnknownParameter",
     [] {
         return std::vector{SmallShards().A,
                            Replaced(SmallShards().B, "\n# shard 2/2", "\n# params ball.colour=1\n# shard 2/2")};
     },
     "s2.csv: line 2 (# params):1: ball.colour: unknown key"},
    {"DefaultParameters",
     [] {
         return std::vector{SmallShards().A,
                            Replaced(SmallShards().B, "\n# shard 2/2", "\n# params hole.radius=0.0504\n# shard 2/2")};
     },
     "s2.csv: line 2: a '# params' line without a parameter that differs from the defaults"},
    {"OtherMode",
     [] {
         TMapGrid to_rest = SmallGrid();
         to_rest.ToRest = true;
         return std::vector{SmallShards().A, MapCsv(to_rest, TShard{2, 2}, 1)};
     },
     "'s2.csv' and 's1.csv' were computed in different modes"},
    {"OtherApproach",
     [] {
         TMapGrid rolling = SmallGrid();
         rolling.Approach = TApproach::Rolling;
         return std::vector{SmallShards().A, MapCsv(rolling, TShard{2, 2}, 1)};
     },
     "'s2.csv' and 's1.csv' were computed with different approaches (--approach, --handover)"},
    {"OtherHandover",
     [] {
         TMapGrid near = SmallGrid(), far = SmallGrid();
         near.Approach = far.Approach = TApproach::Rolling;
         far.Handover = 0.5;
         return std::vector{MapCsv(near, TShard{1, 2}, 1), MapCsv(far, TShard{2, 2}, 1)};
     },
     "'s2.csv' and 's1.csv' were computed with different approaches"},
    {"ApproachWithoutHandover",
     [] { return std::vector{Replaced(SmallShards().A, "--time-limit 0.3", "--time-limit 0.3 --approach rolling")}; },
     "s1.csv: line 1: expected --handover after --approach rolling"},
    {"ExactApproachNamed",
     [] { return std::vector{Replaced(SmallShards().A, "--time-limit 0.3", "--time-limit 0.3 --approach exact")}; },
     "s1.csv: line 1: --approach needs 'rolling'"},
    {"NegativeHandover",
     [] {
         return std::vector{Replaced(SmallShards().A, "--time-limit 0.3",
                                     "--time-limit 0.3 --approach rolling --handover -1")};
     },
     "s1.csv: line 1: --handover must be from 0 to 1000 m"},
};
INSTANTIATE_TEST_SUITE_P(Map, BadMergeTest, testing::ValuesIn(kBadMerges),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace putt
