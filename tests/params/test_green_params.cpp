// A real green in the parameter file: the rasters read relative to the file,
// the hole and the start placed on the shipped green, the printed file and a
// map header's keys read back, and every refusal with its file, line, key
// and what is wrong. The places on the green are found from its rasters here,
// not taken from what the reader printed.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "params/params_file.h"
#include "rasters/green_figures.h"
#include "rasters/raster_reader.h"
#include "temp_dir.h"

namespace putt {
namespace {

const std::string kHeights = PUTT_SOURCE_DIR "/data/greens/crooked_tree_hole_07.tif";
const std::string kOutline = PUTT_SOURCE_DIR "/data/greens/crooked_tree_hole_07.pin_zones.tif";
const std::string kJson = PUTT_SOURCE_DIR "/data/greens/crooked_tree_hole_07.json";

// The shortest text of a double, as the messages give it.
std::string Text(double v) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

struct TPoint {
    double X = 0, Y = 0;
};

// Places on the shipped green, each the centre of the first cell (row by
// row) that is what the name says.
struct TPlaces {
    THeightGrid Grid;
    TPoint Hole;      // a cell where a hole may be cut at 1.5 % (class 3), the one nearest their middle
    TPoint Start;     // on the putting surface, 6 m (to a cell) from the hole
    TPoint Steep;     // on the putting surface, the plane within 0.3 m steeper than 6 %
    TPoint Fringe;    // a height, off the putting surface
    TPoint NoData;    // no height
    TPoint DataEdge;  // a height beside a cell without one

