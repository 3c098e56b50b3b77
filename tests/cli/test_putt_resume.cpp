// No work lost: `putt map` stopped by SIGINT or SIGTERM keeps its journal
// and leaves no temporary, killed by SIGKILL at any moment it loses nothing
// written, and `--resume` finishes the map with the bytes of an
// uninterrupted run; the same bytes however the work is cut (one run, 1, 4 or
// 16 shards, interrupted or not).
//
// A map is caught running by PUTT_TEST_HOLD_AT_ROWS=N: once its journal
// holds N rows it starts no further putt until a signal comes (the putt
// another thread is running finishes first, so N or N + 1 rows are kept).
// The signal then finds it at a known point however cheap its putts and
// however loaded the machine, and a map of a few cheap putts will do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "temp_dir.h"

extern char** environ;

namespace putt {
namespace {

// 4 speeds x 4 offsets across the hole and beside it: 16 cells, holed,
// lipped out and missed, each decided early (some 20 ms of work).
const std::vector<std::string> kGrid = {"--speed-min",  "0.5",   "--speed-max",  "2",    "--speed-step",
                                        "0.5",          "--offset-min", "-0.06", "--offset-max", "0.03",
                                        "--offset-step", "0.03"};
constexpr std::size_t kCells = 16;

// A `putt` running in `dir`, standard output and error to files there;
// a map held once its journal holds `hold` rows, if given.
class TPutt {
public:
    TPutt(const TTempDir& dir, std::vector<std::string> args, std::optional<std::size_t> hold = std::nullopt)
        : dir_(dir) {
        args.insert(args.begin(), PUTT_EXE);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string name = "PUTT_TEST_HOLD_AT_ROWS=";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with(name)) env.emplace_back(*e);
        if (hold) env.push_back(name + std::to_string(*hold));
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (dir / ".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string cwd = dir.Path().string();
        const std::string old = std::filesystem::current_path().string();
        std::filesystem::current_path(cwd);  // the child starts here
        const int error = posix_spawn(&pid_, PUTT_EXE, &actions, nullptr, argv.data(), envp.data());
        std::filesystem::current_path(old);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) throw std::runtime_error("cannot start putt");
    }
    ~TPutt() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    void Signal(int signal) const { ::kill(pid_, signal); }
    // The raw wait status.
    int Wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }
    std::string Err() const { return Contents(dir_ / ".stderr"); }

private:
    const TTempDir& dir_;
    pid_t pid_ = -1;
};

std::vector<std::string> Args(std::vector<std::string> args, const std::vector<std::string>& more = {}) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::vector<std::string> MapArgs(const std::vector<std::string>& more) { return Args(Args({"map"}, kGrid), more); }

