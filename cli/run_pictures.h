// The pictures `putt run` makes of its putt besides the still views: the
// path over the views (--path; on a real green also over the green's
// picture), the film (--film) and the plots (--plot).
// They are outputs of the command's output set: written while the putt runs
// or right after it, and replaced with the command's other outputs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "pictures/chart_image.h"
#include "putts/course_record.h"
#include "pictures/film.h"
#include "outputs/output_file.h"
#include "putts/putt_run.h"

namespace putt::cli {

class TRunPictures {
public:
    // Checks the options (TUsageError, or ESimError for a number text),
    // before any file is touched. `step_limit` is the putt's.
    TRunPictures(const TRunArgs& args, std::int64_t step_limit);
    ~TRunPictures();

    // Adds the pictures' files to `outputs` (std::runtime_error for a place
    // that cannot be written), before the putt runs.
    void Open(const TRunArgs& args, TOutputSet& outputs);

    // Steps between the calls Observe needs: 1 for the path and the plots
    // (they watch every step's contacts), the frame spacing for a film
    // alone, 0 for none.
    std::int64_t ObserveEvery() const;
    // Called with this thread's ball after the reset (step 0) and after the
    // steps ObserveEvery asks for, with that step's contacts.
    void Observe(std::int64_t step, unsigned contacts);
    // After the putt: the last film frame and the pictures, to their files.
    void Finish(const TRunArgs& args, const TPuttResult& result);

private:
    // The course over the real green's picture, in the raster's coordinates.
    TChartImage DrawOnTheGreen(const TRunArgs& args, const TPuttResult& result) const;

    std::optional<TCourseRecorder> course_;
    TOutputFile* path_top_ = nullptr;
    TOutputFile* path_side_ = nullptr;
    TOutputFile* path_green_ = nullptr;  // on a real green only
    TOutputFile* film_file_ = nullptr;
    TOutputFile* plot_ = nullptr;
    std::unique_ptr<TFilmWriter> film_;
    double film_speed_ = 1;         // the film's speed against real time
    std::int64_t frame_steps_ = 0;  // steps between film frames, 0 for no film
    std::int64_t last_frame_ = -1;  // step of the last film frame
};

}  // namespace putt::cli
