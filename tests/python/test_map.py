"""puttsim.capture_map against `putt map`: every cell, every column, bit for bit."""
import threading

import numpy as np
import pytest

import puttsim
from conftest import bits, putt_csv

# (speed min, max, step), (offset min, max, step), time limit, to rest:
# putts decided early; putts run to rest or a short limit (some still
# moving); a grid whose every putt overflows.
GRIDS = [
    (("0.8", "2", "0.6"), ("-0.03", "0.03", "0.03"), "2", False),
    (("0.7", "1.9", "0.6"), ("0", "0.05", "0.05"), "0.5", True),
    (("1e100", "2e100", "1e100"), ("0", "0", "1"), "1", False),
]


def putt_map(speed, offset, limit, to_rest):
    args = ["map", "--speed-min", speed[0], "--speed-max", speed[1], "--speed-step", speed[2],
            "--offset-min", offset[0], "--offset-max", offset[1], "--offset-step", offset[2],
            "--time-limit", limit, "--threads", "2", "-o", "{csv}"]
    if to_rest:
        args.append("--to-rest")
    _, header, rows = putt_csv(*args)
    assert header == ["cell", "speed", "offset", "outcome", "ended", "time", "x", "y", "z", "green_steps",
                      "bottom_steps", "wall_steps", "rim_steps", "message"]
    return rows


def assert_map_is_csv(m, rows, shape):
    assert m.outcome.shape == shape
    flat = lambda a: a.reshape(-1).tolist()
    assert flat(m.outcome) == [r[3] for r in rows]
    assert flat(m.ended) == [r[4] for r in rows]
    for i, field in enumerate(["time", "x", "y", "z"], start=5):
        assert getattr(m, field).shape == shape
        assert np.array_equal(bits(getattr(m, field)).reshape(-1), bits([float(r[i]) for r in rows])), field
    for i, field in enumerate(["green_steps", "bottom_steps", "wall_steps", "rim_steps"], start=9):
        assert flat(getattr(m, field)) == [int(r[i]) for r in rows], field
    assert flat(m.message) == [r[13] for r in rows]


@pytest.mark.parametrize("speed,offset,limit,to_rest", GRIDS)
def test_cells_are_putt_maps(speed, offset, limit, to_rest):
    rows = putt_map(speed, offset, limit, to_rest)
    speeds = puttsim.map_axis(*(float(v) for v in speed))
    offsets = puttsim.map_axis(*(float(v) for v in offset))
    shape = (len(speeds), len(offsets))
    assert len(rows) == shape[0] * shape[1]
    # The grid's values as floats, and as the texts the map file lists.
    m = puttsim.capture_map(speeds, offsets, time_limit=float(limit), threads=2, to_rest=to_rest)
    assert_map_is_csv(m, rows, shape)
    texts = puttsim.capture_map([r[1] for r in rows[::shape[1]]], [r[2] for r in rows[:shape[1]]],
                                time_limit=limit, threads=1, to_rest=to_rest)
    assert_map_is_csv(texts, rows, shape)
    assert np.array_equal(m.speed, np.array(speeds)) and np.array_equal(m.offset, np.array(offsets))


def test_any_sequence_of_values_in_its_own_order():
    # Not a grid: repeated, descending, int and str values, a numpy array;
    # each cell is the cell of the same values in a map in grid order.
    m = puttsim.capture_map(np.array([1.5, 0.9, 1.5]), ["0.01", 0, -0.01], time_limit=1)
    grid = puttsim.capture_map([0.9, 1.5], [-0.01, 0.0, 0.01], time_limit=1)
    assert m.outcome.shape == (3, 3)
    for i, gi in enumerate([1, 0, 1]):
        for j, gj in enumerate([2, 1, 0]):
            assert m.outcome[i, j] == grid.outcome[gi, gj]
            assert bits(m.x[i, j]) == bits(grid.x[gi, gj]) and bits(m.time[i, j]) == bits(grid.time[gi, gj])


