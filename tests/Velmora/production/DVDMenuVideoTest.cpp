#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/ExcerptFrameSource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MusicData.h>
#include <production/DVDMenuVideo.h>
#include <production/DVDPagePlayerPrivate.h>

#include "TestSupport.h"
#include "support/MenuFixtures.h"
#include "support/ProductionFixtures.h"

#include <gtest/gtest.h>

#include <convert/LMMusicConverter.h>
#include <convert/LMTitleEncoder.h>
#include <core/LMFFTypes.h>
#include <graphics/ImageKernels.h>
#include <timeline/LMFFMovie.h>
#include <timeline/LMMovieExportScope.h>

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using MenuFixtures::ProjectAspect;

namespace {

constexpr int64_t s = 1000000;

// A page of that length (seconds) whose background fills one colour.
std::shared_ptr<DVDPage> pageOf(double seconds, const QColor &colour = Qt::red)
{
    auto page = std::make_shared<DVDPage>();
    page->setMenuDuration(seconds);
    page->setMenu_drawer(std::make_shared<MenuFixtures::SolidDrawer>(colour));
    page->setUse_menu_drawer(true);
    return page;
}

// Music of the 25 s file, [start, stop) of it with those fades (microseconds).
std::shared_ptr<MusicData> musicOf(
    int64_t start, int64_t stop, int64_t fadeIn = 0, int64_t fadeOut = 0)
{
    auto music = MusicData::musicDataWithPath(ProductionFixtures::music(25));
    if (!music)
        return {};
    const auto clip = music->vcmovie();
    clip->setTrimStart(start);
    clip->setTrimStop(stop);
    clip->setFadeIn(fadeIn);
    clip->setFadeOut(fadeOut);
    return music;
}

std::shared_ptr<DVDMenuVideo> menuVideoOf(const std::shared_ptr<DVDPage> &page)
{
    const auto videos = DVDPagePlayerPrivate::vcmovies(page);
    return videos.size() == 1 ? videos.front() : nullptr;
}

double gainOf(const std::shared_ptr<PlayableMovie> &movie)
{
    const auto ff = std::dynamic_pointer_cast<LMFFMovie>(movie);
    return ff ? ff->playVolume() : -1;
}

TEST(DVDMenuVideo, aPageGivesANewMenuMovieOverASilentClockOnEveryCall)
{
    const auto page = pageOf(2.5);
    const auto video = menuVideoOf(page);
    ASSERT_TRUE(video);
    EXPECT_NE(video, menuVideoOf(page));
    EXPECT_TRUE(DVDPagePlayerPrivate::vcmovies(nullptr).empty());
    EXPECT_EQ(video->menu(), page);
    ASSERT_TRUE(video->audioMovie());
    ASSERT_TRUE(video->audio());
    EXPECT_FALSE(video->audio()->hasAudio());
    EXPECT_FALSE(video->audio()->hasVideo());

    // As a clip, a segment and a movie, it is itself.
    EXPECT_EQ(video->movie().get(), static_cast<PlayableMovie *>(video.get()));
    EXPECT_EQ(video->ffmovie().get(), static_cast<PlayableMovie *>(video.get()));
    EXPECT_EQ(video->playableSegment().get(), static_cast<PlayableSegment *>(video.get()));
    for (const auto &pieces : { video->vcmovies(), video->validClips() }) {
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces.front().get(), static_cast<PlayableClip *>(video.get()));
    }
    EXPECT_EQ(video->trimStart(), 0);
    EXPECT_EQ(video->start(), 0);
    EXPECT_EQ(video->trimDuration(), 2500000);
    EXPECT_EQ(video->duration(), 2500000);
    EXPECT_EQ(video->trimStop(), 2500000);
    EXPECT_EQ(video->stop(), 2500000);
    EXPECT_EQ(video->fadeIn(), 0);
    EXPECT_EQ(video->fadeOut(), 0);
    EXPECT_FLOAT_EQ(video->audioVolumeAtTime(0), 1.0f);
    EXPECT_FLOAT_EQ(video->audioVolumeAtTime(2 * s), 1.0f);
    EXPECT_EQ(video->currentVideoMediaMaxTime(), int64_t(3600000000));
    EXPECT_TRUE(video->hasAudio());
    EXPECT_TRUE(video->hasVideo());
    EXPECT_TRUE(video->watermark().isNull());
    video->setPlayer_id(7);
    EXPECT_EQ(video->player_id(), 7);

    // A page length that is no whole microsecond is truncated.
    page->setMenuDuration(1.0000019);
    EXPECT_EQ(video->trimDuration(), 1000001);
}

