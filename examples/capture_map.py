#!/usr/bin/env python3
"""A capture map and one putt's height over time, drawn with matplotlib.

    PYTHONPATH=build/python /usr/bin/python3 examples/capture_map.py [PICTURE]

(or with the module installed, see the README). Writes PICTURE, or
puttsim_capture_map.png in the working folder; the format follows the
name's ending (.png, .pdf, .svg, ...). A picture that cannot be written is
reported before the map is computed.
"""
import os
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt
import numpy as np
from matplotlib.colors import ListedColormap
from matplotlib.patches import Patch

import puttsim

out = sys.argv[1] if len(sys.argv) > 1 else "puttsim_capture_map.png"
# What savefig would refuse after minutes of computing, refused at once.
formats = plt.figure().canvas.get_supported_filetypes()
plt.close("all")
ending = os.path.splitext(out)[1].lstrip(".").lower()
folder = os.path.dirname(out) or "."
if ending not in formats:
    sys.exit(f"{out}: the name must end in a picture format's ending: {', '.join('.' + f for f in sorted(formats))}")
if not os.path.isdir(folder):
    sys.exit(f"{out}: no such folder: {folder}")
if os.path.isdir(out) or not os.access(folder, os.W_OK) or (os.path.exists(out) and not os.access(out, os.W_OK)):
    sys.exit(f"{out}: cannot be written")

OUTCOMES = ["holed", "lipped out", "missed", "moving", "error"]
COLOURS = ["#2e8b57", "#f0a030", "#b0b0b0", "#4169e1", "#d62728"]

# The grid of `putt map --speed-min 0.5 --speed-max 2.5 --speed-step 0.1
# --offset-min -0.06 --offset-max 0.06 --offset-step 0.01`, on all cores.
speeds = puttsim.map_axis(0.5, 2.5, 0.1)      # m/s
offsets = puttsim.map_axis(-0.06, 0.06, 0.01)  # m
progress = lambda done, total: print(f"\r{done}/{total} putts", end="", file=sys.stderr)
capture = puttsim.capture_map(speeds, offsets, time_limit=5, progress=progress)
print(file=sys.stderr)
codes = np.vectorize(OUTCOMES.index)(capture.outcome)  # (speeds, offsets) -> 0..4

# One putt: the default one, lipped out over the far rim.
putt = puttsim.run(1.95, 0.0, every=100)
course = putt.course

fig, (ax_map, ax_z) = plt.subplots(1, 2, figsize=(11, 4.5), gridspec_kw={"width_ratios": [1, 1.3]})
ax_map.pcolormesh(capture.offset, capture.speed, codes, cmap=ListedColormap(COLOURS), vmin=-0.5, vmax=4.5,
                  shading="nearest")
ax_map.set_xlabel("offset (m)")
ax_map.set_ylabel("initial speed (m/s)")
ax_map.set_title(f"capture map, {codes.size} putts")
ax_map.legend(handles=[Patch(color=colour, label=name) for name, colour in zip(OUTCOMES, COLOURS)
                       if (capture.outcome == name).any()], loc="upper right", fontsize="small", framealpha=0.9)

ax_z.plot(course["time"], 1e3 * course["z"], lw=1, color="black")
ax_z.plot(putt.deepest_time, 1e3 * putt.deepest_z, "o", color="#d62728",
          label=f"deepest point, {1e3 * putt.deepest_z:.1f} mm at {putt.deepest_time:.3f} s")
ax_z.axhline(0, color="grey", lw=0.5)
ax_z.set_xlabel("time (s)")
ax_z.set_ylabel("height of the ball's centre (mm)")
ax_z.set_title(f"putt at {putt.speed_text} m/s, offset {putt.offset_text} m: {putt.outcome}")
ax_z.legend(fontsize="small")
fig.tight_layout()
fig.savefig(out, dpi=100)
print(f"{out}: {np.count_nonzero(capture.outcome == 'holed')} of {codes.size} putts holed; "
      f"the putt {putt.outcome} after {putt.time:.3f} s", file=sys.stderr)
