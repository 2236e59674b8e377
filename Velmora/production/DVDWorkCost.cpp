/*
 * Prices the parts of a production run. encodingCost adds up titleCost for the titles and, on a
 * disc with menus, pageCost and multiplexCost for the pages; encodingSeconds turns such a sum into
 * wall time. The authoring, image and burn estimates go straight from bytes to seconds.
 */
#include "production/DVDWorkCost.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "production/ImageAudioVideo.h"
#include "production/ImageRenderVideo.h"
#include "production/MakeDVDVideo.h"

#include <disc/DVDLibrary.h>
#include <disc/DVDMenuPage.h>
#include <disc/DVDTitleVideoSource.h>
#include <threads/RunBudget.h>

#include <algorithm>

double DVDWorkCost::titleCost(const PlayableClip::ClipList &clips)
{
    double cost = 0;
    for (const auto &clip : clips) {
        if (!clip)
            continue;
        const auto movie = clip->movie();
        const bool slideshow = std::dynamic_pointer_cast<ImageRenderVideo>(movie)
            || std::dynamic_pointer_cast<ImageAudioVideo>(movie);
        // Clips are priced one by one because a title may mix kinds: 100 s of slideshow adds 14.5,
        // 100 s of other video 27.
        cost += MakeDVDVideo::lengthFromMovies({ clip })
            * (slideshow ? kSlideshowSecond : kTitleSecond);
    }
    return cost;
}

double DVDWorkCost::pageCost(const std::shared_ptr<Platform::Object> &object)
{
    const auto page = std::dynamic_pointer_cast<DVDPage>(object);
    if (!page)
        return 0;
    // Three moving buttons give 0.16 + 3 * 0.087 = 0.421 a second, so a 30 s page costs 12.63.
    const double perSecond = page->picturesMove()
        ? kMotionMenuSecond + page->movingItemCount() * kMovingButtonSecond
        : kStillMenuSecond;
    return std::max(0.0, double(page->duration())) * perSecond;
}

double DVDWorkCost::multiplexCost(const std::shared_ptr<Platform::Object> &object)
{
    const auto page = std::dynamic_pointer_cast<DVDPage>(object);
    if (!page)
        return 0;
    const double seconds
        = kProgramStart + std::max(0.0, double(page->duration())) * kMultiplexSecond;
    // Multiplied by the factor encodingSeconds divides by, so the wall time comes back when its
    // cores equal usableCores(): 10 s of menu takes 0.15 s, which on 8 cores weighs 0.15 * 8 *
    // 0.65 = 0.78.
    return seconds * Platform::RunBudget::usableCores() * kCoreUse;
}

double DVDWorkCost::encodingCost(const DVDLibrary &disc)
{
    // A title or page the application did not make is costed by its length as a plain one.
    double cost = 0;
    for (const auto &title : disc.titles()) {
        const PlayableClip::ClipList clips = MakeDVDVideo::getMoviesFromTitle(title);
        if (!clips.empty())
            cost += titleCost(clips);
        else if (const DVDTitleVideoSource *source = DVDLibrary::asTitleVideo(title))
            cost += std::max(0.0, source->duration()) * kTitleSecond;
    }
    if (disc.noMenu())
        return cost;
    for (const auto &menu : disc.menus()) {
        // Tested first because pageCost and multiplexCost return 0 for anything but a DVDPage.
        if (std::dynamic_pointer_cast<DVDPage>(menu))
            cost += pageCost(menu) + multiplexCost(menu);
        else if (const DVDMenuPage *page = DVDLibrary::asMenuPage(menu))
            cost += std::max(0.0, page->duration()) * kStillMenuSecond;
    }
    return cost;
}

double DVDWorkCost::encodingSeconds(double cost, int cores)
{
    // Counting at least one core keeps the divisor above 0. A cost of 27 on 4 cores gives 27 /
    // 2.6, about 10.4 s.
    return std::max(cost, 0.0) / (std::max(cores, 1) * kCoreUse);
}

double DVDWorkCost::authoringSeconds(int64_t bytes)
{
    return kProgramStart + double(std::max<int64_t>(bytes, 0)) / kAuthoringBytesPerSecond;
}

double DVDWorkCost::imageSeconds(int64_t bytes)
{
    return kProgramStart + double(std::max<int64_t>(bytes, 0)) / kImageBytesPerSecond;
}

double DVDWorkCost::burnSeconds(int64_t bytes)
{
    // No program start is added, so 0 bytes take 0 s; 554 MB take 100 s.
    return double(std::max<int64_t>(bytes, 0)) / kBurnBytesPerSecond;
}
