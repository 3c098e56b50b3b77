// The top view and the side view of the hole and the ball. Both paint the
// whole picture anew from putt::Ball and putt::Params on every call, through
// the canvas interface of canvas.h only.
//
// Mappings from metres to pixels (W and H are read from the canvas's
// ClientRect at every call):
//   TopX(x)  = nearest(TopScale * x + W / 2)
//   TopY(y)  = nearest(H / 2 - TopScale * y)
//   SideX(x) = nearest(SideScale * x + W / 2)
//   SideY(z) = nearest((H - 10) - (HoleDepth + z) * SideScale)
// Each is one expression in the x87 extended format (64-bit significand),
// rounded to an integer only at the end, halves going to the even integer.
// The extended precision decides pixels: TopX(-0.06) is 169 on a 433-pixel
// canvas and SideX(-0.06) is 313 on a 745-pixel one, where double arithmetic
// would give 168 and 312.
//
// Far away: a result beyond the 32-bit
// range becomes INT_MAX (above) or INT_MIN (below, and for NaN). Those lie
// far outside any canvas, the canvas clips them, and the marker dot's box
// (centre +-5) is formed with saturation, so such a ball draws nothing and
// nothing overflows.
#pragma once

#include "views/canvas.h"

namespace putt {

// The canvases the views paint on; the window sets them once. Per thread,
// like the ball state, so that a worker thread can draw its own ball. The
// views do not own them.
extern thread_local constinit TCanvas* TopCanvas;
extern thread_local constinit TCanvas* SideCanvas;

// Metres to pixel column and row of the top view (reads TopCanvas's size).
int TopX(double x);
int TopY(double y);
// Metres to pixel column and row of the side view (reads SideCanvas's size).
int SideX(double x);
int SideY(double z);

// Paints the top view on TopCanvas: green background, the hole (black, yellow
// rim), the ball (white), its red rotation line at PhiZ and, while it faces
// up (sin PhiX < 0), the black marker dot.
void DrawTopView();
// Paints the side view on SideCanvas: black background, the green ground, the
// cup (black, yellow border), the ball (white), its red rotation line at PhiY
// and, while it faces the viewer (cos PhiX > 0), the black marker dot.
void DrawSideView();

// The mappings and the Draw functions throw std::logic_error if their canvas
// has not been set.

}  // namespace putt
