#include "disc/DVDVideoVariant.h"

#include <cmath>

namespace {

const DVDVideoVariant kNtsc { DVDVideoFormatNTSC, "NTSC", QSize(720, 480), 1001, 30000, 18 };
const DVDVideoVariant kPal { DVDVideoFormatPAL, "PAL", QSize(720, 576), 1, 25, 15 };

} // namespace

const DVDVideoVariant &DVDVideoVariant::forFormat(DVDVideoFormat format)
{
    return format == DVDVideoFormatPAL ? kPal : kNtsc;
}

int64_t DVDVideoVariant::nearestGop(int64_t hundredths) const
{
    if (hundredths <= 0)
        return 0;
    // In units of 1 / (100 x frameDenominator) s the time is hundredths x frameDenominator and
    // a GOP lasts 100 x gopFrames x frameNumerator: whole numbers, so ties are exact. The
    // answer is the smallest k with 2t <= (2k + 1) g.
    const int64_t t = hundredths * frameDenominator;
    const int64_t g = 100 * gopFrames * frameNumerator;
    return (2 * t + g - 1) / (2 * g);
}

int64_t DVDVideoVariant::lastGopBefore(double seconds) const
{
    const double frames = std::floor(seconds * double(frameDenominator) / double(frameNumerator));
    if (!(frames >= 1))
        return 0;
    if (frames > 1e15)
        return int64_t(1e15) / gopFrames;
    return (int64_t(frames) - 1) / gopFrames;
}
