// A batch of steps (SimulationSteps) reads the status flags once, and only on
// a fault goes back to its checkpoint and runs again step by step. Whatever
// happens, it must leave what the same steps run one at a time with
// SimulationStep leave: the state after a fault to the bit, Mu, the message,
// and what a tally of the steps saw, with nothing of a step after the fault.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "sim/ball_state.h"
#include "sim/float_errors.h"
#include "sim/initial_position.h"
#include "sim/step.h"

namespace putt {
namespace {

constexpr double r = 0.02135;  // m, BallRadius

bool SameBits(const TBallState& a, const TBallState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Counts the steps, keeps X after each and, after step `PokeAfter`, puts a
// NaN into WZ as code outside the step could (the next step then fails at a
// comparison). Every BeforeStep also lands in `*Calls`, which a replay does
// not take back.
struct TCountingTally {
    std::int64_t Before = 0, After = 0;
    std::int64_t PokeAfter = -1;
    std::vector<double> Seen;  // X after each step
    std::int64_t* Calls = nullptr;
    void BeforeStep() {
        ++Before;
        if (Calls) ++*Calls;
    }
    void AfterStep() {
        ++After;
        Seen.push_back(Ball.X);
        if (After == PokeAfter) Ball.WZ = std::numeric_limits<double>::quiet_NaN();
    }
};

struct TEnd {
    TBallState Ball;
    double Mu;
    std::string Message;
    std::int64_t Before, After;
    std::vector<double> Seen;
};

// Runs `steps(tally)` from `start` with Mu set to `mu`, and keeps where it
// ended, the message of a fault, and what the tally saw.
template <class Steps>
TEnd Observed(const TBallState& start, double mu, std::int64_t poke_after, Steps steps) {
    Ball = start;
    Params.Mu = mu;
    TEnd end{};
    TCountingTally t;
    t.PokeAfter = poke_after;
    try {
        steps(t);
    } catch (const ESimError& e) {
        end.Message = e.Message();
    }
    end.Ball = Ball;
    end.Mu = Params.Mu;
    end.Before = t.Before;
    end.After = t.After;
    end.Seen = t.Seen;
    return end;
}

// The reference: one SimulationStep at a time, the tally around each.
TEnd StepByStep(const TBallState& start, double mu, std::int64_t n, std::int64_t poke_after) {
    return Observed(start, mu, poke_after, [n](TCountingTally& t) {
        for (std::int64_t i = 0; i < n; ++i) {
            t.BeforeStep();
            SimulationStep();
            t.AfterStep();
        }
    });
}

TEnd Batch(const TBallState& start, double mu, std::int64_t n, std::int64_t poke_after) {
    return Observed(start, mu, poke_after, [n](TCountingTally& t) { SimulationSteps(n, t); });
}

class StepBatch : public testing::Test {
protected:
    void SetUp() override {
        Params = TSimParams{};
        SetInitialPosition("0", "0");
    }
};

TEST_F(StepBatch, EndsWhereTheStepByStepRunEnds) {
    const double kMu = 0.777;  // a Mu no contact sets: whatever is put back shows
    SetInitialPosition("1.95", "0");
    const TBallState rolling = Ball;
    struct Row {
        const char* name;
        TBallState start;
        std::int64_t steps, poke_after;
        const char* message;  // "" for none
        bool mu_kept;         // no contact reached before the fault: Mu keeps its entry value
    } rows[] = {
        {"rolling, no fault", rolling, 3000, -1, "", false},
        // A NaN spin from outside after step 700: step 701 fails in the green
        // contact (after it has set Mu), in the middle of the batch.
        {"NaN spin mid-batch", rolling, 1000, 700, kInvalidOperationMessage, false},
        {"NaN spin after the first step", rolling, 50, 1, kInvalidOperationMessage, false},
        // On the green at 1e300 m/s: the first step's R2 overflows before
        // the green contact; the fast run goes on into that contact and
        // sets Mu, which the replay must put back (the reference keeps 0.777).
        {"overflow before any contact", {0.3, 0, r - 1e-4, 1e300, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, -1,
         kOverflowMessage, true},
        // Straight above the rim edge moving inward: division by zero in
        // the rim's frame in step 1.
        {"rim edge", {0.0504, 0, 0.01, -0.5, 0, 0, 3, 4, 5, 0, 0, 0, 0}, 100, -1, kDivisionByZeroMessage, false},
    };
    for (const Row& row : rows) {
        const TEnd want = StepByStep(row.start, kMu, row.steps, row.poke_after);
        ASSERT_EQ(want.Message, row.message) << row.name << ": the reference run";
        if (row.mu_kept) {
            EXPECT_EQ(want.Mu, kMu) << row.name << ": the reference run";
        }
        const TEnd got = Batch(row.start, kMu, row.steps, row.poke_after);
        EXPECT_EQ(got.Message, want.Message) << row.name;
        EXPECT_TRUE(SameBits(got.Ball, want.Ball)) << row.name;
        EXPECT_EQ(got.Mu, want.Mu) << row.name;
        EXPECT_EQ(got.Before, want.Before) << row.name << ": steps counted";
        EXPECT_EQ(got.After, want.After) << row.name << ": steps completed";
        EXPECT_EQ(got.Seen, want.Seen) << row.name << ": what the tally saw";
    }
}

TEST_F(StepBatch, FlagsLeftOutsideAreNeitherAnErrorNorAReplay) {
    // Drawing or formatting a readout may leave the processor's flags up;
    // they are no step's error, and cost no replay (each step runs once).
    SetInitialPosition("1.95", "0");
    const TBallState start = Ball;
    const TEnd want = StepByStep(start, 0, 500, -1);
    for (int flag : {FE_INVALID, FE_DIVBYZERO, FE_OVERFLOW}) {
        Ball = start;
        std::int64_t calls = 0;
        TCountingTally t;
        t.Calls = &calls;
        std::feraiseexcept(flag);
        EXPECT_NO_THROW(SimulationSteps(500, t)) << flag;
        EXPECT_TRUE(SameBits(Ball, want.Ball)) << flag;
        EXPECT_EQ(calls, 500) << flag << ": the batch ran twice";
        // And one step at a time, as the window's "One step".
        std::feraiseexcept(flag);
        EXPECT_NO_THROW(SimulationStep()) << flag;
    }
}

TEST_F(StepBatch, AFaultingBatchIsRunAgainOnlyUpToTheFault) {
    // The fast run cannot know where the fault was; the replay stops at it.
    SetInitialPosition("1.95", "0");
    std::int64_t calls = 0;
    TCountingTally t;
    t.Calls = &calls;
    t.PokeAfter = 300;
    EXPECT_THROW(SimulationSteps(1000, t), ESimError);
    EXPECT_EQ(t.Before, 301);
    EXPECT_EQ(calls, 1000 + 301);
}

}  // namespace
}  // namespace putt
