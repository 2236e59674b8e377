/*
 * Checks how the task turns a movie's sound into float peaks, one for each window of sample
 * frames. Generated media files go in by path or as an opened movie, and the returned bytes are
 * read back as floats. The expected counts follow from reading in whole blocks of 1024 frames, so
 * the last block can reach past the asked duration and complete extra windows. The tests also tell
 * no result (nullopt) from an empty one, and a cancelled run must give no result.
 */
#include "TestSupport.h"
#include "support/MediaFixtures.h"

#include <convert/LMSamplePointTask.h>
#include <source/LMFFMedia.h>
#include <source/LMMediaSource.h>
#include <timeline/LMFFMovie.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Starts and durations passed to the task are in microseconds.
constexpr int64_t kSecond = 1000000;

QStringList lavfiArguments(const QString &graph, const QString &codecOptions)
{
    // The graph stays one argument, while the options are cut at every space, so an option value
    // that contains a space would come apart.
    return QStringList { "-f", "lavfi", "-i", graph } + codecOptions.split(' ', Qt::SkipEmptyParts);
}

// 440 Hz, 44.1 kHz stereo, exactly 10 s; spreading the mono sine over two channels leaves
// each at 1/8 x 0.707 = 0.088.
QString sineTenSeconds()
{
    return TestSupport::mediaFixture("sine-44k-10s.wav",
        lavfiArguments("sine=frequency=440:sample_rate=44100:duration=10", "-ac 2 -c:a pcm_s16le"));
}

QString silenceTenSeconds()
{
    return TestSupport::mediaFixture("silence-44k-10s.wav",
        lavfiArguments(
            "anullsrc=channel_layout=stereo:sample_rate=44100:duration=10", "-c:a pcm_s16le"));
}

QString videoWithoutSound()
{
    return TestSupport::mediaFixture("video-no-sound.mp4",
        lavfiArguments("testsrc=size=160x120:rate=25:duration=2", "-an -c:v mpeg4"));
}

std::vector<float> floatsOf(const QByteArray &bytes)
{
    // The division rounds down, so bytes after the last whole float are dropped and the copy never
    // reads past the array's end.
    std::vector<float> values(size_t(bytes.size()) / sizeof(float));
    if (!values.empty()) // an empty vector's data may be null, which memcpy must not get
        std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(float));
    return values;
}

std::shared_ptr<LMFFMovie> movieOf(const QString &path)
{
    std::shared_ptr<LMFFMovie> movie = LMFFMovie::create();
    movie->openMedias(LMMediaSource::mediaWithPath(path)->createMedias());
    return movie;
}

// Cancels the task from inside a read, as another thread would while a block is read.
class CancellingMovie : public LMFFMovie
{
public:
    // The block number counts from 1. The task is held by reference, so it must outlive the movie;
    // the test below declares it first.
    CancellingMovie(LMSamplePointTask &task, int cancelAtBlock)
        : m_task(task)
        , m_at(cancelAtBlock)
    {
    }
    bool readSample(float *samples, size_t length, int nb_stream, int frame) override
    {
        // The real read comes first and its result is passed on unchanged, so the task sees a good
        // block and only the cancel can make it give nothing.
        const bool read = LMFFMovie::readSample(samples, length, nb_stream, frame);
        if (++m_blocks == m_at)
            m_task.cancel();
        return read;
    }
    int blocks() const { return m_blocks; }

private:
    LMSamplePointTask &m_task;
    int m_at;
    int m_blocks = 0;
};

} // namespace

TEST(LMSamplePointTask, tenSecondSineGivesOneThousandPeaksOfItsAmplitude)
{
    const QString path = sineTenSeconds();
    ASSERT_FALSE(path.isEmpty());
    LMSamplePointTask task;
    EXPECT_EQ(task.sample_point_per_second(), 100);
    const std::optional<QByteArray> points = task.samplePointsFromPath(path, {});
    ASSERT_TRUE(points);
    const std::vector<float> values = floatsOf(*points);
    ASSERT_EQ(values.size(), 1000u);
    // Each window of 441 frames holds a whole period of 440 Hz, so its peak is the amplitude.
    // The last one ends at frame 441,000, one past the file, where the decoded sound may
    // already have run out.
    EXPECT_LT(values.back(), 0.092f);
    // The last value is left out here because its window may be partly empty; it has only the
    // upper bound above.
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        ASSERT_GT(values[i], 0.085f) << i;
        ASSERT_LT(values[i], 0.092f) << i;
    }
    EXPECT_DOUBLE_EQ(task.progress(), 1.0);
}

TEST(LMSamplePointTask, pointsPerSecondSetsTheWindow)
{
    const QString path = sineTenSeconds();
    ASSERT_FALSE(path.isEmpty());
    struct Case
    {
        int perSecond;
        size_t expected; // windows of 44,100 / perSecond frames ending within 431 blocks
    };
    // 431 blocks hold 441,344 frames. At 30 a second a window is 1,470 frames, and 300 of them
    // fill 441,000; the 344 frames left complete no other. At 7 a second, 70 windows of 6,300
    // frames fill the same 441,000.
    for (const Case c : { Case { 30, 300 }, Case { 100, 1000 }, Case { 7, 70 } }) {
        SCOPED_TRACE(c.perSecond);
        LMSamplePointTask task;
        task.setSample_point_per_second(c.perSecond);
        const std::optional<QByteArray> points = task.samplePointsFromMovie(movieOf(path));
        ASSERT_TRUE(points);
        EXPECT_EQ(floatsOf(*points).size(), c.expected);
    }
    LMSamplePointTask none;
    none.setSample_point_per_second(0);
    // Zero points a second leave no window size to divide by, so the task gives nullopt, not an
    // empty array.
    EXPECT_FALSE(none.samplePointsFromMovie(movieOf(path)));
}

