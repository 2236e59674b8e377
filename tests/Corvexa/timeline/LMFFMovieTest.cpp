#include <timeline/LMFFMovie.h>

#include "TestSupport.h"
#include "support/MediaFixtures.h"
#include "support/NumberedFrames.h"

#include <audio/LMOutputAudioGraph.h>
#include <core/LMFFHolders.h>
#include <image/LMFFImage.h>
#include <image/LMMovieImage.h>
#include <source/LMFFMedia.h>
#include <source/LMFFMediaStream.h>
#include <source/LMMediaSource.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int64_t kSecond = 1000000;

LMFFMovie::MediaList mediasOf(const QString &path)
{
    const std::shared_ptr<LMMediaSource> source = LMMediaSource::mediaWithPath(path);
    return source ? source->createMedias() : LMFFMovie::MediaList();
}

std::shared_ptr<LMFFMovie> movieOf(const LMFFMovie::MediaList &medias)
{
    std::shared_ptr<LMFFMovie> movie = LMFFMovie::create();
    movie->openMedias(medias);
    return movie;
}

std::shared_ptr<LMFFMovie> movieOf(const QString &path)
{
    return movieOf(mediasOf(path));
}

// Holds the movie's decode queue until release(), so tests can line work up behind it.
class QueueBlocker
{
public:
    explicit QueueBlocker(LMFFMovie &movie)
    {
        std::shared_future<void> gate = m_gate.get_future().share();
        std::promise<void> started;
        std::future<void> running = started.get_future();
        movie.decodeImage(
            [gate, started = std::make_shared<std::promise<void>>(std::move(started))] {
                started->set_value();
                gate.wait();
            },
            false);
        running.wait();
    }
    ~QueueBlocker() { release(); }
    void release()
    {
        if (!m_released)
            m_gate.set_value();
        m_released = true;
    }

private:
    std::promise<void> m_gate;
    bool m_released = false;
};

void appendSilence(LMOutputAudioGraph &graph, int frames)
{
    std::vector<float> samples(size_t(frames) * 2, 0.0f);
    ASSERT_TRUE(graph.writeSample(samples.data(), samples.size() * sizeof(float), frames));
}

QString sarFixture(const char *name, const char *size, const char *sar)
{
    return TestSupport::mediaFixture(QString::fromLatin1(name),
        { "-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1:rate=25:duration=1").arg(size),
            "-vf", QStringLiteral("setsar=%1").arg(sar), "-c:v", "mpeg4", "-q:v", "5" });
}

} // namespace

