// Every command of `putt` on the shipped real green, as a user runs it: a
// putt of 1 m to a hole where one may be cut, with its summary, course and
// pictures; a map over speed x aim, in shards merged, refined and found
// again by `putt aim`. The figures are checked against the geometry of the
// hole and the start, the maps against each other (shards, merge and aim
// must give the bytes of the one-machine map; a refined map's computed
// putts are the fine grid's). And GeoTIFFs of one height and of a plane,
// which must play the flat and the sloped green.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef PUTT_HAVE_GDAL
#include "gdal_fixture.h"
#endif
#include "params/params_file.h"
#include "sim/green_surface.h"
#include "putt_program.h"
#include "temp_dir.h"

namespace putt::cli {
namespace {

const std::string kGreens = PUTT_SOURCE_DIR "/data/greens/";

// The hole in the zone where one may be cut (a 2 % plane, docs/green.md)
// and the ball 1.008 m south-south-west of it, on the line of the README's
// putt: some tenths of a second of rolling per putt.
constexpr double kHoleX = 494444, kHoleY = 3581401;
constexpr double kStartX = 494443.5, kStartY = 3581400.125;

TProgramRun Putt(const TTempDir& dir, const std::string& args) { return RunPuttIn(dir, args); }

// The parameter file of the green, the hole and the start, in `dir`.
void WriteGreen(const TTempDir& dir) {
    std::ofstream(dir / "green.toml") << "[green]\nsurface = \"" << kGreens << "crooked_tree_hole_07.tif\"\n"
                                      << "outline = \"" << kGreens << "crooked_tree_hole_07.pin_zones.tif\"\n"
                                      << "stimp = 10.0\n[hole]\nx = 494444.0\ny = 3581401.0\n"
                                      << "[putt]\nstart_x = 494443.5\nstart_y = 3581400.125\ntime_limit = 3\n";
}

double After(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no '" << label << "' in\n" << text;
        return NAN;
    }
    return std::stod(text.substr(at + label.size()));
}

// The width and height in a PNG's header; 0 x 0 for no PNG.
std::pair<unsigned, unsigned> PngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    const auto be = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be(16), be(20)};
}

// The map's rows, header lines and column names left out.
std::vector<std::string> Rows(const std::string& csv) {
    std::vector<std::string> rows;
    std::istringstream in(csv);
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("#") && !line.starts_with("cell,")) rows.push_back(line);
    return rows;
}

// The outcome column of a map row.
std::string OutcomeOf(const std::string& row) {
    std::istringstream in(row);
    std::string field;
    for (int i = 0; i < 4; ++i) std::getline(in, field, ',');
    return field;
}

// A holed putt and a missed one: the summary says where the ball ended in
// the raster's coordinates, which lies where the frame's x (along the line
// from the start to the hole) and y (to its left) put it, within the
// plane's tilt (2 %: 0.02 % of a distance, and 2 % of the centre's height
// along its normal); the course starts the start's
// distance short of the hole; --path adds the course over the green.
TEST(PuttsOnAGreen, RunSaysWhereTheBallEndedAndDrawsItsCourseOverTheGreen) {
    TTempDir dir;
    WriteGreen(dir);
    const double dx = kHoleX - kStartX, dy = kHoleY - kStartY, distance = std::hypot(dx, dy);
    const double ux = dx / distance, uy = dy / distance;  // along the line; (-uy, ux) to its left
    struct Case {
        const char *speed, *aim, *outcome;
    } cases[] = {{"1.4", "-2.5", "holed"}, {"1.0", "0", "missed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        const TProgramRun r = Putt(dir, std::string("run --params green.toml --speed ") + c.speed + " --aim " + c.aim +
                                            " --csv c.csv --path p --plot plot.png --film f.gif --film-every 100");
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_NE(r.Out.find(std::string("outcome: ") + c.outcome + "\n"), std::string::npos) << r.Out;
        const double x = After(r.Out, "final position: x = "), y = After(r.Out, " m, y = ");
        double east = NAN, north = NAN;
        const auto at = r.Out.find("on the raster: ");
        ASSERT_NE(at, std::string::npos) << r.Out;
        ASSERT_EQ(std::sscanf(r.Out.c_str() + at, "on the raster: x = %lf m, y = %lf m", &east, &north), 2) << r.Out;
        const double along = (east - kHoleX) * ux + (north - kHoleY) * uy;
        const double left = -(east - kHoleX) * uy + (north - kHoleY) * ux;
        // The centre lies z along the plane's normal, which leans 2 %: as
        // far sideways as 2 % of z (1.6 mm for a ball in the cup).
        const double z = After(r.Out, " m, z = "), off = 2e-4 * distance + 0.025 * std::fabs(z) + 1e-4;
        EXPECT_NEAR(along, x, off) << r.Out;
        EXPECT_NEAR(left, y, off) << r.Out;
        const std::string csv = Contents(dir / "c.csv");
        const std::string first = csv.substr(csv.find("\n0,") + 1);
        EXPECT_NEAR(std::stod(first.substr(first.find(',', 2) + 1)), -distance, 2e-4 * distance);
        for (const char* name : {"p-path-top.png", "p-path-side.png", "plot.png"})
            EXPECT_NE(PngSize(Contents(dir / name)).first, 0u) << name;
        // The putt's region: a square map beside the legend.
        EXPECT_EQ(PngSize(Contents(dir / "p-path-green.png")), std::make_pair(1022u, 852u));
        EXPECT_EQ(Contents(dir / "f.gif").substr(0, 6), "GIF89a");
    }
}

