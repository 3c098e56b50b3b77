// The real `putt` program, as a user or a batch script meets it: exit
// statuses, one-line errors with the window's message for a bad number, no
// output file after a failure, files that are the same bytes every time, and
// outputs that never replace what is not a regular file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "maps/map_file.h"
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
    {"EmptySpeed", "run --speed '' --csv c.csv", "--speed needs a value"},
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
    // Counts are plain decimal numbers that fit; empty values are refused in
    // either form, and "--speed=" does not take the next argument as its value.
    // (Each with a short putt, so that a value wrongly accepted fails quickly.)
    {"EveryTooLarge", "run --every 99999999999999999999 --csv c.csv --time-limit 1e-5", "--every: '99999999999999999999' is not a whole number"},
    {"EveryHex", "run --every 0x10 --csv c.csv --time-limit 1e-5", "--every: '0x10' is not a whole number"},
    {"EveryExponent", "run --every 1e3 --csv c.csv --time-limit 1e-5", "--every: '1e3' is not a whole number"},
    {"PngEveryWithSpace", "run --png v --png-every ' 5' --time-limit 1e-5", "--png-every: ' 5' is not a whole number"},
    {"ThreadsHex", "map --threads 0x2 -o m.csv --time-limit 1e-5", "--threads: '0x2' is not a whole number"},
    {"EmptyWithEquals", "run --speed= --time-limit=1e-6 --csv c.csv", "--speed needs a value"},
    {"EmptyFileWithEquals", "run --csv= --time-limit 1e-6", "--csv needs a value"},
    {"EmptyFile", "run --csv '' --time-limit 1e-6", "--csv needs a value"},
    {"EmptyOutput", "map -o '' --png m.png --time-limit 1e-5", "--output needs a value"},
    {"MapOffsetStepAt1e16",
     "map --speed-min 1 --speed-max 1 --offset-min 1e16 --offset-max 10000000000000002 --offset-step 2 "
     "--time-limit 0.001 -o t.csv --png t.png",
     "--offset-step 2 is too small for offsets near 1e+16: neighbouring values would run as the same putt "
     "(12 significant digits)"},
    // putt odds: a stroke model, a stroke and a putt that cannot be.
    {"OddsNegativeSpread", "odds --aim-sd -1 --length-sd 5 -o m.csv --png o.png",
     "--aim-sd must be from 0 to 45 degrees"},
    {"OddsOneSpread", "odds --aim-sd 1 -o m.csv", "a stroke model needs both spreads: give --aim-sd and --length-sd together"},
    {"OddsNegativeLengthSpread", "odds --aim-sd 1 --length-sd -2", "--length-sd must be from 0 to 50 percent"},
    {"OddsSkillAndSpreads", "odds --skill tour --aim-sd 1 --length-sd 5",
     "give either --skill or the spreads (--aim-sd, --length-sd), not both"},
    {"OddsUnknownSkill", "odds --skill scratch -o m.csv", "--skill must be tour or amateur"},
    {"OddsAimWithoutSpeed", "odds --aim 1 --png o.png", "give --aim and --speed together, or neither"},
    {"OddsDistanceInsideTheHole", "odds --distance 0.03 -o m.csv",
     "--distance must be from the hole's radius (0.0504 m) to 1000 m: 0.03 m is not"},
    {"OddsDistanceInCurve", "odds --distances 1,-2 -o c.csv",
     "--distance must be from the hole's radius (0.0504 m) to 1000 m: -2 m is not"},
    {"OddsDistanceNotANumber", "odds --distance 3m", "'3m' is not a valid floating point value"},
    {"OddsStrokeInCurve", "odds --distances 1,2 --aim 0 --speed 1", "--aim and --speed are for one putt, not a curve (--distances)"},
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

TEST(PuttProgram, CountsAreDecimal) {
    TTempDir dir;
    // A leading zero is not octal: every 10 steps, not every 8.
    ASSERT_EQ(Putt(dir, "run --time-limit 3e-5 --every 010 --csv c.csv").Status, 0);
    std::vector<std::string> steps;
    for (const std::string& line : Lines(Contents(dir / "c.csv"))) steps.push_back(line.substr(0, line.find(',')));
    EXPECT_EQ(steps, (std::vector<std::string>{"step", "0", "10", "20", "30"}));
}

