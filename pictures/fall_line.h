// The fall line of a sloped green, drawn into the top view of the pictures
// and films (not the window's, which keeps its look): an arrow in the lower
// right corner pointing the way the green falls.
#pragma once

#include "views/canvas.h"

namespace putt {

inline constexpr int kFallArrowLength = 44;  // px, tail to head
inline constexpr int kFallArrowInset = 28;   // px, from the right and bottom edges to the arrow's middle
inline constexpr TColor kFallArrowColour = clWhite;

// Draws the arrow for a green falling towards `direction` (degrees from +x
// towards +y; +y is up in the top view) on `top`, a top view.
void DrawFallLine(TCanvas& top, double direction);

}  // namespace putt
