#include "putts/number_format.h"

#include <charconv>
#include <system_error>

namespace putt {

std::string FormatExact(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("nan");
}

std::string FormatGeneral(double value, int digits) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("nan");
}

}  // namespace putt
