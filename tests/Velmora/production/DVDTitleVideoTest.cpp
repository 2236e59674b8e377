/*
 * Checks how a title turns its chapters' clips into the list it plays, and how long titles and
 * chapters last. canJoinVideo judges one pair of clips, while vcmoviesForChapters walks the
 * chapters in order, splits clips into their kept ranges and merges pieces that continue one
 * another. The helpers build clips with known trims, and spans reduces a result to its start and
 * stop times for comparison. Lengths are tested apart from the clip list because they are summed
 * from the chapters before any joining.
 */
#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <production/DVDChapterVideo.h>
#include <production/DVDTitleVideo.h>

#include "support/ClockMovie.h"
#include "support/ProjectFixtures.h"

#include <disc/DVDLibrary.h>
#include <timeline/LMFFMovie.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int64_t second = 1000000; // microseconds

// A clip of the fixture video from start to stop (microseconds), on a movie of its own, as
// the content tree makes one per chapter segment.
std::shared_ptr<VCMovie> fileClip(int64_t start, int64_t stop)
{
    // A null clip is passed on when the fixture can't be opened, so callers assert on the result
    // before they use it.
    auto clip = VCMovie::movieWithPath(ProjectFixtures::video());
    if (clip) {
        clip->setTrimStart(start);
        clip->setTrimStop(stop);
    }
    return clip;
}

// A clip of a movie that is not a decoded file, as a slideshow clip is.
std::shared_ptr<VCMovie> slideshowClip(int64_t start, int64_t stop)
{
    auto clip = std::make_shared<VCMovie>();
    clip->setMovie(std::make_shared<ClockMovie>());
    clip->setTrimStart(start);
    clip->setTrimStop(stop);
    return clip;
}

// Gives null when the clip's movie is of another type. The clip itself must not be null.
std::shared_ptr<LMFFMovie> ffmovie(const std::shared_ptr<VCMovie> &clip)
{
    return std::dynamic_pointer_cast<LMFFMovie>(clip->movie());
}

// Takes seconds, unlike the clip trims in microseconds, and a length rather than a stop:
// keptRange(4, 2) plays from 4000000 to 6000000.
std::shared_ptr<MovieTrimItem> keptRange(double start, double duration)
{
    auto range = std::make_shared<MovieTrimItem>();
    range->setStart(start);
    range->setDuration(duration);
    return range;
}

// The list may be empty or hold null clips; the tests of empty chapters and of lengths rely on
// both being accepted.
std::shared_ptr<DVDChapterVideo> chapterOf(DVDChapterVideo::MovieList clips)
{
    auto chapter = std::make_shared<DVDChapterVideo>();
    chapter->setMovies(std::move(clips));
    return chapter;
}

// Compared to the exact microsecond, so a join that shifts an edge slightly still fails a test.
struct Span
{
    int64_t start, stop;
    bool operator==(const Span &o) const { return start == o.start && stop == o.stop; }
};

// Keeps the playing order. Each clip is dereferenced, so a null entry in the result would crash
// here.
std::vector<Span> spans(const DVDTitleVideo::MovieList &clips)
{
    std::vector<Span> list;
    for (const auto &clip : clips)
        list.push_back({ clip->trimStart(), clip->trimStop() });
    return list;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Span;
// otherwise a failed comparison prints raw bytes.
void PrintTo(const Span &s, std::ostream *os)
{
    *os << "[" << s.start << ", " << s.stop << "]";
}

} // namespace

