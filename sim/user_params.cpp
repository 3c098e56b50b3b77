#include "sim/user_params.h"

namespace putt {

PUTT_STATE_STORAGE constinit TUserParams UserParams{};

void UseUserParams(const TUserParams& set) {
    UserParams = set;
    TSimParams& p = Params;
    p.G = set.G;
    p.Dt = set.Dt;
    p.HoleRadius = set.HoleRadius;
    p.HoleDepth = set.HoleDepth;
    p.AirDensity = set.AirDensity;
    p.BallRadius = set.BallRadius;
    p.BallMass = set.BallMass;
}

}  // namespace putt
