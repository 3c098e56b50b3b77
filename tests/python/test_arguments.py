"""How puttsim reads its arguments: floats as the text of their repr, str
as typed, and what `putt` refuses refused with `putt`'s words."""
import math
import random
from fractions import Fraction

import numpy as np
import pytest

import puttsim
from conftest import bits, putt_error

# Every finite float's repr is a text the window accepts: digits, a point, an
# exponent with its sign. Each is read back as the very double (the text is
# the shortest that rounds to it).
REPRS = [1.95, 0.1, -0.035, 1e-05, -0.0, 0.0, 1e16, 1e22, 123456789012345680.0, 5e-324, 2.2250738585072014e-308,
         1.7976931348623157e308, -1.7976931348623157e308, 0.30000000000000004]


@pytest.mark.parametrize("value", REPRS)
def test_a_floats_repr_reads_back_as_that_float(value):
    assert bits(puttsim.number(value)) == bits(value)
    assert bits(puttsim.number(repr(value))) == bits(value)


def rounded(q, bits):
    """The positive rational q rounded to `bits` significant bits, to nearest, ties to even."""
    e = q.numerator.bit_length() - q.denominator.bit_length()  # 2^e <= q < 2^(e+1), or one less
    if q < Fraction(2) ** e:
        e -= 1
    unit = Fraction(2) ** (e - bits + 1)
    n, rest = divmod(q, unit)
    if rest > unit / 2 or (rest == unit / 2 and n % 2 == 1):
        n += 1
    return n * unit


def typed(text):
    """A decimal text as the window reads it: rounded to the 64-bit significand
    of the extended format, then to a double's 53 bits (normal numbers)."""
    return float(rounded(rounded(Fraction(text), 64), 53))


def test_a_text_is_rounded_to_extended_then_to_double():
    # Twice rounded: about one text in ten thousand lands on the double next
    # to the one Python's float() gives, the same as typed in the window;
    # "0.002877" is one.
    rng = random.Random(16)
    texts = ["0.002877", "2.889737", "0.4133154359", "1.95", "0.1"]
    texts += [f"{rng.uniform(0.01, 3) * rng.choice([1e-3, 1, 1e3]):.{rng.randint(1, 17)}g}" for _ in range(3000)]
    for text in texts:
        assert bits(puttsim.number(text)) == bits(typed(text)), text
    assert puttsim.number(0.002877) == typed("0.002877") != 0.002877


def test_other_numbers():
    assert puttsim.number(2) == 2.0 and puttsim.number(-3) == -3.0
    assert puttsim.number(np.int64(7)) == 7.0
    assert bits(puttsim.number(np.float64(1.95))) == bits(1.95)
    assert puttsim.number(np.float32(0.5)) == 0.5  # the double a float32 holds
    assert puttsim.number(" 1,5 ".replace(",", ".")) == 1.5
    for wrong in [True, None, b"1.5", [1.5]]:
        with pytest.raises(TypeError):
            puttsim.number(wrong)


# A call and the `putt` command line that must be refused with the same words.
REFUSED = [
    (lambda: puttsim.run("abc", 0), ["run", "--speed", "abc"]),
    (lambda: puttsim.run(1.0, "1,5"), ["run", "--offset", "1,5"]),
    (lambda: puttsim.run(math.inf, 0), ["run", "--speed", "inf"]),
    (lambda: puttsim.run(-math.inf, 0), ["run", "--speed", "-inf"]),
    (lambda: puttsim.run(1.0, math.nan), ["run", "--offset", "nan"]),
    (lambda: puttsim.run(10**400, 0), ["run", "--speed", "1" + "0" * 400]),
    (lambda: puttsim.run("1e5000", 0), ["run", "--speed", "1e5000"]),
    (lambda: puttsim.run("x", "y"), ["run", "--speed", "x", "--offset", "y"]),  # the offset first
    (lambda: puttsim.run(1.0, 0, time_limit=0), ["run", "--time-limit", "0"]),
    (lambda: puttsim.run(1.0, 0, time_limit=-1.0), ["run", "--time-limit", "-1.0"]),
    (lambda: puttsim.run(1.0, 0, time_limit=3600.5), ["run", "--time-limit", "3600.5"]),
    (lambda: puttsim.run(1.0, 0, time_limit=math.nan), ["run", "--time-limit", "nan"]),
    (lambda: puttsim.run(1.0, 0, every=0), ["run", "--every", "0"]),
    (lambda: puttsim.capture_map([1.0], [0.0], time_limit=0.0), ["map", "--time-limit", "0.0"]),
    (lambda: puttsim.capture_map([1.0], [0.0], time_limit=4000), ["map", "--time-limit", "4000"]),
    (lambda: puttsim.capture_map(["1..2"], [0.0]), ["map", "--speed-min", "1..2"]),
    (lambda: puttsim.capture_map([1.0], [math.inf]), ["map", "--offset-min", "inf"]),
    (lambda: puttsim.map_axis(1.0, 0.5, 0.1), ["map", "--speed-min", "1.0", "--speed-max", "0.5"]),
    (lambda: puttsim.map_axis(0.5, 1.0, 0.0), ["map", "--speed-step", "0.0"]),
    (lambda: puttsim.map_axis(0.5, 1.0, -0.1), ["map", "--speed-step", "-0.1"]),
    (lambda: puttsim.map_axis(1.0, 1.000000000001, 1e-13),
     ["map", "--speed-min", "1.0", "--speed-max", "1.000000000001", "--speed-step", "1e-13"]),
    (lambda: puttsim.map_axis(0.0, 1.0, 1e-6), ["map", "--speed-min", "0.0", "--speed-step", "1e-6"]),
]


@pytest.mark.parametrize("call,args", REFUSED)
def test_refused_with_putts_words(call, args):
    with pytest.raises(ValueError) as refused:
        call()
    assert str(refused.value) == putt_error(*args)


def test_refused_without_a_command_line_counterpart():
    with pytest.raises(ValueError, match="^'' is not a valid floating point value$"):
        puttsim.run("", 0)
    with pytest.raises(ValueError, match="threads"):
        puttsim.capture_map([1.0], [0.0], threads=-1)
    with pytest.raises(ValueError, match="threads"):
        puttsim.capture_map([1.0], [0.0], threads=4097)
    with pytest.raises(TypeError):
        puttsim.run(1.0, 0, params={"G": 9.81})
    with pytest.raises(TypeError):
        puttsim.capture_map([1.0], [0.0], progress=3)
    with pytest.raises(TypeError):
        puttsim.capture_map(1.0, [0.0])
    with pytest.raises(TypeError):
        puttsim.capture_map([1.0], "0.01")


def test_map_axis_is_the_values_putt_map_runs():
    # Each value is Min + i * Step, as its 12 significant digits; a residue
    # of rounding at zero is 0.
    assert puttsim.map_axis(0.5, 0.7, 0.05) == [0.5, 0.55, 0.6, 0.65, 0.7]
    assert puttsim.map_axis(-0.3, 0.1, 0.1) == [-0.3, -0.2, -0.1, 0.0, 0.1]
    assert puttsim.map_axis("1", "1", "1") == [1.0]
