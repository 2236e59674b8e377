#include "TestSupport.h"

#include <graphics/BoundedPicture.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTransform>

#include <cstdlib>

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
        QSize header; // what the header alone gives
    } cases[] = {
        { "fits", pngOf(filled(320, 200)), QSize(320, 200), "", QSize(320, 200) },
        { "exactly the display", pngOf(filled(720, 480)), QSize(720, 480), "", QSize(720, 480) },
        { "wide", pngOf(filled(2880, 480)), QSize(720, 120), "", QSize(720, 120) },
        { "tall", pngOf(filled(100, 1920)), QSize(25, 480), "", QSize(25, 480) },
        { "not a picture", QByteArray("no picture here"), QSize(), "the picture's size cannot",
            QSize(0, 0) },
        { "empty", QByteArray(), QSize(), "the picture is empty", QSize(0, 0) },
        { "truncated", pngOf(filled(64, 64)).left(60), QSize(), "the picture", QSize(0, 0) },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(BoundedPicture::decodedSize(c.bytes, display), c.header) << c.name;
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

// Cameras' pictures are larger than any page shows: they are decoded reduced (a JPEG at a
// fraction of its size, a PNG whole within the cap), turned upright by their EXIF
// orientation, and fitted to the size asked for, in bounded time and memory.
TEST(BoundedPicture, CameraPicturesAreDecodedReducedAndUpright)
{
    const QString png24 = TestSupport::mediaFixture(QStringLiteral("camera-6000x4000.png"),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=size=6000x4000:rate=1"), QStringLiteral("-frames:v"),
            QStringLiteral("1") });
    const struct
    {
        const char *name;
        QString path;
        QSize size;
    } cases[] = {
        { "24 MP JPEG", TestSupport::cameraPhoto(6000, 4000, 1), QSize(2048, 1365) },
        { "24 MP JPEG held upright", TestSupport::cameraPhoto(6000, 4000, 6), QSize(1365, 2048) },
        { "48 MP JPEG held upright", TestSupport::cameraPhoto(8000, 6000, 6), QSize(1536, 2048) },
        { "24 MP PNG", png24, QSize(2048, 1365) },
    };
    for (const auto &c : cases) {
        ASSERT_FALSE(c.path.isEmpty()) << c.name;
        QString error = QStringLiteral("stale");
        QImage image;
        const TestSupport::Cost cost = TestSupport::costOf(
            [&] { image = BoundedPicture::decodeFile(c.path, QSize(2048, 2048), &error); });
        EXPECT_EQ(image.size(), c.size) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
        EXPECT_EQ(BoundedPicture::decodedSizeOfFile(c.path, QSize(2048, 2048)), c.size) << c.name;
        EXPECT_LT(cost.seconds, 2.0) << c.name;
        EXPECT_LT(cost.peakBytes, int64_t(256) * 1024 * 1024) << c.name;
    }
    // The orientation turns the pixels too: turned back, the photo held upright shows the
    // same picture as the one taken level.
    const QImage turned
        = BoundedPicture::decodeFile(TestSupport::cameraPhoto(6000, 4000, 6), QSize(600, 600));
    const QImage level
        = BoundedPicture::decodeFile(TestSupport::cameraPhoto(6000, 4000, 1), QSize(600, 600));
    ASSERT_EQ(turned.size(), QSize(400, 600));
    ASSERT_EQ(level.size(), QSize(600, 400));
    const QImage back = turned.transformed(QTransform().rotate(-90));
    ASSERT_EQ(back.size(), level.size());
    int far = 0;
    for (int y = 20; y < 400; y += 60)
        for (int x = 20; x < 600; x += 60) {
            const QColor a = back.pixelColor(x, y);
            const QColor b = level.pixelColor(x, y);
            far += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                    + std::abs(a.blue() - b.blue())
                > 60;
        }
    EXPECT_LE(far, 3);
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
        EXPECT_TRUE(error.contains("the picture is 5800 by 5600 pixels, more than 25 million"))
            << error.toStdString();
        EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LT(cost.peakBytes, int64_t(16) * 1024 * 1024);
    }
    // Its size alone is refused as well: it would never be shown at it.
    EXPECT_EQ(BoundedPicture::decodedSizeOfFile(bomb, QSize(2048, 2048)), QSize(0, 0));
    // A picture file that is a device is not read at all.
    const QString zero = TestSupport::scratchDir() + QStringLiteral("/zero-picture.png");
    QFile::remove(zero);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    QString error;
    EXPECT_TRUE(BoundedPicture::decodeFile(zero, QSize(720, 480), &error).isNull());
    EXPECT_TRUE(error.endsWith("not a regular file")) << error.toStdString();
    EXPECT_EQ(BoundedPicture::decodedSizeOfFile(zero, QSize(720, 480)), QSize(0, 0));
}