// Two chapters cut from one file, 0-10 s and 10-25 s, each edited as the case says: whether
// the title plays them as one clip.
TEST(DVDTitleVideo, JoinsOnlySegmentsThatContinueOneAnother)
{
    ASSERT_FALSE(ProjectFixtures::video().isEmpty());
    using Edit = std::function<void(VCMovie & old, VCMovie & clip)>;
    // Reaches the picture settings, which belong to the movie and not to the clip. The cases use
    // the result unchecked, which holds because both clips come from fileClip.
    const auto ff = [](VCMovie &c) { return std::dynamic_pointer_cast<LMFFMovie>(c.movie()); };
    // Each edit starts from old at 0-10 s and clip at 10-25 s. Cases that set only one side
    // compare it with the other side's default.
    const struct
    {
        const char *name;
        Edit edit;
        bool joined;
    } cases[] = {
        { "no edits", [](VCMovie &, VCMovie &) {}, true },
        { "gap of 0.005 s", [](VCMovie &, VCMovie &c) { c.setTrimStart(10005000); }, true },
        { "gap of exactly 0.01 s", [](VCMovie &, VCMovie &c) { c.setTrimStart(10010000); }, true },
        { "gap of 0.02 s", [](VCMovie &, VCMovie &c) { c.setTrimStart(10020000); }, false },
        { "overlap of 0.005 s", [](VCMovie &, VCMovie &c) { c.setTrimStart(9995000); }, true },
        { "overlap of 0.02 s", [](VCMovie &, VCMovie &c) { c.setTrimStart(9980000); }, false },
        { "brightness 0.5 and 0.6",
            [&](VCMovie &o, VCMovie &c) {
                // A difference of 0.1 keeps the clips apart, while the next case's 0.0005 is
                // tolerated.
                ff(o)->setBrightness(0.5f);
                ff(c)->setBrightness(0.6f);
            },
            false },
        { "brightness 0.5 and 0.5005",
            [&](VCMovie &o, VCMovie &c) {
                ff(o)->setBrightness(0.5f);
                ff(c)->setBrightness(0.5005f);
            },
            true },
        { "saturation apart", [&](VCMovie &, VCMovie &c) { ff(c)->setSaturation(1.5f); }, false },
        { "contrast apart", [&](VCMovie &, VCMovie &c) { ff(c)->setContrast(1.5f); }, false },
        { "hue apart", [&](VCMovie &, VCMovie &c) { ff(c)->setHue(0.8f); }, false },
        { "fade-in on the new clip", [](VCMovie &, VCMovie &c) { c.setFadeIn(second); }, false },
        { "fade-out on the new clip", [](VCMovie &, VCMovie &c) { c.setFadeOut(second); }, false },
        // Joining would move the old clip's fade-out to the end of the joined clip.
        { "fade-out on the old clip", [](VCMovie &o, VCMovie &) { o.setFadeOut(second); }, false },
        { "fade-in on the old clip", [](VCMovie &o, VCMovie &) { o.setFadeIn(second); }, true },
        { "kept ranges on the new clip",
            [](VCMovie &, VCMovie &c) { c.setTrimArray({ keptRange(10, 15) }); }, false },
        { "horizontal flip", [&](VCMovie &, VCMovie &c) { ff(c)->setHflip(true); }, false },
        { "vertical flip", [&](VCMovie &o, VCMovie &) { ff(o)->setVflip(true); }, false },
        { "rotation 0.05 apart", [&](VCMovie &, VCMovie &c) { ff(c)->setRotate(0.05f); }, true },
        { "rotation 0.2 apart", [&](VCMovie &, VCMovie &c) { ff(c)->setRotate(0.2f); }, false },
        { "same effect",
            [&](VCMovie &o, VCMovie &c) {
                // Having an effect doesn't prevent a join as long as both clips name the same one;
                // the two cases after this set it on one side.
                ff(o)->setEffectName(QStringLiteral("Sepia"));
                ff(c)->setEffectName(QStringLiteral("Sepia"));
            },
            true },
        { "effect on the new clip only",
            [&](VCMovie &, VCMovie &c) { ff(c)->setEffectName(QStringLiteral("Sepia")); }, false },
        { "effect on the old clip only",
            [&](VCMovie &o, VCMovie &) { ff(o)->setEffectName(QStringLiteral("Sepia")); }, false },
        { "zoom apart", [&](VCMovie &, VCMovie &c) { ff(c)->setZoomType(ff(c)->zoomType() + 1); },
            false },
        { "crop apart", [&](VCMovie &, VCMovie &c) { ff(c)->setCropRect(QRectF(0, 0, 160, 120)); },
            false },
        { "output size apart",
            [&](VCMovie &, VCMovie &c) { ff(c)->setOutputVideoSize(QSizeF(640, 480)); }, false },
        { "subtitle on the old clip",
            [&](VCMovie &o, VCMovie &) {
                // A failed ASSERT here leaves only the lambda, not the test, so the checks in the
                // loop still run for this case.
                ASSERT_TRUE(ff(o)->openSubtitle(ProjectFixtures::latin1Subtitle()));
            },
            false },
        { "watermark on the new clip",
            [](VCMovie &, VCMovie &c) {
                c.setEnableWatermark(true);
                c.setWatermarkType(VCMovie::TextWatermark);
                c.setWatermarkText(QStringLiteral("W"));
                c.setWatermarkTextSize(QSizeF(0.3, 0.1));
                // Makes sure the settings really produced a watermark; without one the case would
                // be testing two plain clips.
                ASSERT_FALSE(c.watermark().isNull());
            },
            false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh clips on movies of their own for each case, so that an edit can't leak into the
        // next one.
        const auto old = fileClip(0, 10 * second), clip = fileClip(10 * second, 25 * second);
        ASSERT_TRUE(old && clip);
        c.edit(*old, *clip);
        // Read after the edit, since the gap and overlap cases move the start: with a gap of 0.02
        // s the expected spans are 0-10000000 and 10020000-25000000.
        const int64_t oldStop = old->trimStop(), clipStart = clip->trimStart();

        // The later clip comes first and the one before it second.
        EXPECT_EQ(DVDTitleVideo::canJoinVideo(clip, old), c.joined);
        // The clips sit in separate chapters, so a join has to work across a chapter boundary.
        const auto clips
            = DVDTitleVideo::vcmoviesForChapters({ chapterOf({ old }), chapterOf({ clip }) });
        if (c.joined) {
            // A tolerated gap or overlap disappears: with the new clip starting at 9995000 the
            // result is still 0-25 s, so the shared 0.005 s plays once.
            EXPECT_EQ(spans(clips), (std::vector<Span> { { 0, 25 * second } }));
            // The joined clip begins where the old one did and so keeps its fade-in, such as the 1
            // s set in the last joined fade case.
            EXPECT_EQ(clips[0]->fadeIn(), old->fadeIn());
        } else if (clip->trimArray().empty()) {
            EXPECT_EQ(
                spans(clips), (std::vector<Span> { { 0, oldStop }, { clipStart, 25 * second } }));
            // Clips that stay apart keep their own fade-outs, which is what a join would have
            // displaced.
            EXPECT_EQ(clips.back()->fadeOut(), clip->fadeOut());
            EXPECT_EQ(clips.front()->fadeOut(), old->fadeOut());
        } else {
            // The kept range of 10 s plus 15 s covers the whole new clip, so it is the presence of
            // a range, not a changed span, that prevents the join.
            EXPECT_EQ(clips.size(), 2u);
        }
    }
}

TEST(DVDTitleVideo, NeverJoinsAcrossFilesKindsOrEditedOldClips)
{
    const auto clip = fileClip(10 * second, 20 * second);
    ASSERT_TRUE(clip);
    // Null on either side means no join; the first clip of a title has nothing before it.
    EXPECT_FALSE(DVDTitleVideo::canJoinVideo(clip, nullptr));
    EXPECT_FALSE(DVDTitleVideo::canJoinVideo(nullptr, clip));

    // Another file, at the very place the old one stops.
    const auto other = VCMovie::movieWithPath(ProjectFixtures::audio());
    ASSERT_TRUE(other);
    // Trimmed to end exactly where the other clip starts, so the times fit and only the file
    // differs.
    other->setTrimStart(0);
    other->setTrimStop(10 * second);
    EXPECT_FALSE(DVDTitleVideo::canJoinVideo(clip, other));

    // Slideshow clips are never joined, neither to each other nor to a file.
    const auto slides = slideshowClip(0, 10 * second),
               more = slideshowClip(10 * second, 20 * second);
    EXPECT_FALSE(DVDTitleVideo::canJoinVideo(more, slides));
    EXPECT_FALSE(DVDTitleVideo::canJoinVideo(clip, slides));
    EXPECT_FALSE(DVDTitleVideo::canJoinVideo(slides, clip));
    // Both clips are in one chapter here, and they stay separate although 10 s follows on
    // directly.
    EXPECT_EQ(DVDTitleVideo::vcmoviesForChapters({ chapterOf({ slides, more }) }).size(), 2u);

    // An old clip with kept ranges of its own.
    const auto old = fileClip(0, 10 * second);
    // The range spans the whole clip and ends at the new clip's start, yet the pair is refused.
    // vcmoviesForChapters can still join after such a clip because it splits the ranges into
    // pieces first.
    old->setTrimArray({ keptRange(0, 10) });
    EXPECT_FALSE(DVDTitleVideo::canJoinVideo(clip, old));
}

// Every kept range of a clip plays, not only its last one; a segment that continues the last
// range still joins it.
TEST(DVDTitleVideo, PlaysEveryKeptRangeOfAChapterClip)
{
    const auto ranged = fileClip(0, 10 * second);
    ASSERT_TRUE(ranged);
    // In seconds these are 1-3, 4-6 and 8-10; the last one ends where the next file clip begins.
    ranged->setTrimArray({ keptRange(1, 2), keptRange(4, 2), keptRange(8, 2) });
    const auto next = fileClip(10 * second, 12 * second);
    const auto slides = slideshowClip(0, 3 * second);

    const auto clips = DVDTitleVideo::vcmoviesForChapters(
        { chapterOf({ ranged }), chapterOf({ next, slides }) });
    // Four clips remain from five pieces: 8-10 s and 10-12 s become 8-12 s, and the slideshow clip
    // starts again from its own zero.
    EXPECT_EQ(spans(clips),
        (std::vector<Span> { { 1 * second, 3 * second }, { 4 * second, 6 * second },
            { 8 * second, 12 * second }, { 0, 3 * second } }));
    // The third clip is the joined one, and it plays on the earlier clip's movie, not on that of
    // the segment it absorbed.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(clips[i]->movie(), ranged->movie());
    EXPECT_EQ(clips[3]->movie(), slides->movie());
}

TEST(DVDTitleVideo, ClipsAreNewObjectsMadeAfreshOnEveryCall)
{
    // The underscore matters: a local named second would hide the constant that its own
    // initializer needs.
    const auto first = fileClip(0, 10 * second), second_ = fileClip(10 * second, 25 * second);
    ASSERT_TRUE(first && second_);
    auto title = std::make_shared<DVDTitleVideo>();
    // The null chapter is dropped when stored, and it doesn't keep its neighbours from joining.
    title->setChapters({ chapterOf({ first }), nullptr, chapterOf({ second_ }) });
    EXPECT_EQ(title->chapterList().size(), 2u);

    const auto clips = title->vcmovies();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_NE(clips[0], first);
    // Only the clip object is new; the movie behind it is shared with the chapter's clip.
    EXPECT_EQ(clips[0]->movie(), first->movie());
    // The join changed the returned clip only.
    EXPECT_EQ(first->trimStop(), 10 * second);
    // Giving the returned clip another movie must not reach the chapter's clip, which still has
    // its file movie.
    clips[0]->setMovie(std::make_shared<ClockMovie>());
    EXPECT_TRUE(ffmovie(first));

    const auto again = title->vcmovies();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0], clips[0]);
    // The second call starts from the untouched chapters and so arrives at the same 25 s, with the
    // original movie and not the one swapped in above.
    EXPECT_EQ(again[0]->trimStop(), 25 * second);
    EXPECT_EQ(again[0]->movie(), first->movie());
}

