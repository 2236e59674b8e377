/*
 * Turns a project's clips and menu pages into a playing time, and that time and a bit rate into
 * bytes, megabytes and a share of a disc. The total reads each menu page's stored length, so
 * b_updateDvdMenuDuration has to run before it whenever the music or a slideshow background has
 * changed. The size formula is linear in the rate, which lets one function run it backwards from a
 * wanted size. Nothing is kept between calls; the only objects changed are the menu pages that are
 * given a length.
 */
#include "AppExtention/Convert/DVDCapacity.h"

#include "AppExtention/Convert/BackgroundRenderData.h"
#include "AppExtention/Convert/Clip/MovieTrimItem.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/DataResource.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/MediaSectionItem.h"
#include "AppExtention/Convert/MusicData.h"

#include <core/LMFFTypes.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t d5Bytes = 4'700'000'000;
constexpr int64_t d9Bytes = 8'300'000'000;

struct Preset
{
    const char *title;
    int64_t kbits;
};
// The row number is the preset index shared by menuItemTitles, qualityValueArray and
// presetIndexOfRate, so index 2 is "Standard" in the first, 4000 in the second, and the answer for
// 4000 in the third. Reordering the rows changes all three together.
constexpr Preset presets[] = {
    { "Higher", 8000 },
    { "High", 6000 },
    { "Standard", 4000 },
    { "Smaller", 2000 },
    { "Lower", 500 },
};

// The lower rates' extra share for the stream's fixed parts: 1.0 at 8000, 2.2 at 500.
double overheadFactor(int64_t kbits)
{
    // Multiplied by the rate this is linear: kbits x factor = 0.92 x kbits + 640, which is what
    // p_dvdSizeToBitrate relies on. kbits must not be 0; both callers pass a clamped rate, so it
    // is at least 500.
    return 1 + 0.08 * (8000.0 / double(kbits) - 1);
}

// The smaller of the section length and the kept ranges' sum, compared as floats.
double ownLength(const MediaData &media)
{
    // Both sums start at 0, so a clip with no section, no movie or no valid trims comes out no
    // longer than 0. A section of 60 s with trims of 10 s and 20 s gives 30 s.
    double section = 0;
    if (const auto range = media.sectionItem())
        section = lm_ff_time_to_double(range->endTimeInMedia() - range->startTimeInMedia());
    double trims = 0;
    if (const auto clip = media.vcmovie()) {
        for (const auto &trim : clip->validTrimArray())
            trims += trim->stop() - trim->start();
    }
    return double(std::min(float(section), float(trims)));
}

// The page's slideshow background sets its length (the first rule of the menu lengths).
std::shared_ptr<BackgroundRenderData> lengthSettingSlideshow(const DVDPage &page)
{
    const auto drawer = page.use_menu_drawer()
        ? std::dynamic_pointer_cast<BackgroundRenderData>(page.menu_drawer())
        : nullptr;
    return drawer && drawer->useRenderDurAsMenuDur() ? drawer : nullptr;
}

} // namespace

int64_t DVDCapacity::discCapacity(int discTypeIndex)
{
    return discTypeIndex == 0 ? d5Bytes : d9Bytes;
}

QStringList DVDCapacity::menuItemTitles()
{
    QStringList titles;
    for (const Preset &preset : presets)
        titles << QString::fromLatin1(preset.title);
    return titles;
}

std::vector<int64_t> DVDCapacity::qualityValueArray()
{
    std::vector<int64_t> rates;
    for (const Preset &preset : presets)
        rates.push_back(preset.kbits);
    return rates;
}

int DVDCapacity::presetIndexOfRate(int64_t kbits)
{
    for (int i = 0; i < int(std::size(presets)); ++i) {
        // Only an exact match counts and nothing is clamped first: 7998, which a custom size can
        // produce, gives -1 and not the index of 8000.
        if (presets[i].kbits == kbits)
            return i;
    }
    return -1;
}

double DVDCapacity::getCurrentDVDMenuDuration(const DVDResource &dvd)
{
    // A page whose slideshow sets its length does not have the length the pages were given.
    for (const auto &page : dvd.pageArray()) {
        if (lengthSettingSlideshow(*page))
            continue;
        // The first page that is not skipped decides, even if a later one has a longer length.
        // Exactly 1 s gives 15 here, while b_updateDvdMenuDuration leaves a page of exactly 1 s
        // alone.
        return page->menuDuration() > 1 ? page->menuDuration() : defaultMenuSeconds;
    }
    return defaultMenuSeconds;
}

