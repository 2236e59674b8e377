/*
 * Checks a movie whose frames are drawn from a slideshow instead of decoded from a file. A frame
 * request goes to a renderer shared by the slideshow movies, which keeps its set-up while time
 * runs forward; a seek clears it, and a copy with its own sources draws on a separate renderer.
 * The clock is a wall clock that runs during play, while the slideshow's music goes to the shared
 * audio player. Because the renderer, the player and the open project are shared, what one test
 * leaves in them can reach the next, so the order of steps inside a test matters.
 */
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/MovieAttributes.h>
#include <production/AudioPlayer.h>
#include <production/ImageAudioVideo.h>
#include <production/ImageItemRenderCtrl.h>
#include <production/ImageRenderVideo.h>

#include "TestSupport.h"
#include "support/MenuFixtures.h"
#include "support/ProductionFixtures.h"
#include "support/SlideshowFixtures.h"

#include <gtest/gtest.h>

#include <slideshow/AutoTimePlayer.h>
#include <slideshow/MediaItem.h>
#include <slideshow/RenderItem.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using MenuFixtures::ProjectAspect;

namespace {

// One second in microseconds, the unit of movie times; the renderer's set-up time is given in
// seconds instead, so 2500000 here appears there as 2.5.
constexpr int64_t s = 1000000;

// The movie keeps the item itself, not a copy of it: when a test below empties the item's music
// list, the movie's music is gone as well.
std::shared_ptr<ImageRenderVideo> slideshowMovie(const std::shared_ptr<RenderItem> &item)
{
    auto movie = std::make_shared<ImageRenderVideo>();
    movie->setImageRender(item);
    return movie;
}

TEST(ImageRenderVideo, framesAreRenderedAtTheSizeOfTheProjectsShape)
{
    struct Case
    {
        QSizeF design;
        QSizeF frame;
    };
    // The choice goes by width over height. 680 by 480 is 1.417, only 0.083 from 1.333, and counts
    // as 4:3; 700 by 480 is 1.458, which is 0.125 away, and counts as wide. Both frames are 960
    // across, so only the height changes.
    const Case cases[] = {
        { { 854, 480 }, { 960, 540 } }, { { 640, 480 }, { 960, 720 } },
        { { 680, 480 }, { 960, 720 } }, // within 0.1 of 4:3
        { { 700, 480 }, { 960, 540 } }, { { 0, 0 }, { 960, 540 } }, // no size counts as wide
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageRenderVideo::videoSizeForDesignSize(c.design), c.frame) << c.design.width();

    // Made once, before either shape is set. Its size then follows each shape in turn, so it is
    // worked out when asked for and not stored with the movie.
    const auto movie = slideshowMovie(ProductionFixtures::solidSlideshow(Qt::red, 3, 2));
    {
        ProjectAspect wide(1);
        EXPECT_EQ(movie->videoSize(), QSizeF(960, 540));
        EXPECT_EQ(movie->outputVideoSize(), QSizeF(960, 540));
        ProjectAspect standard(0);
        EXPECT_EQ(movie->videoSize(), QSizeF(960, 720));
        std::shared_ptr<PlayableFrame> got;
        movie->decodeImageAtTime(
            1 * s, [&](std::shared_ptr<PlayableFrame> frame) { got = std::move(frame); }, true);
        ASSERT_TRUE(got); // before the call returns
        EXPECT_EQ(got->outputSize(), QSizeF(960, 720));
        const QImage picture = got->currentCIImage().render(QRectF(0, 0, 960, 720));
        const QColor middle = picture.pixelColor(480, 360);
        // The limits leave room for small shifts in colour while still telling red from an empty
        // or blue frame.
        EXPECT_GT(middle.red(), 200);
        EXPECT_LT(middle.blue(), 50);
    }
    // No open project: wide.
    const auto before = ControllerFunction::appDelegate().dvd();
    ControllerFunction::appDelegate().setDvd(nullptr);
    EXPECT_EQ(movie->videoSize(), QSizeF(960, 540));
    ControllerFunction::appDelegate().setDvd(before);
}

TEST(ImageRenderVideo, aFrameNotWaitedForIsRenderedOnAThreadOfItsOwn)
{
    ProjectAspect wide(1);
    const auto movie = slideshowMovie(ProductionFixtures::solidSlideshow(Qt::red, 3, 2));
    // Guards the frame and the thread id, which the callback writes on another thread while this
    // one polls.
    std::mutex mutex;
    std::shared_ptr<PlayableFrame> got;
    std::thread::id where;
    movie->decodeImageAtTime(
        1 * s,
        [&](std::shared_ptr<PlayableFrame> frame) {
            std::lock_guard lock(mutex);
            got = std::move(frame);
            where = std::this_thread::get_id();
        },
        false);
    // The callback sets both variables under one lock, so once the frame is seen here the thread
    // id is set too, and the reads after this need no lock.
    ASSERT_TRUE(TestSupport::eventually([&] {
        std::lock_guard lock(mutex);
        return got != nullptr;
    }));
    EXPECT_NE(where, std::this_thread::get_id());
    EXPECT_EQ(got->outputSize(), QSizeF(960, 540));
    const QImage picture = got->currentCIImage().render(QRectF(0, 0, 960, 540));
    EXPECT_GT(picture.pixelColor(480, 270).red(), 200);

    // A movie let go before its frame is rendered renders nothing, and nothing waits.
    std::atomic<bool> called { false };
    auto gone = slideshowMovie(ProductionFixtures::solidSlideshow(Qt::blue, 3, 2));
    gone->decodeImageAtTime(
        1 * s, [&](std::shared_ptr<PlayableFrame>) { called = true; }, false);
    gone.reset();
    // A callback that should not come can't be waited for, so the test gives it 200 ms in which to
    // show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(called);
}

TEST(ImageRenderVideo, aSlideshowIsAMovieOfItsLengthWithoutSamplesOrEdits)
{
    // Five pictures of 2.5 s make 12.5 s, a length with a fraction, so that rounding to whole
    // seconds on the way to microseconds would be noticed.
    const auto item = ProductionFixtures::solidSlideshow(Qt::red, 5, 2.5);
    ASSERT_DOUBLE_EQ(item->slideshowDuration(), 12.5);
    const auto movie = slideshowMovie(item);
    EXPECT_EQ(movie->duration(), 12500000);
    EXPECT_TRUE(movie->hasVideo());
    EXPECT_FALSE(movie->hasAudio());
    EXPECT_EQ(movie->currentVideoMediaMaxTime(), int64_t(36000000000));
    EXPECT_EQ(movie->rotate(), 0);
    EXPECT_TRUE(movie->watermark().isNull());
    // The size asked for is not taken: the output size goes on following the project's shape.
    movie->setOutputVideoSize(QSizeF(100, 100));
    EXPECT_EQ(movie->outputVideoSize(), movie->videoSize());
    // A value that no silent read would write, so the check below shows that the buffer was left
    // untouched.
    std::vector<float> buffer(1024, 3.0f);
    EXPECT_FALSE(movie->readSample(buffer.data(), buffer.size(), 0, 512));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](float v) { return v == 3.0f; }));

    // Edit keys a decoded movie has read null here and are not taken.
    EXPECT_TRUE(movie->valueForKey(QStringLiteral("saturation")).isNull());
    EXPECT_FALSE(movie->setValueForKey(QStringLiteral("saturation"), Platform::Value(0.5)));
    EXPECT_TRUE(movie->valueForKey(QStringLiteral("saturation")).isNull());
    // So a clip over it saves only its own edits, and its saved edits apply without harm.
    auto clip = VCMovie::movieWithFFmovie<VCMovie>(movie);
    // A new clip runs to the end of the movie beneath it, here the full 12.5 s.
    EXPECT_EQ(clip->trimStop(), 12500000);
    const auto attributes = MovieAttributes::attributesOfMovie(clip, std::nullopt);
    ASSERT_TRUE(attributes);
    // The key reads null on the movie, so it is left out of the saved map altogether.
    EXPECT_FALSE(attributes->count(QStringLiteral("saturation")));
    // A copy of the map, given the missing key by hand, stands for edits saved from a movie that
    // does have it. Applying them must pass over the key without changing the slideshow movie.
    Platform::ValueMap edits = *attributes;
    edits[QStringLiteral("saturation")] = Platform::Value(0.5);
    MovieAttributes::applyToMovie(edits, clip);
    EXPECT_TRUE(movie->valueForKey(QStringLiteral("saturation")).isNull());

    // Without a slideshow: length 0, and an empty frame rather than the frames of the
    // slideshow the shared renderer was set up for last.
    slideshowMovie(ProductionFixtures::solidSlideshow(Qt::red, 3, 2))
        ->decodeImageAtTime(1 * s, nullptr, true);
    ImageRenderVideo::clearImageRenderCache(); // as a seek does
    ImageRenderVideo empty;
    EXPECT_EQ(empty.duration(), 0);
    EXPECT_TRUE(empty.musicVcMovies().empty());
    empty.decodeImageAtTime(
        2 * s,
        [](std::shared_ptr<PlayableFrame> frame) {
            // An ASSERT inside a lambda returns from the lambda alone; here that keeps the lines
            // below from using a null frame.
            ASSERT_TRUE(frame);
            const QImage picture = frame->currentCIImage().render(QRectF(0, 0, 960, 540));
            EXPECT_EQ(picture.pixelColor(480, 270).red(), 0);
        },
        true);
    // Unlike decoding, which hands over an empty frame, a thumbnail without a slideshow is a null
    // image.
    EXPECT_TRUE(empty.thumbnailAtTime(0, QSizeF(32, 18)).isNull());
}

