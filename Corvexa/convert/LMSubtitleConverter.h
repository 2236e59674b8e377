#pragma once

// Copies the text subtitles of a segment into a subtitle file whose kind follows the
// path's extension (SubRip, ASS, SSA written as ASS, otherwise MP4 timed text), with the
// times made relative to the segment's start. Runs on the caller's thread; cancel,
// progress and convertingTime may be used from any thread. The file reaches the path only
// when the conversion finished: a failed or cancelled one leaves whatever was there alone.

#include "convert/LMConversionProgress.h"

#include <QString>

class LMSubtitleConverter : public LMConversionProgress
{
public:
    // Writes the events of the first segment's subtitles (the subtitle stream of the last
    // media of its movie) between its start and stop; true when the file is at the path.
    bool convertSubtitles(const SegmentList &segments, const QString &path);

    // The encoder for a path: an AVCodecID.
    static int subtitleCodecForPath(const QString &path);
};
