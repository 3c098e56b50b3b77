#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/: libFuzzer from clang, AddressSanitizer and
# UBSan, every report fatal) in build-fuzz/ and runs each one briefly from
# its seed corpus (fuzz/corpus/NAME/), with its dictionary of tokens if it
# has one (fuzz/NAME.dict). Fails on a crash, a hang, a leak, a
# sanitizer report or a property a target checks, and prints how many
# inputs each target tried.
#
#   PUTT_FUZZ_SECONDS  wall time of the runs in all, 60 by default
#   PUTT_FUZZ_JOBS     targets run at once, the number of processors by default
#
# What the runs find stays in a temporary folder, removed at the end; the
# input that made a target fail is copied to build-fuzz/fuzz-failures/ and
# its path printed (run it again with build-fuzz/fuzz/fuzz_NAME FILE).
# Installing clang belongs to scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
total=${PUTT_FUZZ_SECONDS:-60}
jobs=${PUTT_FUZZ_JOBS:-$(nproc)}

# Its own build: clang's, where the others are GCC's.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPUTT_FUZZ=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"

targets=()
for exe in "$build"/fuzz/fuzz_*; do
  [ -x "$exe" ] && targets+=("${exe##*/fuzz_}")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets in $build/fuzz" >&2; exit 1; }
# Targets run `jobs` at a time, so in rounds: each round gets an equal share.
rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
seconds=$(( total / rounds ))
[ "$seconds" -ge 5 ] || seconds=5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One target: new inputs go to the scratch corpus (first folder), the seeds
# are read only. -timeout makes an input that runs 10 s a hang (a failure);
# -rss_limit_mb a reader that takes 2 GB a failure.
run() {
  local name=$1 corpus=fuzz/corpus/$1 dict=()
  mkdir -p "$scratch/$name"
  [ -d "$corpus" ] || corpus=
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  "$build/fuzz/fuzz_$name" "$scratch/$name" $corpus "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 -artifact_prefix="$scratch/$name-" \
    >"$scratch/$name.log" 2>&1 && echo 0 >"$scratch/$name.status" || echo $? >"$scratch/$name.status"
}

echo "fuzz: ${#targets[@]} targets, $seconds s each, $jobs at a time" >&2
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run "$name" &
done
wait

failed=0
for name in "${targets[@]}"; do
  status=$(cat "$scratch/$name.status" 2>/dev/null || echo "no status")
  log=$scratch/$name.log
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" = 0 ] && [ -n "$inputs" ]; then
    printf 'fuzz %-14s %10s inputs in %s s\n' "$name" "$inputs" "$seconds" >&2
    continue
  fi
  failed=1
  echo "fuzz $name FAILED (status $status); the end of its log:" >&2
  tail -n 60 "$log" >&2
  mkdir -p "$build/fuzz-failures"
  for artifact in "$scratch/$name"-*; do
    [ -e "$artifact" ] || continue
    cp "$artifact" "$build/fuzz-failures/"
    echo "fuzz $name: the failing input is $build/fuzz-failures/${artifact##*/}" >&2
  done
done
exit "$failed"