TEST(DVDMenuVideo, theMusicIsCutIntoPiecesThatFillTheMenu)
{
    struct Case
    {
        double menu; // seconds
        int64_t musicStart, musicStop; // microseconds of the music file; equal: no music
        std::vector<int64_t> pieces; // their lengths
    };
    const Case cases[] = {
        { 15, 1 * s, 7 * s, { 6 * s, 6 * s, 3 * s } }, // the third cut by 3 s
        { 12.3, 1 * s, 7 * s, { 6 * s, 6 * s } }, // 0.3 s of silence
        { 12.6, 1 * s, 7 * s, { 6 * s, 6 * s, 600000 } },
        { 4, 1 * s, 7 * s, { 4 * s } }, // a menu shorter than its music
        { 0.5, 1 * s, 7 * s, {} }, // a menu of 0.5 s has no music
        { 0.51, 1 * s, 7 * s, { 510000 } }, { 15, 1 * s, 1500000, {} }, // music of 0.5 s is ignored
        { 1.2, 1 * s, 1500001, { 500001, 500001 } }, // a rest of 0.199998 s stays silent
        { 15, 0, 0, {} }, // no music
    };
    for (const Case &c : cases) {
        const auto page = pageOf(c.menu);
        if (c.musicStop > c.musicStart)
            page->setMusic(musicOf(c.musicStart, c.musicStop, 300000, 400000));
        const auto video = menuVideoOf(page);
        const auto pieces = video->musicVcMovies();
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.menu << " " << c.musicStop;
        const auto music = video->menuMusicMovie();
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i]->trimDuration(), c.pieces[i]) << c.menu << " " << i;
            // Each piece plays the music clip's own movie from its start, with its fades.
            EXPECT_EQ(pieces[i]->movie(), music->movie());
            EXPECT_NE(pieces[i], music);
            EXPECT_EQ(pieces[i]->trimStart(), c.musicStart);
            EXPECT_EQ(pieces[i]->fadeIn(), 300000);
            EXPECT_EQ(pieces[i]->fadeOut(), 400000);
        }
    }
}

TEST(DVDMenuVideo, playbackKeepsTheMusicLoopingFadedAndInStepWithTheClock)
{
    // A 15 s menu, 6 s of music from 1 s of its file, 1 s fades.
    const auto page = pageOf(15);
    page->setMusic(musicOf(1 * s, 7 * s, 1 * s, 1 * s));
    const auto video = menuVideoOf(page);
    const auto music = video->menuMusic();
    ASSERT_TRUE(music);

    struct Case
    {
        int64_t clock;
        double gain;
        int64_t musicTime; // of the music file
    };
    const Case cases[] = {
        { 5500000, 0.5, 6500000 }, // 0.5 s before the end of a repeat: the fade-out
        { 6200000, 0.2, 1200000 }, // 0.2 s into the second repeat: the fade-in
        { 3 * s, 1.0, 4 * s },
        { 14 * s, 1.0, 3 * s },
        { 12 * s, 0.0, 1 * s },
    };
    for (const Case &c : cases) {
        video->setCurrentTime(c.clock);
        EXPECT_EQ(video->currentTime(), c.clock);
        EXPECT_TRUE(video->updatePlayerPlaySegment(true));
        EXPECT_NEAR(gainOf(music), c.gain, 1e-6) << c.clock;
        EXPECT_EQ(music->currentTime(), c.musicTime) << c.clock;
    }

    // Without force the music moves only when it is more than 0.2 s off the clock.
    video->setCurrentTime(3 * s);
    const int64_t target = 4 * s;
    for (const auto &[drift, moves] : std::vector<std::pair<int64_t, bool>> { { 200000, false },
             { -200000, false }, { 210000, true }, { -210000, true }, { 0, false } }) {
        music->setCurrentTime(target + drift);
        video->updatePlayerPlaySegment();
        EXPECT_EQ(music->currentTime(), moves ? target : target + drift) << drift;
    }

    // A menu shorter than its music fades out before the menu's end.
    page->setMenuDuration(4);
    video->setCurrentTime(3500000);
    EXPECT_TRUE(video->updatePlayerPlaySegment(false));
    EXPECT_NEAR(gainOf(music), 0.5, 1e-6);
}

