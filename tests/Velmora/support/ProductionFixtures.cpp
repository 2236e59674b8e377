#include "support/ProductionFixtures.h"

#include "TestSupport.h"

#include <slideshow/PhotoItem.h>
#include <slideshow/RenderItem.h>
#include <slideshow/SlideshowItem.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace ProductionFixtures {

QString music(int seconds)
{
    return TestSupport::mediaFixture(QStringLiteral("velmora-music-%1s.wav").arg(seconds),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
            QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
            QStringLiteral("pcm_s16le") });
}

QString solidPhoto(const QColor &colour)
{
    const QString dir = TestSupport::buildDir() + QStringLiteral("/fixtures");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/velmora-photo-%1.png").arg(colour.name().mid(1));
    if (!QFileInfo::exists(path)) {
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(colour);
        const QString partial
            = path + QStringLiteral(".partial-%1.png").arg(QCoreApplication::applicationPid());
        if (picture.save(partial, "PNG") && !QFile::rename(partial, path))
            QFile::remove(partial);
    }
    return QFileInfo::exists(path) ? path : QString();
}

std::shared_ptr<RenderItem> solidSlideshow(const QColor &colour, int count, double perPhoto)
{
    PhotoItem::updateAppTempPath(TestSupport::scratchDir() + QStringLiteral("/slideshow-work"));
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << solidPhoto(colour);
    auto item = RenderItem::renderItemWithPhotoPaths(paths);
    if (item && item->oSlideshowItem())
        item->oSlideshowItem()->setDDuration(perPhoto);
    return item;
}

} // namespace ProductionFixtures
