// The parameter file: the printed defaults read back to the same bits, a file
// may set any subset, and every kind of bad file is refused with its file,
// line and key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "params/params_file.h"
#include "params/stimp.h"
#include "temp_dir.h"

namespace putt {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Bit for bit, -0.0 and 0.0 apart (operator== would call them equal).
bool SameBits(const TUserParams& a, const TUserParams& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ParamsFile, PrintedDefaultsReadBackToTheSameBits) {
    const std::string text = ParamsFileText(TUserParams{}, 5);
    const TParamsFile file = ReadParamsText(text, "defaults.toml");
    EXPECT_TRUE(SameBits(file.Params, TUserParams{}));
    ASSERT_TRUE(file.TimeLimit);
    EXPECT_EQ(*file.TimeLimit, 5.0);
    EXPECT_FALSE(file.Stimp) << "the reading is only a comment in the printed file";
    EXPECT_EQ(NonDefaultParams(file.Params), "");
}

TEST(ParamsFile, EveryKeyHasItsUnitOrMeaningInAComment) {
    std::istringstream lines(ParamsFileText(TUserParams{}, 5));
    int keys = 0;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#' && line[0] != '[') {
            ++keys;
            EXPECT_NE(line.find(" # "), std::string::npos) << line;
        }
    // The real green's surface, outline and positions are comments in the
    // defaults (they need a raster); the cup's plane radius is a key.
    EXPECT_EQ(keys, 2 + 3 + 2 + 2 + 4 * 4 + 4 + 2) << "ball, hole, putt, slope, surfaces, air, simulation";
}

TEST(ParamsFile, ValuesThatNeedAllSeventeenDigitsReadBackExactly) {
    TUserParams set;
    set.BallMass = 0.1 + 0.2;                       // 0.30000000000000004
    set.BallRadius = std::nextafter(0.02135, 1.0);  // one ulp above the default
    set.HoleRadius = 0.054;
    set.Friction[skRim] = 1.0 / 3;
    set.Dt = 5e-7;
    set.SlopeDirection = -0.0;  // a sign that only the bits show
    const TParamsFile file = ReadParamsText(ParamsFileText(set, 2.5), "set.toml");
    EXPECT_TRUE(SameBits(file.Params, set));
    EXPECT_EQ(*file.TimeLimit, 2.5);
    // The map header's form reads back too, one key per line.
    std::string toml = NonDefaultParams(set);
    for (char& c : toml)
        if (c == ' ') c = '\n';
    EXPECT_TRUE(SameBits(ReadUserParamsText(toml), set)) << toml;
}

TEST(ParamsFile, AFileSetsOnlyWhatItNames) {
    const TParamsFile file = ReadParamsText(
        "[ball]\nmass = 0.05\n[hole]\nradius = 0.054\n[rim]\nfriction = 1  # a whole number is a number\n", "f");
    TUserParams expected;
    expected.BallMass = 0.05;
    expected.HoleRadius = 0.054;
    expected.Friction[skRim] = 1;
    EXPECT_TRUE(SameBits(file.Params, expected));
    EXPECT_FALSE(file.TimeLimit);
    EXPECT_EQ(NonDefaultParams(file.Params), "ball.mass=0.05 hole.radius=0.054 rim.friction=1.0");
    EXPECT_TRUE(SameBits(ReadParamsText("", "empty.toml").Params, TUserParams{}));
}

// The message of the TParamsError reading `path` throws; "" if it reads.
std::string Refusal(const std::string& path) {
    try {
        ReadParamsFile(path);
    } catch (const TParamsError& e) {
        return e.what();
    }
    return "";
}

// Comments hold any text, quotes and all, and none of it starts a string.
TEST(ParamsFile, CommentsMayHoldAnyText) {
    const TParamsFile file = ReadParamsText(
        "# Ma\xc3\x9f\xc3\xa9 \"und Gewichte\n[ball] # Gr\xc3\xb6\xc3\x9f\x65 '\nmass = 0.05 # kg, \xc2\xbd oz\n"
        "[hole]\nradius = 0.054 # \"#\" \xc6\x92\n",
        "f.toml");
    TUserParams expected;
    expected.BallMass = 0.05;
    expected.HoleRadius = 0.054;
    EXPECT_TRUE(SameBits(file.Params, expected));
}

TEST(ParamsFile, ReadsAFileFromDisk) {
    TTempDir dir;
    std::ofstream(dir / "green.toml") << "[green]\nfriction = 0.3\n";
    EXPECT_EQ(ReadUserParamsFile(dir / "green.toml").Friction[skGreen], 0.3);
    EXPECT_EQ(Refusal(dir / "none.toml"), dir / "none.toml" + ": cannot read the parameter file: No such file or directory");
}

