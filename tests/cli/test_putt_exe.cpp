// The real `putt` program, as a user or a batch script meets it: exit
// statuses, one-line errors with the window's message for a bad number, no
// output file after a failure, and files that are the same bytes every time.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace putt::cli {
namespace {

struct TProgramRun {
    int Status = -1;
    std::string Out, Err;
};

// Runs `putt <args>` in `dir` (args as shell words), without a terminal,
// standard output going to `out` (read back if it is ".stdout").
TProgramRun Putt(const TTempDir& dir, const std::string& args, const std::string& out = ".stdout") {
    const std::string command = "cd '" + dir.Path().string() + "' && '" PUTT_EXE "' " + args + " > " + out +
                                " 2> .stderr < /dev/null";
    const int raw = std::system(command.c_str());
    TProgramRun run;
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (out == ".stdout") run.Out = Contents(dir / ".stdout");
    run.Err = Contents(dir / ".stderr");
    std::filesystem::remove(dir / ".stdout");
    std::filesystem::remove(dir / ".stderr");
    return run;
}

struct TBadCall {
    const char* Name;
    const char* Args;
    const char* Message;  // the whole first line of standard error
    friend void PrintTo(const TBadCall& c, std::ostream* os) { *os << c.Name; }
};

class BadCallTest : public testing::TestWithParam<TBadCall> {};

TEST_P(BadCallTest, ExitsWithStatus2AndOneLineAndWritesNothing) {
    TTempDir dir;
    const TProgramRun r = Putt(dir, GetParam().Args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, std::string("putt: error: ") + GetParam().Message + "\n");
    EXPECT_EQ(r.Out, "");
    EXPECT_TRUE(dir.Files().empty()) << "left " << dir.Files().front();
}

const TBadCall kBadCalls[] = {
    {"SpeedNotANumber", "run --speed abc --csv c.csv --png v", "'abc' is not a valid floating point value"},
    {"OffsetWithComma", "run --offset 1,5 --csv c.csv", "'1,5' is not a valid floating point value"},
    {"EmptySpeed", "run --speed '' --csv c.csv", "'' is not a valid floating point value"},
    {"TimeLimitNotANumber", "run --time-limit 5s --csv c.csv", "'5s' is not a valid floating point value"},
    {"TimeLimitNegative", "run --time-limit -1 --csv c.csv", "--time-limit must be above 0 and at most 3600 s"},
    {"EveryZero", "run --every 0 --csv c.csv", "--every must be at least 1"},
    {"FilmEveryWithoutFilm", "run --film-every 20 --csv c.csv", "--film-every needs --film"},
    {"FilmSpeedWithoutFilm", "run --film-speed 0.5 --path p", "--film-speed needs --film"},
    {"FilmEveryNotANumber", "run --film f.gif --film-every 10ms", "'10ms' is not a valid floating point value"},
    {"FilmEveryZero", "run --film f.gif --film-every 0 --plot q.png",
     "--film-every must be above 0 and at most 3600000 ms"},
    {"FilmEveryBelowAStep", "run --film f.gif --film-every 0.0004", "--film-every must be at least one step, 0.001 ms"},
    {"FilmFasterThanGifDelays", "run --film f.gif --film-speed 2 --csv c.csv",
     "--film-speed 2 with frames every 10 ms would show each frame for less than 10 ms, the shortest a GIF "
     "can; lower --film-speed or raise --film-every"},
    {"FilmSpeedZero", "run --film f.gif --film-speed 0", "--film-speed must be above 0"},
    {"UnknownOption", "run --bogus", "The following argument was not expected: --bogus"},
    {"NoCommand", "", "A subcommand is required"},
    {"MapSpeedNotANumber", "map --speed-min x -o m.csv", "'x' is not a valid floating point value"},
    {"MapZeroStep", "map --speed-step 0 -o m.csv --png m.png", "--speed-step must be positive"},
    {"MapBadShard", "map --shard 3/2 -o m.csv", "--shard must be K/N with 1 <= K <= N, not '3/2'"},
    {"MapShardChart", "map --shard 1/2 -o m.csv --png m.png",
     "--png needs the whole map: draw the chart when merging the shards"},
    {"MergeNothing", "merge -o m.csv", "shards is required"},
    // More shards than the 2 x 2 map's cells.
    {"MapMoreShardsThanCells",
     "map --speed-min 0.6 --speed-max 1.2 --speed-step 0.6 --offset-min 0 --offset-max 0.07 --offset-step 0.07 "
     "--shard 1/5 -o m.csv",
     "--shard 1/5: more shards than the map's 4 cells"},
    {"MapTwoBillionShards", "map --shard 2000000000/2000000000 -o m.csv",
     // The default grid: 0.5 to 2.5 m/s by 0.1 (21) x -0.06 to 0.06 m by 0.01 (13).
     "--shard 2000000000/2000000000: more shards than the map's 273 cells"},
    // Neighbouring values that run as the same putt.
    {"MapSpeedStepBelowOneUlp",
     "map --speed-min 1 --speed-max 1.0000000000000002 --speed-step 1e-16 --offset-min 0 --offset-max 0 "
     "--time-limit 0.001 -o t.csv --png t.png",
     "--speed-step 1e-16 is too small for speeds near 1: neighbouring values would run as the same putt "
     "(12 significant digits)"},
    {"MapOffsetStepAt1e16",
     "map --speed-min 1 --speed-max 1 --offset-min 1e16 --offset-max 10000000000000002 --offset-step 2 "
     "--time-limit 0.001 -o t.csv --png t.png",
     "--offset-step 2 is too small for offsets near 1e+16: neighbouring values would run as the same putt "
     "(12 significant digits)"},
};
INSTANTIATE_TEST_SUITE_P(PuttProgram, BadCallTest, testing::ValuesIn(kBadCalls),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PuttProgram, ZeroThreadsIsABadOption) {
    TTempDir dir;
    const TProgramRun r = Putt(dir, "map --threads 0 -o m.csv");
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err.rfind("putt: error: --threads", 0), 0u) << r.Err;
    EXPECT_TRUE(dir.Files().empty());
}

