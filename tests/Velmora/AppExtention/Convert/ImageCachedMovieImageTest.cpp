/*
 * Exercises a movie frame that holds some content and a size, turns them into an image on the
 * first request and hands that rendering out again afterwards. An opaque CIImage of exactly the
 * frame's size is passed on as it is, while other content goes through an LMBitmapImage. A caller
 * can also draw the frame into a bitmap of its own, which uses the content held at that moment,
 * not the kept image. Plain colours are checked at the middle pixel; gradients are compared whole,
 * so that shifts and blending show too.
 */
#include <AppExtention/Convert/ImageCachedMovieImage.h>

#include "support/MenuFixtures.h"
#include "support/PictureProbe.h"

#include <image/LMBitmapImage.h>
#include <image/LMDataImage.h>

#include <gtest/gtest.h>

#include <thread>

using MenuFixtures::filled;

using namespace PictureProbe;

namespace {

// An opaque picture whose pixels all differ.
QImage gradient(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGBA8888_Premultiplied);
    // The factors keep each channel within a byte for the sizes used here: at 40 by 30 the far
    // corner has 6 * 39 = 234 and 8 * 29 = 232. From a width of 44 or a height of 33 on, the
    // values would wrap and colours repeat.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(6 * x, 8 * y, 90));
    return picture;
}

// The middle pixel of an image drawn at its extent.
QColor middleOf(const Platform::CIImage &image)
{
    // The middle lies away from the edges, where scaling could blend a plain picture with its
    // surroundings.
    const QImage picture = image.render(image.extent());
    return picture.pixelColor(picture.width() / 2, picture.height() / 2).toRgb();
}

TEST(ImageCachedMovieImage, TheContentIsRenderedOnceAtTheFramesSize)
{
    // The content is half the frame's size each way, so an extent of 80 by 60 below can only come
    // from the frame.
    const auto frame
        = ImageCachedMovieImage::imageWithContent(filled(kRed, 40, 30), QSizeF(80, 60));
    EXPECT_EQ(frame->originSize(), QSizeF(80, 60));
    EXPECT_EQ(frame->outputSize(), QSizeF(80, 60));
    EXPECT_EQ(frame->displaySize(), QSizeF(80, 60));
    EXPECT_TRUE(frame->cached_image().isNull()); // nothing is drawn until asked for

    const Platform::CIImage image = frame->currentCIImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.extent(), QRectF(0, 0, 80, 60));
    EXPECT_TRUE(near(middleOf(image), kRed));
    EXPECT_TRUE(near(middleOf(frame->currentEffectImage()), kRed));
    EXPECT_EQ(frame->getReferencedMovieImage().get(), frame.get());

    // New content after the first rendering does not change it.
    frame->setContent(filled(kBlue, 40, 30));
    EXPECT_TRUE(near(middleOf(frame->currentCIImage()), kRed));
    // The converter may draw the frame straight into its own bitmap: the new content, scaled.
    const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(20, 10));
    ASSERT_TRUE(bitmap);
    // Drawing into a caller's bitmap bypasses the kept rendering, so this gives blue while
    // currentCIImage() still answers red.
    EXPECT_TRUE(frame->drawToBitmapImage(*bitmap));
    EXPECT_TRUE(near(middleOf(bitmap->getCIImage()), kBlue));
}