// A directory or a device named as the parameter file is refused, not read
// as an empty file (the defaults, silently); an endless pipe once it has
// given more than any parameter file holds.
TEST(ParamsFile, OnlyARegularFileOrAPipeOfAtMostAMegabyteIsRead) {
    TTempDir dir;
    EXPECT_EQ(Refusal(dir.Path().string()),
              dir.Path().string() + ": cannot read the parameter file: it is a directory, not a regular file or a pipe");
    EXPECT_EQ(Refusal("/dev/zero"),
              "/dev/zero: cannot read the parameter file: it is a character device, not a regular file or a pipe");
    // A file of the bound is read (and found no TOML on its first line); a
    // byte more is not read.
    const std::string text = "[ball\n" + std::string((1 << 20) - 6, '#');
    std::ofstream(dir / "at.toml") << text;
    std::ofstream(dir / "past.toml") << text << '\n';
    EXPECT_TRUE(Refusal(dir / "at.toml").starts_with(dir / "at.toml" + ":1: not a TOML file: "))
        << Refusal(dir / "at.toml");
    EXPECT_EQ(Refusal(dir / "past.toml"), dir / "past.toml" + ": cannot read the parameter file: larger than 1048576 "
                                                              "bytes, and no parameter file is that large");
    // The same from a pipe that never ends: refused, not read into memory.
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        std::string lines;
        while (lines.size() < 4096) lines += "# a comment\n";
        while (::write(fds[1], lines.data(), lines.size()) > 0) {}
        ::close(fds[1]);
    });
    const std::string pipe = "/dev/fd/" + std::to_string(fds[0]);
    EXPECT_EQ(Refusal(pipe),
              pipe + ": cannot read the parameter file: larger than 1048576 bytes, and no parameter file is that large");
    ::close(fds[0]);
    writer.join();
}

TEST(ParamsFile, StimpSetsTheGreensRollingArm) {
    const TParamsFile file = ReadParamsText("[green]\nstimp = 10.5\n", "fast.toml");
    ASSERT_TRUE(file.Stimp);
    EXPECT_EQ(*file.Stimp, 10.5);
    EXPECT_EQ(file.Params.RollingArm[skGreen], RollingArmForStimp(TUserParams{}, 10.5));
    // A faster green has less rolling resistance than the default (6.9 ft).
    EXPECT_LT(file.Params.RollingArm[skGreen], TUserParams{}.RollingArm[skGreen]);
    EXPECT_NEAR(StimpReading(file.Params), 10.5, 1e-9);
    // The printed file carries the arm and shows the reading as a comment.
    const std::string text = ParamsFileText(file.Params, 5);
    EXPECT_NE(text.find("# stimp = 10.50 "), std::string::npos) << text;
    EXPECT_TRUE(SameBits(ReadParamsText(text, "printed").Params, file.Params));
}

// A reading the green cannot give with the other keys: with restitution 1
// the resting ball bounces higher and higher, touches the green ever more
// rarely, and the roll would need a rolling arm of some 20 ball radii. The
// message names what the file set, the reading and the restitution, and not
// the arm it never set; the arm it quotes is the one the reading needs.
TEST(ParamsFile, AReadingTheOtherKeysCannotGiveNamesTheReadingAndThem) {
    TUserParams bouncy;
    bouncy.Restitution[skGreen] = 1;
    const double arm = RollingArmForStimp(bouncy, 10);  // m
    ASSERT_GE(arm, bouncy.BallRadius);
    for (const auto& [text, key] : {std::pair{"[green]\nstimp = 10\nrestitution = 1.0\n", "f.toml:3: green.restitution: "},
                                    std::pair{"[green]\nrestitution = 1.0\nstimp = 10\n", "f.toml:3: green.stimp: "}}) {
        try {
            ReadParamsText(text, "f.toml");
            ADD_FAILURE() << "accepted";
        } catch (const TParamsError& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.starts_with(key)) << message;
            EXPECT_NE(message.find("green.stimp = 10 ft"), std::string::npos) << message;
            EXPECT_NE(message.find("with green.restitution = 1:"), std::string::npos) << message;
            EXPECT_EQ(message.find("green.rolling_arm"), std::string::npos) << message;
            const std::size_t at = message.find("rolling arm of ");
            ASSERT_NE(at, std::string::npos) << message;
            EXPECT_NEAR(std::stod(message.substr(at + 15)), arm, 0.001 * arm) << message;  // to three digits
        }
    }
    // A reading the defaults give stays a reading: the same green with a
    // restitution it can hold the ball down with.
    EXPECT_NO_THROW(ReadParamsText("[green]\nstimp = 10\nrestitution = 0.5\n", "f.toml"));
}

