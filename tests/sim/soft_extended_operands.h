// Random operands for comparing the software extended type with the x87
// unit, shared by the tests and the long run in bench/.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#include "sim/soft_extended.h"

namespace putt::detail::testing_ext {

// Random operands from a fixed seed. Significands favour the patterns that decide
// a rounding: the bits below some place exactly a half, or one unit either
// side of it.
class Operands {
public:
    static constexpr int kBias = SoftExt::kBias;

    explicit Operands(std::uint64_t seed = 20261215) : rng(seed) {}
    std::mt19937_64 rng;

    std::uint64_t Bits64() { return rng(); }
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    std::uint64_t Significand() {
        std::uint64_t s = rng();
        const int k = Uniform(1, 64);  // the place of the pattern
        const std::uint64_t mask = k == 64 ? ~0ull : (1ull << k) - 1;
        const std::uint64_t half = 1ull << (k - 1);
        switch (Uniform(0, 7)) {
            case 0: s = (s & ~mask) | half; break;
            case 1: s = (s & ~mask) | (half - 1); break;
            case 2: s = (s & ~mask) | (half + 1); break;
            case 3: s &= ~mask; break;
            case 4: s |= mask; break;
            default: break;
        }
        return s;
    }

    // A canonical value with the given exponent field (clamped to the range).
    SoftExt WithExponent(int field) {
        field = std::clamp(field, 0, 0x7fff);
        const bool neg = rng() & 1;
        const std::uint64_t sig = Significand();
        if (field == 0x7fff) {
            if (Uniform(0, 3) == 0) return SoftExt::Infinity(neg);
            const std::uint64_t payload = sig | SoftExt::kIntegerBit;
            return SoftExt::FromBits(neg, field, (payload << 1) == 0 ? payload | 1 : payload);
        }
        if (field == 0) {  // subnormal or zero
            const int shift = Uniform(1, 64);
            return SoftExt::FromBits(neg, 0, shift == 64 ? 0 : sig >> shift);
        }
        return SoftExt::FromBits(neg, field, sig | SoftExt::kIntegerBit);
    }

    int Exponent() {
        switch (Uniform(0, 5)) {
            case 0: return Uniform(0, 0x7fff);
            case 1: return Uniform(0, 70);                   // subnormal results ahead
            case 2: return Uniform(0x7fff - 70, 0x7fff);     // overflow ahead
            case 3: return kBias + 1023 + Uniform(-70, 2);  // near DBL_MAX
            case 4: return kBias - 1022 + Uniform(-70, 2);  // near the double subnormals
            default: return kBias + Uniform(-70, 70);
        }
    }
    SoftExt Any() { return WithExponent(Exponent()); }

    // A second operand whose exponent puts a sum, product or quotient with a
    // near the places where rounding, underflow and overflow are decided.
    SoftExt Partner(SoftExt a) {
        const int ea = a.ExponentField(), d = Uniform(-70, 70);
        switch (Uniform(0, 6)) {
            case 0: return Any();
            case 1: return WithExponent(ea + d);                      // sums
            case 2: return WithExponent(kBias - ea + d);              // products near the subnormals
            case 3: return WithExponent(0x7ffe + kBias - ea + d);     // products near overflow
            case 4: return WithExponent(ea + kBias + d);              // quotients near 0
            case 5: return WithExponent(ea + kBias - 0x7ffe + d);     // quotients near overflow
            default: return WithExponent(2 * kBias - ea + d);         // products near 1
        }
    }
};

// The same bits as the x87 unit's own long double (x86-64 only: sign and
// exponent in the upper 16 bits, the significand with its integer bit below).
inline long double ToNative(SoftExt x) {
    long double v = 0;
    const std::uint16_t se = static_cast<std::uint16_t>((x.Negative() ? 0x8000 : 0) | x.ExponentField());
    const std::uint64_t sig = x.Significand();
    std::memcpy(&v, &sig, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &se, 2);
    return v;
}

}  // namespace putt::detail::testing_ext
