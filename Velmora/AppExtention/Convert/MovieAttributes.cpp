/*
 * Turns the edits of a clip movie into a dictionary of named values and puts such a dictionary
 * back on another clip. Reading and applying walk the same two key lists, one for the decoded
 * movie and one for the clip, through each object's key-value table, while the mosaic regions and
 * the subtitle's source, encoding and look are handled one by one. A separate check tests a
 * dictionary's kinds and ranges and words the refusal. The reading side holds the subtitle
 * position to the limits that this check enforces.
 */
#include "AppExtention/Convert/MovieAttributes.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/Clip/MosaicItem.h"
#include "AppExtention/Convert/Clip/MovieTrimItem.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDFileSource.h"

#include <archive/KeyValueTable.h>
#include <archive/Object.h>
#include <timeline/LMFFMovie.h>
#include <timeline/PlayableMovie.h>

#include <algorithm>
#include <cmath>

namespace {

// What a value must hold to be accepted for its key: kindOf picks one from the key, and fits tests
// the value against it.
enum class Kind { Number, String, TrimList, Color, Image, Font, MosaicList, FileSource };

const QString kMosaicArray = QStringLiteral("mosaicArray");
const QString kSubtitleFileSource = QStringLiteral("subtitleFileSource");
const QString kSubtitleEncoding = QStringLiteral("subtitleEncoding");
const QString kSubtitleColor = QStringLiteral("subtitleColor");
const QString kSubtitleFont = QStringLiteral("subtitleFont");
const QString kSubtitlePosition = QStringLiteral("subtitlePosition");

// Number is the fallback, so keys such as "hflip", "trimStart", "subtitleEncoding" and
// "subtitlePosition" land there without being named. A new key that holds anything but a number
// needs its own case here, or invalidReason refuses the dictionaries that carry it.
Kind kindOf(const QString &key)
{
    if (key == kMosaicArray)
        return Kind::MosaicList;
    if (key == kSubtitleFileSource)
        return Kind::FileSource;
    static const QStringList strings
        = { QStringLiteral("effectName"), QStringLiteral("cropRectString"),
              QStringLiteral("outputVideoSizeString"), QStringLiteral("watermarkText"),
              QStringLiteral("watermarkRectString"), QStringLiteral("watermarkTextSizeString") };
    if (strings.contains(key))
        return Kind::String;
    if (key == QLatin1String("trimArray"))
        return Kind::TrimList;
    if (key == QLatin1String("watermarkTextColor") || key == kSubtitleColor)
        return Kind::Color;
    if (key == QLatin1String("watermarkImage"))
        return Kind::Image;
    if (key == QLatin1String("watermarkTextFont") || key == kSubtitleFont)
        return Kind::Font;
    return Kind::Number;
}

// The converted ranges, colours, fonts and regions are thrown away: the conversion runs only to
// learn whether it succeeds.
bool fits(const Platform::Value &value, Kind kind)
{
    using T = Platform::Value::Type;
    switch (kind) {
    case Kind::Number:
        return value.isNumber();
    case Kind::String:
        return value.type() == T::String;
    case Kind::TrimList: {
        std::vector<std::shared_ptr<MovieTrimItem>> ranges;
        // The length is tested before the conversion, so an over-long list is refused without
        // converting its entries.
        return value.type() == T::List && value.toList().size() <= ArchivedValues::maxListCount
            && Platform::ValueTraits<decltype(ranges)>::fromValue(value, ranges);
    }
    case Kind::Color: {
        QColor color;
        return ArchivedValues::colorFromValue(value, color);
    }
    case Kind::Image:
        return value.type() == T::Data;
    case Kind::Font: {
        QFont font;
        return ArchivedValues::fontFromValue(value, font);
    }
    case Kind::MosaicList: {
        std::vector<std::shared_ptr<MosaicItem>> regions;
        return value.type() == T::List && value.toList().size() <= ArchivedValues::maxListCount
            && Platform::ValueTraits<decltype(regions)>::fromValue(value, regions);
    }
    case Kind::FileSource:
        return bool(value.toObject<DVDFileSource>());
    }
    return false;
}

// Asks the object's own table, so the answer depends on its actual class. Callers ask this before
// valueForKey or setValueForKey, which is how a key the object lacks gets skipped.
bool hasKey(const Platform::Object &object, const QString &key)
{
    return object.keyValueTable().find(key) != nullptr;
}

// A position the subtitle can be drawn at: from the bottom of the frame to its top.
bool isSubtitlePosition(const Platform::Value &value)
{
    return value.isNumber() && std::isfinite(value.toDouble()) && value.toDouble() >= 0
        && value.toDouble() <= 1;
}

// The look's keys a dictionary has; one it lacks (an older project) keeps the default.
void applySubtitleLook(const Platform::ValueMap &attributes, LMFFMovie &movie)
{
    // A converted colour must also be valid to replace the default, and a font must be non-null as
    // well as convertible. The end() test stands first in each condition because the iterator is
    // dereferenced right after it.
    QColor color;
    if (const auto it = attributes.find(kSubtitleColor); it != attributes.end()
        && ArchivedValues::colorFromValue(it->second, color) && color.isValid())
        movie.setSubtitleColor(color);
    QFont font;
    if (const auto it = attributes.find(kSubtitleFont); it != attributes.end()
        && !it->second.isNull() && ArchivedValues::fontFromValue(it->second, font))
        movie.setSubtitleFont(font);
    if (const auto it = attributes.find(kSubtitlePosition);
        it != attributes.end() && isSubtitlePosition(it->second))
        movie.setSubtitlePosition(float(it->second.toDouble()));
}

} // namespace