TEST(ImageCachedMovieImage, EveryKindOfContentIsDrawn)
{
    const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(16, 16));
    ASSERT_TRUE(bitmap);
    // drawImage() is given no target: it draws into the bitmap whose drawInImage() is running the
    // callback, so it has to be called from inside one.
    ASSERT_TRUE(bitmap->drawInImage(
        [&] { LMBitmapImage::drawImage(filled(kWhite, 4, 4), bitmap->drawRect()); }));
    struct Case
    {
        const char *what;
        // Each kind converts to this one type, so the same call below takes all four.
        ImageCachedMovieImage::Content content;
        QColor expected;
    };
    const Case cases[] = {
        { "a picture", filled(kGreen, 10, 10), kGreen },
        { "an image", Platform::CIImage::fromQImage(filled(kBlue, 10, 10)), kBlue },
        { "a data image",
            std::shared_ptr<const LMDataImage>(
                LMBitmapImage::getDataImageFromCGImage(filled(kRed, 10, 10))),
            kRed },
        { "a bitmap", std::shared_ptr<const LMBitmapImage>(bitmap), kWhite },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto frame = ImageCachedMovieImage::imageWithContent(c.content, QSizeF(32, 18));
        const Platform::CIImage image = frame->currentCIImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(near(middleOf(image), c.expected)) << describe(middleOf(image));
    }
    // Nothing to show draws an empty (black) frame of the size.
    const auto empty = ImageCachedMovieImage::imageWithContent({}, QSizeF(8, 8));
    // Missing content still counts as a rendering with an extent, unlike a missing size, which
    // gives a null image.
    EXPECT_EQ(empty->currentCIImage().extent(), QRectF(0, 0, 8, 8));
}

