// The journal's reader (ReadJournalText: `putt map --resume`) on any text,
// for one of a few maps picked by the first byte: a TMapError or the rows to
// keep. What it keeps is a prefix of the text made of whole lines, the map's
// header first, and its rows are that prefix's rows in cell order.
#include <algorithm>
#include <sstream>
#include <string>

#include "fuzz/check.h"
#include "maps/journal.h"
#include "params/params_file.h"

namespace {

using namespace putt;

// The maps a journal may belong to: the plain grid of the seed corpus, a
// shard of it, run to rest, over aims, with parameters of its own, refined.
TMapGrid SmallGrid() {
    TMapGrid grid;
    grid.Speed = {0.6, 1.8, 0.6};
    grid.Offset = {-0.02, 0.06, 0.04};
    grid.TimeLimit = 0.3;
    return grid;
}

struct TMap {
    TMapGrid Grid;
    TShard Shard;
};

std::vector<TMap> Maps() {
    std::vector<TMap> maps(6, {SmallGrid(), {}});
    maps[1].Shard = {2, 3};
    maps[2].Grid.ToRest = true;
    maps[3].Grid.OverAim = true;
    maps[3].Grid.Offset = {-2, 2, 1};
    maps[4].Grid.Params.BallMass = 0.05;
    maps[5].Grid.Refine = 2;
    return maps;
}

}  // namespace

// A header's parameters may name a real green's rasters: none is opened
// here, so that no text makes the fuzzer open a path of its choosing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    putt::AllowRasterFiles(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    static const std::vector<TMap> maps = Maps();
    static const std::vector<std::string> headers = [] {
        std::vector<std::string> h;
        for (const TMap& m : maps) h.push_back(MapHeaderText(m.Grid, m.Shard));
        return h;
    }();
    if (size == 0) return 0;
    const std::size_t pick = (data[0] & 0x7f) % maps.size();
    const bool resume = data[0] & 0x80;
    const std::string text(fuzz::Text(data + 1, size - 1));
    TJournalText read;
    try {
        read = ReadJournalText(text, headers[pick], "fuzz.partial", resume);
    } catch (const TMapError&) {
        return 0;
    }
    fuzz::Require(read.Size <= text.size() && (read.Size == 0 || text[read.Size - 1] == '\n'),
                  "what is kept is whole lines");
    if (read.Size == 0) {
        fuzz::Require(read.Kept.empty(), "nothing kept, no rows");
        return 0;
    }
    fuzz::Require(resume, "rows are kept only on --resume");
    fuzz::Require(text.starts_with(headers[pick]), "what is kept starts with the map's header");
    const std::size_t rows = std::count(text.begin() + static_cast<std::ptrdiff_t>(headers[pick].size()),
                                        text.begin() + static_cast<std::ptrdiff_t>(read.Size), '\n');
    fuzz::Require(read.Kept.size() == rows, "a row kept for each whole line after the header");
    for (std::size_t i = 1; i < read.Kept.size(); ++i)
        fuzz::Require(read.Kept[i - 1].Cell < read.Kept[i].Cell, "the rows in cell order, each once");
    if (!maps[pick].Grid.Refine)
        for (const TMapLine& line : read.Kept)
            fuzz::Require(maps[pick].Shard.Contains(line.Cell), "only the shard's rows");
    return 0;
}
