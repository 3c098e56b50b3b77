// The pictures `putt run` makes of its putt besides the still views: the
// path over the views (--path), the film (--film) and the plots (--plot).
// Each file is written to a temporary while the putt runs or right after it,
// and appears only on Commit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/course_record.h"
#include "cli/film.h"
#include "cli/output_file.h"
#include "cli/putt_run.h"

namespace putt::cli {

class TRunPictures {
public:
    // Checks the options (TUsageError, or ESimError for a number text) and
    // opens the temporaries (std::runtime_error for a place that cannot be
    // written), before the putt runs. `step_limit` is the putt's.
    TRunPictures(const TRunArgs& args, std::int64_t step_limit);
    ~TRunPictures();

    // Steps between the calls Observe needs: 1 for the path and the plots
    // (they watch every step's contacts), the frame spacing for a film
    // alone, 0 for none.
    std::int64_t ObserveEvery() const;
    // Called with this thread's ball after the reset (step 0) and after the
    // steps ObserveEvery asks for, with that step's contacts.
    void Observe(std::int64_t step, unsigned contacts);
    // After the putt: the last film frame and the pictures, to the temporaries.
    void Finish(const TRunArgs& args, const TPuttResult& result);
    // Renames the temporaries over the targets.
    void Commit();

private:
    std::optional<TCourseRecorder> course_;
    std::optional<TOutputFile> path_top_, path_side_, film_file_, plot_;
    std::unique_ptr<TFilmWriter> film_;
    std::int64_t frame_steps_ = 0;  // steps between film frames, 0 for no film
    std::int64_t last_frame_ = -1;  // step of the last film frame
};

}  // namespace putt::cli
