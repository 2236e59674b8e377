/*
 * Exercises saving and opening a project package: a folder that holds the archive project.data
 * and, in subfolders, copies of the media the project refers to. A test typically builds a sample
 * project, puts it in ProjectRoots, saves it, changes the project or the disk, and then checks the
 * result, the bytes on disk and what a new ProjectRoots reads back. A save also repoints the
 * sources of the live project at the package, so the order of save, edit and file removal matters
 * in each test. SavedSample supplies the saved starting point and its baseline, and the expect
 * helpers hold the checks that several tests share.
 */
#include <AppExtention/ArchivedValues.h>
#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>
#include <AppExtention/Convert/Clip/MosaicItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/CustomButtonImageResource.h>
#include <AppExtention/Convert/DVDFileSource.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaSectionItem.h>
#include <AppExtention/Convert/MusicData.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/ProjectFileCopy.h>
#include <AppExtention/ProjectFileNames.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>
#include <slideshow/MediaItem.h>
#include <slideshow/PhotoItem.h>
#include <slideshow/RenderItem.h>

#include "TestSupport.h"
#include "support/ProjectFixtures.h"

#include <timeline/LMFFMovie.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <functional>
#include <limits>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using ProjectFixtures::Sample;

namespace {

// Starts with a slash so that it can be appended directly to a package path.
const QString kArchive = QStringLiteral("/project.data");

using ProjectFixtures::inodeOf;

// Takes the list by value, so the caller's list keeps its order. Copy names are digests, so the
// order in which a test collects them says nothing about their order in a folder listing.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

using ProjectFixtures::snapshotOf;

// The saved project is what the archive of its roots says; two projects are equal,
// identities included, when their archives are the same bytes.
void expectSameArchive(
    const ProjectRoots::Snapshot &a, const ProjectRoots::Snapshot &b, const QString &name)
{
    const QByteArray first = ProjectPackage::archivedProject(a);
    const QByteArray second = ProjectPackage::archivedProject(b);
    // Two empty archives would compare equal, so an archiver that fails on both sides has to be
    // caught first. As in any helper, a failed ASSERT returns from this function only, and the
    // calling test goes on.
    ASSERT_FALSE(first.isEmpty());
    if (first != second) {
        // Kept for review as XML.
        const QString out = ProjectFixtures::testOutputFolder(name + QStringLiteral("-mismatch"));
        TestSupport::writeFile(out + QStringLiteral("/saved.bplist"), first);
        TestSupport::writeFile(out + QStringLiteral("/loaded.bplist"), second);
        // Each binary archive gets an XML twin next to it, so that the two can be compared as
        // text. The result of plistutil is not checked here, because the failure is reported
        // either way and the binary files are already written.
        for (const char *file : { "saved", "loaded" })
            TestSupport::runProgram(QStringLiteral("plistutil"),
                { QStringLiteral("-i"), out + QStringLiteral("/%1.bplist").arg(QLatin1String(file)),
                    QStringLiteral("-o"),
                    out + QStringLiteral("/%1.xml").arg(QLatin1String(file)) });
        ADD_FAILURE() << "the loaded project differs; see " << out.toStdString();
    }
}

// Checks a package from three sides: the archive has the expected bytes, it opens with nothing
// missing, and each entry the opened project names is a regular file. Opening also removes the
// folders of dead saves beside the package, so a test that wants to see such a folder must look
// before it calls this.
void expectLoadsComplete(const QString &package, const QByteArray &archive)
{
    EXPECT_EQ(TestSupport::readFile(package + kArchive), archive);
    ProjectRoots roots;
    const auto loaded = ProjectPackage::loadDocumentAtPath(package, roots);
    EXPECT_TRUE(loaded.ok) << loaded.message.toStdString();
    EXPECT_TRUE(loaded.missingFiles.empty());
    // The entries come from the project just read, not from the sample, so the check follows what
    // the archive on disk says.
    for (const QString &entry : ProjectPackage::packageEntries(roots.snapshot()))
        EXPECT_TRUE(QFileInfo(package + QLatin1Char('/') + entry).isFile()) << entry.toStdString();
}

// No save leaves a folder of its own beside the package.
void expectNoLeftovers(const QString &package)
{
    // For a package named p, a name in the parent folder that starts with .p fails the check,
    // which covers folders such as .p.saving-1.
    const QFileInfo info(package);
    for (const QString &name : TestSupport::filesIn(info.absolutePath()))
        EXPECT_FALSE(name.startsWith(QLatin1Char('.') + info.fileName())) << name.toStdString();
}

// A sample project saved once into a package of its own.
struct SavedSample
{
    // The package is a path not yet taken inside a fresh folder, so the first save has to create
    // it. A constructor cannot use the ASSERT macros, so each test checks first.ok itself before
    // it relies on the other fields.
    explicit SavedSample(const QString &name)
        : s(ProjectFixtures::buildSample(name))
        , package(TestSupport::freshFolder(name + QStringLiteral("/out")) + QStringLiteral("/p"))
    {
        // The roots share their objects with s.roots. An edit made later through s, such as a new
        // page name, is therefore part of the next save through roots.
        roots.setRoots(s.roots);
        // From here on the sources of the sample point at the copies in the package, while strings
        // such as s.videoA still name the imported files. Tests use the strings to reach the
        // imported files and the sources to reach the copies.
        first = ProjectPackage::saveAndLoadDocumentAtPath(package, roots);
        // The baseline is read from disk right after the save, before a test can change anything.
        // A later save that fails must leave exactly these files and bytes.
        files = snapshotOf(package);
        archive = TestSupport::readFile(package + kArchive);
    }

