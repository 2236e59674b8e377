#include "AppExtention/Convert/MovieAttributes.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/Clip/MovieTrimItem.h"
#include "AppExtention/Convert/Clip/VCMovie.h"

#include <archive/KeyValueTable.h>
#include <archive/Object.h>
#include <timeline/PlayableMovie.h>

namespace {

enum class Kind { Number, String, TrimList, Color, Image, Font };

Kind kindOf(const QString &key)
{
    static const QStringList strings
        = { QStringLiteral("effectName"), QStringLiteral("cropRectString"),
              QStringLiteral("outputVideoSizeString"), QStringLiteral("watermarkText"),
              QStringLiteral("watermarkRectString"), QStringLiteral("watermarkTextSizeString") };
    if (strings.contains(key))
        return Kind::String;
    if (key == QLatin1String("trimArray"))
        return Kind::TrimList;
    if (key == QLatin1String("watermarkTextColor"))
        return Kind::Color;
    if (key == QLatin1String("watermarkImage"))
        return Kind::Image;
    if (key == QLatin1String("watermarkTextFont"))
        return Kind::Font;
    return Kind::Number;
}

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
        return value.type() == T::List && value.toList().size() <= ArchivedValues::maxListCount
            && Platform::ValueTraits<decltype(ranges)>::fromValue(value, ranges);
    }
    case Kind::Color: {
        QColor color;
        return ArchivedValues::colorFromValue(value, color);
    }
    case Kind::Image:
        return value.type() == T::Data;
    case Kind::Font:
        return value.type() == T::String || value.type() == T::Data;
    }
    return false;
}

bool hasKey(const Platform::Object &object, const QString &key)
{
    return object.keyValueTable().find(key) != nullptr;
}

} // namespace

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

std::optional<Platform::ValueMap> MovieAttributes::attributesOfMovie(
    const std::shared_ptr<VCMovie> &clip)
{
    const auto movie = clip ? clip->movie() : nullptr;
    if (!movie)
        return std::nullopt;
    Platform::ValueMap attributes;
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
    return attributes;
}

void MovieAttributes::applyToMovie(
    const std::optional<Platform::ValueMap> &attributes, const std::shared_ptr<VCMovie> &clip)
{
    const auto movie = clip ? clip->movie() : nullptr;
    if (!attributes || !movie)
        return;
    if (auto *object = dynamic_cast<Platform::Object *>(movie.get())) {
        for (const QString &key : movieAttributesKeys()) {
            const auto it = attributes->find(key);
            if (it != attributes->end() && hasKey(*object, key))
                object->setValueForKey(key, it->second);
        }
    }
    for (const QString &key : vcmovieAttributesKeys()) {
        if (!hasKey(*clip, key))
            continue;
        const auto it = attributes->find(key);
        clip->setValueForKey(key, it == attributes->end() ? Platform::Value() : it->second);
    }
}

QString MovieAttributes::invalidReason(const Platform::ValueMap &attributes)
{
    for (const auto &[key, value] : attributes) {
        if (!movieAttributesKeys().contains(key) && !vcmovieAttributesKeys().contains(key))
            continue;
        if (!value.isNull() && !fits(value, kindOf(key)))
            return QStringLiteral("\"movieAttributes\" has a value of the wrong type for \"%1\"")
                .arg(key);
        static const QStringList times = { QStringLiteral("trimStart"), QStringLiteral("trimStop"),
            QStringLiteral("fadeIn"), QStringLiteral("fadeOut") };
        if (times.contains(key) && value.isNumber()
            && (value.toDouble() < 0 || value.toDouble() > double(ArchivedValues::maxMediaTime)))
            return QStringLiteral(
                "\"movieAttributes\" has a time outside 0 to 100 hours for \"%1\"")
                .arg(key);
    }
    return {};
}
