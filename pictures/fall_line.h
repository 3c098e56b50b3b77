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
// The same for the fall direction as a unit vector (c, s): a real green's,
// from gravity's in-plane part, with no angle (and no function that might
// round differently on another processor) between.
void DrawFallLineAlong(TCanvas& top, double c, double s);

// The fall line of this thread's green, if its plane is tilted: the sloped
// green's direction, or a real green's plane at the hole.
void DrawGreensFallLine(TCanvas& top);

}  // namespace putt
