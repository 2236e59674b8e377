# Sourced by the DVD benchmarks: score STREAM INPUT prints "psnr ssim ssim-dB" of a DVD
# stream against the input it was made from. The reference is the input scaled to 720x480
# with a scaler none of the encoders uses; both start at time 0.
score() {
    local log
    log=$(ffmpeg -nostdin -hide_banner -loglevel info -i "$1" -i "$2" -lavfi "
        [1:v]scale=720:480:flags=lanczos+accurate_rnd+full_chroma_int,format=yuv420p,
             setpts=PTS-STARTPTS,split[r1][r2];
        [0:v]format=yuv420p,setpts=PTS-STARTPTS,split[m1][m2];
        [m1][r1]psnr=shortest=1;
        [m2][r2]ssim=shortest=1" -f null - 2>&1)
    local psnr ssim
    psnr=$(sed -n 's/.*PSNR .* average:\([0-9.inf]*\).*/\1/p' <<<"$log" | tail -n 1)
    ssim=$(sed -n 's/.*SSIM .* All:\([0-9.]*\) (\([0-9.inf]*\)).*/\1 \2/p' <<<"$log" | tail -n 1)
    echo "$psnr $ssim"
}
