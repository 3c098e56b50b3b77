#include "params/stimp.h"

#include <cmath>
#include <numbers>

namespace putt {
namespace {

// Steps of the vertical motion run to find the share: the share settles to
// five digits within 2e5 steps (restitution 0.3 to 0.8); 1e6 take a few ms.
constexpr int kShareSteps = 1'000'000;

// 1/m, the mean drag factor K of a rolling ball: the drag brakes the centre
// alone, and the green's friction then shares the loss with the spin, which
// keeps the ball rolling: a force on a rolling solid sphere decelerates it by
// F / (m (1 + 0.4)). Without friction nothing shares it.
double MeanDragFactor(const TUserParams& set, double share) {
    const double cd = share * set.DragCoefSurface + (1 - share) * set.DragCoefFree;
    const double rolling_mass = set.Friction[skGreen] > 0 ? 1.4 : 1.0;  // (m + I / r²) / m
    return 0.5 * cd * set.AirDensity * std::numbers::pi * set.BallRadius * set.BallRadius / set.BallMass /
           rolling_mass;
}

// m/s², the mean rolling deceleration A per metre of rolling arm.
double RollingDecelPerArm(const TUserParams& set, double share) {
    return share * set.G / (0.4 * set.BallRadius);
}

}  // namespace

double RollingShare(double e) {
    // The step's vertical motion of a ball on the green, with the height
    // above its resting height in units of g Dt² and the vertical speed in
    // units of g Dt: gravity, the move, and where the move goes below the
    // green the move taken back and made again with -e times the speed.
    double z = 0, v = 0;
    int touching = 0;
    for (int i = 0; i < kShareSteps; ++i) {
        v -= 1;
        if (z + v < 0) {
            ++touching;
            v = -e * v;
        }
        z += v;
    }
    return static_cast<double>(touching) / kShareSteps;
}

double RollDistance(const TUserParams& set, double speed) {
    const double f = RollingShare(set.Restitution[skGreen]);
    const double A = set.RollingArm[skGreen] * RollingDecelPerArm(set, f);  // m/s²
    const double K = MeanDragFactor(set, f);                                // 1/m
    if (K == 0) return speed * speed / (2 * A);
    return std::log1p(K * speed * speed / A) / (2 * K);
}

double StimpReading(const TUserParams& set) { return RollDistance(set, kStimpSpeed) / kMetresPerFoot; }

double RollingArmForStimp(const TUserParams& set, double feet) {
    const double f = RollingShare(set.Restitution[skGreen]);
    const double d = feet * kMetresPerFoot;  // m
    const double K = MeanDragFactor(set, f);
    const double v2 = kStimpSpeed * kStimpSpeed;
    const double A = K == 0 ? v2 / (2 * d) : K * v2 / std::expm1(2 * K * d);  // m/s²
    return A / RollingDecelPerArm(set, f);
}

}  // namespace putt
