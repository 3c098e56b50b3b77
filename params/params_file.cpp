// The file's keys are a table of their own below: name, unit, meaning, the
// field of the set and the physical range. Reading walks the TOML document
// and looks every key up there, so that an unknown key is found with its line.
#include "params/params_file.h"

#include <toml++/toml.h>

#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <variant>
#include <vector>

#include "inputs/heights_text.h"
#include "inputs/input_file.h"
#include "params/stimp.h"
// kMaxCupGrade alone (a constant): the page, which has no rasters/, checks
// the hole on a heights text by the same rule.
#include "rasters/green_figures.h"
#ifdef PUTT_HAVE_RASTERS
#include "rasters/raster_reader.h"
#endif

namespace putt {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// m, the largest coordinate of a position on a raster: beyond any projected
// coordinate system's eastings and northings (UTM's stay below 10^7).
constexpr double kMaxCoordinate = 1e9;

const TInputKind kParamsFileInput{"parameter file", kMaxParamsFileBytes};

// What sets a key apart from a plain number of the set.
enum : unsigned {
    kPath = 1,         // a file's name in quotes, not a number (green.surface, green.outline)
    kOnASurface = 2,   // only with green.surface; printed as a comment without one
};

// One key of the file.
struct TKey {
    const char* Table;    // "ball", "hole", ...
    const char* Name;     // "mass", ...
    const char* Comment;  // unit and meaning, printed after the value
    double* (*Field)(TUserParams&);  // null for keys outside the set (time_limit, stimp, the paths)
    double Min, Max;      // physical range
    bool MinOpen;         // Min itself is outside the range
    unsigned Flags = 0;
};

#define PUTT_FIELD(expr) [](TUserParams& u) -> double* { return &u.expr; }

// The surface coefficients, one block per surface table.
#define PUTT_SURFACE_KEYS(table, kind)                                                                      \
    {table, "restitution", "normal speed out / in, 0 to 1", PUTT_FIELD(Restitution[kind]), 0, 1, false},  \
    {table, "friction", "coefficient of sliding friction", PUTT_FIELD(Friction[kind]), 0, 10, false},     \
    {table, "rolling_arm", "m, rolling-resistance torque / weight, below the ball's radius",              \
     PUTT_FIELD(RollingArm[kind]), 0, kInf, false},                                                         \
    {table, "spin_arm", "m, contact-patch radius (spin friction), below the ball's radius",               \
     PUTT_FIELD(SpinArm[kind]), 0, kInf, false}

// In the order printed.
const TKey kKeys[] = {
    {"ball", "mass", "kg", PUTT_FIELD(BallMass), 0, kInf, true},
    {"ball", "radius", "m", PUTT_FIELD(BallRadius), 0, kInf, true},
    {"hole", "radius", "m, radius of the cup, larger than the ball's", PUTT_FIELD(HoleRadius), 0, kInf, true},
    {"hole", "depth", "m, depth of the cup", PUTT_FIELD(HoleDepth), 0, kInf, true},
    {"hole", "x", "m, on a real green: the raster's x (easting) of the hole's centre", PUTT_FIELD(HoleX), -kMaxCoordinate,
     kMaxCoordinate, false, kOnASurface},
    {"hole", "y", "m, on a real green: the raster's y (northing) of the hole's centre", PUTT_FIELD(HoleY),
     -kMaxCoordinate, kMaxCoordinate, false, kOnASurface},
    {"hole", "plane_radius", "m, on a real green: the even ground around the cup, the plane fitted there",
     PUTT_FIELD(CupPlaneRadius), 0, 10, true},
    {"putt", "start_distance", "m, the ball starts this far short of the hole's centre, at least the hole's radius",
     PUTT_FIELD(StartDistance), 0, 1000, true},
    {"putt", "start_x", "m, on a real green: the raster's x of the ball's start", PUTT_FIELD(StartX), -kMaxCoordinate,
     kMaxCoordinate, false, kOnASurface},
    {"putt", "start_y", "m, on a real green: the raster's y of the ball's start", PUTT_FIELD(StartY), -kMaxCoordinate,
     kMaxCoordinate, false, kOnASurface},
    {"putt", "time_limit", "s, simulated time per putt at most (putt run, putt map)", nullptr, 0, 3600, true},
    {"green", "surface", "a real green: a raster of its heights (m), relative to this file", nullptr, 0, 0, false,
     kPath},
    {"green", "outline", "its putting surface: 255 or no-data off it, 0 to 3 on it (1 to 3: a hole may be cut)",
     nullptr, 0, 0, false, kPath | kOnASurface},
    {"green", "stimp", "ft, stimpmeter reading: sets rolling_arm (give one of the two), 2 to 20", nullptr, 2, 20,
     false},
    {"green", "slope", "percent grade of the green (rise over run x 100), -100 to 100", PUTT_FIELD(Slope), -100, 100,
     false},
    {"green", "slope_direction", "degrees, the direction the green falls, from +x towards +y",
     PUTT_FIELD(SlopeDirection), -360, 360, false},
    PUTT_SURFACE_KEYS("green", skGreen),
    PUTT_SURFACE_KEYS("bottom", skBottom),
    PUTT_SURFACE_KEYS("wall", skWall),
    PUTT_SURFACE_KEYS("rim", skRim),
    {"air", "density", "kg/m³", PUTT_FIELD(AirDensity), 0, 100, false},
    {"air", "drag_rolling", "drag coefficient after a contact with the green, the bottom or the wall",
     PUTT_FIELD(DragCoefSurface), 0, 10, false},
    {"air", "drag_flight", "drag coefficient in flight and after a rim contact", PUTT_FIELD(DragCoefFree), 0, 10,
     false},
    {"air", "magnus", "coefficient of the spin-induced (Magnus) acceleration", PUTT_FIELD(MagnusCoef), 0, 1, false},
    {"simulation", "gravity", "m/s², gravitational acceleration", PUTT_FIELD(G), 0, 1000, true},
    {"simulation", "time_step", "s, one simulation step, 1e-9 to 1e-4", PUTT_FIELD(Dt), 1e-9, 1e-4, false},
};

#undef PUTT_SURFACE_KEYS
#undef PUTT_FIELD

const char* const kTableComments[][2] = {
    {"ball", "The ball."},
    {"hole", "The hole: a cylinder with a flat bottom."},
    {"putt", "The putt: where it starts and how long it may run."},
    {"green", "The green: a real one read from rasters, or its slope; its speed and how the ball meets it."},
    {"bottom", "The cup's bottom."},
    {"wall", "The cup's wall."},
    {"rim", "The rim, the edge between the green and the cup's wall."},
    {"air", "The air: quadratic drag on each velocity component, and the Magnus force in flight."},
    {"simulation", "The simulation."},
};

std::string Dotted(const TKey& k) { return std::string(k.Table) + "." + k.Name; }

const TKey* FindKey(std::string_view table, std::string_view name) {
    for (const TKey& k : kKeys)
        if (table == k.Table && name == k.Name) return &k;
    return nullptr;
}

bool KnownTable(std::string_view table) {
    for (const TKey& k : kKeys)
        if (table == k.Table) return true;
    return false;
}

// The shortest text that reads back to the same double: plain decimals while
// they are short ("0.0004", "0.000001"), else with an exponent ("1e-09").
std::string Shown(double v) {
    char buffer[64];
    const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    if (fixed.ec == std::errc{} && fixed.ptr - buffer <= 10) return std::string(buffer, fixed.ptr);
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// The same as a TOML float, which needs a '.' or an exponent ("5.0").
std::string TomlFloat(double v) {
    std::string text = Shown(v);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// The code point of the UTF-8 sequence at text[i], its length in `size`;
// nothing for bytes that are no UTF-8 (a file name may hold any bytes).
std::optional<char32_t> Utf8At(const std::string& text, std::size_t i, std::size_t& size) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (size == 0 || lead >= 0xF8 || i + size > text.size()) return std::nullopt;
    char32_t c = lead & (0x7F >> size);
    for (std::size_t k = 1; k < size; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};  // overlong below these
    if (c < kLeast[size] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return c;
}

// The same as a TOML basic string: quotes, backslashes and control
// characters escaped, and spaces too where `no_spaces` (a map's header
// separates its keys by spaces). Characters outside ASCII are escaped as
// well (\u00FC), for the reader takes ASCII alone outside comments; bytes
// that are no UTF-8 stay as they are, and are refused when read back.
std::string TomlString(const std::string& text, bool no_spaces) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        std::size_t size = 0;
        char escaped[16];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f || (no_spaces && c == ' ')) {
            std::snprintf(escaped, sizeof escaped, "\\u%04X", u);
            out += escaped;
        } else if (const auto point = u >= 0x80 ? Utf8At(text, i, size) : std::nullopt) {
            std::snprintf(escaped, sizeof escaped, *point > 0xFFFF ? "\\U%08X" : "\\u%04X",
                          static_cast<unsigned>(*point));
            out += escaped;
            i += size - 1;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// A percentage for messages, to two decimals ("4.27").
std::string Percent(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// A file's name as the file gives it, relative to the parameter file's
// folder unless absolute.
std::string Resolved(const std::string& folder, const std::string& text) {
    return (std::filesystem::path(folder) / std::filesystem::path(text)).lexically_normal().string();
}

// Whether a file's rasters may be opened (AllowRasterFiles).
std::atomic<bool> RastersAllowed{true};

// Where each key was set: its line in a file, or its place among values
// given without a file; for messages about two keys together.
using TLines = std::map<std::string, std::uint32_t>;

// The keys the green's stimpmeter reading turns into its rolling arm with
// (params/stimp.h): the bounce that sets the share of steps touching, the
// drag, the ball, gravity.
constexpr const char* kStimpKeys[] = {"green.restitution", "green.friction", "air.density",  "air.drag_rolling",
                                      "air.drag_flight",   "ball.radius",    "ball.mass",    "simulation.gravity"};

// A file's keys, or values given without one, gathered into a set and
// checked. Messages are "name:line: key: what", or "name: key: what" without
// a file. The rasters' relative names start at `folder` (the working
// directory if empty).
class TReader {
public:
    TReader(const std::string& name, bool has_lines, const std::string& folder)
        : name_(name), has_lines_(has_lines), folder_(folder) {}

    [[noreturn]] void Fail(std::uint32_t line, const std::string& key, const std::string& what) const {
        throw TParamsError(name_ + (has_lines_ ? ":" + std::to_string(line) : std::string()) + ": " + key + ": " +
                           what);
    }

    void CheckTable(const std::string& table, std::uint32_t line) const {
        if (!KnownTable(table))
            Fail(line, table,
                 "unknown table (the tables are ball, hole, putt, green, bottom, wall, rim, air, simulation)");
    }

    // One key and its value: a whole number, a double, or a file's name.
    void Set(const std::string& table, const std::string& name, std::uint32_t line, const TParamsValue& given) {
        const std::string dotted = table + "." + name;
        const TKey* k = FindKey(table, name);
        if (!k) Fail(line, dotted, "unknown key (putt params lists the keys)");
        if (k->Flags & kPath) {
            const std::string* text = std::get_if<std::string>(&given);
            if (!text) FailType(line, dotted, *k);
#ifndef PUTT_HAVE_RASTERS
            if (!(dotted == "green.surface" && IsHeightsTextName(*text)))
                Fail(line, dotted,
                     "this build reads no rasters (the page's), only a green's heights text (NAME.heights, made by "
                     "putt green --heights-text): a raster runs in putt, puttsim or the Python module");
#endif
            if (!RastersAllowed.load(std::memory_order_relaxed))
                Fail(line, dotted, "this program opens no rasters: a real green runs in putt, puttsim or the window");
            if (text->empty()) Fail(line, dotted, "an empty file name");
            (dotted == "green.surface" ? file_.Surface : file_.Outline) = Resolved(folder_, *text);
            lines_[dotted] = line;
            return;
        }
        if (std::holds_alternative<std::string>(given)) FailType(line, dotted, *k);
        double value;
        if (const std::int64_t* n = std::get_if<std::int64_t>(&given)) {
            // Exactly, or not at all: a whole number beyond 2^53 has no double of its own.
            if (*n > (std::int64_t{1} << 53) || *n < -(std::int64_t{1} << 53))
                Fail(line, dotted, "the whole number " + std::to_string(*n) + " is too large");
            value = static_cast<double>(*n);
        } else {
            value = std::get<double>(given);
        }
        const bool below = k->MinOpen ? !(value > k->Min) : !(value >= k->Min);
        if (below || !(value <= k->Max) || !std::isfinite(value)) {
            std::string range = k->Max == kInf ? std::string(k->MinOpen ? "above " : "at least ") + Shown(k->Min)
                                               : std::string(k->MinOpen ? "above " : "from ") + Shown(k->Min) +
                                                     (k->MinOpen ? " and at most " : " to ") + Shown(k->Max);
            Fail(line, dotted, Shown(value) + " is outside its physical range: must be " + range);
        }
        lines_[dotted] = line;
        if (k->Field) {
            *k->Field(file_.Params) = value;
        } else if (dotted == "putt.time_limit") {
            file_.TimeLimit = value;
        } else {
            file_.Stimp = value;
        }
    }

    // A value of neither kind a key takes (a TOML boolean, array, date...).
    [[noreturn]] void FailType(std::uint32_t line, const std::string& table, const std::string& name) const {
        const std::string dotted = table + "." + name;
        const TKey* k = FindKey(table, name);
        if (!k) Fail(line, dotted, "unknown key (putt params lists the keys)");
        FailType(line, dotted, *k);
    }

    // The set, once every key is in.
    TParamsFile Finish() {
        if (file_.Stimp && lines_.contains("green.rolling_arm")) {
            const std::uint32_t a = lines_["green.stimp"], b = lines_["green.rolling_arm"];
            Fail(std::max(a, b), a > b ? "green.stimp" : "green.rolling_arm",
                 has_lines_ ? "green.stimp (line " + std::to_string(a) + ") and green.rolling_arm (line " +
                                  std::to_string(b) + ") both set the green's rolling resistance: give one of the two"
                            : "green.stimp and green.rolling_arm both set the green's rolling resistance: give one "
                              "of the two");
        }
        if (file_.Stimp) SetStimp();
        CheckTogether();
        ReadGreen();
        return file_;
    }

private:
    [[noreturn]] void FailType(std::uint32_t line, const std::string& dotted, const TKey& k) const {
        Fail(line, dotted,
             !(k.Flags & kPath) ? "must be a number"
             : has_lines_       ? "must be a file's name in quotes (\"green.tif\")"
                                : "must be a file's name");
    }


    // Fails naming the key of `keys` set last (a message about keys together
    // names the one the user set, the later one when they set several).
    [[noreturn]] void FailAt(const std::vector<std::string>& keys, const std::string& what) const {
        std::string key;
        std::uint32_t line = 0;
        for (const std::string& k : keys)
            if (const auto it = lines_.find(k); it != lines_.end() && it->second >= line) {
                key = k;
                line = it->second;
            }
        Fail(line, key, what);
    }

    // The green's rolling arm from the reading. A reading the other keys
    // cannot give (a green that bounces too much to hold the ball down, drag
    // or gravity out of proportion) would need an arm at or beyond the ball's
    // radius: the message names the reading and the keys set with it, which
    // are what the user can change, not the arm, which the user never set.
    void SetStimp() {
        TUserParams& u = file_.Params;
        const double arm = RollingArmForStimp(u, *file_.Stimp);  // m
        if (!(arm < u.BallRadius)) {
            std::vector<std::string> keys{"green.stimp"};
            std::string with;
            TUserParams copy = u;
            for (const char* k : kStimpKeys)
                if (lines_.contains(k)) {
                    keys.push_back(k);
                    const std::string_view dotted(k);
                    const std::size_t dot = dotted.find('.');
                    const double value = *FindKey(dotted.substr(0, dot), dotted.substr(dot + 1))->Field(copy);
                    with += (with.empty() ? " with " : ", ") + std::string(k) + " = " + Shown(value);
                }
            char needed[32];  // m, the arm it would take, to three digits: no key holds it
            std::snprintf(needed, sizeof needed, "%.3g", arm);
            FailAt(keys, "the stimpmeter reading green.stimp = " + Shown(*file_.Stimp) + " ft cannot be had" + with +
                             ": it would take a green rolling arm of " + needed +
                             " m, and the arm must be below the ball's radius (" + Shown(u.BallRadius) + " m)");
        }
        u.RollingArm[skGreen] = arm;
    }

    // The checks between keys.
    void CheckTogether() const {
        const TUserParams& u = file_.Params;
        if (!(u.HoleRadius > u.BallRadius))
            FailAt({"ball.radius", "hole.radius"}, "the hole's radius (" + Shown(u.HoleRadius) +
                                                       " m) must be larger than the ball's (" + Shown(u.BallRadius) +
                                                       " m)");
        if (!(u.StartDistance >= u.HoleRadius))
            FailAt({"putt.start_distance", "hole.radius"},
                   "the ball must start on the green: the start distance (" + Shown(u.StartDistance) +
                       " m) must be at least the hole's radius (" + Shown(u.HoleRadius) + " m)");
        for (const char* table : {"green", "bottom", "wall", "rim"})
            for (const char* key : {"rolling_arm", "spin_arm"}) {
                TUserParams copy = u;
                const double arm = *FindKey(table, key)->Field(copy);
                if (!(arm < u.BallRadius))
                    FailAt({"ball.radius", std::string(table) + "." + key},
                           std::string(table) + "." + key + " (" + Shown(arm) +
                               " m) must be below the ball's radius (" + Shown(u.BallRadius) + " m)");
            }
    }

    // Checks that the point (x, y) named by `what` ("the hole's centre")
    // lies on the putting surface of `grid`; blames the later of `keys`.
    void CheckOnGreen(const THeightGrid& grid, double x, double y, const char* what,
                      const std::vector<std::string>& keys) const {
        const std::string point = std::string(what) + " (" + Shown(x) + ", " + Shown(y) + ")";
        const auto cell = grid.CellAt(x, y);
        if (!cell)
            FailAt(keys, point + " is off the raster " + grid.Source + " (x from " + Shown(grid.West) + " to " +
                             Shown(grid.West + grid.Columns * grid.Cell) + ", y from " +
                             Shown(grid.North - grid.Rows * grid.Cell) + " to " + Shown(grid.North) + ")");
        const auto [column, row] = *cell;
        if (!grid.HasHeight(column, row))
            FailAt(keys, point + " lies where " + grid.Source + " has no height (column " + std::to_string(column) +
                             ", row " + std::to_string(row) + ")");
        if (!grid.OnGreen(column, row))
            FailAt(keys, point + " lies off the putting surface of the outline " +
                             (grid.OutlineSource.empty() ? grid.Source : grid.OutlineSource));
    }

    // A real green: the rasters read, and the hole and the start checked on it.
    void ReadGreen() {
        const auto given = [&](const char* key) { return lines_.contains(key); };
        const char* const positions[] = {"hole.x", "hole.y", "putt.start_x", "putt.start_y"};
        if (file_.Surface.empty()) {
            if (given("green.outline"))
                Fail(lines_.at("green.outline"), "green.outline",
                     "an outline belongs to a real green: give its heights too (green.surface)");
            for (const char* key : positions)
                if (given(key))
                    Fail(lines_.at(key), key,
                         "a position in a raster's coordinates needs a real green: give its heights (green.surface)");
            return;
        }
        TUserParams& u = file_.Params;
        // The printed defaults set both to 0: a file made from them may name
        // a surface; a slope of its own it may not.
        const TUserParams flat{};
        for (const char* key : {"green.slope", "green.slope_direction"})
            if (given(key) && (key == std::string_view("green.slope") ? u.Slope != flat.Slope
                                                                      : u.SlopeDirection != flat.SlopeDirection)) {
                const std::uint32_t a = lines_.at("green.surface"), b = lines_.at(key);
                Fail(std::max(a, b), a > b ? "green.surface" : key,
                     has_lines_ ? "green.surface (line " + std::to_string(a) + ") and " + key + " (line " +
                                      std::to_string(b) + ") both give the green's shape: give one of the two"
                                : "green.surface and " + std::string(key) +
                                      " both give the green's shape: give one of the two");
            }
        std::string missing;
        for (const char* key : positions)
            if (!given(key)) missing += std::string(missing.empty() ? "" : ", ") + key;
        if (!missing.empty())
            Fail(lines_.at("green.surface"), "green.surface",
                 "a real green needs the hole's centre and the ball's start on it: give " + missing);
        auto grid = std::make_shared<THeightGrid>();
        if (IsHeightsTextName(file_.Surface)) {
            // The heights and the outline in one text, as the rasters gave them.
            if (given("green.outline"))
                Fail(lines_.at("green.outline"), "green.outline",
                     "a heights text (" + file_.Surface + ") holds its outline: give no other");
            try {
                *grid = ReadHeightsFile(file_.Surface);
            } catch (const THeightsTextError& e) {
                Fail(lines_.at("green.surface"), "green.surface", e.what());
            }
        } else {
#ifdef PUTT_HAVE_RASTERS
            try {
                *grid = ReadHeightRaster(file_.Surface);
                if (!file_.Outline.empty()) ReadOutlineRaster(file_.Outline, *grid);
            } catch (const TRasterError& e) {
                const char* key = file_.Outline.empty() || grid->Source.empty() ? "green.surface" : "green.outline";
                Fail(lines_.at(key), key, e.what());
            }
#endif
        }
        CheckOnGreen(*grid, u.HoleX, u.HoleY, "the hole's centre", {"hole.x", "hole.y"});
        CheckOnGreen(*grid, u.StartX, u.StartY, "the ball's start", {"putt.start_x", "putt.start_y"});
        const double distance = std::hypot(u.StartX - u.HoleX, u.StartY - u.HoleY);
        if (!(distance >= u.HoleRadius))
            FailAt({"hole.x", "hole.y", "putt.start_x", "putt.start_y", "hole.radius"},
                   "the ball must start on the green: its start lies " + Shown(distance) +
                       " m from the hole's centre, less than the hole's radius (" + Shown(u.HoleRadius) + " m)");
        if (!(u.CupPlaneRadius > u.HoleRadius))
            FailAt({"hole.plane_radius", "hole.radius"},
                   "the even ground around the cup (plane_radius " + Shown(u.CupPlaneRadius) +
                       " m) must reach beyond the hole's radius (" + Shown(u.HoleRadius) + " m)");
        const auto plane = FitPlane(*grid, u.HoleX, u.HoleY, u.CupPlaneRadius);
        if (!plane)
            FailAt({"hole.x", "hole.y", "hole.plane_radius"},
                   "no plane fits the green within " + Shown(u.CupPlaneRadius) + " m of the hole's centre: " +
                       grid->Source + " has no height in a cell there, or too few cells lie within it");
        if (plane->Grade() > kMaxCupGrade)
            FailAt({"hole.x", "hole.y", "hole.plane_radius"},
                   "the green falls " + Percent(plane->Grade()) + " % at the hole (the plane fitted within " +
                       Shown(u.CupPlaneRadius) + " m): too steep to cut a cup, at most " + Percent(kMaxCupGrade) +
                       " %");
        u.Surface = std::move(grid);
    }

    std::string name_;
    bool has_lines_;
    std::string folder_;
    TParamsFile file_;
    TLines lines_;
};

// The line of the first byte outside ASCII that is not in a comment, 0 if
// there is none. Keys and values are ASCII; comments may hold any text (the
// printed file's units: "kg/m³"). Checked before toml++ sees the text:
// version 3.3 sends some characters after a key or after a line-ending
// backslash (U+00A1 to U+0499 among others) down the unreachable branch of
// its whitespace test, whose behaviour is undefined. The strings are
// followed only to tell a '#' in a string from a comment's.
std::uint32_t FirstNonAsciiOutsideComments(std::string_view text) {
    enum { kCode, kComment, kBasic, kLiteral, kMultiBasic, kMultiLiteral } state = kCode;
    std::uint32_t line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto at = [&](std::string_view delimiter) { return text.substr(i, delimiter.size()) == delimiter; };
        if (c == '\n') {
            ++line;
            if (state != kMultiBasic && state != kMultiLiteral) state = kCode;
            continue;
        }
        if (state == kComment) continue;
        if (static_cast<unsigned char>(c) >= 0x80) return line;
        switch (state) {
        case kCode:
            if (c == '#') {
                state = kComment;
            } else if (at(R"(""")") || at("'''")) {
                state = c == '"' ? kMultiBasic : kMultiLiteral;
                i += 2;
            } else if (c == '"' || c == '\'') {
                state = c == '"' ? kBasic : kLiteral;
            }
            break;
        case kBasic:
        case kMultiBasic:
            if (c == '\\') {
                // The escaped character is looked at on the next turn, but
                // as a plain one: a quote does not close the string.
                if (i + 1 < text.size() && text[i + 1] != '\n' && static_cast<unsigned char>(text[i + 1]) < 0x80) ++i;
            } else if (state == kBasic ? c == '"' : at(R"(""")")) {
                i += state == kBasic ? 0 : 2;
                state = kCode;
            }
            break;
        case kLiteral:
        case kMultiLiteral:
            if (state == kLiteral ? c == '\'' : at("'''")) {
                i += state == kLiteral ? 0 : 2;
                state = kCode;
            }
            break;
        case kComment:
            break;
        }
    }
    return 0;
}

}  // namespace

TParamsFile ReadParamsText(std::string_view text, const std::string& name, const std::string& folder) {
    if (const std::uint32_t line = FirstNonAsciiOutsideComments(text))
        throw TParamsError(name + ":" + std::to_string(line) +
                           ": a non-ASCII character outside a comment (keys and values are ASCII)");
    toml::table doc;
    try {
        doc = toml::parse(text, name);
    } catch (const toml::parse_error& e) {
        throw TParamsError(name + ":" + std::to_string(e.source().begin.line) + ": not a TOML file: " +
                           std::string(e.description()));
    }
    TReader reader(name, true, folder);
    for (auto&& [table_key, table_node] : doc) {
        const std::string table(table_key.str());
        const std::uint32_t table_line = table_key.source().begin.line;
        if (!table_node.is_table()) {
            reader.Fail(table_line, table,
                        KnownTable(table) ? "must be a table ([" + table + "])"
                                          : "unknown key (the tables are ball, hole, putt, green, bottom, wall, rim, "
                                            "air, simulation)");
        }
        reader.CheckTable(table, table_line);
        for (auto&& [key, node] : *table_node.as_table()) {
            const std::uint32_t line = key.source().begin.line;
            const std::string name_of_key(key.str());
            if (const auto* f = node.as_floating_point()) {
                reader.Set(table, name_of_key, line, f->get());
            } else if (const auto* i = node.as_integer()) {
                reader.Set(table, name_of_key, line, i->get());
            } else if (const auto* s = node.as_string()) {
                reader.Set(table, name_of_key, line, s->get());
            } else {
                reader.FailType(line, table, name_of_key);
            }
        }
    }
    return reader.Finish();
}

TParamsFile ReadParamsTables(const std::vector<TParamsTable>& tables, const std::string& name) {
    TReader reader(name, false, "");
    std::uint32_t place = 0;  // the order the tables and keys come in, for "the later one"
    for (const TParamsTable& table : tables) {
        reader.CheckTable(table.Name, ++place);
        for (const auto& [key, value] : table.Values) reader.Set(table.Name, key, ++place, value);
    }
    return reader.Finish();
}

TParamsFile ReadParamsFile(const std::string& path) {
    std::string text;
    try {
        text = ReadInputFile(path, kParamsFileInput);
    } catch (const TInputError& e) {
        throw TParamsError(e.what());
    }
    return ReadParamsText(text, path, std::filesystem::path(path).parent_path().string());
}

bool IsParamsPathKey(std::string_view table, std::string_view name) {
    const TKey* k = FindKey(table, name);
    return k && (k->Flags & kPath);
}

TUserParams ReadUserParamsText(std::string_view text, const std::string& name) {
    return ReadParamsText(text, name).Params;
}

TUserParams ReadUserParamsFile(const std::string& path) { return ReadParamsFile(path).Params; }

std::string ParamsFileText(const TUserParams& set, double time_limit) {
    std::string out =
        "# PuttSim parameters (TOML). Every key may be left out: it then keeps the\n"
        "# program's default, which is what this file shows (from `putt params`).\n"
        "# Use it with `putt run --params FILE`, `putt map --params FILE` or\n"
        "# `puttsim --params FILE`. Units and ranges in the comments.\n";
    TUserParams copy = set;
    const char* table = "";
    for (const TKey& k : kKeys) {
        if (std::string_view(table) != k.Table) {
            table = k.Table;
            out += '\n';
            for (const auto& [t, comment] : kTableComments)
                if (std::string_view(t) == table) out += std::string("# ") + comment + '\n';
            out += std::string("[") + table + "]\n";
        }
        std::string line;
        if (k.Flags & kPath) {
            const std::string file = !set.Surface                        ? std::string()
                                     : std::string_view(k.Name) == "surface" ? set.Surface->Source
                                                                         : set.Surface->OutlineSource;
            // Absolute: the printed file may be kept in any folder.
            line = file.empty() ? std::string("# ") + k.Name + " = \"FILE\""
                                : std::string(k.Name) + " = " +
                                      TomlString(std::filesystem::absolute(file).lexically_normal().string(), false);
        } else if (k.Field && (k.Flags & kOnASurface) && !set.Surface) {
            line = std::string("# ") + k.Name + " = " + TomlFloat(*k.Field(copy));
        } else if (k.Field) {
            line = std::string(k.Name) + " = " + TomlFloat(*k.Field(copy));
        } else if (std::string_view(k.Name) == "time_limit") {
            line = std::string(k.Name) + " = " + TomlFloat(time_limit);
        } else {  // stimp: this green's reading, as a comment, for rolling_arm sets it
            char reading[16];
            std::snprintf(reading, sizeof reading, "%.2f", StimpReading(set));
            line = std::string("# ") + k.Name + " = " + reading;
        }
        if (line.size() < 28) line.resize(28, ' ');
        out += line + " # " + k.Comment + '\n';
    }
    return out;
}

std::string NonDefaultParams(const TUserParams& set) {
    const TUserParams defaults{};
    TUserParams a = set, b = defaults;
    std::string out;
    const auto add = [&out](const std::string& item) { out += (out.empty() ? "" : " ") + item; };
    for (const TKey& k : kKeys) {
        if ((k.Flags & kPath) && set.Surface) {
            const bool surface = std::string_view(k.Name) == "surface";
            const std::string& file = surface ? set.Surface->Source : set.Surface->OutlineSource;
            // A grid made in memory has no file: its empty name is refused
            // when read back.
            if (surface || !file.empty()) add(Dotted(k) + "=" + TomlString(file, true));
        }
        if (!k.Field) continue;
        const double v = *k.Field(a);
        // Bit for bit: -0.0 and 0.0 differ in what the simulation does with
        // them. The positions on a real green always: they are required.
        if (std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(*k.Field(b)) &&
            !((k.Flags & kOnASurface) && set.Surface))
            continue;
        add(Dotted(k) + "=" + TomlFloat(v));
    }
    return out;
}

void AllowRasterFiles(bool allowed) { RastersAllowed.store(allowed, std::memory_order_relaxed); }

}  // namespace putt
