#include "sim/float_errors.h"

#include <cmath>
#include <limits>

namespace putt {

void RaiseFloatError(int flags) {
    ClearFloatErrors();
    if (flags & FE_DIVBYZERO) throw ESimError(kDivisionByZeroMessage);
    if (flags & FE_OVERFLOW) throw ESimError(kOverflowMessage);
    throw ESimError(kInvalidOperationMessage);
}

double StoreDouble(long double value) {
    // DBL_MAX plus half an ulp of it (2^970) is a tie that rounds to the even
    // neighbour, infinity, so it overflows as well.
    constexpr long double kLimit = static_cast<long double>(std::numeric_limits<double>::max()) + 0x1p970L;
    if (std::fabs(value) >= kLimit) RaiseFloatError(FE_OVERFLOW);
    return static_cast<double>(value);
}

}  // namespace putt
