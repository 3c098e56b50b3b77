// putt: the putting simulation without a window. Parses the command line and
// hands over to the commands; exit status 0 on success, 2 for a bad option,
// number, parameter file or raster, 1 for anything else that fails (a file,
// standard output, shards that do not fit); a map stopped by a signal ends
// with the signal's status (130 for SIGINT, 143 for SIGTERM).
#include <pthread.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

#include "cli/commands.h"
#include "cli/odds_command.h"
#include "maps/refine.h"
#include "params/params_file.h"
#include "rasters/raster_reader.h"
#include "outputs/output_file.h"
#include "putts/number_format.h"
#include "sim/float_errors.h"

namespace {

using namespace putt;
using namespace putt::cli;

// The outcomes and what "at rest" means, for the help of every command.
std::string OutcomesHelp() {
    // The figures joined in through std::to_string and FormatGeneral follow the simulation's
    // constants (the check interval is held in seconds, hence the factor 1e3 for ms). Those typed
    // inside the literals, such as 0.459, 11.3 % and 7.8 %, are plain text: a change of the
    // constants does not carry over to them.
    return "Outcomes:\n"
           "  holed       at rest in the cup, or still in the cup below green level at the time limit\n"
           "  lipped out  touched the rim or the cup wall, or went below green level, and came to\n"
           "              rest outside the hole\n"
           "  missed      never touched the hole and came to rest\n"
           "  moving      outside the cup and not at rest at the time limit\n"
           "  error       the simulation raised a floating-point error (the message says which)\n"
           "\n"
           "At rest: the speed of the ball's centre and the surface speed of its horizontal spin\n"
           "(ball radius x |(WX, WY)|) both below the rest speed at " + std::to_string(kRestChecks) +
           " checks in a row, one every\n" + FormatGeneral(kRestCheckInterval * 1e3, 6) +
           " ms of simulated time (rounded to whole steps) whatever the time step. The rest speed\n"
           "is " + FormatGeneral(kRestSpeed, 6) + " m/s up to a time step of " + FormatGeneral(kRestSpeedStep, 6) +
           " s and grows with the step above it (" + FormatGeneral(RestSpeed(1e-4), 6) +
           " m/s\nat 0.0001 s): near rest the ball's velocity keeps flipping sign and it bounces on the\n"
           "green by amounts that grow with the step; that counts as rest. On a sloped green a ball\n"
           "outside the cup is never at rest where the green cannot hold it: at a slope (%) of\n"
           "350 f rolling_arm / ball radius or more, f the share of steps on which a ball lying on\n"
           "the green touches it (0.459 at the green's restitution 0.4): 11.3 % on the default\n"
           "green, 7.8 % at stimp 10.";
}

// A one-line progress bar on standard error, redrawn in place.
void ShowProgress(std::size_t done, std::size_t total) {
    // Called by a command with the putts finished so far and the number in all. The bar is a fixed
    // number of characters wide, so that each redraw covers the one before it.
    constexpr int kWidth = 40;  // characters
    // The product is taken before the division, since done / total in whole numbers would be 0
    // until the end: 30 of 120 putts give 40 * 30 / 120 = 10 characters filled and 30 left as
    // dots. A total of 0 gives a full bar and 100 % instead of a division by zero.
    const int filled = total ? static_cast<int>(kWidth * done / total) : kWidth;
    // The carriage return goes back to the start of the line without starting a new one. The two
    // temporary strings live until the call has returned, so their c_str() pointers hold for as
    // long as fprintf reads them.
    std::fprintf(stderr, "\r[%s%s] %3d%% %zu/%zu putts", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(),
                 total ? static_cast<int>(100 * done / total) : 100, done, total);
    // Only the finished bar ends its line. A run that stops earlier leaves the cursor behind the
    // bar, which is why RunTool writes a newline itself before the message of an interrupted map.
    if (done == total) std::fputc('\n', stderr);
    // The bar has no newline until it is finished, so a flush puts it on the screen whatever
    // buffering stderr has.
    std::fflush(stderr);
}

// SIGINT, SIGTERM and SIGHUP (a Ctrl-C, a batch system's time limit or
// cancel, a logout) are blocked on every thread and taken by one thread of
// their own, so that the clean-up runs as ordinary code: a map that is
// computing stops itself and keeps its journal; anything else ends at once
// with its temporaries removed. Either way the process then ends by the
// signal, so its parent sees the usual status (130, 143, 129).
TStopSignal StopSignal;
// The signal that came last, 0 before the first. WatchSignals writes it on its own thread and
// RunTool reads it on the main thread once a map has stopped, hence the atomic.
std::atomic<int> SignalNumber{0};

// Ends the process by the signal itself instead of by an exit status, and never returns. Both the
// watching thread and the main thread call it: the first when no map will take the request, the
// second once a map has stopped with TInterrupted.
[[noreturn]] void EndBySignal(int signal) {
    // This has to come first: the raise below ends the process without unwinding any stack, so no
    // destructor gets to remove a temporary file afterwards.
    RemoveTemporariesForExit();
    // With the default action back in place the signal terminates the process, and a shell reports
    // 128 plus its number: SIGINT is 2, which gives 130.
    std::signal(signal, SIG_DFL);
    // main blocked the signal on every thread, and raise sends it to the calling thread alone.
    // Blocked, it would only stay pending there, so it is unblocked first, and for this thread
    // only.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached: the default action ends the process
}

// Those of the three that the process was not started ignoring (nohup
// ignores SIGHUP, a shell SIGINT for a job in the background): an ignored
// signal stays ignored.
sigset_t StopSignals() {
    // Worked out once, at the call from main, and kept. The mask set in main and the sigwait in
    // WatchSignals must name the same signals, because sigwait needs the signals it waits for to
    // be blocked; a second look could differ once EndBySignal has changed an action.
    static const sigset_t set = [] {
        sigset_t s;
        // A sigset_t has no defined content until it is emptied, so this must come before the
        // first sigaddset.
        sigemptyset(&s);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            // The word struct is needed here, as the function sigaction hides the type of the same
            // name.
            struct sigaction old {};
            // With a null new action the call only reads the current one. Under nohup, SIGHUP
            // reads as SIG_IGN and stays out, which leaves SIGINT and SIGTERM in the set. A signal
            // whose action cannot be read stays out too.
            if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaddset(&s, signal);
        }
        return s;
    }();
    return set;
}

