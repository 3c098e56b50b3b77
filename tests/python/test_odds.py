"""puttsim.odds against `putt odds`: the same figures from the same maps."""
import numpy as np
import pytest

import puttsim
from conftest import putt, putt_error

# A short putt and a wide stroke of one's own on a coarse map: few putts.
ARGS = dict(distance=0.2, aim_sd=5, length_sd=20, per_sd=0.5, refine=1, threads=2)
OPTIONS = ["--distance", "0.2", "--aim-sd", "5", "--length-sd", "20", "--per-sd", "0.5", "--refine", "1",
           "--threads", "2"]


@pytest.fixture(scope="module")
def odds():
    return puttsim.odds(**ARGS)


def printed(*extra):
    done = putt("odds", *OPTIONS, *extra)
    assert done.returncode == 0, done.stderr
    return dict(line.split(": ", 1) for line in done.stdout.splitlines())


def test_the_figures_are_those_putt_odds_prints(odds):
    lines = printed()
    assert lines["make"] == f"{100 * odds['make']:.1f} %"
    assert lines["three putts or more"] == f"{100 * odds['three_putts']:.1f} %"
    assert lines["expected putts"] == f"{odds['expected_putts']:.3f}"
    best = odds["best_for_making"]
    assert lines["best for making"].startswith(f"aim {best['aim']:g} degree")
    assert f"speed {best['speed']:g} m/s" in lines["best for making"]


def test_the_make_map_holds_every_aimed_stroke(odds):
    make = odds["make_map"]
    assert make.shape == (len(odds["speeds"]), len(odds["aims"]))
    assert odds["expected_putts_map"].shape == make.shape
    assert np.all((make >= 0) & (make <= 1 + 1e-12))
    # The best for making is the highest point of the map, found where it is.
    best = odds["best_for_making"]
    i = int(np.argmin(abs(odds["speeds"] - best["speed"])))
    j = int(np.argmin(abs(odds["aims"] - best["aim"])))
    assert make[i, j] == pytest.approx(make.max(), abs=1e-12)
    assert best["make"] == pytest.approx(make.max(), abs=1e-12)
    # A stroke's expected putts: at least one, more than one wherever it can miss.
    assert np.all(odds["expected_putts_map"] >= 1 - 1e-12)


def test_a_stroke_asked_about(odds):
    best = odds["best_for_making"]
    asked = puttsim.odds(aim=best["aim"], speed=best["speed"], **ARGS)
    assert asked["make"] == pytest.approx(best["make"], abs=1e-12)
    assert asked["aim"] == best["aim"] and asked["speed"] == best["speed"]


def test_the_rolling_approach_as_putt_odds_runs_it(odds):
    rolling = puttsim.odds(**ARGS, approach="rolling", handover=0.03)
    lines = printed("--approach", "rolling", "--handover", "0.03")
    assert lines["make"] == f"{100 * rolling['make']:.1f} %"
    assert lines["expected putts"] == f"{rolling['expected_putts']:.3f}"
    # On this short putt the rolling model hands over before any contact:
    # every cell ends as the exact putt does, its misses at rest where the
    # exact ones stop to well within a millimetre (the rolling model's steps
    # are not the exact one's).
    assert np.array_equal(rolling["make_map"], odds["make_map"])
    assert rolling["expected_putts"] == pytest.approx(odds["expected_putts"], rel=1e-6)
    assert rolling["mean_leave"] == pytest.approx(odds["mean_leave"], abs=1e-3)


@pytest.mark.parametrize("kwargs, message, options", [
    (dict(aim_sd=1), "a stroke model needs both spreads: give aim_sd and length_sd together", ["--aim-sd", "1"]),
    (dict(skill="pro"), "skill must be 'tour' or 'amateur'", ["--skill", "pro"]),
    (dict(aim_sd=-1, length_sd=5), "aim_sd must be from 0 to 45 degrees", ["--aim-sd", "-1", "--length-sd", "5"]),
    (dict(aim=1), "give aim and speed together, or neither", ["--aim", "1"]),
    (dict(handover=0.1), "--handover needs --approach rolling", ["--handover", "0.1"]),
    (dict(approach="fast"), "--approach must be 'exact' or 'rolling', not 'fast'", ["--approach", "fast"]),
])
def test_bad_values_are_refused_as_putt_odds_refuses_them(kwargs, message, options):
    with pytest.raises(ValueError, match="^" + message.replace("(", r"\(").replace(")", r"\)") + "$"):
        puttsim.odds(**kwargs)
    assert putt_error("odds", *options)  # status 2 and one line
