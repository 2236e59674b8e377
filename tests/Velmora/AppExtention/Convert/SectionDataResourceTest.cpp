/*
 * Checks how source media is copied into a project package and how it becomes a clip and a time
 * range. The first two tests save a file source into a package, point it back at the copy, and
 * refuse copy names that come from elsewhere. The next two build a clip and a range from the same
 * resource and expect both to agree, for single files and for photo sets. The last one builds
 * clips while another thread keeps replacing the shared project roots, so it alone depends on
 * global state and clears it at the end.
 */
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDFileSource.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/MediaSectionItem.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/ProjectFileNames.h>
#include <slideshow/PhotoItem.h>
#include <slideshow/RenderItem.h>

#include "TestSupport.h"
#include "support/ProjectFixtures.h"

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <timeline/PlayableMovie.h>

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <thread>

#include <sys/stat.h>

namespace {

// Two paths with the same inode number on one file system are the same file, which tells a hard
// link from a byte copy.
ino_t inodeOf(const QString &path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

TEST(DVDFileSource, SourcesAreNamedAndCopiedIntoThePackage)
{
    // The copy's name is a hash of the whole path plus the extension, so it is repeatable for one
    // path and doesn't depend on the file existing.
    const auto clip = DVDFileSource::sourceWithPath(QStringLiteral("/home/user/clip.mov"));
    EXPECT_EQ(clip->name(), QStringLiteral("clip"));
    EXPECT_EQ(clip->savedFileName(),
        ProjectFileNames::shaString(QStringLiteral("/home/user/clip.mov"))
            + QStringLiteral(".mov"));
    EXPECT_EQ(DVDFileSource::sourceWithPath(QStringLiteral("/home/user/clip.mov"))->savedFileName(),
        clip->savedFileName());
    // Without an extension the separator dot still remains, so the saved name ends in a dot.
    EXPECT_TRUE(DVDFileSource::sourceWithPath(QStringLiteral("/home/user/clip"))
                    ->savedFileName()
                    .endsWith(QLatin1Char('.')));

    const QString dir = TestSupport::freshFolder(QStringLiteral("file-source"));
    const QString file
        = ProjectFixtures::copyInto(ProjectFixtures::audio(), dir, QStringLiteral("music.wav"));
    const auto source = DVDFileSource::sourceWithPath(file);
    // The package sits beside the source file because a hard link can't cross file systems.
    const QString package = dir + QStringLiteral("/package");
    ASSERT_TRUE(source->saveSourceAtPath(package).placed());
    // Saving again finds the copy already there and reports Kept, and the folder still holds a
    // single file.
    EXPECT_EQ(source->saveSourceAtPath(package).outcome, ProjectFileCopy::Outcome::Kept);
    EXPECT_EQ(TestSupport::filesIn(package + QStringLiteral("/dvd-file")),
        QStringList { source->savedFileName() });
    EXPECT_EQ(
        inodeOf(package + QLatin1Char('/') + source->packageEntry()), inodeOf(file)); // a hard link
    EXPECT_EQ(source->path(), file); // saving does not move the source
    source->loadSourceAtPath(package);
    EXPECT_EQ(source->path(), package + QStringLiteral("/dvd-file/") + source->savedFileName());
    source->loadSourceAtPath(dir + QStringLiteral("/elsewhere")); // not tested for existence
    EXPECT_TRUE(source->path().startsWith(dir + QStringLiteral("/elsewhere/dvd-file/")));
}

TEST(DVDFileSource, ACopyNameFromOutsideIsRefused)
{
    const QString dir = TestSupport::freshFolder(QStringLiteral("file-source-names"));
    // A plain "x.mov" is refused along with the climbing, absolute and empty names, so having no
    // folder part isn't enough for a name to be accepted.
    for (const QString &bad : { QStringLiteral("../../outside.mov"),
             QStringLiteral("/tmp/outside.mov"), QStringLiteral("x.mov"), QString() }) {
        SCOPED_TRACE(bad.toStdString());
        auto source = DVDFileSource::sourceWithPath(ProjectFixtures::audio());
        source->setSavedFileName(bad);
        QString why;
        EXPECT_TRUE(Platform::KeyedUnarchiver::unarchiveTopLevelObject(
            Platform::KeyedArchiver::archivedData(Platform::Value(source)), &why)
                        .isNull());
        // The reason is checked too, so an archive that failed to load for some other cause
        // wouldn't pass.
        EXPECT_TRUE(why.contains(QLatin1String("copy name"))) << why.toStdString();
        // The package is two levels deep so that a climb would still land inside the test folder:
        // a/b/dvd-file/../../outside.mov is a/outside.mov.
        EXPECT_FALSE(source->saveSourceAtPath(dir + QStringLiteral("/a/b")).placed());
        // Loading with a bad name clears the path, which until then held the audio file.
        source->loadSourceAtPath(dir);
        EXPECT_TRUE(source->path().isEmpty());
    }
    EXPECT_TRUE(TestSupport::filesIn(dir).isEmpty());
}

TEST(SectionDataResource, OnlyVideosLongerThanATenthGiveARange)
{
    struct Case
    {
        const char *what;
        QString path;
        bool range;
    };
    // The limit itself is excluded: 0.3 s gives a range and 0.1 s does not.
    const Case cases[] = {
        { "a video", ProjectFixtures::video(), true },
        { "a video of 0.3 s", ProjectFixtures::shortVideo(), true },
        { "a video of 0.1 s", ProjectFixtures::tenthSecondVideo(), false },
        { "an audio file", ProjectFixtures::audio(), false },
        { "a missing file", QStringLiteral("/nonexistent/clip.mp4"), false },
    };
    const auto dvd = std::make_shared<DVDResource>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto source = SectionDataResource::resourceWithPath(c.path);
        const auto clip = SectionDataResource::createVcmovieWithSectionDataSource(source, dvd);
        // A resource that can't give a range yields a null clip, and the range below must be null
        // in the same cases.
        EXPECT_EQ(bool(clip), c.range);
        const auto range = source->createMediaSectionItem();
        EXPECT_EQ(bool(range), c.range);
        EXPECT_TRUE(source->mediaSectionArray().empty()); // the caller adds the range
        if (range) {
            EXPECT_EQ(range->superResource(), source);
            EXPECT_EQ(range->startTimeInMedia(), 0);
            EXPECT_EQ(range->endTimeInMedia(), clip->movie()->duration());
            EXPECT_EQ(clip->videoOutputSize(), QSizeF(854, 480)); // the project's output size
        }
    }
}

TEST(SectionDataResource, APhotoSetSpansItsSlideshow)
{
    PhotoItem::updateAppTempPath(TestSupport::freshFolder(QStringLiteral("photo-source/work")));
    SkippedFiles::List refused;
    const auto source = SectionDataResource::resourceWithImagePaths(
        { ProjectFixtures::picture(QStringLiteral("velmora-photo-0.png"), 400, 300),
            ProjectFixtures::picture(QStringLiteral("velmora-photo-1.png"), 440, 300),
            QStringLiteral("/nonexistent.png") },
        &refused);
    // The missing picture is reported in the list and left out, while the other two still form the
    // set.
    EXPECT_EQ(refused.size(), 1u);
    ASSERT_TRUE(source->imageSource());
    EXPECT_FALSE(source->fileSource());
    EXPECT_EQ(source->imageSource()->mtAryPhotoItems().size(), 2u);
    const auto clip = SectionDataResource::createVcmovieWithSectionDataSource(
        source, std::make_shared<DVDResource>());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->trimStart(), 0);
    // Times are in microseconds: 2 photos x 5 s x 1,000,000 = 10,000,000.
    EXPECT_EQ(clip->trimStop(), 10000000); // two photos of 5 s
    const auto range = source->createMediaSectionItem();
    ASSERT_TRUE(range);
    EXPECT_EQ(range->endTimeInMedia(), 10000000);
    // A resource with neither a file nor images gives no clip.
    EXPECT_FALSE(SectionDataResource::createVcmovieWithSectionDataSource(
        std::make_shared<SectionDataResource>()));
}

