#include "sim/soft_extended.h"

#include <array>
#include <vector>

namespace putt::detail {
namespace {

// ---- Sine and cosine ------------------------------------------------------
//
// The argument is reduced exactly enough: x - k pi/2 is formed in 320-bit
// fixed point with pi/2 to 256 fractional bits, which leaves over 110
// significant bits even for the x closest to a multiple of pi/2 below 2^63.
// The reduced r (|r| <= pi/4 or a little more) goes through the Taylor
// series in 128-bit fixed point, and the result is rounded once.

constexpr int kLimbs = 5;
using Fixed320 = std::array<std::uint64_t, kLimbs>;  // little-endian limbs

// floor(pi/2 * 2^256)
constexpr Fixed320 kHalfPi = {0x04177d4c76273644, 0x52049c1114cf98e8, 0x898cc51701b839a2,
                              0x921fb54442d18469, 0x1};
// floor(2/pi * 2^128)
constexpr u128 kTwoOverPi = u128{0xa2f9836e4e441529} << 64 | 0xfc2757d1f534ddc0;

constexpr u128 kOne = u128{1} << 127;  // 1 in the 1.127 fixed point of the series

// The high 128 bits of a * b.
u128 MulHigh(u128 a, u128 b) {
    const auto a1 = static_cast<std::uint64_t>(a >> 64), a0 = static_cast<std::uint64_t>(a);
    const auto b1 = static_cast<std::uint64_t>(b >> 64), b0 = static_cast<std::uint64_t>(b);
    const u128 low = u128{a0} * b0, mid1 = u128{a1} * b0, mid2 = u128{a0} * b1;
    const u128 carry = ((low >> 64) + static_cast<std::uint64_t>(mid1) + static_cast<std::uint64_t>(mid2)) >> 64;
    return u128{a1} * b1 + (mid1 >> 64) + (mid2 >> 64) + carry;
}

Fixed320 ShiftedLeft(std::uint64_t v, int n) {  // v * 2^n, n + 64 <= 320
    Fixed320 r{};
    r[n / 64] = v << (n % 64);
    if (n % 64 && n / 64 + 1 < kLimbs) r[n / 64 + 1] = v >> (64 - n % 64);
    return r;
}

Fixed320 Times(const Fixed320& a, std::uint64_t k) {
    Fixed320 r{};
    u128 carry = 0;
    for (int i = 0; i < kLimbs; ++i) {
        const u128 p = u128{a[i]} * k + carry;
        r[i] = static_cast<std::uint64_t>(p);
        carry = p >> 64;
    }
    return r;
}

bool Less(const Fixed320& a, const Fixed320& b) {
    for (int i = kLimbs - 1; i >= 0; --i)
        if (a[i] != b[i]) return a[i] < b[i];
    return false;
}

Fixed320 Minus(const Fixed320& a, const Fixed320& b) {  // a >= b
    Fixed320 r{};
    std::uint64_t borrow = 0;
    for (int i = 0; i < kLimbs; ++i) {
        const std::uint64_t d = a[i] - b[i];
        r[i] = d - borrow;
        borrow = (a[i] < b[i]) || (d < borrow);
    }
    return r;
}

// A magnitude as m * 2^(exp - 128), m with bit 127 set.
struct Wide {
    u128 m;
    int exp;
};

Wide Normalised(const Fixed320& v, int scale) {  // v * 2^-scale, v != 0
    int top = kLimbs - 1;
    while (v[top] == 0) --top;
    const int bits = top * 64 + 64 - std::countl_zero(v[top]);
    // The 128 bits below the leading one (and zeros below the end).
    u128 m = 0;
    for (int i = bits - 1, j = 127; j >= 0 && i >= 0; --i, --j)
        if ((v[i / 64] >> (i % 64)) & 1) m |= u128{1} << j;
    return {m, bits - scale};
}

struct Reduced {
    bool neg;     // sign of r
    Wide r;       // |r|
    unsigned k;   // quadrant, k mod 4 of x = k pi/2 + r
};

// |x| = k pi/2 + r for a finite |x| < 2^63.
Reduced Reduce(soft::Unpacked x) {
    const int e = x.exp - SoftExt::kBias - 63;  // |x| = sig * 2^e
    if (e < -64) return {false, {u128{x.sig} << 64, e + 64}, 0};  // |x| < 1/2: r = x
    // k = nearest(|x| 2/pi): u = sig * 2/pi * 2^-64, k = u * 2^(e - 64).
    const u128 lo = u128{x.sig} * static_cast<std::uint64_t>(kTwoOverPi);
    const u128 u = u128{x.sig} * static_cast<std::uint64_t>(kTwoOverPi >> 64) + (lo >> 64);
    const int n = 64 - e;  // 65 to 128
    const auto k = static_cast<std::uint64_t>(((u >> (n - 1)) + 1) >> 1);
    const Fixed320 xf = ShiftedLeft(x.sig, e + 256);
    const Fixed320 kp = Times(kHalfPi, k);
    const bool neg = Less(xf, kp);
    return {neg, Normalised(neg ? Minus(kp, xf) : Minus(xf, kp), 256), static_cast<unsigned>(k & 3)};
}

// sin(r) / r and cos(r) in 1.127 fixed point by Horner's scheme on the
// Taylor series; z = r^2 in 0.128 fixed point, at most about 0.65.
u128 SinOverR(u128 z) {
    u128 t = kOne;
    for (unsigned n = 16; n >= 1; --n) t = kOne - MulHigh(z, t) / ((2 * n) * (2 * n + 1));
    return t;
}
u128 CosSeries(u128 z) {
    u128 t = kOne;
    for (unsigned n = 17; n >= 1; --n) t = kOne - MulHigh(z, t) / ((2 * n - 1) * (2 * n));
    return t;
}

// Rounds m * 2^(exp - 128) (m != 0) with an inexact tail.
SoftExt Round(bool neg, u128 m, int exp) {
    const int s = soft::CountLeadingZeros(m);
    return soft::RoundPack(neg, exp + SoftExt::kBias - 1 - s, m << s, true);
}

// sin (want_sine) or cos of |x| < 2^63, not zero.
SoftExt SinCos(soft::Unpacked x, bool want_sine) {
    const Reduced red = Reduce(x);
    const int shift = -2 * red.r.exp;
    const u128 z = shift >= 128 ? 0 : MulHigh(red.r.m, red.r.m) >> shift;
    // sin x = sin r, cos r, -sin r, -cos r in quadrants 0 to 3; cos x is sin x
    // one quadrant on.
    const unsigned q = (red.k + (want_sine ? 0 : 1)) & 3;
    const bool negate = q >= 2;
    if (q & 1) return Round(negate, CosSeries(z), 1);
    // sin r = r * (sin r / r): 0.128 times 1.127.
    return Round(negate != red.neg, MulHigh(red.r.m, SinOverR(z)), red.r.exp + 1);
}

// ---- Decimal text ---------------------------------------------------------

// A natural number of any size, little-endian 32-bit limbs: just what the
// exact conversion of a decimal text needs.
class BigNat {
public:
    explicit BigNat(std::uint32_t v = 0) {
        if (v) limbs_.push_back(v);
    }
    bool IsZero() const { return limbs_.empty(); }
    int Bits() const {
        return limbs_.empty() ? 0 : static_cast<int>(limbs_.size()) * 32 - std::countl_zero(limbs_.back());
    }
    void MulAdd(std::uint32_t mul, std::uint32_t add) {
        std::uint64_t carry = add;
        for (auto& l : limbs_) {
            const std::uint64_t p = std::uint64_t{l} * mul + carry;
            l = static_cast<std::uint32_t>(p);
            carry = p >> 32;
        }
        if (carry) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    void ShiftLeft(int n) {
        if (IsZero() || n == 0) return;
        limbs_.insert(limbs_.begin(), n / 32, 0);
        if (n % 32) {
            std::uint32_t carry = 0;
            for (auto& l : limbs_) {
                const std::uint32_t next = l >> (32 - n % 32);
                l = l << (n % 32) | carry;
                carry = next;
            }
            if (carry) limbs_.push_back(carry);
        }
    }
    void ShiftRightOne() {
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            limbs_[i] >>= 1;
            if (i + 1 < limbs_.size()) limbs_[i] |= limbs_[i + 1] << 31;
        }
        Trim();
    }
    friend bool operator<(const BigNat& a, const BigNat& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size();
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i];
        return false;
    }
    void Subtract(const BigNat& b) {  // *this >= b
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t d = std::int64_t{limbs_[i]} - borrow - (i < b.limbs_.size() ? b.limbs_[i] : 0);
            borrow = d < 0;
            limbs_[i] = static_cast<std::uint32_t>(d + (borrow << 32));
        }
        Trim();
    }

private:
    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }
    std::vector<std::uint32_t> limbs_;
};