def test_empty_axis_gives_an_empty_map():
    m = puttsim.capture_map([], [0.0, 0.01])
    assert m.outcome.shape == (0, 2) and m.time.shape == (0, 2)


def test_progress_is_called_on_the_calling_thread_and_its_exception_stops_the_map():
    seen = []
    caller = threading.get_ident()
    puttsim.capture_map([1.0, 1.2], [0.0], time_limit=1, threads=1,
                        progress=lambda done, total: seen.append((threading.get_ident(), done, total)))
    assert seen[-1] == (caller, 2, 2)
    assert all(t == caller and 0 <= d <= total == 2 for t, d, total in seen)

    class Stop(Exception):
        pass

    def stop(done, total):
        raise Stop(f"{done} of {total}")

    # 60 putts run to rest on one thread take seconds; the first call comes
    # after a fifth of one.
    with pytest.raises(Stop):
        puttsim.capture_map(np.linspace(0.5, 2.5, 60), [0.0], time_limit=2, threads=1, to_rest=True, progress=stop)


def test_time_limit_given_wins_over_the_files(tmp_path):
    # Balls far too fast to stop, run to the limit: the one given, not the
    # parameter file's.
    green = tmp_path / "limit.toml"
    green.write_text("[putt]\ntime_limit = 0.02\n")
    m = puttsim.capture_map([5.0, 6.0], [0.1], time_limit=0.01, threads=1, to_rest=True, params=green)
    assert m.time_limit == 0.01
    assert (m.ended == "time limit").all()
    assert np.allclose(m.time, 0.01, rtol=0, atol=1e-9)  # 10,000 steps of 1 µs


def test_map_over_aims_is_putt_maps_over_aims(tmp_path):
    # Speed x aim on a 2 % slope, as `putt map --aim-*` computes it.
    green = tmp_path / "slope.toml"
    green.write_text("[green]\nslope = 2.0\nslope_direction = 90.0\n")
    _, header, rows = putt_csv("map", "--speed-min", "0.8", "--speed-max", "1.4", "--speed-step", "0.6",
                               "--aim-min", "-4", "--aim-max", "4", "--aim-step", "4", "--time-limit", "2",
                               "--params", str(green), "-o", "{csv}")
    assert header[2] == "aim"
    m = puttsim.capture_map([0.8, 1.4], aims=[-4.0, 0.0, 4.0], time_limit=2, params=green)
    assert_map_is_csv(m, rows, (2, 3))
    assert m.offset is None and list(m.aim) == [-4.0, 0.0, 4.0]
    with pytest.raises(ValueError):
        puttsim.capture_map([1.0], [0.0], aims=[0.0])


def test_rolling_approach_is_putt_maps(tmp_path):
    # Putts of 1.5 m over speed x aim with the rolling approach, as `putt map
    # --approach rolling` computes them.
    green = tmp_path / "long.toml"
    green.write_text("[putt]\nstart_distance = 1.5\n")
    _, header, rows = putt_csv("map", "--speed-min", "1.4", "--speed-max", "2", "--speed-step", "0.3",
                               "--aim-min", "-1", "--aim-max", "1", "--aim-step", "1", "--time-limit", "4",
                               "--params", str(green), "--approach", "rolling", "-o", "{csv}")
    m = puttsim.capture_map([1.4, 1.7, 2.0], aims=[-1.0, 0.0, 1.0], time_limit=4, params=green, approach="rolling")
    assert_map_is_csv(m, rows, (3, 3))
    assert m.approach == "rolling"
    assert puttsim.capture_map([1.4], [0.0], time_limit=0.1).approach == "exact"