// The body of the signal thread, which loops until the process ends. Honoured decides who acts on
// a signal: if a command has set it, the exchange clears it and the loop goes on while that
// command stops itself; the next signal then finds it false and ends the process here. With no
// command watching, the first signal already does so.
void WatchSignals() {
    const sigset_t set = StopSignals();
    for (;;) {
        int signal = 0;
        // sigwait returns an error number instead of setting errno. After a failure there is no
        // signal to handle, so it waits again.
        if (::sigwait(&set, &signal) != 0) continue;
        // The number is stored before Requested is set. A map that sees the request and throws can
        // therefore rely on SignalNumber being the real signal and not 0 when RunTool passes it to
        // EndBySignal.
        SignalNumber = signal;
        StopSignal.Requested = true;
        StopSignal.Requested.notify_all();  // a map held for the tests (TMapArgs::HoldAtRows) goes on
        // A second signal while a map stops ends the process at once.
        if (!StopSignal.Honoured.exchange(false)) EndBySignal(signal);
    }
}

// PUTT_TEST_HOLD_AT_ROWS=N, for the tests of interrupted maps only: a map
// whose journal holds N rows starts no further putt until a signal comes,
// so that the tests' signal finds it running at a known point, whatever the
// machine's load, however cheap its putts.
std::optional<std::size_t> HoldAtRows() {
    // A variable that is unset, not a decimal number or negative counts as no hold at all, without
    // a message. 0 is a valid value and means a hold before any row is in the journal.
    const char* text = std::getenv("PUTT_TEST_HOLD_AT_ROWS");
    std::int64_t rows = 0;
    // The null test stands first because getenv gives a null pointer for an unset variable, and
    // the || then skips ParseDecimal.
    if (!text || !ParseDecimal(text, rows) || rows < 0) return std::nullopt;
    // Negative values are gone by now, so the cast cannot turn one into a huge count of rows.
    return static_cast<std::size_t>(rows);
}

// The message goes to standard error, so it never mixes with a CSV or report on standard output.
// The status is handed back so that a caller can report and leave in one return statement.
int Fail(const std::string& message, int status) {
    std::cerr << "putt: error: " << message << '\n';
    return status;
}

// CLI11 reads integers as strtoll does with base 0 ("0x10" is 16, "010" is
// 8) and clamps what does not fit; a count here is plain decimal digits and
// must fit. The text is handed on in its plain form.
std::string CheckWholeNumber(std::string& text) {
    // CLI11's contract for such a function: an empty result accepts the text, anything else is the
    // error message. The text comes by reference, and what is left in it is what CLI11 converts
    // next.
    std::int64_t value = 0;
    if (!ParseDecimal(text, value)) return "'" + text + "' is not a whole number";
    // Written back without leading zeros, the number can no longer be taken for octal: a text read
    // here as ten reaches CLI11 as "10", not "010".
    text = std::to_string(value);
    return {};
}
// To be attached with transform, not check: check makes a validator non-modifying, so the
// rewritten text would be lost. transform also puts it ahead of the validators already there, so a
// Range then tests the plain decimal form. The empty description adds nothing to the help.
const CLI::Validator kWholeNumber(CheckWholeNumber, "");

