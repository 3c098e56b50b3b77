// Rasters through GDAL: any format it reads, opened read-only, with its own
// error printing silenced and its last message carried into ours.
//
// GDAL is loaded when the first raster is read, not when the program starts:
// with its drivers' libraries it is some hundred shared libraries, which
// would add a tenth of a second of CPU to every start of `putt` (a map's
// shard, a test) that reads no green. The functions used are looked up by
// name in the library the build was made with (PUTT_GDAL_SONAME), their
// types taken from GDAL's headers.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <dlfcn.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <mutex>

#include "rasters/raster_source.h"

namespace putt::rasters {
namespace {

// GDAL's functions, each as a pointer of its own type.
struct TGdal {
#define PUTT_GDAL_FUNCTIONS(X)                                                                                    \
    X(CPLSetConfigOption) X(GDALAllRegister) X(CPLPushErrorHandler) X(CPLPopErrorHandler) X(CPLQuietErrorHandler) \
    X(CPLErrorReset) X(CPLGetLastErrorMsg) X(GDALOpenEx) X(GDALClose) X(GDALGetRasterXSize) X(GDALGetRasterYSize)  \
    X(GDALGetRasterCount) X(GDALGetGeoTransform) X(GDALGetRasterBand) X(GDALGetRasterNoDataValue)                 \
    X(GDALGetRasterDataType) X(GDALGetSpatialRef) X(OSRIsGeographic) X(OSRIsGeocentric) X(OSRGetLinearUnits)     \
    X(GDALRasterIO)
#define PUTT_GDAL_MEMBER(name) decltype(&::name) name = nullptr;
    PUTT_GDAL_FUNCTIONS(PUTT_GDAL_MEMBER)
#undef PUTT_GDAL_MEMBER
    std::string Error;  // why GDAL could not be loaded; empty once it is
};

// GDAL, loaded and registered once per process.
const TGdal& Gdal() {
    static const TGdal gdal = [] {
        TGdal g;
        void* library = ::dlopen(PUTT_GDAL_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            g.Error = std::string("cannot load GDAL (") + ::dlerror() + ")";
            return g;
        }
#define PUTT_GDAL_LOOKUP(name)                                                                \
    g.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                 \
    if (!g.name && g.Error.empty()) g.Error = "cannot load GDAL: it has no function " #name;
        PUTT_GDAL_FUNCTIONS(PUTT_GDAL_LOOKUP)
#undef PUTT_GDAL_LOOKUP
        if (!g.Error.empty()) return g;
        // No side files: GDAL would otherwise read and, for some drivers,
        // write a FILE.aux.xml beside the raster; reading a green leaves
        // nothing behind and depends on nothing but its file.
        g.CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
        // No listing of the raster's folder for side files on opening.
        g.CPLSetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR");
        g.GDALAllRegister();
        return g;
    }();
    return gdal;
}

// GDAL's error handler for this thread, quiet for the object's life: its
// messages would go to standard error. The last one is kept for ours.
class TQuietErrors {
public:
    TQuietErrors() {
        Gdal().CPLPushErrorHandler(Gdal().CPLQuietErrorHandler);
        Gdal().CPLErrorReset();
    }
    ~TQuietErrors() { Gdal().CPLPopErrorHandler(); }
    TQuietErrors(const TQuietErrors&) = delete;
    TQuietErrors& operator=(const TQuietErrors&) = delete;

    // GDAL's last message on one line, or `fallback` if it gave none.
    static std::string Last(const std::string& fallback) {
        std::string message = Gdal().CPLGetLastErrorMsg();
        for (char& c : message)
            if (c == '\n' || c == '\r') c = ' ';
        return message.empty() ? fallback : message;
    }
};

class TGdalSource : public TRasterSource {
public:
    explicit TGdalSource(const std::string& path) {
        const TGdal& g = Gdal();
        TQuietErrors quiet;
        dataset_ = g.GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (!dataset_) throw TRasterError("not a raster (" + TQuietErrors::Last("GDAL knows no such format") + ")");
        header_.Columns = g.GDALGetRasterXSize(dataset_);
        header_.Rows = g.GDALGetRasterYSize(dataset_);
        header_.Bands = g.GDALGetRasterCount(dataset_);
        header_.Georeferenced = g.GDALGetGeoTransform(dataset_, header_.Transform) == CE_None;
        if (header_.Bands >= 1) {
            int has_no_data = 0;
            const double no_data = g.GDALGetRasterNoDataValue(g.GDALGetRasterBand(dataset_, 1), &has_no_data);
            if (has_no_data) header_.NoData = no_data;
            header_.Float32Values = g.GDALGetRasterDataType(g.GDALGetRasterBand(dataset_, 1)) == GDT_Float32;
        }
        if (OGRSpatialReferenceH crs = g.GDALGetSpatialRef(dataset_)) {
            if (g.OSRIsGeographic(crs) || g.OSRIsGeocentric(crs)) {
                header_.CrsProblem = "its coordinates are in degrees (a geographic coordinate system): a green "
                                     "needs a projected one in metres";
            } else {
                char* unit = nullptr;
                const double to_metres = g.OSRGetLinearUnits(crs, &unit);
                if (to_metres != 1)
                    header_.CrsProblem = std::string("its coordinates are in ") + (unit ? unit : "units") +
                                         ", not metres";
            }
        }
    }
    ~TGdalSource() override {
        if (dataset_) Gdal().GDALClose(dataset_);
    }
    TGdalSource(const TGdalSource&) = delete;
    TGdalSource& operator=(const TGdalSource&) = delete;

    std::vector<double> Values() override {
        const TGdal& g = Gdal();
        TQuietErrors quiet;
        std::vector<double> values(static_cast<std::size_t>(header_.Columns) * header_.Rows);
        if (g.GDALRasterIO(g.GDALGetRasterBand(dataset_, 1), GF_Read, 0, 0, header_.Columns, header_.Rows, values.data(),
                         header_.Columns, header_.Rows, GDT_Float64, 0, 0) != CE_None)
            throw TRasterError("cannot read its values (" + TQuietErrors::Last("GDAL gave no reason") + ")");
        return values;
    }

private:
    GDALDatasetH dataset_ = nullptr;
};

}  // namespace

std::unique_ptr<TRasterSource> OpenGdalSource(const std::string& path) {
    if (!Gdal().Error.empty()) throw TRasterError(Gdal().Error);
    return std::make_unique<TGdalSource>(path);
}

}  // namespace putt::rasters
