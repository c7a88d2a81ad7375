#!/usr/bin/env bash
# Makes the files of the write-back seam tests into the folder given as $1:
# 20 s of music-like sound (chords over pink noise, so that the encoders use
# the bit reservoir) encoded by lame, by lame with frame CRCs, by ffmpeg (an
# ID3v2 tag and its own Info frame in front) and by twolame (Layer II).
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
[ -f .done ] && exit 0
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }

ff -f lavfi -i "anoisesrc=d=20:c=pink:a=0.15:r=44100" \
   -f lavfi -i "aevalsrc=0.3*sin(2*PI*220*t)*sin(2*PI*0.5*t)+0.2*sin(2*PI*330*t+sin(2*PI*3*t))|0.3*sin(2*PI*277*t)+0.2*sin(2*PI*440*t)*sin(2*PI*0.25*t):d=20:s=44100" \
   -filter_complex "[0:a]aformat=channel_layouts=stereo[n];[n][1:a]amix=inputs=2:normalize=0" \
   -ar 44100 -ac 2 music20.wav

lame --quiet --noreplaygain -b 128 music20.wav lame128.mp3
lame --quiet --noreplaygain -b 128 -p music20.wav lame128_crc.mp3
lame --quiet --noreplaygain -V 4 music20.wav lame_vbr.mp3
ff -i music20.wav -c:a libmp3lame -b:a 128k ffmpeg128.mp3
twolame --quiet -b 192 music20.wav twolame192.mp2
touch .done
