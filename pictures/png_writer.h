// A raster as PNG bytes on any stream, so that the picture goes wherever
// the output goes: a temporary to be renamed, a FIFO, a device.
#pragma once

#include <ostream>

#include "views/raster_canvas.h"

namespace putt {

// Writes `canvas` as an 8-bit RGB PNG. Throws std::runtime_error when libpng
// fails (an empty canvas, which PNG cannot hold); a failing stream is left
// failed for its owner to report.
void WritePng(std::ostream& out, const TRasterCanvas& canvas);

}  // namespace putt
