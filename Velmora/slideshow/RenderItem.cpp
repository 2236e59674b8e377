/*
 * Holds a slideshow's photos, music and timing, computes how long it lasts, and saves, loads and
 * archives it. Paths and URLs are turned into photos first and appended together, with the refused
 * ones returned to the caller. The durations are derived on each call from the current photo list
 * and timing item, with unusable numbers replaced before they enter a sum. Lists are read as
 * copies of shared pointers, so a loop works on a stable list while its calls still reach the real
 * photos and music.
 */
#include "slideshow/RenderItem.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "slideshow/MediaItem.h"
#include "slideshow/PhotoItem.h"
#include "slideshow/RenderController.h"
#include "slideshow/SlideshowItem.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <core/LMFFTypes.h>

#include <algorithm>
#include <cmath>

// The variable exists so that the registration runs during static initialisation, before any
// project is opened.
static const bool registered = Platform::ClassRegistry::add<RenderItem>(
    QStringLiteral("RenderItem"), QStringLiteral("NSObject"));

namespace {

// These keys are part of saved projects: with a changed key, older projects would decode as if the
// value were missing.
const QString kSlideshowItem = QStringLiteral("RI_SlideshowItem");
const QString kPhotoItems = QStringLiteral("RI_PhotoItems");
const QString kKeepRatio = QStringLiteral("RI_KeepStandardRatio");
const QString kAudioItems = QStringLiteral("audioItems");
// Saving, loading and packageEntries all build their paths from these two names, so they must stay
// the same for all three.
const QString kAudioFolder = QStringLiteral("slideshow-audio");
const QString kPhotoFolder = QStringLiteral("slideshow-photo");

// The longest a slideshow lasts, seconds: 100 hours, as a placeholder clip; no disc holds
// more, and a crafted per-photo time cannot overflow a tick count.
constexpr double kMaxSlideshowSeconds = 360000;

// Catches the results of dividing by zero as well: 5 / 0 is infinite and 0 / 0 is NaN, and both
// become 1.
double usableRatio(double ratio)
{
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
}

// An empty list becomes an empty Value rather than a list without elements.
template <class List> Platform::Value listValue(const List &list)
{
    if (list.empty())
        return {};
    Platform::ValueList values;
    for (const auto &item : list)
        values.emplace_back(item);
    return values;
}

} // namespace

RenderItem::RenderItem()
    : m_slideshowItem(std::make_shared<SlideshowItem>())
{
    // The default template's timing; a library without it leaves the item's own defaults.
    if (const auto information = RenderController::defaultInformation())
        m_slideshowItem.get()->mergeFromDic(*information);
}

RenderItem::~RenderItem() = default;

std::shared_ptr<RenderItem> RenderItem::renderItemWithPhotoPaths(
    const QStringList &paths, SkippedFiles::List *refused)
{
    auto item = std::make_shared<RenderItem>();
    SkippedFiles::List left = item->addPhotoPaths(paths);
    // The caller's list is replaced, not extended, so it ends up empty when every photo was read.
    if (refused)
        *refused = std::move(left);
    return item;
}

SkippedFiles::List RenderItem::addPhotoPaths(const QStringList &paths)
{
    SkippedFiles::List refused;
    PhotoList made;
    for (const QString &path : paths) {
        QString why;
        if (auto photo = PhotoItem::itemWithPhotoPath(path, &why))
            made.push_back(std::move(photo));
        else
            refused.push_back(SkippedFile { path, why });
    }
    // The photos are added in one step after all paths were tried, so a reader of the list does
    // not see a half-finished import.
    if (!made.empty())
        addPhotoItems(made);
    return refused;
}

std::shared_ptr<RenderItem> RenderItem::renderItemWithPhotoURLs(
    const QList<QUrl> &urls, SkippedFiles::List *refused)
{
    auto item = std::make_shared<RenderItem>();
    SkippedFiles::List left = item->addPhotoURLs(urls);
    if (refused)
        *refused = std::move(left);
    return item;
}

