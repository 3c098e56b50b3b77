// Output files appear whole or not at all, never replace what is not a
// regular file, and the outputs of a set appear all or none.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "outputs/output_file.h"
#include "pictures/view_frames.h"
#include "sim/initial_position.h"
#include "temp_dir.h"

namespace putt {
namespace {

TEST(OutputFile, CommitLeavesOnlyTheWholeFile) {
    TTempDir dir;
    {
        TOutputFile out(dir / "a.csv");
        out.Stream() << "x,y\n1,2\n";
        // Only the temporary, under a name that says whose it is.
        ASSERT_EQ(dir.Files().size(), 1u);
        EXPECT_TRUE(std::regex_match(dir.Files()[0],
                                     std::regex("\\.putt-" + std::to_string(::getpid()) + "-[A-Za-z0-9]{6}\\.tmp")))
            << dir.Files()[0];
        EXPECT_FALSE(std::filesystem::exists(dir / "a.csv"));
        out.Commit();
    }
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"a.csv"});
    EXPECT_EQ(Contents(dir / "a.csv"), "x,y\n1,2\n");
}

TEST(OutputFile, WithoutCommitNothingIsLeftAndAnOldFileStays) {
    TTempDir dir;
    {
        std::ofstream(dir / "old.csv") << "old\n";
        TOutputFile out(dir / "old.csv");
        out.Stream() << "half a fi";
        TOutputFile other(dir / "new.csv");
        other.Stream() << "half";
    }  // e.g. an exception unwinds here
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"old.csv"});
    EXPECT_EQ(Contents(dir / "old.csv"), "old\n");
}

TEST(OutputFile, UnwritablePlaceIsReportedWithThePath) {
    TTempDir dir;
    const std::string path = dir / "no-such-dir/a.csv";
    try {
        TOutputFile out(path);
        FAIL() << "opened";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cannot write '" + path + "': ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(dir.Files().empty());
}

TEST(OutputFile, DirectoryIsRefusedAtOnce) {
    TTempDir dir;
    std::filesystem::create_directory(dir / "taken.csv");
    try {
        TOutputFile out(dir / "taken.csv");
        FAIL() << "opened";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write '" + (dir / "taken.csv") + "': is a directory");
    }
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"taken.csv"});
}

// The temporary's name is short: any name the file system takes for the
// target works, up to NAME_MAX (255 bytes).
TEST(OutputFile, LongestNamesWork) {
    TTempDir dir;
    for (std::size_t length : {244u, 250u, 255u}) {
        const std::string name(length, 'n');
        TOutputFile out(dir / name);
        out.Stream() << length;
        out.Commit();
        EXPECT_EQ(Contents(dir / name), std::to_string(length));
    }
    EXPECT_EQ(dir.Files().size(), 3u);
}

TEST(OutputFile, ExistingFileKeepsItsPermissions) {
    TTempDir dir;
    std::ofstream(dir / "kept.csv") << "old\n";
    std::filesystem::permissions(dir / "kept.csv", std::filesystem::perms(0604));
    TOutputFile out(dir / "kept.csv");
    out.Stream() << "new\n";
    out.Commit();
    EXPECT_EQ(Contents(dir / "kept.csv"), "new\n");
    EXPECT_EQ(static_cast<int>(std::filesystem::status(dir / "kept.csv").permissions()), 0604);
}

// A set whose last output cannot be finished replaces none of them.
TEST(OutputSet, FailureAtTheEndLeavesEveryEarlierFile) {
    if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
    TTempDir dir;
    std::ofstream(dir / "a.csv") << "old a\n";
    {
        TOutputSet set;
        set.Add(dir / "a.csv").Stream() << "new a\n";
        set.Add(dir / "b.csv").Stream() << "new b\n";
        set.Add("/dev/full").Stream() << "lost\n";  // refuses every write: no space left on device
        try {
            set.Commit();
            ADD_FAILURE() << "committed";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "cannot write '/dev/full': No space left on device");
        }
    }
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"a.csv"});
    EXPECT_EQ(Contents(dir / "a.csv"), "old a\n");
}

// A listening Unix socket as the output: the bytes arrive through a
// connection, and the socket stays.
TEST(OutputFile, SocketIsWrittenInPlace) {
    TTempDir dir;
    const std::string path = dir / "s";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    {
        TOutputFile out(path);  // connects; the listener's backlog takes it
        EXPECT_TRUE(out.InPlace());
        out.Stream() << "through the socket\n";
        out.Commit();
    }
    const int connection = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    std::string received(64, '\0');
    const ssize_t n = ::read(connection, received.data(), received.size());
    ::close(connection);
    ::close(listener);
    EXPECT_EQ(received.substr(0, n > 0 ? static_cast<std::size_t>(n) : 0), "through the socket\n");
    EXPECT_TRUE(std::filesystem::is_socket(path));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"s"});
}

std::vector<std::string> SortedFiles(const TTempDir& dir) {
    std::vector<std::string> names = dir.Files();
    std::sort(names.begin(), names.end());
    return names;
}

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

TEST(SaveViews, WritesBothPictures) {
    TTempDir dir;
    std::ofstream(dir / "v-top.png") << "old top\n";
    SetInitialPosition("1.95", "0");
    SaveViews(dir / "v-top.png", dir / "v-side.png");
    EXPECT_EQ(SortedFiles(dir), (std::vector<std::string>{"v-side.png", "v-top.png"}));
    for (const char* name : {"v-top.png", "v-side.png"}) EXPECT_EQ(Contents(dir / name).substr(0, 8), kPngSignature);
}

struct TBadViewsCase {
    const char* Name;
    const char* Top;
    const char* Side;
};

// A directory "taken.png" and an earlier top picture "old-top.png" are there
// before each call; every call fails and must leave both exactly as they were.
TEST(SaveViews, BothOrNeither) {
    const TBadViewsCase cases[] = {
        {"SideInMissingDirectory", "old-top.png", "missing/side.png"},
        {"SideIsADirectory", "old-top.png", "taken.png"},
        {"TopInMissingDirectory", "missing/top.png", "new-side.png"},
        {"TopIsADirectory", "taken.png", "new-side.png"},
    };
    SetInitialPosition("1.95", "0");
    for (const TBadViewsCase& c : cases) {
        TTempDir dir;
        std::filesystem::create_directory(dir / "taken.png");
        std::ofstream(dir / "old-top.png") << "old top\n";
        EXPECT_THROW(SaveViews(dir / c.Top, dir / c.Side), std::runtime_error) << c.Name;
        EXPECT_EQ(SortedFiles(dir), (std::vector<std::string>{"old-top.png", "taken.png"})) << c.Name;
        EXPECT_TRUE(Contents(dir / "old-top.png") == "old top\n") << c.Name << ": old-top.png was replaced";
        EXPECT_TRUE(std::filesystem::is_empty(dir / "taken.png")) << c.Name;
    }
}

}  // namespace
}  // namespace putt
