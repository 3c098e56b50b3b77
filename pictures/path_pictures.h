// The path of a putt over the views of its final state: the top view and the
// side view as the window paints them, the ball centre's course drawn over
// them as a line coloured by time, a mark where the ball first touched the
// rim, the wall and the bottom, and below the view a strip with the legend of
// the time scale and of the marks.
//
// The path is drawn on the views' raster canvas through the views' own
// mappings (TopX, TopY, SideX, SideY), so it lies on the very pixels the ball
// centre had, and it is clipped like everything else the views draw: a course
// that leaves the picture is cut at its edge, the picture is not widened.
#pragma once

#include "pictures/chart_image.h"
#include "putts/course_record.h"

namespace putt {

inline constexpr int kPathLegendHeight = 40;  // px, the legend strip under each view

// The path's core is three pixels wide, in the time's colour, inside a
// casing one pixel wide on each side, so that it shows on green, black and
// white alike.
inline constexpr TColor kPathCasing{255, 255, 255};

// The colour of time `t` (s) on a scale from 0 to `end` (s).
TColor TimeColor(double t, double end);

struct TPathPictures {
    TChartImage Top, Side;
};

// Paints both views of this thread's ball (the final state), draws `course`
// over them and adds the legends.
TPathPictures DrawPathPictures(const TCourseRecorder& course);

}  // namespace putt
