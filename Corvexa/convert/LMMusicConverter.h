#pragma once

// Joins the sound of a list of segments (each with its volume and fades) into one audio
// file. The file reaches the path only when the conversion finished: a failed or cancelled
// one leaves whatever was there alone.
//
// Threads: set up and run on the caller's thread, so the format has no lock; cancel,
// progress and convertingTime may be used from any thread.

#include "convert/LMConversionProgress.h"
#include "core/LMFFTypes.h"

#include <QString>

#include <memory>

class PlayableMovie;

class LMMusicConverter : public LMConversionProgress
{
public:
    LMMusicConverter();

    // The default output format with 192 kbit/s, 44,100 Hz stereo and the container's own
    // audio codec.
    static LMFFMovieFileOutputFormat defaultFormat();
    LMFFMovieFileOutputFormat movieFormat() const;
    void setMovieFormat(const LMFFMovieFileOutputFormat &format);

    // True when the file is at the path.
    bool convertAudios(const SegmentList &segments, const QString &path);
    // One segment over the movie from leftTrimTime to rightTrimTime with those fades
    // (seconds).
    bool startConverterMusic(std::shared_ptr<PlayableMovie> movie, float leftTrimTime,
        float rightTrimTime, float fadeInTime, float fadeOutTime, const QString &exportPath);

private:
    LMFFMovieFileOutputFormat m_movieFormat;
};
