/*
 * Checks the steps that turn a test disc into menu streams, a DVD folder and an ISO image, running
 * them against the real spumux, dvdauthor and mkisofs or against shell scripts put in their place.
 * Small scope objects hold the work folder, the program search folders and the menu painter; the
 * last two are process-wide settings, emptied again when the scope ends. Burn joins a work folder
 * with a test disc, and its data moves in order: a stream per menu, a copied stream per title,
 * then the disc folder, then the image. The failure and cancel tests list the work folder to see
 * what a step left behind.
 */
#include "TestSupport.h"
#include "support/TestDisc.h"

#include <authoring/DVDFSMake.h>
#include <authoring/DVDImageMake.h>
#include <authoring/DVDMenuImageGenerator.h>
#include <authoring/DVDMenuMake.h>
#include <authoring/DVDProgramRunner.h>

#include <files/FileManagerExtention.h>
#include <graphics/GraphicsContext.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Platform::ObjectPtr;

// A fresh work folder in the private temporary area, removed afterwards.
struct WorkFolder
{
    // Stays empty when the folder could not be made. file("a") would then give "/a", so a test
    // that writes here has to check this first.
    QString path;
    WorkFolder()
    {
        // Makes the area private on the way.
        const QString probe = FileManagerExtention::tempFilePath(
            QStringLiteral("runners"), QStringLiteral("probe"));
        // Only the side effect of the call above is wanted, not the probe file.
        QFile::remove(probe);
        // mkdtemp writes the final name over the six X characters in place, so the template has to
        // be a writable byte array, and the path is read back from that same array.
        QByteArray name = QFile::encodeName(
            FileManagerExtention::tempFileDirectory(QStringLiteral("runners/workXXXXXX")));
        if (mkdtemp(name.data()))
            path = QFile::decodeName(name);
    }
    // Keep one object per folder: the destructor of a copy would remove the folder while the other
    // object still uses it.
    ~WorkFolder() { DVDProgramRunner::removeItemAtPath(path); }
    QString file(const QString &name) const { return path + QLatin1Char('/') + name; }
    QStringList entries() const
    {
        // Hidden and System make dot files, dangling links and pipes show up too, so a leftover of
        // such a kind cannot slip past a test that expects an exact list. Sorting by name lets
        // tests compare with a fixed list.
        return QDir(path).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// Limits the program lookup to the given folders for one scope. The setting is shared by the whole
// process, and the destructor empties it instead of restoring the former value, so an inner scope
// would also end the effect of an outer one.
struct ProgramFolders
{
    explicit ProgramFolders(const QStringList &folders)
    {
        DVDProgramRunner::setProgramFolders(folders);
    }
    ~ProgramFolders() { DVDProgramRunner::setProgramFolders({}); }
};

// Replaces the menu painter for one scope. Like ProgramFolders it clears a process-wide setting at
// the end, so that a test's drawing does not carry over into the menus of later tests.
struct PainterScope
{
    explicit PainterScope(DVDMenuImageGenerator::Painter painter)
    {
        DVDMenuImageGenerator::setPainter(std::move(painter));
    }
    ~PainterScope() { DVDMenuImageGenerator::setPainter({}); }
};

// One second of DVD-ready MPEG-2 program stream.
QString dvdStream(DVDVideoFormat format)
{
    // The frame size and rate must fit the target: 576 lines at 25 frames for PAL, 480 lines at
    // 30000/1001 for NTSC. Any value other than PAL gets the NTSC stream.
    if (format == DVDVideoFormatPAL)
        return TestSupport::mediaFixture(QStringLiteral("runners-pal-dvd.mpg"),
            { "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i", "sine",
                "-t", "1", "-target", "pal-dvd" });
    return TestSupport::mediaFixture(QStringLiteral("runners-ntsc-dvd.mpg"),
        { "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-f", "lavfi", "-i", "sine",
            "-t", "1", "-target", "ntsc-dvd" });
}

// A program in its own folder that writes its environment to "env.txt" in its working
// folder and exits 0.
QString fakeProgramFolder(const QString &name)
{
    const QString folder = TestSupport::scratchDir() + QStringLiteral("/fake-") + name;
    const QString program = folder + QLatin1Char('/') + name;
    // env is named by its full path because the PATH handed to the script is itself under test.
    // The relative "env.txt" also shows which working folder the step chose, since the tests look
    // for it in the work folder.
    TestSupport::writeFile(program, "#!/bin/sh\nexec /usr/bin/env > env.txt\n");
    // Without the execute bit the script could not be started as a program.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

QStringList environmentNames(const QByteArray &envText)
{
    QStringList names;
    // Cuts at the first '=', so a value may contain more of them. Requiring a position above 0
    // drops the empty piece after the last line break and lines without a name.
    for (const QByteArray &line : envText.split('\n'))
        if (const qsizetype eq = line.indexOf('='); eq > 0)
            names << QString::fromUtf8(line.left(eq));
    names.sort();
    return names;
}

TEST(DVDMenuMakeScaleRect, MapsCanvasRectanglesToEvenFramePixels)
{
    struct Case
    {
        QRectF rect;
        QSizeF canvas, frame;
        QRectF expected;
    };
    // Worked through for the first row: 100 * 720 / 854 is 84.3 and gives 84, and 200 * 720 / 854
    // is 168.6 and gives 168. In the clipped row x is 600 * 1.125 = 675, which goes down to 674,
    // while the width is 720 - 675 = 45, which goes down to 44. Clipping after x had been made
    // even would have left 46.
    const Case cases[] = {
        // 16:9 canvas to NTSC: 854 -> 720 across, 480 -> 480 down.
        { { 100, 50, 200, 150 }, { 854, 480 }, { 720, 480 }, { 84, 50, 168, 150 } },
        // 4:3 canvas to PAL: x by 1.125, y by 1.2.
        { { 64, 40, 128, 80 }, { 640, 480 }, { 720, 576 }, { 72, 48, 144, 96 } },
        // Partly outside: clipped to the frame.
        { { 600, 400, 100, 200 }, { 640, 480 }, { 720, 480 }, { 674, 400, 44, 80 } },
        // Wholly outside, and empty: the zero rectangle.
        { { 700, 10, 50, 50 }, { 640, 480 }, { 720, 480 }, {} },
        { { 10, 10, 0, 50 }, { 640, 480 }, { 720, 480 }, {} },
        // 3 pixels wide ends 2 wide, 1 wide ends 0 wide.
        { { 10, 10, 3, 8 }, { 720, 480 }, { 720, 480 }, { 10, 10, 2, 8 } },
        { { 10, 10, 1, 8 }, { 720, 480 }, { 720, 480 }, { 10, 10, 0, 8 } },
        // A zero canvas counts as 1 x 1.
        { { 1, 1, 2, 2 }, { 0, 0 }, { 720, 480 }, { 720, 480, 0, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4")
                         .arg(c.rect.x())
                         .arg(c.rect.y())
                         .arg(c.rect.width())
                         .arg(c.rect.height())
                         .toStdString());
        const QRectF r = DVDMenuMake::scaleRect(c.rect, c.canvas, c.frame);
        // The expected values are whole pixels, so the comparison can be exact.
        EXPECT_EQ(r.x(), c.expected.x());
        EXPECT_EQ(r.y(), c.expected.y());
        EXPECT_EQ(r.width(), c.expected.width());
        EXPECT_EQ(r.height(), c.expected.height());
    }
}

TEST(DVDMenuMakeXml, ButtonsAreNamedLikeTheAuthoringAndFlippedToTopOrigin)
{
    auto library = std::make_shared<DVDLibrary>();
    library->setAspectType(DVDAspectType16x9);
    auto first = std::make_shared<TestMenuPage>();
    auto page = std::make_shared<TestMenuPage>();
    page->m_aspectType = DVDAspectType16x9;
    // The page under test is second, at index 1. The expected names b10, b12 and b13 fit that
    // index followed by the element's own index on the page.
    library->setMenus({ first, page });
    auto target = std::make_shared<TestTitle>();
    page->addElement("a", TestMenuElement::Slot, { 100, 50, 200, 150 }, target);
    // A static element gives no button but still takes index 1, which is why no b11 appears and
    // the next button is b12.
    page->addElement("deco", TestMenuElement::Static, { 0, 0, 10, 10 });
    // Reaches beyond the right and bottom edges. It is cut to x 590 to 720 and y 400 to 480, and
    // the flip to the other origin turns the latter into 480 - 480 = 0 and 480 - 400 = 80.
    page->addElement("b", TestMenuElement::Slot, { 700, 400, 500, 500 }, target);
    // Lies wholly outside, so it scales to the zero rectangle, whose flipped y is 480 for both
    // edges. The button is still written and still takes part in the navigation, as the "right" of
    // b10 and the "down" of b12.
    page->addElement("outside", TestMenuElement::Button, { 900, 10, 50, 50 }, target);

    // The match is exact, down to the spaces and line breaks. For button a the flip gives y0 = 480
    // - (50 + 150) = 280 and y1 = 480 - 50 = 430.
    EXPECT_EQ(DVDMenuMake::xmlConfigForMenu(page, *library).toStdString(),
        "<subpictures><stream><spu start=\"00:00:00.00\" highlight=\"menu_highlight.png\" "
        "select=\"menu_select.png\" image=\"menu_image.png\" force=\"yes\" >\n"
        "<button name=\"b10\" x0=\"84\" y0=\"280\" x1=\"252\" y1=\"430\" up=\"b10\" "
        "down=\"b10\" left=\"b10\" right=\"b13\" />\n"
        "<button name=\"b12\" x0=\"590\" y0=\"0\" x1=\"720\" y1=\"80\" up=\"b12\" "
        "down=\"b13\" left=\"b10\" right=\"b12\" />\n"
        "<button name=\"b13\" x0=\"0\" y0=\"480\" x1=\"0\" y1=\"480\" up=\"b12\" "
        "down=\"b13\" left=\"b10\" right=\"b13\" />\n"
        "</spu></stream></subpictures>");
}

TEST(DVDProgramRunner, ToolEnvironmentHoldsTheFormatAndNothingOfTheApplication)
{
    const QProcessEnvironment pal = DVDProgramRunner::toolEnvironment(DVDVideoFormatPAL);
    EXPECT_EQ(pal.value("VIDEO_FORMAT"), "PAL");
    EXPECT_EQ(DVDProgramRunner::toolEnvironment(DVDVideoFormatNTSC).value("VIDEO_FORMAT"), "NTSC");
    // A value that is neither format falls back to NTSC.
    EXPECT_EQ(DVDProgramRunner::toolEnvironment(DVDVideoFormat(2)).value("VIDEO_FORMAT"), "NTSC");
    // A closed list instead of a few forbidden names: a variable newly passed to the tools fails
    // here until it is added on purpose.
    for (const QString &key : pal.keys())
        EXPECT_TRUE(key == "VIDEO_FORMAT" || key == "PATH" || key == "LANG") << key.toStdString();
    EXPECT_FALSE(pal.contains("HOME"));
}

TEST(DVDProgramRunner, FileSizesCountDirectEntriesOnly)
{
    WorkFolder work;
    ASSERT_FALSE(work.path.isEmpty());
    TestSupport::writeFile(work.file("a"), QByteArray(100, 'a'));
    TestSupport::writeFile(work.file("sub/b"), QByteArray(1000, 'b'));
    EXPECT_EQ(DVDFSMake::fileSizeForFile(work.file("a")), 100);
    EXPECT_EQ(DVDFSMake::fileSizeForFile(work.file("missing")), 0);
    // Only "a" counts. Descending into "sub" would give 1100.
    EXPECT_EQ(DVDFSMake::fileSizeForItem(work.path), 100);
    // A missing item and an empty path both count as 0 bytes, with no separate error value.
    EXPECT_EQ(DVDImageMake::fileSizeForItem(work.file("missing")), 0);
    EXPECT_EQ(DVDImageMake::fileSizeForItem({}), 0);

    DVDMenuMake menu;
    EXPECT_EQ(menu.progress(), 0.0); // divides by 1000 before anything is known
}

TEST(DVDProgramRunner, RemovingALinkLeavesItsTarget)
{
    WorkFolder work;
    const QString outside = TestSupport::scratchDir() + QStringLiteral("/outside-target");
    // The file behind the link is what matters: a removal that followed the link into the folder
    // would delete it.
    ASSERT_TRUE(TestSupport::writeFile(outside + "/keep.txt", "keep"));
    ASSERT_TRUE(QFile::link(outside, work.file("dvd.dvdmedia")));
    DVDProgramRunner::removeItemAtPath(work.file("dvd.dvdmedia"));
    // isSymLink looks at the link itself. An exists() check would follow it and would also be
    // false for a link whose target is gone.
    EXPECT_FALSE(QFileInfo(work.file("dvd.dvdmedia")).isSymLink());
    EXPECT_EQ(TestSupport::readFile(outside + "/keep.txt"), QByteArray("keep"));
}

// The programs' inputs (descriptions, button pictures) replace what is at their path whole,
// a link included, and leave nothing else in the work folder.
TEST(DVDProgramRunner, AnInputWrittenAtomicallyReplacesTheFileOrLinkAtItsPath)
{
    WorkFolder work;
    const QString outside = TestSupport::scratchDir() + QStringLiteral("/outside-input.xml");
    ASSERT_TRUE(TestSupport::writeFile(outside, "outside"));
    // Longer than the new text, so overwriting in place without truncating would leave a tail and
    // fail the comparison below.
    ASSERT_TRUE(TestSupport::writeFile(work.file("old.xml"), "an older and longer text"));
    ASSERT_TRUE(QFile::link(outside, work.file("link.xml")));
    const auto entries = [&] {
        return QDir(work.path).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    // Taken before the writes. Replacing old.xml and link.xml must not change the list of names,
    // so new.xml is the one addition expected, and a leftover temporary file, hidden or not, would
    // show as another.
    const QStringList before = entries();
    struct Case
    {
        const char *name;
        QString path;
    };
    const Case cases[] = { { "new", work.file("new.xml") }, { "existing", work.file("old.xml") },
        { "link", work.file("link.xml") } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(DVDProgramRunner::writeFileAtomically(c.path, "<subpictures/>"));
        EXPECT_FALSE(QFileInfo(c.path).isSymLink());
        EXPECT_EQ(TestSupport::readFile(c.path), QByteArray("<subpictures/>"));
    }
    // Writing through the link would have changed this file instead of replacing the link.
    EXPECT_EQ(TestSupport::readFile(outside), QByteArray("outside"));
    QStringList expected = before;
    expected << QStringLiteral("new.xml");
    expected.sort();
    EXPECT_EQ(entries(), expected);

    // A folder at the path, or no folder to write in: refused, nothing left behind.
    ASSERT_TRUE(QDir().mkpath(work.file("folder.xml")));
    EXPECT_FALSE(DVDProgramRunner::writeFileAtomically(work.file("folder.xml"), "x"));
    EXPECT_TRUE(QFileInfo(work.file("folder.xml")).isDir());
    EXPECT_FALSE(DVDProgramRunner::writeFileAtomically(work.file("missing/menu.xml"), "x"));
    expected << QStringLiteral("folder.xml");
    expected.sort();
    EXPECT_EQ(entries(), expected);
}

// The production window calls a step from the GUI thread's queue too: a run there must not
// turn the event loop, or the application would be re-entered while the program runs.
TEST(DVDProgramRunner, ARunOnTheMainThreadRunsNoQueuedCallAndSplitsReturnsLikeFeeds)
{
    ASSERT_TRUE(QCoreApplication::instance());
    const QString script = TestSupport::scratchDir() + QStringLiteral("/runner-on-main.sh");
    // The pause gives a nested event loop, if there were one, time to deliver the queued call. The
    // output mixes a lone return, a return with line feed and an end without a terminator.
    ASSERT_TRUE(TestSupport::writeFile(script, "sleep 0.2\nprintf '1%%\\r2%%\\r\\nend'\n"));
    bool ran = false;
    // Queued, so it runs when this thread's events are next processed. It refers to a local
    // variable and therefore has to be delivered before the test returns, which sendPostedEvents
    // does below.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    DVDProgramRunner runner;
    DVDProgramRunner::Launch launch;
    launch.program = QStringLiteral("/bin/sh");
    launch.arguments = { script };
    QList<QByteArray> lines;
    launch.lineFilter = [&](const QByteArray &line) { lines << line; };
    const DVDProgramRunner::Result result = runner.run(launch);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(result.succeeded());
    // The pair "\r\n" yields no empty line between "2%" and "end", and the unterminated rest
    // reaches the filter too. The log, checked next, keeps the bytes as they were written.
    EXPECT_EQ(lines, (QList<QByteArray> { "1%", "2%", "end" }));
    EXPECT_EQ(result.log, QByteArray("1%\r2%\r\nend"));
    // Delivers the call now, which proves that it was waiting all along and that the earlier false
    // was not due to a call that was never queued.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(ran);
}

TEST(DVDRunnersEnvironment, DvdauthorAndSpumuxSeeOnlyTheFormatWhileMkisofsInherits)
{
    WorkFolder work;
    TestDisc disc = makeTestDisc(DVDVideoFormatPAL);
    {
        ProgramFolders folders({ fakeProgramFolder("dvdauthor") });
        DVDFSMake fs;
        fs.dvd(disc.library, work.path);
        fs.start(); // the fake writes no VIDEO_TS: a failure, but it ran
        // env.txt exists only if the fake was started in the work folder, so these checks also
        // show that the step got as far as running it.
        const QStringList names = environmentNames(TestSupport::readFile(work.file("env.txt")));
        EXPECT_TRUE(names.contains("VIDEO_FORMAT"));
        EXPECT_TRUE(TestSupport::readFile(work.file("env.txt")).contains("VIDEO_FORMAT=PAL\n"));
        EXPECT_FALSE(names.contains("HOME"));
        EXPECT_FALSE(names.contains("QT_QPA_PLATFORM"));
        // The description must be gone although the step failed.
        EXPECT_FALSE(QFileInfo::exists(work.file("author.xml")));
        // Removed so that the next block reads the environment of its own program and not this
        // one's.
        QFile::remove(work.file("env.txt"));
    }
    {
        ProgramFolders folders({ fakeProgramFolder("spumux") });
        DVDMenuMake menu;
        menu.makeMenu(disc.main, disc.library, work.file("menu0.dvd"), dvdStream(DVDVideoFormatPAL),
            work.path);
        menu.start();
        const QByteArray env = TestSupport::readFile(work.file("env.txt"));
        EXPECT_TRUE(env.contains("VIDEO_FORMAT=PAL\n"));
        EXPECT_FALSE(environmentNames(env).contains("HOME"));
        QFile::remove(work.file("env.txt"));
        QFile::remove(work.file("menu0.dvd"));
    }
    {
        ProgramFolders folders({ fakeProgramFolder("mkisofs") });
        DVDImageMake image;
        image.volume("V", work.path);
        // The fake makes no dvd.iso, yet the step succeeds, so here the exit status of 0 decides.
        // This differs from dvdauthor, where the missing VIDEO_TS counts as a failure.
        EXPECT_TRUE(image.start());
        const QStringList names = environmentNames(TestSupport::readFile(work.file("env.txt")));
        // Holds only while the test process itself has HOME set and VIDEO_FORMAT unset, since
        // mkisofs is given that environment.
        EXPECT_TRUE(names.contains("HOME"));
        EXPECT_FALSE(names.contains("VIDEO_FORMAT"));
    }
}

// Runs the menus, titles, dvdauthor and mkisofs on the test disc in a work folder.
struct Burn
{
    WorkFolder work;
    TestDisc disc;

    Burn(DVDVideoFormat format, DVDAspectType aspect)
        : disc(makeTestDisc(format, aspect, 1.0))
    {
    }

    // Returns nothing because the ASSERT macros need a void function. A failed one leaves only
    // this function, and the calling test carries on.
    void makeMenus()
    {
        const QString stream = dvdStream(disc.library->format());
        ASSERT_FALSE(stream.isEmpty());
        const QList<ObjectPtr> menus = disc.library->menus();
        // The number in the file name is the menu's index in the library, and dvdauthor's step
        // later finds the streams under these names.
        for (qsizetype i = 0; i < menus.size(); ++i) {
            DVDMenuMake menu;
            const QString output = work.file(QStringLiteral("menu%1.dvd").arg(i));
            menu.makeMenu(menus[i], disc.library, output, stream, work.path);
            ASSERT_TRUE(menu.start()) << menu.failureReason().toStdString();
            EXPECT_GT(menu.progress(), 0.9);
            // spumux added the subpicture stream.
            const auto probe = TestSupport::runProgram("ffprobe",
                { "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", output });
            EXPECT_TRUE(probe.output.contains("dvd_subtitle")) << probe.output.toStdString();
        }
    }

    void copyTitles()
    {
        const QString stream = dvdStream(disc.library->format());
        // QFile::copy refuses to overwrite, so this works once per work folder. Every title gets
        // the same one-second stream.
        for (qsizetype i = 0; i < disc.library->titles().size(); ++i)
            ASSERT_TRUE(QFile::copy(stream, work.file(QStringLiteral("title%1.dvd").arg(i))));
    }
};

class DVDRunnersBurn : public ::testing::TestWithParam<std::tuple<DVDVideoFormat, DVDAspectType>>
{
};

// Follows one disc through the whole chain. The order matters: dvdauthor reads the menu and title
// streams from the work folder, and mkisofs reads the disc folder that dvdauthor made.
TEST_P(DVDRunnersBurn, MenusDiscFolderAndImageAreMadeByTheRealPrograms)
{
    const auto [format, aspect] = GetParam();
    Burn burn(format, aspect);
    ASSERT_FALSE(burn.work.path.isEmpty());
    burn.makeMenus();
    burn.copyTitles();
    // Only the streams remain: descriptions and pictures are gone.
    EXPECT_EQ(burn.work.entries(),
        QStringList(
            { "menu0.dvd", "menu1.dvd", "menu2.dvd", "title0.dvd", "title1.dvd", "title2.dvd" }));

    DVDFSMake fs;
    fs.dvd(burn.disc.library, burn.work.path);
    ASSERT_TRUE(fs.start()) << fs.failureReason().toStdString();
    // The disc lies in a "dvd.dvdmedia" folder inside the work folder, while output() names the
    // VIDEO_TS within it. The reading tools below are given the outer folder.
    EXPECT_EQ(fs.output(), burn.work.file("dvd.dvdmedia/VIDEO_TS"));
    EXPECT_GT(fs.totalSize(), 0);
    EXPECT_GT(fs.progress(), 0.5);
    EXPECT_FALSE(QFileInfo::exists(burn.work.file("author.xml")));

    const auto listing = TestSupport::runProgram("lsdvd", { "-v", burn.work.file("dvd.dvdmedia") });
    ASSERT_EQ(listing.exitCode, 0) << listing.errors.toStdString();
    const QString text = QString::fromUtf8(listing.output);
    QStringList chapters;
    const QRegularExpression title(QStringLiteral("Title: \\d+, Length: [^ ]+ Chapters: (\\d+)"));
    // One entry per title in disc order, as the two-digit text that lsdvd prints, so both a wrong
    // number of titles and a wrong chapter count fail the comparison.
    for (auto m = title.globalMatch(text); m.hasNext();)
        chapters << m.next().captured(1);
    // The test disc's second title loses its chapter that starts within one GOP.
    EXPECT_EQ(chapters, QStringList({ "02", "02", "01" })) << text.toStdString();
    EXPECT_TRUE(text.contains(format == DVDVideoFormatPAL ? "Format: PAL" : "Format: NTSC"))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(aspect == DVDAspectType16x9 ? "Aspect ratio: 16/9" : "Aspect ratio: 4/3"))
        << text.toStdString();

    // The buttons with their commands, as dvdunauthor reads them back.
    const QString unauthored = burn.work.file("unauthored");
    ASSERT_TRUE(QDir().mkpath(unauthored));
    QProcess dvdunauthor;
    // dvdunauthor leaves dvdauthor.xml in its working folder, so it gets a folder of its own.
    dvdunauthor.setWorkingDirectory(unauthored);
    dvdunauthor.start("dvdunauthor", { burn.work.file("dvd.dvdmedia") });
    ASSERT_TRUE(dvdunauthor.waitForFinished(60000));
    const QString xml = QString::fromUtf8(TestSupport::readFile(unauthored + "/dvdauthor.xml"));
    ASSERT_FALSE(xml.isEmpty()) << dvdunauthor.readAllStandardError().toStdString();
    // dvdunauthor writes each menu as "<!-- Menu k/n -->" and a program chain; jumps to
    // titles come back through the chain's tail, jumps to menus as "jump pgc".
    const QStringList menus = xml.split(QStringLiteral("<!-- Menu "));
    // The piece before the first marker is not a menu, so three menus give at least four pieces
    // and menu k is found at k + 1.
    ASSERT_GE(menus.size(), 4) << xml.toStdString();
    struct Expected
    {
        // Counts all buttons of the page, while the list below names only the jumps that are
        // looked for. The play button is counted but has no entry there.
        int buttons;
        QStringList commands;
    };
    // Menus are numbered from 1 in library order: main is pgc 1, second is pgc 2 and the sub page
    // is pgc 3. "chapters" on the main page therefore becomes "jump pgc 3", and "pre" on either of
    // the others "jump pgc 1".
    const Expected expected[] = {
        // main: t0, t1, chapters (sub page), next (second page), play.
        { 5, { "jump title 1 chapter 1", "jump title 2 chapter 1", "jump pgc 3", "jump pgc 2" } },
        // second: t2, pre, play.
        { 3, { "jump title 3 chapter 1", "jump pgc 1" } },
        // sub: c1 (title 1's second chapter), c2 (title 2's dropped chapter: its first), pre.
        { 3, { "jump title 1 chapter 2", "jump title 2 chapter 1", "jump pgc 1" } },
    };
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const QString &menu = menus[k + 1];
        EXPECT_EQ(menu.count(QStringLiteral("<button name=")), expected[k].buttons)
            << menu.toStdString();
        for (const QString &command : expected[k].commands)
            EXPECT_TRUE(menu.contains(command)) << command.toStdString() << "\n"
                                                << menu.toStdString();
    }
    DVDProgramRunner::removeItemAtPath(unauthored);

    DVDImageMake image;
    image.volume(QStringLiteral("RUNNERS_TEST"), burn.work.path);
    ASSERT_TRUE(image.start()) << image.failureReason().toStdString();
    EXPECT_EQ(image.output(), burn.work.file("dvd.iso"));
    EXPECT_GT(image.progress(), 0.9);
    const auto info = TestSupport::runProgram("isoinfo", { "-d", "-i", burn.work.file("dvd.iso") });
    EXPECT_TRUE(info.output.contains("Volume id: RUNNERS_TEST")) << info.output.toStdString();
    // Opening the image with lsdvd goes beyond the volume name checked above: the image must also
    // be readable as a DVD.
    const auto udf = TestSupport::runProgram("lsdvd", { burn.work.file("dvd.iso") });
    EXPECT_EQ(udf.exitCode, 0);
}

// Two formats times two aspects give four runs of the whole chain.
INSTANTIATE_TEST_SUITE_P(FormatsAndAspects, DVDRunnersBurn,
    ::testing::Combine(::testing::Values(DVDVideoFormatNTSC, DVDVideoFormatPAL),
        ::testing::Values(DVDAspectType4x3, DVDAspectType16x9)));

TEST(DVDRunnersFailure, MissingProgramsFailWithNothingLeftBehind)
{
    Burn burn(DVDVideoFormatNTSC, DVDAspectType4x3);
    const QString empty = TestSupport::scratchDir() + QStringLiteral("/no-programs");
    QDir().mkpath(empty);
    // An existing but empty folder is the only place to search, so programs installed on the
    // machine do not count.
    ProgramFolders folders({ empty });

    DVDMenuMake menu;
    menu.makeMenu(burn.disc.main, burn.disc.library, burn.work.file("menu0.dvd"),
        dvdStream(DVDVideoFormatNTSC), burn.work.path);
    EXPECT_FALSE(menu.start());
    // Neither the XML description nor the button pictures may stay when spumux cannot be started.
    EXPECT_TRUE(burn.work.entries().isEmpty()) << burn.work.entries().join(' ').toStdString();

    DVDFSMake fs;
    fs.dvd(burn.disc.library, burn.work.path);
    EXPECT_FALSE(fs.start());
    EXPECT_TRUE(burn.work.entries().isEmpty()) << burn.work.entries().join(' ').toStdString();

    // Made only now because the checks above expect an empty work folder. With the disc folder in
    // place, an absent input cannot account for the failure of the image step.
    ASSERT_TRUE(QDir().mkpath(burn.work.file("dvd.dvdmedia/VIDEO_TS")));
    DVDImageMake image;
    image.volume("V", burn.work.path);
    EXPECT_FALSE(image.start());
    EXPECT_FALSE(QFileInfo::exists(burn.work.file("dvd.iso")));
}

TEST(DVDRunnersFailure, HighlightWithTooManyColoursFailsTheMenu)
{
    Burn burn(DVDVideoFormatNTSC, DVDAspectType16x9);
    // Fills the whole picture with a blend through red, green and blue. A DVD subpicture has two
    // bits per pixel, so at most four colours, and the gradient has far more.
    PainterScope scope([](DVDMenuImageGenerator &, const QSizeF &size, const QString &) {
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, Qt::red);
        gradient.setColorAt(0.5, Qt::green);
        gradient.setColorAt(1, Qt::blue);
        Platform::GraphicsContext::current()->painter()->fillRect(
            QRectF(QPointF(), size), gradient);
    });
    DVDMenuMake menu;
    menu.makeMenu(burn.disc.main, burn.disc.library, burn.work.file("menu0.dvd"),
        dvdStream(DVDVideoFormatNTSC), burn.work.path);
    EXPECT_FALSE(menu.start());
    EXPECT_FALSE(menu.failureReason().isEmpty());
    EXPECT_TRUE(burn.work.entries().isEmpty()) << burn.work.entries().join(' ').toStdString();
}

// spumux 0.7.2 exits 0 when it cannot place the buttons; a stand-in prints its lines, with
// some output written, and exits as told.
TEST(DVDRunnersFailure, SpumuxFailureLinesAndExitStatusFailTheMenu)
{
    struct Case
    {
        const char *name;
        const char *log;
        int exitCode;
        bool made;
    };
    // The rows separate the signs of failure: the first two exit with 0 and fail by their text,
    // the third reports one subtitle added but exits with 3. The last guards the text match, since
    // "10 subtitles added" contains "0 subtitles added" and must still succeed.
    const Case cases[] = {
        { "masks", "ERR: Cannot pick button masks\nINFO: 0 subtitles added, 1 subtitles skipped", 0,
            false },
        { "none added", "INFO: 0 subtitles added, 0 subtitles skipped, stream: 32", 0, false },
        { "exit status", "INFO: 1 subtitles added, 0 subtitles skipped", 3, false },
        { "ten added", "INFO: 10 subtitles added, 0 subtitles skipped", 0, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Burn burn(DVDVideoFormatNTSC, DVDAspectType4x3);
        const QString folder = TestSupport::scratchDir() + QStringLiteral("/fake-spumux-lines");
        const QString program = folder + QStringLiteral("/spumux");
        // The script reads all its input first, so the step can feed it the whole stream without
        // meeting a closed pipe. "stream" goes to standard output as the partial menu, the log to
        // standard error. The log text ends up inside a quoted printf format, so it must hold no
        // percent sign or single quote.
        TestSupport::writeFile(program,
            QStringLiteral("#!/bin/sh\ncat > /dev/null\necho stream\n"
                           "printf '%1\\n' >&2\nexit %2\n")
                .arg(QString::fromLatin1(c.log))
                .arg(c.exitCode)
                .toUtf8());
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ProgramFolders folders({ folder });
        DVDMenuMake menu;
        menu.makeMenu(burn.disc.main, burn.disc.library, burn.work.file("menu0.dvd"),
            dvdStream(DVDVideoFormatNTSC), burn.work.path);
        EXPECT_EQ(menu.start(), c.made) << menu.failureReason().toStdString();
        // The fake has written output in every case, so an empty folder shows that a failed step
        // removed its own menu0.dvd.
        EXPECT_EQ(burn.work.entries(), c.made ? QStringList({ "menu0.dvd" }) : QStringList());
    }
}

TEST(DVDRunnersFailure, EmptyFoldersFailDvdauthorAndMkisofs)
{
    WorkFolder work;
    TestDisc disc = makeTestDisc();
    DVDFSMake fs;
    fs.dvd(disc.library, work.path); // no streams in the work folder
    EXPECT_FALSE(fs.start());
    // The user reads dvdauthor's own reason, not its exit code.
    EXPECT_TRUE(fs.failureReason().startsWith(QStringLiteral("dvdauthor refused: ")))
        << fs.failureReason().toStdString();
    EXPECT_TRUE(fs.failureReason().contains(QStringLiteral("No such file or directory")))
        << fs.failureReason().toStdString();
    EXPECT_TRUE(work.entries().isEmpty()) << work.entries().join(' ').toStdString();

    const QString empty = work.file("empty");
    ASSERT_TRUE(QDir().mkpath(empty));
    DVDImageMake image;
    // Points the step at an empty folder instead of the disc folder. The folder belongs to the
    // caller and must survive the failure, while no dvd.iso may remain beside it.
    image.setInputPath(empty);
    image.volume("V", work.path);
    EXPECT_FALSE(image.start());
    EXPECT_EQ(work.entries(), QStringList({ "empty" }));
}

TEST(DVDRunnersFailure, TooManyButtonsAreRefusedBeforeAnyProgramRuns)
{
    WorkFolder work;
    TestDisc disc = makeTestDisc();
    // The 37 added buttons alone exceed the 36 that the message names, whatever the page already
    // holds. At 8 pixels wide and 10 apart they do not overlap.
    for (int k = 0; k < 37; ++k)
        disc.main->addElement(QStringLiteral("extra%1").arg(k), TestMenuElement::Slot,
            { double(k * 10), 0, 8, 8 }, disc.title0);
    // Both fakes can be found, so a step that got past its check would start one and leave env.txt
    // behind.
    ProgramFolders folders({ fakeProgramFolder("dvdauthor"), fakeProgramFolder("spumux") });

    DVDMenuMake menu;
    menu.makeMenu(
        disc.main, disc.library, work.file("menu0.dvd"), dvdStream(DVDVideoFormatNTSC), work.path);
    EXPECT_FALSE(menu.start());
    EXPECT_TRUE(menu.failureReason().contains("36")) << menu.failureReason().toStdString();
    DVDFSMake fs;
    fs.dvd(disc.library, work.path);
    EXPECT_FALSE(fs.start());
    EXPECT_FALSE(fs.failureReason().isEmpty());
    // The fakes would have left env.txt had they run.
    EXPECT_TRUE(work.entries().isEmpty()) << work.entries().join(' ').toStdString();
}

TEST(DVDRunnersCancel, CancelBeforeStartRunsNothing)
{
    Burn burn(DVDVideoFormatNTSC, DVDAspectType4x3);
    DVDMenuMake menu;
    menu.makeMenu(burn.disc.main, burn.disc.library, burn.work.file("menu0.dvd"),
        dvdStream(DVDVideoFormatNTSC), burn.work.path);
    // Cancelling before the start has to stick: start() must not clear the request. The same holds
    // for the two other steps below.
    menu.cancel();
    EXPECT_FALSE(menu.start());
    DVDFSMake fs;
    fs.dvd(burn.disc.library, burn.work.path);
    fs.cancel();
    EXPECT_FALSE(fs.start());
    DVDImageMake image;
    image.volume("V", burn.work.path);
    image.cancel();
    EXPECT_FALSE(image.start());
    EXPECT_TRUE(burn.work.entries().isEmpty()) << burn.work.entries().join(' ').toStdString();
}

TEST(DVDRunnersCancel, CancelWhileSpumuxRunsStopsItAndRemovesTheStream)
{
    Burn burn(DVDVideoFormatNTSC, DVDAspectType4x3);
    // spumux waits on a pipe that never delivers.
    const QString fifo = TestSupport::scratchDir() + QStringLiteral("/never-fed.fifo");
    // A pipe left by an earlier run would make mkfifo fail, as it does not replace an existing
    // name.
    QFile::remove(fifo);
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening for both reading and writing returns without waiting for a peer on Linux. As long as
    // this descriptor is open the pipe has a writer, so a reader neither blocks in open nor sees
    // the end of the file; it just waits for data.
    const int keepOpen = ::open(QFile::encodeName(fifo).constData(), O_RDWR);
    ASSERT_GE(keepOpen, 0);

    DVDMenuMake menu;
    menu.makeMenu(
        burn.disc.main, burn.disc.library, burn.work.file("menu0.dvd"), fifo, burn.work.path);
    bool running = false;
    // start() blocks until the program ends, so the cancel has to come from another thread.
    std::thread canceller([&] {
        running = TestSupport::eventually(
            [&] { return menu.isRunning(); }, TestSupport::Between::Sleep, 20s);
        // Time for spumux to reach the pipe; nothing shows that it has, and a cancel at any
        // moment after the start must work, so this only makes the usual case likelier.
        std::this_thread::sleep_for(200ms);
        menu.cancel();
    });
    // Bounds the wait: if the cancel does not work, the result is empty after 30 seconds and the
    // test can report it.
    const auto finished = TestSupport::finishedWithin(30s, [&] { return menu.start(); });
    // Joined before "running" is read, which also makes the value written by that thread visible
    // here. The pipe is closed only after this, so the end of its data cannot be what stopped
    // spumux.
    canceller.join();
    ::close(keepOpen);
    QFile::remove(fifo);
    EXPECT_TRUE(running) << "spumux never started";
    ASSERT_TRUE(finished.has_value());
    EXPECT_FALSE(*finished);
    // The reason tells a cancel apart from a failure of the program, which also makes start()
    // return false.
    EXPECT_EQ(menu.failureReason(), "cancelled");
    EXPECT_TRUE(burn.work.entries().isEmpty()) << burn.work.entries().join(' ').toStdString();
}

} // namespace

// The two disc shapes the burn test above does not cover, through the real dvdauthor:
// titles alone (no menu streams at all), and a menu disc that starts with its first title.
TEST(DVDRunnersDiscShapes, NoMenuAndPlayFirstTitleDiscsAreAuthored)
{
    const struct
    {
        const char *what;
        bool noMenu;
        bool playFirst;
    } cases[] = { { "no menu", true, false }, { "play first title", false, true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Burn burn(DVDVideoFormatNTSC, DVDAspectType16x9);
        ASSERT_FALSE(burn.work.path.isEmpty());
        burn.disc.library->setNoMenu(c.noMenu);
        burn.disc.library->setPlayFirstTitle(c.playFirst);
        // Without menus the streams are not made at all, so dvdauthor's step would fail if it
        // still referred to one.
        if (!c.noMenu)
            burn.makeMenus();
        burn.copyTitles();

        DVDFSMake fs;
        fs.dvd(burn.disc.library, burn.work.path);
        ASSERT_TRUE(fs.start()) << fs.failureReason().toStdString();
        const auto listing = TestSupport::runProgram("lsdvd", { burn.work.file("dvd.dvdmedia") });
        ASSERT_EQ(listing.exitCode, 0) << listing.errors.toStdString();
        // (?m) lets ^ match at each line start, so every title line of the listing is counted. The
        // test disc has three titles.
        const QRegularExpression titleLine(QStringLiteral("(?m)^Title: \\d+"));
        EXPECT_EQ(QString::fromUtf8(listing.output).count(titleLine), 3)
            << listing.output.toStdString();

        const QString unauthored = burn.work.file("unauthored");
        ASSERT_TRUE(QDir().mkpath(unauthored));
        QProcess dvdunauthor;
        dvdunauthor.setWorkingDirectory(unauthored);
        dvdunauthor.start("dvdunauthor", { burn.work.file("dvd.dvdmedia") });
        ASSERT_TRUE(dvdunauthor.waitForFinished(60000));
        const QString xml = QString::fromUtf8(TestSupport::readFile(unauthored + "/dvdauthor.xml"));
        ASSERT_FALSE(xml.isEmpty());
        // Works in both directions: buttons must be there for the disc with menus and absent for
        // the one without.
        EXPECT_EQ(xml.contains(QStringLiteral("<button")), !c.noMenu) << xml.toStdString();
        if (c.playFirst) {
            // The first-play chain leads straight to the first title.
            const qsizetype fpc = xml.indexOf(QStringLiteral("<fpc>"));
            // A missing element gives -1, which must not be used as the start of the cut below.
            ASSERT_GE(fpc, 0) << xml.toStdString();
            const QString firstPlay
                = xml.mid(fpc, xml.indexOf(QStringLiteral("</fpc>"), fpc) - fpc);
            EXPECT_TRUE(firstPlay.contains(QStringLiteral("jump title 1")))
                << firstPlay.toStdString();
        }
        DVDProgramRunner::removeItemAtPath(unauthored);
    }
}

// A PATH that names the current folder ("." or an empty entry) never finds a program there.
TEST(DVDProgramRunner, ProgramsAreNeverTakenFromTheCurrentFolder)
{
    const QString here = TestSupport::freshFolder(QStringLiteral("current-folder"));
    const QString decoy = here + QStringLiteral("/dvdauthor");
    // A working program under the wanted name, so a lookup that accepted the current folder would
    // find it.
    ASSERT_TRUE(TestSupport::writeFile(decoy, "#!/bin/sh\nexit 0\n"));
    QFile::setPermissions(decoy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString before = QDir::currentPath();
    const QByteArray path = qgetenv("PATH");
    // The current folder and PATH belong to the whole process, and later tests look up programs
    // through them. From here to the two restoring lines only EXPECT checks are used, so a failed
    // check still reaches them.
    ASSERT_TRUE(QDir::setCurrent(here));
    // An empty PATH entry means the current folder, just like ".". Joined with "/usr/bin" the
    // second value becomes "::/usr/bin", with two empty entries in front.
    for (const QByteArray &hostile : { QByteArray(".:"), QByteArray("::"), QByteArray("./:") }) {
        SCOPED_TRACE(hostile.constData());
        qputenv("PATH", hostile + "/usr/bin");
        const QString found = DVDProgramRunner::pathForProgram({ QStringLiteral("dvdauthor") });
        // The entries before /usr/bin are passed over without ending the search. This needs
        // dvdauthor installed in /usr/bin.
        EXPECT_EQ(found.toStdString(), "/usr/bin/dvdauthor");
        qputenv("PATH", hostile);
        // Now PATH holds nothing but the current folder. What is found, if anything, is left open;
        // it just must not be the decoy.
        EXPECT_NE(DVDProgramRunner::pathForProgram({ QStringLiteral("dvdauthor") }).toStdString(),
            decoy.toStdString());
    }
    qputenv("PATH", path);
    QDir::setCurrent(before);
}
