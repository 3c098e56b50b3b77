// The software extended type handed to the C library as a long double (the
// readouts print its digits with printf): exact wherever long double is the
// x87 format or binary128, subnormals, infinities and NaN included. Built
// with the software type on every processor.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <limits>
#include <string>

#include "sim/soft_extended.h"

namespace putt::detail {
namespace {

std::string Printed(long double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.20Le", v);
    return buffer;
}

TEST(SoftLongDouble, EveryKindOfValueRoundTripsExactly) {
    const SoftExt values[] = {
        SoftExt(1) / 3,
        -SoftExt(2) / 3,
        SoftExt::FromBits(false, 1, SoftExt::kIntegerBit),           // smallest normal
        SoftExt::FromBits(false, 0, 1),                              // smallest subnormal
        SoftExt::FromBits(true, 0, 0x7fffffffffffffffull),           // largest subnormal
        SoftExt::FromBits(false, 0x7ffe, ~0ull),                     // largest finite
        SoftExt::FromBits(true, 0, 0),                               // -0
        SoftExt::Infinity(true),
        SoftExt::DefaultNaN(),
        SoftExt(std::numeric_limits<double>::denorm_min()),
    };
    for (const SoftExt& x : values) {
        const SoftExt back(ToLongDouble(x));
        EXPECT_EQ(back.Negative(), x.Negative());
        EXPECT_EQ(back.ExponentField(), x.ExponentField());
        EXPECT_EQ(back.Significand(), x.Significand()) << Printed(ToLongDouble(x));
    }
}

TEST(SoftLongDouble, DoublesArriveAsTheCompilerConvertsThem) {
    for (double d : {0.1, -1e300, 5e-324, 1.95, -0.0, 2.5e-7})
        EXPECT_EQ(ToLongDouble(SoftExt(d)), static_cast<long double>(d)) << d;
}

TEST(SoftLongDouble, PrintfShowsTheExtendedDigits) {
    // 1/3 rounded to 64 bits is 0xAAAAAAAAAAAAAAAB * 2^-65 =
    // 0.33333333333333333334236835..., 2^-16445 = 3.6451995318824746025284e-4951:
    // 21 significant digits tell them from a double or a binary128 value.
    EXPECT_EQ(Printed(ToLongDouble(SoftExt(1) / 3)), "3.33333333333333333342e-01");
    EXPECT_EQ(Printed(ToLongDouble(SoftExt::FromBits(false, 0, 1))), "3.64519953188247460253e-4951");
}

}  // namespace
}  // namespace putt::detail