// Runs to the end; returns the exit status (-1 if killed).
int PuttStatus(const TTempDir& dir, const std::vector<std::string>& args, std::string* err = nullptr) {
    TPutt putt(dir, args);
    const int status = putt.Wait();
    if (err) *err = putt.Err();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The one-machine map of kGrid, computed once.
const std::string& Reference() {
    static const std::string text = [] {
        TTempDir dir;
        if (PuttStatus(dir, MapArgs({"-o", "map.csv"})) != 0) return std::string();
        return Contents(dir / "map.csv");
    }();
    return text;
}

std::size_t RowsIn(const std::string& path) {
    const std::string text = Contents(path);
    std::size_t rows = 0;
    for (char c : text) rows += c == '\n';
    return rows;
}

// Waits until the journal at `path` holds at least `rows` lines (header
// lines included) or `putt` is gone; false if it never did.
bool WaitForLines(const std::string& path, std::size_t lines, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (RowsIn(path) >= lines) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::vector<std::string> Temporaries(const TTempDir& dir) {
    std::vector<std::string> temps;
    for (const std::string& name : dir.Files())
        if (name.starts_with(".putt-")) temps.push_back(name);
    return temps;
}

constexpr std::size_t kHeaderLines = 2;  // grid line and column names

std::string Cells(std::size_t count) { return std::to_string(count) + (count == 1 ? " cell" : " cells"); }

TEST(PuttResume, SignalKeepsTheJournalAndResumeWritesTheSameBytes) {
    ASSERT_FALSE(Reference().empty());
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        TTempDir dir;
        TPutt putt(dir, MapArgs({"--threads", "2", "-o", "map.csv", "--png", "map.png"}), 3);
        ASSERT_TRUE(WaitForLines(dir / "map.csv.partial", kHeaderLines + 3, std::chrono::seconds(60)));
        putt.Signal(signal);
        const int status = putt.Wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);  // a shell sees 128 + the signal: 143, 130
        const std::size_t kept = RowsIn(dir / "map.csv.partial") - kHeaderLines;
        EXPECT_GE(kept, 3u);
        EXPECT_LE(kept, 4u);  // and the putt of the other thread
        EXPECT_EQ(putt.Err(), "putt: interrupted: " + std::to_string(kept) + " of " + std::to_string(kCells) +
                                  " cells kept in map.csv.partial; the same command with --resume goes on "
                                  "from them\n");
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(dir / "map.csv"));

        std::string err;
        ASSERT_EQ(PuttStatus(dir, MapArgs({"--threads", "2", "-o", "map.csv", "--png", "map.png", "--resume"}), &err), 0)
            << err;
        EXPECT_EQ(err, "putt: resuming from map.csv.partial: " + Cells(kept) + " kept\n");
        EXPECT_EQ(Contents(dir / "map.csv"), Reference());
        EXPECT_TRUE(std::filesystem::exists(dir / "map.png"));
        EXPECT_FALSE(std::filesystem::exists(dir / "map.csv.partial"));
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    }
}

// On the shipped real green (the map's header names its rasters): a map
// over speed x aim of a 1 m putt stopped by a signal and resumed writes the
// bytes of an uninterrupted run.
TEST(PuttResume, OnARealGreenTheSameBytes) {
    TTempDir dir;
    const std::string greens = PUTT_SOURCE_DIR "/data/greens/";
    std::ofstream(dir / "green.toml") << "[green]\nsurface = \"" << greens << "crooked_tree_hole_07.tif\"\n"
                                      << "outline = \"" << greens << "crooked_tree_hole_07.pin_zones.tif\"\n"
                                      << "stimp = 10.0\n[hole]\nx = 494444.0\ny = 3581401.0\n"
                                      << "[putt]\nstart_x = 494443.5\nstart_y = 3581400.125\ntime_limit = 3\n";
    const std::vector<std::string> map = {"map",          "--params",     "green.toml", "--speed-min", "1.1",
                                          "--speed-max",  "1.4",          "--speed-step", "0.3",       "--aim-min",
                                          "-5",           "--aim-max",    "0",          "--aim-step",  "2.5"};
    ASSERT_EQ(PuttStatus(dir, Args(map, {"-o", "whole.csv"})), 0);
    const std::string whole = Contents(dir / "whole.csv");
    ASSERT_NE(whole.find("green.surface="), std::string::npos) << whole;
    TPutt putt(dir, Args(map, {"--threads", "2", "-o", "map.csv"}), 2);
    ASSERT_TRUE(WaitForLines(dir / "map.csv.partial", 3 + 2, std::chrono::seconds(120)));  // 3 header lines
    putt.Signal(SIGTERM);
    const int status = putt.Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string err;
    ASSERT_EQ(PuttStatus(dir, Args(map, {"--threads", "2", "-o", "map.csv", "--resume"}), &err), 0) << err;
    EXPECT_TRUE(err.starts_with("putt: resuming from map.csv.partial: ")) << err;
    EXPECT_EQ(Contents(dir / "map.csv"), whole);
}

