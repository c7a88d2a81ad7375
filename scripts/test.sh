#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: first the whole
# program, then its Debian package is made and checked, then the core and the
# command line run again under AddressSanitizer and UndefinedBehaviorSanitizer
# (with the saved fuzz inputs replayed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
bash scripts/build.sh
# The player's tests play through a real sound server: a PulseAudio null sink.
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/splicora-runtime-$(id -u)}
bash scripts/pulse-null-sink.sh || echo "warning: no PulseAudio null sink; player tests fall back to silent output"
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j "$(nproc)" --timeout 600)

echo "== the Debian package"
rm -f build/splicora_*.deb
cmake --build build --target package >/dev/null
bash scripts/check_package.sh build/splicora_*.deb build

echo "== core and command line under AddressSanitizer + UndefinedBehaviorSanitizer"
BUILD_DIR=build-sanitize bash scripts/build.sh -DSPLICORA_CORE_ONLY=ON -DSPLICORA_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
(cd build-sanitize && ctest --output-on-failure -j "$(nproc)" --timeout 900)
