// The Overview's nearest(v) on an extended value: the nearest integer, a
// value exactly halfway between two integers going to the even one. Shared
// by the pixel mappings and the readouts (internal to views/).
#pragma once

#include <cmath>

namespace putt::detail {

// Returns the integer as an extended value; infinities and NaN come back as
// they are. Spelled out rather than left to the current rounding mode (as
// std::nearbyint would), so it gives the same answer whatever mode is set.
inline long double NearestHalfEven(long double v) {
    if (!std::isfinite(v)) return v;
    const long double down = std::floor(v);
    const long double fraction = v - down;  // exact: the bits below the units
    if (fraction > 0.5L) return down + 1;
    if (fraction < 0.5L) return down;
    // A true half: take the even neighbour. down / 2 is exact.
    return std::floor(down / 2) * 2 == down ? down : down + 1;
}

}  // namespace putt::detail
