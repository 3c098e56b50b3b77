// Output files appear whole or not at all.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/output_file.h"
#include "temp_dir.h"

namespace putt::cli {
namespace {

TEST(OutputFile, CommitLeavesOnlyTheWholeFile) {
    TTempDir dir;
    {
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

}  // namespace
}  // namespace putt::cli
