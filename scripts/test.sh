#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
bash scripts/build.sh
# The player's tests play through a real sound server: a PulseAudio null sink.
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/splicora-runtime-$(id -u)}
bash scripts/pulse-null-sink.sh || echo "warning: no PulseAudio null sink; player tests fall back to silent output"
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 600