// ---- Outputs that are not plain new files ---------------------------------

// How the program is started for the tests below: without a shell, with its
// own umask and file size limit, and with SIGPIPE and SIGXFSZ at their
// defaults whatever the test runner ignores, so that the program's own
// handling is what is tested.
struct TChild {
    std::vector<std::string> Args;
    mode_t Umask = 022;
    rlim_t FileSizeLimit = RLIM_INFINITY;  // bytes
    int Stdout = -1;                       // descriptor for standard output; -1: a file, read back
};

// Exit status, or 128 + the signal that killed it, as a shell reports it.
TProgramRun Spawn(const TTempDir& dir, const TChild& child) {
    const std::string out_path = dir / ".stdout", err_path = dir / ".stderr";
    std::vector<char*> argv{const_cast<char*>(PUTT_EXE)};
    for (const std::string& a : child.Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        const int out = child.Stdout >= 0 ? child.Stdout : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::dup2(in, 0) < 0 ||
            ::chdir(dir.Path().c_str()) != 0)
            ::_exit(126);
        ::umask(child.Umask);
        const rlimit limit{child.FileSizeLimit, child.FileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGXFSZ, SIG_DFL);
        ::execv(PUTT_EXE, argv.data());
        ::_exit(127);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    TProgramRun run;
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
    run.Out = Contents(out_path);
    run.Err = Contents(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return run;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The tiny map's arguments with `more` after them.
std::vector<std::string> MapArgs(const std::string& more) { return Words(std::string("map ") + kGrid + " " + more); }

// The tiny map's CSV and chart, as written to plain new files.
struct TWholeMap {
    std::string Csv, Png;
};

const TWholeMap& WholeMap() {
    static const TWholeMap map = [] {
        TTempDir dir;
        const TProgramRun r = Spawn(dir, {MapArgs("-o m.csv --png m.png")});
        EXPECT_EQ(r.Status, 0) << r.Err;
        return TWholeMap{Contents(dir / "m.csv"), Contents(dir / "m.png")};
    }();
    return map;
}

unsigned Permissions(const std::string& path) {
    return static_cast<unsigned>(std::filesystem::status(path).permissions()) & 0777u;
}

// A link to an existing file replaces that file and keeps its permissions; a
// link to nothing yet creates its target with the umask's mode; the links stay.
TEST(PuttOutputs, SymbolicLinksAreWrittenThrough) {
    TTempDir dir;
    std::filesystem::create_directory(dir / "sub");
    std::ofstream(dir / "sub/old.csv") << "old\n";
    std::filesystem::permissions(dir / "sub/old.csv", std::filesystem::perms(0604));
    std::filesystem::create_symlink("sub/old.csv", dir / "link.csv");
    std::filesystem::create_symlink("sub/chart.png", dir / "link.png");  // dangling
    const TProgramRun r = Spawn(dir, {MapArgs("-o link.csv --png link.png"), 002});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.csv"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.png"));
    EXPECT_EQ(Contents(dir / "sub/old.csv"), WholeMap().Csv);
    EXPECT_EQ(Contents(dir / "sub/chart.png"), WholeMap().Png);
    EXPECT_EQ(Permissions(dir / "sub/old.csv"), 0604u);
    EXPECT_EQ(Permissions(dir / "sub/chart.png"), 0666u & ~002u);
    EXPECT_EQ(dir.Files().size(), 3u);  // sub, link.csv, link.png: no temporary left
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "sub"), {}), 2);
}

TEST(PuttOutputs, NewFilesGetTheUmasksMode) {
    TTempDir dir;
    for (const mode_t mask : {022u, 027u, 077u}) {
        std::filesystem::remove(dir / "c.csv");
        ASSERT_EQ(Spawn(dir, {Words("run --time-limit 1e-5 --csv c.csv"), mask}).Status, 0);
        EXPECT_EQ(Permissions(dir / "c.csv"), 0666u & ~mask) << std::oct << mask;
    }
}

