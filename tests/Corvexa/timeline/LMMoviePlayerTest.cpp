#include "TestSupport.h"
#include "support/MediaFixtures.h"

#include <image/LMMovieImage.h>
#include <timeline/LMFFMovie.h>
#include <timeline/LMMoviePlayer.h>
#include <timeline/LMSegmentMovie.h>
#include <timeline/MoviePlayerDelegate.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Runs the main loop for ms milliseconds (timers and queued main-thread calls run): the
// window of a check that something does not happen, or of a measurement.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A movie whose clock the test sets. Decodes run on a thread of their own while the caller
// waits, as a movie's decode queue does, and each hands over framesPerDecode frames.
class ScriptedMovie : public PlayableMovie
{
public:
    int64_t duration() const override { return length; }
    int64_t currentTime() const override { return clock; }
    void setCurrentTime(int64_t time) override
    {
        clock = time;
        std::lock_guard lock(mutex);
        seeks.push_back(time);
    }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    bool isPlay() const override
    {
        ++isPlayCalls;
        return playing;
    }
    void setPlayVolume(double volume) override { playVolume = volume; }
    bool hasVideo() const override { return video; }
    void decodeCurrentImageWithAction(FrameAction action) override
    {
        ++decodes;
        std::thread queue([&] {
            for (int i = 0; i < framesPerDecode; ++i)
                action(std::make_shared<LMMovieImage>());
        });
        queue.join();
    }

    std::vector<int64_t> takeSeeks()
    {
        std::lock_guard lock(mutex);
        return std::exchange(seeks, {});
    }

    std::atomic<int64_t> length { 60000000 };
    std::atomic<int64_t> clock { 0 };
    std::atomic<bool> playing { false };
    std::atomic<bool> video { true };
    std::atomic<double> playVolume { -1 };
    std::atomic<int> decodes { 0 };
    int framesPerDecode = 1;
    mutable std::atomic<int> isPlayCalls { 0 };

private:
    std::mutex mutex;
    std::vector<int64_t> seeks;
};

struct CountingDelegate : MoviePlayerDelegate
{
    void imageDidFlushInPlayer(LMMoviePlayer *player) override
    {
        EXPECT_TRUE(QCoreApplication::instance()->thread() == QThread::currentThread());
        lastPlayer = player;
        ++flushes;
    }
    LMMoviePlayer *lastPlayer = nullptr;
    int flushes = 0;
};

struct Rig
{
    Rig()
    {
        segment = LMSegmentMovie::movieWithFFmovie(movie);
        player.setSegmentMovie(segment);
        player.setDelegate(&delegate);
        // The test drives the ticks itself.
        player.timer()->stop();
    }
    std::shared_ptr<ScriptedMovie> movie = std::make_shared<ScriptedMovie>();
    std::shared_ptr<LMSegmentMovie> segment;
    CountingDelegate delegate;
    LMMoviePlayer player;
};

} // namespace

TEST(LMMoviePlayer, stampsCountUpFromTwo)
{
    // Run again as a process of its own, where these are the first players made.
    constexpr char kChild[] = "VELMORA_FIRST_PLAYER_CHILD";
    const bool child = qEnvironmentVariableIsSet(kChild);
    LMMoviePlayer first;
    LMMoviePlayer second;
    EXPECT_EQ(second.player_id(), first.player_id() + 1);
    if (child) {
        EXPECT_EQ(first.player_id(), 2);
        return;
    }
    EXPECT_GE(first.player_id(), 2);

    qputenv(kChild, "1");
    const auto result = TestSupport::runProgram(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=LMMoviePlayer.stampsCountUpFromTwo") });
    qunsetenv(kChild);
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("[  PASSED  ] 1 test")) << result.output.toStdString();
}

