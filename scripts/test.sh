#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then the same
# arithmetic in three more builds, each of which must give the x87 build's
# bits:
#
#   build/        the x87 build: everything, every test (the Python module's
#                 too, with the interpreter it was built for)
#   build-fuzz/   the readers under libFuzzer (clang), for a minute
#   build-soft/   the software extended type on this machine (sim, views,
#                 cli and their tests; no window, no benchmarks, no Python)
#   build-arm64/  the same for ARM64 (cross-compiled); the tests of sim/ and
#                 views/ run under qemu-aarch64 (see below)
#   build-web/    the page (WebAssembly, the software type), tested in
#                 headless Chromium against the x87 build (its courses bit
#                 for bit, its views pixel for pixel)
#
# and a table of putts (summaries, courses as CSV, final views as PNG) from
# build-soft/ and build-arm64/, compared byte for byte with the x87 build's.
# Those two only on an x86-64 host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
jobs=$(nproc)
ctest --test-dir build --output-on-failure --parallel "$jobs"

# The readers of every input fuzzed for about a minute in all (clang's
# libFuzzer under AddressSanitizer and UBSan, build-fuzz/); a crash, a hang
# or a sanitizer report fails.
echo "== fuzzing the readers" >&2
bash scripts/fuzz.sh

# Tests of the command line, the output files, the threads and the capture
# map's early-decision rules of `putt` rather than of its arithmetic: the
# same code in every build, run by the x87 one above. Under the software type
# they would only cost minutes; the table of putts below runs each build's
# `putt` itself.
not_arithmetic='cli\.PuttProgram|cli\.PuttOutputs|maps\.Map/BadMergeTest|putts\.Fate\.(NoLimitMakesTheRulesDisagreeWithRunningToRest|TimeBoundsHoldInEveryDirection)'
not_arithmetic+='|maps\.Map\.(ShardsMergedEqualTheWholeMap|SameBytesWithOneOrTwoThreads|CsvReadsBack|DecidedEarlyGivesTheOutcomeOfRunningToRest)'
# The validation suite's hundreds of whole putts check the physics, not the
# arithmetic (the table of putts below holds every build to the same bits).
not_arithmetic+='|validation\.'
# The journal, signals, GNU parallel and the Slurm cluster.
not_arithmetic+='|maps\.MapJournal|cli\.PuttResume|cli\.MapShardsWithGnuParallel|slurm\.'
# Maps decided early against maps run to rest, refinement against the full
# grid, the odds against strokes run as putts, and the commands on a real
# green: rules, grids and statistics, each minutes under the software type.
not_arithmetic+='|maps\.SlopeMap\.DecidedEarlyGivesTheOutcomeOfRunningToRest|maps\.Approaches/GreenMapByApproach'
not_arithmetic+='|maps\.Refine\.AgreesWithTheFullFineGridAroundTheIslands|odds\.SamplingTest|cli\.OddsProgramTest'
not_arithmetic+='|cli\.PuttsOnAGreen\.MapsShardsMergeAimAndRefinement'

# The sanitized build (AddressSanitizer, UBSan; any report fails its test),
# on request: PUTT_TEST_SANITIZE=1 bash scripts/test.sh. Its tests took 8
# minutes on the 2-core development machine under load, besides its build;
# the tool's map tests under a scheduler are left to the first build.
if [ "${PUTT_TEST_SANITIZE:-0}" = 1 ]; then
  echo "== sanitized build" >&2
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DPUTT_SANITIZE=ON \
    -DPUTT_BUILD_UI=OFF -DPUTT_BUILD_BENCH=OFF
  cmake --build build-asan --parallel "$jobs"
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -E 'slurm\.|cli\.MapShardsWithGnuParallel'
fi

# The page (web/): built with emscripten into build-web/ and driven in
# headless Chromium, its courses, pixels and messages held to this build's
# `putt` and `render_views` (tests/web/browser_test.sh).
echo "== the page in a browser" >&2
bash scripts/install-deps.sh web-test
bash scripts/web.sh --build-only -DPUTT_NATIVE_BUILD="$PWD/build"
ctest --test-dir build-web --output-on-failure

# The comparisons need the x87 build to compare with, and the emulation an
# x86-64 host; on any other processor the build above already has the
# software type.
if [ "$(uname -m)" != x86_64 ]; then
  exit 0
fi

echo "== software extended type" >&2
cmake -S . -B build-soft -G Ninja -DCMAKE_BUILD_TYPE=Release -DPUTT_SOFT_EXTENDED=ON \
  -DPUTT_BUILD_UI=OFF -DPUTT_BUILD_BENCH=OFF -DPUTT_BUILD_PYTHON=OFF
cmake --build build-soft --parallel "$jobs"
ctest --test-dir build-soft --output-on-failure --parallel "$jobs" -E "$not_arithmetic"

echo "== ARM64 under qemu-aarch64" >&2
cmake -S . -B build-arm64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DPUTT_BUILD_UI=OFF -DPUTT_BUILD_BENCH=OFF \
  -DPUTT_BUILD_PYTHON=OFF
cmake --build build-arm64 --parallel "$jobs"
# Under emulation a step costs some 70 times what it costs natively: the
# tests of sim/, views/, rasters/ and params/ (the parameter file reads back
# to the same bits there too, and a real green through libtiff) run there,
# without the whole putts (tens of seconds each), and `putt` as a whole runs the table of putts below, compared with the x87
# build byte for byte.
ctest --test-dir build-arm64 --output-on-failure --parallel "$jobs" \
  -R '^(sim|views|rasters|params)\.' -E 'sim\.Putt\.|sim\.StepTest\.TwoRunsFromTheSameResetAgreeBitForBit'

echo "== the same table of putts from every build" >&2
table=$(mktemp -d)
trap 'rm -rf "$table"' EXIT
bash scripts/putt_table.sh "$table/x87" build/cli/putt
bash scripts/putt_table.sh "$table/soft" build-soft/cli/putt
# The emulator as the toolchain file sets it (the loader and the C library
# of one build; cmake/aarch64-linux-gnu.cmake says why).
bash scripts/putt_table.sh "$table/arm64" build-arm64/cli/putt \
  qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib
diff -r "$table/x87" "$table/soft"
diff -r "$table/x87" "$table/arm64"
echo "The table of putts is byte-identical from the x87, the software-extended and the ARM64 build:" >&2
(cd "$table/x87" && ls) >&2
