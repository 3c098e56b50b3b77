// Cost of the software extended type against the x87 long double: each
// operation over an array of operands, and a formula as the step writes them
// (the air drag of one velocity component, ten operations in a chain).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "sim/soft_extended.h"

namespace {

using putt::detail::SoftExt;

constexpr int kCount = 1024;

// Operands in [0.5, 2) and their doubles, the same for both types.
template <class T>
struct Operands {
    std::vector<T> x, y, out;
    std::vector<double> d;
    Operands() {
        std::mt19937_64 rng(20261215);
        std::uniform_real_distribution<double> dist(0.5, 2);
        for (int i = 0; i < kCount; ++i) {
            const double a = dist(rng), b = dist(rng);
            x.push_back(static_cast<T>(a) / 3);  // a full 64-bit significand
            y.push_back(static_cast<T>(b) / 7);
            d.push_back(b);
        }
        out.resize(kCount);
    }
};

template <class T, class Op>
void Run(benchmark::State& state, Op op) {
    Operands<T> v;
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) v.out[i] = op(v.x[i], v.y[i], v.d[i]);
        benchmark::DoNotOptimize(v.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

template <class T>
void BM_Add(benchmark::State& s) { Run<T>(s, [](T a, T b, double) { return a + b; }); }
template <class T>
void BM_Multiply(benchmark::State& s) { Run<T>(s, [](T a, T b, double) { return a * b; }); }
template <class T>
void BM_Divide(benchmark::State& s) { Run<T>(s, [](T a, T b, double) { return a / b; }); }
template <class T>
void BM_Sqrt(benchmark::State& s) {
    using std::sqrt;
    Run<T>(s, [](T a, T, double) { return sqrt(a); });
}
template <class T>
void BM_Less(benchmark::State& s) { Run<T>(s, [](T a, T b, double) { return a < b ? a : b; }); }
template <class T>
void BM_TimesDouble(benchmark::State& s) { Run<T>(s, [](T a, T, double d) { return a * d; }); }
template <class T>
void BM_ToDouble(benchmark::State& s) { Run<T>(s, [](T a, T, double) { return T(static_cast<double>(a)); }); }
template <class T>
void BM_Sin(benchmark::State& s) {
    using std::sin;
    Run<T>(s, [](T a, T, double) { return sin(a * 100); });
}

// Quadratic drag on one velocity component, left to right as the step has
// it. The parameters vary from item to item, as the compiler would otherwise
// fold the constant part for the x87 type.
template <class T>
void BM_DragFormula(benchmark::State& s) {
    Run<T>(s, [](T a, T b, double v) {
        const double Cd = static_cast<double>(a), rho = static_cast<double>(b), r = v / 50, m = v / 20, dt = v * 1e-6;
        const T pi = 3.14159265358979323851L;
        return T(1) * 1 / 2 * Cd * rho * v * v * pi * r * r / m * dt;
    });
}

void BM_DecimalText(benchmark::State& state, bool soft) {
    const std::string text = "1.95583";
    for (auto _ : state) {
        if (soft)
            benchmark::DoNotOptimize(putt::detail::SoftExtFromDecimal(text));
        else
            benchmark::DoNotOptimize(std::strtold(text.c_str(), nullptr));
    }
}

#define PUTT_BOTH(bm)                                                \
    BENCHMARK_TEMPLATE(bm, long double)->Name(#bm "/x87");           \
    BENCHMARK_TEMPLATE(bm, SoftExt)->Name(#bm "/software");
PUTT_BOTH(BM_Add)
PUTT_BOTH(BM_Multiply)
PUTT_BOTH(BM_Divide)
PUTT_BOTH(BM_Sqrt)
PUTT_BOTH(BM_Less)
PUTT_BOTH(BM_TimesDouble)
PUTT_BOTH(BM_ToDouble)
PUTT_BOTH(BM_Sin)
PUTT_BOTH(BM_DragFormula)
BENCHMARK_CAPTURE(BM_DecimalText, x87, false);
BENCHMARK_CAPTURE(BM_DecimalText, software, true);

}  // namespace
