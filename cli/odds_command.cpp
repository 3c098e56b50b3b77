/*
 * Works out the odds of holing a putt from a stroke's spread in aim and length, for one putt or
 * for a curve over several distances. OddsCommand checks the options and validates the grids for
 * the distances before it computes a map, so a bad option does not surface after a long run. It
 * then gives TOddsComputer a source of maps, which may be a map read from a file, a directory of
 * maps or a fresh computation. The result leaves by one of three ways: a shard that only fills the
 * directory, a curve table, or a report on one putt. The output files are committed only once
 * their contents are complete.
 */
#include "cli/odds_command.h"

#include <charconv>
#include <filesystem>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

#include "maps/map_file.h"
#include "maps/refine.h"
#include "odds/curve.h"
#include "odds/maps_dir.h"
#include "odds/odds_run.h"
#include "outputs/output_file.h"
#include "params/params_file.h"
#include "params/stimp.h"
#include "pictures/odds_chart.h"
#include "putts/number_format.h"
#include "sim/number_text.h"

namespace putt::cli {
namespace {

// `value` with `decimals` digits after the point, whatever the locale.
std::string Fixed(double value, int decimals) {
    // to_chars writes no closing null, so the string is built from the range. A value too long for
    // the buffer, such as 1e100 with all its digits, falls back to the general format.
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return ec == std::errc{} ? std::string(text, end) : FormatGeneral(value, 6);
}
// Takes a share of 1, not a percentage: 0.1234 gives "12.3 %".
std::string Percent(double p) { return Fixed(100 * p, 1) + " %"; }
std::string G(double v) { return FormatGeneral(v, 6); }
// The text decides the singular, not the number, so 0.9999999, which prints as 1, also reads "1
// degree".
std::string Degrees(double v) {
    const std::string text = G(v);
    return text + (text == "1" || text == "-1" ? " degree" : " degrees");
}

// An empty option means it was not given. With no option at all the stroke is the "tour" preset;
// `name` receives the words the report prints for the stroke.
TStroke StrokeOf(const TOddsArgs& a, std::string& name) {
    const bool aim_sd = !a.AimSd.empty(), length_sd = !a.LengthSd.empty();
    if (aim_sd != length_sd)
        throw TUsageError("a stroke model needs both spreads: give --aim-sd and --length-sd together");
    if (aim_sd) {
        if (!a.Skill.empty()) throw TUsageError("give either --skill or the spreads (--aim-sd, --length-sd), not both");
        const double aim = TextToFloat(a.AimSd, '.'), length = TextToFloat(a.LengthSd, '.');
        // Written as a negated range so that a NaN is refused too.
        if (!(aim >= 0 && aim <= 45)) throw TUsageError("--aim-sd must be from 0 to 45 degrees");
        if (!(length >= 0 && length <= 50)) throw TUsageError("--length-sd must be from 0 to 50 percent");
        name = "your own";
        // The length spread is given in percent but kept as a fraction: 8 becomes 0.08. The aim
        // spread stays in degrees.
        return {aim, length / 100};
    }
    name = a.Skill.empty() ? "tour" : a.Skill;
    const std::optional<TStroke> preset = StrokePreset(name);
    if (!preset) throw TUsageError("--skill must be tour or amateur");
    return *preset;
}

// Keeps the order and any repeats of the list. An empty item, as in "1,,3" or after a last comma,
// is not skipped but handed to TextToFloat as an empty text.
std::vector<double> DistancesOf(const std::string& text) {
    std::vector<double> distances;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        distances.push_back(TextToFloat(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), '.'));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return distances;
}

// The lower bound comes from the green's own parameters, so these must have been read before this
// is called.
void CheckDistance(double d, const TUserParams& set) {
    if (!(d >= set.HoleRadius && d <= 1000))
        throw TUsageError("--distance must be from the hole's radius (" + G(set.HoleRadius) + " m) to 1000 m: " +
                          G(d) + " m is not");
}

// The approach of every map: --approach and --handover, else the map read's.
void ApproachOf(const TOddsArgs& a, const std::optional<TMapFile>& given, TOddsSettings& to) {
    // Without --approach the settings follow the map read, or keep their defaults if there is
    // none.
    if (a.Approach.empty()) {
        if (!a.Handover.empty()) throw TUsageError("--handover needs --approach rolling");
        if (given) {
            to.Approach = given->Grid.Approach;
            to.Handover = given->Grid.Handover;
        }
        return;
    }
    const std::optional<TApproach> named = ApproachFromName(a.Approach);
    if (!named) throw TUsageError("--approach must be 'exact' or 'rolling', not '" + a.Approach + "'");
    to.Approach = *named;
    if (!a.Handover.empty()) {
        if (to.Approach != TApproach::Rolling) throw TUsageError("--handover needs --approach rolling");
        to.Handover = TextToFloat(a.Handover, '.');
        ValidateHandover(to.Handover);
    }
    // The next putts' maps must run as the putt's did.
    if (given && (given->Grid.Approach != to.Approach ||
                  (to.Approach == TApproach::Rolling && given->Grid.Handover != to.Handover)))
        throw TUsageError("--approach: the map read (--map) was computed with another approach or handover");
}

// A NaN distance stands for a ball that had not stopped when the time ran out.
std::string PastText(double past) {
    return std::isnan(past) ? "does not stop within the time limit" : "rolls " + FormatGeneral(past, 3) + " m past";
}

void PrintReport(std::ostream& out, const TOddsReport& r, const TStroke& stroke, const std::string& skill) {
    const TMapGrid& grid = r.File.Grid;
    const TUserParams& u = grid.Params;
    out << "putt: " << G(u.StartDistance) << " m to the hole's centre, green " << G(StimpReading(u))
        << " ft on the stimpmeter";
    if (u.Slope != 0) out << ", slope " << G(u.Slope) << " % falling towards " << Degrees(u.SlopeDirection);
    out << '\n';
    out << "stroke: " << skill << ", aim spread " << Degrees(stroke.AimSd) << ", length spread "
        << G(100 * stroke.LengthSd) << " % (execution alone: no error of reading the green)\n";
    // The ranges, steps and number of cells are taken from CellGrid's result, while the number of
    // putts comes from the map's own count, so the two numbers need not agree.
    const TMapGrid cells = CellGrid(grid);
    out << "map: speeds " << cells.Speed.ValueText(0) << " to " << cells.Speed.ValueText(cells.Speed.Count() - 1)
        << " m/s by " << G(cells.Speed.Step) << ", aims " << cells.Offset.ValueText(0) << " to "
        << cells.Offset.ValueText(cells.Offset.Count() - 1) << " degrees by " << G(cells.Offset.Step) << ": "
        << cells.CellCount() << " cells, " << r.Map.Computed << " putts\n";
    const TOdds& c = r.Chosen;
    out << "make: " << Percent(c.Make) << '\n';
    out << "three putts or more: " << Percent(c.ThreePutts) << '\n';
    out << "expected putts: " << Fixed(c.ExpectedPutts, 3) << '\n';
    // The average and the shares describe misses only, so they are left out when no stroke missed.
    if (c.Missed > 0)
        out << "leave: " << FormatGeneral(c.MeanLeave, 3) << " m on average; " << Percent(c.Within09)
            << " of misses within 0.9 m, " << Percent(c.Beyond18) << " beyond 1.8 m\n";
    // The limit 0.001 is 0.1 %, the smallest step Percent can show; smaller shares are not worth a
    // line.
    if (c.UnknownLeave > 0.001)
        out << "leave: not known for " << Percent(c.UnknownLeave)
            << " of strokes (misses the map decided early, before they came to rest)\n";
    const TOdds& m = r.Best.ForMaking;
    out << "best for making: aim " << Degrees(m.Aim) << ", speed " << G(m.Speed) << " m/s ("
        << PastText(r.PastForMaking) << "): make " << Percent(m.Make) << '\n';
    const TOdds& p = r.Best.ForPutts;
    out << "best for expected putts: aim " << Degrees(p.Aim) << ", speed " << G(p.Speed) << " m/s ("
        << PastText(r.PastForPutts) << "): expected putts " << Fixed(p.ExpectedPutts, 3) << ", make "
        << Percent(p.Make) << '\n';
    out << "integration error: about " << Fixed(100 * c.MakeError(), 1)
        << " % in the make probability (the same sum at half the map's resolution differs by that)\n";
    out << "next putts (make, best stroke):";
    for (const auto& [d, make] : r.Next.Make) out << ' ' << G(d) << " m " << Percent(make) << ';';
    out << " a missed second putt counts as holed with the third\n";
    // Prints one note at most, for the first stroke that reaches outside: the chosen one, then the
    // best for making, then the best for expected putts.
    for (const TOdds* o : {&c, &m, &p})
        if (o->Outside > 0.001) {
            out << "note: the stroke's spread reaches beyond the map: " << Percent(o->Outside)
                << " of strokes at aim " << Degrees(o->Aim) << ", speed " << G(o->Speed)
                << " m/s fall outside it and count as misses\n";
            break;
        }
}

}  // namespace