TEST(LMFFMovie, emptyMovieIsSilentAndStillCallsDecodeBlocks)
{
    const std::shared_ptr<LMFFMovie> movie = movieOf(LMFFMovie::MediaList());
    EXPECT_EQ(movie->duration(), 0);
    EXPECT_FALSE(movie->hasVideo());
    EXPECT_FALSE(movie->hasAudio());
    EXPECT_FALSE(movie->videoMedia());
    EXPECT_TRUE(movie->audioOutputGraph());
    EXPECT_EQ(movie->videoSize(), QSizeF(0, 0));
    EXPECT_EQ(movie->currentVideoMediaMaxTime(), 0);

    std::vector<float> samples(2048, 1.0f);
    EXPECT_TRUE(movie->readSample(samples.data(), samples.size(), 0, 1024));
    for (float value : samples)
        ASSERT_EQ(value, 0.0f);

    int calls = 0;
    movie->decodeCurrentImageWithAction([&](std::shared_ptr<PlayableFrame> frame) {
        ++calls;
        EXPECT_TRUE(frame);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(movie->cached_movie_image()->originFFImage());
    EXPECT_TRUE(movie->thumbnailAtTime(0, QSizeF(160, 160)).isNull());

    // In export mode the block of a current-frame decode is never called.
    movie->setExportMovie(true);
    movie->decodeCurrentImageWithAction([&](std::shared_ptr<PlayableFrame>) { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST(LMFFMovie, readSampleRefusesABufferShorterThanAsked)
{
    const std::shared_ptr<LMFFMovie> movie = movieOf(LMFFMovie::MediaList());
    struct Case
    {
        int streams;
        int frames;
        size_t length;
        bool accepted;
    };
    const Case cases[] = {
        { 0, 1024, 2047, false },
        { 0, 1024, 2048, true },
        { 1, 1024, 2048, true },
        { 2, 100, 399, false },
        { 2, 100, 400, true },
        { 3, 10, 59, false },
        { 0, 0, 0, true },
        { 0, -1, 100, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.streams << " streams, " << c.frames << " frames, " << c.length << " floats");
        std::vector<float> samples(c.length + 1, 7.0f);
        const int64_t before = movie->currentTime();
        EXPECT_EQ(movie->readSample(samples.data(), c.length, c.streams, c.frames), c.accepted);
        if (!c.accepted) {
            // Refused: nothing written, the clock not moved.
            for (float value : samples)
                ASSERT_EQ(value, 7.0f);
            EXPECT_EQ(movie->currentTime(), before);
        } else {
            for (size_t i = 0; i < c.length; ++i)
                ASSERT_EQ(samples[i], 0.0f);
            EXPECT_EQ(samples[c.length], 7.0f);
        }
    }
    EXPECT_FALSE(movie->readSample(nullptr, 0, 0, 10));
}

TEST(LMFFMovie, exportReadingAdvancesTheClockByTheFramesRead)
{
    const std::shared_ptr<LMFFMovie> movie = movieOf(LMFFMovie::MediaList());
    movie->setExportMovie(true);
    movie->setCurrentTime(kSecond);
    movie->flushOperation();
    std::vector<float> samples(44100 * 2);
    ASSERT_TRUE(movie->readSample(samples.data(), samples.size(), 44100));
    EXPECT_EQ(movie->currentTime(), 2 * kSecond);
    // Export mode never fills the output graph.
    EXPECT_TRUE(movie->decodeAudioToAudioOutput());
    EXPECT_EQ(movie->audioOutputGraph()->bufferFrames(), 0u);
}

TEST(LMFFMovie, clockSubtractsWhatIsStillBufferedUntilTheSeekHasRun)
{
    const std::shared_ptr<LMFFMovie> movie = movieOf(LMFFMovie::MediaList());
    const std::shared_ptr<LMOutputAudioGraph> graph = movie->audioOutputGraph();
    ASSERT_TRUE(graph);
    const int64_t t = 2 * kSecond;
    {
        QueueBlocker blocker(*movie);
        appendSilence(*graph, 4410);
        movie->setCurrentTime(t);
        EXPECT_EQ(movie->currentTime(), t - 100000);
    }
    movie->flushOperation();
    EXPECT_EQ(graph->bufferFrames(), 0u);
    EXPECT_EQ(movie->currentTime(), t);
}

TEST(LMFFMovie, aRefillQueuedBeforeASeekLeavesTheClockExact)
{
    const std::shared_ptr<LMFFMovie> movie = movieOf(LMFFMovie::MediaList());
    {
        QueueBlocker blocker(*movie);
        movie->decodeMoreAudioDataToAudioOutput(); // as the render thread does
        movie->setCurrentTime(kSecond);
    }
    movie->flushOperation();
    EXPECT_EQ(movie->audioOutputGraph()->bufferFrames(), 0u);
    EXPECT_EQ(movie->currentTime(), kSecond);
}

TEST(LMFFMovie, refillsComeInBlocksAndOnlyWhenTheBufferRunsLow)
{
    const std::shared_ptr<LMFFMovie> movie = movieOf(LMFFMovie::MediaList());
    const std::shared_ptr<LMOutputAudioGraph> graph = movie->audioOutputGraph();
    movie->decodeMoreAudioDataToAudioOutput();
    movie->flushOperation();
    EXPECT_EQ(graph->bufferFrames(), 2048u);
    movie->decodeMoreAudioDataToAudioOutput();
    movie->flushOperation();
    EXPECT_EQ(graph->bufferFrames(), 2048u); // 2048 held: no second block
    std::vector<float> sink(2 * 2);
    // The read asks for a refill before it takes its frame; hold the decode queue until the
    // read is done, as a busy queue would, so the refill sees the buffer below one block.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    movie->decodeImage([released] { released.wait(); }, false);
    graph->readSample(sink.data(), sink.size() * sizeof(float), 1); // asks for a refill itself
    release.set_value();
    movie->flushOperation();
    EXPECT_EQ(graph->bufferFrames(), 2047u + 2048u);
}

TEST(LMFFMovie, onlyTheLastOfSeveralQueuedSeeksReachesTheMedias)
{
    const std::shared_ptr<LMFFMovie> movie = movieOf(MediaFixtures::mp4VideoAudio());
    ASSERT_EQ(movie->medias().size(), 2u);
    const std::shared_ptr<LMOutputAudioGraph> graph = movie->audioOutputGraph();
    uint64_t bufferedBetween = 0;
    int currentBetween = -1;
    {
        QueueBlocker blocker(*movie);
        appendSilence(*graph, 4410);
        movie->setCurrentTime(1 * kSecond);
        // Runs between the two seeks: what the first one did shows here.
        movie->decodeImage(
            [&] {
                bufferedBetween = graph->bufferFrames();
                currentBetween = 0;
                for (const auto &media : movie->medias())
                    currentBetween += media->isCurrentSynced() ? 1 : 0;
            },
            false);
        movie->setCurrentTime(3 * kSecond);
    }
    movie->flushOperation();
    EXPECT_EQ(bufferedBetween, 4410u) << "the superseded seek emptied the buffer";
    EXPECT_EQ(currentBetween, 0) << "the superseded seek reached the medias";
    EXPECT_EQ(graph->bufferFrames(), 0u);
    EXPECT_EQ(movie->currentTime(), 3 * kSecond);
    for (const auto &media : movie->medias())
        EXPECT_TRUE(media->isCurrentSynced());
}

TEST(LMFFMovie, currentMediasFollowTheClock)
{
    const std::shared_ptr<LMFFMovie> movie = movieOf(MediaFixtures::mp4VideoAudio());
    const LMFFMovie::MediaList medias = movie->medias();
    ASSERT_EQ(medias.size(), 2u);
    const std::shared_ptr<LMFFMedia> video = medias[0]->hasVideo() ? medias[0] : medias[1];
    const std::shared_ptr<LMFFMedia> audio = medias[0]->hasVideo() ? medias[1] : medias[0];
    ASSERT_TRUE(video->hasVideo());
    ASSERT_TRUE(audio->hasAudio());
    EXPECT_EQ(movie->duration(),
        std::max(video->movie_position() + video->duration(),
            audio->movie_position() + audio->duration()));

    movie->update_current_time_to(kSecond);
    movie->updateCurrentMedias(false);
    EXPECT_TRUE(video->isCurrentSynced());
    EXPECT_TRUE(audio->isCurrentSynced());
    EXPECT_EQ(movie->currentVideoMedia(), video);
    EXPECT_EQ(movie->currentAudioMedia(), audio);
    EXPECT_EQ(movie->currentVideoMediaMaxTime(), video->movie_position() + video->duration());

    // Past the end: the only video media keeps showing its last frame; the audio falls silent.
    movie->update_current_time_to(movie->duration() + kSecond);
    movie->updateCurrentMedias(false);
    EXPECT_TRUE(video->isCurrentSynced());
    EXPECT_FALSE(audio->isCurrentSynced());
    EXPECT_FALSE(movie->currentAudioMedia());
    std::vector<float> samples(512 * 2, 1.0f);
    ASSERT_TRUE(movie->readSample(samples.data(), samples.size(), 512));
    for (float value : samples)
        ASSERT_EQ(value, 0.0f);
}

TEST(LMFFMovie, twoVideoMediasOneAfterAnother)
{
    const LMFFMovie::MediaList first = mediasOf(MediaFixtures::mp4VideoAudio());
    const LMFFMovie::MediaList second = mediasOf(MediaFixtures::mp4VideoAudio());
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const std::shared_ptr<LMFFMedia> a = first[0];
    const std::shared_ptr<LMFFMedia> b = second[0];
    a->open();
    ASSERT_TRUE(a->hasVideo());
    b->setMovie_position(a->duration());
    const std::shared_ptr<LMFFMovie> movie = movieOf({ a, b });
    ASSERT_TRUE(b->hasVideo());
    EXPECT_EQ(movie->duration(), a->duration() + b->duration());
    EXPECT_EQ(movie->videoMedia(), a);
    EXPECT_EQ(movie->videoMediaAtTime(a->duration() - 1), a);
    EXPECT_EQ(movie->videoMediaAtTime(a->duration()), b);
    EXPECT_FALSE(movie->videoMediaAtTime(movie->duration()));

    movie->update_current_time_to(a->duration() + kSecond);
    movie->updateCurrentMedias(false);
    EXPECT_FALSE(a->isCurrentSynced());
    EXPECT_TRUE(b->isCurrentSynced());

    // Past the end of the last, neither is current and a decode loads no frame.
    movie->update_current_time_to(movie->duration() + kSecond);
    int calls = 0;
    movie->decodeCurrentImageWithAction([&](std::shared_ptr<PlayableFrame>) { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(a->isCurrentSynced());
    EXPECT_FALSE(b->isCurrentSynced());
    EXPECT_FALSE(movie->cached_movie_image()->originFFImage());
}

TEST(LMFFMovie, aDecodeAskedForFromInsideTheQueueRunsAtOnce)
{
    const std::shared_ptr<LMFFMovie> movie = movieOf(MediaFixtures::mp4VideoAudio());
    const auto outcome = TestSupport::finishedWithin(20s, [movie] {
        int inner = 0;
        bool outer = false;
        movie->decodeImageAtTime(
            kSecond,
            [&](std::shared_ptr<PlayableFrame> frame) {
                outer = bool(frame);
                movie->decodeCurrentImageWithAction(
                    [&](std::shared_ptr<PlayableFrame>) { ++inner; });
                movie->decodeImageAtTime(
                    2 * kSecond, [&](std::shared_ptr<PlayableFrame>) { ++inner; }, true);
                movie->flushOperation();
                if (!movie->thumbnailAtTime(kSecond, QSizeF(64, 64)).isNull())
                    ++inner;
            },
            true);
        return outer ? inner : -1;
    });
    ASSERT_TRUE(outcome.has_value()) << "re-entrant decode deadlocked";
    EXPECT_EQ(*outcome, 3);
}

TEST(LMFFMovie, decodedFramesFillTheFrameObject)
{
    const std::shared_ptr<LMFFMovie> movie = movieOf(MediaFixtures::mp4VideoAudio());
    EXPECT_EQ(movie->videoSize(), QSizeF(320, 240));
    EXPECT_EQ(movie->cached_movie_image()->outputSize(), QSizeF(320, 240));
    EXPECT_EQ(movie->cached_movie_image()->cropRect(), QRectF(0, 0, 320, 240));
    movie->setCurrentTime(kSecond);
    std::shared_ptr<PlayableFrame> got;
    movie->decodeCurrentImageWithAction([&](std::shared_ptr<PlayableFrame> frame) { got = frame; });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->originSize(), QSizeF(320, 240));
    EXPECT_FALSE(got->currentEffectImage().isNull());
    EXPECT_TRUE(movie->cached_movie_image()->originFFImage());
}

class LMFFMovieFrameOrder : public testing::TestWithParam<NumberedFrames::Clip>
{
};

// Exported as the DVD writer's callers do (a picture, then the sound up to the next
// frame's time), a movie shows each frame of a source of its own rate at that frame's
// time, also after a seek, and on to the last frames: the only video media stays current
// at its end (where an MPEG-PS file's estimated duration puts it before the last frame).
TEST_P(LMFFMovieFrameOrder, exportShowsEachFrameAtItsTime)
{
    const NumberedFrames::Clip &clip = GetParam();
    const QString path = NumberedFrames::make(clip);
    ASSERT_FALSE(path.isEmpty());
    const std::shared_ptr<LMFFMovie> movie = movieOf(path);
    ASSERT_TRUE(movie->hasVideo());
    movie->setExportMovie(true);
    const int rate = LMFFMovie::defaultOutputFormat().sample_rate;
    auto samplesAt = [&](int i) { return std::llround(clip.frameTime(i) * 1e-6 * rate); };
    auto numbersFrom = [&](int first, int last) {
        movie->setCurrentTime(clip.frameTime(first));
        movie->flushOperation();
        std::vector<int> numbers;
        for (int i = first; i < last; ++i) {
            std::shared_ptr<PlayableFrame> decoded;
            movie->decodeImageAtTime(
                clip.frameTime(i),
                [&](std::shared_ptr<PlayableFrame> frame) { decoded = std::move(frame); }, true);
            const auto image = std::dynamic_pointer_cast<LMMovieImage>(decoded);
            const std::shared_ptr<LMFFImage> picture = image ? image->uneditedFrame() : nullptr;
            numbers.push_back(NumberedFrames::numberOf(picture ? picture->frame() : nullptr));
            const int count = int(samplesAt(i + 1) - samplesAt(i));
            std::vector<float> samples(size_t(count) * 2);
            movie->readSample(samples.data(), samples.size(), count);
        }
        return numbers;
    };
    EXPECT_EQ(numbersFrom(0, clip.frames), NumberedFrames::sequence(0, clip.frames));
    if (clip.seeksToTheFrame) {
        const int from = clip.frames / 2;
        EXPECT_EQ(numbersFrom(from, from + 12), NumberedFrames::sequence(from, from + 12));
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, LMFFMovieFrameOrder, testing::ValuesIn(NumberedFrames::clips()),
    [](const testing::TestParamInfo<NumberedFrames::Clip> &row) {
        return std::string(row.param.name);
    });

TEST(LMFFMovie, displaySizeCorrectsForNonSquarePixels)
{
    struct Case
    {
        const char *name;
        const char *size;
        const char *sar;
        QSizeF frame;
        QSizeF display;
    };
    const Case cases[] = {
        { "pal-16-15.mp4", "720x576", "16/15", QSizeF(720, 576), QSizeF(768, 576) },
        { "ntsc-8-9.mp4", "720x480", "8/9", QSizeF(720, 480), QSizeF(640, 480) },
        { "square-320.mp4", "320x240", "1", QSizeF(320, 240), QSizeF(320, 240) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = sarFixture(c.name, c.size, c.sar);
        ASSERT_FALSE(path.isEmpty());
        const std::shared_ptr<LMFFMovie> movie = movieOf(path);
        EXPECT_EQ(movie->videoSize(), c.frame);
        EXPECT_EQ(movie->videoDisplaySize(), c.display);
    }
}

TEST(LMFFMovie, thumbnailsKeepTheFramesAspectAndLeaveTheClock)
{
    const QString hd = TestSupport::mediaFixture(QStringLiteral("hd-1080.mp4"),
        { "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25:duration=1", "-c:v", "mpeg4", "-q:v",
            "10" });
    ASSERT_FALSE(hd.isEmpty());
    struct Case
    {
        QString path;
        QSizeF box;
        QSize expected;
    };
    const Case cases[] = {
        { hd, QSizeF(160, 160), QSize(160, 90) },
        { MediaFixtures::mp4VideoAudio(), QSizeF(160, 160), QSize(160, 120) },
        { MediaFixtures::mp4VideoAudio(), QSizeF(400, 100), QSize(134, 100) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::shared_ptr<LMFFMovie> movie = movieOf(c.path);
        movie->setCurrentTime(kSecond / 2);
        movie->flushOperation();
        const QImage image = movie->thumbnailAtTime(kSecond / 4, c.box);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.expected);
        EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 0);
        EXPECT_EQ(movie->currentTime(), kSecond / 2);
        EXPECT_TRUE(movie->thumbnailAtTime(movie->duration() + kSecond, c.box).isNull());
    }
}

// A thumbnail reads on until its first picture comes out of the decoder: H.264 with B-frames
// holds several packets back, which at a low frame rate or after a distant key frame lie
// seconds of media after the seek.
TEST(LMFFMovie, thumbnailsAtTheStartAndEndOfSlowOrSparseKeyedVideo)
{
    struct Case
    {
        int rate;
        int keyInterval; // frames; 0: the encoder's own
        int seconds;
    };
    const Case cases[] = {
        { 1, 0, 20 }, { 5, 0, 8 }, { 12, 0, 4 }, { 5, 50, 24 }, // a key frame every 10 s
    };
    for (const Case &c : cases) {
        const QString name = QStringLiteral("h264-%1fps-g%2-%3s.mp4")
                                 .arg(c.rate)
                                 .arg(c.keyInterval)
                                 .arg(c.seconds);
        SCOPED_TRACE(name.toStdString());
        QStringList arguments { "-f", "lavfi", "-i",
            QStringLiteral("testsrc=size=320x180:rate=%1:duration=%2").arg(c.rate).arg(c.seconds),
            "-c:v", "libx264", "-pix_fmt", "yuv420p" };
        if (c.keyInterval > 0)
            arguments << "-g" << QString::number(c.keyInterval) << "-keyint_min"
                      << QString::number(c.keyInterval);
        const QString path = TestSupport::mediaFixture(name, arguments);
        ASSERT_FALSE(path.isEmpty());
        const std::shared_ptr<LMFFMovie> movie = movieOf(path);
        ASSERT_GT(movie->duration(), int64_t(c.seconds - 1) * kSecond);
        const int64_t nearEnd = movie->duration() - kSecond / 2;
        for (const int64_t time : { int64_t(0), int64_t(c.seconds / 2) * kSecond, nearEnd }) {
            SCOPED_TRACE(time);
            const QImage image = movie->thumbnailAtTime(time, QSizeF(16, 16));
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), QSize(16, 9));
        }
        EXPECT_EQ(movie->currentTime(), 0);
    }
}

// The movie's aspect fit holds the divisor to at least 0.01 (the frame pipeline's own fit
// goes down to 0.001): a picture is enlarged at most a hundredfold.
TEST(LMFFMovie, aspectFitEnlargesAtMostAHundredfold)
{
    const double hundredfold = 1 / double(0.01f);
    const struct
    {
        QRectF source, box, expected;
    } cases[] = {
        { { 0, 0, 1920, 1080 }, { 0, 0, 720, 480 }, { 0, 37.5, 720, 405 } },
        { { 0, 0, 320, 240 }, { 0, 0, 400, 100 }, { 133.3333, 0, 133.3333, 100 } },
        { { 0, 0, 1, 1 }, { 0, 0, 10000, 10000 },
            { (10000 - hundredfold) / 2, (10000 - hundredfold) / 2, hundredfold, hundredfold } },
        { { 0, 0, 2, 1 }, { 10, 20, 5000, 5000 },
            { 10 + 2500 - hundredfold, 20 + 2500 - hundredfold / 2, 2 * hundredfold,
                hundredfold } },
        { { 0, 0, 0, 0 }, { 0, 0, 720, 480 }, { 360, 240, 0, 0 } },
    };
    for (const auto &c : cases) {
        const QRectF got = LMFFMovie::scaleRectIn(c.source, c.box);
        SCOPED_TRACE(QStringLiteral("%1x%2 in %3x%4")
                         .arg(c.source.width())
                         .arg(c.source.height())
                         .arg(c.box.width())
                         .arg(c.box.height())
                         .toStdString());
        EXPECT_NEAR(got.x(), c.expected.x(), 1e-3);
        EXPECT_NEAR(got.y(), c.expected.y(), 1e-3);
        EXPECT_NEAR(got.width(), c.expected.width(), 1e-3);
        EXPECT_NEAR(got.height(), c.expected.height(), 1e-3);
    }
}

TEST(LMFFMovie, displayMatrixRotationIsTheMoviesDefaultRotation)
{
    const QString plain = TestSupport::mediaFixture(QStringLiteral("unrotated-320.mp4"),
        { "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-c:v", "mpeg4" });
    ASSERT_FALSE(plain.isEmpty());
    // Stream copy with the tag writes a display matrix (FFmpeg 5.1 no longer keeps a tag).
    const QString rotated = TestSupport::mediaFixture(QStringLiteral("rotated-90.mp4"),
        { "-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90" });
    ASSERT_FALSE(rotated.isEmpty());

    EXPECT_EQ(movieOf(plain)->default_movie_rotate(), 0);
    const std::shared_ptr<LMFFMovie> movie = movieOf(rotated);
    // A quarter turn either way round (FFmpeg 5.1 and its muxer disagree on the sign of the
    // tag); what matters is that the picture turns on its side.
    const int turn = ((-movie->default_movie_rotate()) % 360 + 360) % 360;
    EXPECT_TRUE(turn == 90 || turn == 270) << movie->default_movie_rotate();
    EXPECT_EQ(movie->videoSize(), QSizeF(320, 240));

    // Turned by its default rotation into the swapped output, the picture fills it; left
    // unturned, it is letterboxed there.
    const auto lit = [](QRgb pixel) { return qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 30; };
    for (bool turned : { true, false }) {
        SCOPED_TRACE(turned ? "turned" : "unturned");
        const std::shared_ptr<LMFFMovie> clip = movieOf(rotated);
        if (turned)
            clip->setRotate(float(clip->default_movie_rotate()));
        clip->setOutputVideoSize(QSizeF(240, 320));
        const QImage image = clip->thumbnailAtTime(kSecond / 4, QSizeF(480, 480));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(360, 480));
        EXPECT_EQ(lit(image.pixel(image.width() / 2, 2)), turned);
        EXPECT_EQ(lit(image.pixel(image.width() / 2, image.height() / 4)), true);
    }

    // Last: the fixture really carries display-matrix side data. (A child program started
    // from a threaded process leaves the thread sanitizer unreliable afterwards.)
    const TestSupport::ProgramResult probe = TestSupport::runProgram(
        QStringLiteral("ffprobe"), { "-v", "error", "-show_streams", rotated });
    ASSERT_EQ(probe.exitCode, 0);
    EXPECT_TRUE(probe.output.contains("Display Matrix")) << probe.output.toStdString();
}

TEST(LMFFMovie, sampleExportMixesEveryCurrentAudioMediaWithTheVolume)
{
    const std::shared_ptr<LMFFMovie> movie = movieOf(MediaFixtures::twoAudioStreams());
    ASSERT_TRUE(movie->hasAudio());
    movie->setExportMovie(true);
    movie->setDisableVideo(true);
    movie->setCurrentTime(kSecond / 2);
    movie->flushOperation();

    const int frames = 1024;
    std::vector<float> mixed(size_t(frames) * 2);
    ASSERT_TRUE(movie->readSample(mixed.data(), mixed.size(), 0, frames));
    EXPECT_EQ(movie->currentTime(), kSecond / 2 + int64_t(1000000.0 * frames / 44100));
    double energy = 0;
    for (float value : mixed)
        energy += double(value) * value;
    EXPECT_GT(energy, 1.0);

    // Two streams: two blocks of the same length, both with sound.
    std::vector<float> split(size_t(frames) * 2 * 2);
    ASSERT_TRUE(movie->readSample(split.data(), split.size(), 2, frames));
    for (int block = 0; block < 2; ++block) {
        double blockEnergy = 0;
        for (int i = 0; i < frames * 2; ++i)
            blockEnergy += double(split[size_t(block) * frames * 2 + i])
                * split[size_t(block) * frames * 2 + i];
        EXPECT_GT(blockEnergy, 0.1) << "block " << block;
    }

    // The mixing gain scales what is read.
    movie->setValueForKey("volume", 0.0);
    EXPECT_DOUBLE_EQ(movie->volume(), 0.0);
    ASSERT_TRUE(movie->readSample(mixed.data(), mixed.size(), 0, frames));
    for (float value : mixed)
        ASSERT_EQ(value, 0.0f);
}

TEST(LMFFMovieRealTime, aRealFilePlaysWithTheClockAtOneSecondPerSecond)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    const std::shared_ptr<LMFFMovie> movie = movieOf(MediaFixtures::mp4VideoAudio());
    const std::shared_ptr<LMOutputAudioGraph> graph = movie->audioOutputGraph();
    movie->setCurrentTime(kSecond / 2);
    movie->flushOperation();
    const int64_t start = movie->currentTime();
    EXPECT_EQ(start, kSecond / 2);

    QElapsedTimer timer;
    movie->play();
    timer.start();
    EXPECT_TRUE(movie->isPlay());
    int frames = 0;
    uint64_t mostBuffered = 0;
    while (timer.elapsed() < 2000) {
        movie->decodeCurrentImageWithAction([&](std::shared_ptr<PlayableFrame> frame) {
            if (frame && !frame->currentEffectImage().isNull())
                ++frames;
        });
        mostBuffered = std::max(mostBuffered, graph->bufferFrames());
        std::this_thread::sleep_for(50ms);
    }
    const int64_t elapsed = timer.elapsed() * 1000;
    const int64_t advanced = movie->currentTime() - start;
    movie->pause();
    EXPECT_FALSE(movie->isPlay());
    EXPECT_NEAR(double(advanced), double(elapsed), 250000.0) << "sink " << graph->sinkName();
    EXPECT_GT(frames, 20);
    EXPECT_LT(mostBuffered, 4096u);
    // The audio went to the sink: about two seconds of frames were rendered.
    EXPECT_GT(graph->playedFrames(), 70000u) << "sink " << graph->sinkName();

    // Paused, the clock stands (a window in which it must not move).
    const int64_t paused = movie->currentTime();
    std::this_thread::sleep_for(200ms);
    movie->flushOperation();
    EXPECT_EQ(movie->currentTime(), paused);
}

TEST(LMFFMovie, aMovieThatDiesWithWorkQueuedIsNotTouchedAfterwards)
{
    std::shared_ptr<LMFFMovie> movie = movieOf(MediaFixtures::mp4VideoAudio());
    const std::shared_ptr<LMOutputAudioGraph> graph = movie->audioOutputGraph();
    movie->play();
    std::atomic<int> decoded { 0 };
    {
        QueueBlocker blocker(*movie);
        for (int i = 0; i < 5; ++i) {
            movie->setCurrentTime(i * kSecond / 2);
            movie->decodeImageAtTime(
                i * kSecond / 2, [&](std::shared_ptr<PlayableFrame>) { ++decoded; }, false);
            movie->decodeMoreAudioDataToAudioOutput();
        }
        // Let go of the movie on another thread while its queue is still held; the queue
        // goes on only once the last reference is gone, when the queued work must find the
        // movie gone.
        const std::weak_ptr<LMFFMovie> watched = movie;
        std::thread dropper([m = std::move(movie)]() mutable { m.reset(); });
        EXPECT_TRUE(TestSupport::eventually([&] { return watched.expired(); }));
        blocker.release();
        dropper.join();
    }
    EXPECT_EQ(decoded.load(), 0);
    // The device was closed and the back-link revoked before the movie went.
    EXPECT_FALSE(graph->isStart());
    EXPECT_EQ(graph->delegate(), nullptr);
}

TEST(LMFFMovie, aMovieNotHeldBySharedPointerStillRunsItsWork)
{
    auto movie = std::make_unique<LMFFMovie>();
    movie->openMedias({});
    movie->setCurrentTime(kSecond);
    movie->flushOperation();
    EXPECT_EQ(movie->currentTime(), kSecond);
    int calls = 0;
    movie->decodeImageAtTime(
        PlayableMovie::kCurrentTime, [&](std::shared_ptr<PlayableFrame>) { ++calls; });
    EXPECT_EQ(calls, 1);
    movie.reset();
}

// A subtitle file whose one cue is a line of 400,000 characters, over a movie's frames: a
// frame costs what the visible lines cost (it was 14 s when the whole line was laid out),
// and the frames after it, whose subtitle has not changed, do not lay it out again.
TEST(LMFFMovie, anEndlessSubtitleLineCostsABoundedTimePerFrame)
{
    const QString srt = TestSupport::badInputCopy(QStringLiteral("F10-srt-400k-char-line.srt.gz"));
    ASSERT_FALSE(srt.isEmpty());
    const std::shared_ptr<LMFFMovie> movie = movieOf(MediaFixtures::mp4VideoAudio());
    ASSERT_TRUE(movie->openSubtitle(srt));
    movie->setOutputVideoSize(QSizeF(720, 480));
    auto frameAt = [&](int64_t time) {
        QImage picture;
        movie->decodeImageAtTime(
            time,
            [&](std::shared_ptr<PlayableFrame> frame) {
                if (!frame)
                    return;
                const Platform::CIImage edited = frame->currentEffectImage();
                picture = edited.render(edited.extent());
            },
            true);
        return picture;
    };
    QImage first;
    const TestSupport::Cost cost = TestSupport::costOf([&] { first = frameAt(kSecond); });
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(720, 480));
    EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
    EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);

    // The snapshot's render went to the cache it shares with the movie's frame.
    const std::shared_ptr<LMMovieImage> cached = movie->cached_movie_image();
    ASSERT_TRUE(cached);
    const QString text = cached->subtitleImageString();
    EXPECT_GE(text.size(), 400000);
    const Platform::CIImage subtitle = cached->subtitleImage();
    ASSERT_FALSE(subtitle.isNull());
    EXPECT_LE(subtitle.extent().width(), 720);
    EXPECT_LE(subtitle.extent().height(), 480);
    for (int i = 1; i <= 3; ++i) {
        const TestSupport::Cost next = TestSupport::costOf([&] { frameAt(kSecond + i * 40000); });
        EXPECT_LT(next.seconds, TestSupport::kHostileInputSeconds);
    }
    EXPECT_EQ(cached->subtitleImage().extent(), subtitle.extent());
    EXPECT_EQ(cached->subtitleImageString(), text);
}

namespace {

// The number of the unedited picture the movie decodes at time, its clock set there.
// The picture the movie decodes at time, as decoded.
std::shared_ptr<LMFFImage> decodedAt(LMFFMovie &m, int64_t time)
{
    m.setCurrentTime(time);
    m.flushOperation();
    std::shared_ptr<PlayableFrame> decoded;
    m.decodeImageAtTime(
        time, [&](std::shared_ptr<PlayableFrame> frame) { decoded = std::move(frame); }, true);
    const auto image = std::dynamic_pointer_cast<LMMovieImage>(decoded);
    return image ? image->uneditedFrame() : nullptr;
}

int numberAt(LMFFMovie &m, int64_t time)
{
    const std::shared_ptr<LMFFImage> picture = decodedAt(m, time);
    return NumberedFrames::numberOf(picture ? picture->frame() : nullptr);
}

} // namespace

// A copy reads sources of its own: it carries every edit setting, decodes the frame asked
// for while the original stands elsewhere, and leaves the original where it was; a class
// derived from the movie is not copied.
TEST(LMFFMovie, aCopyHasTheEditsAndSourcesOfItsOwn)
{
    const NumberedFrames::Clip &clip = NumberedFrames::clip("mp4_ntsc");
    const QString path = NumberedFrames::make(clip);
    ASSERT_FALSE(path.isEmpty());
    const std::shared_ptr<LMFFMovie> movie = movieOf(path);
    ASSERT_TRUE(movie->hasVideo());
    movie->setCropRect(QRectF(8, 4, 300, 220));
    movie->setOutputVideoSize(QSizeF(640, 480));
    movie->setZoomType(2);
    movie->setHflip(true);
    movie->setRotate(180);
    movie->setSaturation(0.7f);
    movie->setBrightness(0.6f);
    movie->setContrast(0.3f);
    movie->setHue(0.4f);
    movie->setSharpness(0.6f);
    movie->setEffectName(QStringLiteral("Vibrance"));
    movie->setSubtitlePosition(0.2f);
    movie->setSubtitleColor(Qt::yellow);
    movie->setVolume(0.5);
    const auto copy = std::dynamic_pointer_cast<LMFFMovie>(movie->copyWithOwnSources());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->medias().front()->source(), movie->medias().front()->source());
    for (const char *key : { "cropRectString", "outputVideoSizeString", "zoomType", "hflip",
             "vflip", "rotate", "saturation", "brightness", "contrast", "hue", "sharpness",
             "effectName", "subtitlePosition", "volume" })
        EXPECT_EQ(copy->valueForKey(key), movie->valueForKey(key)) << key;
    EXPECT_EQ(copy->subtitleColor(), movie->subtitleColor());

    // Unedited, so that the decoder's own pictures are read.
    const std::shared_ptr<LMFFMovie> plain = movieOf(path);
    const auto plainCopy = std::dynamic_pointer_cast<LMFFMovie>(plain->copyWithOwnSources());
    ASSERT_TRUE(plainCopy);
    plain->setExportMovie(true);
    plainCopy->setExportMovie(true);
    EXPECT_EQ(numberAt(*plain, clip.frameTime(10)), 10);
    EXPECT_EQ(numberAt(*plainCopy, clip.frameTime(60)), 60);
    EXPECT_EQ(numberAt(*plain, clip.frameTime(11)), 11);

    // A copy for a piece on a place of two cores decodes on as many threads, never more than
    // the default; the default copy keeps the default.
    const auto videoThreads = [](const LMFFMovie &m) {
        const auto stream = m.medias().front()->videoStream();
        return stream && stream->codecContext() ? stream->codecContext()->thread_count : -1;
    };
    const auto twoThreads = std::dynamic_pointer_cast<LMFFMovie>(plain->copyWithOwnSources(2));
    ASSERT_TRUE(twoThreads);
    EXPECT_EQ(videoThreads(*twoThreads), std::min(2, LMFFCodecThreads::videoDecoder));
    EXPECT_EQ(videoThreads(*plainCopy), LMFFCodecThreads::videoDecoder);
    twoThreads->setExportMovie(true);
    EXPECT_EQ(numberAt(*twoThreads, clip.frameTime(30)), 30);

    struct Derived : LMFFMovie
    {
    };
    Derived derived;
    EXPECT_FALSE(derived.copyWithOwnSources());
}