TEST(LMSamplePointTask, silenceGivesOnlyZeroPeaksAndNoSoundGivesNothing)
{
    const QString silence = silenceTenSeconds();
    const QString video = videoWithoutSound();
    ASSERT_FALSE(silence.isEmpty());
    ASSERT_FALSE(video.isEmpty());

    LMSamplePointTask task;
    const std::optional<QByteArray> quiet = task.samplePointsFromPath(silence, {});
    ASSERT_TRUE(quiet);
    const std::vector<float> values = floatsOf(*quiet);
    EXPECT_EQ(values.size(), 1000u);
    for (float value : values)
        ASSERT_EQ(value, 0.0f);

    // A movie without sound, a file that does not exist and a null movie all end as nullopt,
    // unlike silence, which gives a full set of zeros.
    EXPECT_FALSE(LMSamplePointTask().samplePointsFromPath(video, {}));
    EXPECT_FALSE(
        LMSamplePointTask().samplePointsFromPath(TestSupport::scratchDir() + "/missing.wav", {}));
    EXPECT_FALSE(LMSamplePointTask().samplePointsFromMovie(nullptr));
}

TEST(LMSamplePointTask, durationBoundsAndStart)
{
    const QString path = sineTenSeconds();
    ASSERT_FALSE(path.isEmpty());
    struct Case
    {
        int64_t start;
        int64_t duration;
        std::optional<size_t> expected;
    };
    // In the second case 44,100 frames need 43.07 blocks, so 44 are read; their 45,056 frames hold
    // 102 windows of 441, two more than one second has. In the third, 10 microseconds are 0.441 of
    // a frame, which rounds to none.
    const Case cases[] = {
        { 0, LMSamplePointTask::maxDuration + kSecond, std::nullopt }, // over ten hours
        { 5 * kSecond, kSecond, 102 }, // 44 blocks reach 102 windows
        { 0, 10, 0 }, // under one frame: nothing read, an empty result
        { 0, -kSecond, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.duration);
        const std::shared_ptr<LMFFMovie> movie = movieOf(path);
        const std::optional<QByteArray> points
            = LMSamplePointTask().samplePointsFromMovie(movie, c.start, c.duration);
        // This must stop the test on a mismatch, since the expected count is dereferenced below on
        // the strength of the points alone.
        ASSERT_EQ(points.has_value(), c.expected.has_value());
        if (points) {
            EXPECT_EQ(floatsOf(*points).size(), *c.expected);
            // The task marks the very movie it was handed as an export movie, even when the result
            // is empty.
            EXPECT_TRUE(movie->isExportMovie());
        }
    }
}

TEST(LMSamplePointTask, cancelGivesNothingEvenAfterTheLastBlock)
{
    const QString path = sineTenSeconds();
    ASSERT_FALSE(path.isEmpty());
    // 10 s are 431 blocks of 1024 frames.
    for (int cancelAt : { 1, 200, 431 }) {
        SCOPED_TRACE(cancelAt);
        LMSamplePointTask task;
        const auto movie = std::make_shared<CancellingMovie>(task, cancelAt);
        movie->openMedias(LMMediaSource::mediaWithPath(path)->createMedias());
        // With 431 the cancel arrives during the final read, so the task has to look for it once
        // more after its last block.
        EXPECT_FALSE(task.samplePointsFromMovie(movie));
        EXPECT_EQ(movie->blocks(), cancelAt); // no block read after the cancel
    }
    LMSamplePointTask early;
    // Starting a run does not clear a cancel made before it.
    early.cancel();
    EXPECT_FALSE(early.samplePointsFromPath(path, {}));
}

TEST(LMSamplePointTask, chosenAudioStreamsAreRead)
{
    const QString path = MediaFixtures::twoAudioStreams();
    ASSERT_FALSE(path.isEmpty());
    auto loudest = [&](const QList<int> &streams) {
        const std::optional<QByteArray> points
            = LMSamplePointTask().samplePointsFromPath(path, streams);
        // A lambda that returns a value cannot use ASSERT, so a failure is recorded here and the
        // code goes on with an empty vector, for which 0 is returned instead of dereferencing the
        // end iterator.
        EXPECT_TRUE(points);
        const std::vector<float> values = points ? floatsOf(*points) : std::vector<float>();
        EXPECT_EQ(values.size(), 202u); // 2 s, read in 87 blocks
        return values.empty() ? 0.0f : *std::max_element(values.begin(), values.end());
    };
    // Both sines summed reach past the amplitude of one.
    EXPECT_GT(loudest({}), 0.15f);
    // The numbers pick among the audio streams, counted from 0; the empty list above mixes both.
    EXPECT_LT(loudest({ 0 }), 0.1f);
    EXPECT_LT(loudest({ 1 }), 0.1f);
}
