// The simulation against the plain reference transcription, bit for bit:
// single contacts on every surface, single steps from every region of the
// green and the hole, and whole putts compared at every step.
//
// The random states are drawn with a fixed seed, so a failure names a case
// that reproduces. Magnitudes are drawn log-uniformly so that both tiny
// components (rounding, sign flips near rest) and large ones occur, and a
// share of components is exactly 0, which takes the guarded branches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "sim/ball_state.h"
#include "sim/checked_ext.h"
#include "sim/contact.h"
#include "sim/contact_impl.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "tests/sim/reference_sim.h"
#include "tests/sim/state_bits.h"

namespace putt {
namespace {

constexpr double r = 0.02135;      // m, BallRadius
constexpr double R = 0.0504;       // m, HoleRadius
constexpr double depth = 0.1;      // m, HoleDepth
constexpr double reach = R - r;    // m, centre-to-axis distance at the wall

// Random components for the states below.
class Draw {
public:
    explicit Draw(std::uint64_t seed) : gen_(seed) {}

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen_); }
    bool Chance(double p) { return Uniform(0, 1) < p; }
    double Sign() { return Chance(0.5) ? 1.0 : -1.0; }
    // |v| log-uniform in [lo, hi].
    double Magnitude(double lo, double hi) { return std::exp(Uniform(std::log(lo), std::log(hi))); }
    // A component of either sign, exactly 0 with probability `zero`.
    double Component(double lo, double hi, double zero = 0.2) {
        return Chance(zero) ? 0.0 : Sign() * Magnitude(lo, hi);
    }
    // A point at distance `rho` from the hole's axis; now and then on the y axis exactly.
    void Place(double rho, TBallState& b) {
        if (Chance(0.08)) {
            b.X = 0;
            b.Y = Sign() * rho;
            return;
        }
        const double az = Uniform(-M_PI, M_PI);
        b.X = rho * std::cos(az);
        b.Y = rho * std::sin(az);
    }
    // Velocity and spin: moderate speeds, some components 0, some spins that
    // roll without sliding on the green.
    void Motion(TBallState& b) {
        b.VX = Component(1e-6, 2.5);
        b.VY = Component(1e-6, 2.5);
        b.VZ = Component(1e-7, 1.0);
        b.WX = Chance(0.2) ? -b.VY / r : Component(1e-3, 300);
        b.WY = Chance(0.2) ? b.VX / r : Component(1e-3, 300);
        b.WZ = Component(1e-3, 300, 0.3);
        b.PhiX = Component(1e-3, 100);
        b.PhiY = Component(1e-3, 100);
        b.PhiZ = Component(1e-3, 100);
        b.Time = Uniform(0, 3);
    }

private:
    std::mt19937_64 gen_;
};

// ---------------------------------------------------------------------------
// One contact

// The contact frame's components of a state, written directly: the sliding
// branches depend on them. For the green and the bottom they are the global
// components; on the wall and the rim the draw works on global components and
// relies on the variety of azimuths.
enum class ContactCase {
    Sliding,          // everything random
    NoSideSlip,       // S2 = WT1 r + VT2 = 0 exactly: the S2 = 0 branch
    RollingExactly,   // S1 = S2 = 0 exactly: no friction force at all
    RestingWithSpin,  // |VN0| of the order of G Dt and a spin about the normal
    Receding,         // moving away from the surface: one pass
};
constexpr ContactCase kAllContactCases[] = {ContactCase::Sliding, ContactCase::NoSideSlip,
                                            ContactCase::RollingExactly, ContactCase::RestingWithSpin,
                                            ContactCase::Receding};