// Once a copy reads the pictures, the original's video decoders let their pictures go; the
// original asked for a picture again decodes the one of that time.
TEST(LMFFMovie, theOriginalOfACopyHoldsNoPicturesUntilAskedAgain)
{
    const NumberedFrames::Clip &clip = NumberedFrames::clip("mp4_ntsc");
    const QString path = NumberedFrames::make(clip);
    ASSERT_FALSE(path.isEmpty());
    const std::shared_ptr<LMFFMovie> movie = movieOf(path);
    ASSERT_TRUE(movie->hasVideo());
    const auto video = movie->medias().front()->videoStream();
    ASSERT_NE(video, nullptr);
    movie->setExportMovie(true);
    EXPECT_EQ(numberAt(*movie, clip.frameTime(20)), 20);
    ASSERT_NE(video->frame()->data[0], nullptr);

    for (const bool picturesOnly : { false, true }) {
        SCOPED_TRACE(picturesOnly);
        const auto copy = std::dynamic_pointer_cast<LMFFMovie>(
            picturesOnly ? movie->copyOfPicturesWithOwnSources(1) : movie->copyWithOwnSources(1));
        ASSERT_TRUE(copy);
        movie->flushOperation();
        EXPECT_FALSE(video->isOpen());
        EXPECT_EQ(video->frame()->data[0], nullptr);
        copy->setExportMovie(true);
        EXPECT_EQ(numberAt(*copy, clip.frameTime(50)), 50);

        EXPECT_EQ(numberAt(*movie, clip.frameTime(33)), 33);
        EXPECT_EQ(numberAt(*movie, clip.frameTime(34)), 34);
        EXPECT_TRUE(video->isOpen());
    }
}

