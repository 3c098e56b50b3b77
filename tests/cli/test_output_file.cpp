// Output files appear whole or not at all, and the two pictures of a frame
// appear both or neither.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/output_file.h"
#include "cli/view_frames.h"
#include "sim/initial_position.h"
#include "temp_dir.h"

namespace putt::cli {
namespace {

TEST(OutputFile, CommitLeavesOnlyTheWholeFile) {
    TTempDir dir;
    {
        // The inner scope ends before the last two checks, so they see the directory after both
        // Commit() and the destructor have run.
        TOutputFile out(dir / "a.csv");
        out.Stream() << "x,y\n1,2\n";
        EXPECT_EQ(dir.Files().size(), 1u);  // only the temporary
        EXPECT_FALSE(std::filesystem::exists(dir / "a.csv"));
        out.Commit();
    }
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"a.csv"});
    EXPECT_EQ(Contents(dir / "a.csv"), "x,y\n1,2\n");
}

TEST(OutputFile, WithoutCommitNothingIsLeftAndAnOldFileStays) {
    TTempDir dir;
    {
        // The unnamed stream closes at the end of this statement, so the old bytes are on disk
        // before TOutputFile takes the same path.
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
        // rfind with position 0 matches only at the start, so the reason after the colon may vary
        // with the system.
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

// Sorted so that a comparison with a literal list does not depend on the order in which Files()
// returns the names.
std::vector<std::string> SortedFiles(const TTempDir& dir) {
    std::vector<std::string> names = dir.Files();
    std::sort(names.begin(), names.end());
    return names;
}

// Eight bytes without a zero among them, so comparing a std::string with this array stops at the
// right place.
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

TEST(SaveViews, WritesBothPictures) {
    TTempDir dir;
    // One picture replaces an earlier file and the other is new, so a single call covers both.
    std::ofstream(dir / "v-top.png") << "old top\n";
    SetInitialPosition("1.95", "0");
    SaveViews(dir / "v-top.png", dir / "v-side.png");
    EXPECT_EQ(SortedFiles(dir), (std::vector<std::string>{"v-side.png", "v-top.png"}));
    // The old text is also eight bytes long, but differs, so a top picture left unreplaced fails
    // here.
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
    // In the first two cases the top could be written, so it must not be replaced before the side
    // is known to work. In the last two, new-side.png must not appear.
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
        // Compared inside EXPECT_TRUE so that a failure prints this short message instead of a
        // picture's bytes.
        EXPECT_TRUE(Contents(dir / "old-top.png") == "old top\n") << c.Name << ": old-top.png was replaced";
        // Files() does not list what is inside a subdirectory, so a temporary left in there would
        // show only here.
        EXPECT_TRUE(std::filesystem::is_empty(dir / "taken.png")) << c.Name;
    }
}

}  // namespace
}  // namespace putt::cli
