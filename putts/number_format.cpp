/*
 * Writes doubles through std::to_chars into a stack buffer; text that does not fit comes back as
 * "nan", never cut short.
 */
#include "putts/number_format.h"

#include <charconv>
#include <system_error>

namespace putt {

// The longest results, such as -2.2250738585072014e-308, take 24 characters.
std::string FormatExact(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("nan");
}

// Up to 57 digits always fit: sign, point and e-308 add 7.
std::string FormatGeneral(double value, int digits) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("nan");
}

// Sign and point included, 89 decimals fit for every finite value.
std::string FormatFixed(double value, int decimals) {
    char buffer[400];  // the largest double's 309 digits and the decimals asked for
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("nan");
}

}  // namespace putt
