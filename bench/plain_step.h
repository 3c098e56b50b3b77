// A plain, fault-unaware copy of the simulation, built into the benchmarks
// only: sim/'s sources compiled a second time in the namespace putt_plain
// (the macro putt=putt_plain), with SimulationStep reduced to the formulas
// (PUTT_PLAIN_STEP): no checkpoint, no look at the status flags, no replay.
// The same per-thread ball as the programs use, so that against it the
// benchmarks see what the fault handling costs and nothing else.
#pragma once

#include <cstdint>

namespace putt_plain::bench {

void RollOnGreen();                 // a ball rolling on the green far from the hole, 1.95 m/s
void DefaultPutt();                 // the default putt's start: 1.95 m/s, offset 0
void Steps(std::int64_t n);         // n plain steps
double BallX();                     // m, the ball's x now

}  // namespace putt_plain::bench
