#include <AppExtention/Convert/VCConverterStages.h>

#include "TestSupport.h"

#include <image/LMFFImageColorspaceConverter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace TestSupport;

// Pictures prepared on several threads, in any order and at any speed, reach the writer in
// the order submitted, interleaved with the sound submitted between them; never more than
// the capacity wait at once.
TEST(VCConverterStages, WritesInSubmissionOrderWithBoundedPictures)
{
    constexpr int capacity = 3;
    std::vector<int> written;
    std::atomic<int> inFlight { 0 }, most { 0 };
    {
        VCConverterStages stages(4, capacity, { 0, 16, 16 });
        for (int i = 0; i < 60; ++i) {
            if (i % 3 == 2) {
                stages.submitWrite([&written, i] { written.push_back(i); });
                continue;
            }
            const int now = ++inFlight;
            most = std::max(most.load(), now);
            stages.submit([&, i](LMFFImageColorspaceConverter &converter) {
                EXPECT_EQ(converter.outputFormat().width, 16);
                // Later pictures are often ready first.
                std::this_thread::sleep_for(std::chrono::microseconds((60 - i) % 7 * 300));
                return VCConverterStages::WriteJob([&, i] {
                    written.push_back(i);
                    --inFlight;
                });
            });
        }
        stages.finish();
        EXPECT_EQ(stages.failures(), 0);
    }
    std::vector<int> expected(60);
    for (int i = 0; i < 60; ++i)
        expected[i] = i;
    EXPECT_EQ(written, expected);
    EXPECT_LE(most.load(), capacity + 1); // counted before submit waits for room
}

TEST(VCConverterStages, ACancelDropsWhatHasNotRunAndAThrowIsCounted)
{
    std::atomic<int> prepared { 0 }, writes { 0 };
    VCConverterStages stages(2, 4, { 0, 16, 16 });
    stages.submit([](LMFFImageColorspaceConverter &) -> VCConverterStages::WriteJob {
        throw std::runtime_error("no picture");
    });
    stages.finish();
    EXPECT_EQ(stages.failures(), 1);
    for (int i = 0; i < 4; ++i) {
        stages.submit([&](LMFFImageColorspaceConverter &) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ++prepared;
            return VCConverterStages::WriteJob([&] { ++writes; });
        });
    }
    stages.cancel();
    EXPECT_TRUE(stages.isCancelled());
    // Submitting no longer waits for room, and finish returns.
    for (int i = 0; i < 20; ++i)
        stages.submit([&](LMFFImageColorspaceConverter &) {
            ++prepared;
            return VCConverterStages::WriteJob([&] { ++writes; });
        });
    stages.finish();
    EXPECT_LE(prepared.load(), 2); // only those already begun
    EXPECT_EQ(writes.load(), 0);
}

// As many picture threads as the cores leave room for, and fewer as the pictures grow, so
// that the pictures being edited stay within the memory set aside for them.
TEST(VCConverterStages, PictureThreadsShrinkAsPicturesGrow)
{
    const int cores = 15;
    const int most = std::clamp(cores - 2, 1, VCConverterStages::kMaxPictureThreads);
    EXPECT_EQ(VCConverterStages::defaultPictureThreads(cores), most);
    // The cores of one place of a run's budget: the decoder's and encoder's leave one.
    EXPECT_EQ(VCConverterStages::defaultPictureThreads(2), 1);
    EXPECT_EQ(VCConverterStages::defaultPictureThreads(1), 1);
    // Pictures that draw themselves have no decoder beside them: two threads at least.
    EXPECT_EQ(VCConverterStages::defaultPictureThreads(2, 0, 720 * 576, true), 2);
    EXPECT_EQ(VCConverterStages::defaultPictureThreads(1, 0, 720 * 576, true), 2);
    EXPECT_EQ(VCConverterStages::defaultPictureThreads(cores, 0, 0, true),
        std::clamp(cores - 1, 2, VCConverterStages::kMaxPictureThreads));
    const int64_t dvd = 720 * 480;
    const int hd = VCConverterStages::defaultPictureThreads(cores, 1280 * 720, dvd);
    const int fullHd = VCConverterStages::defaultPictureThreads(cores, 1920 * 1080, dvd);
    const int uhd = VCConverterStages::defaultPictureThreads(cores, 3840 * 2160, dvd);
    EXPECT_LE(hd, most);
    EXPECT_LE(fullHd, hd);
    EXPECT_LE(uhd, fullHd);
    EXPECT_GE(uhd, 1);
    EXPECT_LE(int64_t(fullHd) * (1920 * 1080 * 10 + dvd * 16), VCConverterStages::kPictureMemory);
    EXPECT_EQ(VCConverterStages::defaultPictureThreads(cores, int64_t(1) << 40, dvd), 1);
}
