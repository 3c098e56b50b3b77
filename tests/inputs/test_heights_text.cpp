// A green's heights text: the shipped one is the grid the raster reader reads
// from the GeoTIFFs, bit for bit; any grid of such values comes back as it
// was written; a damaged text is refused with its line; and the parameter
// file reads a real green from it as from the rasters.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "inputs/heights_text.h"
#include "params/params_file.h"
#include "rasters/raster_reader.h"
#include "temp_dir.h"

namespace putt {
namespace {

const std::string kGreens = PUTT_SOURCE_DIR "/data/greens/";

// Every field of the grid the simulation reads, heights by their bits.
void ExpectSameGrid(const THeightGrid& a, const THeightGrid& b) {
    EXPECT_EQ(a.Columns, b.Columns);
    EXPECT_EQ(a.Rows, b.Rows);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.West), std::bit_cast<std::uint64_t>(b.West));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.North), std::bit_cast<std::uint64_t>(b.North));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.Cell), std::bit_cast<std::uint64_t>(b.Cell));
    ASSERT_EQ(a.Heights.size(), b.Heights.size());
    int differ = 0;
    for (std::size_t i = 0; i < a.Heights.size(); ++i)
        differ += std::isnan(a.Heights[i]) ? !std::isnan(b.Heights[i])
                                           : std::bit_cast<std::uint64_t>(a.Heights[i]) !=
                                                 std::bit_cast<std::uint64_t>(b.Heights[i]);
    EXPECT_EQ(differ, 0) << "heights differ";
    EXPECT_EQ(a.Outline, b.Outline);
    EXPECT_EQ(a.PinZones, b.PinZones);
}

TEST(HeightsText, TheShippedTextIsTheGridOfTheRasters) {
    THeightGrid rasters = ReadHeightRaster(kGreens + "crooked_tree_hole_07.tif");
    ReadOutlineRaster(kGreens + "crooked_tree_hole_07.pin_zones.tif", rasters);
    const THeightGrid text = ReadHeightsFile(kGreens + "crooked_tree_hole_07.heights");
    ExpectSameGrid(text, rasters);
    EXPECT_EQ(text.Source, kGreens + "crooked_tree_hole_07.heights");
    EXPECT_EQ(text.OutlineSource, "");
}

TEST(HeightsText, AGridComesBackBitForBit) {
    // Values of several scales: whole metres, a float32's fraction, a
    // negative one, a corner off the origin by 1/1024 m; no data; no outline.
    THeightGrid grid;
    grid.Columns = 3;
    grid.Rows = 2;
    grid.West = -1234.5 - 0x1p-10;
    grid.North = 3581425.125;
    grid.Cell = 0.1 + 0x1p-30 - std::remainder(0.1, 0x1p-30);  // a multiple of 2^-30
    grid.Heights = {715.3603515625, NAN, -0.0009765625, 12, 0x1p-30, -3.0 * 0x1p20};
    const THeightGrid back = ReadHeightsText(HeightsText(grid, "a test\ngrid"), "g.heights");
    ExpectSameGrid(back, grid);
    EXPECT_TRUE(back.Outline.empty());

    grid.PinZones = {255, 0, 1, 2, 3, 255};
    grid.Outline = {0, 1, 1, 1, 1, 0};
    ExpectSameGrid(ReadHeightsText(HeightsText(grid), "g.heights"), grid);

    grid.Heights[0] = 0.1;  // no power of two makes it an integer
    EXPECT_THROW(HeightsText(grid), THeightsTextError);
}

TEST(HeightsText, DamagedTextsAreRefusedWithTheirLine) {
    const std::string head = "# made by hand\nputtsim heights 1\ncolumns 2\nrows 1\nscale 4\nwest 2\nnorth 8\ncell 1\n";
    const struct {
        std::string Text;
        std::string Message;
    } cases[] = {
        {"puttsim heights 2\n", "h.heights:1: not a heights text"},
        {head + "heights\n1\n", "h.heights:10: a row of 2 values expected"},
        {head + "heights\n1 2 3\n", "h.heights:10: a row of 2 values expected"},
        {head + "heights\n1 x\n", "h.heights:10: \"x\" is no integer below 2^53"},
        {head + "heights\n1 9007199254740992\n", "h.heights:10: \"9007199254740992\" is no integer below 2^53"},
        {head + "heights\n1 2\noutline\n0 7\n", "h.heights:12: the outline class 7 is none of 0 to 3, 255"},
        {head + "heights\n1 2\nmore\n", "h.heights:11: more than the grid"},
        {head.substr(0, head.find("scale")) + "scale 3\n", "h.heights:5: scale: 3 is no power of two"},
        {head.substr(0, head.find("columns")) + "columns 0\n", "h.heights:3: columns must be positive"},
        {head.substr(0, head.find("columns")) + "columns 4097\nrows 4097\n", "h.heights:4: too large: 4097 x 4097"},
    };
    for (const auto& c : cases) {
        try {
            ReadHeightsText(c.Text, "h.heights");
            ADD_FAILURE() << "read: " << c.Text;
        } catch (const THeightsTextError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.Message.size()), c.Message) << c.Text;
        }
    }
}

// The parameter file of docs/examples with the heights text in place of the
// two rasters: the same set, the same grid; an outline beside it refused.
TEST(HeightsText, TheParameterFileReadsAGreenFromIt) {
    const std::string keys = "stimp = 10.0\n\n[hole]\nx = 494444.0\ny = 3581401.0\n\n[putt]\nstart_x = 494441.25\n"
                             "start_y = 3581395.75\n";
    const TParamsFile rasters = ReadParamsText(
        "[green]\nsurface = \"crooked_tree_hole_07.tif\"\noutline = \"crooked_tree_hole_07.pin_zones.tif\"\n" + keys,
        "r.toml", kGreens);
    const TParamsFile text =
        ReadParamsText("[green]\nsurface = \"crooked_tree_hole_07.heights\"\n" + keys, "t.toml", kGreens);
    ASSERT_TRUE(text.Params.Surface && rasters.Params.Surface);
    ExpectSameGrid(*text.Params.Surface, *rasters.Params.Surface);
    // The same keys but for the files: the heights text alone, no outline.
    const std::string a = NonDefaultParams(text.Params), b = NonDefaultParams(rasters.Params);
    EXPECT_EQ(a.substr(0, a.find(" green.surface")), b.substr(0, b.find(" green.surface")));
    EXPECT_NE(a.find(" green.surface=\"" + kGreens + "crooked_tree_hole_07.heights\" green.rolling_arm="),
              std::string::npos)
        << a;
    try {
        ReadParamsText("[green]\nsurface = \"crooked_tree_hole_07.heights\"\noutline = \"o.tif\"\n" + keys, "t.toml",
                       kGreens);
        ADD_FAILURE() << "an outline beside a heights text was read";
    } catch (const TParamsError& e) {
        EXPECT_NE(std::string(e.what()).find("t.toml:3: green.outline: a heights text"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace putt
