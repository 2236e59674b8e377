/*
 * Checks pictures against one stored image by their raw bytes. add keeps them in call order, and
 * atlas and differences both walk that order with a running top row, so a picture's place in the
 * file follows from the heights of those before it. Inserting, removing or resizing one therefore
 * moves the bands behind it, and the reference has to be recorded again.
 */
#include "PixelReference.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace TestSupport {

PixelReference::PixelReference(const QString &name)
    : m_name(name)
{
}

QString PixelReference::path(const QString &name)
{
    return QStringLiteral(VELMORA_TEST_FIXTURES_DIR "/pixels/") + name + QStringLiteral(".png");
}

void PixelReference::add(const QString &label, const QImage &picture)
{
    m_pictures.emplace_back(label, picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied));
}

QImage PixelReference::atlas() const
{
    // Pictures of 4x2 and 3x5 make a 4x7 atlas with the second starting at row 2. The minimum of 1
    // each way gives an empty set a 1x1 image, not a null one.
    int width = 1, height = 0;
    for (const auto &[label, picture] : m_pictures) {
        width = std::max(width, picture.width());
        height += picture.height();
    }
    QImage atlas(width, std::max(height, 1), QImage::Format_RGBA8888);
    atlas.fill(Qt::transparent);
    int top = 0;
    for (const auto &[label, picture] : m_pictures) {
        for (int y = 0; y < picture.height(); ++y)
            std::copy_n(picture.constScanLine(y), picture.width() * 4, atlas.scanLine(top + y));
        top += picture.height();
    }
    return atlas;
}

std::vector<std::pair<QString, int>> PixelReference::differences() const
{
    std::vector<std::pair<QString, int>> result;
    const QImage stored = QImage(path(m_name)).convertToFormat(QImage::Format_RGBA8888);
    int top = 0;
    for (const auto &[label, picture] : m_pictures) {
        int worst = -1;
        if (!stored.isNull() && top + picture.height() <= stored.height()
            && picture.width() <= stored.width()) {
            worst = 0;
            for (int y = 0; y < picture.height(); ++y) {
                const uchar *a = picture.constScanLine(y);
                const uchar *b = stored.constScanLine(top + y);
                for (int i = 0; i < picture.width() * 4; ++i)
                    worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
            }
        }
        result.emplace_back(label, worst);
        // Moves on even when this picture had no band to compare with, so that top matches the
        // layout atlas() gives the next one.
        top += picture.height();
    }
    return result;
}

QStringList PixelReference::check(int tolerance) const
{
    if (qEnvironmentVariableIntValue("VELMORA_RECORD_PIXELS") == 1) {
        QDir().mkpath(QFileInfo(path(m_name)).absolutePath());
        if (!atlas().save(path(m_name), "PNG", 9))
            return { QStringLiteral("cannot write ") + path(m_name) };
        return {};
    }
    const QImage stored(path(m_name));
    if (stored.isNull())
        return { QStringLiteral("no reference ") + path(m_name) };
    QStringList failures;
    // differences() looks only at the area each picture covers, so extra rows or columns in the
    // reference show up only here.
    if (stored.size() != atlas().size())
        failures << QStringLiteral("the reference is %1x%2, the pictures make %3x%4")
                        .arg(stored.width())
                        .arg(stored.height())
                        .arg(atlas().width())
                        .arg(atlas().height());
    for (const auto &[label, worst] : differences()) {
        // The -1 of an uncompared picture would pass as within tolerance, hence its own test. With
        // a tolerance of 2, a difference of 2 passes and 3 fails.
        if (worst < 0 || worst > tolerance)
            failures << QStringLiteral("%1: differs by %2").arg(label).arg(worst);
    }
    return failures;
}

} // namespace TestSupport
