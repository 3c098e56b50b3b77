/*
 * Checks how a reset turns a velocity text and a y text into the global Ball and Params, and how
 * TextToFloat reads such texts. Ball and Params outlive each test, so most tests first fill them
 * with values a reset never writes and then look at what changed. Together the cases pin the order
 * of the writes: coefficients, X, Y, Z, VX, then WY. A text that cannot be read raises ESimError
 * at its place in that order, and what was written before it stays.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/ball_state.h"
#include "sim/float_errors.h"
#include "sim/initial_position.h"
#include "sim/number_text.h"

namespace putt {
namespace {

// A state with every field set to a value no reset ever writes, so that a
// partial reset shows which fields it reached.
TBallState Marked() {
    TBallState s;
    // Walks the state as 13 consecutive doubles starting at X, so X becomes 1000, Y 1001, and the
    // last field, Time, 1012. A field added to TBallState needs the count changed here and in
    // ResetFailureTest.
    double* f = &s.X;
    for (int i = 0; i < 13; ++i) f[i] = 1000 + i;
    return s;
}

// Tells -0.0 from 0.0, which == treats as equal.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct ResetCase {
    const char* name;
    const char* velocity;
    const char* y;
    char separator;
    double expect_y;
    double expect_vx;
};

class ResetTest : public testing::TestWithParam<ResetCase> {};

TEST_P(ResetTest, PutsTheBallAtTheStartRollingWithoutSlipping) {
    const ResetCase& c = GetParam();
    Ball = Marked();
    SetInitialPosition(c.velocity, c.y, c.separator);
    EXPECT_EQ(Ball.X, -0.06);
    EXPECT_EQ(Ball.Y, c.expect_y);
    EXPECT_EQ(Ball.Z, 0.02135);
    EXPECT_EQ(Ball.VX, c.expect_vx);
    EXPECT_EQ(Ball.WY, c.expect_vx / 0.02135);  // the quotient rounded to a double
    // Compared by bits because a zero formed as a product with a negative velocity would come out
    // as -0.0 and still pass ==.
    for (double zero : {Ball.VY, Ball.VZ, Ball.WX, Ball.WZ, Ball.PhiX, Ball.PhiY, Ball.PhiZ, Ball.Time})
        EXPECT_TRUE(SameBits(zero, 0.0)) << zero;
}

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ResetTest,
    testing::Values(ResetCase{"Defaults", "1.95", "0", '.', 0, 1.95},
                    ResetCase{"Blanks", "  1.95   ", "0.03", '.', 0.03, 1.95},
                    ResetCase{"NegativeVelocity", "-1", "0", '.', 0, -1},
                    ResetCase{"ZeroVelocity", "0", "-0.02", '.', -0.02, 0},
                    ResetCase{"DecimalComma", "1,95", "0,01", ',', 0.01, 1.95},
                    ResetCase{"SignAndExponent", "+195e-2", "-1E-2", '.', -0.01, 1.95},
                    ResetCase{"SeparatorAtEnds", "2.", ".5", '.', 0.5, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reset, AssignsEveryCoefficientWhateverRanBefore) {
    Params.Friction = {{9, 9, 9, 9}};
    Params.Restitution = {{9, 9, 9, 9}};
    Params.RollingArm = {{9, 9, 9, 9}};
    Params.SpinArm = {{9, 9, 9, 9}};
    Params.DragCoefFree = Params.DragCoefSurface = Params.MagnusCoef = 9;
    SetInitialPosition("1.95", "0");
    // The last entry of each table is the rim's: its friction 0.4 is the value ResetFailureTest
    // looks for under skRim.
    const TSurfaceTable friction{{0.23, 0.12, 0.1, 0.4}}, restitution{{0.4, 0.8, 0.55, 0.55}},
        rolling{{0.0015, 0.0007, 7e-05, 0}}, spin{{0.0004, 0.0002, 0.0001, 0.0001}};
    for (TSurfaceKind k : kAllSurfaces) {
        EXPECT_EQ(Params.Friction[k], friction[k]);
        EXPECT_EQ(Params.Restitution[k], restitution[k]);
        EXPECT_EQ(Params.RollingArm[k], rolling[k]);
        EXPECT_EQ(Params.SpinArm[k], spin[k]);
    }
    EXPECT_EQ(Params.DragCoefFree, 0.1);
    EXPECT_EQ(Params.DragCoefSurface, 0.05);
    EXPECT_EQ(Params.MagnusCoef, 1e-06);
}

struct FailureCase {
    const char* name;
    const char* velocity;
    const char* y;
    char separator;
    const char* message;
    // A bad y text gives 1, as only X is stored by then; a bad velocity text gives 3, as X, Y and
    // Z are.
    int fields_reached;  // how many leading fields of TBallState the reset wrote (X, Y, Z, ...)
};

class ResetFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ResetFailureTest, StopsWhereTheTextFailsAndKeepsTheRest) {
    const FailureCase& c = GetParam();
    const TBallState before = Marked();
    Ball = before;
    try {
        SetInitialPosition(c.velocity, c.y, c.separator);
        FAIL() << "no error raised";
    } catch (const ESimError& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(Ball.X, -0.06);
    // With 1 field reached, Z must still hold its mark 1002, which the loop below checks instead.
    if (c.fields_reached == 3) {
        EXPECT_EQ(Ball.Z, 0.02135);
    }
    const double* now = &Ball.X;
    const double* was = &before.X;
    for (int i = c.fields_reached; i < 13; ++i) EXPECT_TRUE(SameBits(now[i], was[i])) << "field " << i;
    EXPECT_EQ(Params.Friction[skRim], 0.4);  // the coefficients come first
}

// 1e400 exceeds a double but fits the extended format, while 1e99999 exceeds both; the two must
// end in the same message.
INSTANTIATE_TEST_SUITE_P(
    Texts, ResetFailureTest,
    testing::Values(
        FailureCase{"VelocityLetters", "abc", "0", '.', "'abc' is not a valid floating point value", 3},
        FailureCase{"EmptyY", "1.95", "", '.', "'' is not a valid floating point value", 1},
        FailureCase{"PointUnderCommaLocale", "1.95", "0", ',', "'1.95' is not a valid floating point value", 3},
        FailureCase{"YOverflows", "1.95", "1e400", '.', "Floating point overflow", 1},
        FailureCase{"VelocityOverflows", "-1e400", "0", '.', "Floating point overflow", 3},
        FailureCase{"VelocityBeyondExtended", "1e99999", "0", '.', "Floating point overflow", 3},
        FailureCase{"BlankInsideNumber", "1 .95", "0", '.', "'1 .95' is not a valid floating point value", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reset, SpinThatOverflowsLeavesVelocityStoredAndSpinUnchanged) {
    // VX fits a double, VX / BallRadius does not.
    Ball = Marked();
    // 1e307 / 0.02135 is about 4.7e308, above the largest double of about 1.8e308.
    EXPECT_THROW(SetInitialPosition("1e307", "0"), ESimError);
    EXPECT_EQ(Ball.VX, 1e307);
    EXPECT_EQ(Ball.WY, Marked().WY);
}

// The value is compared only where valid is true; in the other rows the 0 is a filler.
struct TextCase {
    const char* text;
    bool valid;
    double value;
};

// Underflow is no error: 1e-400 reads as 0. Spaces around a number are skipped, but a tab is
// refused.
TEST(TextToFloat, AcceptsExactlyTheNumberSyntax) {
    const TextCase cases[] = {
        {"0", true, 0},         {"  -0.5  ", true, -0.5},  {"+.25", true, 0.25},   {"3.", true, 3},
        {"1e3", true, 1000},    {"1E+3", true, 1000},      {"25e-1", true, 2.5},   {"1e-400", true, 0},
        {"", false, 0},         {"   ", false, 0},         {".", false, 0},        {"-", false, 0},
        {"1e", false, 0},       {"1e+", false, 0},         {"e5", false, 0},       {"1.2.3", false, 0},
        {"1,5", false, 0},      {"0x10", false, 0},        {"inf", false, 0},      {"nan", false, 0},
        {"1.5x", false, 0},     {"\t1", false, 0},         {"--1", false, 0},      {"1 e5", false, 0},
    };
    for (const TextCase& c : cases) {
        if (c.valid) {
            EXPECT_EQ(TextToFloat(c.text, '.'), c.value) << c.text;
        } else {
            EXPECT_THROW(TextToFloat(c.text, '.'), ESimError) << c.text;
        }
    }
}

TEST(TextToFloat, RoundsThroughTheExtendedFormat) {
    // 1 + 2^-53 + 2^-78 lies just above the halfway point between 1 and the
    // next double, so a direct rounding gives 1 + 2^-52. Rounded first to the
    // 64-bit significand it becomes exactly 1 + 2^-53, a tie that goes to the
    // even neighbour 1.
    const char* text = "1.000000000000000111022305771238104254473866294716799529851414263248443603515625";
    EXPECT_EQ(TextToFloat(text, '.'), 1.0);
    // Shows that the text does tell the two roundings apart: strtod rounds once, straight to
    // double, and lands on the upper neighbour.
    EXPECT_EQ(std::strtod(text, nullptr), 1.0 + 0x1p-52);
}

}  // namespace
}  // namespace putt
