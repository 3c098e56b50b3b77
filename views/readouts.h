// The texts of the two readouts: the simulated time and the
// ball's x position, rounded to four decimal places. Pure functions; the
// window writes them into its labels.
#pragma once

#include <string>

namespace putt {

// v rounded to ten-thousandths, in the general format with 15 significant
// digits and `decimal_separator`:
//   p = 10000 * v in the extended format; k = nearest(p) (halves to even) as
//   a 64-bit integer; q = k / 10000 in the extended format; q written with
//   its digits rounded to 15 significant ones, trailing zeros removed, "0"
//   for zero (never "-0"), a leading zero before the separator below 1.
// So 0.03125 gives "0.0312", -0.00004 gives "0", 100 gives "100".
//
// Beyond the magnitudes a ball near the hole reaches:
// - 1e11 <= |q| < 1e15: q has more than 15 significant digits and is shown
//   with 15 of them, as the general format does: 123456789012.34567 gives
//   "123456789012.346".
// - |q| >= 1e15: the general format's exponent form, mantissa with the
//   decimal separator, "E", the exponent without sign or leading zeros:
//   1e15 gives "1E15", -2.5e20 gives "-2.5E20".
// - |10000 v| so large that k would not fit 64 bits (|v| above 9.2e14): such
//   a double is a whole number of eighths or coarser, so it already is a
//   whole number of ten-thousandths and q is v itself.
// - NaN gives "NAN", infinities "INF" and "-INF".
std::string ReadoutNumber(double v, char decimal_separator);

// "Time " + ReadoutNumber(time) + "s", e.g. "Time 0.002s".
std::string TimeCaption(double time, char decimal_separator);

// "Position x " + ReadoutNumber(x) + "m", e.g. "Position x -0.06m".
std::string PositionCaption(double x, char decimal_separator);

}  // namespace putt