// A time within a frame, sought to, shows that frame, whatever the decoder's threads: a
// decoder on one thread gives each picture as its packet comes, so a seek that handed it a
// packet past the one that holds the time showed the next.
TEST(LMFFMovie, aSeekWithinAFrameShowsThatFrame)
{
    // H.264 with B-frames (held back by the decoder), MPEG-4 without.
    for (const char *name : { "mp4_ntsc", "avi_ntsc" })
        for (const int threads : { 1, 2, 0 }) {
            SCOPED_TRACE(name);
            SCOPED_TRACE(threads);
            const NumberedFrames::Clip &clip = NumberedFrames::clip(name);
            const QString path = NumberedFrames::make(clip);
            ASSERT_FALSE(path.isEmpty());
            const auto copy = std::dynamic_pointer_cast<LMFFMovie>(
                movieOf(path)->copyOfPicturesWithOwnSources(threads));
            ASSERT_TRUE(copy);
            copy->setExportMovie(true);
            for (const int frame : { 20, 47, 8, 61 }) {
                SCOPED_TRACE(frame);
                // A third in: a time base of one frame rounds the middle to either.
                const int64_t within = clip.frameTime(frame)
                    + (clip.frameTime(frame + 1) - clip.frameTime(frame)) / 3;
                EXPECT_EQ(numberAt(*copy, within), frame);
            }
        }
}