// Tables given without a file (the Python module's dict) read as the file of
// the same keys in the same order, and are refused with the same words but
// no line.
TEST(ParamsFile, TablesWithoutAFileReadAsTheFileOfTheirKeys) {
    const TParamsFile file = ReadParamsTables(
        {{"green", {{"stimp", 10.5}, {"slope", std::int64_t{2}}}}, {"putt", {{"time_limit", 2.5}}}}, "params");
    const TParamsFile expected =
        ReadParamsText("[green]\nstimp = 10.5\nslope = 2\n[putt]\ntime_limit = 2.5\n", "f.toml");
    EXPECT_TRUE(SameBits(file.Params, expected.Params));
    EXPECT_EQ(file.TimeLimit, expected.TimeLimit);
    EXPECT_EQ(file.Stimp, expected.Stimp);
    const std::pair<std::vector<TParamsTable>, std::string> refused[] = {
        {{{"green", {{"pace", 1.0}}}}, "params: green.pace: unknown key (putt params lists the keys)"},
        {{{"club", {}}}, "params: club: unknown table (the tables are ball, hole, putt, green, bottom, wall, rim, air, "
                         "simulation)"},
        {{{"ball", {{"mass", std::int64_t{1} << 60}}}}, "params: ball.mass: the whole number 1152921504606846976 is "
                                                         "too large"},
        {{{"wall", {{"restitution", 1.5}}}},
         "params: wall.restitution: 1.5 is outside its physical range: must be from 0 to 1"},
        // The later of two keys is named, as in a file.
        {{{"hole", {{"radius", 0.02}}}, {"ball", {{"radius", 0.021}}}},
         "params: ball.radius: the hole's radius (0.02 m) must be larger than the ball's (0.021 m)"},
        {{{"green", {{"rolling_arm", 0.001}, {"stimp", 10.0}}}},
         "params: green.stimp: green.stimp and green.rolling_arm both set the green's rolling resistance: give one of "
         "the two"},
    };
    for (const auto& [tables, message] : refused) {
        try {
            ReadParamsTables(tables, "params");
            ADD_FAILURE() << "accepted: " << message;
        } catch (const TParamsError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(ParamsFile, ThePrintedDefaultsShowTheDefaultGreensReading) {
    // The default green rolls the stimpmeter's ball 2.112 m, 6.93 ft.
    EXPECT_NE(ParamsFileText(TUserParams{}, 5).find("# stimp = 6.93 "), std::string::npos);
}

TEST(ParamsFile, RollingShareOfAGreenThatDoesNotBounce) {
    // Restitution 0: the ball falls g Dt² on every step and touches every time.
    EXPECT_EQ(RollingShare(0), 1.0);
    // The more the green bounces, the less often the ball touches it.
    EXPECT_GT(RollingShare(0.3), RollingShare(0.4));
    EXPECT_GT(RollingShare(0.4), RollingShare(0.8));
}

// TOML text of a double: the shortest that reads back to it, with a '.' or
// an exponent ("5.0", "3600.0000000000005", "1e-09").
std::string Toml(double v) {
    char buffer[64];
    std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Each end of a documented range that the range includes (docs/params.md)
// is taken, and the next double beyond it is refused.
TEST(ParamsFile, TheEndsOfEachRangeAreInIt) {
    struct TEnd {
        const char* table;
        const char* key;
        double value;
        double beyond;  // the direction of the next double outside
    } ends[] = {
        {"putt", "start_distance", 1000, kInf},  {"putt", "time_limit", 3600, kInf},
        {"green", "stimp", 2, -kInf},            {"green", "stimp", 20, kInf},
        {"green", "slope", -100, -kInf},         {"green", "slope", 100, kInf},
        {"green", "slope_direction", -360, -kInf}, {"green", "slope_direction", 360, kInf},
        {"air", "density", 0, -kInf},            {"air", "density", 100, kInf},
        {"air", "drag_rolling", 0, -kInf},       {"air", "drag_rolling", 10, kInf},
        {"air", "drag_flight", 0, -kInf},        {"air", "drag_flight", 10, kInf},
        {"air", "magnus", 0, -kInf},             {"air", "magnus", 1, kInf},
        {"simulation", "gravity", 1000, kInf},
        {"simulation", "time_step", 1e-9, -kInf}, {"simulation", "time_step", 1e-4, kInf},
    };
    std::vector<TEnd> all(std::begin(ends), std::end(ends));
    for (const char* surface : {"green", "bottom", "wall", "rim"}) {
        all.push_back({surface, "restitution", 0, -kInf});
        all.push_back({surface, "restitution", 1, kInf});
        all.push_back({surface, "friction", 0, -kInf});
        all.push_back({surface, "friction", 10, kInf});
        all.push_back({surface, "rolling_arm", 0, -kInf});
        all.push_back({surface, "spin_arm", 0, -kInf});
    }
    for (const TEnd& end : all) {
        const std::string at = "[" + std::string(end.table) + "]\n" + end.key + " = " + Toml(end.value) + "\n";
        const std::string past = "[" + std::string(end.table) + "]\n" + end.key + " = " +
                                 Toml(std::nextafter(end.value, end.beyond)) + "\n";
        EXPECT_NO_THROW(ReadParamsText(at, "f.toml")) << at;
        EXPECT_THROW(ReadParamsText(past, "f.toml"), TParamsError) << past;
    }
    EXPECT_EQ(ReadParamsText("[putt]\ntime_limit = 3600.0\n", "f.toml").TimeLimit, 3600.0);
    EXPECT_EQ(ReadParamsText("[wall]\nrestitution = 1.0\n", "f.toml").Params.Restitution[skWall], 1.0);
    EXPECT_EQ(ReadParamsText("[green]\nslope = 100.0\n", "f.toml").Params.Slope, 100.0);
}

// An arm just below the ball's radius is taken: the contact patch and the
// rolling resistance's lever stay inside the ball.
TEST(ParamsFile, ArmsJustBelowTheBallsRadiusAreTaken) {
    const double below = std::nextafter(TUserParams{}.BallRadius, 0.0);  // m
    for (const char* key : {"rolling_arm", "spin_arm"}) {
        const std::string text = std::string("[bottom]\n") + key + " = " + Toml(below) + "\n";
        EXPECT_NO_THROW(ReadParamsText(text, "f.toml")) << text;
    }
}

struct TBadFile {
    const char* Name;
    const char* Text;
    const char* Message;  // the message, the file named "f.toml"; toml++'s own words after "not a TOML file: "
    friend void PrintTo(const TBadFile& c, std::ostream* os) { *os << c.Name; }
};

class BadFileTest : public testing::TestWithParam<TBadFile> {};

TEST_P(BadFileTest, IsRefusedNamingFileLineAndKey) {
    try {
        ReadParamsText(GetParam().Text, "f.toml");
        ADD_FAILURE() << "accepted";
    } catch (const TParamsError& e) {
        const std::string message = e.what(), expected = GetParam().Message;
        if (expected.ends_with("not a TOML file: "))
            EXPECT_TRUE(message.starts_with(expected)) << message;
        else
            EXPECT_EQ(message, expected);
    }
}

const TBadFile kBadFiles[] = {
    {"UnknownKey", "[ball]\nmass = 0.05\nweight = 0.05\n",
     "f.toml:3: ball.weight: unknown key (putt params lists the keys)"},
    {"UnknownTable", "\n[club]\nloft = 3.0\n",
     "f.toml:2: club: unknown table (the tables are ball, hole, putt, green, bottom, wall, rim, air, simulation)"},
    {"KeyOutsideATable", "mass = 0.05\n",
     "f.toml:1: mass: unknown key (the tables are ball, hole, putt, green, bottom, wall, rim, air, simulation)"},
    {"TableAsAValue", "ball = 3\n", "f.toml:1: ball: must be a table ([ball])"},
    {"StringForANumber", "[hole]\nradius = \"0.054\"\n", "f.toml:2: hole.radius: must be a number"},
    {"BoolForANumber", "[air]\nmagnus = false\n", "f.toml:2: air.magnus: must be a number"},
    {"NegativeMass", "[ball]\nmass = -0.0465\n",
     "f.toml:2: ball.mass: -0.0465 is outside its physical range: must be above 0"},
    {"ZeroTimeStep", "[simulation]\ntime_step = 0\n",
     "f.toml:2: simulation.time_step: 0 is outside its physical range: must be from 1e-09 to 0.0001"},
    {"NotANumber", "[simulation]\ngravity = nan\n",
     "f.toml:2: simulation.gravity: nan is outside its physical range: must be above 0 and at most 1000"},
    {"Infinite", "[hole]\ndepth = inf\n", "f.toml:2: hole.depth: inf is outside its physical range: must be above 0"},
    {"RestitutionAboveOne", "[wall]\nrestitution = 1.2\n",
     "f.toml:2: wall.restitution: 1.2 is outside its physical range: must be from 0 to 1"},
    {"HoleSmallerThanTheBall", "[hole]\nradius = 0.02\n",
     "f.toml:2: hole.radius: the hole's radius (0.02 m) must be larger than the ball's (0.02135 m)"},
    {"BallLargerThanTheHole", "[ball]\nradius = 0.06\n",
     "f.toml:2: ball.radius: the hole's radius (0.0504 m) must be larger than the ball's (0.06 m)"},
    {"StartOverTheHole", "[putt]\nstart_distance = 0.03\n",
     "f.toml:2: putt.start_distance: the ball must start on the green: the start distance (0.03 m) must be at least "
     "the hole's radius (0.0504 m)"},
    {"ArmBeyondTheBall", "[bottom]\nrolling_arm = 0.03\n",
     "f.toml:2: bottom.rolling_arm: bottom.rolling_arm (0.03 m) must be below the ball's radius (0.02135 m)"},
    {"ArmAtTheBallsRadius", "[rim]\nrolling_arm = 0.02135\n",
     "f.toml:2: rim.rolling_arm: rim.rolling_arm (0.02135 m) must be below the ball's radius (0.02135 m)"},
    // The contact patch cannot be wider than the ball: at its radius or beyond, refused.
    {"SpinArmAtTheBallsRadius", "[green]\nspin_arm = 0.02135\n",
     "f.toml:2: green.spin_arm: green.spin_arm (0.02135 m) must be below the ball's radius (0.02135 m)"},
    {"SpinArmBeyondTheBall", "[wall]\nspin_arm = 0.03\n",
     "f.toml:2: wall.spin_arm: wall.spin_arm (0.03 m) must be below the ball's radius (0.02135 m)"},
    {"BallSmallerThanASpinArm", "[rim]\nspin_arm = 0.015\n[ball]\nradius = 0.01\n",
     "f.toml:4: ball.radius: rim.spin_arm (0.015 m) must be below the ball's radius (0.01 m)"},
    {"StimpAndRollingArm", "[green]\nstimp = 10.0\nfriction = 0.2\nrolling_arm = 0.001\n",
     "f.toml:4: green.rolling_arm: green.stimp (line 2) and green.rolling_arm (line 4) both set the green's rolling "
     "resistance: give one of the two"},
    {"StimpOutOfRange", "[green]\nstimp = 40\n",
     "f.toml:2: green.stimp: 40 is outside its physical range: must be from 2 to 20"},
    {"SlopeSteeperThanOneToOne", "[green]\nslope = 150\n",
     "f.toml:2: green.slope: 150 is outside its physical range: must be from -100 to 100"},
    {"TimeLimitZero", "[putt]\ntime_limit = 0.0\n",
     "f.toml:2: putt.time_limit: 0 is outside its physical range: must be above 0 and at most 3600"},
    {"NotToml", "[ball\nmass = 1\n", "f.toml:1: not a TOML file: "},
    {"KeyTwice", "[ball]\nmass = 0.05\nmass = 0.06\n", "f.toml:3: not a TOML file: "},
    {"Binary", "\x89PNG\r\n\x1a\n", "f.toml:1: a non-ASCII character outside a comment (keys and values are ASCII)"},
    // Non-ASCII characters where toml++ 3.3 asks whether they are
    // whitespace, which for these (U+00DF, U+0192, U+00A7) is undefined
    // behaviour (found by fuzz/params_text.cpp): after a key, after a
    // table's name, after a line-ending backslash; and after a '#' that is
    // in a string, not a comment.
    {"NonAsciiInAKey", "[ball]\nma\xc3\x9f = 0.05\n",
     "f.toml:2: a non-ASCII character outside a comment (keys and values are ASCII)"},
    {"NonAsciiAfterATableName", "[air.density\xc6\x92\x03!",
     "f.toml:1: a non-ASCII character outside a comment (keys and values are ASCII)"},
    {"NonAsciiAfterALineEndingBackslash", "[ball]\nmass = \"\"\"\\\n\xc2\xa7\"\"\"\n",
     "f.toml:3: a non-ASCII character outside a comment (keys and values are ASCII)"},
    {"NonAsciiAfterAHashInAString", "[ball]\nmass = \"#\" \xc6\x92\n",
     "f.toml:2: a non-ASCII character outside a comment (keys and values are ASCII)"},
};

INSTANTIATE_TEST_SUITE_P(ParamsFile, BadFileTest, testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace putt
