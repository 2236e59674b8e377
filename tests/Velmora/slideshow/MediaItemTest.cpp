/*
 * Tests the background music of a slideshow: how clips are laid end to end to fill its length,
 * which files are accepted, how a copy is named and stored, and what survives archiving. Times are
 * whole microseconds, written as multiples of kSecond. The segment tests build items in memory
 * through musicOf, while the file tests make their sound and video through the fixture helpers.
 * The last test covers the still picture an item offers for its card.
 */
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/ProjectFileNames.h>
#include <slideshow/MediaItem.h>

#include "TestSupport.h"
#include "support/ProjectFixtures.h"

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t kSecond = 1000000;

// A music item whose clip lasts seconds (no file: the segments keep the trims).
std::shared_ptr<MediaItem> musicOf(double seconds, int64_t fadeIn = 0, int64_t fadeOut = 0)
{
    auto item = std::make_shared<MediaItem>();
    auto clip = std::make_shared<VCMovie>();
    // Starting one second in, not at zero, lets the tests notice a segment that forgets the clip's
    // own start.
    clip->setTrimStart(kSecond);
    clip->setTrimStop(kSecond + int64_t(seconds * kSecond));
    clip->setFadeIn(fadeIn);
    clip->setFadeOut(fadeOut);
    item->setVcmovie(clip);
    return item;
}

TEST(MediaItem, TheMusicFillsTheSlideshow)
{
    struct Case
    {
        const char *what;
        std::vector<double> clips; // seconds
        double target; // seconds
        std::vector<double> expected; // segment lengths, seconds
    };
    // For 60 s, a 25 s clip runs twice and leaves 10 s, so its third piece is cut. For 50.05 s the
    // 0.05 s left over is dropped and the music ends slightly early. When no clip is long enough
    // the result must be empty, as repeating skipped clips would never fill the time.
    const Case cases[] = {
        { "one clip repeated and cut", { 25 }, 60, { 25, 25, 10 } },
        { "a short clip skipped", { 0.3, 40 }, 60, { 40, 20 } },
        { "a last tenth dropped", { 25 }, 50.05, { 25, 25 } },
        { "only short clips", { 0.4, 0.3 }, 60, {} },
        { "no music", {}, 60, {} },
        { "no length", { 25 }, 0, {} },
        { "exactly filled", { 10, 5 }, 15, { 10, 5 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MediaItem::ItemList items;
        for (double seconds : c.clips)
            items.push_back(musicOf(seconds));
        const auto segments = MediaItem::getVcMovies(items, int64_t(c.target * kSecond));
        // Has to stop the test on a mismatch, since the loop below indexes expected by segment
        // number.
        ASSERT_EQ(segments.size(), c.expected.size());
        for (size_t i = 0; i < segments.size(); ++i)
            EXPECT_EQ(segments[i]->trimDuration(), int64_t(c.expected[i] * kSecond)) << i;
        if (!segments.empty()) {
            // musicOf gave these clips no fade-out, so the second found here was added by
            // getVcMovies.
            EXPECT_GE(segments.back()->fadeOut(), kSecond);
        }
    }
}

TEST(MediaItem, TheLastPieceFadesOutOverASecond)
{
    // 3 s, fade-in 2.5 s, no fade-out: fade-out 1 s, fade-in cut to 2 s.
    auto segments = MediaItem::getVcMovies({ musicOf(3, 2500000, 0) }, 3 * kSecond);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0]->fadeOut(), kSecond);
    // The two fades may not overlap: 3 s less the 1 s fade-out leaves 2 s of the 2.5 s asked for.
    EXPECT_EQ(segments[0]->fadeIn(), 2 * kSecond);
    // A longer fade-out of its own stays.
    segments = MediaItem::getVcMovies({ musicOf(8, 0, 3 * kSecond) }, 8 * kSecond);
    EXPECT_EQ(segments[0]->fadeOut(), 3 * kSecond);
    // The pieces start where the clip's range does.
    EXPECT_EQ(segments[0]->trimStart(), kSecond);
}

