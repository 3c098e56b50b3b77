// A real green read from raster files: its heights (a single-band elevation
// raster, GeoTIFF first, any raster GDAL reads) into the simulation's
// THeightGrid, and the putting surface's outline, a raster on the same grid.
//
// Coordinates are the raster's own: x the easting and y the northing (m) as
// its georeference gives them, the grid's West/North the outer corner of the
// top-left cell (a GeoTIFF's PixelIsArea tie point; GDAL turns a PixelIsPoint
// one into that corner too).
//
// What is refused, each as a TRasterError whose message is one line that
// starts with the file's path: a file that cannot be read or is not a
// raster, more than one band, no georeference, a rotated or skewed grid, rows
// that run from south to north, cells that are not square, coordinates in
// degrees or in units other than metres, a raster too large (kMaxRasterBytes,
// kMaxRasterCells), a height that is not one in metres (beyond
// kMaxHeightMagnitude), no height at all; an outline not on the heights'
// grid or with values other than its classes.
//
// GDAL is an option of the build: without it (the ARM64 cross build, where
// Debian's GDAL cannot be installed beside the host's) the same GeoTIFFs are
// read by libtiff and the GeoTIFF tags read here (tiff_source.cpp), to the
// same bits; other formats are then refused.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/height_grid.h"

namespace putt {

class TRasterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest file opened (bytes): a green of 4096 x 4096 cells of 32-bit
// floats is 64 MiB uncompressed; four times that leaves room for 64-bit
// values and a format's overhead, and keeps a mistaken path (a disk image, a
// whole county's LiDAR) from being read at all.
inline constexpr std::uintmax_t kMaxRasterBytes = std::uintmax_t{256} << 20;
// The most cells (columns x rows): 4096 x 4096, a square of 1 km at 0.25 m
// or 410 m at 0.1 m, as doubles 128 MiB. Checked before any value is read,
// so that a small compressed file that claims a huge grid is refused too.
inline constexpr std::int64_t kMaxRasterCells = std::int64_t{4096} * 4096;
// m, the largest height taken for an elevation: beyond any point on Earth
// (8849 m) or below it (-11 km), so that an unset no-data value such as
// -3.4e38 or 1e30 is refused instead of becoming a wall.
inline constexpr double kMaxHeightMagnitude = 20000;

// The outline raster's classes (the pin-zone rasters of the shipped greens):
// 255 or no-data off the putting surface; on it 0 where no hole may be cut,
// and 1, 2, 3 where one may, with the slope over a 0.5 m bench around the
// cup at most 3 %, 2 %, 1.5 % (a cell of 3 meets all three limits).
inline constexpr std::uint8_t kOffSurface = 255;
inline constexpr std::uint8_t kMaxPinClass = 3;

// Reads the heights of the raster at `path`: NaN where it has no data (its
// no-data value, NaN or an infinity). Sets Source to `path`.
//
// The entry point for fuzzing the readers: any file, whatever its bytes,
// gives a grid or a TRasterError, never anything else (the caps above bound
// what it allocates before a value is read).
THeightGrid ReadHeightRaster(const std::string& path);

// Reads the outline raster at `path`, which must lie on `grid`'s grid (the
// same columns, rows, corner and cell), into `grid`: Outline (1 on the
// putting surface, 0 off it), PinZones (the classes above) and
// OutlineSource. A cell with a height off the outline stays off the putting
// surface; a cell on it without a height is off it too (THeightGrid::OnGreen).
void ReadOutlineRaster(const std::string& path, THeightGrid& grid);

// Whether this build reads rasters through GDAL (any format it knows) or
// GeoTIFFs alone.
bool RastersThroughGdal();

}  // namespace putt
