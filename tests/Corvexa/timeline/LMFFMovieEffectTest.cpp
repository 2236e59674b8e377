/*
 * Checks that a movie's picture settings live in its frame object, with the movie only passing
 * them on. The tests write through the movie's setters or through named keys and read back from
 * the movie, the frame or both. They also cover which changes throw away the frame's rendered
 * subtitle, and how the movie answers once it has no frame object.
 */
#include <timeline/LMFFMovie.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <base/RectGeometry.h>

TEST(LMFFMovieEffect, settingsPassThroughToTheFrameObject)
{
    LMFFMovie movie;
    const std::shared_ptr<LMMovieImage> frame = movie.getvVideoEffectStream();
    ASSERT_TRUE(frame);
    // Both accessors give the same object, so settings made on the movie can be read from this
    // pointer below.
    EXPECT_EQ(frame, movie.cached_movie_image());
    // A new movie does not start from zeros: its zoom type is 5 and its contrast 0.25.
    EXPECT_EQ(movie.zoomType(), 5);
    EXPECT_FLOAT_EQ(movie.contrast(), 0.25f);

    movie.setCropRect(QRectF(1, 2, 3, 4));
    movie.setOutputVideoSize(QSizeF(720, 480));
    movie.setRotate(90);
    movie.setHflip(true);
    movie.setEffectName("Sepia");
    movie.setSubtitlePosition(0.2f);
    EXPECT_EQ(frame->cropRect(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(frame->outputSize(), QSizeF(720, 480));
    EXPECT_FLOAT_EQ(frame->rotate(), 90);
    EXPECT_TRUE(frame->hflip());
    EXPECT_EQ(frame->effectName(), QStringLiteral("Sepia"));
    EXPECT_FLOAT_EQ(frame->subtitlePosition(), 0.2f);
    // The string forms are what the saved keys carry, with sizes and rectangles in nested braces.
    EXPECT_EQ(movie.outputVideoSizeString(), QStringLiteral("{720, 480}"));
    EXPECT_EQ(movie.cropRectString(), QStringLiteral("{{1, 2}, {3, 4}}"));
}

TEST(LMFFMovieEffect, savedKeysRoundTripByName)
{
    LMFFMovie movie;
    ASSERT_TRUE(movie.setValueForKey(
        "cropRectString", RectGeometry::stringFromRect(QRectF(10, 20, 640, 360))));
    EXPECT_EQ(movie.cropRect(), QRectF(10, 20, 640, 360));
    EXPECT_EQ(
        movie.valueForKey("cropRectString").toString(), QStringLiteral("{{10, 20}, {640, 360}}"));
    // Text that cannot be parsed still counts as set, and it replaces the earlier crop with an
    // empty rectangle.
    ASSERT_TRUE(movie.setValueForKey("cropRectString", QStringLiteral("not a rectangle")));
    EXPECT_EQ(movie.cropRect(), QRectF());

    ASSERT_TRUE(movie.setValueForKey("outputVideoSizeString", QStringLiteral("{854, 480}")));
    EXPECT_EQ(movie.outputVideoSize(), QSizeF(854, 480));

    // The fractions are sums of powers of two, so they compare equal even after passing through a
    // float.
    struct Case
    {
        const char *key;
        Platform::Value value;
    } cases[] = {
        { "hflip", true },
        { "vflip", true },
        { "rotate", 270.0 },
        { "saturation", 0.75 },
        { "brightness", 0.25 },
        { "contrast", 0.5 },
        { "hue", 0.125 },
        { "zoomType", 6 },
        { "effectName", QStringLiteral("Color Invert") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(movie.setValueForKey(c.key, c.value));
        EXPECT_EQ(movie.valueForKey(c.key), c.value);
    }
    // The keys reached the frame object too, not just the movie.
    EXPECT_EQ(movie.getvVideoEffectStream()->zoomType(), 6);
    EXPECT_EQ(movie.getvVideoEffectStream()->effectName(), QStringLiteral("Color Invert"));
}

TEST(LMFFMovieEffect, lookChangesDropTheRenderedSubtitle)
{
    LMFFMovie movie;
    const std::shared_ptr<LMMovieImage> frame = movie.getvVideoEffectStream();
    auto primed = [&] {
        frame->setSubtitleImageString("cached");
        return true;
    };
    // Size, font, colours, radius, shadow and position affect how the subtitle is drawn, so they
    // clear it. Flip, crop and zoom have to leave it alone.
    struct Case
    {
        const char *name;
        std::function<void()> change;
        bool clears;
    } cases[] = {
        { "output size string", [&] { movie.setOutputVideoSizeString("{720, 576}"); }, true },
        { "output size", [&] { movie.setOutputVideoSize(QSizeF(720, 480)); }, true },
        { "font", [&] { movie.setSubtitleFont(QFont()); }, true },
        { "colour", [&] { movie.setSubtitleColor(Qt::red); }, true },
        { "background", [&] { movie.setSubtitleBackgroundColor(Qt::black); }, true },
        { "radius", [&] { movie.setSubtitleBackgroundRadius(3); }, true },
        { "shadow", [&] { movie.setSubtitleShadow(LMMovieImage::Shadow {}); }, true },
        { "position", [&] { movie.setSubtitlePosition(0.3f); }, true },
        { "hflip", [&] { movie.setHflip(true); }, false },
        { "crop", [&] { movie.setCropRect(QRectF(0, 0, 10, 10)); }, false },
        { "zoom", [&] { movie.setZoomType(2); }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(primed());
        c.change();
        EXPECT_EQ(frame->subtitleImageString().isNull(), c.clears);
    }
}

TEST(LMFFMovieEffect, movieWithoutFrameObjectAnswersZeros)
{
    LMFFMovie movie;
    // With the frame object gone, getters give zeros or empty values and setters do nothing.
    movie.setCached_movie_image(nullptr);
    EXPECT_EQ(movie.cropRect(), QRectF());
    EXPECT_EQ(movie.outputVideoSize(), QSizeF());
    EXPECT_EQ(movie.zoomType(), 0);
    EXPECT_FALSE(movie.hflip());
    EXPECT_EQ(movie.saturation(), 0);
    EXPECT_TRUE(movie.effectName().isEmpty());
    EXPECT_TRUE(movie.watermark().isNull());
    // The font is an optional, so its absence shows as no value instead of a default font.
    EXPECT_FALSE(movie.subtitleFont().has_value());
    EXPECT_EQ(movie.cropRectString(), QStringLiteral("{{0, 0}, {0, 0}}"));
    movie.setZoomType(3);
    movie.setOutputVideoSizeString("{720, 480}");
    movie.setSubtitleColor(Qt::red);
    // The zoom type of 3 set above was dropped, not kept for a later frame object.
    EXPECT_EQ(movie.zoomType(), 0);
    EXPECT_EQ(movie.valueForKey("zoomType").toInt64(), 0);
    // A known key is accepted even though there is nowhere to store its value, so the result alone
    // does not prove that it was kept.
    EXPECT_TRUE(movie.setValueForKey("hflip", true));
    EXPECT_FALSE(movie.valueForKey("hflip").toBool());
}
