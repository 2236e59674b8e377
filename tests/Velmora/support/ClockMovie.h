#pragma once

// A stand-in movie for clip and player tests: its clock, length, rotation and output size
// are what the test sets, and it counts the watermarks and seeks it is given. Main thread
// only, like the players that use it.

#include <graphics/CIImage.h>
#include <timeline/PlayableMovie.h>

#include <cstdint>
#include <vector>

class ClockMovie : public PlayableMovie
{
public:
    int64_t duration() const override { return length; }
    int64_t currentTime() const override { return clock; }
    void setCurrentTime(int64_t time) override
    {
        clock = time;
        seeks.push_back(time);
    }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    bool isPlay() const override { return playing; }
    bool hasVideo() const override { return video; }
    bool hasAudio() const override { return audio; }
    float rotate() const override { return degrees; }
    QSizeF videoSize() const override { return size; }
    QSizeF outputVideoSize() const override { return output; }
    void setOutputVideoSize(const QSizeF &value) override { output = value; }
    Platform::CIImage watermark() const override { return picture; }
    void setWatermark(const Platform::CIImage &image) override
    {
        picture = image;
        ++watermarksSet;
    }

    int64_t length = 60000000; // microseconds
    int64_t clock = 0; // microseconds
    bool playing = false;
    bool video = true;
    bool audio = true;
    float degrees = 0;
    QSizeF size { 320, 240 };
    QSizeF output { 320, 240 };
    Platform::CIImage picture;
    int watermarksSet = 0;
    std::vector<int64_t> seeks;
};
