#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "No display found: the window of splicora needs a desktop session." >&2
  echo "Without one, use the command line: build/cli/splicora-cli analyse FILE" >&2
  build/cli/splicora-cli --help || true
  exit 1
fi
exec build/app/splicora "$@"