// A FIFO gets the bytes through the FIFO itself. The reader is there first
// (so the program's open does not wait), and the map's few hundred bytes fit
// in the FIFO's buffer, so they can be read once the program has ended; a
// program that replaced the FIFO would leave the reader with nothing.
TEST(PuttOutputs, FifoIsWrittenInPlace) {
    TTempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0) << std::strerror(errno);
    const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    const TProgramRun r = Spawn(dir, {MapArgs("-o fifo")});
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
    ::close(reader);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(received, WholeMap().Csv);
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"fifo"});
}

// The null device (1, 3) takes everything; the full device (1, 7) refuses
// every write with "no space left on device", which must fail the command
// and leave its other output as it was. Both stay devices.
TEST(PuttOutputs, CharacterDevicesAreWrittenInPlace) {
    TTempDir dir;
    if (::geteuid() != 0) GTEST_SKIP() << "making device nodes (mknod) needs root";
    if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "mknod is not allowed here (no CAP_MKNOD): " << std::strerror(errno);
    struct statvfs fs;
    if (::statvfs(dir.Path().c_str(), &fs) == 0 && (fs.f_flag & ST_NODEV))
        GTEST_SKIP() << "the temporary directory's file system is mounted nodev: its devices cannot be opened";
    std::ofstream(dir / "m.csv") << "old\n";

    const TProgramRun to_null = Spawn(dir, {MapArgs("-o null")});
    EXPECT_EQ(to_null.Status, 0) << to_null.Err;
    const TProgramRun to_full = Spawn(dir, {MapArgs("-o m.csv --png full")});
    EXPECT_EQ(to_full.Status, 1);
    EXPECT_EQ(to_full.Err, "putt: error: cannot write 'full': No space left on device\n");
    EXPECT_EQ(Contents(dir / "m.csv"), "old\n");
    for (const char* name : {"null", "full"}) EXPECT_TRUE(std::filesystem::is_character_file(dir / name)) << name;
    EXPECT_EQ(dir.Files().size(), 3u);
}

// The temporary's name does not grow with the target's: 250 bytes is fine.
TEST(PuttOutputs, LongFileName) {
    TTempDir dir;
    const std::string name = std::string(246, 'm') + ".csv";
    const TProgramRun r = Spawn(dir, {MapArgs("-o " + name)});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Contents(dir / name), WholeMap().Csv);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{name});
}

TEST(PuttOutputs, DirectoryIsRefusedInOneLine) {
    TTempDir dir;
    std::filesystem::create_directory(dir / "d.csv");
    const TProgramRun r = Spawn(dir, {MapArgs("-o d.csv")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "putt: error: cannot write 'd.csv': is a directory\n");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"d.csv"});
}

// A file size limit stands for a full disk: the write that crosses it fails
// (EFBIG), and the command must replace neither of its two earlier files,
// remove its temporaries and name the target, not the temporary.
struct TFullDiskCase {
    const char* Name;
    std::string Args;
    const char* First;   // the two outputs, in the order they are written
    const char* Second;
    bool SecondFails;    // else the first one does
    // The file the message names, if not the one that fails: a map's
    // journal, the same rows as its CSV, crosses the limit first.
    const char* Named = nullptr;
};

