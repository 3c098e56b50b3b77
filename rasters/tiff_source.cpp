// GeoTIFFs through libtiff, for a build without GDAL: libtiff decodes the
// strips or tiles (any compression and predictor it knows), and the GeoTIFF
// tags are read here as GDAL reads them, so that both give the same grid to
// the bit: the tie point and pixel scale (or the transformation matrix), a
// PixelIsPoint tie point moved to the cell's corner, GDAL's no-data tag.
//
// What this reader cannot tell that GDAL can: the units of a projected
// coordinate system named only by its EPSG code (it takes metres unless the
// GeoTIFF's linear-units key says otherwise).
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rasters/raster_source.h"

namespace putt::rasters {
namespace {

// The GeoTIFF tags and keys read here (GeoTIFF 1.0 and GDAL).
constexpr std::uint32_t kModelPixelScaleTag = 33550;
constexpr std::uint32_t kModelTiepointTag = 33922;
constexpr std::uint32_t kModelTransformationTag = 34264;
constexpr std::uint32_t kGeoKeyDirectoryTag = 34735;
constexpr std::uint32_t kGdalNoDataTag = 42113;
constexpr int kModelTypeKey = 1024;         // 1 projected, 2 geographic, 3 geocentric
constexpr int kRasterTypeKey = 1025;        // 1 PixelIsArea, 2 PixelIsPoint
constexpr int kProjLinearUnitsKey = 3076;   // 9001 metre
constexpr int kPixelIsPoint = 2;
constexpr int kMetre = 9001;

// libtiff's messages for one file, kept instead of printed.
int KeepMessage(TIFF*, void* user_data, const char*, const char* format, va_list args) {
    auto* kept = static_cast<std::string*>(user_data);
    // Keeps the first message for the object's whole life, so a later failure in Values() does not
    // replace one that came on opening.
    if (kept->empty()) {
        char text[512];
        // A longer message is cut to 511 characters and its terminator.
        std::vsnprintf(text, sizeof text, format, args);
        *kept = text;
        for (char& c : *kept)
            if (c == '\n' || c == '\r') c = ' ';
    }
    return 1;  // handled: not passed on to the global handler
}
// Warnings are dropped rather than kept: one arriving first would fill message_ and shut out the
// error that follows.
int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// A tag's array, whether libtiff knows the tag or reads it as an anonymous
// one; empty where it is missing or of another type.
template <class T>
std::vector<T> ArrayTag(TIFF* tif, std::uint32_t tag, TIFFDataType type) {
    // The data is cast to T unchecked further down, so the declared type has to match: 16-bit
    // integers for TIFF_SHORT, doubles for TIFF_DOUBLE. A field that passes no count is turned
    // away too, because its length would be unknown.
    const TIFFField* field = TIFFFindField(tif, tag, TIFF_ANY);
    if (!field || TIFFFieldDataType(field) != type || !TIFFFieldPassCount(field)) return {};
    void* data = nullptr;
    std::uint32_t count = 0;
    // TIFFGetField is variadic and writes through whatever pointer it is given, so the counter
    // must have the width this field uses: 32 bits for TIFF_VARIABLE2, 16 bits otherwise.
    if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
        if (!TIFFGetField(tif, tag, &count, &data)) return {};
    } else {
        std::uint16_t short_count = 0;
        if (!TIFFGetField(tif, tag, &short_count, &data)) return {};
        count = short_count;
    }
    if (!data) return {};
    const T* values = static_cast<const T*>(data);
    // Copied because the array belongs to the TIFF handle.
    return std::vector<T>(values, values + count);
}

// The text is taken up to its terminator; a count, where the field passes one, is fetched only
// because the call demands a place for it.
std::optional<std::string> TextTag(TIFF* tif, std::uint32_t tag) {
    const TIFFField* field = TIFFFindField(tif, tag, TIFF_ANY);
    if (!field || TIFFFieldDataType(field) != TIFF_ASCII) return std::nullopt;
    char* text = nullptr;
    if (TIFFFieldPassCount(field)) {
        std::uint32_t count = 0;
        std::uint16_t short_count = 0;
        if (!(TIFFFieldReadCount(field) == TIFF_VARIABLE2 ? TIFFGetField(tif, tag, &count, &text)
                                                          : TIFFGetField(tif, tag, &short_count, &text)))
            return std::nullopt;
    } else if (!TIFFGetField(tif, tag, &text)) {
        return std::nullopt;
    }
    if (!text) return std::nullopt;
    return std::string(text);
}

// A key of the GeoKeyDirectory whose value is stored in the directory itself.
std::optional<int> GeoKey(const std::vector<std::uint16_t>& directory, int key) {
    // The directory is four header numbers, the last being the count of keys, then four numbers
    // for each key. In {1, 1, 0, 2, 1024, 0, 1, 1, 1025, 0, 1, 2} key 1025 is the second entry, at
    // index 8, and its value is 2.
    if (directory.size() < 4) return std::nullopt;
    const std::size_t keys = directory[3];
    // Bounded by the real length as well as the claimed count, so a directory that claims more
    // keys than it holds is read only as far as whole entries go.
    for (std::size_t i = 0; i < keys && 4 + 4 * i + 3 < directory.size(); ++i) {
        const std::uint16_t* entry = &directory[4 + 4 * i];
        // A nonzero second number says the value lies in another tag, and the fourth is then an
        // offset, not a value.
        if (entry[0] == key && entry[1] == 0) return entry[3];
    }
    return std::nullopt;
}

class TTiffSource : public TRasterSource {
public:
    // Reads tags alone and decodes no samples, so the reader can refuse a file on its header
    // before paying for its values.
    explicit TTiffSource(const std::string& path) {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        // libtiff keeps this address for as long as the file is open, so the object must not move;
        // the deleted copy operations see to that.
        TIFFOpenOptionsSetErrorHandlerExtR(options, KeepMessage, &message_);
        TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreMessage, nullptr);
        // No allocation of libtiff's larger than a whole raster may be.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxRasterBytes));
        tif_ = TIFFOpenExt(path.c_str(), "r", options);
        TIFFOpenOptionsFree(options);
        if (!tif_) throw TRasterError("not a raster (not a TIFF file, and this build reads GeoTIFFs alone" +
                                      (message_.empty() ? std::string() : ": " + message_) + ")");
        // A missing size tag leaves 0 here, which the reader refuses as a raster with no cells.
        std::uint32_t width = 0, height = 0;
        std::uint16_t samples = 1;
        TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tif_, TIFFTAG_BITSPERSAMPLE, &bits_);
        TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLEFORMAT, &format_);
        // Beyond int the cell count is refused anyway.
        header_.Columns = static_cast<int>(std::min<std::uint32_t>(width, 1u << 30));
        header_.Rows = static_cast<int>(std::min<std::uint32_t>(height, 1u << 30));
        header_.Bands = samples;
        header_.Float32Values = format_ == SAMPLEFORMAT_IEEEFP && bits_ == 32;
        ReadGeoreference();
        if (const auto no_data = TextTag(tif_, kGdalNoDataTag)) {
            char* end = nullptr;
            // Takes the number at the start of the text and ignores what follows it. If end has
            // not moved there was no number, and the raster counts as having no no-data value.
            const double value = std::strtod(no_data->c_str(), &end);
            if (end != no_data->c_str()) header_.NoData = value;
        }
    }
    ~TTiffSource() override {
        if (tif_) TIFFClose(tif_);
    }
    TTiffSource(const TTiffSource&) = delete;
    TTiffSource& operator=(const TTiffSource&) = delete;

    // Relies on the reader's header checks: the array is sized from the header, and the indexing
    // assumes one sample for each cell.
    std::vector<double> Values() override {
        const bool known = (format_ == SAMPLEFORMAT_IEEEFP && (bits_ == 32 || bits_ == 64)) ||
                           ((format_ == SAMPLEFORMAT_UINT || format_ == SAMPLEFORMAT_INT) &&
                            (bits_ == 8 || bits_ == 16 || bits_ == 32));
        if (!known)
            throw TRasterError("cannot read its values: samples of " + std::to_string(bits_) +
                               " bits in sample format " + std::to_string(format_) + " are not read");
        const std::size_t columns = static_cast<std::size_t>(header_.Columns);
        std::vector<double> values(columns * static_cast<std::size_t>(header_.Rows));
        const std::size_t bytes = bits_ / 8;
        // Each strip or tile decoded whole, then its samples put in place.
        std::vector<unsigned char> block;
        // Samples are copied out with memcpy because p need not be aligned for their type. libtiff
        // has already put them in the machine's byte order.
        const auto convert = [&](const unsigned char* p) -> double {
            // Format and width become one number, unique because widths stay below 100: a 32-bit
            // float is 332, an unsigned byte 108. The default case is left with 32-bit signed
            // integers only, as other combinations were refused above.
            switch (format_ * 100 + bits_) {
                case SAMPLEFORMAT_IEEEFP * 100 + 32: { float f; std::memcpy(&f, p, 4); return f; }
                case SAMPLEFORMAT_IEEEFP * 100 + 64: { double d; std::memcpy(&d, p, 8); return d; }
                case SAMPLEFORMAT_UINT * 100 + 8: return *p;
                case SAMPLEFORMAT_UINT * 100 + 16: { std::uint16_t v; std::memcpy(&v, p, 2); return v; }
                case SAMPLEFORMAT_UINT * 100 + 32: { std::uint32_t v; std::memcpy(&v, p, 4); return v; }
                case SAMPLEFORMAT_INT * 100 + 8: return static_cast<std::int8_t>(*p);
                case SAMPLEFORMAT_INT * 100 + 16: { std::int16_t v; std::memcpy(&v, p, 2); return v; }
                default: { std::int32_t v; std::memcpy(&v, p, 4); return v; }
            }
        };
        const auto fail = [&]() -> TRasterError {
            return TRasterError("cannot read its values (" + (message_.empty() ? std::string("libtiff gave no reason")
                                                                              : message_) + ")");
        };
        if (TIFFIsTiled(tif_)) {
            std::uint32_t tile_width = 0, tile_height = 0;
            TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tile_width);
            TIFFGetField(tif_, TIFFTAG_TILELENGTH, &tile_height);
            if (tile_width == 0 || tile_height == 0) throw fail();
            if (TIFFTileSize(tif_) <= 0 || static_cast<std::uintmax_t>(TIFFTileSize(tif_)) > kMaxRasterBytes) throw fail();
            block.resize(static_cast<std::size_t>(TIFFTileSize(tif_)));
            // The loops below index a full tile of samples, so a smaller block would be read past
            // its end. A 256 x 256 tile of floats needs 262144 bytes.
            if (block.size() < static_cast<std::size_t>(tile_width) * tile_height * bytes) throw fail();
            for (std::uint32_t y0 = 0; y0 < static_cast<std::uint32_t>(header_.Rows); y0 += tile_height)
                for (std::uint32_t x0 = 0; x0 < static_cast<std::uint32_t>(header_.Columns); x0 += tile_width) {
                    // Tiles at the right and bottom edges are decoded at full size, padding
                    // included. With 300 columns and tiles 256 wide, the second tile gives only 44
                    // columns, yet its rows are still 256 samples apart.
                    if (TIFFReadTile(tif_, block.data(), x0, y0, 0, 0) < 0) throw fail();
                    for (std::uint32_t y = y0; y < std::min<std::uint32_t>(y0 + tile_height, header_.Rows); ++y)
                        for (std::uint32_t x = x0; x < std::min<std::uint32_t>(x0 + tile_width, header_.Columns); ++x)
                            values[y * columns + x] =
                                convert(&block[((y - y0) * static_cast<std::size_t>(tile_width) + (x - x0)) * bytes]);
                }
        } else {
            std::uint32_t rows_per_strip = 0;
            TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
            // Without the tag libtiff's default is a huge number, meaning one strip for the whole
            // image, so it is cut to the row count. The lower bound of 1 keeps the loop over
            // strips advancing.
            rows_per_strip = std::min<std::uint32_t>(std::max<std::uint32_t>(rows_per_strip, 1), header_.Rows);
            if (TIFFStripSize(tif_) <= 0 || static_cast<std::uintmax_t>(TIFFStripSize(tif_)) > kMaxRasterBytes) throw fail();
            block.resize(static_cast<std::size_t>(TIFFStripSize(tif_)));
            if (block.size() < static_cast<std::size_t>(rows_per_strip) * columns * bytes) throw fail();
            for (std::uint32_t y0 = 0; y0 < static_cast<std::uint32_t>(header_.Rows); y0 += rows_per_strip) {
                // The last strip may be short: 100 rows in strips of 30 leave 10 at y0 = 90, and
                // only their bytes are asked for.
                const std::uint32_t rows = std::min<std::uint32_t>(rows_per_strip, header_.Rows - y0);
                if (TIFFReadEncodedStrip(tif_, TIFFComputeStrip(tif_, y0, 0), block.data(),
                                         static_cast<tmsize_t>(rows * columns * bytes)) < 0)
                    throw fail();
                for (std::uint32_t y = 0; y < rows; ++y)
                    for (std::size_t x = 0; x < columns; ++x)
                        values[(y0 + y) * columns + x] = convert(&block[(y * columns + x) * bytes]);
            }
        }
        return values;
    }

