#!/usr/bin/env bash
# One title on all cores: corvexa-encode --pieces auto against ffmpeg's own DVD target at
# the same bit rate, on a 60 s and a 10-minute 1280x720 29.97 fps input (the long one is the
# short one looped). For each input: wall time of both, taking turns at running first, the
# median of the runs and its ratio (ours / ffmpeg's; the goal is 0.35 or below); CPU time
# (user + sys) of the pieces' run and its floor, CPU time over the cores, with wall over
# that floor; peak memory (maximum resident set) of both; PSNR and SSIM of the title in
# pieces, of the single pipeline's and of ffmpeg's against one reference, and pieces minus
# single (the goal is -0.10 dB or above). Prints the cores the process may use and the
# load: other work on the machine moves wall time.
#   bash bench/segments-ratio.sh [build folder] [runs] [inputs: 60 600]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
runs=${2:-3}
lengths=${3:-60 600}
encode="$build/tools/corvexa-encode/corvexa-encode"
[ -x "$encode" ] || { echo "build corvexa-encode first ($encode)" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time" >&2; exit 2; }
source "$(dirname "$0")/dvd-score.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

kbits=6000
echo "cores usable: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"

ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=30000/1001 \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -t 60 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k "$work/in-60.mp4"

# "wall peak-kB cpu" of one run of the command (cpu: user + sys seconds).
measure() {
    /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$@" >/dev/null 2>&1
    awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/time"
}
ours() { measure "$encode" "$1" "$work/ours.dvd" --ntsc --16:9 --bitrate "$kbits" --pieces auto; }
single() { measure "$encode" "$1" "$work/single.dvd" --ntsc --16:9 --bitrate "$kbits"; }
theirs() {
    measure ffmpeg -nostdin -y -i "$1" -target ntsc-dvd -aspect 16:9 -b:v "${kbits}k" \
        "$work/theirs.mpg"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for seconds in $lengths; do
    input="$work/in-$seconds.mp4"
    if [ ! -f "$input" ]; then
        ffmpeg -nostdin -loglevel error -stream_loop $((seconds / 60 - 1)) -i "$work/in-60.mp4" \
            -c copy "$input"
    fi
    : >"$work/ours.times"
    : >"$work/theirs.times"
    for ((run = 1; run <= runs; ++run)); do
        if ((run % 2 == 1)); then
            read -r a am ac < <(ours "$input")
            read -r b bm bc < <(theirs "$input")
        else
            read -r b bm bc < <(theirs "$input")
            read -r a am ac < <(ours "$input")
        fi
        echo "$a $am $ac" >>"$work/ours.times"
        echo "$b $bm $bc" >>"$work/theirs.times"
        awk -v n="$seconds" -v r="$run" -v a="$a" -v ac="$ac" -v am="$am" -v b="$b" -v bc="$bc" \
            -v bm="$bm" -v cores="$(nproc)" 'BEGIN {
            printf "%4s s input, run %d: pieces %.2f s, cpu %.2f s, floor %.2f s (wall / floor %.2f), %d MB; ",
                n, r, a, ac, ac / cores, a / (ac / cores), am / 1024
            printf "ffmpeg %.2f s, cpu %.2f s (%d MB)\n", b, bc, bm / 1024 }'
    done
    read -r s sm sc < <(single "$input")
    oursWall=$(median <"$work/ours.times")
    theirsWall=$(median <"$work/theirs.times")
    oursPeak=$(awk '$2 > m { m = $2 } END { print m }' "$work/ours.times")
    theirsPeak=$(awk '$2 > m { m = $2 } END { print m }' "$work/theirs.times")
    read -r oursPsnr oursSsim oursDb < <(score "$work/ours.dvd" "$input")
    read -r singlePsnr singleSsim singleDb < <(score "$work/single.dvd" "$input")
    read -r theirsPsnr theirsSsim theirsDb < <(score "$work/theirs.mpg" "$input")
    awk -v n="$seconds" -v a="$oursWall" -v b="$theirsWall" -v s="$s" -v am="$oursPeak" \
        -v bm="$theirsPeak" -v sm="$sm" 'BEGIN {
        printf "%4s s input, median wall: pieces %.2f s, ffmpeg %.2f s, ratio %.2f (goal 0.35); ",
            n, a, b, a / b
        printf "single pipeline %.2f s (ratio %.2f); peak memory: pieces %d MB, single %d MB, ",
            s, s / b, am / 1024, sm / 1024
        printf "ffmpeg %d MB\n", bm / 1024 }'
    printf "%4s s input, PSNR / SSIM (SSIM dB): pieces %.2f / %.4f (%.2f), single %.2f / %.4f (%.2f), ffmpeg %.2f / %.4f (%.2f)\n" \
        "$seconds" "$oursPsnr" "$oursSsim" "$oursDb" "$singlePsnr" "$singleSsim" "$singleDb" \
        "$theirsPsnr" "$theirsSsim" "$theirsDb"
    awk -v n="$seconds" -v a="$oursPsnr" -v b="$singlePsnr" -v c="$oursDb" -v d="$singleDb" 'BEGIN {
        printf "%4s s input, pieces - single: PSNR %+.2f dB, SSIM %+.2f dB (goal -0.10 or above)\n",
            n, a - b, c - d }'
done
