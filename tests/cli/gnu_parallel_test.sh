#!/usr/bin/env bash
# A map's shards run by GNU parallel as docs/cli.md shows: a first pass whose
# jobs are stopped by parallel's --timeout in the middle (SIGTERM), a second
# pass with --resume-failed that goes on from the journals, and the merge:
# byte for byte the one-machine map.
#
#   gnu_parallel_test.sh PUTT
set -euo pipefail
putt=$(realpath "$1")
command -v parallel >/dev/null || { echo "SKIP: GNU parallel is not installed (scripts/install-deps.sh installs it)" >&2; exit 77; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/putt-parallel-test-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
export HOME=$tmp  # parallel keeps its notes in ~/.parallel

GRID="--speed-min 0.6 --speed-max 2.4 --speed-step 0.3 --offset-min -0.02 --offset-max 0.02 --offset-step 0.02 --to-rest"
"$putt" map $GRID --threads 2 -o whole.csv

# The first pass: every shard that runs longer than half a second is stopped.
status=0
seq 1 4 | parallel -j2 --joblog jobs.log --timeout 0.5 \
    "$putt map $GRID --threads 1 --shard {}/4 -o map-{}.csv --resume" || status=$?
[ "$status" -gt 0 ] || { echo "no shard was stopped by the time-out" >&2; exit 1; }
ls map-*.csv.partial >/dev/null || { echo "no journal kept" >&2; exit 1; }
echo "first pass: $status shards stopped, journals: $(ls map-*.csv.partial | wc -l)"

# The same command with --resume-failed runs the stopped shards again.
seq 1 4 | parallel -j2 --joblog jobs.log --resume-failed \
    "$putt map $GRID --threads 1 --shard {}/4 -o map-{}.csv --resume"
"$putt" merge map-*.csv -o map.csv
cmp whole.csv map.csv
! ls map-*.csv.partial 2>/dev/null
ls -a | grep -q '^\.putt-' && { echo "temporaries left behind" >&2; exit 1; }
echo "merged map = one-machine map"