TEST(MediaItem, ShortFilesAreRefusedAndCopiesAreNamedByThePath)
{
    const QString dir = TestSupport::freshFolder(QStringLiteral("media-item"));
    // The two fixtures bracket the shortest length accepted: 0.2 s is still refused, 0.21 s
    // passes. Uncompressed PCM keeps the files at the length asked for, where a lossy codec could
    // pad them.
    const QString tooShort = TestSupport::mediaFixture(QStringLiteral("velmora-audio-0.2s.wav"),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=sample_rate=48000:duration=0.2"), QStringLiteral("-c:a"),
            QStringLiteral("pcm_s16le") });
    const QString longEnough = TestSupport::mediaFixture(QStringLiteral("velmora-audio-0.21s.wav"),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=sample_rate=48000:duration=0.21"), QStringLiteral("-c:a"),
            QStringLiteral("pcm_s16le") });
    EXPECT_FALSE(MediaItem::itemWithPath(tooShort));
    const auto item = MediaItem::itemWithPath(longEnough);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name(), QStringLiteral("velmora-audio-0.21s"));
    // The hash is taken from the full path, so files of the same name in different folders get
    // different copy names, while the readable file name stays at the end.
    EXPECT_EQ(item->itemPathName(),
        QStringLiteral("item-") + MediaItem::shaString(longEnough)
            + QStringLiteral(".velmora-audio-0.21s.wav"));
    EXPECT_FALSE(MediaItem::itemWithPath(dir + QStringLiteral("/missing.wav")));

    // The same file in two slideshows is copied once.
    const auto other = MediaItem::itemWithPath(longEnough);
    const QString folder = dir + QStringLiteral("/slideshow-audio");
    EXPECT_TRUE(item->saveSourceAtPath(folder).placed());
    // Both items come from one path and so share a copy name. The second save finds the copy in
    // place and reports Kept.
    EXPECT_EQ(other->saveSourceAtPath(folder).outcome, ProjectFileCopy::Outcome::Kept);
    EXPECT_EQ(TestSupport::filesIn(folder).size(), 1);
}

TEST(MediaItem, ArchivesItsAttributesAndRefusesAForeignCopyName)
{
    auto item = musicOf(12, 100, 200);
    item->setName(QStringLiteral("song"));
    item->setItemPathName(ProjectFileNames::musicCopyName(QStringLiteral("/m/song.mp3")));
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::Value(item));
    const auto back
        = Platform::KeyedUnarchiver::unarchiveTopLevelObject(data).toObject<MediaItem>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), QStringLiteral("song"));
    EXPECT_EQ(back->vcmovie()->trimStart(), kSecond);
    // The 12 s clip starts at 1 s, so its stop is at 13 s.
    EXPECT_EQ(back->vcmovie()->trimStop(), 13 * kSecond);
    EXPECT_EQ(back->vcmovie()->fadeOut(), 200);
    EXPECT_FALSE(back->vcmovie()->movie()); // opened on first use
    // Nothing exists at this folder: the path is just the folder joined with the archived copy
    // name.
    back->loadSourceAtPath(QStringLiteral("/pkg/slideshow-audio"));
    EXPECT_EQ(back->path(), QStringLiteral("/pkg/slideshow-audio/") + item->itemPathName());

    // A copy name must stay a single file name inside the audio folder. The third name begins like
    // a proper one, with the prefix, a hash and a dot, so checking the beginning alone would not
    // be enough.
    for (const QString &bad : { QStringLiteral("../../outside.mp3"), QStringLiteral("/etc/passwd"),
             QStringLiteral("item-") + ProjectFileNames::shaString(QStringLiteral("x"))
                 + QStringLiteral("./../../y") }) {
        item->setItemPathName(bad);
        QString why;
        const QByteArray crafted = Platform::KeyedArchiver::archivedData(Platform::Value(item));
        // The setter and the archiver accept the name; it is on reading that the whole item is
        // refused, with a reason.
        EXPECT_TRUE(Platform::KeyedUnarchiver::unarchiveTopLevelObject(crafted, &why).isNull());
        EXPECT_TRUE(why.contains(QLatin1String("copy name"))) << why.toStdString();
        // Saving checks the name as well, because an item in memory need not have come through an
        // archive.
        EXPECT_FALSE(item->saveSourceAtPath(TestSupport::scratchDir()).placed());
    }
}

} // namespace

namespace {

TEST(MediaItem, ItsPictureIsAFrameNearTheStartFittedIntoAStripCard)
{
    struct Case
    {
        const char *what;
        QString path;
        QSize size; // empty: no picture
        int frameNumber; // the frame shown (10 fps); -1: not checked
    };
    // At 10 frames a second, the middle of 6 s is 3 s, frame 30, and 5.5 s is frame 55. In the
    // large case the width of 480 is the limit that binds, leaving the height at 270, below 320.
    const Case cases[] = {
        { "a short video: its middle", ProjectFixtures::numberedVideo(6), { 320, 240 }, 30 },
        { "a long video: 5.5 s in", ProjectFixtures::numberedVideo(60), { 320, 240 }, 55 },
        { "a large video: fitted into 480 x 320", ProjectFixtures::hdVideo(), { 480, 270 }, -1 },
        { "sound alone: none", ProjectFixtures::audio(), {}, -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto item = MediaItem::itemWithPath(c.path);
        ASSERT_TRUE(item);
        const QImage picture = item->image();
        // Sound alone is still a valid item, so the missing picture is an expected result here and
        // not a failure to load.
        if (c.size.isEmpty()) {
            EXPECT_TRUE(picture.isNull());
            continue;
        }
        EXPECT_EQ(picture.size(), c.size);
        if (c.frameNumber >= 0) {
            EXPECT_EQ(ProjectFixtures::numberShownBy(picture), c.frameNumber);
        }
    }
}

} // namespace
