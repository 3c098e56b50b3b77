#include "pictures/view_frames.h"

#include "outputs/output_file.h"
#include "pictures/fall_line.h"
#include "pictures/png_writer.h"
#include "views/raster_canvas.h"
#include "sim/user_params.h"
#include "views/views.h"

namespace putt {

TViewScope::TViewScope(TViewRasters& rasters) : old_top_(TopCanvas), old_side_(SideCanvas) {
    TopCanvas = &rasters.Top;
    SideCanvas = &rasters.Side;
}

TViewScope::~TViewScope() {
    TopCanvas = old_top_;
    SideCanvas = old_side_;
}

void TViewRasters::Paint() {
    const TViewScope scope(*this);
    DrawTopView();
    // The window's top view shows no slope; the pictures mark the fall line.
    DrawGreensFallLine(Top);
    DrawSideView();
}

void WriteViews(std::ostream& top_out, std::ostream& side_out) {
    TViewRasters views;
    views.Paint();
    WritePng(top_out, views.Top);
    WritePng(side_out, views.Side);
}

void SaveViews(const std::string& top_path, const std::string& side_path) {
    // The two pictures are one frame: both are replaced together or neither.
    TOutputSet files;
    TOutputFile& top = files.Add(top_path);
    TOutputFile& side = files.Add(side_path);
    WriteViews(top.Stream(), side.Stream());
    files.Commit();
}

}  // namespace putt
