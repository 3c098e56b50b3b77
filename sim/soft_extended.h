// The x87 extended format in software, for processors whose long double is
// another format (binary128 on ARM64 Linux, binary64 on macOS): a putt must
// follow the same course, bit for bit, on every machine.
//
// Semantics are those of the x87 unit with precision control at 64 bits and
// rounding to nearest, ties to even: sign, 15-bit exponent (bias 16383),
// 64-bit significand with an explicit integer bit, subnormals, infinities,
// NaN. Every operation forms the exact result (or enough of it plus a sticky
// bit) in 128-bit integers and rounds once. Invalid operations give the x87
// "real indefinite" NaN; a NaN operand comes back quieted, of two the one
// with the larger significand. Only canonical encodings are produced or
// expected (no pseudo-denormals, unnormals or pseudo-NaNs).
//
// The faults invalid operation, division by zero and overflow are kept, as
// the hardware keeps them, in a sticky per-thread word (FE_* bits); underflow
// and inexact results are not recorded, as the program ignores them.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

// The operations every formula is made of, inlined into it: a call each
// would cost as much as the operation.
#define PUTT_SOFT_HOT [[gnu::always_inline]]
// The conversion to double, as frequent as an operation: in the page's build
// (WebAssembly) clang 14 calls it out of line, a tenth of a step's time, so
// there its common case is inlined and the rest is a call. Elsewhere the
// compiler decides, as before.
#ifdef __EMSCRIPTEN__
#define PUTT_SOFT_TO_DOUBLE_HOT [[gnu::always_inline]]
#else
#define PUTT_SOFT_TO_DOUBLE_HOT
#endif

namespace putt::detail {

__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;

// The sticky fault flags of the software arithmetic on this thread.
inline constinit thread_local int SoftFlagWord = 0;

inline int SoftTestFlags(int mask) { return SoftFlagWord & mask; }
inline void SoftClearFlags(int mask) { SoftFlagWord &= ~mask; }
constexpr void SoftRaise(int flags) {
    if (!std::is_constant_evaluated()) SoftFlagWord |= flags;
}

// A long double converts to the software type where it is the x87 format
// (exactly) or binary128 (rounded once); where it is a double, a constant
// such as 0.4L would already have lost bits, so it is refused there.
inline constexpr bool kLongDoubleConverts = LDBL_MANT_DIG == 64 || LDBL_MANT_DIG == 113;

// The types a SoftExt mixes with in a formula, converted first.
template <class T>
concept SoftOperand = std::integral<T> || std::same_as<T, double> || std::same_as<T, float> ||
                      (std::same_as<T, long double> && kLongDoubleConverts);

class SoftExt {
public:
    static constexpr int kBias = 16383;
    static constexpr int kMaxField = 0x7fff;  // exponent field of infinities and NaN
    static constexpr std::uint64_t kIntegerBit = 1ull << 63;
    static constexpr std::uint64_t kQuietBit = 1ull << 62;

    constexpr SoftExt() = default;  // +0
    PUTT_SOFT_HOT constexpr SoftExt(double d);  // exact; a signalling NaN is quieted (invalid)
    constexpr SoftExt(float f) : SoftExt(static_cast<double>(f)) {}
    // A long double constant as the formulas write them (0.4L). From
    // binary128 the literal has been rounded to 113 bits before: the same
    // bits as rounding the decimal directly, unless it lies within 2^-113 of
    // a halfway point between extended values.
#if LDBL_MANT_DIG == 64 || LDBL_MANT_DIG == 113
    constexpr SoftExt(long double v);
#else
    SoftExt(long double) = delete;
#endif
    template <std::integral I>
    constexpr SoftExt(I i) {  // exact
        const bool neg = i < 0;
        const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i);
        if (mag == 0) return;
        const int lead = std::countl_zero(mag);
        *this = FromBits(neg, kBias + 63 - lead, mag << lead);
    }

    // The value rounded to nearest even as a double; overflow gives an
    // infinity and raises overflow.
    PUTT_SOFT_TO_DOUBLE_HOT constexpr operator double() const;
    // Deleted so that std::sqrt(x), std::sin(x) or std::isnan(x) on this
    // type is ambiguous, a compile error, rather than silently computed in
    // double: the functions below are called unqualified.
    operator float() const = delete;
    // Truncation towards zero, as a cast does; out of range or NaN gives the
    // x87 "integer indefinite" (the type's minimum) and raises invalid.
    template <std::signed_integral I>
    constexpr explicit operator I() const;

    static constexpr SoftExt FromBits(bool negative, int exponent_field, std::uint64_t significand) {
        SoftExt r;
        r.exp_ = exponent_field;
        r.neg_ = negative;
        r.sig_ = significand;
        return r;
    }
    // A binary128 value (its bits) rounded to nearest even.
    static constexpr SoftExt FromBinary128(u128 bits);
    static constexpr SoftExt Infinity(bool negative) { return FromBits(negative, kMaxField, kIntegerBit); }
    // The x87 "real indefinite", result of every invalid operation.
    static constexpr SoftExt DefaultNaN() { return FromBits(true, kMaxField, kIntegerBit | kQuietBit); }

    constexpr std::uint64_t Significand() const { return sig_; }
    constexpr int ExponentField() const { return exp_; }
    constexpr bool Negative() const { return neg_; }
    constexpr bool IsNaN() const { return ExponentField() == kMaxField && (sig_ << 1) != 0; }
    constexpr bool IsSignalingNaN() const { return IsNaN() && !(sig_ & kQuietBit); }
    constexpr bool IsInf() const { return ExponentField() == kMaxField && (sig_ << 1) == 0; }
    constexpr bool IsZero() const { return ExponentField() == 0 && sig_ == 0; }
    constexpr bool IsFinite() const { return ExponentField() != kMaxField; }

    constexpr SoftExt operator-() const { return FromBits(!Negative(), ExponentField(), sig_); }
    constexpr SoftExt& operator+=(SoftExt b);
    constexpr SoftExt& operator-=(SoftExt b);
    constexpr SoftExt& operator*=(SoftExt b);
    constexpr SoftExt& operator/=(SoftExt b);

private:
#ifdef __EMSCRIPTEN__
    // operator double() beyond its common case.
    [[gnu::noinline]] static constexpr double ToDoubleRest(bool negative, int exponent_field,
                                                           std::uint64_t significand);
    constexpr double ToDoubleGeneral() const;
#endif
    std::uint64_t sig_ = 0;  // significand, integer bit explicit (bit 63)
    // The sign and the biased exponent (0 to 0x7fff) apart, each in a word
    // of its own: packed into the 16 bits of the format, every operation
    // would take them apart and put them together again.
    std::int32_t exp_ = 0;
    bool neg_ = false;
};

