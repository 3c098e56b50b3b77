// The real green's surface in the hole's frame: the interpolation, its exact
// slopes, the cup's plane and the blend, the frame itself; and a raster of
// one height is the flat green, bit for bit.
#include "sim/green_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "green_grids.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "sim/user_params.h"
#include "state_bits.h"

namespace putt {
namespace {

using namespace putt::test;

class GreenSurface : public ::testing::Test {
protected:
    void TearDown() override { UseUserParams(TUserParams{}); }
};

// A bowl seen from a hole on its side: the plane there is tilted, and the
// paraboloid's heights off it are a quadratic, which Catmull-Rom splines
// reproduce exactly (their tangents are central differences, exact for a
// quadratic). So D is the bowl's height over the plane along the normal,
// (h - plane) cos(theta), at the point of the raster under (x, y).
TEST_F(GreenSurface, ABowlIsInterpolatedExactly) {
    const auto height = Bowl(0.08, East(6), North(6), 0.01, -0.005);
    const TUserParams set = OnGrid(GridOf(48, 48, 0.25, height), East(8.3), North(5.1), East(4.2), North(7.9));
    const TGreenSurface s(set);
    ASSERT_TRUE(s.Curved());
    const double cos_theta = s.NormalGravity() / set.G;
    int checked = 0;
    for (double x = -4; x <= 2; x += 0.37)
        for (double y = -3; y <= 3; y += 0.41) {
            if (x * x + y * y < s.BlendRadius() * s.BlendRadius()) continue;
            const TRasterPoint plane = s.ToRaster(x, y, 0);
            if (!s.OnGreen(x, y) || plane.X < East(1) || plane.X > East(11) || plane.Y > North(1) ||
                plane.Y < North(11))
                continue;
            const double expected = (height(plane.X, plane.Y) - plane.Z) * cos_theta;
            EXPECT_NEAR(s.At(x, y).D, expected, 1e-9) << x << ", " << y;
            ++checked;
        }
    EXPECT_GT(checked, 100);
}

// The slopes and curvatures are the interpolant's own derivatives: central
// differences of D and of the slopes agree with them, inside cells, across
// cell edges and across the blend's ring, on a surface that no cubic
// reproduces.
TEST_F(GreenSurface, SlopesAreTheDerivativeOfTheHeight) {
    const TUserParams set = OnGrid(GridOf(40, 40, 0.25, Undulating()), East(5.1), North(5.3), East(2.2), North(6.1));
    const TGreenSurface s(set);
    ASSERT_TRUE(s.Curved());
    constexpr double h = 1e-6;  // m
    double largest = 0;
    for (double x = -3; x <= 3; x += 0.113)
        for (double y = -3; y <= 3; y += 0.127) {
            const TSurfacePoint at = s.At(x, y);
            const double dx = (s.At(x + h, y).D - s.At(x - h, y).D) / (2 * h);
            const double dy = (s.At(x, y + h).D - s.At(x, y - h).D) / (2 * h);
            EXPECT_NEAR(at.DX, dx, 1e-8) << x << ", " << y;
            EXPECT_NEAR(at.DY, dy, 1e-8) << x << ", " << y;
            // The curvatures, as the slopes' own derivatives (the cubic
            // pieces' curvature is continuous inside a patch; the points
            // never lie within h of a patch's edge but by chance, and then
            // the tolerance is what a jump there would show as).
            const TSurfacePoint ex = s.At(x + h, y), wx = s.At(x - h, y), ny = s.At(x, y + h), sy = s.At(x, y - h);
            EXPECT_NEAR(at.DXX, (ex.DX - wx.DX) / (2 * h), 1e-3) << x << ", " << y;
            EXPECT_NEAR(at.DXY, (ex.DY - wx.DY) / (2 * h), 1e-3) << x << ", " << y;
            EXPECT_NEAR(at.DXY, (ny.DX - sy.DX) / (2 * h), 1e-3) << x << ", " << y;
            EXPECT_NEAR(at.DYY, (ny.DY - sy.DY) / (2 * h), 1e-3) << x << ", " << y;
            largest = std::max(largest, std::hypot(at.DX, at.DY));
        }
    EXPECT_GT(largest, 0.01) << "a surface with slopes to check";
    EXPECT_LE(largest * s.NormalGravity(), s.SteepestPull()) << "the bound on gravity's pull holds";
}

// Within the cup's radius the green is the plane itself, exactly; over the
// ring beyond it the surface rises into the raster's without a step or a
// kink; beyond the ring it is the raster's.
TEST_F(GreenSurface, ThePlaneAroundTheHoleBlendsIntoTheRaster) {
    const TUserParams set = OnGrid(GridOf(40, 40, 0.25, Undulating()), East(5.1), North(5.3), East(2.2), North(6.1));
    const TGreenSurface s(set);
    const double r0 = s.PlaneRadius(), r1 = s.BlendRadius();
    EXPECT_EQ(r0, set.CupPlaneRadius);
    for (double angle = 0; angle < 6.28; angle += 0.3) {
        const double c = std::cos(angle), sn = std::sin(angle);
        for (double rho : {0.0, 0.05, 0.2, 0.999 * r0}) {
            const TSurfacePoint at = s.At(rho * c, rho * sn);
            EXPECT_EQ(at.D, 0);
            EXPECT_EQ(at.DX, 0);
            EXPECT_EQ(at.DY, 0);
        }
        // Continuous height, slope and curvature at both radii of the ring.
        constexpr double e = 1e-7;  // m
        for (double rho : {r0, r1}) {
            const TSurfacePoint in = s.At((rho - e) * c, (rho - e) * sn), out = s.At((rho + e) * c, (rho + e) * sn);
            EXPECT_NEAR(in.D, out.D, 1e-8);
            EXPECT_NEAR(in.DX, out.DX, 1e-6);
            EXPECT_NEAR(in.DY, out.DY, 1e-6);
            EXPECT_NEAR(in.DXX, out.DXX, 1e-4);
            EXPECT_NEAR(in.DXY, out.DXY, 1e-4);
            EXPECT_NEAR(in.DYY, out.DYY, 1e-4);
        }
        // Beyond the ring, the raster's residual itself.
        const TSurfacePoint beyond = s.At((r1 + 0.01) * c, (r1 + 0.01) * sn),
                            raw = s.Raster((r1 + 0.01) * c, (r1 + 0.01) * sn);
        EXPECT_EQ(beyond.D, raw.D);
        EXPECT_EQ(beyond.DX, raw.DX);
    }
}

// The frame: the origin is the hole on the fitted plane, -x leads back to
// the start at its in-plane distance, z is the plane's normal, and gravity
// in the frame has the plane's grade.
TEST_F(GreenSurface, TheHolesFrame) {
    const double grade = 0.025, fall = 0.7;  // 2.5 % falling towards 40 degrees north of east
    const TUserParams set = OnGrid(GridOf(40, 40, 0.25, Plane(grade, fall)), East(5.1), North(5.3), East(2.2),
                                   North(6.1));
    const TGreenSurface s(set);
    EXPECT_FALSE(s.Curved()) << "a plane has no height off its plane";
    const TRasterPoint hole = s.ToRaster(0, 0, 0), start = s.ToRaster(-s.StartDistance(), 0, 0);
    EXPECT_NEAR(hole.X, set.HoleX, 1e-9);
    EXPECT_NEAR(hole.Y, set.HoleY, 1e-9);
    EXPECT_NEAR(hole.Z, Plane(grade, fall)(set.HoleX, set.HoleY), 1e-9);
    EXPECT_NEAR(start.X, set.StartX, 1e-9);
    EXPECT_NEAR(start.Y, set.StartY, 1e-9);
    EXPECT_NEAR(start.Z, Plane(grade, fall)(set.StartX, set.StartY), 1e-9);
    // z is the normal: a point 1 m above the plane along it lies cos(theta)
    // above the plane's height there.
    const TRasterPoint up = s.ToRaster(0.4, -0.3, 1);
    const double cos_theta = 1 / std::sqrt(1 + grade * grade);
    EXPECT_NEAR(up.Z - Plane(grade, fall)(up.X, up.Y), 1 / cos_theta, 1e-9);
    double x = 0, y = 0;
    s.FromRaster(start.X, start.Y, x, y);
    EXPECT_NEAR(x, -s.StartDistance(), 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
    // Gravity: g in all, the plane's grade between its parts.
    EXPECT_NEAR(std::hypot(s.NormalGravity(), std::hypot(s.GravityX(), s.GravityY())), set.G, 1e-12);
    EXPECT_NEAR(std::hypot(s.GravityX(), s.GravityY()) / s.NormalGravity(), grade, 1e-12);
    EXPECT_NEAR(s.Slope(), 100 * grade, 1e-9);
    // The fall line in the plane, F = (cos f, sin f, -grade), seen from the
    // frame's x, the plane's line from the start to the hole, about the
    // normal N = (grade cos f, grade sin f, 1): the angle from x to F.
    const double dx = set.HoleX - set.StartX, dy = set.HoleY - set.StartY;
    const double ex[3] = {dx, dy, -grade * (std::cos(fall) * dx + std::sin(fall) * dy)};
    const double f[3] = {std::cos(fall), std::sin(fall), -grade};
    const double n[3] = {grade * std::cos(fall), grade * std::sin(fall), 1};
    const double cross[3] = {ex[1] * f[2] - ex[2] * f[1], ex[2] * f[0] - ex[0] * f[2], ex[0] * f[1] - ex[1] * f[0]};
    const double angle = std::atan2((cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2]) / std::hypot(grade, 1),
                                    ex[0] * f[0] + ex[1] * f[1] + ex[2] * f[2]);
    EXPECT_NEAR(s.SlopeDirection(), angle * 180 / M_PI, 1e-9);
}

// A raster of one height is the flat green: level, not curved, gravity g
// itself, and every putt the flat green's course, bit for bit (the default
// putt, one into the cup, an aimed one).
TEST_F(GreenSurface, ARasterOfOneHeightIsTheFlatGreenBitForBit) {
    TUserParams set = OnGrid(GridOf(40, 40, 0.25, [](double, double) { return 123.45; }), East(6), North(5),
                             East(6) - 1.5, North(5) + 0.25);
    const TGreenSurface s(set);
    EXPECT_FALSE(s.Curved());
    EXPECT_TRUE(s.Level());
    EXPECT_EQ(s.NormalGravity(), set.G);
    TUserParams flat;
    flat.StartDistance = s.StartDistance();
    struct Putt {
        const char *speed, *offset, *aim;
    } putts[] = {{"1.95", "0", "0"}, {"1.6", "0.01", "0"}, {"1.7", "0.02", "1.5"}};
    for (const Putt& putt : putts) {
        const auto course = [&](const TUserParams& params) {
            UseUserParams(params);
            SetInitialPosition(putt.speed, putt.offset, '.', putt.aim);
            std::vector<TBallState> states{Ball};
            for (int i = 0; i < 26; ++i) {
                SimulationSteps(50'000);
                states.push_back(Ball);
            }
            return states;
        };
        const std::vector<TBallState> on_raster = course(set), on_plane = course(flat);
        for (std::size_t i = 0; i < on_raster.size(); ++i)
            ASSERT_EQ(BitDifferences(on_raster[i], on_plane[i]), "") << putt.speed << " m/s, sample " << i;
    }
}

// The start on a curved green: on the surface, r from its tangent plane,
// rolling without slipping in it at the speed asked for.
TEST_F(GreenSurface, TheStartRestsOnTheSurfaceRolling) {
    const TUserParams set = OnGrid(GridOf(40, 40, 0.25, Undulating()), East(5.1), North(5.3), East(2.2), North(6.1));
    UseUserParams(set);
    ASSERT_TRUE(Params.Curved);
    SetInitialPosition("1.8", "0.03", '.', "4");
    const TSurfacePoint at = Params.Surface->At(Ball.X, Ball.Y);
    ASSERT_GT(std::hypot(at.DX, at.DY), 0.005) << "a tilted start";
    EXPECT_NEAR((Ball.Z - at.D) / std::sqrt(1 + at.DX * at.DX + at.DY * at.DY), Params.BallRadius, 1e-15);
    // It rolls along the surface its centre rides on: square to its normal.
    const TCentreSurface c = CentreSurface(at, Params.BallRadius);
    const double length = std::sqrt(1 + c.ZX * c.ZX + c.ZY * c.ZY);
    const double n[3] = {-c.ZX / length, -c.ZY / length, 1 / length};
    EXPECT_NEAR(std::sqrt(Ball.VX * Ball.VX + Ball.VY * Ball.VY + Ball.VZ * Ball.VZ), 1.8, 1e-14);
    EXPECT_NEAR(Ball.VX * n[0] + Ball.VY * n[1] + Ball.VZ * n[2], 0, 1e-15);
    // The contact point -r n is at rest: V + W x (-r n) = 0.
    const double r = Params.BallRadius;
    EXPECT_NEAR(Ball.VX - r * (Ball.WY * n[2] - Ball.WZ * n[1]), 0, 1e-14);
    EXPECT_NEAR(Ball.VY - r * (Ball.WZ * n[0] - Ball.WX * n[2]), 0, 1e-14);
    EXPECT_NEAR(Ball.VZ - r * (Ball.WX * n[1] - Ball.WY * n[0]), 0, 1e-14);
    // Its direction is the aim's, 4 degrees off +x, lifted into the plane.
    EXPECT_NEAR(std::atan2(Ball.VY, Ball.VX) * 180 / M_PI, 4, 0.2);
}

// Off the raster the surface is still a finite surface (the edge's), so
// that the steps between leaving the green and the putt's end stay sound.
TEST_F(GreenSurface, FiniteEverywhere) {
    const TUserParams set = OnGrid(GridOf(20, 20, 0.25, Undulating()), East(2.5), North(2.5), East(1.2), North(2.1));
    const TGreenSurface s(set);
    for (double x : {-1e6, -30.0, -3.0, 0.7, 4.0, 50.0, 1e7})
        for (double y : {-1e6, -2.0, 0.9, 3.0, 1e5}) {
            const TSurfacePoint at = s.At(x, y);
            EXPECT_TRUE(std::isfinite(at.D) && std::isfinite(at.DX) && std::isfinite(at.DY)) << x << ", " << y;
        }
    EXPECT_FALSE(s.OnGreen(-30, 0));
    EXPECT_TRUE(s.OnGreen(-0.5, 0.2));
}

}  // namespace
}  // namespace putt
