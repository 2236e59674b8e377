#include <AppExtention/Convert/Clip/VCMovie.h>
#include <production/AudioPlayer.h>

#include "TestSupport.h"
#include "support/ProductionFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <timeline/LMFFMovie.h>

#include <thread>

namespace {

constexpr int64_t s = 1000000;

// A clip over its own movie of a music file, [start, stop) of it (microseconds).
std::shared_ptr<VCMovie> musicClip(const QString &path, int64_t start, int64_t stop)
{
    auto clip = VCMovie::movieWithPath(path);
    if (!clip)
        return {};
    clip->setTrimStart(start);
    clip->setTrimStop(stop);
    return clip;
}

double gainOf(const std::shared_ptr<VCMovie> &clip)
{
    const auto movie = std::dynamic_pointer_cast<LMFFMovie>(clip->movie());
    return movie ? movie->playVolume() : -1;
}

TEST(AudioPlayer, clipsLieEndToEndAndASeekMakesTheClipHoldingTheTimeCurrent)
{
    const QString file = ProductionFixtures::music(25);
    ASSERT_FALSE(file.isEmpty());
    // 10 s from 2 s of its file, then 20 s from 5 s of its own.
    const auto first = musicClip(file, 2 * s, 12 * s);
    const auto second = musicClip(file, 5 * s, 25 * s);
    ASSERT_TRUE(first && second);
    const auto player = std::make_shared<AudioPlayer>();
    player->updatePlayMovies({ first, second });
    EXPECT_FALSE(player->cur_movie()); // nothing before a seek
    EXPECT_EQ(player->currentTime(), 0);

    // seekPlayTime 15: the second clip, 5 s into it.
    player->seekPlayTime(15);
    EXPECT_EQ(player->cur_movie(), second);
    EXPECT_EQ(player->cur_movie_offset_time(), 10 * s);
    EXPECT_EQ(second->movie()->currentTime(), 10 * s);
    EXPECT_EQ(player->currentTime(), 15 * s);
    EXPECT_DOUBLE_EQ(player->playTime(), 15.0);

    struct Case
    {
        int64_t time;
        std::shared_ptr<VCMovie> current;
        int64_t offset;
        int64_t movieTime; // of the current clip's movie
    };
    const Case cases[] = {
        { 0, first, 0, 2 * s },
        { 10 * s - 1, first, 0, 12 * s - 1 },
        { 10 * s, second, 10 * s, 5 * s },
        { 29500000, second, 10 * s, 24500000 },
        { 30 * s, nullptr, 30 * s, 0 }, // past the end: no clip, the whole length
        { 3 * s, first, 0, 5 * s },
    };
    for (const Case &c : cases) {
        player->seek(c.time);
        EXPECT_EQ(player->cur_movie(), c.current) << c.time;
        EXPECT_EQ(player->cur_movie_offset_time(), c.offset) << c.time;
        if (!c.current) {
            EXPECT_EQ(player->currentTime(), 0) << c.time;
            continue;
        }
        EXPECT_EQ(c.current->movie()->currentTime(), c.movieTime) << c.time;
        EXPECT_EQ(player->currentTime(), c.time) << c.time;
    }
    EXPECT_FALSE(player->isPlay());
}

TEST(AudioPlayer, theGainFollowsTheFadesAndTheFadeInWinsWhereBothApply)
{
    struct Case
    {
        int64_t m; // movie time
        int64_t trimStart, trimStop, fadeIn, fadeOut;
        float gain;
    };
    const Case cases[] = {
        // 10 s from 1 s with 2 s fades: 1 s in, the middle, 1 s before the end.
        { 2 * s, 1 * s, 11 * s, 2 * s, 2 * s, 0.5f },
        { 6 * s, 1 * s, 11 * s, 2 * s, 2 * s, 1.0f },
        { 10 * s, 1 * s, 11 * s, 2 * s, 2 * s, 0.5f },
        { 11 * s, 1 * s, 11 * s, 2 * s, 2 * s, 0.0f },
        { 1 * s, 1 * s, 11 * s, 2 * s, 2 * s, 0.0f },
        // A 3 s clip: the ramps overlap; 1.2 s in is the fade-in's 0.6, not the fade-out's 0.9.
        { 1200000, 0, 3 * s, 2 * s, 2 * s, 0.6f },
        // No fades: full gain; before the start or past the end: limited to 0..1.
        { 5 * s, 0, 10 * s, 0, 0, 1.0f },
        { -1 * s, 0, 10 * s, 2 * s, 0, 0.0f },
        { 12 * s, 0, 10 * s, 0, 2 * s, 0.0f },
    };
    for (const Case &c : cases)
        EXPECT_NEAR(
            AudioPlayer::fadeGain(c.m, c.trimStart, c.trimStop, c.fadeIn, c.fadeOut), c.gain, 1e-6)
            << c.m << " " << c.trimStop;

    // The player sets it on the current clip's movie at that movie's time.
    const QString file = ProductionFixtures::music(25);
    const auto clip = musicClip(file, 1 * s, 11 * s);
    ASSERT_TRUE(clip);
    clip->setFadeIn(2 * s);
    clip->setFadeOut(2 * s);
    const auto player = std::make_shared<AudioPlayer>();
    player->updatePlayMovies({ clip });
    for (const auto &[timeline, gain] : std::vector<std::pair<double, double>> {
             { 1, 0.5 }, { 5, 1.0 }, { 9, 0.5 }, { 0.5, 0.25 } }) {
        player->seekPlayTime(timeline);
        player->updatePlayMovieVolume();
        EXPECT_NEAR(gainOf(clip), gain, 1e-6) << timeline;
    }
}

TEST(AudioPlayer, anEmptyListPlaysSilenceAndNothingPlaysBeforeASeek)
{
    const auto player = std::make_shared<AudioPlayer>();
    player->updatePlayMovies({ nullptr });
    ASSERT_EQ(player->play_movies().size(), 1u);
    const auto placeholder = player->play_movies().front();
    EXPECT_FALSE(placeholder->movie()->hasAudio());
    EXPECT_GT(placeholder->trimDuration(), 3600 * s);

    player->play();
    EXPECT_FALSE(player->isPlay());
    EXPECT_FALSE(player->cur_movie());

    player->seek(0);
    player->play();
    EXPECT_EQ(player->cur_movie(), placeholder);
    EXPECT_TRUE(player->isPlay());
    player->pause();
    EXPECT_FALSE(player->isPlay());

    // A new list first stops the old one.
    player->play();
    player->updatePlayMovies({});
    EXPECT_FALSE(placeholder->movie()->isPlay());
    EXPECT_FALSE(player->cur_movie());
    player->clearPlayer();
    EXPECT_TRUE(player->play_movies().empty());
}

TEST(AudioPlayer, playingMovesOnToTheNextClipAndStopsPastTheLast)
{
    const QString file = ProductionFixtures::music(25);
    const auto first = musicClip(file, 1 * s, 1400000);
    const auto second = musicClip(file, 3 * s, 3400000);
    ASSERT_TRUE(first && second);
    const auto player = std::make_shared<AudioPlayer>();
    player->updatePlayMovies({ first, second });
    player->seek(0);
    // Started from another thread: the loop moves itself onto the main thread.
    std::thread([player] { player->play(); }).join();
    EXPECT_TRUE(TestSupport::eventually(
        [&] { return player->cur_movie() == second; }, TestSupport::Between::ProcessEvents));
    EXPECT_FALSE(first->movie()->isPlay());
    EXPECT_TRUE(TestSupport::eventually(
        [&] { return !player->isPlay(); }, TestSupport::Between::ProcessEvents));
    EXPECT_FALSE(player->cur_movie());
    EXPECT_EQ(player->cur_movie_offset_time(), 800000);
    EXPECT_FALSE(second->movie()->isPlay());
}

TEST(AudioPlayer, thePendingStepOfAPlayerLetGoDoesNothing)
{
    const QString file = ProductionFixtures::music(25);
    auto player = std::make_shared<AudioPlayer>();
    const auto clip = musicClip(file, 0, 20 * s);
    player->updatePlayMovies({ clip });
    player->seek(0);
    player->play();
    ASSERT_TRUE(player->isPlay());
    const std::weak_ptr<AudioPlayer> gone = player;
    player.reset(); // pauses the clip; a step is still scheduled
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(clip->movie()->isPlay());
    // The scheduled step finds no player.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(clip->movie()->isPlay());
}

TEST(AudioPlayer, theSharedPlayerIsOne)
{
    EXPECT_EQ(AudioPlayer::share(), AudioPlayer::share());
    EXPECT_TRUE(AudioPlayer::share());
}

} // namespace
