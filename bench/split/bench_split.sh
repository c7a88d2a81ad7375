#!/usr/bin/env bash
# Split benchmark: a one-hour 128 kb/s file split into 60 pieces against cp +
# sync FILE of the same bytes, split --silence against mpg123 -t (decoding
# the whole file), and the peak memory of each split. BENCH_BIG=1 also
# splits a 3 GiB file (memory only). Usage: bench_split.sh [SPLICORA_CLI] [FOLDER]
set -euo pipefail
cli=${1:-build/cli/splicora-cli}
cli=$(realpath "$cli")
base=${2:-/tmp}
dir=$(mktemp -d "$base/splicora-bench-split.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

# One minute of music-like sound with a 3 s pause, encoded without a LAME tag
# and repeated 60 times: an hour of decodable CBR frames.
tone="sin(2*PI*(220+20*floor(mod(t\,8)/2))*t)"
gate="(lt(t\,55)+gte(t\,58))"
sig="$gate*(0.2*$tone+0.05*(2*random(0)-1))"
ffmpeg -nostdin -loglevel error -f lavfi -i "aevalsrc=$sig|$sig:s=44100:d=60" -c:a pcm_s16le minute.wav
lame --quiet -b 128 -t minute.wav minute.mp3
for _ in $(seq 60); do cat minute.mp3; done > hour.mp3
rm minute.wav
bytes=$(stat -c %s hour.mp3)

now() { date +%s.%N; }
# The shortest of ROUNDS runs of each of two commands (functions), in
# seconds, the two taking turns: a change of the machine's load (or of its
# disk's pace) while they run falls on both alike. The outputs go away
# before each run.
in_turns() {
    local rounds=$1 a=999999 b=999999 t0 t1
    for _ in $(seq "$rounds"); do
        rm -rf out copy; mkdir out; sync
        t0=$(now); "$2" >/dev/null; t1=$(now)
        a=$(echo "if ($t1 - $t0 < $a) $t1 - $t0 else $a" | bc -l)
        rm -rf out copy; mkdir out; sync
        t0=$(now); "$3" >/dev/null; t1=$(now)
        b=$(echo "if ($t1 - $t0 < $b) $t1 - $t0 else $b" | bc -l)
    done
    echo "$a $b"
}
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
cpsync() { cp -- hour.mp3 copy && sync -- copy; }
run_every() { "$cli" split hour.mp3 --every 60 --out-dir out; }
run_silence() { "$cli" split hour.mp3 --silence --out-dir out; }
decode() { mpg123 -q -t hour.mp3; }

read -r split_every cp_sync < <(in_turns 5 run_every cpsync)
read -r split_silence mpg123_t < <(in_turns 3 run_silence decode)
rm -rf out; mkdir out
mem_every=$(peak "$cli" split hour.mp3 --every 60 --out-dir out)
rm -rf out; mkdir out
mem_silence=$(peak "$cli" split hour.mp3 --silence --out-dir out)
frames=$((bytes / 417))

printf 'file: %d bytes, about %d frames\n' "$bytes" "$frames"
printf 'split --every 60 (60 pieces): %.3f s, %.2f x cp + sync (%.3f s)\n' \
    "$split_every" "$(echo "$split_every / $cp_sync" | bc -l)" "$cp_sync"
printf 'split --silence: %.3f s, %.2f x mpg123 -t (%.3f s)\n' \
    "$split_silence" "$(echo "$split_silence / $mpg123_t" | bc -l)" "$mpg123_t"
printf 'peak memory: --every %d KiB, --silence %d KiB (limit 32 MiB + 8 bytes x frames = %d KiB)\n' \
    "$mem_every" "$mem_silence" "$((32768 + frames * 8 / 1024))"

if [ "${BENCH_BIG:-0}" = 1 ]; then
    rm -rf out copy; mkdir out
    n=$((3 * 1024 * 1024 * 1024 / bytes + 1))
    for _ in $(seq "$n"); do cat hour.mp3; done > big.mp3
    big=$(stat -c %s big.mp3)
    mem_big=$(peak "$cli" split big.mp3 --every 3600 --out-dir out)
    printf '3 GiB file (%d bytes): split --every 3600 peak memory %d KiB (limit %d KiB)\n' \
        "$big" "$mem_big" "$((32768 + big / 417 * 8 / 1024))"
fi
