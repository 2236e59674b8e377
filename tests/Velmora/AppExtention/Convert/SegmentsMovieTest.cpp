#include <AppExtention/Convert/Clip/MosaicItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/ImageCachedMovieImage.h>
#include <AppExtention/Convert/SegmentsMovie.h>

#include "support/ClockMovie.h"
#include "support/MenuFixtures.h"
#include "support/ProjectFixtures.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cstdlib>
#include <vector>

namespace {

// A movie whose frame at a time shows the time in hundredths of a second in its green and
// blue components and its own number in red; it counts the seeks and the decodes. With
// frames off it gives none.
class FrameMovie : public ClockMovie
{
public:
    explicit FrameMovie(int number)
        : m_number(number)
    {
    }
    void decodeImageAtTime(int64_t time, FrameAction action, bool waitUntilDone) override
    {
        EXPECT_TRUE(waitUntilDone);
        decodes.push_back(time);
        if (!frames) {
            action(nullptr);
            return;
        }
        const int hundredths = int(time / 10000);
        const QColor colour(m_number * 50, hundredths % 256, hundredths / 256);
        action(ImageCachedMovieImage::imageWithContent(
            MenuFixtures::filled(colour, 4, 4), QSizeF(4, 4)));
    }

    bool frames = true;
    std::vector<int64_t> decodes;

private:
    const int m_number;
};

// A clip of [start, stop) of the movie (microseconds).
std::shared_ptr<VCMovie> clipOf(
    const std::shared_ptr<FrameMovie> &movie, int64_t start, int64_t stop)
{
    auto clip = VCMovie::movieWithFFmovie<VCMovie>(movie);
    clip->setTrimStart(start);
    clip->setTrimStop(stop);
    return clip;
}

// Which movie a frame came from and at what time; (-1, -1) for none.
std::pair<int, int64_t> shownBy(const Platform::CIImage &image)
{
    if (image.isNull())
        return { -1, -1 };
    const QColor c = image.render(image.extent()).pixelColor(1, 1);
    return { c.red() / 50, int64_t(c.blue() * 256 + c.green()) * 10000 };
}

constexpr int64_t s = 1000000;

TEST(SegmentsMovie, ClipsLaidEndToEnd)
{
    auto a = std::make_shared<FrameMovie>(1);
    auto b = std::make_shared<FrameMovie>(2);
    const auto first = clipOf(a, 1 * s, 3 * s); // 2 s
    const auto second = clipOf(b, 10 * s, 13 * s); // 3 s
    const auto backwards = clipOf(b, 5 * s, 4 * s); // a span of nothing
    const auto movie = SegmentsMovie::movieWithMovies({ first, nullptr, backwards, second });
    EXPECT_EQ(movie->vcmovies().size(), 3u);
    EXPECT_EQ(movie->duration(), 5 * s);

    struct Case
    {
        int64_t time;
        std::shared_ptr<VCMovie> clip;
        int64_t base;
    };
    const Case cases[] = {
        { 0, first, 0 },
        { 2 * s - 1, first, 0 },
        { 2 * s, second, 2 * s },
        { 2 * s + s / 2, second, 2 * s },
        { 5 * s - 1, second, 2 * s },
        { 5 * s, nullptr, 5 * s },
        { -1, nullptr, 5 * s },
    };
    for (const Case &c : cases) {
        int64_t base = -7;
        EXPECT_EQ(movie->get_cur_movie_at_time(c.time, &base), c.clip) << c.time;
        EXPECT_EQ(base, c.base) << c.time;
        EXPECT_EQ(movie->get_cur_movie_at_time(c.time, nullptr), c.clip) << c.time;
    }
    EXPECT_EQ(SegmentsMovie::movieWithMovies({})->duration(), 0);
}

TEST(SegmentsMovie, SeeksOnlyOnAStepBackALongStepOrLeavingTheClip)
{
    auto a = std::make_shared<FrameMovie>(1);
    auto b = std::make_shared<FrameMovie>(2);
    const auto first = clipOf(a, 1 * s, 3 * s);
    const auto second = clipOf(b, 10 * s, 13 * s);
    const auto movie = SegmentsMovie::movieWithMovies({ first, second });

    struct Case
    {
        const char *what;
        int64_t time;
        int shownMovie;
        int64_t shownTime; // of the movie decoded
        int seeksOfA, seeksOfB; // so far
    };
    const int64_t ms = 1000;
    const Case cases[] = {
        { "the first request seeks", 0, 1, 1 * s, 1, 0 },
        { "forward in the clip", 40 * ms, 1, 1040 * ms, 1, 0 },
        { "the same time again", 40 * ms, 1, 1040 * ms, 1, 0 },
        { "a tenth of a second forward", 140 * ms, 1, 1140 * ms, 1, 0 },
        { "a longer step forward", 1900 * ms, 1, 2900 * ms, 2, 0 },
        { "into the next clip", 2 * s, 2, 10 * s, 2, 1 },
        { "forward there", 2040 * ms, 2, 10040 * ms, 2, 1 },
        { "back into the first clip", 1 * s, 1, 2 * s, 3, 1 },
        { "forward again", 1100 * ms, 1, 2100 * ms, 3, 1 },
        { "a step back inside the clip", 1050 * ms, 1, 2050 * ms, 4, 1 },
        { "a jump ahead into the other clip", 4900 * ms, 2, 12900 * ms, 4, 2 },
        { "the end: no clip, the last frame stays", 5 * s, 2, 12900 * ms, 4, 2 },
        { "far past the end", 50 * s, 2, 12900 * ms, 4, 2 },
        { "back to the start", 0, 1, 1 * s, 5, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto shown = shownBy(movie->ciImageAtTime(c.time));
        EXPECT_EQ(shown.first, c.shownMovie);
        EXPECT_EQ(shown.second, c.shownTime);
        EXPECT_EQ(int(a->seeks.size()), c.seeksOfA);
        EXPECT_EQ(int(b->seeks.size()), c.seeksOfB);
        EXPECT_EQ(movie->last_time(), c.time);
    }
    // Every seek goes to the time then decoded, and every decode is of a time in the clip.
    EXPECT_EQ(a->seeks, (std::vector<int64_t> { 1 * s, 2900 * ms, 2 * s, 2050 * ms, 1 * s }));
    EXPECT_EQ(b->seeks, (std::vector<int64_t> { 10 * s, 12900 * ms }));
    EXPECT_EQ(a->decodes.size() + b->decodes.size(), 12u); // none past the end
    EXPECT_EQ(movie->cur_movie(), first);
    EXPECT_EQ(movie->movie_base_time(), 0);
}

TEST(SegmentsMovie, WithoutAFrameThePreviousOneStays)
{
    // No clips: no frame ever.
    const auto none = SegmentsMovie::movieWithMovies({});
    EXPECT_TRUE(none->ciImageAtTime(0).isNull());
    EXPECT_TRUE(none->ciImageAtTime(3 * s).isNull());
    EXPECT_FALSE(none->cur_movie());
    EXPECT_FALSE(none->frame_image());

    auto a = std::make_shared<FrameMovie>(1);
    auto b = std::make_shared<FrameMovie>(2);
    b->frames = false;
    const auto movie = SegmentsMovie::movieWithMovies({ clipOf(a, 0, 2 * s), clipOf(b, 0, 2 * s) });
    // Past the end before any frame: nothing.
    EXPECT_TRUE(movie->ciImageAtTime(9 * s).isNull());
    EXPECT_FALSE(movie->cur_movie());
    EXPECT_EQ(movie->movie_base_time(), 9 * s);
    // A clip that gives no frame keeps the last one showing.
    EXPECT_TRUE(movie->ciImageAtTime(2 * s).isNull());
    EXPECT_EQ(shownBy(movie->ciImageAtTime(1 * s)), std::make_pair(1, int64_t(1 * s)));
    EXPECT_EQ(shownBy(movie->ciImageAtTime(3 * s)), std::make_pair(1, int64_t(1 * s)));
    EXPECT_EQ(b->decodes, (std::vector<int64_t> { 0, 1 * s }));
    // So does the end.
    EXPECT_EQ(shownBy(movie->ciImageAtTime(4 * s)), std::make_pair(1, int64_t(1 * s)));
    EXPECT_FALSE(movie->cur_movie());
}

// How much neighbouring pixels differ, on average (grey levels); small for a blurred picture.
double sharpness(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 1; x < grey.width(); ++x, ++count)
            sum += std::abs(int(row[x]) - int(row[x - 1]));
    }
    return count ? sum / count : 0;
}