namespace soft {

// A finite nonzero value as sig * 2^(exp - bias - 63) with bit 63 of sig
// set; a subnormal's exp goes below 1.
struct Unpacked {
    bool neg;
    int exp;
    std::uint64_t sig;
};

PUTT_SOFT_HOT constexpr Unpacked Unpack(SoftExt x) {
    if (x.ExponentField() != 0) return {x.Negative(), x.ExponentField(), x.Significand()};
    const int lead = std::countl_zero(x.Significand());
    return {x.Negative(), 1 - lead, x.Significand() << lead};
}

// The calls of the slow paths below in the page's build (WebAssembly): its C
// ABI passes and returns a structure through memory, and a value whose
// address goes to a call stays in memory, the fast path's too, with every
// value it is merged with. There a slow path takes the fields one by one and
// its result is copied out of the slot it was returned in, so that the
// values of the formulas stay in the machine's registers.
#ifdef __EMSCRIPTEN__
#define PUTT_SOFT_FIELDS(x) (x).Negative(), (x).ExponentField(), (x).Significand()
#define PUTT_SOFT_UNPACKED_FIELDS(u) (u).neg, (u).exp, (u).sig
PUTT_SOFT_HOT constexpr SoftExt CopiedOut(const SoftExt& r) {
    return SoftExt::FromBits(r.Negative(), r.ExponentField(), r.Significand());
}
#endif

constexpr int CountLeadingZeros(u128 v) {
    const auto hi = static_cast<std::uint64_t>(v >> 64);
    return hi ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<std::uint64_t>(v));
}

// Whether a significand `hi` with the fraction `frac` below it (as a 64-bit
// word) rounds up to nearest even: above half a unit, or at exactly half with
// an odd unit. As a carry out of frac + 2^63 - 1 + (hi & 1), one addition.
PUTT_SOFT_HOT constexpr bool RoundsUp(std::uint64_t hi, std::uint64_t frac) {
    std::uint64_t sum = 0;
    return __builtin_add_overflow(frac, SoftExt::kIntegerBit - 1 + (hi & 1), &sum);
}

// WebAssembly (the page, web/) has 64-bit words but no 64 x 64 -> 128-bit
// product and no 128 / 64-bit division, each one instruction on x86-64: its
// compiler makes them calls of library functions for 128-bit integers (a
// 128 x 128-bit product, a general 128-bit division). There the operations
// below build them from 32-bit halves instead, inline, with the same
// results; every other build keeps the 128-bit arithmetic. Both are
// defined everywhere, so that native tests hold the halves to it.

// a * b from four 32 x 32-bit products.
PUTT_SOFT_HOT constexpr u128 MulWideByHalves(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xffffffff, a1 = a >> 32, b0 = b & 0xffffffff, b1 = b >> 32;
    const std::uint64_t low = a0 * b0, cross1 = a0 * b1, cross2 = a1 * b0;
    // The middle 32-bit column with its carries: below 3 * 2^32.
    const std::uint64_t middle = (low >> 32) + (cross1 & 0xffffffff) + (cross2 & 0xffffffff);
    const std::uint64_t hi = a1 * b1 + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32);
    return u128{hi} << 64 | (middle << 32 | (low & 0xffffffff));
}

// The exact product of two 64-bit words.
PUTT_SOFT_HOT constexpr u128 MulWide(std::uint64_t a, std::uint64_t b) {
#ifdef __EMSCRIPTEN__
    return MulWideByHalves(a, b);
#else
    return u128{a} * b;
#endif
}

// floor((hi * 2^64 + lo) / d) and its remainder, for d with its top bit set
// and hi < d (the quotient fits 64 bits), in two 32-bit digits of the
// quotient, each from a 64 / 32-bit estimate by the divisor's top half that
// is at most 2 too large and corrected (Knuth's algorithm D, Hacker's
// Delight's divlu).
PUTT_SOFT_HOT constexpr std::uint64_t DivideWideByHalves(std::uint64_t hi, std::uint64_t lo, std::uint64_t d,
                                                         std::uint64_t& rem) {
    const std::uint64_t d1 = d >> 32, d0 = d & 0xffffffff;
    // One digit of (top * 2^32 + next) / d, top < d, next < 2^32; the
    // remainder, below d, goes back through `top`.
    const auto digit = [&](std::uint64_t& top, std::uint64_t next) {
        std::uint64_t q = top / d1;
        std::uint64_t r = top - q * d1;
        while ((q >> 32) != 0 || q * d0 > (r << 32 | next)) {
            --q;
            r += d1;
            if ((r >> 32) != 0) break;
        }
        top = (top << 32 | next) - q * d;  // exact modulo 2^64: the true remainder is below d
        return q;
    };
    std::uint64_t top = hi;
    const std::uint64_t q1 = digit(top, lo >> 32);
    const std::uint64_t q0 = digit(top, lo & 0xffffffff);
    rem = top;
    return q1 << 32 | q0;
}

// Rounds m * 2^(exp - bias - 127), m with bit 127 set, plus a nonzero tail
// below m where `sticky`, to the nearest extended value (ties to even).
// Below the normal range the significand is denormalised first, so that it
// is rounded once, as the hardware does.
constexpr SoftExt RoundPackGeneral(bool neg, int exp, u128 m, bool sticky) {
    if (exp <= 0) {
        const int shift = 1 - exp;
        if (shift >= 128) {
            sticky = sticky || m != 0;
            m = 0;
        } else {
            sticky = sticky || (m & ((u128{1} << shift) - 1)) != 0;
            m >>= shift;
        }
        exp = 0;
    }
    auto hi = static_cast<std::uint64_t>(m >> 64);
    const auto lo = static_cast<std::uint64_t>(m);
    const bool half = lo >> 63;
    const bool beyond_half = (lo << 1) != 0 || sticky;
    if (half && (beyond_half || (hi & 1))) {
        if (++hi == 0) {  // carried out of the significand
            hi = SoftExt::kIntegerBit;
            ++exp;
        }
    }
    if (exp == 0 && (hi >> 63)) exp = 1;  // a subnormal rounded up to the smallest normal
    if (exp >= SoftExt::kMaxField) {
        SoftRaise(FE_OVERFLOW);
        return SoftExt::Infinity(neg);
    }
    return SoftExt::FromBits(neg, exp, hi);
}