TEST(DVDMenuVideo, playStartsTheClockAndTheMusicAndPauseStopsBoth)
{
    const auto page = pageOf(15);
    page->setMusic(musicOf(1 * s, 7 * s));
    const auto video = menuVideoOf(page);
    const auto music = video->menuMusic();
    video->setCurrentTime(7 * s);
    video->play();
    EXPECT_TRUE(video->isPlay());
    EXPECT_TRUE(video->audio()->isPlay());
    EXPECT_TRUE(music->isPlay());
    EXPECT_GE(music->currentTime(), 2 * s); // 1 s into the second repeat
    // The silent clock runs, and the preview's ticks keep the music with it.
    EXPECT_TRUE(TestSupport::eventually([&] {
        video->updatePlayerPlaySegment();
        return video->currentTime() > 7100000;
    }));
    EXPECT_LE(std::llabs(music->currentTime() - (video->currentTime() - 6 * s + 1 * s)),
        DVDMenuVideo::kLargestDrift + 100000);
    video->pause();
    EXPECT_FALSE(video->isPlay());
    EXPECT_FALSE(music->isPlay());
    const int64_t stopped = video->currentTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(video->currentTime(), stopped);
}

TEST(DVDMenuVideo, aPageWithoutUsableMusicPlaysOnlyItsClock)
{
    for (const bool shortMusic : { false, true }) {
        const auto page = pageOf(15);
        if (shortMusic)
            page->setMusic(musicOf(1 * s, 1500000));
        const auto video = menuVideoOf(page);
        EXPECT_TRUE(video->musicVcMovies().empty());
        EXPECT_FALSE(video->updatePlayerPlaySegment(true));
        video->play();
        EXPECT_TRUE(video->isPlay());
        if (const auto music = video->menuMusic()) {
            EXPECT_FALSE(music->isPlay());
            EXPECT_EQ(music->currentTime(), 0); // never moved
        }
        video->updatePlayerPlaySegment();
        video->pause();
        EXPECT_FALSE(video->isPlay());
    }
}

TEST(DVDMenuVideo, withoutAClockTheMenuIsSilentAndLeavesTheBufferAlone)
{
    // Production encodes a page without music with no clock clip at all.
    const auto page = pageOf(3);
    const auto item = std::make_shared<DVDPageItem>();
    item->setItem_segment_movie(std::make_shared<MenuFixtures::SolidExcerpt>(2 * s, Qt::blue));
    page->setItemArray({ item });
    const auto video = menuVideoOf(page);
    video->setAudioMovie(nullptr);
    EXPECT_FALSE(video->audio());
    EXPECT_EQ(video->currentTime(), 0);
    video->setCurrentTime(2 * s);
    EXPECT_EQ(video->currentTime(), 0);
    EXPECT_FALSE(item->item_segment_movie()); // the items still hear the seek
    std::vector<float> buffer(2048 * 2, 7.0f);
    EXPECT_FALSE(video->readSample(buffer.data(), buffer.size(), 0, 2048));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](float v) { return v == 7.0f; }));
    video->configOutputFormat(lm_get_default_audio_format());
    video->setExportMovie(true);
    video->setDisableVideo(false);
    video->flushOperation();
    video->play();
    EXPECT_FALSE(video->isPlay());
    video->pause();
    EXPECT_TRUE(video->musicVcMovies().empty());
    // The pictures are still there.
    bool called = false;
    video->decodeImageAtTime(
        1 * s,
        [&](std::shared_ptr<PlayableFrame> frame) {
            called = true;
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->currentCIImage().extent(), QRectF(0, 0, 854, 480));
        },
        false);
    EXPECT_TRUE(called);

    // Nor does a menu movie without a page touch one.
    DVDMenuVideo empty;
    EXPECT_EQ(empty.duration(), 0);
    EXPECT_FALSE(empty.updatePlayerPlaySegment(true));
    EXPECT_TRUE(empty.musicVcMovies().empty());
    empty.setCurrentTime(s);
    EXPECT_TRUE(empty.videoOutputSize().isEmpty());
}

TEST(DVDMenuVideo, theEncodedMusicIsReadThroughTheClockAsOneMix)
{
    const auto page = pageOf(3);
    const auto video = menuVideoOf(page);
    video->setAudioMovie(VCMovie::movieWithPath(ProductionFixtures::music(25)));
    video->setExportMovie(true);
    video->setCurrentTime(1 * s);
    video->flushOperation();
    EXPECT_EQ(video->currentTime(), 1 * s);
    // Asked for two streams, it hands over the one mix: a buffer of one block is enough.
    const int frames = 4410;
    std::vector<float> buffer(size_t(frames) * 2, 0.0f);
    ASSERT_TRUE(video->readSample(buffer.data(), buffer.size(), 2, frames));
    const float loudest = *std::max_element(buffer.begin(), buffer.end());
    EXPECT_GT(loudest, 0.05f); // the sine's peak is 0.125, less the mix's pan law
    EXPECT_GT(video->currentTime(), 1 * s);
}

