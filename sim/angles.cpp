#include "sim/angles.h"

#include <cmath>

#include "sim/extended.h"

namespace putt {

void CosSinDegrees(double degrees, double& c, double& s) {
    const bool negative = std::signbit(degrees);
    // fmod is exact; so is taking the nearest multiple of 90 from a value in
    // [0, 360) (the two lie within a factor of two of each other).
    const double a = std::fmod(std::fabs(degrees), 360.0);  // degrees, [0, 360)
    const int quadrant = static_cast<int>(std::nearbyint(a / 90));  // 0..4
    const double rest = a - 90.0 * quadrant;                         // degrees, [-45, 45]
    // In the extended type, whose sine and cosine give the same bits on
    // every processor (the x87 unit's, or the software type's copy of them);
    // the C library's double sin and cos may differ in the last bit between
    // machines (glibc picks an FMA variant where the processor has FMA).
    using std::cos;
    using std::sin;
    constexpr long double Pi = 3.14159265358979323851L;  // held with a 64-bit significand
    const detail::ext r = static_cast<detail::ext>(rest) * Pi / 180;  // rad
    const double cr = cos(r), sr = sin(r);
    switch (quadrant % 4) {
    case 0: c = cr; s = sr; break;
    case 1: c = -sr; s = cr; break;
    case 2: c = -cr; s = -sr; break;
    default: c = sr; s = -cr; break;
    }
    if (c == 0) c = 0;  // no -0 from a negated sine of 0
    if (negative) s = -s;
    if (s == 0) s = 0;
}

}  // namespace putt