TEST(PuttProgram, HelpForTheToolAndEachCommand) {
    TTempDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"--help", "run"}, {"run --help", "--time-limit"}, {"map --help", "--shard"}, {"merge --help", "shards"}};
    for (const auto& [args, word] : cases) {
        const TProgramRun r = Putt(dir, args);
        EXPECT_EQ(r.Status, 0) << args;
        EXPECT_NE(r.Out.find(word), std::string::npos) << args;
        if (std::string(args) != "merge --help") {
            EXPECT_NE(r.Out.find("At rest:"), std::string::npos) << args;
        }
    }
}

TEST(PuttProgram, RunPrintsTheOutcomeFirst) {
    TTempDir dir;
    const TProgramRun r = Putt(dir, "run --speed 0.7 --time-limit 3");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')), "outcome: holed");
    EXPECT_NE(r.Out.find("steps touching: green "), std::string::npos);
    EXPECT_EQ(r.Err, "");
}

TEST(PuttProgram, RunWritesTheSameCourseTwiceAndTheViews) {
    TTempDir dir;
    const char* args = "run --speed 1.5 --offset 0.02 --time-limit 0.25 --every 10000 --csv c1.csv --png v";
    ASSERT_EQ(Putt(dir, args).Status, 0);
    ASSERT_EQ(Putt(dir, "run --speed 1.5 --offset 0.02 --time-limit 0.25 --every 10000 --csv c2.csv").Status, 0);
    const std::string course = Contents(dir / "c1.csv");
    EXPECT_EQ(course, Contents(dir / "c2.csv"));
    // Header, steps 0, 10000, ..., 250000.
    EXPECT_EQ(std::count(course.begin(), course.end(), '\n'), 1 + 26);
    EXPECT_EQ(course.rfind("step,Time,X,Y,Z,VX,VY,VZ,WX,WY,WZ,PhiX,PhiY,PhiZ,contacts\n0,0,-0.06,0.02,", 0), 0u);
    for (const char* png : {"v-top.png", "v-side.png"})
        EXPECT_EQ(Contents(dir / png).substr(1, 3), "PNG") << png;
}

TEST(PuttProgram, FailureAfterTheRunLeavesNoHalfWrittenCourse) {
    TTempDir dir;
    const TProgramRun r = Putt(dir, "run --time-limit 0.01 --csv c.csv --png no-such-dir/v");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err.rfind("putt: error: ", 0), 0u);
    EXPECT_TRUE(dir.Files().empty()) << dir.Files().front();
}

TEST(PuttProgram, RunWritesEveryPictureItIsAskedFor) {
    TTempDir dir;
    const TProgramRun r =
        Putt(dir, "run --time-limit 0.05 --csv c.csv --png v --path p --film f.gif --plot q.png");
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> files = dir.Files();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"c.csv", "f.gif", "p-path-side.png", "p-path-top.png", "q.png",
                                               "v-side.png", "v-top.png"}));
    EXPECT_EQ(Contents(dir / "f.gif").substr(0, 6), "GIF89a");
}

// A putt that fails in its first step (the speed overflows) still has its
// pictures: one sample, a film of two frames, plots with nothing to draw.
TEST(PuttProgram, PicturesOfAPuttStoppedByAnError) {
    TTempDir dir;
    const TProgramRun r = Putt(dir, "run --speed 1e200 --path p --film f.gif --plot q.png");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')), "outcome: error");
    for (const char* png : {"p-path-top.png", "p-path-side.png", "q.png"})
        EXPECT_EQ(Contents(dir / png).substr(1, 3), "PNG") << png;
    EXPECT_EQ(Contents(dir / "f.gif").substr(0, 6), "GIF89a");
}

TEST(PuttProgram, OnePictureThatCannotBeWrittenLeavesNoOutputAtAll) {
    TTempDir dir;
    const TProgramRun r =
        Putt(dir, "run --time-limit 0.01 --csv c.csv --path p --film f.gif --plot no-such-dir/q.png");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err.rfind("putt: error: cannot write 'no-such-dir/q.png'", 0), 0u) << r.Err;
    EXPECT_TRUE(dir.Files().empty()) << dir.Files().front();
}

