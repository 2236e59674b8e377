#!/usr/bin/env bash
# Times corvexa-encode against ffmpeg's own DVD target on the same generated input and
# prints wall time, CPU time (user + sys, all threads) and the ratios (ours / ffmpeg's; the
# goal is 1.0 or below). Other work on the machine moves wall time: take several runs.
#   bash bench/encode-ratio.sh [build folder] [runs]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
runs=${2:-1}
encode="$build/tools/corvexa-encode/corvexa-encode"
[ -x "$encode" ] || { echo "build corvexa-encode first ($encode)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=30 \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -t 60 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k "$work/in.mp4"

# "wall cpu" in seconds for one run of the command; CPU is the children's user + sys.
measure() {
    local times
    times=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1 )
    awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$times"
}
for ((run = 1; run <= runs; ++run)); do
    read -r ours oursCpu < <(measure "$encode" "$work/in.mp4" "$work/ours.dvd" --ntsc --16:9 \
        --bitrate 6000)
    read -r theirs theirsCpu < <(measure ffmpeg -nostdin -y -i "$work/in.mp4" -target ntsc-dvd \
        -aspect 16:9 -b:v 6000k "$work/theirs.mpg")
    awk -v a="$ours" -v b="$theirs" -v ac="$oursCpu" -v bc="$theirsCpu" 'BEGIN {
        printf "corvexa-encode %.2f s (cpu %.2f s), ffmpeg %.2f s (cpu %.2f s), ",
            a, ac, b, bc
        printf "ratio %.2f (cpu %.2f)\n", a / b, ac / bc }'
done
