/*
 * Turns floating-point flags, or a value too large for a double, into a thrown ESimError.
 */
#include "sim/float_errors.h"

#include <cmath>

namespace putt {

void RaiseFloatError(int flags) {
    // Left set, the sticky flags would make the next CheckFloatErrors throw again.
    ClearFloatErrors();
    if (flags & FE_DIVBYZERO) throw ESimError(kDivisionByZeroMessage);
    if (flags & FE_OVERFLOW) throw ESimError(kOverflowMessage);
    throw ESimError(kInvalidOperationMessage);
}

double StoreDouble(detail::ext value) {
    using std::fabs;
    if (fabs(value) >= kDoubleOverflowBound) RaiseFloatError(FE_OVERFLOW);
    return static_cast<double>(value);
}

}  // namespace putt