TEST(PuttOutputs, FullDiskDuringTwoOutputsLeavesBothEarlierFiles) {
    const TFullDiskCase cases[] = {
        {"MapChartFails", std::string("map ") + kGrid + " -o a.csv --png b.png", "a.csv", "b.png", true},
        {"MapCsvFails", std::string("map ") + kGrid + " -o a.csv --png b.png", "a.csv", "b.png", false, "a.csv.partial"},
        {"MergeChartFails", "merge whole.csv -o a.csv --png b.png", "a.csv", "b.png", true},
        {"RunPicturesFail", "run --time-limit 0.01 --every 10000 --csv a.csv --png b", "a.csv", "b-top.png", true},
        // The film is written while the putt runs, the path and the plot after it.
        {"RunFilmFails", "run --time-limit 0.05 --every 10000 --csv a.csv --film b.gif", "a.csv", "b.gif", true},
        {"RunPathFails", "run --time-limit 0.05 --every 10000 --csv a.csv --path b", "a.csv", "b-path-top.png", true},
        {"RunPlotFails", "run --time-limit 0.05 --every 10000 --csv a.csv --plot b.png", "a.csv", "b.png", true},
    };
    for (const TFullDiskCase& c : cases) {
        TTempDir dir;
        std::ofstream(dir / "whole.csv") << WholeMap().Csv;
        // The sizes the outputs have, from a run without a limit.
        ASSERT_EQ(Spawn(dir, {Words(c.Args)}).Status, 0) << c.Name;
        const auto first = std::filesystem::file_size(dir / c.First);
        const auto second = std::filesystem::file_size(dir / c.Second);
        // A limit the first output just fits and the second does not, or
        // one the first output crosses.
        ASSERT_LT(first, second) << c.Name;
        const rlim_t limit = c.SecondFails ? first : first - 1;
        std::ofstream(dir / c.First) << "earlier first\n";
        std::ofstream(dir / c.Second) << "earlier second\n";
        const std::vector<std::string> before = dir.Files();

        const TProgramRun r = Spawn(dir, {Words(c.Args), 022, limit});
        EXPECT_EQ(r.Status, 1) << c.Name;
        EXPECT_EQ(r.Err, std::string("putt: error: cannot write '") +
                             (c.Named ? c.Named : c.SecondFails ? c.Second : c.First) + "': File too large\n")
            << c.Name;
        EXPECT_EQ(Contents(dir / c.First), "earlier first\n") << c.Name;
        EXPECT_EQ(Contents(dir / c.Second), "earlier second\n") << c.Name;
        EXPECT_EQ(dir.Files(), before) << c.Name << ": a temporary is left";
    }
}

// Standard output whose reader has gone: the write fails with EPIPE instead
// of the program dying of SIGPIPE, and the status and message say so.
TEST(PuttOutputs, ClosedPipeIsAnErrorWithAMessage) {
    const std::vector<std::string> commands[] = {Words("run --time-limit 0.01"), MapArgs("")};
    for (const std::vector<std::string>& args : commands) {
        TTempDir dir;
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);  // the reader has gone before the first write
        const TProgramRun r = Spawn(dir, {args, 022, RLIM_INFINITY, ends[1]});
        ::close(ends[1]);
        EXPECT_EQ(r.Status, 1) << args[0] << ": " << (r.Status > 128 ? "killed by a signal" : "");
        EXPECT_EQ(r.Err, "putt: error: cannot write standard output\n") << args[0];
        EXPECT_TRUE(dir.Files().empty()) << args[0];
    }
}

// A shard damaged after the map wrote it is refused, with the file and the
// line, and nothing is written.
TEST(PuttOutputs, CorruptShardIsRefused) {
    TTempDir dir;
    ASSERT_EQ(Spawn(dir, {MapArgs("--shard 1/2 -o s1.csv")}).Status, 0);
    ASSERT_EQ(Spawn(dir, {MapArgs("--shard 2/2 -o s2.csv")}).Status, 0);
    // Shard 2/2 holds cells 1 and 3; replace the time (sixth field) of cell 3.
    std::vector<std::string> lines = Lines(Contents(dir / "s2.csv"));
    ASSERT_EQ(lines.size(), 5u);
    std::string& row = lines[4];
    std::size_t at = 0;
    for (int comma = 0; comma < 5; ++comma) at = row.find(',', at) + 1;
    row.replace(at, row.find(',', at) - at, "not-a-time");
    std::ofstream out(dir / "s2.csv");
    for (const std::string& line : lines) out << line << '\n';
    out.close();

    const TProgramRun r = Spawn(dir, {Words("merge s1.csv s2.csv -o m.csv --png m.png")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "putt: error: s2.csv: line 5: time 'not-a-time' is not a number\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "m.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir / "m.png"));
}