    Sample s;
    ProjectRoots roots;
    QString package;
    ProjectPackage::SaveResult first;
    std::map<QString, QByteArray> files; // the package as first saved
    QByteArray archive;
};

// Follows one project through the whole cycle: save, inspect the package, read the archive with
// two foreign parsers, open it again, and compare both the archive bytes and the links between the
// objects.
TEST(ProjectPackage, ASavedProjectOpensExactlyAsItWasLeft)
{
    Sample s = ProjectFixtures::buildSample(QStringLiteral("package-roundtrip"));
    ProjectRoots roots;
    roots.setRoots(s.roots);
    // Set beforehand so that the check after the save can see the mark being cleared.
    roots.setDocumentEdited(true);
    // Left in the build folder for review.
    const QString package = ProjectFixtures::testOutputFolder(QStringLiteral("project-package"))
        + QStringLiteral("/Sample Project");
    const auto saved = ProjectPackage::saveAndLoadDocumentAtPath(package, roots);
    ASSERT_TRUE(saved.ok) << saved.message.toStdString();
    EXPECT_FALSE(roots.isDocumentEdited());
    expectNoLeftovers(package);

    // The package: the archive and exactly the copies the project refers to, named by the
    // digest of the imported path, each a hard link of the imported file.
    QStringList expected;
    // An equal inode number shows a hard link and not a second file with the same bytes. This
    // needs the sample media and the output folder on one file system, since a hard link cannot
    // cross to another.
    for (const QString &file : { s.videoA, s.videoB, s.pageMusic, s.button }) {
        const QString copy = ProjectFileNames::sourceCopyName(file);
        expected << copy;
        EXPECT_EQ(inodeOf(package + QStringLiteral("/dvd-file/") + copy), inodeOf(file))
            << file.toStdString();
    }
    // Comparing the complete listing also rules out extra files. The page music is used by two
    // pages and the button by two play buttons, yet each has one copy, which gives four files.
    EXPECT_EQ(TestSupport::filesIn(package + QStringLiteral("/dvd-file")), sorted(expected));
    EXPECT_EQ(TestSupport::filesIn(package + QStringLiteral("/slideshow-photo")).size(), 3);
    // Slideshow music takes its name from musicCopyName, not from the function that names the
    // copies in dvd-file.
    EXPECT_EQ(TestSupport::filesIn(package + QStringLiteral("/slideshow-audio")),
        QStringList { ProjectFileNames::musicCopyName(s.slideshowMusic) });
    // Hidden entries are included so that a temporary file with a leading dot would show up. The
    // expected list is in name order, the default order of entryList.
    EXPECT_EQ(QDir(package).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("dvd-file"), QStringLiteral("project.data"),
            QStringLiteral("slideshow-audio"), QStringLiteral("slideshow-photo") }));
    // The sources now point at the package.
    EXPECT_EQ(s.sourceA->fileSource()->path(),
        package + QStringLiteral("/dvd-file/") + ProjectFileNames::sourceCopyName(s.videoA));

    // Other readers of property lists read the archive.
    const auto xml = TestSupport::runProgram(QStringLiteral("plistutil"),
        { QStringLiteral("-i"), package + kArchive, QStringLiteral("-o"),
            package + QStringLiteral(".xml") });
    EXPECT_EQ(xml.exitCode, 0) << xml.errors.constData();
    EXPECT_TRUE(TestSupport::readFile(package + QStringLiteral(".xml"))
                    .contains("<string>DVDResource</string>"));
    // The script follows the root reference of the archive into the object table and pairs the
    // dictionary's keys with its values. It prints the archiver, the root's class and the keys,
    // then for each key the class of its value and the value's coder keys in the order in which
    // the file holds them.
    const auto python = TestSupport::runProgram(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral(
                "import plistlib, sys\n"
                "a = plistlib.load(open(sys.argv[1], 'rb'))\n"
                "o = a['$objects']\n"
                "obj = lambda u: o[u.data]\n"
                "cls = lambda x: obj(x['$class'])['$classname']\n"
                "root = obj(a['$top']['root'])\n"
                "keys = [obj(k) for k in root['NS.keys']]\n"
                "values = dict(zip(keys, (obj(v) for v in root['NS.objects'])))\n"
                "print(a['$archiver'], cls(root), ' '.join(sorted(keys)))\n"
                "for k in sorted(values):\n"
                "    print(k, cls(values[k]), ','.join(x for x in values[k] if x != '$class'))\n"),
            package + kArchive });
    ASSERT_EQ(python.exitCode, 0) << python.errors.constData();
    const QStringList lines
        = QString::fromUtf8(python.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for the root and one for each of its two keys.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("NSKeyedArchiver NSDictionary DVDData DataResourceData"));
    // The joined list fixes the order of the keys as well as their names, so a key that is added,
    // dropped or moved on one side only fails here.
    EXPECT_EQ(lines[1],
        QStringLiteral("DVDData DVDResource ")
            + s.roots.dvd->allCoderKeys().join(QLatin1Char(',')));
    EXPECT_EQ(lines[2],
        QStringLiteral("DataResourceData DataResource ")
            + s.roots.dateResource->allCoderKeys().join(QLatin1Char(',')));

    // Opened again: the same project, with every object where it was.
    ProjectRoots opened;
    // Opened into separate roots, so that nothing is shared with the sample and each object
    // compared below was decoded from the package.
    const auto loaded = ProjectPackage::loadDocumentAtPath(package, opened);
    ASSERT_TRUE(loaded.ok) << loaded.message.toStdString();
    EXPECT_TRUE(loaded.missingFiles.empty());
    const ProjectRoots::Snapshot back = opened.snapshot();
    // The sample is compared as the save left it, with its sources already pointing into the
    // package, which is also where the opened project finds them.
    expectSameArchive(s.roots, back, QStringLiteral("project-package"));

    // The checks that follow compare shared pointers, so they test identity and not equal content.
    // A reference that was decoded into a second copy of the same title or page would fail, though
    // the copy's values might match.
    const auto pages = back.dateResource->dvdPageArray();
    ASSERT_EQ(pages.size(), 2u);
    const auto title1 = pages[0]->titleDataArray().at(0);
    EXPECT_EQ(title1->superPage(), pages[0]);
    const auto clips = title1->mediaDataArray();
    ASSERT_EQ(clips.size(), 2u);
    // The first clip of the title is divided into two chapters. Each must lead back to this clip,
    // and each chapter's section item back to the chapter.
    const auto merged = clips[0];
    EXPECT_EQ(merged->superTitleData(), title1);
    const auto chapters = merged->subMediaArray();
    ASSERT_EQ(chapters.size(), 2u);
    for (const auto &chapter : chapters) {
        EXPECT_EQ(chapter->superMediaData(), merged);
        EXPECT_TRUE(chapter->isSubMedia());
        EXPECT_EQ(chapter->sectionItem()->associatedMedia(), chapter);
    }
    const auto sections = back.dateResource->sectionDataResourceArray();
    ASSERT_EQ(sections.size(), 3u);
    // The link is checked in both directions: from the second chapter up to its resource, and from
    // that resource down to the same section item at index 1.
    EXPECT_EQ(chapters[1]->sectionItem()->superResource(), sections[0]);
    EXPECT_EQ(sections[0]->mediaSectionArray().at(1), chapters[1]->sectionItem());
    EXPECT_EQ(clips[1]->sectionItem()->superResource(), sections[1]);
    const auto slideshowClip = pages[1]->titleDataArray().at(0)->mediaDataArray().at(0);
    EXPECT_EQ(slideshowClip->sectionItem()->superResource(), sections[2]);
    EXPECT_EQ(sections[2]->imageSource()->mtAryPhotoItems().size(), 3u);
    EXPECT_EQ(sections[2]->imageSource()->audioItems().size(), 1u);

    const auto menus = back.dvd->pageArray();
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(pages[0]->menuPage(), menus[0]);
    // The project has two DVD pages but three menu pages. Index 1 among the menus is the page that
    // belongs to the first title, so the second DVD page is paired with index 2.
    EXPECT_EQ(pages[1]->menuPage(), menus[2]);
    EXPECT_EQ(menus[0]->media(), pages[0]);
    EXPECT_EQ(menus[1]->media(), title1);
    EXPECT_EQ(menus[1]->superPage(), menus[0]);
    // Title, item and page refer to one another: the item on the first menu leads to the title and
    // to the title's own page, and that page leads back to the title and to the first menu. Each
    // leg is checked because each is a separate reference in the archive.
    EXPECT_EQ(title1->menuItem(), menus[0]->itemArray().at(0));
    EXPECT_EQ(title1->menuItem()->media(), title1);
    EXPECT_EQ(title1->menuItem()->subPage(), menus[1]);
    EXPECT_EQ(merged->menuItem(), menus[1]->itemArray().at(0));
    EXPECT_EQ(merged->menuItem()->media(), merged);
    // One music for both pages, one custom button for both play buttons.
    ASSERT_TRUE(menus[0]->music());
    // The music was just asserted to exist, because two null pointers would also be equal.
    EXPECT_EQ(menus[0]->music(), menus[2]->music());
    const auto button = back.dvd->customButtonImageResourceArray().at(0);
    EXPECT_EQ(menus[0]->playButtonItem()->buttonResource(), button);
    EXPECT_EQ(menus[2]->playButtonItem()->buttonResource(), button);
    EXPECT_EQ(button->name(), QStringLiteral("12-play"));
    EXPECT_EQ(back.dvd->aspectType(), 0);
    EXPECT_EQ(back.dvd->borderColor(), QColor::fromRgbF(0.25, 0.5, 0.75, 1));

    // The clips were rebuilt from the package's copies with their edits.
    const auto chapter1 = chapters[0]->vcmovie();
    // A chapter has a movie only if its source file was found and opened, so a null here points to
    // the copies and not to the edits checked next.
    ASSERT_TRUE(chapter1);
    EXPECT_EQ(chapter1->trimStart(), 200000);
    EXPECT_EQ(chapter1->trimStop(), 800000);
    EXPECT_EQ(chapter1->videoOutputSize(), QSizeF(640, 480));
    // The flip and the saturation belong to the derived class. The cast yields null if the clip
    // was rebuilt with another kind of movie.
    const auto movie = std::dynamic_pointer_cast<LMFFMovie>(chapter1->movie());
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movie->hflip());
    EXPECT_FLOAT_EQ(movie->saturation(), 1.5f);
    ASSERT_TRUE(clips[1]->vcmovie());
    EXPECT_EQ(clips[1]->vcmovie()->trimArray().size(), 2u);
    EXPECT_EQ(clips[1]->audioTreamTag(), 1);
    ASSERT_TRUE(menus[0]->music()->vcmovie());
    EXPECT_EQ(menus[0]->music()->vcmovie()->trimStart(), 500000);
    EXPECT_TRUE(
        sections[1]->fileSource()->path().startsWith(package + QStringLiteral("/dvd-file/")));
    // An item's derived picture follows its decoded settings.
    EXPECT_FALSE(title1->menuItem()->menuStaticImage().isNull());
    EXPECT_TRUE(title1->menuItem()->useStaticImage());
}

// The forced copy stands in for a target on another file system, where hard links are impossible.
TEST(ProjectPackage, AcrossFileSystemsTheCopiesAreByteCopies)
{
    Sample s = ProjectFixtures::buildSample(QStringLiteral("package-copies"));
    ProjectRoots roots;
    roots.setRoots(s.roots);
    const QString package = TestSupport::freshFolder(QStringLiteral("package-copies/out"))
        + QStringLiteral("/copied");
    // The switch is static and affects each save in the process. It is turned off straight after
    // the save and before the first ASSERT, since an early return would otherwise leave it on for
    // the tests that follow.
    ProjectFileCopy::setForceCopy(true);
    const auto saved = ProjectPackage::saveAndLoadDocumentAtPath(package, roots);
    ProjectFileCopy::setForceCopy(false);
    ASSERT_TRUE(saved.ok) << saved.message.toStdString();
    for (const QString &file : { s.videoA, s.pageMusic, s.button }) {
        const QString copy
            = package + QStringLiteral("/dvd-file/") + ProjectFileNames::sourceCopyName(file);
        // A different inode with equal bytes shows a real copy. A hard link would pass the byte
        // check alone.
        EXPECT_NE(inodeOf(copy), inodeOf(file));
        EXPECT_EQ(TestSupport::readFile(copy), TestSupport::readFile(file));
    }
    // Saved again over itself: the copies are kept as they are.
    const ino_t before = inodeOf(s.sourceA->fileSource()->path());
    // This save runs without the forced copy, and its sources are already the files in the
    // package. The unchanged inode shows that the file was carried over and not copied again.
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(package, roots).ok);
    EXPECT_EQ(inodeOf(s.sourceA->fileSource()->path()), before);
    expectNoLeftovers(package);
}

