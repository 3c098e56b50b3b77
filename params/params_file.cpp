// The file's keys are a table of their own below: name, unit, meaning, the
// field of the set and the physical range. Reading walks the TOML document
// and looks every key up there, so that an unknown key is found with its line.
#include "params/params_file.h"

#include <toml++/toml.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <variant>
#include <vector>

#include "inputs/input_file.h"
#include "params/stimp.h"

namespace putt {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

const TInputKind kParamsFileInput{"parameter file", kMaxParamsFileBytes};

// One key of the file.
struct TKey {
    const char* Table;    // "ball", "hole", ...
    const char* Name;     // "mass", ...
    const char* Comment;  // unit and meaning, printed after the value
    double* (*Field)(TUserParams&);  // null for keys outside the set (time_limit, stimp)
    double Min, Max;      // physical range
    bool MinOpen;         // Min itself is outside the range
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
    {"putt", "start_distance", "m, the ball starts this far short of the hole's centre, at least the hole's radius",
     PUTT_FIELD(StartDistance), 0, 1000, true},
    {"putt", "time_limit", "s, simulated time per putt at most (putt run, putt map)", nullptr, 0, 3600, true},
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
    {"green", "The green: its speed, its slope and how the ball meets it."},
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
// a file.
class TReader {
public:
    TReader(const std::string& name, bool has_lines) : name_(name), has_lines_(has_lines) {}

    [[noreturn]] void Fail(std::uint32_t line, const std::string& key, const std::string& what) const {
        throw TParamsError(name_ + (has_lines_ ? ":" + std::to_string(line) : std::string()) + ": " + key + ": " +
                           what);
    }

    void CheckTable(const std::string& table, std::uint32_t line) const {
        if (!KnownTable(table))
            Fail(line, table,
                 "unknown table (the tables are ball, hole, putt, green, bottom, wall, rim, air, simulation)");
    }

    // One key and its value, a whole number or a double.
    void Set(const std::string& table, const std::string& name, std::uint32_t line,
             std::variant<std::int64_t, double> number) {
        const std::string dotted = table + "." + name;
        const TKey* k = FindKey(table, name);
        if (!k) Fail(line, dotted, "unknown key (putt params lists the keys)");
        double value;
        if (const std::int64_t* n = std::get_if<std::int64_t>(&number)) {
            // Exactly, or not at all: a whole number beyond 2^53 has no double of its own.
            if (*n > (std::int64_t{1} << 53) || *n < -(std::int64_t{1} << 53))
                Fail(line, dotted, "the whole number " + std::to_string(*n) + " is too large");
            value = static_cast<double>(*n);
        } else {
            value = std::get<double>(number);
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
        return file_;
    }

private:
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

    std::string name_;
    bool has_lines_;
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

TParamsFile ReadParamsText(std::string_view text, const std::string& name) {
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
    TReader reader(name, true);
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
            if (const auto* f = node.as_floating_point()) {
                reader.Set(table, std::string(key.str()), line, f->get());
            } else if (const auto* i = node.as_integer()) {
                reader.Set(table, std::string(key.str()), line, i->get());
            } else {
                if (!FindKey(table, key.str()))
                    reader.Fail(line, table + "." + std::string(key.str()), "unknown key (putt params lists the keys)");
                reader.Fail(line, table + "." + std::string(key.str()), "must be a number");
            }
        }
    }
    return reader.Finish();
}

TParamsFile ReadParamsTables(const std::vector<TParamsTable>& tables, const std::string& name) {
    TReader reader(name, false);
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
    return ReadParamsText(text, path);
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
        if (k.Field) {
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
    for (const TKey& k : kKeys) {
        if (!k.Field) continue;
        const double v = *k.Field(a);
        // Bit for bit: -0.0 and 0.0 differ in what the simulation does with them.
        if (std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(*k.Field(b))) continue;
        if (!out.empty()) out += ' ';
        out += Dotted(k) + "=" + TomlFloat(v);
    }
    return out;
}

}  // namespace putt