// The parameter file: the printed defaults change no byte of any output; a
// file's time limit applies unless --time-limit is given.
TEST(PuttParams, PrintedDefaultsGiveTheSameBytesAsNoFile) {
    TTempDir dir;
    const TProgramRun printed = Putt(dir, "params", "d.toml");
    ASSERT_EQ(printed.Status, 0) << printed.Err;
    const TProgramRun plain = Putt(dir, "run --csv a.csv --every 5000");
    const TProgramRun with = Putt(dir, "run --params d.toml --csv b.csv --every 5000");
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    ASSERT_EQ(with.Status, 0) << with.Err;
    EXPECT_EQ(with.Out, plain.Out);
    EXPECT_EQ(Contents(dir / "b.csv"), Contents(dir / "a.csv"));
    const std::string grid = "map --speed-min 1.2 --speed-max 1.8 --speed-step 0.3 --offset-max 0.04 --offset-step 0.04";
    ASSERT_EQ(Putt(dir, grid + " -o a-map.csv").Status, 0);
    ASSERT_EQ(Putt(dir, grid + " --params d.toml -o b-map.csv").Status, 0);
    EXPECT_EQ(Contents(dir / "b-map.csv"), Contents(dir / "a-map.csv"));
    EXPECT_EQ(Contents(dir / "a-map.csv").find("# params"), std::string::npos);
}

TEST(PuttParams, TheFilesTimeLimitUnlessOneIsGiven) {
    TTempDir dir;
    std::ofstream(dir / "short.toml") << "[putt]\ntime_limit = 0.1\n";
    const TProgramRun file = Putt(dir, "run --params short.toml");
    EXPECT_NE(file.Out.find("time limit reached after 100000 steps"), std::string::npos) << file.Out;
    const TProgramRun given = Putt(dir, "run --params short.toml --time-limit 0.2");
    EXPECT_NE(given.Out.find("time limit reached after 200000 steps"), std::string::npos) << given.Out;
}

// A map's header is enough to compute it again: the grid line's options and
// the parameter line's keys, one per line, as a parameter file.
TEST(PuttParams, AMapIsComputedAgainFromItsHeader) {
    TTempDir dir;
    std::ofstream(dir / "green.toml") << "[green]\nstimp = 11.5\n[hole]\nradius = 0.054\n";
    ASSERT_EQ(Putt(dir, "map --speed-min 1.4 --speed-max 1.6 --speed-step 0.2 --offset-max 0.02 --offset-step 0.04 "
                        "--time-limit 2 --params green.toml -o a.csv")
                  .Status,
              0);
    const std::string first = Contents(dir / "a.csv");
    EXPECT_NE(first.find("\n# params hole.radius=0.054 green.rolling_arm="), std::string::npos) << first;
    ASSERT_EQ(std::system(("cd '" + dir.Path().string() + "' && sed -n 's/^# params //p' a.csv | tr ' ' '\\n' > b.toml")
                              .c_str()),
              0);
    const TProgramRun again = Putt(dir, "map $(sed -n '1s/^# putt map //p' a.csv) --params b.toml -o c.csv");
    ASSERT_EQ(again.Status, 0) << again.Err;
    EXPECT_EQ(Contents(dir / "c.csv"), first);
}

struct TBadParams {
    const char* Name;
    const char* Text;     // of f.toml
    const char* Message;  // the whole first line of standard error
    friend void PrintTo(const TBadParams& c, std::ostream* os) { *os << c.Name; }
};

class BadParamsTest : public testing::TestWithParam<TBadParams> {};

TEST_P(BadParamsTest, ExitsWithStatus2AndWritesNothing) {
    for (const char* command : {"run --params f.toml --csv c.csv --png v", "map --params f.toml -o m.csv --png m.png",
                                "params --params f.toml"}) {
        TTempDir dir;
        std::ofstream(dir / "f.toml") << GetParam().Text;
        const TProgramRun r = Putt(dir, command);
        EXPECT_EQ(r.Status, 2) << command;
        EXPECT_EQ(r.Err, std::string("putt: error: ") + GetParam().Message + "\n") << command;
        EXPECT_EQ(r.Out, "") << command;
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"f.toml"}) << command;
    }
}

