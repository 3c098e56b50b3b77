"""puttsim.run against `putt run`: the course row by row and bit for bit,
the outcome and the summary's figures."""
import ctypes
import ctypes.util
import pathlib
import platform

import numpy as np
import pytest

import puttsim
from conftest import bits, putt, putt_csv, putt_error

DOUBLE_FIELDS = ["time", "x", "y", "z", "vx", "vy", "vz", "wx", "wy", "wz", "phix", "phiy", "phiz"]

# speed and offset as typed, the time limit (None: putt's default), steps
# between rows: holed straight, holed after a far-rim bounce, the default
# putt lipped out over the far rim, lipped out along the side of the rim,
# missed untouched, still moving at a limit that is no whole number of rows,
# and one the simulation stops with a floating-point overflow after two steps.
PUTTS = [
    ("0.8", "0", "2", 1000),
    ("1.875", "0", "2", 250),
    ("1.95", "0", None, 1000),
    ("0.8", "-0.035", "2", 3000),
    ("0.7", "0.06", "2", 1000),
    ("2.5", "0.01", "0.1234567", 7),
    ("1e100", "0", None, 3),
]


def summary(p):
    """The summary `putt run` prints, from the figures of a puttsim.Putt."""
    g = lambda v: format(v, ".6g")
    lines = [f"outcome: {p.outcome}"]
    if p.outcome == "error":
        lines.append(f"error: {p.message}")
    how = "stopped by the error" if p.outcome == "error" else "at rest" if p.at_rest else "time limit reached"
    lines.append(f"time: {g(p.time)} s, {how} after {p.steps} steps")
    lines.append(f"final position: x = {g(p.x)} m, y = {g(p.y)} m, z = {g(p.z)} m")
    lines.append(f"steps touching: green {p.green_steps}, bottom {p.bottom_steps}, wall {p.wall_steps}, "
                 f"rim {p.rim_steps}")
    lines.append(f"deepest point: z = {g(p.deepest_z)} m at t = {g(p.deepest_time)} s")
    return "\n".join(lines) + "\n"


def assert_course_is_csv(course, header, rows):
    assert header == ["step", "Time", "X", "Y", "Z", "VX", "VY", "VZ", "WX", "WY", "WZ", "PhiX", "PhiY", "PhiZ",
                      "contacts"]
    assert len(course) == len(rows)
    assert course["step"].tolist() == [int(r[0]) for r in rows]
    for i, field in enumerate(DOUBLE_FIELDS, start=1):
        expected = bits([float(r[i]) for r in rows])
        assert np.array_equal(bits(course[field]), expected), field
    assert course["contacts"].tolist() == [r[14] for r in rows]


@pytest.mark.parametrize("speed,offset,limit,every", PUTTS)
def test_course_and_summary_are_putt_runs(speed, offset, limit, every):
    args = ["run", "--speed", speed, "--offset", offset, "--every", str(every), "--csv", "{csv}"]
    if limit is not None:
        args += ["--time-limit", limit]
    stdout, header, rows = putt_csv(*args)
    p = puttsim.run(speed, offset, time_limit=limit, every=every)
    assert_course_is_csv(p.course, header, rows)
    assert summary(p) == stdout
    # The last row is the final state.
    assert p.course["step"][-1] == p.steps
    assert bits(p.course["x"][-1]) == bits(p.x)


def test_floats_mean_the_text_of_their_repr():
    # 1.95 and 0.0 as floats are the putt typed "1.95" and "0"; 1e-05 as a
    # float is typed "1e-05".
    for as_float, as_text in [((1.95, 0.0), ("1.95", "0")), ((0.8, -0.035), ("0.8", "-0.035")),
                              ((1e-05, 0.0), ("1e-05", "0"))]:
        a = puttsim.run(*as_float, time_limit=0.05, every=100)
        b = puttsim.run(*as_text, time_limit="0.05", every=100)
        assert a.course.tobytes() == b.course.tobytes()
        assert (a.outcome, a.steps) == (b.outcome, b.steps)


def test_error_is_an_outcome_with_its_message():
    p = puttsim.run(1e100, 0)
    assert (p.outcome, p.ended, p.message) == ("error", "error", "Floating point overflow")
    assert np.isfinite(p.course["x"]).all()  # the step stops before an infinity is stored


def test_time_limit_none_is_five_seconds():
    p = puttsim.run(6, 0.1, every=10**9)  # far too fast: still rolling after 5 s
    assert (p.outcome, p.ended, p.steps) == ("moving", "time limit", 5_000_000)  # 5 s of 1 µs steps
    assert p.course["step"].tolist() == [0, 5_000_000]


