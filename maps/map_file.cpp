/*
 * Turns a capture map into CSV text and back, and joins shards into one map. Writing puts the
 * grid's options, the optional parameter and shard lines and the column names ahead of the rows;
 * reading takes them in that same order, since each row is checked against the grid, parameters
 * and shard read before it. A row's text is kept byte for byte, so a merge copies rows without
 * formatting them again. Plain maps are checked for gaps when merged, while refined maps are
 * checked by replaying the refinement over their rows, both when read and when merged.
 */
#include "maps/map_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <sstream>

#include "inputs/input_file.h"
#include "maps/refine.h"
#include "params/params_file.h"
#include "putts/number_format.h"
#include "sim/float_errors.h"
#include "sim/number_text.h"

namespace putt {
namespace {

constexpr char kGridPrefix[] = "# putt map";
constexpr char kToRestFlag[] = "--to-rest";
constexpr char kRefineOption[] = "--refine";
constexpr char kApproachOption[] = "--approach";
constexpr char kHandoverOption[] = "--handover";
constexpr char kLevelColumn[] = ",level";  // after the others, on refined maps only
constexpr char kShardPrefix[] = "# shard ";
// The parameters that differ from the defaults, as TOML dotted keys; no such
// line for the default set, so that its maps stay as they always were.
constexpr char kParamsPrefix[] = "# params ";
// The order is fixed by FormatRow, which writes the fields, and by ReadMapCsv and
// CheckResultFields, which pick them by index: 3 is the outcome, 10 the bottom steps, 13 the
// message. A column moved here must move in all three. The aim variant differs in the third name
// alone.
constexpr char kColumns[] =
    "cell,speed,offset,outcome,ended,time,x,y,z,green_steps,bottom_steps,wall_steps,rim_steps,message";
constexpr char kAimColumns[] =
    "cell,speed,aim,outcome,ended,time,x,y,z,green_steps,bottom_steps,wall_steps,rim_steps,message";
// The plain columns; a refined row has one more, so its level is field 14.
constexpr std::size_t kColumnCount = 14;

// A CSV field: quoted only if it holds a comma or a quote.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside the field is doubled, so a"b is written as "a""b", which SplitCsv turns
        // back into a"b.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Splits one CSV row, undoing CsvField's quoting.
std::vector<std::string> SplitCsv(std::string_view line) {
    // Starts with one empty field, so an empty line yields one field, and "a,,b" yields three with
    // the middle one empty.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes, two quotes in a row stand for one and both are consumed; a lone quote
            // ends the quoted part. The look-ahead is bounded, so a quote at the very end of the
            // line counts as a closing one.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

// ParseGridLine accepts the options in exactly this order, and MergeShards compares these lines as
// text to tell whether two files share a grid. A new option therefore has to be added to both
// functions, at the same place in the sequence.
std::string TMapGrid::GridLine() const {
    return std::string(kGridPrefix) + " --speed-min " + FormatExact(Speed.Min) + " --speed-max " +
           FormatExact(Speed.Max) + " --speed-step " + FormatExact(Speed.Step) + " --" + LineName() + "-min " +
           FormatExact(Offset.Min) + " --" + LineName() + "-max " + FormatExact(Offset.Max) + " --" + LineName() +
           "-step " + FormatExact(Offset.Step) + " --time-limit " + FormatExact(TimeLimit) +
           (ToRest ? std::string(" ") + kToRestFlag : std::string()) +
           (Refine ? std::string(" ") + kRefineOption + " " + std::to_string(Refine) : std::string()) +
           // The exact simulation's maps are written as they always were.
           (Approach == TApproach::Rolling ? std::string(" ") + kApproachOption + " " +
                                                 std::string(ApproachName(Approach)) + " " + kHandoverOption + " " +
                                                 FormatExact(Handover)
                                           : std::string());
}

namespace {

// The cell number is looked up on the axes of the grid passed in, so for a refined map the caller
// has to pass the fine grid from CellGrid and not the map's own.
std::string FormatRow(const TMapGrid& grid, const TMapRow& row) {
    const TPuttResult& r = row.Result;
    std::string line = std::to_string(row.Cell);
    line += ',' + grid.Speed.ValueText(grid.SpeedIndex(row.Cell));
    line += ',' + grid.Offset.ValueText(grid.OffsetIndex(row.Cell));
    line += ',' + std::string(OutcomeName(r.Outcome));
    line += ',' + std::string(EndedName(r.Ended));
    for (double v : {r.Final.Time, r.Final.X, r.Final.Y, r.Final.Z}) line += ',' + FormatExact(v);
    // The order of kAllSurfaces decides which count lands under which step column, so it has to
    // agree with the column names.
    for (TSurfaceKind kind : kAllSurfaces) line += ',' + std::to_string(r.StepsTouching(kind));
    line += ',' + CsvField(r.Message);
    return line;
}

}  // namespace

std::string FormatMapRow(const TMapGrid& grid, const TMapRow& row) {
    if (grid.Refine == 0) return FormatRow(grid, row);
    // The two grids differ on purpose: the row's values come from the fine grid, but CellGrid sets
    // Refine to 0 there, so the level has to be worked out from the map's own grid.
    return FormatRow(CellGrid(grid), row) + ',' + std::to_string(CellLevel(grid, row.Cell));
}

// A lip-out with 3 bottom steps gives 1; a lip-out with none, or a holed putt with 3, gives 0.
// Taking plain values lets ReadMapCsv derive the mark from a row's text, without a simulation
// result at hand.
std::uint8_t PuttMark(TOutcome outcome, std::int64_t bottom_steps) {
    return outcome == TOutcome::LippedOut && bottom_steps > 0 ? 1 : 0;
}

std::uint8_t PuttMark(const TPuttResult& r) { return PuttMark(r.Outcome, r.StepsTouching(skBottom)); }

// Rows are kept in the order given. Callers pass them sorted by cell, because the look-ups on a
// refined map's lines are binary searches.
TMapFile MakeMapFile(const TMapGrid& grid, const TShard& shard, const std::vector<TMapRow>& rows) {
    TMapFile file{grid, shard, {}};
    for (const TMapRow& row : rows)
        file.Lines.push_back({row.Cell, row.Result.Outcome, FormatMapRow(grid, row), PuttMark(row.Result)});
    return file;
}

std::vector<std::optional<TOutcome>> TMapFile::Outcomes() const {
    // For a refined map the result covers the fine grid, and cells never computed take the outcome
    // of the square around them where its corners agree.
    if (Grid.Refine) return RefinedOutcomes(Grid, Lines);
    std::vector<std::optional<TOutcome>> outcomes(Grid.CellCount());
    // Indexes without a range check, so each line's cell must be below CellCount; ReadMapCsv
    // refuses rows that break this.
    for (const TMapLine& line : Lines) outcomes[line.Cell] = line.Outcome;
    return outcomes;
}

void WriteMapCsv(std::ostream& out, const TMapFile& file) {
    out << file.Grid.GridLine() << '\n';
    if (const std::string params = NonDefaultParams(file.Grid.Params); !params.empty())
        out << kParamsPrefix << params << '\n';
    // Comes after the parameter line because the reader looks for the two in that order; a whole
    // map has no shard line.
    if (!file.Shard.Whole()) out << kShardPrefix << file.Shard.Text() << '\n';
    out << (file.Grid.OverAim ? kAimColumns : kColumns) << (file.Grid.Refine ? kLevelColumn : "") << '\n';
    for (const TMapLine& line : file.Lines) out << line.Text << '\n';
}

namespace {

// Reads seven required name and value pairs, then up to three optional settings in the order
// GridLine writes them, and validates the grid before returning it. Every failure becomes a
// TMapError that starts with `where`, the file and line.
TMapGrid ParseGridLine(const std::string& line, const std::string& where) {
    const auto fail = [&](const std::string& what) -> TMapError {
        return TMapError(where + ": " + what);
    };
    if (line.rfind(kGridPrefix, 0) != 0) throw fail("not a putt map file (no '# putt map' line)");
    // sizeof counts the terminating null, hence the minus one to skip just the prefix.
    std::istringstream words(line.substr(sizeof kGridPrefix - 1));
    TMapGrid grid;
    // Parallel to `names` below: entry i of one belongs to entry i of the other, and entries 3 to
    // 5 are the second axis.
    double* const fields[] = {&grid.Speed.Min,  &grid.Speed.Max,  &grid.Speed.Step, &grid.Offset.Min,
                              &grid.Offset.Max, &grid.Offset.Step, &grid.TimeLimit};
    const char* const names[] = {"--speed-min",  "--speed-max",  "--speed-step", "--offset-min",
                                 "--offset-max", "--offset-step", "--time-limit"};
    for (int i = 0; i < 7; ++i) {
        std::string name, value;
        if (!(words >> name >> value)) throw fail(std::string("expected ") + names[i]);
        // The second axis: offsets, or aims in their place (all three).
        if (i == 3 && name == "--aim-min") grid.OverAim = true;
        // Adding 8 skips the characters of "--offset", so "--offset-step" becomes "--aim-step".
        // Because the first name of the axis settles OverAim, a line that starts with "--aim-min"
        // and goes on with "--offset-max" is refused.
        const std::string expected = grid.OverAim && i >= 3 && i <= 5 ? std::string("--aim") + (names[i] + 8)
                                                                       : std::string(names[i]);
        if (name != expected) throw fail("expected " + expected);
        try {
            *fields[i] = TextToFloat(value, '.');
        } catch (const ESimError& e) {
            throw fail(e.what());
        }
    }
    std::string flag;
    const char* after = names[6];
    if (words >> flag && flag == kToRestFlag) {
        grid.ToRest = true;
        after = kToRestFlag;
        // A read at the end of the line leaves the string as it was, so without clearing it the
        // flag just accepted would still be there and be reported below as unexpected. The same
        // holds after the next two options.
        flag.clear();
        words >> flag;
    }
    if (flag == kRefineOption) {
        std::string value;
        // A map run writes it for L of 1 and more only.
        if (!(words >> value) || !ParseDecimal(value, grid.Refine) || grid.Refine < 1)
            throw fail(std::string(kRefineOption) + " needs a whole number from 1");
        after = kRefineOption;
        flag.clear();
        words >> flag;
    }
    if (flag == kApproachOption) {
        std::string value, handover, distance;
        // A map run writes it for the rolling approach only, with its distance.
        if (!(words >> value) || ApproachFromName(value) != TApproach::Rolling)
            throw fail(std::string(kApproachOption) + " needs 'rolling'");
        if (!(words >> handover) || handover != kHandoverOption || !(words >> distance))
            throw fail(std::string("expected ") + kHandoverOption + " after " + kApproachOption + " " + value);
        grid.Approach = TApproach::Rolling;
        try {
            grid.Handover = TextToFloat(distance, '.');
        } catch (const ESimError& e) {
            throw fail(e.what());
        }
        after = kHandoverOption;
        flag.clear();
        words >> flag;
    }
    // Whatever is left is unknown, repeated or out of order. For "--refine 2 --to-rest" the
    // refinement is accepted first, and the message then says that "--to-rest" is unexpected after
    // "--refine".
    if (!flag.empty()) throw fail("unexpected '" + flag + "' after " + after);
    try {
        // Both checks have to pass before ReadMapCsv builds the fine grid and sizes a vector by
        // its cell count.
        ValidateMapGrid(grid);
        ValidateRefine(grid);
    } catch (const TUsageError& e) {
        throw fail(e.what());
    }
    return grid;
}

// The fields after the outcome, which the merge copies into the whole map
// unread: they must be what a map run writes, or the whole map would carry
// the damage on.
void CheckResultFields(const std::vector<std::string>& fields, TOutcome outcome, bool to_rest,
                       const std::string& where) {
    constexpr const char* kNames[] = {"cell",        "speed",        "offset",     "outcome",   "ended",
                                      "time",        "x",            "y",          "z",         "green_steps",
                                      "bottom_steps", "wall_steps", "rim_steps", "message"};
    static_assert(std::size(kNames) == kColumnCount);
    const auto bad = [&](std::size_t i, const char* what) {
        return TMapError(where + ": " + kNames[i] + " '" + fields[i] + "' is not " + what);
    };
    // Why the putt stopped must fit its outcome and the map's mode.
    const std::optional<TEnded> ended = EndedFromName(fields[4]);
    if (!ended) throw bad(4, "a known ending");
    const bool error = outcome == TOutcome::Error, off = outcome == TOutcome::OffGreen;
    // Pairs each ending with the outcomes it allows. A decided putt cannot occur in a map run to
    // rest, a putt at rest cannot still be moving, and the error and off-green endings match just
    // the outcome of the same name.
    const bool fits = [&] {
        switch (*ended) {
        case TEnded::Decided: return !to_rest && !error && !off;  // "moving" too: still moving at the limit
        case TEnded::AtRest: return outcome != TOutcome::Moving && !error && !off;
        case TEnded::TimeLimit: return outcome == TOutcome::Holed || outcome == TOutcome::Moving;
        case TEnded::Error: return error;
        case TEnded::OffGreen: return off;
        }
        return false;
    }();
    if (!fits)
        throw TMapError(where + ": ended '" + fields[4] + "' does not fit the outcome '" + fields[3] + "'" +
                        (to_rest ? " in a map run to rest" : ""));
    // s, m, m, m: finite on every row, an error's too, since a fault stops
    // the step before the faulty value is stored in the ball.
    for (std::size_t i = 5; i <= 8; ++i) {
        double value;
        const std::string& f = fields[i];
        const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value);
        // The whole field must be used up: "1.5x" parses as 1.5 but stops before the x, and is
        // refused.
        if (f.empty() || ec != std::errc{} || end != f.data() + f.size()) throw bad(i, "a number");
        // from_chars also accepts "inf" and "nan", so finiteness needs its own test.
        if (!std::isfinite(value)) throw bad(i, "a finite number");
    }
    for (std::size_t i = 9; i <= 12; ++i) {
        // The upper bound keeps the count within a signed 64-bit value, which ReadMapCsv relies on
        // when it casts the bottom steps for PuttMark.
        std::uint64_t count;  // unsigned: no sign is accepted
        if (!ParseDecimal(fields[i], count) || count > static_cast<std::uint64_t>(INT64_MAX))
            throw bad(i, "a step count");
    }
    // A message and the error outcome go together: an error row must have one, any other row must
    // not.
    if (error && fields[13].empty()) throw TMapError(where + ": an error row without a message");
    if (!error && !fields[13].empty()) throw bad(13, "empty, as it must be on a row that is not an error");
}

// "ball.mass=0.05 against the default", for a message.
std::string ParamsDifference(const TUserParams& a, const TUserParams& b) {
    const std::string ta = NonDefaultParams(a), tb = NonDefaultParams(b);
    return (ta.empty() ? std::string("the defaults") : ta) + " against " + (tb.empty() ? std::string("the defaults") : tb);
}

}  // namespace

// Reads the header lines first, then checks each row against them, and sorts the rows at the end.
// A plain map or shard may lack cells here: Outcomes gives nullopt for them, and MergeShards
// reports them. A refined one must be complete for its shard.
TMapFile ReadMapCsv(std::istream& in, const std::string& name) {
    std::string line;
    std::size_t number = 0;  // of the line being read
    // Captured by reference in `next`, so the change to the row bound after the column names takes
    // effect from the following line on.
    std::size_t longest = kMaxMapHeaderLineBytes;  // bytes, of the lines to come
    const auto where = [&] { return name + ": line " + std::to_string(number); };
    // The next line without its line end (the last may have none); false at
    // the end. Read a byte at a time from the buffer, so that a line past its
    // bound is refused without reading (and keeping) the rest of it.
    const auto next = [&] {
        ++number;
        line.clear();
        std::streambuf& buffer = *in.rdbuf();
        for (;;) {
            const int c = buffer.sbumpc();
            // Text after the last line end still counts as a line, while nothing after it means
            // the end. An empty line in the middle returns true and is then refused by the checks
            // of its contents.
            if (c == std::char_traits<char>::eof()) return !line.empty();
            if (c == '\n') return true;
            // Tested before the byte is added, so with a bound of 1024 a line of 1024 bytes
            // followed by its line end passes, and a 1025th byte throws.
            if (line.size() == longest)
                throw TMapError(where() + ": longer than " + std::to_string(longest) +
                                " bytes, and no line of a map file is that long");
            line += static_cast<char>(c);
        }
    };
    if (!next()) throw TMapError(name + ": empty file");
    TMapFile file;
    file.Grid = ParseGridLine(line, where());
    // A refined map's rows are cells of its fine grid, with their level.
    const bool refined = file.Grid.Refine > 0;
    // The grid the rows' cell numbers refer to; for a plain map it is the map's grid itself.
    const TMapGrid cells = CellGrid(file.Grid);
    if (!next()) throw TMapError(where() + ": no column names");
    if (line.rfind(kParamsPrefix, 0) == 0) {
        // One key=value per TOML line: the parameter file's own reader checks them.
        std::string toml = line.substr(sizeof kParamsPrefix - 1);
        // Each space becomes a line break, so "a.b=1 c.d=2" is handed over as two lines of one key
        // each.
        std::replace(toml.begin(), toml.end(), ' ', '\n');
        try {
            file.Grid.Params = ReadUserParamsText(toml, where() + " (# params)");
        } catch (const TParamsError& e) {
            throw TMapError(e.what());
        }
        if (NonDefaultParams(file.Grid.Params).empty())
            throw TMapError(where() + ": a '# params' line without a parameter that differs from the defaults");
        if (!next()) throw TMapError(where() + ": no column names");
    }
    if (line.rfind(kShardPrefix, 0) == 0) {
        try {
            file.Shard = ParseShard(line.substr(sizeof kShardPrefix - 1));
        } catch (const TUsageError& e) {
            throw TMapError(where() + ": " + e.what());
        }
        // A map cannot be split into more shards than it has units: cells on a plain map, squares
        // of the unrefined grid on a refined one.
        if (static_cast<std::size_t>(file.Shard.Count) > ShardUnits(file.Grid))
            throw TMapError(where() + ": " + ShardUnitsError(file.Shard, file.Grid));
        if (!next()) throw TMapError(where() + ": no column names");
    }
    if (line != std::string(file.Grid.OverAim ? kAimColumns : kColumns) + (refined ? kLevelColumn : ""))
        throw TMapError(where() + ": unexpected column names");
    const std::size_t column_count = kColumnCount + (refined ? 1 : 0);
    // One flag for each cell, to find repeats; its size is also the bound for cell numbers below.
    std::vector<bool> seen(cells.CellCount());
    longest = kMaxMapRowBytes;
    while (next()) {
        const std::vector<std::string> fields = SplitCsv(line);
        TMapLine row;
        // The raw line, taken before any parsing, so that WriteMapCsv and the merge reproduce the
        // same bytes.
        row.Text = line;
        if (fields.size() != column_count) throw TMapError(where() + ": expected " + std::to_string(column_count) + " fields");
        if (!ParseDecimal(fields[0], row.Cell) || row.Cell >= seen.size())
            throw TMapError(where() + ": cell '" + fields[0] + "' is not a cell of the grid");
        // Compared as text, not as numbers, so the same value spelled in another way is refused
        // too.
        if (fields[1] != cells.Speed.ValueText(cells.SpeedIndex(row.Cell)) ||
            fields[2] != cells.Offset.ValueText(cells.OffsetIndex(row.Cell)))
            throw TMapError(where() + ": speed and " + file.Grid.LineName() + " do not match cell " + fields[0] +
                            " of the grid");
        if (refined) {
            int level = -1;
            // Recomputed from the cell's two indices, the finer one deciding. With Refine 3, index
            // 4 first appears at level 1 and index 5 at level 3, so the cell at (4, 5) must say 3.
            const int expected = CellLevel(file.Grid, row.Cell);
            if (!ParseDecimal(fields[14], level) || level != expected)
                throw TMapError(where() + ": level '" + fields[14] + "' is not cell " + fields[0] + "'s level " +
                                std::to_string(expected));
        }
        // On a refined map a point on a side between squares of two shards belongs to both, so it
        // may appear in both files.
        if (refined ? !RefinedShardContains(file.Grid, file.Shard, row.Cell) : !file.Shard.Contains(row.Cell))
            throw TMapError(where() + ": cell " + fields[0] + " does not belong to shard " + file.Shard.Text());
        if (seen[row.Cell]) throw TMapError(where() + ": cell " + fields[0] + " appears twice");
        seen[row.Cell] = true;
        const std::optional<TOutcome> outcome = OutcomeFromName(fields[3]);
        // Needs the parameters read above, as some outcomes are valid only on a map with a
        // surface.
        if (!outcome || !Shown(*outcome, file.Grid.Params.Surface != nullptr))
            throw TMapError(where() + ": unknown outcome '" + fields[3] + "'" +
                            (outcome ? " on a map without a real green" : ""));
        row.Outcome = *outcome;
        CheckResultFields(fields, *outcome, file.Grid.ToRest, where());
        std::uint64_t bottom_steps = 0;  // checked above
        // The result needs no check, since CheckResultFields has already parsed this field and
        // bounded it.
        ParseDecimal(fields[10], bottom_steps);
        row.Mark = PuttMark(*outcome, static_cast<std::int64_t>(bottom_steps));
        file.Lines.push_back(std::move(row));
    }
    // Files may hold their rows in any order, but the refinement check below finds them by binary
    // search.
    std::sort(file.Lines.begin(), file.Lines.end(),
              [](const TMapLine& a, const TMapLine& b) { return a.Cell < b.Cell; });
    if (refined) CheckRefinedLines(file.Grid, file.Shard, file.Lines, name);
    return file;
}

namespace {

// The shards of a refined map, checked to fit together: their rows joined,
// each point on a side between two shards' squares kept once.
TMapFile MergeRefined(const std::vector<TMapFile>& shards, const std::vector<std::string>& names) {
    // Pointers into `shards`, which stays unchanged for the whole call, so rows are copied only
    // when kept.
    std::vector<std::pair<const TMapLine*, std::size_t>> lines;  // a row and the file it is from
    for (std::size_t i = 0; i < shards.size(); ++i)
        for (const TMapLine& line : shards[i].Lines) lines.emplace_back(&line, i);
    // Stable, so copies of one cell stay in the order the files were given and the message names
    // them that way.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first->Cell < b.first->Cell; });
    TMapFile whole{shards.front().Grid, TShard{}, {}};
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const auto& [line, file] = lines[n];
        // Each row is compared with the one before it even if that one was itself dropped. For a
        // cell held by three files the first copy is kept, the second is matched to the first and
        // the third to the second, so all three must be equal.
        if (n > 0 && lines[n - 1].first->Cell == line->Cell) {
            // The same putt, computed by both: anything but the same bytes is damage.
            if (lines[n - 1].first->Text != line->Text)
                throw TMapError("cell " + std::to_string(line->Cell) + " differs between '" +
                                names[lines[n - 1].second] + "' and '" + names[file] + "'");
            continue;
        }
        whole.Lines.push_back(*line);
    }
    // Replays the refinement over the joined rows, which finds points that are needed but absent
    // and points that no split asks for.
    CheckRefinedLines(whole.Grid, TShard{}, whole.Lines, "the merged map");
    return whole;
}

}  // namespace

TMapFile ReadMapFile(const std::string& path) {
    TInputFile file(path, {"map file", kMaxMapFileBytes});
    return ReadMapCsv(file.Stream(), path);
}

// Checks that the files agree with the first one, then that the shard numbers 1 to N are all
// there, and only then joins the rows. Plain maps are walked cell by cell here; refined ones go to
// MergeRefined, since their computed cells are not consecutive.
TMapFile MergeShards(const std::vector<TMapFile>& shards, const std::vector<std::string>& names) {
    if (shards.empty()) throw TMapError("no map files to merge");
    const TMapFile& first = shards.front();
    const int count = first.Shard.Count;
    // The file of each shard number given. A map, not a vector of N slots:
    // N comes from the files and can be up to 2^31 - 1.
    std::map<int, std::size_t> given;
    for (std::size_t i = 0; i < shards.size(); ++i) {
        const TMapFile& s = shards[i];
        // The mode and the approach are part of the grid line as well, but comparing them first
        // gives a message that names the actual difference.
        if (s.Grid.ToRest != first.Grid.ToRest)
            throw TMapError("'" + names[i] + "' and '" + names[0] + "' were computed in different modes (one with " +
                            kToRestFlag + ", one without)");
        if (s.Grid.Approach != first.Grid.Approach || s.Grid.Handover != first.Grid.Handover)
            throw TMapError("'" + names[i] + "' and '" + names[0] + "' were computed with different approaches (" +
                            kApproachOption + ", " + kHandoverOption + ")");
        if (s.Grid.GridLine() != first.Grid.GridLine())
            throw TMapError("'" + names[i] + "' is of another grid than '" + names[0] + "'");
        // The parameters stand on their own line and are not in GridLine, so they need a separate
        // comparison.
        if (NonDefaultParams(s.Grid.Params) != NonDefaultParams(first.Grid.Params))
            throw TMapError("'" + names[i] + "' was computed with other parameters than '" + names[0] + "' (" +
                            ParamsDifference(s.Grid.Params, first.Grid.Params) + ")");
        if (s.Shard.Count != count)
            throw TMapError("'" + names[i] + "' is shard " + s.Shard.Text() + ", '" + names[0] + "' is shard " +
                            first.Shard.Text());
        // emplace leaves an existing entry alone, so on a repeat `slot` still points to the
        // earlier file, which the message names.
        const auto [slot, added] = given.emplace(s.Shard.Index, i);
        if (!added)
            throw TMapError("shard " + s.Shard.Text() + " is given twice: '" + names[slot->second] + "' and '" +
                            names[i] + "'");
    }
    // Stops at the first missing shard, so at most one more look-up than files.
    for (int k = 1; k <= count; ++k)
        if (!given.contains(k))
            throw TMapError("shard " + std::to_string(k) + "/" + std::to_string(count) + " is missing");

    if (first.Grid.Refine) return MergeRefined(shards, names);
    TMapFile whole{first.Grid, TShard{}, {}};
    for (const TMapFile& s : shards) whole.Lines.insert(whole.Lines.end(), s.Lines.begin(), s.Lines.end());
    std::sort(whole.Lines.begin(), whole.Lines.end(),
              [](const TMapLine& a, const TMapLine& b) { return a.Cell < b.Cell; });
    const auto missing = [&](std::size_t cell) {
        // Plain shards take cells in turn: with 3 shards, cell 7 leaves remainder 1 and belongs to
        // shard 2. The look-up cannot fail, as every shard number was found above.
        const std::size_t file = given.at(static_cast<int>(cell % static_cast<std::size_t>(count)) + 1);
        return TMapError("cell " + std::to_string(cell) + " (speed " +
                         whole.Grid.Speed.ValueText(whole.Grid.SpeedIndex(cell)) + " m/s, " + whole.Grid.LineName() +
                         " " + whole.Grid.Offset.ValueText(whole.Grid.OffsetIndex(cell)) + " " +
                         whole.Grid.LineUnit() + ") is missing from '" +
                         names[file] + "'");
    };
    // All cells below `expected` have been seen exactly once. With cells 0, 1, 1 the last is below
    // 2 and so a repeat; with cells 0, 2 the second is above 1, so cell 1 is missing.
    std::size_t expected = 0;  // the next cell of the grid
    for (const TMapLine& line : whole.Lines) {
        if (line.Cell >= whole.Grid.CellCount())
            throw TMapError("cell " + std::to_string(line.Cell) + " is not a cell of the grid");
        if (line.Cell < expected) throw TMapError("cell " + std::to_string(line.Cell) + " appears twice");
        if (line.Cell > expected) throw missing(expected);
        ++expected;
    }
    // The loop notices a gap only when a later row follows it, so cells missing at the end of the
    // grid are caught here.
    if (expected < whole.Grid.CellCount()) throw missing(expected);
    return whole;
}

}  // namespace putt