TEST(LMMoviePlayer, onlyTheLastPlayerToStartASegmentPlaysIt)
{
    Rig rig;
    LMMoviePlayer other;
    other.timer()->stop();
    other.setSegmentMovie(rig.segment);

    rig.player.play();
    EXPECT_EQ(rig.segment->player_id(), rig.player.player_id());
    EXPECT_TRUE(rig.player.isPlay());
    other.play();
    EXPECT_EQ(rig.segment->player_id(), other.player_id());
    EXPECT_TRUE(rig.movie->playing);
    EXPECT_FALSE(rig.player.isPlay());
    EXPECT_TRUE(other.isPlay());

    // The first player's tick now does nothing: no hook, no volume, no frame.
    rig.movie->clock = 70000000; // past the end
    rig.player.timerUpdateImageMethod(rig.player.timer());
    EXPECT_TRUE(rig.movie->takeSeeks().empty());
    EXPECT_EQ(rig.movie->playVolume, -1);
    EXPECT_EQ(rig.movie->decodes, 0);
    // Unless asked for a frame.
    rig.player.need_update_image();
    rig.player.timerUpdateImageMethod(rig.player.timer());
    EXPECT_EQ(rig.movie->decodes, 1);
    EXPECT_TRUE(rig.movie->takeSeeks().empty());
}

