// Rasters through GDAL: any format it reads, opened read-only, with its own
// error printing silenced and its last message carried into ours.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <mutex>

#include "rasters/raster_source.h"

namespace putt::rasters {
namespace {

void RegisterOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // No side files: GDAL would otherwise read and, for some drivers,
        // write a FILE.aux.xml beside the raster; reading a green leaves
        // nothing behind and depends on nothing but its file.
        CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
        // No listing of the raster's folder for side files on opening.
        CPLSetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR");
        GDALAllRegister();
    });
}

// GDAL's error handler for this thread, quiet for the object's life: its
// messages would go to standard error. The last one is kept for ours.
class TQuietErrors {
public:
    TQuietErrors() {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~TQuietErrors() { CPLPopErrorHandler(); }
    TQuietErrors(const TQuietErrors&) = delete;
    TQuietErrors& operator=(const TQuietErrors&) = delete;

    // GDAL's last message on one line, or `fallback` if it gave none.
    static std::string Last(const std::string& fallback) {
        std::string message = CPLGetLastErrorMsg();
        for (char& c : message)
            if (c == '\n' || c == '\r') c = ' ';
        return message.empty() ? fallback : message;
    }
};

class TGdalSource : public TRasterSource {
public:
    explicit TGdalSource(const std::string& path) {
        TQuietErrors quiet;
        dataset_ = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (!dataset_) throw TRasterError("not a raster (" + TQuietErrors::Last("GDAL knows no such format") + ")");
        header_.Columns = GDALGetRasterXSize(dataset_);
        header_.Rows = GDALGetRasterYSize(dataset_);
        header_.Bands = GDALGetRasterCount(dataset_);
        header_.Georeferenced = GDALGetGeoTransform(dataset_, header_.Transform) == CE_None;
        if (header_.Bands >= 1) {
            int has_no_data = 0;
            const double no_data = GDALGetRasterNoDataValue(GDALGetRasterBand(dataset_, 1), &has_no_data);
            if (has_no_data) header_.NoData = no_data;
            header_.Float32Values = GDALGetRasterDataType(GDALGetRasterBand(dataset_, 1)) == GDT_Float32;
        }
        if (OGRSpatialReferenceH crs = GDALGetSpatialRef(dataset_)) {
            if (OSRIsGeographic(crs) || OSRIsGeocentric(crs)) {
                header_.CrsProblem = "its coordinates are in degrees (a geographic coordinate system): a green "
                                     "needs a projected one in metres";
            } else {
                char* unit = nullptr;
                const double to_metres = OSRGetLinearUnits(crs, &unit);
                if (to_metres != 1)
                    header_.CrsProblem = std::string("its coordinates are in ") + (unit ? unit : "units") +
                                         ", not metres";
            }
        }
    }
    ~TGdalSource() override {
        if (dataset_) GDALClose(dataset_);
    }
    TGdalSource(const TGdalSource&) = delete;
    TGdalSource& operator=(const TGdalSource&) = delete;

    std::vector<double> Values() override {
        TQuietErrors quiet;
        std::vector<double> values(static_cast<std::size_t>(header_.Columns) * header_.Rows);
        if (GDALRasterIO(GDALGetRasterBand(dataset_, 1), GF_Read, 0, 0, header_.Columns, header_.Rows, values.data(),
                         header_.Columns, header_.Rows, GDT_Float64, 0, 0) != CE_None)
            throw TRasterError("cannot read its values (" + TQuietErrors::Last("GDAL gave no reason") + ")");
        return values;
    }

private:
    GDALDatasetH dataset_ = nullptr;
};

}  // namespace

std::unique_ptr<TRasterSource> OpenGdalSource(const std::string& path) {
    RegisterOnce();
    return std::make_unique<TGdalSource>(path);
}

}  // namespace putt::rasters