// Putts of many seconds each (60 m/s, run to rest): a signal must not wait
// for them. They are abandoned, so none is kept; had the map waited for the
// running ones, two would be.
TEST(PuttResume, RunningPuttsAreAbandonedAtASignal) {
    TTempDir dir;
    TPutt putt(dir, {"map", "--speed-min", "60", "--speed-max", "61", "--speed-step", "1", "--offset-min", "0",
                     "--offset-max", "0.01", "--offset-step", "0.01", "--to-rest", "--time-limit", "3600",
                     "--threads", "2", "-o", "map.csv"});
    ASSERT_TRUE(WaitForLines(dir / "map.csv.partial", kHeaderLines, std::chrono::seconds(60)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the putts are running
    putt.Signal(SIGTERM);
    const int status = putt.Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(putt.Err(),
              "putt: interrupted: 0 of 4 cells kept in map.csv.partial; the same command with --resume goes on "
              "from them\n");
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
}

// Every command removes its temporaries at a signal: here a long putt
// writing its course and its views.
TEST(PuttResume, RunStoppedBySignalLeavesNoTemporary) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TTempDir dir;
        TPutt putt(dir, {"run", "--speed", "60", "--time-limit", "3600", "--csv", "course.csv", "--png", "end"});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Temporaries(dir).size() < 3 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(Temporaries(dir).size(), 3u);  // the course and two views, being written
        putt.Signal(signal);
        const int status = putt.Wait();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
        std::vector<std::string> files = dir.Files();
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{".stderr", ".stdout"})) << "no output appeared";
    }
}

// kill -9 cannot be caught: whatever it interrupts, the rows in the journal
// are whole (the last one cut at worst), and resuming again and again
// finishes the map. Killed at several moments, and with the journal's last
// row cut as a power cut would leave it.
TEST(PuttResume, KilledAtAnyMomentResumesToTheSameBytes) {
    ASSERT_FALSE(Reference().empty());
    TTempDir dir;
    const auto map = MapArgs({"--threads", "2", "-o", "map.csv", "--resume"});
    std::size_t kept = 0;
    // Kill at once, after the header, after a few rows, after more rows;
    // the map held there, the putt of its other thread running.
    const struct {
        std::size_t hold, lines;
    } moments[] = {{0, 0}, {0, kHeaderLines}, {1, kHeaderLines + 1}, {2, kHeaderLines + 2}, {7, kHeaderLines + 7},
                   {12, kHeaderLines + 12}};
    for (const auto& moment : moments) {
        SCOPED_TRACE("killed at " + std::to_string(moment.lines) + " lines");
        TPutt putt(dir, map, moment.hold);
        ASSERT_TRUE(WaitForLines(dir / "map.csv.partial", moment.lines, std::chrono::seconds(60)));
        putt.Signal(SIGKILL);
        const int status = putt.Wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the map ended before it was killed";
        const std::size_t now = RowsIn(dir / "map.csv.partial");
        if (kept > 0) EXPECT_GE(now, kept + kHeaderLines) << "rows written before were lost";
        EXPECT_LE(now, kHeaderLines + moment.hold + 1) << "held, yet rows went on";
        kept = now > kHeaderLines ? now - kHeaderLines : 0;
    }
    // A row cut in the middle: the journal loses that row only.
    const std::string journal = Contents(dir / "map.csv.partial");
    ASSERT_GT(kept, 1u);
    std::ofstream(dir / "map.csv.partial", std::ios::binary | std::ios::trunc)
        << journal.substr(0, journal.size() - 7);
    std::string err;
    ASSERT_EQ(PuttStatus(dir, map, &err), 0) << err;
    EXPECT_EQ(err, "putt: resuming from map.csv.partial: " + Cells(kept - 1) + " kept\n");
    EXPECT_EQ(Contents(dir / "map.csv"), Reference());
    EXPECT_FALSE(std::filesystem::exists(dir / "map.csv.partial"));
}

