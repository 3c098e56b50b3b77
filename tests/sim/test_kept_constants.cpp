// Values computed from the parameters alone are kept between steps by the
// software extended type (sim/hoisted.h), keyed by the parameters they read.
// A parameter missing from a key would leave a stale value in use after that
// parameter changes. Here every parameter is changed alone, one step after a
// step with the old value, in states that reach every place such a value is
// used; the step must give the same bits as the checked step, which computes
// every value in place. (Where the extended type is the hardware's, nothing
// is kept and the two agree by construction.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "tests/sim/state_bits.h"

namespace putt {
namespace {

constexpr double r = 0.02135;        // m, BallRadius
constexpr double R = 0.0504;         // m, HoleRadius
constexpr double depth = 0.1;        // m, HoleDepth
constexpr double reach = R - r;      // m, centre-to-axis distance at the wall

struct Scene {
    const char* name;
    TBallState state;
    unsigned contacts;  // the surfaces the step touches, bit 1 << kind each
};

// Each state reaches its surface (or none) and has every velocity and spin
// component nonzero, so that every guarded term is computed. The green and
// the bottom ones rest (|VZ| below 1 mm/s) with a spin about the normal.
// The "Just..." ones lie between a surface's threshold before and after a
// change by a part in a thousand, so that a kept threshold (a square of a
// radius, the bottom's level) shows as a contact made or missed.
std::vector<Scene> Scenes() {
    const double el = 0.6, dist = 0.99 * r;  // rad, m: a ball touching the rim
    const double far = 1.0005 * r;           // m: a ball just out of the rim's reach
    return {
        {"RollingOnTheGreen", {-0.5, 0.1, r, 1.0, 0.2, 0, -9.0, 52.0, 5.0, 0, 0, 0, 0.1}, 1u << skGreen},
        {"RestingOnTheBottom", {0.01, 0.005, r - depth, 0.02, -0.01, 0, 0.4, 1.1, 3.0, 0, 0, 0, 0.5}, 1u << skBottom},
        {"AtTheWall", {reach + 1e-6, 0.001, -0.03, 0.3, 0.05, -0.2, 1.0, 14.0, 2.0, 0, 0, 0, 0.6}, 1u << skWall},
        {"OnTheRim",
         {R - dist * std::cos(el), 0.002, dist * std::sin(el), 0.5, 0.1, -0.1, -4.0, 23.0, 1.5, 0, 0, 0, 0.4},
         1u << skRim},
        {"InFlight", {-0.3, 0.02, r + 0.05, 1.0, 0.1, 0.3, -5.0, 45.0, 8.0, 0, 0, 0, 0.2}, 0},
        // Inside a hole 1.001 times as wide.
        {"JustOutsideTheHole", {1.0005 * R, 0, r, 0.1, 0, 0, 0, 0.1 / r, 0, 0, 0, 0, 0.1}, 1u << skGreen},
        // Within reach of a ball 1.001 times as large.
        {"JustShortOfTheRim", {R - far * std::cos(el), 0, far * std::sin(el), 1e-3, 0, 0, 0, 0, 0, 0, 0, 0, 0.3}, 0},
        {"JustAboveTheBottom", {0.01, 0.005, r - depth + 0.0005 * r, 1e-3, 0, 0, 0, 0, 0, 0, 0, 0, 0.7}, 0},
        {"JustShortOfTheWall", {reach - 1e-5, 0, -0.03, 1e-3, 0, 0, 0, 0, 0, 0, 0, 0, 0.8}, 0},
    };
}

// The parameter sets the step has code of its own for.
struct Mode {
    const char* name;
    std::function<void(TSimParams&)> set;
};

std::vector<Mode> Modes() {
    return {
        {"FlatPerAxis", [](TSimParams&) {}},
        {"FlatAlongSpin", [](TSimParams& p) { p.RollAlongSpin = true; }},
        {"Sloped",
         [](TSimParams& p) {
             p.GX = 0.15;
             p.GY = -0.08;
             p.Sloped = true;
             p.RollAlongSpin = true;
         }},
    };
}

struct Change {
    std::string name;
    std::function<void(TSimParams&)> apply;
};

// Every parameter the step reads, each changed by a part in a thousand; the
// per-surface tables one surface at a time, so that a key naming the wrong
// surface shows too, and by a little more, as some entries are 0 (the rim's
// rolling arm). A mass kept stale where it cancels (m g / (0.4 m r²)) moves
// no stored bit, so those keys cannot show here.
std::vector<Change> Changes() {
    constexpr double f = 1.001;
    std::vector<Change> changes = {
        {"G", [](TSimParams& p) { p.G *= f; }},
        {"Dt", [](TSimParams& p) { p.Dt *= f; }},
        {"HoleRadius", [](TSimParams& p) { p.HoleRadius *= f; }},
        {"HoleDepth", [](TSimParams& p) { p.HoleDepth *= f; }},
        {"AirDensity", [](TSimParams& p) { p.AirDensity *= f; }},
        {"BallRadius", [](TSimParams& p) { p.BallRadius *= f; }},
        {"BallMass", [](TSimParams& p) { p.BallMass *= f; }},
        {"DragCoefFree", [](TSimParams& p) { p.DragCoefFree *= f; }},
        {"DragCoefSurface", [](TSimParams& p) { p.DragCoefSurface *= f; }},
        {"MagnusCoef", [](TSimParams& p) { p.MagnusCoef *= f; }},
        {"GX", [](TSimParams& p) { p.GX *= f; }},
        {"GY", [](TSimParams& p) { p.GY *= f; }},
    };
    constexpr double d = 1e-6;
    for (const TSurfaceKind kind : kAllSurfaces) {
        const std::string k = std::to_string(kind);
        auto table_change = [&](const char* name, TSurfaceTable TSimParams::*table) {
            changes.push_back({name + ("[" + k + "]"), [kind, table](TSimParams& p) {
                                   double& v = (p.*table)[kind];
                                   v = v * f + d;
                               }});
        };
        table_change("Friction", &TSimParams::Friction);
        table_change("Restitution", &TSimParams::Restitution);
        table_change("RollingArm", &TSimParams::RollingArm);
        table_change("SpinArm", &TSimParams::SpinArm);
    }
    return changes;
}

TEST(KeptConstants, EveryParameterChangedAloneReachesTheNextStep) {
    for (const Mode& mode : Modes()) {
        for (const Scene& scene : Scenes()) {
            for (const Change& change : Changes()) {
                SCOPED_TRACE(std::string(mode.name) + ", " + scene.name + ", " + change.name);
                Params = TSimParams{};
                SetInitialPosition("0", "0");
                mode.set(Params);
                // A step with the old value, which keeps it where the type does.
                Ball = scene.state;
                SimulationStep();
                ASSERT_EQ(LastStepContacts, scene.contacts);
                change.apply(Params);
                Ball = scene.state;
                SimulationStep();
                const TBallState stepped = Ball;
                const double mu = Params.Mu;
                Ball = scene.state;
                detail::SimulationStepChecked();
                ASSERT_EQ(BitDifferences(stepped, Ball), "");
                ASSERT_EQ(std::memcmp(&mu, &Params.Mu, sizeof mu), 0);
            }
        }
    }
}

}  // namespace
}  // namespace putt
