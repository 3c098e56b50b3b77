#!/usr/bin/env bash
# A map through scripts/slurm-map.sh on a real one-node Slurm cluster,
# brought up in this test's temporary directory and torn down whatever
# happens: 8 shards merged are the one-machine map byte for byte, and again
# after a shard is cancelled in the middle of its run and resumed.
#
#   slurm_map_test.sh PUTT SOURCE_DIR
#
# Needs root (see cluster.sh) and Debian's slurmctld, slurmd, slurm-client
# and munge; skipped (status 77) only where they cannot run.
set -euo pipefail
putt=$(realpath "$1")
src=$(realpath "$2")

skip() { echo "SKIP: $*" >&2; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "the Slurm daemons run jobs as their user only as root"
for command in munged slurmctld slurmd sbatch squeue scancel sinfo; do
  command -v "$command" >/dev/null || skip "$command is not installed (scripts/install-deps.sh installs it)"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/putt-slurm-test-XXXXXX")
source "$src/tests/slurm/cluster.sh"
script_pid=''
cleanup() {
  [ -z "$script_pid" ] || kill "$script_pid" 2>/dev/null || true
  cluster_stop
  rm -rf "$tmp"
}
trap cleanup EXIT
cd "$tmp"
cluster_start "$tmp/cluster" > "$tmp/cluster-start.log" 2>&1 || { cat "$tmp/cluster-start.log" >&2; exit 1; }
echo "cluster up: $(sinfo -h -N -o '%N %c CPUs %T')"

# 10 speeds x 5 offsets, each putt run to rest: a shard of 6 or 7 cells
# takes a second or two, long enough to be cancelled in the middle.
grid=(--speed-min 0.6 --speed-max 2.4 --speed-step 0.2 --offset-min -0.02 --offset-max 0.02 --offset-step 0.01
      --to-rest)
"$putt" map "${grid[@]}" --threads 2 -o whole.csv

export PUTT=$putt
echo "== 8 shards"
timeout 600 bash "$src/scripts/slurm-map.sh" --shards 8 --wait -o run1/map.csv -- "${grid[@]}"
cmp whole.csv run1/map.csv
echo "merged map = one-machine map"

echo "== 8 shards, shard 3 cancelled in the middle of its run"
mkdir -p run2
timeout 600 bash "$src/scripts/slurm-map.sh" --shards 8 --wait -o run2/map.csv -- "${grid[@]}" \
  2> run2/script.log &
script_pid=$!
shards=run2/map.csv.shards
cancelled=''
for _ in $(seq 1 3000); do
  # Three header lines (grid, shard, columns), then one per finished cell.
  if [ -f "$shards/3-of-8.csv.partial" ] && [ "$(wc -l < "$shards/3-of-8.csv.partial")" -ge 4 ] &&
     [ ! -e "$shards/3-of-8.csv" ]; then
    cancelled=$(awk '$1 == 3 { id = $2 } END { print id }' "$shards/jobs")
    scancel "$cancelled"
    break
  fi
  sleep 0.1
done
[ -n "$cancelled" ] || { echo "shard 3 was never seen running" >&2; exit 1; }
echo "cancelled job $cancelled with $(($(wc -l < "$shards/3-of-8.csv.partial") - 3)) cells in its journal"
status=0
wait "$script_pid" || status=$?
script_pid=''
cat run2/script.log
[ "$status" -eq 0 ] || { echo "slurm-map.sh failed with status $status" >&2; tail -n 5 "$shards"/slurm-*.out >&2; exit 1; }
grep -q "shard 3/8 (job $cancelled) failed or was cancelled: resubmitted" run2/script.log
grep -h "resuming from .*3-of-8.csv.partial: [1-9][0-9]* cells\? kept" "$shards"/slurm-*.out
cmp whole.csv run2/map.csv
echo "merged map after the cancelled shard = one-machine map"
