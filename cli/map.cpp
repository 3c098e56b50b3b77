/*
 * Runs one putt for each cell of a grid of speeds and offsets, and writes, reads back and merges
 * the CSV files of the results. A run goes from ValidateMapGrid through ComputeMap and MakeMapFile
 * to WriteMapCsv; ComputeMap itself checks nothing, so the validation has to come first. Text ties
 * the steps together: a putt runs from the 12-digit text of its speed and offset, FormatMapRow
 * writes that text, and ReadMapCsv compares it to match a row to its cell. MergeShards carries row
 * texts over unchanged, so a merged map repeats the shards' rows byte for byte.
 */
#include "cli/map.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/number_format.h"
#include "sim/float_errors.h"
#include "sim/number_text.h"

namespace putt::cli {
namespace {

// These limits also cap what a file can ask for: ParseGridLine validates the grid before
// ReadMapCsv sizes its table of seen cells from it.
constexpr std::size_t kMaxAxisCount = 100'000;
constexpr std::size_t kMaxCells = 10'000'000;

// The readers skip a prefix by its sizeof minus one, which leaves out the closing null. This needs
// arrays: with a pointer, sizeof would give the pointer's size.
constexpr char kGridPrefix[] = "# putt map";
constexpr char kShardPrefix[] = "# shard ";
constexpr char kColumns[] =
    "cell,speed,offset,outcome,time,x,y,z,green_steps,bottom_steps,wall_steps,rim_steps,message";
// Must equal the number of names in kColumns. The static_assert in CheckResultFields ties it only
// to that function's own list, so a new column means changing kColumns, this count, that list and
// FormatMapRow together.
constexpr std::size_t kColumnCount = 13;

// A CSV field: quoted only if it holds a comma or a quote.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside the field is doubled, so that SplitCsv can tell it from the closing one:
        // a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Splits one CSV row, undoing CsvField's quoting.
std::vector<std::string> SplitCsv(std::string_view line) {
    // Starts with one empty field, so a trailing comma gives an empty last field: 1,2, is three
    // fields. A successful putt's row ends in such a comma, and needs it to reach 13 fields.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // The doubled quote is tested before the lone one, which would otherwise end the
            // quoted part too early. Its second half is skipped by the extra ++i.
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

// Takes the whole text or fails. from_chars stops at the first character it cannot use, so "12x"
// yields 12 and is caught by the end test; an empty text, a leading blank or plus sign, and a
// number too large for Int fail through ec. After a failure `value` may have been written, so it
// must not be used.
template <class Int>
bool ParseInt(std::string_view text, Int& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

// Counts both ends: 0.5 to 2.5 by 0.05 is 40 steps and so 41 values.
std::size_t TAxis::Count() const {
    // The comparisons are negated so that a NaN, which fails every comparison, also ends up here.
    if (!(Step > 0) || !(Max >= Min)) return 0;
    // The small allowance keeps Max on the grid when (Max - Min) / Step falls
    // just short of a whole number by rounding (2.5 - 0.5 over 0.05 is 39.99...).
    const double steps = std::floor((Max - Min) / Step + 1e-9);  // whole steps from Min to Max
    // Tested as a double, because casting one that does not fit size_t is undefined. The value
    // returned means "too many" rather than a true count; it is one above the limit so that
    // ValidateMapGrid's test refuses it.
    if (!(steps < static_cast<double>(kMaxAxisCount))) return kMaxAxisCount + 1;
    return static_cast<std::size_t>(steps) + 1;
}

// Works from the index instead of adding Step again and again, so rounding errors do not build up
// along the axis and a cell has the same value in whichever shard it runs.
double TAxis::Value(std::size_t i) const {
    if (i == 0) return Min;  // as given, however near zero (1e-10 is a putt of its own)
    const double v = Min + static_cast<double>(i) * Step;
    // Crossing zero can leave a rounding residue (-0.3 + 3 * 0.1 is 5.6e-17,
    // -2.1 + 3 * 0.7 is -4.4e-16), which 12 significant digits would keep: it
    // is the value 0. Rounding Min, Step and i * Step each errs by at most
    // half a unit in the last place of a number of Min's size, so a residue
    // is below 2 epsilon |Min|; only a negative Min can cross zero at all.
    const double residue = 4 * std::numeric_limits<double>::epsilon() * std::fabs(Min);
    // For Min = -0.3 the bound is about 2.7e-16, so the residue 5.6e-17 becomes 0, while a real
    // grid value such as 0.1 is far above it.
    return Min < 0 && std::fabs(v) <= residue ? 0.0 : v;
}

std::string TAxis::ValueText(std::size_t i) const {
    const std::string text = FormatGeneral(Value(i), 12);
    // A Min given as -0 passes through Value untouched; zero must have one text only, since rows
    // are matched by text.
    return text == "-0" ? "0" : text;
}

// FormatExact reads back as the same double, so ParseGridLine restores the grid exactly and
// MergeShards can compare two grids by comparing these lines. The names and their order must match
// the list in ParseGridLine.
std::string TMapGrid::GridLine() const {
    return std::string(kGridPrefix) + " --speed-min " + FormatExact(Speed.Min) + " --speed-max " +
           FormatExact(Speed.Max) + " --speed-step " + FormatExact(Speed.Step) + " --offset-min " +
           FormatExact(Offset.Min) + " --offset-max " + FormatExact(Offset.Max) + " --offset-step " +
           FormatExact(Offset.Step) + " --time-limit " + FormatExact(TimeLimit);
}

// Throws TUsageError at the first rule broken. The order matters: the range and count tests come
// before the loop over the values, which they keep to at most kMaxAxisCount turns.
void ValidateMapGrid(const TMapGrid& grid) {
    const auto check_axis = [](const TAxis& a, const char* name) {
        if (!std::isfinite(a.Min) || !std::isfinite(a.Max) || !std::isfinite(a.Step))
            throw TUsageError(std::string(name) + " range must be finite");
        if (!(a.Step > 0)) throw TUsageError(std::string("--") + name + "-step must be positive");
        if (!(a.Max >= a.Min))
            throw TUsageError(std::string("--") + name + "-max must not be below --" + name + "-min");
        if (a.Count() > kMaxAxisCount)
            throw TUsageError(std::string(name) + " grid has more than " + std::to_string(kMaxAxisCount) +
                              " values");
        // Each value runs as its 12-digit text: a step too small for the
        // values' size would give two neighbours the same text, the same putt
        // twice under two cell numbers.
        std::string previous = a.ValueText(0);
        // Comparing neighbours is enough, because the values never decrease along the axis and
        // equal texts therefore lie side by side. With Min 1000000 and Step 1e-7, the second value
        // differs from the first only in the 14th digit, so both have the same text and the grid
        // is refused.
        for (std::size_t i = 1; i < a.Count(); ++i) {
            std::string text = a.ValueText(i);
            if (text == previous)
                throw TUsageError(std::string("--") + name + "-step " + FormatExact(a.Step) + " is too small for " +
                                  name + "s near " + text +
                                  ": neighbouring values would run as the same putt (12 significant digits)");
            previous = std::move(text);
        }
    };
    check_axis(grid.Speed, "speed");
    check_axis(grid.Offset, "offset");
    if (grid.CellCount() > kMaxCells)
        throw TUsageError("the map has more than " + std::to_string(kMaxCells) + " cells");
    if (!(grid.TimeLimit > 0) || !(grid.TimeLimit <= kMaxTimeLimit))
        throw TUsageError("--time-limit must be above 0 and at most " + FormatExact(kMaxTimeLimit) + " s");
}

std::string ShardCountError(const TShard& shard, const TMapGrid& grid) {
    return "shard " + shard.Text() + ": more shards than the map's " + std::to_string(grid.CellCount()) + " cells";
}

TShard ParseShard(std::string_view text) {
    const std::size_t slash = text.find('/');
    TShard s;
    // "2/4" gives Index 2 and Count 4; "0/4", "3/2" and "1/" are refused. The split is at the
    // first slash, so "1/2/3" leaves "2/3" for the count, which ParseInt rejects. The numbers are
    // compared only after both have parsed.
    if (slash == std::string_view::npos || !ParseInt(text.substr(0, slash), s.Index) ||
        !ParseInt(text.substr(slash + 1), s.Count) || s.Count < 1 || s.Index < 1 || s.Index > s.Count)
        throw TUsageError("--shard must be K/N with 1 <= K <= N, not '" + std::string(text) + "'");
    return s;
}

// Returns the shard's rows in rising cell order and blocks until the last putt is done. `progress`
// may be empty; it is called on the caller's thread only, so it need not be thread-safe.
std::vector<TMapRow> ComputeMap(const TMapGrid& grid, const TShard& shard, unsigned threads,
                                const TProgress& progress) {
    // The rows are all created before the workers start. Growing the vector later would move rows
    // to which the workers hold references.
    std::vector<TMapRow> rows;
    for (std::size_t cell = 0; cell < grid.CellCount(); ++cell)
        if (shard.Contains(cell)) rows.push_back(TMapRow{cell, {}});
    const std::int64_t step_limit = StepsForTime(grid.TimeLimit);

    // Workers take the next undone row; each row is written by one worker
    // only, so the results need no lock, and the order of the rows is the
    // grid's whatever finishes first.
    std::atomic<std::size_t> next{0}, done{0};
    std::mutex mutex;
    std::condition_variable all_done;
    const auto work = [&] {
        // fetch_add hands out each index once. A worker stops when its index is past the end, so
        // `next` finishes above rows.size() and must not be read as a count of rows.
        for (std::size_t i; (i = next.fetch_add(1)) < rows.size();) {
            TMapRow& row = rows[i];
            const TPuttSetup setup{grid.Speed.ValueText(grid.SpeedIndex(row.Cell)),
                                   grid.Offset.ValueText(grid.OffsetIndex(row.Cell)), step_limit};
            try {
                row.Result = RunPutt(setup);
            } catch (const std::exception& e) {  // a grid text the reset refuses: that cell fails alone
                row.Result.Outcome = TOutcome::Error;
                row.Result.Message = e.what();
            }
            // Only the worker that finishes the last row gets this total. It takes the mutex
            // before notifying, because otherwise the signal could fall between the waiter's test
            // of `done` and its going to sleep, and be missed until the next timeout.
            if (done.fetch_add(1) + 1 == rows.size()) {
                std::lock_guard lock(mutex);
                all_done.notify_all();
            }
        }
    };
    // At least one worker, even for 0 threads, and no more than there are rows: 8 threads for 3
    // rows start 3. The inner max keeps the upper bound at 1 when there are no rows, since clamp
    // needs its bounds in order.
    const std::size_t workers = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(rows.size(), 1));
    // Declared after the counters, the mutex and the condition variable, so if something throws,
    // the pool is destroyed first and joins the workers while what they use still exists.
    std::vector<std::jthread> pool;
    for (std::size_t t = 0; t < workers; ++t) pool.emplace_back(work);
    if (progress) {
        std::unique_lock lock(mutex);
        // wait_for returns false on a timeout, so progress is reported about every 200 ms until
        // the rows are done. With no rows the test holds at once and only the final call is made.
        while (!all_done.wait_for(lock, std::chrono::milliseconds(200), [&] { return done == rows.size(); }))
            progress(done, rows.size());
        progress(rows.size(), rows.size());
    }
    // Without `progress` this is the only wait for the results. It must come before the return, as
    // the workers write to `rows` by reference.
    pool.clear();  // joins
    return rows;
}

// The fields must come in the order of kColumns, and kAllSurfaces must list its kinds in the order
// of the four step columns.
std::string FormatMapRow(const TMapGrid& grid, const TMapRow& row) {
    const TPuttResult& r = row.Result;
    std::string line = std::to_string(row.Cell);
    line += ',' + grid.Speed.ValueText(grid.SpeedIndex(row.Cell));
    line += ',' + grid.Offset.ValueText(grid.OffsetIndex(row.Cell));
    line += ',' + std::string(OutcomeName(r.Outcome));
    for (double v : {r.Final.Time, r.Final.X, r.Final.Y, r.Final.Z}) line += ',' + FormatExact(v);
    for (TSurfaceKind kind : kAllSurfaces) line += ',' + std::to_string(r.StepsTouching(kind));
    line += ',' + CsvField(r.Message);
    return line;
}

// Each row is turned into text once, here; writing and merging then use that text as it stands.
TMapFile MakeMapFile(const TMapGrid& grid, const TShard& shard, const std::vector<TMapRow>& rows) {
    TMapFile file{grid, shard, {}};
    for (const TMapRow& row : rows) file.Lines.push_back({row.Cell, row.Result.Outcome, FormatMapRow(grid, row)});
    return file;
}

// A cell without a line stays empty, as happens for the other cells of a single shard. The index
// is not checked, so each line's cell must lie in the grid.
std::vector<std::optional<TOutcome>> TMapFile::Outcomes() const {
    std::vector<std::optional<TOutcome>> outcomes(Grid.CellCount());
    for (const TMapLine& line : Lines) outcomes[line.Cell] = line.Outcome;
    return outcomes;
}

void WriteMapCsv(std::ostream& out, const TMapFile& file) {
    out << file.Grid.GridLine() << '\n';
    // A whole map carries no shard line, so a merged map has the same header as one computed in a
    // single run.
    if (!file.Shard.Whole()) out << kShardPrefix << file.Shard.Text() << '\n';
    out << kColumns << '\n';
    for (const TMapLine& line : file.Lines) out << line.Text << '\n';
}

namespace {

// Reads what GridLine writes, with the names in the same fixed order. Number and range errors are
// thrown again as TMapError with the file and line, since here they come from a file and not from
// the command line.
TMapGrid ParseGridLine(const std::string& line, const std::string& where) {
    const auto fail = [&](const std::string& what) -> TMapError {
        return TMapError(where + ": " + what);
    };
    // rfind with position 0 can match only at the start of the line, so this is a starts-with
    // test.
    if (line.rfind(kGridPrefix, 0) != 0) throw fail("not a putt map file (no '# putt map' line)");
    std::istringstream words(line.substr(sizeof kGridPrefix - 1));
    TMapGrid grid;
    double* const fields[] = {&grid.Speed.Min,  &grid.Speed.Max,  &grid.Speed.Step, &grid.Offset.Min,
                              &grid.Offset.Max, &grid.Offset.Step, &grid.TimeLimit};
    const char* const names[] = {"--speed-min",  "--speed-max",  "--speed-step", "--offset-min",
                                 "--offset-max", "--offset-step", "--time-limit"};
    for (int i = 0; i < 7; ++i) {
        std::string name, value;
        if (!(words >> name >> value) || name != names[i]) throw fail(std::string("expected ") + names[i]);
        try {
            *fields[i] = TextToFloat(value, '.');
        } catch (const ESimError& e) {
            throw fail(e.what());
        }
    }
    try {
        ValidateMapGrid(grid);
    } catch (const TUsageError& e) {
        throw fail(e.what());
    }
    return grid;
}

// The fields after the outcome, which the merge copies into the whole map
// unread: they must be what a map run writes, or the whole map would carry
// the damage on.
void CheckResultFields(const std::vector<std::string>& fields, TOutcome outcome, const std::string& where) {
    constexpr const char* kNames[] = {"cell",  "speed",       "offset",       "outcome",    "time",
                                      "x",     "y",           "z",            "green_steps", "bottom_steps",
                                      "wall_steps", "rim_steps", "message"};
    static_assert(std::size(kNames) == kColumnCount);
    // Only builds the error for field i; the callers throw it. Its index, like those below, needs
    // a row already known to have kColumnCount fields.
    const auto bad = [&](std::size_t i, const char* what) {
        return TMapError(where + ": " + kNames[i] + " '" + fields[i] + "' is not " + what);
    };
    for (std::size_t i = 4; i <= 7; ++i) {  // s, m, m, m; an error's state may be inf or nan
        double value;
        const std::string& f = fields[i];
        const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value);
        if (f.empty() || ec != std::errc{} || end != f.data() + f.size()) throw bad(i, "a number");
    }
    for (std::size_t i = 8; i <= 11; ++i) {
        std::uint64_t count;  // unsigned: no sign is accepted
        // Counts up to the largest signed 64-bit value are accepted, though the parse itself would
        // allow twice that.
        if (!ParseInt(fields[i], count) || count > static_cast<std::uint64_t>(INT64_MAX))
            throw bad(i, "a step count");
    }
    const bool error = outcome == TOutcome::Error;
    // A message and the Error outcome go together: either one without the other marks the row as
    // damaged.
    if (error && fields[12].empty()) throw TMapError(where + ": an error row without a message");
    if (!error && !fields[12].empty()) throw bad(12, "empty, as it must be on a row that is not an error");
}

}  // namespace

// Accepts rows in any order and returns them sorted by cell. Cells that are absent are not an
// error here; MergeShards looks for them.
TMapFile ReadMapCsv(std::istream& in, const std::string& name) {
    std::string line;
    std::size_t number = 0;  // of the line being read
    const auto where = [&] { return name + ": line " + std::to_string(number); };
    const auto next = [&] {
        // Counted before the read, so when a line is absent the message still names the place
        // where it was expected.
        ++number;
        return static_cast<bool>(std::getline(in, line));
    };
    if (!next()) throw TMapError(name + ": empty file");
    TMapFile file;
    file.Grid = ParseGridLine(line, where());
    if (!next()) throw TMapError(where() + ": no column names");
    if (line.rfind(kShardPrefix, 0) == 0) {
        try {
            file.Shard = ParseShard(line.substr(sizeof kShardPrefix - 1));
        } catch (const TUsageError& e) {
            throw TMapError(where() + ": " + e.what());
        }
        // With more shards than cells some shard would have no cell at all, so such a file is
        // refused.
        if (static_cast<std::size_t>(file.Shard.Count) > file.Grid.CellCount())
            throw TMapError(where() + ": " + ShardCountError(file.Shard, file.Grid));
        if (!next()) throw TMapError(where() + ": no column names");
    }
    if (line != kColumns) throw TMapError(where() + ": unexpected column names");
    std::vector<bool> seen(file.Grid.CellCount());
    while (next()) {
        const std::vector<std::string> fields = SplitCsv(line);
        TMapLine row;
        // The raw line is kept, not rebuilt from the fields, so a merge repeats it exactly.
        row.Text = line;
        // The field count must be checked before the fields are indexed, and the cell number
        // before it is used to look up speed, offset and `seen`. A blank line counts as one field
        // and fails here.
        if (fields.size() != kColumnCount) throw TMapError(where() + ": expected " + std::to_string(kColumnCount) + " fields");
        if (!ParseInt(fields[0], row.Cell) || row.Cell >= seen.size())
            throw TMapError(where() + ": cell '" + fields[0] + "' is not a cell of the grid");
        if (fields[1] != file.Grid.Speed.ValueText(file.Grid.SpeedIndex(row.Cell)) ||
            fields[2] != file.Grid.Offset.ValueText(file.Grid.OffsetIndex(row.Cell)))
            throw TMapError(where() + ": speed and offset do not match cell " + fields[0] + " of the grid");
        if (!file.Shard.Contains(row.Cell))
            throw TMapError(where() + ": cell " + fields[0] + " does not belong to shard " + file.Shard.Text());
        if (seen[row.Cell]) throw TMapError(where() + ": cell " + fields[0] + " appears twice");
        seen[row.Cell] = true;
        const std::optional<TOutcome> outcome = OutcomeFromName(fields[3]);
        if (!outcome) throw TMapError(where() + ": unknown outcome '" + fields[3] + "'");
        row.Outcome = *outcome;
        CheckResultFields(fields, *outcome, where());
        file.Lines.push_back(std::move(row));
    }
    std::sort(file.Lines.begin(), file.Lines.end(),
              [](const TMapLine& a, const TMapLine& b) { return a.Cell < b.Cell; });
    return file;
}

// `names` runs parallel to `shards` and serves the error messages. The files may come in any
// order; a single whole map also passes, as shard 1 of 1.
TMapFile MergeShards(const std::vector<TMapFile>& shards, const std::vector<std::string>& names) {
    if (shards.empty()) throw TMapError("no map files to merge");
    const TMapFile& first = shards.front();
    const int count = first.Shard.Count;
    // The file of each shard number given. A map, not a vector of N slots:
    // N comes from the files and can be up to 2^31 - 1.
    std::map<int, std::size_t> given;
    for (std::size_t i = 0; i < shards.size(); ++i) {
        const TMapFile& s = shards[i];
        if (s.Grid.GridLine() != first.Grid.GridLine())
            throw TMapError("'" + names[i] + "' is of another grid than '" + names[0] + "'");
        if (s.Shard.Count != count)
            throw TMapError("'" + names[i] + "' is shard " + s.Shard.Text() + ", '" + names[0] + "' is shard " +
                            first.Shard.Text());
        // emplace leaves an existing entry alone and returns it, which gives the name of the file
        // that had this shard number first.
        const auto [slot, added] = given.emplace(s.Shard.Index, i);
        if (!added)
            throw TMapError("shard " + s.Shard.Text() + " is given twice: '" + names[slot->second] + "' and '" +
                            names[i] + "'");
    }
    // Stops at the first missing shard, so at most one more look-up than files.
    for (int k = 1; k <= count; ++k)
        if (!given.contains(k))
            throw TMapError("shard " + std::to_string(k) + "/" + std::to_string(count) + " is missing");

    TMapFile whole{first.Grid, TShard{}, {}};
    for (const TMapFile& s : shards) whole.Lines.insert(whole.Lines.end(), s.Lines.begin(), s.Lines.end());
    std::sort(whole.Lines.begin(), whole.Lines.end(),
              [](const TMapLine& a, const TMapLine& b) { return a.Cell < b.Cell; });
    const auto missing = [&](std::size_t cell) {
        // Cells are dealt out to the shards in turn: with 4 shards, cell 5 belongs to shard 5 % 4
        // + 1 = 2. The look-up cannot fail, because each number from 1 to `count` was found above.
        const std::size_t file = given.at(static_cast<int>(cell % static_cast<std::size_t>(count)) + 1);
        return TMapError("cell " + std::to_string(cell) + " (speed " +
                         whole.Grid.Speed.ValueText(whole.Grid.SpeedIndex(cell)) + " m/s, offset " +
                         whole.Grid.Offset.ValueText(whole.Grid.OffsetIndex(cell)) + " m) is missing from '" +
                         names[file] + "'");
    };
    std::size_t expected = 0;  // the next cell of the grid
    // The lines are sorted, so one pass finds both gaps and repeats. Cells 0, 1, 3 stop at 3 with
    // 2 expected: cell 2 is missing. Cells 0, 1, 1 stop at the second 1, which is below the
    // expected 2.
    for (const TMapLine& line : whole.Lines) {
        if (line.Cell >= whole.Grid.CellCount())
            throw TMapError("cell " + std::to_string(line.Cell) + " is not a cell of the grid");
        if (line.Cell < expected) throw TMapError("cell " + std::to_string(line.Cell) + " appears twice");
        if (line.Cell > expected) throw missing(expected);
        ++expected;
    }
    // The loop cannot see a gap after the last line, nor a merge without any lines; both leave
    // `expected` short of the cell count.
    if (expected < whole.Grid.CellCount()) throw missing(expected);
    return whole;
}

}  // namespace putt::cli
