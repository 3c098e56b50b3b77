// Pictures of the ball as the window shows them: the top view and the side
// view, painted by the window's own drawing code on off-screen rasters of the
// window's sizes, as PNG.
#pragma once

#include <ostream>
#include <string>

#include "views/raster_canvas.h"

namespace putt {

inline constexpr int kTopViewWidth = 433, kTopViewHeight = 185;    // px
inline constexpr int kSideViewWidth = 745, kSideViewHeight = 353;  // px

// Rasters of the window's sizes for the views to paint on.
struct TViewRasters {
    TRasterCanvas Top{kTopViewWidth, kTopViewHeight};
    TRasterCanvas Side{kSideViewWidth, kSideViewHeight};

    // Paints both views of this thread's ball on them, top view first.
    void Paint();
};

// While it lives, `rasters` are this thread's TopCanvas and SideCanvas (the
// views' mappings TopX ... SideY read their sizes); the earlier canvases come
// back when it ends.
class TViewScope {
public:
    explicit TViewScope(TViewRasters& rasters);
    ~TViewScope();
    TViewScope(const TViewScope&) = delete;
    TViewScope& operator=(const TViewScope&) = delete;

private:
    TCanvas* old_top_;
    TCanvas* old_side_;
};

// Paints both views of this thread's ball and writes them as PNG to `top`
// and `side` (the streams of two outputs, see output_file.h).
void WriteViews(std::ostream& top, std::ostream& side);

// The same to two files, both or neither. Throws std::runtime_error if a
// file cannot be written; the files are then as they were.
void SaveViews(const std::string& top_path, const std::string& side_path);

}  // namespace putt
