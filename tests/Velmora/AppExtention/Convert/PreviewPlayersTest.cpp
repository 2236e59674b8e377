/*
 * Exercises the preview players by setting a movie's clock, letting the player seek or tick, and
 * checking where the clock ends up. In the clock-based tests the player's own timer is stopped, so
 * ticks come from the test and results do not depend on real time. Helpers build clips from movie
 * times in microseconds and kept ranges in seconds. Towards the end, one test plays a real
 * numbered video in an event loop and collects the pictures shown, and another measures rendered
 * pixels for blur.
 */
#include <AppExtention/Convert/Clip/MosaicItem.h>
#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/MoviePlayer.h>
#include <AppExtention/Convert/MultiMoviePlayer.h>
#include <AppExtention/Convert/VideoEditPlayer.h>

#include "support/ClockMovie.h"
#include "support/ProjectFixtures.h"

#include <timeline/LMSegmentMovie.h>
#include <timeline/MoviePlayerDelegate.h>

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <set>

namespace {

constexpr int64_t s = 1000000; // microseconds in a second

// Times here are seconds, counted from the start of the clip's section, unlike the microseconds
// used elsewhere. The stop is not stored, only the difference, so range(4, 2) gives a duration of
// -2; the test of negative lengths relies on this.
std::shared_ptr<MovieTrimItem> range(double start, double stop)
{
    auto item = std::make_shared<MovieTrimItem>();
    item->setStart(start);
    item->setDuration(stop - start);
    return item;
}

// Start and stop are microseconds on the movie's own axis. With a start of 30 s, a kept range of 1
// to 2 s therefore means 31 to 32 s of the movie.
std::shared_ptr<VCMovie> clipOver(const std::shared_ptr<PlayableMovie> &movie, int64_t start,
    int64_t stop, VCMovie::TrimList trims = {})
{
    auto clip = std::make_shared<VCMovie>();
    clip->setMovie(movie);
    clip->setTrimStart(start);
    clip->setTrimStop(stop);
    clip->setTrimArray(std::move(trims));
    return clip;
}

// The test drives the ticks itself: one tick at a clock the test sets.
void tickAt(LMMoviePlayer &player, ClockMovie &movie, int64_t clock)
{
    // The clock must be set before the tick, which judges the position by it. The tick may seek
    // the movie, so callers read movie.clock again afterwards.
    movie.clock = clock;
    player.timerUpdateImageMethod(player.timer());
}

TEST(MoviePlayer, TheApplicationsNamesForTheEnginesPlayer)
{
    auto movie = std::make_shared<ClockMovie>();
    MoviePlayer player;
    player.timer()->stop();
    const auto clip = clipOver(movie, 2 * s, 4 * s);
    player.setVcMovie(clip);
    EXPECT_EQ(player.vcMovie(), clip);
    EXPECT_EQ(player.ffmovie(), clip->movie());
    player.setIsPreview(true);
    EXPECT_TRUE(player.isApplyEffect());
    // This player seeks on the movie's axis: 3 s lands on 3 s although the clip starts at 2 s.
    // VideoEditPlayer counts from the section instead.
    player.seek(3 * s);
    EXPECT_EQ(movie->clock, 3 * s);

    player.play();
    player.flushPlayImage(); // playing: the next tick draws anyway
    EXPECT_TRUE(movie->playing);
    player.stop();
    EXPECT_FALSE(movie->playing);
    EXPECT_EQ(movie->clock, 3 * s);
    // This tick leaves need_update false, so the true value seen below comes from flushPlayImage
    // on a stopped player.
    player.timerUpdateImageMethod(player.timer());
    EXPECT_FALSE(player.need_update());
    player.flushPlayImage();
    EXPECT_TRUE(player.need_update());

    // A segment that is no clip plays, but is no vcMovie.
    player.setSegmentMovie(LMSegmentMovie::movieWithFFmovie(movie));
    EXPECT_FALSE(player.vcMovie());
    EXPECT_EQ(player.ffmovie(), movie);
}

TEST(MultiMoviePlayer, APlayListIsOneTimeline)
{
    auto a = std::make_shared<ClockMovie>();
    auto b = std::make_shared<ClockMovie>();
    MultiMoviePlayer player;
    player.timer()->stop();
    const auto first = clipOver(a, 0, 10 * s);
    const auto second = clipOver(b, 0, 5 * s);
    player.playMovies({ first, second });
    ASSERT_EQ(player.movies().size(), 2u);
    EXPECT_EQ(player.duration(), 15 * s);
    EXPECT_FALSE(player.segmentMovie()); // playMovies does not switch

    struct Case
    {
        int64_t seek;
        ClockMovie *movie; // the movie then played
        int64_t clock, offset;
    };
    // Both clips start at 0 of their movies, so the clock equals the time within the entry: 12 s
    // is 10 s of the first entry plus 2 s of the second. The cases run in order on one player, and
    // the last one leaves b current.
    const Case cases[] = {
        { 12 * s, b.get(), 2 * s, 10 * s },
        { 10 * s, a.get(), 10 * s, 0 }, // the end of an entry is in it
        { 3 * s, a.get(), 3 * s, 0 },
        { 16 * s, a.get(), 0, 0 }, // after every entry: back to 0
        { 15 * s, b.get(), 5 * s, 10 * s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seek);
        player.seek(c.seek);
        EXPECT_EQ(player.ffmovie().get(), c.movie);
        EXPECT_EQ(c.movie->clock, c.clock);
        EXPECT_EQ(player.movieTimeOffset(), c.offset);
        EXPECT_EQ(player.currentTime(), c.offset + c.clock);
    }

    // A switch while playing plays on.
    player.play();
    ASSERT_TRUE(player.isPlay());
    // The current entry is b at this point, so 4 s forces a switch to a while playing: a has to
    // take over and b has to stop.
    player.seek(4 * s);
    EXPECT_EQ(player.ffmovie().get(), a.get());
    EXPECT_TRUE(player.isPlay());
    EXPECT_FALSE(b->playing);

    player.clearPlayer();
    EXPECT_TRUE(player.movies().empty());
    EXPECT_FALSE(player.segmentMovie());
    EXPECT_EQ(player.duration(), 0);
    player.seek(3 * s); // an empty list: nothing happens
    EXPECT_FALSE(player.segmentMovie());
}

TEST(MultiMoviePlayer, PreviewPassesFromKeptRangeToKeptRange)
{
    auto movie = std::make_shared<ClockMovie>();
    MultiMoviePlayer player;
    player.timer()->stop();
    player.setIsPreview(true);
    // The two kept ranges become two list entries, of 2 s and 1 s. List time 0 is then movie time
    // 2 s, and list time 2.05 s is movie time 6.05 s.
    player.playMovies({ clipOver(movie, 0, 10 * s, { range(2, 4), range(6, 7) }) });
    ASSERT_EQ(player.movies().size(), 2u);
    EXPECT_EQ(player.movies()[0]->trimDuration(), 2 * s);
    EXPECT_EQ(player.movies()[1]->trimDuration(), 1 * s);
    EXPECT_EQ(player.duration(), 3 * s);
    player.seek(0);
    EXPECT_EQ(movie->clock, 2 * s);
    player.play();

    // Ticks every 0.05 s of movie time: none of 4..6 s is ever played.
    std::set<int64_t> clocks;
    int64_t clock = movie->clock;
    // The 80 ticks cover 4 s, more than the 3 s kept, so the list wraps. Ticks run from 2 s to 4
    // s, the one at 4.05 s jumps to 6.05 s, and about a second later the one at 7.05 s goes back
    // to 2 s.
    for (int i = 0; i < 80; ++i) {
        tickAt(player, *movie, clock);
        clocks.insert(movie->clock);
        EXPECT_FALSE(movie->clock > 4 * s && movie->clock < 6 * s) << movie->clock;
        // The next clock is taken from the movie, not from a separate count, so a jump made by the
        // tick carries on from where it landed.
        clock = movie->clock + s / 20;
    }
    // From 4.05 s on to 6.05 s, and from past 7 s back to 2 s.
    const auto seeked = [&](int64_t t) {
        return std::find(movie->seeks.begin(), movie->seeks.end(), t) != movie->seeks.end();
    };
    EXPECT_TRUE(seeked(6050000));
    EXPECT_TRUE(seeked(2 * s));
    EXPECT_TRUE(clocks.count(6500000));
    EXPECT_TRUE(player.isPlay());
}

// A stop before its start (a crafted project, or a range edited past its start) once sent
// seek and timeIsAfterAllMovieTime into each other without end.
TEST(MultiMoviePlayer, KeptRangesOfNegativeLengthPlayAsEmptyOnes)
{
    // Simply added up, the lengths would be -2, -4 and -1 s, so each list would break the check
    // that the duration is not negative. The last list also has a valid range after the bad one.
    const std::vector<VCMovie::TrimList> lists = {
        { range(4, 2) },
        { range(4, 2), range(8, 6) },
        { range(4, 2), range(6, 7) },
    };
    for (const auto &trims : lists) {
        SCOPED_TRACE(trims.size());
        auto movie = std::make_shared<ClockMovie>();
        MultiMoviePlayer player;
        player.timer()->stop();
        player.playMovies({ clipOver(movie, 0, 10 * s, trims) });
        ASSERT_FALSE(player.movies().empty());
        EXPECT_GE(player.duration(), 0);
        // The times are the start, a point in the middle and one far past the end, which takes the
        // path back to the start.
        for (const int64_t time : { int64_t(0), 3 * s, 20 * s }) {
            player.seek(time);
            EXPECT_TRUE(player.segmentMovie());
            EXPECT_GE(player.currentTime(), 0);
        }
        player.timeIsAfterAllMovieTime();
        EXPECT_TRUE(player.segmentMovie());
    }
}

TEST(MultiMoviePlayer, TheThumbnailShowsForASingleClipWithoutVideo)
{
    auto sound = std::make_shared<ClockMovie>();
    sound->video = false;
    MultiMoviePlayer player;
    player.timer()->stop();
    EXPECT_TRUE(player.showThumbnail()); // nothing playing counts as no video
    player.playMovies({ clipOver(sound, 0, 5 * s) });
    // playMovies fills the list without switching to it, so this seek is what makes the new clip
    // current.
    player.seek(0);
    EXPECT_TRUE(player.showThumbnail());
    auto picture = std::make_shared<ClockMovie>();
    player.playMovies({ clipOver(picture, 0, 5 * s) });
    player.seek(0);
    EXPECT_FALSE(player.showThumbnail());
    player.playMovies({ clipOver(sound, 0, 5 * s), clipOver(sound, 5 * s, 6 * s) });
    EXPECT_FALSE(player.showThumbnail());
}

// Holds a VideoEditPlayer that is already playing a section of a movie, ready for a single tick.
// The movie is declared first, so it exists when the constructor body builds the clip from it, and
// the player, declared last, is destroyed before both.
struct EditRig
{
    explicit EditRig(
        VCMovie::TrimList trims, int64_t sectionStart = 30 * s, int64_t sectionStop = 40 * s)
    {
        clip = clipOver(movie, sectionStart, sectionStop, std::move(trims));
        player.timer()->stop();
        // The section is given twice, as the clip's trim and as the player's old trim bounds, and
        // the two must agree for the expected times to hold.
        player.setOldMovieTrimStart(sectionStart);
        player.setOldMovieTrimStop(sectionStop);
        player.setVcMovie(clip);
        player.play();
    }
    std::shared_ptr<ClockMovie> movie = std::make_shared<ClockMovie>();
    std::shared_ptr<VCMovie> clip;
    VideoEditPlayer player;
};

TEST(VideoEditPlayer, TheAxisStartsAtTheSection)
{
    EditRig rig({ range(1, 2), range(5, 6) });
    // Outside preview the duration is that of the whole section, 10 s, not the 2 s of kept ranges.
    EXPECT_EQ(rig.player.duration(), 10 * s);
    rig.player.seek(2 * s);
    EXPECT_EQ(rig.movie->clock, 32 * s);
    EXPECT_EQ(rig.player.currentTime(), 2 * s);
    EXPECT_EQ(rig.player.vcMovie(), rig.clip);
}

TEST(VideoEditPlayer, PreviewPlaysTheKeptRangesAndNormalPlayTheSection)
{
    struct Case
    {
        const char *name;
        bool preview;
        bool trimmed;
        int64_t clock; // movie time at the tick
        int64_t after; // movie time after it
    };
    // Ranges 1..2 s and 5..6 s of a section 30..40 s of the movie.
    const Case cases[] = {
        { "in the first range", true, true, 31500000, 31500000 },
        { "in the gap", true, true, 32500000, 35 * s },
        { "just before a range", true, true, 34995000, 34995000 },
        { "in the last range", true, true, 35500000, 35500000 },
        { "after the last range", true, true, 36050000, 31 * s },
        { "before the first range", true, true, 30 * s, 31 * s },
        { "normal, inside", false, true, 32500000, 32500000 },
        { "normal, past the end", false, true, 40050000, 30 * s },
        // Without ranges the whole section plays, from its own start: not 30 s late.
        { "untrimmed, inside", true, false, 31 * s, 31 * s },
        { "untrimmed, at the start", true, false, 30 * s, 30 * s },
        { "untrimmed, past the end", true, false, 40050000, 30 * s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case keeps the range chosen by one tick from influencing the next.
        EditRig rig(
            c.trimmed ? VCMovie::TrimList { range(1, 2), range(5, 6) } : VCMovie::TrimList {});
        rig.player.setIsPreview(c.preview);
        tickAt(rig.player, *rig.movie, c.clock);
        EXPECT_EQ(rig.movie->clock, c.after);
        ASSERT_TRUE(rig.player.currentTrim());
    }

    EditRig rig({ range(1, 2), range(5, 6) });
    rig.player.setIsPreview(true);
    tickAt(rig.player, *rig.movie, 32500000);
    // The range reports its start in seconds within the section, so 5 here is movie time 35 s.
    EXPECT_DOUBLE_EQ(rig.player.currentTrim()->start(), 5);
    EXPECT_EQ(rig.player.playRanges().size(), 2u);
}

// Records the number shown in each picture the player flushes. A flush without a frame or with a
// null image adds nothing, so the list holds only pictures that were really there.
struct FrameCollector : MoviePlayerDelegate
{
    void imageDidFlushInPlayer(LMMoviePlayer *player) override
    {
        const auto frame = player->currentMovieImage();
        const auto edited = frame ? frame->currentEffectImage() : Platform::CIImage();
        if (!edited.isNull())
            numbers.push_back(ProjectFixtures::numberShownBy(edited.render(edited.extent())));
    }
    std::vector<int> numbers;
};

TEST(VideoEditPlayer, APreviewOfARealClipNeverShowsACutFrame)
{
    const QString path = ProjectFixtures::numberedVideo(6);
    ASSERT_FALSE(path.isEmpty());
    const auto clip = VCMovie::movieWithPath(path);
    ASSERT_TRUE(clip);
    // Kept: 1 to 2.05 s and 3.5 to 4.55 s, pictures 10 to 20 and 35 to 45 at 10 per second
    // (a range's last picture is the one it ends in).
    clip->setTrimArray({ range(1, 2.05), range(3.5, 4.55) });
    std::set<int> kept;
    for (int n = 10; n <= 20; ++n)
        kept.insert(n);
    for (int n = 35; n <= 45; ++n)
        kept.insert(n);

    FrameCollector collector;
    VideoEditPlayer player;
    player.setCopy_movie_image_data(true);
    player.setDelegate(&collector);
    player.setOldMovieTrimStart(clip->trimStart());
    player.setOldMovieTrimStop(clip->trimStop());
    player.setVcMovie(clip);
    player.setIsPreview(true);
    // Starting inside the first kept range means the first picture is a kept one without relying
    // on a tick to jump there.
    player.seek(1 * s);
    player.play();
    ASSERT_TRUE(player.isPlay());

    // Through both ranges and round again: about 2.1 s of kept pictures a loop.
    QEventLoop loop;
    // Here the player's own timer does the ticking, in real time. 3.5 s is one loop of 2.1 s plus
    // 1.4 s of the next, so both jumps between ranges are played.
    QTimer::singleShot(3500, &loop, &QEventLoop::quit);
    loop.exec();
    player.pause();
    // Detached before the numbers are read, so nothing the player does later can add to them.
    player.setDelegate(nullptr);

    // Without this, the loop below would pass on an empty list. 3.5 s at 10 pictures a second is
    // about 35, which leaves room for a slow machine.
    ASSERT_GT(collector.numbers.size(), 20u);
    std::set<int> seen;
    for (const int n : collector.numbers) {
        EXPECT_TRUE(kept.count(n)) << "picture " << n << " is cut";
        seen.insert(n);
    }
    // One picture from the middle of each range proves that both were played. Any of three
    // neighbours will do, so a dropped picture does not fail the test.
    EXPECT_TRUE(seen.count(15) || seen.count(16) || seen.count(17));
    EXPECT_TRUE(seen.count(40) || seen.count(41) || seen.count(42));
}

} // namespace

namespace {

// The spread of brightness over a square of the picture around (x, y), y up.
int spreadAt(const QImage &picture, int x, int y, int half = 10)
{
    // The bounds start reversed, so the first pixel sets both. Blur pulls light and dark towards
    // each other and makes the result small, while a sharp edge in the square makes it large.
    int low = 255, high = 0;
    for (int dy = -half; dy <= half; ++dy) {
        for (int dx = -half; dx <= half; ++dx) {
            // QImage counts rows from the top, so y is flipped: in a picture 240 high, y = 100 is
            // row 139. The whole square must lie inside the picture, as pixel() needs valid
            // coordinates.
            const int v = qGray(picture.pixel(x + dx, picture.height() - 1 - (y + dy)));
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    return high - low;
}

} // namespace

// The preview shows the picture the disc gets: the clip's blur regions included, inside
// their window only.
TEST(MoviePlayer, ThePictureShownCarriesTheClipsBlurRegions)
{
    const auto clip = VCMovie::movieWithPath(ProjectFixtures::checkerVideo());
    ASSERT_TRUE(clip);
    auto region = MosaicItem::initNewMosaic();
    region->setMosaicMode(1);
    // The region spans 40 to 160 both ways. The square sampled around (100, 100) lies wholly
    // inside it, the one around (250, 200) wholly outside.
    region->setMosaicRect(QRectF(40, 40, 120, 120));
    region->setStartTime(1 * s);
    region->setEndTime(2 * s);
    clip->setMosaicArray({ region });
    VideoEditPlayer player;
    player.timer()->stop();
    player.setOldMovieTrimStart(clip->trimStart());
    player.setOldMovieTrimStop(clip->trimStop());
    player.setVcMovie(clip);
    // One time before the region's window of 1 to 2 s, one inside it and one after.
    for (const int64_t time : { 500000, 1500000, 2500000 }) {
        SCOPED_TRACE(time);
        player.seek(time);
        // With the timer stopped no tick draws, so the picture for the new position is requested
        // here.
        player.updateCurrentImage();
        const Platform::CIImage shown = player.currentEffectImage();
        ASSERT_FALSE(shown.isNull());
        const QImage picture = shown.render(shown.extent());
        ASSERT_EQ(picture.size(), QSize(320, 240));
        const bool windowed = time == 1500000;
        // Comparing two truth values checks both directions: blurred at 1.5 s, and not blurred at
        // 0.5 s and 2.5 s.
        EXPECT_EQ(spreadAt(picture, 100, 100) < 60, windowed);
        EXPECT_GT(spreadAt(picture, 250, 200), 150);
        // The frame's own picture has no blur: the regions are the clip's.
        const std::shared_ptr<PlayableFrame> frame = player.currentMovieImage();
        ASSERT_TRUE(frame);
        const Platform::CIImage own = frame->currentEffectImage();
        EXPECT_GT(spreadAt(own.render(own.extent()), 100, 100), 150);
    }
}
