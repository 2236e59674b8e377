#include <composition/PhotoTimeline.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Platform::PhotoTimeline;

TEST(PhotoTimeline, slotsFollowTheRatiosOfTheFirstAndLastPhoto)
{
    const PhotoTimeline line(4, 1.5, 2, 1);
    EXPECT_DOUBLE_EQ(line.slotLength(0, 5), 6);
    EXPECT_DOUBLE_EQ(line.slotLength(2, 5), 4);
    EXPECT_DOUBLE_EQ(line.slotLength(4, 5), 8);
    EXPECT_DOUBLE_EQ(line.slotStart(1, 5), 6);
    EXPECT_DOUBLE_EQ(line.slotStart(4, 5), 18);
    EXPECT_DOUBLE_EQ(line.slotStart(5, 5), 26);
    EXPECT_DOUBLE_EQ(line.totalLength(5), 26); // (1.5 + 2 + 3) x 4
    EXPECT_DOUBLE_EQ(line.totalLength(1), 6); // one photo: the first ratio
    EXPECT_DOUBLE_EQ(line.totalLength(0), 0);
}

TEST(PhotoTimeline, momentsTable)
{
    const PhotoTimeline line(5, 1, 1, 1);
    struct Case
    {
        double time;
        int photo, next;
        double progress;
    };
    const Case cases[] = {
        { -3, 0, -1, 0 }, // before the start: the first photo
        { 0, 0, -1, 0 }, { 3.9, 0, -1, 0 },
        { 4, 0, 1, 0 }, // the last second of a slot passes into the next photo
        { 4.5, 0, 1, 0.5 }, { 5, 1, -1, 0 }, { 14.25, 2, 3, 0.25 },
        { 24.5, 4, -1, 0 }, // the last photo has no transition
        { 1000, 4, -1, 0 }, // past the end: the last photo
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        const auto moment = line.at(c.time, 5);
        EXPECT_EQ(moment.photo, c.photo);
        EXPECT_EQ(moment.next, c.next);
        EXPECT_NEAR(moment.progress, c.progress, 1e-9);
    }
    EXPECT_EQ(line.at(std::numeric_limits<double>::infinity(), 5).photo, 4);
    EXPECT_EQ(line.at(std::nan(""), 5).photo, 0);
    EXPECT_EQ(line.at(3, 0).photo, -1);
}

TEST(PhotoTimeline, aPhotosMotionRunsOverTheWholeTimeItIsSeen)
{
    const PhotoTimeline line(5, 1, 1, 1);
    EXPECT_DOUBLE_EQ(line.at(0, 3).photoMotion, 0);
    EXPECT_DOUBLE_EQ(line.at(2.5, 3).photoMotion, 0.5);
    // Photo 1 is seen from 4 (its transition in) to 10: at 4.5 its motion is at 1/12.
    const auto moment = line.at(4.5, 3);
    EXPECT_NEAR(moment.nextMotion, 0.5 / 6, 1e-12);
    EXPECT_NEAR(moment.photoMotion, 4.5 / 5, 1e-12);
    EXPECT_DOUBLE_EQ(line.at(100, 3).photoMotion, 1);
}

TEST(PhotoTimeline, unusableNumbersTakeDefaultsAndTransitionsTakeAtMostHalfASlot)
{
    const PhotoTimeline bad(std::nan(""), 0, -2, std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(bad.photoDuration(), 5);
    EXPECT_DOUBLE_EQ(bad.firstRatio(), 1);
    EXPECT_DOUBLE_EQ(bad.lastRatio(), 1);
    EXPECT_DOUBLE_EQ(bad.transitionDuration(), 0);
    const PhotoTimeline long_(2, 0.5, 1, 3);
    EXPECT_DOUBLE_EQ(long_.transitionLength(0, 4), 0.5); // half of the first slot of 1 s
    EXPECT_DOUBLE_EQ(long_.transitionLength(1, 4), 1);
    EXPECT_DOUBLE_EQ(long_.transitionLength(3, 4), 0);
}

// A template's numbers come from outside: a tiny slot once overflowed the photo index's
// cast and walked 2^31 slots; a huge one summed to infinity.
TEST(PhotoTimeline, numbersFromATemplateAreHeldWithinBounds)
{
    const PhotoTimeline tiny(1e-300, 1e-300, 1e300, 1e300);
    EXPECT_DOUBLE_EQ(tiny.photoDuration(), 0.01);
    EXPECT_DOUBLE_EQ(tiny.firstRatio(), 0.01);
    EXPECT_DOUBLE_EQ(tiny.lastRatio(), 100);
    EXPECT_DOUBLE_EQ(tiny.transitionDuration(), 3600);
    const struct
    {
        double time;
        int photo;
    } cases[] = { { 1e12, 9 }, { 1e300, 9 }, { std::numeric_limits<double>::max(), 9 },
        { 0.0005, 1 }, { 0.00005, 0 }, { 0, 0 } };
    for (const auto &c : cases) {
        EXPECT_EQ(tiny.at(c.time, 10).photo, c.photo) << c.time;
        EXPECT_EQ(tiny.at(c.time, 1).photo, 0) << c.time;
    }
    const PhotoTimeline huge(1e300, 1, 1, 0);
    EXPECT_DOUBLE_EQ(huge.photoDuration(), 3600);
    EXPECT_TRUE(std::isfinite(huge.totalLength(std::numeric_limits<int>::max())));
}

TEST(PhotoTimeline, shownBetweenNamesEveryPhotoDrawnInTheSpan)
{
    const PhotoTimeline line(5, 1, 1, 1);
    EXPECT_EQ(line.shownBetween(0, 1, 6), std::pair(0, 0));
    EXPECT_EQ(line.shownBetween(3.5, 4.5, 6), std::pair(0, 1)); // into the transition
    EXPECT_EQ(line.shownBetween(4.5, 5.5, 6), std::pair(0, 1));
    EXPECT_EQ(line.shownBetween(5.5, 6.5, 6), std::pair(1, 1));
    EXPECT_EQ(line.shownBetween(8.9, 20, 6), std::pair(1, 4));
    EXPECT_EQ(line.shownBetween(40, 41, 6), std::pair(5, 5)); // past the end
    EXPECT_EQ(line.shownBetween(0, 1, 0), std::pair(-1, -1));
}