// Makes a save fail once while copying and once while archiving, and checks that the result names
// the step and the file and that the old package is untouched on disk.
TEST(ProjectPackage, ASaveThatFailsKeepsThePreviousPackage)
{
    enum class Fault { FileCannotBeCopied, ArchiveCannotBeWritten };
    struct Case
    {
        const char *what;
        Fault fault;
        // The step that the save result must report for this fault.
        const char *step;
    };
    const Case cases[] = {
        { "a source that cannot be copied", Fault::FileCannotBeCopied, "copy" },
        { "an archive that cannot be written", Fault::ArchiveCannotBeWritten, "archive" },
    };
    // An item of a class that has no archive name: the archiver refuses it.
    class Unarchivable : public DVDPageItem
    {
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because the fault damages the sample: one case replaces a
        // page's items, the other adds an import that cannot be copied.
        SavedSample saved(QStringLiteral("package-fail"));
        ASSERT_TRUE(saved.first.ok) << saved.first.message.toStdString();
        Sample &s = saved.s;
        ProjectRoots &roots = saved.roots;
        const QString package = saved.package;

        // A change, then the fault: a new import whose file breaks, or an object the
        // archiver cannot write.
        s.listPage1->setName(QStringLiteral("changed"));
        roots.setDocumentEdited(true);
        QString concerned;
        if (c.fault == Fault::ArchiveCannotBeWritten) {
            // The project can hold the object because its class derives from DVDPageItem, so the
            // fault appears only when the save encodes the page.
            s.top2->setItemArray({ std::make_shared<Unarchivable>() });
            concerned = QStringLiteral("project.data");
        } else {
            const QString added = ProjectFixtures::copyInto(
                ProjectFixtures::video(), s.mediaFolder, QStringLiteral("new.mp4"));
            // The file must still be there at this point, because the resource is created from it.
            // It is taken away only afterwards.
            s.roots.dateResource->addSectionDataResourceToArray(
                SectionDataResource::resourceWithPath(added));
            QFile::remove(added);
            // Something has to exist at the path for the copy to fail. A file that is simply gone
            // is left out and the save succeeds, as AMissingFileIsLeftOutOfEverySave shows.
            QDir().mkpath(added); // a folder where the file was
            concerned = QStringLiteral("new.mp4");
        }
        const auto result = ProjectPackage::saveAndLoadDocumentAtPath(package, roots);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.step, QLatin1String(c.step));
        EXPECT_TRUE(result.file.contains(concerned)) << result.file.toStdString();
        EXPECT_TRUE(result.message.contains(concerned)) << result.message.toStdString();
        // The new name has not reached the disk, so the project must still count as edited.
        EXPECT_TRUE(roots.isDocumentEdited());
        EXPECT_EQ(snapshotOf(package), saved.files);
        expectLoadsComplete(package, saved.archive);
        expectNoLeftovers(package);
    }
}

