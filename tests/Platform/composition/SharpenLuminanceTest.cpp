/*
 * Checks the sharpening of an image's luminance against four standards: the filter registered
 * under the same name, pictures whose result is known beforehand, the limits of premultiplied
 * colour, and its own narrower vector loops. Pictures are computed from formulas or a fixed seed,
 * so a failure repeats exactly. Most comparisons turn both results into QImages of the same
 * rectangle first; the alpha and no-op tests read the rows of the image directly.
 */
#include "TestSupport.h"
#include <composition/SharpenLuminance.h>
#include <graphics/CIFilter.h>
#include <graphics/ImageKernels.h>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using Platform::CIFilter;
using Platform::CIImage;
namespace Sharpen = Platform::SharpenLuminance;

namespace {

// A smooth picture with some detail, like a photo: soft gradients and a few edges.
QImage photoLike(int w, int h)
{
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red swings between 38 and 218, so it stays inside a byte before any sharpening.
            const double r = 128 + 90 * std::sin(x * 0.05) * std::cos(y * 0.07);
            // Green is a checkerboard of 16-pixel squares, 60 or 200: at (16, 0) the sum is 1 and
            // gives 200, at (16, 16) it is 2 and gives 60. These are the hard edges that
            // sharpening acts on.
            const double g = (x / 16 + y / 16) % 2 ? 200 : 60;
            const double b = 255.0 * y / h;
            image.setPixelColor(x, y, QColor(int(r), int(g), int(b)));
        }
    return image;
}

QImage rendered(const CIImage &image, int w, int h)
{
    return image.render(QRectF(0, 0, w, h));
}