TBallState DrawContactState(Draw& d, TSurfaceKind kind, ContactCase c) {
    TBallState b{};
    d.Motion(b);
    switch (kind) {
    case skGreen: b.Z = r; d.Place(d.Uniform(R, 0.3), b); break;
    case skBottom: b.Z = r - depth; d.Place(d.Uniform(0, reach), b); break;
    case skWall: b.Z = d.Uniform(r - depth, 0); d.Place(reach * (1 + d.Component(1e-9, 1e-4, 0.3)), b); break;
    case skRim: {
        // Centre inside the hole's circle, above green level, less than r from the edge.
        const double el = d.Uniform(0.01, M_PI / 2 - 0.01);
        const double dist = r * d.Uniform(0.9, 1.0);
        d.Place(R - dist * std::cos(el), b);
        b.Z = dist * std::sin(el);
        break;
    }
    }
    // Approach speeds log-uniform, so that most contacts are short and a few
    // take tens of thousands of passes.
    const double approach = -d.Magnitude(1e-7, 1.2);
    const bool horizontal = kind == skGreen || kind == skBottom;
    switch (c) {
    case ContactCase::Sliding: break;
    case ContactCase::NoSideSlip:
        if (horizontal) b.VY = 0, b.WX = 0;
        break;
    case ContactCase::RollingExactly:
        if (horizontal) {
            // A power of two times r is exact, so VT1 - WT2 r is exactly 0.
            b.WY = std::ldexp(d.Sign(), static_cast<int>(d.Uniform(-4, 9)));
            b.VX = b.WY * r;
            b.WX = d.Chance(0.5) ? 0.0 : std::ldexp(d.Sign(), static_cast<int>(d.Uniform(-4, 9)));
            b.VY = -b.WX * r;
        }
        break;
    case ContactCase::RestingWithSpin:
        b.WZ = d.Component(1e-2, 300, 0);
        if (horizontal) b.VZ = -d.Uniform(1e-6, 2e-5);
        break;
    case ContactCase::Receding:
        if (horizontal) b.VZ = d.Magnitude(1e-7, 1.0);
        break;
    }
    if (horizontal && c != ContactCase::RestingWithSpin && c != ContactCase::Receding) b.VZ = approach;
    if (!horizontal && c == ContactCase::RestingWithSpin) {
        // Nearly no normal motion: the velocity along the tangent directions only.
        b.VX *= 1e-3;
        b.VY *= 1e-3;
        b.VZ *= 1e-3;
    }
    return b;
}

struct ContactRun {
    TSurfaceKind kind;
    const char* name;
};

class ContactAgainstReference : public testing::TestWithParam<ContactRun> {};

