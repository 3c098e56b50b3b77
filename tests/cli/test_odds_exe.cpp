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

}  // namespace
}  // namespace putt