// The moving excerpt of a menu item and the still of a title item show the clip as the
// title does: with its blur regions.
TEST(SegmentsMovie, ExcerptAndStillShowTheClipsBlurRegions)
{
    const auto clipWith = [](bool blurred) {
        auto clip = VCMovie::movieWithPath(ProjectFixtures::video());
        if (clip && blurred) {
            auto region = MosaicItem::initNewMosaic();
            region->setMosaicMode(1); // the region is blurred
            region->setMosaicRect(QRectF(-1e6, -1e6, 4e6, 4e6)); // all of the picture
            region->setStartTime(0);
            region->setEndTime(10 * s);
            clip->setMosaicArray({ region });
        }
        return clip;
    };
    const auto sharp = clipWith(false), blurred = clipWith(true);
    ASSERT_TRUE(sharp && blurred);

    const auto excerptOf = [](const std::shared_ptr<VCMovie> &clip) {
        const Platform::CIImage frame = SegmentsMovie::movieWithMovies({ clip })->ciImageAtTime(s);
        return frame.isNull() ? QImage() : frame.render(frame.extent());
    };
    const QImage sharpFrame = excerptOf(sharp), blurredFrame = excerptOf(blurred);
    ASSERT_FALSE(sharpFrame.isNull());
    ASSERT_FALSE(blurredFrame.isNull());
    EXPECT_LT(sharpness(blurredFrame), sharpness(sharpFrame) / 2)
        << sharpness(blurredFrame) << " " << sharpness(sharpFrame);

    const QImage sharpStill = sharp->previewThumbnail(), blurredStill = blurred->previewThumbnail();
    ASSERT_FALSE(sharpStill.isNull());
    ASSERT_FALSE(blurredStill.isNull());
    EXPECT_EQ(blurredStill.size(), sharpStill.size());
    EXPECT_LT(sharpness(blurredStill), sharpness(sharpStill) / 2)
        << sharpness(blurredStill) << " " << sharpness(sharpStill);
}