// The same for the common case, an exponent well inside the normal range
// (a carry out of the significand cannot reach the infinities); everything
// else goes to the general routine above, out of line.
[[gnu::noinline]] inline SoftExt RoundPackSlow(bool neg, int exp, u128 m, bool sticky) {
    return RoundPackGeneral(neg, exp, m, sticky);
}
PUTT_SOFT_HOT constexpr SoftExt RoundPack(bool neg, int exp, u128 m, bool sticky) {
    if (std::is_constant_evaluated()) return RoundPackGeneral(neg, exp, m, sticky);
    if (static_cast<unsigned>(exp - 1) >= SoftExt::kMaxField - 2) [[unlikely]]
#ifdef __EMSCRIPTEN__
        return CopiedOut(RoundPackSlow(neg, exp, m, sticky));
#else
        return RoundPackSlow(neg, exp, m, sticky);
#endif
    auto hi = static_cast<std::uint64_t>(m >> 64);
    const auto lo = static_cast<std::uint64_t>(m);
    // Round up when above half a unit, or at exactly half with an odd unit.
    // A sticky tail only matters at exactly half, where a 1 in the lowest
    // bit of the rest stands for it.
    const std::uint64_t rest = lo | static_cast<std::uint64_t>(sticky);
    hi += RoundsUp(hi, rest);
    if (hi == 0) [[unlikely]] {  // carried out of the significand
        hi = SoftExt::kIntegerBit;
        ++exp;
    }
    return SoftExt::FromBits(neg, exp, hi);
}

constexpr SoftExt Invalid() {
    SoftRaise(FE_INVALID);
    return SoftExt::DefaultNaN();
}

constexpr SoftExt Quiet(SoftExt x) {
    if (x.IsSignalingNaN()) SoftRaise(FE_INVALID);
    return SoftExt::FromBits(x.Negative(), x.ExponentField(), x.Significand() | SoftExt::kQuietBit);
}

// The result of an operation with at least one NaN operand: a quiet NaN
// before a signalling one, else the larger significand.
constexpr SoftExt PropagateNaN(SoftExt a, SoftExt b) {
    if (!a.IsNaN()) return Quiet(b);
    if (!b.IsNaN()) return Quiet(a);
    if (a.IsSignalingNaN() || b.IsSignalingNaN()) SoftRaise(FE_INVALID);
    if (a.IsSignalingNaN() != b.IsSignalingNaN()) return Quiet(a.IsSignalingNaN() ? b : a);
    if (a.Significand() != b.Significand()) return Quiet(a.Significand() > b.Significand() ? a : b);
    return Quiet(a.Negative() ? b : a);
}

// Both operands normal: the common case, tested first.
constexpr bool BothNormal(SoftExt a, SoftExt b) {
    return static_cast<unsigned>(a.ExponentField() - 1) < SoftExt::kMaxField - 1 &&
           static_cast<unsigned>(b.ExponentField() - 1) < SoftExt::kMaxField - 1;
}

// The sum of two finite nonzero unpacked values, subnormal ones included.
constexpr SoftExt AddUnpackedWide(Unpacked x, Unpacked y) {
    if (x.exp < y.exp || (x.exp == y.exp && x.sig < y.sig)) std::swap(x, y);
    // 63 guard bits below each significand; what is shifted out of the
    // smaller one leaves a sticky 1 at the bottom. Up to 63 places nothing
    // is shifted out.
    const int d = x.exp - y.exp;
    const u128 big = u128{x.sig} << 63;
    u128 small = u128{y.sig} << 63;
    if (d <= 63) [[likely]] {
        small >>= d;
    } else if (d >= 127) {
        small = 1;
    } else {
        const bool lost = (small & ((u128{1} << d) - 1)) != 0;
        small = (small >> d) | lost;
    }
    const u128 r = x.neg == y.neg ? big + small : big - small;
    if (r == 0) return SoftExt();  // x - x is +0
    const int s = CountLeadingZeros(r);
    return RoundPack(x.neg, x.exp + 1 - s, r << s, false);
}

#ifdef __EMSCRIPTEN__
[[gnu::noinline]] inline SoftExt AddUnpackedSlowFields(bool xn, int xe, std::uint64_t xs, bool yn, int ye,
                                                       std::uint64_t ys) {
    return AddUnpackedWide({xn, xe, xs}, {yn, ye, ys});
}
PUTT_SOFT_HOT inline SoftExt AddUnpackedSlow(Unpacked x, Unpacked y) {
    return CopiedOut(AddUnpackedSlowFields(PUTT_SOFT_UNPACKED_FIELDS(x), PUTT_SOFT_UNPACKED_FIELDS(y)));
}
#else
[[gnu::noinline]] inline SoftExt AddUnpackedSlow(Unpacked x, Unpacked y) { return AddUnpackedWide(x, y); }
#endif

// The same for two normal values, in 64-bit words: the significand of the
// larger one and a word of fraction below it hold the exact sum or
// difference wherever the exponents differ by less than 64 (what is shifted
// out of a carry leaves a sticky bit). A result outside the normal range, a
// larger difference of exponents or a cancellation of more than 64 bits goes
// to the general routine.
PUTT_SOFT_HOT constexpr SoftExt AddUnpacked(Unpacked x, Unpacked y) {
    if (std::is_constant_evaluated()) return AddUnpackedWide(x, y);
    if (x.exp < y.exp || (x.exp == y.exp && x.sig < y.sig)) std::swap(x, y);
    const auto d = static_cast<unsigned>(x.exp - y.exp);
    if (d >= 64) [[unlikely]]
        return AddUnpackedSlow(x, y);
    const std::uint64_t shifted = y.sig >> d;
    const std::uint64_t out = (y.sig << 1) << (63 - d);  // the bits shifted out, at the top of a word
    std::uint64_t hi, frac;
    int exp = x.exp;
    if (x.neg == y.neg) {
        if (__builtin_add_overflow(x.sig, shifted, &hi)) {
            // A carry: one place right, the lowest bit shifted out as sticky.
            frac = hi << 63 | out >> 1 | (out & 1);
            hi = hi >> 1 | SoftExt::kIntegerBit;
            ++exp;
        } else {
            frac = out;
        }
    } else {
        // (x.sig, 0) - (shifted, out) as one 128-bit number.
        frac = 0 - out;
        hi = x.sig - shifted - (out != 0);
        if (!(hi >> 63)) {
            if (hi == 0) [[unlikely]] {
                if (frac == 0) return SoftExt();  // x - x is +0
                return AddUnpackedSlow(x, y);
            }
            const int s = std::countl_zero(hi);  // 1 to 63
            hi = hi << s | (frac >> 1) >> (63 - s);
            frac <<= s;
            exp -= s;
            if (exp <= 0) [[unlikely]]
                return AddUnpackedSlow(x, y);
        }
    }
    // Round up above half a unit, or at exactly half with an odd unit; the
    // sticky bit is the lowest of frac, which only matters at exactly half.
    hi += RoundsUp(hi, frac);
    if (hi == 0) [[unlikely]] {  // carried out of the significand
        hi = SoftExt::kIntegerBit;
        ++exp;
    }
    if (exp >= SoftExt::kMaxField) [[unlikely]]
        return AddUnpackedSlow(x, y);
    return SoftExt::FromBits(x.neg, exp, hi);
}

