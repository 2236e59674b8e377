/*
 * Checks a playback position that grows with a clock while playing and holds still while paused.
 * Two tests inject a clock closure and move it by hand, so the expected positions are plain sums.
 * The last one uses the default clock and reads it from four threads at once.
 */
#include "slideshow/AutoTimePlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A clock the test moves by hand.
struct ManualClock
{
    // Shared with the closure given to the player, so both see the same value and it outlives this
    // struct. Starting at 1000 shows that the player reports elapsed time, not the clock's
    // reading.
    std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>>(1000);
    AutoTimePlayer::Clock clock() const
    {
        return [now = now] { return now->load(); };
    }
    // A load and then a store, so only one thread may advance the clock.
    void advance(double seconds) { *now = *now + seconds; }
};

} // namespace

TEST(AutoTimePlayer, runsFromItsTimeAndCountsNoPause)
{
    ManualClock wall;
    AutoTimePlayer player(wall.clock());
    EXPECT_DOUBLE_EQ(player.currentTime(), 0);
    EXPECT_FALSE(player.isPlay());
    player.setCurrentTime(10);
    player.play();
    EXPECT_TRUE(player.isPlay());
    wall.advance(2);
    player.pause();
    wall.advance(5);
    EXPECT_DOUBLE_EQ(player.currentTime(), 12); // paused: the 5 seconds do not count
    player.play();
    wall.advance(1);
    EXPECT_DOUBLE_EQ(player.currentTime(), 13);
}

TEST(AutoTimePlayer, aRarelyReadClockStillAdvancesByTheWholeElapsedTime)
{
    ManualClock wall;
    AutoTimePlayer player(wall.clock());
    player.play();
    wall.advance(0.25);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.25);
    wall.advance(30);
    EXPECT_DOUBLE_EQ(player.currentTime(), 30.25);
    // Setting the time while running: it runs on from there.
    player.setCurrentTime(4);
    wall.advance(1.5);
    EXPECT_DOUBLE_EQ(player.currentTime(), 5.5);
    // Playing twice or pausing twice changes nothing.
    player.play();
    player.pause();
    player.pause();
    wall.advance(3);
    EXPECT_DOUBLE_EQ(player.currentTime(), 5.5);
}

TEST(AutoTimePlayer, theRealClockIsMonotonicAndSharedBetweenThreads)
{
    AutoTimePlayer player;
    player.play();
    std::vector<std::thread> readers;
    std::atomic<bool> backwards = false;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            // Each reader compares only with its own previous value.
            double last = 0;
            for (int i = 0; i < 20000; ++i) {
                const double now = player.currentTime();
                if (now < last)
                    backwards = true;
                last = now;
            }
        });
    for (auto &reader : readers)
        reader.join();
    EXPECT_FALSE(backwards);
    EXPECT_GT(player.currentTime(), 0);
    // A loose bound: it catches a raw clock value without depending on machine speed.
    EXPECT_LT(player.currentTime(), 60);
}
