#include "AppExtention/ArchivedValues.h"

#include <archive/KeyedUnarchiver.h>
#include <menus/DVDLibraryResource.h>

#include <QBuffer>
#include <QImageReader>
#include <QStringList>

#include <cmath>

Platform::Value ArchivedValues::colorValue(const QColor &color)
{
    if (!color.isValid())
        return {};
    const QColor rgb = color.toRgb();
    return QStringLiteral("%1 %2 %3 %4")
        .arg(rgb.redF(), 0, 'g', 17)
        .arg(rgb.greenF(), 0, 'g', 17)
        .arg(rgb.blueF(), 0, 'g', 17)
        .arg(rgb.alphaF(), 0, 'g', 17);
}

bool ArchivedValues::colorFromValue(const Platform::Value &value, QColor &out)
{
    if (value.isNull()) {
        out = QColor();
        return true;
    }
    if (value.type() != Platform::Value::Type::String)
        return false;
    const QStringList parts = value.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    double c[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        c[i] = parts.at(i).toDouble(&ok);
        if (!ok || !std::isfinite(c[i]) || c[i] < 0 || c[i] > 1)
            return false;
    }
    out = QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
    return true;
}

Platform::Value ArchivedValues::fontValue(const QFont &font)
{
    return font.toString();
}

bool ArchivedValues::fontFromValue(const Platform::Value &value, QFont &out)
{
    if (value.isNull()) {
        out = QFont();
        return true;
    }
    if (value.type() != Platform::Value::Type::String)
        return false;
    QFont font;
    if (!font.fromString(value.toString()))
        return false;
    // A size in pixels (pointSizeF -1) or points; either is what the text is drawn at.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    if (!(size > 0 && size <= maxFontSize))
        return false;
    out = font;
    return true;
}

Platform::Value ArchivedValues::imageValue(const QImage &image)
{
    const QByteArray png = DVDLibraryResource::pngData(image);
    return png.isEmpty() ? Platform::Value() : Platform::Value(png);
}

bool ArchivedValues::imageFromValue(const Platform::Value &value, QImage &out)
{
    if (value.isNull()) {
        out = QImage();
        return true;
    }
    if (value.type() != Platform::Value::Type::Data)
        return false;
    QByteArray bytes = value.toData();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The reader's allocation limit keeps a crafted picture from asking for gigabytes.
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull())
        return false;
    out = image;
    return true;
}

bool ArchivedValues::checkListCount(
    Platform::KeyedUnarchiver &coder, const QString &key, size_t count)
{
    if (count <= maxListCount)
        return true;
    coder.fail(QStringLiteral("\"%1\" holds %2 entries; a project holds at most %3")
                   .arg(key)
                   .arg(count)
                   .arg(maxListCount));
    return false;
}

bool ArchivedValues::checkMediaTime(
    Platform::KeyedUnarchiver &coder, const QString &key, int64_t time)
{
    if (time >= 0 && time <= maxMediaTime)
        return true;
    coder.fail(QStringLiteral("\"%1\" is a time outside 0 to 100 hours").arg(key));
    return false;
}

bool ArchivedValues::checkMediaSeconds(
    Platform::KeyedUnarchiver &coder, const QString &key, double seconds)
{
    if (std::isfinite(seconds) && seconds >= 0 && seconds <= maxMediaSeconds)
        return true;
    coder.fail(QStringLiteral("\"%1\" is a time outside 0 to 100 hours").arg(key));
    return false;
}

Platform::Value ArchivedValues::decodeValue(Platform::KeyedUnarchiver &coder, const QString &key)
{
    if (coder.failed() || !coder.containsValueForKey(key))
        return {};
    return coder.decodeObject(key);
}

void ArchivedValues::wrongType(Platform::KeyedUnarchiver &coder, const QString &key)
{
    coder.fail(QStringLiteral("\"%1\" has a value of the wrong type").arg(key));
}

double ArchivedValues::decodeDouble(Platform::KeyedUnarchiver &coder, const QString &key)
{
    const Platform::Value value = decodeValue(coder, key);
    if (!value.isNull() && !value.isNumber())
        wrongType(coder, key);
    return value.isNumber() ? value.toDouble() : 0.0;
}

bool ArchivedValues::decodeBool(Platform::KeyedUnarchiver &coder, const QString &key)
{
    const Platform::Value value = decodeValue(coder, key);
    if (!value.isNull() && !value.isNumber())
        wrongType(coder, key);
    return value.isNumber() && value.toBool();
}

int64_t ArchivedValues::decodeInt64(Platform::KeyedUnarchiver &coder, const QString &key)
{
    const Platform::Value value = decodeValue(coder, key);
    if (!value.isNull() && !value.isNumber())
        wrongType(coder, key);
    return value.isNumber() ? value.toInt64() : 0;
}

QString ArchivedValues::decodeString(Platform::KeyedUnarchiver &coder, const QString &key)
{
    QString out;
    if (!Platform::ValueTraits<QString>::fromValue(decodeValue(coder, key), out))
        wrongType(coder, key);
    return out;
}

QSizeF ArchivedValues::decodeSize(Platform::KeyedUnarchiver &coder, const QString &key)
{
    QSizeF out;
    if (!Platform::ValueTraits<QSizeF>::fromValue(decodeValue(coder, key), out))
        wrongType(coder, key);
    return out;
}

QImage ArchivedValues::decodeImage(Platform::KeyedUnarchiver &coder, const QString &key)
{
    QImage out;
    if (!imageFromValue(decodeValue(coder, key), out))
        wrongType(coder, key);
    return out;
}

Platform::ValueMap ArchivedValues::decodeMap(Platform::KeyedUnarchiver &coder, const QString &key)
{
    const Platform::Value value = decodeValue(coder, key);
    if (!value.isNull() && value.type() != Platform::Value::Type::Map)
        wrongType(coder, key);
    return value.toMap();
}
