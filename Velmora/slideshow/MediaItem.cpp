/*
 * Keeps one piece of music with its trim and fades, and lays a list of them end to end as a
 * soundtrack. An item made from a path opens its file at once. One read from an archive first gets
 * names and times on a clip without a movie; loadSourceAtPath then sets the path, and getVcMovie
 * opens the file when it is first needed. That order matters, since getVcMovie has only the path
 * to open from.
 */
#include "slideshow/MediaItem.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/ProjectFileNames.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <core/LMFFTypes.h>
#include <timeline/PlayableMovie.h>

#include <algorithm>

static const bool registered = Platform::ClassRegistry::add<MediaItem>(
    QStringLiteral("MediaItem"), QStringLiteral("NSObject"));

namespace {

const QString kAttrs = QStringLiteral("attrs");
const QString kName = QStringLiteral("name");
const QString kItemPathName = QStringLiteral("itemPathName");
const QString kFadeIn = QStringLiteral("fadeIn");
const QString kFadeOut = QStringLiteral("fadeOut");
const QString kTrimStart = QStringLiteral("trimStart");
const QString kTrimStop = QStringLiteral("trimStop");

// A missing key counts as 0.
int64_t numberIn(const Platform::ValueMap &map, const QString &key)
{
    const auto it = map.find(key);
    return it == map.end() ? 0 : it->second.toInt64();
}

} // namespace

MediaItem::MediaItem() = default;

MediaItem::~MediaItem() = default;

std::shared_ptr<MediaItem> MediaItem::itemWithPath(const QString &path)
{
    auto clip = VCMovie::movieWithPath(path);
    // Exactly 0.2 seconds is still too short.
    if (!clip || lm_ff_time_to_double(clip->trimDuration()) <= 0.2)
        return {};
    auto item = std::make_shared<MediaItem>();
    item->setPath(path);
    item->setName(ProjectFileNames::nameWithoutExtension(path));
    item->setVcmovie(clip);
    item->setItemPathName(ProjectFileNames::musicCopyName(path));
    item->setImage(thumbnailForMovie(clip->movie()));
    return item;
}

std::shared_ptr<MediaItem> MediaItem::itemWithPath(
    const QString &path, const Platform::ValueMap &attributes)
{
    auto item = itemWithPath(path);
    if (item)
        item->applyAttributes(attributes);
    return item;
}

QString MediaItem::shaString(const QString &string)
{
    return ProjectFileNames::shaString(string);
}

void MediaItem::applyAttributes(const Platform::ValueMap &attributes)
{
    const auto string = [&](const QString &key) {
        const auto it = attributes.find(key);
        return it == attributes.end() ? QString() : it->second.toString();
    };
    // Replaces rather than merges: a key left out empties the name or sets the time to 0.
    setName(string(kName));
    setItemPathName(string(kItemPathName));
    auto clip = vcmovie();
    if (!clip) {
        // A clip without a movie can already hold the times; getVcMovie adds the movie later.
        clip = std::make_shared<VCMovie>();
        setVcmovie(clip);
    }
    clip->setFadeIn(numberIn(attributes, kFadeIn));
    clip->setFadeOut(numberIn(attributes, kFadeOut));
    clip->setTrimStart(numberIn(attributes, kTrimStart));
    clip->setTrimStop(numberIn(attributes, kTrimStop));
}

Platform::ValueMap MediaItem::itemAttributes() const
{
    Platform::ValueMap attributes;
    // Empty names are left out, and applyAttributes turns the missing key back into an empty
    // string.
    if (!name().isEmpty())
        attributes[kName] = name();
    if (!itemPathName().isEmpty())
        attributes[kItemPathName] = itemPathName();
    const auto clip = vcmovie();
    attributes[kFadeIn] = clip ? clip->fadeIn() : 0;
    attributes[kFadeOut] = clip ? clip->fadeOut() : 0;
    attributes[kTrimStart] = clip ? clip->trimStart() : 0;
    attributes[kTrimStop] = clip ? clip->trimStop() : 0;
    return attributes;
}

ProjectFileCopy::Result MediaItem::saveSourceAtPath(const QString &folder)
{
    const QString name = itemPathName();
    // Checked before the name is joined to the folder, so no other kind of name decides where a
    // file is written.
    if (!ProjectFileNames::isMusicCopyName(name)) {
        ProjectFileCopy::Result refused;
        refused.error = QStringLiteral("the music %1 has no copy name").arg(path());
        return refused;
    }
    if (path().isEmpty()) {
        ProjectFileCopy::Result missing;
        missing.outcome = ProjectFileCopy::Outcome::Missing;
        missing.error = QStringLiteral("the music %1 (%2) has no file").arg(this->name(), name);
        return missing;
    }
    return ProjectFileCopy::placeCopy(
        path(), folder + QLatin1Char('/') + name, ProjectFileCopy::Existing::Replace);
}

void MediaItem::loadSourceAtPath(const QString &folder)
{
    const QString name = itemPathName();
    // Sets the path without looking for the file. A name that is not a copy name leaves the path
    // empty instead of joining it to the folder.
    setPath(ProjectFileNames::isMusicCopyName(name) ? folder + QLatin1Char('/') + name : QString());
}

