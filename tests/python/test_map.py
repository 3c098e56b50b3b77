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