TEST(DVDTitleVideo, EmptyTitlesAndChaptersGiveNoClips)
{
    DVDTitleVideo title;
    EXPECT_TRUE(title.vcmovies().empty());
    EXPECT_DOUBLE_EQ(title.duration(), 0.0);
    // A chapter without clips and one holding only a null clip both count as zero length.
    title.setChapters({ chapterOf({}), chapterOf({ nullptr }) });
    EXPECT_TRUE(title.vcmovies().empty());
    EXPECT_DOUBLE_EQ(title.duration(), 0.0);
}

// Lengths are the chapters' own, not the joined clips': chapter marks sit where the chapters
// say.
TEST(DVDTitleVideo, LengthsAreTheSumsOfTheChapters)
{
    // The second clip starts 0.005 s before the first one stops, close enough to join, so the
    // chapter sum and the joined length differ.
    const auto a = fileClip(0, 10 * second), b = fileClip(9995000, 25 * second);
    const auto c = slideshowClip(0, 2500000);
    ASSERT_TRUE(a && b);
    auto first = chapterOf({ a }), last = chapterOf({ b, c });
    // Works in microseconds and skips the null entry: 25000000 - 9995000 = 15005000, plus 2500000.
    // The duration methods below answer in seconds.
    EXPECT_EQ(DVDChapterVideo::durationForVcMovies({ b, nullptr, c }), 15005000 + 2500000);
    EXPECT_DOUBLE_EQ(first->duration(), 10.0);
    EXPECT_DOUBLE_EQ(last->duration(), 17.505);

    auto title = std::make_shared<DVDTitleVideo>();
    title->setChapters({ first, last });
    // 10 + 17.505 s. The clips that actually play add up to 27.5 s, because the overlap is counted
    // in both chapters but played once.
    EXPECT_DOUBLE_EQ(title->duration(), 27.505);
    EXPECT_EQ(spans(title->vcmovies()), (std::vector<Span> { { 0, 25 * second }, { 0, 2500000 } }));
}

