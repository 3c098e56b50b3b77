#include "cli/commands.h"

#include <fstream>
#include <numeric>
#include <optional>

#include "cli/course_csv.h"
#include "cli/map_chart.h"
#include "cli/number_format.h"
#include "cli/output_file.h"
#include "cli/run_pictures.h"
#include "cli/view_frames.h"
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

// Writes the CSV of `file` to `path`, or to `out` if `path` is empty, and
// the chart; the CSV appears only once the chart is written too.
void WriteMapOutputs(const TMapFile& file, const std::string& csv_path, const std::string& png_path,
                     std::ostream& out) {
    std::optional<TOutputFile> csv;
    if (!csv_path.empty()) csv.emplace(csv_path);
    WriteMapCsv(csv ? csv->Stream() : out, file);
    if (!png_path.empty()) SaveMapChart(file, png_path);
    if (csv) csv->Commit();
}

}  // namespace

int RunCommand(const TRunArgs& a, std::ostream& out) {
    // The texts first, with the window's messages, before any file is touched.
    TextToFloat(a.Offset, '.');
    TextToFloat(a.Speed, '.');
    const double limit = TimeLimitOf(a.TimeLimit);  // s
    if (a.Every < 1) throw TUsageError("--every must be at least 1");
    if (a.PngEvery < 0) throw TUsageError("--png-every must not be negative");
    if (a.PngEvery > 0 && a.PngPrefix.empty()) throw TUsageError("--png-every needs --png");
    TRunPictures pictures(a, StepsForTime(limit));

    std::optional<TOutputFile> csv;
    if (!a.CsvPath.empty()) {
        csv.emplace(a.CsvPath);
        WriteCourseHeader(csv->Stream());
    }
    // Fail on an unwritable picture before the putt, not after it. The
    // frames of --png-every go to the same directory.
    if (!a.PngPrefix.empty()) TOutputFile top(a.PngPrefix + "-top.png"), side(a.PngPrefix + "-side.png");
    std::int64_t last_row = -1;  // step of the last CSV row
    const auto observe = [&](std::int64_t step) {
        const unsigned contacts = step == 0 ? 0u : LastStepContacts;
        if (csv && step % a.Every == 0) {
            WriteCourseRow(csv->Stream(), step, Ball, contacts);
            last_row = step;
        }
        if (a.PngEvery > 0 && step % a.PngEvery == 0)
            SaveViews(a.PngPrefix + "-top-" + Padded(step) + ".png", a.PngPrefix + "-side-" + Padded(step) + ".png");
        pictures.Observe(step, contacts);
    };
    std::int64_t every = a.PngEvery > 0 ? std::gcd(a.Every, a.PngEvery) : a.Every;
    if (pictures.ObserveEvery() > 0) every = std::gcd(every, pictures.ObserveEvery());
    const TPuttResult r = RunPutt({a.Speed, a.Offset, StepsForTime(limit)}, observe, every);

    // The final state always ends the course and makes the still pictures.
    if (csv && last_row != r.Steps) WriteCourseRow(csv->Stream(), r.Steps, Ball, r.Steps ? LastStepContacts : 0u);
    pictures.Finish(a, r);
    if (!a.PngPrefix.empty()) SaveViews(a.PngPrefix + "-top.png", a.PngPrefix + "-side.png");
    if (csv) csv->Commit();
    pictures.Commit();
    PrintSummary(out, r);
    return 0;
}

TMapGrid MapGridOf(const TMapArgs& a) {
    TMapGrid grid;
    grid.Speed = {TextToFloat(a.SpeedMin, '.'), TextToFloat(a.SpeedMax, '.'), TextToFloat(a.SpeedStep, '.')};
    grid.Offset = {TextToFloat(a.OffsetMin, '.'), TextToFloat(a.OffsetMax, '.'), TextToFloat(a.OffsetStep, '.')};
    grid.TimeLimit = TimeLimitOf(a.TimeLimit);
    ValidateMapGrid(grid);
    return grid;
}

int MapCommand(const TMapArgs& a, std::ostream& out) {
    const TMapGrid grid = MapGridOf(a);
    const TShard shard = ParseShard(a.Shard);
    if (static_cast<std::size_t>(shard.Count) > grid.CellCount())
        throw TUsageError("--" + ShardCountError(shard, grid));
    if (!shard.Whole() && !a.PngPath.empty())
        throw TUsageError("--png needs the whole map: draw the chart when merging the shards");
    if (a.Threads < 1) throw TUsageError("--threads must be at least 1");
    // Fail on an unwritable output before hours of computing, not after.
    if (!a.CsvPath.empty()) TOutputFile probe(a.CsvPath);
    if (!a.PngPath.empty()) TOutputFile probe(a.PngPath);

    const std::vector<TMapRow> rows = ComputeMap(grid, shard, a.Threads, a.Progress);
    WriteMapOutputs(MakeMapFile(grid, shard, rows), a.CsvPath, a.PngPath, out);
    return 0;
}

int MergeCommand(const TMergeArgs& a, std::ostream& out) {
    std::vector<TMapFile> shards;
    for (const std::string& path : a.Inputs) shards.push_back(ReadMapFile(path));
    WriteMapOutputs(MergeShards(shards, a.Inputs), a.CsvPath, a.PngPath, out);
    return 0;
}

void SaveMapChart(const TMapFile& file, const std::string& path) {
    const TChartLayout layout = MapChartLayout(file.Grid);
    TChartImage image(layout.Width, layout.Height, {255, 255, 255});
    DrawMapChart(image, file.Grid, file.Outcomes());
    TOutputFile png(path);
    image.WritePng(png.Stream());
    png.Commit();
}

}  // namespace putt::cli