constexpr SoftExt AddGeneral(SoftExt a, SoftExt b) {
    if (!BothNormal(a, b)) [[unlikely]] {
        if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
        if (a.IsInf()) return b.IsInf() && a.Negative() != b.Negative() ? Invalid() : a;
        if (b.IsInf()) return b;
        if (a.IsZero() && b.IsZero()) return a.Negative() && b.Negative() ? a : SoftExt();
        if (a.IsZero()) return b;
        if (b.IsZero()) return a;
    }
    return AddUnpackedWide(Unpack(a), Unpack(b));
}
#ifdef __EMSCRIPTEN__
[[gnu::noinline]] inline SoftExt AddSlowFields(bool an, int ae, std::uint64_t as, bool bn, int be, std::uint64_t bs) {
    return AddGeneral(SoftExt::FromBits(an, ae, as), SoftExt::FromBits(bn, be, bs));
}
PUTT_SOFT_HOT inline SoftExt AddSlow(SoftExt a, SoftExt b) {
    return CopiedOut(AddSlowFields(PUTT_SOFT_FIELDS(a), PUTT_SOFT_FIELDS(b)));
}
#else
[[gnu::noinline]] inline SoftExt AddSlow(SoftExt a, SoftExt b) { return AddGeneral(a, b); }
#endif

// Two normal operands inline, anything else out of line.
PUTT_SOFT_HOT constexpr SoftExt Add(SoftExt a, SoftExt b) {
    if (std::is_constant_evaluated()) return AddGeneral(a, b);
    if (!BothNormal(a, b)) [[unlikely]] {
        // A zero and a normal value, frequent in the formulas: the value.
        if (b.IsZero() && a.ExponentField() - 1u < SoftExt::kMaxField - 1u) return a;
        if (a.IsZero() && b.ExponentField() - 1u < SoftExt::kMaxField - 1u) return b;
        if (a.IsZero() && b.IsZero()) return a.Negative() && b.Negative() ? a : SoftExt();
        return AddSlow(a, b);
    }
    return AddUnpacked({a.Negative(), a.ExponentField(), a.Significand()},
                       {b.Negative(), b.ExponentField(), b.Significand()});
}

// The product of two finite nonzero unpacked values.
PUTT_SOFT_HOT constexpr SoftExt MulUnpacked(bool neg, Unpacked x, Unpacked y) {
    if (!std::is_constant_evaluated()) {
        // A factor that the compiler knows to be a power of two (the 1 of
        // `Sgn(v) * 1`, a 2): the other significand, exactly, where the
        // product is normal. No test at all for any other factor.
        if (__builtin_constant_p(y.sig) && y.sig == SoftExt::kIntegerBit) {
            const int e = x.exp + y.exp - SoftExt::kBias;
            if (static_cast<unsigned>(e - 1) < SoftExt::kMaxField - 1) return SoftExt::FromBits(neg, e, x.sig);
        }
        if (__builtin_constant_p(x.sig) && x.sig == SoftExt::kIntegerBit) {
            const int e = x.exp + y.exp - SoftExt::kBias;
            if (static_cast<unsigned>(e - 1) < SoftExt::kMaxField - 1) return SoftExt::FromBits(neg, e, y.sig);
        }
    }
    const u128 p = MulWide(x.sig, y.sig);  // in [2^126, 2^128)
    const bool top = static_cast<bool>(p >> 127);
    return RoundPack(neg, x.exp + y.exp - SoftExt::kBias + top, top ? p : p << 1, false);
}

constexpr SoftExt MulGeneral(SoftExt a, SoftExt b) {
    const bool neg = a.Negative() != b.Negative();
    if (!BothNormal(a, b)) [[unlikely]] {
        if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
        if (a.IsInf() || b.IsInf()) return a.IsZero() || b.IsZero() ? Invalid() : SoftExt::Infinity(neg);
        if (a.IsZero() || b.IsZero()) return SoftExt::FromBits(neg, 0, 0);
    }
    return MulUnpacked(neg, Unpack(a), Unpack(b));
}
#ifdef __EMSCRIPTEN__
[[gnu::noinline]] inline SoftExt MulSlowFields(bool an, int ae, std::uint64_t as, bool bn, int be, std::uint64_t bs) {
    return MulGeneral(SoftExt::FromBits(an, ae, as), SoftExt::FromBits(bn, be, bs));
}
PUTT_SOFT_HOT inline SoftExt MulSlow(SoftExt a, SoftExt b) {
    return CopiedOut(MulSlowFields(PUTT_SOFT_FIELDS(a), PUTT_SOFT_FIELDS(b)));
}
#else
[[gnu::noinline]] inline SoftExt MulSlow(SoftExt a, SoftExt b) { return MulGeneral(a, b); }
#endif

PUTT_SOFT_HOT constexpr SoftExt Mul(SoftExt a, SoftExt b) {
    if (std::is_constant_evaluated()) return MulGeneral(a, b);
    if (!BothNormal(a, b)) [[unlikely]] {
        // A zero times a finite value, frequent in the formulas: a signed zero.
        if ((a.IsZero() || b.IsZero()) && a.IsFinite() && b.IsFinite())
            return SoftExt::FromBits(a.Negative() != b.Negative(), 0, 0);
        return MulSlow(a, b);
    }
    return MulUnpacked(a.Negative() != b.Negative(), {false, a.ExponentField(), a.Significand()},
                       {false, b.ExponentField(), b.Significand()});
}

// floor((hi * 2^64 + lo) / d) and its remainder, for d with its top bit set
// and hi < d (the quotient fits 64 bits): one divq on x86-64, where the
// compiler would call a 128-bit division twice.
constexpr std::uint64_t DivideWide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& rem) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (!std::is_constant_evaluated()) {
        std::uint64_t q;
        __asm__("divq %4" : "=a"(q), "=d"(rem) : "a"(lo), "d"(hi), "rm"(d) : "cc");
        return q;
    }
