#include "sim/number_text.h"

#include <locale.h>
#include <stdlib.h>

#include <string>

#include "sim/float_errors.h"

namespace putt {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void RaiseNotANumber(std::string_view text) {
    throw ESimError("'" + std::string(text) + "' is not a valid floating point value");
}

// The text, already checked and normalised to a full stop, correctly rounded
// to the extended format: by strtold_l under the "C" locale (whatever locale
// the program runs in) where long double is that format, by the software
// type's own conversion where that type stands in for it.
detail::ext ParseNormalised(const std::string& normalised) {
#ifdef PUTT_SOFT_EXTENDED
    return detail::SoftExtFromDecimal(normalised);
#else
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtold_l(normalised.c_str(), nullptr, c_locale);
#endif
}

}  // namespace

double TextToFloat(std::string_view text, char decimal_separator) {
    std::string normalised;
    normalised.reserve(text.size() + 1);
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) normalised += text[i++];

    int digits = 0;
    bool separator_seen = false;
    for (; i < n; ++i) {
        if (IsDigit(text[i])) {
            normalised += text[i];
            ++digits;
        } else if (text[i] == decimal_separator && !separator_seen) {
            normalised += '.';
            separator_seen = true;
        } else {
            break;
        }
    }
    if (digits == 0) RaiseNotANumber(text);

    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        normalised += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) normalised += text[i++];
        int exponent_digits = 0;
        for (; i < n && IsDigit(text[i]); ++i, ++exponent_digits) normalised += text[i];
        if (exponent_digits == 0) RaiseNotANumber(text);
    }
    while (i < n && text[i] == ' ') ++i;
    if (i != n) RaiseNotANumber(text);

    // An exponent too large for the extended format comes back as infinity and
    // is an overflow like any other value too large for a double.
    return StoreDouble(ParseNormalised(normalised));
}

}  // namespace putt
