#!/usr/bin/env bash
# Makes the split tests' sources into the folder given as $1: 7 s of a
# music-like signal, digital silence from 2.5 s to 5 s, encoded as lame CBR,
# lame -V2 VBR, ffmpeg with ID3v2 and ID3v1 tags, MPEG-2 22.05 kHz mono
# and MPEG-1 Layer II.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
[ -f .done ] && exit 0
tone="sin(2*PI*(220+20*floor(mod(t\,4)/2))*t)"
burst="exp(-40*mod(t\,0.375))"
# Loud from 0 to 2.5 s and from 5 s to 7 s, digital silence between.
gate="(lt(t\,2.5)+gte(t\,5))"
left="$gate*(0.12*$tone+0.25*(2*random(0)-1)*$burst+0.03*(2*random(1)-1))"
right="$gate*(0.1*$tone+0.2*(2*random(2)-1)*$burst+0.03*(2*random(3)-1))"
ffmpeg -nostdin -loglevel error -y -f lavfi -i "aevalsrc=$left|$right:s=44100:d=7" \
  -c:a pcm_s16le music.wav

lame --quiet -b 128 music.wav cbr.mp3
lame --quiet -V2 music.wav vbr.mp3
ffmpeg -nostdin -loglevel error -y -i music.wav -c:a libmp3lame -b:a 160k \
  -metadata title="Source Title" -metadata artist="Source Artist" -metadata album="Album" \
  -id3v2_version 3 -write_id3v1 1 ffmpeg_id3.mp3
lame --quiet -b 64 -m m --resample 22.05 music.wav mpeg2_mono.mp3
twolame --quiet -b 192 music.wav layer2.mp2
touch .done
