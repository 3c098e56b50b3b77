// Conversion of a typed number to a double.
#pragma once

#include <string_view>

namespace putt {

// Converts `text` as the inputs of the program accept it: any number of blanks
// before and after; an optional sign; decimal digits with at most one
// `decimal_separator` among, before or after them (at least one digit); an
// optional exponent, "E" or "e" with an optional sign and at least one digit;
// nothing else.
//
// The value is formed in the extended format (correctly rounded to its 64-bit
// significand) and then rounded to a double, as when it is stored into a
// field. Throws ESimError "'<text>' is not a valid floating point value" for
// any other text, the empty one included, and "Floating point overflow" for a
// value beyond the double range. Underflow gives zero or a subnormal.
double TextToFloat(std::string_view text, char decimal_separator);

}  // namespace putt