// The length of a sound file's audio stream as ffprobe reads it, seconds; -1 when unread.
double probedSeconds(const QString &path)
{
    const auto probed = TestSupport::runProgram(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
            QStringLiteral("-of"), QStringLiteral("json"), path });
    const QJsonObject stream
        = QJsonDocument::fromJson(probed.output).object()["streams"].toArray().at(0).toObject();
    return stream.contains("duration") ? stream["duration"].toString().toDouble() : -1;
}

TEST(DVDMenuVideo, theMusicPiecesEncodeIntoOneTrackThatTheMenuThenPlays)
{
    // As production does it: the pieces into one music file, then the file as the clock.
    struct Case
    {
        double menu; // seconds
        double track; // seconds of music encoded
    };
    for (const Case c : { Case { 15, 15 }, Case { 12.3, 12 } }) {
        const auto page = pageOf(c.menu);
        page->setMusic(musicOf(1 * s, 7 * s, 0, 500000));
        const auto video = menuVideoOf(page);
        const QString path = TestSupport::freshFolder(QStringLiteral("menu-music"))
            + QStringLiteral("/menu-music.wav");
        LMMusicConverter converter;
        const auto pieces = video->musicVcMovies();
        ASSERT_TRUE(converter.convertAudios(
            LMMusicConverter::SegmentList(pieces.begin(), pieces.end()), path));
        EXPECT_NEAR(probedSeconds(path), c.track, 0.03) << c.menu;

        video->setAudioMovie(VCMovie::movieWithPath(path));
        ASSERT_TRUE(video->audio());
        video->setExportMovie(true);
        // Mid-repeat the music sounds; at the end of a repeat it has faded out.
        const int frames = 441;
        std::vector<float> buffer(size_t(frames) * 2);
        for (const auto &[at, loud] : std::vector<std::pair<int64_t, bool>> {
                 { 3 * s, true }, { 5980000, false }, { 9 * s, true } }) {
            video->setCurrentTime(at);
            video->flushOperation();
            ASSERT_TRUE(video->readSample(buffer.data(), buffer.size(), 0, frames));
            const float peak = *std::max_element(buffer.begin(), buffer.end());
            if (loud)
                EXPECT_GT(peak, 0.05f) << c.menu << " " << at;
            else
                EXPECT_LT(peak, 0.01f) << c.menu << " " << at;
        }
    }
}

TEST(DVDMenuVideo, musicRepeatsUnderTheMenuWithoutAGapAtTheJoins)
{
    // 7 s of music under a 15 s menu: two joins, whatever delay and padding the encoder put
    // into the file. A 440 Hz sine crosses zero for a sample at most; each piece's last
    // read of about 10 ms that cannot be filled completely stays silent, as with WAV.
    for (const char *extension : { "wav", "mp3", "m4a" }) {
        const auto music = MusicData::musicDataWithPath(
            ProductionFixtures::music(7, QString::fromLatin1(extension)));
        ASSERT_TRUE(music) << extension;
        const auto page = pageOf(15);
        page->setMusic(music);
        const auto video = menuVideoOf(page);
        const auto pieces = video->musicVcMovies();
        ASSERT_EQ(pieces.size(), 3u) << extension;
        const QString path
            = TestSupport::freshFolder(
                  QStringLiteral("menu-music-joins-%1").arg(QString::fromLatin1(extension)))
            + QStringLiteral("/menu-music-%1.wav").arg(QString::fromLatin1(extension));
        LMMusicConverter converter;
        ASSERT_TRUE(converter.convertAudios(
            LMMusicConverter::SegmentList(pieces.begin(), pieces.end()), path))
            << extension;
        EXPECT_NEAR(probedSeconds(path), 15, 0.03) << extension;
        const double silence = ProductionFixtures::longestSilenceInside(path);
        EXPECT_GE(silence, 0) << extension;
        EXPECT_LT(silence, 0.015) << extension;
    }
}

