/*
 * Turns the bytes of an encoded picture into an upright QImage no larger than asked, after judging
 * from the header alone whether decoding is affordable. decode and decodedSize both go through
 * planOf, so the size announced, the size delivered and the refusals come from one calculation.
 * The file variants first read the file through BoundedFile and then hand the bytes to the
 * in-memory ones. Nothing is kept between calls.
 */
#include "graphics/BoundedPicture.h"

#include "base/BoundedFile.h"

#include <QBuffer>
#include <QImageReader>

namespace Platform {

namespace {

int64_t pixelsOf(const QSize &size)
{
    // Widened before multiplying: 50000 by 50000 is 2.5 billion, which overflows an int.
    return int64_t(size.width()) * size.height();
}

// The size a picture of upright pixels is shown at within maxSize: fitted, never enlarged.
QSize shownSize(const QSize &upright, const QSize &maxSize)
{
    if (!maxSize.isValid() || maxSize.isEmpty()
        || (upright.width() <= maxSize.width() && upright.height() <= maxSize.height()))
        return upright;
    // Fitting a very thin picture can round a side to nothing: 10000 by 10 within 100 by 100
    // becomes 100 by 0, which expandedTo lifts to 100 by 1.
    return upright.scaled(maxSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

int64_t BoundedPicture::decodedPixels(
    const QByteArray &format, const QSize &source, const QSize &target)
{
    // libjpeg decodes at 1/2, 1/4 or 1/8 of the size; Qt picks the smallest of them that is
    // still no smaller than the target, then scales the rest of the way.
    if (format == "jpeg" && target.width() < source.width() && target.height() < source.height()) {
        // Tried smallest first. A 6000 by 4000 source with a target of 1000 by 667 is too small at
        // an eighth (750 by 500) but large enough at a quarter, so 1500 by 1000 is counted instead
        // of 24 million pixels.
        for (const int denominator : { 8, 4, 2 }) {
            const QSize reduced((source.width() + denominator - 1) / denominator,
                (source.height() + denominator - 1) / denominator);
            if (reduced.width() >= target.width() && reduced.height() >= target.height())
                return pixelsOf(reduced);
        }
    }
    return pixelsOf(source);
}

namespace {

// What a picture's header says of its decoding: the size it is shown at and the size its
// reader is asked for (upright and stored orientation), or why it is refused.
struct Plan
{
    QSize stored;
    QSize shown;
    QSize target;
    QString refusal;
};

Plan planOf(QImageReader &reader, const QSize &maxSize)
{
    Plan plan;
    // Stays set on the reader after planning: the read in decode relies on it to come out upright.
    reader.setAutoTransform(true);
    plan.stored = reader.size();
    if (!plan.stored.isValid() || plan.stored.isEmpty()) {
        plan.refusal = QStringLiteral("the picture's size cannot be read");
        return plan;
    }
    // The Rotate90 bit is also part of Rotate270, so this catches both quarter turns; flips and
    // half turns keep the sides as they are.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? plan.stored.transposed() : plan.stored;
    plan.shown = shownSize(upright, maxSize);
    // The reader scales before it turns the picture, so the size it is asked for has the stored
    // orientation.
    plan.target = turned ? plan.shown.transposed() : plan.shown;
    const int64_t decoded
        = BoundedPicture::decodedPixels(reader.format(), plan.stored, plan.target);
    const bool reduced = decoded < pixelsOf(plan.stored);
    // A 20000 by 10000 JPEG read at an eighth holds about 3 million pixels and passes; the same
    // picture asked for at full size would hold 200 million and is refused.
    if ((reduced && pixelsOf(plan.stored) > BoundedPicture::maxReducedSourcePixels)
        || decoded > BoundedPicture::maxDecodedPixels)
        plan.refusal = QStringLiteral("the picture is %1 by %2 pixels, more than %3 million")
                           .arg(plan.stored.width())
                           .arg(plan.stored.height())
                           .arg((reduced ? BoundedPicture::maxReducedSourcePixels
                                         : BoundedPicture::maxDecodedPixels)
                               / 1000000);
    return plan;
}

} // namespace

QImage BoundedPicture::decode(const QByteArray &bytes, const QSize &maxSize, QString *error)
{
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return QImage();
    };
    if (bytes.isEmpty())
        return refuse(QStringLiteral("the picture is empty"));
    QByteArray data = bytes; // shared, not copied: the buffer only reads it
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const Plan plan = planOf(reader, maxSize);
    if (!plan.refusal.isEmpty())
        return refuse(plan.refusal);
    if (plan.target != plan.stored)
        reader.setScaledSize(plan.target);
    QImage image = reader.read();
    if (image.isNull())
        return refuse(
            QStringLiteral("the picture cannot be decoded: %1").arg(reader.errorString()));
    // Whatever size the reader produced, the picture leaves at the planned one, which is what
    // decodedSize reports.
    if (image.size() != plan.shown)
        image = image.scaled(plan.shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (error)
        error->clear();
    return image;
}

QSize BoundedPicture::decodedSize(const QByteArray &bytes, const QSize &maxSize)
{
    if (bytes.isEmpty())
        return QSize(0, 0);
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const Plan plan = planOf(reader, maxSize);
    return plan.refusal.isEmpty() ? plan.shown : QSize(0, 0);
}

QSize BoundedPicture::decodedSizeOfFile(const QString &path, const QSize &maxSize)
{
    QString why;
    const QByteArray bytes = BoundedFile::read(path, maxFileBytes, "picture", &why);
    return why.isEmpty() ? decodedSize(bytes, maxSize) : QSize(0, 0);
}

QImage BoundedPicture::decodeFile(const QString &path, const QSize &maxSize, QString *error)
{
    QString why;
    const QByteArray bytes = BoundedFile::read(path, maxFileBytes, "picture", &why);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return {};
    }
    // decode clears why on success, so an empty why below means that the picture was decoded.
    QImage image = decode(bytes, maxSize, &why);
    if (error)
        *error = why.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(path, why);
    return image;
}

} // namespace Platform