const TBadParams kBadParams[] = {
    {"UnknownKey", "[ball]\ncolour = 1\n", "f.toml:2: ball.colour: unknown key (putt params lists the keys)"},
    {"WrongType", "[hole]\nradius = \"big\"\n", "f.toml:2: hole.radius: must be a number"},
    {"ZeroTimeStep", "[simulation]\ntime_step = 0\n",
     "f.toml:2: simulation.time_step: 0 is outside its physical range: must be from 1e-09 to 0.0001"},
    {"HoleSmallerThanTheBall", "[hole]\nradius = 0.02\n",
     "f.toml:2: hole.radius: the hole's radius (0.02 m) must be larger than the ball's (0.02135 m)"},
    {"StimpAndArm", "[green]\nrolling_arm = 0.001\nstimp = 11\n",
     "f.toml:3: green.stimp: green.stimp (line 3) and green.rolling_arm (line 2) both set the green's rolling "
     "resistance: give one of the two"},
};

INSTANTIATE_TEST_SUITE_P(PuttParams, BadParamsTest, testing::ValuesIn(kBadParams),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PuttParams, MissingFile) {
    TTempDir dir;
    const TProgramRun r = Putt(dir, "run --params none.toml --csv c.csv");
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, "putt: error: none.toml: cannot read the parameter file: No such file or directory\n");
    EXPECT_TRUE(dir.Files().empty());
}

// `putt ARGS` with standard input from `feeder` (a shell pipeline).
TProgramRun PuttFed(const TTempDir& dir, const std::string& feeder, const std::string& args) {
    const std::string command =
        "cd '" + dir.Path().string() + "' && " + feeder + " | '" PUTT_EXE "' " + args + " > .stdout 2> .stderr";
    const int raw = std::system(command.c_str());
    TProgramRun run;
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.Out = Contents(dir / ".stdout");
    run.Err = Contents(dir / ".stderr");
    std::filesystem::remove(dir / ".stdout");
    std::filesystem::remove(dir / ".stderr");
    return run;
}

// A directory or a device as the parameter file is refused by every command
// that takes one, in one line and before anything is written; it is not read
// as an empty file, the defaults. An endless pipe is refused past the
// largest parameter file, not read into memory.
TEST(PuttParams, OnlyARegularFileOrAPipeOfAtMostAMegabyte) {
    const std::pair<std::string, std::string> files[] = {
        {"d", "d: cannot read the parameter file: it is a directory, not a regular file or a pipe"},
        {"/dev/zero", "/dev/zero: cannot read the parameter file: it is a character device, not a regular file or a pipe"},
    };
    for (const auto& [file, message] : files)
        for (const std::string command : {"run --csv c.csv --png v", "map -o m.csv --png m.png", "params",
                                          "aim -o a.csv --png a.png"}) {
            TTempDir dir;
            std::filesystem::create_directory(dir / "d");
            const TProgramRun r = Putt(dir, command + " --params " + file);
            EXPECT_EQ(r.Status, 2) << command;
            EXPECT_EQ(r.Err, "putt: error: " + message + "\n") << command;
            EXPECT_EQ(r.Out, "") << command;
            EXPECT_EQ(dir.Files(), std::vector<std::string>{"d"}) << command;
        }
    TTempDir dir;
    const TProgramRun r = PuttFed(dir, "yes '# a comment'", "run --params /dev/stdin --csv c.csv");
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, "putt: error: /dev/stdin: cannot read the parameter file: larger than 1048576 bytes, and no "
                     "parameter file is that large\n");
    EXPECT_TRUE(dir.Files().empty());
    // A pipe of a parameter file is a parameter file.
    const TProgramRun piped = PuttFed(dir, "printf '[putt]\\ntime_limit = 0.1\\n'", "run --params /dev/stdin");
    EXPECT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_NE(piped.Out.find("time limit reached after 100000 steps"), std::string::npos) << piped.Out;
}

