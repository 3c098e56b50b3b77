// Errors the user sees: an input that is not a number, and the floating-point
// faults division by zero, invalid operation and overflow. All are one
// exception type whose message is the text shown to the user.
//
// The faults are detected from the sticky exception flags of the x87 unit and
// of SSE rather than by trapping: reading the flags costs a few cycles, so the
// time step can check them once per call. Underflow and inexact results are
// not errors.
#pragma once

#include <cfenv>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace putt {

class ESimError : public std::runtime_error {
public:
    explicit ESimError(const std::string& message)
        : std::runtime_error(message), Text(std::make_shared<const std::string>(message)) {}

    // The whole message. what() ends at the first NUL, and a message that
    // quotes an input text holds whatever was typed or pasted, NULs included.
    const std::string& Message() const noexcept { return *Text; }

private:
    std::shared_ptr<const std::string> Text;  // shared: copying an exception must not throw
};

inline constexpr char kDivisionByZeroMessage[] = "Floating point division by zero";
inline constexpr char kInvalidOperationMessage[] = "Invalid floating point operation";
inline constexpr char kOverflowMessage[] = "Floating point overflow";

inline constexpr int kFloatErrorFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// Clears the error flags (and the harmless ones with them).
inline void ClearFloatErrors() noexcept { std::feclearexcept(FE_ALL_EXCEPT); }

// The error flags raised since they were last cleared: those of the x87 unit
// and of SSE, which share their bit positions. Read inline on x86-64 (two
// instructions instead of a library call), as the time step reads them twice
// per step.
inline int RaisedFloatErrors() noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
    unsigned short x87_status;
    unsigned int sse_status;
    __asm__ volatile("fnstsw %0" : "=am"(x87_status) : : "memory");
    __asm__ volatile("stmxcsr %0" : "=m"(sse_status) : : "memory");
    return (x87_status | sse_status) & kFloatErrorFlags;
#else
    return std::fetestexcept(kFloatErrorFlags);
#endif
}

// Clears the flags and throws the error for `flags`. Division by zero and
// overflow are reported before an invalid operation, which is most often
// their consequence (an infinity met again).
[[noreturn]] void RaiseFloatError(int flags);

// Throws if a division by zero, an invalid operation or an overflow happened
// since the flags were last cleared.
inline void CheckFloatErrors() {
    if (const int raised = RaisedFloatErrors()) [[unlikely]]
        RaiseFloatError(raised);
}

// The smallest extended magnitude that no longer rounds to a finite double:
// DBL_MAX plus half an ulp of it (2^970), a tie that goes to the even
// neighbour, infinity.
inline constexpr long double kDoubleOverflowBound =
    static_cast<long double>(std::numeric_limits<double>::max()) + 0x1p970L;

// Rounds an extended value to the double it is stored as, raising the
// overflow error (before anything is stored) where it exceeds the double
// range. For the rare stores outside the time step.
double StoreDouble(long double value);

}  // namespace putt
