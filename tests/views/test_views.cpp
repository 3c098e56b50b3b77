// The top and side views as sequences of canvas calls.
// Expected coordinates come from worked examples or are worked out
// by hand in the comments (r = 0.02135 m, R = 0.0504 m, 800 and 1000 px/m).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording_canvas.h"
#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "views/views.h"

namespace putt {
namespace {

using namespace testing_views;

constexpr double kPi = std::numbers::pi;  // the double nearest pi, as an angle in the state is

class ViewsTest : public testing::Test {
protected:
    void SetUp() override {
        Params = TSimParams{};
        SetInitialPosition("1.95", "0");  // X = -0.06, Y = 0, Z = r, all angles 0
        TopCanvas = &top_;
        SideCanvas = &side_;
    }
    void TearDown() override {
        TopCanvas = nullptr;
        SideCanvas = nullptr;
    }

    TRecordingCanvas top_{433, 185};
    TRecordingCanvas side_{745, 353};
};

// ---- Mappings -------------------------------------------------------------

struct TMappingCase {
    const char* Name;
    int (*Map)(double);
    double Metres;
    int Pixel;
};

const TMappingCase kMappingCases[] = {
    {"TopX_0", TopX, 0, 216},  // 216.5 goes to the even 216
    {"TopY_0", TopY, 0, 92},   // 92.5 goes to 92
    // 800 * -0.06 in extended is -48 + 2^-49, so 168.5 + 2^-49 rounds up.
    {"TopX_minus_0_06", TopX, -0.06, 169},
    {"SideX_0", SideX, 0, 372},  // 372.5 goes to 372
    {"SideY_0", SideY, 0, 243},  // H - 110
    {"SideY_minus_HoleDepth", SideY, -0.1, 343},  // exactly H - 10
    // 1000 * -0.06 in extended is -60 + 5 * 2^-51, so 312.5 + a bit rounds up.
    {"SideX_minus_0_06", SideX, -0.06, 313},
    {"TopX_HoleRadius", TopX, 0.0504, 257},    // 216.5 + 40.32
    {"TopY_HoleRadius", TopY, 0.0504, 52},     // 92.5 - 40.32
    {"SideX_HoleRadius", SideX, -0.0504, 322}, // 372.5 - 50.4
    {"SideY_BallRadius", SideY, 0.02135, 222}, // 343 - 121.35
};

void PrintTo(const TMappingCase& c, std::ostream* os) { *os << c.Name; }

class MappingTest : public ViewsTest, public testing::WithParamInterface<TMappingCase> {};

TEST_P(MappingTest, MetresToPixels) { EXPECT_EQ(GetParam().Map(GetParam().Metres), GetParam().Pixel); }

INSTANTIATE_TEST_SUITE_P(Views, MappingTest, testing::ValuesIn(kMappingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ViewsTest, DoubleArithmeticWouldRoundTheOtherWay) {
    // The reason the mappings are evaluated in extended precision: in plain
    // double arithmetic both products round to whole numbers and the sums are
    // exact halves, which go to the even neighbour.
    volatile double x = -0.06;
    EXPECT_EQ(std::nearbyint(800.0 * x + 216.5), 168.0);
    EXPECT_EQ(std::nearbyint(1000.0 * x + 372.5), 312.0);
    EXPECT_EQ(TopX(x), 169);
    EXPECT_EQ(SideX(x), 313);
}

TEST_F(ViewsTest, MappingsReadTheCanvasSizeAtEveryUse) {
    top_.Resize(434, 186);
    EXPECT_EQ(TopX(0), 217);
    EXPECT_EQ(TopY(0), 93);
    side_.Resize(200, 120);
    EXPECT_EQ(SideX(0), 100);
    EXPECT_EQ(SideY(0), 10);
    EXPECT_EQ(SideY(-0.1), 110);
}

TEST_F(ViewsTest, PixelsBeyondThe32BitRangeAreClampedFarOutside) {
    EXPECT_EQ(TopX(1e6), 800000216);  // still in range: exact
    EXPECT_EQ(TopX(1e7), INT_MAX);
    EXPECT_EQ(TopX(-1e7), INT_MIN);
    EXPECT_EQ(TopY(-1e300), INT_MAX);
    EXPECT_EQ(SideY(1e300), INT_MIN);
    EXPECT_EQ(SideX(std::numeric_limits<double>::infinity()), INT_MAX);
    EXPECT_EQ(SideX(std::numeric_limits<double>::quiet_NaN()), INT_MIN);
}

TEST_F(ViewsTest, ACanvasThatIsNotSetIsALogicError) {
    TopCanvas = nullptr;
    SideCanvas = nullptr;
    EXPECT_THROW(DrawTopView(), std::logic_error);
    EXPECT_THROW(DrawSideView(), std::logic_error);
    EXPECT_THROW(TopX(0), std::logic_error);
    EXPECT_THROW(SideY(0), std::logic_error);
}

// ---- Top view ---------------------------------------------------------------

// Steps 1 and 2, the same for every ball.
std::vector<TCall> TopBackground() {
    return {
        Rect(0, 0, 433, 185, clGreen, clGreen),
        Ell(176, 133, 257, 52, clYellow, clBlack),  // the hole: columns 176..256, rows 52..132
    };
}

// Steps 3 and 4 (and 5 if `dot` is given) after the background.
std::vector<TCall> TopPicture(TCall ball, TCall move, TCall line, std::vector<TCall> dot = {}) {
    std::vector<TCall> calls = TopBackground();
    calls.push_back(ball);
    calls.push_back(move);
    calls.push_back(line);
    calls.insert(calls.end(), dot.begin(), dot.end());
    return calls;
}

struct TViewCase {
    const char* Name;
    void (*Setup)(TBallState&);
    std::vector<TCall> Expected;
};

void PrintTo(const TViewCase& c, std::ostream* os) { *os << c.Name; }

// The ball at the start: X - r = -0.08135 -> 151.42 -> 151, X + r -> 185.58 -> 186,
// Y -/+ r -> 92.5 +/- 17.08 -> 110 and 75; the centre is (169, 92).
const TCall kStartBall = Ell(151, 110, 186, 75, clYellow, clWhite);
const TCall kStartMove = Move(169, 92, clRed, clWhite);

const TViewCase kTopCases[] = {
    // The line points right along +x; sin 0 = 0 is not below 0: no dot.
    {"Start", [](TBallState&) {}, TopPicture(kStartBall, kStartMove, Line(186, 92, clRed, clWhite))},
    // X = Y = 0: 216.5 -/+ 17.08 -> 199 and 234 (233.58), inside the hole.
    {"BallOnTheHolesCentre",
     [](TBallState& b) { b.X = 0; },
     TopPicture(Ell(199, 110, 234, 75, clYellow, clWhite), Move(216, 92, clRed, clWhite),
                Line(234, 92, clRed, clWhite))},
    // cos(pi/2) is 6e-17: the end's x stays -0.06; sin 1 gives Y + r -> row 75: up.
    {"PhiZHalfPiPointsUp",
     [](TBallState& b) { b.PhiZ = kPi / 2; },
     TopPicture(kStartBall, kStartMove, Line(169, 75, clRed, clWhite))},
    // cos pi = -1 gives X - r -> 151; sin pi is 1.2e-16, leaving row 92: left.
    {"PhiZPiPointsLeft",
     [](TBallState& b) { b.PhiZ = kPi; },
     TopPicture(kStartBall, kStartMove, Line(151, 92, clRed, clWhite))},
    // -pi/2 rotates clockwise on screen: down.
    {"PhiZMinusHalfPiPointsDown",
     [](TBallState& b) { b.PhiZ = -kPi / 2; },
     TopPicture(kStartBall, kStartMove, Line(169, 110, clRed, clWhite))},
    // sin(-pi/2) = -1 < 0: the dot, near the centre. cos(-pi/2) is +6.1e-17, so
    // Y - r cos = -1.3e-18 and the row is nearest(92.5 + 1.05e-15) = 93.
    {"PhiXMinusHalfPiDrawsTheDot",
     [](TBallState& b) { b.PhiX = -kPi / 2; },
     TopPicture(kStartBall, kStartMove, Line(186, 92, clRed, clWhite), {Ell(164, 88, 174, 98, clBlack, clBlack)})},
    // sin(pi/2) = 1 > 0: the marked point is on the lower half; no dot.
    {"PhiXHalfPiNoDot",
     [](TBallState& b) { b.PhiX = kPi / 2; },
     TopPicture(kStartBall, kStartMove, Line(186, 92, clRed, clWhite))},
    // PhiX = 3 pi / 2 (one and a half turns back): sin -1, the dot again.
    {"PhiXThreeHalvesPiDrawsTheDot",
     [](TBallState& b) { b.PhiX = 3 * kPi / 2; },
     TopPicture(kStartBall, kStartMove, Line(186, 92, clRed, clWhite), {Ell(164, 87, 174, 97, clBlack, clBlack)})},
    // Z is not used: a ball deep in the cup is drawn at its (X, Y).
    {"ZChangesNothing",
     [](TBallState& b) { b.Z = -0.07865; },
     TopPicture(kStartBall, kStartMove, Line(186, 92, clRed, clWhite))},
    // Y = 0.05: 92.5 - 40 = 52.5 -> centre row 52; Y -/+ r -> 69.58 and 35.42 -> 70 and 35.
    {"YMovesTheBallUp",
     [](TBallState& b) { b.Y = 0.05; },
     TopPicture(Ell(151, 70, 186, 35, clYellow, clWhite), Move(169, 52, clRed, clWhite),
                Line(186, 52, clRed, clWhite))},
    // Angles of magnitude 2^63 or more have sine and cosine 0: a line of length
    // 0 and no dot.
    {"HugeAnglesGiveSineAndCosineZero",
     [](TBallState& b) {
         b.PhiZ = 0x1p63;
         b.PhiX = -0x1p70;
     },
     TopPicture(kStartBall, kStartMove, Line(169, 92, clRed, clWhite))},
    // 10^7 m away the columns leave the 32-bit range: all INT_MAX, nothing
    // visible, and the dot's box saturates instead of overflowing.
    {"FarAwayBallIsClampedFarOutside",
     [](TBallState& b) {
         b.X = 1e7;
         b.PhiX = -kPi / 2;
     },
     TopPicture(Ell(INT_MAX, 110, INT_MAX, 75, clYellow, clWhite), Move(INT_MAX, 92, clRed, clWhite),
                Line(INT_MAX, 92, clRed, clWhite), {Ell(INT_MAX - 5, 88, INT_MAX, 98, clBlack, clBlack)})},
};

class TopViewTest : public ViewsTest, public testing::WithParamInterface<TViewCase> {};

TEST_P(TopViewTest, Calls) {
    GetParam().Setup(Ball);
    DrawTopView();
    EXPECT_EQ(top_.Calls, GetParam().Expected);
    EXPECT_TRUE(side_.Calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Views, TopViewTest, testing::ValuesIn(kTopCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Side view --------------------------------------------------------------

// Steps 1 to 3, the same for every ball.
std::vector<TCall> SideBackground() {
    return {
        Rect(0, 0, 745, 353, clBlack, clBlack),
        Rect(0, 243, 745, 353, clGreen, clGreen),     // the ground
        Rect(322, 243, 423, 343, clYellow, clBlack),  // the cup: columns 322..422, rows 243..342
    };
}

std::vector<TCall> SidePicture(TCall ball, TCall move, TCall line, std::vector<TCall> dot = {}) {
    std::vector<TCall> calls = SideBackground();
    calls.push_back(ball);
    calls.push_back(move);
    calls.push_back(line);
    calls.insert(calls.end(), dot.begin(), dot.end());
    return calls;
}

// The ball at the start: 372.5 - 81.35 -> 291, 372.5 - 38.65 -> 334 (333.85);
// Z - r = 0 -> 243, Z + r = 0.0427 -> 343 - 142.7 -> 200; centre (313, 222).
const TCall kSideBall = Ell(291, 243, 334, 200, clYellow, clWhite);
const TCall kSideMove = Move(313, 222, clRed, clWhite);
const TCall kSideLine = Line(334, 222, clRed, clWhite);
const TCall kSideDot = Ell(308, 217, 318, 227, clBlack, clBlack);  // cos 0 = 1 > 0

const TViewCase kSideCases[] = {
    {"Start", [](TBallState&) {}, SidePicture(kSideBall, kSideMove, kSideLine, {kSideDot})},
    // X = 0, Z = r - HoleDepth: 372.5 -/+ 21.35 -> 351 and 394; Z - r = -0.1 -> 343,
    // Z + r -> 343 - 42.7 -> 300; centre row 343 - 21.35 -> 322.
    {"BallOnTheCupBottom",
     [](TBallState& b) {
         b.X = 0;
         b.Z = -0.07865;
     },
     SidePicture(Ell(351, 343, 394, 300, clYellow, clWhite), Move(372, 322, clRed, clWhite),
                 Line(394, 322, clRed, clWhite), {Ell(367, 317, 377, 327, clBlack, clBlack)})},
    // sin(pi/2) = 1: Z - r = 0 -> row 243, below the centre: the line points down.
    {"PhiYHalfPiPointsDown",
     [](TBallState& b) { b.PhiY = kPi / 2; },
     SidePicture(kSideBall, kSideMove, Line(313, 243, clRed, clWhite), {kSideDot})},
    // cos pi = -1: X - r -> 291; the line points left.
    {"PhiYPiPointsLeft",
     [](TBallState& b) { b.PhiY = kPi; },
     SidePicture(kSideBall, kSideMove, Line(291, 222, clRed, clWhite), {kSideDot})},
    // cos pi = -1 < 0: the marked point faces away; no dot.
    {"PhiXPiNoDot", [](TBallState& b) { b.PhiX = kPi; }, SidePicture(kSideBall, kSideMove, kSideLine)},
    // cos(-pi/2) = +6.1e-17 > 0 still draws the dot, at Z - r sin = 2r: row 200,
    // the top of the ball, where the top view shows it face on.
    {"PhiXMinusHalfPiDotOnTop",
     [](TBallState& b) { b.PhiX = -kPi / 2; },
     SidePicture(kSideBall, kSideMove, kSideLine, {Ell(308, 195, 318, 205, clBlack, clBlack)})},
    // The lateral position is not drawn in this view.
    {"YChangesNothing",
     [](TBallState& b) { b.Y = 0.05; },
     SidePicture(kSideBall, kSideMove, kSideLine, {kSideDot})},
    {"HugeAnglesGiveSineAndCosineZero",
     [](TBallState& b) {
         b.PhiY = -0x1p63;
         b.PhiX = 0x1p64;  // cos 0 is not above 0: no dot
     },
     SidePicture(kSideBall, kSideMove, Line(313, 222, clRed, clWhite))},
    // NaN (which the simulation never leaves behind) maps far outside too.
    {"NaNPositionIsClampedFarOutside",
     [](TBallState& b) { b.Z = std::numeric_limits<double>::quiet_NaN(); },
     SidePicture(Ell(291, INT_MIN, 334, INT_MIN, clYellow, clWhite), Move(313, INT_MIN, clRed, clWhite),
                 Line(334, INT_MIN, clRed, clWhite), {Ell(308, INT_MIN, 318, INT_MIN + 5, clBlack, clBlack)})},
};

class SideViewTest : public ViewsTest, public testing::WithParamInterface<TViewCase> {};

TEST_P(SideViewTest, Calls) {
    GetParam().Setup(Ball);
    DrawSideView();
    EXPECT_EQ(side_.Calls, GetParam().Expected);
    EXPECT_TRUE(top_.Calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Views, SideViewTest, testing::ValuesIn(kSideCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ViewsTest, ViewsOnlyReadTheState) {
    Ball.PhiX = -kPi / 2;
    Ball.Y = 0.01;
    const TBallState before = Ball;
    DrawTopView();
    DrawSideView();
    EXPECT_EQ(std::memcmp(&before, &Ball, sizeof before), 0);
}

}  // namespace
}  // namespace putt
