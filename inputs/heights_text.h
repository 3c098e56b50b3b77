// A real green's grid (sim/height_grid.h) as plain text: its heights and its
// putting surface's outline, every number exact, for a build without the
// raster libraries (the page, web/), which reads it in place of the GeoTIFFs
// it was made from (`putt green --heights-text`).
//
//   puttsim heights 1
//   columns 214
//   rows 206
//   scale 16384            every number below is an integer k: k / scale m
//   west 8100513792        m * scale, the left edge of the first column
//   north 58678067200      m * scale, the top edge of the first row
//   cell 4096              m * scale, the side of a square cell
//   heights                then `rows` lines of `columns` heights * scale, from
//   ...                    the north, each from the west; "-" for no height
//   outline                optional, then `rows` lines of `columns` classes:
//   ...                    255 off the putting surface, 0 to 3 on it
//
// Lines starting with '#' are comments. The scale is a power of two that
// makes every value an integer below 2^53 in magnitude, so that each double
// is k * 2^-s exactly: the grid read back is the grid written, bit for bit,
// whatever the locale (nothing is a decimal fraction).
//
// Errors: THeightsTextError, one line naming the file (`NAME:LINE: what`).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sim/height_grid.h"

namespace putt {

class THeightsTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// bytes: the largest heights text read (a grid of 1024 x 1024 cells of
// 12-digit heights and its outline).
inline constexpr std::uint64_t kMaxHeightsTextBytes = std::uint64_t{16} << 20;

// The grid as text; its values must all be integers / 2^s for some s <= 60
// below 2^53 (the float32 heights of a GeoTIFF are), else THeightsTextError.
// `comment` (lines without their '#') heads the text.
std::string HeightsText(const THeightGrid& grid, std::string_view comment = "");

// The grid from text; `name` names it in messages and becomes its Source.
// OutlineSource stays empty: the outline is no file of its own.
THeightGrid ReadHeightsText(std::string_view text, const std::string& name);

// The grid of the file at `path` (at most kMaxHeightsTextBytes).
THeightGrid ReadHeightsFile(const std::string& path);

// Whether a green's surface named `path` is a heights text (it ends in
// ".heights") rather than a raster.
bool IsHeightsTextName(std::string_view path);

}  // namespace putt
