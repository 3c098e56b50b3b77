// Cosine and sine of an angle given in degrees, as the start of a putt and
// the slope's direction need them.
#pragma once

namespace putt {

// cos and sin of `degrees`, exact at the multiples of 90 degrees (cos 90 is
// 0, not 6e-17) and odd in the angle bit for bit (sin(-a) = -sin(a),
// cos(-a) = cos(a)), so that a putt mirrored in y gives the mirrored course.
// The angle is reduced exactly to within 45 degrees of a multiple of 90, and
// the rest's sine and cosine are taken in the extended type (the same bits
// on every processor) and rounded to double.
void CosSinDegrees(double degrees, double& c, double& s);

}  // namespace putt
