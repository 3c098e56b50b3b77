#!/usr/bin/env python3
"""Compares a refined capture map with the full map of its fine grid.

    python3 scripts/compare_refined.py [--shards N] refined.csv [full.csv full-2.csv ...]

refined.csv is written by `putt map GRID --refine L`; full.csv by `putt map`
on the fine grid (the same minima, each step divided by 2^L), whole or as
shards (then only the cells the shards hold are compared). Checks that every
computed row is the full map's row for that cell, byte for byte, and reports
the share of the fine grid's cells whose filled outcome differs from the
full map's. The filling is done here on its own, from the refinement's rule,
as a check of the program's. With --shards N it also counts the putts that N
shards compute together (each shard computes the points on the sides of its
squares of the grid itself).
"""
import math
import sys


def read_map(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    words = lines[0].split()
    options = {words[i]: words[i + 1] for i in range(3, len(words) - 1) if words[i].startswith("--")}
    body = [l for l in lines[1:] if not l.startswith("#")]
    columns = body[0].split(",")
    rows = {}
    for line in body[1:]:
        cell = int(line.split(",", 1)[0])
        rows[cell] = line
    return options, columns, rows


def count(options, axis):
    lo, hi, step = (float(options[f"--{axis}-{k}"]) for k in ("min", "max", "step"))
    return math.floor((hi - lo) / step + 1e-9) + 1


def outcome_of(line):
    # The outcome is the fourth field; only the message (last) can be quoted.
    return line.split(",")[3]


def summary_of(line):
    # What the refinement compares at a square's corners: the outcome, and
    # the mark, a lip-out that reached the cup's bottom (bottom_steps, the
    # eleventh field).
    fields = line.split(",")
    return fields[3], fields[3] == "lipped out" and int(fields[10]) > 0


def main(refined_path, full_paths, shards):
    options, columns, refined = read_map(refined_path)
    levels = int(options["--refine"])
    scale = 2 ** levels
    c0, c1 = count(options, "speed"), count(options, "offset")
    n0, n1 = (c0 - 1) * scale + 1, (c1 - 1) * scale + 1
    full = {}
    for path in full_paths:
        _, full_columns, rows = read_map(path)
        full.update(rows)
        assert full_columns == columns[:-1], "the full map's columns differ"

    # Every computed point: the full map's row, byte for byte.
    known = {}
    compared = 0
    for cell, line in refined.items():
        text, level = line.rsplit(",", 1)
        if cell in full:
            compared += 1
            if full[cell] != text:
                sys.exit(f"cell {cell} differs:\n  refined {text}\n  full    {full[cell]}")
        known[divmod(cell, n1)] = summary_of(line)

    # Fill: a square whose corners agree (outcome and mark) is filled with
    # their outcome, one whose corners differ is split; a finer square's fill
    # wins on a side it shares with a coarser one.
    fills = []  # (level, i0, j0, d0, d1, outcome)
    square_points = {}  # square of the grid -> the points computed in it

    def refine(i0, j0, level, points):
        side = scale >> level
        d0, d1 = (side if c0 > 1 else 0), (side if c1 > 1 else 0)
        points.update((i0 + x, j0 + y) for x in (0, d0) for y in (0, d1))
        corners = {known.get((i0 + x, j0 + y)) for x in (0, d0) for y in (0, d1)}
        if None in corners:
            sys.exit(f"a corner of the square at ({i0}, {j0}), level {level}, is missing")
        if len(corners) == 1:
            fills.append((level, i0, j0, d0, d1, corners.pop()[0]))
        elif level < levels:
            h0, h1 = d0 // 2, d1 // 2
            for x in sorted({0, h0}):
                for y in sorted({0, h1}):
                    refine(i0 + x, j0 + y, level + 1, points)

    squares1 = max(c1 - 1, 1)
    for a in range(max(c0 - 1, 1)):
        for b in range(squares1):
            square_points[a * squares1 + b] = set()
            refine(a * scale, b * scale, 0, square_points[a * squares1 + b])
    computed = set().union(*square_points.values())
    if computed != set(known):
        sys.exit(f"the rows are not the points the refinement computes: {len(computed)} against {len(known)}")
    filled = {point: summary[0] for point, summary in known.items()}
    for level, i0, j0, d0, d1, outcome in sorted(fills, key=lambda f: f[0]):
        for i in range(i0, i0 + d0 + 1):
            for j in range(j0, j0 + d1 + 1):
                if (i, j) not in known:
                    filled[(i, j)] = outcome

    cells = n0 * n1
    differ = [cell for cell, line in full.items() if filled[divmod(cell, n1)] != outcome_of(line)]
    print(f"fine grid {n0} x {n1} = {cells} cells, refined {levels} times from {c0} x {c1}")
    print(f"computed {len(refined)} putts ({100 * len(refined) / cells:.2f} % of the fine grid), "
          f"{compared} of them compared with the full map: identical")
    if full:
        print(f"full map cells compared: {len(full)}; filled outcome differs on {len(differ)} "
              f"({100 * len(differ) / len(full):.3f} %), agrees on {100 * (1 - len(differ) / len(full)):.3f} %")
    if shards:
        sizes = [len(set().union(*(p for q, p in square_points.items() if q * shards // len(square_points) == k))) for k in range(shards)]
        total = sum(sizes)
        print(f"{shards} shards compute {total} putts together ({total / len(refined):.3f} times the whole map's), "
              f"the largest shard {max(sizes)} ({max(sizes) * shards / total:.2f} times the mean)")
    for cell in differ[:20]:
        i, j = divmod(cell, n1)
        print(f"  cell {cell} (speed index {i}, offset index {j}): full {outcome_of(full[cell])}, "
              f"filled {filled[(i, j)]}")


if __name__ == "__main__":
    args = sys.argv[1:]
    shards = 0
    if args[:1] == ["--shards"]:
        shards, args = int(args[1]), args[2:]
    if len(args) < 1:
        sys.exit(__doc__)
    main(args[0], args[1:], shards)