// Kills a save halfway, so that no cleanup code can run, and then checks who removes the folder it
// left and when that folder has to be spared.
TEST(ProjectPackage, AKilledSaveLeavesThePreviousPackage)
{
    SavedSample saved(QStringLiteral("package-killed"));
    ASSERT_TRUE(saved.first.ok) << saved.first.message.toStdString();
    Sample &s = saved.s;
    ProjectRoots &roots = saved.roots;
    const QString package = saved.package;
    s.listPage2->setName(QStringLiteral("changed"));

    // The save runs in a child process so that it can be killed without ending the test. The child
    // starts with a copy of the parent's memory, including the new page name.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test runner, or the remaining tests would run twice. If
    // the kill does not come, it ends through _exit with status 0, and the parent's check for a
    // signal fails.
    if (child == 0) {
        // Killed after the second copy is in place.
        int copies = 0;
        ProjectPackage::saveAndLoadDocumentAtPath(package, roots, [&](const QString &) {
            if (++copies == 2)
                ::raise(SIGKILL);
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The signal number can be read from the status only if a signal ended the child, so this is
    // asserted first.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(snapshotOf(package), saved.files);
    const QFileInfo info(package);
    // Reads the folder afresh on each call. The Hidden filter is needed because the names start
    // with a dot, and the fixed prefix fits because SavedSample names its package p.
    const auto left = [&] {
        QStringList names;
        for (const QString &name :
            QDir(info.absolutePath()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            if (name.startsWith(QStringLiteral(".p.saving-")))
                names << name;
        return names;
    };
    // The killed save's folder stays until the next open or save, which removes it.
    EXPECT_EQ(left().size(), 1u);
    // The load inside this helper is the open that removes the folder, which is why the list is
    // expected to be empty right after it.
    expectLoadsComplete(package, saved.archive);
    EXPECT_TRUE(left().isEmpty());

    // A folder of a save under way (locked, here by this test) stays.
    const QString running = info.absolutePath() + QStringLiteral("/.p.saving-1");
    ASSERT_TRUE(QDir().mkpath(running));
    // A lock needs a descriptor, and a folder can only be opened for reading.
    const int fd = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // The lock belongs to this open of the folder and not to the process. A load in the same
    // process that opens the folder for itself therefore finds it locked, as it would with another
    // program's save. With LOCK_NB the test fails at once and does not hang if the lock is already
    // held.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ProjectRoots opened;
    ASSERT_TRUE(ProjectPackage::loadDocumentAtPath(package, opened).ok);
    EXPECT_EQ(left(), QStringList { QStringLiteral(".p.saving-1") });
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(package, roots).ok);
    // The save must also have removed its own working folder, so that the locked one is the only
    // name left.
    EXPECT_EQ(left(), QStringList { QStringLiteral(".p.saving-1") });
    ::close(fd);
    // Once no save holds it, the next open takes it too.
    ASSERT_TRUE(ProjectPackage::loadDocumentAtPath(package, opened).ok);
    // Closing the only descriptor released the lock. The folder has the same name as before, so it
    // is the lock and not the name that decides whether it stays.
    EXPECT_TRUE(left().isEmpty());
}

// Raises the cancel flag from the callback of the first copy, when some of the work is done and
// some is still to come. The result must be a failure with its own step, and package and edited
// mark must stay as they were.
TEST(ProjectPackage, ACancelledSaveKeepsThePreviousPackage)
{
    SavedSample saved(QStringLiteral("package-cancel"));
    ASSERT_TRUE(saved.first.ok) << saved.first.message.toStdString();
    ProjectRoots &roots = saved.roots;
    saved.s.listPage1->setName(QStringLiteral("changed"));
    roots.setDocumentEdited(true);
    // Declared outside the call because the callback sets it while the save reads it through the
    // pointer.
    ProjectPackage::CancelFlag cancel { false };
    int copies = 0;
    const auto result = ProjectPackage::saveAndLoadDocumentAtPath(
        saved.package, roots,
        [&](const QString &) {
            ++copies;
            cancel = true;
        },
        &cancel);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.step, QStringLiteral("cancel"));
    EXPECT_EQ(copies, 1) << "it stops before the next copy";
    EXPECT_TRUE(roots.isDocumentEdited());
    EXPECT_EQ(snapshotOf(saved.package), saved.files);
    expectLoadsComplete(saved.package, saved.archive);
    expectNoLeftovers(saved.package);
}

// A save clears the edited mark only once it has written the project, and only the edits it
// wrote: one marked while it runs keeps the mark.
TEST(ProjectPackage, ASaveClearsOnlyTheEditsItWrote)
{
    SavedSample saved(QStringLiteral("package-edits"));
    ASSERT_TRUE(saved.first.ok) << saved.first.message.toStdString();
    ProjectRoots &roots = saved.roots;
    struct Case
    {
        const char *what;
        // Whether the copy callback marks the project as edited again during the save.
        bool editWhileSaving;
        bool editedAfter;
    };
    const Case cases[] = {
        { "no edit while saving", false, false },
        { "an edit while saving", true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, since the save of the case before may have cleared it.
        roots.setDocumentEdited(true);
        bool markedDuringSave = false;
        const auto result
            = ProjectPackage::saveAndLoadDocumentAtPath(saved.package, roots, [&](const QString &) {
                  // Read before the callback sets the mark itself, otherwise the second case would
                  // only see its own edit. Once true it stays true, so one callback that finds the
                  // mark is enough.
                  markedDuringSave = markedDuringSave || roots.isDocumentEdited();
                  if (c.editWhileSaving)
                      roots.setDocumentEdited(true);
              });
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_TRUE(markedDuringSave) << "the mark stays until the save has succeeded";
        // In the second case the mark is set while it is already set, so its value does not change
        // during the save. The save must still recognise a new edit; comparing the mark before and
        // after would not reveal one.
        EXPECT_EQ(roots.isDocumentEdited(), c.editedAfter);
    }
}

// Opens a package, deletes the imported files and saves the package over itself. The copies must
// survive although the package being replaced is their only source.
TEST(ProjectPackage, SavingAnOpenedProjectKeepsItsCopies)
{
    SavedSample saved(QStringLiteral("package-resave"));
    ASSERT_TRUE(saved.first.ok) << saved.first.message.toStdString();
    const QString package = saved.package;

    ProjectRoots opened;
    ASSERT_TRUE(ProjectPackage::loadDocumentAtPath(package, opened).ok);
    // The imported files are gone: the package holds the only copies.
    QDir(saved.s.mediaFolder).removeRecursively();
    opened.dateResource()->dvdPageArray().at(0)->setName(QStringLiteral("renamed"));
    // An uncommon mode, so that a new folder with ordinary default permissions could not pass for
    // the old one.
    ASSERT_EQ(::chmod(QFile::encodeName(package).constData(), 0751), 0);
    const auto again = ProjectPackage::saveAndLoadDocumentAtPath(package, opened);
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    struct stat st
    {
    };
    ::stat(QFile::encodeName(package).constData(), &st);
    // The mask keeps the set-id and sticky bits as well as the nine permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0751u); // the package keeps its mode
    // but not set-id bits or writing by everyone.
    ASSERT_EQ(::chmod(QFile::encodeName(package).constData(), 04777), 0);
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(package, opened).ok);
    ::stat(QFile::encodeName(package).constData(), &st);
    // From 04777 the save drops the set-user-id bit 04000 and write access for others 0002, which
    // leaves 0775. Write access for the group stays.
    EXPECT_EQ(st.st_mode & 07777, 0775u);
    ProjectRoots reopened;
    const auto loaded = ProjectPackage::loadDocumentAtPath(package, reopened);
    ASSERT_TRUE(loaded.ok);
    EXPECT_TRUE(loaded.missingFiles.empty());
    EXPECT_EQ(reopened.dateResource()->dvdPageArray().at(0)->name(), QStringLiteral("renamed"));
    // Both projects now describe the package as saved last, so their archives must be the same
    // bytes.
    expectSameArchive(opened.snapshot(), reopened.snapshot(), QStringLiteral("package-resave"));
}

TEST(ProjectPackage, OpenedPagesKeepTheirBackgroundSlideshowOrGetTheDefaultOne)
{
    Sample s = ProjectFixtures::buildSample(QStringLiteral("package-drawers"));
    // A page saved without a drawer (by an older version, say) showing no background.
    s.sub1->setMenu_drawer(nullptr);
    // The flag asks for a drawer that the page does not have. The open must turn it off when it
    // supplies the default, or the page would show an empty slideshow and hide its background
    // picture.
    s.sub1->setUse_menu_drawer(true);
    ProjectRoots roots;
    roots.setRoots(s.roots);
    const QString package
        = TestSupport::freshFolder(QStringLiteral("package-drawers/out")) + QStringLiteral("/p");
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(package, roots).ok);

    ProjectRoots opened;
    const auto loaded = ProjectPackage::loadDocumentAtPath(package, opened);
    ASSERT_TRUE(loaded.ok) << loaded.message.toStdString();
    const auto pages = opened.dvd()->pageArray();
    ASSERT_EQ(pages.size(), 3u);
    // The slideshow comes back whole.
    const auto slideshow = std::dynamic_pointer_cast<BackgroundRenderData>(pages[2]->menu_drawer());
    // The cast gives null both for a page without a drawer and for a drawer of another class, so
    // this one check covers both.
    ASSERT_TRUE(slideshow);
    EXPECT_TRUE(pages[2]->use_menu_drawer());
    EXPECT_EQ(slideshow->renderName(), s.pageSlideshow->renderName());
    ASSERT_EQ(slideshow->imageItemArray().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto picture = slideshow->imageItemArray()[i];
        const auto original = s.pageSlideshow->imageItemArray()[i];
        EXPECT_EQ(picture->path(), original->path());
        // The previews are compared by size and not by pixels.
        EXPECT_EQ(picture->previewImage16_9().size(), original->previewImage16_9().size());
        EXPECT_EQ(picture->previewImage4_3().size(), original->previewImage4_3().size());
    }
    // The page without one gets the default and shows its background picture again.
    const auto given = std::dynamic_pointer_cast<BackgroundRenderData>(pages[1]->menu_drawer());
    ASSERT_TRUE(given);
    // The page was saved with this flag on, so the open itself must have changed it.
    EXPECT_FALSE(pages[1]->use_menu_drawer());
    EXPECT_EQ(given->renderName(), QStringLiteral("Dissolve"));
    EXPECT_EQ(given->everyImageDuration(), 3.0);
    EXPECT_EQ(given->everyRenderDuration(), 0.8);
    EXPECT_TRUE(given->useRenderDurAsMenuDur());
    // The default has settings but no pictures, which is why the page must not use it yet.
    EXPECT_TRUE(given->imageItemArray().empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<BackgroundRenderData>(pages[0]->menu_drawer()));
}

// A copy is named by the digest of the imported path, so a different file at the same path has the
// same copy name. The save must notice the new content under the old name.
TEST(ProjectPackage, AFileReplacedAtItsPathAndImportedAgainReplacesTheStaleCopy)
{
    SavedSample saved(QStringLiteral("package-stale"));
    ASSERT_TRUE(saved.first.ok) << saved.first.message.toStdString();
    Sample &s = saved.s;
    ProjectRoots &roots = saved.roots;
    const QString package = saved.package;
    const QString copy
        = package + QStringLiteral("/dvd-file/") + ProjectFileNames::sourceCopyName(s.videoB);
    const QByteArray oldBytes = TestSupport::readFile(copy);

    // The user replaces the file at its path with another one and imports it again.
    const QString replacement = ProjectFixtures::copyInto(
        ProjectFixtures::shortVideo(), s.mediaFolder, QStringLiteral("replacement.tmp"));
    // Renaming puts a new file at the path and leaves the old one alone. Since the copy is a hard
    // link to the old file, writing into videoB would have changed the copy as well, and there
    // would be nothing stale to replace.
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(),
                  QFile::encodeName(s.videoB).constData()),
        0);
    const QByteArray newBytes = TestSupport::readFile(s.videoB);
    ASSERT_NE(newBytes, oldBytes);
    auto again = SectionDataResource::resourceWithPath(s.videoB);
    // Two resources now lead to the same copy name: the earlier one, whose source is the old copy
    // in the package, and this one, whose source is the new file. The new file must win.
    s.roots.dateResource->addSectionDataResourceToArray(again);
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(package, roots).ok);
    EXPECT_EQ(TestSupport::readFile(copy), newBytes);
    EXPECT_EQ(again->fileSource()->path(), copy);
    // Still four files, because the new import takes over the name of the old copy.
    EXPECT_EQ(TestSupport::filesIn(package + QStringLiteral("/dvd-file")).size(), 4);
}

