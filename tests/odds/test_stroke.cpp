// The stroke model: its presets, the masses of boxes of aim and speed, and
// strokes drawn at random.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "odds/stroke.h"

namespace putt {
namespace {

TEST(StrokeTest, PresetsAreBansalAndBroadiesExecutionErrors) {
    struct TCase {
        const char* name;
        bool known;
        double aim_sd, length_sd;
    };
    for (const TCase& c : {TCase{"tour", true, 1.0, 0.065}, TCase{"amateur", true, 1.5, 0.085},
                           TCase{"pro", false, 0, 0}, TCase{"Tour", false, 0, 0}}) {
        const std::optional<TStroke> s = StrokePreset(c.name);
        ASSERT_EQ(s.has_value(), c.known) << c.name;
        if (!s) continue;
        EXPECT_EQ(s->AimSd, c.aim_sd) << c.name;
        EXPECT_EQ(s->LengthSd, c.length_sd) << c.name;
    }
}

// The normal distribution's mass within one and two standard deviations.
constexpr double kOneSd = 0.682689492137086, kTwoSd = 0.954499736103642;

TEST(StrokeTest, AimMassIsTheNormalMassOfTheBox) {
    const TStroke s{1.5, 0.085};
    EXPECT_NEAR(AimMass(s, 2, 0.5, 3.5), kOneSd, 1e-12);
    EXPECT_NEAR(AimMass(s, 2, -1, 5), kTwoSd, 1e-12);
    EXPECT_NEAR(AimMass(s, 2, -1e9, 1e9), 1, 1e-15);
    EXPECT_NEAR(AimMass(s, 2, 2, 1e9), 0.5, 1e-15);
}

TEST(StrokeTest, SpeedMassActsOnTheSpeedSquared) {
    // The length, the speed squared, is off by a normal relative error:
    // v' within v sqrt(1 -+ sd) is the mass within one standard deviation.
    const TStroke s{1, 0.065};
    const double v = 1.8;
    EXPECT_NEAR(SpeedMass(s, v, v * std::sqrt(1 - 0.065), v * std::sqrt(1 + 0.065)), kOneSd, 1e-12);
    EXPECT_NEAR(SpeedMass(s, v, v * std::sqrt(1 - 0.13), v * std::sqrt(1 + 0.13)), kTwoSd, 1e-12);
    EXPECT_NEAR(SpeedMass(s, v, 0, v), 0.5, 1e-15);
    // Not symmetric in the speed: v (1 + 0.065 / 2) lies above the median by
    // slightly more than half a standard deviation of the length.
    const double hi = v * (1 + 0.065 / 2);
    EXPECT_NEAR(SpeedMass(s, v, v, hi), NormalBelow((hi * hi / (v * v) - 1) / 0.065) - 0.5, 1e-15);
    EXPECT_GT(SpeedMass(s, v, v, hi), SpeedMass(s, v, 2 * v - hi, v));
}

TEST(StrokeTest, WithoutSpreadEveryStrokeIsTheAimedOne) {
    const TStroke s{0, 0};
    EXPECT_EQ(AimMass(s, 1, 0.5, 1.5), 1);
    EXPECT_EQ(AimMass(s, 1, 1.5, 2.5), 0);
    EXPECT_EQ(SpeedMass(s, 2, 1.9, 2.1), 1);
    EXPECT_EQ(SpeedMass(s, 2, 2.1, 2.3), 0);
}

TEST(StrokeTest, DrawnStrokesHaveTheModelsMoments) {
    const TStroke s{1.5, 0.085};
    std::mt19937_64 random(7);
    constexpr int kDraws = 20000;
    double aim = 0, aim2 = 0, e = 0, e2 = 0;
    for (int i = 0; i < kDraws; ++i) {
        const TStrokeDraw d = DrawStroke(s, -2, 1.5, random);
        const double le = d.Speed * d.Speed / (1.5 * 1.5) - 1;  // the length's relative error
        aim += d.Aim;
        aim2 += (d.Aim + 2) * (d.Aim + 2);
        e += le;
        e2 += le * le;
    }
    // Means within 4 standard errors, standard deviations within 3 %.
    EXPECT_NEAR(aim / kDraws, -2, 4 * 1.5 / std::sqrt(kDraws));
    EXPECT_NEAR(std::sqrt(aim2 / kDraws), 1.5, 0.03 * 1.5);
    EXPECT_NEAR(e / kDraws, 0, 4 * 0.085 / std::sqrt(kDraws));
    EXPECT_NEAR(std::sqrt(e2 / kDraws), 0.085, 0.03 * 0.085);
}

}  // namespace
}  // namespace putt
