"""Inputs at the edges: a parameter file that is no file, params dicts of
other numbers and of names that are no keys, and maps beyond `putt map`'s
limits or stopped by Ctrl-C before their first putt."""
import ctypes
import itertools
import os
import signal
from decimal import Decimal
from fractions import Fraction

import numpy as np
import pytest

import puttsim
from conftest import putt_error


def test_a_directory_or_a_device_as_the_parameter_file_is_refused_as_putt_refuses_it(tmp_path):
    for path in [tmp_path, "/dev/zero"]:
        with pytest.raises(ValueError) as refused:
            puttsim.run(1.0, 0, params=path)
        assert str(refused.value) == putt_error("run", "--params", str(path))
        with pytest.raises(ValueError) as refused:
            puttsim.capture_map([1.0], [0.0], params=path)
        assert str(refused.value) == putt_error("map", "--params", str(path))


def test_a_file_name_that_is_not_utf8_is_read(tmp_path):
    # A name of bytes that are not UTF-8, as Python shows it (a lone surrogate
    # for each such byte), names the very file.
    green = tmp_path / "gr\udcfcn.toml"
    green.write_text("[green]\nstimp = 10.0\n")
    assert os.fsencode(green).endswith(b"gr\xfcn.toml")
    plain = tmp_path / "green.toml"
    plain.write_text("[green]\nstimp = 10.0\n")
    assert (puttsim.run(1.5, 0.01, time_limit=0.2, params=green).course.tobytes() ==
            puttsim.run(1.5, 0.01, time_limit=0.2, params=os.fsencode(plain)).course.tobytes())


def test_other_numbers_in_a_dict_are_the_numbers_of_the_file(tmp_path):
    # numpy's integers as the file's whole numbers; a Decimal, a Fraction, a
    # float32 by the double nearest their value, which the file's text gives.
    green = tmp_path / "green.toml"
    green.write_text("[green]\nstimp = 10.1\nslope = 2\n[hole]\nradius = 0.054\n[ball]\nmass = 0.5\n")
    by_file = puttsim.run(1.5, 0.01, time_limit=0.5, params=green).course.tobytes()
    for stimp, slope, radius, mass in [(Decimal("10.1"), np.int64(2), np.float64(0.054), np.float32(0.5)),
                                       (Fraction(101, 10), np.uint8(2), Decimal("0.0540"), Fraction(1, 2)),
                                       (np.float64(10.1), np.int32(2), 0.054, 0.5)]:
        tables = {"green": {"stimp": stimp, "slope": slope}, "hole": {"radius": radius}, "ball": {"mass": mass}}
        assert puttsim.run(1.5, 0.01, time_limit=0.5, params=tables).course.tobytes() == by_file, tables


def words_for(path, text):
    """`putt`'s message for a parameter file of `text`, with the file's name and line taken off."""
    path.write_text(text)
    message = putt_error("params", "--params", str(path))
    return message.split(": ", 1)[1]


@pytest.mark.parametrize("tables,text", [
    ({"hole": {"depth": Decimal("Infinity")}}, "[hole]\ndepth = inf\n"),
    ({"ball": {"mass": np.int64(2**60)}}, "[ball]\nmass = 1152921504606846976\n"),
    ({"ball": {"mass": 10**30}}, None),
    ({"green": {"stimp": Fraction(1, 3)}}, "[green]\nstimp = 0.3333333333333333\n"),
])
def test_numbers_the_file_refuses_are_refused_with_its_words(tmp_path, tables, text):
    with pytest.raises(ValueError) as refused:
        puttsim.run(1.0, 0, params=tables)
    if text is None:
        assert str(refused.value) == "params: ball.mass: the whole number " + str(10**30) + " is too large"
    else:
        assert str(refused.value) == "params: " + words_for(tmp_path / "f.toml", text)


def test_a_bool_is_no_number():
    for flag in [True, np.True_]:
        with pytest.raises(TypeError, match="^params: air.magnus: must be a number"):
            puttsim.run(1.0, 0, params={"air": {"magnus": flag}})


def test_names_that_are_no_keys_are_refused_naming_them(tmp_path):
    # Not a complaint about a TOML file the user never wrote: the key or the
    # table, with the words `putt` has for a file's unknown key.
    with pytest.raises(ValueError) as refused:
        puttsim.run(1.0, 0, params={"green": {"vitesse_é": 1.0}})
    assert str(refused.value) == "params: green.vitesse_é: unknown key (putt params lists the keys)"
    with pytest.raises(ValueError) as refused:
        puttsim.run(1.0, 0, params={"grün": {}})
    assert str(refused.value) == ("params: grün: unknown table (the tables are ball, hole, putt, green, bottom, wall, "
                                  "rim, air, simulation)")
    # A str with a lone surrogate is no text at all: a ValueError that shows it.
    for tables in [{"green": {"\udcff": 1.0}}, {"\udcff": {"stimp": 1.0}}]:
        with pytest.raises(ValueError, match=r"'\\udcff'.*lone surrogate"):
            puttsim.run(1.0, 0, params=tables)


def test_maps_beyond_putt_maps_limits_are_refused_before_any_putt():
    # 4000 x 4000 cells: as `putt map` refuses such a grid.
    axis = 0.5 + np.arange(4000) * 1e-3
    with pytest.raises(ValueError) as refused:
        puttsim.capture_map(axis, axis, time_limit=1e-5)
    assert str(refused.value) == putt_error("map", "--speed-min", "1", "--speed-max", "4000", "--speed-step", "1",
                                            "--offset-min", "1", "--offset-max", "4000", "--offset-step", "1")
    # An axis of 200,000 values, or one without end.
    with pytest.raises(ValueError, match="^speeds has more than 100000 values"):
        puttsim.capture_map(np.linspace(0.5, 2.5, 200_000), [0.0], time_limit=1e-5)
    with pytest.raises(ValueError, match="^aims has more than 100000 values"):
        puttsim.capture_map([1.0], aims=itertools.repeat(0.0), time_limit=1e-5)


def interrupting(values, after):
    """`values` as an iterator that raises SIGINT once `after` of them are out,
    from C (libc's kill, through map), so that no Python code of the test
    runs in between to take the signal: only capture_map's own looks can."""
    kill = ctypes.CDLL(None).kill
    # kill's 0 is left out: an int's digits would be made by code that looks for signals itself.
    signal_once = filter(None, map(kill, [os.getpid()], [signal.SIGINT]))
    return itertools.chain(values[:after], signal_once, values[after:])


@pytest.fixture
def sigint_raises():
    """SIGINT as KeyboardInterrupt, whatever the test runner was started with."""
    old = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    signal.signal(signal.SIGINT, old)


def test_ctrl_c_while_a_long_axis_is_read_stops_the_map_at_once(sigint_raises):
    # A speed that is no number comes after: read to the end, the axis would
    # be refused for it before Ctrl-C was looked at.
    speeds = interrupting([1.0] * 90_000 + ["no number"], 10)
    with pytest.raises(KeyboardInterrupt):
        puttsim.capture_map(speeds, [0.0], time_limit=1e-5)


def test_ctrl_c_while_a_map_is_laid_out_stops_it_before_its_first_putt(sigint_raises):
    calls = []
    with pytest.raises(KeyboardInterrupt):
        puttsim.capture_map(np.linspace(0.5, 2.5, 1000), interrupting([0.0] * 300, 300), time_limit=1e-5,
                            progress=lambda done, total: calls.append(done))
    assert calls == []
    # The module goes on working.
    assert puttsim.capture_map([1.0], [0.0], time_limit=1e-5).outcome.shape == (1, 1)
