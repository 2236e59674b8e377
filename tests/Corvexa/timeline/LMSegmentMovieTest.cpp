/*
 * Checks a segment, a span of time on a movie with fades laid over it, first by arithmetic alone
 * and then with real media. The arithmetic tests build one through segmentOver on a movie that has
 * nothing but a length, set fades, and read them back as ramps, as the gain at one time or as the
 * change made to a block of samples. The tests with media load files and check what is accepted,
 * refused and reported. Times are whole microseconds, so 10000000 is ten seconds, and a ramp
 * covers its start but not its stop.
 */
#include "TestSupport.h"
#include "support/MediaFixtures.h"

#include <timeline/LMFFMovie.h>
#include <timeline/LMSegmentMovie.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

// A segment over a movie of the given length with no file behind it.
class FixedLengthMovie : public PlayableMovie
{
public:
    explicit FixedLengthMovie(int64_t length)
        : m_length(length)
    {
    }
    int64_t duration() const override { return m_length; }

private:
    int64_t m_length;
};

// The movie is made stop long, not stop - start, because the span is measured on the movie's own
// time line. No fade is set, so a test starts with an empty list of ramps.
std::shared_ptr<LMSegmentMovie> segmentOver(int64_t start, int64_t stop)
{
    auto segment = LMSegmentMovie::movieWithFFmovie(std::make_shared<FixedLengthMovie>(stop));
    segment->setStart(start);
    segment->setStop(stop);
    return segment;
}

// Matches text as a substring, so a prefix or a path around the message does not matter. An empty
// list gives false.
bool logged(const QStringList &lines, const char *text)
{
    for (const QString &line : lines) {
        if (line.contains(QLatin1String(text)))
            return true;
    }
    return false;
}

} // namespace

TEST(LMSegmentMovie, fadesLongerThanTheSegmentShrinkAlikeAndMeet)
{
    // The fades ask for 8 s + 4 s = 12 s of a 10 s segment, so both shrink by 10/12. The fade-in
    // becomes 8000000 * 10 / 12 = 6666666, rounded down. The fade-out starts at that same number
    // rather than at stop minus its own rounded length, 6666667, which would leave a gap of one
    // microsecond at full volume.
    auto segment = segmentOver(0, 10000000);
    segment->setFadeIn(8000000);
    segment->setFadeOut(4000000);
    const auto fades = segment->getEffectedFades();
    ASSERT_EQ(fades.size(), 2u);
    EXPECT_EQ(fades[0], LMSegmentMovieFade(0, 6666666, 0.0, 1.0));
    EXPECT_EQ(fades[1], LMSegmentMovieFade(6666666, 10000000, 1.0, 0.0));
}

TEST(LMSegmentMovie, effectiveFadesListFadeInFadeOutThenFurtherRamps)
{
    auto segment = segmentOver(5000000, 25000000);
    const LMSegmentMovieFade dip(10000000, 12000000, 1.0, 0.2);
    segment->setAudioFades({ dip });
    EXPECT_EQ(segment->getEffectedFades(), LMSegmentMovie::FadeList { dip });

    // The fade-out is set before the fade-in to show that the list has a fixed order, whatever the
    // order of the calls. The ramps lie on the movie's time line: the fade-in runs from 5000000 to
    // 5000000 + 1000000, the fade-out from 25000000 - 3000000 to 25000000.
    segment->setFadeOut(3000000);
    segment->setFadeIn(1000000);
    const auto fades = segment->getEffectedFades();
    ASSERT_EQ(fades.size(), 3u);
    EXPECT_EQ(fades[0], LMSegmentMovieFade(5000000, 6000000, 0.0, 1.0));
    EXPECT_EQ(fades[1], LMSegmentMovieFade(22000000, 25000000, 1.0, 0.0));
    EXPECT_EQ(fades[2], dip);
}