TEST(SegmentsMovie, AFrameTellsTheTimesOfTheExcerptThatShowIt)
{
    // Two clips of a video made with ffmpeg whose pictures show their numbers, ten a second:
    // 1 s to 1.45 s and 3 s to 3.45 s of it, end to end. A frame's span is the part of the
    // excerpt its picture shows at (rounded inwards by a few microseconds), cut at its clip's
    // ends; every time within it shows the same picture, the time after it the next.
    const QString video = ProjectFixtures::numberedVideo(6);
    ASSERT_FALSE(video.isEmpty());
    const auto clipOf = [&](int64_t start, int64_t stop) {
        auto clip = VCMovie::movieWithPath(video);
        clip->setTrimStart(start);
        clip->setTrimStop(stop);
        return clip;
    };
    const auto excerpt
        = SegmentsMovie::movieWithMovies({ clipOf(s, 1450000), clipOf(3 * s, 3450000) });
    ASSERT_EQ(excerpt->duration(), 900000);
    const auto numberOf = [](const Platform::CIImage &picture) {
        return ProjectFixtures::numberShownBy(
            picture.render(picture.extent(), picture.extent().size().toSize()));
    };
    struct Case
    {
        int64_t time;
        int64_t start, end; // the span, to within a millisecond inwards
        int number;
        bool cut; // at its clip's end
    };
    const Case cases[] = {
        { 210000, 200000, 300000, 12, false }, { 420000, 400000, 450000, 14, true },
        { 450000, 450000, 550000, 30, false }, // the second clip's first frame
        { 880000, 850000, 900000, 34, true }, // the excerpt's end
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        const ExcerptFrameSource::Frame frame = excerpt->frameAtTime(c.time);
        ASSERT_TRUE(frame.hasSpan());
        EXPECT_GE(frame.start, c.start);
        EXPECT_LT(frame.start, c.start + 1000);
        EXPECT_LE(frame.end, c.end);
        EXPECT_GT(frame.end, c.end - 1000);
        EXPECT_EQ(numberOf(frame.picture), c.number);
        for (const int64_t at : { frame.start, (frame.start + frame.end) / 2, frame.end - 1 })
            EXPECT_EQ(numberOf(excerpt->ciImageAtTime(at)), c.number) << at;
        if (!c.cut) {
            EXPECT_EQ(numberOf(excerpt->ciImageAtTime(c.end)), c.number + 1);
        }
    }

    // Where a blur region starts within a frame the picture changes over it: no span.
    auto blurred = clipOf(s, 1450000);
    auto region = MosaicItem::initNewMosaic();
    region->setMosaicMode(1);
    region->setMosaicRect(QRectF(-1e6, -1e6, 4e6, 4e6));
    region->setStartTime(1250000);
    region->setEndTime(2 * s);
    blurred->setMosaicArray({ region });
    const auto edited = SegmentsMovie::movieWithMovies({ blurred });
    EXPECT_TRUE(edited->frameAtTime(110000).hasSpan());
    EXPECT_FALSE(edited->frameAtTime(210000).hasSpan());
    EXPECT_FALSE(edited->frameAtTime(210000).picture.isNull());
}

} // namespace
