// `putt green` on the shipped green, as a user runs it: the figures against
// what its makers published (its json) and against the raster's own values,
// the picture written, and the bad calls refused with status 2, one line
// and nothing written; a parameter file whose green is refused, the same.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>

#ifdef PUTT_HAVE_GDAL
#include "gdal_fixture.h"
#endif
#include "rasters/green_figures.h"
#include "rasters/raster_reader.h"
#include "putt_program.h"
#include "temp_dir.h"

namespace putt::cli {
namespace {

const std::string kGreens = PUTT_SOURCE_DIR "/data/greens/";
const std::string kHeights = kGreens + "crooked_tree_hole_07.tif";
const std::string kOutline = kGreens + "crooked_tree_hole_07.pin_zones.tif";

TProgramRun Putt(const TTempDir& dir, const std::string& args) { return RunPuttIn(dir, args); }

// The number after `label` in `text` (the first one).
double After(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no '" << label << "' in\n" << text;
        return NAN;
    }
    return std::stod(text.substr(at + label.size()));
}

TEST(PuttGreen, DescribesTheShippedGreen) {
    TTempDir dir;
    // A cell in the middle of the zone where a hole may be cut at 1.5 %.
    THeightGrid grid = ReadHeightRaster(kHeights);
    ReadOutlineRaster(kOutline, grid);
    double sx = 0, sy = 0, n = 0, on = 0;
    for (int row = 0; row < grid.Rows; ++row)
        for (int column = 0; column < grid.Columns; ++column) {
            const int zone = grid.PinZones[std::size_t(row) * grid.Columns + column];
            on += zone != 255;
            if (zone == 3) sx += grid.CentreX(column), sy += grid.CentreY(row), n += 1;
        }
    const auto hole = grid.CellAt(sx / n, sy / n);
    ASSERT_TRUE(hole);
    const double hx = grid.CentreX(hole->first), hy = grid.CentreY(hole->second);
    char hole_text[64];
    std::snprintf(hole_text, sizeof hole_text, "%.17g,%.17g", hx, hy);
    const TProgramRun r =
        Putt(dir, "green '" + kHeights + "' --outline '" + kOutline + "' --hole " + hole_text + " --png g.png");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const std::string& out = r.Out;
    // The json: a grid of 214 x 206 cells of 0.25 m whose first centre is
    // (494416.25, 3581425).
    EXPECT_NE(out.find("extent: x 494416.125 to 494469.625 m, y 3581373.625 to 3581425.125 m (214 x 206 cells)"),
              std::string::npos) << out;
    EXPECT_NE(out.find("cell: 0.25 m\n"), std::string::npos);
    // The area: the outline's cells (all with a height) of 0.0625 m², the
    // json's 575 m² within 0.1 %.
    EXPECT_EQ(After(out, "putting surface: "), on * 0.0625);
    EXPECT_NEAR(After(out, "putting surface: "), 575, 0.575);
    // The json: 0.86 m of heights on the green, slopes of 3.8 % on average
    // and 10.94 % at most (its own spline's, not the grid's differences).
    double low = NAN, high = NAN, apart = NAN;
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("heights on it: "), "heights on it: %lf to %lf m, %lf m apart", &low,
                          &high, &apart),
              3)
        << out;
    EXPECT_NEAR(apart, 0.86, 0.005);
    EXPECT_NEAR(high - low, 0.86, 0.005);
    EXPECT_NEAR(After(out, "slope on it: mean "), 3.8, 0.1);
    EXPECT_NEAR(After(out, "largest "), 10.94, 0.3);
    // The pin zones: 220.9, 125.8 and 16.4 m² in the json.
    EXPECT_NEAR(After(out, "where a hole may be cut: "), 220.9, 0.05);
    EXPECT_NEAR(After(out, "m² with a slope of at most 3 %, "), 125.8, 0.05);
    EXPECT_NEAR(After(out, "m² at most 2 %, "), 16.4, 0.05);
    // At the hole: a zone of 1.5 % over 0.5 m, so the plane within 0.3 m
    // falls about that much, as the grid's differences there say.
    const auto slope = CellSlope(grid, hole->first, hole->second);
    ASSERT_TRUE(slope);
    const double grade = After(out, "plane at the hole: falls ");
    EXPECT_LE(grade, 1.6);
    EXPECT_NEAR(grade, 100 * std::hypot((*slope)[0], (*slope)[1]), 0.5);
    EXPECT_NE(out.find("cup: where a hole may be cut (a slope of at most 1.5 %)\n"), std::string::npos) << out;
    // The picture: a PNG.
    EXPECT_EQ(Contents(dir / "g.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST(PuttGreen, WithoutAnOutlineEveryCellWithAHeightIsTheGreen) {
    TTempDir dir;
    const TProgramRun r = Putt(dir, "green '" + kHeights + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const THeightGrid grid = ReadHeightRaster(kHeights);
    double cells = 0;
    for (const double z : grid.Heights) cells += !std::isnan(z);
    EXPECT_EQ(After(r.Out, "putting surface: "), cells * 0.0625);
    EXPECT_NE(r.Out.find("every cell with a height"), std::string::npos);
}

#ifdef PUTT_HAVE_GDAL
TEST(PuttGreen, APlaneHasItsGradeAndFallEverywhere) {
    // A plane falling 3 % towards 120 degrees from +x (east) towards +y
    // (north): dz/dx = -0.03 cos 120°, dz/dy = -0.03 sin 120°.
    TTempDir dir;
    TGdalFixture f;
    f.Columns = 40;
    f.Rows = 30;
    f.Type = GDT_Float64;
    const double sx = -0.03 * std::cos(120 * M_PI / 180), sy = -0.03 * std::sin(120 * M_PI / 180);
    for (int row = 0; row < f.Rows; ++row)
        for (int column = 0; column < f.Columns; ++column)
            f.Values.push_back(700 + sx * (column + 0.5) * 0.25 - sy * (row + 0.5) * 0.25);
    f.Write(dir / "plane.tif");
    const TProgramRun r = Putt(dir, "green plane.tif --hole 494005,3580996");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NEAR(After(r.Out, "slope on it: mean "), 3, 0.005) << r.Out;
    EXPECT_NEAR(After(r.Out, "largest "), 3, 0.005);
    EXPECT_NEAR(After(r.Out, "putting surface: "), 40 * 30 * 0.0625, 1e-9);
    EXPECT_NEAR(After(r.Out, "plane at the hole: falls "), 3, 0.005);
    EXPECT_NEAR(After(r.Out, " % towards "), 120, 0.05);
    EXPECT_NE(r.Out.find("(north-west)"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("cup: a cup may be cut here (at most 5 %)"), std::string::npos) << r.Out;
}
#endif

struct TBadGreen {
    const char* Name;
    std::string Args;
    std::string Says;  // the start of the one line after "putt: error: "
};

TEST(PuttGreen, BadCallsExitWithStatus2AndOneLineAndWriteNothing) {
    const TBadGreen cases[] = {
        {"NotARaster", "green '" + kGreens + "crooked_tree_hole_07.json' --png g.png",
         kGreens + "crooked_tree_hole_07.json: not a raster ("},
        {"OutlineOfHeights", "green '" + kHeights + "' --outline '" + kHeights + "' --png g.png",
         kHeights + ": the value "},
        {"HoleOffTheRaster", "green '" + kHeights + "' --hole 0,0 --png g.png",
         "--hole 0,0 is off the raster " + kHeights},
        {"HoleNotANumber", "green '" + kHeights + "' --hole 494443.25 --png g.png", "--hole must be X,Y"},
        {"ContourZero", "green '" + kHeights + "' --contour 0 --png g.png", "--contour must be from 0.001 to 10 m"},
        {"MissingFile", "green none.tif --png g.png", "none.tif: cannot read it: no such file"},
    };
    for (const TBadGreen& c : cases) {
        TTempDir dir;
        const TProgramRun r = Putt(dir, c.Args);
        EXPECT_EQ(r.Status, 2) << c.Name;
        EXPECT_EQ(r.Err.rfind("putt: error: " + c.Says, 0), 0u) << c.Name << ": " << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << c.Name << ": " << r.Err;
        EXPECT_EQ(r.Out, "") << c.Name;
        EXPECT_TRUE(dir.Files().empty()) << c.Name;
    }
}

TEST(PuttGreen, ARunOnAGreenThatIsRefusedWritesNothing) {
    TTempDir dir;
    // The hole on the fringe: the first cell of the raster with a height.
    const THeightGrid grid = ReadHeightRaster(kHeights);
    std::size_t i = 0;
    while (std::isnan(grid.Heights[i])) ++i;
    const double x = grid.CentreX(static_cast<int>(i % grid.Columns)), y = grid.CentreY(static_cast<int>(i / grid.Columns));
    char text[512];
    std::snprintf(text, sizeof text,
                  "[green]\nsurface = \"%s\"\noutline = \"%s\"\n[hole]\nx = %.17g\ny = %.17g\n[putt]\nstart_x = %.17g\n"
                  "start_y = %.17g\n",
                  kHeights.c_str(), kOutline.c_str(), x, y, x + 3, y);
    std::ofstream(dir / "g.toml") << text;
    const TProgramRun r = Putt(dir, "run --params g.toml --csv c.csv --png v");
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err.rfind("putt: error: g.toml:6: hole.y: the hole's centre (", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find(") lies off the putting surface of the outline " + kOutline + "\n"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"g.toml"});
}

}  // namespace
}  // namespace putt::cli
