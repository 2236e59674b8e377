/*
 * Turns colours, fonts, gradients and pictures into archive values and back, and reads keys from
 * an unarchiver with checks on type and range. The parsing functions take null as the empty case
 * and report bad input by returning false, without touching a coder. The decode functions fetch
 * through decodeValue() and turn a mismatch into a failed coder, so their caller gets a default
 * and must look at the coder to learn of the error. The reason a picture was refused travels from
 * imageFromValue() to decodeImage() through KeyListCoding, beside the return value.
 */
#include "AppExtention/ArchivedValues.h"

#include "AppExtention/VelmoraLog.h"

#include <archive/KeyListCoding.h>
#include <archive/KeyedUnarchiver.h>
#include <graphics/BoundedPicture.h>
#include <menus/DVDLibraryResource.h>

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {

QString number(double v)
{
    // Seventeen significant digits let any finite double read back exactly; 0.1 is written as
    // 0.10000000000000001.
    return QString::number(v, 'g', 17);
}

// Numbers separated by spaces, each finite and within low..high; false for anything else.
bool numbersFrom(const QString &text, qsizetype count, double low, double high, double *out)
{
    // Skipping empty parts lets a gradient's second stop, " 1 0 0 1 1" after the split at ";",
    // still give five numbers.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Checked before anything is written, since out has room for just count numbers. A failure
    // further on may leave out partly filled, so callers pass a scratch array.
    if (parts.size() != count)
        return false;
    for (qsizetype i = 0; i < count; ++i) {
        bool ok = false;
        out[i] = parts.at(i).toDouble(&ok);
        if (!ok || !std::isfinite(out[i]) || out[i] < low || out[i] > high)
            return false;
    }
    return true;
}

} // namespace

Platform::Value ArchivedValues::colorValue(const QColor &color)
{
    // An invalid colour becomes null, which colorFromValue() turns back into an invalid colour.
    if (!color.isValid())
        return {};
    // A colour held in another model, such as HSV, is converted first so that the four components
    // are always RGBA.
    const QColor rgb = color.toRgb();
    return QStringList { number(rgb.redF()), number(rgb.greenF()), number(rgb.blueF()),
        number(rgb.alphaF()) }
        .join(QLatin1Char(' '));
}

bool ArchivedValues::colorFromValue(const Platform::Value &value, QColor &out)
{
    if (value.isNull()) {
        out = QColor();
        return true;
    }
    if (value.type() != Platform::Value::Type::String)
        return false;
    double c[4];
    if (!numbersFrom(value.toString(), 4, 0, 1, c))
        return false;
    out = QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
    return true;
}

Platform::Value ArchivedValues::fontValue(const QFont &font)
{
    // A font sized in pixels keeps its size: text is laid out at 72 dpi, a pixel a point.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : double(font.pixelSize());
    // The family goes last because it may contain spaces, and because a "%1" inside it would be
    // replaced by a later arg().
    return QStringLiteral("%1 %2 %3 %4")
        .arg(number(points))
        .arg(int(font.weight()))
        .arg(font.italic() ? 1 : 0)
        .arg(font.family());
}

QFont ArchivedValues::boundedFont(const QFont &font)
{
    if (font.pointSizeF() <= maxFontPointSize)
        return font;
    QFont bounded = font;
    bounded.setPointSizeF(maxFontPointSize);
    return bounded;
}

bool ArchivedValues::fontFromValue(const Platform::Value &value, QFont &out)
{
    if (value.isNull()) {
        out = QFont();
        return true;
    }
    if (value.type() != Platform::Value::Type::String)
        return false;
    // For "60 400 0 DejaVu Sans" the groups are "60", "400", "0" and "DejaVu Sans". The last space
    // is optional, so "60 400 0" also matches, with an empty family.
    static const QRegularExpression form(QStringLiteral("^(\\S+) (\\d+) ([01]) ?(.*)$"));
    const QRegularExpressionMatch match = form.match(value.toString());
    if (!match.hasMatch())
        return false;
    bool ok = false;
    const double points = match.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(points) || points <= 0 || points > maxFontPointSize)
        return false;
    const int weight = match.captured(2).toInt(&ok);
    // ok is false here for a run of digits too long for an int.
    if (!ok || weight < 1 || weight > 1000)
        return false;
    QFont font;
    // With an empty family the new font keeps the application's default one.
    if (!match.captured(4).isEmpty())
        font.setFamily(match.captured(4));
    font.setPointSizeF(points);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(match.captured(3) == QLatin1String("1"));
    out = font;
    return true;
}

