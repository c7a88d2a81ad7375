#!/usr/bin/env bash
# Fuzzes every target for SECONDS each (default 60) with libFuzzer, clang's
# AddressSanitizer and UndefinedBehaviorSanitizer. New inputs that add
# coverage are merged into fuzz/corpus/<target>; crash inputs are kept there
# too, so the tests replay them from then on.
# usage: fuzz/run_fuzz.sh [SECONDS] [TARGET...]
# SECONDS 0 means no time limit; RUNS=N in the environment stops each target
# after N executions instead (e.g. RUNS=10000000 fuzz/run_fuzz.sh 0 analysis).
# SANITIZE=ubsan builds without AddressSanitizer (into build-fuzz-ubsan): several
# times the executions per second, for long runs after a shorter one with both.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(analysis value_lines cut_record replace settings stream cue_sheet audio_file undo_record level)
# Not core-only: the settings reader belongs to the window library. Only the
# fuzz programs and what they link are built.
case ${SANITIZE:-asan} in
  asan) build=build-fuzz; sanitize=(-DSPLICORA_SANITIZE=ON) ;;
  ubsan) build=build-fuzz-ubsan
    sanitize=(-DSPLICORA_SANITIZE=OFF
              "-DCMAKE_CXX_FLAGS=-fsanitize=undefined -fno-sanitize-recover=all"
              -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=undefined) ;;
  *) echo "SANITIZE is asan or ubsan" >&2; exit 2 ;;
esac
CC=clang CXX=clang++ cmake -S . -B $build -G Ninja "${sanitize[@]}" \
  -DSPLICORA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build $build --target $(printf 'fuzz_%s ' "${targets[@]}")
# libcue's own leaks on broken cue sheets are not the cue sheet target's.
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan_libcue.supp
for t in "${targets[@]}"; do
  corpus=fuzz/corpus/$t
  scratch=$(mktemp -d)
  mkdir -p "$corpus"
  # libcue leaves what it parsed of a broken sheet unfreed (lsan_libcue.supp):
  # a leak check after each such input would take most of the time. The heap
  # still grows by about 2 KB a run: long runs go in sessions of RUNS=500000.
  extra=()
  [ "$t" = cue_sheet ] && extra=(-detect_leaks=0)
  echo "== $t: $secs s, ${RUNS:-unlimited} runs, ${SANITIZE:-asan} build, $(date -u +%FT%TZ)"
  (cd "$corpus" && ../../../$build/fuzz/fuzz_$t -max_total_time="$secs" -runs="${RUNS:--1}" -max_len=8192 -report_slow_units=60 \
     -artifact_prefix="./crash-" -print_final_stats=1 "${extra[@]}" "$scratch" . 2>&1 | grep -E "stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss|ERROR|SUMMARY|crash-" || true)
  # keep only inputs that add coverage
  $build/fuzz/fuzz_$t -merge=1 "$corpus" "$scratch" >/dev/null 2>&1 || true
  rm -rf "$scratch"
done
