#include <AppExtention/Convert/ExcerptDecodedAhead.h>

#include "support/MenuFixtures.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <thread>
#include <vector>

namespace {

using MenuFixtures::TimedExcerpt;

constexpr int64_t kFrame = TimedExcerpt::kFrame;
constexpr int64_t kLength = 10000000;

int greyShown(const Platform::CIImage &image)
{
    return qRed(image.render(image.extent(), QSize(1, 1)).pixel(0, 0));
}

} // namespace

TEST(ExcerptDecodedAhead, ShowsWhatItsSourceShowsAndDecodesTheNextFrameAhead)
{
    // A menu's NTSC frame times (rounded to microseconds, so the steps differ by one) from
    // 5.5 s into the excerpt, over its end and on from its start again.
    auto source = std::make_shared<TimedExcerpt>(kLength);
    ExcerptDecodedAhead excerpt(source);
    EXPECT_EQ(excerpt.duration(), kLength);
    std::vector<int64_t> requests;
    for (int64_t i = 0; i < 300; ++i)
        requests.push_back((std::llround(double(i) * 1001e6 / 30000) + 5500000) % kLength);
    int exact = 0;
    for (const int64_t time : requests) {
        const int shown = greyShown(excerpt.ciImageAtTime(time));
        // Taken from a decode a few microseconds early, a frame beginning in between is
        // the only difference there can be.
        const bool frameBegins = time / kFrame != (time - 2 * ExcerptDecodedAhead::kSlack) / kFrame;
        if (!frameBegins) {
            EXPECT_EQ(shown, TimedExcerpt::greyOf(time)) << time;
            ++exact;
        } else {
            EXPECT_TRUE(
                shown == TimedExcerpt::greyOf(time) || shown == TimedExcerpt::greyOf(time - kFrame))
                << time;
        }
    }
    EXPECT_GT(exact, 290);

    // The source is never asked to step back but where the requests do (the excerpt
    // starting again), and most of its frames are decoded on the excerpt's own thread.
    const auto asked = source->asks();
    int back = 0, ahead = 0;
    for (size_t i = 1; i < asked.size(); ++i)
        back += asked[i].time < asked[i - 1].time ? 1 : 0;
    for (const auto &ask : asked)
        ahead += ask.thread != std::this_thread::get_id() ? 1 : 0;
    EXPECT_EQ(back, 1);
    EXPECT_GT(ahead, 250);
    EXPECT_LE(asked.size(), requests.size() + 10);
}

TEST(ExcerptDecodedAhead, WhereTheNextTimeIsNotForeseen)
{
    struct Case
    {
        int64_t previous, time, expected;
    };
    const Case cases[] = {
        { -1, 0, -1 }, // the first request
        { 0, 33367, 66734 - ExcerptDecodedAhead::kSlack },
        { 33367, 33367, -1 }, // the same time again
        { 9990000, 100, -1 }, // started again
        { 9900000, 9990000, -1 }, // the next step would pass the end
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExcerptDecodedAhead::aheadTime(c.previous, c.time, kLength), c.expected)
            << c.previous << " " << c.time;
}