TEST(DVDMenuVideo, framesShowThePageAtTheMenuSizeOnTheCallingThread)
{
    for (const int64_t aspect : { int64_t(1), int64_t(0) }) {
        ProjectAspect project(aspect);
        const auto page = pageOf(3, Qt::green);
        const auto drawer
            = std::dynamic_pointer_cast<MenuFixtures::SolidDrawer>(page->menu_drawer());
        const auto video = menuVideoOf(page);
        const QSizeF size = aspect == 0 ? QSizeF(640, 480) : QSizeF(854, 480);
        EXPECT_EQ(video->videoOutputSize(), size);
        const std::thread::id caller = std::this_thread::get_id();
        std::shared_ptr<PlayableFrame> got;
        video->decodeImageAtTime(
            1500000,
            [&](std::shared_ptr<PlayableFrame> frame) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                got = std::move(frame);
            },
            false);
        ASSERT_TRUE(got);
        EXPECT_EQ(drawer->lastTime.load(), 1500000);
        EXPECT_EQ(got->outputSize(), size);
        const QImage picture = got->currentCIImage().render(QRectF(QPointF(0, 0), size));
        EXPECT_EQ(picture.pixelColor(10, 10), QColor(Qt::green));

        // At the clock.
        video->setCurrentTime(2 * s);
        video->decodeCurrentImageWithAction(
            [&](std::shared_ptr<PlayableFrame> frame) { got = std::move(frame); });
        EXPECT_EQ(drawer->lastTime.load(), 2 * s);
        video->decodeImageAtTime(PlayableMovie::kCurrentTime, nullptr, true);
        EXPECT_EQ(drawer->lastTime.load(), 2 * s);
    }
}

// An animated background that notes whether two drawings ever overlap.
class OverlapDrawer : public MenuFixtures::SolidDrawer
{
public:
    OverlapDrawer()
        : SolidDrawer(Qt::blue)
    {
    }
    using SolidDrawer::drawInRect;
    void drawInRect(const QRectF &rect, DVDTime time) override
    {
        if (++m_inside > 1)
            overlapped = true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        SolidDrawer::drawInRect(rect, time);
        --m_inside;
    }
    std::atomic<bool> overlapped { false };

private:
    std::atomic<int> m_inside { 0 };
};

TEST(DVDMenuVideo, productionDrawsThePageOneDrawingAtATimeWithTheEditor)
{
    const auto page = pageOf(3);
    const auto drawer = std::make_shared<OverlapDrawer>();
    page->setMenu_drawer(drawer);
    const auto video = menuVideoOf(page);
    std::thread production([&] {
        for (int i = 0; i < 40; ++i)
            video->decodeImageAtTime(
                i * 50000, [](std::shared_ptr<PlayableFrame>) {}, true);
    });
    for (int i = 0; i < 40; ++i)
        page->pictureAtTime(i * 50000); // the editor's drawing
    production.join();
    EXPECT_EQ(drawer->calls.load(), 80);
    EXPECT_FALSE(drawer->overlapped.load());
}

} // namespace