def test_refined_map_is_putt_map_refine():
    # 3 x 3 grid points refined twice: a 9 x 9 fine grid across the lip-outs
    # near the centre line; every computed point is the row `putt map
    # --refine 2` writes for it.
    speed, offset, level = ("1.5", "2.1", "0.3"), ("-0.02", "0.02", "0.02"), 2
    _, header, rows = putt_csv("map", "--speed-min", speed[0], "--speed-max", speed[1], "--speed-step", speed[2],
                               "--offset-min", offset[0], "--offset-max", offset[1], "--offset-step", offset[2],
                               "--time-limit", "2", "--refine", str(level), "--threads", "2", "-o", "{csv}")
    assert header[-1] == "level"
    m = puttsim.capture_map(speed, tuple(float(v) for v in offset), time_limit=2, refine=level, threads=2)
    fine = (2 * 2**level + 1, 2 * 2**level + 1)
    assert m.outcome.shape == fine and m.level.shape == fine and m.refine == level
    assert np.array_equal(m.speed, np.array(puttsim.map_axis(1.5, 2.1, 0.3 / 2**level)))
    computed = {int(r[0]): r for r in rows}
    for cell in range(fine[0] * fine[1]):
        i, j = divmod(cell, fine[1])
        if cell in computed:
            r = computed[cell]
            assert (m.outcome[i, j], m.ended[i, j], int(m.level[i, j])) == (r[3], r[4], int(r[14]))
            for k, field in enumerate(["time", "x", "y", "z"], start=5):
                assert bits(getattr(m, field)[i, j]) == bits(float(r[k])), (cell, field)
            assert int(m.rim_steps[i, j]) == int(r[12])
        else:
            assert (m.ended[i, j], int(m.level[i, j])) == ("filled", -1)
            assert np.isnan(m.time[i, j]) and np.isnan(m.x[i, j])
    # A filled cell takes the outcome of the finest square of computed
    # corners around it that all agree.
    level_of = np.where(m.level >= 0, m.level, level + 1)
    for i, j in zip(*np.nonzero(m.level < 0)):
        for k in range(level - 1, -1, -1):
            s = 2 ** (level - k)
            i0, j0 = i // s * s, j // s * s
            corners = [(a, b) for a in {i0, min(i0 + s, fine[0] - 1)} for b in {j0, min(j0 + s, fine[1] - 1)}]
            outcomes = {m.outcome[c] for c in corners}
            if all(level_of[c] <= k for c in corners) and len(outcomes) == 1:
                assert m.outcome[i, j] == outcomes.pop(), (i, j)
                break
        else:
            pytest.fail(f"cell {i}, {j} is filled but no square of agreeing corners holds it")
    assert "lipped out" in set(m.outcome.reshape(-1)) and len(computed) < fine[0] * fine[1]


@pytest.mark.parametrize("kwargs,error,words", [
    (dict(speeds=[1.5, 2.1], offsets=(0, 0.02, 0.01), refine=1), TypeError, "(min, max, step)"),
    (dict(speeds=(1.5, 2.1, 0.3), offsets=(0, 0.02, 0.01), refine=17), ValueError, "--refine must be 0 to 16, not 17"),
    (dict(speeds=(2.1, 1.5, 0.3), offsets=(0, 0.02, 0.01), refine=1), ValueError, "--speed-max"),
])
def test_refined_map_refuses_what_putt_refuses(kwargs, error, words):
    with pytest.raises(error, match=words.replace("(", r"\(").replace(")", r"\)")):
        puttsim.capture_map(**kwargs)


def test_map_on_a_real_green_is_putt_maps(tmp_path):
    # The shipped green (its dict from test_run), speed x aim: holed, and
    # off the green, as `putt map --params` computes them.
    from test_run import real_green, real_green_file
    path = real_green_file(tmp_path)
    _, header, rows = putt_csv("map", "--speed-min", "1.4", "--speed-max", "3.5", "--speed-step", "2.1",
                               "--aim-min", "-1", "--aim-max", "72", "--aim-step", "73", "--time-limit", "4",
                               "--threads", "2", "--params", str(path), "-o", "{csv}")
    m = puttsim.capture_map([1.4, 3.5], aims=[-1.0, 72.0], time_limit=4, threads=2, params=real_green())
    assert_map_is_csv(m, rows, (2, 2))
    assert m.outcome[0, 0] == "holed" and m.outcome[1, 1] == "off the green"
