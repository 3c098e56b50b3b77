// Numbers as the tool writes them: independent of the locale, the same bytes
// on every run, so that two runs of the same map give identical files.
#pragma once

#include <string>

namespace putt::cli {

// The shortest text that reads back as exactly `value` ("0.1", "-7.39e-09").
std::string FormatExact(double value);

// `value` in the general format with `digits` significant digits ("1.95",
// "0.0523"), for summaries and grid values.
std::string FormatGeneral(double value, int digits);

}  // namespace putt::cli
