// Compiled with putt=putt_plain and PUTT_PLAIN_STEP (bench/bench_sim.cmake):
// every putt:: below is the plain copy.
#include "plain_step.h"

#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "sim/step.h"

namespace putt_plain::bench {

void RollOnGreen() {
    putt::SetInitialPosition("1.95", "0");
    putt::Ball.X = -2;
}

void DefaultPutt() { putt::SetInitialPosition("1.95", "0"); }

void Steps(std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) putt::SimulationStep();
}

double BallX() { return putt::Ball.X; }

}  // namespace putt_plain::bench
