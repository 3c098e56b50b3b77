// `putt map --refine`: a refined map written whole or as shards that merge
// into the same bytes and chart, levels and shard counts out of range
// refused, and `--refine 0` the plain map.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "temp_dir.h"

namespace putt::cli {
namespace {

struct TProgramRun {
    int Status = -1;
    std::string Err;
};

// Runs `putt <args>` in `dir` (args as shell words), without a terminal.
TProgramRun Putt(const TTempDir& dir, const std::string& args) {
    const std::string command =
        "cd '" + dir.Path().string() + "' && '" PUTT_EXE "' " + args + " > .stdout 2> .stderr < /dev/null";
    const int raw = std::system(command.c_str());
    TProgramRun run;
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.Err = Contents(dir / ".stderr");
    return run;
}

// 3 x 3 values, 0.3 s per putt: the faster putts still move at the limit.
constexpr char kGrid[] =
    "--speed-min 0.6 --speed-max 1.8 --speed-step 0.6 --offset-min -0.02 --offset-max 0.06 --offset-step 0.04 "
    "--time-limit 0.3";

TEST(PuttRefine, ShardsMergeIntoTheWholeRefinedMapAndChart) {
    TTempDir dir;
    const std::string map = std::string("map ") + kGrid + " --refine 2";
    ASSERT_EQ(Putt(dir, map + " --threads 2 -o whole.csv --png whole.png").Status, 0);
    for (const char* k : {"1", "2", "3"})
        ASSERT_EQ(Putt(dir, map + " --threads 1 --shard " + k + "/3 -o s" + k + ".csv").Status, 0);
    const TProgramRun merged = Putt(dir, "merge s2.csv s3.csv s1.csv -o merged.csv --png merged.png");
    ASSERT_EQ(merged.Status, 0) << merged.Err;
    EXPECT_EQ(Contents(dir / "merged.csv"), Contents(dir / "whole.csv"));
    EXPECT_EQ(Contents(dir / "merged.png"), Contents(dir / "whole.png"));

    // Four squares of the grid: a fifth shard would have none.
    const TProgramRun five = Putt(dir, map + " --shard 5/5 -o s5.csv");
    EXPECT_EQ(five.Status, 2);
    EXPECT_EQ(five.Err, "putt: error: --shard 5/5: more shards than the refined map's 4 squares of the grid\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "s5.csv"));
}

TEST(PuttRefine, LevelOutOfRangeIsABadOptionAndZeroIsThePlainMap) {
    TTempDir dir;
    for (const char* level : {"17", "-1", "x"}) {
        const TProgramRun r = Putt(dir, std::string("map ") + kGrid + " --refine " + level + " -o bad.csv");
        EXPECT_EQ(r.Status, 2) << level;
        EXPECT_FALSE(std::filesystem::exists(dir / "bad.csv")) << level;
    }
    ASSERT_EQ(Putt(dir, std::string("map ") + kGrid + " -o plain.csv").Status, 0);
    ASSERT_EQ(Putt(dir, std::string("map ") + kGrid + " --refine 0 -o zero.csv").Status, 0);
    EXPECT_EQ(Contents(dir / "zero.csv"), Contents(dir / "plain.csv"));
    EXPECT_EQ(Contents(dir / "plain.csv").find("level"), std::string::npos);
}

}  // namespace
}  // namespace putt::cli
