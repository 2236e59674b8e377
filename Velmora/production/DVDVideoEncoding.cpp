#include "production/DVDVideoEncoding.h"

#include "AppExtention/Convert/DVDCapacity.h"
#include "production/DVDWorkCost.h"

#include <disc/DVDLibrary.h>
#include <disc/DVDMenuPage.h>
#include <disc/DVDTitleVideoSource.h>

#include <algorithm>

namespace {

// The constant video rate, the 448 kbit/s of the AC-3 track and the packs' headers all fit
// the program stream's 10.08 Mbit/s at this rate; at the MPEG-2 video limit of 9800 they do
// not, and the muxer delivers pictures and sound after the player's buffers need them.
constexpr int64_t maximumVideoKbits = 9000;
constexpr double audioBytesPerSecond = 448.0 * 1000 / 8; // the AC-3 track
constexpr double bytesPerFile = 64 * 1024; // headers and the last, partly filled packs

} // namespace

int64_t DVDVideoEncoding::estimatedStreamBytes(const DVDLibrary &disc) const
{
    double seconds = 0;
    double files = 0;
    for (const auto &title : disc.titles()) {
        if (const DVDTitleVideoSource *source = DVDLibrary::asTitleVideo(title))
            seconds += std::max(0.0, source->duration());
        ++files;
    }
    if (!disc.noMenu()) {
        for (const auto &menu : disc.menus()) {
            if (const DVDMenuPage *page = DVDLibrary::asMenuPage(menu))
                seconds += std::max(0.0, page->duration());
            ++files;
        }
    }
    // The project's estimate covers the video; the streams also carry the audio track and
    // each file its headers.
    const double bytes = double(DVDCapacity::bytesForSeconds(seconds, videoKbits(disc)))
        + seconds * audioBytesPerSecond + files * bytesPerFile;
    return int64_t(std::min(bytes, 9.0e18));
}

double DVDVideoEncoding::estimatedCost(const DVDLibrary &disc) const
{
    return DVDWorkCost::encodingCost(disc);
}

int64_t DVDVideoEncoding::videoKbits(const DVDLibrary &disc)
{
    const int64_t kbits = disc.dvdBitrate();
    return kbits > 0 ? std::min(kbits, maximumVideoKbits) : maximumVideoKbits;
}