namespace {

using MenuFixtures::TimedExcerpt;

// While it lives, every moving excerpt an item makes is a TimedExcerpt, kept in order.
class TimedExcerpts
{
public:
    TimedExcerpts()
    {
        DVDPageItem::setExcerptMaker([this](const DVDPageItem &) {
            std::lock_guard lock(m_mutex);
            m_made.push_back(std::make_shared<TimedExcerpt>());
            return std::shared_ptr<ExcerptFrameSource>(m_made.back());
        });
    }
    ~TimedExcerpts() { DVDPageItem::setExcerptMaker(nullptr); }
    std::vector<std::shared_ptr<TimedExcerpt>> made() const
    {
        std::lock_guard lock(m_mutex);
        return m_made;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_made.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<TimedExcerpt>> m_made;
};

// A page of 1 s with two title items, each showing a moving excerpt of its clip.
std::shared_ptr<DVDPage> pageWithTwoTitles()
{
    auto page = pageOf(1);
    DVDPage::ItemList items;
    for (int i = 0; i < 2; ++i) {
        auto title = std::make_shared<DVDTitleData>();
        auto clip = std::make_shared<MediaData>();
        clip->setPreviewImage(MenuFixtures::filled(Qt::white, 32, 18));
        title->addMediaData(clip);
        auto item = std::make_shared<DVDPageItem>();
        item->setFrame(QRectF(100 + 300 * i, 200, 160, 90));
        item->setUseFrame(false);
        item->setMedia(title);
        items.push_back(item);
    }
    page->setItemArray(items);
    return page;
}

// The menu's frames at those times, each rendered whole (a null picture for none).
std::vector<QImage> framesOf(DVDMenuVideo &video, const std::vector<int64_t> &times)
{
    std::vector<QImage> frames;
    for (const int64_t t : times) {
        std::shared_ptr<PlayableFrame> got;
        video.decodeImageAtTime(
            t, [&](std::shared_ptr<PlayableFrame> frame) { got = std::move(frame); }, true);
        frames.push_back(got
                ? got->currentCIImage().render(QRectF(QPointF(0, 0), video.videoOutputSize()))
                : QImage());
    }
    return frames;
}

// A background that can be copied for another drawing; its copies are kept to be asked.
class CopyableDrawer : public MenuFixtures::SolidDrawer
{
public:
    using SolidDrawer::SolidDrawer;
    std::shared_ptr<DLCustomDrawer> copyForDrawing() const override
    {
        auto copy = std::make_shared<CopyableDrawer>(Qt::blue);
        copies.push_back(copy);
        return copy;
    }
    mutable std::vector<std::shared_ptr<CopyableDrawer>> copies;
};

} // namespace

// While exporting, a menu draws the next frame's items ahead, on a thread of their own, as
// it lays out the frame asked for: the frames are those drawn without it, in order, after
// a jump back, and at the menu's end.
TEST(DVDMenuVideo, whileExportingTheNextFramesItemsAreDrawnAheadWithTheSameFrames)
{
    const ProjectAspect aspect(0);
    TimedExcerpts excerpts;
    const std::vector<int64_t> times
        = { 0, 40000, 80000, 120000, 160000, 80000, 120000, 160000, 920000, 960000 };
    const auto framesExporting = [&](bool exporting) {
        const auto video = menuVideoOf(pageWithTwoTitles());
        video->setExportMovie(exporting);
        return framesOf(*video, times);
    };
    const std::vector<QImage> plain = framesExporting(false);
    const size_t plainExcerpts = excerpts.made().size();
    const std::vector<QImage> ahead = framesExporting(true);
    ASSERT_EQ(plain.size(), ahead.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(times[i]);
        ASSERT_FALSE(plain[i].isNull());
        EXPECT_EQ(ahead[i], plain[i]);
    }
    EXPECT_NE(plain[0], plain[1]); // the excerpts move
    // The exported menu's excerpts were drawn on more than the asking thread.
    bool elsewhere = false;
    const std::vector<std::shared_ptr<TimedExcerpt>> made = excerpts.made();
    for (size_t i = plainExcerpts; i < made.size(); ++i)
        for (const std::thread::id id : made[i]->threads())
            elsewhere = elsewhere || id != std::this_thread::get_id();
    EXPECT_TRUE(elsewhere);
}

// At NTSC's rate the frames' times, rounded to whole microseconds, are 33366 or 33367 apart:
// the items drawn ahead must serve the frame they were drawn for, so that no excerpt is asked
// for a time behind its last one (a real decoder seeks back to a key frame for that).
TEST(DVDMenuVideo, whileExportingAtNtscRatesNoExcerptIsAskedToStepBack)
{
    const ProjectAspect aspect(0);
    TimedExcerpts excerpts;
    std::vector<int64_t> times;
    for (int64_t n = 0; n < 30; ++n)
        times.push_back(n * 1001000 / 30);
    const auto video = menuVideoOf(pageWithTwoTitles());
    video->setExportMovie(true);
    framesOf(*video, times);
    const std::vector<std::shared_ptr<TimedExcerpt>> made = excerpts.made();
    ASSERT_FALSE(made.empty());
    for (const auto &excerpt : made) {
        const std::vector<int64_t> asked = excerpt->times();
        ASSERT_FALSE(asked.empty());
        for (size_t i = 1; i < asked.size(); ++i)
            EXPECT_GE(asked[i], asked[i - 1]) << "request " << i;
    }
}

// A piece of a menu encoded beside the others draws through a copy: the same frames, from
// copies of the page's background and excerpts, while the page draws from its own; a
// background that cannot be copied is drawn through the page's own, under its lock.
TEST(DVDMenuVideo, aCopyDrawsTheSameFramesFromSourcesOfItsOwn)
{
    const ProjectAspect aspect(0);
    TimedExcerpts excerpts;
    const std::vector<int64_t> times = { 0, 40000, 80000, 120000, 480000, 520000 };
    for (const bool copyable : { true, false }) {
        SCOPED_TRACE(copyable);
        excerpts.clear();
        const auto page = pageWithTwoTitles();
        const auto drawer = copyable ? std::make_shared<CopyableDrawer>(Qt::blue)
                                     : std::make_shared<MenuFixtures::SolidDrawer>(Qt::blue);
        page->setMenu_drawer(drawer);
        const auto original = menuVideoOf(page);
        const auto copy = std::dynamic_pointer_cast<DVDMenuVideo>(original->copyWithOwnSources(1));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->menu(), page);
        EXPECT_EQ(copy->duration(), original->duration());
        // The copy is its own entry; another page's copy is not this menu's.
        EXPECT_EQ(original->copyOverMovie(copy), copy);
        EXPECT_FALSE(original->copyOverMovie(menuVideoOf(pageOf(1))->copyWithOwnSources()));
        EXPECT_FALSE(original->copyOverMovie(original));

        const std::vector<QImage> expected = framesOf(*original, times);
        const auto own = page->itemArray().front()->item_segment_movie();
        ASSERT_TRUE(own);
        copy->setExportMovie(true); // its items drawn ahead too
        std::vector<QImage> copied;
        std::thread piece([&] { copied = framesOf(*copy, times); });
        const std::vector<QImage> again = framesOf(*original, times); // meanwhile
        piece.join();
        ASSERT_EQ(copied.size(), times.size());
        for (size_t i = 0; i < times.size(); ++i) {
            SCOPED_TRACE(times[i]);
            EXPECT_EQ(copied[i], expected[i]);
            EXPECT_EQ(again[i], expected[i]);
        }
        EXPECT_NE(expected[0], expected[1]); // the excerpts move
        // Two excerpts of the page's, two of the copy's; the page's items keep theirs.
        EXPECT_EQ(excerpts.made().size(), copyable ? 4u : 2u);
        EXPECT_EQ(page->itemArray().front()->item_segment_movie(), own);
        const int pageDrawings = drawer->calls.load();
        if (copyable) {
            const auto &copies = std::static_pointer_cast<CopyableDrawer>(drawer)->copies;
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(copies.front()->calls.load(), int(times.size()));
            EXPECT_EQ(pageDrawings, 2 * int(times.size()));
        } else {
            EXPECT_EQ(pageDrawings, 3 * int(times.size()));
        }
    }
}

