#include "odds/maps_dir.h"

#include <charconv>
#include <filesystem>

#include "maps/journal.h"
#include "maps/map_file.h"
#include "outputs/output_file.h"

namespace putt {

std::string MapFileName(const TMapGrid& grid) {
    // The shortest text that reads back to the same double.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, grid.Params.StartDistance).ptr;
    return (grid.ToRest ? "putt-" : "next-") + std::string(text, end) + "m.csv";
}

TMapSource MapsDirSource(std::string dir, TMapSource compute) {
    return [dir = std::move(dir), compute = std::move(compute)](const TMapGrid& grid) {
        const std::string path = (std::filesystem::path(dir) / MapFileName(grid)).string();
        if (std::filesystem::exists(path)) {
            TMapFile file = ReadMapFile(path);
            // The header holds every option of the grid and every parameter
            // of the green: equal headers, equal maps.
            if (MapHeaderText(file.Grid, file.Shard) != MapHeaderText(grid, TShard{}))
                throw TMapError("'" + path + "' is not the map wanted here: it was computed on another grid, " +
                                "green, approach or stroke spread (remove it, or use another directory)");
            return file;
        }
        TMapFile file = compute(grid);
        TOutputFile out(path);
        WriteMapCsv(out.Stream(), file);
        out.Commit();
        return file;
    };
}

}  // namespace putt
