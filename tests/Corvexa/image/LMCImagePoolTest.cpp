/*
 * Exercises the image pool's free and buffered queues, first from one thread and then from six.
 * The short tests fix the order of arrival, the handling of null and repeated entries, and the
 * release of bitmaps on clearing. The threaded test sends eight bitmaps round a loop: free queue,
 * producer, buffered queue, consumer, free queue. Each frame's identity travels in its pixels, so
 * a lost, repeated or overwritten frame shows up once the threads have been joined.
 */
#include <image/LMBitmapImage.h>
#include <image/LMCImagePool.h>

#include <graphics/GraphicsContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace {

// Returns a new object on each call. The pool tests compare shared pointers, so two bitmaps of
// equal size still count as different.
std::shared_ptr<LMBitmapImage> bitmap()
{
    return LMBitmapImage::imageWithSize(QSizeF(2, 2));
}

} // namespace

TEST(LMCImagePool, QueuesAreFirstInFirstOut)
{
    LMCImagePool pool;
    EXPECT_EQ(pool.getFreeImageContext(), nullptr);
    EXPECT_EQ(pool.getBufferedImageContext(), nullptr);

    const auto a = bitmap();
    const auto b = bitmap();
    pool.appendFreeImageContext(a);
    pool.appendFreeImageContext(nullptr); // ignored
    pool.appendFreeImageContext(b);
    pool.appendBufferedImageContext(nullptr);
    // Reading the array takes nothing out of the queue: the gets below still find a and then b.
    EXPECT_EQ(pool.freeImageContextArray(), (std::vector { a, b }));
    EXPECT_TRUE(pool.bufferedImageContextArray().empty());

    // The two queues are apart: a free bitmap is not a buffered one.
    EXPECT_EQ(pool.getBufferedImageContext(), nullptr);
    EXPECT_EQ(pool.getFreeImageContext(), a);
    pool.appendBufferedImageContext(a);
    EXPECT_EQ(pool.getFreeImageContext(), b);
    EXPECT_EQ(pool.getFreeImageContext(), nullptr);
    EXPECT_EQ(pool.getBufferedImageContext(), a);
    EXPECT_EQ(pool.getBufferedImageContext(), nullptr);
}

TEST(LMCImagePool, AnObjectAppendedTwiceLeavesOnItsFirstGet)
{
    LMCImagePool pool;
    const auto a = bitmap();
    const auto b = bitmap();
    // Both queues are offered a, b, a, a. However the repeats are held, the first get must return
    // a and leave just b behind, or one bitmap could be handed out twice.
    for (const auto &image : { a, b, a, a }) {
        pool.appendFreeImageContext(image);
        pool.appendBufferedImageContext(image);
    }
    EXPECT_EQ(pool.getFreeImageContext(), a);
    EXPECT_EQ(pool.freeImageContextArray(), (std::vector { b }));
    EXPECT_EQ(pool.getFreeImageContext(), b);
    EXPECT_EQ(pool.getFreeImageContext(), nullptr);

    EXPECT_EQ(pool.getBufferedImageContext(), a);
    EXPECT_EQ(pool.getBufferedImageContext(), b);
    EXPECT_EQ(pool.getBufferedImageContext(), nullptr);
}

TEST(LMCImagePool, ClearPoolEmptiesBothQueuesAndReleasesTheBitmaps)
{
    LMCImagePool pool;
    // The weak pointer watches the bitmap without owning it. Once the inner scope drops a, the
    // pool holds the last reference, so expiry after clearPool shows that the pool let go.
    std::weak_ptr<LMBitmapImage> watched;
    {
        const auto a = bitmap();
        watched = a;
        pool.appendFreeImageContext(a);
        pool.appendBufferedImageContext(bitmap());
    }
    EXPECT_FALSE(watched.expired());
    pool.clearPool();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(pool.getFreeImageContext(), nullptr);
    EXPECT_EQ(pool.getBufferedImageContext(), nullptr);
}