// A map over speed x aim on the green: holed, lipped out and missed cells;
// in two shards merged, the same bytes; `putt aim` over the same grid writes
// the same map and reads its answer from it; refined once, every computed
// putt is the row of the fine grid's map for it.
TEST(PuttsOnAGreen, MapsShardsMergeAimAndRefinement) {
    TTempDir dir;
    WriteGreen(dir);
    const std::string grid = "--params green.toml --speed-min 1.1 --speed-max 1.4 --speed-step 0.3 "
                             "--aim-min -5 --aim-max 0 --aim-step 2.5";
    ASSERT_EQ(Putt(dir, "map " + grid + " --threads 2 -o whole.csv --png whole.png").Status, 0);
    const std::string whole = Contents(dir / "whole.csv");
    std::vector<std::string> outcomes;
    for (const std::string& row : Rows(whole)) outcomes.push_back(OutcomeOf(row));
    ASSERT_EQ(outcomes.size(), 6u) << whole;
    for (const char* outcome : {"holed", "lipped out", "missed"})
        EXPECT_NE(std::find(outcomes.begin(), outcomes.end(), outcome), outcomes.end()) << outcome << "\n" << whole;
    EXPECT_NE(PngSize(Contents(dir / "whole.png")).first, 0u);

    ASSERT_EQ(Putt(dir, "map " + grid + " --shard 1/2 -o s1.csv").Status, 0);
    ASSERT_EQ(Putt(dir, "map " + grid + " --shard 2/2 -o s2.csv").Status, 0);
    const TProgramRun merged = Putt(dir, "merge s2.csv s1.csv -o merged.csv");
    ASSERT_EQ(merged.Status, 0) << merged.Err;
    EXPECT_EQ(Contents(dir / "merged.csv"), whole);

    const TProgramRun aim = Putt(dir, "aim " + grid + " --threads 2 -o aim.csv");
    ASSERT_EQ(aim.Status, 0) << aim.Err;
    EXPECT_EQ(Rows(Contents(dir / "aim.csv")), Rows(whole));
    EXPECT_NE(aim.Out.find("a real green whose plane at the hole falls"), std::string::npos) << aim.Out;
    EXPECT_NE(aim.Out.find("holed: "), std::string::npos) << aim.Out;

    // Refined once: the fine grid's speeds by 0.15 and aims by 1.25.
    const std::string fine = "--params green.toml --speed-min 1.1 --speed-max 1.4 --speed-step 0.15 "
                             "--aim-min -5 --aim-max 0 --aim-step 1.25";
    ASSERT_EQ(Putt(dir, "map " + grid + " --refine 1 --threads 2 -o refined.csv").Status, 0);
    ASSERT_EQ(Putt(dir, "map " + fine + " --threads 2 -o fine.csv").Status, 0);
    const std::vector<std::string> fine_rows = Rows(Contents(dir / "fine.csv"));
    const std::vector<std::string> refined_rows = Rows(Contents(dir / "refined.csv"));
    ASSERT_EQ(fine_rows.size(), 15u);
    std::size_t computed = 0;
    for (const std::string& row : refined_rows) {
        // A refined row is the map's columns and the level the cell was
        // computed at, -1 where it was filled.
        const std::size_t cell = std::stoul(row), comma = row.rfind(',');
        ASSERT_LT(cell, fine_rows.size()) << row;
        if (row.substr(comma + 1) == "-1") continue;
        ++computed;
        EXPECT_EQ(row.substr(0, comma), fine_rows[cell]);
    }
    EXPECT_GT(computed, 6u);
}

