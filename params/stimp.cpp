#include "params/stimp.h"

#include <cmath>
#include <numbers>

namespace putt {
namespace {

// exp(x) - 1 and ln(1 + x) for x >= 0 from + - * / alone, which IEEE
// arithmetic rounds the same on every processor (the library's expm1 and
// log1p may differ in the last bit between x86-64 and ARM64, and the arm set
// from a reading must be the same bits on both). A few units in the last
// place, far within what a reading needs.
double ExpMinusOne(double x) {
    int halvings = 0;  // exp(2y) - 1 = (exp(y) - 1) (exp(y) - 1 + 2)
    while (x > 0.25 && halvings < 2000) {
        x /= 2;
        ++halvings;
    }
    double term = x, sum = x;  // Taylor series, x <= 0.25: 20 terms reach 1e-30
    for (int n = 2; n <= 20; ++n) {
        term = term * x / n;
        sum += term;
    }
    for (int i = 0; i < halvings; ++i) sum = sum * (sum + 2);
    return sum;
}

double LnOnePlus(double x) {
    // ln(1 + x) = 2 atanh(z), z = x / (2 + x); for x >= 0.5 the power of two
    // of 1 + x first (ln 2 k), leaving |z| <= 1/3.
    double z, scaled = 0;
    if (x < 0.5) {
        z = x / (2 + x);
    } else {
        int exponent;
        const double m = std::frexp(1 + x, &exponent);  // exact: 1 + x = m 2^exponent, m in [0.5, 1)
        scaled = exponent * 0.6931471805599453;          // ln 2
        z = (m - 1) / (m + 1);
    }
    const double z2 = z * z;
    double power = z, sum = z;
    for (int n = 3; n <= 61; n += 2) {
        power = power * z2;
        sum += power / n;
    }
    return scaled + 2 * sum;
}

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

double RollDistance(const TUserParams& set, double speed) {
    const double f = RollingShare(set.Restitution[skGreen]);
    const double A = set.RollingArm[skGreen] * RollingDecelPerArm(set, f);  // m/s²
    const double K = MeanDragFactor(set, f);                                // 1/m
    if (K == 0) return speed * speed / (2 * A);
    return LnOnePlus(K * speed * speed / A) / (2 * K);
}

double StimpReading(const TUserParams& set) { return RollDistance(set, kStimpSpeed) / kMetresPerFoot; }

double RollingArmForStimp(const TUserParams& set, double feet) {
    const double f = RollingShare(set.Restitution[skGreen]);
    const double d = feet * kMetresPerFoot;  // m
    const double K = MeanDragFactor(set, f);
    const double v2 = kStimpSpeed * kStimpSpeed;
    const double A = K == 0 ? v2 / (2 * d) : K * v2 / ExpMinusOne(2 * K * d);  // m/s²
    return A / RollingDecelPerArm(set, f);
}

}  // namespace putt