// The pictures' places are checked before the putt runs: with the final side
// picture's name taken by a directory, no frame of --png-every is written.
TEST(PuttProgram, UnwritablePicturesFailBeforeThePutt) {
    TTempDir dir;
    std::filesystem::create_directory(dir / "v-side.png");
    const TProgramRun r = Putt(dir, "run --time-limit 0.01 --csv c.csv --png v --png-every 1000");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "putt: error: cannot write 'v-side.png': is a directory\n");
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"v-side.png"});
}

// A tiny map: 2 speeds x 2 offsets, 0.2 s per putt.
constexpr char kGrid[] =
    "--speed-min 0.6 --speed-max 1.2 --speed-step 0.6 --offset-min 0 --offset-max 0.07 --offset-step 0.07 "
    "--time-limit 0.2";

TEST(PuttProgram, MapIsTheSameForAnyThreadsAndShardsMergeIntoIt) {
    TTempDir dir;
    const std::string options = kGrid;
    ASSERT_EQ(Putt(dir, "map " + options + " --threads 1 -o one.csv --png one.png").Status, 0);
    ASSERT_EQ(Putt(dir, "map " + options + " --threads 2 -o two.csv").Status, 0);
    const std::string whole = Contents(dir / "one.csv");
    EXPECT_EQ(whole, Contents(dir / "two.csv"));
    EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 2 + 4);
    EXPECT_EQ(Contents(dir / "one.png").substr(1, 3), "PNG");

    for (const char* k : {"1", "2", "3"})
        ASSERT_EQ(Putt(dir, "map " + options + " --shard " + k + "/3 -o s" + k + ".csv").Status, 0);
    const TProgramRun merged = Putt(dir, "merge s3.csv s1.csv s2.csv --png merged.png");
    EXPECT_EQ(merged.Status, 0) << merged.Err;
    EXPECT_EQ(merged.Out, whole);  // to standard output when there is no -o
    EXPECT_EQ(Contents(dir / "merged.png"), Contents(dir / "one.png"));

    const TProgramRun missing = Putt(dir, "merge s1.csv s3.csv -o m.csv --png m.png");
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Err, "putt: error: shard 2/3 is missing\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "m.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir / "m.png"));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(PuttProgram, AsManyShardsAsCellsButNoMore) {
    TTempDir dir;
    const std::string grid = kGrid;
    ASSERT_EQ(Putt(dir, "map " + grid + " -o whole.csv").Status, 0);
    // The grid line, the column names and cells 0 to 3.
    const std::vector<std::string> whole = Lines(Contents(dir / "whole.csv"));
    ASSERT_EQ(whole.size(), 6u);
    // Shard 4/4 of the 4 cells holds cell 3 alone.
    ASSERT_EQ(Putt(dir, "map " + grid + " --shard 4/4 -o s4.csv").Status, 0);
    EXPECT_EQ(Contents(dir / "s4.csv"), whole[0] + "\n# shard 4/4\n" + whole[1] + "\n" + whole[5] + "\n");

    // A shard file claiming more shards than cells is refused when read.
    std::ofstream(dir / "huge.csv") << whole[0] << "\n# shard 1/2000000000\n" << whole[1] << "\n" << whole[2] << "\n";
    const TProgramRun r = Putt(dir, "merge huge.csv -o m.csv");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "putt: error: huge.csv: line 2: shard 1/2000000000: more shards than the map's 4 cells\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "m.csv"));
}

// Standard output on /dev/full, which refuses every write with "no space
// left on device".
struct TFullOutputCase {
    const char* Name;
    std::string Args;
    int Status;  // 1 when the command writes to standard output, else 0
};

TEST(PuttProgram, LostStandardOutputIsAnError) {
    TTempDir dir;
    const std::string grid = kGrid;
    ASSERT_EQ(Putt(dir, "map " + grid + " -o whole.csv").Status, 0);
    const TFullOutputCase cases[] = {
        {"RunReport", "run --time-limit 0.01", 1},
        {"MapCsv", "map " + grid + " --threads 2", 1},
        {"MergedCsv", "merge whole.csv", 1},
        {"Help", "map --help", 1},
        // Nothing goes to standard output: its state does not matter.
        {"MapToFile", "map " + grid + " -o again.csv", 0},
        {"MergeToFile", "merge whole.csv -o merged.csv", 0},
    };
    for (const TFullOutputCase& c : cases) {
        const TProgramRun r = Putt(dir, c.Args, "/dev/full");
        EXPECT_EQ(r.Status, c.Status) << c.Name;
        EXPECT_EQ(r.Err, c.Status ? "putt: error: cannot write standard output\n" : "") << c.Name;
    }
    EXPECT_EQ(Contents(dir / "again.csv"), Contents(dir / "whole.csv"));
    EXPECT_EQ(Contents(dir / "merged.csv"), Contents(dir / "whole.csv"));
}

}  // namespace
}  // namespace putt::cli
