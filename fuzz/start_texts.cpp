// The start of a putt from its texts (SetInitialPosition): the window's two
// inputs, the speed and the offset, and the aim of `putt run --aim` and of
// the maps over aims. The first byte picks the decimal separator; the rest
// is the speed, the offset and the aim, one per line (the aim "0" when
// there is no third line). Any texts give either an ESimError or a start
// whose every field is a finite number.
#include <cmath>
#include <string_view>

#include "fuzz/check.h"
#include "sim/ball_state.h"
#include "sim/float_errors.h"
#include "sim/initial_position.h"
#include "sim/user_params.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace putt;
    if (size == 0) return 0;
    static const bool params_set = (UseUserParams(TUserParams{}), true);
    (void)params_set;
    const char separator = data[0] & 1 ? ',' : '.';
    std::string_view rest = fuzz::Text(data + 1, size - 1);
    std::string_view texts[3] = {"", "", "0"};
    for (int i = 0; i < 3 && !rest.empty(); ++i) {
        const std::size_t end = i < 2 ? rest.find('\n') : std::string_view::npos;
        texts[i] = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    try {
        SetInitialPosition(texts[0], texts[1], separator, texts[2]);
    } catch (const ESimError&) {
        ClearFloatErrors();
        return 0;
    }
    const TBallState& b = Ball;
    for (double v : {b.X, b.Y, b.Z, b.VX, b.VY, b.VZ, b.WX, b.WY, b.WZ, b.PhiX, b.PhiY, b.PhiZ, b.Time})
        fuzz::Require(std::isfinite(v), "every field of an accepted start is finite");
    return 0;
}
