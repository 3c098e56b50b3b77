#include "cli/run_pictures.h"

#include <cmath>
#include <filesystem>

#include "pictures/green_picture.h"
#include "putts/number_format.h"
#include "pictures/path_pictures.h"
#include "pictures/run_plot.h"
#include "sim/angles.h"
#include "sim/green_surface.h"
#include "sim/number_text.h"
#include "sim/step.h"

namespace putt::cli {
namespace {

// m of green shown around the putt's course and the hole in
// PREFIX-path-green.png: the putt's region, large enough for its break to
// show, with the contours it crossed around it.
constexpr double kPathGreenAround = 1.5;

// Steps between film frames for --film-every (ms of simulated time).
std::int64_t FrameStepsOf(const std::string& text) {
    const double ms = TextToFloat(text, '.');
    constexpr double kMaxMs = kMaxTimeLimit * 1000;
    if (!(ms > 0 && ms <= kMaxMs)) throw TUsageError("--film-every must be above 0 and at most " + FormatGeneral(kMaxMs, 7) + " ms");
    const std::int64_t steps = StepsForTime(ms / 1000);
    if (steps < 1) throw TUsageError("--film-every must be at least one step, 0.001 ms");
    return steps;
}

}  // namespace

TRunPictures::TRunPictures(const TRunArgs& a, std::int64_t step_limit) {
    if (!a.FilmEvery.empty() && a.FilmPath.empty()) throw TUsageError("--film-every needs --film");
    if (!a.FilmSpeed.empty() && a.FilmPath.empty()) throw TUsageError("--film-speed needs --film");
    if (!a.FilmPath.empty()) {
        frame_steps_ = FrameStepsOf(a.FilmEvery.empty() ? "10" : a.FilmEvery);
        const double speed = TextToFloat(a.FilmSpeed.empty() ? "1" : a.FilmSpeed, '.');
        if (!(speed > 0 && std::isfinite(speed))) throw TUsageError("--film-speed must be above 0");
        // GIF delays are whole hundredths of a second, at most 65535.
        const long double frame_cs = frame_steps_ / (static_cast<long double>(StepsForTime(0.01)) * speed);
        if (frame_cs < 1)
            throw TUsageError("--film-speed " + FormatGeneral(speed, 6) + " with frames every " + FormatGeneral(frame_steps_ * 1e-3, 6) +
                              " ms would show each frame for less than 10 ms, the shortest a GIF can; "
                              "lower --film-speed or raise --film-every");
        if (frame_cs > 65535)
            throw TUsageError("--film-speed " + FormatGeneral(speed, 6) + " would show each frame for more than 655 s, "
                              "the longest a GIF can; raise --film-speed or lower --film-every");
        film_speed_ = speed;
    }
    if (!a.PathPrefix.empty() || !a.PlotPath.empty())
        course_.emplace(TCourseRecorder::SampleStepsFor(step_limit));
}

void TRunPictures::Open(const TRunArgs& a, TOutputSet& outputs) {
    if (!a.PathPrefix.empty()) {
        path_top_ = &outputs.Add(a.PathPrefix + "-path-top.png");
        path_side_ = &outputs.Add(a.PathPrefix + "-path-side.png");
        if (Params.Surface) path_green_ = &outputs.Add(a.PathPrefix + "-path-green.png");
    }
    if (!a.PlotPath.empty()) plot_ = &outputs.Add(a.PlotPath);
    if (!a.FilmPath.empty()) {
        film_file_ = &outputs.Add(a.FilmPath);
        film_ = std::make_unique<TFilmWriter>(film_file_->Stream(), film_speed_);
    }
}

TRunPictures::~TRunPictures() = default;

TChartImage TRunPictures::DrawOnTheGreen(const TRunArgs& a, const TPuttResult& r) const {
    // The course in the raster's coordinates: the centre's place over the
    // green, its height along the plane's normal included (a fraction of a
    // millimetre sideways).
    const TGreenSurface& green = *Params.Surface;
    TGreenCourse course;
    course.Outcome = OutcomeName(r.Outcome);
    course.Points.reserve(course_->Samples().size());
    for (const TCourseSample& s : course_->Samples()) {
        const TRasterPoint p = green.ToRaster(s.X, s.Y, s.Z);
        course.Points.push_back({p.X, p.Y});
    }
    // The line it was struck along, as far as the hole: its direction in
    // the frame is the aim's, from +x towards +y.
    if (!course_->Samples().empty()) {
        const TCourseSample& start = course_->Samples().front();
        double c = 1, s = 0;
        CosSinDegrees(TextToFloat(a.Aim, '.'), c, s);
        const double d = std::hypot(start.X, start.Y);  // m, to the hole's centre
        const TRasterPoint end = green.ToRaster(start.X + d * c, start.Y + d * s, start.Z);
        course.AimedAt = TGreenPoint{end.X, end.Y};
    }
    TGreenPictureOptions options;
    const std::string offset = TextToFloat(a.Offset, '.') != 0 ? ", offset " + a.Offset + " m" : std::string();
    const std::string aim = TextToFloat(a.Aim, '.') != 0 ? ", aim " + a.Aim + " degrees" : std::string();
    options.Title = std::filesystem::path(green.Grid().Source).filename().string() + ": putt at " + a.Speed +
                    " m/s" + offset + aim + ", " + course.Outcome;
    const TRasterPoint hole = green.ToRaster(0, 0, 0);
    options.Hole = TGreenPoint{hole.X, hole.Y};
    options.Around = kPathGreenAround;
    return DrawGreenPicture(green.Grid(), options, &course);
}

std::int64_t TRunPictures::ObserveEvery() const { return course_ ? 1 : frame_steps_; }

void TRunPictures::Observe(std::int64_t step, unsigned contacts) {
    if (course_) course_->Observe(step, contacts);
    if (film_ && step % frame_steps_ == 0) {
        film_->AddFrame(step);
        film_file_->ThrowIfFailed();  // a full disk or a closed FIFO ends the putt
        last_frame_ = step;
    }
}

void TRunPictures::Finish(const TRunArgs& a, const TPuttResult& r) {
    if (course_) course_->Finish(r.Steps);
    if (film_) {
        if (last_frame_ != r.Steps) film_->AddFrame(r.Steps);
        film_->Finish();
        film_file_->ThrowIfFailed();
    }
    if (path_top_) {
        const TPathPictures pictures = DrawPathPictures(*course_);
        pictures.Top.WritePng(path_top_->Stream());
        pictures.Side.WritePng(path_side_->Stream());
    }
    if (path_green_) DrawOnTheGreen(a, r).WritePng(path_green_->Stream());
    if (plot_) {
        const std::string aim = TextToFloat(a.Aim, '.') != 0 ? ", aim " + a.Aim + " degrees" : std::string();
        const std::string title = "Putt at " + a.Speed + " m/s, offset " + a.Offset + " m" + aim + ": " +
                                  std::string(OutcomeName(r.Outcome)) + " (" + FormatGeneral(r.Final.Time, 6) + " s)";
        DrawRunPlot(*course_, title).WritePng(plot_->Stream());
    }
}

}  // namespace putt::cli