TEST(ProjectPackage, MissingCopiesAreListed)
{
    SavedSample saved(QStringLiteral("package-missing"));
    ASSERT_TRUE(saved.first.ok) << saved.first.message.toStdString();
    Sample &s = saved.s;
    const QString package = saved.package;
    // Taken from the sample because its saved name is needed to delete the copy, and again later
    // to build the expected entry.
    const auto photo = s.slideshowSource->imageSource()->mtAryPhotoItems().at(1);
    // Video A's copy is gone but its imported file is there; video B and the page music
    // are gone everywhere; so is a photo's copy.
    QFile::remove(
        package + QStringLiteral("/dvd-file/") + ProjectFileNames::sourceCopyName(s.videoA));
    QFile::remove(
        package + QStringLiteral("/dvd-file/") + ProjectFileNames::sourceCopyName(s.videoB));
    QFile::remove(s.videoB);
    // Only the copy in the package is removed; the file at s.pageMusic stays on disk. The entry is
    // still expected among the missing ones.
    QFile::remove(
        package + QStringLiteral("/dvd-file/") + ProjectFileNames::sourceCopyName(s.pageMusic));
    QFile::remove(package + QStringLiteral("/slideshow-photo/") + photo->strSavedName());

    ProjectRoots opened;
    const auto loaded = ProjectPackage::loadDocumentAtPath(package, opened);
    ASSERT_TRUE(loaded.ok);
    // Each entry is joined with its display name, so one comparison covers both. A set ignores
    // order and merges repeats, which matters for the music that two pages share.
    std::set<QString> missing;
    for (const auto &file : loaded.missingFiles)
        missing.insert(file.entry + QLatin1Char(' ') + file.name);
    EXPECT_EQ(missing,
        (std::set<QString> { QStringLiteral("dvd-file/")
                + ProjectFileNames::sourceCopyName(s.videoB) + QStringLiteral(" beach"),
            QStringLiteral("dvd-file/") + ProjectFileNames::sourceCopyName(s.pageMusic)
                + QStringLiteral(" theme"),
            QStringLiteral("slideshow-photo/") + photo->strSavedName() + QLatin1Char(' ')
                + photo->strImageName() }));
    const auto sections = opened.dateResource()->sectionDataResourceArray();
    EXPECT_EQ(sections.at(0)->fileSource()->path(), s.videoA); // the imported file instead
    // Video A has a movie again through its imported file, while video B has neither file. Its
    // clip stays in the project without a movie.
    EXPECT_TRUE(sections.at(0)->mediaSectionArray().at(0)->associatedMedia()->vcmovie());
    EXPECT_FALSE(sections.at(1)->mediaSectionArray().at(0)->associatedMedia()->vcmovie());
}

// A package whose entry is a link to a file outside it: the project opens without it, and
// nothing is pointed at that file.
TEST(ProjectPackage, AnEntryLinkedOutsideThePackageIsNotRead)
{
    SavedSample saved(QStringLiteral("package-linked"));
    ASSERT_TRUE(saved.first.ok) << saved.first.message.toStdString();
    const QString outside = ProjectFixtures::copyInto(ProjectFixtures::video(),
        TestSupport::freshFolder(QStringLiteral("package-linked/outside")),
        QStringLiteral("secret.mp4"));
    const QString entry = saved.s.sourceB->fileSource()->packageEntry();
    const QString photoEntry = QStringLiteral("slideshow-photo/")
        + saved.s.slideshowSource->imageSource()->mtAryPhotoItems().at(0)->strSavedName();
    QFile::remove(saved.s.videoB); // no imported file to fall back on
    // One entry is a clip source and the other a slideshow photo, which are kept in different
    // folders and reported through different objects.
    for (const QString &linked : { entry, photoEntry }) {
        // The regular copy has to go first, because a link cannot be created under a name that is
        // taken.
        QFile::remove(saved.package + QLatin1Char('/') + linked);
        ASSERT_TRUE(QFile::link(outside, saved.package + QLatin1Char('/') + linked));
    }

    ProjectRoots opened;
    const auto loaded = ProjectPackage::loadDocumentAtPath(saved.package, opened);
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(loaded.missingFiles.size(), 2u);
    // The order is fixed here: the clip source comes before the photo.
    EXPECT_EQ(loaded.missingFiles[0].entry, entry);
    EXPECT_EQ(loaded.missingFiles[1].entry, photoEntry);
    const auto sections = opened.dateResource()->sectionDataResourceArray();
    // The path is empty and does not lead to the link, so no later step can open the outside file
    // through it.
    EXPECT_TRUE(sections.at(1)->fileSource()->path().isEmpty());
    EXPECT_FALSE(sections.at(1)->mediaSectionArray().at(0)->associatedMedia()->vcmovie());
    EXPECT_TRUE(sections.at(2)->imageSource()->mtAryPhotoItems().at(0)->strImagePath().isEmpty());

    // Saved, the rest is written and the outside file is neither read into the package
    // nor written; the two stay missing.
    const QByteArray outsideBytes = TestSupport::readFile(outside);
    const auto again = ProjectPackage::saveAndLoadDocumentAtPath(saved.package, opened);
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    // This check follows links, and the target still exists, so a link carried over into the new
    // package would be reported as existing.
    EXPECT_FALSE(QFileInfo(saved.package + QLatin1Char('/') + entry).exists());
    EXPECT_EQ(TestSupport::readFile(outside), outsideBytes);
    ProjectRoots reopened;
    const auto back = ProjectPackage::loadDocumentAtPath(saved.package, reopened);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.missingFiles.size(), 2u);

    // Written in place, a "project.data" that links out of the package is refused.
    const QString victim = QFileInfo(outside).absolutePath() + QStringLiteral("/victim.data");
    ASSERT_TRUE(TestSupport::writeFile(victim, "not the project's"));
    QFile::remove(saved.package + kArchive);
    ASSERT_TRUE(QFile::link(victim, saved.package + kArchive));
    // This call writes into the existing package from a snapshot, unlike
    // saveAndLoadDocumentAtPath, which puts a new folder in place of the old one. Here the link is
    // really met on the way to the archive, and the save stops at the archive step.
    const auto inPlace = ProjectPackage::saveDocumentAtPath(saved.package, reopened.snapshot());
    EXPECT_FALSE(inPlace.ok);
    EXPECT_EQ(inPlace.step, QStringLiteral("archive"));
    EXPECT_EQ(TestSupport::readFile(victim), QByteArray("not the project's"));
    // The link itself must also remain, so the refused save has neither followed it nor replaced
    // it with a file.
    EXPECT_TRUE(QFileInfo(saved.package + kArchive).isSymLink());
}

// A file gone from the package and from where it was imported: the project opens and
// lists it, and every later save, in place or elsewhere, writes the rest.
TEST(ProjectPackage, AMissingFileIsLeftOutOfEverySave)
{
    SavedSample saved(QStringLiteral("package-gone"));
    ASSERT_TRUE(saved.first.ok) << saved.first.message.toStdString();
    Sample &s = saved.s;
    const QString entryB = s.sourceB->fileSource()->packageEntry();
    const auto photo = s.slideshowSource->imageSource()->mtAryPhotoItems().at(0);
    const QString photoEntry = QStringLiteral("slideshow-photo/") + photo->strSavedName();
    QFile::remove(saved.package + QLatin1Char('/') + entryB);
    QFile::remove(s.videoB);
    QFile::remove(saved.package + QLatin1Char('/') + photoEntry);

    ProjectRoots opened;
    const auto loaded = ProjectPackage::loadDocumentAtPath(saved.package, opened);
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(loaded.missingFiles.size(), 2u);
    // A new import whose file goes before the save is left out as well.
    const QString added = ProjectFixtures::copyInto(
        ProjectFixtures::video(), s.mediaFolder, QStringLiteral("new.mp4"));
    const auto addedSource = SectionDataResource::resourceWithPath(added);
    opened.dateResource()->addSectionDataResourceToArray(addedSource);
    // Removed only after the resource was made from it. It was not yet copied into any package, so
    // neither a copy nor an original is left.
    QFile::remove(added);

    const QString elsewhere
        = TestSupport::freshFolder(QStringLiteral("package-gone/as")) + QStringLiteral("/other");
    // The three rounds use the same opened project. After the second round its sources point at
    // the other package, so the third must bring the files back from there into the first one.
    for (const QString &package : { saved.package, elsewhere, saved.package }) {
        SCOPED_TRACE(package.toStdString());
        const auto again = ProjectPackage::saveAndLoadDocumentAtPath(package, opened);
        ASSERT_TRUE(again.ok) << again.message.toStdString();
        ProjectRoots reopened;
        const auto back = ProjectPackage::loadDocumentAtPath(package, reopened);
        ASSERT_TRUE(back.ok) << back.message.toStdString();
        std::set<QString> missing;
        for (const auto &file : back.missingFiles)
            missing.insert(file.entry);
        // The two files lost at the start and the new import must be listed after each round,
        // which shows that a save leaves out the file but keeps the object that names it.
        EXPECT_EQ(missing,
            (std::set<QString> { entryB, photoEntry, addedSource->fileSource()->packageEntry() }));
        EXPECT_TRUE(QFileInfo(package + QLatin1Char('/') + s.sourceA->fileSource()->packageEntry())
                        .isFile());
        // Each file that is present was found inside the package, with no imported original
        // standing in for it.
        EXPECT_TRUE(back.outsideFiles.empty());
        expectNoLeftovers(package);
    }
}

