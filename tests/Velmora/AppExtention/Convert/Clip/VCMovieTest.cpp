#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>

#include "support/ProjectFixtures.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<MovieTrimItem> range(
    double start, double duration, double fadeIn = 0, double fadeOut = 0)
{
    auto item = std::make_shared<MovieTrimItem>();
    item->setStart(start);
    item->setDuration(duration);
    item->setFadeIn(fadeIn);
    item->setFadeOut(fadeOut);
    return item;
}

TEST(VCMovie, KeptRangesAndTheirPieces)
{
    auto clip = std::make_shared<VCMovie>();
    clip->setTrimStart(2000000);
    clip->setTrimStop(5000000);
    clip->setFadeIn(250000);

    // Without ranges: one range over the trims in movie time, with the clip's fades.
    auto whole = clip->validTrimArray();
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_DOUBLE_EQ(whole[0]->start(), 2.0);
    EXPECT_DOUBLE_EQ(whole[0]->duration(), 3.0);
    EXPECT_DOUBLE_EQ(whole[0]->fadeIn(), 0.25);
    auto pieces = clip->validVCMovies();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0]->trimStart(), 2000000);
    EXPECT_EQ(pieces[0]->trimStop(), 5000000);
    EXPECT_EQ(pieces[0]->fadeIn(), 250000);

    clip->setTrimArray({ range(0, 1.0, 0.5), range(2, 2.5), range(6, 0.5, 0, 0.2) });
    const auto ranges = clip->validTrimArray();
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0]->base(), 0);
    EXPECT_EQ(ranges[1]->base(), 1000000);
    EXPECT_EQ(ranges[2]->base(), 3500000);
    EXPECT_EQ(clip->trimArrayDuration(), 4000000);
    pieces = clip->validVCMovies();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1]->trimStart(), 2000000);
    EXPECT_EQ(pieces[1]->trimStop(), 4500000);
    EXPECT_EQ(pieces[0]->fadeIn(), 500000);
    EXPECT_EQ(pieces[2]->fadeOut(), 200000);

    // A stop before the start: a fallback range of length 0, a negative clip length.
    auto backwards = std::make_shared<VCMovie>();
    backwards->setTrimStart(3000000);
    backwards->setTrimStop(1000000);
    EXPECT_DOUBLE_EQ(backwards->validTrimArray()[0]->duration(), 0.0);
    EXPECT_EQ(backwards->trimDuration(), -2000000);
}

TEST(VCMovie, ClipsOfFilesAndThePlaceholder)
{
    const QString path = ProjectFixtures::video();
    ASSERT_FALSE(path.isEmpty());
    const auto clip = VCMovie::movieWithPath(path);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->hasVideo());
    EXPECT_TRUE(clip->hasAudio());
    EXPECT_EQ(clip->trimStart(), 0);
    EXPECT_NEAR(double(clip->trimStop()), 2000000.0, 100000.0);
    clip->setVideoOutputSize(QSizeF(640, 480));
    EXPECT_EQ(clip->videoOutputSize(), QSizeF(640, 480));
    // Pieces share the clip's decoded movie.
    EXPECT_EQ(clip->validVCMovies()[0]->movie(), clip->movie());

    EXPECT_FALSE(VCMovie::movieWithPath(QStringLiteral("/nonexistent/clip.mp4")));
    const auto empty = VCMovie::movieWithEmptyFFMovie();
    EXPECT_FALSE(empty->hasAudio());
    EXPECT_FALSE(empty->hasVideo());
    EXPECT_EQ(empty->trimDuration(), int64_t(360000) * 1000000);
}

TEST(MovieTrimItem, ArchivesItsFourKeys)
{
    const auto item = range(1.5, 2.25, 0.5, 0.75);
    item->setBaseStartTime(123);
    EXPECT_EQ(item->description(), QStringLiteral("1.500000 2.250000"));
    EXPECT_EQ(item->stopTime(), 3750000);
    const auto copy = std::dynamic_pointer_cast<MovieTrimItem>(item->copy());
    ASSERT_TRUE(copy);
    EXPECT_DOUBLE_EQ(copy->stop(), 3.75);
    EXPECT_DOUBLE_EQ(copy->fadeOut(), 0.75);
    EXPECT_EQ(copy->baseStartTime(), 0); // not archived, not copied
}

} // namespace
