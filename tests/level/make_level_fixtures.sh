#!/usr/bin/env bash
# Makes the level tests' files (lame, ffmpeg, twolame) into the folder given
# as $1: a tone over pink noise, 6 seconds, so that every granule carries sound.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
[ -f .done ] && exit 0
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }

ff -f lavfi -i "sine=frequency=440:duration=6" -f lavfi -i "anoisesrc=d=6:c=pink:a=0.2:seed=7" \
  -filter_complex "[0][1]amix=inputs=2,volume=2[a]" -map "[a]" -ac 2 -ar 44100 src.wav
# lame CBR without and with frame CRCs, VBR, and MPEG-2 (22.05 kHz, one granule per frame)
lame --quiet -b 128 src.wav lame.mp3
lame --quiet -p -b 128 src.wav lame_crc.mp3
lame --quiet -V 2 src.wav lame_vbr.mp3
lame --quiet -b 64 --resample 22.05 src.wav mpeg2.mp3
# ffmpeg's own encoder set-up (its Info frame says Lavc)
ff -i src.wav -c:a libmp3lame -b:a 160k ffmpeg.mp3
# Layer II, which these commands refuse
twolame --quiet -b 192 src.wav layer2.mp2
touch .done