// Copies made one right after another, and at once from several threads, as the runs of a
// moving button's excerpt make them: each is made and reads its own pictures, also while
// the original lets its decoders go for the copy before.
TEST(LMFFMovie, copiesMadeInARowEachReadTheirPictures)
{
    const NumberedFrames::Clip &clip = NumberedFrames::clip("mp4_ntsc");
    const QString path = NumberedFrames::make(clip);
    ASSERT_FALSE(path.isEmpty());
    const std::shared_ptr<LMFFMovie> movie = movieOf(path);
    movie->setExportMovie(true);
    EXPECT_EQ(numberAt(*movie, clip.frameTime(20)), 20);

    constexpr int kCopies = 6;
    for (const bool atOnce : { false, true, false, true, false, true }) {
        SCOPED_TRACE(atOnce);
        std::vector<std::shared_ptr<PlayableMovie>> copies(kCopies);
        const auto copyOne
            = [&](int n) { copies[size_t(n)] = movie->copyOfPicturesWithOwnSources(1); };
        if (atOnce) {
            std::vector<std::thread> threads;
            for (int n = 0; n < kCopies; ++n)
                threads.emplace_back(copyOne, n);
            for (std::thread &thread : threads)
                thread.join();
        } else {
            for (int n = 0; n < kCopies; ++n)
                copyOne(n);
        }
        for (int n = 0; n < kCopies; ++n) {
            SCOPED_TRACE(n);
            const auto copy = std::dynamic_pointer_cast<LMFFMovie>(copies[size_t(n)]);
            ASSERT_TRUE(copy);
            copy->setExportMovie(true);
            EXPECT_EQ(numberAt(*copy, clip.frameTime(40 + 5 * n)), 40 + 5 * n);
        }
        // The original still answers, at the time asked.
        EXPECT_EQ(numberAt(*movie, clip.frameTime(33)), 33);
    }
}

