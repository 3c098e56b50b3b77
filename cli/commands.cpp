#include "cli/commands.h"

#include <fstream>
#include <numeric>

#include "params/params_file.h"
#include "putts/course_csv.h"
#include "pictures/map_chart.h"
#include "maps/refine.h"
#include "putts/number_format.h"
#include "outputs/output_file.h"
#include "pictures/png_writer.h"
#include "cli/run_pictures.h"
#include "pictures/view_frames.h"
#include "sim/number_text.h"
#include "sim/step.h"
#include "views/raster_canvas.h"

namespace putt::cli {
namespace {


double TimeLimitOf(const std::string& text) {
    const double limit = TextToFloat(text, '.');  // s
    if (!(limit > 0 && limit <= kMaxTimeLimit))
        throw TUsageError("--time-limit must be above 0 and at most " + FormatGeneral(kMaxTimeLimit, 6) + " s");
    return limit;
}

// The parameter file of `path` (the defaults if empty), and the time limit
// text: --time-limit if given, else the file's, else the option's default.
TParamsFile ParamsOf(const std::string& path) {
    return path.empty() ? TParamsFile{} : ReadParamsFile(path);
}

double TimeLimitOf(const std::string& text, bool given, const TParamsFile& file) {
    return !given && file.TimeLimit ? *file.TimeLimit : TimeLimitOf(text);
}

std::string Padded(std::int64_t step) {
    std::string digits = std::to_string(step);
    return std::string(digits.size() < 8 ? 8 - digits.size() : 0, '0') + digits;
}

void PrintSummary(std::ostream& out, const TPuttResult& r) {
    const auto g = [](double v) { return FormatGeneral(v, 6); };
    out << "outcome: " << OutcomeName(r.Outcome) << '\n';
    if (r.Outcome == TOutcome::Error) out << "error: " << r.Message << '\n';
    out << "time: " << g(r.Final.Time) << " s, "
        << (r.Outcome == TOutcome::Error ? "stopped by the error"
            : r.AtRest                   ? "at rest"
                                         : "time limit reached")
        << " after " << r.Steps << " steps\n";
    out << "final position: x = " << g(r.Final.X) << " m, y = " << g(r.Final.Y) << " m, z = " << g(r.Final.Z)
        << " m\n";
    out << "steps touching: green " << r.StepsTouching(skGreen) << ", bottom " << r.StepsTouching(skBottom)
        << ", wall " << r.StepsTouching(skWall) << ", rim " << r.StepsTouching(skRim) << '\n';
    out << "deepest point: z = " << g(r.DeepestZ) << " m at t = " << g(r.DeepestTime) << " s\n";
}

TMapFile ReadMapFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + path + "'");
    return ReadMapCsv(in, path);
}

// The outputs of map and merge: the CSV (to `out` when `csv` is null) and
// the chart, replaced together once both are written.
void WriteMapOutputs(const TMapFile& file, TOutputSet& outputs, TOutputFile* csv, TOutputFile* png,
                     std::ostream& out) {
    WriteMapCsv(csv ? csv->Stream() : out, file);
    if (png) WriteMapChart(file, png->Stream());
    if (!csv && !out.flush()) throw std::runtime_error("cannot write standard output");
    outputs.Commit();
}

}  // namespace

