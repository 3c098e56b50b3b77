// An extended value that stops at the first floating-point fault.
//
// The contact and the step are written once, as templates over their
// intermediate type. With `ext` they run at full speed and the status flags
// are read once at the end of a step. When those flags show a fault, the
// state is restored and the same formulas run again with `TCheckedExt`: every
// operation is followed by a test of the flags, and every store into a double
// tests for overflow before the value is stored. The error is thus raised at
// the faulting operation itself: what was assigned before it holds its new
// value, the value whose formula or store failed keeps its old one, and
// nothing after it runs.
#pragma once

#include <cmath>
#include <concepts>
#include <type_traits>

#include "sim/ball_state.h"
#include "sim/extended.h"
#include "sim/float_errors.h"

namespace putt::detail {

// What mixes with a TCheckedExt in a formula: a number of a built-in type or
// an unchecked extended value (the same type unless ext is the software one).
template <class A>
concept PlainOperand = std::is_arithmetic_v<A> || std::same_as<A, ext>;

class TCheckedExt {
public:
    TCheckedExt() = default;
    // From any arithmetic value, exactly as the extended format holds it.
    template <class A>
        requires PlainOperand<A>
    constexpr TCheckedExt(A value) : v_(static_cast<ext>(value)) {}

    // The store into a double: an overflow is raised before anything is stored.
    operator double() const {
        const double stored = static_cast<double>(v_);
        Check();
        return stored;
    }
    ext Value() const { return v_; }

    // The flags raised by the operation just made, if any, as the error.
    static void Check() {
        if (const int raised = RaisedFloatErrors()) [[unlikely]]
            RaiseFloatError(raised);
    }
    static TCheckedExt Checked(ext value) {
        Check();
        return FromExt(value);
    }

private:
    static TCheckedExt FromExt(ext value) {
        TCheckedExt r;
        r.v_ = value;
        return r;
    }
    ext v_;
};

template <class A>
concept CheckedOperand = std::same_as<A, TCheckedExt> || PlainOperand<A>;

template <class A, class B>
concept CheckedPair = CheckedOperand<A> && CheckedOperand<B> &&
                      (std::same_as<A, TCheckedExt> || std::same_as<B, TCheckedExt>);

inline ext Raw(TCheckedExt a) { return a.Value(); }
template <class A>
    requires PlainOperand<A>
ext Raw(A a) {
    return static_cast<ext>(a);
}

// clang-format off
template <class A, class B> requires CheckedPair<A, B>
TCheckedExt operator+(A a, B b) { return TCheckedExt::Checked(Raw(a) + Raw(b)); }
template <class A, class B> requires CheckedPair<A, B>
TCheckedExt operator-(A a, B b) { return TCheckedExt::Checked(Raw(a) - Raw(b)); }
template <class A, class B> requires CheckedPair<A, B>
TCheckedExt operator*(A a, B b) { return TCheckedExt::Checked(Raw(a) * Raw(b)); }
template <class A, class B> requires CheckedPair<A, B>
TCheckedExt operator/(A a, B b) { return TCheckedExt::Checked(Raw(a) / Raw(b)); }
inline TCheckedExt operator-(TCheckedExt a) { return TCheckedExt::Checked(-Raw(a)); }

// Comparisons raise "invalid" on an unordered operand like the hardware's.
template <class A, class B> requires CheckedPair<A, B>
bool operator<(A a, B b) { const bool r = Raw(a) < Raw(b); TCheckedExt::Check(); return r; }
template <class A, class B> requires CheckedPair<A, B>
bool operator<=(A a, B b) { const bool r = Raw(a) <= Raw(b); TCheckedExt::Check(); return r; }
template <class A, class B> requires CheckedPair<A, B>
bool operator>(A a, B b) { const bool r = Raw(a) > Raw(b); TCheckedExt::Check(); return r; }
template <class A, class B> requires CheckedPair<A, B>
bool operator>=(A a, B b) { const bool r = Raw(a) >= Raw(b); TCheckedExt::Check(); return r; }
template <class A, class B> requires CheckedPair<A, B>
bool operator==(A a, B b) { const bool r = Raw(a) == Raw(b); TCheckedExt::Check(); return r; }
template <class A, class B> requires CheckedPair<A, B>
bool operator!=(A a, B b) { const bool r = Raw(a) != Raw(b); TCheckedExt::Check(); return r; }
// clang-format on

inline TCheckedExt sqrt(TCheckedExt a) {
    using std::sqrt;
    return TCheckedExt::Checked(sqrt(Raw(a)));
}
inline TCheckedExt fabs(TCheckedExt a) {
    using std::fabs;
    return TCheckedExt::Checked(fabs(Raw(a)));
}

// The state at the entry of the running step, for its replay; per thread,
// like the ball.
extern PUTT_STATE_STORAGE constinit TBallState ReplayEntry;

// Thrown by the fast path where going on makes no sense after a fault (the
// flags are up): the run is then replayed checked.
struct TFaultSeen {};

// Runs `fast` (the formulas over ext). If it raised a floating-point fault,
// puts the ball and Mu back as they were, runs `checked` (the same formulas
// over TCheckedExt), which throws at the first fault, and raises the fast
// run's error should the checked one not throw (only a state poked from
// outside with an infinity or NaN in it gets that far). Both take the ball.
template <class Fast, class Checked>
void RunStoppingAtFirstFault(Fast fast, Checked checked) {
    // Flags left by code outside the simulation are not this run's errors.
    if (RaisedFloatErrors()) [[unlikely]]
        ClearFloatErrors();
    ReplayEntry = Ball;
    const double entry_mu = Params.Mu;
    try {
        fast(Ball);
    } catch (const TFaultSeen&) {
    }
    if (const int raised = RaisedFloatErrors()) [[unlikely]] {
        Ball = ReplayEntry;
        Params.Mu = entry_mu;
        ClearFloatErrors();
        checked(Ball);
        RaiseFloatError(raised);
    }
}

}  // namespace putt::detail
