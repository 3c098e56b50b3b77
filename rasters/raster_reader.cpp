// The checks every raster passes, whichever library opened it, and the
// conversion of its values into the grid.
#include "rasters/raster_reader.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "rasters/raster_source.h"

namespace putt {
namespace rasters {
namespace {

// Being noreturn, it lets ValuesOf end in its catch block without returning a value.
[[noreturn]] void Fail(const std::string& path, const std::string& what) { throw TRasterError(path + ": " + what); }

// The shortest text that reads back to the same double.
std::string Shown(double v) {
    // The longest shortest form of a double has 24 characters, so it fits. to_chars writes no
    // terminator, which is why the string is built up to the returned end pointer.
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// Turns a row-by-row index back into a cell: with 100 columns, index 205 is column 5, row 2. Needs
// columns of at least 1, which Open has checked by then.
std::string Where(std::size_t index, int columns) {
    return "column " + std::to_string(index % static_cast<std::size_t>(columns)) + ", row " +
           std::to_string(index / static_cast<std::size_t>(columns));
}

// Opens `path` with `open` and checks its header; `what` names the kind of
// raster in messages ("a height raster").
std::unique_ptr<TRasterSource> Open(const std::string& path, TOpenSource open, const char* what) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // The type is tested before the error code, since a missing file may set both and deserves the
    // plainer message.
    if (status.type() == std::filesystem::file_type::not_found) Fail(path, "cannot read it: no such file");
    if (error) Fail(path, "cannot read it: " + error.message());
    // Links have been followed by status(). A folder or a device stops here, before its size is
    // asked for.
    if (!std::filesystem::is_regular_file(status)) Fail(path, "not a regular file");
    // GDAL opens the file itself: its size is checked here, before any
    // library reads a byte of it.
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error) Fail(path, "cannot read it: " + error.message());
    if (bytes > kMaxRasterBytes)
        Fail(path, "too large: " + std::to_string(bytes) + " bytes, at most " +
                       std::to_string(kMaxRasterBytes >> 20) + " MiB are read");
    std::unique_ptr<TRasterSource> source;
    try {
        source = open(path);
    } catch (const TRasterError& e) {
        // The source's message lacks the path, so it is caught and thrown again with the path in
        // front.
        Fail(path, e.what());
    }
    const TRasterHeader& h = source->Header();
    if (h.Bands != 1) Fail(path, std::to_string(h.Bands) + " bands: " + what + " has one");
    if (h.Columns < 1 || h.Rows < 1) Fail(path, "no cells");
    // Widened before multiplying: two sides of 2^30 make 2^60 cells, which fits 64 bits but not an
    // int.
    if (static_cast<std::int64_t>(h.Columns) * h.Rows > kMaxRasterCells)
        Fail(path, "too large: " + std::to_string(h.Columns) + " x " + std::to_string(h.Rows) + " cells, at most " +
                       std::to_string(kMaxRasterCells) + " are read");
    // Must come before the checks on the transform: the header's default has T[5] = 1 and would be
    // refused as not north up, hiding the real reason.
    if (!h.Georeferenced)
        Fail(path, "no georeference: the position of its cells in metres is needed (a GeoTIFF's tie point and "
                   "pixel scale)");
    const double* t = h.Transform;
    // Comes before the rotation test because NaN != 0 is true, so a NaN term would be reported as
    // a rotation.
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(t[i])) Fail(path, "its georeference is not a number");
    if (t[2] != 0 || t[4] != 0) Fail(path, "its grid is rotated or skewed: only a grid with north up is read");
    if (!(t[1] > 0) || !(t[5] < 0))
        Fail(path, "its grid is not north up: its columns must run east and its rows south (cells of " + Shown(t[1]) +
                       " by " + Shown(t[5]) + ")");
    // The two scales of a GeoTIFF are separate doubles: square within what
    // their decimal text can hold.
    if (std::fabs(t[1] + t[5]) > 1e-9 * t[1])
        Fail(path, "its cells are not square: " + Shown(t[1]) + " m by " + Shown(-t[5]) + " m");
    if (!h.CrsProblem.empty()) Fail(path, h.CrsProblem);
    // The source goes back still open with its values unread; the callers fetch them through
    // ValuesOf once the header has passed.
    return source;
}

std::vector<double> ValuesOf(const std::string& path, TRasterSource& source) {
    try {
        return source.Values();
    } catch (const TRasterError& e) {
        Fail(path, e.what());
    }
}

// Whether `v` is the raster's no-data value (NaN and the infinities are no
// data whatever it says).
bool NoData(const TRasterHeader& h, double v) {
    if (!std::isfinite(v)) return true;
    if (!h.NoData) return false;
    // A declared -9999.99 is held as a double, while the stored float widens to -9999.990234375.
    // Only after rounding both to float do they match.
    if (h.Float32Values) return static_cast<float>(v) == static_cast<float>(*h.NoData);
    return v == *h.NoData;
}

}  // namespace

