#include <AppExtention/Convert/ExcerptAtHand.h>

#include "TestSupport.h"
#include "support/MenuFixtures.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int64_t ms = 1000; // microseconds in a millisecond

// A source held back until let go (or let through for so many requests, the next one held
// back until allowed again), that notes the times asked of it and the threads it was made
// and asked on, and shows one colour.
class HeldSource : public ExcerptFrameSource
{
public:
    int64_t duration() const override { return 60000 * ms; }
    Platform::CIImage ciImageAtTime(int64_t time) override
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_free || m_allowed > 0; });
        if (!m_free)
            --m_allowed;
        --m_waiting;
        m_times.push_back(time);
        m_threads.push_back(std::this_thread::get_id());
        m_changed.notify_all();
        return Platform::CIImage::fromQImage(MenuFixtures::filled(Qt::green, 8, 8));
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_free = true;
        }
        m_changed.notify_all();
    }
    void allow(int requests)
    {
        {
            std::lock_guard lock(m_mutex);
            m_allowed += requests;
        }
        m_changed.notify_all();
    }
    // Waits until that many requests have been answered and the next is held back.
    bool heldAfter(size_t answered)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
            [&] { return m_times.size() == answered && m_waiting > 0; });
    }
    std::vector<int64_t> times() const
    {
        std::lock_guard lock(m_mutex);
        return m_times;
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_free = false;
    int m_allowed = 0;
    int m_waiting = 0;
    std::vector<int64_t> m_times;
    std::vector<std::thread::id> m_threads;
};

QColor colourOf(const Platform::CIImage &image)
{
    if (image.isNull())
        return {};
    const QRectF extent = image.extent();
    return image.render(extent, extent.size().toSize()).pixelColor(0, 0);
}

TEST(ExcerptAtHand, TheDecoderCatchesUpInStepsItDecodesWithoutASeek)
{
    const struct
    {
        int64_t decoded, wanted, next;
    } cases[] = {
        { -1, 5000 * ms, 5000 * ms }, // the first frame, wherever it is
        { 1000 * ms, 1040 * ms, 1040 * ms }, // one frame on
        { 1000 * ms, 3000 * ms, 1100 * ms }, // behind: a step forward
        { 1000 * ms, 6000 * ms, 1100 * ms }, // up to 5 s behind still catches up
        { 1000 * ms, 6001 * ms, 6001 * ms }, // further: a seek
        { 3000 * ms, 1000 * ms, 1000 * ms }, // back: a seek
        { 2000 * ms, 2000 * ms, 2000 * ms }, // caught up
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(ExcerptAtHand::nextDecodeTime(c.decoded, c.wanted), c.next);
    }
}

TEST(ExcerptAtHand, ARequestGivesTheStillWhileTheSourceIsHeldAndItsFramesOnceTheyCome)
{
    const auto source = std::make_shared<HeldSource>();
    std::thread::id madeOn;
    const QImage still = MenuFixtures::filled(Qt::red, 8, 8);
    {
        ExcerptAtHand excerpt(
            [&] {
                madeOn = std::this_thread::get_id();
                return source;
            },
            10000 * ms, Platform::CIImage::fromQImage(still));
        EXPECT_EQ(excerpt.duration(), 10000 * ms);
        // Held back: every request returns the still at once.
        for (const int64_t time : { 0 * ms, 40 * ms, 80 * ms }) {
            EXPECT_EQ(colourOf(excerpt.ciImageAtTime(time)), QColor(Qt::red));
            EXPECT_FALSE(excerpt.hasFrame());
        }

        // Let go, its frames take the still's place; it decoded up to the latest request,
        // skipping those it had not begun.
        source->release();
        EXPECT_TRUE(TestSupport::eventually([&] {
            return excerpt.hasFrame() && !source->times().empty()
                && source->times().back() == 80 * ms;
        }));
        EXPECT_EQ(colourOf(excerpt.ciImageAtTime(80 * ms)), QColor(Qt::green));
        EXPECT_LE(source->times().size(), 2u);
        // Made and decoded on the excerpt's thread, never the caller's.
        EXPECT_NE(madeOn, std::this_thread::get_id());
        for (const auto &thread : source->threads())
            EXPECT_EQ(thread, madeOn);

        // A request 1 s ahead is reached in steps of 0.1 s.
        const size_t before = source->times().size();
        excerpt.ciImageAtTime(1080 * ms);
        EXPECT_TRUE(TestSupport::eventually([&] { return source->times().back() == 1080 * ms; }));
        const std::vector<int64_t> times = source->times();
        const std::vector<int64_t> steps(times.begin() + qsizetype(before), times.end());
        std::vector<int64_t> expected;
        for (int64_t t = 180 * ms; t <= 1080 * ms; t += 100 * ms)
            expected.push_back(t);
        EXPECT_EQ(steps, expected);
    }
}

TEST(ExcerptAtHand, GoneWhileCatchingUpItDecodesNoFurtherAndLetsItsSourceGo)
{
    // The preview closed while a slow button lagged behind its requests: the frames it
    // would still catch up on are for nobody.
    const auto source = std::make_shared<HeldSource>();
    auto excerpt = std::make_unique<ExcerptAtHand>([&] { return source; }, 10000 * ms,
        Platform::CIImage::fromQImage(MenuFixtures::filled(Qt::red, 8, 8)));
    source->allow(1);
    excerpt->ciImageAtTime(0);
    ASSERT_TRUE(TestSupport::eventually([&] { return excerpt->hasFrame(); }));
    // 1 s ahead: ten steps; the first is let through, the second held back under way.
    source->allow(1);
    excerpt->ciImageAtTime(1000 * ms);
    ASSERT_TRUE(source->heldAfter(2));
    excerpt.reset();
    source->allow(100);
    // The decode under way ends, then the excerpt's thread lets the source go.
    EXPECT_TRUE(TestSupport::eventually([&] { return source.use_count() == 1; }));
    EXPECT_EQ(source->times(), (std::vector<int64_t> { 0, 100 * ms, 200 * ms }));
}

TEST(ExcerptAtHand, WithoutASourceOrAStillItShowsWhatItHas)
{
    ExcerptAtHand none([] { return nullptr; }, 1000 * ms, {});
    EXPECT_TRUE(none.ciImageAtTime(0).isNull());
    const QImage still = MenuFixtures::filled(Qt::red, 8, 8);
    ExcerptAtHand stillOnly(
        [] { return nullptr; }, 1000 * ms, Platform::CIImage::fromQImage(still));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(colourOf(stillOnly.ciImageAtTime(i * 40 * ms)), QColor(Qt::red));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(stillOnly.hasFrame());
}

} // namespace