// A subtitle file is copied like any source; after a save the clip reads the copy, so the
// file chosen may go, and the copy keeps the name made when it was chosen.
TEST(ProjectPackage, ASubtitleFileIsReadFromThePackageAfterASave)
{
    // The saves below are ordered so that each removes one place the subtitle could still be read
    // from: first the chosen file, then the first package.
    SavedSample saved(QStringLiteral("package-subtitle"));
    ASSERT_TRUE(saved.first.ok) << saved.first.message.toStdString();
    Sample &s = saved.s;
    const QString chosen = ProjectFixtures::copyInto(
        ProjectFixtures::latin1Subtitle(), s.mediaFolder, QStringLiteral("words.srt"));
    const auto clip = s.clipB->vcmovie();
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->openSubtitlePath(chosen));
    // Computed from the path the user chose. After a save the clip reads the copy, whose own path
    // would give another digest, so later saves have to keep the recorded name and not work it out
    // again.
    const QString copyName = ProjectFileNames::sourceCopyName(chosen);
    const QString first = saved.package;
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(first, saved.roots).ok);
    EXPECT_EQ(clip->subtitlePath(), first + QStringLiteral("/dvd-file/") + copyName);

    QFile::remove(chosen);
    // The chosen file is gone, so the subtitle can only come from the copy in the very package
    // that is being replaced.
    const auto inPlace = ProjectPackage::saveAndLoadDocumentAtPath(first, saved.roots);
    ASSERT_TRUE(inPlace.ok) << inPlace.message.toStdString();
    // Saved as another package, then the first one removed.
    const QString second = TestSupport::freshFolder(QStringLiteral("package-subtitle/as"))
        + QStringLiteral("/second");
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(second, saved.roots).ok);
    // The second package must be complete in itself; a clip still reading from the first would
    // fail in the next save.
    QDir(first).removeRecursively();
    const auto again = ProjectPackage::saveAndLoadDocumentAtPath(second, saved.roots);
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    ASSERT_TRUE(s.clipB->subtitleFileSource());
    EXPECT_EQ(s.clipB->subtitleFileSource()->savedFileName(), copyName);
    EXPECT_EQ(clip->subtitlePath(), second + QStringLiteral("/dvd-file/") + copyName);
    // Exactly one copy, under the unchanged name.
    EXPECT_EQ(TestSupport::filesIn(second + QStringLiteral("/dvd-file")).count(copyName), 1);

    ProjectRoots reopened;
    const auto back = ProjectPackage::loadDocumentAtPath(second, reopened);
    ASSERT_TRUE(back.ok);
    EXPECT_TRUE(back.missingFiles.empty());
    const auto clips = reopened.dateResource()->allMediaData();
    // The clip is found by its subtitle path, so the test does not depend on its place in the
    // list.
    const auto withSubtitle = std::find_if(clips.begin(), clips.end(),
        [](const auto &c) { return c->vcmovie() && !c->vcmovie()->subtitlePath().isEmpty(); });
    ASSERT_NE(withSubtitle, clips.end());
    EXPECT_EQ((*withSubtitle)->vcmovie()->subtitlePath(),
        second + QStringLiteral("/dvd-file/") + copyName);
}

// The digest of a path is no secret: a missing copy is replaced by the clip's imported file
// only when that is the file recorded, and the open says which files come from outside.
TEST(ProjectPackage, OnlyTheRecordedFileStandsInForAMissingCopy)
{
    SavedSample saved(QStringLiteral("package-standin"));
    ASSERT_TRUE(saved.first.ok) << saved.first.message.toStdString();
    Sample &s = saved.s;
    const QString package = saved.package;
    // The entry is the path inside the package, needed to delete the copy and to recognise it in
    // the list of missing files.
    const QString entryA = s.sourceA->fileSource()->packageEntry();
    const QString base = QFileInfo(package).absolutePath();

    // The imported file itself: it stands in, and is listed.
    QFile::remove(package + QLatin1Char('/') + entryA);
    {
        // The block gives each opening its own roots, so nothing resolved in one attempt carries
        // over to the next.
        ProjectRoots opened;
        const auto loaded = ProjectPackage::loadDocumentAtPath(package, opened);
        ASSERT_TRUE(loaded.ok);
        EXPECT_TRUE(loaded.missingFiles.empty());
        // The clip works, so the file is not missing, but it is reported apart because the project
        // now depends on something outside its package.
        ASSERT_EQ(loaded.outsideFiles.size(), 1u);
        EXPECT_EQ(loaded.outsideFiles[0].path, s.videoA);
        EXPECT_EQ(opened.dateResource()->sectionDataResourceArray().at(0)->fileSource()->path(),
            s.videoA);
    }
    // Another file at that path (of another size) does not.
    const QString other = ProjectFixtures::copyInto(
        ProjectFixtures::shortVideo(), s.mediaFolder, QStringLiteral("other.tmp"));
    // The path is still the recorded one, but the file behind it has changed. Rename replaces the
    // imported file in one step.
    ASSERT_EQ(
        ::rename(QFile::encodeName(other).constData(), QFile::encodeName(s.videoA).constData()), 0);
    {
        ProjectRoots opened;
        const auto loaded = ProjectPackage::loadDocumentAtPath(package, opened);
        ASSERT_TRUE(loaded.ok);
        EXPECT_TRUE(loaded.outsideFiles.empty());
        ASSERT_EQ(loaded.missingFiles.size(), 1u);
        EXPECT_EQ(loaded.missingFiles[0].entry, entryA);
    }

    // A crafted project naming a private file as every clip's imported file, with a copy
    // name made from its path: it opens with the copies missing, and the next save takes
    // nothing of that file into the package.
    const QString privateFile = ProjectFixtures::copyInto(ProjectFixtures::video(),
        TestSupport::freshFolder(QStringLiteral("package-standin/home")),
        QStringLiteral("private.mov"));
    // The fixed old modification time tells this file apart from the recorded ones even where its
    // size is the same, since it is made from the sample video.
    ASSERT_EQ(TestSupport::runProgram(QStringLiteral("touch"),
                  { QStringLiteral("-d"), QStringLiteral("2001-02-03 04:05:06"), privateFile })
                  .exitCode,
        0);
    const QString crafted = base + QStringLiteral("/crafted");
    QDir().mkpath(crafted);
    const QString step = base + QStringLiteral("/step.data");
    // Each call makes one kind of change, so the two changes are chained through step.data: first
    // the path of the clips, then the copy name of the file sources.
    ASSERT_TRUE(ProjectFixtures::craftArchive(
        package + kArchive, step, { "set", "MediaData", "path", "\"" + privateFile + "\"" }));
    ASSERT_TRUE(ProjectFixtures::craftArchive(step, crafted + kArchive,
        { "set", "DVDFileSource", "savedFileName",
            "\"" + ProjectFileNames::sourceCopyName(privateFile) + "\"" }));
    ProjectRoots opened;
    const auto loaded = ProjectPackage::loadDocumentAtPath(crafted, opened);
    ASSERT_TRUE(loaded.ok) << loaded.message.toStdString();
    // Nothing was copied into the crafted package except the archive. The sources must therefore
    // be missing, and none may be satisfied by the private file.
    EXPECT_TRUE(loaded.outsideFiles.empty());
    EXPECT_FALSE(loaded.missingFiles.empty());
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(crafted, opened).ok);
    EXPECT_FALSE(QFileInfo(
        crafted + QStringLiteral("/dvd-file/") + ProjectFileNames::sourceCopyName(privateFile))
                     .exists());
    // The check by name above would not notice the file under another name. A hard link has the
    // same inode whatever it is called.
    for (const QString &name : TestSupport::filesIn(crafted + QStringLiteral("/dvd-file")))
        EXPECT_NE(inodeOf(crafted + QStringLiteral("/dvd-file/") + name), inodeOf(privateFile));

    // A project of an older version, without the record, still opens whole.
    const QString older = base + QStringLiteral("/older");
    // Copied as the package stands now, without the copy of video A that was removed at the
    // beginning.
    ASSERT_EQ(
        TestSupport::runProgram(QStringLiteral("cp"), { QStringLiteral("-a"), package, older })
            .exitCode,
        0);
    ASSERT_TRUE(ProjectFixtures::craftArchive(
        package + kArchive, step, { "drop", "DVDFileSource", "fileSize" }));
    ASSERT_TRUE(ProjectFixtures::craftArchive(
        step, older + kArchive, { "drop", "DVDFileSource", "fileModificationTime" }));
    ProjectRoots old;
    const auto oldLoaded = ProjectPackage::loadDocumentAtPath(older, old);
    ASSERT_TRUE(oldLoaded.ok) << oldLoaded.message.toStdString();
    // There is a file at the path of video A, but without a record it cannot be recognised as the
    // imported one, so it is not used.
    EXPECT_EQ(oldLoaded.missingFiles.size(), 1u); // the copy removed above
    // Entries are resolved against the package being opened, so the source leads into the copied
    // folder and not into the one it was copied from.
    EXPECT_TRUE(
        old.dateResource()->sectionDataResourceArray().at(1)->fileSource()->path().startsWith(
            older));
}