// Takes the values as they come and then rewrites them in place, so no second array of the grid's
// size is needed. T[1] alone gives the cell size, because Open has checked that the cells are
// square.
THeightGrid ReadHeightRasterWith(const std::string& path, TOpenSource open) {
    const auto source = Open(path, open, "a height raster");
    const TRasterHeader& h = source->Header();
    THeightGrid grid;
    grid.Columns = h.Columns;
    grid.Rows = h.Rows;
    grid.West = h.Transform[0];
    grid.North = h.Transform[3];
    grid.Cell = h.Transform[1];
    grid.Heights = ValuesOf(path, *source);
    grid.Source = path;
    bool any = false;
    for (std::size_t i = 0; i < grid.Heights.size(); ++i) {
        double& v = grid.Heights[i];
        if (NoData(h, v)) {
            // Every kind of no-data becomes NaN, the one mark that later code such as CellSlope
            // has to test for.
            v = std::nan("");
        } else if (std::fabs(v) > kMaxHeightMagnitude) {
            Fail(path, "the value " + Shown(v) + " at " + Where(i, grid.Columns) +
                           " is no height in metres (a no-data value the file does not declare?)");
        } else {
            any = true;
        }
    }
    if (!any) Fail(path, "no heights: every cell is no-data");
    return grid;
}

// Everything is checked on local arrays first and grid is written only at the end, so a refused
// outline leaves the grid as it was.
void ReadOutlineRasterWith(const std::string& path, THeightGrid& grid, TOpenSource open) {
    const auto source = Open(path, open, "an outline raster");
    const TRasterHeader& h = source->Header();
    // The comparison is exact, with no tolerance: a corner that differs in its last bit is
    // refused. T[5] needs no test of its own, since Open has held it to T[1].
    if (h.Columns != grid.Columns || h.Rows != grid.Rows || h.Transform[0] != grid.West ||
        h.Transform[3] != grid.North || h.Transform[1] != grid.Cell)
        Fail(path, "not on the grid of " + (grid.Source.empty() ? std::string("the heights") : grid.Source) + ": " +
                       std::to_string(h.Columns) + " x " + std::to_string(h.Rows) + " cells of " +
                       Shown(h.Transform[1]) + " m from (" + Shown(h.Transform[0]) + ", " + Shown(h.Transform[3]) +
                       ") against " + std::to_string(grid.Columns) + " x " + std::to_string(grid.Rows) +
                       " cells of " + Shown(grid.Cell) + " m from (" + Shown(grid.West) + ", " + Shown(grid.North) +
                       ")");
    const std::vector<double> values = ValuesOf(path, *source);
    // Starting from kOffSurface lets the loop skip no-data and 255 cells without writing to them.
    std::vector<std::uint8_t> classes(values.size(), kOffSurface);
    bool any = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        if (NoData(h, v) || v == kOffSurface) continue;
        // Refuses -1, 4 and 2.5 alike, so the cast to a byte below loses nothing.
        if (!(v >= 0 && v <= kMaxPinClass && v == std::floor(v)))
            Fail(path, "the value " + Shown(v) + " at " + Where(i, grid.Columns) +
                           " is no outline class (0 to 3 on the putting surface, 255 or no-data off it)");
        classes[i] = static_cast<std::uint8_t>(v);
        any = true;
    }
    if (!any) Fail(path, "no cell on the putting surface: every cell is 255 or no-data");
    grid.Outline.assign(classes.size(), 0);
    // Class 0 is on the surface although no hole may be cut there: classes 255, 0, 3 give 0, 1, 1.
    // The loop must run before classes is moved into PinZones.
    for (std::size_t i = 0; i < classes.size(); ++i) grid.Outline[i] = classes[i] != kOffSurface;
    grid.PinZones = std::move(classes);
    grid.OutlineSource = path;
}

}  // namespace rasters

namespace {

// Tests the same macro as RastersThroughGdal(), so the answer given there matches the library used
// here.
rasters::TOpenSource DefaultSource() {
#ifdef PUTT_HAVE_GDAL
    return rasters::OpenGdalSource;
#else
    return rasters::OpenTiffSource;
#endif
}

}  // namespace

THeightGrid ReadHeightRaster(const std::string& path) { return rasters::ReadHeightRasterWith(path, DefaultSource()); }

void ReadOutlineRaster(const std::string& path, THeightGrid& grid) {
    rasters::ReadOutlineRasterWith(path, grid, DefaultSource());
}

bool RastersThroughGdal() {
#ifdef PUTT_HAVE_GDAL
    return true;
#else
    return false;
#endif
}

}  // namespace putt