// Producers take free bitmaps, draw their number and a sequence number into them and
// buffer them; consumers read the pixels back and return the bitmaps to the free queue,
// as the converter's threads do. Every frame must arrive once, intact, in order per
// producer, and no bitmap may be in two threads' hands at once.
TEST(LMCImagePool, ProducersAndConsumersShareTheQueues)
{
    constexpr int kProducers = 3;
    constexpr int kConsumers = 3;
    constexpr int kFramesPerProducer = 1500;
    // More bitmaps than the six threads, each of which holds one at most. The free queue can still
    // run dry when the consumers lag, so the producers must cope with a null result.
    constexpr int kBitmaps = 8;

    LMCImagePool pool;
    std::map<const LMBitmapImage *, int> index; // read-only once the threads run
    // The flags start as false and the counters as zero. Atomics cannot be moved, so both vectors
    // get their final size here.
    std::vector<std::atomic<bool>> inUse(kBitmaps);
    std::vector<std::atomic<int>> uses(kBitmaps);
    for (int i = 0; i < kBitmaps; ++i) {
        const auto image = bitmap();
        index[image.get()] = i;
        pool.appendFreeImageContext(image);
    }
    std::atomic<int> overlaps { 0 };
    // Exchange returns the former flag. If it was already true, another thread still holds this
    // bitmap, which counts as an overlap.
    const auto take = [&](const std::shared_ptr<LMBitmapImage> &image) {
        const int i = index.at(image.get());
        if (inUse[i].exchange(true))
            ++overlaps;
        ++uses[i];
    };
    const auto give = [&](const std::shared_ptr<LMBitmapImage> &image) {
        inUse[index.at(image.get())] = false;
    };

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            // The header has no increment: when no free bitmap is at hand, the same sequence
            // number is tried again.
            for (int seq = 0; seq < kFramesPerProducer;) {
                const auto image = pool.getFreeImageContext();
                if (!image) {
                    std::this_thread::yield();
                    continue;
                }
                take(image);
                // Red holds the producer, green the high part and blue the low byte of the
                // sequence. Number 1499 is stored as 5 and 219, since 5 * 256 + 219 = 1499. The
                // colour is opaque, so alpha does not alter these values.
                image->drawInImage([&] {
                    Platform::GraphicsContext::current()->painter()->fillRect(
                        QRectF(0, 0, 2, 2), QColor(p, seq >> 8, seq & 0xff));
                });
                // The flag must be cleared before the bitmap is queued. Afterwards another thread
                // may already have taken it, and would be counted as an overlap or lose its own
                // flag.
                give(image);
                pool.appendBufferedImageContext(image);
                ++seq;
            }
        });
    }

    // Per consumer, the (producer, sequence) pairs in the order it took them.
    std::vector<std::vector<std::pair<int, int>>> seen(kConsumers);
    std::atomic<int> consumed { 0 };
    constexpr int kTotal = kProducers * kFramesPerProducer;
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&, c] {
            // An empty queue may just mean that the producers are behind, so consumers stop on the
            // total of 4500 frames instead.
            while (consumed.load() < kTotal) {
                const auto image = pool.getBufferedImageContext();
                if (!image) {
                    std::this_thread::yield();
                    continue;
                }
                take(image);
                const QColor colour = image->getCGImageRef().pixelColor(1, 1);
                // Each consumer appends to its own list, and the outer vector no longer changes
                // size, so no lock is needed.
                seen[c].emplace_back(colour.red(), colour.green() << 8 | colour.blue());
                give(image);
                ++consumed;
                pool.appendFreeImageContext(image);
            }
        });
    }
    // The lists in seen are not atomic; they may be read only after every thread has ended.
    // Joining also ensures that the last bitmaps have been returned.
    for (auto &thread : threads)
        thread.join();

    EXPECT_EQ(overlaps.load(), 0);
    std::vector<std::vector<int>> arrivals(kProducers);
    for (const auto &list : seen) {
        // Starting at -1 lets sequence 0 pass the strict comparison. Gaps are fine, as other
        // consumers take the frames between.
        std::vector<int> last(kProducers, -1);
        for (const auto &[producer, seq] : list) {
            ASSERT_GE(producer, 0);
            ASSERT_LT(producer, kProducers);
            // The buffered queue is first in, first out: one consumer sees each
            // producer's frames in their order.
            EXPECT_GT(seq, last[producer]) << "producer " << producer;
            last[producer] = seq;
            arrivals[producer].push_back(seq);
        }
    }
    for (int p = 0; p < kProducers; ++p) {
        SCOPED_TRACE(p);
        std::sort(arrivals[p].begin(), arrivals[p].end());
        // With 1500 sorted entries and entry n equal to n, no frame can be missing or doubled. The
        // size is checked first to keep the index in range.
        ASSERT_EQ(arrivals[p].size(), size_t(kFramesPerProducer));
        for (int seq = 0; seq < kFramesPerProducer; ++seq)
            ASSERT_EQ(arrivals[p][seq], seq);
    }
    int totalUses = 0;
    for (const auto &count : uses)
        totalUses += count.load();
    EXPECT_EQ(totalUses, 2 * kTotal); // once drawn, once read, per frame

    // Every bitmap is back in the free queue, once.
    const auto free = pool.freeImageContextArray();
    EXPECT_EQ(free.size(), size_t(kBitmaps));
    std::map<const LMBitmapImage *, int> back;
    for (const auto &image : free)
        ++back[image.get()];
    EXPECT_EQ(back.size(), size_t(kBitmaps));
    EXPECT_TRUE(pool.bufferedImageContextArray().empty());
}
