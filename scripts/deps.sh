#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when
# any of them is missing. Usage: scripts/deps.sh [run|test]
set -euo pipefail
kind=${1:-test}
pkgs=(cmake ninja-build g++ pkg-config libgtest-dev qt6-base-dev qt6-multimedia-dev
      libmpg123-dev libmp3lame-dev libtwolame-dev libcue-dev libsndfile1-dev fonts-ipafont-gothic
      libqt6svg6
      qt6-translations-l10n libebur128-dev)
# dpkg-shlibdeps, which the Debian package's library dependencies come from
pkgs+=(dpkg-dev)
# msgfmt, which compiles the command line's message catalogue
pkgs+=(gettext)
if [ "$kind" = test ]; then
  # real encoders for the test files, a sound server with a null sink for the
  # player's tests, clang for the fuzz-target replay, and strace for the
  # order of the disk writes
  pkgs+=(lame twolame ffmpeg pulseaudio pulseaudio-utils clang strace)
  # the checks of what the Debian package installs, and of the package itself
  pkgs+=(man-db appstream lintian)
  # the level commands' peers: mp3gain for the tests, mpg123 for the benchmark
  pkgs+=(mp3gain mpg123)
fi
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
