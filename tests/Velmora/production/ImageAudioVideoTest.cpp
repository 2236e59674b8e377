/*
 * Checks a pair that takes its pictures, size and length from a slideshow movie and its sound and
 * clock from a music movie. Seeks, flushes and export settings given to the pair go on to both
 * halves, the music first. The tests cover a pair without music, an empty pair, a pair over long
 * music, and music first written to a file of its own by the converter. The last test copies a
 * pair, once whole and once without its music. Sound is read in a fixed order: seek, flush, then
 * read, and the read itself moves the clock on.
 */
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <production/ImageAudioVideo.h>
#include <production/ImageRenderVideo.h>

#include "TestSupport.h"
#include "support/ProductionFixtures.h"

#include <gtest/gtest.h>

#include <convert/LMMusicConverter.h>
#include <slideshow/MediaItem.h>
#include <slideshow/RenderItem.h>

#include <algorithm>

namespace {

// One second in the microseconds that movie times are counted in, so 6 * s is a slideshow of three
// pictures at 2 s each.
constexpr int64_t s = 1000000;

// A movie that notes the calls the pair forwards to it in a log shared with another.
class NotingMovie : public PlayableMovie
{
public:
    // The log is held by reference, so it must outlive the movie. Two movies writing to one vector
    // is what makes the order between them visible.
    NotingMovie(std::string name, std::vector<std::string> &log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    void setCurrentTime(int64_t time) override { note("seek " + std::to_string(time)); }
    // A bool goes through std::to_string as an integer, so true is logged as 1 and false as 0.
    void setDisableVideo(bool v) override { note("disable " + std::to_string(v)); }
    void setExportMovie(bool v) override { note("export " + std::to_string(v)); }
    void setCopy_audio_stream(bool v) override { note("audio " + std::to_string(v)); }
    void setCopy_video_stream(bool v) override { note("video " + std::to_string(v)); }
    void flushOperation() override { note("flush"); }

private:
    void note(const std::string &call) { m_log.push_back(m_name + " " + call); }
    const std::string m_name;
    std::vector<std::string> &m_log;
};

TEST(ImageAudioVideo, withoutMusicThePairIsSilentAndItsClockReadsZero)
{
    const auto slideshow = std::make_shared<ImageRenderVideo>();
    slideshow->setImageRender(ProductionFixtures::solidSlideshow(Qt::green, 3, 2));
    ImageAudioVideo pair;
    pair.setVideoMovie(slideshow);
    EXPECT_TRUE(pair.hasVideo());
    EXPECT_FALSE(pair.hasAudio());
    EXPECT_EQ(pair.duration(), 6 * s);
    // Ten hours in microseconds, a fixed bound unrelated to the 6 s of the slideshow.
    EXPECT_EQ(pair.currentVideoMediaMaxTime(), int64_t(36000000000));
    EXPECT_TRUE(pair.watermark().isNull());
    // Without music the seek still reaches the slideshow, but the pair's own clock stays at 0
    // because it is read from the sound half.
    pair.setCurrentTime(2 * s);
    EXPECT_EQ(pair.currentTime(), 0);
    EXPECT_EQ(slideshow->currentTime(), 2 * s);
    // Filled with 5 rather than 0, so that a failed read that wrote zeros would also be noticed.
    // 1024 frames of two channels make the 2048 values.
    std::vector<float> buffer(2048, 5.0f);
    EXPECT_FALSE(pair.readSample(buffer.data(), buffer.size(), 0, 1024));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](float v) { return v == 5.0f; }));
    pair.flushOperation();
    pair.setExportMovie(true);

    // Pictures and sizes are the slideshow's.
    EXPECT_EQ(pair.videoSize(), slideshow->videoSize());
    EXPECT_EQ(pair.outputVideoSize(), slideshow->outputVideoSize());
    // The final true below makes the call wait for the frame, so the lambda may capture this local
    // by reference and the result can be read right after.
    std::shared_ptr<PlayableFrame> got;
    pair.decodeImageAtTime(
        1 * s, [&](std::shared_ptr<PlayableFrame> frame) { got = std::move(frame); }, true);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->outputSize(), slideshow->videoSize());
    EXPECT_EQ(pair.thumbnailAtTime(1 * s, QSizeF(32, 18)).size(), QSize(32, 18));

    // An empty pair has nothing at all.
    ImageAudioVideo empty;
    EXPECT_FALSE(empty.hasVideo());
    EXPECT_FALSE(empty.hasAudio());
    EXPECT_EQ(empty.duration(), 0);
    EXPECT_TRUE(empty.videoSize().isEmpty());
    // The check inside the lambda proves nothing if the lambda is not run, so the flag shows that
    // the callback came, with a null frame.
    bool called = false;
    empty.decodeImageAtTime(
        0,
        [&](std::shared_ptr<PlayableFrame> frame) {
            called = true;
            EXPECT_FALSE(frame);
        },
        true);
    EXPECT_TRUE(called);
    // With neither half set there is nobody to forward to; these calls must simply return.
    empty.setCurrentTime(s);
    empty.flushOperation();
}