// The same for map files: a shard that is a directory, or a pipe of zeros
// (refused at its first line's bound, having read no more), and a journal
// larger than the largest map's (a sparse file: refused from its size, unread).
TEST(PuttOutputs, MapFilesThatAreNotMapFilesAreRefused) {
    TTempDir dir;
    std::filesystem::create_directory(dir / "d");
    const TProgramRun shard = Putt(dir, "merge d -o m.csv");
    EXPECT_EQ(shard.Status, 1);
    EXPECT_EQ(shard.Err, "putt: error: d: cannot read the map file: it is a directory, not a regular file or a pipe\n");
    const TProgramRun zeros = PuttFed(dir, "cat /dev/zero", "merge /dev/stdin -o m.csv");
    EXPECT_EQ(zeros.Status, 1);
    EXPECT_EQ(zeros.Err, "putt: error: /dev/stdin: line 1: longer than 4096 bytes, and no line of a map file is that "
                         "long\n");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"d"});

    std::filesystem::remove(dir / "d");
    {
        std::ofstream journal(dir / "m.csv.partial");
    }
    std::filesystem::resize_file(dir / "m.csv.partial", kMaxMapFileBytes + 1);
    const TProgramRun resumed = Spawn(dir, {MapArgs("-o m.csv --resume")});
    EXPECT_EQ(resumed.Status, 1);
    EXPECT_EQ(resumed.Err, "putt: error: m.csv.partial: cannot read the journal: larger than " +
                               std::to_string(kMaxMapFileBytes) + " bytes, and no journal is that large\n");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"m.csv.partial"});
}

}  // namespace
}  // namespace putt::cli

