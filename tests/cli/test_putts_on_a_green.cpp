// Every command of `putt` on the shipped real green, as a user runs it: a
// putt of 1 m to a hole where one may be cut, with its summary, course and
// pictures; a map over speed x aim, in shards merged, refined and found
// again by `putt aim`. The figures are checked against the geometry of the
// hole and the start, the maps against each other (shards, merge and aim
// must give the bytes of the one-machine map; a refined map's computed
// putts are the fine grid's).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace putt::cli {
namespace {

const std::string kGreens = PUTT_SOURCE_DIR "/data/greens/";

// The hole in the zone where one may be cut (a 2 % plane, docs/green.md)
// and the ball 1.008 m south-south-west of it, on the line of the README's
// putt: some tenths of a second of rolling per putt.
constexpr double kHoleX = 494444, kHoleY = 3581401;
constexpr double kStartX = 494443.5, kStartY = 3581400.125;

struct TProgramRun {
    int Status = -1;
    std::string Out, Err;
};

TProgramRun Putt(const TTempDir& dir, const std::string& args) {
    const std::string command = "cd '" + dir.Path().string() + "' && '" PUTT_EXE "' " + args +
                                " > .stdout 2> .stderr < /dev/null";
    const int raw = std::system(command.c_str());
    TProgramRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Contents(dir / ".stdout"), Contents(dir / ".stderr")};
    std::filesystem::remove(dir / ".stdout");
    std::filesystem::remove(dir / ".stderr");
    return run;
}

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

}  // namespace
}  // namespace putt::cli
