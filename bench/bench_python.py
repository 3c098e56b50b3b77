#!/usr/bin/env python3
"""Benchmarks of the Python module against `putt` (not a test: it prints figures).

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_python.py [--putt build/cli/putt] [--rounds 3]

1. The cost of the Python calls: the same cells as `putt map --threads 1`,
   as one capture_map call and as one capture_map call per cell, in CPU
   time of the process (or child) doing the work; rounds alternate, the
   best of each is kept.
2. The GIL released: one map on one worker thread, then two such maps at
   once from two Python threads, in wall time; on two free cores the two
   take about as long as the one. And a pure-Python loop's pace while a map
   computes on another thread.
3. capture_map and `putt map` on two worker threads against one.
"""
import argparse
import os
import resource
import subprocess
import tempfile
import threading
import time

import puttsim

SPEED = ("0.5", "2.5", "0.25")    # m/s: 9 values
OFFSET = ("-0.04", "0.04", "0.02")  # m: 5 values
LIMIT = "5"                         # s


def putt_map_cpu(putt, threads=1):
    """CPU seconds (user + system) of `putt map` on the grid, and its wall seconds."""
    with tempfile.TemporaryDirectory() as work:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run([putt, "map", "--speed-min", SPEED[0], "--speed-max", SPEED[1], "--speed-step", SPEED[2],
                        "--offset-min", OFFSET[0], "--offset-max", OFFSET[1], "--offset-step", OFFSET[2],
                        "--time-limit", LIMIT, "--threads", str(threads), "-o", os.path.join(work, "map.csv")],
                       check=True)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime, wall


def python_cpu(work):
    start_cpu, start = time.process_time(), time.perf_counter()
    work()
    return time.process_time() - start_cpu, time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--putt", default="build/cli/putt")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    speeds = puttsim.map_axis(*SPEED)
    offsets = puttsim.map_axis(*OFFSET)
    cells = len(speeds) * len(offsets)

    def whole():
        puttsim.capture_map(speeds, offsets, time_limit=float(LIMIT), threads=1)

    def by_cell():
        for s in speeds:
            for o in offsets:
                puttsim.capture_map([s], [o], time_limit=float(LIMIT), threads=1)

    best = {"putt map": [], "capture_map": [], "capture_map per cell": []}
    for _ in range(args.rounds):
        best["putt map"].append(putt_map_cpu(args.putt))
        best["capture_map"].append(python_cpu(whole))
        best["capture_map per cell"].append(python_cpu(by_cell))
    print(f"1. {cells} cells ({len(speeds)} speeds x {len(offsets)} offsets, time limit {LIMIT} s), one worker "
          f"thread, best of {args.rounds} (CPU s / wall s):")
    reference = min(c for c, _ in best["putt map"])
    for name, runs in best.items():
        cpu = min(c for c, _ in runs)
        wall = min(w for _, w in runs)
        print(f"   {name:22s} {cpu:7.3f} CPU s  {wall:7.3f} wall s  {1e3 * cpu / cells:6.2f} ms/cell  "
              f"{100 * (cpu / reference - 1):+5.1f} % CPU against putt map")

    def one_map():
        puttsim.capture_map(speeds, offsets, time_limit=float(LIMIT), threads=1)

    def two_maps():
        pair = [threading.Thread(target=one_map) for _ in range(2)]
        for t in pair:
            t.start()
        for t in pair:
            t.join()

    singles, pairs = [], []
    for _ in range(args.rounds):
        singles.append(python_cpu(one_map)[1])
        pairs.append(python_cpu(two_maps)[1])
    one, two = min(singles), min(pairs)
    print(f"2. one map on one thread {one:.3f} s; two maps at once from two Python threads {two:.3f} s: "
          f"{two / one:.2f} times one map's wall time, {2 * one / two:.2f} maps' work per map time "
          f"(best of {args.rounds}, {os.cpu_count()} cores)")
    # A pure-Python loop's pace alone and while a map computes on another
    # Python thread: held during the map, the GIL would stop the loop but for
    # the progress checks five times a second.
    def loop_rate(seconds):
        n, end = 0, time.perf_counter() + seconds
        while time.perf_counter() < end:
            sum(range(1000))
            n += 1
        return n / seconds

    alone = loop_rate(2.0)
    mapping = threading.Thread(target=one_map)
    mapping.start()
    during = loop_rate(2.0)
    mapping.join()
    print(f"   a pure-Python loop on the calling thread while a map computes on another: {during:.0f} rounds/s, "
          f"{100 * during / alone:.0f} % of its {alone:.0f} rounds/s alone")
    t1 = min(python_cpu(lambda: puttsim.capture_map(speeds, offsets, time_limit=float(LIMIT), threads=1))[1]
             for _ in range(args.rounds))
    t2 = min(python_cpu(lambda: puttsim.capture_map(speeds, offsets, time_limit=float(LIMIT), threads=2))[1]
             for _ in range(args.rounds))
    p1 = min(putt_map_cpu(args.putt, 1)[1] for _ in range(args.rounds))
    p2 = min(putt_map_cpu(args.putt, 2)[1] for _ in range(args.rounds))
    print(f"3. threads=2 against threads=1, wall: capture_map {t1 / t2:.2f}x ({t1:.3f} / {t2:.3f} s), "
          f"putt map {p1 / p2:.2f}x ({p1:.3f} / {p2:.3f} s)")


if __name__ == "__main__":
    main()