std::shared_ptr<VCMovie> MediaItem::getVcMovie()
{
    // Makes simultaneous callers wait, so they share one clip and the file is opened once.
    std::lock_guard lock(m_openMutex);
    auto clip = vcmovie();
    if (!clip) {
        clip = std::make_shared<VCMovie>();
        setVcmovie(clip);
    }
    if (!clip->movie()) {
        // Takes just the movie from the newly opened clip, so the trim and fades already set here
        // survive. If opening fails, the clip is returned without a movie and the next call tries
        // again.
        if (const auto opened = VCMovie::movieWithPath(path()))
            clip->setMovie(opened->movie());
    }
    return clip;
}

double MediaItem::length() const
{
    const auto clip = vcmovie();
    return clip ? lm_ff_time_to_double(clip->trimDuration()) : 0.0;
}

QImage MediaItem::thumbnailForMovie(const std::shared_ptr<PlayableMovie> &movie)
{
    // A temporary clip around the movie, used for its thumbnail alone.
    const auto clip = VCMovie::movieWithFFmovie<VCMovie>(movie);
    return clip ? clip->previewThumbnail() : QImage();
}

// Goes round the list until the duration is filled: items of 4 and 3 seconds for 10 seconds give
// 4, 3 and then the first again, cut to 3.
std::vector<std::shared_ptr<VCMovie>> MediaItem::getVcMovies(
    const ItemList &items, int64_t duration)
{
    std::vector<std::shared_ptr<VCMovie>> result;
    const int64_t halfSecond = lm_default_time_base() / 2;
    const int64_t tenthSecond = lm_default_time_base() / 10;
    const size_t n = items.size();
    int64_t filled = 0;
    int32_t i = 0;
    // The n > 0 test guards the modulo. A whole round that filled nothing ends the loop, which
    // would otherwise never finish when every item is null or too short.
    while (n > 0 && !(size_t(i) >= n && filled == 0) && filled < duration) {
        const auto &item = items[size_t(i) % n];
        ++i;
        if (!item)
            continue;
        const auto pieces = item->getVcMovie()->validVCMovies();
        // Needs at least one piece. The trim and fades below are set on the segment itself, so a
        // repeated item relies on getting pieces of its own each time.
        const auto segment = pieces.back();
        int64_t length = segment->trimDuration();
        if (length < halfSecond)
            continue;
        if (filled + length > duration) {
            // With 9 of 10 seconds filled, a segment trimmed from 2 to 6 now stops at 3.
            segment->setTrimStop(segment->trimStart() + (duration - filled));
            length = duration - filled;
        }
        // Only a cut segment can be this short. It is dropped but still counted below, so the loop
        // ends and the music may stop up to a tenth of a second early.
        if (length > tenthSecond)
            result.push_back(segment);
        filled += length;
    }
    if (!result.empty()) {
        const auto &last = result.back();
        // The music ends with a fade of at least one second, and the fade in gives way to it: a
        // last segment of 1.5 seconds with a fade in of 1 keeps 0.5 of it.
        const int64_t fadeOut = std::max<int64_t>(last->fadeOut(), lm_default_time_base());
        last->setFadeOut(fadeOut);
        last->setFadeIn(
            std::min(last->fadeIn(), std::max<int64_t>(last->trimDuration() - fadeOut, 0)));
    }
    return result;
}

void MediaItem::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeObject(kAttrs, itemAttributes());
}

void MediaItem::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    const Platform::ValueMap attributes = ArchivedValues::decodeMap(coder, kAttrs);
    for (const auto &[key, value] : attributes) {
        const bool isText = key == kName || key == kItemPathName;
        const bool ok = isText ? value.type() == Platform::Value::Type::String : value.isNumber();
        // Unknown keys pass whatever their type; known ones must match.
        if (!ok
            && (isText || key == kFadeIn || key == kFadeOut || key == kTrimStart
                || key == kTrimStop)) {
            coder.fail(
                QStringLiteral("\"attrs\" has a value of the wrong type for \"%1\"").arg(key));
            return;
        }
    }
    // Comes after the type check, so each value read here is known to be a number.
    for (const QString &key : { kFadeIn, kFadeOut, kTrimStart, kTrimStop }) {
        const auto time = attributes.find(key);
        if (time != attributes.end()
            && !ArchivedValues::checkMediaTime(
                coder, QStringLiteral("attrs.") + key, time->second.toInt64()))
            return;
    }
    const auto it = attributes.find(kItemPathName);
    // A missing name is accepted, but one that is present is later joined to a folder and so must
    // have the right form.
    if (it != attributes.end() && !ProjectFileNames::isMusicCopyName(it->second.toString())) {
        coder.fail(QStringLiteral("a music copy name \"%1\" is not one a project makes")
                       .arg(it->second.toString()));
        return;
    }
    // Reached only when all checks have passed, so a rejected archive leaves the item as it was.
    // The new clip carries over no movie from an earlier one.
    setVcmovie(std::make_shared<VCMovie>());
    applyAttributes(attributes);
}