// Production starts the spools of a page's moving buttons before any piece draws (the
// pieces may wait long for places): each decodes every frame time of the menu on its own,
// and set up again alike, the same spools serve the copies, which decode nothing more and
// draw the frames the page does.
TEST(DVDMenuVideo, startedSpoolsDecodeTheButtonsBeforeAnyCopyDrawsAndThenServeTheCopies)
{
    const ProjectAspect aspect(0);
    TimedExcerpts excerpts;
    const auto page = pageWithTwoTitles();
    page->setMenu_drawer(std::make_shared<CopyableDrawer>(Qt::blue));
    const auto video = menuVideoOf(page);
    const LMFFMovieFileOutputFormat format = LMTitleEncoder::dvdFormat(false, 4.0f / 3.0f, 5000000);
    std::vector<int64_t> times;
    for (int64_t n = 0; format.frameStart(n) < video->duration(); ++n)
        times.push_back(format.frameStart(n));
    const QString path
        = TestSupport::freshFolder(QStringLiteral("menu-started-spools")) + "/menu.dvd";
    video->spoolExcerptsBeside(path, format, 2, 1);
    video->startSpools();
    // Two runs an item, each over a source of its own, asked its share of the times once.
    const auto eachAskedEveryTime = [&] {
        const std::vector<std::shared_ptr<MenuFixtures::TimedExcerpt>> made = excerpts.made();
        size_t asked = 0;
        for (const auto &excerpt : made)
            asked += excerpt->times().size();
        return made.size() == 4 && asked == 2 * times.size();
    };
    EXPECT_TRUE(TestSupport::eventually(eachAskedEveryTime));

    video->spoolExcerptsBeside(path, format, 2, 1);
    const auto copy = std::dynamic_pointer_cast<DVDMenuVideo>(video->copyWithOwnSources(1));
    ASSERT_TRUE(copy);
    copy->setExportMovie(true);
    const std::vector<QImage> copied = framesOf(*copy, times);
    EXPECT_EQ(excerpts.made().size(), 4u);
    EXPECT_TRUE(eachAskedEveryTime());
    const std::vector<QImage> expected = framesOf(*video, times);
    ASSERT_EQ(copied.size(), expected.size());
    for (size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE(times[i]);
        ASSERT_FALSE(expected[i].isNull());
        EXPECT_EQ(copied[i], expected[i]);
    }
    EXPECT_NE(expected[0], expected[1]); // the excerpts move
}

