// putt odds as a user runs it: a map written with -o and read back with
// --map gives the same figures; the picture is written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "temp_dir.h"

namespace putt {
namespace {

struct TRun {
    int Status = -1;
    std::string Out;
};

TRun Putt(const TTempDir& dir, const std::string& args) {
    const std::string command = "cd '" + dir.Path().string() + "' && '" PUTT_EXE "' " + args +
                                " > .stdout 2> .stderr < /dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Contents(dir / ".stdout") + Contents(dir / ".stderr")};
}

// The report from its "make:" line on (the map's line names the cells it
// has, the same either way; the lines before it name the putt).
std::string Figures(const std::string& report) {
    const std::size_t from = report.find("make: ");
    return from == std::string::npos ? report : report.substr(from);
}

TEST(OddsProgramTest, AMapReadBackGivesTheSameFigures) {
    TTempDir dir;
    // A short putt, a wide stroke of one's own, a coarse map: few putts.
    const std::string stroke = "--aim-sd 5 --length-sd 20 --per-sd 0.5 --refine 1 --threads 2";
    const TRun computed = Putt(dir, "odds --distance 0.2 " + stroke + " -o m.csv --png o.png");
    ASSERT_EQ(computed.Status, 0) << computed.Out;
    EXPECT_NE(computed.Out.find("\nmake: "), std::string::npos) << computed.Out;
    EXPECT_NE(computed.Out.find("\nthree putts or more: "), std::string::npos) << computed.Out;
    EXPECT_NE(computed.Out.find("\nexpected putts: "), std::string::npos) << computed.Out;
    EXPECT_NE(computed.Out.find("\nbest for making: aim "), std::string::npos) << computed.Out;
    EXPECT_NE(computed.Out.find("\nbest for expected putts: aim "), std::string::npos) << computed.Out;
    EXPECT_EQ(Contents(dir / "o.png").substr(1, 3), "PNG");
    const std::string map = Contents(dir / "m.csv");
    EXPECT_NE(map.find("--to-rest --refine 1"), std::string::npos) << map.substr(0, 200);

    const TRun read = Putt(dir, "odds --map m.csv " + stroke);
    ASSERT_EQ(read.Status, 0) << read.Out;
    EXPECT_EQ(Figures(read.Out), Figures(computed.Out));
}

TEST(OddsProgramTest, TheRollingApproachGivesTheExactOddsAndMapsReadKeepIt) {
    TTempDir dir;
    // The putt of the test above: its maps' cells end alike either way (the
    // rolling model hands over well before the hole's contacts), so the
    // odds, the next putts' included, are the same to the digit.
    const std::string stroke = "--distance 0.2 --aim-sd 5 --length-sd 20 --per-sd 0.5 --refine 1 --threads 2";
    const TRun exact = Putt(dir, "odds " + stroke);
    const TRun rolling = Putt(dir, "odds " + stroke + " --approach rolling --handover 0.03 -o r.csv");
    ASSERT_EQ(exact.Status, 0) << exact.Out;
    ASSERT_EQ(rolling.Status, 0) << rolling.Out;
    EXPECT_EQ(Figures(rolling.Out), Figures(exact.Out));
    const std::string map = Contents(dir / "r.csv");
    EXPECT_NE(map.find("--approach rolling --handover 0.03"), std::string::npos) << map.substr(0, 300);

    // A map read gives its approach to the next putts' maps; another is refused.
    const TRun read = Putt(dir, "odds --map r.csv --aim-sd 5 --length-sd 20 --per-sd 0.5 --threads 2");
    ASSERT_EQ(read.Status, 0) << read.Out;
    EXPECT_EQ(Figures(read.Out), Figures(rolling.Out));
    for (const char* other : {"--approach exact", "--approach rolling --handover 0.05"}) {
        const TRun refused = Putt(dir, std::string("odds --map r.csv --aim-sd 5 --length-sd 20 ") + other);
        EXPECT_EQ(refused.Status, 2) << other << ": " << refused.Out;
    }
    EXPECT_EQ(Putt(dir, "odds --distance 0.2 --handover 0.1").Status, 2);
}

TEST(OddsProgramTest, ACurveComputedInShardsReadsBackToTheSameFigures) {
    TTempDir dir;
    // Two putts just past the shortest next putt (0.6 m): each needs its own
    // map and the next putt's, which both shards compute and write.
    const std::string curve = "odds --distances 0.65,0.7 --aim-sd 5 --length-sd 20 --per-sd 0.25 --refine 0";
    const TRun whole = Putt(dir, curve);
    ASSERT_EQ(whole.Status, 0) << whole.Out;
    for (const char* shard : {"1/2", "2/2"}) {
        const TRun run = Putt(dir, curve + " --maps-dir maps --shard " + shard);
        ASSERT_EQ(run.Status, 0) << shard << ": " << run.Out;
    }
    for (const char* name : {"putt-0.65m.csv", "putt-0.7m.csv", "next-0.6m.csv"})
        EXPECT_NE(Contents(dir / ("maps/" + std::string(name))).find("# putt map"), std::string::npos) << name;
    const TRun read = Putt(dir, curve + " --maps-dir maps");
    ASSERT_EQ(read.Status, 0) << read.Out;
    EXPECT_EQ(read.Out, whole.Out);

    // A map of another grid under the name wanted is refused, not used.
    const TRun other = Putt(dir, "odds --distances 0.65,0.7 --aim-sd 5 --length-sd 20 --per-sd 0.5 --refine 0 "
                                 "--maps-dir maps");
    EXPECT_EQ(other.Status, 1) << other.Out;
    EXPECT_NE(other.Out.find("putt-0.65m.csv' is not the map wanted here"), std::string::npos) << other.Out;
    // A shard needs the directory, and each shard a distance.
    EXPECT_EQ(Putt(dir, curve + " --shard 1/2").Status, 2);
    EXPECT_EQ(Putt(dir, curve + " --maps-dir maps --shard 1/3").Status, 2);
}

}  // namespace
}  // namespace putt
