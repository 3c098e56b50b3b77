// nearest(v) on an extended value: the nearest integer, a
// value exactly halfway between two integers going to the even one. Shared
// by the pixel mappings and the readouts (internal to views/).
#pragma once

#include <cmath>

#include "sim/extended.h"

namespace putt::detail {

// Returns the integer as an extended value; infinities and NaN come back as
// they are. Spelled out rather than left to the current rounding mode (as
// std::nearbyint would), so it gives the same answer whatever mode is set.
inline ext NearestHalfEven(ext v) {
    using std::floor;
    using std::isfinite;
    if (!isfinite(v)) return v;
    const ext down = floor(v);
    const ext fraction = v - down;  // exact: the bits below the units
    if (fraction > 0.5) return down + 1;
    if (fraction < 0.5) return down;
    // A true half: take the even neighbour. down / 2 is exact.
    return floor(down / 2) * 2 == down ? down : down + 1;
}

}  // namespace putt::detail
