// The conversion of a typed number (TextToFloat: the window's inputs, every
// number option of `putt`, the numbers of a map file's first line). The
// first byte picks the decimal separator, the rest is the text. A text it
// accepts gives the double that the software extended type's own decimal
// conversion gives (the arithmetic of the ARM64 build), bit for bit; one it
// refuses is refused for its form or its size alone.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/check.h"
#include "sim/float_errors.h"
#include "sim/number_text.h"
#include "sim/soft_extended.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace putt;
    if (size == 0) return 0;
    const char separator = data[0] & 1 ? ',' : '.';
    const std::string_view text = fuzz::Text(data + 1, size - 1);
    // The text as the software conversion reads it: without the blanks
    // around it, a full stop for the separator.
    std::string plain(text);
    plain.erase(0, plain.find_first_not_of(' '));
    plain.erase(plain.find_last_not_of(' ') + 1);
    for (char& c : plain)
        if (c == separator) c = '.';
    double value;
    try {
        value = TextToFloat(text, separator);
    } catch (const ESimError& e) {
        ClearFloatErrors();
        if (e.Message() == kOverflowMessage) {
            detail::SoftClearFlags(FE_ALL_EXCEPT);
            const double soft = static_cast<double>(detail::SoftExtFromDecimal(plain));
            fuzz::Require(std::isinf(soft), "an overflow is beyond the double range for the software type too");
        } else {
            fuzz::Require(e.Message() == "'" + std::string(text) + "' is not a valid floating point value",
                          "a refused text is named in the message");
        }
        return 0;
    }
    fuzz::Require(std::isfinite(value), "an accepted text is a finite double");
    const double soft = static_cast<double>(detail::SoftExtFromDecimal(plain));
    detail::SoftClearFlags(FE_ALL_EXCEPT);
    fuzz::Require(std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(soft),
                  "the x87 conversion and the software type's give the same double");
    return 0;
}