TEST_P(ContactAgainstReference, RandomStatesGiveTheSameBits) {
    const TSurfaceKind kind = GetParam().kind;
    Draw d(0x5EED0000u + kind);
    int compared = 0;
    for (ContactCase c : kAllContactCases) {
        for (int i = 0; i < 250; ++i) {
            SetInitialPosition("0", "0");  // the per-surface coefficients
            Params.Mu = Params.Friction[kind];
            const TBallState start = DrawContactState(d, kind, c);
            TBallState want = start;
            reference::ResolveContact(want, Params, kind);
            Ball = start;
            ResolveContact(kind);
            const std::string diff = BitDifferences(Ball, want);
            ASSERT_EQ(diff, "") << "case " << static_cast<int>(c) << " #" << i << " from " << Describe(start);
            // The checked formulas that find a fault give the same bits where
            // there is none (every 10th case: they are slow).
            if (i % 10 == 0) {
                Ball = start;
                detail::ResolveContactIn<detail::TCheckedExt>(Ball, kind);
                ASSERT_EQ(BitDifferences(Ball, want), "") << "checked, case " << static_cast<int>(c) << " #" << i;
            }
            ++compared;
        }
    }
    EXPECT_EQ(compared, 1250);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, ContactAgainstReference,
                         testing::Values(ContactRun{skGreen, "Green"}, ContactRun{skBottom, "Bottom"},
                                         ContactRun{skWall, "Wall"}, ContactRun{skRim, "Rim"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Hand-made contacts for the branches a random draw reaches only by luck.
TEST(ContactAgainstReference, SpecialStatesGiveTheSameBits) {
    struct Row {
        const char* name;
        TSurfaceKind kind;
        TBallState start;
    } rows[] = {
        {"green, spin about the normal while sliding", skGreen, {0.1, 0, r, 0.5, 0.2, -0.3, 1, -3, 40, 0, 0, 0, 0}},
        {"green, rolling and resting", skGreen, {0.1, 0, r, 0.25 * r, 0, -9.81e-6, 0, 0.25, 0, 0, 0, 0, 0}},
        {"bottom, resting with spin", skBottom, {0, 0, r - depth, 0, 0, -9.81e-6, 0, 0, 10, 0, 0, 0, 0}},
        {"bottom, resting with spin and sliding", skBottom, {0, 0, r - depth, 1e-4, 0, -9.81e-6, 0, 0, -10, 0, 0, 0, 0}},
        {"green, S2 = 0 and S1 = 0", skGreen, {0.1, 0, r, 0, 0, -0.2, 0, 0, 0, 0, 0, 0, 0}},
        {"wall at X = 0 above", skWall, {0, reach, -0.05, 0.3, 0.7, -0.2, 5, 1, 2, 0, 0, 0, 0}},
        {"wall at X = 0 below", skWall, {0, -reach, -0.05, 0.3, -0.7, -0.2, 5, 1, 2, 0, 0, 0, 0}},
        {"rim at X = 0 above", skRim, {0, R - 0.01, 0.015, 0.1, 0.4, -0.3, 3, 4, 5, 0, 0, 0, 0}},
        {"rim at X = 0 below", skRim, {0, -(R - 0.01), 0.015, 0.1, -0.4, -0.3, 3, 4, 5, 0, 0, 0, 0}},
        {"wall impact at azimuth 0", skWall, {reach, 0, -0.05, 1, 0, -0.2, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SetInitialPosition("0", "0");
        Params.Mu = Params.Friction[row.kind];
        TBallState want = row.start;
        reference::ResolveContact(want, Params, row.kind);
        Ball = row.start;
        ResolveContact(row.kind);
        EXPECT_EQ(BitDifferences(Ball, want), "") << row.name;
    }
}

// ---------------------------------------------------------------------------
// One time step

enum class Region {
    OnTheGreen,      // resting on or rolling over the green
    HighFlight,      // above the band without Magnus terms
    InTheBand,       // in flight within 0.02 m of rolling height
    NearTheWall,     // in the cup, within a hair of the wall's reach
    BottomCorner,    // on the bottom and against the wall
    OverTheRim,      // above green level, within reach of the rim edge
    GreenLevel,      // Z exactly 0 near the wall
    RollingHeight,   // Z exactly BallRadius
    UnderTheGreen,   // outside the hole's circle but below green level: no
                     // putt goes there, but it takes green, bottom and wall
                     // in one step, which shows their order
};

struct StepRun {
    Region region;
    const char* name;
};

TBallState DrawStepState(Draw& d, Region region) {
    TBallState b{};
    d.Motion(b);
    switch (region) {
    case Region::OnTheGreen:
        d.Place(d.Uniform(R, 0.5), b);
        b.Z = r - d.Component(1e-9, 1e-5, 0.3);
        b.VZ = d.Component(1e-7, 0.05, 0.3);
        break;
    case Region::HighFlight:
        d.Place(d.Uniform(0, 0.5), b);
        b.Z = d.Uniform(r + 0.0201, 0.3);
        break;
    case Region::InTheBand:
        d.Place(d.Uniform(0, 0.5), b);
        b.Z = d.Uniform(r + 1e-5, r + 0.0199);
        break;
    case Region::NearTheWall:
        d.Place(reach + d.Component(1e-10, 1e-5, 0.1), b);
        b.Z = d.Uniform(r - depth + 1e-4, -1e-6);
        break;
    case Region::BottomCorner:
        d.Place(reach + d.Component(1e-10, 1e-5, 0.1), b);
        b.Z = r - depth + d.Component(1e-10, 1e-5, 0.1);
        break;
    case Region::OverTheRim: {
        const double el = d.Uniform(0.0, M_PI / 2);
        const double dist = r * d.Uniform(0.95, 1.02);
        d.Place(R - dist * std::cos(el), b);
        b.Z = dist * std::sin(el);
        break;
    }
    case Region::GreenLevel:
        d.Place(d.Uniform(reach - 1e-4, R), b);
        b.Z = 0;
        break;
    case Region::RollingHeight:
        d.Place(d.Uniform(0, 0.5), b);
        b.Z = r;
        break;
    case Region::UnderTheGreen:
        d.Place(d.Uniform(R, 0.3), b);
        b.Z = d.Uniform(r - depth - 0.01, 0);
        break;
    }
    // Keep the normal speeds moderate: an impact costs ~46,500 passes per m/s.
    b.VZ = std::fmod(b.VZ, 0.5);
    if (region == Region::NearTheWall || region == Region::BottomCorner) {
        b.VX = std::fmod(b.VX, 0.5);
        b.VY = std::fmod(b.VY, 0.5);
    }
    return b;
}

class StepAgainstReference : public testing::TestWithParam<StepRun> {};

TEST_P(StepAgainstReference, RandomStatesGiveTheSameBits) {
    const Region region = GetParam().region;
    Draw d(0x57E90000u + static_cast<unsigned>(region));
    unsigned touched_any = 0;
    for (int i = 0; i < 600; ++i) {
        SetInitialPosition("0", "0");
        const TBallState start = DrawStepState(d, region);
        TBallState want = start;
        TSimParams ref_params = Params;
        const unsigned want_contacts = reference::SimulationStep(want, ref_params);
        Ball = start;
        SimulationStep();
        ASSERT_EQ(BitDifferences(Ball, want), "") << "#" << i << " from " << Describe(start);
        ASSERT_EQ(LastStepContacts, want_contacts) << "#" << i << " from " << Describe(start);
        if (want_contacts != 0) {
            ASSERT_EQ(Params.Mu, ref_params.Mu) << "#" << i;
        }
        if (i % 4 == 0) {
            Ball = start;
            detail::SimulationStepChecked();
            ASSERT_EQ(BitDifferences(Ball, want), "") << "checked, #" << i << " from " << Describe(start);
        }
        touched_any |= want_contacts;
    }
    // The region really exercised what it is meant to.
    switch (region) {
    case Region::OnTheGreen: EXPECT_TRUE(Touched(touched_any, skGreen)); break;
    case Region::NearTheWall: EXPECT_TRUE(Touched(touched_any, skWall)); break;
    case Region::BottomCorner:
        EXPECT_TRUE(Touched(touched_any, skBottom));
        EXPECT_TRUE(Touched(touched_any, skWall));
        break;
    case Region::OverTheRim: EXPECT_TRUE(Touched(touched_any, skRim)); break;
    case Region::GreenLevel: EXPECT_TRUE(Touched(touched_any, skWall)); break;
    case Region::UnderTheGreen: EXPECT_TRUE(Touched(touched_any, skBottom)); break;
    default: break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Regions, StepAgainstReference,
    testing::Values(StepRun{Region::OnTheGreen, "OnTheGreen"}, StepRun{Region::HighFlight, "HighFlight"},
                    StepRun{Region::InTheBand, "InTheBand"}, StepRun{Region::NearTheWall, "NearTheWall"},
                    StepRun{Region::BottomCorner, "BottomCorner"}, StepRun{Region::OverTheRim, "OverTheRim"},
                    StepRun{Region::GreenLevel, "GreenLevel"}, StepRun{Region::RollingHeight, "RollingHeight"},
                    StepRun{Region::UnderTheGreen, "UnderTheGreen"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Whole putts, compared at every step

struct PuttRun {
    const char* name;
    const char* speed;   // m/s
    const char* offset;  // m
    double seconds;      // simulated time compared
};

class PuttAgainstReference : public testing::TestWithParam<PuttRun> {};

TEST_P(PuttAgainstReference, EveryStepGivesTheSameBits) {
    const PuttRun& run = GetParam();
    SetInitialPosition(run.speed, run.offset);
    TBallState want = Ball;
    TSimParams ref_params = Params;
    unsigned touched = 0;
    const long steps = std::lround(run.seconds * 1e6);
    for (long i = 0; i < steps; ++i) {
        const unsigned want_contacts = reference::SimulationStep(want, ref_params);
        SimulationStep();
        touched |= want_contacts;
        if (std::memcmp(&Ball, &want, sizeof want) != 0 || LastStepContacts != want_contacts) {
            FAIL() << "step " << i + 1 << ": " << BitDifferences(Ball, want) << " contacts " << LastStepContacts
                   << " instead of " << want_contacts;
        }
    }
    // Each of these putts reaches the hole, except the clear misses.
    if (std::string(run.name).starts_with("Miss"))
        EXPECT_EQ(touched & ~(1u << skGreen), 0u);
    else
        EXPECT_NE(touched & ~(1u << skGreen), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Putts, PuttAgainstReference,
    testing::Values(PuttRun{"SlowRollsOverTheRimIn", "0.3", "0", 1.6},
                    PuttRun{"SlowOffCentreRattlesIn", "0.3", "0.04", 1.2},
                    PuttRun{"HoledAfterWallRattle", "0.5", "0.02", 1.2},
                    PuttRun{"HoledStraight", "1.2", "0", 1.5},
                    PuttRun{"HoledLeftOfCentre", "0.8", "-0.02", 1.2},
                    PuttRun{"LipsOutOverTheRim", "0.8", "0.04", 1.1},
                    PuttRun{"LipsOutRightOfCentre", "1.4", "-0.02", 1.2},
                    PuttRun{"FarRimBounceAndOut", "1.6", "0", 0.7},
                    PuttRun{"DefaultBottomAndOut", "1.95", "0", 1.3},
                    PuttRun{"FastFarRimHop", "2.6", "0", 1.0},
                    PuttRun{"MissLeft", "0.8", "0.06", 1.0},
                    PuttRun{"MissRightSlow", "0.5", "-0.07", 0.7}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace putt