TEST(LMSegmentMovie, volumeFollowsTheFadesAndMultipliesOverlaps)
{
    auto segment = segmentOver(10000000, 30000000); // 20 s
    segment->setFadeIn(2000000);
    segment->setFadeOut(4000000);
    // The fade-in covers 10 s to 12 s, so 11 s is halfway and gives 0.5. The fade-out covers 26 s
    // to 30 s, so at 29 s a quarter of it is left and the gain is 0.25. Between the two no ramp
    // applies and the gain is 1.
    const struct
    {
        int64_t time;
        float expected;
    } cases[] = {
        { 9000000, 1.0f }, // before the segment: no ramp covers it
        { 10000000, 0.0f }, { 11000000, 0.5f }, { 12000000, 1.0f }, { 20000000, 1.0f },
        { 29000000, 0.25f }, { 30000000, 1.0f }, // the fade-out answers 1 at stop itself
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_FLOAT_EQ(segment->audioVolumeAtTime(c.time), c.expected);
    }

    // A further ramp over the fade-in multiplies with it.
    segment->setAudioFades({ LMSegmentMovieFade(10000000, 12000000, 0.5, 0.5) });
    // The fade-in gives 0.5 at this time and the flat ramp 0.5, so the product is 0.25.
    EXPECT_FLOAT_EQ(segment->audioVolumeAtTime(11000000), 0.25f);
}

// A segment is built on one thread and read on others: a reader sees the movie and the
// ramps as one of the values set, never a half-replaced one.
TEST(LMSegmentMovie, theMovieAndTheRampsMayBeReplacedWhileAnotherThreadReadsThem)
{
    auto segment = segmentOver(0, 10000000);
    const LMSegmentMovie::FadeList half { LMSegmentMovieFade(0, 10000000, 0.5, 0.5) };
    const LMSegmentMovie::FadeList quarter { LMSegmentMovieFade(0, 10000000, 0.25, 0.25) };
    const std::shared_ptr<PlayableMovie> first = std::make_shared<FixedLengthMovie>(1);
    const std::shared_ptr<PlayableMovie> second = std::make_shared<FixedLengthMovie>(2);
    // Both values are set before the writer starts. Otherwise the reader could still meet the
    // first state, no ramps and the movie from segmentOver, and count it as strange.
    segment->setAudioFades(quarter);
    segment->updateFFMovie(second);
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        // Odd rounds set half and first, even rounds quarter and second, so both values keep
        // changing under the reader until stop is set.
        for (int i = 0; !stop; ++i) {
            segment->setAudioFades(i % 2 ? half : quarter);
            segment->updateFFMovie(i % 2 ? first : second);
        }
    });
    int strange = 0;
    for (int i = 0; i < 20000; ++i) {
        const float gain = segment->audioVolumeAtTime(5000000);
        const std::shared_ptr<PlayableMovie> movie = segment->ffmovie();
        // Gain and movie are judged apart, because they are read by two calls and the writer may
        // run in between: half together with second is a fair result. The gains can be compared
        // exactly, since the ramps are flat and 0.5 and 0.25 have exact float forms.
        strange += (gain != 0.5f && gain != 0.25f) || (movie != first && movie != second);
    }
    // The flag must be set before join, or the writer would loop forever and join would not
    // return.
    stop = true;
    writer.join();
    EXPECT_EQ(strange, 0);
}

TEST(LMSegmentMovie, aRampAnswersOneOutsideItsSpan)
{
    // Halfway, the gain is 0.2 + 0.5 * (1.4 - 0.2) = 0.8. At 2000 the answer is 1.0 and not 1.4,
    // because the stop is outside the span.
    const LMSegmentMovieFade ramp(1000, 2000, 0.2, 1.4);
    EXPECT_FLOAT_EQ(ramp.audioVolumeAtTime(999), 1.0f);
    EXPECT_FLOAT_EQ(ramp.audioVolumeAtTime(1000), 0.2f);
    EXPECT_FLOAT_EQ(ramp.audioVolumeAtTime(1500), 0.8f);
    EXPECT_FLOAT_EQ(ramp.audioVolumeAtTime(2000), 1.0f);
    // An empty span covers nothing.
    EXPECT_FLOAT_EQ(LMSegmentMovieFade(5, 5, 0, 0).audioVolumeAtTime(5), 1.0f);
}