// A green slideshow of 6 s paired with 25 s of music.
struct GreenOverMusic
{
    std::shared_ptr<ImageRenderVideo> slideshow = std::make_shared<ImageRenderVideo>();
    // May be null if the music can't be opened. The constructor then leaves the pair without
    // sound, so a test asserts on this member before it relies on the music.
    std::shared_ptr<VCMovie> music = VCMovie::movieWithPath(ProductionFixtures::music(25));
    ImageAudioVideo pair;

    GreenOverMusic()
    {
        slideshow->setImageRender(ProductionFixtures::solidSlideshow(Qt::green, 3, 2));
        pair.setVideoMovie(slideshow);
        if (music)
            pair.setAudioMovie(music->movie());
    }
};

TEST(ImageAudioVideo, theSoundAndTheClockComeFromTheEncodedMusic)
{
    GreenOverMusic made;
    ASSERT_TRUE(made.music);
    ImageAudioVideo &pair = made.pair;
    const auto &slideshow = made.slideshow;
    EXPECT_TRUE(pair.hasAudio());
    EXPECT_EQ(pair.duration(), 6 * s); // the slideshow's, not the music's 25 s
    pair.setExportMovie(true);
    pair.setCurrentTime(3 * s);
    pair.flushOperation();
    EXPECT_EQ(pair.currentTime(), 3 * s);
    EXPECT_EQ(slideshow->currentTime(), 3 * s);
    // Asked for two streams, the pair hands over the music's one mix.
    const int frames = 4410;
    // Interleaved stereo: 4410 frames take 8820 floats. They start at zero, so a read that left
    // them alone would fail the peak check.
    std::vector<float> buffer(size_t(frames) * 2, 0.0f);
    ASSERT_TRUE(pair.readSample(buffer.data(), buffer.size(), 2, frames));
    EXPECT_GT(*std::max_element(buffer.begin(), buffer.end()),
        0.05f); // the sine's peak is 0.125, less the mix's pan law
    // Reading samples moves the clock past the 3 s it was set to, although nothing is playing.
    EXPECT_GT(pair.currentTime(), 3 * s);
}

TEST(ImageAudioVideo, aSlideshowsMusicEncodedOnItsOwnPlaysUnderItsPictures)
{
    // As production does it: the music list into one file, then the pair over it.
    const auto item = ProductionFixtures::solidSlideshow(Qt::green, 3, 2); // 6 s
    // The song is 25 s long but the slideshow only 6 s, so the one piece that comes out is cut to
    // the slideshow's length.
    item->setAudioItems({ MediaItem::itemWithPath(ProductionFixtures::music(25)) });
    const auto slideshow = std::make_shared<ImageRenderVideo>();
    slideshow->setImageRender(item);
    const auto pieces = slideshow->musicVcMovies();
    ASSERT_EQ(pieces.size(), 1u);
    const QString path = TestSupport::freshFolder(QStringLiteral("slideshow-music"))
        + QStringLiteral("/title_music.wav");
    LMMusicConverter converter;
    ASSERT_TRUE(
        converter.convertAudios(LMMusicConverter::SegmentList(pieces.begin(), pieces.end()), path));
    const auto music = VCMovie::movieWithPath(path);
    ASSERT_TRUE(music);
    // The trim length is divided by s to get seconds; the written file may miss 6 s by up to 0.03
    // s.
    EXPECT_NEAR(double(music->trimDuration()) / s, 6.0, 0.03);

    ImageAudioVideo pair;
    pair.setVideoMovie(slideshow);
    pair.setAudioMovie(music->movie());
    EXPECT_EQ(pair.duration(), 6 * s);
    pair.setExportMovie(true);
    const int frames = 441;
    std::vector<float> buffer(size_t(frames) * 2);
    // Seeks and flushes before it reads, so the peak belongs to the time asked for. The buffer is
    // shared and overwritten by each call, hence only the peak is returned.
    const auto peakAt = [&](int64_t time) {
        pair.setCurrentTime(time);
        pair.flushOperation();
        EXPECT_TRUE(pair.readSample(buffer.data(), buffer.size(), 0, frames));
        return *std::max_element(buffer.begin(), buffer.end());
    };
    // Full in the middle, faded out over the last second.
    EXPECT_GT(peakAt(2 * s), 0.05f);
    // 5.9 s lies nine tenths into the last second. If the fade is a straight line, a peak of 0.125
    // is down to about 0.0125 there, under the limit.
    EXPECT_LT(peakAt(5900000), 0.02f);
    EXPECT_EQ(slideshow->currentTime(), 5900000);
}

