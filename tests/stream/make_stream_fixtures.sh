#!/usr/bin/env bash
# Makes the stream model's real-encoder test files into the folder given as
# $1: 2 s of a tone with a sweep (44100 Hz, stereo: 88200 samples) encoded CBR,
# VBR, MPEG-2 mono and Layer II, and an ffmpeg file with ID3v2 and ID3v1 tags.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
[ -f .done ] && exit 0
ffmpeg -nostdin -loglevel error -y -f lavfi \
  -i "aevalsrc=0.3*sin(2*PI*(300+200*t)*t)|0.3*sin(2*PI*(500-100*t)*t):s=44100:d=2" \
  -c:a pcm_s16le tone.wav
lame --quiet -b 128 tone.wav cbr.mp3
lame --quiet -V2 tone.wav vbr.mp3
lame --quiet -b 64 -m m --resample 22.05 tone.wav mpeg2_mono.mp3
twolame --quiet -b 192 tone.wav l2.mp2
ffmpeg -nostdin -loglevel error -y -i tone.wav -c:a libmp3lame -b:a 128k -id3v2_version 3 \
  -write_id3v1 1 -metadata title="Tone Étude" -metadata artist="Test Artist" \
  -metadata album="Fixtures" -metadata track="3/12" tagged.mp3
touch .done