@pytest.mark.skipif(platform.machine() != "x86_64", reason="the x87 and SSE control words of x86-64")
def test_runs_in_the_default_floating_point_mode_and_restores_the_callers():
    # Another extension may leave the x87 unit at double precision, or SSE
    # flushing subnormals to zero; the putt must not change, and the caller
    # must get its mode back.
    libm = ctypes.CDLL(ctypes.util.find_library("m"))
    default = puttsim.run(1.95, 0.0, time_limit=0.6, every=100).course.tobytes()
    saved = (ctypes.c_ubyte * 32)()  # fenv_t: the x87 control word first, MXCSR at byte 28
    assert libm.fegetenv(saved) == 0
    altered = (ctypes.c_ubyte * 32).from_buffer_copy(saved)
    altered[1] = (altered[1] & ~0x03) | 0x02  # x87 precision control: 53 bits
    mxcsr = int.from_bytes(bytes(altered[28:32]), "little") | 0x8040  # flush to zero, denormals are zero
    altered[28:32] = list(mxcsr.to_bytes(4, "little"))
    assert libm.fesetenv(altered) == 0
    try:
        p = puttsim.run(1.95, 0.0, time_limit=0.6, every=100)
        after = (ctypes.c_ubyte * 32)()
        libm.fegetenv(after)
    finally:
        libm.fesetenv(saved)
    assert p.course.tobytes() == default
    assert bytes(after)[:2] == bytes(altered)[:2] and bytes(after)[28:32] == bytes(altered)[28:32]


def test_params_as_a_file_or_a_dict_are_putts_params(tmp_path):
    # A 10 ft green and the regulation cup: a path and the same tables as a
    # dict give the course `putt run --params` writes, bit for bit.
    green = tmp_path / "green.toml"
    green.write_text("[green]\nstimp = 10.0\n[hole]\nradius = 0.054\n")
    _, header, rows = putt_csv("run", "--speed", "1.5", "--offset", "0.01", "--time-limit", "2",
                               "--params", str(green), "--csv", "{csv}")
    by_path = puttsim.run(1.5, 0.01, time_limit=2, params=green)
    by_dict = puttsim.run(1.5, 0.01, time_limit=2, params={"green": {"stimp": 10.0}, "hole": {"radius": 0.054}})
    assert_course_is_csv(by_path.course, header, rows)
    assert by_dict.course.tobytes() == by_path.course.tobytes()
    # Not the default green's putt.
    assert puttsim.run(1.5, 0.01, time_limit=2).course.tobytes() != by_path.course.tobytes()


def test_time_limit_given_wins_over_the_files(tmp_path):
    # A ball far too fast to stop: it runs to whichever limit holds, in
    # steps of 1 µs. The file's holds only where none is given, as with
    # `putt run --params --time-limit`.
    green = tmp_path / "limit.toml"
    green.write_text("[putt]\ntime_limit = 0.02\n")
    given = puttsim.run(6, 0.1, time_limit=0.01, every=10**9, params=green)
    assert (given.outcome, given.ended, given.steps) == ("moving", "time limit", 10_000)
    by_file = puttsim.run(6, 0.1, every=10**9, params=green)
    assert (by_file.ended, by_file.steps) == ("time limit", 20_000)


def test_params_refused_with_putts_message(tmp_path):
    bad = tmp_path / "bad.toml"
    bad.write_text("[ball]\nmass = -1\n")
    done = putt("run", "--params", str(bad))
    assert done.returncode == 2
    with pytest.raises(ValueError) as refused:
        puttsim.run(1.0, 0, params=str(bad))
    assert str(refused.value) == done.stderr.removeprefix("putt: error: ").rstrip("\n")
    with pytest.raises(ValueError, match="mass"):
        puttsim.capture_map([1.0], [0.0], params={"ball": {"mass": -1}})


def test_params_dict_takes_a_file_as_a_path(tmp_path):
    # A real green's raster is a file: a str or a path in the dict reaches
    # the parameter file's reader as a TOML string, and a file it cannot read
    # is refused with the reader's words, naming the key or the file.
    missing = tmp_path / "no green.tif"
    for value in (missing, str(missing)):
        with pytest.raises(ValueError, match="surface|no green"):
            puttsim.run(1.0, 0, params={"green": {"surface": value}})
    with pytest.raises(TypeError):
        puttsim.run(1.0, 0, params={"green": {"stimp": [10.0]}})


def test_aim_is_putts_aim(tmp_path):
    # A putt struck 3 degrees off the line on a sloped green: the course of
    # `putt run --aim 3 --params`, bit for bit.
    green = tmp_path / "slope.toml"
    green.write_text("[green]\nslope = 2.0\nslope_direction = 90.0\n")
    _, header, rows = putt_csv("run", "--speed", "1.2", "--offset", "0.01", "--aim", "3", "--time-limit", "1",
                               "--params", str(green), "--csv", "{csv}")
    p = puttsim.run(1.2, 0.01, time_limit=1, params=green, aim=3.0)
    assert_course_is_csv(p.course, header, rows)


