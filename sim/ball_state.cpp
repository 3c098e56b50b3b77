/*
 * Defines the storage for the simulation's shared, constant-initialised state.
 */
#include "sim/ball_state.h"

namespace putt {

PUTT_STATE_STORAGE constinit TBallState Ball{};
PUTT_STATE_STORAGE constinit TSimParams Params{};

namespace detail {
// Single slot: a nested RunStoppingAtFirstFault would overwrite the outer run's snapshot.
PUTT_STATE_STORAGE constinit TBallState ReplayEntry{};
}  // namespace detail

}  // namespace putt
