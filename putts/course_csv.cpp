/*
 * Writes a putt's course as CSV text, a header and then one row per call, and supplies the surface
 * names that the rows and the pictures' legends share.
 */
#include "putts/course_csv.h"

#include "putts/number_format.h"
#include "sim/step.h"

namespace putt {

const char* SurfaceName(TSurfaceKind kind) {
    switch (kind) {
        case skGreen: return "green";
        case skBottom: return "bottom";
        case skWall: return "wall";
        case skRim: return "rim";
    }
    return "?";
}

std::string ContactNames(unsigned contacts) {
    std::string names;
    for (TSurfaceKind kind : kAllSurfaces) {
        // Names follow the order of kAllSurfaces, so equal bit sets give equal text.
        if (!Touched(contacts, kind)) continue;
        if (!names.empty()) names += '+';
        names += SurfaceName(kind);
    }
    return names.empty() ? "none" : names;
}

void WriteCourseHeader(std::ostream& out) {
    out << "step,Time,X,Y,Z,VX,VY,VZ,WX,WY,WZ,PhiX,PhiY,PhiZ,contacts\n";
}

void WriteCourseRow(std::ostream& out, std::int64_t step, const TBallState& b, unsigned contacts) {
    out << step;
    // These thirteen values must stay in the order of the header's columns.
    for (double v : {b.Time, b.X, b.Y, b.Z, b.VX, b.VY, b.VZ, b.WX, b.WY, b.WZ, b.PhiX, b.PhiY, b.PhiZ})
        out << ',' << FormatExact(v);
    out << ',' << ContactNames(contacts) << '\n';
}

}  // namespace putt