TEST(LMFFMovie, aPlayingOriginalKeepsItsDecodersWhenCopied)
{
    // A copy made while the original plays (a player beside a production) must not make the
    // player's next picture seek again, with its sound.
    const NumberedFrames::Clip &clip = NumberedFrames::clip("mp4_ntsc");
    const QString path = NumberedFrames::make(clip);
    ASSERT_FALSE(path.isEmpty());
    const std::shared_ptr<LMFFMovie> movie = movieOf(path);
    const auto video = movie->medias().front()->videoStream();
    ASSERT_NE(video, nullptr);
    movie->setExportMovie(true);
    EXPECT_EQ(numberAt(*movie, clip.frameTime(20)), 20);
    const auto graph = movie->audioOutputGraph();
    ASSERT_TRUE(graph);
    graph->setUseNullSink(true);
    movie->play();
    ASSERT_TRUE(graph->isStart());

    const auto copy = movie->copyOfPicturesWithOwnSources(1);
    ASSERT_TRUE(copy);
    movie->flushOperation();
    EXPECT_TRUE(video->isOpen());
    EXPECT_NE(video->frame()->data[0], nullptr);
    movie->pause();
}

namespace {

// The luma rows of the picture the movie decodes at time, as decoded.
std::vector<uint8_t> lumaAt(LMFFMovie &m, int64_t time)
{
    const std::shared_ptr<LMFFImage> picture = decodedAt(m, time);
    const AVFrame *frame = picture ? picture->frame() : nullptr;
    std::vector<uint8_t> rows;
    if (!frame || !frame->data[0])
        return rows;
    for (int y = 0; y < frame->height; ++y)
        rows.insert(rows.end(), frame->data[0] + ptrdiff_t(y) * frame->linesize[0],
            frame->data[0] + ptrdiff_t(y) * frame->linesize[0] + frame->width);
    return rows;
}

} // namespace

