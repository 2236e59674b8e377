#pragma once

#include <archive/ValueTraits.h>

#include <QColor>
#include <QFont>
#include <QGradient>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {
class KeyedUnarchiver;
}

// How the project archive holds the values that have no property-list form of their own,
// and the limits it sets on what a project file may ask for.
//
// One encoding for each, checked when read (anything else is refused as a value of the wrong
// type, as the archive layer refuses other wrong values); numbers as "%.17g" writes them in
// the C locale:
// - a colour: the string of its four RGBA components from 0 to 1, "0 0 1 1";
// - a picture: PNG data;
// - a font: the string "<point size> <weight> <italic> <family>", "60 400 0 DejaVu Sans":
//   point size above 0 and at most maxFontPointSize, weight 1 to 1000 (QFont's), italic 0 or
//   1, the family the rest of the string (empty for the default family);
// - a gradient (its colour stops, from the first colour to the last): the string of its
//   stops separated by ";", each "<position> <r> <g> <b> <a>", all from 0 to 1:
//   "0 1 0 0 1; 1 0 0 1 1"; at most maxGradientStops stops; an empty list is no gradient.
class ArchivedValues
{
public:
    static Platform::Value colorValue(const QColor &color);
    // Null gives an invalid colour; false, out unchanged, for anything but such a string.
    static bool colorFromValue(const Platform::Value &value, QColor &out);

    static Platform::Value imageValue(const QImage &image);
    // Null gives a null picture; false for anything but data that decodes as a picture.
    static bool imageFromValue(const Platform::Value &value, QImage &out);

    // Larger than any text a menu page can show, small enough that a picture of one letter
    // of it can be made.
    static constexpr double maxFontPointSize = 1000;
    static Platform::Value fontValue(const QFont &font);
    // Null gives the default font; false, out unchanged, for anything but such a string.
    static bool fontFromValue(const Platform::Value &value, QFont &out);
    // The font with its point size held at maxFontPointSize: what a font's setter stores,
    // so that every font saved opens again.
    static QFont boundedFont(const QFont &font);

    static constexpr qsizetype maxGradientStops = 64;
    // Null for no stops.
    static Platform::Value gradientValue(const QGradientStops &stops);
    // Null gives no stops; false, out unchanged, for anything but such a string.
    static bool gradientFromValue(const Platform::Value &value, QGradientStops &out);

    // No list of a project (sources, pages, titles, clips, items, photos, music) holds more;
    // a project file that asks for more is refused before anything is opened for it.
    static constexpr size_t maxListCount = 10000;
    // An archived picture (a menu still, a button or photo thumbnail) is shown no larger
    // than a menu canvas: larger ones are scaled down as they are decoded.
    static constexpr QSize maxPictureSize { 2048, 2048 };
    // Fails the coder when the list under key is longer; returns whether it is not.
    static bool checkListCount(Platform::KeyedUnarchiver &coder, const QString &key, size_t count);

    // Media times from a project file lie within 0 to 100 hours (no disc holds more), so no
    // sum or difference of two of them overflows; microseconds, and seconds.
    static constexpr int64_t maxMediaTime = int64_t(360000) * 1000000;
    static constexpr double maxMediaSeconds = 360000;
    // Fail the coder for a time outside that range (or a non-finite one); return whether
    // the time is in it.
    static bool checkMediaTime(Platform::KeyedUnarchiver &coder, const QString &key, int64_t time);
    static bool checkMediaSeconds(
        Platform::KeyedUnarchiver &coder, const QString &key, double seconds);