// --handover, for every command that takes --approach.
void AddHandoverOption(CLI::App& command, std::string& handover) {
    // The option is bound to the caller's string by reference, so that string must outlive the
    // parse. It stays empty when the option is not given, which means the default; the help
    // therefore takes the figure from kDefaultHandover and not from the string.
    command.add_option("--handover", handover,
                        "the rolling approach's handover distance from the hole's edge (m; default " +
                            FormatGeneral(kDefaultHandover, 6) + ")")
        ->type_name("NUMBER");
}

// --approach and --handover, as run, map and aim take them.
void AddApproachOptions(CLI::App& command, std::string& approach, std::string& handover) {
    // The names in type_name only label the value in the help. Nothing is compared with them here,
    // and the command gets the text as it was typed.
    command.add_option("--approach", approach,
                       "how the ball rolls away from the hole: 'exact', every step of 1 us by the time step, or\n"
                       "'rolling', by the model of a ball rolling without slipping beyond the handover distance\n"
                       "from the hole's edge, in steps of 1 ms (see docs/rolling.md)")
        ->type_name("exact|rolling")->capture_default_str();
    // Kept as a function of its own because odds takes --handover too but declares its --approach
    // differently.
    AddHandoverOption(command, handover);
}

// "--speed=" with nothing after the '=' would make CLI11 take the next
// argument as the value ("--speed= --time-limit=1" sets the speed to
// "--time-limit=1"); an empty value is refused instead, in either form.
std::string EmptyValueIn(int argc, char** argv) {
    // Looks at the raw arguments, before CLI11 has paired options with values, and gives the name
    // of the first option that ends in a bare '='. Counting starts at 1 to pass over the program's
    // name.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // After a lone "--" everything is positional, so a file name there may end in '='.
        if (arg == "--") break;
        // The '=' must be both the first and the last one: "--speed=" has it at index 7 of 8
        // characters and is returned as "--speed", while "--csv=a=" has its first at index 5 and
        // passes, since its value is "a=". The length test leaves out "--=", which names no
        // option.
        if (arg.size() > 3 && arg.starts_with("--") && arg.back() == '=' && arg.find('=') == arg.size() - 1)
            return arg.substr(0, arg.size() - 1);
    }
    // Empty means that nothing was found; both callers test for that.
    return {};
}

// The counterpart for after the parse, which catches a value given as a separate empty argument,
// as in --speed "". Defaults do not appear in results(), so an option that was not typed is never
// reported. Positional arguments are not looked at.
std::string EmptyValueIn(const CLI::App& command) {
    for (const CLI::Option* option : command.get_options())
        if (option->nonpositional())
            for (const std::string& value : option->results())
                if (value.empty()) return option->get_name();
    return {};
}