    TPlaces() {
        Grid = ReadHeightRaster(kHeights);
        ReadOutlineRaster(kOutline, Grid);
        const auto first = [&](const std::function<bool(int, int)>& is) {
            for (int row = 0; row < Grid.Rows; ++row)
                for (int column = 0; column < Grid.Columns; ++column)
                    if (is(column, row)) return TPoint{Grid.CentreX(column), Grid.CentreY(row)};
            ADD_FAILURE() << "no such cell";
            return TPoint{};
        };
        const auto zone = [&](int column, int row) { return Grid.PinZones[std::size_t(row) * Grid.Columns + column]; };
        double sx = 0, sy = 0, n = 0;
        for (int row = 0; row < Grid.Rows; ++row)
            for (int column = 0; column < Grid.Columns; ++column)
                if (zone(column, row) == 3) sx += Grid.CentreX(column), sy += Grid.CentreY(row), n += 1;
        double best = INFINITY;
        for (int row = 0; row < Grid.Rows; ++row)
            for (int column = 0; column < Grid.Columns; ++column)
                if (zone(column, row) == 3) {
                    const double d = std::hypot(Grid.CentreX(column) - sx / n, Grid.CentreY(row) - sy / n);
                    if (d < best) best = d, Hole = {Grid.CentreX(column), Grid.CentreY(row)};
                }
        Start = first([&](int c, int r) {
            const double d = std::hypot(Grid.CentreX(c) - Hole.X, Grid.CentreY(r) - Hole.Y);
            return Grid.OnGreen(c, r) && std::fabs(d - 6) < 0.125;
        });
        Steep = first([&](int c, int r) {
            const auto fit = FitPlane(Grid, Grid.CentreX(c), Grid.CentreY(r), 0.3);
            return Grid.OnGreen(c, r) && fit && fit->Grade() > 6;
        });
        Fringe = first([&](int c, int r) { return Grid.HasHeight(c, r) && !Grid.OnGreen(c, r); });
        NoData = first([&](int c, int r) { return !Grid.HasHeight(c, r); });
        DataEdge = first([&](int c, int r) {
            return Grid.HasHeight(c, r) && c > 0 && !Grid.HasHeight(c - 1, r);
        });
    }
};

const TPlaces& Places() {
    static const TPlaces places;
    return places;
}

// A parameter file on the shipped green: the hole and the start as given.
// `extra_green` and `extra_hole` are lines added to those tables.
std::string GreenFile(TPoint hole, TPoint start, const std::string& extra_green = "",
                      const std::string& outline = kOutline, const std::string& extra_hole = "") {
    return "[green]\nsurface = \"" + kHeights + "\"\n" + (outline.empty() ? "" : "outline = \"" + outline + "\"\n") +
           extra_green + "[hole]\n" + extra_hole + "x = " + Text(hole.X) + "\ny = " + Text(hole.Y) +
           "\n[putt]\nstart_x = " + Text(start.X) + "\nstart_y = " + Text(start.Y) + "\n";
}

TEST(GreenParams, TheShippedGreenWithAHoleAndAStart) {
    const TPlaces& p = Places();
    const TParamsFile file = ReadParamsText(GreenFile(p.Hole, p.Start), "g.toml");
    ASSERT_TRUE(file.Params.Surface);
    const THeightGrid& g = *file.Params.Surface;
    EXPECT_EQ(g.Source, kHeights);
    EXPECT_EQ(g.OutlineSource, kOutline);
    EXPECT_EQ(file.Surface, kHeights);
    EXPECT_EQ(file.Outline, kOutline);
    EXPECT_EQ(g.Heights.size(), p.Grid.Heights.size());
    EXPECT_EQ(g.Outline, p.Grid.Outline);
    EXPECT_EQ(file.Params.HoleX, p.Hole.X);
    EXPECT_EQ(file.Params.HoleY, p.Hole.Y);
    EXPECT_EQ(file.Params.StartX, p.Start.X);
    EXPECT_EQ(file.Params.StartY, p.Start.Y);
    EXPECT_EQ(file.Params.CupPlaneRadius, 0.3);
    // Everything but the green as without it.
    TUserParams rest = file.Params;
    rest.Surface = nullptr;
    rest.HoleX = rest.HoleY = rest.StartX = rest.StartY = 0;
    EXPECT_EQ(rest, TUserParams{});
}

// A program that reads texts from anyone (the fuzzer) turns rasters off:
// a key naming one is refused where it is read, before any file is opened,
// whether the file is there (the shipped green) or not; turned on again,
// the same text reads the green.
TEST(GreenParams, RastersTurnedOffAreRefusedBeforeAnyFileIsOpened) {
    const TPlaces& p = Places();
    const std::string green = GreenFile(p.Hole, p.Start);
    const std::string refused = "this program opens no rasters: a real green runs in putt, puttsim or the window";
    AllowRasterFiles(false);
    const auto message = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const TParamsError& e) {
            return std::string(e.what());
        }
        return std::string("read");
    };
    EXPECT_EQ(message([&] { ReadParamsText("[green]\nsurface = \"" + kHeights + "\"\n", "g.toml"); }),
              "g.toml:2: green.surface: " + refused);
    EXPECT_TRUE(message([&] { ReadParamsText(green, "g.toml"); }).ends_with(refused));
    EXPECT_EQ(message([&] { ReadParamsText("[green]\noutline = \"/no/such/outline.tif\"\n", "o.toml"); }),
              "o.toml:2: green.outline: " + refused);
    EXPECT_EQ(message([&] { ReadParamsTables({{"green", {{"surface", std::string("/no/such.tif")}}}}, "params"); }),
              "params: green.surface: " + refused);
    AllowRasterFiles(true);
    EXPECT_TRUE(ReadParamsText(green, "g.toml").Params.Surface);
}

TEST(GreenParams, RastersAreFoundBesideTheParameterFile) {
    TTempDir dir;
    std::filesystem::create_directories(dir.Path() / "greens");
    std::filesystem::create_directories(dir.Path() / "putts");
    std::filesystem::copy_file(kHeights, dir / "greens/h.tif");
    std::filesystem::copy_file(kOutline, dir / "greens/o.tif");
    const TPlaces& p = Places();
    std::ofstream(dir / "putts/g.toml") << GreenFile(p.Hole, p.Start, "", "../greens/o.tif");
    // The heights by a relative name too.
    std::string text = Contents(dir / "putts/g.toml");
    text.replace(text.find(kHeights), kHeights.size(), "../greens/h.tif");
    std::ofstream(dir / "putts/g.toml") << text;
    const TParamsFile file = ReadParamsFile(dir / "putts/g.toml");
    EXPECT_EQ(file.Surface, dir / "greens/h.tif");
    EXPECT_EQ(file.Outline, dir / "greens/o.tif");
    ASSERT_TRUE(file.Params.Surface);
    EXPECT_EQ(file.Params.Surface->Source, dir / "greens/h.tif");
}