#ifdef PUTT_HAVE_GDAL
// The shortest text of a double.
std::string Exact(double v) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// A summary without its line on the raster, which the plane has not.
std::string WithoutRasterLine(std::string summary) {
    const auto at = summary.find("on the raster: ");
    if (at != std::string::npos) summary.erase(at, summary.find('\n', at) + 1 - at);
    return summary;
}

// GeoTIFFs written by GDAL, read by `putt` from a parameter file: a raster
// of one height plays the flat green, its course and summary byte for byte;
// a raster that is a plane plays the sloped green of the plane's slope, the
// same outcome and the final position within 0.1 % of the roll.
TEST(PuttsOnAGreen, GeoTiffsOfOneHeightAndOfAPlaneAreTheFlatAndTheSlopedGreen) {
    TTempDir dir;
    struct Case {
        const char* name;
        double sx, sy;  // rise per metre east and north
        const char *speed, *offset, *aim;
    } cases[] = {
        {"level", 0, 0, "1.6", "0.01", "0"},
        {"level", 0, 0, "1.75", "0", "1.5"},
        {"plane", 0.015, -0.026, "2.0", "0", "-3"},  // 3 % falling towards 120 degrees: holed
        {"plane", -0.02, 0.01, "1.9", "0.01", "2"},  // 2.2 % falling towards 333 degrees: lipped out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + c.speed);
        TGdalFixture f;
        f.Columns = f.Rows = 40;
        f.Type = GDT_Float64;
        f.Values.clear();
        for (int row = 0; row < f.Rows; ++row)
            for (int column = 0; column < f.Columns; ++column)
                f.Values.push_back(123.45 + c.sx * (column + 0.5) * 0.25 - c.sy * (row + 0.5) * 0.25);
        f.Write(dir / "g.tif");
        // The hole at (494005, 3580995), the ball 1.5 m west of it.
        std::ofstream(dir / "g.toml") << "[green]\nsurface = \"g.tif\"\n[hole]\nx = 494005.0\ny = 3580995.0\n"
                                      << "[putt]\nstart_x = 494003.5\nstart_y = 3580995.0\n";
        const TParamsFile green = ReadParamsFile(dir / "g.toml");
        const auto surface = GreenSurfaceOf(green.Params);
        ASSERT_TRUE(surface);
        EXPECT_FALSE(surface->Curved());
        std::ofstream(dir / "p.toml") << "[putt]\nstart_distance = " << Exact(surface->StartDistance())
                                      << "\n[green]\nslope = " << Exact(surface->Slope())
                                      << "\nslope_direction = " << Exact(surface->SlopeDirection()) << "\n";
        const std::string putt = std::string("run --speed ") + c.speed + " --offset " + c.offset + " --aim " + c.aim +
                                 " --time-limit 3";
        const TProgramRun on_raster = Putt(dir, putt + " --params g.toml --csv g.csv");
        const TProgramRun on_plane = Putt(dir, putt + " --params p.toml --csv p.csv");
        ASSERT_EQ(on_raster.Status, 0) << on_raster.Err;
        ASSERT_EQ(on_plane.Status, 0) << on_plane.Err;
        if (c.sx == 0 && c.sy == 0) {
            EXPECT_EQ(surface->StartDistance(), 1.5);
            EXPECT_EQ(surface->Slope(), 0);
            EXPECT_EQ(WithoutRasterLine(on_raster.Out), on_plane.Out);
            EXPECT_EQ(Contents(dir / "g.csv"), Contents(dir / "p.csv"));
        } else {
            EXPECT_NEAR(surface->Slope(), 100 * std::hypot(c.sx, c.sy), 1e-3);
            EXPECT_EQ(on_raster.Out.substr(0, on_raster.Out.find('\n')), on_plane.Out.substr(0, on_plane.Out.find('\n')));
            const double xr = After(on_raster.Out, "final position: x = "), yr = After(on_raster.Out, " m, y = ");
            const double xp = After(on_plane.Out, "final position: x = "), yp = After(on_plane.Out, " m, y = ");
            const double roll = std::hypot(xp + surface->StartDistance(), yp);  // m
            EXPECT_GT(roll, 1);
            EXPECT_LE(std::hypot(xr - xp, yr - yp), 1e-3 * roll) << on_raster.Out << on_plane.Out;
        }
    }
}
#endif

}  // namespace
}  // namespace putt::cli
