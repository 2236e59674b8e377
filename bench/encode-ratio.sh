#!/usr/bin/env bash
# Times corvexa-encode against ffmpeg's own DVD target on the same generated input and
# prints the ratio (ours / ffmpeg's; the goal is 1.0 or below).
#   bash bench/encode-ratio.sh [build folder]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
encode="$build/tools/corvexa-encode/corvexa-encode"
[ -x "$encode" ] || { echo "build corvexa-encode first ($encode)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=30 \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -t 60 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k "$work/in.mp4"

seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'; }
ours=$(seconds "$encode" "$work/in.mp4" "$work/ours.dvd" --ntsc --16:9 --bitrate 6000)
theirs=$(seconds ffmpeg -nostdin -y -i "$work/in.mp4" -target ntsc-dvd -aspect 16:9 -b:v 6000k "$work/theirs.mpg")
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "corvexa-encode %.2f s, ffmpeg %.2f s, ratio %.2f\n", a, b, a / b }'
