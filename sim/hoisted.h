// Values that depend on the parameters alone, such as 0.4 m r² or the
// rolling-resistance decrement RollingArm m g / I dt, written where the
// formulas use them.
//
// The hardware computes such a value in a few cycles wherever it appears. In
// the software extended type every operation costs some thirty instructions,
// and these chains are a fifth of a rolling step: there each call site keeps
// the last value it computed (per thread, like the ball), with the exact bits
// of the parameters it was computed from, and computes it again only when one
// of them changes. The value is the same bits either way. A computation that
// raised a fault is not kept, so the fault is raised again at every use and
// the step is replayed checked as before.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "sim/ball_state.h"
#include "sim/extended.h"

namespace putt::detail {

// Whether the call site keeps its values: only for the software type; the
// hardware and the checked replay (which must fault at the faulting
// operation) compute them in place.
template <class E>
inline constexpr bool kKeepsHoisted =
#ifdef PUTT_SOFT_EXTENDED
    std::is_same_v<E, SoftExt>;
#else
    false;
#endif

// `formula()` (the value, of extended numbers), computed from the parameters
// `inputs` only, which must name every parameter the formula reads. A call
// site serves every surface: a value per surface is keyed by that surface's
// parameters, and a rolling ball touches one surface.
template <class E, class Formula, std::same_as<double>... In>
[[gnu::always_inline]] inline auto Hoisted(Formula formula, [[maybe_unused]] In... inputs) {
#ifdef PUTT_SOFT_EXTENDED
    if constexpr (kKeepsHoisted<E>) {
        using T = decltype(formula());
        using Key = std::array<std::uint64_t, sizeof...(In)>;
        struct Kept {
            Key key{};
            T value{};
            bool valid = false;
        };
        static PUTT_STATE_STORAGE constinit Kept k{};
        const Key key{std::bit_cast<std::uint64_t>(inputs)...};
        if (k.valid && k.key == key) [[likely]]
            return k.value;
        // Computed with the flags cleared, to see what this formula raises.
        const int before = SoftFlagWord;
        SoftFlagWord = 0;
        const T value = formula();
        const int raised = SoftFlagWord;
        SoftFlagWord = before | raised;
        k = Kept{key, value, raised == 0};
        return value;
    }
#endif
    return formula();
}

}  // namespace putt::detail
