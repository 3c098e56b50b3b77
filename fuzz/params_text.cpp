// The parameter file's reader (ReadParamsText) on any text: a TParamsError
// or a set. A set it accepts prints (ParamsFileText, NonDefaultParams) as
// text that reads back to the same bits. The reader opens no rasters here
// (AllowRasterFiles): a text naming one must not make the fuzzer open a
// path of its choosing; the raster readers have tests of their own.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "fuzz/check.h"
#include "params/params_file.h"

namespace {

bool SameBits(const putt::TUserParams& a, const putt::TUserParams& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    putt::AllowRasterFiles(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace putt;
    TParamsFile file;
    try {
        file = ReadParamsText(fuzz::Text(data, size), "fuzz.toml");
    } catch (const TParamsError&) {
        return 0;
    }
    const double limit = file.TimeLimit.value_or(5);
    const TParamsFile printed = ReadParamsText(ParamsFileText(file.Params, limit), "printed.toml");
    fuzz::Require(SameBits(printed.Params, file.Params), "the printed file reads back to the same set");
    fuzz::Require(printed.TimeLimit && std::bit_cast<std::uint64_t>(*printed.TimeLimit) ==
                                           std::bit_cast<std::uint64_t>(limit),
                  "the printed file reads back to the same time limit");
    std::string keys = NonDefaultParams(file.Params);
    std::replace(keys.begin(), keys.end(), ' ', '\n');
    fuzz::Require(SameBits(ReadUserParamsText(keys), file.Params), "the keys that differ read back to the same set");
    return 0;
}