int OddsCommand(const TOddsArgs& a, std::ostream& out) {
    std::string skill;
    const TStroke stroke = StrokeOf(a, skill);
    // The two tests differ exactly when one option is given without the other.
    if (a.Aim.empty() != a.Speed.empty()) throw TUsageError("give --aim and --speed together, or neither");
    std::optional<TStrokeDraw> asked;
    if (!a.Aim.empty()) {
        asked = TStrokeDraw{TextToFloat(a.Aim, '.'), TextToFloat(a.Speed, '.')};
        if (!(std::fabs(asked->Aim) <= 90)) throw TUsageError("--aim must be from -90 to 90 degrees");
        if (!(asked->Speed > 0 && asked->Speed <= 100)) throw TUsageError("--speed must be above 0 and at most 100 m/s");
    }
    // Read without a test for empty, unlike the optional settings, so the arguments must always
    // carry a text here.
    const double per_sd = TextToFloat(a.PerSd, '.');
    if (!(per_sd >= 0.25 && per_sd <= 50)) throw TUsageError("--per-sd must be from 0.25 to 50");
    if (a.Threads < 1) throw TUsageError("--threads must be at least 1");
    std::optional<TMapFile> given;
    TParamsFile file;
    if (!a.MapPath.empty()) {
        if (!a.ParamsPath.empty()) throw TUsageError("--map: the map's file gives the green; leave out --params");
        if (!a.Distances.empty()) throw TUsageError("--map reads one putt's map; it cannot give a curve (--distances)");
        given = ReadMapFile(a.MapPath);
        // The map's file settles the green. With neither --map nor --params the default parameters
        // stay in force.
        file.Params = given->Grid.Params;
    } else if (!a.ParamsPath.empty()) {
        file = ReadParamsFile(a.ParamsPath);
    }
    // Stays empty when a map was read, because the map brings its own distance. The code below
    // must therefore not take distances.front() in that case.
    std::vector<double> distances;
    if (!a.Distances.empty()) {
        if (asked) throw TUsageError("--aim and --speed are for one putt, not a curve (--distances)");
        distances = DistancesOf(a.Distances);
    } else if (!given) {
        distances = {TextToFloat(a.Distance, '.')};
    }
    std::optional<TShard> shard;
    if (!a.Shard.empty()) {
        if (a.Distances.empty() || a.MapsDir.empty())
            throw TUsageError("--shard computes a share of a curve's maps: give --distances and --maps-dir");
        if (!a.CsvPath.empty() || !a.PngPath.empty())
            throw TUsageError("--shard writes maps only: the curve (-o, --png) comes from a run without --shard");
        shard = ParseShard(a.Shard);
        // Shards share out the distances, not the cells: with 3 distances, a fourth shard would
        // get none.
        if (static_cast<std::size_t>(shard->Count) > distances.size())
            throw TUsageError("--shard: more shards than distances would leave a shard with nothing to do");
    }
    if (!a.MapsDir.empty() && given) throw TUsageError("--maps-dir and --map: give one source of maps");
    TOddsSettings settings{stroke, per_sd, a.Refine};
    ApproachOf(a, given, settings);
    for (double d : distances) CheckDistance(d, file.Params);
    // A trial pass that builds each distance's grid and throws it away. A distance whose grid is
    // too large is thus reported at once, not after the maps of the earlier ones. The approach and
    // handover are set first, so that they are validated with the grid.
    for (double d : distances) {
        TUserParams set = file.Params;
        set.StartDistance = d;
        TMapGrid grid = OddsGrid(set, stroke, per_sd, a.Refine);
        grid.Approach = settings.Approach;
        grid.Handover = settings.Handover;
        ValidateMapGrid(grid);
    }

    // Registered before the maps are computed. An exception on the way leaves this function
    // without reaching Commit. The pointers are kept across calls, so the second Add must not move
    // the first file.
    TOutputSet outputs;
    TOutputFile* csv = a.CsvPath.empty() ? nullptr : &outputs.Add(a.CsvPath);
    TOutputFile* png = a.PngPath.empty() ? nullptr : &outputs.Add(a.PngPath);
    bool first = true;
    TMapSource source = [&](const TMapGrid& grid) {
        // The map read answers the first request only, so the computer has to ask for the putt's
        // own map before those of the next putts, which are computed. The lambda refers to locals
        // of this function and must not outlive it.
        if (given && first) {
            first = false;
            return *given;
        }
        first = false;
        TRefineProgress progress;
        // Set only if there is a callback, since the wrapping lambda would count as present even
        // around an empty one. The first argument is dropped because the command's callback takes
        // only the two counts.
        if (a.Progress) progress = [&](int, std::size_t done, std::size_t total) { a.Progress(done, total); };
        if (grid.Refine) return MakeMapFile(grid, TShard{}, ComputeRefinedMap(grid, TShard{}, a.Threads, progress));
        return MakeMapFile(grid, TShard{}, ComputeMap(grid, TShard{}, a.Threads, a.Progress));
    };
    if (!a.MapsDir.empty()) {
        std::filesystem::create_directories(a.MapsDir);
        // The plain source is moved into the directory source, which then takes its place, so the
        // code below need not know which one it uses.
        source = MapsDirSource(a.MapsDir, std::move(source));
    }
    TOddsComputer computer(settings, source);

    if (shard) {
        // The putt's map of each distance of the share, and the next putts'
        // maps it needs (another shard may write some of those too: the
        // same map, whole either way).
        std::string done;
        for (std::size_t i = 0; i < distances.size(); ++i) {
            // The share goes by position in the list, so all shards must be run with the same
            // distances in the same order.
            if (!shard->Contains(i)) continue;
            TUserParams set = file.Params;
            set.StartDistance = distances[i];
            // The report is dropped: the call is made for the maps it leaves in the directory. No
            // output file is open on this path, as --shard refuses both, so there is nothing to
            // commit.
            computer.Odds(set);
            done += (done.empty() ? "" : ", ") + G(distances[i]);
        }
        out << "shard " << shard->Text() << ": the maps of " << done << " m are in " << a.MapsDir << '\n';
        return 0;
    }

    if (!a.Distances.empty()) {
        std::vector<TCurvePoint> curve;
        for (double d : distances) {
            TUserParams set = file.Params;
            set.StartDistance = d;
            const TOddsReport r = computer.Odds(set);
            curve.push_back({d, r.Best.ForMaking, r.Best.ForPutts, r.PastForMaking, r.PastForPutts});
        }
        // The table is built once and written twice, so the screen and the file show the same
        // bytes.
        std::ostringstream table;
        WriteCurveCsv(table, curve);
        out << table.str();
        if (csv) csv->Stream() << table.str();
        if (png) WriteCurveChart(curve, file.Params, skill, png->Stream());
        outputs.Commit();
        return 0;
    }
    TUserParams set = file.Params;
    // A map that was read keeps its own distance; changing it would no longer match the putts in
    // the map.
    if (!given) set.StartDistance = distances.front();
    const TOddsReport r = computer.Odds(set, asked);
    if (csv) WriteMapCsv(csv->Stream(), r.File);
    if (png) WriteOddsChart(r.Map, stroke, r.Best.ForMaking, png->Stream());
    // Committed before the report is printed, so if it throws, no report appears as though the run
    // had succeeded.
    outputs.Commit();
    PrintReport(out, r, stroke, skill);
    return 0;
}

}  // namespace putt::cli
