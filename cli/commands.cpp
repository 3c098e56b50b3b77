/*
 * Carries out the commands for a single putt, a map of putts, the merging of map shards, the
 * listing of parameters, the search for an aim and the report on a green's height raster. Texts
 * from the command line are turned into numbers and checked first, and a bad one throws
 * TUsageError. Where a command writes files, it opens them in a TOutputSet, fills their streams
 * and calls Commit, so they are replaced together. The single putt works through shared state:
 * UseUserParams must come before the step count and the putt, and the observer then reads Ball and
 * LastStepContacts. Maps pass their parameters inside the grid instead, and may keep a journal
 * from which an interrupted run goes on.
 */
#include "cli/commands.h"

#include <exception>
#include <filesystem>
#include <cmath>
#include <memory>
#include <numeric>

#include "inputs/heights_text.h"
#include "maps/aim_search.h"
#include "params/params_file.h"
#include "putts/course_csv.h"
#include "maps/journal.h"
#include "pictures/map_chart.h"
#include "maps/refine.h"
#include "putts/number_format.h"
#include "outputs/output_file.h"
#include "pictures/png_writer.h"
#include "cli/run_pictures.h"
#include "pictures/view_frames.h"
#include "params/stimp.h"
#include "pictures/green_picture.h"
#include "rasters/green_figures.h"
#include "rasters/raster_reader.h"
#include "sim/angles.h"
#include "sim/green_surface.h"
#include "sim/number_text.h"
#include "sim/step.h"
#include "views/raster_canvas.h"

