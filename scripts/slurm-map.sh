#!/usr/bin/env bash
# A capture map on a Slurm cluster: N shards as a job array, and a merge job
# that runs once all of them have succeeded.
#
#   scripts/slurm-map.sh --shards N [--wait] [--retries R] [--png FILE]
#                        [SBATCH_OPTIONS...] -o OUT.csv -- MAP_OPTIONS...
#
# MAP_OPTIONS are those of `putt map` (the grid, --time-limit, --to-rest),
# without -o, --shard, --threads and --png, which the script sets: each shard
# runs on the CPUs Slurm gives its task (--cpus-per-task, default 1), writes
# OUT.csv.shards/K-of-N.csv and keeps its journal beside it; the merge job
# writes OUT.csv (and the chart --png FILE). Any other option before "--"
# goes to sbatch for every job (--partition, --time, --account,
# --cpus-per-task, ...). The program is $PUTT, else build/cli/putt of this
# checkout.
#
# A shard that fails or is cancelled (a node lost, a time limit) leaves its
# journal; it is resubmitted alone and resumes from it. With --wait the
# script does that itself, up to R times per shard (--retries, default 2),
# and returns when OUT.csv is written (status 0) or a shard or the merge has
# failed for good (status 1). Without --wait it submits and returns; running
# the same command again resubmits only the shards that are neither done nor
# queued, and a merge.
set -euo pipefail

usage() {
  echo "usage: $0 --shards N [--wait] [--retries R] [--png FILE] [SBATCH_OPTIONS...] -o OUT.csv -- MAP_OPTIONS..." >&2
  exit 2
}

shards='' wait=false retries=2 out='' png=''
sbatch_options=()
while [ $# -gt 0 ]; do
  case $1 in
    --shards) shards=${2-}; shift 2 || usage ;;
    --shards=*) shards=${1#*=}; shift ;;
    --wait) wait=true; shift ;;
    --retries) retries=${2-}; shift 2 || usage ;;
    --retries=*) retries=${1#*=}; shift ;;
    -o|--output) out=${2-}; shift 2 || usage ;;
    --output=*) out=${1#*=}; shift ;;
    --png) png=${2-}; shift 2 || usage ;;
    --png=*) png=${1#*=}; shift ;;
    --) shift; break ;;
    *) sbatch_options+=("$1"); shift ;;
  esac
done
map_options=("$@")
[[ $shards =~ ^[1-9][0-9]*$ ]] || { echo "$0: --shards must be a positive whole number" >&2; usage; }
[[ $retries =~ ^[0-9]+$ ]] || { echo "$0: --retries must be a whole number" >&2; usage; }
[ -n "$out" ] || { echo "$0: -o OUT.csv is required" >&2; usage; }
for option in "${map_options[@]}"; do
  case $option in
    -o|--output|--output=*|--shard|--shard=*|--threads|--threads=*|--png|--png=*|--resume)
      echo "$0: $option is set by the script; give the map's grid and mode only after --" >&2
      exit 2 ;;
  esac
done

here=$(cd "$(dirname "$0")/.." && pwd)
putt=${PUTT:-$here/build/cli/putt}
putt=$(realpath -- "$putt")
[ -x "$putt" ] || { echo "$0: no program at '$putt' (build it, or set PUTT)" >&2; exit 1; }
out=$(realpath -m -- "$out")
[ -z "$png" ] || png=$(realpath -m -- "$png")
dir=$out.shards
mkdir -p "$dir"

shard_file() { echo "$dir/$1-of-$shards.csv"; }

# The batch scripts, with every value quoted for the shell.
{
  echo '#!/bin/bash'
  echo "# One shard of $out: the array task's number is the shard's."
  echo 'k=$SLURM_ARRAY_TASK_ID'
  printf 'out=%q/"$k-of-%d.csv"\n' "$dir" "$shards"
  echo '[ ! -e "$out" ] || exit 0  # done already'
  printf 'exec %q map' "$putt"
  printf ' %q' "${map_options[@]}"
  printf ' --threads "${SLURM_CPUS_PER_TASK:-1}" --shard "$k/%d" -o "$out" --resume\n' "$shards"
} > "$dir/shard.sh"
{
  echo '#!/bin/bash'
  echo "# Merges the shards into $out; the status goes to merge.status."
  printf '%q merge' "$putt"
  for k in $(seq 1 "$shards"); do printf ' %q' "$(shard_file "$k")"; done
  printf ' -o %q' "$out"
  [ -z "$png" ] || printf ' --png %q' "$png"
  printf '\necho $? > %q/merge.status.tmp && mv %q/merge.status.tmp %q/merge.status\n' "$dir" "$dir" "$dir"
} > "$dir/merge.sh"
rm -f "$dir/merge.status"

