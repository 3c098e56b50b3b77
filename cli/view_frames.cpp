#include "cli/view_frames.h"

#include "views/raster_canvas.h"
#include "views/views.h"

namespace putt::cli {

void SaveViews(const std::string& top_path, const std::string& side_path) {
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
    top.SavePng(top_path);
    side.SavePng(side_path);
}

}  // namespace putt::cli
