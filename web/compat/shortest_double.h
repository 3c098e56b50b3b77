// The shortest decimal text of a double, as std::to_chars writes it, from
// the C library's exact conversions (printf's "%.*e" rounds exactly, strtod
// reads exactly). For a standard library without a floating-point to_chars
// (web/compat/toolchain.h); a native test holds it to std::to_chars.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace putt::compat {

// The digits and decimal exponent of the shortest decimal that reads back
// as `v` (finite, > 0), the closest such one where there are several:
// v = 0.d1d2...dn x 10^(exponent + 1). For each length n from 1 up, the
// closest n-digit decimal (printf's exact rounding) and its neighbour on
// the other side of v are the only candidates: the decimals that read back
// as v fill an interval around v, so if any n-digit one does, one of these
// two does.
inline int ShortestDigits(double v, char* digits, int& exponent) {
    for (int n = 1; n <= 17; ++n) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*e", n - 1, v);
        char* e = std::strchr(text, 'e');
        const int exp10 = std::atoi(e + 1);
        char mantissa[24];
        int count = 0;
        for (char* c = text; c < e; ++c)
            if (*c != '.') mantissa[count++] = *c;
        // The closest first, then its neighbour across v, one unit in the
        // last place up or down.
        const double closest = std::strtod(text, nullptr);
        for (int side = 0; side < 2; ++side) {
            char candidate[24];
            std::memcpy(candidate, mantissa, count);
            int candidate_exp = exp10;
            if (side == 1) {
                const bool up = closest < v;
                int i = count - 1;
                if (up) {
                    while (i >= 0 && candidate[i] == '9') candidate[i--] = '0';
                    if (i < 0) {  // 99..9 + 1: 100..0, one decade up
                        candidate[0] = '1';
                        ++candidate_exp;
                    } else {
                        ++candidate[i];
                    }
                } else {
                    // The mantissa is not zero: a digit other than 0 ends the loop.
                    while (i > 0 && candidate[i] == '0') candidate[i--] = '9';
                    --candidate[i];
                    if (candidate[0] == '0') {  // 10..0 - 1: 99..9, one decade down
                        std::memmove(candidate, candidate + 1, count - 1);
                        candidate[count - 1] = '9';
                        --candidate_exp;
                    }
                }
            }
            char back[48];
            std::snprintf(back, sizeof back, "%c%s%.*se%d", candidate[0], count > 1 ? "." : "", count - 1,
                          candidate + 1, candidate_exp);
            if (std::strtod(back, nullptr) == v) {
                while (count > 1 && candidate[count - 1] == '0') --count;
                std::memcpy(digits, candidate, count);
                exponent = candidate_exp;
                return count;
            }
        }
    }
    return 0;  // not reached: 17 digits always read back
}

// The end of the text copied to [first, last) and true, or last and false
// where it does not fit.
struct TPut {
    char* End;
    bool Fits;
};

inline TPut Put(char* first, char* last, const char* text, std::size_t size) {
    if (static_cast<std::size_t>(last - first) < size) return {last, false};
    std::memcpy(first, text, size);
    return {first + size, true};
}

// std::to_chars(first, last, value) and, with `fixed_only`, the same with
// std::chars_format::fixed: the shortest decimal that reads back as
// `value`, in plain decimals ("0.000001", "100") with `fixed_only`,
// otherwise the shorter of plain decimals and the exponent form ("1e-06",
// "1.5e+20"), plain decimals on a tie. "-0", "inf", "nan" as there.
inline TPut ShortestText(char* first, char* last, double value, bool fixed_only) {
    char text[400];
    std::size_t size = 0;
    if (std::signbit(value)) text[size++] = '-';
    if (std::isnan(value) || std::isinf(value)) {
        const char* name = std::isnan(value) ? "nan" : "inf";
        std::memcpy(text + size, name, 3);
        return Put(first, last, text, size + 3);
    }
    if (value == 0) {
        text[size++] = '0';
        return Put(first, last, text, size);
    }
    char digits[20];
    int exponent = 0;
    const int n = ShortestDigits(std::fabs(value), digits, exponent);

    // Plain decimals. A whole number from 2^53 on, where the shortest digits
    // would be followed by zeros, is written exactly: as many characters
    // (or fewer, past a power of ten) and closer, which decides a tie.
    char plain[400];
    std::size_t plain_size = 0;
    if (exponent >= n - 1 && std::fabs(value) >= 0x1p53) {
        plain_size = static_cast<std::size_t>(std::snprintf(plain, sizeof plain, "%.0f", std::fabs(value)));
    } else if (exponent < 0) {
        plain[plain_size++] = '0';
        plain[plain_size++] = '.';
        for (int i = 0; i < -exponent - 1; ++i) plain[plain_size++] = '0';
        for (int i = 0; i < n; ++i) plain[plain_size++] = digits[i];
    } else {
        for (int i = 0; i <= exponent || i < n; ++i) {
            if (i == exponent + 1) plain[plain_size++] = '.';
            plain[plain_size++] = i < n ? digits[i] : '0';
        }
    }
    char scientific[40];
    int scientific_size = 0;
    if (!fixed_only)
        scientific_size = std::snprintf(scientific, sizeof scientific, "%c%s%.*se%c%02d", digits[0],
                                        n > 1 ? "." : "", n - 1, digits + 1, exponent < 0 ? '-' : '+',
                                        exponent < 0 ? -exponent : exponent);
    if (fixed_only || plain_size <= static_cast<std::size_t>(scientific_size)) {
        std::memcpy(text + size, plain, plain_size);
        return Put(first, last, text, size + plain_size);
    }
    std::memcpy(text + size, scientific, scientific_size);
    return Put(first, last, text, size + scientific_size);
}

}  // namespace putt::compat
