// The parameter file: the printed defaults read back to the same bits, a file
// may set any subset, and every kind of bad file is refused with its file,
// line and key.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>

#include "params/params_file.h"
#include "params/stimp.h"
#include "temp_dir.h"

namespace putt {
namespace {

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

TEST(ParamsFile, ReadsAFileFromDisk) {
    TTempDir dir;
    std::ofstream(dir / "green.toml") << "[green]\nfriction = 0.3\n";
    EXPECT_EQ(ReadUserParamsFile(dir / "green.toml").Friction[skGreen], 0.3);
    try {
        ReadUserParamsFile(dir / "none.toml");
        ADD_FAILURE() << "a missing file was read";
    } catch (const TParamsError& e) {
        EXPECT_STREQ(e.what(), (dir / "none.toml" + ": cannot read the parameter file").c_str());
    }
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
    {"Binary", "\x89PNG\r\n\x1a\n", "f.toml:1: not a TOML file: "},
};

INSTANTIATE_TEST_SUITE_P(ParamsFile, BadFileTest, testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace putt