TEST(PuttResume, JournalOfAnotherMapIsRefused) {
    TTempDir dir;
    TPutt putt(dir, MapArgs({"-o", "map.csv"}), 1);
    ASSERT_TRUE(WaitForLines(dir / "map.csv.partial", kHeaderLines + 1, std::chrono::seconds(60)));
    putt.Signal(SIGTERM);
    putt.Wait();
    const std::string journal = Contents(dir / "map.csv.partial");
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        std::string Message;  // the start of standard error
    } cases[] = {
        {MapArgs({"--to-rest", "-o", "map.csv", "--resume"}), 1,
         "putt: error: map.csv.partial belongs to another map than this one: it was computed without --to-rest, "
         "this map with --to-rest"},
        {MapArgs({"-o", "map.csv", "--resume", "--time-limit", "4"}), 1,
         "putt: error: map.csv.partial belongs to another map than this one: another grid"},
        {MapArgs({"-o", "map.csv", "--resume", "--shard", "1/2"}), 1,
         "putt: error: map.csv.partial belongs to another map than this one: it is of shard 1/1, this map of "
         "shard 1/2"},
        {MapArgs({"-o", "map.csv"}), 1,
         "putt: error: map.csv.partial holds the finished cells of an interrupted map: add --resume"},
        {MapArgs({"--resume"}), 2, "putt: error: --resume needs -o"},
    };
    for (const TCase& c : cases) {
        std::string err;
        EXPECT_EQ(PuttStatus(dir, c.Args, &err), c.Status) << err;
        EXPECT_EQ(err.substr(0, c.Message.size()), c.Message);
        EXPECT_EQ(Contents(dir / "map.csv.partial"), journal);
        EXPECT_FALSE(std::filesystem::exists(dir / "map.csv"));
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    }
}

// The same bytes however the work is cut: 1, 4 or 16 shards merged, and 4
// shards each stopped by SIGTERM once it has a row and resumed.
TEST(PuttResume, SameBytesHoweverTheWorkIsCut) {
    ASSERT_FALSE(Reference().empty());
    for (int shards : {1, 4, static_cast<int>(kCells)}) {
        SCOPED_TRACE(std::to_string(shards) + " shards");
        TTempDir dir;
        std::vector<std::string> merge = {"merge", "-o", "map.csv"};
        for (int k = 1; k <= shards; ++k) {
            const std::string name = "shard-" + std::to_string(k) + ".csv";
            ASSERT_EQ(PuttStatus(dir, MapArgs({"--threads", "2", "--shard", std::to_string(k) + "/" + std::to_string(shards),
                                        "-o", name})),
                      0);
            merge.push_back(name);
        }
        ASSERT_EQ(PuttStatus(dir, merge), 0);
        EXPECT_EQ(Contents(dir / "map.csv"), Reference());
    }
    TTempDir dir;
    std::vector<std::string> merge = {"merge", "-o", "map.csv"};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("shard " + std::to_string(k) + "/4");
        const std::string name = "shard-" + std::to_string(k) + ".csv";
        const auto args = MapArgs({"--threads", "1", "--shard", std::to_string(k) + "/4", "-o", name, "--resume"});
        TPutt putt(dir, args, 1);
        ASSERT_TRUE(WaitForLines(dir / (name + ".partial"), kHeaderLines + 2, std::chrono::seconds(60)));  // and a shard line
        putt.Signal(SIGTERM);
        const int status = putt.Wait();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(RowsIn(dir / (name + ".partial")), kHeaderLines + 2);
        std::string err;
        ASSERT_EQ(PuttStatus(dir, args, &err), 0);
        EXPECT_EQ(err, "putt: resuming from " + name + ".partial: 1 cell kept\n");
        merge.push_back(name);
    }
    ASSERT_EQ(PuttStatus(dir, merge), 0);
    EXPECT_EQ(Contents(dir / "map.csv"), Reference());
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
}

}  // namespace
}  // namespace putt
