// The course of one putt kept in memory for its pictures: the ball centre's
// position and speed at regular steps, where the ball first touched each
// surface, and when each spell of contact with a surface began.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/ball_state.h"

namespace putt {

struct TCourseSample {
    std::int64_t Step = 0;
    double Time = 0;   // s
    double X = 0, Y = 0, Z = 0;  // m, the ball's centre
    double Speed = 0;  // m/s, |(VX, VY, VZ)|
};

struct TContactStart {
    TSurfaceKind Kind = skGreen;
    TCourseSample At;  // the state after the step that touched
};

// A spell of contact with a surface begins at a step that touches it after
// at least kContactGapSteps steps that did not. A rolling ball touches the
// green only every few steps, and one sliding along the wall the wall: such
// chatter is one spell, a bounce that leaves the surface for a millisecond or
// more starts a new one.
inline constexpr std::int64_t kContactGapSteps = 1000;  // steps, 1 ms
// At most this many spells are kept (a ball rattling in the cup for an hour
// would start millions); later ones are counted but not kept.
inline constexpr std::size_t kMaxContactStarts = 2000;
// Samples of a whole putt at most, whatever its length: about one per pixel
// column of the widest picture many times over.
inline constexpr std::int64_t kMaxSamples = 100'000;

class TCourseRecorder {
public:
    // Samples every `sample_steps` steps (at least 1).
    explicit TCourseRecorder(std::int64_t sample_steps);
    // The sample spacing that keeps a putt of `step_limit` steps within kMaxSamples.
    static std::int64_t SampleStepsFor(std::int64_t step_limit);

    // Called with this thread's Ball after the reset (step 0, no contacts)
    // and after every step, with the surfaces that step touched.
    void Observe(std::int64_t step, unsigned contacts);
    // Adds the final state (step `step`) if it is not the last sample yet.
    void Finish(std::int64_t step);

    const std::vector<TCourseSample>& Samples() const { return samples_; }
    const std::optional<TCourseSample>& FirstContact(TSurfaceKind kind) const { return first_[kind - 1]; }
    const std::vector<TContactStart>& ContactStarts() const { return starts_; }
    std::int64_t ContactStartCount() const { return start_count_; }
    double EndTime() const { return samples_.empty() ? 0 : samples_.back().Time; }  // s

private:
    void Sample(std::int64_t step);

    std::int64_t sample_steps_;
    std::vector<TCourseSample> samples_;
    std::array<std::optional<TCourseSample>, 4> first_;
    std::array<std::int64_t, 4> last_touch_;  // step, per surface
    std::vector<TContactStart> starts_;
    std::int64_t start_count_ = 0;
};

}  // namespace putt