// Takes the worst single channel, not an average, so one wrong pixel is enough to fail. The size
// comes from the first image, so the second must be at least as large. A margin of half a side or
// more compares nothing and gives 0.
int largestDifference(const QImage &a, const QImage &b, int margin)
{
    int worst = 0;
    for (int y = margin; y < a.height() - margin; ++y)
        for (int x = margin; x < a.width() - margin; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({ worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    return worst;
}

} // namespace

TEST(SharpenLuminance, awayFromTheEdgesItSharpensAsTheRegistryFilterDoes)
{
    const int w = 120, h = 90;
    const CIImage source = CIImage::fromQImage(photoLike(w, h));
    auto registry = CIFilter::filterWithName("CISharpenLuminance");
    ASSERT_TRUE(registry);
    // Only the image is set, so the registry filter runs on its own default sharpness and radius,
    // which have to agree with the 0.4 and 1.69 passed below.
    registry->setValue("inputImage", QVariant::fromValue(source));
    const QImage expected = rendered(registry->outputImage(), w, h);
    // The margin of 8 leaves 104 x 74 of the 120 x 90 pixels to compare.
    const QImage ours = rendered(Sharpen::apply(source, 0.4, 1.69), w, h);
    // The edges differ by design (ours repeats the edge pixels); inside, the fixed-point blur
    // and its cut at 2.5 sigma stay within a couple of levels.
    EXPECT_LE(largestDifference(expected, ours, 8), 2);
    // And it does sharpen: the picture changed.
    EXPECT_GT(largestDifference(rendered(source, w, h), ours, 8), 10);
}

// A flat picture has no detail to add back, so any change is a rounding error or a border that was
// blended with something outside. The margin is 0 to include that border.
TEST(SharpenLuminance, aPlainFrameStaysExactlyAsItIsUpToItsEdges)
{
    QImage plain(64, 48, QImage::Format_RGBA8888_Premultiplied);
    plain.fill(QColor(90, 140, 200));
    const QImage out = rendered(Sharpen::apply(CIImage::fromQImage(plain), 0.4, 1.69), 64, 48);
    EXPECT_EQ(largestDifference(out, plain.convertToFormat(out.format()), 0), 0);
}

TEST(SharpenLuminance, colourStaysWithinAlphaAndAlphaIsKept)
{
    // Colours flip between 0 and 255 from column to column and by rows, and the sharpness is 2.0,
    // to push results past both ends of the range. Alpha runs through (x * 7 + y) % 256, so it is
    // 0 at the origin and 17 at (39, 0).
    QImage image(40, 30, QImage::Format_RGBA8888);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixelColor(
                x, y, QColor(x % 2 ? 255 : 0, 255, y % 3 ? 0 : 255, (x * 7 + y) % 256));
    const CIImage source = CIImage::fromQImage(image);
    const CIImage out = Sharpen::apply(source, 2.0, 1.69);
    const QRect rect = out.pixelRect();
    // An assert, because the loops below index both images with the same row and column numbers.
    ASSERT_EQ(rect, QRect(0, 0, 40, 30));
    for (int y = 0; y < 30; ++y) {
        const uchar *s = source.row(y), *o = out.row(y);
        for (int x = 0; x < 40; ++x) {
            EXPECT_EQ(o[4 * x + 3], s[4 * x + 3]);
            // In premultiplied pixels a colour above its alpha is not a valid colour; where alpha
            // is 0 this demands that all three channels are 0.
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(o[4 * x + c], o[4 * x + 3]);
        }
    }
}

TEST(SharpenLuminance, nothingToDoGivesTheImageBackAndTheFilterHasTheRegistrysInputs)
{
    const CIImage source = CIImage::fromQImage(photoLike(20, 10));
    EXPECT_TRUE(Sharpen::apply({}, 0.4, 1.69).isNull());
    // row() gives a pointer, so this compares addresses: the same pixel buffer comes back, not an
    // equal copy.
    EXPECT_EQ(Sharpen::apply(source, 0, 1.69).row(3), source.row(3));
    EXPECT_EQ(Sharpen::apply(source, 0.4, 0).row(3), source.row(3));

    const auto filter = Sharpen::filter();
    EXPECT_EQ(filter->name(), "CISharpenLuminance");
    EXPECT_EQ(filter->inputKeys(), CIFilter::filterWithName("CISharpenLuminance")->inputKeys());
    EXPECT_DOUBLE_EQ(filter->value("inputSharpness").toDouble(), 0.4);
    EXPECT_DOUBLE_EQ(filter->value("inputRadius").toDouble(), 1.69);
    EXPECT_TRUE(filter->outputImage().isNull()); // no image set
    filter->setValue("inputImage", QVariant::fromValue(source));
    EXPECT_EQ(rendered(filter->outputImage(), 20, 10),
        rendered(Sharpen::apply(source, 0.4, 1.69), 20, 10));
}

// The AVX2 loops give the bytes of the SSE2 ones: noisy, partly translucent pictures of
// widths that leave every tail, at radii that blur or leave the row alone.
TEST(SharpenLuminance, theWideVectorLoopsGiveTheSameBytes)
{
    if (!Platform::ImageKernels::avx2())
        GTEST_SKIP() << "no AVX2 here";
    // The fixed seed gives the same noise on every run. The top byte is used because the low bits
    // of such a generator repeat after short cycles.
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 24; };
    // Widths below, at and just above multiples of 8 and 16: 33 is two blocks of 16 and one pixel,
    // 97 is six and one.
    for (const int w : { 1, 7, 8, 15, 16, 17, 33, 97 }) {
        QImage image(w, 23, QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < w; ++x) {
                const int a = x % 5 == 0 ? int(next()) : 255;
                // Scaling by alpha keeps the pixels validly premultiplied: 200 at alpha 100
                // becomes 78, and no channel can exceed its alpha.
                image.setPixel(x, y,
                    qRgba(int(next()) * a / 255, int(next()) * a / 255, int(next()) * a / 255, a));
            }
        const CIImage picture = CIImage::fromQImage(image);
        for (const double radius : { 0.2, 1.69, 4.0 }) {
            SCOPED_TRACE(testing::Message() << w << " wide, radius " << radius);
            const QImage wide = rendered(Sharpen::apply(picture, 0.9, radius), w, 23);
            // The switch outlives this call, so it is turned back on before the comparison;
            // otherwise the next round would compare the narrow loops with themselves.
            Platform::ImageKernels::setAvx2(false);
            const QImage narrow = rendered(Sharpen::apply(picture, 0.9, radius), w, 23);
            Platform::ImageKernels::setAvx2(true);
            EXPECT_EQ(wide, narrow);
        }
    }
}
