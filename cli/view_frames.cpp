#include "cli/view_frames.h"

#include "cli/output_file.h"
#include "cli/png_writer.h"
#include "views/raster_canvas.h"
#include "views/views.h"

namespace putt::cli {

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
    DrawSideView();
}

void WriteViews(std::ostream& top_out, std::ostream& side_out) {
    TRasterCanvas top(kTopViewWidth, kTopViewHeight), side(kSideViewWidth, kSideViewHeight);
    {
        // The views draw on this thread's canvases; they must not outlive the rasters.
        struct TCanvasScope {
            TCanvasScope(TCanvas* t, TCanvas* s) { TopCanvas = t, SideCanvas = s; }
            ~TCanvasScope() { TopCanvas = nullptr, SideCanvas = nullptr; }
        } scope(&top, &side);
        DrawTopView();
        DrawSideView();
    }
    WritePng(top_out, top);
    WritePng(side_out, side);
}

void SaveViews(const std::string& top_path, const std::string& side_path) {
    // The two pictures are one frame: both are replaced together or neither.
    TOutputSet files;
    TOutputFile& top = files.Add(top_path);
    TOutputFile& side = files.Add(side_path);
    WriteViews(top.Stream(), side.Stream());
    files.Commit();
}

}  // namespace putt::cli