// The list a key stands in decides which object it is read from and set on. A key moved to the
// wrong list is dropped silently, since hasKey finds nothing for it there.
const QStringList &MovieAttributes::movieAttributesKeys()
{
    static const QStringList keys = { QStringLiteral("hflip"), QStringLiteral("vflip"),
        QStringLiteral("rotate"), QStringLiteral("saturation"), QStringLiteral("brightness"),
        QStringLiteral("contrast"), QStringLiteral("hue"), QStringLiteral("effectName"),
        QStringLiteral("zoomType"), QStringLiteral("cropRectString"),
        QStringLiteral("outputVideoSizeString"), QStringLiteral("volume") };
    return keys;
}

const QStringList &MovieAttributes::vcmovieAttributesKeys()
{
    static const QStringList keys = { QStringLiteral("trimStart"), QStringLiteral("trimStop"),
        QStringLiteral("fadeIn"), QStringLiteral("fadeOut"), QStringLiteral("trimArray"),
        QStringLiteral("enableWatermark"), QStringLiteral("watermarkType"),
        QStringLiteral("watermarkText"), QStringLiteral("watermarkTextFont"),
        QStringLiteral("watermarkTextColor"), QStringLiteral("watermarkImage"),
        QStringLiteral("watermarkRectString"), QStringLiteral("watermarkTextSizeString"),
        QStringLiteral("watermarkOpacity") };
    return keys;
}

// Only invalidReason goes through this list. Reading and applying name these keys one by one, so a
// key added here also needs its own lines in attributesOfMovie and applyToMovie.
const QStringList &MovieAttributes::clipAttributesKeys()
{
    static const QStringList keys = { kMosaicArray, kSubtitleFileSource, kSubtitleEncoding,
        kSubtitleColor, kSubtitleFont, kSubtitlePosition };
    return keys;
}

// A source with an empty path is returned like any other, so callers test the path before they
// open the file.
std::shared_ptr<DVDFileSource> MovieAttributes::subtitleSource(
    const std::optional<Platform::ValueMap> &attributes)
{
    if (!attributes)
        return {};
    const auto it = attributes->find(kSubtitleFileSource);
    return it == attributes->end() ? nullptr : it->second.toObject<DVDFileSource>();
}

std::optional<Platform::ValueMap> MovieAttributes::attributesOfMovie(
    const std::shared_ptr<VCMovie> &clip, const std::optional<Platform::ValueMap> &previous)
{
    const auto movie = clip ? clip->movie() : nullptr;
    if (!movie)
        return std::nullopt;
    Platform::ValueMap attributes;
    // A movie that is no Platform::Object adds none of the first group; the clip's own keys are
    // still read below.
    if (const auto *object = dynamic_cast<const Platform::Object *>(movie.get())) {
        for (const QString &key : movieAttributesKeys()) {
            if (!hasKey(*object, key))
                continue;
            const Platform::Value value = object->valueForKey(key);
            if (!value.isNull())
                attributes[key] = value;
        }
    }
    for (const QString &key : vcmovieAttributesKeys()) {
        if (!hasKey(*clip, key))
            continue;
        const Platform::Value value = clip->valueForKey(key);
        if (!value.isNull())
            attributes[key] = value;
    }

    if (!clip->mosaicArray().empty())
        attributes[kMosaicArray] = clip->valueForKey(kMosaicArray);
    const QString subtitle = clip->subtitlePath();
    const auto kept = subtitleSource(previous);
    if (!subtitle.isEmpty()) {
        // With "a.srt" in the previous dictionary and "a.srt" on the clip, the same source object
        // is stored again; with "b.srt" on the clip, a new source is made for it.
        auto source = kept;
        if (!source || source->path() != subtitle)
            source = DVDFileSource::sourceWithPath(subtitle);
        attributes[kSubtitleFileSource] = Platform::Value(source);
        attributes[kSubtitleEncoding] = clip->valueForKey(kSubtitleEncoding);
    } else if (kept && kept->path().isEmpty()) {
        // A subtitle file missing since the project was opened stays named in the project.
        attributes[kSubtitleFileSource] = Platform::Value(kept);
        // The encoding comes from the previous dictionary because the clip has no subtitle file
        // open. Dereferencing previous is sound here: kept is non-null only when there was a
        // dictionary to find it in.
        if (const auto it = previous->find(kSubtitleEncoding); it != previous->end())
            attributes[kSubtitleEncoding] = it->second;
    }
    if (const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(movie)) {
        // The subtitle's look, each left out while the engine's default is drawn; held to
        // what an open accepts, so that every project saved opens again.
        if (decoded->subtitleColor().isValid())
            attributes[kSubtitleColor] = ArchivedValues::colorValue(decoded->subtitleColor());
        if (const auto font = decoded->subtitleFont())
            attributes[kSubtitleFont]
                = ArchivedValues::fontValue(ArchivedValues::boundedFont(*font));
        // Zero is the default and is left out, as is anything below it or not a number. A position
        // of 0.25 is stored as it is, and 1.2 is stored as 1.0, which isSubtitlePosition accepts.
        if (const float position = decoded->subtitlePosition(); position > 0)
            attributes[kSubtitlePosition] = std::min(double(position), 1.0);
    }
    return attributes;
}

