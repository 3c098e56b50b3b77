// The colour scale of time in the path pictures: viridis, a perceptually
// uniform map from dark blue-violet through teal and green to yellow. Its
// lightness grows steadily with the value, so the order of times reads
// correctly also in grey and for most forms of colour blindness.
#pragma once

#include "sim/ball_state.h"
#include "views/canvas.h"

namespace putt {

// The colour of t in [0, 1] (t below 0 is 0, above 1 is 1, NaN is 0).
TColor Viridis(double t);

// The colour that marks a contact with `kind` in the path pictures and the
// plots: distinct from each other, from the views' colours and from viridis.
TColor ContactColor(TSurfaceKind kind);

}  // namespace putt
