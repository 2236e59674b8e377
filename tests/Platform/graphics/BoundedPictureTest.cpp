#include "TestSupport.h"

#include <graphics/BoundedPicture.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

using Platform::BoundedPicture;

namespace {

QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QImage filled(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

} // namespace

// A picture from a project or a template is checked by the size in its header before a
// pixel is decoded: over the cap it is refused, larger than its display size it is scaled.
TEST(BoundedPicture, HeaderSizeDecidesBeforeDecoding)
{
    const QSize display(720, 480);
    const struct
    {
        const char *name;
        QByteArray bytes;
        QSize size; // invalid: refused
        const char *error;
    } cases[] = {
        { "fits", pngOf(filled(320, 200)), QSize(320, 200), "" },
        { "exactly the display", pngOf(filled(720, 480)), QSize(720, 480), "" },
        { "wide", pngOf(filled(2880, 480)), QSize(720, 120), "" },
        { "tall", pngOf(filled(100, 1920)), QSize(25, 480), "" },
        { "not a picture", QByteArray("no picture here"), QSize(), "the picture's size cannot" },
        { "empty", QByteArray(), QSize(), "the picture is empty" },
        { "truncated", pngOf(filled(64, 64)).left(60), QSize(), "the picture" },
    };
    for (const auto &c : cases) {
        QString error = QStringLiteral("stale");
        const QImage image = BoundedPicture::decode(c.bytes, display, &error);
        EXPECT_EQ(image.isNull(), !c.size.isValid()) << c.name;
        if (c.size.isValid()) {
            EXPECT_EQ(image.size(), c.size) << c.name;
        }
        if (*c.error) {
            EXPECT_TRUE(error.startsWith(QLatin1String(c.error)))
                << c.name << ": " << error.toStdString();
        } else {
            EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
        }
    }
    // No display size: decoded as it is.
    EXPECT_EQ(BoundedPicture::decode(pngOf(filled(900, 10)), QSize()).size(), QSize(900, 10));
}

TEST(HostileInput, PictureBombsAreRefusedFromTheirHeader)
{
    // 126 KB of PNG that decode to 124 MiB.
    const QString bomb = TestSupport::badInput(QStringLiteral("F13-png-5800x5600-124MiB.png"));
    ASSERT_FALSE(bomb.isEmpty());
    QFile file(bomb);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const bool fromFile : { false, true }) {
        QString error;
        QImage image;
        const TestSupport::Cost cost = TestSupport::costOf([&] {
            image = fromFile ? BoundedPicture::decodeFile(bomb, QSize(2048, 2048), &error)
                             : BoundedPicture::decode(bytes, QSize(2048, 2048), &error);
        });
        EXPECT_TRUE(image.isNull());
        EXPECT_TRUE(error.contains("the picture is 5800 by 5600 pixels, more than 16 million"))
            << error.toStdString();
        EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LT(cost.peakBytes, int64_t(16) * 1024 * 1024);
    }
    // A picture file that is a device is not read at all.
    const QString zero = TestSupport::scratchDir() + QStringLiteral("/zero-picture.png");
    QFile::remove(zero);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    QString error;
    EXPECT_TRUE(BoundedPicture::decodeFile(zero, QSize(720, 480), &error).isNull());
    EXPECT_TRUE(error.endsWith("not a regular file")) << error.toStdString();
}