// Imports read the open project's disc root while an opening replaces it: each clip gets
// the size of one whole root.
TEST(SectionDataResource, ImportsReadTheDiscRootThroughASnapshot)
{
    ProjectRoots &roots = ControllerFunction::appDelegate();
    roots.setRoots(ProjectPackage::newProject());
    const auto source = SectionDataResource::resourceWithPath(ProjectFixtures::video());
    // Atomic because this thread writes it while the opener thread reads it.
    std::atomic<bool> stop { false };
    std::thread opener([&] {
        for (int i = 0; !stop; ++i) {
            ProjectRoots::Snapshot next = ProjectPackage::newProject();
            // The aspect is set before the root is published, so readers meet only finished roots,
            // alternating between the two aspects.
            next.dvd->setAspectType(i % 2);
            roots.setRoots(next);
        }
    });
    for (int i = 0; i < 5; ++i) {
        // No disc root is passed here, so the clip takes its size from the open project's roots.
        const auto clip = SectionDataResource::createVcmovieWithSectionDataSource(source);
        ASSERT_TRUE(clip);
        const QSizeF size = clip->videoOutputSize();
        // Either size is right, as the swap may fall before or after the read; a mix of the two
        // would fail.
        EXPECT_TRUE(size == QSizeF(640, 480) || size == QSizeF(854, 480));
    }
    // The flag must be set before the join, since the opener loops until it sees it.
    stop = true;
    opener.join();
    // The roots outlive this test, so they are emptied once no thread is replacing them.
    roots.setRoots({});
}

} // namespace
