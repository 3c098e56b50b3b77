#!/usr/bin/env bash
# Runs a table of putts with one build of `putt` and writes, per putt, its
# summary, its course as CSV and the views of its final state into DIR:
#
#   bash scripts/putt_table.sh DIR PUTT [EMULATOR...]
#
# Two builds that give the same bits write byte-identical directories; CI
# compares the x87 build with the software-extended one and the ARM64 one.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 DIR PUTT [EMULATOR...]" >&2; exit 2; }
dir=$1
putt=$2
shift 2
mkdir -p "$dir"

# speed (m/s), offset (m): holed straight, holed after a far-rim bounce,
# lipped out over the far rim, lipped out along the side of the rim, missed
# untouched; one on a green of its own, a parameter file with a stimp
# reading (its rolling arm comes from the reader's closed form, whose libm
# functions must give the same bits too) and a bigger cup; and one aimed
# across a sloped green, which touches all four surfaces; and one of 1.5 m
# across a slope with the rolling approach, which lips out and is taken back
# by the model (its plain double arithmetic must give the same bits too).
# Each is followed for 2 s. Columns: speed, offset, parameter file, aim
# (degrees), approach.
params=$(mktemp -d)
trap 'rm -rf "$params"' EXIT
printf '[green]\nstimp = 10.5\n[hole]\nradius = 0.054\n[ball]\nmass = 0.045\n' >"$params/own.toml"
printf '[green]\nslope = 2.5\nslope_direction = 80\n' >"$params/slope.toml"
printf '[putt]\nstart_distance = 1.5\n[green]\nslope = 2.0\nslope_direction = 90\n' >"$params/long.toml"
putts=(
  "0.8 0"
  "1.875 0"
  "1.95 0"
  "0.8 -0.035"
  "0.7 0.06"
  "1.5 0.01 own"
  "1.2 0 slope 6"
  "1.7 0 long -1.6 rolling"
)
# A putt on a real green (docs/green.md): its surface's interpolation, slopes
# and curvatures are plain double arithmetic, the contact's formulas the
# extended type's, and all of it must give the same bits in every build; the
# shipped green with its outline, the ball 2.2 m below the hole, struck at
# the speed and aim `putt aim` finds, so that it crosses the green's contours
# and meets the rim, the wall and the bottom; and the same putt with the
# rolling approach, whose model rolls it over the surface (plain double too).
repo=$(cd "$(dirname "$0")/.." && pwd)
printf '[green]\nsurface = "%s"\noutline = "%s"\n[hole]\nx = 494444.0\ny = 3581401.0\n[putt]\nstart_x = 494443.0\nstart_y = 3581399.0\n' \
  "$repo/data/greens/crooked_tree_hole_07.tif" "$repo/data/greens/crooked_tree_hole_07.pin_zones.tif" >"$params/green.toml"
putts+=("2.3 0 green -2" "2.3 0 green -2 rolling")
run_one() {
  local speed=$1 offset=$2 file=${3:-} aim=${4:-} approach=${5:-}
  local name="putt_${speed}_${offset}${file:+_$file}${approach:+_$approach}"
  "${emulator[@]}" "$putt" run --speed "$speed" --offset "$offset" --time-limit 2 --every 1000 \
    ${file:+--params "$params/$file.toml"} ${aim:+--aim "$aim"} ${approach:+--approach "$approach"} \
    --csv "$dir/$name.csv" --png "$dir/$name" >"$dir/$name.txt"
}
emulator=("$@")
# As many putts at a time as there are cores.
pids=()
for row in "${putts[@]}"; do
  read -r speed offset file aim approach <<<"$row"
  run_one "$speed" "$offset" "$file" "$aim" "$approach" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$(nproc)" ]; then
    wait "${pids[0]}"
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid"; done