void MovieAttributes::applyToMovie(
    const std::optional<Platform::ValueMap> &attributes, const std::shared_ptr<VCMovie> &clip)
{
    const auto movie = clip ? clip->movie() : nullptr;
    if (!attributes || !movie)
        return;
    const auto apply = [&](Platform::Object &object, const QString &key) {
        const auto it = attributes->find(key);
        // An absent key keeps what the fresh clip has: an older project lacks it.
        if (it != attributes->end() && hasKey(object, key))
            object.setValueForKey(key, it->second);
    };
    if (auto *object = dynamic_cast<Platform::Object *>(movie.get())) {
        for (const QString &key : movieAttributesKeys())
            apply(*object, key);
    }
    for (const QString &key : vcmovieAttributesKeys())
        apply(*clip, key);
    // These two keys belong to the clip but stand outside its list, so they are applied by name,
    // with the same skipping of absent keys.
    apply(*clip, kMosaicArray);
    apply(*clip, kSubtitleEncoding);
    if (const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(movie))
        applySubtitleLook(*attributes, *decoded);
    // An empty path leaves the clip without a subtitle. The source itself stays in the dictionary,
    // and attributesOfMovie carries it over when given that dictionary as the previous one.
    if (const auto subtitle = subtitleSource(attributes); subtitle && !subtitle->path().isEmpty())
        clip->openSubtitlePath(subtitle->path());
    // Must follow the loop over the clip's keys, which sets the watermark values that this call
    // hands on.
    clip->updateMovieWatermarkImageHelper();
}

// Returns at the first value refused, in the map's order, so one message names one key even when
// several are wrong.
QString MovieAttributes::invalidReason(const Platform::ValueMap &attributes)
{
    for (const auto &[key, value] : attributes) {
        // A key in none of the three lists is passed over, not refused; applyToMovie never looks
        // it up either.
        if (!movieAttributesKeys().contains(key) && !vcmovieAttributesKeys().contains(key)
            && !clipAttributesKeys().contains(key))
            continue;
        // Null passes for any key, whatever its kind.
        if (!value.isNull() && !fits(value, kindOf(key)))
            return QStringLiteral("\"movieAttributes\" has a value of the wrong type for \"%1\"")
                .arg(key);
        static const QStringList times = { QStringLiteral("trimStart"), QStringLiteral("trimStop"),
            QStringLiteral("fadeIn"), QStringLiteral("fadeOut") };
        // The kind check alone would let -1 through for "trimStart", since it is a number; here it
        // is refused. Both ends, 0 and maxMediaTime, are accepted.
        if (times.contains(key) && value.isNumber()
            && (value.toDouble() < 0 || value.toDouble() > double(ArchivedValues::maxMediaTime)))
            return QStringLiteral(
                "\"movieAttributes\" has a time outside 0 to 100 hours for \"%1\"")
                .arg(key);
        // A position of 1.5 passes as a number above and is refused here, while 0 and 1 are
        // accepted.
        if (key == kSubtitlePosition && !value.isNull() && !isSubtitlePosition(value))
            return QStringLiteral(
                "\"movieAttributes\" has a subtitle position outside 0 to 1 for \"%1\"")
                .arg(key);
    }
    return {};
}