namespace putt::cli {
namespace {

// A map over speed x aim on a sloped green: shards merge into it, its header
// and column say aim, and putt aim's answer is a holed cell of its own map.
TEST(PuttSlope, AimMapAndTheLineThatHolesIt) {
    TTempDir dir;
    {
        std::ofstream toml(dir / "green.toml");
        toml << "[green]\nstimp = 10.0\nslope = 2.0\nslope_direction = 90.0\n[putt]\nstart_distance = 0.3\n";
    }
    const std::string grid =
        "--params green.toml --speed-min 0.5 --speed-max 0.9 --speed-step 0.2 --aim-min -8 --aim-max 0 "
        "--aim-step 4 --time-limit 4";
    ASSERT_EQ(Putt(dir, "map " + grid + " -o whole.csv").Status, 0);
    const std::vector<std::string> whole = Lines(Contents(dir / "whole.csv"));
    ASSERT_GE(whole.size(), 3u);
    EXPECT_NE(whole[0].find(" --aim-min -8 --aim-max 0 --aim-step 4 "), std::string::npos) << whole[0];
    EXPECT_EQ(whole[2].rfind("cell,speed,aim,outcome,", 0), 0u) << whole[2];
    for (const char* k : {"1", "2"}) ASSERT_EQ(Putt(dir, "map " + grid + " --shard " + k + "/2 -o s" + k + ".csv").Status, 0);
    const TProgramRun merged = Putt(dir, "merge s2.csv s1.csv");
    EXPECT_EQ(merged.Status, 0) << merged.Err;
    EXPECT_EQ(merged.Out, Contents(dir / "whole.csv"));

    const TProgramRun both = Putt(dir, "map --aim-min 1 --offset-min 0");
    EXPECT_EQ(both.Status, 2);
    EXPECT_NE(both.Err.find("not both"), std::string::npos) << both.Err;

    const TProgramRun aim = Putt(dir, "aim --params green.toml --distance 0.3 --speed-min 0.5 --speed-max 0.9 "
                                      "--speed-step 0.2 --aim-min -8 --aim-max 0 --aim-step 4 --time-limit 4 "
                                      "-o aim.csv");
    ASSERT_EQ(aim.Status, 0) << aim.Err;
    // The very map putt map computes.
    EXPECT_EQ(Contents(dir / "aim.csv"), Contents(dir / "whole.csv"));
    const auto value_after = [&](const std::string& key) {
        const std::size_t at = aim.Out.find("\n" + key + ": ");
        EXPECT_NE(at, std::string::npos) << aim.Out;
        const std::size_t from = at + key.size() + 3;
        return aim.Out.substr(from, aim.Out.find(' ', from) - from);
    };
    const std::string speed = value_after("speed"), angle = value_after("aim");
    int found = 0;
    for (const std::string& row : whole)
        if (row.find("," + speed + "," + angle + ",holed,") != std::string::npos) ++found;
    EXPECT_EQ(found, 1) << aim.Out;
    EXPECT_NE(aim.Out.find("without the hole: at rest"), std::string::npos) << aim.Out;
}

// The default grid of `putt aim` for the README's putt (3 m on a stimp 10
// green, 2 % across): it holds the README's map (1.8 to 2.35 m/s, -7.75 to
// -2.25 degrees), whose holing region does not reach that map's edge, and
// the 17 aims the docs promise. Putts of 10 steps: only the grid is wanted.
TEST(PuttAim, TheDefaultGridHoldsTheReadmesHolingRegion) {
    TTempDir dir;
    std::ofstream(dir / "green.toml") << "[green]\nstimp = 10.0\nslope = 2.0\nslope_direction = 90.0\n";
    const TProgramRun r = Putt(dir, "aim --params green.toml --distance 3 --time-limit 1e-5");
    ASSERT_EQ(r.Status, 0) << r.Err;
    double s0, s1, ds, a0, a1, da;
    int putts;
    const std::size_t at = r.Out.find("\nmap: ");
    ASSERT_NE(at, std::string::npos) << r.Out;
    ASSERT_EQ(std::sscanf(r.Out.c_str() + at, "\nmap: speeds %lf to %lf m/s by %lf, aims %lf to %lf degrees by %lf: %d",
                          &s0, &s1, &ds, &a0, &a1, &da, &putts),
              7)
        << r.Out;
    EXPECT_LE(s0, 1.8) << r.Out;
    EXPECT_GE(s1, 2.35) << r.Out;
    EXPECT_LE(a0, -7.75) << r.Out;
    EXPECT_GE(a1, -2.25) << r.Out;
    EXPECT_EQ(std::lround((a1 - a0) / da) + 1, 17) << r.Out;
    EXPECT_EQ(putts, (std::lround((s1 - s0) / ds) + 1) * 17) << r.Out;
}

// One angle, one putt: singular. A 1 m putt on the default green struck 1
// degree off the line: the ball crosses the hole 17 mm off its centre at
// 0.8 m/s, and holes.
TEST(PuttAim, OneDegreeAndOnePutt) {
    TTempDir dir;
    const TProgramRun r = Putt(dir, "aim --distance 1 --speed-min 1.5 --speed-max 1.5 --speed-step 0.1 --aim-min 1 "
                                    "--aim-max 1 --aim-step 1");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("\nmap: speeds 1.5 to 1.5 m/s by 0.1, aims 1 to 1 degrees by 1: 1 putt\n"), std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("\nholed: 1 of 1 putt\naim: 1 degree (at 1.5 m/s it holes from 1 to 1 degrees: 1 degree "
                         "wide)\nspeed: 1.5 m/s (at 1 degree it holes"),
              std::string::npos)
        << r.Out;
}

// `run --help` says where an aimed putt starts: on the line to the hole,
// struck off it (not along an aim line through the hole).
TEST(PuttAim, RunHelpSaysTheBallStartsOnTheLineToTheHole) {
    TTempDir dir;
    const TProgramRun r = Putt(dir, "run --help");
    ASSERT_EQ(r.Status, 0);
    std::string help = r.Out;
    std::replace(help.begin(), help.end(), '\n', ' ');
    help.erase(std::unique(help.begin(), help.end(), [](char a, char b) { return a == ' ' && b == ' '; }), help.end());
    EXPECT_NE(help.find("it starts on that line, the start distance short of the hole's centre, and is aimed off it"),
              std::string::npos)
        << r.Out;
    EXPECT_EQ(help.find("rolls along it"), std::string::npos) << r.Out;
}

}  // namespace
}  // namespace putt::cli
