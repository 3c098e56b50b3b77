#include "pictures/colour_map.h"

#include <algorithm>
#include <cmath>

namespace putt {

TColor Viridis(double t) {
    if (!(t > 0)) t = 0;
    if (t > 1) t = 1;
    // The published least-squares fit of viridis by a polynomial of degree 6
    // per channel (sRGB values in [0, 1]), coefficients from t^0 to t^6.
    static constexpr double kR[] = {0.2777273272234177, 0.1050930431085774, -0.3308618287255563, -4.634230498983486,
                                    6.228269936347081,  4.776384997670288,  -5.435455855934631};
    static constexpr double kG[] = {0.005407344544966578, 1.404613529898575, 0.214847559468213, -5.799100973351585,
                                    14.17993336680509,    -13.74514537774601, 4.645852612178535};
    static constexpr double kB[] = {0.3340998053353061, 1.384590162594685, 0.09509516302823659, -19.33244095627987,
                                    56.69055260068105,  -65.35303263337234, 26.3124352495832};
    const auto channel = [t](const double (&c)[7]) {
        long double v = 0;  // Horner, from the highest power down
        for (int i = 6; i >= 0; --i) v = v * t + c[i];
        return static_cast<std::uint8_t>(std::lround(std::clamp(static_cast<double>(v), 0.0, 1.0) * 255));
    };
    return {channel(kR), channel(kG), channel(kB)};
}

TColor ContactColor(TSurfaceKind kind) {
    switch (kind) {
        case skGreen: return {0, 128, 0};
        case skBottom: return {0, 200, 255};
        case skWall: return {255, 0, 255};
        case skRim: return {255, 90, 0};
    }
    return {255, 255, 255};
}

}  // namespace putt