// floor(a / b) < 2^128 by binary long division; `inexact` where a remainder
// is left.
u128 Divide(BigNat a, BigNat b, bool& inexact) {
    const int places = std::max(0, a.Bits() - b.Bits());
    b.ShiftLeft(places);
    u128 q = 0;
    for (int i = places; i >= 0; --i) {
        if (!(a < b)) {
            a.Subtract(b);
            q |= u128{1} << i;
        }
        b.ShiftRightOne();
    }
    inexact = !a.IsZero();
    return q;
}

}  // namespace

SoftExt sin(SoftExt x) {
    if (x.IsNaN()) return soft::Quiet(x);
    if (x.IsInf() || x.ExponentField() >= SoftExt::kBias + 63) return soft::Invalid();
    if (x.IsZero()) return x;
    const SoftExt s = SinCos(soft::Unpack(x), true);
    return x.Negative() ? -s : s;
}

SoftExt cos(SoftExt x) {
    if (x.IsNaN()) return soft::Quiet(x);
    if (x.IsInf() || x.ExponentField() >= SoftExt::kBias + 63) return soft::Invalid();
    if (x.IsZero()) return SoftExt(1);
    return SinCos(soft::Unpack(x), false);
}

SoftExt SoftExtFromDecimal(std::string_view text) {
    std::size_t i = 0;
    const bool neg = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // The digits without leading zeros as D, value = D * 10^exp10.
    BigNat d;
    int digits = 0;
    long long exp10 = 0;
    bool point = false;
    for (; i < text.size() && (text[i] == '.' || (text[i] >= '0' && text[i] <= '9')); ++i) {
        if (text[i] == '.') {
            point = true;
            continue;
        }
        if (point) --exp10;
        if (digits == 0 && text[i] == '0') continue;
        d.MulAdd(10, static_cast<std::uint32_t>(text[i] - '0'));
        ++digits;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool exp_neg = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        long long e = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            e = std::min(e * 10 + (text[i] - '0'), 100'000'000LL);  // far beyond any range
        exp10 += exp_neg ? -e : e;
    }
    const SoftExt zero = SoftExt::FromBits(neg, 0, 0);
    if (d.IsZero()) return zero;
    // 10^4933 exceeds the largest extended value; below 10^-4951 a value is
    // under half the smallest subnormal (3.6e-4951).
    const long long magnitude = digits + exp10;  // value < 10^magnitude
    if (magnitude > 4934) return soft::RoundPack(neg, SoftExt::kMaxField, kOne, false);
    if (magnitude < -4951) return zero;
    // value = a / b exactly; scaled by 2^s so that the quotient has 127 or
    // 128 bits, which are rounded with the remainder as the sticky tail.
    BigNat a = d, b(1);
    BigNat& scaled = exp10 < 0 ? b : a;
    long long k = exp10 < 0 ? -exp10 : exp10;
    for (; k >= 9; k -= 9) scaled.MulAdd(1'000'000'000, 0);
    for (; k > 0; --k) scaled.MulAdd(10, 0);
    const int s = 127 + b.Bits() - a.Bits();
    if (s >= 0) a.ShiftLeft(s); else b.ShiftLeft(-s);
    bool inexact = false;
    const u128 q = Divide(a, b, inexact);
    const int lead = soft::CountLeadingZeros(q);
    // q * 2^-s = (q << lead) * 2^(127 - s - lead - 127)
    return soft::RoundPack(neg, SoftExt::kBias + 127 - s - lead, q << lead, inexact);
}

}  // namespace putt::detail