// A clip with kept ranges plays only those ranges: its chapter lasts their sum, not the span
// from the first kept start to the last kept stop, so the next chapter's mark sits where
// the title really reaches it.
TEST(DVDTitleVideo, AChapterLastsWhatItsKeptRangesPlay)
{
    const auto kept = slideshowClip(0, 40 * second);
    // Plays 3-15 s and 20.5-32.5 s, 24 s in all; the span from first start to last stop would be
    // 29.5 s and the clip's trim 40 s.
    kept->setTrimArray({ keptRange(3, 12), keptRange(20.5, 12) });
    const auto other = slideshowClip(0, 8 * second);
    const auto first = chapterOf({ kept }), second_ = chapterOf({ other });
    EXPECT_EQ(DVDChapterVideo::durationForVcMovies({ kept }), 24 * second);
    EXPECT_DOUBLE_EQ(first->duration(), 24.0);

    auto title = std::make_shared<DVDTitleVideo>();
    title->setChapters({ first, second_ });
    EXPECT_DOUBLE_EQ(title->duration(), 32.0);
    // The clips add up to the title's length, 12 + 12 + 8 s, because no piece here overlaps
    // another and none are joined.
    int64_t played = 0;
    for (const auto &clip : title->vcmovies())
        played += clip->trimDuration();
    EXPECT_EQ(played, 32 * second);
}

