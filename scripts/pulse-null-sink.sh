#!/usr/bin/env bash
# Starts a PulseAudio daemon with a null sink for this user, unless one runs.
set -euo pipefail
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/splicora-runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
if pactl info >/dev/null 2>&1; then exit 0; fi
pulseaudio -D -n --exit-idle-time=-1 \
  --load="module-null-sink sink_name=nullsink" \
  --load="module-native-protocol-unix" 2>/dev/null || true
for _ in $(seq 1 50); do
  pactl info >/dev/null 2>&1 && exit 0
  sleep 0.1
done
exit 1