TEST(ImageRenderVideo, seekingMovesTheWallClockAndClearsTheSharedSetUp)
{
    const auto first = slideshowMovie(ProductionFixtures::solidSlideshow(Qt::red, 4, 3));
    const auto second = slideshowMovie(ProductionFixtures::solidSlideshow(Qt::blue, 4, 3));
    // Watching the shared renderer shows which requests set it up afresh, something the frames
    // themselves would not tell.
    auto &shared = ImageItemRenderCtrl::share();
    EXPECT_EQ(first->currentTime(), 0);

    // Without a callback the frame is still rendered, which is all that is needed to see the
    // set-up change. The time kept is that of the set-up, not of the last frame: 5 s sets up, 6 s
    // reuses it, and 4 s, being a step back, sets up again.
    first->decodeImageAtTime(5 * s, nullptr, true);
    EXPECT_EQ(shared.renderItem(), first->imageRender());
    EXPECT_DOUBLE_EQ(shared.renderTime(), 5);
    first->decodeImageAtTime(6 * s, nullptr, true);
    EXPECT_DOUBLE_EQ(shared.renderTime(), 5);
    first->decodeImageAtTime(4 * s, nullptr, true);
    EXPECT_DOUBLE_EQ(shared.renderTime(), 4);
    // Two slideshow movies rendered alternately set the renderer up at every change.
    for (int i = 0; i < 3; ++i) {
        second->decodeImageAtTime(7 * s, nullptr, true);
        EXPECT_EQ(shared.renderItem(), second->imageRender());
        first->decodeImageAtTime(7 * s, nullptr, true);
        EXPECT_EQ(shared.renderItem(), first->imageRender());
    }

    first->setCurrentTime(2500000);
    EXPECT_EQ(first->currentTime(), 2500000);
    // The seek drops the set-up at once, before another frame is asked for, so the next one starts
    // afresh at the new time.
    EXPECT_FALSE(shared.renderItem());
    // The frame at the clock.
    bool called = false;
    first->decodeCurrentImageWithAction(
        [&](std::shared_ptr<PlayableFrame> frame) { called = bool(frame); });
    EXPECT_TRUE(called);
    EXPECT_DOUBLE_EQ(shared.renderTime(), 2.5);
    // kCurrentTime stands for the movie's clock, still at 2.5 s as nothing plays, so the set-up
    // made just before is kept.
    first->decodeImageAtTime(PlayableMovie::kCurrentTime, nullptr, true);
    EXPECT_DOUBLE_EQ(shared.renderTime(), 2.5);

    // A thumbnail is the frame stretched to the size asked for.
    const QImage thumbnail = second->thumbnailAtTime(1 * s, QSizeF(40, 40));
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.size(), QSize(40, 40));
    EXPECT_GT(thumbnail.pixelColor(20, 20).blue(), 200);
}