#elif defined(__EMSCRIPTEN__)
    return DivideWideByHalves(hi, lo, d, rem);
#endif
    const u128 n = u128{hi} << 64 | lo;
    const auto q = static_cast<std::uint64_t>(n / d);
    rem = static_cast<std::uint64_t>(n - u128{q} * d);
    return q;
}

PUTT_SOFT_HOT constexpr SoftExt DivUnpacked(bool neg, Unpacked x, Unpacked y);

#ifdef __EMSCRIPTEN__
// Div below where an operand is not normal.
[[gnu::noinline]] inline SoftExt DivSlowFields(bool an, int ae, std::uint64_t as, bool bn, int be, std::uint64_t bs) {
    const SoftExt a = SoftExt::FromBits(an, ae, as), b = SoftExt::FromBits(bn, be, bs);
    const bool neg = an != bn;
    if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
    if (a.IsInf()) return b.IsInf() ? Invalid() : SoftExt::Infinity(neg);
    if (b.IsInf()) return SoftExt::FromBits(neg, 0, 0);
    if (b.IsZero()) {
        if (a.IsZero()) return Invalid();
        SoftRaise(FE_DIVBYZERO);
        return SoftExt::Infinity(neg);
    }
    if (a.IsZero()) return SoftExt::FromBits(neg, 0, 0);
    return DivUnpacked(neg, Unpack(a), Unpack(b));
}
#endif

PUTT_SOFT_HOT constexpr SoftExt Div(SoftExt a, SoftExt b) {
    const bool neg = a.Negative() != b.Negative();
    if (!BothNormal(a, b)) [[unlikely]] {
#ifdef __EMSCRIPTEN__
        if (!std::is_constant_evaluated()) {
            // A zero over a normal value, frequent in the formulas: a signed zero.
            if (a.IsZero() && b.ExponentField() - 1u < SoftExt::kMaxField - 1u) return SoftExt::FromBits(neg, 0, 0);
            return CopiedOut(DivSlowFields(PUTT_SOFT_FIELDS(a), PUTT_SOFT_FIELDS(b)));
        }
#endif
        if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
        if (a.IsInf()) return b.IsInf() ? Invalid() : SoftExt::Infinity(neg);
        if (b.IsInf()) return SoftExt::FromBits(neg, 0, 0);
        if (b.IsZero()) {
            if (a.IsZero()) return Invalid();
            SoftRaise(FE_DIVBYZERO);
            return SoftExt::Infinity(neg);
        }
        if (a.IsZero()) return SoftExt::FromBits(neg, 0, 0);
    }
    return DivUnpacked(neg, Unpack(a), Unpack(b));
}

// The quotient of two finite nonzero unpacked values.
PUTT_SOFT_HOT constexpr SoftExt DivUnpacked(bool neg, Unpacked x, Unpacked y) {
    // A divisor that the compiler knows to be a power of two (the 2 of
    // `* 1 / 2`): the dividend's significand, exactly, where the quotient is
    // normal. No test at all for any other divisor.
    if (!std::is_constant_evaluated() && __builtin_constant_p(y.sig) && y.sig == SoftExt::kIntegerBit) {
        const int e = x.exp - y.exp + SoftExt::kBias;
        if (static_cast<unsigned>(e - 1) < SoftExt::kMaxField - 1) return SoftExt::FromBits(neg, e, x.sig);
    }
    // The top bit of x.sig * 2^64 / y.sig (in (2^63, 2^65)) first, then the
    // 64 below it, with their remainder.
    const bool top = x.sig >= y.sig;
    std::uint64_t low_rem = 0;
    const std::uint64_t low = DivideWide(top ? x.sig - y.sig : x.sig, 0, y.sig, low_rem);
    // The 64-bit significand and a word of fraction below it, in 64-bit
    // words: with the top bit, the significand is it and the 63 bits above
    // the lowest, which is the half bit, and a remainder is the sticky bit;
    // without it, the significand is the 64 bits, and one more quotient bit
    // (2 low_rem >= y.sig) is the half bit, a remainder after it
    // (2 low_rem != 0 or y.sig) the sticky one.
    const std::uint64_t other = y.sig - low_rem;  // > low_rem
    const std::uint64_t hi = top ? SoftExt::kIntegerBit | low >> 1 : low;
    const std::uint64_t half = top ? low & 1 : low_rem >= other;
    const bool sticky = low_rem != 0 && (top || low_rem != other);
    return RoundPack(neg, x.exp - y.exp + SoftExt::kBias - 1 + top, u128{hi} << 64 | half << 63 | sticky, false);
}

// floor(sqrt(v)) for v in [2^126, 2^128).
inline std::uint64_t IntegerSqrt(u128 v) {
    // A double's root is within a few thousand of the answer; one Newton
    // step, q + (v - q^2) / 2q with the small correction in double, brings it
    // within one, and the integer tests settle the last unit.
    // The conversions go through signed 64-bit integers, which the processor
    // converts in one instruction (128-bit and unsigned ones are library
    // calls); the bits they drop are far below the guess's error.
    const double guess = std::sqrt(static_cast<double>(static_cast<std::int64_t>(v >> 66)) * 0x1p66);  // >= 2^63
    std::uint64_t q = guess >= 0x1p64 ? ~0ull
                                      : static_cast<std::uint64_t>(static_cast<std::int64_t>(guess - 0x1p63)) +
                                            (1ull << 63);
    // v - q^2, |v - q^2| < 2^80, as a signed number.
    const auto residual = static_cast<i128>(v - MulWide(q, q));
    const auto step = static_cast<std::int64_t>(
        static_cast<double>(static_cast<std::int64_t>(residual >> 16)) * 0x1p16 / (2.0 * guess));
    const std::uint64_t corrected = q + static_cast<std::uint64_t>(step);
    q = step >= 0 && corrected < q ? ~0ull : corrected;  // not past 2^64 - 1
    while (MulWide(q, q) > v) --q;
    while (v - MulWide(q, q) > 2 * u128{q}) ++q;  // (q + 1)^2 <= v
    return q;
}

