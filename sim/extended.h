// The arithmetic every formula of the simulation shares: intermediates in the
// x87 extended format, and the sign function of the physics.
#pragma once

namespace putt::detail {

using ext = long double;

// sgn(x) = x/|x| for x != 0: exactly +1 or -1. Every caller tests x != 0
// first, so a component that is exactly 0 never takes a term with its sign.
inline ext Sgn(ext x) { return x > 0 ? 1.0L : -1.0L; }

}  // namespace putt::detail