// An opaque image of exactly the frame's pixels is its own rendering; anything else (a
// translucent one, one of another size) is drawn into a bitmap. Either way the bytes are
// those the bitmap gives.
TEST(ImageCachedMovieImage, AnOpaqueImageOfTheFramesSizeIsItsOwnRendering)
{
    const QImage pattern = gradient(32, 18);
    QImage translucent = pattern;
    // One translucent pixel is enough to rule out the shortcut. Its 10, 20 and 30 stay below the
    // alpha of 128, as a premultiplied pixel requires.
    translucent.setPixel(3, 4, qRgba(10, 20, 30, 128));
    // Gives the reference bytes: a fresh frame drawn through a bitmap, even where currentCIImage()
    // would take the shortcut.
    const auto viaBitmap = [](const Platform::CIImage &image, const QSizeF &size) {
        const auto bitmap = LMBitmapImage::imageWithSize(size);
        EXPECT_TRUE(bitmap
            && ImageCachedMovieImage::imageWithContent(image, size)->drawToBitmapImage(*bitmap));
        const Platform::CIImage drawn = bitmap->getCIImage();
        return drawn.render(drawn.extent());
    };
    struct Case
    {
        const char *what;
        QImage picture;
        QSizeF size;
        // Whether the frame should hand out the image's own pixels instead of a bitmap's.
        bool own;
    };
    const Case cases[] = {
        { "opaque, the frame's size", pattern, QSizeF(32, 18), true },
        { "translucent", translucent, QSizeF(32, 18), false },
        { "another size", pattern, QSizeF(64, 36), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = Platform::CIImage::fromQImage(c.picture);
        const auto frame = ImageCachedMovieImage::imageWithContent(image, c.size);
        const Platform::CIImage cached = frame->currentCIImage();
        EXPECT_EQ(cached.row(0) == image.row(0), c.own); // the same pixels, not a copy
        EXPECT_EQ(cached.render(cached.extent()), viaBitmap(image, c.size));
    }
}

// Written over black into a bitmap's pixels in one pass, a picture gives the bytes of the
// bitmap filled black with the picture drawn over it, whatever the bitmap held before;
// other content is left to the usual drawing.
TEST(ImageCachedMovieImage, APictureOverBlackIsTheBlackGroundWithThePictureDrawnOverIt)
{
    const QImage pattern = gradient(40, 30);
    QImage translucent = pattern;
    // Only row 7 is translucent, so one picture covers both blended and plainly copied rows.
    for (int x = 0; x < 40; ++x)
        translucent.setPixel(x, 7, qRgba(x, 20, 30, 100));
    struct Case
    {
        const char *what;
        Platform::CIImage image;
        QSizeF bitmap;
    };
    // The scaled cases use factors of 0.6 and 1.8. The last one has an extent of 39.5 by 29.5,
    // neither whole pixels nor the bitmap's size.
    const Case cases[] = {
        { "opaque, the bitmap's size", Platform::CIImage::fromQImage(pattern), QSizeF(40, 30) },
        { "translucent", Platform::CIImage::fromQImage(translucent), QSizeF(40, 30) },
        { "scaled down", Platform::CIImage::fromQImage(translucent), QSizeF(24, 18) },
        { "scaled up", Platform::CIImage::fromQImage(pattern), QSizeF(72, 54) },
        { "part of a pixel off",
            Platform::CIImage::fromQImage(pattern).cropped(QRectF(0, 0, 39.5, 29.5)),
            QSizeF(40, 30) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto frame = ImageCachedMovieImage::imageWithContent(c.image, c.bitmap);
        const auto usual = LMBitmapImage::imageWithSize(c.bitmap);
        // The reference takes two steps, and the black has to come first or it would cover the
        // picture.
        ASSERT_TRUE(usual->drawInImage([&] {
            LMBitmapImage::drawImage(
                Platform::CIImage::constantColor({ 0, 0, 0, 1 }).cropped(usual->drawRect()),
                usual->drawRect());
        }));
        ASSERT_TRUE(frame->drawToBitmapImage(*usual));
        const auto direct = LMBitmapImage::imageWithSize(c.bitmap);
        // Red is put in beforehand so that any pixel the single pass fails to overwrite shows up
        // in the comparison.
        ASSERT_TRUE(direct->drawInImage(
            [&] { LMBitmapImage::drawImage(filled(kRed, 4, 4), direct->drawRect()); }));
        ASSERT_TRUE(frame->drawToBitmapImageOverBlack(*direct));
        EXPECT_EQ(direct->getCGImageRef(), usual->getCGImageRef());
    }
    const auto other = ImageCachedMovieImage::imageWithContent(filled(kRed, 4, 4), QSizeF(8, 8));
    const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(8, 8));
    // A QImage held directly is refused, though a CIImage of another size than the bitmap is
    // accepted above; false tells the caller to draw the usual way.
    EXPECT_FALSE(other->drawToBitmapImageOverBlack(*bitmap));
}

TEST(ImageCachedMovieImage, WithoutASizeThereIsNoImageUntilItHasOne)
{
    const auto frame = std::make_shared<ImageCachedMovieImage>();
    frame->setContent(filled(kRed, 4, 4));
    EXPECT_TRUE(frame->currentCIImage().isNull()); // no size yet
    // Each size has one side below 1 and the other large enough, so both width and height must be
    // checked.
    for (const QSizeF size : { QSizeF(0.99, 10), QSizeF(10, 0.5), QSizeF(-4, 4) }) {
        frame->setImage_size(size);
        EXPECT_TRUE(frame->currentCIImage().isNull());
        EXPECT_TRUE(frame->cached_image().isNull());
    }
    // Tried again on the next call.
    frame->setImage_size(QSizeF(1, 1));
    // A side of exactly 1 is enough, and the earlier failures were not kept as the frame's result.
    EXPECT_EQ(frame->currentCIImage().extent(), QRectF(0, 0, 1, 1));
}

TEST(ImageCachedMovieImage, FirstRequestsFromTwoThreadsGetOneRendering)
{
    // Only a frame's first request can race, so each round needs a new frame.
    for (int round = 0; round < 20; ++round) {
        const auto frame
            = ImageCachedMovieImage::imageWithContent(filled(kGreen, 64, 36), QSizeF(64, 36));
        // Each thread writes its own variable, and both are read after the joins, so the test adds
        // no race itself.
        Platform::CIImage a, b;
        std::thread first([&] { a = frame->currentCIImage(); });
        std::thread second([&] { b = frame->currentCIImage(); });
        first.join();
        second.join();
        const Platform::CIImage kept = frame->currentCIImage();
        ASSERT_FALSE(kept.isNull());
        EXPECT_EQ(kept.render(kept.extent()), a.render(a.extent()));
        EXPECT_EQ(kept.render(kept.extent()), b.render(b.extent()));
    }
}

} // namespace