inline SoftExt Sqrt(SoftExt a) {
    if (a.IsNaN()) return Quiet(a);
    if (a.IsZero()) return a;
    if (a.Negative()) return Invalid();
    if (a.IsInf()) return a;
    const Unpacked x = Unpack(a);
    // sqrt(sig * 2^e) with an even power of two: v = sig * 2^63 or 2^64.
    const int e = x.exp - SoftExt::kBias - 63;
    const int shift = (e & 1) ? 63 : 64;
    const u128 v = u128{x.sig} << shift;
    const std::uint64_t q = IntegerSqrt(v);
    const u128 rem = v - MulWide(q, q);
    // sqrt(v) >= q + 1/2 exactly when rem > q; it is never exactly q + 1/2.
    const std::uint64_t tail = rem > q ? SoftExt::kIntegerBit | 1 : (rem != 0);
    return RoundPack(false, (e - shift) / 2 + SoftExt::kBias + 63, u128{q} << 64 | tail, false);
}

enum class Order { kLess, kEqual, kGreater, kUnordered };

constexpr Order Compare(SoftExt a, SoftExt b) {
    if (a.IsNaN() || b.IsNaN()) return Order::kUnordered;
    if (a.IsZero() && b.IsZero()) return Order::kEqual;
    if (a.Negative() != b.Negative()) return a.Negative() ? Order::kLess : Order::kGreater;
    // Canonical encodings order as (exponent field, significand).
    const auto key = [](SoftExt x) {
        return std::pair{x.ExponentField(), x.Significand()};
    };
    if (key(a) == key(b)) return Order::kEqual;
    return (key(a) < key(b)) != a.Negative() ? Order::kLess : Order::kGreater;
}

// An ordered comparison (<, <=, >, >=) raises invalid on any NaN, as the
// fcomi that g++ emits for them; == and != only on a signalling NaN (fucomi).
constexpr Order OrderedCompare(SoftExt a, SoftExt b) {
    const Order o = Compare(a, b);
    if (o == Order::kUnordered) SoftRaise(FE_INVALID);
    return o;
}
constexpr Order QuietCompare(SoftExt a, SoftExt b) {
    const Order o = Compare(a, b);
    if (a.IsSignalingNaN() || b.IsSignalingNaN()) SoftRaise(FE_INVALID);
    return o;
}

// Rounds to nearest even after shifting right by n >= 1 places.
constexpr std::uint64_t ShiftRightRound(std::uint64_t v, int n) {
    if (n > 64) return 0;  // below half a unit
    const u128 w = (u128{v} << 64) >> n;
    auto q = static_cast<std::uint64_t>(w >> 64);
    const auto frac = static_cast<std::uint64_t>(w);
    if (frac > SoftExt::kIntegerBit || (frac == SoftExt::kIntegerBit && (q & 1))) ++q;
    return q;
}

// The integral value of x: to nearest even, or downwards (floor).
constexpr SoftExt RoundToIntegral(SoftExt x, bool downwards) {
    if (x.IsNaN()) return Quiet(x);
    if (x.IsZero() || x.IsInf() || x.ExponentField() >= SoftExt::kBias + 63) return x;
    const Unpacked u = Unpack(x);
    const int n = SoftExt::kBias + 63 - u.exp;  // fraction bits, >= 1
    std::uint64_t mag;
    if (!downwards) {
        mag = ShiftRightRound(u.sig, n);
    } else {
        mag = n >= 64 ? 0 : u.sig >> n;
        const bool fraction = n >= 64 || (u.sig << (64 - n)) != 0;
        if (u.neg && fraction) mag += 1;
    }
    SoftExt r(mag);
    return u.neg ? -r : r;
}

}  // namespace soft

constexpr SoftExt::SoftExt(double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const bool neg = bits >> 63;
    const int e = static_cast<int>(bits >> 52) & 0x7ff;
    const std::uint64_t frac = bits & ((1ull << 52) - 1);
    if (static_cast<unsigned>(e - 1) < 0x7fe) [[likely]] {  // normal: the common case first
        // The shift takes the sign and the exponent out but for its lowest
        // bit, where the integer bit goes.
        *this = FromBits(neg, e - 1023 + kBias, kIntegerBit | bits << 11);
    } else if ((bits << 1) == 0) {  // a zero, frequent in the formulas
        *this = FromBits(neg, 0, 0);
    } else if (e == 0x7ff) {
        *this = FromBits(neg, kMaxField, kIntegerBit | frac << 11);
        if (frac != 0) *this = soft::Quiet(*this);
    } else if (e == 0) {
        if (frac == 0) {
            *this = FromBits(neg, 0, 0);
        } else {  // a double subnormal is a normal extended value
            const int lead = std::countl_zero(frac);
            // frac * 2^-1074 = (frac << lead) * 2^(-1074 - lead)
            *this = FromBits(neg, kBias + 63 - 1074 - lead, frac << lead);
        }
    }
}

constexpr SoftExt SoftExt::FromBinary128(u128 bits) {
    const bool neg = bits >> 127;
    const int e = static_cast<int>(bits >> 112) & 0x7fff;
    const u128 frac = bits & ((u128{1} << 112) - 1);
    if (e == kMaxField) {
        if (frac == 0) return Infinity(neg);
        if (!((frac >> 111) & 1)) SoftRaise(FE_INVALID);  // a signalling NaN, quieted
        return FromBits(neg, kMaxField, kIntegerBit | kQuietBit | static_cast<std::uint64_t>(frac >> 49));
    }
    if (e == 0) {  // zero, or a subnormal far below the extended ones
        if (frac == 0) return FromBits(neg, 0, 0);
        const int s = soft::CountLeadingZeros(frac);
        return soft::RoundPack(neg, 16 - s, frac << s, false);
    }
    // The same exponent bias: only the significand is rounded.
    return soft::RoundPack(neg, e, u128{1} << 127 | frac << 15, false);
}

#if LDBL_MANT_DIG == 64
constexpr SoftExt::SoftExt(long double v) {
    struct X87 {
        std::uint64_t sig;
        std::uint16_t se;
        unsigned char padding[sizeof(long double) - 10];
    };
    const auto x = std::bit_cast<X87>(v);
    *this = FromBits(x.se >> 15, x.se & 0x7fff, x.sig);
}
#elif LDBL_MANT_DIG == 113
constexpr SoftExt::SoftExt(long double v) : SoftExt(FromBinary128(std::bit_cast<u128>(v))) {}
#endif

