#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/ExcerptSpool.h>
#include <AppExtention/Convert/SegmentsMovie.h>

#include "TestSupport.h"
#include "support/ProjectFixtures.h"

#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int64_t s = 1000000;

TEST(ExcerptSpool, runsStartPastTheKeyFramesAsEvenAsTheyAllow)
{
    const auto tenths = [](int from, int to) {
        std::vector<int64_t> times;
        for (int k = from; k < to; ++k)
            times.push_back(int64_t(k) * s / 10);
        return times;
    };
    const auto firsts = [](const std::vector<std::vector<int64_t>> &runs) {
        std::vector<int64_t> starts;
        for (const auto &run : runs)
            starts.push_back(run.front());
        return starts;
    };
    struct Case
    {
        const char *name;
        std::vector<int64_t> times, keys;
        int runs;
        std::vector<int64_t> starts;
    };
    const Case cases[] = {
        // Times of 10 s; key frames (decoding times) at 0, 2, 5 and 8 s: each run after the
        // first starts a quarter second past one; the key frame at the start makes no run.
        { "every key", tenths(0, 100), { 0, 2 * s, 5 * s, 8 * s }, 8,
            { 0, 2300000, 5300000, 8300000 } },
        { "fewer runs than keys", tenths(0, 100), { 0, 2 * s, 5 * s, 8 * s }, 2, { 0, 5300000 } },
        { "no keys: even", tenths(0, 100), {}, 4, { 0, 2500000, 5000000, 7500000 } },
        // A loop asks the same times again, out of order: each once.
        { "repeats", { 3 * s, s, 3 * s, 0, s, 2 * s }, {}, 2, { 0, 2 * s } },
        { "more runs than times", { 0, s }, {}, 5, { 0, s } },
        { "none", {}, { s }, 3, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto runs = ExcerptSpool::runsOf(c.times, c.keys, c.runs);
        EXPECT_EQ(firsts(runs), c.starts);
        std::vector<int64_t> all;
        for (const auto &run : runs) {
            EXPECT_TRUE(std::is_sorted(run.begin(), run.end()));
            all.insert(all.end(), run.begin(), run.end());
        }
        const std::set<int64_t> once(c.times.begin(), c.times.end());
        EXPECT_EQ(all, std::vector<int64_t>(once.begin(), once.end()));
    }
}

// An excerpt of a video made with ffmpeg whose pictures show their numbers, ten a second:
// two clips, 1 s to 1.45 s and 3 s to 3.45 s of it, end to end (0.9 s).
SegmentsMovie::MovieList excerptClips(const QString &video)
{
    const auto clipOf = [&](int64_t start, int64_t stop) {
        auto clip = VCMovie::movieWithPath(video);
        clip->setTrimStart(start);
        clip->setTrimStop(stop);
        return clip;
    };
    return { clipOf(s, 1450000), clipOf(3 * s, 3450000) };
}

int numberOf(const Platform::CIImage &picture)
{
    return ProjectFixtures::numberShownBy(
        picture.render(picture.extent(), picture.extent().size().toSize()));
}

TEST(ExcerptSpool, piecesAtOnceGetTheExcerptsPicturesDecodedOnce)
{
    const QString video = ProjectFixtures::numberedVideo(6);
    ASSERT_FALSE(video.isEmpty());
    // A menu of 3 s at NTSC frame times over the looping excerpt, as a page's item asks it.
    const int64_t length = SegmentsMovie::movieWithMovies(excerptClips(video))->duration();
    ASSERT_EQ(length, 900000);
    std::vector<int64_t> menuTimes, times;
    for (int64_t n = 0; n * 1001 * s / 30000 < 3 * s; ++n) {
        menuTimes.push_back(n * 1001 * s / 30000);
        times.push_back(menuTimes.back() % length);
    }
    // The same times asked of a source of its own, in order: what each piece would show.
    const auto reference = SegmentsMovie::movieWithMovies(excerptClips(video));
    std::vector<int> expected;
    for (const int64_t time : times)
        expected.push_back(numberOf(reference->ciImageAtTime(time)));
    ASSERT_EQ(expected.front(), 10);

    std::atomic<int> made { 0 };
    const auto make = [&]() -> std::shared_ptr<ExcerptFrameSource> {
        ++made;
        return SegmentsMovie::movieWithMovies(excerptClips(video));
    };
    const auto probe = SegmentsMovie::movieWithMovies(excerptClips(video));
    const auto spool = std::make_shared<ExcerptSpool>(make, length, times, probe->keyFrameTimes(),
        3, QDir(TestSupport::scratchDir()).filePath("excerpt-spool-menu.dvd"));
    ASSERT_TRUE(spool->isValid());
    std::atomic<int> fallbacks { 0 };
    // Three pieces of a second each, at once, each through a source of its own; a piece
    // asks each time twice (the frame drawn ahead, then the frame).
    constexpr int kPieces = 3;
    std::vector<std::vector<int>> shown(kPieces);
    std::vector<std::thread> pieces;
    for (int p = 0; p < kPieces; ++p)
        pieces.emplace_back([&, p] {
            const auto source = ExcerptSpool::pieceSource(spool, [&] {
                ++fallbacks;
                return std::shared_ptr<ExcerptFrameSource>(
                    SegmentsMovie::movieWithMovies(excerptClips(video)));
            });
            EXPECT_EQ(source->duration(), length);
            for (size_t i = 0; i < times.size(); ++i)
                if (menuTimes[i] >= p * s && menuTimes[i] < (p + 1) * s) {
                    source->ciImageAtTime(times[i]);
                    shown[size_t(p)].push_back(numberOf(source->ciImageAtTime(times[i])));
                }
        });
    for (std::thread &piece : pieces)
        piece.join();
    std::vector<int> all;
    for (const auto &part : shown)
        all.insert(all.end(), part.begin(), part.end());
    EXPECT_EQ(all, expected);
    EXPECT_EQ(fallbacks.load(), 0);
    EXPECT_LE(made.load(), 3);
    // Nine pictures in the excerpt, 90 frames of menu: each picture kept about once.
    EXPECT_LE(spool->picturesDecoded(), 12);

    // A time the pieces never ask, between the excerpt's pictures, is not the spool's.
    EXPECT_FALSE(spool->pictureAt(length + s).has_value());
}

// A source that decodes nothing until the gate opens: requests then come before the runs.
class GatedSource final : public ExcerptFrameSource
{
public:
    GatedSource(std::shared_ptr<ExcerptFrameSource> source, std::shared_future<void> gate)
        : m_source(std::move(source))
        , m_gate(std::move(gate))
    {
    }
    int64_t duration() const override { return m_source->duration(); }
    Platform::CIImage ciImageAtTime(int64_t time) override
    {
        m_gate.wait();
        return m_source->ciImageAtTime(time);
    }
    Frame frameAtTime(int64_t time) override
    {
        m_gate.wait();
        return m_source->frameAtTime(time);
    }

private:
    const std::shared_ptr<ExcerptFrameSource> m_source;
    const std::shared_future<void> m_gate;
};

TEST(ExcerptSpool, aRequestASlackBesideARunsLastTimeWaitsForThatRun)
{
    const QString video = ProjectFixtures::numberedVideo(6);
    ASSERT_FALSE(video.isEmpty());
    const auto reference = SegmentsMovie::movieWithMovies(excerptClips(video));
    // Two runs: 0 and 0.2 s, then 0.4, 0.6 and 0.8 s.
    const std::vector<int64_t> times { 0, 200000, 400000, 600000, 800000 };
    std::promise<void> open;
    const std::shared_future<void> gate = open.get_future().share();
    const auto spool = std::make_shared<ExcerptSpool>(
        [&]() -> std::shared_ptr<ExcerptFrameSource> {
            return std::make_shared<GatedSource>(
                SegmentsMovie::movieWithMovies(excerptClips(video)), gate);
        },
        reference->duration(), times, std::vector<int64_t> {}, 2,
        QDir(TestSupport::scratchDir()).filePath("excerpt-spool-slack.dvd"));
    ASSERT_TRUE(spool->isValid());
    // Menu times rounded on another path land a microsecond or a few beside the spool's,
    // after as well as before; each is asked before its run has decoded anything.
    struct Case
    {
        int64_t asked, shows;
    };
    const Case cases[] = { { 199996, 200000 }, { 200001, 200000 }, { 200004, 200000 },
        { 800001, 800000 }, { 800004, 800000 }, { 399996, 400000 } };
    std::vector<std::future<std::optional<Platform::CIImage>>> answers;
    for (const Case &c : cases)
        answers.push_back(
            std::async(std::launch::async, [&, c] { return spool->pictureAt(c.asked); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    open.set_value();
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(cases[i].asked);
        const std::optional<Platform::CIImage> picture = answers[i].get();
        EXPECT_TRUE(picture.has_value());
        if (picture) {
            EXPECT_EQ(numberOf(*picture), numberOf(reference->ciImageAtTime(cases[i].shows)));
        }
    }
}

TEST(ExcerptSpool, withoutItsFileEveryRequestDecodesInThePiece)
{
    const QString video = ProjectFixtures::numberedVideo(6);
    ASSERT_FALSE(video.isEmpty());
    int made = 0;
    const auto spool = std::make_shared<ExcerptSpool>(
        [&]() -> std::shared_ptr<ExcerptFrameSource> {
            ++made;
            return SegmentsMovie::movieWithMovies(excerptClips(video));
        },
        900000, std::vector<int64_t> { 0, 500000 }, std::vector<int64_t> {}, 2,
        QStringLiteral("/nonexistent-folder/menu.dvd"));
    EXPECT_FALSE(spool->isValid());
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(spool->pictureAt(0).has_value());
    int fallbacks = 0;
    const auto source = ExcerptSpool::pieceSource(spool, [&] {
        ++fallbacks;
        return std::shared_ptr<ExcerptFrameSource>(
            SegmentsMovie::movieWithMovies(excerptClips(video)));
    });
    EXPECT_EQ(numberOf(source->ciImageAtTime(0)), 10);
    EXPECT_EQ(numberOf(source->ciImageAtTime(500000)), 30);
    EXPECT_EQ(fallbacks, 1);
}

} // namespace
