// The page's stand-in for std::to_chars of a double (web/compat/
// shortest_double.h, for emscripten's libc++ 13, which lacks it) against
// libstdc++'s std::to_chars: the parameter file's texts and messages in the
// page must be the native ones, byte for byte.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "web/compat/shortest_double.h"

namespace {

std::string Native(double v, bool fixed) {
    char buffer[512];
    const auto result = fixed ? std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

std::string Compat(double v, bool fixed) {
    char buffer[512];
    const auto [end, fits] = putt::compat::ShortestText(buffer, buffer + sizeof buffer, v, fixed);
    EXPECT_TRUE(fits);
    return std::string(buffer, end);
}

void ExpectSame(double v) {
    for (bool fixed : {false, true})
        ASSERT_EQ(Compat(v, fixed), Native(v, fixed))
            << "bits 0x" << std::hex << std::bit_cast<std::uint64_t>(v) << (fixed ? " fixed" : " shortest");
}

TEST(ShortestDouble, EdgeValuesAsStdToChars) {
    using L = std::numeric_limits<double>;
    const double values[] = {
        0.0, -0.0, 1, -1, 0.1, 0.2, 0.3, 1.95, 9.81, 1e-06, 1e-05, 0.0001, 0.0504, 0.02135, 0.0465, 7e-05,
        100, 1e15, 1e16, 1e21, 1e22, 1e23, 123456.7, 5e-324, L::denorm_min(), L::min(), L::max(), L::epsilon(),
        9007199254740993.0, 0x1p53, 0x1p-1022, 0x1p1023, 0x1.fffffffffffffp-1, 2.5, 0.5, 1e-300, 1.5e300,
        // Powers of two, whose reading-back interval is narrower below than
        // above: where the closest decimal of a length lies on the narrow
        // side and misses, its neighbour on the wide side holds.
        0x1p-60, 0x1p-20, 0x1p40, 0x1p60, 0x1p100, 0x1p-1000, 0x1p1000, 9.5e-5, 1.25, 99.99999999999999,
        L::infinity(), -L::infinity(), L::quiet_NaN()};
    for (double v : values) ExpectSame(v);
    for (int e = -1074; e <= 1023; ++e) ExpectSame(std::ldexp(1.0, e));
}

TEST(ShortestDouble, RandomBitsAndShortDecimalsAsStdToChars) {
    std::mt19937_64 random(20240229);
    for (int i = 0; i < 10000; ++i) {
        const double v = std::bit_cast<double>(random());
        if (!std::isnan(v)) ExpectSame(v);
    }
    // Decimals of few digits, what parameter files hold (0.0504, 1e-06,
    // 2.5), with their neighbours one unit in the last place away.
    std::uniform_int_distribution<int> digits(1, 99999), exponent(-30, 30);
    for (int i = 0; i < 10000; ++i) {
        const double v = std::stod(std::to_string(digits(random)) + "e" + std::to_string(exponent(random)));
        ExpectSame(v);
        ExpectSame(std::nextafter(v, 0.0));
        ExpectSame(std::nextafter(v, std::numeric_limits<double>::infinity()));
    }
}

}  // namespace