// The authoring library reads titles and chapters through its own interfaces.
TEST(DVDTitleVideo, AuthoringLibraryReadsTitlesAndChapters)
{
    auto chapter = chapterOf({ slideshowClip(0, 4 * second) });
    auto item = std::make_shared<Platform::Object>();
    chapter->setTitles({ item });
    auto title = std::make_shared<DVDTitleVideo>();
    title->setChapters({ chapter });
    EXPECT_FALSE(title->isWarningVideo());
    title->setIsWarningVideo(true);
    EXPECT_TRUE(title->isWarningVideo());

    const DVDTitleVideoSource *source = DVDLibrary::asTitleVideo(title);
    ASSERT_TRUE(source);
    EXPECT_DOUBLE_EQ(source->duration(), 4.0);
    ASSERT_EQ(source->chapters().size(), 1);
    // The title hands out its chapters as general objects, so each one needs its own conversion to
    // the chapter interface.
    const DVDChapterVideoSource *read = DVDLibrary::asChapterVideo(source->chapters()[0]);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->titles(), QList<Platform::ObjectPtr> { item });
    EXPECT_DOUBLE_EQ(read->duration(), 4.0);

    // Chapter marks at the running sums of the chapters' lengths.
    title->setChapters({ chapter, chapterOf({ slideshowClip(0, 6 * second) }) });
    DVDLibrary disc;
    disc.setTitles({ title });
    // Each mark is the sum of the chapters before it, so the second sits at 4 s and its own 6 s
    // affect no mark.
    const auto marks = disc.authoredChapters(title);
    ASSERT_EQ(marks.size(), 2);
    EXPECT_DOUBLE_EQ(marks[0].start, 0.0);
    EXPECT_DOUBLE_EQ(marks[1].start, 4.0);
    // Chapter numbers count from 1, so index 1 in the list is chapter 2.
    EXPECT_EQ(disc.authoredChapterNumber(title, title->chapters()[1]), 2);
}
