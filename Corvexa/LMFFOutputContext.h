#pragma once

// The container set-up both writers share: the file writer that encodes and the writer of
// stream copies.

#include "LMFFHolders.h"

#include <QString>

class LMFFOutputContext
{
public:
    // The container for the path: the ".m4a" muxer for an "m4r" path, otherwise the one
    // FFmpeg guesses from the path. Null when there is none.
    static LMFFFormatContextPtr create(const QString &path);
    // A new stream of the container with the source's parameters, aspect, rates and time
    // base, and no codec tag (the container picks its own). The container owns it; null when
    // it cannot be made.
    static AVStream *copyStream(AVFormatContext *context, const AVStream *source);
};
