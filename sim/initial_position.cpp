#include "sim/initial_position.h"

#include "sim/ball_state.h"
#include "sim/float_errors.h"
#include "sim/number_text.h"

namespace putt {

void SetInitialPosition(std::string_view velocity_text, std::string_view y_text,
                        char decimal_separator) {
    TSimParams& p = Params;
    TBallState& b = Ball;
    // The order of the assignments decides what an invalid input leaves behind.
    p.Restitution = {{0.4, 0.8, 0.55, 0.55}};
    p.RollingArm = {{0.0015, 0.0007, 7e-05, 0}};
    p.SpinArm = {{0.0004, 0.0002, 0.0001, 0.0001}};
    p.DragCoefFree = 0.1;
    p.DragCoefSurface = 0.05;
    p.MagnusCoef = 1e-06;
    p.Friction = {{0.23, 0.12, 0.1, 0.4}};
    b.X = kStartX;
    b.Y = TextToFloat(y_text, decimal_separator);
    b.Z = p.BallRadius;  // resting on the green
    b.VX = TextToFloat(velocity_text, decimal_separator);
    b.VY = 0;
    b.VZ = 0;
    b.WX = 0;
    // Rolling without slipping: the contact point is at rest.
    b.WY = StoreDouble(static_cast<detail::ext>(b.VX) / p.BallRadius);
    b.WZ = 0;
    b.PhiY = 0;
    b.PhiZ = 0;
    b.PhiX = 0;
    b.Time = 0;
}

}  // namespace putt
