// puttsim: putts and capture maps from Python, with their courses and cells
// as numpy arrays. A thin layer over putts/ and maps/: it converts the
// arguments as `putt` converts its options, runs the very same code with the
// GIL released, and copies the results into numpy arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "maps/map.h"
#include "maps/map_file.h"
#include "maps/refine.h"
#include "odds/odds_run.h"
#include "params/params_file.h"
#include "putts/course_csv.h"
#include "putts/number_format.h"
#include "putts/putt_run.h"
#include "sim/float_errors.h"
#include "sim/number_text.h"
#include "sim/step.h"
#include "sim/user_params.h"

namespace py = pybind11;
using namespace putt;

namespace {

constexpr unsigned kMaxThreads = 4096;  // as `putt map --threads`

// The longest contacts text of a course row, "green+bottom+wall+rim".
const std::size_t kContactsWidth = ContactNames(0b11110).size();

// ---- arguments -------------------------------------------------------------

// The text a number argument stands for: a str as typed; an int as its
// decimal digits; a float as its shortest round-trip text, Python's repr
// ("1.95", "1e-05", "-0.0", "inf"), so that 1.95 is the putt typed as "1.95".
// Other numbers (numpy's float32, Decimal, Fraction) by the float they
// convert to.
std::string NumberText(py::handle value, const char* name) {
    if (PyUnicode_Check(value.ptr())) return value.cast<std::string>();
    if (PyBool_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be a number or a str, not bool");
    if (PyLong_Check(value.ptr()) || (!PyFloat_Check(value.ptr()) && PyIndex_Check(value.ptr())))
        return py::str(py::int_(py::reinterpret_borrow<py::object>(value))).cast<std::string>();
    double number;
    if (PyFloat_Check(value.ptr())) {
        number = PyFloat_AsDouble(value.ptr());
    } else if (PyNumber_Check(value.ptr()) && Py_TYPE(value.ptr())->tp_as_number->nb_float) {
        number = py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
    } else {
        throw py::type_error(std::string(name) + " must be a number or a str, not " +
                             std::string(py::str(py::type::handle_of(value).attr("__name__"))));
    }
    // What float.__repr__ writes (numpy 2's repr of a float64 adds its type).
    char* text = PyOS_double_to_string(number, 'r', 0, Py_DTSF_ADD_DOT_0, nullptr);
    if (!text) throw py::error_already_set();
    std::string result(text);
    PyMem_Free(text);
    return result;
}

// The double a number text gives, as the window and `putt` convert it; a
// text they refuse is a ValueError with their words.
double TextValue(const std::string& text) {
    try {
        return TextToFloat(text, '.');
    } catch (const ESimError& e) {
        throw py::value_error(e.Message());
    }
}

// A ValueError with `message`, whose bytes may not all be UTF-8 (a file
// name quoted as the file system has it): those show as \x escapes.
[[noreturn]] void ThrowValueError(const std::string& message) {
    PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "backslashreplace");
    if (!text) throw py::error_already_set();
    PyErr_SetObject(PyExc_ValueError, text);
    Py_DECREF(text);
    throw py::error_already_set();
}

// A bool is no number here, numpy's neither (both convert to one silently).
bool IsBool(py::handle value) {
    const std::string_view type = Py_TYPE(value.ptr())->tp_name;
    return PyBool_Check(value.ptr()) || type == "numpy.bool_" || type == "numpy.bool";
}

// The UTF-8 text of a table's or a key's name in a params dict. A str with
// a lone surrogate has none: a ValueError saying so, with the name escaped.
std::string NameText(py::handle name, const std::string& table) {
    if (!PyUnicode_Check(name.ptr()))
        throw py::type_error("params as a dict maps table names to dicts of key names and numbers, not " +
                             std::string(Py_TYPE(name.ptr())->tp_name) + " names");
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(name.ptr(), &size);
    if (!data) {
        PyErr_Clear();
        const std::string shown = py::repr(name).cast<std::string>();  // escapes the surrogate
        throw py::value_error("params: " + (table.empty() ? "the table " + shown : "the key " + shown + " in " + table) +
                              " holds a lone surrogate, which is no text: no parameter has that name");
    }
    return std::string(data, static_cast<std::size_t>(size));
}

// One value of a params dict as the parameter file would have it: a whole
// number (an int, numpy's integers, anything with __index__) as the file's
// integer; a float as its double; any other number (numpy's float32, a
// Decimal, a Fraction) by the float it converts to, the double nearest its
// value, which is what the file's text of it gives.
std::variant<std::int64_t, double> ParamsNumber(py::handle value, const std::string& dotted) {
    PyObject* v = value.ptr();
    const auto refuse = [&] {
        return py::type_error("params: " + dotted + ": must be a number, not " + std::string(Py_TYPE(v)->tp_name));
    };
    if (IsBool(value) || PyUnicode_Check(v) || PyBytes_Check(v)) throw refuse();
    if (PyLong_Check(v) || (!PyFloat_Check(v) && PyIndex_Check(v))) {
        const py::int_ whole = py::reinterpret_steal<py::int_>(PyNumber_Index(v));
        if (!whole) throw py::error_already_set();
        int overflow = 0;
        const long long n = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
        if (overflow != 0)  // the reader's words for a whole number beyond 2^53
            throw py::value_error("params: " + dotted + ": the whole number " + py::repr(whole).cast<std::string>() +
                                  " is too large");
        if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
        return static_cast<std::int64_t>(n);
    }
    if (PyFloat_Check(v)) return PyFloat_AsDouble(v);
    if (Py_TYPE(v)->tp_as_number && Py_TYPE(v)->tp_as_number->nb_float) {
        const double x = PyFloat_AsDouble(v);  // calls __float__
        if (x == -1.0 && PyErr_Occurred()) throw py::error_already_set();
        return x;
    }
    throw refuse();
}

// A raster's name (green.surface, green.outline): a str, bytes or an
// os.PathLike, as the file system has its bytes (os.fsencode); a relative
// one starts at the working directory.
TParamsValue ParamsPath(py::handle value, const std::string& dotted) {
    PyObject* v = value.ptr();
    if (!PyUnicode_Check(v) && !PyBytes_Check(v) && !PyObject_HasAttrString(v, "__fspath__"))
        throw py::type_error("params: " + dotted + ": must be a file's name (str, bytes or os.PathLike), not " +
                             std::string(Py_TYPE(v)->tp_name));
    const py::object os = py::module_::import("os");
    const py::bytes path = os.attr("fsencode")(os.attr("fspath")(value));
    return std::string(path);
}

// The tables of a dict, {"green": {"stimp": 10.5}, ...}, as the reader takes them.
std::vector<TParamsTable> ParamsTablesOf(const py::dict& tables) {
    std::vector<TParamsTable> result;
    for (const auto& [table, keys] : tables) {
        TParamsTable t{NameText(table, ""), {}};
        if (!PyDict_Check(keys.ptr()))
            throw py::type_error("params as a dict maps table names to dicts of key names and numbers: " + t.Name +
                                 " is " + std::string(Py_TYPE(keys.ptr())->tp_name));
        for (const auto& [key, value] : py::reinterpret_borrow<py::dict>(keys)) {
            std::string name = NameText(key, t.Name);
            if (IsParamsPathKey(t.Name, name)) {
                t.Values.emplace_back(std::move(name), ParamsPath(value, t.Name + "." + name));
            } else {
                const auto number = ParamsNumber(value, t.Name + "." + name);
                t.Values.emplace_back(std::move(name), std::visit([](auto n) { return TParamsValue(n); }, number));
            }
        }
        result.push_back(std::move(t));
    }
    return result;
}

// None: the defaults; a path (str, bytes or os.PathLike): a parameter file as
// `putt --params` reads it; a dict of tables: the same keys without a file.
TParamsFile ParamsOf(const py::object& params) {
    try {
        if (params.is_none()) return {};
        if (py::isinstance<py::dict>(params)) return ReadParamsTables(ParamsTablesOf(params), "params");
        // The name's bytes as the file system has them (os.fsencode undoes
        // the surrogates that stand for bytes that are not UTF-8).
        const py::object os = py::module_::import("os");
        const py::bytes path = os.attr("fsencode")(os.attr("fspath")(params));
        return ReadParamsFile(std::string(path));
    } catch (const TParamsError& e) {
        ThrowValueError(e.what());
    }
}

// Seconds of simulated time as `putt --time-limit` reads them.
double TimeLimitOf(const py::object& time_limit) {
    const double limit =
        TextValue(time_limit.is_none() ? FormatExact(kDefaultTimeLimit) : NumberText(time_limit, "time_limit"));
    if (!(limit > 0 && limit <= kMaxTimeLimit))
        throw py::value_error("--time-limit must be above 0 and at most " + FormatGeneral(kMaxTimeLimit, 6) + " s");
    return limit;
}

// The approach of `putt --approach A --handover D`: "exact" or "rolling", and
// the handover distance (m; None for the default), with `putt`'s words.
struct TApproachArgs {
    TApproach Approach = TApproach::Exact;
    double Handover = kDefaultHandover;  // m
};

TApproachArgs ApproachOf(const std::string& approach, const py::object& handover) {
    TApproachArgs a;
    const std::optional<TApproach> named = ApproachFromName(approach);
    if (!named) throw py::value_error("--approach must be 'exact' or 'rolling', not '" + approach + "'");
    a.Approach = *named;
    if (handover.is_none()) return a;
    if (a.Approach != TApproach::Rolling) throw py::value_error("--handover needs --approach rolling");
    a.Handover = TextValue(NumberText(handover, "handover"));
    try {
        ValidateHandover(a.Handover);
    } catch (const TUsageError& e) {
        throw py::value_error(e.what());
    }
    return a;
}

// The simulation reads no floating-point mode but assumes the processor's
// default one (x87 extended precision, round to nearest, no flush of
// subnormals to zero); another extension loaded into the same process may
// have changed it. Each call runs in the default environment and restores
// the caller's afterwards; threads started meanwhile inherit it.
class TDefaultFloatEnvironment {
public:
    TDefaultFloatEnvironment() {
        std::fegetenv(&saved_);
        std::fesetenv(FE_DFL_ENV);
    }
    ~TDefaultFloatEnvironment() { std::fesetenv(&saved_); }
    TDefaultFloatEnvironment(const TDefaultFloatEnvironment&) = delete;
    TDefaultFloatEnvironment& operator=(const TDefaultFloatEnvironment&) = delete;

private:
    std::fenv_t saved_;
};

// ---- one putt --------------------------------------------------------------

struct TCourseRow {
    std::int64_t Step;
    TBallState Ball;
    unsigned Contacts;
};

struct TPutt {
    std::string SpeedText, OffsetText, AimText;
    TPuttResult Result;
    py::array Course;
};

// The course's numpy type: the columns of `putt run --csv`, in its order.
py::dtype CourseDtype() {
    py::list fields;
    fields.append(py::make_tuple("step", "<i8"));
    for (const char* name : {"time", "x", "y", "z", "vx", "vy", "vz", "wx", "wy", "wz", "phix", "phiy", "phiz"})
        fields.append(py::make_tuple(name, "<f8"));
    fields.append(py::make_tuple("contacts", "<U" + std::to_string(kContactsWidth)));
    return py::dtype::from_args(fields);
}

py::array CourseArray(const std::vector<TCourseRow>& rows) {
    const py::dtype dtype = CourseDtype();
    py::array course(dtype, std::vector<py::ssize_t>{static_cast<py::ssize_t>(rows.size())});
    auto* out = static_cast<char*>(course.mutable_data());
    const std::size_t item = static_cast<std::size_t>(dtype.itemsize());
    for (const TCourseRow& row : rows) {
        const TBallState& b = row.Ball;
        char* p = out;
        std::memcpy(p, &row.Step, 8);
        p += 8;
        for (double v : {b.Time, b.X, b.Y, b.Z, b.VX, b.VY, b.VZ, b.WX, b.WY, b.WZ, b.PhiX, b.PhiY, b.PhiZ}) {
            std::memcpy(p, &v, 8);
            p += 8;
        }
        // numpy's str fields are UCS-4, padded with NULs.
        const std::string names = ContactNames(row.Contacts);
        std::u32string wide(kContactsWidth, U'\0');
        std::copy(names.begin(), names.end(), wide.begin());
        std::memcpy(p, wide.data(), kContactsWidth * sizeof(char32_t));
        out += item;
    }
    return course;
}

TPutt Run(const py::object& speed, const py::object& offset, const py::object& time_limit, std::int64_t every,
          const py::object& params, const py::object& aim, const std::string& approach, const py::object& handover) {
    // Checked in the order of `putt run`, with its words.
    TPutt putt{NumberText(speed, "speed"), NumberText(offset, "offset"), NumberText(aim, "aim"), {}, {}};
    TextValue(putt.AimText);
    TextValue(putt.OffsetText);
    TextValue(putt.SpeedText);
    const TApproachArgs how = ApproachOf(approach, handover);
    const TParamsFile file = ParamsOf(params);
    // A file's time limit holds unless one is given, as in `putt run --params`.
    const double limit =
        time_limit.is_none() && file.TimeLimit ? *file.TimeLimit : TimeLimitOf(time_limit);  // s
    if (every < 1) throw py::value_error("--every must be at least 1");
    const TUserParams& user_params = file.Params;

    std::vector<TCourseRow> rows;
    {
        py::gil_scoped_release unlocked;
        TDefaultFloatEnvironment environment;
        UseUserParams(user_params);
        // The rows `putt run --csv --every N` writes: step 0, every N-th
        // step, and the final state.
        const auto observe = [&](std::int64_t step) {
            if (step % every == 0) rows.push_back({step, Ball, step == 0 ? 0u : LastStepContacts});
        };
        TPuttSetup setup{putt.SpeedText, putt.OffsetText, StepsForTime(limit, user_params.Dt)};
        setup.AimText = putt.AimText;
        setup.Approach = how.Approach;
        setup.Handover = how.Handover;
        putt.Result = RunPutt(setup, observe, every);
        if (rows.empty() || rows.back().Step != putt.Result.Steps)
            rows.push_back({putt.Result.Steps, Ball, putt.Result.Steps ? LastStepContacts : 0u});
    }
    putt.Course = CourseArray(rows);
    return putt;
}

// ---- capture maps ----------------------------------------------------------

struct TMap {
    std::vector<std::string> SpeedTexts, OffsetTexts;  // the second axis: offsets, or aims if OverAim
    bool OverAim = false;
    double TimeLimit = kDefaultTimeLimit;
    bool ToRest = false;
    int Refine = 0;
    TApproach Approach = TApproach::Exact;
    std::vector<TPuttResult> Results;  // speed-major
    // Per cell: the refinement level at which it was computed (0 for every
    // cell of a plain map), or -1 for a cell filled from its square's corners.
    std::vector<int> Levels;
};

// A filled cell of a refined map: its outcome, and no putt.
constexpr int kFilled = -1;

// Ctrl-C while a long axis is read or a large map laid out, under the GIL:
// looked at every 2^16 values or cells (milliseconds of work), so that it
// is answered at once.
void CheckSignalsEvery(std::size_t count) {
    if (count % (1u << 16) == 0 && PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// The texts of one axis of a map, at most kMaxAxisCount of them as in `putt
// map` (an endless iterator is stopped there).
std::vector<std::string> AxisTexts(const py::iterable& values, const char* axis, const char* value_name) {
    std::vector<std::string> texts;
    for (py::handle v : values) {
        if (texts.size() == kMaxAxisCount)
            throw py::value_error(std::string(axis) + " has more than " + std::to_string(kMaxAxisCount) +
                                  " values: no axis of a map may, as with `putt map`");
        texts.push_back(NumberText(v, value_name));
        CheckSignalsEvery(texts.size());
    }
    return texts;
}

// An axis of a refined map, (min, max, step) as `putt map --speed-* ...`.
TAxis AxisOf(const py::object& triple, const char* name) {
    if (PyUnicode_Check(triple.ptr()) || PyBytes_Check(triple.ptr()) || py::len(triple) != 3)
        throw py::type_error(std::string("with refine, ") + name + " is (min, max, step), as the options of `putt map`");
    const py::sequence values = py::reinterpret_borrow<py::sequence>(triple);
    return {TextValue(NumberText(values[0], "min")), TextValue(NumberText(values[1], "max")),
            TextValue(NumberText(values[2], "step"))};
}

// The refined map of the grid, as `putt map ... --refine L` computes it,
// laid out on the fine grid.
void ComputeRefined(TMap& map, TMapGrid grid, unsigned workers, TBatchHooks& hooks) {
    try {
        ValidateMapGrid(grid);
        ValidateRefine(grid);
    } catch (const TUsageError& e) {
        throw py::value_error(e.what());
    }
    const TMapGrid fine = CellGrid(grid);
    for (std::size_t i = 0; i < fine.Speed.Count(); ++i) map.SpeedTexts.push_back(fine.Speed.ValueText(i));
    for (std::size_t i = 0; i < fine.Offset.Count(); ++i) map.OffsetTexts.push_back(fine.Offset.ValueText(i));
    std::vector<TMapRow> rows;
    {
        py::gil_scoped_release unlocked;
        TDefaultFloatEnvironment environment;
        TRefineProgress progress;
        if (hooks.Progress) progress = [&](int, std::size_t done, std::size_t total) { hooks.Progress(done, total); };
        rows = ComputeRefinedMap(grid, TShard{}, workers, progress, hooks.Stop);
    }
    if (hooks.Stop->load()) return;  // the caller raises what stopped it
    // The filled outcomes need only each computed cell's outcome and mark
    // (rows are in cell order), not its CSV text.
    std::vector<TMapLine> lines;
    for (const TMapRow& row : rows) lines.push_back({row.Cell, row.Result.Outcome, {}, PuttMark(row.Result)});
    const std::vector<std::optional<TOutcome>> outcomes = RefinedOutcomes(grid, lines);
    TPuttResult filled;
    filled.Final.Time = filled.Final.X = filled.Final.Y = filled.Final.Z = std::nan("");
    map.Results.assign(fine.CellCount(), filled);
    map.Levels.assign(fine.CellCount(), kFilled);
    for (std::size_t cell = 0; cell < fine.CellCount(); ++cell)
        map.Results[cell].Outcome = outcomes[cell].value_or(TOutcome::Error);
    for (TMapRow& row : rows) {
        map.Levels[row.Cell] = CellLevel(grid, row.Cell);
        map.Results[row.Cell] = std::move(row.Result);
    }
}

// A GIL-free wait with a way out: the calling thread watches the workers,
// and takes the GIL about five times a second to let Python see a signal
// (Ctrl-C) and to call the progress callback. Either's exception stops the
// map: no further putt starts, and it is raised once the running ones are done.
TMap CaptureMap(const py::iterable& speeds, const py::object& offsets_or_none, const py::object& time_limit,
                long long threads, bool to_rest, const py::object& params, const py::object& progress,
                const py::object& aims, int refine, const std::string& approach, const py::object& handover) {
    TMap map;
    const TApproachArgs how = ApproachOf(approach, handover);
    map.Approach = how.Approach;
    // A map over speed x offset, or, as `putt map --aim-*`, over speed x aim.
    if (offsets_or_none.is_none() == aims.is_none())
        throw py::value_error("give offsets or aims, one of them");
    map.OverAim = !aims.is_none();
    const py::object& second = map.OverAim ? aims : offsets_or_none;
    const char* second_name = map.OverAim ? "aims" : "offsets";
    map.Refine = refine;
    TMapGrid grid;
    if (refine != 0) {
        grid.Speed = AxisOf(speeds, "speeds");
        grid.Offset = AxisOf(second, second_name);
        grid.OverAim = map.OverAim;
        grid.Refine = refine;
    }
    for (const auto& [axis, name] : {std::pair{&static_cast<const py::object&>(speeds), "speeds"},
                                     std::pair{&second, second_name}})
        if (PyUnicode_Check(axis->ptr()) || PyBytes_Check(axis->ptr()))  // a str would be its characters
            throw py::type_error(std::string(name) + " must be a sequence of numbers, not a single str");
    if (refine == 0) {
        map.SpeedTexts = AxisTexts(speeds, "speeds", "speed");
        map.OffsetTexts = AxisTexts(py::iterable(second), second_name, map.OverAim ? "aim" : "offset");
        if (map.SpeedTexts.size() * map.OffsetTexts.size() > kMaxCells)  // `putt map`'s words
            throw py::value_error("the map has more than " + std::to_string(kMaxCells) + " cells");
        for (const std::string& text : map.SpeedTexts) TextValue(text);
        for (const std::string& text : map.OffsetTexts) TextValue(text);
    }
    map.TimeLimit = TimeLimitOf(time_limit);
    map.ToRest = to_rest;
    if (threads < 0 || threads > kMaxThreads)
        throw py::value_error("threads must be 0 (all cores) or from 1 to " + std::to_string(kMaxThreads));
    const unsigned workers =
        threads == 0 ? std::max(1u, std::thread::hardware_concurrency()) : static_cast<unsigned>(threads);
    const TUserParams user_params = ParamsOf(params).Params;
    if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
        throw py::type_error("progress must be callable or None");

    std::atomic<bool> stop{false};
    std::optional<py::error_already_set> failure;
    TBatchHooks hooks;
    hooks.Stop = &stop;
    hooks.Progress = [&](std::size_t done, std::size_t total) {
        if (failure) return;
        py::gil_scoped_acquire locked;
        try {
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            if (!progress.is_none()) progress(done, total);
        } catch (py::error_already_set& e) {
            failure = std::move(e);
            stop = true;
        }
    };
    if (refine != 0) {
        grid.TimeLimit = map.TimeLimit;
        grid.ToRest = to_rest;
        grid.Params = user_params;
        grid.Approach = how.Approach;
        grid.Handover = how.Handover;
        ComputeRefined(map, grid, workers, hooks);
        if (failure) throw std::move(*failure);
        return map;
    }

    // Each cell's setup is made as its putt starts, from the axes' texts:
    // a map of millions of cells lays none out beforehand.
    const std::int64_t step_limit = StepsForTime(map.TimeLimit, user_params.Dt);
    const std::size_t columns = map.OffsetTexts.size();
    const TSetupMaker setup_of = [&](std::size_t cell) {
        const std::string& second_value = map.OffsetTexts[cell % columns];
        TPuttSetup setup{map.SpeedTexts[cell / columns], map.OverAim ? "0" : second_value, step_limit, !to_rest};
        if (map.OverAim) setup.AimText = second_value;
        setup.Approach = how.Approach;
        setup.Handover = how.Handover;
        return setup;
    };
    // The results of millions of cells take gigabytes, laid out in pieces
    // with a look at Ctrl-C after each.
    const std::size_t cells = map.SpeedTexts.size() * columns;
    map.Results.reserve(cells);
    while (map.Results.size() < cells) {
        map.Results.resize(std::min(cells, map.Results.size() + (std::size_t{1} << 16)));
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
    {
        py::gil_scoped_release unlocked;
        TDefaultFloatEnvironment environment;
        RunPutts(map.Results, setup_of, user_params, workers, hooks);
    }
    map.Levels.assign(map.Results.size(), 0);
    if (failure) throw std::move(*failure);
    return map;
}

// A numpy array of the given shape from one field of every result.
template <class T, class Field>
py::array_t<T> Cells(const TMap& map, Field field) {
    py::array_t<T> a(std::vector<py::ssize_t>{static_cast<py::ssize_t>(map.SpeedTexts.size()),
                                         static_cast<py::ssize_t>(map.OffsetTexts.size())});
    T* out = a.mutable_data();
    for (const TPuttResult& r : map.Results) *out++ = field(r);
    return a;
}

// A numpy str array (fixed width, as wide as the longest) of the given
// shape, from the text of every cell (by its index, as a view).
template <class Field>
py::array TextCells(const TMap& map, Field field) {
    std::size_t width = 1;
    for (std::size_t cell = 0; cell < map.Results.size(); ++cell) width = std::max(width, field(cell).size());
    py::array a(py::dtype("<U" + std::to_string(width)),
                std::vector<py::ssize_t>{static_cast<py::ssize_t>(map.SpeedTexts.size()),
                                         static_cast<py::ssize_t>(map.OffsetTexts.size())});
    auto* out = static_cast<char32_t*>(a.mutable_data());
    for (std::size_t cell = 0; cell < map.Results.size(); ++cell) {
        const std::string_view text = field(cell);
        // A message may quote any text; bytes that are not ASCII are kept as
        // the code points of their values.
        std::fill(out, out + width, U'\0');
        std::transform(text.begin(), text.end(), out, [](char c) { return static_cast<unsigned char>(c); });
        out += width;
    }
    return a;
}

py::array_t<double> Values(const std::vector<std::string>& texts) {
    py::array_t<double> a(static_cast<py::ssize_t>(texts.size()));
    std::transform(texts.begin(), texts.end(), a.mutable_data(), [](const std::string& t) { return TextToFloat(t, '.'); });
    return a;
}

std::string Repr(const TPutt& p) {
    return "<puttsim.Putt speed " + p.SpeedText + " m/s, offset " + p.OffsetText + " m: " +
           std::string(OutcomeName(p.Result.Outcome)) + ", " + std::string(EndedName(p.Result.Ended)) + " at " +
           FormatGeneral(p.Result.Final.Time, 6) + " s>";
}

// ---- odds ------------------------------------------------------------------

py::dict OddsDict(const TOdds& o) {
    py::dict d;
    d["aim"] = o.Aim;
    d["speed"] = o.Speed;
    d["make"] = o.Make;
    d["make_error"] = o.MakeError();
    d["three_putts"] = o.ThreePutts;
    d["expected_putts"] = o.ExpectedPutts;
    d["mean_leave"] = o.MeanLeave;
    d["within_0_9"] = o.Within09;
    d["beyond_1_8"] = o.Beyond18;
    d["outside"] = o.Outside;
    return d;
}

// The odds of a putt, as `putt odds` prints them.
py::dict Odds(const py::object& distance, const std::string& skill, const py::object& aim_sd,
              const py::object& length_sd, const py::object& aim, const py::object& speed, const py::object& params,
              double per_sd, int refine, long long threads, const std::string& approach,
              const py::object& handover) {
    const TApproachArgs how = ApproachOf(approach, handover);
    TStroke stroke;
    if (aim_sd.is_none() != length_sd.is_none())
        throw py::value_error("a stroke model needs both spreads: give aim_sd and length_sd together");
    if (!aim_sd.is_none()) {
        stroke = {TextValue(NumberText(aim_sd, "aim_sd")), TextValue(NumberText(length_sd, "length_sd")) / 100};
        if (!(stroke.AimSd >= 0 && stroke.AimSd <= 45)) throw py::value_error("aim_sd must be from 0 to 45 degrees");
        if (!(stroke.LengthSd >= 0 && stroke.LengthSd <= 0.5))
            throw py::value_error("length_sd must be from 0 to 50 percent");
    } else {
        const std::optional<TStroke> preset = StrokePreset(skill);
        if (!preset) throw py::value_error("skill must be 'tour' or 'amateur'");
        stroke = *preset;
    }
    if (aim.is_none() != speed.is_none()) throw py::value_error("give aim and speed together, or neither");
    std::optional<TStrokeDraw> asked;
    if (!aim.is_none()) asked = TStrokeDraw{TextValue(NumberText(aim, "aim")), TextValue(NumberText(speed, "speed"))};
    if (!(per_sd >= 0.25 && per_sd <= 50)) throw py::value_error("per_sd must be from 0.25 to 50");
    if (refine < 0 || refine > 6) throw py::value_error("refine must be from 0 to 6");
    if (threads < 0 || threads > kMaxThreads) throw py::value_error("threads must be from 0 to 4096");
    const unsigned workers = threads == 0 ? std::max(1u, std::thread::hardware_concurrency()) : unsigned(threads);
    TUserParams set = ParamsOf(params).Params;
    set.StartDistance = TextValue(NumberText(distance, "distance"));
    if (!(set.StartDistance >= set.HoleRadius && set.StartDistance <= 1000))
        throw py::value_error("distance must be from the hole's radius to 1000 m");
    TOddsReport r;
    TOddsSurface surface;
    {
        py::gil_scoped_release unlocked;
        TDefaultFloatEnvironment environment;
        TOddsComputer computer({stroke, per_sd, refine, how.Approach, how.Handover}, [&](const TMapGrid& grid) {
            if (grid.Refine) return MakeMapFile(grid, TShard{}, ComputeRefinedMap(grid, TShard{}, workers));
            return MakeMapFile(grid, TShard{}, ComputeMap(grid, TShard{}, workers));
        });
        r = computer.Odds(set, asked);
        surface = OddsSurface(r.Map, stroke, r.Next);
    }
    py::dict d = OddsDict(r.Chosen);
    py::dict making = OddsDict(r.Best.ForMaking), putts = OddsDict(r.Best.ForPutts);
    making["rolls_past"] = r.PastForMaking;
    putts["rolls_past"] = r.PastForPutts;
    d["best_for_making"] = making;
    d["best_for_putts"] = putts;
    py::dict next;
    for (const auto& [length, make] : r.Next.Make) next[py::float_(length)] = make;
    d["next_putts"] = next;
    const TAxis& speeds = r.Map.Grid.Speed;
    const TAxis& aims = r.Map.Grid.Offset;
    const std::size_t ns = speeds.Count(), na = aims.Count();
    py::array_t<double> speed_values(ns), aim_values(na), make({ns, na}), expected({ns, na});
    for (std::size_t i = 0; i < ns; ++i) speed_values.mutable_at(i) = TextToFloat(speeds.ValueText(i), '.');
    for (std::size_t j = 0; j < na; ++j) aim_values.mutable_at(j) = TextToFloat(aims.ValueText(j), '.');
    for (std::size_t i = 0; i < ns; ++i)
        for (std::size_t j = 0; j < na; ++j) {
            make.mutable_at(i, j) = surface.Make[i * na + j];
            expected.mutable_at(i, j) = surface.ExpectedPutts[i * na + j];
        }
    d["speeds"] = speed_values;
    d["aims"] = aim_values;
    d["make_map"] = make;
    d["expected_putts_map"] = expected;
    d["putts_computed"] = r.Map.Computed;
    return d;
}

}  // namespace

PYBIND11_MODULE(puttsim, m) {
    m.doc() =
        "Putts on the golf green simulation, as `putt` runs them: one putt with its course, or a capture map "
        "of speeds x offsets on worker threads. Numbers given as float mean the text of their repr, "
        "converted as the window converts typed text; a str is taken as typed.";

    py::class_<TPutt>(m, "Putt", "One putt: its outcome, the summary of `putt run`, and its course.")
        .def_property_readonly("speed_text", [](const TPutt& p) { return p.SpeedText; },
                               "the speed as typed (m/s)")
        .def_property_readonly("offset_text", [](const TPutt& p) { return p.OffsetText; },
                               "the offset as typed (m)")
        .def_property_readonly("outcome", [](const TPutt& p) { return std::string(OutcomeName(p.Result.Outcome)); },
                               "'holed', 'lipped out', 'missed', 'moving' or 'error'")
        .def_property_readonly("ended", [](const TPutt& p) { return std::string(EndedName(p.Result.Ended)); },
                               "why it stopped: 'at rest', 'time limit' or 'error'")
        .def_property_readonly("message", [](const TPutt& p) { return p.Result.Message; },
                               "the floating-point error's message, '' unless the outcome is 'error'")
        .def_property_readonly("at_rest", [](const TPutt& p) { return p.Result.AtRest; })
        .def_property_readonly("time", [](const TPutt& p) { return p.Result.Final.Time; }, "s, at the end")
        .def_property_readonly("steps", [](const TPutt& p) { return p.Result.Steps; }, "steps run")
        .def_property_readonly("x", [](const TPutt& p) { return p.Result.Final.X; }, "m, final position")
        .def_property_readonly("y", [](const TPutt& p) { return p.Result.Final.Y; }, "m, final position")
        .def_property_readonly("z", [](const TPutt& p) { return p.Result.Final.Z; }, "m, final position")
        .def_property_readonly("green_steps", [](const TPutt& p) { return p.Result.StepsTouching(skGreen); })
        .def_property_readonly("bottom_steps", [](const TPutt& p) { return p.Result.StepsTouching(skBottom); })
        .def_property_readonly("wall_steps", [](const TPutt& p) { return p.Result.StepsTouching(skWall); })
        .def_property_readonly("rim_steps", [](const TPutt& p) { return p.Result.StepsTouching(skRim); })
        .def_property_readonly("deepest_z", [](const TPutt& p) { return p.Result.DeepestZ; },
                               "m, the lowest height of the centre")
        .def_property_readonly("deepest_time", [](const TPutt& p) { return p.Result.DeepestTime; },
                               "s, when it was first reached")
        .def_property_readonly("rolled_steps", [](const TPutt& p) { return p.Result.RolledSteps; },
                               "of the steps, those the rolling approach covered by its model (0 for the exact one)")
        .def_property_readonly("course", [](const TPutt& p) { return p.Course; },
                               "numpy structured array: the rows of `putt run --csv --every N`")
        .def("__repr__", &Repr);

    m.def("run", &Run, py::arg("speed"), py::arg("offset"), py::arg("time_limit") = py::none(),
          py::arg("every") = 1000, py::arg("params") = py::none(), py::arg("aim") = "0",
          py::arg("approach") = "exact", py::arg("handover") = py::none(),
          "Runs one putt from the start position, as `putt run --speed SPEED --offset OFFSET --aim AIM "
          "--time-limit TIME_LIMIT --csv FILE --every EVERY`: speed (m/s), offset (m) and aim (degrees) as float, "
          "int or str; aim: the ball starts on the line to the hole, the start distance short of its centre, and is "
          "struck that many degrees off that line (positive towards +y), the offset moving the start sideways, "
          "square to the direction struck; time_limit in s of simulated time (None: the "
          "parameter file's, else 5); every: steps between the course's rows; params: None, a parameter file's "
          "path, or its tables as a dict; approach: 'exact' or 'rolling' and handover (m, None for the default), "
          "as `putt run --approach A --handover D` (the course has a row only every millisecond while the rolling "
          "model moves the ball). Runs with the GIL released. Raises ValueError with `putt`'s words for "
          "what it refuses.");

    py::class_<TMap>(m, "CaptureMap",
                     "A capture map: one putt per speed x offset; every cell array has the shape "
                     "(len(speed), len(offset)).")
        .def_property_readonly("speed", [](const TMap& c) { return Values(c.SpeedTexts); }, "m/s, as simulated")
        .def_property_readonly(
            "offset",
            [](const TMap& c) { return c.OverAim ? py::object(py::none()) : py::object(Values(c.OffsetTexts)); },
            "m, as simulated; None for a map over aims")
        .def_property_readonly(
            "aim", [](const TMap& c) { return c.OverAim ? py::object(Values(c.OffsetTexts)) : py::object(py::none()); },
            "degrees, as simulated, for a map over aims; else None")
        .def_property_readonly("speed_texts", [](const TMap& c) { return c.SpeedTexts; })
        .def_property_readonly("offset_texts", [](const TMap& c) { return c.OffsetTexts; })
        .def_property_readonly("time_limit", [](const TMap& c) { return c.TimeLimit; })
        .def_property_readonly("to_rest", [](const TMap& c) { return c.ToRest; })
        .def_property_readonly("outcome", [](const TMap& c) {
            return TextCells(c, [&](std::size_t i) { return OutcomeName(c.Results[i].Outcome); });
        })
        .def_property_readonly("ended", [](const TMap& c) {
            return TextCells(c, [&](std::size_t i) {
                return c.Levels[i] == kFilled ? std::string_view("filled") : EndedName(c.Results[i].Ended);
            });
        }, "'decided', 'at rest', 'time limit' or 'error'; 'filled' for a cell of a refined map that was not computed")
        .def_property_readonly("level", [](const TMap& c) {
            py::array_t<int> a(std::vector<py::ssize_t>{static_cast<py::ssize_t>(c.SpeedTexts.size()),
                                                        static_cast<py::ssize_t>(c.OffsetTexts.size())});
            std::copy(c.Levels.begin(), c.Levels.end(), a.mutable_data());
            return a;
        }, "the refinement level at which a cell was computed (0 for every cell of a plain map), -1 where filled")
        .def_property_readonly("refine", [](const TMap& c) { return c.Refine; })
        .def_property_readonly("approach", [](const TMap& c) { return std::string(ApproachName(c.Approach)); })
        .def_property_readonly("time", [](const TMap& c) {
            return Cells<double>(c, [](const TPuttResult& r) { return r.Final.Time; });
        }, "s, when the putt stopped")
        .def_property_readonly("x", [](const TMap& c) {
            return Cells<double>(c, [](const TPuttResult& r) { return r.Final.X; });
        }, "m, where the putt stopped")
        .def_property_readonly("y", [](const TMap& c) {
            return Cells<double>(c, [](const TPuttResult& r) { return r.Final.Y; });
        })
        .def_property_readonly("z", [](const TMap& c) {
            return Cells<double>(c, [](const TPuttResult& r) { return r.Final.Z; });
        })
        .def_property_readonly("green_steps", [](const TMap& c) {
            return Cells<std::int64_t>(c, [](const TPuttResult& r) { return r.StepsTouching(skGreen); });
        })
        .def_property_readonly("bottom_steps", [](const TMap& c) {
            return Cells<std::int64_t>(c, [](const TPuttResult& r) { return r.StepsTouching(skBottom); });
        })
        .def_property_readonly("wall_steps", [](const TMap& c) {
            return Cells<std::int64_t>(c, [](const TPuttResult& r) { return r.StepsTouching(skWall); });
        })
        .def_property_readonly("rim_steps", [](const TMap& c) {
            return Cells<std::int64_t>(c, [](const TPuttResult& r) { return r.StepsTouching(skRim); });
        })
        .def_property_readonly("message", [](const TMap& c) {
            return TextCells(c, [&](std::size_t i) { return std::string_view(c.Results[i].Message); });
        }, "the floating-point error's message where the outcome is 'error', else ''")
        .def("__repr__", [](const TMap& c) {
            return "<puttsim.CaptureMap " + std::to_string(c.SpeedTexts.size()) + " speeds x " +
                   std::to_string(c.OffsetTexts.size()) + (c.OverAim ? " aims>" : " offsets>");
        });

    m.def("capture_map", &CaptureMap, py::arg("speeds"), py::arg("offsets") = py::none(), py::arg("time_limit") = 5.0,
          py::arg("threads") = 0, py::arg("to_rest") = false, py::arg("params") = py::none(),
          py::arg("progress") = py::none(), py::arg("aims") = py::none(), py::arg("refine") = 0,
          py::arg("approach") = "exact", py::arg("handover") = py::none(),
          "One putt per speed x offset (1-D sequences of float, int or str), as `putt map` runs each cell: "
          "stopped as soon as its outcome can no longer change unless to_rest; at most 100000 values on an axis "
          "and 10000000 cells, as `putt map`; aims: in place of offsets, the aims (degrees, as run's aim), for a "
          "map over speed x aim as `putt map --aim-*`, the putts struck from the start with no offset; on `threads` "
          "worker threads "
          "(0: all cores) with the GIL released. progress(done, total), if given, is called from the calling "
          "thread about five times a second; an exception from it, or Ctrl-C, stops the map. params: None, a "
          "parameter file's path, or its tables as a dict. refine=L: the map of the grid made 2^L times finer, as "
          "`putt map --refine L`, computed only where the outcome changes; speeds and offsets (or aims) are then "
          "each (min, max, step) as the options of `putt map`, the arrays have the fine grid's shape, and a "
          "filled cell has its square's outcome, 'filled' in ended, -1 in level and NaN in time, x, y and z. "
          "approach='rolling' (and handover, m) as `putt map --approach rolling --handover D`.");

    m.def("number", [](const py::object& value) { return TextValue(NumberText(value, "value")); }, py::arg("value"),
          "The double a speed or offset argument is simulated with: the text of a float's repr, an int's "
          "digits or a str, converted as the window converts typed text.");

    m.def("map_axis", [](const py::object& min, const py::object& max, const py::object& step) {
        TMapGrid grid;
        grid.Speed = {TextValue(NumberText(min, "min")), TextValue(NumberText(max, "max")),
                      TextValue(NumberText(step, "step"))};
        grid.Offset = {0, 0, 1};  // one value: only the speed axis is checked
        try {
            ValidateMapGrid(grid);  // with the words of `putt map --speed-*`
        } catch (const TUsageError& e) {
            throw py::value_error(e.what());
        }
        std::vector<double> values;
        for (std::size_t i = 0; i < grid.Speed.Count(); ++i) values.push_back(TextToFloat(grid.Speed.ValueText(i), '.'));
        return values;
    }, py::arg("min"), py::arg("max"), py::arg("step"),
          "The values `putt map --speed-min MIN --speed-max MAX --speed-step STEP` runs (each as its "
          "12-digit text): pass them to capture_map for the cells of `putt map`.");

    m.def("odds", &Odds, py::arg("distance") = 3.0, py::arg("skill") = "tour", py::arg("aim_sd") = py::none(),
          py::arg("length_sd") = py::none(), py::arg("aim") = py::none(), py::arg("speed") = py::none(),
          py::arg("params") = py::none(), py::arg("per_sd") = 1.0, py::arg("refine") = 1, py::arg("threads") = 0,
          py::arg("approach") = "exact", py::arg("handover") = py::none(),
          "The odds of a real stroke on a putt of `distance` (m), as `putt odds` prints them: a dict of make, "
          "make_error, three_putts, expected_putts, mean_leave (m), within_0_9, beyond_1_8 (shares of the misses), "
          "outside, aim and speed for the stroke asked about (aim, speed) or the best for making; best_for_making "
          "and best_for_putts (the same keys and rolls_past, m); next_putts {m: make}; speeds and aims (the map's "
          "axes) and make_map, expected_putts_map (numpy arrays of speeds x aims: the figures of a stroke aimed "
          "at each point). skill: 'tour' or 'amateur' (Bansal and Broadie 2008), or aim_sd (degrees) and "
          "length_sd (percent) together. params as capture_map's. approach='rolling' (and handover, m) as "
          "`putt odds --approach rolling --handover D`, for every map (the putt's and the next putts'). The GIL is released while the maps compute.");

    m.attr("DEFAULT_TIME_LIMIT") = kDefaultTimeLimit;
    m.attr("MAX_TIME_LIMIT") = kMaxTimeLimit;
}
