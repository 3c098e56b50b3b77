#include "views/readouts.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sim/extended.h"
#include "views/rounding.h"

namespace putt {
namespace {

using detail::ext;

constexpr int kSignificantDigits = 15;
constexpr int kExponentFrom = 15;  // the general format switches to an exponent at 10^15

// q in the general format with 15 significant digits. The digits and the
// decimal exponent come from printf's exact conversion of the extended
// value; only its digits are read, so the C locale's decimal point (which a
// Qt program may have changed) plays no part.
std::string GeneralFormat(ext q, char separator) {
    if (q == 0) return "0";
    char buffer[64];
#ifdef PUTT_SOFT_EXTENDED
    // Exact where long double holds every extended value (x87, binary128).
    std::snprintf(buffer, sizeof buffer, "%.*Le", kSignificantDigits - 1, detail::ToLongDouble(q));
#else
    std::snprintf(buffer, sizeof buffer, "%.*Le", kSignificantDigits - 1, q);
#endif
    std::string digits;
    const char* c = buffer;
    for (; *c && *c != 'e'; ++c)
        if (*c >= '0' && *c <= '9') digits += *c;
    const int exponent = *c == 'e' ? std::atoi(c + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string text = q < 0 ? "-" : "";
    if (exponent >= kExponentFrom || exponent < -5) {
        text += digits[0];
        if (digits.size() > 1) text += separator + digits.substr(1);
        text += 'E';
        text += std::to_string(exponent);
    } else if (exponent >= 0) {
        const std::size_t integer_digits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= integer_digits) {
            text += digits + std::string(integer_digits - digits.size(), '0');
        } else {
            text += digits.substr(0, integer_digits) + separator + digits.substr(integer_digits);
        }
    } else {
        text += "0";
        text += separator + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return text;
}

}  // namespace

std::string ReadoutNumber(double v, char decimal_separator) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    // 10000 * v in extended: for the double nearest 0.00025 this is slightly
    // above 2.5 and rounds to 3, where double arithmetic would give 2.
    const ext p = static_cast<ext>(10000) * v;
    const ext k = detail::NearestHalfEven(p);
    // k as a 64-bit integer when it fits; beyond, v is a whole number of
    // ten-thousandths already (see readouts.h) and stands for q.
    const bool k_fits = k >= -0x1p63 && k < 0x1p63;
    const ext q = k_fits ? static_cast<ext>(static_cast<std::int64_t>(k)) / 10000 : static_cast<ext>(v);
    return GeneralFormat(q, decimal_separator);
}

std::string TimeCaption(double time, char decimal_separator) {
    return "Time " + ReadoutNumber(time, decimal_separator) + "s";
}

std::string PositionCaption(double x, char decimal_separator) {
    return "Position x " + ReadoutNumber(x, decimal_separator) + "m";
}

}  // namespace putt
