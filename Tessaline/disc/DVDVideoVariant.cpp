/*
 * Turns times in seconds into frame numbers of a video format and back, with the frame length kept
 * as a fraction (NTSC: 1001/30000 s).
 */
#include "disc/DVDVideoVariant.h"

#include <cmath>

namespace {

const DVDVideoVariant kNtsc { DVDVideoFormatNTSC, "NTSC", QSize(720, 480), 1001, 30000, 18, 12 };
const DVDVideoVariant kPal { DVDVideoFormatPAL, "PAL", QSize(720, 576), 1, 25, 15, 10 };

} // namespace

const DVDVideoVariant &DVDVideoVariant::forFormat(DVDVideoFormat format)
{
    return format == DVDVideoFormatPAL ? kPal : kNtsc;
}

int64_t DVDVideoVariant::framesIn(double seconds) const
{
    const double frames = std::floor(seconds * double(frameDenominator) / double(frameNumerator));
    // Written as a negation so that NaN, which fails the comparison, also gives 0.
    if (!(frames >= 1))
        return 0;
    return frames > 1e15 ? int64_t(1e15) : int64_t(frames);
}

int64_t DVDVideoVariant::frameAt(double seconds) const
{
    // In whole microseconds the nearest frame is exact: ties are ties.
    if (!(seconds > 0))
        return 0;
    if (seconds > 1e6)
        return framesIn(1e6); // past any disc, and far from overflowing below
    const int64_t us = std::llround(seconds * 1e6);
    const int64_t unit = frameNumerator * 1000000;
    // Adding half a unit rounds to the nearest frame: PAL at 0.02 s gives (1000000 + 1000000) /
    // 2000000 = 1, the later frame.
    return (2 * us * frameDenominator + unit) / (2 * unit);
}

double DVDVideoVariant::frameSeconds(int64_t frame) const
{
    return double(frame) * double(frameNumerator) / double(frameDenominator);
}
