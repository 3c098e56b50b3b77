// Pictures of the ball as the window shows them: the top view and the side
// view, painted by the window's own drawing code on off-screen rasters of the
// window's sizes, as PNG.
#pragma once

#include <ostream>
#include <string>

namespace putt::cli {

inline constexpr int kTopViewWidth = 433, kTopViewHeight = 185;    // px
inline constexpr int kSideViewWidth = 745, kSideViewHeight = 353;  // px

// Paints both views of this thread's ball and writes them as PNG to `top`
// and `side` (the streams of two outputs, see output_file.h).
void WriteViews(std::ostream& top, std::ostream& side);

// The same to two files, both or neither. Throws std::runtime_error if a
// file cannot be written; the files are then as they were.
void SaveViews(const std::string& top_path, const std::string& side_path);

}  // namespace putt::cli
