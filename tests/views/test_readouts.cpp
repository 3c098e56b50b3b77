// The readout texts of the simulated time and the x position.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "views/readouts.h"

namespace putt {
namespace {

struct TReadoutCase {
    const char* Name;
    double Value;
    char Separator;
    const char* Text;
};

const TReadoutCase kReadoutCases[] = {
    // True halves (exact binary values) go to the even neighbour.
    {"Half_0_03125_GoesDown", 0.03125, '.', "0.0312"},
    {"Half_0_09375_GoesUp", 0.09375, '.', "0.0938"},
    {"Half_Negative", -0.03125, '.', "-0.0312"},
    // The double nearest 0.00025 is a little above it; 10000 times it in
    // extended is above 2.5 (in double it would be exactly 2.5 and give 0.0002).
    {"NearestToQuarterTenThousandth", 0.00025, '.', "0.0003"},
    {"SmallNegativeIsZeroWithoutSign", -0.00004, '.', "0"},
    {"NegativeZero", -0.0, '.', "0"},
    {"Zero", 0.0, '.', "0"},
    {"WholeNumber", 100, '.', "100"},
    {"RoundedToFourDecimals", 1.23456789, '.', "1.2346"},
    {"TrailingZerosRemoved", 12.5, '.', "12.5"},
    {"StartPosition", -0.06, '.', "-0.06"},
    {"OneTick", 0.002, '.', "0.002"},
    {"CommaSeparator", 0.002, ',', "0,002"},
    {"CommaSeparatorAboveOne", -12.3456, ',', "-12,3456"},
    {"SmallestShown", 0.0001, '.', "0.0001"},
    {"TenThousandthsOfALargeValue", 98765.4321, '.', "98765.4321"},
    // Digits that exactly fill the integer part (the boundary between a
    // whole number padded with zeros and one with decimals): no separator.
    {"OneDigitFillsTheIntegerPart", 7, ',', "7"},
    {"DigitsFillTheIntegerPart", -12, '.', "-12"},
    {"FifteenDigitsFillTheIntegerPart", 123456789012345, '.', "123456789012345"},
    {"OneDigitMoreThanTheIntegerPart", 12.3, ',', "12,3"},
    // Left to the implementer (readouts.h): 15 significant digits from 1e11 on,
    // the exponent form from 1e15 on, the special values.
    {"FifteenSignificantDigits", 123456789012.34567, '.', "123456789012.346"},
    {"ExponentFormFrom1e15", 1e15, '.', "1E15"},
    {"ExponentFormWithFraction", -2.5e20, ',', "-2,5E20"},
    {"BeyondThe64BitInteger", 1e300, '.', "1E300"},
    {"LargestDouble", std::numeric_limits<double>::max(), '.', "1.79769313486232E308"},
    {"NaN", std::numeric_limits<double>::quiet_NaN(), '.', "NAN"},
    {"Infinity", std::numeric_limits<double>::infinity(), '.', "INF"},
    {"MinusInfinity", -std::numeric_limits<double>::infinity(), '.', "-INF"},
};

void PrintTo(const TReadoutCase& c, std::ostream* os) { *os << c.Name; }

class ReadoutTest : public testing::TestWithParam<TReadoutCase> {};

TEST_P(ReadoutTest, NumberText) {
    EXPECT_EQ(ReadoutNumber(GetParam().Value, GetParam().Separator), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Readouts, ReadoutTest, testing::ValuesIn(kReadoutCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Readouts, DoubleArithmeticWouldRoundTheQuarterDown) {
    volatile double v = 0.00025;
    EXPECT_EQ(std::nearbyint(10000.0 * v), 2.0);  // why the text is formed in extended
}

TEST(Readouts, Captions) {
    EXPECT_EQ(TimeCaption(0.002, '.'), "Time 0.002s");
    EXPECT_EQ(PositionCaption(-0.06, '.'), "Position x -0.06m");
    EXPECT_EQ(TimeCaption(0.002, ','), "Time 0,002s");
}

TEST(Readouts, AfterOneStepFromTheStart) {
    Params = TSimParams{};
    SetInitialPosition("1.95", "0");
    SimulationStep();  // Time = 1e-6, X just above -0.06
    EXPECT_GT(Ball.X, -0.06);
    EXPECT_EQ(ReadoutNumber(Ball.Time, '.'), "0");
    EXPECT_EQ(ReadoutNumber(Ball.X, '.'), "-0.06");
    EXPECT_EQ(PositionCaption(Ball.X, '.'), "Position x -0.06m");
}

TEST(Readouts, AfterOneTimerTick) {
    Params = TSimParams{};
    SetInitialPosition("1.95", "0");
    for (int i = 0; i < StepsPerTick; ++i) SimulationStep();
    EXPECT_EQ(ReadoutNumber(Ball.Time, '.'), "0.002");
    EXPECT_EQ(ReadoutNumber(Ball.Time, ','), "0,002");
    EXPECT_EQ(TimeCaption(Ball.Time, '.'), "Time 0.002s");
}

// Makes an installed locale with a decimal comma current for LC_NUMERIC
// (scripts/install-deps.sh generates de_DE.UTF-8). Returns false if there is
// none.
bool UseDecimalCommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name)) return true;
    return false;
}

TEST(Readouts, TheProcessLocaleDoesNotMatter) {
    // A Qt program sets the locale from the environment; printf's decimal
    // point must not leak into the text, nor be needed to read its digits.
    if (!UseDecimalCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma is installed (scripts/install-deps.sh generates de_DE.UTF-8)";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    const std::string printf_text = printed;
    const std::string plain = ReadoutNumber(-12.3456, '.');
    const std::string large = ReadoutNumber(2.5e20, '.');
    const std::string comma = ReadoutNumber(0.002, ',');
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_EQ(printf_text, "1,5") << "the locale does not have a decimal comma";
    EXPECT_EQ(plain, "-12.3456");
    EXPECT_EQ(large, "2.5E20");
    EXPECT_EQ(comma, "0,002");
}

}  // namespace
}  // namespace putt
