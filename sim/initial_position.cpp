#include "sim/initial_position.h"

#include "sim/ball_state.h"
#include "sim/float_errors.h"
#include "sim/number_text.h"
#include "sim/user_params.h"

namespace putt {

void SetInitialPosition(std::string_view velocity_text, std::string_view y_text,
                        char decimal_separator) {
    TSimParams& p = Params;
    TBallState& b = Ball;
    const TUserParams& u = UserParams;
    // The order of the assignments decides what an invalid input leaves behind.
    p.Restitution = u.Restitution;
    p.RollingArm = u.RollingArm;
    p.SpinArm = u.SpinArm;
    p.DragCoefFree = u.DragCoefFree;
    p.DragCoefSurface = u.DragCoefSurface;
    p.MagnusCoef = u.MagnusCoef;
    p.Friction = u.Friction;
    b.X = -u.StartDistance;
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
