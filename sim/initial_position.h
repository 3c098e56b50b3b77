// The reset of the ball to its start position.
#pragma once

#include <string_view>

namespace putt {

inline constexpr double kStartX = -0.06;  // m, the default start lies this far short of the hole's centre

// Assigns the per-surface coefficients and the drag and Magnus coefficients
// from this thread's UserParams, then puts the ball UserParams.StartDistance
// (0.06 m unless changed) short of the hole, resting on the green, rolling
// without slipping along +x at the speed `velocity_text` (m/s) on a line
// offset sideways by `y_text` (m). Both texts are converted by TextToFloat
// with `decimal_separator`; the offset first, then the speed.
//
// A text that is not a number (or too large) throws ESimError and stops the
// reset where it stands: an invalid offset leaves the coefficients and X
// assigned and every later field as it was; an invalid speed leaves X, Y and Z
// of the start position and everything from VX on as it was.
void SetInitialPosition(std::string_view velocity_text, std::string_view y_text,
                        char decimal_separator = '.');

}  // namespace putt