# The job of each shard (ID_K, an array task), from earlier runs too.
job=() tries=()
[ ! -f "$dir/jobs" ] || while read -r k id; do job[$k]=$id; done < "$dir/jobs"
merge_job=''
[ ! -f "$dir/merge.job" ] || merge_job=$(cat "$dir/merge.job")

# Jobs pending, running or completing, array tasks one by one.
live_jobs() { squeue -h -r -o '%i' 2>/dev/null | sort -u; }
is_live() { grep -qx -- "$1" <<< "$live"; }

# Submits the shards given as one array; records their jobs.
submit_shards() {
  local list id k
  list=$(IFS=,; echo "$*")
  id=$(sbatch --parsable --job-name=putt-map --array="$list" --output="$dir/slurm-%A_%a.out" \
         "${sbatch_options[@]}" "$dir/shard.sh")
  id=${id%%;*}
  for k in "$@"; do
    job[$k]=${id}_$k
    echo "$k ${id}_$k" >> "$dir/jobs"
  done
  echo "shards $list of $shards: job array $id" >&2
}

# Submits the merge after the shards not yet done; cancels an earlier merge.
submit_merge() {
  local deps=() k
  [ -z "$merge_job" ] || ! is_live "$merge_job" || scancel "$merge_job" 2>/dev/null || true
  for k in $(seq 1 "$shards"); do
    [ -e "$(shard_file "$k")" ] || deps+=("${job[$k]}")
  done
  local dependency=()
  if [ ${#deps[@]} -gt 0 ]; then
    dependency=(--dependency="afterok:$(IFS=:; echo "${deps[*]}")" --kill-on-invalid-dep=yes)
  fi
  merge_job=$(sbatch --parsable --job-name=putt-merge --output="$dir/slurm-merge-%j.out" "${dependency[@]}" \
                "${sbatch_options[@]}" "$dir/merge.sh")
  merge_job=${merge_job%%;*}
  echo "$merge_job" > "$dir/merge.job"
  echo "merge: job $merge_job" >&2
}

# The shards neither done nor queued nor running.
lost_shards() {
  local k
  for k in $(seq 1 "$shards"); do
    [ -e "$(shard_file "$k")" ] || { [ -n "${job[$k]-}" ] && is_live "${job[$k]}"; } || echo "$k"
  done
}

live=$(live_jobs)
mapfile -t lost < <(lost_shards)
[ ${#lost[@]} -eq 0 ] || submit_shards "${lost[@]}"
live=$(live_jobs)
submit_merge

$wait || { echo "submitted; $out appears when the merge job is done (run this again to resubmit failed shards)" >&2; exit 0; }

for k in $(seq 1 "$shards"); do tries[$k]=0; done
while :; do
  sleep 2
  live=$(live_jobs)  # before the files: a job that has left the queue has written all it will
  if [ -f "$dir/merge.status" ]; then
    status=$(cat "$dir/merge.status")
    if [ "$status" = 0 ]; then
      echo "merged: $out" >&2
      exit 0
    fi
    echo "$0: the merge failed (status $status): see $dir/slurm-merge-$merge_job.out" >&2
    exit 1
  fi
  mapfile -t lost < <(lost_shards)
  if [ ${#lost[@]} -gt 0 ]; then
    for k in "${lost[@]}"; do
      tries[$k]=$((tries[$k] + 1))
      if [ "${tries[$k]}" -gt "$retries" ]; then
        echo "$0: shard $k/$shards failed $((retries + 1)) times: see $dir/slurm-*_$k.out" >&2
        [ -z "$merge_job" ] || scancel "$merge_job" 2>/dev/null || true
        exit 1
      fi
      echo "shard $k/$shards (job ${job[$k]}) failed or was cancelled: resubmitted, it resumes from its journal" >&2
    done
    submit_shards "${lost[@]}"
    live=$(live_jobs)
    submit_merge
  elif ! is_live "$merge_job"; then
    # Gone without a status: cancelled for a dependency that can no longer be met.
    sleep 1
    [ -f "$dir/merge.status" ] || submit_merge
  fi
done
