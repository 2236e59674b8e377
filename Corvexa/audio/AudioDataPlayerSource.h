#pragma once

class LMAudioDataPlayer;

// A sound that the mixer player pulls from. Required: audioPlayer fills `frames` interleaved
// stereo float frames at 44,100 Hz (frames × 2 values) at `samples`.
//
// Thread: called on the audio render thread, inside the render callback, at the moment the
// output asks for samples; it must not block for long and must not call the mixer's play,
// pause or the graph's stop. When two or more sources are attached each gets a zeroed scratch
// buffer; a lone source writes straight into the output's buffer, which is zeroed too, so a
// source may leave silent stretches untouched.
class AudioDataPlayerSource
{
public:
    virtual ~AudioDataPlayerSource() = default;

    virtual void audioPlayer(LMAudioDataPlayer *player, float *samples, int frames) = 0;
};