private:
    // GDAL's geotransform from the GeoTIFF tags, in GDAL's order of operations.
    void ReadGeoreference() {
        const auto directory = ArrayTag<std::uint16_t>(tif_, kGeoKeyDirectoryTag, TIFF_SHORT);
        const auto scale = ArrayTag<double>(tif_, kModelPixelScaleTag, TIFF_DOUBLE);
        const auto tiepoints = ArrayTag<double>(tif_, kModelTiepointTag, TIFF_DOUBLE);
        const auto matrix = ArrayTag<double>(tif_, kModelTransformationTag, TIFF_DOUBLE);
        double* t = header_.Transform;
        // Only a single tie point (six numbers) goes with a scale; otherwise a full matrix is
        // tried. With neither, Georeferenced stays false and the reader refuses the file.
        if (tiepoints.size() == 6 && scale.size() >= 2) {
            t[1] = scale[0];
            t[2] = 0;
            // Walks back from the tie point to the grid's corner, so T[1] must be set first, as
            // T[5] must for T[3]. Raster point (10, 20) at (502.5, 995) with 0.25 m cells gives
            // 502.5 - 2.5 = 500 and 995 + 5 = 1000.
            t[0] = tiepoints[3] - tiepoints[0] * t[1];
            t[4] = 0;
            t[5] = -scale[1];
            t[3] = tiepoints[4] - tiepoints[1] * t[5];
            header_.Georeferenced = true;
        } else if (matrix.size() == 16) {
            // The matrix is 4 x 4, row by row: its first row gives x and its second y, with the
            // offset in the fourth place. The terms for height are left out.
            t[0] = matrix[3];
            t[1] = matrix[0];
            t[2] = matrix[1];
            t[3] = matrix[7];
            t[4] = matrix[4];
            t[5] = matrix[5];
            header_.Georeferenced = true;
        }
        // The tie point then names a cell's centre, half a cell inside the corner: with 0.25 m
        // cells (500.125, 999.875) becomes (500, 1000). A file without the key is taken as
        // PixelIsArea.
        if (header_.Georeferenced && GeoKey(directory, kRasterTypeKey) == kPixelIsPoint) {
            t[0] -= t[1] * 0.5 + t[2] * 0.5;
            t[3] -= t[4] * 0.5 + t[5] * 0.5;
        }
        const auto model = GeoKey(directory, kModelTypeKey);
        // Settled before the units, so a linear-units key in such a file cannot replace this
        // message.
        if (model == 2 || model == 3) {
            header_.CrsProblem = "its coordinates are in degrees (a geographic coordinate system): a green needs a "
                                 "projected one in metres";
        } else if (const auto units = GeoKey(directory, kProjLinearUnitsKey); units && *units != kMetre) {
            header_.CrsProblem = "its coordinates are in units of EPSG code " + std::to_string(*units) +
                                 ", not metres";
        }
    }

    TIFF* tif_ = nullptr;
    std::string message_;
    // These two must stay 16 bits wide, since libtiff writes them through pointers. Values() reads
    // them again to choose how samples are converted.
    std::uint16_t bits_ = 1;
    std::uint16_t format_ = SAMPLEFORMAT_UINT;
};

}  // namespace

std::unique_ptr<TRasterSource> OpenTiffSource(const std::string& path) { return std::make_unique<TTiffSource>(path); }

}  // namespace putt::rasters