TEST(LMMoviePlayer, rangeHooksKeepPlaybackInsideTheSegment)
{
    const struct
    {
        const char *name;
        bool preview;
        int64_t clock;
        std::vector<int64_t> expectedSeeks;
    } cases[] = {
        { "just before the start is tolerated", true, 9950000, {} },
        { "well before the start seeks to it", true, 9850000, { 10000000 } },
        { "at the stop plays on", true, 20000000, {} },
        { "after the stop seeks to the start", true, 20050000, { 10000000 } },
        { "inside the span", true, 15000000, {} },
        { "outside preview the span is ignored", false, 25000000, {} },
        { "past the movie's end loops to 0", false, 60000001, { 0 } },
        { "at the movie's end plays on", false, 60000000, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.segment->setStart(10000000);
        rig.segment->setStop(20000000);
        rig.player.setIsApplyEffect(c.preview);
        rig.player.play();
        rig.movie->clock = c.clock;
        rig.player.timerUpdateImageMethod(rig.player.timer());
        EXPECT_EQ(rig.movie->takeSeeks(), c.expectedSeeks);
        EXPECT_TRUE(rig.movie->playing); // a loop seeks, it does not stop
        EXPECT_EQ(rig.movie->decodes, 1);
    }
}

TEST(LMMoviePlayer, subclassHooksRunInPlaceOfTheBaseOnes)
{
    struct StoppingPlayer : LMMoviePlayer
    {
        void playerTimeIsToEnd() override
        {
            ++ends;
            pause();
        }
        int ends = 0;
    };
    auto movie = std::make_shared<ScriptedMovie>();
    StoppingPlayer player;
    player.timer()->stop();
    player.setSegmentMovie(LMSegmentMovie::movieWithFFmovie(movie));
    player.play();
    movie->clock = movie->length + 1;
    player.timerUpdateImageMethod(player.timer());
    EXPECT_EQ(player.ends, 1);
    EXPECT_FALSE(movie->playing);
    EXPECT_TRUE(movie->takeSeeks().empty());
}

TEST(LMMoviePlayer, previewVolumeIsTheEnvelopeClampedToZeroOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char *name;
        bool preview;
        double envelope;
        double expected;
    } cases[] = {
        { "inside 0..1", true, 0.3, 0.3 },
        { "above 1", true, 1.4, 1.0 },
        { "below 0", true, -0.2, 0.0 },
        { "not a number", true, nan, 0.0 },
        { "no preview: full volume", false, 0.3, 1.0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.segment->setAudioFades({ LMSegmentMovieFade(0, 2000000, c.envelope, c.envelope) });
        rig.player.setIsApplyEffect(c.preview);
        rig.player.play();
        rig.movie->clock = 1000000;
        rig.player.timerUpdateImageMethod(rig.player.timer());
        EXPECT_NEAR(rig.movie->playVolume, c.expected, 1e-6);
    }

    // Leaving preview mode restores full volume at the next playing tick.
    Rig rig;
    rig.segment->setFadeIn(4000000);
    rig.player.setIsApplyEffect(true);
    rig.player.play();
    rig.movie->clock = 1000000;
    rig.player.timerUpdateImageMethod(rig.player.timer());
    EXPECT_NEAR(rig.movie->playVolume, 0.25, 1e-6);
    rig.player.setIsApplyEffect(false);
    rig.player.timerUpdateImageMethod(rig.player.timer());
    EXPECT_EQ(rig.movie->playVolume, 1.0);
}

TEST(LMMoviePlayer, framesReadyBetweenTwoTicksReachTheDelegateOnce)
{
    Rig rig;
    rig.movie->framesPerDecode = 4;
    rig.player.play();
    const auto firstFrame = [&] {
        rig.player.timerUpdateImageMethod(rig.player.timer());
        return rig.player.movie_image();
    }();
    ASSERT_TRUE(firstFrame);
    rig.player.timerUpdateImageMethod(rig.player.timer());
    rig.player.timerUpdateImageMethod(rig.player.timer());
    EXPECT_EQ(rig.movie->decodes, 3);
    EXPECT_EQ(rig.delegate.flushes, 0); // nothing is delivered inline while playing
    EXPECT_TRUE(TestSupport::eventually(
        [&] { return rig.delegate.flushes > 0; }, TestSupport::Between::ProcessEvents));
    EXPECT_EQ(rig.delegate.flushes, 1);
    EXPECT_EQ(rig.delegate.lastPlayer, &rig.player);
    // The player refills its one frame object in place.
    EXPECT_EQ(rig.player.movie_image(), firstFrame);

    // The next frames give the next single delivery.
    rig.player.timerUpdateImageMethod(rig.player.timer());
    EXPECT_TRUE(TestSupport::eventually(
        [&] { return rig.delegate.flushes > 1; }, TestSupport::Between::ProcessEvents));
    EXPECT_EQ(rig.delegate.flushes, 2);
}

// A movie that keeps the frame requests not waited for until the test hands them a frame.
class HeldFramesMovie : public PlayableMovie
{
public:
    bool hasVideo() const override { return true; }
    void decodeImageAtTime(int64_t, FrameAction action, bool waitUntilDone) override
    {
        ASSERT_FALSE(waitUntilDone);
        held.push_back(std::move(action));
    }
    // Hands the oldest request its frame, on a thread of its own.
    void deliverOne()
    {
        FrameAction action = std::move(held.front());
        held.erase(held.begin());
        std::thread([&action] { action(std::make_shared<LMMovieImage>()); }).join();
    }
    std::vector<FrameAction> held;
};

TEST(LMMoviePlayer, aFrameNotWaitedForOfASegmentLetGoIsNotShown)
{
    LMMoviePlayer player;
    player.timer()->stop();
    CountingDelegate delegate;
    player.setDelegate(&delegate);
    player.setDecodeWithoutWaiting(true);
    const auto before = std::make_shared<HeldFramesMovie>();
    const auto after = std::make_shared<HeldFramesMovie>();
    player.setSegmentMovie(LMSegmentMovie::movieWithFFmovie(before));
    player.need_update_image();
    player.timerUpdateImageMethod(player.timer());
    ASSERT_EQ(before->held.size(), 1u);

    // The player goes on to another segment before the first one's frame comes.
    player.setSegmentMovie(LMSegmentMovie::movieWithFFmovie(after));
    player.need_update_image();
    player.timerUpdateImageMethod(player.timer());
    ASSERT_EQ(after->held.size(), 1u);
    before->deliverOne();
    spin(50);
    EXPECT_FALSE(player.movie_image()); // the former segment's frame is dropped
    EXPECT_EQ(delegate.flushes, 0);
    after->deliverOne();
    EXPECT_TRUE(TestSupport::eventually(
        [&] { return delegate.flushes == 1; }, TestSupport::Between::ProcessEvents));
    EXPECT_TRUE(player.movie_image());

    // Likewise once the player has let go of everything.
    player.need_update_image();
    player.timerUpdateImageMethod(player.timer());
    ASSERT_EQ(after->held.size(), 1u);
    player.clearPlayer();
    after->deliverOne();
    spin(50);
    EXPECT_FALSE(player.movie_image());
    EXPECT_EQ(delegate.flushes, 1);
}

TEST(LMMoviePlayer, pauseShowsTheFrameAtThePausedTimeAtTheNextTick)
{
    Rig rig;
    rig.player.play();
    rig.player.pause();
    EXPECT_FALSE(rig.movie->playing);
    EXPECT_TRUE(rig.player.need_update());
    rig.player.timerUpdateImageMethod(rig.player.timer());
    EXPECT_EQ(rig.movie->decodes, 1);
    EXPECT_FALSE(rig.player.need_update());
    EXPECT_EQ(rig.delegate.flushes, 1); // told at once
    EXPECT_TRUE(TestSupport::eventually(
        [&] { return rig.delegate.flushes > 1; }, TestSupport::Between::ProcessEvents));
    EXPECT_EQ(rig.delegate.flushes, 2); // and once more by the queued delivery
    // Paused and nothing asked for: the tick does nothing.
    rig.player.timerUpdateImageMethod(rig.player.timer());
    EXPECT_EQ(rig.movie->decodes, 1);

    // A seek asks for a frame too.
    rig.player.setCurrentTime(3000000);
    EXPECT_EQ(rig.movie->takeSeeks(), std::vector<int64_t> { 3000000 });
    rig.player.timerUpdateImageMethod(rig.player.timer());
    EXPECT_EQ(rig.movie->decodes, 2);
}

TEST(LMMoviePlayer, aMovieWithoutVideoClearsTheFrameAndTellsTheDelegate)
{
    Rig rig;
    rig.player.need_update_image();
    rig.player.timerUpdateImageMethod(rig.player.timer());
    ASSERT_TRUE(rig.player.movie_image());
    EXPECT_TRUE(rig.player.currentMovieImage());

    rig.movie->video = false;
    const int before = rig.delegate.flushes;
    rig.player.need_update_image();
    rig.player.timerUpdateImageMethod(rig.player.timer());
    EXPECT_EQ(rig.delegate.flushes, before + 1);
    EXPECT_FALSE(rig.player.movie_image());
    EXPECT_FALSE(rig.player.currentMovieImage());
    EXPECT_EQ(rig.movie->decodes, 1);
}

TEST(LMMoviePlayer, withoutASegmentOnlyARequestedRefreshDoesAnything)
{
    CountingDelegate delegate;
    LMMoviePlayer player;
    player.timer()->stop();
    player.setDelegate(&delegate);
    player.play();
    player.pause();
    player.setCurrentTime(5);
    EXPECT_FALSE(player.isPlay());
    EXPECT_EQ(player.duration(), 0);
    EXPECT_EQ(player.currentTime(), 0);
    player.timerUpdateImageMethod(player.timer());
    EXPECT_EQ(delegate.flushes, 1);
    player.timerUpdateImageMethod(player.timer());
    EXPECT_EQ(delegate.flushes, 1);
    EXPECT_FALSE(player.currentMovieImage());
}

TEST(LMMoviePlayer, theTimerTicksAndDiesWithThePlayer)
{
    auto movie = std::make_shared<ScriptedMovie>();
    auto segment = LMSegmentMovie::movieWithFFmovie(movie);
    CountingDelegate delegate;
    auto player = std::make_unique<LMMoviePlayer>();
    ASSERT_TRUE(player->timer());
    EXPECT_TRUE(player->timer()->isActive());
    EXPECT_EQ(player->timer()->interval(), 50);
    player->setSegmentMovie(segment);
    player->setDelegate(&delegate);

    EXPECT_TRUE(TestSupport::eventually(
        [&] { return movie->isPlayCalls >= 3; }, TestSupport::Between::ProcessEvents));
    const int ticks = movie->isPlayCalls;
    EXPECT_GE(ticks, 3);

    // A delivery queued just before the player goes is dropped with it.
    player->imageDidFlushInPlayerInDecodeQueue(player.get());
    player.reset();
    spin(300);
    EXPECT_EQ(movie->isPlayCalls, ticks);
    EXPECT_EQ(delegate.flushes, 0);
    EXPECT_EQ(segment.use_count(), 1); // the player let go of it
}

// The tick belongs to the main loop whichever thread makes the player: a thread of its own
// may have no event loop, or end.
TEST(LMMoviePlayer, aPlayerMadeOnAnotherThreadTicksOnTheMainLoop)
{
    QThread *const mainThread = QCoreApplication::instance()->thread();
    auto movie = std::make_shared<ScriptedMovie>();
    auto segment = LMSegmentMovie::movieWithFFmovie(movie);
    CountingDelegate delegate;

    // Made on a thread that ends at once; kept and destroyed on the main thread.
    std::unique_ptr<LMMoviePlayer> player;
    std::thread([&] { player = std::make_unique<LMMoviePlayer>(); }).join();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->timer()->thread(), mainThread);
    player->setSegmentMovie(segment);
    player->setDelegate(&delegate);
    player->need_update_image();
    spin(300);
    EXPECT_GE(movie->isPlayCalls, 3);
    EXPECT_GE(delegate.flushes, 1); // the requested refresh, told on the main thread
    player.reset();
    const int ticks = movie->isPlayCalls;
    spin(200);
    EXPECT_EQ(movie->isPlayCalls, ticks);

    // Made and destroyed on a thread of its own while the main loop runs: once destroyed,
    // it ticks no more.
    auto other = std::make_shared<ScriptedMovie>();
    std::atomic<bool> gone { false };
    std::thread worker([&] {
        {
            LMMoviePlayer own;
            own.setSegmentMovie(LMSegmentMovie::movieWithFFmovie(other));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        gone = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!gone && waited.elapsed() < 10000)
        spin(20);
    worker.join();
    EXPECT_TRUE(gone);
    const int otherTicks = other->isPlayCalls;
    EXPECT_GE(otherTicks, 3);
    spin(200);
    EXPECT_EQ(other->isPlayCalls, otherTicks);
}

TEST(LMMoviePlayerRealTime, aRealFilePlaysHeadlessAndFramesReachTheDelegate)
{
    const QString path = MediaFixtures::mp4VideoAudio();
    ASSERT_FALSE(path.isEmpty());
    auto segment = LMSegmentMovie::movieWithPath(path);
    ASSERT_TRUE(segment);
    CountingDelegate delegate;
    LMMoviePlayer player;
    player.setCopy_movie_image_data(true);
    player.setSegmentMovie(segment);
    player.setDelegate(&delegate);

    player.play();
    ASSERT_TRUE(player.isPlay());
    QElapsedTimer elapsed;
    elapsed.start();
    spin(1200);
    const int64_t clock = player.currentTime();
    const int64_t wall = elapsed.nsecsElapsed() / 1000;
    player.pause();
    EXPECT_FALSE(player.isPlay());

    // The clock follows the audio output, about one second per second.
    EXPECT_GT(clock, wall / 2);
    EXPECT_LT(clock, wall + 300000);
    // About 24 ticks; every one stores a frame and deliveries coalesce to at most one a tick.
    EXPECT_GE(delegate.flushes, 5);
    EXPECT_LE(delegate.flushes, 30);
    const auto frame = player.currentMovieImage();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->outputSize(), QSizeF(320, 240));
    EXPECT_FALSE(frame->currentEffectImage().isNull());

    // Paused: the next tick shows the paused frame.
    const int before = delegate.flushes;
    EXPECT_TRUE(TestSupport::eventually(
        [&] { return delegate.flushes > before; }, TestSupport::Between::ProcessEvents));
    EXPECT_GT(delegate.flushes, before);
}
