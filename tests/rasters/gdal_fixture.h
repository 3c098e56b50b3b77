// Small rasters for the tests, written by GDAL into a test's temporary
// directory: a grid of values with the georeference, bands, type, no-data
// and format a case needs.
#pragma once

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace putt {

struct TGdalFixture {
    int Columns = 4;
    int Rows = 3;
    int Bands = 1;
    GDALDataType Type = GDT_Float32;
    // GDAL's geotransform (corner of the top-left cell, then the scales); none
    // for a raster without a georeference.
    std::optional<std::array<double, 6>> Transform = std::array<double, 6>{494000, 0.25, 0, 3581000, 0, -0.25};
    std::optional<double> NoData;
    std::string Driver = "GTiff";
    std::vector<std::string> Options;  // creation options ("COMPRESS=DEFLATE")
    std::string Crs;                   // "EPSG:6341"; none if empty
    bool PixelIsPoint = false;         // the tie point at the cell's centre (AREA_OR_POINT=Point)
    // Row by row from the top; Columns x Rows values for every band (the
    // same in each), or empty for a grid of zeros.
    std::vector<double> Values;
    // No value written at all: with SPARSE_OK=TRUE a huge grid in a small file.
    bool Sparse = false;

    void Write(const std::string& path) const {
        static const bool registered = (GDALAllRegister(), true);
        (void)registered;
        GDALDriverH driver = GDALGetDriverByName(Driver.c_str());
        if (!driver) throw std::runtime_error("no GDAL driver " + Driver);
        char** options = nullptr;
        for (const std::string& o : Options) options = CSLAddString(options, o.c_str());
        GDALDatasetH ds = GDALCreate(driver, path.c_str(), Columns, Rows, Bands, Type, options);
        CSLDestroy(options);
        if (!ds) throw std::runtime_error("GDAL cannot create " + path);
        if (PixelIsPoint) GDALSetMetadataItem(ds, "AREA_OR_POINT", "Point", nullptr);
        if (Transform) {
            std::array<double, 6> t = *Transform;
            GDALSetGeoTransform(ds, t.data());
        }
        if (!Crs.empty()) {
            OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
            OSRSetFromUserInput(srs, Crs.c_str());
            GDALSetSpatialRef(ds, srs);
            OSRDestroySpatialReference(srs);
        }
        std::vector<double> values = Values;
        if (!Sparse) values.resize(static_cast<std::size_t>(Columns) * Rows, 0.0);
        for (int band = 1; band <= Bands; ++band) {
            GDALRasterBandH b = GDALGetRasterBand(ds, band);
            if (NoData) GDALSetRasterNoDataValue(b, *NoData);
            if (Sparse) continue;
            if (GDALRasterIO(b, GF_Write, 0, 0, Columns, Rows, values.data(), Columns, Rows, GDT_Float64, 0, 0) !=
                CE_None)
                throw std::runtime_error("GDAL cannot write " + path);
        }
        GDALClose(ds);
    }
};

}  // namespace putt
