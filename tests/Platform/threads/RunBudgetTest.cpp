#include <threads/RunBudget.h>
#include <threads/ThreadName.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

using Platform::RunBudget;
using TestSupport::eventually;

namespace {

constexpr int64_t kMiB = int64_t(1) << 20;

// A place for every kCoresPerPlace cores, as far as the memory goes, at least one; each
// place's cores and a share's never below one.
TEST(RunBudget, placesFollowTheCoresAndTheMemory)
{
    const struct
    {
        int cores;
        int64_t memory;
        int places;
        int coresPerPlace;
        int encoderCores; // the place's cores less one for its decoding and pictures
    } cases[] = {
        { 1, 0, 1, 1, 1 },
        { 0, 0, 1, 1, 1 }, // at least one core
        { 2, 0, 1, 2, 1 },
        { 3, 0, 1, 3, 2 },
        { 4, 0, 2, 2, 1 },
        { 15, 0, 7, 2, 1 }, // memory not known: no limit
        { 15, 3 * RunBudget::kPlaceBytes, 3, 5, 4 },
        { 15, 4 * RunBudget::kPlaceBytes, 4, 3, 2 }, // the cores left over stay unused
        { 15, 100 * kMiB, 1, 15, 14 }, // less than one place's memory: still one
        { 64, int64_t(1) << 40, 32, 2, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cores << " cores, " << c.memory << " bytes");
        const RunBudget budget(c.cores, c.memory);
        EXPECT_EQ(budget.places(), c.places);
        EXPECT_EQ(budget.coresPerPlace(), c.coresPerPlace);
        EXPECT_EQ(budget.encoderCores(), c.encoderCores);
        EXPECT_GE(budget.coresOf(1000), 1);
    }
    // A measured budget: the thread's usable cores, and memory that can be read here.
    const RunBudget measured;
    EXPECT_EQ(measured.cores(), RunBudget::usableCores());
    EXPECT_GT(measured.memory(), 0);
}

// No more places are held than there are; as places come back, the waiting callers go by
// their priority, the first asked among equals.
TEST(RunBudget, placesAreHandedOutInTurnAsTheyComeBack)
{
    struct Case
    {
        std::vector<double> priorities; // of the callers, in the order they ask
        std::vector<int> order; // in which they get places
    };
    const Case cases[] = {
        { { 0, 0, 0 }, { 0, 1, 2 } },
        { { 0, 3, 3 }, { 1, 2, 0 } },
        { { 1, 0, 2 }, { 2, 0, 1 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.priorities));
        RunBudget budget(2 * RunBudget::kCoresPerPlace, 0); // two places
        RunBudget::Place first = budget.take();
        RunBudget::Place second = budget.take();
        ASSERT_TRUE(first.isHeld());
        ASSERT_TRUE(second.isHeld());
        EXPECT_EQ(budget.taken(), 2);

        std::mutex mutex;
        std::vector<int> order;
        std::vector<std::thread> waiters;
        std::vector<RunBudget::Place> held(3);
        for (int i = 0; i < 3; ++i) {
            waiters.emplace_back([&, i] {
                RunBudget::Place place = budget.take({}, c.priorities[size_t(i)]);
                std::lock_guard guard(mutex);
                order.push_back(i);
                held[size_t(i)] = std::move(place);
            });
            // Each asks once the one before it waits, so the order of asking is known.
            ASSERT_TRUE(eventually([&] { return budget.waiting() == i + 1; }));
        }
        EXPECT_EQ(budget.taken(), 2);
        {
            std::lock_guard guard(mutex);
            EXPECT_TRUE(order.empty());
        }
        first = RunBudget::Place(); // given back: the first in turn's now
        ASSERT_TRUE(eventually([&] {
            std::lock_guard guard(mutex);
            return order.size() == 1;
        }));
        second = RunBudget::Place();
        ASSERT_TRUE(eventually([&] {
            std::lock_guard guard(mutex);
            return order.size() == 2;
        }));
        EXPECT_EQ(budget.taken(), 2);
        {
            std::lock_guard guard(mutex);
            held[size_t(order[0])] = RunBudget::Place();
        }
        for (std::thread &waiter : waiters)
            waiter.join();
        EXPECT_EQ(order, c.order);
        held.clear();
        EXPECT_EQ(budget.taken(), 0);
    }
}

// A stopped budget lets every waiter go empty-handed and gives no more places; a waiter
// whose own condition holds gives up when woken.
TEST(RunBudget, aStopOrAGivenUpWaitEndsTheWaitWithoutAPlace)
{
    RunBudget budget(1, 0); // one place
    RunBudget::Place held = budget.take();
    ASSERT_TRUE(held.isHeld());

    std::atomic<bool> cancelled { false };
    std::atomic<int> done { 0 };
    std::atomic<bool> gotPlace { false };
    std::thread givingUp([&] {
        RunBudget::Place place = budget.take([&] { return cancelled.load(); });
        gotPlace = gotPlace || place.isHeld();
        ++done;
    });
    cancelled = true;
    budget.wake();
    givingUp.join();
    EXPECT_EQ(done.load(), 1);

    std::thread stopped([&] {
        RunBudget::Place place = budget.take();
        gotPlace = gotPlace || place.isHeld();
        ++done;
    });
    budget.stop();
    stopped.join();
    EXPECT_FALSE(gotPlace.load());
    EXPECT_TRUE(budget.isStopped());
    EXPECT_FALSE(budget.take().isHeld());
    EXPECT_EQ(budget.taken(), 1); // the held one still comes back
    held = RunBudget::Place();
    EXPECT_EQ(budget.taken(), 0);
}

int64_t residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// What a place's job freed goes back to the system with the place: small blocks freed
// between ones still held stay in the thread's heap otherwise, and the run's memory would be
// the most every thread once held.
TEST(RunBudget, aPlaceGivenBackReturnsTheMemoryItsJobFreed)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps freed blocks whatever malloc_trim does";
#endif
    RunBudget budget(2, 0);
    constexpr int64_t kFreed = 64 * kMiB;
    constexpr size_t kBlock = 4000; // far under any mapping threshold
    int64_t held = 0;
    int64_t givenBack = 0;
    std::thread job([&] {
        RunBudget::Place place = budget.take();
        std::vector<void *> blocks;
        blocks.reserve(size_t(kFreed / int64_t(kBlock)) + 1);
        for (int64_t bytes = 0; bytes < kFreed; bytes += int64_t(kBlock)) {
            blocks.push_back(std::malloc(kBlock));
            std::memset(blocks.back(), 1, kBlock);
        }
        // Every 16th block still held: the rest lies free between them, where the heap
        // cannot shrink.
        std::vector<void *> kept;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i % 16 == 15)
                kept.push_back(blocks[i]);
            else
                std::free(blocks[i]);
        }
        held = residentBytes();
        place = RunBudget::Place();
        givenBack = residentBytes();
        for (void *block : kept)
            std::free(block);
    });
    job.join();
    ASSERT_GT(held, 0);
    EXPECT_LT(givenBack, held - kFreed / 2)
        << held << " bytes resident before, " << givenBack << " after";
}

// The name a thread gives itself is the one the system shows, cut to the kernel's 15 bytes
// without splitting a character.
TEST(ThreadName, aThreadIsNamedAsTheSystemKeepsIt)
{
    const struct
    {
        QString name;
        QByteArray kept;
    } cases[] = {
        { QStringLiteral("vc-convert"), "vc-convert" },
        { QStringLiteral("a-name-longer-than-fifteen"), "a-name-longer-t" },
        { QStringLiteral("fourteen-bytes\u00e9"), "fourteen-bytes" }, // the two-byte é is cut
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kept.constData());
        EXPECT_EQ(Platform::threadName(c.name), c.kept);
        char seen[16] = {};
        std::thread named([&] {
            Platform::nameThisThread(c.name);
            pthread_getname_np(pthread_self(), seen, sizeof seen);
        });
        named.join();
        EXPECT_EQ(QByteArray(seen), c.kept);
    }
}

} // namespace
