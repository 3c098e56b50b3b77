// The readers of heights and outlines, through GDAL and through libtiff, on
// small rasters GDAL writes into the test's directory, and on the shipped
// green: the same grid from both, to the bit, and the same refusals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "gdal_fixture.h"
#include "rasters/raster_reader.h"
#include "rasters/raster_source.h"
#include "temp_dir.h"

namespace putt {
namespace {

using rasters::OpenGdalSource;
using rasters::OpenTiffSource;
using rasters::ReadHeightRasterWith;
using rasters::ReadOutlineRasterWith;
using rasters::TOpenSource;

const std::string kGreens = PUTT_SOURCE_DIR "/data/greens/";
// Written into cells that must read back as missing. NaN never equals itself, so such cells need
// std::isnan or a comparison of bits.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One way of opening a raster and the label it has in test names. gtest allows only letters,
// digits and underscores in those, so Name must keep to them.
struct TBackend {
    const char* Name;
    TOpenSource Open;
};
// Every TEST_P below runs once for each entry.
const TBackend kBackends[] = {{"gdal", OpenGdalSource}, {"libtiff", OpenTiffSource}};

// The heights of the plane z = 700 + 0.02 (x - x0) - 0.01 (y - y0) at the
// cell centres of `f`, as 32-bit floats store them.
std::vector<double> PlaneValues(const TGdalFixture& f) {
    std::vector<double> values;
    // y falls as the rows go down, so the plane's -0.01 in y becomes a plus in the row. The first
    // cell gets 700 + 0.0025 + 0.00125 = 700.00375, then rounded to a float; without the cast a
    // Float32 file could not give back the same bits. The cell size 0.25 is written in, so `f` has
    // to keep the default Transform.
    for (int row = 0; row < f.Rows; ++row)
        for (int column = 0; column < f.Columns; ++column)
            values.push_back(static_cast<float>(700 + 0.02 * (column + 0.5) * 0.25 + 0.01 * (row + 0.5) * 0.25));
    return values;
}

// Stricter than == on doubles in one way and looser in another: 0.0 and -0.0 differ, while two
// NaNs with the same bits agree, so grids with holes can be compared.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return false;
    return true;
}

// gtest finds this through the namespace of TBackend and prints the label of a failing case
// instead of the struct's raw bytes.
void PrintTo(const TBackend& b, std::ostream* out) { *out << b.Name; }

class Reader : public ::testing::TestWithParam<TBackend> {};

TEST_P(Reader, APlaneReadsBackWithItsGridAndEveryHeight) {
    TTempDir dir;
    TGdalFixture f;
    f.Columns = 7;
    f.Rows = 5;
    // Set after Columns and Rows, since PlaneValues takes its size from them: 7 x 5 = 35 values.
    f.Values = PlaneValues(f);
    f.Write(dir / "plane.tif");
    const THeightGrid g = ReadHeightRasterWith(dir / "plane.tif", GetParam().Open);
    EXPECT_EQ(g.Columns, 7);
    EXPECT_EQ(g.Rows, 5);
    EXPECT_EQ(g.West, 494000);
    EXPECT_EQ(g.North, 3581000);
    EXPECT_EQ(g.Cell, 0.25);
    EXPECT_TRUE(SameBits(g.Heights, f.Values));
    EXPECT_EQ(g.Source, dir / "plane.tif");
    // Reading heights alone leaves the outline empty; only reading an outline raster fills it.
    EXPECT_TRUE(g.Outline.empty());
}

TEST_P(Reader, NoDataAndNaNBecomeNaN) {
    TTempDir dir;
    TGdalFixture f;
    f.NoData = -9999.99;  // stored as the nearest float
    // Cell 1 is a hole by the declared no-data value, cell 2 by being NaN in the file. The other
    // heights are whole numbers that a float holds exactly, so they can be compared with
    // EXPECT_EQ.
    f.Values = {700, -9999.99, kNaN, 701, 702, 703, 704, 705, 706, 707, 708, 709};
    f.Write(dir / "holes.tif");
    const THeightGrid g = ReadHeightRasterWith(dir / "holes.tif", GetParam().Open);
    for (std::size_t i = 0; i < f.Values.size(); ++i) {
        if (i == 1 || i == 2)
            EXPECT_TRUE(std::isnan(g.Heights[i])) << i;
        else
            EXPECT_EQ(g.Heights[i], f.Values[i]) << i;
    }
}

TEST_P(Reader, AnyLayoutAndCompressionGivesTheSameGrid) {
    // Tiles, strips, DEFLATE with the floating-point predictor, 64-bit
    // floats, 16-bit integers: one grid.
    TTempDir dir;
    // 37 x 21 is no multiple of the blocks below, so the last ones are only partly filled: 37 = 2
    // x 16 + 5 and 21 = 16 + 5 for the tiles, 21 = 5 x 4 + 1 for the strips.
    TGdalFixture plain;
    plain.Columns = 37;
    plain.Rows = 21;
    plain.Values = PlaneValues(plain);
    plain.Write(dir / "plain.tif");
    // Read through the same backend as the variants, so a difference can come only from the layout
    // or the type.
    const THeightGrid expected = ReadHeightRasterWith(dir / "plain.tif", GetParam().Open);
    const std::vector<std::vector<std::string>> layouts = {
        {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16"},
        {"COMPRESS=DEFLATE", "PREDICTOR=3"},
        {"COMPRESS=LZW", "TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16", "PREDICTOR=3"},
        {"BLOCKYSIZE=4"}};
    for (const auto& options : layouts) {
        TGdalFixture f = plain;
        f.Options = options;
        f.Write(dir / "layout.tif");
        EXPECT_TRUE(SameBits(ReadHeightRasterWith(dir / "layout.tif", GetParam().Open).Heights, expected.Heights))
            << options[0];
    }
    // The values were already rounded to floats, so storing them as doubles changes no bit and the
    // same grid is expected.
    TGdalFixture wide = plain;
    wide.Type = GDT_Float64;
    wide.Write(dir / "f64.tif");
    EXPECT_TRUE(SameBits(ReadHeightRasterWith(dir / "f64.tif", GetParam().Open).Heights, expected.Heights));
    TGdalFixture whole = plain;
    // Integers cannot hold the fractions, so the values are rounded first and the result is
    // compared with them, not with `expected`. The plane stays between 700 and 700.24, so each one
    // becomes 700.
    whole.Type = GDT_Int16;
    for (double& v : whole.Values) v = std::round(v);
    whole.Write(dir / "i16.tif");
    EXPECT_TRUE(SameBits(ReadHeightRasterWith(dir / "i16.tif", GetParam().Open).Heights, whole.Values));
}

TEST_P(Reader, APixelIsPointTiePointIsTheCellsCentre) {
    TTempDir dir;
    TGdalFixture f;
    // Transform still names the corner (494000, 3581000), but GDAL stores the tie point half a
    // cell in, at (494000.125, 3580999.875). The reader has to take that half cell off again, or
    // West and North come out 0.125 m wrong.
    f.PixelIsPoint = true;
    f.Crs = "EPSG:6341";
    f.Write(dir / "point.tif");
    const THeightGrid g = ReadHeightRasterWith(dir / "point.tif", GetParam().Open);
    EXPECT_EQ(g.West, 494000);
    EXPECT_EQ(g.North, 3581000);
}

// A case of refusal: what is written, and what the one line must say.
struct TRefusal {
    // Also the name of the file the case is written to, so it must be unique and fit for a path.
    const char* Name;
    TGdalFixture Fixture;
    const char* Says;
};

std::vector<TRefusal> Refusals() {
    std::vector<TRefusal> cases;
    // Each case starts from a flat 4 x 3 raster at 700 m and changes what the case is about, so
    // that the refusal has one cause. The 12 values match the fixture's default size.
    const auto add = [&](const char* name, const char* says, auto change) {
        TGdalFixture f;
        f.Values.assign(12, 700);
        change(f);
        cases.push_back({name, f, says});
    };
    add("bands", "3 bands: a height raster has one", [](TGdalFixture& f) { f.Bands = 3; });
    add("no_georeference", "no georeference", [](TGdalFixture& f) { f.Transform.reset(); });
    add("not_square", "its cells are not square: 0.25 m by 0.5 m",
        [](TGdalFixture& f) { f.Transform = {{494000, 0.25, 0, 3581000, 0, -0.5}}; });
    add("rotated", "rotated or skewed", [](TGdalFixture& f) { f.Transform = {{494000, 0.25, 0.01, 3581000, 0, -0.25}}; });
    add("south_up", "not north up", [](TGdalFixture& f) { f.Transform = {{494000, 0.25, 0, 3581000, 0, 0.25}}; });
    // The cells are square and north up, 2e-6 by 2e-6, so the units of the reference system are
    // what is left to refuse.
    add("degrees", "in degrees", [](TGdalFixture& f) {
        f.Crs = "EPSG:4326";
        f.Transform = {{-110.9, 2e-6, 0, 32.3, 0, -2e-6}};
    });
    // Index 6 is row 1, column 2 of four columns (1 x 4 + 2), both counted from 0. No no-data
    // value is declared here, so the reader has to judge the number itself.
    add("undeclared_no_data", "the value -3.4028234663852886e+38 at column 2, row 1 is no height in metres",
        [](TGdalFixture& f) { f.Values[6] = -3.4028234663852886e+38; });
    add("only_no_data", "no heights: every cell is no-data", [](TGdalFixture& f) {
        f.NoData = 700;
    });
    // 20 million cells. Sparse keeps the fixture from building or writing that many values, and
    // the 12 set by `add` go unused.
    add("too_many_cells", "too large: 5000 x 4000 cells", [](TGdalFixture& f) {
        f.Columns = 5000;
        f.Rows = 4000;
        f.Sparse = true;
        f.Options = {"TILED=YES", "SPARSE_OK=TRUE"};
    });
    return cases;
}

TEST_P(Reader, RefusesWithOneLineNamingTheFile) {
    TTempDir dir;
    for (const TRefusal& c : Refusals()) {
        const std::string path = dir / (std::string(c.Name) + ".tif");
        // Outside the try, and the fixture throws std::runtime_error: a raster that cannot be
        // written fails the test and does not pass for a refusal.
        c.Fixture.Write(path);
        try {
            ReadHeightRasterWith(path, GetParam().Open);
            ADD_FAILURE() << c.Name << ": read";
        } catch (const TRasterError& e) {
            const std::string message = e.what();
            // rfind from position 0 can match only at the start, so this asks that the message
            // begin with the path. The case's own text may stand anywhere after it.
            EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << c.Name << ": " << message;
            EXPECT_NE(message.find(c.Says), std::string::npos) << c.Name << ": " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << c.Name << ": " << message;
        }
    }
}

TEST_P(Reader, RefusesFilesThatAreNoRaster) {
    TTempDir dir;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(dir / "green.tif") << "[green]\nstimp = 10\n";
    std::filesystem::create_directory(dir / "folder.tif");
    // Larger than the cap, without taking the disk: a sparse file.
    std::ofstream(dir / "huge.tif").close();
    // One byte over the cap: 256 x 1024 x 1024 + 1 = 268435457, the number in the message below.
    // resize_file needs an existing file, hence the empty one made first.
    std::filesystem::resize_file(dir / "huge.tif", kMaxRasterBytes + 1);
    // The first text stops at the bracket, which leaves each library free to give its own reason.
    const std::pair<std::string, const char*> cases[] = {
        {dir / "green.tif", ": not a raster ("},
        {dir / "none.tif", ": cannot read it: no such file"},
        {dir / "folder.tif", ": not a regular file"},
        {dir / "huge.tif", ": too large: 268435457 bytes, at most 256 MiB are read"},
    };
    for (const auto& [path, says] : cases) {
        try {
            ReadHeightRasterWith(path, GetParam().Open);
            ADD_FAILURE() << path << ": read";
        } catch (const TRasterError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind(path + says, 0), 0u) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST_P(Reader, AnOutlineGivesThePuttingSurfaceAndItsPinZones) {
    TTempDir dir;
    TGdalFixture heights;
    heights.Values.assign(12, 700);
    heights.Values[0] = kNaN;
    heights.Write(dir / "h.tif");
    // Copied from the heights to share their size and georeference, as an outline must lie on the
    // same grid.
    TGdalFixture outline = heights;
    outline.Type = GDT_Byte;
    outline.Values = {0, 1, 2, 3, 255, 255, 0, 0, 7, 1, 1, 255};
    outline.Values[8] = 255;
    outline.NoData = 200;
    // Declared no-data must read as 255, the same as a cell written as 255: cell 5 is 200 in the
    // file and 255 in `zones`.
    outline.Values[5] = 200;
    outline.Write(dir / "o.tif");
    THeightGrid g = ReadHeightRasterWith(dir / "h.tif", GetParam().Open);
    ReadOutlineRasterWith(dir / "o.tif", g, GetParam().Open);
    const std::vector<std::uint8_t> zones = {0, 1, 2, 3, 255, 255, 0, 0, 255, 1, 1, 255};
    EXPECT_EQ(g.PinZones, zones);
    // Class 0 is on the putting surface without being in a pin zone; only 255 is off it. OnGreen
    // takes the column, then the row, so cell 6 is asked for as (2, 1).
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(g.Outline[i], zones[i] != 255) << i;
        // The first cell is on the outline but has no height: off the green.
        EXPECT_EQ(g.OnGreen(i % 4, i / 4), zones[i] != 255 && i != 0) << i;
    }
    EXPECT_EQ(g.OutlineSource, dir / "o.tif");
}

TEST_P(Reader, AnOutlineOffTheGridOrWithOtherValuesIsRefused) {
    TTempDir dir;
    TGdalFixture heights;
    heights.Values.assign(12, 700);
    heights.Write(dir / "h.tif");
    const THeightGrid grid = ReadHeightRasterWith(dir / "h.tif", GetParam().Open);
    std::vector<std::pair<TGdalFixture, std::string>> cases;
    TGdalFixture o = heights;
    o.Type = GDT_Byte;
    o.Values.assign(12, 1);
    TGdalFixture shifted = o;
    // Same size and cells, but one whole cell to the east.
    shifted.Transform = {{494000.25, 0.25, 0, 3581000, 0, -0.25}};
    cases.push_back({shifted, "not on the grid of " + grid.Source + ": 4 x 3 cells of 0.25 m from (494000.25, "
                                                                    "3581000) against 4 x 3 cells of 0.25 m from "
                                                                    "(494000, 3581000)"});
    // 2 columns by the 3 rows kept from `o`, so the values are cut to 6.
    TGdalFixture coarse = o;
    coarse.Columns = 2;
    coarse.Transform = {{494000, 0.5, 0, 3581000, 0, -0.5}};
    coarse.Values.resize(6);
    cases.push_back({coarse, "not on the grid of"});
    TGdalFixture seven = o;
    seven.Values[5] = 7;
    cases.push_back({seven, "the value 7 at column 1, row 1 is no outline class (0 to 3 on the putting surface, "
                            "255 or no-data off it)"});
    TGdalFixture half = o;
    // A byte could not hold 1.5. Index 11 is the last cell: 2 x 4 + 3, column 3 of row 2.
    half.Type = GDT_Float32;
    half.Values[11] = 1.5;
    cases.push_back({half, "the value 1.5 at column 3, row 2 is no outline class"});
    TGdalFixture off = o;
    off.Values.assign(12, 255);
    cases.push_back({off, "no cell on the putting surface"});
    TGdalFixture bands = o;
    bands.Bands = 2;
    cases.push_back({bands, "2 bands: an outline raster has one"});
    for (const auto& [fixture, says] : cases) {
        fixture.Write(dir / "o.tif");
        // A fresh copy for each case, so nothing from an earlier outline can reach the check below
        // that a refusal leaves no outline behind.
        THeightGrid g = grid;
        try {
            ReadOutlineRasterWith(dir / "o.tif", g, GetParam().Open);
            ADD_FAILURE() << says << ": read";
        } catch (const TRasterError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind(dir / "o.tif: ", 0), 0u) << message;
            EXPECT_NE(message.find(says), std::string::npos) << message;
        }
        EXPECT_TRUE(g.Outline.empty());
    }
}

// The label ends the test's name, as in Rasters/Reader.NoDataAndNaNBecomeNaN/gdal, so one backend
// can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Rasters, Reader, ::testing::ValuesIn(kBackends),
                         [](const auto& info) { return std::string(info.param.Name); });

// A plain TEST, since it needs both backends at once and compares one with the other.
TEST(Reader, TheShippedGreenReadsTheSameThroughGdalAndLibtiff) {
    const std::string heights = kGreens + "crooked_tree_hole_07.tif", outline = kGreens + "crooked_tree_hole_07.pin_zones.tif";
    THeightGrid a = ReadHeightRasterWith(heights, OpenGdalSource);
    THeightGrid b = ReadHeightRasterWith(heights, OpenTiffSource);
    ReadOutlineRasterWith(outline, a, OpenGdalSource);
    ReadOutlineRasterWith(outline, b, OpenTiffSource);
    // Its grid as its json gives it: 206 rows of 214 columns of 0.25 m, the
    // top-left cell's centre at (494416.25, 3581425) (the heights' tie point,
    // PixelIsPoint; the outline's is that cell's corner, PixelIsArea: the
    // outline is on the heights' grid only if both are read right).
    EXPECT_EQ(a.Columns, 214);
    EXPECT_EQ(a.Rows, 206);
    EXPECT_EQ(a.Cell, 0.25);
    // The centre is half a cell from the corner, so West is 494416.125. A tie point read with the
    // wrong meaning would move this by 0.125 m.
    EXPECT_EQ(a.CentreX(0), 494416.25);
    EXPECT_EQ(a.CentreY(0), 3581425.0);
    EXPECT_EQ(b.Columns, a.Columns);
    EXPECT_EQ(b.Rows, a.Rows);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(b.West), std::bit_cast<std::uint64_t>(a.West));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(b.North), std::bit_cast<std::uint64_t>(a.North));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(b.Cell), std::bit_cast<std::uint64_t>(a.Cell));
    // Compared by bits because == would call two grids different wherever both have a NaN.
    EXPECT_TRUE(SameBits(a.Heights, b.Heights));
    EXPECT_EQ(a.PinZones, b.PinZones);
    EXPECT_EQ(a.Outline, b.Outline);
}

}  // namespace
}  // namespace putt
