// The raster libraries behind raster_reader.h: each opens a file and tells
// its grid, its georeference and its values; the checks and the conversion
// into a THeightGrid are the reader's, the same for both.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rasters/raster_reader.h"

namespace putt::rasters {

struct TRasterHeader {
    int Columns = 0;
    int Rows = 0;
    int Bands = 0;
    // The affine georeference as GDAL writes it: the corner of the cell in
    // column c, row r lies at x = T[0] + c T[1] + r T[2], y = T[3] + c T[4] + r T[5].
    bool Georeferenced = false;
    double Transform[6] = {0, 1, 0, 0, 0, 1};
    std::optional<double> NoData;
    // The band holds 32-bit floats: its no-data value is then compared in
    // that precision (a value written as "-9999.99" is stored rounded).
    bool Float32Values = false;
    // What is wrong with the coordinate system, if anything ("its coordinates
    // are in degrees ..."); empty for one in metres or none at all.
    std::string CrsProblem;
};

class TRasterSource {
public:
    virtual ~TRasterSource() = default;
    const TRasterHeader& Header() const { return header_; }
    // The first band's values as doubles, row by row from the top, each row
    // from the left. Throws TRasterError (without the path) when they cannot
    // be read.
    virtual std::vector<double> Values() = 0;

protected:
    TRasterHeader header_;
};

// Each opens the file at `path` (a regular file, its size already checked)
// and reads its header; throws TRasterError with what is wrong, without the
// path (the reader adds it).
using TOpenSource = std::unique_ptr<TRasterSource> (*)(const std::string& path);
std::unique_ptr<TRasterSource> OpenTiffSource(const std::string& path);
#ifdef PUTT_HAVE_GDAL
std::unique_ptr<TRasterSource> OpenGdalSource(const std::string& path);
#endif

// The reader's functions with the library chosen, for the tests that hold
// the two to the same bits.
THeightGrid ReadHeightRasterWith(const std::string& path, TOpenSource open);
void ReadOutlineRasterWith(const std::string& path, THeightGrid& grid, TOpenSource open);

}  // namespace putt::rasters
