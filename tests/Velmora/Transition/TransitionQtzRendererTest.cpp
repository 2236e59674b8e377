/*
 * Renders the shipped transitions off screen and compares the resulting pixels with the source
 * pictures. Each test looks up a composition in one shared catalogue, makes a renderer of a given
 * size for it, renders at a progress from 0 to 1 and reads the frame back as a snapshot. The
 * pictures are made in code or scaled from samples, so the expected pixels are known exactly at
 * both ends of a transition.
 */
#include "Transition/TransitionQtzRenderer.h"
#include "TestSupport.h"
#include "Transition/TransitionManager.h"
#include "support/SlideshowFixtures.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

const TransitionManager &catalogue()
{
    // Built on the first call and kept until the program ends, so the tests share one load of the
    // bundle.
    static const TransitionManager shipped(SlideshowFixtures::shippedTransitions());
    return shipped;
}

// Two different opaque pictures of the size, and a black background far smaller, which the
// transitions scale to cover the frame (the menu drawer passes the "Black" picture).
QImage first(QSize size)
{
    // The aspect ratio is ignored so that the picture has exactly the frame's size. Otherwise
    // bands of background would show and the frame at progress 0 could not equal the picture.
    return SlideshowFixtures::samplePhoto(1).scaled(
        size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage second(QSize size)
{
    return SlideshowFixtures::samplePhoto(5).scaled(
        size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage black()
{
    return QImage(SlideshowFixtures::resourcesDir() + "/Black.png");
}

QImage frameAt(TransitionQtzRenderer &renderer, double progress, const QImage &a, const QImage &b)
{
    renderer.renderAtTime(progress, a, b, black());
    return renderer.snapshotImage();
}

QImage asFrame(const QImage &image)
{
    // QImage equality also compares the pixel format, so a picture must be brought to the
    // snapshot's format before the two can match.
    return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

} // namespace

TEST(TransitionQtzRenderer, everyShippedTransitionStartsAtTheFirstPictureAndEndsAtTheSecond)
{
    // Without this count an empty catalogue would skip the inner loop and the test would pass
    // without drawing anything.
    ASSERT_EQ(catalogue().allCompositionNames().size(), 7);
    for (const QSize size : { QSize(640, 480), QSize(854, 480) }) {
        const QImage a = first(size), b = second(size);
        for (const QString &name : catalogue().allCompositionNamesResort()) {
            SCOPED_TRACE(testing::Message() << qPrintable(name) << " " << size.width());
            const auto renderer = TransitionQtzRenderer::initOffScreenWithSize(
                size, catalogue().compositionForName(name));
            ASSERT_TRUE(renderer);
            EXPECT_EQ(frameAt(*renderer, 0, a, b), asFrame(a));
            EXPECT_EQ(frameAt(*renderer, 1, a, b), asFrame(b));
            const QImage middle = frameAt(*renderer, 0.5, a, b);
            // Halfway, the frame must differ clearly from both pictures. A transition that stood
            // still and then jumped at the end would pass the two checks above but fail one of
            // these.
            EXPECT_GT(SlideshowFixtures::largestDifference(middle, asFrame(a)), 20);
            EXPECT_GT(SlideshowFixtures::largestDifference(middle, asFrame(b)), 20);
        }
    }
}

TEST(TransitionQtzRenderer, progressIsLimitedAndThePicturesAreDroppedAfterTheFrame)
{
    const QSize size(213, 120);
    const auto renderer = TransitionQtzRenderer::initOffScreenWithSize(
        size, catalogue().compositionForName("Swipe"));
    ASSERT_TRUE(renderer);
    const QImage a = first(size), b = second(size);
    // Progress outside 0 to 1 is clamped: -0.3 draws the frame of 0 and 1.7 that of 1, and
    // InputTime holds the clamped value.
    EXPECT_EQ(frameAt(*renderer, -0.3, a, b), frameAt(*renderer, 0, a, b));
    EXPECT_DOUBLE_EQ(renderer->valueForInputKey("InputTime").toDouble(), 0);
    EXPECT_EQ(frameAt(*renderer, 1.7, a, b), frameAt(*renderer, 1, a, b));
    EXPECT_DOUBLE_EQ(renderer->valueForInputKey("InputTime").toDouble(), 1);
    // Passing the pictures along with the time sets them for that one frame only; afterwards their
    // keys hold no valid value.
    for (const char *key : { "Image1", "Image2", "BackgroundImage" })
        EXPECT_FALSE(renderer->valueForInputKey(key).isValid()) << key;
    // Set on their own, the pictures stay for renderAtTime.
    renderer->setSourceImage(a, b, black());
    EXPECT_TRUE(renderer->valueForInputKey("Image2").isValid());
    ASSERT_TRUE(renderer->renderAtTime(0.5));
    EXPECT_DOUBLE_EQ(renderer->valueForInputKey("InputTime").toDouble(), 0.5);
    const QImage drawn = renderer->snapshotImage();
    EXPECT_EQ(drawn, frameAt(*renderer, 0.5, a, b));
}

TEST(TransitionQtzRenderer, theBackgroundShowsWherePicturesLeaveTheFrameUncovered)
{
    const QSize size(160, 90);
    const auto renderer = TransitionQtzRenderer::initOffScreenWithSize(
        size, catalogue().compositionForName("Dissolve"));
    ASSERT_TRUE(renderer);
    // At full height the picture stays 40 wide in the 160 wide frame, covering about x 60 to 99.
    // The point at x 80 therefore lies on the picture and the one at x 5 in a band.
    QImage narrow(40, 90, QImage::Format_RGB32); // fitted: bands at the sides
    narrow.fill(Qt::white);
    QImage red(160, 90, QImage::Format_RGB32);
    red.fill(Qt::red);
    renderer->renderAtTime(0.0, narrow, narrow, red);
    const QImage frame = renderer->snapshotImage();
    EXPECT_EQ(frame.pixelColor(80, 45), QColor(Qt::white));
    EXPECT_EQ(frame.pixelColor(5, 45), QColor(Qt::red));
    // With a null background the bands come out black, and the red of the frame before does not
    // linger.
    renderer->renderAtTime(0.0, narrow, narrow, QImage());
    EXPECT_EQ(renderer->snapshotImage().pixelColor(5, 45), QColor(Qt::black));

    // A background of another size and shape is scaled to cover the whole frame, as the
    // small "Black" picture is.
    const auto square = TransitionQtzRenderer::initOffScreenWithSize(
        QSize(160, 120), catalogue().compositionForName("Dissolve"));
    ASSERT_TRUE(square);
    // Fitted inside 160x120, a 16x9 picture would become 160x90 and leave 15 rows bare at the top
    // and bottom. Red in all four corners shows that it covers the frame instead.
    QImage tiny(16, 9, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    square->renderAtTime(0.0, narrow, narrow, tiny);
    const QImage covered = square->snapshotImage();
    for (const QPoint corner : { QPoint(0, 0), QPoint(159, 0), QPoint(0, 119), QPoint(159, 119) })
        EXPECT_EQ(covered.pixelColor(corner), QColor(Qt::red)) << corner.x() << "," << corner.y();
}

TEST(TransitionQtzRenderer, aZeroSizeIsRefusedWithTheLogLine)
{
    // The capture has to exist before the refused call, or the line would be missed.
    const TestSupport::LogCapture log("platform");
    EXPECT_FALSE(TransitionQtzRenderer::initOffScreenWithSize(
        QSizeF(0, 480), catalogue().compositionForName("Dissolve")));
    EXPECT_TRUE(log.lines().contains("Invilidate Size"));
    // A valid size is not enough: a null composition gives no renderer either.
    EXPECT_FALSE(TransitionQtzRenderer::initOffScreenWithSize(QSizeF(854, 480), nullptr));
    const auto renderer = TransitionQtzRenderer::initOffScreenWithSize(
        QSizeF(854.7, 480.2), catalogue().compositionForName("Dissolve"));
    ASSERT_TRUE(renderer);
    // Fractions are cut off, not rounded: 854.7 becomes 854, where rounding would give 855.
    EXPECT_EQ(renderer->size(), QSize(854, 480));
}
