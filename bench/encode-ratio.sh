#!/usr/bin/env bash
# Times corvexa-encode against ffmpeg's own DVD target on the same generated inputs (30 and
# 29.97 fps) and prints wall time, CPU time (user + sys, all threads) and the ratios (ours /
# ffmpeg's; the goal is 1.0 or below). The two take turns at running first, so that neither
# always meets a cold or a warm cache. Other work on the machine moves wall time: take
# several runs.
#   bash bench/encode-ratio.sh [build folder] [runs] [seconds]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
runs=${2:-1}
seconds=${3:-60}
encode="$build/tools/corvexa-encode/corvexa-encode"
[ -x "$encode" ] || { echo "build corvexa-encode first ($encode)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rates=(30 30000/1001)
for rate in "${rates[@]}"; do
    ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1280x720:rate="$rate" \
        -f lavfi -i sine=frequency=440:sample_rate=48000 -t "$seconds" \
        -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k \
        "$work/in-${rate//\//_}.mp4"
done

# "wall cpu" in seconds for one run of the command; CPU is the children's user + sys.
measure() {
    local times
    times=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1 )
    awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$times"
}
# Each sets its two figures for one input.
runOurs() {
    read -r ours oursCpu < <(measure "$encode" "$1" "$work/ours.dvd" --ntsc --16:9 --bitrate 6000)
}
runTheirs() {
    read -r theirs theirsCpu < <(measure ffmpeg -nostdin -y -i "$1" -target ntsc-dvd -aspect 16:9 \
        -b:v 6000k "$work/theirs.mpg")
}
for ((run = 1; run <= runs; ++run)); do
    for index in "${!rates[@]}"; do
        rate=${rates[$index]}
        input="$work/in-${rate//\//_}.mp4"
        # Each input gets both orders over two runs.
        if (((run + index) % 2 == 1)); then
            first=corvexa-encode
            runOurs "$input"
            runTheirs "$input"
        else
            first=ffmpeg
            runTheirs "$input"
            runOurs "$input"
        fi
        awk -v r="$rate" -v f="$first" -v a="$ours" -v b="$theirs" -v ac="$oursCpu" \
            -v bc="$theirsCpu" 'BEGIN {
            printf "%s fps, %s first: corvexa-encode %.2f s (cpu %.2f s), ", r, f, a, ac
            printf "ffmpeg %.2f s (cpu %.2f s), ratio %.2f (cpu %.2f)\n", b, bc, a / b, ac / bc }'
    done
done