// Each value the open checks is held within the same bounds when it is set, so a save
// always opens again, with the bounded value.
TEST(ProjectPackage, ValuesSetBeyondWhatAProjectKeepsAreSavedBoundedAndOpen)
{
    Sample s = ProjectFixtures::buildSample(QStringLiteral("package-bounded"));
    const auto clip = s.clipB->vcmovie();
    ASSERT_TRUE(clip);
    clip->setWatermarkTextFont(QFont(QStringLiteral("DejaVu Sans"), 1200));
    auto region = std::make_shared<MosaicItem>();
    region->setStartTime(500000);
    // The largest possible value, so that adding anything to it would overflow. It has to come
    // back as the finite bound.
    region->setEndTime(std::numeric_limits<int64_t>::max()); // to the end of the clip
    clip->setMosaicArray({ region });
    // Builds a text item whose two halves refer to each other: the item has the text as its
    // source, and the text has the item as its medium. The caller passes only the words and the
    // font, the two values that are bounded.
    const auto textItem = [](const QString &words, const QFont &font) {
        auto text = std::make_shared<EffectTextImage>();
        text->setTextString(words);
        text->setTextFont(font);
        auto item = std::make_shared<DVDPageItem>();
        item->setType(DVDPageItem::StaticText);
        text->setMedia(item);
        item->setTextSource(text);
        return item;
    };
    auto items = s.top2->itemArray();
    // One character over the limit, so exactly one has to be cut off.
    items.push_back(
        textItem(QString(EffectTextImage::maxTextLength + 1, QLatin1Char('x')), QFont()));
    items.push_back(textItem(QStringLiteral("Big"), QFont(QStringLiteral("DejaVu Sans"), 1200)));
    s.top2->setItemArray(items);
    // Menu lengths are in seconds and the bound is 100 hours, which is 360,000 s. The 400,000 set
    // here is about 111 hours and comes back as the bound.
    s.top1->setMenuDuration(400000);
    // Below the lower end, so it comes back as 0 and not as a refused project.
    s.sub1->setMenuDuration(-5);
    s.titleItem1->setTitleVideoImageTime(-3000000); // the excerpt starts before the clips

    ProjectRoots roots;
    roots.setRoots(s.roots);
    const QString package
        = TestSupport::freshFolder(QStringLiteral("package-bounded/out")) + QStringLiteral("/p");
    const auto saved = ProjectPackage::saveAndLoadDocumentAtPath(package, roots);
    ASSERT_TRUE(saved.ok) << saved.message.toStdString();
    ProjectRoots opened;
    const auto loaded = ProjectPackage::loadDocumentAtPath(package, opened);
    ASSERT_TRUE(loaded.ok) << loaded.message.toStdString();

    const auto pages = opened.dvd()->pageArray();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0]->menuDuration(), ArchivedValues::maxMediaSeconds);
    EXPECT_EQ(pages[1]->menuDuration(), 0.0);
    EXPECT_EQ(pages[0]->itemArray().at(0)->titleVideoImageTime(), -3000000);
    const auto openedItems = pages[2]->itemArray();
    ASSERT_GE(openedItems.size(), 2u);
    // The two text items were appended last, the long text before the big font, so they are found
    // from the end whatever items the page had already.
    const auto longText = openedItems[openedItems.size() - 2]->textSource();
    const auto bigText = openedItems.back()->textSource();
    ASSERT_TRUE(longText && bigText);
    EXPECT_EQ(longText->textString().size(), EffectTextImage::maxTextLength);
    EXPECT_EQ(bigText->textFont().pointSizeF(), ArchivedValues::maxFontPointSize);
    const auto clips = opened.dateResource()->allMediaData();
    // The clip is recognised by its mosaic region. The same clip was given the watermark font, so
    // both bounds can be read from it.
    const auto withWatermark = std::find_if(clips.begin(), clips.end(),
        [](const auto &c) { return c->vcmovie() && !c->vcmovie()->mosaicArray().empty(); });
    ASSERT_NE(withWatermark, clips.end());
    const auto openedClip = (*withWatermark)->vcmovie();
    EXPECT_EQ(openedClip->watermarkTextFont().pointSizeF(), ArchivedValues::maxFontPointSize);
    EXPECT_EQ(openedClip->mosaicArray().at(0)->startTime(), 500000);
    EXPECT_EQ(openedClip->mosaicArray().at(0)->endTime(), ArchivedValues::maxMediaTime);
}

// Changes one thing at a time in a good archive and checks that the open refuses it, says why,
// gives back an empty project and leaves the files as they were.
TEST(ProjectPackage, CraftedProjectsAreRefusedWithNothingReadOrWritten)
{
    Sample s = ProjectFixtures::buildSample(QStringLiteral("package-crafted"));
    ProjectRoots roots;
    roots.setRoots(s.roots);
    const QString base = TestSupport::freshFolder(QStringLiteral("package-crafted/out"));
    const QString good = base + QStringLiteral("/good");
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(good, roots).ok);
    // What a crafted name would reach from inside the package.
    const QString outside = TestSupport::freshFolder(QStringLiteral("package-crafted/outside"));
    ASSERT_TRUE(
        TestSupport::writeFile(outside + QStringLiteral("/victim.mov"), "not the project's"));
    // Taken before the cases run, so that a change to the neighbouring folder by any one of them
    // is noticed.
    const auto outsideBefore = snapshotOf(outside);

    struct Case
    {
        const char *what;
        QStringList operation; // for craft_archive.py; empty: raw bytes below
        QByteArray bytes;
        // A piece of text that the message of the refused open must contain, so that a case cannot
        // pass because of some unrelated error.
        const char *reason;
    };
    // A well-formed digest, so that the name built from it fails only because of the path that
    // follows.
    const QString digest = ProjectFileNames::shaString(QStringLiteral("x"));
    // The large numbers are chosen to survive decoding: 9000000000000000000 still fits a signed
    // 64-bit integer and 1e300 a double, so only the range check can refuse them. A page holds 36
    // items, so 37 tests the first count over the limit and 10,000 a count far beyond it. The two
    // circles are structurally valid archives whose objects lead back to themselves.
    const Case cases[] = {
        { "a copy name climbing out",
            { "set", "DVDFileSource", "savedFileName", "\"../../../outside/victim.mov\"" }, {},
            "copy name" },
        { "an absolute copy name",
            { "set", "DVDFileSource", "savedFileName", "\"" + outside + "/victim.mov\"" }, {},
            "copy name" },
        { "a digest with a path behind it",
            { "set", "DVDFileSource", "savedFileName", "\"" + digest + "./../../x\"" }, {},
            "copy name" },
        { "a photo name climbing out",
            { "set", "PhotoItem", "PI_SavedImageName", "\"../../../outside/victim.mov\"" }, {},
            "saved name" },
        { "a number for a name", { "set", "DVDTitleData", "name", "5" }, {}, "name" },
        { "a string for a number", { "set", "DVDResource", "aspectType", "\"wide\"" }, {},
            "aspectType" },
        { "a string for a list", { "set", "DataResource", "dvdPageArray", "\"pages\"" }, {},
            "dvdPageArray" },
        { "a huge list", { "repeat", "DVDPageData", "titleDataArray", "20000" }, {}, "at most" },
        { "a range past any clip",
            { "set", "MediaSectionItem", "endTimeInMedia", "9000000000000000000" }, {},
            "100 hours" },
        { "a kept range of 1e300 s", { "set", "MovieTrimItem", "start", "1e300" }, {},
            "100 hours" },
        { "a negative menu length", { "set", "DVDPage", "menuDuration", "-1" }, {}, "100 hours" },
        { "a shadow blur of 100,000", { "set", "DVDPageItem", "shadowBlursizeValue", "100000" }, {},
            "shadowBlursizeValue" },
        { "a shadow 1e30 points off", { "set", "DVDPageItem", "shadowOffsetValue", "1e30" }, {},
            "shadowOffsetValue" },
        { "an item frame of 1e9 by 1e9",
            { "set", "DVDPageItem", "itemFrame", "\"{{0, 0}, {1000000000, 1000000000}}\"" }, {},
            "itemFrame" },
        { "10,000 items on a page", { "repeat", "DVDPage", "itemArray", "10000" }, {},
            "a page holds" },
        { "a page of more elements than a menu holds", { "repeat", "DVDPage", "itemArray", "37" },
            {}, "37 items, more than the 36 a page holds" },
        { "a clip that holds itself", { "own", "MediaData", "subMediaArray" }, {}, "circle" },
        { "a page that opens itself", { "own-key", "DVDPageItem", "subPage", "DVDPage" }, {},
            "circle" },
        { "a class a project never holds", { "rename", "DVDTitleData", "DVDMenuItem" }, {},
            "DVDMenuItem" },
        { "an unknown class", { "rename", "DVDTitleData", "NSTask" }, {}, "NSTask" },
        { "no archive", {}, "this is not a property list", "" },
        { "an empty file", {}, QByteArray(), "" },
        { "half an archive", {}, TestSupport::readFile(good + kArchive).left(2000), "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString package = base + QStringLiteral("/crafted");
        QDir(package).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(package));
        // These folders make the climbing names resolve. From out/crafted/dvd-file, three steps up
        // lead to package-crafted, where outside/victim.mov really exists, so a name that was
        // followed would find a file.
        for (const QString &sub : { QStringLiteral("dvd-file"), QStringLiteral("slideshow-photo") })
            QDir().mkpath(package + QLatin1Char('/') + sub);
        if (c.operation.isEmpty())
            ASSERT_TRUE(TestSupport::writeFile(package + kArchive, c.bytes));
        else
            ASSERT_TRUE(
                ProjectFixtures::craftArchive(good + kArchive, package + kArchive, c.operation));
        const auto packageBefore = snapshotOf(package);

        ProjectRoots opened;
        // The roots start with a full project, so the checks below can tell that the refused open
        // replaced it and did not just leave it alone.
        opened.setRoots(s.roots);
        const auto loaded = ProjectPackage::loadDocumentAtPath(package, opened);
        EXPECT_FALSE(loaded.ok);
        EXPECT_TRUE(loaded.message.contains(QLatin1String(c.reason)))
            << loaded.message.toStdString();
        // A usable empty project in place of the old one.
        const auto fresh = opened.snapshot();
        // Asserted first because the next lines go through both pointers.
        ASSERT_TRUE(fresh.dvd && fresh.dateResource);
        EXPECT_NE(fresh.dvd, s.roots.dvd);
        EXPECT_TRUE(fresh.dvd->pageArray().empty());
        EXPECT_TRUE(fresh.dateResource->sectionDataResourceArray().empty());
        EXPECT_EQ(snapshotOf(package), packageBefore);
        EXPECT_EQ(snapshotOf(outside), outsideBefore);
    }

    ProjectRoots none;
    const auto missing
        = ProjectPackage::loadDocumentAtPath(base + QStringLiteral("/no-package"), none);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.contains(QLatin1String("project.data")));
    // Even with no package at all the roots are filled, so a caller can go on working with an
    // empty project after a failed open.
    EXPECT_TRUE(none.dvd() && none.dateResource());
}