// A copy with its own sources draws on a renderer of its own, so the pieces of a title draw
// side by side: from whatever time it starts, its frames are those of one play from the start
// through the shared renderer, byte for byte, and the shared renderer's set-up stays as it is.
TEST(ImageRenderVideo, aCopyDrawsTheSlideshowsFramesOnARendererOfItsOwn)
{
    // Holds the shape fixed for the whole test, since frames of different sizes could not be
    // compared byte for byte.
    ProjectAspect standard(0);
    const auto show = ProductionFixtures::photoSlideshow(
        { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan }, 1);
    ASSERT_TRUE(show);
    const auto movie = slideshowMovie(show);
    // Decodes and waits, so the frame is there when the call returns; no frame gives a null image.
    const auto pictureAt = [](PlayableMovie &from, int64_t time) {
        std::shared_ptr<PlayableFrame> got;
        from.decodeImageAtTime(
            time, [&](std::shared_ptr<PlayableFrame> frame) { got = std::move(frame); }, true);
        return got ? SlideshowFixtures::pictureOf(got->currentCIImage()) : QImage();
    };
    constexpr int64_t step = s / 5;
    std::vector<QImage> played;
    for (int64_t t = 0; t < movie->duration(); t += step)
        played.push_back(pictureAt(*movie, t));
    // More than 20 frames keep the starting points 7, 13 and third from last used below inside the
    // list.
    ASSERT_GT(played.size(), 20u);
    // The first and middle frames must differ clearly, or the exact comparisons below would also
    // pass for a slideshow that stood still.
    EXPECT_GT(SlideshowFixtures::largestDifference(played.front(), played[played.size() / 2]), 100);

    auto &shared = ImageItemRenderCtrl::share();
    // Taken after the full play and before the first copy, to compare once the copies have drawn.
    const double setUp = shared.renderTime();
    for (const size_t first : { size_t(0), size_t(7), size_t(13), played.size() - 3 }) {
        SCOPED_TRACE(first);
        // A new copy for each starting point, so its renderer has to set up in the middle of the
        // show. Index 7, for example, starts at 1.4 s and must match the frame the full play gave
        // there.
        const auto copy = movie->copyWithOwnSources();
        ASSERT_TRUE(std::dynamic_pointer_cast<ImageRenderVideo>(copy));
        EXPECT_EQ(copy->duration(), movie->duration());
        for (size_t i = first; i < played.size(); ++i)
            ASSERT_EQ(SlideshowFixtures::largestDifference(
                          pictureAt(*copy, int64_t(i) * step), played[i]),
                0)
                << "frame at " << double(i) * 0.2 << " s";
    }
    EXPECT_EQ(shared.renderItem(), show);
    EXPECT_DOUBLE_EQ(shared.renderTime(), setUp);

    // Paired with its music, both are copied; without a slideshow there is nothing to copy.
    ImageAudioVideo paired;
    paired.setVideoMovie(movie);
    const auto pairedCopy = std::dynamic_pointer_cast<ImageAudioVideo>(paired.copyWithOwnSources());
    ASSERT_TRUE(pairedCopy);
    EXPECT_NE(pairedCopy->videoMovie(), movie);
    // The pair was given no music, so its copy has none either, and copying still succeeds.
    EXPECT_FALSE(pairedCopy->audioMovie());
    EXPECT_FALSE(ImageRenderVideo().copyWithOwnSources());
}

