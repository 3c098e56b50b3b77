// What the time step means, case by case, where a comparison with a literal
// transcription could share a misreading: the order of the surface tests, the
// drag coefficient after each surface, the sign of each Magnus row, the clamp
// at green level, the clamp's one R2, and the angles taken from the spin at
// entry. Expected values come from the physics' closed forms.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "sim/step.h"

namespace putt {
namespace {

using L = long double;

constexpr double r = 0.02135;   // m, BallRadius
constexpr double R = 0.0504;    // m, HoleRadius
constexpr double m = 0.0465;    // kg, BallMass
constexpr double kDt = 1e-6;    // s
constexpr double reach = 0.02905;  // m, HoleRadius - BallRadius

// Quadratic drag, (1/2) Cd rho pi r² / m per metre: 0.000923877 with the
// surface coefficient 0.05, 0.00184775 with the free-flight one 0.1.
const double kSurfaceDrag = 0.5 * 0.05 * 1.2 * M_PI * r * r / m;
const double kFreeDrag = 0.5 * 0.1 * 1.2 * M_PI * r * r / m;
// Magnus: MagnusCoef pi r² / m, 3.07959e-8 (per unit S|S|W).
constexpr double kMagnus = 3.07959e-8;

class StepIntent : public testing::Test {
protected:
    void SetUp() override {
        Params = TSimParams{};
        SetInitialPosition("0", "0");
    }
    // Frictionless surfaces without rolling resistance: a contact then only
    // reverses the normal velocity, so the drag after it stands out.
    static void Frictionless() {
        for (TSurfaceKind k : kAllSurfaces) {
            Params.Friction[k] = 0;
            Params.RollingArm[k] = 0;
        }
    }
};

TEST_F(StepIntent, SurfacesAreResolvedGreenBottomWallRim) {
    // After a step Mu holds the friction of the last surface resolved; with
    // two surfaces in one step that is the later one in the order green,
    // bottom, wall, rim. Friction: green 0.23, bottom 0.12, wall 0.1, rim 0.4.
    struct Row {
        const char* name;
        TBallState start;
        unsigned contacts;
        double mu;
    } rows[] = {
        {"bottom then wall", {reach + 1e-6, 0, r - 0.1 + 1e-9, 0.1, 0, -0.1, 0, 0, 0, 0, 0, 0, 0},
         (1u << skBottom) | (1u << skWall), 0.1},
        // Just below green level, spinning so that the wall's friction lifts
        // it above: the rim then touches in the same step.
        {"wall then rim", {reach + 1e-6, 0, -1e-8, 0.5, 0, 0, 0, 100, 0, 0, 0, 0, 0},
         (1u << skWall) | (1u << skRim), 0.4},
        {"green then wall", {0.2, 0, -0.01, 0.1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         (1u << skGreen) | (1u << skWall), 0.1},
        {"green alone", {0.2, 0, r, 0.1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1u << skGreen, 0.23},
        {"rim alone", {R - 0.01, 0, 0.015, 0, 0.3, -0.1, 0, 0, 0, 0, 0, 0, 0}, 1u << skRim, 0.4},
    };
    for (const Row& row : rows) {
        SetUp();
        Ball = row.start;
        SimulationStep();
        EXPECT_EQ(LastStepContacts, row.contacts) << row.name;
        EXPECT_EQ(Params.Mu, row.mu) << row.name;
    }
}

TEST_F(StepIntent, EachSurfaceBrakesWithItsOwnDragCoefficientAndNoMagnus) {
    // A ball gliding at v along a frictionless surface keeps v through the
    // contact; the step's only change is then the drag of that surface's
    // coefficient, v - k v² Dt (about 3.7e-9 or 7.4e-9 m/s at 2 m/s). The
    // spins would give Magnus terms of order 1e-11 m/s if free flight acted
    // after a contact, in the component that must stay as the contact left it.
    constexpr double v = 2;
    struct Row {
        const char* name;
        TBallState start;
        double k;           // the drag per metre this surface must apply
        int glide;          // index of the gliding component: 3 = VX, 4 = VY
        unsigned contacts;
    } rows[] = {
        {"green", {0.2, 0, r, v, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kSurfaceDrag, 3, 1u << skGreen},
        {"bottom", {0, 0, r - 0.1 + 1e-9, v, 0, -0.2, 0, 300, 300, 0, 0, 0, 0}, kSurfaceDrag, 3, 1u << skBottom},
        {"wall", {reach + 1e-9, 0, -0.05, 0.01, v, -0.5, 300, 0, 300, 0, 0, 0, 0}, kSurfaceDrag, 4, 1u << skWall},
        {"rim", {R - 0.01, 0, 0.015, 0, v, -0.1, 300, 0, 300, 0, 0, 0, 0}, kFreeDrag, 4, 1u << skRim},
    };
    for (const Row& row : rows) {
        SetUp();
        Frictionless();
        Ball = row.start;
        SimulationStep();
        ASSERT_EQ(LastStepContacts, row.contacts) << row.name;
        const double glide = (&Ball.X)[row.glide];
        EXPECT_NEAR(glide, v - row.k * v * v * kDt, 2e-15) << row.name;
        // The component the contact left at 0 (VY on the horizontal planes)
        // gets neither drag nor a Magnus term.
        if (row.glide == 3) {
            EXPECT_EQ(Ball.VY, 0.0) << row.name;
        }
    }
}

TEST_F(StepIntent, NoDragOrMagnusFromFreeFlightAfterAWallContact) {
    // Frictionless wall at azimuth 0: VY glides, VZ is untouched by the
    // contact, so after the step VZ = VZ0 - g Dt braked once by the surface
    // drag, with no Magnus term from SY and WX (row 3, about 1e-11 m/s).
    SetUp();
    Frictionless();
    Ball = TBallState{reach + 1e-9, 0, -0.05, 0.01, 2, -0.5, 300, 0, 0, 0, 0, 0, 0};
    SimulationStep();
    ASSERT_EQ(LastStepContacts, 1u << skWall);
    const double vz = -0.5 - 9.81 * kDt;
    EXPECT_NEAR(Ball.VZ, vz + kSurfaceDrag * vz * vz * kDt, 1e-16);
}

TEST_F(StepIntent, MagnusRowsCarryTheirSigns) {
    // Free flight well above the band: each row alone, from one saved
    // velocity component S and one spin component W. The term is
    // kMagnus S|S| W Dt; terms into VX and VZ are subtracted, terms into VY
    // added. The difference between the run with spin and the run without
    // isolates it from gravity and drag.
    struct Row {
        const char* name;
        int s;       // index of S: 3 VX, 4 VY, 5 VZ
        int w;       // index of W: 6 WX, 7 WY, 8 WZ
        int target;  // index of the changed velocity
        double sign;
    } rows[] = {
        {"1: SX WY into VZ", 3, 7, 5, -1}, {"2: SX WZ into VY", 3, 8, 4, +1},
        {"3: SY WX into VZ", 4, 6, 5, -1}, {"4: SY WZ into VX", 4, 8, 3, -1},
        {"5: SZ WX into VY", 5, 6, 4, +1}, {"6: SZ WY into VX", 5, 7, 3, -1},
    };
    for (const Row& row : rows) {
        for (double s : {-1.5, 1.5}) {
            auto run = [&](double w) {
                SetUp();
                TBallState b{-0.2, 0.1, 0.15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
                (&b.X)[row.s] = s;
                (&b.X)[row.w] = w;
                Ball = b;
                SimulationStep();
                EXPECT_EQ(LastStepContacts, 0u);
                return (&Ball.X)[row.target];
            };
            constexpr double w = 200;  // rad/s
            // The saved S of VZ already holds this step's gravity.
            const double saved = row.s == 5 ? s - 9.81 * kDt : s;
            const double term = kMagnus * saved * std::fabs(saved) * w * kDt;  // about 1.4e-11
            EXPECT_NEAR(run(w) - run(0), row.sign * term, 1e-5 * std::fabs(term)) << row.name << " S=" << s;
        }
    }
}

TEST_F(StepIntent, NoMagnusWithinTheBandAroundRollingHeight) {
    // Within 0.02 m of Z = BallRadius (here 0.019 above it) spin lifts nothing.
    Ball = TBallState{-0.2, 0.1, r + 0.019, 1.5, 0, 0, 0, 0, 200, 0, 0, 0, 0};
    SimulationStep();
    EXPECT_EQ(Ball.VY, 0.0);
    // 0.021 above it the same ball is lifted sideways (row 2).
    SetUp();
    Ball = TBallState{-0.2, 0.1, r + 0.021, 1.5, 0, 0, 0, 0, 200, 0, 0, 0, 0};
    SimulationStep();
    EXPECT_NEAR(Ball.VY, kMagnus * 1.5 * 1.5 * 200 * kDt, 1e-16);
}

TEST_F(StepIntent, ClampActsAtGreenLevelExactly) {
    // Z = 0 counts as below green level; the smallest positive Z does not.
    Ball = TBallState{0.03, 0.01, 0.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ClampToWall(0.001);
    EXPECT_NEAR(Ball.X, 0.0275592, 1e-7);
    EXPECT_NEAR(Ball.Y, 0.00918642, 1e-7);
    Ball = TBallState{0.03, 0.01, 5e-324, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ClampToWall(0.001);
    EXPECT_EQ(Ball.X, 0.03);
    EXPECT_EQ(Ball.Y, 0.01);
}

TEST_F(StepIntent, ClampUsesTheR2OfTheAdvanceNotOfTheFinalPosition) {
    // Moving outward into the wall: the advance puts the centre 0.4 µm beyond
    // the wall's reach, the contact reflects it and its own advance leaves it
    // inside. The clamp still acts on the step's R2 and puts it on the circle:
    // on the x axis exactly at HoleRadius - BallRadius.
    Ball = TBallState{reach - 1e-7, 0, -0.05, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    SimulationStep();
    ASSERT_EQ(LastStepContacts, 1u << skWall);
    EXPECT_LT(Ball.VX, 0);
    EXPECT_EQ(Ball.X, static_cast<double>(static_cast<L>(R) - r));
    EXPECT_EQ(Ball.Y, 0.0);
}

TEST_F(StepIntent, AnglesTakeTheSpinAtEntry) {
    // Sliding without spin on the green: the contact gives WY its first spin,
    // but this step's angle still grows by the entry spin, 0. A ball that
    // enters with spin w advances its angle by exactly w Dt, whatever the
    // contact does to w.
    Ball = TBallState{0.2, 0, r, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    SimulationStep();
    ASSERT_EQ(LastStepContacts, 1u << skGreen);
    EXPECT_GT(Ball.WY, 0);
    EXPECT_EQ(Ball.PhiY, 0.0);

    SetUp();
    Ball = TBallState{0.2, 0, r, 1, 0.5, 0, 7, 3, 11, 1, 2, 3, 0};
    SimulationStep();
    ASSERT_EQ(LastStepContacts, 1u << skGreen);
    EXPECT_NE(Ball.WX, 7.0);
    EXPECT_NE(Ball.WY, 3.0);
    EXPECT_EQ(Ball.PhiX, static_cast<double>(1 + static_cast<L>(7) * kDt));
    EXPECT_EQ(Ball.PhiY, static_cast<double>(2 + static_cast<L>(3) * kDt));
    EXPECT_EQ(Ball.PhiZ, static_cast<double>(3 + static_cast<L>(11) * kDt));
}

}  // namespace
}  // namespace putt
