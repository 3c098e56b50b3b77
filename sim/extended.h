// The arithmetic every formula of the simulation shares: intermediates in the
// x87 extended format, and the sign function of the physics.
//
// On x86-64 that format is the hardware's long double. With
// PUTT_SOFT_EXTENDED (always on other processors, whose long double is
// another format) it is the software type with the same bits.
#pragma once

#ifdef PUTT_SOFT_EXTENDED
#include "sim/soft_extended.h"
#endif

namespace putt::detail {

#ifdef PUTT_SOFT_EXTENDED
using ext = SoftExt;
#else
using ext = long double;
#endif

// sgn(x) = x/|x| for x != 0: exactly +1 or -1, in the intermediate type E of
// the formula it enters. Every caller tests x != 0 first, so a component that
// is exactly 0 never takes a term with its sign.
template <class E = ext>
E Sgn(double x) {
    return x > 0 ? E(1) : E(-1);
}

}  // namespace putt::detail
