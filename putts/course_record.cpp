/*
 * Condenses a putt into spaced samples, first touches and starts of contact spells. Observe reads
 * the current Ball at each step, so it must run before the next step changes it; Finish then adds
 * the end state.
 */
#include "putts/course_record.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/step.h"

namespace putt {
namespace {

TCourseSample SampleOf(std::int64_t step, const TBallState& b) {
    using ext = long double;
    const ext v2 = static_cast<ext>(b.VX) * b.VX + static_cast<ext>(b.VY) * b.VY + static_cast<ext>(b.VZ) * b.VZ;
    return {step, b.Time, b.X, b.Y, b.Z, static_cast<double>(std::sqrt(v2))};
}

}  // namespace

TCourseRecorder::TCourseRecorder(std::int64_t sample_steps) : sample_steps_(std::max<std::int64_t>(sample_steps, 1)) {
    // Long before step 0: the first touch of any surface starts a spell.
    last_touch_.fill(std::numeric_limits<std::int64_t>::min() / 2);
}

std::int64_t TCourseRecorder::SampleStepsFor(std::int64_t step_limit) {
    // Division rounded up: 250,000 steps give a spacing of 3.
    return std::max<std::int64_t>(1, (step_limit + kMaxSamples - 1) / kMaxSamples);
}

void TCourseRecorder::Sample(std::int64_t step) {
    // Finish adds nothing when the last step was already sampled.
    if (samples_.empty() || samples_.back().Step != step) samples_.push_back(SampleOf(step, Ball));
}

void TCourseRecorder::Observe(std::int64_t step, unsigned contacts) {
    if (step % sample_steps_ == 0) Sample(step);
    if (!contacts) return;
    for (TSurfaceKind kind : kAllSurfaces) {
        if (!Touched(contacts, kind)) continue;
        const std::size_t k = kind - 1;
        if (!first_[k]) first_[k] = SampleOf(step, Ball);
        // After a touch at step 5000, one at 5999 continues the spell and one at 6000 starts
        // another.
        if (step - last_touch_[k] >= kContactGapSteps) {
            ++start_count_;
            if (starts_.size() < kMaxContactStarts) starts_.push_back({kind, SampleOf(step, Ball)});
        }
        // Moves with every touch, so the gap is measured from the latest one.
        last_touch_[k] = step;
    }
}

void TCourseRecorder::Finish(std::int64_t step) { Sample(step); }

}  // namespace putt