constexpr SoftExt::operator double() const {
    const std::uint64_t sign = Negative() ? 1ull << 63 : 0;
    // A normal double well below the overflow threshold: the 53 top bits
    // rounded on the 11 below, to nearest even. The integer bit of q adds
    // one to the exponent field below it, and a carry out of the rounded
    // significand (q = 2^53) two, which is the exponent up by one with a
    // zero fraction.
    if (const int fe = ExponentField() - kBias + 1023; static_cast<unsigned>(fe - 1) < 0x7fd) [[likely]] {
        std::uint64_t q = sig_ >> 11;
        q += soft::RoundsUp(q, sig_ << 53);
        return std::bit_cast<double>(sign | ((std::uint64_t(fe - 1) << 52) + q));
    }
#ifdef __EMSCRIPTEN__
    if (IsZero()) return std::bit_cast<double>(sign);  // frequent in the formulas
    return ToDoubleRest(Negative(), ExponentField(), sig_);
}

constexpr double SoftExt::ToDoubleRest(bool negative, int exponent_field, std::uint64_t significand) {
    return FromBits(negative, exponent_field, significand).ToDoubleGeneral();
}

constexpr double SoftExt::ToDoubleGeneral() const {
    const std::uint64_t sign = Negative() ? 1ull << 63 : 0;
#endif
    if (IsNaN()) {
        // The payload's top bits, quieted.
        if (IsSignalingNaN()) SoftRaise(FE_INVALID);
        const std::uint64_t frac = (sig_ >> 11) & ((1ull << 52) - 1);
        return std::bit_cast<double>(sign | 0x7ffull << 52 | frac | 1ull << 51);
    }
    if (IsInf()) return std::bit_cast<double>(sign | 0x7ffull << 52);
    if (IsZero()) return std::bit_cast<double>(sign);
    const soft::Unpacked u = soft::Unpack(*this);
    int e = u.exp - kBias + 1023;  // the double's biased exponent
    if (e <= 0) {  // subnormal or zero; a carry into bit 52 makes the smallest normal
        return std::bit_cast<double>(sign | soft::ShiftRightRound(u.sig, 11 + 1 - e));
    }
    std::uint64_t q = soft::ShiftRightRound(u.sig, 11);
    if (q >> 53) {
        q >>= 1;
        ++e;
    }
    if (e >= 0x7ff) {
        SoftRaise(FE_OVERFLOW);
        return std::bit_cast<double>(sign | 0x7ffull << 52);
    }
    return std::bit_cast<double>(sign | std::uint64_t(e) << 52 | (q & ((1ull << 52) - 1)));
}

template <std::signed_integral I>
constexpr SoftExt::operator I() const {
    using U = std::make_unsigned_t<I>;
    constexpr auto kIndefinite = static_cast<I>(U{1} << (sizeof(I) * 8 - 1));
    if (!IsFinite()) return soft::Invalid(), kIndefinite;
    if (IsZero() || ExponentField() < kBias) return 0;
    const int n = kBias + 63 - ExponentField();  // fraction bits
    if (n < 0) return soft::Invalid(), kIndefinite;
    const std::uint64_t mag = n == 0 ? sig_ : sig_ >> n;
    const std::uint64_t limit = std::uint64_t{U{1} << (sizeof(I) * 8 - 1)} - (Negative() ? 0 : 1);
    if (mag > limit) return soft::Invalid(), kIndefinite;
    return Negative() ? static_cast<I>(0 - static_cast<U>(mag)) : static_cast<I>(mag);
}

PUTT_SOFT_HOT constexpr SoftExt operator+(SoftExt a, SoftExt b) { return soft::Add(a, b); }
// A NaN keeps its sign through a subtraction.
#ifdef __EMSCRIPTEN__
namespace soft {
[[gnu::noinline]] inline SoftExt PropagateNaNFields(bool an, int ae, std::uint64_t as, bool bn, int be,
                                                    std::uint64_t bs) {
    return PropagateNaN(SoftExt::FromBits(an, ae, as), SoftExt::FromBits(bn, be, bs));
}
}  // namespace soft
#endif
PUTT_SOFT_HOT constexpr SoftExt operator-(SoftExt a, SoftExt b) {
    if (!soft::BothNormal(a, b)) [[unlikely]] {
#ifdef __EMSCRIPTEN__
        if (!std::is_constant_evaluated())
            return a.IsNaN() || b.IsNaN()
                       ? soft::CopiedOut(soft::PropagateNaNFields(PUTT_SOFT_FIELDS(a), PUTT_SOFT_FIELDS(b)))
                       : soft::Add(a, -b);
#endif
        return a.IsNaN() || b.IsNaN() ? soft::PropagateNaN(a, b) : soft::Add(a, -b);
    }
    return soft::Add(a, -b);
}
PUTT_SOFT_HOT constexpr SoftExt operator*(SoftExt a, SoftExt b) { return soft::Mul(a, b); }
PUTT_SOFT_HOT constexpr SoftExt operator/(SoftExt a, SoftExt b) { return soft::Div(a, b); }
constexpr SoftExt& SoftExt::operator+=(SoftExt b) { return *this = *this + b; }
constexpr SoftExt& SoftExt::operator-=(SoftExt b) { return *this = *this - b; }
constexpr SoftExt& SoftExt::operator*=(SoftExt b) { return *this = *this * b; }
constexpr SoftExt& SoftExt::operator/=(SoftExt b) { return *this = *this / b; }

constexpr bool operator==(SoftExt a, SoftExt b) { return soft::QuietCompare(a, b) == soft::Order::kEqual; }
constexpr bool operator!=(SoftExt a, SoftExt b) { return soft::QuietCompare(a, b) != soft::Order::kEqual; }
constexpr bool operator<(SoftExt a, SoftExt b) { return soft::OrderedCompare(a, b) == soft::Order::kLess; }
constexpr bool operator>(SoftExt a, SoftExt b) { return soft::OrderedCompare(a, b) == soft::Order::kGreater; }
constexpr bool operator<=(SoftExt a, SoftExt b) {
    const soft::Order o = soft::OrderedCompare(a, b);
    return o == soft::Order::kLess || o == soft::Order::kEqual;
}
constexpr bool operator>=(SoftExt a, SoftExt b) {
    const soft::Order o = soft::OrderedCompare(a, b);
    return o == soft::Order::kGreater || o == soft::Order::kEqual;
}