SkippedFiles::List RenderItem::addPhotoURLs(const QList<QUrl> &urls)
{
    QStringList paths;
    SkippedFiles::List refused;
    for (const QUrl &url : urls) {
        // A web address, or a file URL with an empty path, is refused here and never reaches the
        // photo reader.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
        else
            refused.push_back(SkippedFile {
                url.isEmpty() ? QStringLiteral("an empty URL") : url.toDisplayString(),
                SkippedFiles::notALocalFile() });
    }
    // The URLs that name no local file first, then the photos that cannot be read.
    const SkippedFiles::List unread = addPhotoPaths(paths);
    refused.insert(refused.end(), unread.begin(), unread.end());
    return refused;
}

void RenderItem::addPhotoItems(const PhotoList &items)
{
    const bool keep = bKeepStandardRatio();
    // One modify call is used rather than a get followed by a set, between which another thread's
    // addition could be lost.
    m_photoItems.modify([&](PhotoList &photos) {
        for (const auto &item : items) {
            // The stored lists hold no null pointers; the loops that save, load and archive use
            // each entry without a test.
            if (!item)
                continue;
            // The slideshow's flag wins over the photo's own, for photos added later too, so
            // that they are prepared as they will be after the project is opened again.
            item->setBKeepStandardRatio(keep);
            photos.push_back(item);
        }
    });
}

void RenderItem::slideshowMergeFrom(const Platform::ValueMap &information)
{
    // The timing item can be null, for example after decoding a project without one, and then the
    // merge does nothing.
    if (const auto slideshow = oSlideshowItem())
        slideshow->mergeFromDic(information);
}

RenderItem::PhotoList RenderItem::slideshowPhotoItems() const
{
    PhotoList photos = mtAryPhotoItems();
    // The copy gets the same photo object a second time, while the stored list keeps one. The
    // count is therefore 0 or at least 2, which slideshowDuration relies on.
    if (photos.size() == 1)
        photos.push_back(photos.front());
    return photos;
}

double RenderItem::slideshowDuration() const
{
    const size_t n = slideshowPhotoItems().size();
    const double d = slideshowMetaDuration();
    // Returning early for 0 photos also keeps the unsigned n - 2 below from wrapping around. Four
    // photos of 5 seconds with ratios 1.5 and 2 last (1.5 + 2 + 2) * 5 = 27.5 seconds; a single
    // photo with ratios of 1 counts as two and lasts 10.
    if (n == 0 || d == 0)
        return 0;
    // The first and the last photo stretched by their ratios, the others the plain time.
    return std::min(
        (slideshowFirstRatio() + slideshowLastRatio() + double(n - 2)) * d, kMaxSlideshowSeconds);
}

double RenderItem::slideshowMetaDuration() const
{
    const auto slideshow = oSlideshowItem();
    const double d = slideshow ? slideshow->dDuration() : 0;
    return std::isfinite(d) && d > 0 ? d : 0;
}

double RenderItem::slideshowMetaRatio() const
{
    const auto slideshow = oSlideshowItem();
    if (!slideshow)
        return 1.0;
    // dBestDuration holds the template's time for one photo, taken from "NormalDuration". With 10
    // seconds per photo against 5 the ratio is 2; a zero on either side gives 1.
    return usableRatio(slideshow->dDuration() / slideshow->dBestDuration());
}

double RenderItem::slideshowFirstRatio() const
{
    const auto slideshow = oSlideshowItem();
    return usableRatio(slideshow ? slideshow->dFirstRatio() : 1.0);
}

double RenderItem::slideshowLastRatio() const
{
    const auto slideshow = oSlideshowItem();
    return usableRatio(slideshow ? slideshow->dLastRatio() : 1.0);
}

QString RenderItem::slideshowName() const
{
    const auto slideshow = oSlideshowItem();
    return slideshow ? slideshow->strSlideshowName() : QString();
}

std::vector<std::shared_ptr<VCMovie>> RenderItem::audioVcMovies() const
{
    // Seconds become ticks, with the fraction cut off. The cap in slideshowDuration keeps the
    // product within the range of int64_t.
    return MediaItem::getVcMovies(
        audioItems(), int64_t(slideshowDuration() * lm_default_time_base()));
}