    // Checked readings for classes that decode their keys themselves. An absent key gives
    // 0, false, an empty string, an empty size, a null picture, null or an empty list; a
    // value of another kind fails the coder (and gives the same).
    static double decodeDouble(Platform::KeyedUnarchiver &coder, const QString &key);
    static bool decodeBool(Platform::KeyedUnarchiver &coder, const QString &key);
    static int64_t decodeInt64(Platform::KeyedUnarchiver &coder, const QString &key);
    static QString decodeString(Platform::KeyedUnarchiver &coder, const QString &key);
    static QSizeF decodeSize(Platform::KeyedUnarchiver &coder, const QString &key);
    static QImage decodeImage(Platform::KeyedUnarchiver &coder, const QString &key);
    static Platform::ValueMap decodeMap(Platform::KeyedUnarchiver &coder, const QString &key);
    // An object of class T (or null).
    template <class T>
    static std::shared_ptr<T> decodeObject(Platform::KeyedUnarchiver &coder, const QString &key)
    {
        std::shared_ptr<T> out;
        if (!Platform::ValueTraits<std::shared_ptr<T>>::fromValue(decodeValue(coder, key), out))
            wrongType(coder, key);
        return out;
    }
    // A list of objects of class T, at most maxListCount long; a null entry is refused.
    template <class T>
    static std::vector<std::shared_ptr<T>> decodeList(
        Platform::KeyedUnarchiver &coder, const QString &key)
    {
        std::vector<std::shared_ptr<T>> out;
        const Platform::Value value = decodeValue(coder, key);
        if (value.isNull())
            return out;
        if (value.type() != Platform::Value::Type::List) {
            wrongType(coder, key);
            return out;
        }
        if (!checkListCount(coder, key, value.toList().size()))
            return out;
        for (const Platform::Value &item : value.toList()) {
            auto typed = item.toObject<T>();
            if (!typed) {
                wrongType(coder, key);
                return {};
            }
            out.push_back(std::move(typed));
        }
        return out;
    }

private:
    static Platform::Value decodeValue(Platform::KeyedUnarchiver &coder, const QString &key);
    static void wrongType(Platform::KeyedUnarchiver &coder, const QString &key);
};

// A non-owning link to an object of one of several classes, as a property type: decoding a
// link to any other class fails. The property's accessors convert to and from it.
template <class... Allowed> struct ObjectLink
{
    std::weak_ptr<Platform::Object> object;
};

namespace Platform {

template <class... Allowed> struct ValueTraits<ObjectLink<Allowed...>>
{
    static Value toValue(const ObjectLink<Allowed...> &v) { return Value(v.object.lock()); }
    static bool fromValue(const Value &v, ObjectLink<Allowed...> &out)
    {
        if (v.isNull()) {
            out.object.reset();
            return true;
        }
        const ObjectPtr object = v.toObject();
        if (!object || !(std::dynamic_pointer_cast<Allowed>(object) || ...))
            return false;
        out.object = object;
        return true;
    }
};

// An optional value: null when empty.
template <class T> struct ValueTraits<std::optional<T>>
{
    static Value toValue(const std::optional<T> &v)
    {
        return v ? ValueTraits<T>::toValue(*v) : Value();
    }
    static bool fromValue(const Value &v, std::optional<T> &out)
    {
        if (v.isNull()) {
            out.reset();
            return true;
        }
        T typed {};
        if (!ValueTraits<T>::fromValue(v, typed))
            return false;
        out = std::move(typed);
        return true;
    }
};

template <> struct ValueTraits<QColor>
{
    static Value toValue(const QColor &v) { return ArchivedValues::colorValue(v); }
    static bool fromValue(const Value &v, QColor &out)
    {
        return ArchivedValues::colorFromValue(v, out);
    }
};

template <> struct ValueTraits<QFont>
{
    static Value toValue(const QFont &v) { return ArchivedValues::fontValue(v); }
    static bool fromValue(const Value &v, QFont &out)
    {
        return ArchivedValues::fontFromValue(v, out);
    }
};

template <> struct ValueTraits<QGradientStops>
{
    static Value toValue(const QGradientStops &v) { return ArchivedValues::gradientValue(v); }
    static bool fromValue(const Value &v, QGradientStops &out)
    {
        return ArchivedValues::gradientFromValue(v, out);
    }
};

template <> struct ValueTraits<QImage>
{
    static Value toValue(const QImage &v) { return ArchivedValues::imageValue(v); }
    static bool fromValue(const Value &v, QImage &out)
    {
        return ArchivedValues::imageFromValue(v, out);
    }
};

} // namespace Platform
