#!/usr/bin/env bash
# Makes the gapless tests' sources into the folder given as $1: 12 s of a
# music-like signal (a changing chord, noise bursts and low thumps every
# 375 ms, so frames use short blocks too) encoded by lame and twolame.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
[ -f .done ] && exit 0
tone="sin(2*PI*(220+20*floor(mod(t\,8)/2))*t)"
burst="exp(-40*mod(t\,0.375))"
thump="0.3*sin(2*PI*60*t)*exp(-20*mod(t\,0.375))"
left="0.12*$tone+0.08*sin(2*PI*277.18*t)+0.25*(2*random(0)-1)*$burst+$thump+0.03*(2*random(1)-1)"
right="0.1*$tone+0.1*sin(2*PI*293.66*t)+0.2*(2*random(2)-1)*$burst+$thump+0.03*(2*random(3)-1)"
ffmpeg -nostdin -loglevel error -y -f lavfi -i "aevalsrc=$left|$right:s=44100:d=12" \
  -c:a pcm_s16le music.wav

lame --quiet -b 128 music.wav l3_128_js.mp3                 # joint stereo, LAME tag
lame --quiet -b 128 -p music.wav l3_128_crc.mp3             # every frame with a CRC
lame --quiet -b 64 -m m music.wav l3_64_mono.mp3
lame --quiet -b 64 --resample 22.05 music.wav l3_mpeg2_22k.mp3
lame --quiet -b 32 --resample 11.025 music.wav l3_mpeg25_11k.mp3
twolame --quiet -b 192 music.wav l2_192.mp2
ffmpeg -nostdin -loglevel error -y -i music.wav -c:a mp2 -b:a 192k l2_ffmpeg_192.mp2  # padded frames
touch .done