ProjectFileCopy::Result RenderItem::saveSourceAtPath(const QString &folder, QStringList *missing)
{
    ProjectFileCopy::Result result;
    // A slideshow with nothing to copy reports Kept. Otherwise the result is that of the last copy
    // that was not skipped.
    result.outcome = ProjectFileCopy::Outcome::Kept;
    // A file that is gone is skipped (and listed) when the caller asks so.
    const auto done = [&](const ProjectFileCopy::Result &copied, const QString &entry) {
        if (missing && copied.outcome == ProjectFileCopy::Outcome::Missing) {
            *missing << entry;
            return true;
        }
        result = copied;
        return copied.placed();
    };
    // The lambda returns false to stop, and result then already holds the failing copy. Files
    // placed before it are left where they are.
    for (const auto &music : audioItems()) {
        if (!done(music->saveSourceAtPath(folder + QLatin1Char('/') + kAudioFolder),
                kAudioFolder + QLatin1Char('/') + music->itemPathName()))
            return result;
    }
    for (const auto &photo : mtAryPhotoItems()) {
        if (!done(photo->saveSourceAtPath(folder + QLatin1Char('/') + kPhotoFolder),
                kPhotoFolder + QLatin1Char('/') + photo->strSavedName()))
            return result;
    }
    return result;
}

// Mirrors the folders of saveSourceAtPath, so it must be given the same package folder.
void RenderItem::loadSourceAtPath(const QString &folder)
{
    for (const auto &music : audioItems())
        music->loadSourceAtPath(folder + QLatin1Char('/') + kAudioFolder);
    for (const auto &photo : mtAryPhotoItems())
        photo->loadSourceAtPath(folder + QLatin1Char('/') + kPhotoFolder);
}

QStringList RenderItem::packageEntries() const
{
    // The entries are spelled exactly as saveSourceAtPath spells those in its missing list, so the
    // two can be compared as text.
    QStringList entries;
    for (const auto &music : audioItems())
        entries << kAudioFolder + QLatin1Char('/') + music->itemPathName();
    for (const auto &photo : mtAryPhotoItems())
        entries << kPhotoFolder + QLatin1Char('/') + photo->strSavedName();
    return entries;
}

void RenderItem::setBKeepStandardRatio(bool keep)
{
    // The flag is stored before the photos are visited, so photos added from now on pick up the
    // new value by themselves.
    m_keepStandardRatio = keep;
    for (const auto &photo : mtAryPhotoItems())
        photo->setBKeepStandardRatio(keep);
}

RenderItem::MusicList RenderItem::audioItems() const
{
    return m_audioItems.get();
}

void RenderItem::setAudioItems(MusicList items)
{
    std::erase(items, nullptr);
    m_audioItems.set(std::move(items));
}

std::shared_ptr<SlideshowItem> RenderItem::oSlideshowItem() const
{
    return m_slideshowItem.get();
}

void RenderItem::setOSlideshowItem(std::shared_ptr<SlideshowItem> item)
{
    // Null is accepted; the timing methods then use a duration of 0 and ratios of 1.
    m_slideshowItem.set(std::move(item));
}

RenderItem::PhotoList RenderItem::mtAryPhotoItems() const
{
    return m_photoItems.get();
}

void RenderItem::setMtAryPhotoItems(PhotoList items)
{
    std::erase(items, nullptr);
    // The photos are shared objects, so the flag also changes for anyone else who holds them.
    for (const auto &photo : items)
        photo->setBKeepStandardRatio(bKeepStandardRatio());
    m_photoItems.set(std::move(items));
}

void RenderItem::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeObject(kSlideshowItem, Platform::Value(oSlideshowItem()));
    Platform::ValueList photos;
    for (const auto &photo : mtAryPhotoItems())
        photos.emplace_back(photo);
    // Photos are written as a list even when there are none, unlike the music, which goes through
    // listValue.
    coder.encodeObject(kPhotoItems, photos);
    coder.encodeBool(kKeepRatio, bKeepStandardRatio());
    coder.encodeObject(kAudioItems, listValue(audioItems()));
}

void RenderItem::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    // Replaces the default timing set by the constructor, even with null when the archive has no
    // timing item.
    setOSlideshowItem(ArchivedValues::decodeObject<SlideshowItem>(coder, kSlideshowItem));
    setMtAryPhotoItems(ArchivedValues::decodeList<PhotoItem>(coder, kPhotoItems));
    // After the photos, so that every decoded photo takes the slideshow's flag.
    setBKeepStandardRatio(ArchivedValues::decodeBool(coder, kKeepRatio));
    setAudioItems(ArchivedValues::decodeList<MediaItem>(coder, kAudioItems));
}