namespace putt::cli {
namespace {


std::string Cells(std::size_t count) { return std::to_string(count) + (count == 1 ? " cell" : " cells"); }
std::string Putts(std::size_t count) { return std::to_string(count) + (count == 1 ? " putt" : " putts"); }

// The range is tested as a negated condition, so a NaN would be refused as well: no comparison
// with it is true.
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

// A limit on the command line wins over the file's, even when it equals the option's default; that
// is why the flag is needed beside the text. When the file's value is taken, the text is not
// parsed at all.
double TimeLimitOf(const std::string& text, bool given, const TParamsFile& file) {
    return !given && file.TimeLimit ? *file.TimeLimit : TimeLimitOf(text);
}

// The approach of --approach and --handover (a distance only with the
// rolling approach).
void ApproachOf(const std::string& approach, const std::string& handover, TApproach& to, double& distance) {
    // Both results are set on every normal return: an empty handover leaves kDefaultHandover in
    // place, whichever approach was named. A handover text together with the exact approach
    // throws, rather than being quietly ignored.
    const std::optional<TApproach> a = ApproachFromName(approach);
    if (!a) throw TUsageError("--approach must be 'exact' or 'rolling', not '" + approach + "'");
    to = *a;
    distance = kDefaultHandover;
    if (handover.empty()) return;
    if (to != TApproach::Rolling) throw TUsageError("--handover needs --approach rolling");
    distance = TextToFloat(handover, '.');
    ValidateHandover(distance);
}

// Zeros on the left up to eight digits, so that frame names sort in step order: 250 becomes
// 00000250. A longer number is kept whole; the size is compared before subtracting because the
// unsigned difference would otherwise wrap to a huge count.
std::string Padded(std::int64_t step) {
    std::string digits = std::to_string(step);
    return std::string(digits.size() < 8 ? 8 - digits.size() : 0, '0') + digits;
}

// Besides the result it reads the global Params, so it must run while the parameters of this putt
// are still in use.
void PrintSummary(std::ostream& out, const TPuttResult& r) {
    const auto g = [](double v) { return FormatGeneral(v, 6); };
    out << "outcome: " << OutcomeName(r.Outcome) << '\n';
    if (r.Outcome == TOutcome::Error) out << "error: " << r.Message << '\n';
    // The order of the cases matters: an error hides how the putt ended, and leaving the green is
    // named before rest is looked at. Only what is left over counts as reaching the time limit.
    out << "time: " << g(r.Final.Time) << " s, "
        << (r.Outcome == TOutcome::Error       ? "stopped by the error"
            : r.Ended == TEnded::OffGreen      ? "off the green"
            : r.AtRest                         ? "at rest"
                                               : "time limit reached")
        << " after " << r.Steps << " steps\n";
    out << "final position: x = " << g(r.Final.X) << " m, y = " << g(r.Final.Y) << " m, z = " << g(r.Final.Z)
        << " m\n";
    if (Params.Surface) {
        // On a real green, where the centre ended in the raster's own
        // coordinates (metres east and north), to a tenth of a millimetre.
        const TRasterPoint p = Params.Surface->ToRaster(r.Final.X, r.Final.Y, r.Final.Z);
        out << "on the raster: x = " << FormatFixed(p.X, 4) << " m, y = " << FormatFixed(p.Y, 4) << " m\n";
    }
    out << "steps touching: green " << r.StepsTouching(skGreen) << ", bottom " << r.StepsTouching(skBottom)
        << ", wall " << r.StepsTouching(skWall) << ", rim " << r.StepsTouching(skRim) << '\n';
    out << "deepest point: z = " << g(r.DeepestZ) << " m at t = " << g(r.DeepestTime) << " s\n";
}

// What the rolling approach did, after the summary (the step counts above
// are those of the steps simulated).
void PrintRolled(std::ostream& out, const TPuttResult& r) {
    // Steps includes the rolled ones, hence the subtraction. With 2000 steps, 1500 of them rolled,
    // and a Dt of 0.001 s, it prints 1.5 s by the rolling model and 500 steps simulated.
    const double rolled = static_cast<double>(r.RolledSteps) * Params.Dt;  // s
    out << "rolling approach: " << FormatGeneral(rolled, 6) << " s by the rolling model, "
        << r.Steps - r.RolledSteps << " steps simulated\n";
}

// The outputs of map and merge: the CSV (to `out` when `csv` is null) and
// the chart, replaced together once both are written.
void WriteMapOutputs(const TMapFile& file, TOutputSet& outputs, TOutputFile* csv, TOutputFile* png,
                     std::ostream& out) {
    // With no CSV file the rows go straight to `out`, while the chart may still be a file waiting
    // in `outputs`.
    WriteMapCsv(csv ? csv->Stream() : out, file);
    if (png) WriteMapChart(file, png->Stream());
    // Flushing brings out a write error that buffering would hide. It comes before Commit, so a
    // failed standard output throws while the chart has not yet replaced its file.
    if (!csv && !out.flush()) throw std::runtime_error("cannot write standard output");
    outputs.Commit();
}

}  // namespace

// Makes one putt and writes its course, its still pictures and its frames. The aim, offset and
// speed are parsed at the top just for their errors; the putt itself is given the texts.
int RunCommand(const TRunArgs& a, std::ostream& out) {
    // The texts first, with the window's messages, before any file is touched.
    TextToFloat(a.Aim, '.');
    TextToFloat(a.Offset, '.');
    TextToFloat(a.Speed, '.');
    TApproach approach = TApproach::Exact;
    double handover = kDefaultHandover;  // m
    ApproachOf(a.Approach, a.Handover, approach, handover);
    const TParamsFile file = ParamsOf(a.ParamsPath);
    // Taken from the file before its parameters are put to use, as the file may set the limit too.
    const double limit = TimeLimitOf(a.TimeLimit, a.TimeLimitGiven, file);  // s
    UseUserParams(file.Params);  // before StepsForTime, which counts steps of its time step
    if (a.Every < 1) throw TUsageError("--every must be at least 1");
    if (a.PngEvery < 0) throw TUsageError("--png-every must not be negative");
    if (a.PngEvery > 0 && a.PngPrefix.empty()) throw TUsageError("--png-every needs --png");
    TRunPictures pictures(a, StepsForTime(limit));

    // Every output is opened before the putt, so that a place that cannot be
    // written is reported at once, and all are replaced together at the end.
    TOutputSet outputs;
    // These pointers stay in use while the observer adds more frames to the same set, so the set
    // must keep its files at fixed addresses. Null stands for an output that was not asked for.
    TOutputFile* csv = a.CsvPath.empty() ? nullptr : &outputs.Add(a.CsvPath);
    TOutputFile* top = a.PngPrefix.empty() ? nullptr : &outputs.Add(a.PngPrefix + "-top.png");
    TOutputFile* side = a.PngPrefix.empty() ? nullptr : &outputs.Add(a.PngPrefix + "-side.png");
    pictures.Open(a, outputs);
    if (csv) WriteCourseHeader(csv->Stream());
    // No step is negative, so -1 can never equal the final step, and a course without any row yet
    // still gets its last one.
    std::int64_t last_row = -1;  // step of the last CSV row
    const auto observe = [&](std::int64_t step) {
        // At step 0 no step of this putt has been made, so LastStepContacts has nothing to say
        // about it and the contacts are given as none.
        const unsigned contacts = step == 0 ? 0u : LastStepContacts;
        if (csv && step % a.Every == 0) {
            WriteCourseRow(csv->Stream(), step, Ball, contacts);
            csv->ThrowIfFailed();  // a full disk or a closed FIFO ends the putt
            // Remembered so that the final state is not written twice when the putt ends on a step
            // that already has a row.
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
    // One interval has to serve all the observers, so it is their greatest common divisor, and the
    // tests inside the observer pick out the steps of each. With a row every 10 steps and a frame
    // every 4, the observer is called every 2: step 8 gives a frame, step 10 a row and step 20
    // both.
    std::int64_t every = a.PngEvery > 0 ? std::gcd(a.Every, a.PngEvery) : a.Every;
    if (pictures.ObserveEvery() > 0) every = std::gcd(every, pictures.ObserveEvery());
    // The step budget is counted with the time step now in use, the same count that the pictures
    // were given above.
    TPuttSetup setup{a.Speed, a.Offset, StepsForTime(limit)};
    setup.AimText = a.Aim;
    setup.Approach = approach;
    setup.Handover = handover;
    const TPuttResult r = RunPutt(setup, observe, every);

    // The final state always ends the course and makes the still pictures.
    if (csv && last_row != r.Steps) WriteCourseRow(csv->Stream(), r.Steps, Ball, r.Steps ? LastStepContacts : 0u);
    // Must follow the putt, as it takes the result, and precede Commit, which closes the set of
    // outputs.
    pictures.Finish(a, r);
    // Testing one pointer is enough: both depend on the same prefix, so they are null together or
    // set together.
    if (top) WriteViews(top->Stream(), side->Stream());
    // Committed before the summary, so the summary is printed only when the files are in place.
    outputs.Commit();
    PrintSummary(out, r);
    if (approach == TApproach::Rolling) PrintRolled(out, r);
    return 0;
}

// Builds the whole grid from the texts and checks it before returning, so the map command never
// sees an unchecked one. It opens no output.
TMapGrid MapGridOf(const TMapArgs& a) {
    TMapGrid grid;
    grid.Speed = {TextToFloat(a.SpeedMin, '.'), TextToFloat(a.SpeedMax, '.'), TextToFloat(a.SpeedStep, '.')};
    if (a.AimGiven && a.OffsetGiven)
        throw TUsageError("give either the offsets (--offset-*) or the aims (--aim-*) of the map, not both");
    // The grid has one second axis, called Offset, and this flag tells whether its numbers are
    // offsets or aims. With neither kind given, the offsets' texts are used.
    grid.OverAim = a.AimGiven;
    if (grid.OverAim)
        grid.Offset = {TextToFloat(a.AimMin, '.'), TextToFloat(a.AimMax, '.'), TextToFloat(a.AimStep, '.')};
    else
        grid.Offset = {TextToFloat(a.OffsetMin, '.'), TextToFloat(a.OffsetMax, '.'), TextToFloat(a.OffsetStep, '.')};
    const TParamsFile file = ParamsOf(a.ParamsPath);
    grid.TimeLimit = TimeLimitOf(a.TimeLimit, a.TimeLimitGiven, file);
    grid.ToRest = a.ToRest;
    grid.Refine = a.Refine;
    grid.Params = file.Params;
    ApproachOf(a.Approach, a.Handover, grid.Approach, grid.Handover);
    // Both checks need the complete grid, so they come after the approach and the parameters have
    // been filled in.
    ValidateMapGrid(grid);
    ValidateRefine(grid);
    return grid;
}

// Computes a map or one shard of it. A refined map goes straight from the computing to the
// outputs; any other may write its finished cells to a journal, and either finishes normally or
// throws TInterrupted when stopped.
int MapCommand(const TMapArgs& a, std::ostream& out) {
    const TMapGrid grid = MapGridOf(a);
    const TShard shard = ParseShard(a.Shard);
    // The shards are cut from the grid's units, so asking for more shards than there are units is
    // refused here, before an output is opened.
    if (static_cast<std::size_t>(shard.Count) > ShardUnits(grid))
        throw TUsageError("--" + ShardUnitsError(shard, grid));
    if (!shard.Whole() && !a.PngPath.empty())
        throw TUsageError("--png needs the whole map: draw the chart when merging the shards");
    if (a.Threads < 1) throw TUsageError("--threads must be at least 1");
    if (a.Resume && a.CsvPath.empty())
        throw TUsageError("--resume needs -o: the journal to go on from is beside the output file");
    // Each level of a refined map is chosen by the outcomes of the level
    // before; it keeps no journal (a signal ends it at once, leaving no
    // temporary), and its shards are the way to cut it into pieces.
    if (a.Resume && grid.Refine)
        throw TUsageError("--resume: a refined map keeps no journal; run it again, or in shards (--shard K/N)");
    // Opened before hours of computing, so that an output that cannot be
    // written is reported at once.
    TOutputSet outputs;
    TOutputFile* csv = a.CsvPath.empty() ? nullptr : &outputs.Add(a.CsvPath);
    TOutputFile* png = a.PngPath.empty() ? nullptr : &outputs.Add(a.PngPath);
    if (grid.Refine) {
        TRefineProgress level_progress;
        // The level number is dropped, so the caller's progress shows the cells done and the total
        // as reported for each level. Without a callback the hook stays empty.
        if (a.Progress) level_progress = [&](int, std::size_t done, std::size_t total) { a.Progress(done, total); };
        const std::vector<TMapRow> rows = ComputeRefinedMap(grid, shard, a.Threads, level_progress);
        WriteMapOutputs(MakeMapFile(grid, shard, rows), outputs, csv, png, out);
        return 0;
    }
    // Every finished cell goes to the journal at once; a device or a FIFO,
    // written as the map goes, has none.
    // A name too long for ".partial" (NAME_MAX, 255 bytes) has none either.
    std::unique_ptr<TMapJournal> journal;
    // Only the last component of the path is measured. The suffix adds 8 bytes, so a name of 247
    // bytes still fits and one of 248 does not.
    const bool journal_fits = std::filesystem::path(JournalPath(a.CsvPath)).filename().string().size() <= 255;
    std::error_code ignored;
    // Asked before the journal is opened, because afterwards the file would be there in either
    // case. The overload with an error code makes a failed look-up count as "not there" instead of
    // throwing.
    const bool journal_existed = journal_fits && std::filesystem::exists(JournalPath(a.CsvPath), ignored);
    if (csv && !csv->InPlace() && journal_fits)
        journal = std::make_unique<TMapJournal>(JournalPath(a.CsvPath), grid, shard, a.Resume);
    else if (a.Resume)
        throw TUsageError("--resume needs -o to name a regular file: '" + a.CsvPath + "' has no journal");
    // A failure other than a signal (an output that cannot be written, a
    // full disk) leaves the directory as it found it, as every command
    // does: a journal this run created goes with the temporaries; one it
    // resumed stays, with the rows it gained.
    struct TRemoveOnFailure {
        // Not owned. The guard is declared after the unique_ptr, so it is destroyed first and the
        // journal is still alive when its destructor runs.
        TMapJournal* Journal;
        // False from the start for a journal that was there before this run, and set to false
        // later when an interruption means to keep the rows.
        bool Armed;
        // A count above zero means the scope is being left by an exception. A normal return
        // removes nothing here; the success path calls Remove itself.
        ~TRemoveOnFailure() {
            if (Armed && Journal && std::uncaught_exceptions() > 0) Journal->Remove();
        }
    } remove_on_failure{journal.get(), !journal_existed};
    if (journal && !journal->Kept().empty() && a.Notes)
        *a.Notes << "putt: resuming from " << journal->Path() << ": " << Cells(journal->Kept().size()) << " kept\n";

    TBatchHooks hooks{a.Progress, {}, nullptr};
    if (a.Stop) {
        // The computing gets a pointer to the caller's flag, so a request made while it runs is
        // seen without copying anything.
        hooks.Stop = &a.Stop->Requested;
        a.Stop->Honoured = true;
    }
    // Holds the computing once the journal has the given number of rows, until a stop is
    // requested, so that an interruption can be placed at a known point. The wait blocks while the
    // flag is false and returns at once if it is already true.
    if (a.HoldAtRows && journal && a.Stop) {
        const auto hold = [&a, &journal] {
            if (journal->Count() >= *a.HoldAtRows) a.Stop->Requested.wait(false);
        };
        hold();  // a journal resumed with that many rows already
        // The hook holds its own copy of the closure, but that closure refers to `a` and
        // `journal`, which both outlive the computing.
        hooks.Finished = [hold](std::size_t, const TPuttResult&) { hold(); };
    }
    bool stopped = false;
    TMapFile file = ComputeMapJournaled(grid, shard, a.Threads, journal.get(), hooks, stopped);
    if (a.Stop) a.Stop->Honoured = false;
    if (stopped) {
        std::size_t cells = 0;  // of the shard
        // Contains yields a bool, which adds 1 for a cell of this shard and 0 for another. The
        // message thus compares with the shard's share and not with the whole grid.
        for (std::size_t cell = 0; cell < grid.CellCount(); ++cell) cells += shard.Contains(cell);
        if (!journal)
            throw TInterrupted("interrupted: " + std::to_string(file.Lines.size()) + " of " + std::to_string(cells) +
                               " cells were done, none kept (only a map written with -o FILE keeps a journal)");
        journal->Close();
        // The throw below unwinds through the guard, which would otherwise delete the very journal
        // that the message tells the user to resume from.
        remove_on_failure.Armed = false;
        throw TInterrupted("interrupted: " + std::to_string(journal->Count()) + " of " + std::to_string(cells) +
                           " cells kept in " + journal->Path() + "; the same command with --resume goes on from them");
    }
    WriteMapOutputs(file, outputs, csv, png, out);
    if (journal) journal->Remove();  // after the outputs: a crash between leaves a journal that resumes to them
    return 0;
}

// Depends on the output path alone, so repeating a command with the same -o finds the journal of
// the earlier run.
std::string JournalPath(const std::string& csv_path) { return csv_path + ".partial"; }

// All inputs are read and merged before an output is opened, so a bad shard stops the command
// while the output files are untouched. The paths go along with the shards in the same order.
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

// Prints the parameters in effect: the file's, or the defaults when no path is given. A file that
// sets no time limit is shown with the default one.
int ParamsCommand(const TParamsArgs& a, std::ostream& out) {
    const TParamsFile file = ParamsOf(a.ParamsPath);
    out << ParamsFileText(file.Params, file.TimeLimit.value_or(kDefaultTimeLimit));
    return 0;
}

namespace {

// One range of three texts, all given or none (then `fallback`).
TAxis AxisOf(const std::string& min, const std::string& max, const std::string& step, const char* name,
             const TAxis& fallback) {
    // Each bool counts as 0 or 1. A minimum and a maximum without a step give 2, which is neither
    // none nor all, and the message names the three options from `name`.
    const int given = !min.empty() + !max.empty() + !step.empty();
    if (given == 0) return fallback;
    if (given != 3) throw TUsageError(std::string("give all of --") + name + "-min, --" + name + "-max and --" + name +
                                      "-step, or none");
    return {TextToFloat(min, '.'), TextToFloat(max, '.'), TextToFloat(step, '.')};
}

}  // namespace

// Computes a map of speeds and aims, finds the best putt in it, then repeats that putt without the
// hole to tell how far it would run past. The files are committed before the findings are printed,
// so they exist even when no putt is holed.
int AimCommand(const TAimArgs& a, std::ostream& out) {
    const auto g = [](double v) { return FormatGeneral(v, 6); };
    // "1 degree", "-1 degree", "0.5 degrees": one angle, by the text shown.
    const auto degrees = [&](double v) {
        // Judged by the text because rounding can make a 1: 1.0000001 is shown as 1 at six digits
        // and takes the singular.
        const std::string text = g(v);
        return text + (text == "1" || text == "-1" ? " degree" : " degrees");
    };
    TParamsFile file = ParamsOf(a.ParamsPath);
    // On a real green the putt runs from the file's start to its hole.
    const std::shared_ptr<const TGreenSurface> green = GreenSurfaceOf(file.Params);
    if (green && a.DistanceGiven)
        throw TUsageError("--distance: on a real green the putt runs from the parameter file's start to its hole");
    const double distance = green ? green->StartDistance() : TextToFloat(a.Distance, '.');  // m
    if (!(distance >= file.Params.HoleRadius && distance <= 1000))
        throw TUsageError("--distance must be from the hole's radius (" + g(file.Params.HoleRadius) +
                          " m) to 1000 m");
    const double width = TextToFloat(a.AimWidth, '.');  // degrees
    if (!(width > 0 && width <= 90)) throw TUsageError("--aim-width must be above 0 and at most 90 degrees");
    // Must come before the default grid is built from these parameters. On a real green the start
    // is left as the file has it.
    if (!green) file.Params.StartDistance = distance;
    const double limit = TimeLimitOf(a.TimeLimit, a.TimeLimitGiven, file);  // s

    TMapGrid grid = DefaultAimGrid(file.Params, width, 11, 17, limit);
    // Each axis is replaced on its own, so giving just the speeds keeps the default aims, and the
    // reverse.
    grid.Speed = AxisOf(a.SpeedMin, a.SpeedMax, a.SpeedStep, "speed", grid.Speed);
    grid.Offset = AxisOf(a.AimMin, a.AimMax, a.AimStep, "aim", grid.Offset);
    ApproachOf(a.Approach, a.Handover, grid.Approach, grid.Handover);
    ValidateMapGrid(grid);
    if (a.Threads < 1) throw TUsageError("--threads must be at least 1");
    TOutputSet outputs;
    TOutputFile* csv = a.CsvPath.empty() ? nullptr : &outputs.Add(a.CsvPath);
    TOutputFile* png = a.PngPath.empty() ? nullptr : &outputs.Add(a.PngPath);

    // A default TShard stands for the whole map, and the same one is passed on when the file is
    // made from the rows.
    const std::vector<TMapRow> rows = ComputeMap(grid, TShard{}, a.Threads, a.Progress);
    const TMapFile map = MakeMapFile(grid, TShard{}, rows);
    if (csv) WriteMapCsv(csv->Stream(), map);
    if (png) WriteMapChart(map, png->Stream());
    outputs.Commit();

    const TUserParams& u = grid.Params;
    out << "putt: " << g(distance) << " m to the hole's centre, green " << g(StimpReading(u)) << " ft on the stimpmeter";
    if (green)
        out << ", a real green whose plane at the hole falls " << g(green->Slope()) << " % towards "
            << g(green->SlopeDirection()) << " degrees";
    else if (u.Slope != 0)
        out << ", slope " << g(u.Slope) << " % falling towards " << degrees(u.SlopeDirection);
    out << '\n';
    out << "map: speeds " << grid.Speed.ValueText(0) << " to " << grid.Speed.ValueText(grid.Speed.Count() - 1)
        << " m/s by " << g(grid.Speed.Step) << ", aims " << grid.Offset.ValueText(0) << " to "
        << grid.Offset.ValueText(grid.Offset.Count() - 1) << " degrees by " << g(grid.Offset.Step) << ": "
        << Putts(grid.CellCount()) << '\n';
    // Empty when nothing was holed. That is a finding and not a failure, so the command still
    // returns 0.
    const std::optional<TAimResult> r = FindAim(grid, rows);
    if (!r) {
        out << "holed: none of the putts of the map: widen the ranges (--aim-width, --speed-*, --aim-*)\n";
        return 0;
    }
    out << "holed: " << r->Holed << " of " << Putts(grid.CellCount()) << '\n';
    // One step is added to the width because each aim of the grid stands for a strip one step
    // wide. Holing from -0.5 to 0.5 degrees by 0.25 makes 1.25 degrees, and a single holing aim
    // counts as 0.25 wide, not 0.
    out << "aim: " << degrees(r->Aim) << " (at " << g(r->Speed) << " m/s it holes from " << g(r->AimFrom) << " to "
        << g(r->AimTo) << " degrees: " << degrees(r->AimTo - r->AimFrom + grid.Offset.Step) << " wide)\n";
    out << "speed: " << g(r->Speed) << " m/s (at " << degrees(r->Aim) << " it holes from " << g(r->SpeedFrom)
        << " to " << g(r->SpeedTo) << " m/s: " << g(r->SpeedTo - r->SpeedFrom + grid.Speed.Step) << " m/s wide)\n";
    if (r->AtTheEdge)
        out << "note: the holing region reaches the edge of the map: widen the ranges to see all of it\n";
    // The speed and aim are passed as the grid's own texts, looked up by index, so this is the
    // map's putt again and not one from rounded numbers.
    const TPuttResult past =
        PuttWithoutTheHole(u, grid.Speed.ValueText(r->SpeedIndex), grid.Offset.ValueText(r->AimIndex), limit,
                           grid.Approach, grid.Handover);
    if (past.Outcome == TOutcome::Error) {
        out << "without the hole: error: " << past.Message << '\n';
    } else if (!past.AtRest) {
        out << "without the hole: still moving at the time limit\n";
    } else {
        double c = 1, s = 0;
        CosSinDegrees(r->Aim, c, s);
        // The final position is measured from the hole's centre and projected on the aim's
        // direction. A ball at rest at (0.3, 0.4) is 0.5 m away; with an aim of 0 degrees it is
        // 0.3 m past, with 90 degrees 0.4 m. A negative value means that it stopped short.
        const double along = past.Final.X * c + past.Final.Y * s;  // m, along the aim line past the centre
        const double miss = std::hypot(past.Final.X, past.Final.Y);  // m
        out << "without the hole: at rest " << g(miss) << " m from the hole's centre, " << g(along)
            << " m past it along the aim line (x = " << g(past.Final.X) << " m, y = " << g(past.Final.Y) << " m)\n";
    }
    return 0;
}

}  // namespace putt::cli

namespace putt::cli {
namespace {

// A compass point for a direction in degrees from +x (east) towards +y
// (north).
std::string Compass(double direction) {
    static const char* const kPoints[] = {"east", "north-east", "north", "north-west",
                                          "west", "south-west", "south", "south-east"};
    // Adding half a sector, 22.5, centres each point on its direction, and adding 360 keeps small
    // negative angles positive for fmod. 350 gives 12.5 / 45, index 0, east; -90 gives 292.5 / 45
    // = 6.5, index 6, south.
    const double turns = std::fmod(direction + 360 + 22.5, 360) / 45;
    return kPoints[static_cast<int>(turns) % 8];
}

// "X,Y" as two numbers, for --hole.
TGreenPoint PointOf(const std::string& text) {
    // Splits at the first comma: "12.5,-3" gives 12.5 and -3. Anything after a second comma stays
    // in the second text and is left to TextToFloat.
    const auto comma = text.find(',');
    if (comma == std::string::npos) throw TUsageError("--hole must be X,Y (the raster's coordinates, m)");
    return {TextToFloat(text.substr(0, comma), '.'), TextToFloat(text.substr(comma + 1), '.')};
}

}  // namespace

// Describes a height raster and, if a hole is given, the plane and the cup there. The report goes
// to `out` as it is made up; the picture and the heights text are optional files.
int GreenCommand(const TGreenArgs& a, std::ostream& out) {
    const double contour = TextToFloat(a.Contour, '.');  // m
    if (!(contour >= 0.001 && contour <= 10)) throw TUsageError("--contour must be from 0.001 to 10 m");
    const double plane_radius = TextToFloat(a.PlaneRadius, '.');  // m
    if (!(plane_radius > 0 && plane_radius <= 10)) throw TUsageError("--plane-radius must be above 0 and at most 10 m");
    const std::optional<TGreenPoint> hole = a.Hole.empty() ? std::nullopt : std::optional(PointOf(a.Hole));
    THeightGrid grid = ReadHeightRaster(a.Heights);
    // Adds the outline to the grid already read, so it must follow the heights and precede the
    // figures, which count the cells of the putting surface.
    if (!a.Outline.empty()) ReadOutlineRaster(a.Outline, grid);
    const TGreenFigures f = DescribeGreen(grid);
    if (f.SurfaceCells == 0) throw TRasterError(a.Heights + ": no cell with a height on the outline's putting surface");

    // The hole, checked before any file is written.
    std::optional<TPlaneFit> plane;
    // Column first, then row, as CellAt returns them and HasHeight takes them.
    std::optional<std::pair<int, int>> hole_cell;
    if (hole) {
        const std::string at = "--hole " + FormatExact(hole->X) + "," + FormatExact(hole->Y);
        // The order is needed: there must be a cell before its height can be asked for, and a
        // height there before a plane is fitted around it.
        hole_cell = grid.CellAt(hole->X, hole->Y);
        if (!hole_cell) throw TUsageError(at + " is off the raster " + a.Heights);
        if (!grid.HasHeight(hole_cell->first, hole_cell->second))
            throw TUsageError(at + " lies where " + a.Heights + " has no height");
        plane = FitPlane(grid, hole->X, hole->Y, plane_radius);
        if (!plane)
            throw TUsageError(at + ": no plane fits the green within " + FormatExact(plane_radius) +
                              " m of it (a cell there has no height)");
    }
    TOutputSet outputs;
    TOutputFile* png = a.PngPath.empty() ? nullptr : &outputs.Add(a.PngPath);
    TOutputFile* heights_text = a.HeightsTextPath.empty() ? nullptr : &outputs.Add(a.HeightsTextPath);

    const auto g = [](double v, int digits) { return FormatGeneral(v, digits); };
    out << "green: " << a.Heights << '\n';
    if (!a.Outline.empty()) out << "outline: " << a.Outline << '\n';
    out << "extent: x " << g(f.West, 10) << " to " << g(f.East, 10) << " m, y " << g(f.South, 10) << " to "
        << g(f.North, 10) << " m (" << f.Columns << " x " << f.Rows << " cells)\n";
    out << "cell: " << g(f.Cell, 6) << " m\n";
    out << "putting surface: " << g(f.Area, 10) << " m² (" << f.SurfaceCells << " cells"
        << (f.FromOutline ? ", from the outline" : ", every cell with a height") << ")\n";
    out << "heights on it: " << g(f.Lowest, 7) << " to " << g(f.Highest, 7) << " m, " << g(f.Highest - f.Lowest, 3)
        << " m apart\n";
    // Without a cell that has a slope there is no mean or largest value to print, so the line is
    // left out.
    if (f.SlopeCells > 0)
        out << "slope on it: mean " << g(f.MeanGrade, 3) << " %, largest " << g(f.MaxGrade, 3) << " % at x = "
            << g(f.MaxGradeX, 10) << ", y = " << g(f.MaxGradeY, 10)
            << " m (central differences of the cell heights, over " << g(2 * f.Cell, 3) << " m)\n";
    if (!grid.PinZones.empty())
        out << "where a hole may be cut: " << g(f.PinZoneArea[0], 5) << " m² with a slope of at most 3 %, "
            << g(f.PinZoneArea[1], 5) << " m² at most 2 %, " << g(f.PinZoneArea[2], 5) << " m² at most 1.5 %\n";
    if (hole) {
        // Both optionals can be read without a test here: with a hole given, an empty cell or an
        // empty plane has already thrown.
        const auto [column, row] = *hole_cell;
        out << "hole: x = " << g(hole->X, 10) << ", y = " << g(hole->Y, 10) << " m (column " << column << ", row "
            << row << "), height " << g(plane->Height, 7) << " m\n";
        // The residual is in metres and is shown in millimetres, so 0.0042 is printed as 4.2.
        out << "plane at the hole: falls " << g(plane->Grade(), 3) << " % towards " << g(plane->FallDirection(), 4)
            << " degrees from +x towards +y (" << Compass(plane->FallDirection()) << "), fitted within "
            << g(plane_radius, 3) << " m to " << plane->Cells << " cells, residual " << g(plane->Residual * 1000, 2)
            << " mm\n";
        std::string cup;
        // The first case that fits decides: being off the surface comes before the slope, and a
        // fitted plane that is too steep comes before the zone of the cell. Without zones the
        // slope alone gives the verdict.
        if (!grid.OnGreen(column, row))
            cup = "off the putting surface";
        else if (plane->Grade() > kMaxCupGrade)
            cup = "too steep to cut a cup (over " + g(kMaxCupGrade, 3) + " %)";
        else if (grid.PinZones.empty())
            cup = "a cup may be cut here (at most " + g(kMaxCupGrade, 3) + " %)";
        else {
            static const char* const kTiers[] = {"on the putting surface, but outside the zones where a hole may be cut",
                                                 "where a hole may be cut (a slope of at most 3 %)",
                                                 "where a hole may be cut (a slope of at most 2 %)",
                                                 "where a hole may be cut (a slope of at most 1.5 %)"};
            // The zones are stored row after row, so with 100 columns the cell at column 5 of row
            // 2 is entry 205. Widening `row` first keeps the product out of int. Values above 3
            // share the last text, which keeps the index inside the table.
            cup = kTiers[std::min<int>(3, grid.PinZones[static_cast<std::size_t>(row) * grid.Columns + column])];
        }
        out << "cup: " << cup << '\n';
    }
    if (png) {
        TGreenPictureOptions options;
        // Only the file's name goes into the title, without its directories.
        options.Title = std::filesystem::path(a.Heights).filename().string();
        options.ContourInterval = contour;
        options.Hole = hole;
        DrawGreenPicture(grid, options).WritePng(png->Stream());
    }
    if (heights_text) {
        const auto name = [](const std::string& path) { return std::filesystem::path(path).filename().string(); };
        heights_text->Stream() << HeightsText(
            grid, "The heights of " + name(a.Heights) +
                      (a.Outline.empty() ? std::string() : " and the outline of " + name(a.Outline)) +
                      ", made by putt green --heights-text.");
    }
    // Reached once the picture and the text have both been written, so an exception in either
    // leaves neither file replaced.
    outputs.Commit();
    return 0;
}

}  // namespace putt::cli
