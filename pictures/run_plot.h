// The plots of one putt: the height of the ball's centre z(t) and its speed
// |v|(t) in two panels one above the other, sharing the time axis, with a
// line at each start of a contact with a surface (in the surface's colour)
// and axes with ticks and units.
#pragma once

#include <string>

#include "pictures/chart_image.h"
#include "putts/course_record.h"

namespace putt {

struct TPlotLayout {
    int Width = 900, Height = 640;  // px
    TRect ZPanel{86, 76, 876, 306};       // px, the plotting area of z(t), right and bottom excluded
    TRect SpeedPanel{86, 336, 876, 566};  // px, the plotting area of |v|(t)
};

// Draws the plots of `course` under `title`.
TChartImage DrawRunPlot(const TCourseRecorder& course, const std::string& title);

}  // namespace putt