int RunCommand(const TRunArgs& a, std::ostream& out) {
    // The texts first, with the window's messages, before any file is touched.
    TextToFloat(a.Offset, '.');
    TextToFloat(a.Speed, '.');
    const TParamsFile file = ParamsOf(a.ParamsPath);
    const double limit = TimeLimitOf(a.TimeLimit, a.TimeLimitGiven, file);  // s
    UseUserParams(file.Params);  // before StepsForTime, which counts steps of its time step
    if (a.Every < 1) throw TUsageError("--every must be at least 1");
    if (a.PngEvery < 0) throw TUsageError("--png-every must not be negative");
    if (a.PngEvery > 0 && a.PngPrefix.empty()) throw TUsageError("--png-every needs --png");
    TRunPictures pictures(a, StepsForTime(limit));

    // Every output is opened before the putt, so that a place that cannot be
    // written is reported at once, and all are replaced together at the end.
    TOutputSet outputs;
    TOutputFile* csv = a.CsvPath.empty() ? nullptr : &outputs.Add(a.CsvPath);
    TOutputFile* top = a.PngPrefix.empty() ? nullptr : &outputs.Add(a.PngPrefix + "-top.png");
    TOutputFile* side = a.PngPrefix.empty() ? nullptr : &outputs.Add(a.PngPrefix + "-side.png");
    pictures.Open(a, outputs);
    if (csv) WriteCourseHeader(csv->Stream());
    std::int64_t last_row = -1;  // step of the last CSV row
    const auto observe = [&](std::int64_t step) {
        const unsigned contacts = step == 0 ? 0u : LastStepContacts;
        if (csv && step % a.Every == 0) {
            WriteCourseRow(csv->Stream(), step, Ball, contacts);
            csv->ThrowIfFailed();  // a full disk or a closed FIFO ends the putt
            last_row = step;
        }
        if (a.PngEvery > 0 && step % a.PngEvery == 0) {
            // Each frame is closed at once (thousands may follow), and
            // replaces its file with the others at the end.
            TOutputFile& frame_top = outputs.Add(a.PngPrefix + "-top-" + Padded(step) + ".png");
            TOutputFile& frame_side = outputs.Add(a.PngPrefix + "-side-" + Padded(step) + ".png");
            WriteViews(frame_top.Stream(), frame_side.Stream());
            frame_top.Finish();
            frame_side.Finish();
        }
        pictures.Observe(step, contacts);
    };
    std::int64_t every = a.PngEvery > 0 ? std::gcd(a.Every, a.PngEvery) : a.Every;
    if (pictures.ObserveEvery() > 0) every = std::gcd(every, pictures.ObserveEvery());
    const TPuttResult r = RunPutt({a.Speed, a.Offset, StepsForTime(limit)}, observe, every);

    // The final state always ends the course and makes the still pictures.
    if (csv && last_row != r.Steps) WriteCourseRow(csv->Stream(), r.Steps, Ball, r.Steps ? LastStepContacts : 0u);
    pictures.Finish(a, r);
    if (top) WriteViews(top->Stream(), side->Stream());
    outputs.Commit();
    PrintSummary(out, r);
    return 0;
}

TMapGrid MapGridOf(const TMapArgs& a) {
    TMapGrid grid;
    grid.Speed = {TextToFloat(a.SpeedMin, '.'), TextToFloat(a.SpeedMax, '.'), TextToFloat(a.SpeedStep, '.')};
    grid.Offset = {TextToFloat(a.OffsetMin, '.'), TextToFloat(a.OffsetMax, '.'), TextToFloat(a.OffsetStep, '.')};
    const TParamsFile file = ParamsOf(a.ParamsPath);
    grid.TimeLimit = TimeLimitOf(a.TimeLimit, a.TimeLimitGiven, file);
    grid.ToRest = a.ToRest;
    grid.Refine = a.Refine;
    grid.Params = file.Params;
    ValidateMapGrid(grid);
    ValidateRefine(grid);
    return grid;
}

int MapCommand(const TMapArgs& a, std::ostream& out) {
    const TMapGrid grid = MapGridOf(a);
    const TShard shard = ParseShard(a.Shard);
    if (static_cast<std::size_t>(shard.Count) > ShardUnits(grid))
        throw TUsageError("--" + ShardUnitsError(shard, grid));
    if (!shard.Whole() && !a.PngPath.empty())
        throw TUsageError("--png needs the whole map: draw the chart when merging the shards");
    if (a.Threads < 1) throw TUsageError("--threads must be at least 1");
    // Opened before hours of computing, so that an output that cannot be
    // written is reported at once.
    TOutputSet outputs;
    TOutputFile* csv = a.CsvPath.empty() ? nullptr : &outputs.Add(a.CsvPath);
    TOutputFile* png = a.PngPath.empty() ? nullptr : &outputs.Add(a.PngPath);

    TRefineProgress level_progress;
    if (a.Progress) level_progress = [&](int, std::size_t done, std::size_t total) { a.Progress(done, total); };
    const std::vector<TMapRow> rows = grid.Refine ? ComputeRefinedMap(grid, shard, a.Threads, level_progress)
                                                  : ComputeMap(grid, shard, a.Threads, a.Progress);
    WriteMapOutputs(MakeMapFile(grid, shard, rows), outputs, csv, png, out);
    return 0;
}

int MergeCommand(const TMergeArgs& a, std::ostream& out) {
    std::vector<TMapFile> shards;
    for (const std::string& path : a.Inputs) shards.push_back(ReadMapFile(path));
    const TMapFile whole = MergeShards(shards, a.Inputs);
    TOutputSet outputs;
    TOutputFile* csv = a.CsvPath.empty() ? nullptr : &outputs.Add(a.CsvPath);
    TOutputFile* png = a.PngPath.empty() ? nullptr : &outputs.Add(a.PngPath);
    WriteMapOutputs(whole, outputs, csv, png, out);
    return 0;
}

int ParamsCommand(const TParamsArgs& a, std::ostream& out) {
    const TParamsFile file = ParamsOf(a.ParamsPath);
    out << ParamsFileText(file.Params, file.TimeLimit.value_or(kDefaultTimeLimit));
    return 0;
}

}  // namespace putt::cli