TEST(LMSegmentMovie, durationIsNeverNegative)
{
    EXPECT_EQ(segmentOver(2000000, 7000000)->duration(), 5000000);
    // The start is moved past the stop, 3000000 against 1000000, which would give -2000000 by
    // plain subtraction; the duration is held at 0.
    auto reversed = segmentOver(0, 1000000);
    reversed->setStart(3000000);
    EXPECT_EQ(reversed->duration(), 0);
    // A reversed segment's fades do not divide by zero into nonsense.
    reversed->setFadeIn(1000000);
    // The fade-in is still listed, but it has shrunk to the segment's length of 0, so it stops
    // where it starts, at 3000000.
    const auto fades = reversed->getEffectedFades();
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0].fadeStop(), 3000000);
}

TEST(LMSegmentMovie, processAudioAppliesOneGainUnlessItIsNearlyOne)
{
    auto segment = segmentOver(0, 10000000);
    // Gain 1.005 at 0.5 s, 0.5 at 5.5 s.
    segment->setAudioFades({ LMSegmentMovieFade(0, 1000000, 1.005, 1.005),
        LMSegmentMovieFade(5000000, 6000000, 0.5, 0.5) });
    const std::vector<float> original { 0.8f, -0.4f, 0.2f, 1.0f };
    // The size counts bytes: 16 is the whole block of four floats, 3 holds no float, and 9 holds
    // two floats and a spare byte, so the last two samples stay as they were. The first case has
    // gain 1.005, close enough to 1 for the samples to be left untouched. Halving a float is
    // exact, so the buffers can be compared with plain equality.
    const struct
    {
        int64_t time;
        int size;
        std::vector<float> expected;
    } cases[] = {
        { 500000, 16, original }, { 5500000, 16, { 0.4f, -0.2f, 0.1f, 0.5f } },
        { 5500000, 3, original }, // less than one float
        { 5500000, 9, { 0.4f, -0.2f, 0.2f, 1.0f } }, // whole floats only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<float> buffer = original;
        segment->processAudio(buffer.data(), c.size, c.time);
        EXPECT_EQ(buffer, c.expected);
    }
}

// A ramp read from a damaged project may give a gain that is not a number or is infinite;
// multiplying by it would turn the block into NaN (0 x infinity) or infinities.
TEST(LMSegmentMovie, processAudioLeavesTheBlockAloneForAGainThatIsNotFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char *what;
        double volumeStart, volumeStop;
    } cases[] = {
        { "not a number", nan, nan },
        { "infinite", inf, inf },
        { "minus infinite", -inf, -inf },
        { "beyond float", 1e300, 1e300 },
    };
    const std::vector<float> original { 0.8f, -0.4f, 0.0f, 1.0f };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto segment = segmentOver(0, 10000000);
        segment->setAudioFades({ LMSegmentMovieFade(0, 1000000, c.volumeStart, c.volumeStop) });
        // Shows that the ramp really gives such a gain at this time; otherwise an unchanged block
        // could just mean a gain of 1. The value 1e300 is finite as a double but too large for a
        // float.
        EXPECT_FALSE(std::isfinite(segment->audioVolumeAtTime(500000)));
        std::vector<float> buffer = original;
        segment->processAudio(buffer.data(), 16, 500000);
        EXPECT_EQ(buffer, original);
    }
}

TEST(LMSegmentMovie, aFileGivesASegmentOverItsWholeMovie)
{
    const QString path = MediaFixtures::mp4VideoAudio();
    ASSERT_FALSE(path.isEmpty());
    auto segment = LMSegmentMovie::movieWithPath(path);
    ASSERT_TRUE(segment);
    auto movie = std::dynamic_pointer_cast<LMFFMovie>(segment->ffmovie());
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movie->hasVideo());
    EXPECT_TRUE(movie->hasAudio());
    EXPECT_GT(movie->duration(), 4000000);
    EXPECT_EQ(segment->start(), 0);
    EXPECT_EQ(segment->stop(), movie->duration());
    EXPECT_EQ(segment->player_id(), 0);
    EXPECT_EQ(segment->defaultZoomType(), 2);
    EXPECT_EQ(movie->outputVideoSize(), QSizeF(320, 240));

    // A new movie replaces the old; the span stays.
    segment->setStart(1000000);
    auto other = LMFFMovie::create();
    segment->updateFFMovie(other);
    EXPECT_EQ(segment->ffmovie(), other);
    EXPECT_EQ(segment->start(), 1000000);
    // The stop was taken from the first movie when the segment was made and does not follow the
    // replacement. The local pointer keeps that first movie alive for this comparison.
    EXPECT_EQ(segment->stop(), movie->duration());

    EXPECT_FALSE(LMSegmentMovie::movieWithPath(QStringLiteral("/nonexistent/clip.mp4")));
    EXPECT_FALSE(LMSegmentMovie::movieWithPath(MediaFixtures::noStreams()));
}