// A movie set to skip its loop filter decodes without it, on one decoder thread and on
// frame threads (which take it from the decoder's own context); the others keep it.
TEST(LMFFMovie, aMovieThatSkipsTheLoopFilterDecodesWithoutIt)
{
    // Coarse H.264: its deblocking moves many pixels.
    const QString path = TestSupport::mediaFixture(QStringLiteral("corvexa-h264-coarse.mp4"),
        { "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-c:v", "libx264", "-qp",
            "42", "-g", "25", "-pix_fmt", "yuv420p" });
    ASSERT_FALSE(path.isEmpty());
    const int64_t time = 15 * 40000; // a P- or B-frame, past frames decoded with the same
    const auto lumaOf = [&](int threads, bool skip) {
        const auto copy = std::dynamic_pointer_cast<LMFFMovie>(
            movieOf(path)->copyOfPicturesWithOwnSources(threads));
        EXPECT_TRUE(copy);
        if (!copy)
            return std::vector<uint8_t>();
        copy->setExportMovie(true);
        copy->setSkipsLoopFilter(skip);
        return lumaAt(*copy, time);
    };
    const std::vector<uint8_t> filtered = lumaOf(1, false);
    ASSERT_FALSE(filtered.empty());
    for (const int threads : { 1, 4 }) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(lumaOf(threads, false), filtered);
        const std::vector<uint8_t> unfiltered = lumaOf(threads, true);
        ASSERT_EQ(unfiltered.size(), filtered.size());
        size_t moved = 0;
        for (size_t i = 0; i < filtered.size(); ++i)
            moved += unfiltered[i] != filtered[i];
        EXPECT_GT(moved, filtered.size() / 20);
    }
}