def test_the_aims_are_described():
    # What an aim is, in the help of both functions that take one.
    assert "aim: the ball starts on the line to the hole" in puttsim.run.__doc__
    assert "aims: in place of offsets" in puttsim.capture_map.__doc__


def test_params_dict_names_rasters_from_the_working_directory(tmp_path, monkeypatch):
    # A real green's rasters by name: a str or an os.PathLike, relative to
    # the working directory; anything else is no file's name.
    monkeypatch.chdir(tmp_path)
    places = {"hole": {"x": 0.0, "y": 0.0}, "putt": {"start_x": 1.0, "start_y": 0.0}}
    for name in ["missing.tif", tmp_path.relative_to(tmp_path) / "missing.tif"]:
        with pytest.raises(ValueError) as refused:
            puttsim.run(1.0, 0, params={"green": {"surface": name}, **places})
        assert str(refused.value) == "params: green.surface: missing.tif: cannot read it: no such file"
    with pytest.raises(TypeError, match=r"^params: green\.surface: must be a file's name"):
        puttsim.run(1.0, 0, params={"green": {"surface": 3}})
    with pytest.raises(TypeError, match=r"^params: green\.stimp: must be a number"):
        puttsim.run(1.0, 0, params={"green": {"stimp": "10"}})


def test_rolling_approach_is_putts(tmp_path):
    # A putt of 2 m that lips out, with the rolling approach: the course of
    # `putt run --approach rolling --handover 0.05`, bit for bit, most of it
    # rolled by the model.
    green = tmp_path / "long.toml"
    green.write_text("[putt]\nstart_distance = 2.0\n")
    _, header, rows = putt_csv("run", "--speed", "2.1", "--offset", "0.03", "--params", str(green),
                               "--approach", "rolling", "--handover", "0.05", "--csv", "{csv}")
    p = puttsim.run(2.1, 0.03, params=green, approach="rolling", handover=0.05)
    assert_course_is_csv(p.course, header, rows)
    assert p.outcome == "lipped out"
    assert p.rolled_steps > p.steps / 2
    assert puttsim.run(2.1, 0.03, params=green).rolled_steps == 0


def test_approach_refused_with_putts_message():
    for args, kwargs in [(["--approach", "fast"], {"approach": "fast"}),
                         (["--handover", "0.2"], {"handover": 0.2}),
                         (["--approach", "rolling", "--handover", "-1"], {"approach": "rolling", "handover": -1})]:
        message = putt_error("run", *args)
        with pytest.raises(ValueError) as refused:
            puttsim.run(1.0, 0, **kwargs)
        assert str(refused.value) == message
        with pytest.raises(ValueError) as refused:
            puttsim.capture_map([1.0], [0.0], **kwargs)
        assert str(refused.value) == message


GREENS = pathlib.Path(__file__).resolve().parents[2] / "data" / "greens"


def real_green():
    """The shipped green with a hole where one may be cut and the ball 1 m
    from it, as the tables of a dict."""
    return {"green": {"surface": GREENS / "crooked_tree_hole_07.tif",
                      "outline": str(GREENS / "crooked_tree_hole_07.pin_zones.tif"), "stimp": 10.0},
            "hole": {"x": 494444.0, "y": 3581401.0}, "putt": {"start_x": 494443.5, "start_y": 3581400.125}}


def real_green_file(tmp_path):
    """The same green as a parameter file."""
    t = real_green()
    path = tmp_path / "green.toml"
    path.write_text(f'[green]\nsurface = "{t["green"]["surface"]}"\noutline = "{t["green"]["outline"]}"\n'
                    "stimp = 10.0\n[hole]\nx = 494444.0\ny = 3581401.0\n"
                    "[putt]\nstart_x = 494443.5\nstart_y = 3581400.125\n")
    return path


def test_real_green_is_putts(tmp_path):
    # A putt that breaks onto the rim and drops, and one struck away
    # downhill that leaves the putting surface: with the green, the hole
    # and the start as a dict, each the course and outcome of `putt run
    # --params`, bit for bit.
    path = real_green_file(tmp_path)
    for speed, aim, limit, outcome in (("1.4", "-1", "1.5", "holed"), ("3.5", "72", "4", "off the green")):
        _, header, rows = putt_csv("run", "--speed", speed, "--aim", aim, "--time-limit", limit,
                                   "--params", str(path), "--csv", "{csv}")
        p = puttsim.run(float(speed), 0, aim=float(aim), time_limit=float(limit), params=real_green())
        assert_course_is_csv(p.course, header, rows)
        assert p.outcome == outcome
        if outcome == "off the green":
            assert p.ended == "off the green" and not p.at_rest
