#!/usr/bin/env bash
# Picture quality of corvexa-encode against ffmpeg's own DVD target, at one constant bit
# rate: PSNR and SSIM of ours, of `ffmpeg -target ntsc-dvd`, and of the same with bilinear
# scaling (the scaler our converter uses), each against one reference, on a clean and a
# noisy 29.97 fps 1280x720 input. Goal: ours at least ffmpeg's bilinear figure (within
# 0.1 dB) on both inputs.
#   bash bench/quality.sh [build folder] [seconds]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
seconds=${2:-10}
encode="$build/tools/corvexa-encode/corvexa-encode"
[ -x "$encode" ] || { echo "build corvexa-encode first ($encode)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

kbits=6000
# The rate is constant for all three: ours holds minimum and maximum at the bit rate.
constant=(-b:v ${kbits}k -minrate ${kbits}k -maxrate ${kbits}k)

# The inputs run at the NTSC rate, so that every output frame has exactly one input frame.
declare -A graphs=(
    [clean]="testsrc2=size=1280x720:rate=30000/1001"
    [noisy]="testsrc2=size=1280x720:rate=30000/1001,noise=alls=12:allf=t"
)

source "$(dirname "$0")/dvd-score.sh"

row() { printf "%-6s %-24s %8.2f %7.4f %8.2f\n" "$@"; }
printf "%-6s %-24s %8s %7s %8s\n" input encoder "PSNR dB" SSIM "SSIM dB"
for name in clean noisy; do
    input="$work/$name.mp4"
    ffmpeg -nostdin -loglevel error -f lavfi -i "${graphs[$name]}" \
        -f lavfi -i sine=frequency=440:sample_rate=48000 -t "$seconds" \
        -c:v libx264 -preset veryfast -crf 12 -pix_fmt yuv420p -c:a aac -b:a 128k "$input"

    "$encode" "$input" "$work/ours.dvd" --ntsc --16:9 --bitrate "$kbits" >/dev/null 2>&1
    ffmpeg -nostdin -loglevel error -y -i "$input" -target ntsc-dvd -aspect 16:9 \
        "${constant[@]}" "$work/theirs.mpg"
    ffmpeg -nostdin -loglevel error -y -i "$input" -vf scale=720:480:flags=bilinear \
        -target ntsc-dvd -aspect 16:9 "${constant[@]}" "$work/bilinear.mpg"

    read -r ours oursSsim oursDb < <(score "$work/ours.dvd" "$input")
    read -r theirs theirsSsim theirsDb < <(score "$work/theirs.mpg" "$input")
    read -r bilinear bilinearSsim bilinearDb < <(score "$work/bilinear.mpg" "$input")
    row "$name" corvexa-encode "$ours" "$oursSsim" "$oursDb"
    row "$name" "ffmpeg -target ntsc-dvd" "$theirs" "$theirsSsim" "$theirsDb"
    row "$name" "ffmpeg bilinear" "$bilinear" "$bilinearSsim" "$bilinearDb"
    awk -v a="$ours" -v b="$bilinear" -v c="$oursDb" -v d="$bilinearDb" -v n="$name" 'BEGIN {
        printf "%-6s ours - bilinear: PSNR %+.2f dB, SSIM %+.2f dB (goal: -0.10 or above)\n",
            n, a - b, c - d }'
done
