#include "sim/user_params.h"

#include <cmath>

#include "sim/angles.h"
#include "sim/extended.h"
#include "sim/green_surface.h"

namespace putt {

PUTT_STATE_STORAGE constinit TUserParams UserParams{};

namespace {

// This thread's real green, kept alive while Params.Surface points at it.
PUTT_STATE_STORAGE std::shared_ptr<const TGreenSurface> ThreadGreen;

}  // namespace

void UseUserParams(const TUserParams& set) {
    using detail::ext;
    UserParams = set;
    TSimParams& p = Params;
    p.G = set.G;
    p.GX = 0;
    p.GY = 0;
    p.Sloped = false;
    p.Surface = nullptr;
    p.Curved = false;
    ThreadGreen = GreenSurfaceOf(set);
    if (ThreadGreen) {
        // A real green: its plane is the sloped green's, in the hole's frame
        // (green_surface.h), with gravity taken from the frame itself; a
        // level plane is the flat green's frame, G = g exactly.
        const TGreenSurface& green = *ThreadGreen;
        UserParams.Slope = green.Slope();
        UserParams.SlopeDirection = green.SlopeDirection();
        UserParams.StartDistance = green.StartDistance();
        p.G = green.NormalGravity();
        p.GX = green.GravityX();
        p.GY = green.GravityY();
        p.Surface = &green;
        p.Curved = green.Curved();
        p.Sloped = !p.Curved && (p.GX != 0 || p.GY != 0);
    } else if (set.Slope != 0) {
        // A grade s (rise over run) is a slope angle theta with tan(theta) = s:
        // cos(theta) = 1 / sqrt(1 + s²), sin(theta) = s / sqrt(1 + s²), in
        // extended and rounded where stored. The direction phi is the way the
        // green falls, so gravity's in-plane part points along +phi.
        using std::sqrt;
        const ext s = static_cast<ext>(set.Slope) / 100;
        const ext root = sqrt(s * s + 1);
        double cos_phi = 1, sin_phi = 0;
        CosSinDegrees(set.SlopeDirection, cos_phi, sin_phi);
        p.G = static_cast<ext>(set.G) / root;
        const double downhill = static_cast<ext>(set.G) * s / root;  // m/s², g sin(theta)
        p.GX = static_cast<ext>(downhill) * cos_phi;
        p.GY = static_cast<ext>(downhill) * sin_phi;
        p.Sloped = p.GX != 0 || p.GY != 0;
    }
    p.RollAlongSpin = p.Sloped || p.Curved;  // until the next reset, which adds an aimed putt
    p.Dt = set.Dt;
    p.HoleRadius = set.HoleRadius;
    p.HoleDepth = set.HoleDepth;
    p.AirDensity = set.AirDensity;
    p.BallRadius = set.BallRadius;
    p.BallMass = set.BallMass;
}

}  // namespace putt