// Parses the command line and runs the command; returns the exit status.
int RunTool(int argc, char** argv) {
    // The options below are bound by reference to the fields of the argument structs, so each
    // struct is a local that lives until its command has run. The order after the declarations
    // matters: the raw arguments are checked, then parsed, then the "given" flags are read from
    // the parse, and only then does one command start.
    CLI::App app{"Putts on the golf green simulation, without a window: one putt, or a capture map of\n"
                 "which speeds and lines hole the putt.",
                 "putt"};
    // Exactly one subcommand must be named. The dispatch at the end relies on this when it takes
    // whatever is left to be merge.
    app.require_subcommand(1);
    app.footer(OutcomesHelp());

    // The physical quantities stay text here and are parsed by the commands, so NUMBER is only a
    // label in the help. capture_default_str prints what a field holds at the moment it is called,
    // so the initial values in the struct are also the documented defaults.
    TRunArgs run;
    CLI::App* run_cmd = app.add_subcommand(
        "run", "One putt from the start position (0.06 m short of the hole's centre), run until the ball\n"
               "is at rest or the time limit; prints the outcome and a summary.");
    run_cmd->add_option("--speed", run.Speed, "initial speed (m/s), along +x unless --aim turns it")->type_name("NUMBER")->capture_default_str();
    run_cmd->add_option("--offset", run.Offset,
                        "offset of the start on the y axis (m); with --aim, sideways, square to the direction\n"
                        "the ball is struck in")
        ->type_name("NUMBER")->capture_default_str();
    run_cmd->add_option("--aim", run.Aim,
                        "degrees off the line to the hole that the ball is struck, from +x towards +y: it starts\n"
                        "on that line, the start distance short of the hole's centre, and is aimed off it")
        ->type_name("NUMBER")->capture_default_str();
    run_cmd->add_option("--time-limit", run.TimeLimit, "simulated time at most (s)")->type_name("NUMBER")->capture_default_str();
    run_cmd->add_option("--csv", run.CsvPath, "write the course as CSV: step, Time and every state field")->type_name("FILE");
    run_cmd->add_option("--every", run.Every, "steps between CSV rows (the final state is always written)")->type_name("N")
        ->capture_default_str()->transform(kWholeNumber);
    run_cmd->add_option("--png", run.PngPrefix,
                        "write the top and side views of the final state as PREFIX-top.png, PREFIX-side.png")
        ->type_name("PREFIX");
    run_cmd->add_option("--png-every", run.PngEvery,
                        "also write the views every N steps as PREFIX-top-<step>.png, PREFIX-side-<step>.png")
        ->type_name("N")->transform(kWholeNumber);
    run_cmd->add_option("--path", run.PathPrefix,
                        "draw the ball centre's path, coloured by time, over the views of the final state as\n"
                        "PREFIX-path-top.png, PREFIX-path-side.png; on a real green also over the green's\n"
                        "picture as PREFIX-path-green.png")
        ->type_name("PREFIX");
    run_cmd->add_option("--film", run.FilmPath, "write a film of both views as an animated GIF")->type_name("FILE");
    // FilmEvery and FilmSpeed start out empty, so there is no value for capture_default_str to
    // show. The help names their defaults by hand and has to be kept in step with the command.
    run_cmd->add_option("--film-every", run.FilmEvery, "simulated time between film frames (ms, default 10)")
        ->type_name("NUMBER");
    run_cmd->add_option("--film-speed", run.FilmSpeed,
                        "the film's speed: 1 plays in real time (default), 0.1 ten times slower")
        ->type_name("NUMBER");
    run_cmd->add_option("--plot", run.PlotPath, "plot the centre's height z(t) and speed |v|(t) as a PNG file")
        ->type_name("FILE");
    run_cmd->add_option("--params", run.ParamsPath,
                        "the parameter file (TOML, see `putt params`); its time limit applies unless\n"
                        "--time-limit is given")
        ->type_name("FILE");
    AddApproachOptions(*run_cmd, run.Approach, run.Handover);
    run_cmd->footer(OutcomesHelp());

    TMapArgs map;
    // hardware_concurrency may return 0 where the count is not known, and the maximum makes that
    // one thread. It is set before --threads is declared so that the help shows this machine's
    // number.
    map.Threads = std::max(1u, std::thread::hardware_concurrency());
    CLI::App* map_cmd = app.add_subcommand(
        "map", "A capture map: one putt per cell of a grid of speeds x offsets, in parallel; writes a CSV\n"
               "row per cell (in grid order, the same bytes for any number of threads) and a chart.");
    map_cmd->add_option("--speed-min", map.SpeedMin, "first speed (m/s)")->type_name("NUMBER")->capture_default_str();
    map_cmd->add_option("--speed-max", map.SpeedMax, "last speed (m/s)")->type_name("NUMBER")->capture_default_str();
    map_cmd->add_option("--speed-step", map.SpeedStep, "speed step (m/s)")->type_name("NUMBER")->capture_default_str();
    map_cmd->add_option("--offset-min", map.OffsetMin, "first offset on the y axis (m)")->type_name("NUMBER")->capture_default_str();
    map_cmd->add_option("--offset-max", map.OffsetMax, "last offset (m)")->type_name("NUMBER")->capture_default_str();
    map_cmd->add_option("--offset-step", map.OffsetStep, "offset step (m)")->type_name("NUMBER")->capture_default_str();
    // The aim fields hold a usable range even when nobody asked for a map over aims, so their
    // values cannot tell which kind of map is wanted; AimGiven, set after the parse, does.
    map_cmd->add_option("--aim-min", map.AimMin,
                        "first aim (degrees; a map over speed x aim in place of the offsets, see run --aim)")
        ->type_name("NUMBER")->capture_default_str();
    map_cmd->add_option("--aim-max", map.AimMax, "last aim (degrees)")->type_name("NUMBER")->capture_default_str();
    map_cmd->add_option("--aim-step", map.AimStep, "aim step (degrees)")->type_name("NUMBER")->capture_default_str();
    map_cmd->add_option("--time-limit", map.TimeLimit, "simulated time per putt at most (s)")->type_name("NUMBER")->capture_default_str();
    map_cmd->add_flag("--to-rest", map.ToRest,
                      "run every putt to rest or to the time limit (by default each stops as soon as its\n"
                      "outcome can no longer change, with the same outcome)");
    // Each level halves both steps: with L = 2 a speed step of 0.1 becomes 0.025, and the 21
    // default speeds from 0.5 to 2.5 become 20 * 4 + 1 = 81.
    map_cmd->add_option("--refine", map.Refine,
                        "the map of the grid made 2^L times finer along both axes, computed only where the\n"
                        "outcome changes: a square of computed points that agree is filled, one that does not\n"
                        "is split, down to the fine grid (see docs/cli.md)")
        ->type_name("L")->capture_default_str()->transform(kWholeNumber)->check(CLI::Range(0, kMaxRefine));
    // The range refuses 0, which would leave no worker to compute anything.
    map_cmd->add_option("--threads", map.Threads, "worker threads")->type_name("N")->capture_default_str()
        ->transform(kWholeNumber)->check(CLI::Range(1, 4096));
    // Without --refine, 2/3 stands for the cells whose number leaves 1 when divided by 3: 1, 4, 7
    // and so on. Neighbouring cells thus fall to different shards.
    map_cmd->add_option("--shard", map.Shard,
                        "compute only part K of N: the cells whose number (speed-major, from 0) modulo N is K-1;\n"
                        "with --refine, the K-th of N runs of consecutive squares of the grid (speed-major)")
        ->type_name("K/N")
        ->capture_default_str();
    map_cmd->add_option("-o,--output", map.CsvPath, "the CSV file (default: standard output)")->type_name("FILE");
    map_cmd->add_option("--png", map.PngPath, "the chart as a PNG file (whole maps only)")->type_name("FILE");
    map_cmd->add_option("--params", map.ParamsPath,
                        "the parameter file (TOML, see `putt params`); its time limit applies unless\n"
                        "--time-limit is given; the map's header records the values that differ from the defaults")
        ->type_name("FILE");
    AddApproachOptions(*map_cmd, map.Approach, map.Handover);
    map_cmd->add_flag("--resume", map.Resume,
                      "go on from the journal FILE.partial that an interrupted map with -o FILE left (each\n"
                      "finished cell is kept there as the map runs); computes only the missing cells");
    map_cmd->footer(OutcomesHelp() +
                    "\n\nThe column 'ended' says why a putt stopped: 'decided' (its outcome could no longer\n"
                    "change), 'at rest', 'time limit' or 'error'; time, x, y, z and the step counts are those\n"
                    "of that moment.");

    TMergeArgs merge;
    CLI::App* merge_cmd = app.add_subcommand(
        "merge", "Joins the CSV files of all N shards of one map (from map --shard K/N) into the whole\n"
                 "map's CSV, the same bytes a single map run writes, and its chart.");
    // A positional option bound to a vector takes any number of files, and required() turns a
    // merge with none into a parse error.
    merge_cmd->add_option("shards", merge.Inputs, "the shards' CSV files, in any order")->type_name("FILE")->required();
    merge_cmd->add_option("-o,--output", merge.CsvPath, "the CSV file (default: standard output)")->type_name("FILE");
    merge_cmd->add_option("--png", merge.PngPath, "the chart as a PNG file")->type_name("FILE");

    TAimArgs aim;
    // Set for each command that computes maps, as every argument struct has a thread count of its
    // own.
    aim.Threads = std::max(1u, std::thread::hardware_concurrency());
    CLI::App* aim_cmd = app.add_subcommand(
        "aim", "The line that holes a putt of a given length on the green of --params: a capture map over\n"
               "speed x aim, the aim and speed in the middle of the region that holes, the region's width in\n"
               "aim and in speed, and where that putt would have stopped without the hole.");
    aim_cmd->add_option("--distance", aim.Distance, "from the start to the hole's centre (m)")->type_name("NUMBER")
        ->capture_default_str();
    aim_cmd->add_option("--params", aim.ParamsPath, "the parameter file (the green's stimp, slope, ...)")
        ->type_name("FILE");
    aim_cmd->add_option("--aim-width", aim.AimWidth,
                        "half the default range of aims (degrees), about the line the slope's break suggests")
        ->type_name("NUMBER")->capture_default_str();
    // The six range texts start out empty, and that is how a range left to the command differs
    // from one typed in. For this reason no default is printed for them.
    aim_cmd->add_option("--speed-min", aim.SpeedMin, "first speed (m/s), in place of the default range")->type_name("NUMBER");
    aim_cmd->add_option("--speed-max", aim.SpeedMax, "last speed (m/s)")->type_name("NUMBER");
    aim_cmd->add_option("--speed-step", aim.SpeedStep, "speed step (m/s)")->type_name("NUMBER");
    aim_cmd->add_option("--aim-min", aim.AimMin, "first aim (degrees), in place of the default range")->type_name("NUMBER");
    aim_cmd->add_option("--aim-max", aim.AimMax, "last aim (degrees)")->type_name("NUMBER");
    aim_cmd->add_option("--aim-step", aim.AimStep, "aim step (degrees)")->type_name("NUMBER");
    aim_cmd->add_option("--time-limit", aim.TimeLimit, "simulated time per putt at most (s)")->type_name("NUMBER")
        ->capture_default_str();
    aim_cmd->add_option("--threads", aim.Threads, "worker threads")->type_name("N")->capture_default_str()
        ->transform(kWholeNumber)->check(CLI::Range(1, 4096));
    aim_cmd->add_option("-o,--output", aim.CsvPath, "write the map as CSV (as putt map writes it)")->type_name("FILE");
    aim_cmd->add_option("--png", aim.PngPath, "the map's chart as a PNG file")->type_name("FILE");
    AddApproachOptions(*aim_cmd, aim.Approach, aim.Handover);
    aim_cmd->footer(OutcomesHelp());

    TGreenArgs green;
    CLI::App* green_cmd = app.add_subcommand(
        "green", "Describes a real green read from rasters: its extent and cell, the putting surface's area,\n"
                 "its heights and slopes, the plane at a hole; draws it as a green book does (--png).");
    green_cmd->add_option("heights", green.Heights,
                          "the raster of the green's heights (m): GeoTIFF, or any raster GDAL reads")
        ->type_name("FILE")->required();
    green_cmd->add_option("--outline", green.Outline,
                          "the raster of its putting surface on the same grid: 255 or no-data off it, 0 to 3 on\n"
                          "it (1 to 3: a hole may be cut)")
        ->type_name("FILE");
    green_cmd->add_option("--hole", green.Hole, "the hole's centre in the raster's coordinates (m)")
        ->type_name("X,Y");
    green_cmd->add_option("--png", green.PngPath,
                          "draw the green: heights as colour, contours, the fall line, the putting surface's\n"
                          "edge, where a hole may be cut, the hole")
        ->type_name("FILE");
    green_cmd->add_option("--heights-text", green.HeightsTextPath,
                          "write the grid of heights and outline as plain text (NAME.heights), exact, for the\n"
                          "page, which reads no rasters, and any [green] surface")
        ->type_name("FILE");
    green_cmd->add_option("--contour", green.Contour, "height between contour lines (m)")->type_name("NUMBER")
        ->capture_default_str();
    green_cmd->add_option("--plane-radius", green.PlaneRadius,
                          "the radius of the plane fitted at the hole (m), as [hole] plane_radius")
        ->type_name("NUMBER")->capture_default_str();
    TOddsArgs odds;
    odds.Threads = std::max(1u, std::thread::hardware_concurrency());
    CLI::App* odds_cmd = app.add_subcommand(
        "odds", "The odds of a real stroke, which starts a little off its aim and a little too firm or too\n"
                "soft: a capture map over speed x aim integrated against the stroke's spread gives the make\n"
                "probability, the probability of three putts or more, the expected putts and where misses\n"
                "stop, for the stroke asked about (--aim, --speed) or the best for making, and the strokes\n"
                "best for making and for expected putts. --distances gives the curve over distance.");
    odds_cmd->add_option("--params", odds.ParamsPath, "the parameter file (the green's stimp, slope, ...)")
        ->type_name("FILE");
    odds_cmd->add_option("--distance", odds.Distance, "from the start to the hole's centre (m)")->type_name("NUMBER")
        ->capture_default_str();
    odds_cmd->add_option("--distances", odds.Distances,
                         "the curve over these distances (m), as CSV (on standard output and with -o) and a\n"
                         "chart (--png), beside the PGA Tour's make percentages")
        ->type_name("D1,D2,...");
    odds_cmd->add_option("--skill", odds.Skill,
                         "the stroke model of Bansal and Broadie (2008): tour (aim 1 degree, length 6.5 %) or\n"
                         "amateur (1.5 degrees, 8.5 %); execution errors alone, no green reading (default tour)")
        ->type_name("NAME");
    odds_cmd->add_option("--aim-sd", odds.AimSd, "a stroke model of your own: the aim's standard deviation (degrees)")
        ->type_name("NUMBER");
    odds_cmd->add_option("--length-sd", odds.LengthSd,
                         "and the length's relative standard deviation (percent of the distance the ball\n"
                         "would roll without the hole)")
        ->type_name("NUMBER");
    odds_cmd->add_option("--aim", odds.Aim, "the stroke asked about: its aim (degrees off the line to the hole)")
        ->type_name("NUMBER");
    odds_cmd->add_option("--speed", odds.Speed, "and its speed (m/s)")->type_name("NUMBER");
    odds_cmd->add_option("--per-sd", odds.PerSd,
                         "the resolution of each map: steps of its fine grid (after refining) to a standard\n"
                         "deviation of the stroke, about")
        ->type_name("NUMBER")->capture_default_str();
    // The limit here is a literal 6 and does not follow kMaxRefine, which bounds --refine of map.
    odds_cmd->add_option("--refine", odds.Refine, "each map refined this many times (see putt map --refine)")
        ->type_name("L")->capture_default_str()->transform(kWholeNumber)->check(CLI::Range(0, 6));
    // Declared here and not through AddApproachOptions, because the default depends on --map: a
    // fixed default printed in the help would be wrong for a map computed with the rolling
    // approach.
    odds_cmd->add_option("--approach", odds.Approach,
                         "how the ball rolls away from the hole in every map (the putt's and the next putts'):\n"
                         "'exact' or 'rolling' (see putt map --approach and docs/rolling.md); default exact, or\n"
                         "the approach of the map read with --map")
        ->type_name("exact|rolling");
    AddHandoverOption(*odds_cmd, odds.Handover);
    odds_cmd->add_option("--threads", odds.Threads, "worker threads")->type_name("N")->capture_default_str()
        ->transform(kWholeNumber)->check(CLI::Range(1, 4096));
    odds_cmd->add_option("--map", odds.MapPath,
                         "read the putt's map from this file (putt map over speed x aim, best with --to-rest),\n"
                         "its green and distance with it, instead of computing it")
        ->type_name("FILE");
    odds_cmd->add_option("--maps-dir", odds.MapsDir,
                         "keep every map in this directory, one putt map CSV each (putt-Dm.csv, next-Dm.csv):\n"
                         "read where there, else computed and written there")
        ->type_name("DIR");
    // With five distances, 2/3 takes the second and the fifth.
    odds_cmd->add_option("--shard", odds.Shard,
                         "with --distances and --maps-dir: compute and write only the maps of the K-th of N\n"
                         "shares of the distances (every N-th from the K-th); a run without --shard then\n"
                         "reads them back")
        ->type_name("K/N");
    odds_cmd->add_option("-o,--output", odds.CsvPath, "the putt's map as CSV (as putt map writes it); the curve's CSV")
        ->type_name("FILE");
    odds_cmd->add_option("--png", odds.PngPath,
                         "the make probability over speed x aim with the stroke's spread; the curve's chart")
        ->type_name("FILE");

    TParamsArgs params;
    CLI::App* params_cmd = app.add_subcommand(
        "params", "Prints the parameter file of the defaults, every key with its unit, to start your own\n"
                  "(`putt params > green.toml`); with --params, the whole set a file gives.");
    params_cmd->add_option("--params", params.ParamsPath, "the parameter file to complete with the defaults")
        ->type_name("FILE");

    // This has to run before the parse: afterwards the argument that followed the bare '=' would
    // already be stored as the value, and nothing would show that the value was missing.
    if (const std::string name = EmptyValueIn(argc, argv); !name.empty()) return Fail(name + " needs a value", 2);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports a request for help as an exception too, one with the exit code of success.
        // app.exit then prints the help and returns 0; real errors go through Fail, so that they
        // look like the tool's other errors and end with 2.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);  // --help
        return Fail(e.what(), 2);
    }
    // The count is needed because the value alone cannot tell: --time-limit 5 typed by the user
    // equals the default and must still win over the parameter file.
    run.TimeLimitGiven = run_cmd->get_option("--time-limit")->count() > 0;
    map.TimeLimitGiven = map_cmd->get_option("--time-limit")->count() > 0;
    aim.TimeLimitGiven = aim_cmd->get_option("--time-limit")->count() > 0;
    aim.DistanceGiven = aim_cmd->get_option("--distance")->count() > 0;
    // One option of the three is enough. With --aim-max 3 alone, AimGiven is set and the minimum
    // and step keep their defaults of -4 and 0.5.
    for (const char* name : {"--offset-min", "--offset-max", "--offset-step"})
        map.OffsetGiven = map.OffsetGiven || map_cmd->get_option(name)->count() > 0;
    for (const char* name : {"--aim-min", "--aim-max", "--aim-step"})
        map.AimGiven = map.AimGiven || map_cmd->get_option(name)->count() > 0;
    // An App converts to true only if it was named on the command line, so this checks the one
    // command about to run. The list is written out by hand: a new subcommand needs an entry here,
    // or its empty values pass.
    for (const CLI::App* command : {run_cmd, map_cmd, merge_cmd, params_cmd, aim_cmd, green_cmd, odds_cmd})
        if (*command)
            if (const std::string name = EmptyValueIn(*command); !name.empty()) return Fail(name + " needs a value", 2);

    try {
        if (*run_cmd) return RunCommand(run, std::cout);
        if (*map_cmd) {
            // The bar is redrawn with carriage returns, which would only fill a log file. Without
            // a terminal Progress stays empty and nothing is drawn.
            if (::isatty(STDERR_FILENO)) map.Progress = ShowProgress;
            // Only map is handed the signal state here. The other commands are not given it, so
            // during them Honoured stays false and WatchSignals ends the process at the first
            // signal.
            map.Stop = &StopSignal;
            map.HoldAtRows = HoldAtRows();
            // Sent to standard error because standard output may be carrying the map's CSV.
            map.Notes = &std::cerr;
            try {
                // This needs a try of its own: TInterrupted is a std::runtime_error, and the last
                // handler below would turn it into an ordinary failure with status 1. By the time
                // it is caught, MapCommand's own objects have been destroyed.
                return MapCommand(map, std::cout);
            } catch (const TInterrupted& e) {
                if (map.Progress) std::cerr << '\n';  // after the progress bar
                std::cerr << "putt: " << e.what() << '\n';
                // Does not return, so control cannot run on into the tests for the other commands.
                EndBySignal(SignalNumber);
            }
        }
        if (*params_cmd) return ParamsCommand(params, std::cout);
        if (*green_cmd) return GreenCommand(green, std::cout);
        if (*aim_cmd) {
            if (::isatty(STDERR_FILENO)) aim.Progress = ShowProgress;
            return AimCommand(aim, std::cout);
        }
        if (*odds_cmd) {
            if (::isatty(STDERR_FILENO)) odds.Progress = ShowProgress;
            return OddsCommand(odds, std::cout);
        }
        // No test is needed: one subcommand is required, and the six others have returned by now.
        return MergeCommand(merge, std::cout);
    } catch (const TParamsError& e) {
        // This handler and the three after it cover input the user can correct and give status 2.
        // They stand before the one for std::exception because the first handler that matches is
        // taken.
        return Fail(e.what(), 2);
    } catch (const TRasterError& e) {
        return Fail(e.what(), 2);
    } catch (const putt::ESimError& e) {  // a number text that is not a number
        return Fail(e.what(), 2);
    } catch (const TUsageError& e) {
        return Fail(e.what(), 2);
    } catch (const std::exception& e) {
        // Everything else ends with status 1, such as the std::runtime_error for a file that
        // cannot be written.
        return Fail(e.what(), 1);
    }
}

}  // namespace

// Sets up the signals first, then starts the watching thread, and only then runs the tool, so that
// no command ever works without them. The exit status is settled last, after standard output has
// been flushed.
int main(int argc, char** argv) {
    // A reader that goes away (`putt map | head -c1`) or a file size limit
    // must not kill the tool on the spot: a write then fails like any other
    // (EPIPE, EFBIG), temporaries are removed, and the failure is reported
    // with status 1, so that a script cannot mistake lost output for success.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // Blocked before any other thread starts, so that every thread inherits it.
    const sigset_t stop_signals = StopSignals();
    ::pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // Detached because the thread never finishes: a join would wait for ever, while returning from
    // main ends it together with the process.
    std::thread(WatchSignals).detach();
    const int status = RunTool(argc, argv);
    // A report or CSV sent to a full disk or a closed pipe fails only in the
    // stream's state: a script must not take the lost output for success.
    std::cout.flush();
    // An earlier failure keeps its own status and message; only a run that thought it had
    // succeeded is turned into a failure here. The text of --help is covered as well, since
    // RunTool returns 0 for it.
    if (!std::cout && status == 0) return Fail("cannot write standard output", 1);
    return status;
}
