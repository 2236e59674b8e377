#include <AppExtention/ImageExtention.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

namespace {

Platform::CIImage picture()
{
    QImage image(4, 2, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    image.setPixelColor(0, 1, Qt::red); // bottom-left in y-up coordinates
    return Platform::CIImage::fromQImage(image);
}

TEST(ImageExtention, MovesAndScales)
{
    const struct
    {
        const char *what;
        Platform::CIImage (*apply)(const Platform::CIImage &, const QSizeF &);
        QSizeF size;
        QRectF extent;
    } cases[] = {
        { "moved", ImageExtention::translateImageWithSize, { 3, -5 }, { 3, -5, 4, 2 } },
        { "not moved", ImageExtention::translateImageWithSize, { 0, 0 }, { 0, 0, 4, 2 } },
        { "scaled", ImageExtention::scaleImageWithSize, { 2, 3 }, { 0, 0, 8, 6 } },
        { "mirrored", ImageExtention::scaleImageWithSize, { -1, 1 }, { -4, 0, 4, 2 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Platform::CIImage result = c.apply(picture(), c.size);
        EXPECT_EQ(result.extent(), c.extent);
        EXPECT_TRUE(c.apply(Platform::CIImage(), c.size).isNull());
    }
}

TEST(ImageExtention, PixelsFollowTheMove)
{
    const Platform::CIImage moved = ImageExtention::translateImageWithSize(picture(), { 10, 20 });
    // The red pixel at (0, 0) is now at (10, 20): the top row of a 1x1 render there.
    const QImage at = moved.render(QRectF(10, 20, 1, 1));
    EXPECT_EQ(at.pixelColor(0, 0), QColor(Qt::red));
    // Scaled about the origin: the red corner grows at the lower-left, the far corner of
    // the larger extent stays clear (bilinear, so only the corner pixel's hue is checked).
    const QImage scaled
        = ImageExtention::scaleImageWithSize(picture(), { 2, 3 }).render(QRectF(0, 0, 8, 6));
    ASSERT_EQ(scaled.size(), QSize(8, 6));
    EXPECT_GT(scaled.pixelColor(0, 5).red(), 0);
    EXPECT_EQ(scaled.pixelColor(0, 5).green(), 0);
    EXPECT_EQ(scaled.pixelColor(7, 0).alpha(), 0);
}

} // namespace