TEST(ImageAudioVideo, aSlideshowsMusicListPlaysWithoutAGapBetweenItsSongs)
{
    // Two 3 s songs under a 6 s slideshow, whatever delay and padding the encoder put into
    // them; each piece's last read of about 10 ms may stay silent, as with WAV.
    for (const char *extension : { "wav", "mp3", "m4a" }) {
        const QString song = ProductionFixtures::music(3, QString::fromLatin1(extension));
        const auto item = ProductionFixtures::solidSlideshow(Qt::green, 3, 2);
        // The same file is listed twice, so 3 s and 3 s fill the 6 s and the join falls in the
        // middle, where a gap would be heard.
        item->setAudioItems({ MediaItem::itemWithPath(song), MediaItem::itemWithPath(song) });
        const auto slideshow = std::make_shared<ImageRenderVideo>();
        slideshow->setImageRender(item);
        const auto pieces = slideshow->musicVcMovies();
        ASSERT_FALSE(pieces.empty()) << extension;
        const QString path
            = TestSupport::freshFolder(
                  QStringLiteral("slideshow-songs-%1").arg(QString::fromLatin1(extension)))
            + QStringLiteral("/title_music.wav");
        LMMusicConverter converter;
        ASSERT_TRUE(converter.convertAudios(
            LMMusicConverter::SegmentList(pieces.begin(), pieces.end()), path))
            << extension;
        const double silence = ProductionFixtures::longestSilenceInside(path);
        // A negative result would slip under the upper limit below, so it is ruled out first. The
        // limit of 0.015 s has room for one silent read of about 10 ms but not for two.
        EXPECT_GE(silence, 0) << extension;
        EXPECT_LT(silence, 0.015) << extension;
    }
}

TEST(ImageAudioVideo, callsReachTheMusicFirstThenTheSlideshow)
{
    // Declared before the pair, so it is destroyed after the movies that refer to it.
    std::vector<std::string> log;
    ImageAudioVideo pair;
    pair.setAudioMovie(std::make_shared<NotingMovie>("a", log));
    pair.setVideoMovie(std::make_shared<NotingMovie>("v", log));
    pair.setCurrentTime(5);
    pair.setDisableVideo(true);
    pair.setExportMovie(true);
    pair.setCopy_audio_stream(false);
    pair.setCopy_video_stream(true);
    pair.flushOperation();
    // Comparing the whole log also catches a call that is missing, doubled or extra. Both halves
    // get both copy settings: the audio one reaches the slideshow too, and the video one the
    // music.
    EXPECT_EQ(log,
        (std::vector<std::string> { "a seek 5", "v seek 5", "a disable 1", "v disable 1",
            "a export 1", "v export 1", "a audio 0", "v audio 0", "a video 1", "v video 1",
            "a flush", "v flush" }));
}

} // namespace

// A piece that encodes the pictures alone copies the slideshow without the music: it
// neither opens nor seeks the music file; the whole copy keeps both.
TEST(ImageAudioVideo, aCopyOfItsPicturesLeavesTheMusicOut)
{
    GreenOverMusic made;
    ASSERT_TRUE(made.music);
    const ImageAudioVideo &pair = made.pair;
    const auto &slideshow = made.slideshow;
    const auto &music = made.music;

    // The copy comes back as a more general type, so the cast also checks that copying a pair
    // gives a pair again.
    const auto pictures
        = std::dynamic_pointer_cast<ImageAudioVideo>(pair.copyOfPicturesWithOwnSources(1));
    ASSERT_TRUE(pictures);
    EXPECT_FALSE(pictures->hasAudio());
    EXPECT_EQ(pictures->duration(), 6 * s);
    ASSERT_TRUE(pictures->videoMovie());
    // A different movie object, so work on the copy's pictures doesn't go through the original
    // slideshow movie.
    EXPECT_NE(pictures->videoMovie(), slideshow);
    std::shared_ptr<PlayableFrame> frame;
    pictures->decodeImageAtTime(
        2 * s, [&](std::shared_ptr<PlayableFrame> f) { frame = std::move(f); }, true);
    EXPECT_TRUE(frame);

    const auto whole = std::dynamic_pointer_cast<ImageAudioVideo>(pair.copyWithOwnSources(1));
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->hasAudio());
    // The whole copy has a music movie of its own, so its seeks and reads leave the original's
    // position alone.
    EXPECT_NE(whole->audioMovie(), music->movie());
}