// A double, float or integer on either side converts exactly first, as the
// hardware loads it; templates so that no implicit conversion competes.
namespace soft {
// A double operand of an arithmetic operation (`op` one of + - * /), unpacked
// where both it and the other operand are normal (the common case, computed
// inline); a zero double with a normal value, frequent in the formulas (a
// ball rolling straight has no sideways velocity or spin), is settled inline
// too, everything else by the operation on the values.
template <char op>
PUTT_SOFT_HOT constexpr SoftExt MixedDouble(SoftExt a, double d, bool double_first) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const int e = static_cast<int>(bits >> 52) & 0x7ff;
    const bool d_neg = bits >> 63;
    const bool a_normal = static_cast<unsigned>(a.ExponentField() - 1) < SoftExt::kMaxField - 1;
    if (static_cast<unsigned>(e - 1) < 0x7fe && a_normal) [[likely]] {
        Unpacked x{a.Negative(), a.ExponentField(), a.Significand()};
        Unpacked y{d_neg, e - 1023 + SoftExt::kBias, SoftExt::kIntegerBit | bits << 11};
        if (double_first) std::swap(x, y);
        if constexpr (op == '+') return AddUnpacked(x, y);
        if constexpr (op == '-') {
            y.neg = !y.neg;
            return AddUnpacked(x, y);
        }
        if constexpr (op == '*') return MulUnpacked(x.neg != y.neg, x, y);
        if constexpr (op == '/') return DivUnpacked(x.neg != y.neg, x, y);
    }
    if ((bits << 1) == 0 && a_normal) {  // a normal value and a zero: exact, no fault
        if constexpr (op == '+') return a;
        if constexpr (op == '-') return double_first ? -a : a;
        if constexpr (op == '*') return SoftExt::FromBits(a.Negative() != d_neg, 0, 0);
        if constexpr (op == '/') {
            if (double_first) return SoftExt::FromBits(a.Negative() != d_neg, 0, 0);
        }
    }
    const SoftExt x = double_first ? SoftExt(d) : a, y = double_first ? a : SoftExt(d);
    if constexpr (op == '+') return x + y;
    if constexpr (op == '-') return x - y;
    if constexpr (op == '*') return x * y;
    if constexpr (op == '/') return x / y;
}
}  // namespace soft

#define PUTT_SOFT_MIXED_DOUBLE(op)                                                  \
    PUTT_SOFT_HOT constexpr SoftExt operator op(SoftExt a, double b) {              \
        if (std::is_constant_evaluated()) return a op SoftExt(b);                   \
        return soft::MixedDouble<(#op)[0]>(a, b, false);                            \
    }                                                                               \
    PUTT_SOFT_HOT constexpr SoftExt operator op(double a, SoftExt b) {              \
        if (std::is_constant_evaluated()) return SoftExt(a) op b;                   \
        return soft::MixedDouble<(#op)[0]>(b, a, true);                             \
    }
PUTT_SOFT_MIXED_DOUBLE(+)
PUTT_SOFT_MIXED_DOUBLE(-)
PUTT_SOFT_MIXED_DOUBLE(*)
PUTT_SOFT_MIXED_DOUBLE(/)
#undef PUTT_SOFT_MIXED_DOUBLE

#define PUTT_SOFT_MIXED(op)                                                                           \
    template <SoftOperand T>                                                                          \
    PUTT_SOFT_HOT constexpr auto operator op(SoftExt a, T b) { return a op SoftExt(b); }              \
    template <SoftOperand T>                                                                          \
    PUTT_SOFT_HOT constexpr auto operator op(T a, SoftExt b) { return SoftExt(a) op b; }
PUTT_SOFT_MIXED(+)
PUTT_SOFT_MIXED(-)
PUTT_SOFT_MIXED(*)
PUTT_SOFT_MIXED(/)
PUTT_SOFT_MIXED(==)
PUTT_SOFT_MIXED(!=)
PUTT_SOFT_MIXED(<)
PUTT_SOFT_MIXED(<=)
PUTT_SOFT_MIXED(>)
PUTT_SOFT_MIXED(>=)
#undef PUTT_SOFT_MIXED

// The <cmath> functions the formulas use, found by argument-dependent lookup
// (`using std::sqrt; sqrt(x)` serves long double and SoftExt alike).
#ifdef __EMSCRIPTEN__
namespace soft {
[[gnu::noinline]] inline SoftExt SqrtFields(bool neg, int exp, std::uint64_t sig) {
    return Sqrt(SoftExt::FromBits(neg, exp, sig));
}
}  // namespace soft
PUTT_SOFT_HOT inline SoftExt sqrt(SoftExt x) { return soft::CopiedOut(soft::SqrtFields(PUTT_SOFT_FIELDS(x))); }
#else
inline SoftExt sqrt(SoftExt x) { return soft::Sqrt(x); }
#endif
constexpr SoftExt fabs(SoftExt x) { return SoftExt::FromBits(false, x.ExponentField(), x.Significand()); }
constexpr SoftExt floor(SoftExt x) { return soft::RoundToIntegral(x, true); }
// The nearest integer, halves to the even one (whatever the rounding mode).
constexpr SoftExt nearbyint(SoftExt x) { return soft::RoundToIntegral(x, false); }
constexpr bool isnan(SoftExt x) { return x.IsNaN(); }
constexpr bool isfinite(SoftExt x) { return x.IsFinite(); }
// sin and cos within an ulp of the true value (nearly always the nearest
// extended value), for |x| < 2^63; beyond, NaN and invalid.
SoftExt sin(SoftExt x);
SoftExt cos(SoftExt x);

// The value as a long double, exactly, where long double is the x87 format
// or binary128 (which holds every extended value, subnormals included).
#if LDBL_MANT_DIG == 64 || LDBL_MANT_DIG == 113
inline long double ToLongDouble(SoftExt x) {
#if LDBL_MANT_DIG == 64
    return std::bit_cast<long double>(
        std::array<std::uint16_t, sizeof(long double) / 2>{static_cast<std::uint16_t>(x.Significand()),
                                                          static_cast<std::uint16_t>(x.Significand() >> 16),
                                                          static_cast<std::uint16_t>(x.Significand() >> 32),
                                                          static_cast<std::uint16_t>(x.Significand() >> 48),
                                                          static_cast<std::uint16_t>(x.Negative() << 15 |
                                                                                     x.ExponentField())});
#else
    const u128 sign = u128{x.Negative()} << 127;
    const u128 fraction = u128{x.Significand() & ~SoftExt::kIntegerBit} << 49;
    return std::bit_cast<long double>(sign | u128(x.ExponentField()) << 112 | fraction);
#endif
}
#endif

// The decimal text [sign] digits [. digits] [e|E [sign] digits] converted as
// strtold does it: correctly rounded to nearest even; too large a value is an
// infinity (overflow raised), too small one zero or a subnormal.
SoftExt SoftExtFromDecimal(std::string_view text);

}  // namespace putt::detail