// A copy reads the sound the menu does, through a clock of its own made when its sound is
// first set up: a piece that only draws never opens the music.
TEST(DVDMenuVideo, aCopyReadsTheSameSoundThroughAClockOfItsOwn)
{
    const auto page = pageOf(3);
    const auto video = menuVideoOf(page);
    video->setAudioMovie(VCMovie::movieWithPath(ProductionFixtures::music(25)));
    const auto copy = std::dynamic_pointer_cast<DVDMenuVideo>(video->copyWithOwnSources());
    ASSERT_TRUE(copy);
    copy->setExportMovie(true);
    copy->setCurrentTime(1 * s);
    copy->decodeImageAtTime(1 * s, nullptr, true);
    EXPECT_FALSE(copy->audio());

    const auto soundAt = [](const std::shared_ptr<DVDMenuVideo> &menu, int64_t at) {
        const LMMovieExportScope scope(menu, at,
            LMMovieExportScope::Setup { .disableVideo = true,
                .copyAudio = false,
                .copyVideo = false,
                .soundFormat = LMTitleEncoder::soundFormat() });
        const int frames = 4800;
        std::vector<float> buffer(size_t(frames) * 2, 0.0f);
        EXPECT_TRUE(menu->readSample(buffer.data(), buffer.size(), 0, frames));
        return buffer;
    };
    const std::vector<float> expected = soundAt(video, 1 * s);
    EXPECT_GT(*std::max_element(expected.begin(), expected.end()), 0.05f);
    EXPECT_EQ(soundAt(copy, 1 * s), expected);
    ASSERT_TRUE(copy->audio());
    EXPECT_NE(copy->audio(), video->audio());

    // A silent menu's copy stays silent.
    const auto silent = menuVideoOf(pageOf(3));
    silent->setAudioMovie(nullptr);
    const auto quiet = std::dynamic_pointer_cast<DVDMenuVideo>(silent->copyWithOwnSources());
    ASSERT_TRUE(quiet);
    std::vector<float> buffer(64, 7.0f);
    EXPECT_FALSE(quiet->readSample(buffer.data(), buffer.size(), 0, 32));
    EXPECT_FALSE(quiet->audio());
    // Nor is a menu without a page copied.
    EXPECT_FALSE(DVDMenuVideo().copyWithOwnSources());
}

// While exporting, a page whose picture does not move is drawn once: every frame, of the
// page's menu video or of a copy, is that one picture (which the converter then converts
// once). A page that moves, or one shown outside an export (the preview, where it may be
// edited), is drawn for every frame.
TEST(DVDMenuVideo, whileExportingAStillPageIsDrawnOnceForAllItsFrames)
{
    const ProjectAspect aspect(0);
    struct Case
    {
        const char *name;
        bool moving;
        bool exporting;
        bool copy;
        bool drawnOnce;
    };
    const Case cases[] = {
        { "still, exporting", false, true, false, true },
        { "still, exporting through a copy", false, true, true, true },
        { "still, not exporting", false, false, false, false },
        { "moving, exporting", true, true, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = pageOf(3, Qt::green);
        page->setUse_menu_drawer(c.moving);
        EXPECT_EQ(page->picturesMove(), c.moving);
        std::shared_ptr<PlayableMovie> video = menuVideoOf(page);
        if (c.copy)
            video = video->copyWithOwnSources(1);
        ASSERT_TRUE(video);
        video->setExportMovie(c.exporting);
        std::vector<Platform::CIImage> pictures;
        for (const int64_t t : { int64_t(0), s / 2, 2 * s }) {
            std::shared_ptr<PlayableFrame> got;
            video->decodeImageAtTime(
                t, [&](std::shared_ptr<PlayableFrame> frame) { got = std::move(frame); }, true);
            ASSERT_TRUE(got);
            pictures.push_back(got->currentCIImage());
            ASSERT_FALSE(pictures.back().isNull());
        }
        for (size_t i = 1; i < pictures.size(); ++i) {
            EXPECT_EQ(
                Platform::ImageKernels::samePicture(pictures[i], pictures[0], false), c.drawnOnce)
                << i;
            // The same pixels either way.
            EXPECT_TRUE(Platform::ImageKernels::samePicture(pictures[i], pictures[0], true)) << i;
        }
    }
}

// A page's moving buttons decode in as many spool runs as a 1080p clip takes at most, a
// smaller clip in proportionally fewer: each run holds a decoder's pictures, and a smaller
// clip's one run still keeps ahead of the pieces.
TEST(DVDMenuVideo, aSmallerClipsExcerptDecodesInFewerSpoolRuns)
{
    const struct
    {
        int runs;
        int64_t pixels;
        int expected;
    } cases[] = {
        { 2, 1920 * 1080, 2 }, { 2, 3840 * 2160, 2 }, // never more than asked
        { 2, 1280 * 720, 1 }, { 4, 1280 * 720, 2 }, { 4, 640 * 480, 1 },
        { 8, 1440 * 1080, 6 }, // rounded up
        { 2, 0, 2 }, // size not known
        { 0, 1280 * 720, 1 }, // at least one
    };
    for (const auto &c : cases)
        EXPECT_EQ(DVDMenuVideo::spoolRuns(c.runs, c.pixels), c.expected)
            << c.runs << " runs, " << c.pixels << " pixels";
}
