// The map file's reader (ReadMapCsv: `putt merge`'s shards) on any text: a
// TMapError or a file. A file it accepts writes (WriteMapCsv) as text that
// reads back to the same grid and rows and writes again to the same bytes;
// its outcomes and, for a whole map, its merge are computed without fault.
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz/check.h"
#include "maps/map_file.h"
#include "params/params_file.h"

namespace {

std::string Written(const putt::TMapFile& file) {
    std::ostringstream out;
    putt::WriteMapCsv(out, file);
    return out.str();
}

}  // namespace

// A header's parameters may name a real green's rasters: none is opened
// here, so that no text makes the fuzzer open a path of its choosing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    putt::AllowRasterFiles(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace putt;
    std::istringstream in{std::string(fuzz::Text(data, size))};
    TMapFile file;
    try {
        file = ReadMapCsv(in, "fuzz.csv");
    } catch (const TMapError&) {
        return 0;
    }
    const std::string text = Written(file);
    std::istringstream again_in(text);
    TMapFile again;
    try {
        again = ReadMapCsv(again_in, "written.csv");
    } catch (const TMapError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fuzz::Require(false, "what is written of an accepted file is accepted");
    }
    fuzz::Require(again.Grid.GridLine() == file.Grid.GridLine(), "the grid line reads back");
    fuzz::Require(std::memcmp(&again.Grid.Params, &file.Grid.Params, sizeof file.Grid.Params) == 0,
                  "the parameters read back to the same bits");
    fuzz::Require(again.Shard.Text() == file.Shard.Text(), "the shard reads back");
    fuzz::Require(again.Lines.size() == file.Lines.size(), "every row reads back");
    for (std::size_t i = 0; i < file.Lines.size(); ++i)
        fuzz::Require(again.Lines[i].Cell == file.Lines[i].Cell && again.Lines[i].Outcome == file.Lines[i].Outcome &&
                          again.Lines[i].Text == file.Lines[i].Text,
                      "each row reads back to the same cell, outcome and text");
    fuzz::Require(Written(again) == text, "the file writes to the same bytes again");
    const auto outcomes = file.Outcomes();
    fuzz::Require(outcomes.size() >= file.Lines.size(), "an outcome per cell");
    if (file.Shard.Whole()) {
        try {
            const TMapFile merged = MergeShards({file}, {"fuzz.csv"});
            fuzz::Require(Written(merged) == text, "a whole map merged alone is itself");
        } catch (const TMapError&) {
            // A map with cells missing.
        }
    }
    return 0;
}
