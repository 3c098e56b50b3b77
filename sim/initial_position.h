// The reset of the ball to its start position.
#pragma once

#include <string_view>

namespace putt {

inline constexpr double kStartX = -0.06;  // m, the default start lies this far short of the hole's centre

// Assigns the per-surface coefficients and the drag and Magnus coefficients
// from this thread's UserParams, then puts the ball resting on the green,
// rolling without slipping at the speed `velocity_text` (m/s).
//
// The start: the ball lies UserParams.StartDistance (d, 0.06 m unless
// changed) short of the hole's centre on the x axis, and is struck in the
// direction u = (cos a, sin a), `aim_text` (a) degrees off the line to the
// hole, positive towards +y ("0" by default); the offset `y_text` (o, m)
// moves it sideways, perpendicular to u (positive to the left of its travel,
// n = (-sin a, cos a)):
//   X = -d - o sin a,  Y = o cos a,
//   VX = v cos a,  VY = v sin a,  WX = -VY / r,  WY = VX / r.
// At aim 0 this is the window's start, assigned as before: X = -d, Y = o,
// VX = v, VY = 0, WX = 0, WY = VX / r.
//
// The texts are converted by TextToFloat with `decimal_separator`: the aim
// first, then the offset, then the speed. A text that is not a number (or too
// large) throws ESimError and stops the reset where it stands: an invalid aim
// leaves the coefficients assigned and the ball as it was; with aim 0 an
// invalid offset leaves the coefficients and X assigned and every later field
// as it was, an invalid speed X, Y and Z of the start position and everything
// from VX on as it was. With another aim the ball is assigned only once all
// three texts are numbers.
void SetInitialPosition(std::string_view velocity_text, std::string_view y_text,
                        char decimal_separator = '.', std::string_view aim_text = "0");

}  // namespace putt
