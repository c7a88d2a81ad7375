#!/usr/bin/env bash
# Makes the seam healer's test files into the folder given as $1: 6 s of a
# music-like signal (a chord, noise bursts and thumps every 375 ms) and 4 s of
# another, encoded by lame (CBR, VBR, 22.05 kHz) and twolame.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
[ -f .done ] && exit 0
music() {  # $1 seconds, $2 base frequency, $3 output
  local tone="sin(2*PI*$2*t)" burst="exp(-40*mod(t\,0.375))"
  local left="0.12*$tone+0.08*sin(2*PI*277.18*t)+0.25*(2*random(0)-1)*$burst+0.03*(2*random(1)-1)"
  local right="0.1*$tone+0.1*sin(2*PI*293.66*t)+0.2*(2*random(2)-1)*$burst+0.03*(2*random(3)-1)"
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "aevalsrc=$left|$right:s=44100:d=$1" -c:a pcm_s16le "$3"
}
music 6 220 a.wav
music 4 330 b.wav
lame --quiet -b 128 a.wav cbr.mp3
lame --quiet -V2 a.wav vbr.mp3
lame --quiet -b 160 b.wav other.mp3
lame --quiet -b 64 --resample 22.05 b.wav rate22.mp3
twolame --quiet -b 192 a.wav l2.mp2
# Three chapters (ID3v2 CHAP frames with a CTOC), the second from 1 s to 2 s.
printf ';FFMETADATA1\ntitle=Show\n' > chapters.txt
for c in 0:1000:Intro 1000:2000:Advert 2000:6000:Main; do
  IFS=: read -r start end title <<<"$c"
  printf '[CHAPTER]\nTIMEBASE=1/1000\nSTART=%s\nEND=%s\ntitle=%s\n' "$start" "$end" "$title" >> chapters.txt
done
ffmpeg -nostdin -loglevel error -y -i cbr.mp3 -i chapters.txt -map 0 -map_metadata 1 -map_chapters 1 \
  -c copy chapters.mp3
touch .done
