// Numbers as the tool writes them: independent of the locale, the same bytes
// on every run, so that two runs of the same map give identical files.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

namespace putt {

// The shortest text that reads back as exactly `value` ("0.1", "-7.39e-09").
std::string FormatExact(double value);

// `value` in the general format with `digits` significant digits ("1.95",
// "0.0523"), for summaries and grid values.
std::string FormatGeneral(double value, int digits);

// `value` with `decimals` digits after the point ("494443.8436"), for
// coordinates whose whole part is large.
std::string FormatFixed(double value, int decimals);

// Reads a whole number written as plain decimal digits (a '-' first for a
// signed type), the whole text and nothing else; false where that is not so
// or the value does not fit `Int`.
template <class Int>
bool ParseDecimal(std::string_view text, Int& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace putt
