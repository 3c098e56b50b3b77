#include "cli/view_frames.h"

#include "cli/output_file.h"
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

void SaveViews(const std::string& top_path, const std::string& side_path) {
    // The two pictures are one frame: both are written to temporaries and
    // renamed only once both are complete, so a failure leaves neither.
    TOutputFile top_file(top_path), side_file(side_path);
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
    top.SavePng(top_file.TempPath());
    side.SavePng(side_file.TempPath());
    top_file.Commit();
    side_file.Commit();
}

}  // namespace putt::cli