Platform::Value ArchivedValues::gradientValue(const QGradientStops &stops)
{
    QStringList parts;
    for (const QGradientStop &stop : stops) {
        const QColor c = stop.second.toRgb();
        parts.append(QStringList { number(stop.first), number(c.redF()), number(c.greenF()),
            number(c.blueF()), number(c.alphaF()) }
                         .join(QLatin1Char(' ')));
    }
    // No stops must become null: an empty string would split into one empty part on reading and be
    // refused for not having five numbers.
    return parts.isEmpty() ? Platform::Value() : Platform::Value(parts.join(QStringLiteral("; ")));
}

bool ArchivedValues::gradientFromValue(const Platform::Value &value, QGradientStops &out)
{
    if (value.isNull()) {
        out.clear();
        return true;
    }
    if (value.type() != Platform::Value::Type::String)
        return false;
    // "0 1 0 0 1; 1 0 0 1 1" gives two parts, one for each stop. The limit is tested on the parts,
    // before any is parsed.
    const QStringList parts = value.toString().split(QLatin1Char(';'));
    if (parts.size() > maxGradientStops)
        return false;
    // Stops gather in a local list so that a bad one late in the string leaves out as it was.
    QGradientStops stops;
    for (const QString &part : parts) {
        double s[5];
        if (!numbersFrom(part, 5, 0, 1, s))
            return false;
        stops.append(
            { s[0], QColor::fromRgbF(float(s[1]), float(s[2]), float(s[3]), float(s[4])) });
    }
    out = stops;
    return true;
}

Platform::Value ArchivedValues::imageValue(const QImage &image)
{
    const QByteArray png = DVDLibraryResource::pngData(image);
    // Empty PNG data is stored as null, which reads back as a null picture.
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
    // Checked by its header before decoding: a few KB may claim hundreds of MiB of pixels.
    QString why;
    QImage image = Platform::BoundedPicture::decode(value.toData(), maxPictureSize, &why);
    if (image.isNull()) {
        qCWarning(lcVelmora).noquote() << "archived picture not decoded:" << why;
        // The bool result cannot say why decoding failed, so the reason is left for decodeImage()
        // to put in the coder's error.
        Platform::KeyListCoding::noteRefusal(why);
        return false;
    }
    out = image;
    return true;
}

bool ArchivedValues::checkListCount(
    Platform::KeyedUnarchiver &coder, const QString &key, size_t count)
{
    // The limit itself is allowed: 10000 entries pass, 10001 fail the coder.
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
    // Both ends are allowed. The largest time is 360000 s, or 360000000000 microseconds, so the
    // sum of two is far inside int64_t.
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
    // After a failure every further key reads as null, so the remaining decode calls fall through
    // to their defaults without reporting a second error.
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
    // Null means an absent key or a coder that has already failed, and neither is a type error;
    // both give 0.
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
    // Drops a reason left by an earlier picture. Otherwise a value here that is not data at all,
    // for which imageFromValue() notes no reason, would be reported with that older one.
    Platform::KeyListCoding::takeRefusal();
    // A coder that failed while fetching the value keeps its own error.
    if (!imageFromValue(decodeValue(coder, key), out) && !coder.failed()) {
        const QString why = Platform::KeyListCoding::takeRefusal();
        // No reason noted means that the value was not data; a noted one means that the data did
        // not decode as a picture.
        if (why.isEmpty())
            wrongType(coder, key);
        else
            coder.fail(QStringLiteral("the picture \"%1\" cannot be read: %2").arg(key, why));
    }
    return out;
}

Platform::ValueMap ArchivedValues::decodeMap(Platform::KeyedUnarchiver &coder, const QString &key)
{
    const Platform::Value value = decodeValue(coder, key);
    if (!value.isNull() && value.type() != Platform::Value::Type::Map)
        wrongType(coder, key);
    return value.toMap();
}