void DVDCapacity::b_updateDvdMenuDuration(const DVDResource &dvd)
{
    const bool musicLength = dvd.useBackMusicLengthAsPageDuration();
    for (const auto &page : dvd.pageArray()) {
        // The slideshow is tested first, so it wins over the music setting; a slideshow under 1 s
        // leaves the page as it was and does not fall through to the music.
        if (const auto drawer = lengthSettingSlideshow(*page)) {
            const double seconds = drawer->p_totalTime();
            if (seconds >= 1)
                page->setMenuDuration(seconds);
        } else if (musicLength) {
            const auto music = page->music();
            const auto clip = music ? music->vcmovie() : nullptr;
            page->setMenuDuration(
                clip ? lm_ff_time_to_double(clip->trimDuration()) : defaultMenuSeconds);
        } else if (page->menuDuration() < 1) {
            page->setMenuDuration(defaultMenuSeconds);
        }
    }
}

double DVDCapacity::totalMediaDataTime(const MediaData &media)
{
    // A chapter is measured by itself before its own list is looked at. A list of one chapter is
    // also passed over below, and the clip's own length is used.
    if (media.isSubMedia())
        return ownLength(media);
    const MediaData::MediaList chapters = media.subMediaArray();
    if (chapters.size() > 1) {
        double sum = 0;
        for (const auto &chapter : chapters) {
            if (chapter)
                sum += ownLength(*chapter);
        }
        return sum;
    }
    return ownLength(media);
}

double DVDCapacity::titleMediaDataTime(const MediaData &media)
{
    return media.isImageData() ? media.imageDataDuration() : totalMediaDataTime(media);
}

double DVDCapacity::p_dvdTotalVideoTime(const DataResource &data, const DVDResource &dvd)
{
    double seconds = 0;
    for (const auto &listPage : data.dvdPageArray()) {
        for (const auto &title : listPage->titleDataArray()) {
            for (const auto &media : title->mediaDataArray()) {
                if (media)
                    seconds += titleMediaDataTime(*media);
            }
        }
    }
    if (!dvd.useNoMenu()) {
        for (const auto &page : dvd.pageArray())
            seconds += page->menuDuration();
    }
    return seconds;
}

int64_t DVDCapacity::clampedKbits(int64_t kbits)
{
    return std::clamp(kbits, minimumKbits, maximumKbits);
}

int64_t DVDCapacity::bytesForSeconds(double seconds, int64_t kbits)
{
    if (!(seconds > 0))
        return 0;
    const auto r = int32_t(clampedKbits(kbits));
    // An hour at 8000 is 3600 x 1,073,741.824 = 3,865,470,566 bytes, about 0.82 of a D5 disc.
    const double bytes = seconds * r / 1000 / 8 * 1048576 * 1.024 * overheadFactor(r);
    // The cap lies below the largest int64_t, about 9.22e18, because converting a larger double
    // would be undefined.
    return int64_t(std::min(bytes, 9.0e18));
}

int64_t DVDCapacity::totalUsedSpace(const DataResource &data, const DVDResource &dvd)
{
    return bytesForSeconds(p_dvdTotalVideoTime(data, dvd), dvd.dvdBitrate());
}

float DVDCapacity::capacityValue(int64_t bytes, int discTypeIndex)
{
    return float(double(bytes) / double(discCapacity(discTypeIndex)));
}

QString DVDCapacity::showString(int64_t bytes)
{
    return QString::asprintf("Need Spend DVD Space: %.0f MB", std::round(double(bytes) / 1e6));
}

float DVDCapacity::p_dvdBitrateToSize(double seconds, int64_t kbits)
{
    if (!(seconds > 0))
        return 0;
    const int64_t r = clampedKbits(kbits);
    const double bytes = seconds * double(r) / 8000 * 1048576 * 1.024 * overheadFactor(r);
    return float(std::round(double(int64_t(std::min(bytes, 9.0e18))) / 1e6));
}

int64_t DVDCapacity::p_dvdSizeToBitrate(double seconds, float megabytes)
{
    if (!(seconds > 0) || !(megabytes > 0))
        return minimumKbits;
    const auto bytes = int64_t(std::min(1000000.0f * megabytes, 9.0e18f));
    // One second takes about 123.48 x r + 85,899 bytes, so dividing by 123.48 and taking off 640 /
    // 0.92, about 695.65, gives r back. The 3865 MB of an hour at 8000 comes back as 7998.96, cut
    // to 7998. Lengths under 1 s are divided as 1 s.
    const double rate = double(bytes) / std::max(seconds, 1.0) / 123.48 - 695.651117589893;
    return clampedKbits(int64_t(std::trunc(std::clamp(rate, -1.0e9, 1.0e9))));
}