TEST(GreenParams, ThePrintedFileAndTheMapHeaderReadBack) {
    TTempDir dir;
    // A folder with a space, a quote and a letter outside ASCII: the
    // header's keys are separated by spaces, so its text escapes them, and
    // the reader takes ASCII alone outside comments, so the printed text
    // escapes the letter.
    std::filesystem::create_directories(dir.Path() / "my \"gr\u00FCne\"");
    const std::string heights = dir / "my \"gr\u00FCne\"/h.tif", outline = dir / "my \"gr\u00FCne\"/o.tif";
    std::filesystem::copy_file(kHeights, heights);
    std::filesystem::copy_file(kOutline, outline);
    const TPlaces& p = Places();
    // The file names the rasters relative to itself; in TOML the quotes of
    // the folder's name are escaped.
    std::ofstream(dir / "g.toml") << GreenFile(p.Hole, p.Start, "stimp = 10.0\n", "my \\\"gr\\u00FCne\\\"/o.tif")
                                        .replace(19, kHeights.size(), "my \\\"gr\\u00FCne\\\"/h.tif");
    const TUserParams set = ReadParamsFile(dir / "g.toml").Params;
    ASSERT_TRUE(set.Surface);
    const auto same = [&](const TUserParams& back, const std::string& how) {
        ASSERT_TRUE(back.Surface) << how;
        EXPECT_EQ(back.Surface->Source, heights) << how;
        EXPECT_EQ(back.Surface->OutlineSource, outline) << how;
        EXPECT_EQ(back.Surface->Heights.size(), set.Surface->Heights.size()) << how;
        TUserParams a = back, b = set;
        a.Surface = b.Surface = nullptr;
        EXPECT_EQ(a, b) << how;
    };
    const std::string printed = ParamsFileText(set, 5);
    EXPECT_NE(printed.find("gr\\u00FCne"), std::string::npos) << printed;
    same(ReadUserParamsText(printed, "printed"), "printed");
    std::string header = NonDefaultParams(set);
    EXPECT_EQ(header.find("my "), std::string::npos) << header;
    for (char& c : header)
        if (c == ' ') c = '\n';
    same(ReadUserParamsText(header, "header"), "header");
}

// Values given without a file (the Python module's dict): the rasters by
// name, a relative one from the working directory, and the same set as the
// file gives.
TEST(GreenParams, TablesNameTheRastersFromTheWorkingDirectory) {
    const TPlaces& p = Places();
    const std::string relative = std::filesystem::relative(kHeights).string();
    const TParamsFile tables = ReadParamsTables({{"green", {{"surface", relative}, {"outline", kOutline}}},
                                                 {"hole", {{"x", p.Hole.X}, {"y", p.Hole.Y}}},
                                                 {"putt", {{"start_x", p.Start.X}, {"start_y", p.Start.Y}}}},
                                                "params");
    EXPECT_EQ(tables.Surface, std::filesystem::path(relative).lexically_normal().string());
    ASSERT_TRUE(tables.Params.Surface);
    const TParamsFile file = ReadParamsText(GreenFile(p.Hole, p.Start), "g.toml");
    // Bit for bit: the cells without a height are NaN.
    const auto& a_heights = tables.Params.Surface->Heights;
    const auto& b_heights = file.Params.Surface->Heights;
    ASSERT_EQ(a_heights.size(), b_heights.size());
    EXPECT_EQ(std::memcmp(a_heights.data(), b_heights.data(), a_heights.size() * sizeof a_heights[0]), 0);
    EXPECT_EQ(tables.Params.Surface->Outline, file.Params.Surface->Outline);
    TUserParams a = tables.Params, b = file.Params;
    a.Surface = b.Surface = nullptr;
    EXPECT_EQ(a, b);
    EXPECT_TRUE(IsParamsPathKey("green", "outline"));
    EXPECT_FALSE(IsParamsPathKey("green", "stimp"));

    const std::pair<std::vector<TParamsTable>, std::string> refused[] = {
        {{{"green", {{"surface", 3.0}}}}, "params: green.surface: must be a file's name"},
        {{{"green", {{"stimp", std::string("10")}}}}, "params: green.stimp: must be a number"},
        {{{"green", {{"surface", std::string()}}}}, "params: green.surface: an empty file name"},
        {{{"green", {{"surface", kHeights}}}},
         "params: green.surface: a real green needs the hole's centre and the ball's start on it: give hole.x, "
         "hole.y, putt.start_x, putt.start_y"},
    };
    for (const auto& [values, says] : refused) try {
            ReadParamsTables(values, "params");
            ADD_FAILURE() << "accepted: " << says;
        } catch (const TParamsError& e) {
            EXPECT_EQ(std::string(e.what()), says);
        }
}