TEST(ImageRenderVideo, playingRunsTheWallClockAndTheMusicOnTheSharedPlayer)
{
    const auto item = ProductionFixtures::solidSlideshow(Qt::red, 4, 3); // 12 s
    const auto music = MediaItem::itemWithPath(ProductionFixtures::music(25));
    ASSERT_TRUE(music);
    item->setAudioItems({ music });
    const auto movie = slideshowMovie(item);
    EXPECT_EQ(ImageRenderVideo::linePlayer(), AudioPlayer::share());
    const auto pieces = movie->musicVcMovies();
    ASSERT_EQ(pieces.size(), 1u);
    // The 25 s song is cut to the 12 s of the slideshow.
    EXPECT_EQ(pieces.front()->trimDuration(), 12 * s);

    // The seek comes before play, so that the music is checked to start at the clock's 4 s and not
    // at the beginning.
    movie->setCurrentTime(4 * s);
    movie->play();
    EXPECT_TRUE(movie->isPlay());
    const auto player = AudioPlayer::share();
    EXPECT_TRUE(player->isPlay());
    ASSERT_EQ(player->play_movies().size(), 1u);
    // Compares the movies beneath the pieces: the player's piece rests on the same one as the
    // piece fetched above.
    EXPECT_EQ(player->play_movies().front()->movie(), pieces.front()->movie());
    EXPECT_GE(player->currentTime(), 4 * s);
    // The clock runs in real time, so the test polls until it has passed 4.1 s instead of
    // expecting an exact value.
    EXPECT_TRUE(TestSupport::eventually([&] { return movie->currentTime() > 4100000; }));
    movie->pause();
    EXPECT_FALSE(movie->isPlay());
    EXPECT_FALSE(player->isPlay());
    // Read after the pause and again 50 ms later; equal values show that the clock has stopped.
    const int64_t stopped = movie->currentTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(movie->currentTime(), stopped);

    // Without music the shared player plays silence.
    item->setAudioItems({});
    EXPECT_TRUE(movie->musicVcMovies().empty());
    movie->play();
    EXPECT_TRUE(movie->isPlay());
    // The player still holds one movie, one without sound, so play and pause work on it as they do
    // with music.
    ASSERT_EQ(player->play_movies().size(), 1u);
    EXPECT_FALSE(player->play_movies().front()->movie()->hasAudio());
    movie->pause();
    // The player outlives this test, so it is emptied to keep the silent movie from reaching
    // whatever uses it next.
    player->clearPlayer();
}

} // namespace
