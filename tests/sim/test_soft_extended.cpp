// The software extended type against the x87 unit itself: every operation on
// the same operands must give the same bits and raise the same faults.
// Operands are random bit patterns over the whole range mixed with the cases
// that decide a rounding: ties, one unit either side, subnormals, the
// overflow threshold, zero signs, NaN payloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <quadmath.h>

#include "sim/soft_extended.h"
#include "tests/sim/soft_extended_operands.h"

namespace putt::detail {
namespace {

constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
constexpr int kBias = SoftExt::kBias;
using testing_ext::Operands;
using testing_ext::ToNative;

// An operation's result as bits, and the faults it raised.
struct Outcome {
    std::uint64_t high = 0, low = 0;
    int flags = 0;
    bool operator==(const Outcome&) const = default;
};

Outcome Bits(long double v) {
    Outcome o;
    std::memcpy(&o.low, &v, 8);
    std::memcpy(&o.high, reinterpret_cast<const char*>(&v) + 8, 2);
    return o;
}
Outcome Bits(SoftExt v) { return Bits(ToNative(v)); }
Outcome Bits(double v) { return {0, std::bit_cast<std::uint64_t>(v), 0}; }
Outcome Bits(std::integral auto v) { return {0, static_cast<std::uint64_t>(v), 0}; }

std::string Show(const Outcome& o) {
    char text[64];
    std::snprintf(text, sizeof text, "%04llx:%016llx flags %d", static_cast<unsigned long long>(o.high),
                  static_cast<unsigned long long>(o.low), o.flags);
    return text;
}
std::string Show(SoftExt x) { return Show(Bits(x)); }

// f computes on volatile copies of its operands, so that it runs between
// clearing and reading the flags; the volatile result orders it before.
template <class F>
Outcome Native(F f) {
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile auto r = f();
    const int flags = std::fetestexcept(kFaults);
    Outcome o = Bits(static_cast<decltype(f())>(r));
    o.flags = flags;
    return o;
}

template <class F>
Outcome Soft(F f) {
    SoftClearFlags(FE_ALL_EXCEPT);
    Outcome o = Bits(f());
    o.flags = SoftTestFlags(kFaults);
    return o;
}

// Counts the disagreements of one operation, reporting the first few.
class Tally {
public:
    explicit Tally(const char* name) : name_(name) {}
    ~Tally() { EXPECT_EQ(mismatches_, 0) << name_ << " differs in " << mismatches_ << " of " << runs_; }
    void Check(const Outcome& native, const Outcome& soft, const std::string& operands) {
        ++runs_;
        if (native == soft) return;
        if (++mismatches_ <= 5)
            ADD_FAILURE() << name_ << "(" << operands << "): x87 " << Show(native) << ", software " << Show(soft);
    }

private:
    const char* name_;
    long runs_ = 0, mismatches_ = 0;
};

// The x87's own truncating conversions (FISTTP), which the software type
// copies: out of range they give the "integer indefinite", the smallest
// integer, and raise the invalid flag. A C++ cast of an out-of-range value
// would be undefined behaviour (the sanitizer reports it), not that.
std::int64_t X87ToInt64(long double x) {
    std::int64_t r;
    asm volatile("fisttpll %0" : "=m"(r) : "t"(x) : "st");
    return r;
}
std::int32_t X87ToInt32(long double x) {
    std::int32_t r;
    asm volatile("fisttpl %0" : "=m"(r) : "t"(x) : "st");
    return r;
}

std::string Pair(SoftExt a, SoftExt b) { return Show(a) + ", " + Show(b); }

// Every arithmetic operation and comparison on a pair of operands.
class ArithmeticChecks {
public:
    void Run(SoftExt a, SoftExt b) {
        volatile long double na = ToNative(a), nb = ToNative(b);
        const std::string ab = Pair(a, b);
        add.Check(Native([&] { return na + nb; }), Soft([&] { return a + b; }), ab);
        sub.Check(Native([&] { return na - nb; }), Soft([&] { return a - b; }), ab);
        mul.Check(Native([&] { return na * nb; }), Soft([&] { return a * b; }), ab);
        div.Check(Native([&] { return na / nb; }), Soft([&] { return a / b; }), ab);
        root.Check(Native([&] { return __builtin_sqrtl(na); }), Soft([&] { return sqrt(a); }), Show(a));
        eq.Check(Native([&] { return na == nb; }), Soft([&] { return a == b; }), ab);
        ne.Check(Native([&] { return na != nb; }), Soft([&] { return a != b; }), ab);
        lt.Check(Native([&] { return na < nb; }), Soft([&] { return a < b; }), ab);
        le.Check(Native([&] { return na <= nb; }), Soft([&] { return a <= b; }), ab);
        gt.Check(Native([&] { return na > nb; }), Soft([&] { return a > b; }), ab);
        ge.Check(Native([&] { return na >= nb; }), Soft([&] { return a >= b; }), ab);
        neg.Check(Native([&] { return -na; }), Soft([&] { return -a; }), Show(a));
        abs.Check(Native([&] { return __builtin_fabsl(na); }), Soft([&] { return fabs(a); }), Show(a));
        // Powers of two that the compiler sees as constants, which take a
        // shortcut, and a zero double, settled inline; near the ends of the
        // exponent range the shortcut must give way to the general routine.
        // (GCC makes x * 1 into x and -1 * x into -x, which differ from the
        // hardware's products only for a NaN.)
        if (!a.IsNaN()) {
            times_one.Check(Native([&] { return na * 1; }), Soft([&] { return a * 1; }), Show(a));
            minus_one_times.Check(Native([&] { return -1 * na; }), Soft([&] { return -1 * a; }), Show(a));
        }
        by_two.Check(Native([&] { return na / 2; }), Soft([&] { return a / 2; }), Show(a));
        times_two.Check(Native([&] { return na * 2.0; }), Soft([&] { return a * 2.0; }), Show(a));
        quarter_times.Check(Native([&] { return 0.25 * na; }), Soft([&] { return 0.25 * a; }), Show(a));
        by_half.Check(Native([&] { return na / 0.5; }), Soft([&] { return a / 0.5; }), Show(a));
        volatile double nz = a.Significand() & 1 ? -0.0 : 0.0;
        const double z = nz;
        plus_zero.Check(Native([&] { return na + nz; }), Soft([&] { return a + z; }), Show(a));
        minus_zero.Check(Native([&] { return na - nz; }), Soft([&] { return a - z; }), Show(a));
        zero_minus.Check(Native([&] { return nz - na; }), Soft([&] { return z - a; }), Show(a));
        times_zero.Check(Native([&] { return na * nz; }), Soft([&] { return a * z; }), Show(a));
        zero_by.Check(Native([&] { return nz / na; }), Soft([&] { return z / a; }), Show(a));
        by_zero.Check(Native([&] { return na / nz; }), Soft([&] { return a / z; }), Show(a));
    }

private:
    Tally add{"+"}, sub{"-"}, mul{"*"}, div{"/"}, root{"sqrt"}, eq{"=="}, ne{"!="}, lt{"<"}, le{"<="}, gt{">"},
        ge{">="}, neg{"unary -"}, abs{"fabs"}, times_one{"* 1"}, minus_one_times{"-1 *"}, by_two{"/ 2"},
        times_two{"* 2.0"}, quarter_times{"0.25 *"}, by_half{"/ 0.5"}, plus_zero{"+ 0.0"}, minus_zero{"- 0.0"},
        zero_minus{"0.0 -"}, times_zero{"* 0.0"}, zero_by{"0.0 /"}, by_zero{"/ 0.0"};
};

TEST(SoftExtended, ArithmeticAndComparisonsMatchTheX87) {
    ArithmeticChecks checks;
    Operands gen;
    for (int i = 0; i < 400'000; ++i) {
        const SoftExt a = gen.Any();
        checks.Run(a, gen.Partner(a));
    }
}

// Every pair of the values at the ends of the range and of the NaNs: which
// NaN survives, the signs of zeros, the invalid cases.
TEST(SoftExtended, SpecialOperandsMatchTheX87) {
    const std::uint64_t top = SoftExt::kIntegerBit, quiet = top | SoftExt::kQuietBit;
    std::vector<SoftExt> specials;
    for (const bool neg : {false, true}) {
        for (const auto& [field, sig] : std::initializer_list<std::pair<int, std::uint64_t>>{
                 {0, 0}, {0, 1}, {0, top - 1}, {1, top}, {kBias, top}, {kBias, ~0ull}, {0x7ffe, ~0ull},
                 {0x7fff, top}, {0x7fff, quiet}, {0x7fff, quiet | 5}, {0x7fff, quiet | 6}, {0x7fff, top | 5},
                 {0x7fff, top | 6}, {0x7fff, top | (1ull << 61)}})
            specials.push_back(SoftExt::FromBits(neg, field, sig));
    }
    ArithmeticChecks checks;
    for (const SoftExt a : specials)
        for (const SoftExt b : specials) checks.Run(a, b);
}

// Quotients at the edges of the division's two cases: significands equal or
// one unit apart (where the first quotient bit is just set or just clear),
// the extreme significands, and a remainder at or near half the divisor;
// exponents giving normal results and results at the ends of the range.
TEST(SoftExtended, QuotientsAtTheEdgesOfTheirFirstBitMatchTheX87) {
    const std::uint64_t top = SoftExt::kIntegerBit, all = ~0ull, mid = 0xb504f333f9de6484;
    const std::pair<std::uint64_t, std::uint64_t> significands[] = {
        {mid, mid},     {mid, mid + 1}, {mid + 1, mid}, {top, all},     {all, top},         {all, all - 1},
        {all - 1, all}, {top, top + 1}, {top + 1, top}, {all, top + 1}, {top + 3, top + 2}, {mid, 3 * (top / 2)},
        {top | 1, all}, {all, top | 1}};
    Tally quotients("/");
    for (const auto& [x, y] : significands)
        for (const int ex : {kBias, kBias + 16000, 100, 1})
            for (const int ey : {kBias, kBias - 16000, kBias + 16000, 0x7ffe})
                for (const bool neg : {false, true}) {
                    const SoftExt a = SoftExt::FromBits(neg, ex, x), b = SoftExt::FromBits(false, ey, y);
                    volatile long double na = ToNative(a), nb = ToNative(b);
                    quotients.Check(Native([&] { return na / nb; }), Soft([&] { return a / b; }), Pair(a, b));
                }
}

// The 128-bit product and quotient from 32-bit halves (the page's build)
// against the compiler's 128-bit arithmetic, on random words and on those
// that decide a carry or a correction of a quotient digit: all ones, a lone
// top bit, halves of all ones or zero, dividends just below the divisor.
TEST(SoftExtended, HalvesGiveThe128BitProductAndQuotient) {
    std::vector<std::uint64_t> words = {0, 1, 0xffffffff, 1ull << 32, 0xffffffff00000000, 0x80000000ffffffff,
                                        SoftExt::kIntegerBit, SoftExt::kIntegerBit + 1, ~0ull, ~0ull - 1,
                                        0xb504f333f9de6484, 0x8000000100000000};
    Operands gen;
    for (int i = 0; i < 2000; ++i) words.push_back(gen.Bits64() >> gen.Uniform(0, 1) * gen.Uniform(0, 63));
    int wrong = 0;
    for (const std::uint64_t a : words)
        for (const std::uint64_t b : words) {
            wrong += soft::MulWideByHalves(a, b) != u128{a} * b;
            // Divisors with the top bit set; the dividend's high word below
            // the divisor: a, or the divisor less a small amount.
            const std::uint64_t d = b | SoftExt::kIntegerBit;
            for (const std::uint64_t hi : {a % d, d - 1 - (a & 3)}) {
                const u128 n = u128{hi} << 64 | (a ^ b);
                std::uint64_t rem = 0;
                const std::uint64_t q = soft::DivideWideByHalves(hi, a ^ b, d, rem);
                wrong += q != static_cast<std::uint64_t>(n / d) || rem != static_cast<std::uint64_t>(n % d);
            }
        }
    EXPECT_EQ(wrong, 0) << "of " << words.size() * words.size() << " pairs";
}

// The doubles a conversion tells apart: zeros, subnormals, the ends of the
// normal range, infinities and NaN, each with either sign.
TEST(SoftExtended, DoublesAtTheEdgesOfTheirKindsConvertAsTheX87) {
    const std::uint64_t patterns[] = {0,
                                      1,
                                      0x000fffffffffffff,
                                      0x0008000000000000,
                                      0x0010000000000000,
                                      0x0010000000000001,
                                      0x3ff0000000000000,
                                      0x3fffffffffffffff,
                                      0x7fefffffffffffff,
                                      0x7ff0000000000000,
                                      0x7ff8000000000000,
                                      0x7ff0000000000001,
                                      0x7fffffffffffffff};
    Tally from_double("from double"), times("ext * double"), plus("double + ext");
    const SoftExt x = SoftExt::FromBits(false, kBias, 0xb504f333f9de6484);
    volatile long double nx = ToNative(x);
    for (const std::uint64_t p : patterns)
        for (const std::uint64_t sign : {0ull, 1ull << 63}) {
            const double d = std::bit_cast<double>(p | sign);
            volatile double nd = d;
            const std::string shown = std::to_string(p | sign);
            from_double.Check(Native([&] { return static_cast<long double>(nd); }), Soft([&] { return SoftExt(d); }),
                              shown);
            times.Check(Native([&] { return nx * nd; }), Soft([&] { return x * d; }), shown);
            plus.Check(Native([&] { return nd + nx; }), Soft([&] { return d + x; }), shown);
        }
}

// Squares of 64-bit numbers and their neighbours: the roots closest to a
// rounding boundary.
TEST(SoftExtended, SquareRootsNearSquaresMatch) {
    Tally root("sqrt");
    Operands gen;
    for (int i = 0; i < 100'000; ++i) {
        const std::uint64_t q = gen.Bits64() | 1ull << 31;
        const u128 square = u128{q >> 32} * (q >> 32) + static_cast<std::uint64_t>(gen.Uniform(-2, 2));
        const SoftExt a = SoftExt(static_cast<std::uint64_t>(square)) * SoftExt(std::ldexp(1.0, gen.Uniform(-200, 200)));
        volatile long double na = ToNative(a);
        root.Check(Native([&] { return __builtin_sqrtl(na); }), Soft([&] { return sqrt(a); }), Show(a));
    }
}

TEST(SoftExtended, ConversionsMatchTheX87) {
    Tally from_double("from double"), from_int("from int64"), to_double("to double"), to_int64("to int64"),
        to_int32("to int32"), nearest("nearbyint"), down("floor"), mixed("ext * double");
    Operands gen;
    for (int i = 0; i < 400'000; ++i) {
        const double d = std::bit_cast<double>(gen.Bits64() >> gen.Uniform(0, 1) * 12);  // with many subnormals
        volatile double nd = d;
        from_double.Check(Native([&] { return static_cast<long double>(nd); }), Soft([&] { return SoftExt(d); }),
                          std::to_string(d));
        const auto n = static_cast<std::int64_t>(gen.Bits64() >> gen.Uniform(0, 63));
        volatile std::int64_t nn = -n;
        from_int.Check(Native([&] { return static_cast<long double>(nn); }), Soft([&] { return SoftExt(-n); }),
                       std::to_string(n));

        const SoftExt a = gen.Any();
        volatile long double na = ToNative(a);
        to_double.Check(Native([&] { return static_cast<double>(na); }),
                        Soft([&] { return static_cast<double>(a); }), Show(a));
        nearest.Check(Native([&] { return nearbyintl(na); }), Soft([&] { return nearbyint(a); }), Show(a));
        down.Check(Native([&] { return floorl(na); }), Soft([&] { return floor(a); }), Show(a));
        mixed.Check(Native([&] { return na * nd; }), Soft([&] { return a * d; }), Show(a));
        // Integers: mostly in range, where the truncation decides.
        const SoftExt v = gen.WithExponent(kBias + gen.Uniform(-3, 64));
        volatile long double nv = ToNative(v);
        to_int64.Check(Native([&] { return X87ToInt64(nv); }), Soft([&] { return static_cast<std::int64_t>(v); }),
                       Show(v));
        to_int32.Check(Native([&] { return X87ToInt32(nv); }), Soft([&] { return static_cast<int>(v); }), Show(v));
    }
}

// Correctly rounded: equal to the binary128 sine and cosine of libquadmath
// (113 bits, within an ulp of the truth) rounded to 64 bits. The library's
// sinl and cosl are within an ulp but not always the nearest, so they are
// held to that ulp only; how often they differ is printed.
TEST(SoftExtended, SineAndCosineAreCorrectlyRounded) {
    Tally sine("sin"), cosine("cos");
    long runs = 0, off_by_one = 0;
    const auto check = [&](Tally& tally, long double library, __float128 reference, SoftExt soft, SoftExt x) {
        tally.Check(Bits(static_cast<long double>(reference)), Bits(soft), Show(x));
        ++runs;
        if (Bits(library) == Bits(soft)) return;
        ++off_by_one;
        const long double ulp = std::nextafterl(std::fabs(library), INFINITY) - std::fabs(library);
        EXPECT_LE(std::fabs(library - ToNative(soft)), ulp) << Show(x);
    };
    Operands gen;
    std::vector<SoftExt> angles;
    for (int i = 0; i < 40'000; ++i) {
        // Doubles as the views' angles are, over all magnitudes below 2^63,
        // and extended values, many near multiples of pi/2.
        const double angle = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(gen.rng), gen.Uniform(-30, 62));
        angles.push_back(SoftExt(angle));
        angles.push_back(gen.WithExponent(kBias + gen.Uniform(-70, 62)));
    }
    for (const long double nx : {0.0L, -0.0L, 0x1p-16445L, 1e-4000L, 0x1.fffffffffffffffep62L, 3.14159265358979323851L,
                                 1.5707963267948966192L, 6.2831853071795864769L})
        angles.push_back(SoftExt::FromBits(std::signbit(nx), Bits(nx).high & 0x7fff, Bits(nx).low));
    for (const SoftExt x : angles) {
        const long double nx = ToNative(x);
        check(sine, sinl(nx), sinq(nx), sin(x), x);
        check(cosine, cosl(nx), cosq(nx), cos(x), x);
    }
    std::printf("sin/cos: %ld of %ld results one unit from the library's sinl/cosl\n", off_by_one, runs);
    SoftClearFlags(FE_ALL_EXCEPT);
    EXPECT_TRUE(sin(SoftExt::Infinity(false)).IsNaN());
    EXPECT_TRUE(SoftTestFlags(FE_INVALID));
}

// Texts converted as strtold converts them, and then to the double that a
// stored field holds: the double rounding must fall the same way.
TEST(SoftExtended, DecimalTextsConvertAsStrtold) {
    Tally ext("text to extended"), dbl("text to double");
    Operands gen;
    const auto check = [&](const std::string& text) {
        const long double native = strtold(text.c_str(), nullptr);
        const SoftExt soft = SoftExtFromDecimal(text);
        ext.Check(Bits(native), Bits(soft), text);
        dbl.Check(Bits(static_cast<double>(native)), Bits(static_cast<double>(soft)), text);
    };
    const auto digits = [&](int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += static_cast<char>('0' + gen.Uniform(0, 9));
        return s;
    };
    for (int i = 0; i < 20'000; ++i) {
        // Random digits anywhere in the range, the ends included.
        const int exponent = std::array{gen.Uniform(-30, 30), gen.Uniform(-4970, 4950), gen.Uniform(-4965, -4925),
                                        gen.Uniform(4925, 4940), gen.Uniform(-330, -300),
                                        gen.Uniform(300, 310)}[gen.Uniform(0, 5)];
        const std::string sign = gen.Uniform(0, 1) ? "-" : "";
        const std::string d = digits(gen.Uniform(1, 30));
        const std::size_t point = gen.Uniform(0, static_cast<int>(d.size()));
        check(sign + d.substr(0, point) + "." + d.substr(point) + "e" + std::to_string(exponent));
        // An exact half between two neighbours, n * 2^-k with n odd, as a
        // decimal n * 5^k * 10^-k, and texts a little above and below it:
        // halfway between extended values (n of 65 bits), and between
        // doubles (n of 54 bits, exact in extended, a tie when stored).
        const int bits = gen.Uniform(0, 1) ? 65 : 54;
        const u128 n = (u128{1} << (bits - 1)) | (u128{gen.Bits64()} << 1 >> (65 - bits)) | 1;
        const int k = gen.Uniform(0, 20);
        u128 scaled = n;
        for (int j = 0; j < k; ++j) scaled *= 5;
        std::string half;
        for (u128 v = scaled; v; v /= 10) half.insert(half.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        const std::string e = "e-" + std::to_string(k);
        check(half + e);
        check(half + "000000000000000000000001" + e.substr(0, 1) + "-" + std::to_string(k + 24));
        std::string below = half;
        below.back() -= 1;  // n * 5^k is odd: the last digit is at least 1
        check(below + "99999999999999999999999" + "e-" + std::to_string(k + 23));
    }
    for (const char* text : {"0", "-0", "0.0e-99999", "1e99999", "1.18973149535723176502e4932",
                             "1.18973149535723176508e4932", "3.64519953188247460253e-4951", "1.8225997659412373012e-4951",
                             "1.8225997659412373013e-4951", "1.7976931348623158e308", "1.7976931348623159e308",
                             "4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", ".5",
                             "5.", "+000123.4560000e+0003"})
        check(text);
}

// binary128, the long double of ARM64 Linux: its constants rounded once, as
// the compiler's own conversion does.
TEST(SoftExtended, Binary128ConvertsAsTheCompiler) {
    Tally convert("from binary128");
    Operands gen;
    for (int i = 0; i < 200'000; ++i) {
        const int field = gen.Uniform(0, 5) == 0 ? gen.Uniform(0, 0x7fff) : gen.Exponent();
        const u128 frac = (u128{gen.Significand()} << 48 | gen.Significand() >> 16) & ((u128{1} << 112) - 1);
        const u128 bits = u128{gen.Bits64() & 1} << 127 | u128(field) << 112 | frac;
        volatile __float128 q = std::bit_cast<__float128>(bits);
        convert.Check(Native([&] { return static_cast<long double>(q); }),
                      Soft([&] { return SoftExt::FromBinary128(bits); }), Show(Outcome{static_cast<std::uint64_t>(bits >> 64), static_cast<std::uint64_t>(bits), 0}));
    }
}

template <class T>
concept StdSqrtAccepts = requires(T x) { std::sqrt(x); };

// The formulas keep reading as they do with long double.
TEST(SoftExtended, MixesWithDoublesAndIntegersLikeLongDouble) {
    const double third = SoftExt(1) / 3;  // stored: rounded to double
    EXPECT_EQ(third, static_cast<double>(1.0L / 3));
    constexpr SoftExt pi = 3.14159265358979323851L;  // a long double constant as the step has it
    static_assert(pi.Significand() == 0xc90fdaa22168c235 && pi.ExponentField() == kBias + 1);
    EXPECT_EQ(static_cast<double>(pi * 0.5L), static_cast<double>(3.14159265358979323851L * 0.5L));
    const SoftExt x = static_cast<SoftExt>(0.1);
    EXPECT_EQ(static_cast<double>(2 * x + 0.5 - x / 4.0), static_cast<double>(2 * 0.1L + 0.5 - 0.1L / 4.0));
    EXPECT_TRUE(x < 1 && 1 > x && x <= 0.1 && 0.1 >= x && x == 0.1 && x != 0);
    static_assert(!StdSqrtAccepts<SoftExt>);  // it would compute in double
    using std::sqrt;
    EXPECT_EQ(static_cast<double>(sqrt(SoftExt(2))), static_cast<double>(sqrt(2.0L)));
    SoftClearFlags(FE_ALL_EXCEPT);
    const double big = SoftExt(DBL_MAX) * 2;
    EXPECT_EQ(big, INFINITY);
    EXPECT_EQ(SoftTestFlags(kFaults), FE_OVERFLOW);
}

}  // namespace
}  // namespace putt::detail