TEST(GreenParams, ThePrintedDefaultsTakeAGreenByUncommentingItsLines) {
    const TPlaces& p = Places();
    std::string text = ParamsFileText(TUserParams{}, 5);
    const auto set = [&](const std::string& commented, const std::string& line) {
        const auto at = text.find(commented);
        ASSERT_NE(at, std::string::npos) << commented;
        text.replace(at, commented.size(), line);
    };
    set("# surface = \"FILE\"", "surface = \"" + kHeights + "\"");
    set("# x = 0.0", "x = " + Text(p.Hole.X));
    set("# y = 0.0", "y = " + Text(p.Hole.Y));
    set("# start_x = 0.0", "start_x = " + Text(p.Start.X));
    set("# start_y = 0.0", "start_y = " + Text(p.Start.Y));
    const TParamsFile file = ReadParamsText(text, "defaults.toml");
    ASSERT_TRUE(file.Params.Surface);
    EXPECT_TRUE(file.Params.Surface->Outline.empty());
}

struct TGreenRefusal {
    const char* Name;
    std::function<std::string()> Text;  // the file
    std::function<std::string()> Says;  // the message, the file named "f.toml"
    bool Starts = false;                // the message starts with Says (the rest is a library's words)
};

const TGreenRefusal kRefusals[] = {
    {"SurfaceAlone", [] { return "[green]\nsurface = \"" + kHeights + "\"\n"; },
     [] {
         return "f.toml:2: green.surface: a real green needs the hole's centre and the ball's start on it: give "
                "hole.x, hole.y, putt.start_x, putt.start_y";
     }},
    {"OutlineAlone", [] { return "[green]\noutline = \"" + kOutline + "\"\n"; },
     [] {
         return std::string("f.toml:2: green.outline: an outline belongs to a real green: give its heights too "
                            "(green.surface)");
     }},
    {"HoleWithoutASurface", [] { return std::string("[hole]\nradius = 0.054\nx = 494440.0\n"); },
     [] {
         return std::string("f.toml:3: hole.x: a position in a raster's coordinates needs a real green: give its "
                            "heights (green.surface)");
     }},
    {"SlopeAndSurface", [] { return GreenFile(Places().Hole, Places().Start, "slope = 2.0\n"); },
     [] {
         return std::string("f.toml:4: green.slope: green.surface (line 2) and green.slope (line 4) both give the "
                            "green's shape: give one of the two");
     }},
    {"SurfaceNotInQuotes", [] { return std::string("[green]\nsurface = 3\n"); },
     [] { return std::string("f.toml:2: green.surface: must be a file's name in quotes (\"green.tif\")"); }},
    {"SurfaceEmpty", [] { return std::string("[green]\nsurface = \"\"\n"); },
     [] { return std::string("f.toml:2: green.surface: an empty file name"); }},
    {"HoleOffTheRaster", [] { return GreenFile({Places().Grid.West - 1, Places().Hole.Y}, Places().Start); },
     [] {
         const THeightGrid& g = Places().Grid;
         return "f.toml:6: hole.y: the hole's centre (" + Text(g.West - 1) + ", " + Text(Places().Hole.Y) +
                ") is off the raster " + kHeights + " (x from " + Text(g.West) + " to " +
                Text(g.West + 214 * 0.25) + ", y from " + Text(g.North - 206 * 0.25) + " to " + Text(g.North) + ")";
     }},
    {"HoleOnNoData", [] { return GreenFile(Places().NoData, Places().Start); },
     [] {
         const TPoint p = Places().NoData;
         const auto cell = Places().Grid.CellAt(p.X, p.Y);
         return "f.toml:6: hole.y: the hole's centre (" + Text(p.X) + ", " + Text(p.Y) + ") lies where " + kHeights +
                " has no height (column " + std::to_string(cell->first) + ", row " + std::to_string(cell->second) +
                ")";
     }},
    {"HoleOnTheFringe", [] { return GreenFile(Places().Fringe, Places().Start); },
     [] {
         const TPoint p = Places().Fringe;
         return "f.toml:6: hole.y: the hole's centre (" + Text(p.X) + ", " + Text(p.Y) +
                ") lies off the putting surface of the outline " + kOutline;
     }},
    {"StartOnTheFringe", [] { return GreenFile(Places().Hole, Places().Fringe); },
     [] {
         const TPoint p = Places().Fringe;
         return "f.toml:9: putt.start_y: the ball's start (" + Text(p.X) + ", " + Text(p.Y) +
                ") lies off the putting surface of the outline " + kOutline;
     }},
    {"StartInTheHole", [] { return GreenFile(Places().Hole, {Places().Hole.X + 0.03, Places().Hole.Y}); },
     [] {
         const TPoint h = Places().Hole;
         return "f.toml:9: putt.start_y: the ball must start on the green: its start lies " +
                Text(std::hypot(h.X + 0.03 - h.X, 0.0)) +
                " m from the hole's centre, less than the hole's radius (0.0504 m)";
     }},
    {"HoleTooSteep", [] { return GreenFile(Places().Steep, Places().Hole); },
     [] {
         const TPoint p = Places().Steep;
         char grade[16];
         std::snprintf(grade, sizeof grade, "%.2f", FitPlane(Places().Grid, p.X, p.Y, 0.3)->Grade());
         return "f.toml:6: hole.y: the green falls " + std::string(grade) +
                " % at the hole (the plane fitted within 0.3 m): too steep to cut a cup, at most 5.00 %";
     }},
    {"PlaneWithinTheHole",
     [] { return GreenFile(Places().Hole, Places().Start, "", kOutline, "plane_radius = 0.05\n"); },
     [] {
         return std::string("f.toml:5: hole.plane_radius: the even ground around the cup (plane_radius 0.05 m) "
                            "must reach beyond the hole's radius (0.0504 m)");
     }},
    {"PlaneOverNoData", [] { return GreenFile(Places().DataEdge, Places().Start, "", ""); },
     [] {
         return "f.toml:5: hole.y: no plane fits the green within 0.3 m of the hole's centre: " + kHeights +
                " has no height in a cell there, or too few cells lie within it";
     }},
    {"SurfaceNotARaster",
     [] { return GreenFile(Places().Hole, Places().Start).replace(19, kHeights.size(), kJson); },
     [] { return "f.toml:2: green.surface: " + kJson + ": not a raster ("; }, true},
    {"SurfaceMissing",
     [] { return GreenFile(Places().Hole, Places().Start).replace(19, kHeights.size(), kJson + ".tif"); },
     [] { return "f.toml:2: green.surface: " + kJson + ".tif: cannot read it: no such file"; }},
    {"OutlineOfHeights",
     [] {
         std::string text = GreenFile(Places().Hole, Places().Start);
         return text.replace(text.find(kOutline), kOutline.size(), kHeights);
     },
     [] { return "f.toml:3: green.outline: " + kHeights + ": the value "; }, true},
};

void PrintTo(const TGreenRefusal& c, std::ostream* os) { *os << c.Name; }

class GreenRefusal : public testing::TestWithParam<TGreenRefusal> {};

TEST_P(GreenRefusal, NamesFileLineKeyAndWhatIsWrong) {
    const std::string text = GetParam().Text();
    try {
        ReadParamsText(text, "f.toml");
        ADD_FAILURE() << "accepted:\n" << text;
    } catch (const TParamsError& e) {
        const std::string message = e.what(), expected = GetParam().Says();
        if (GetParam().Starts)
            EXPECT_TRUE(message.starts_with(expected)) << message;
        else
            EXPECT_EQ(message, expected);
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(GreenParams, GreenRefusal, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace putt
