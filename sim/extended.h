// The arithmetic every formula of the simulation shares: intermediates in the
// x87 extended format, and the sign function of the physics.
#pragma once

namespace putt::detail {

using ext = long double;

// sgn(x) = x/|x| for x != 0: exactly +1 or -1, in the intermediate type E of
// the formula it enters. Every caller tests x != 0 first, so a component that
// is exactly 0 never takes a term with its sign.
template <class E = ext>
E Sgn(double x) {
    return x > 0 ? E(1) : E(-1);
}

}  // namespace putt::detail