// A "project.data" that never ends, or is far larger than a project, is refused before a
// byte of it is read: a FIFO held the open for ever, /dev/zero read until memory ran out,
// and 300 MB of zeros read 952 MB before they were refused.
TEST(HostileInput, ProjectDataThatIsNoFileOrTooLargeIsRefusedUnread)
{
    const QString base = TestSupport::freshFolder(QStringLiteral("package-special"));
    const struct
    {
        const char *what;
        // Creates the special file at the path where the archive is expected, and returns whether
        // that worked.
        std::function<bool(const QString &)> make;
        const char *reason;
    } cases[] = {
        { "a FIFO",
            [](const QString &file) {
                // Opening a FIFO for reading waits until someone opens it for writing, which no
                // one does here.
                return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0;
            },
            "not a regular file" },
        { "a link to /dev/zero",
            [](const QString &file) { return QFile::link(QStringLiteral("/dev/zero"), file); },
            "not a regular file" },
        { "300 MB of zeros",
            [](const QString &file) {
                // Resizing sets the length without writing data, so the file is cheap to make. Its
                // 300,000,000 bytes are well over the limit of 64 MiB, which is 67,108,864 bytes.
                QFile sparse(file);
                return sparse.open(QIODevice::WriteOnly)
                    && sparse.resize(int64_t(300) * 1000 * 1000);
            },
            "the project is larger than 64 MiB" },
        { "a folder", [](const QString &file) { return QDir().mkpath(file); },
            "not a regular file" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The description doubles as the folder name. The one that contains /dev/zero has slashes
        // in it and so becomes several nested folders, which mkpath creates in one call.
        const QString package = base + QLatin1Char('/') + QLatin1String(c.what);
        ASSERT_TRUE(QDir().mkpath(package));
        ASSERT_TRUE(c.make(package + kArchive));
        // The folder is compared as a list and not with snapshotOf, which keeps the bytes of the
        // files: reading a FIFO or /dev/zero would not end.
        const QStringList before = TestSupport::treeOf(package);
        ProjectRoots opened;
        // Declared outside the measured function, so that the result is still there for the checks
        // after it.
        ProjectPackage::LoadResult loaded;
        const TestSupport::Cost cost = TestSupport::costOf(
            [&] { loaded = ProjectPackage::loadDocumentAtPath(package, opened); });
        EXPECT_FALSE(loaded.ok);
        EXPECT_TRUE(loaded.message.contains(QLatin1String(c.reason)))
            << loaded.message.toStdString();
        EXPECT_TRUE(opened.dvd() && opened.dateResource());
        // Time and memory are bounded separately, because waiting on a file costs time without
        // memory, while reading a huge one costs both.
        EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
        EXPECT_EQ(TestSupport::treeOf(package), before);
    }
}

// One page listed 9,999 times is opened once: its music was opened with FFmpeg and its
// custom button decoded again for every entry (115 s).
TEST(HostileInput, AnObjectListedManyTimesIsPreparedOnce)
{
    Sample s = ProjectFixtures::buildSample(QStringLiteral("package-repeated"));
    ProjectRoots roots;
    roots.setRoots(s.roots);
    const QString base = TestSupport::freshFolder(QStringLiteral("package-repeated/out"));
    const QString good = base + QStringLiteral("/good");
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(good, roots).ok);
    const QString package = base + QStringLiteral("/repeated");
    // The copies as saved, the archive crafted.
    for (const auto &[file, bytes] : snapshotOf(good)) {
        // The keys of the snapshot start with a slash, so they are appended directly. The parent
        // folder is made first because a file cannot be written into a folder that does not exist.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(package + file).absolutePath()));
        ASSERT_TRUE(TestSupport::writeFile(package + file, bytes));
    }
    // Reads the archive of the good package and writes the changed one over the copy made above,
    // so the good package is left as it was.
    ASSERT_TRUE(ProjectFixtures::craftArchive(good + kArchive, package + kArchive,
        { QStringLiteral("repeat"), QStringLiteral("DVDResource"), QStringLiteral("pageArray"),
            QStringLiteral("9999") }));
    ProjectRoots opened;
    ProjectPackage::LoadResult loaded;
    const TestSupport::Cost cost = TestSupport::costOf(
        [&] { loaded = ProjectPackage::loadDocumentAtPath(package, opened); });
    EXPECT_TRUE(loaded.ok) << loaded.message.toStdString();
    // The repeated entries are kept in the list and not merged; what happens once is the
    // preparation of the page behind them.
    ASSERT_EQ(opened.dvd()->pageArray().size(), 9999u);
    // First and last entry are the same object, so the reference was decoded once and then shared.
    EXPECT_EQ(opened.dvd()->pageArray().front(), opened.dvd()->pageArray().back());
    EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
    EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
}

// Checks the list of sources with its order, and then the two simplest targets for a save: a
// project without media, and a path where a file already is.
TEST(ProjectPackage, TheSourceListAndANewProject)
{
    Sample s = ProjectFixtures::buildSample(QStringLiteral("package-sources"));
    const auto sources = ProjectPackage::sourceList(s.roots);
    // Three section resources, the music once for each of the two pages that use it, and one
    // custom button make six. The list keeps the repeated music, although the package has a single
    // copy of it.
    ASSERT_EQ(sources.size(), 6u);
    EXPECT_EQ(sources[0].file, s.sourceA->fileSource());
    EXPECT_EQ(sources[1].file, s.sourceB->fileSource());
    // A slideshow is listed through its image source and not through a file, since it stands for
    // several photos and its music.
    EXPECT_EQ(sources[2].slideshow, s.slideshowSource->imageSource());
    EXPECT_EQ(sources[3].file, s.music->fileSource()); // the music of the first page
    EXPECT_EQ(sources[4].file, s.music->fileSource()); // and of the last page
    EXPECT_EQ(sources[5].file, s.customButton->fileSource());

    // A new project saves and opens.
    ProjectRoots roots;
    roots.setRoots(ProjectPackage::newProject());
    const QString package
        = TestSupport::freshFolder(QStringLiteral("package-new")) + QStringLiteral("/Untitled");
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(package, roots).ok);
    // A project without media has nothing to copy, so the archive is the only file.
    EXPECT_EQ(TestSupport::filesIn(package), QStringList { QStringLiteral("project.data") });
    ProjectRoots opened;
    ASSERT_TRUE(ProjectPackage::loadDocumentAtPath(package, opened).ok);
    expectSameArchive(roots.snapshot(), opened.snapshot(), QStringLiteral("package-new"));

    // Saved over a file the user chose to replace.
    const QString overFile = QFileInfo(package).absolutePath() + QStringLiteral("/a file");
    ASSERT_TRUE(TestSupport::writeFile(overFile, "replace me"));
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(overFile, roots).ok);
    // A file can exist below this path only if the path is now a folder, so the check also shows
    // that the old file was replaced by a package.
    EXPECT_TRUE(QFileInfo(overFile + kArchive).isFile());
    expectNoLeftovers(overFile);
}

} // namespace