TEST(LMSegmentMovie, aSubclassGetsObjectsOfItsOwnClass)
{
    struct Clip : LMSegmentMovie
    {
        int defaultZoomType() const override { return 5; }
    };
    // The template argument decides which class is made, so the result needs no cast and the
    // override answers 5 where the base class answers 2.
    std::shared_ptr<Clip> clip = LMSegmentMovie::movieWithPath<Clip>(MediaFixtures::mp3());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->defaultZoomType(), 5);
    EXPECT_GT(clip->stop(), 2000000);
}

TEST(LMSegmentMovie, vobFilesAndProtectedFilesAreRefused)
{
    // A real MPEG-PS file under a .VOB name: refused by name before it is opened.
    const QString vob = QDir(TestSupport::scratchDir()).filePath(QStringLiteral("CLIP.VOB"));
    // QFile::copy does not overwrite, so a file left by an earlier run would make the copy below
    // fail.
    QFile::remove(vob);
    ASSERT_TRUE(QFile::copy(MediaFixtures::mpegPS(), vob));
    {
        // A null result alone does not tell why a file was refused, so the log is checked for the
        // reason too. Each load has its own capture, which keeps the two reasons apart.
        TestSupport::LogCapture log("corvexa");
        EXPECT_FALSE(LMSegmentMovie::movieWithPath(vob));
        EXPECT_TRUE(logged(log.lines(), "ignore vob"));
    }
    {
        TestSupport::LogCapture log("corvexa");
        EXPECT_FALSE(LMSegmentMovie::movieWithPath(MediaFixtures::m4aDRM()));
        EXPECT_TRUE(logged(log.lines(), "ignore drm"));
    }
    // The same file unprotected plays.
    EXPECT_TRUE(LMSegmentMovie::movieWithPath(MediaFixtures::m4aCover()));
}

TEST(LMSegmentMovie, aQuarterTurnSwapsTheOutputSize)
{
    const QString base = MediaFixtures::mp4VideoAudio();
    ASSERT_FALSE(base.isEmpty());
    const struct
    {
        const char *name;
        const char *rotate;
        QSizeF expected;
    } cases[] = {
        { "segment-rotate90.mp4", "rotate=90", QSizeF(240, 320) },
        { "segment-rotate180.mp4", "rotate=180", QSizeF(320, 240) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The streams are copied without encoding and only the rotation tag of the first video
        // stream is added, so the coded picture stays 320 x 240 and any change of size comes from
        // the tag.
        const QString path = TestSupport::mediaFixture(QString::fromLatin1(c.name),
            { QStringLiteral("-i"), base, QStringLiteral("-c"), QStringLiteral("copy"),
                QStringLiteral("-metadata:s:v:0"), QString::fromLatin1(c.rotate) });
        ASSERT_FALSE(path.isEmpty());
        auto segment = LMSegmentMovie::movieWithPath(path);
        ASSERT_TRUE(segment);
        auto movie = std::dynamic_pointer_cast<LMFFMovie>(segment->ffmovie());
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->rotate(), float(movie->default_movie_rotate()));
        // Without this check the comparison above would also hold if the tag were lost and both
        // angles were 0.
        EXPECT_NE(movie->rotate(), 0.0f);
        EXPECT_EQ(movie->outputVideoSize(), c.expected);
    }
}

TEST(LMSegmentMovie, theSpanIsReachableByKey)
{
    auto segment = segmentOver(0, 10000000);
    // The key and the accessor reach the same value: what is written as fadeIn by name is read
    // back by fadeIn(), and stop is read by name after setStop.
    EXPECT_TRUE(segment->setValueForKey(QStringLiteral("fadeIn"), int64_t(1500000)));
    EXPECT_EQ(segment->fadeIn(), 1500000);
    EXPECT_EQ(segment->valueForKey(QStringLiteral("stop")).toInt64(), 10000000);
}
