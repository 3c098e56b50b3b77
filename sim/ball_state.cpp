#include "sim/ball_state.h"

namespace putt {

PUTT_STATE_STORAGE constinit TBallState Ball{};
PUTT_STATE_STORAGE constinit TSimParams Params{};

}  // namespace putt
