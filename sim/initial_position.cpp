#include "sim/initial_position.h"

#include <cmath>

#include "sim/angles.h"
#include "sim/ball_state.h"
#include "sim/extended.h"
#include "sim/float_errors.h"
#include "sim/green_surface.h"
#include "sim/number_text.h"
#include "sim/user_params.h"

namespace putt {
namespace {

// The start of a putt aimed `aim` degrees off the hole (see the header): the
// ball d short of the hole's centre on the x axis, o to the left of its
// direction of travel, rolling along that direction.
void SetAimedStart(double aim, std::string_view velocity_text, std::string_view y_text,
                   char decimal_separator) {
    using detail::ext;
    const TSimParams& p = Params;
    TBallState& b = Ball;
    const double o = TextToFloat(y_text, decimal_separator);         // m
    const double v = TextToFloat(velocity_text, decimal_separator);  // m/s
    const double d = UserParams.StartDistance;                       // m
    double c = 1, s = 0;
    CosSinDegrees(aim, c, s);
    b.X = StoreDouble(-static_cast<ext>(d) - static_cast<ext>(o) * s);
    b.Y = StoreDouble(static_cast<ext>(o) * c);
    b.Z = p.BallRadius;  // resting on the green
    b.VX = static_cast<ext>(v) * c;
    b.VY = static_cast<ext>(v) * s;
    b.VZ = 0;
    // Rolling without slipping along (c, s): the contact point is at rest,
    // VX - r WY = 0 and VY + r WX = 0.
    b.WX = StoreDouble(-static_cast<ext>(b.VY) / p.BallRadius);
    b.WY = StoreDouble(static_cast<ext>(b.VX) / p.BallRadius);
    b.WZ = 0;
    b.PhiY = 0;
    b.PhiZ = 0;
    b.PhiX = 0;
    b.Time = 0;
}

// On a curved green the start lies on the surface, not on the plane: the
// ball rests r from the tangent plane under its centre, on the surface its
// centre rides on, and rolls without slipping along that surface, at the
// same speed, in the direction of its line lifted into it (green_surface.h;
// plain double). On the cup's plane (D and
// its slopes 0) it keeps the plane's start bit for bit.
void PlaceOnSurface(TBallState& b) {
    const TSimParams& p = Params;
    const TSurfacePoint at = p.Surface->At(b.X, b.Y);
    if (at.D == 0 && at.DX == 0 && at.DY == 0) return;
    const TCentreSurface c = CentreSurface(at, p.BallRadius);
    const double length = std::sqrt(1 + c.ZX * c.ZX + c.ZY * c.ZY);
    const double n[3] = {-c.ZX / length, -c.ZY / length, 1 / length};
    b.Z = c.Z;
    const double speed = std::sqrt(b.VX * b.VX + b.VY * b.VY + b.VZ * b.VZ);  // m/s
    const double along = b.VX * n[0] + b.VY * n[1] + b.VZ * n[2];
    const double tx = b.VX - along * n[0], ty = b.VY - along * n[1], tz = b.VZ - along * n[2];
    const double tangential = std::sqrt(tx * tx + ty * ty + tz * tz);
    if (tangential > 0) {
        b.VX = speed * tx / tangential;
        b.VY = speed * ty / tangential;
        b.VZ = speed * tz / tangential;
    }
    // Rolling without slipping on the normal n: W = n x V / r.
    b.WX = (n[1] * b.VZ - n[2] * b.VY) / p.BallRadius;
    b.WY = (n[2] * b.VX - n[0] * b.VZ) / p.BallRadius;
    b.WZ = (n[0] * b.VY - n[1] * b.VX) / p.BallRadius;
}

}  // namespace

void SetInitialPosition(std::string_view velocity_text, std::string_view y_text,
                        char decimal_separator, std::string_view aim_text) {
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
    const double aim = TextToFloat(aim_text, decimal_separator);  // degrees
    p.RollAlongSpin = p.Sloped || p.Curved || aim != 0;
    if (aim != 0) {
        SetAimedStart(aim, velocity_text, y_text, decimal_separator);
        if (p.Curved) PlaceOnSurface(b);
        return;
    }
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
    if (p.Curved) PlaceOnSurface(b);
}

}  // namespace putt
