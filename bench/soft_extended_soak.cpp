// The long run of the software extended type against the x87 unit: billions
// of operations on the operands of the unit tests (a different seed), each
// compared bit for bit and fault for fault. Run by hand:
//
//   soft_extended_soak [billions of operations, default 1] [seed]
//
// The x87 faults are cleared and read with fnclex/fnstsw rather than through
// <cfenv>, whose feclearexcept rewrites the whole environment and would take
// most of the time. Every operation here is an x87 one (long double), so the
// SSE flags play no part.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "sim/soft_extended.h"
#include "tests/sim/soft_extended_operands.h"

namespace {

using putt::detail::SoftExt;
using putt::detail::testing_ext::ToNative;

constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;  // x87 status bits 0, 2, 3 likewise

inline void ClearX87() { asm volatile("fnclex"); }
inline int X87Faults() {
    std::uint16_t status;
    asm volatile("fnstsw %0" : "=am"(status));
    return status & kFaults;
}

bool SameBits(long double n, SoftExt s) {
    std::uint64_t sig;
    std::uint16_t se;
    std::memcpy(&sig, &n, 8);
    std::memcpy(&se, reinterpret_cast<const char*>(&n) + 8, 2);
    return sig == s.Significand() && se == ((s.Negative() ? 0x8000 : 0) | s.ExponentField());
}

struct Counts {
    std::uint64_t operations = 0, mismatches = 0;
};

void Report(Counts& c, const char* op, SoftExt a, SoftExt b) {
    if (++c.mismatches <= 20)
        std::printf("MISMATCH %s %04x:%016" PRIx64 " %04x:%016" PRIx64 "\n", op,
                    (a.Negative() ? 0x8000 : 0) | a.ExponentField(), a.Significand(),
                    (b.Negative() ? 0x8000 : 0) | b.ExponentField(), b.Significand());
}

// One operation both ways; `native` runs on volatile copies so that it
// falls between the clearing and the reading of the faults.
template <class Native, class Soft>
void Compare(Counts& c, const char* op, SoftExt a, SoftExt b, Native native, Soft soft) {
    ClearX87();
    volatile auto n = native();
    const int native_faults = X87Faults();
    putt::detail::SoftClearFlags(kFaults);
    const auto s = soft();
    const int soft_faults = putt::detail::SoftTestFlags(kFaults);
    ++c.operations;
    bool same;
    if constexpr (std::is_same_v<decltype(s), const SoftExt>) {
        same = SameBits(n, s);
    } else {
        const std::remove_cv_t<decltype(s)> nv = n;  // a bool or the bits of a double
        same = std::memcmp(&nv, &s, sizeof nv) == 0;
    }
    if (!same || native_faults != soft_faults) Report(c, op, a, b);
}

}  // namespace

int main(int argc, char** argv) {
    const double billions = argc > 1 ? std::atof(argv[1]) : 1;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 7;
    const auto target = static_cast<std::uint64_t>(billions * 1e9);
    putt::detail::testing_ext::Operands gen(seed);
    Counts c;
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t next_report = 100'000'000;
    while (c.operations < target) {
        const SoftExt a = gen.Any(), b = gen.Partner(a);
        volatile long double na = ToNative(a), nb = ToNative(b);
        const double d = static_cast<double>(ToNative(b));  // b's double as a mixed operand
        volatile double nd = d;
        Compare(c, "+", a, b, [&] { return na + nb; }, [&] { return a + b; });
        Compare(c, "-", a, b, [&] { return na - nb; }, [&] { return a - b; });
        Compare(c, "*", a, b, [&] { return na * nb; }, [&] { return a * b; });
        Compare(c, "/", a, b, [&] { return na / nb; }, [&] { return a / b; });
        Compare(c, "sqrt", a, b, [&] { return __builtin_sqrtl(na); }, [&] { return sqrt(a); });
        Compare(c, "<", a, b, [&] { return na < nb; }, [&] { return a < b; });
        Compare(c, "<=", a, b, [&] { return na <= nb; }, [&] { return a <= b; });
        Compare(c, "==", a, b, [&] { return na == nb; }, [&] { return a == b; });
        Compare(c, "to double", a, b, [&] { return static_cast<double>(na); }, [&] { return static_cast<double>(a); });
        Compare(c, "* double", a, b, [&] { return na * nd; }, [&] { return a * d; });
        Compare(c, "+ double", a, b, [&] { return na + nd; }, [&] { return a + d; });
        Compare(c, "double -", a, b, [&] { return nd - na; }, [&] { return d - a; });
        Compare(c, "/ double", a, b, [&] { return na / nd; }, [&] { return a / d; });
        if (c.operations >= next_report) {
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%" PRIu64 " operations, %" PRIu64 " mismatches, %.0f s\n", c.operations, c.mismatches, s);
            std::fflush(stdout);
            next_report += 100'000'000;
        }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("done: %" PRIu64 " operations (seed %" PRIu64 "), %" PRIu64 " mismatches, %.0f s, %.1f M/s\n",
                c.operations, seed, c.mismatches, s, c.operations / s / 1e6);
    return c.mismatches == 0 ? 0 : 1;
}
