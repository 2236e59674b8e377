/*
 * Checks the functions that make, name and remove temporary files, and those that find the
 * application's other folders. The fixture points the cache variable at a folder named after the
 * running test, so the real user folders stay out of it and tests don't see each other's files.
 * Most tests call a function and then look at the disk with lstat-based helpers, which see a link
 * itself and not its target. Captured warnings are the other evidence: refusals have to log
 * something, ordinary work must not.
 */
#include <files/FileManagerExtention.h>

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace FM = FileManagerExtention;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv
{
public:
    // The name is kept as a pointer, so it must outlive the object; the callers pass string
    // literals.
    ScopedEnv(const char *name, const QString &value)
        : m_name(name)
    {
        // Leaves m_old null when the variable was not set. A variable set to "" gives an empty but
        // non-null array, and the destructor needs that difference to choose between unsetting and
        // restoring.
        if (const char *old = std::getenv(name))
            m_old = QByteArray(old);
        setenv(name, QFile::encodeName(value).constData(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old.isNull())
            unsetenv(m_name);
        else
            setenv(m_name, m_old.constData(), 1);
    }

private:
    const char *m_name;
    QByteArray m_old;
};

mode_t modeOf(const QString &path)
{
    // lstat does not follow a final link, so a link reports its own type. On failure the value has
    // all bits set: masked with 07777 it equals neither 0600 nor 0700, and isSymlink() gives false
    // for it, so a missing path fails the mode checks.
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode;
}

bool isSymlink(const QString &path)
{
    return S_ISLNK(modeOf(path));
}

bool makeLink(const QString &target, const QString &link)
{
    // The target is stored as text and need not exist, which is how the dangling links below are
    // made.
    return symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

bool makeFolder(const QString &path, mode_t mode)
{
    // The mode is set by a separate chmod because the mode given at creation is cut by the umask.
    // Just the last folder gets it; parents made on the way keep the default.
    return QDir().mkpath(path) && chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Each test gets a cache folder of its own; the functions read the environment per call.
class FileManagerExtentionTest : public ::testing::Test
{
protected:
    FileManagerExtentionTest()
        : root(TestSupport::scratchDir() + QStringLiteral("/fm-")
            + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()))
        , cache(root + QStringLiteral("/cache"))
        , appCache(cache + QStringLiteral("/Velmora"))
        , area(appCache + QStringLiteral("/tmp"))
        , outside(root + QStringLiteral("/outside"))
        , cacheEnv("XDG_CACHE_HOME", cache)
    {
        // The application's own folder inside the cache is left out on purpose, so tests can tell
        // whether a function created it.
        QDir().mkpath(cache);
        QDir().mkpath(outside);
    }

    // Members are initialised in this order, and the later paths are built from the earlier ones.
    // The environment object comes after them because it needs the cache path.
    const QString root, cache, appCache, area, outside;
    ScopedEnv cacheEnv;
    TestSupport::LogCapture log { nullptr, QtWarningMsg };
};

} // namespace

TEST_F(FileManagerExtentionTest, temporaryAreaFollowsTheCacheFolderAndIsNotCreated)
{
    EXPECT_EQ(FM::tempUsedFileDirectory(), area);
    {
        // The inner object hides the fixture's value for this block and restores it at the brace,
        // so the next call sees the first cache folder again.
        ScopedEnv other("XDG_CACHE_HOME", root + QStringLiteral("/other"));
        EXPECT_EQ(FM::tempUsedFileDirectory(), root + QStringLiteral("/other/Velmora/tmp"));
    }
    EXPECT_EQ(FM::tempFileDirectory(QStringLiteral("work")), area + QStringLiteral("/work"));
    EXPECT_FALSE(QFileInfo::exists(appCache));
}

TEST_F(FileManagerExtentionTest, subFolderNamesStayInsideTheArea)
{
    // Names are judged after "." and ".." are resolved, not by looking for dots: "a/../b" ends at
    // "/b" and is accepted, "a/../../x" climbs one level above the area and is refused, and
    // "..name" is an ordinary name.
    const struct
    {
        const char *name;
        const char *expected; // relative to the area; null: refused
    } cases[] = {
        { "work", "/work" },
        { "/work", "/work" }, // a leading "/" is absorbed
        { "a//b/", "/a/b" },
        { "a/../b", "/b" },
        { "..name", "/..name" },
        { "", "" }, // the area itself
        { "..", nullptr },
        { "../tmp2", nullptr },
        { "a/../../x", nullptr },
        { "/../../etc", nullptr },
    };
    for (const auto &c : cases) {
        const QString got = FM::tempFileDirectory(QString::fromUtf8(c.name));
        if (c.expected)
            EXPECT_EQ(got, area + QString::fromUtf8(c.expected)) << c.name;
        else
            EXPECT_TRUE(got.isEmpty()) << c.name << " gave " << got.toStdString();
    }
    // C file functions stop at a NUL, so this name would be checked as one path and opened as
    // another, "a".
    EXPECT_TRUE(
        FM::tempFileDirectory(QStringLiteral("a") + QChar(0) + QStringLiteral("b")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(appCache));
}

TEST_F(FileManagerExtentionTest, tempFilePathMakesDistinctEmptyPrivateFiles)
{
    // The same folder and extension are asked for twice, so the paths can differ just in the
    // generated part.
    const QString first = FM::tempFilePath(QStringLiteral("burn"), QStringLiteral("iso"));
    const QString second = FM::tempFilePath(QStringLiteral("burn"), QStringLiteral("iso"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{8}\\.iso$"));
    for (const QString &path : { first, second }) {
        const QFileInfo info(path);
        EXPECT_TRUE(info.isFile()) << path.toStdString();
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.path(), area + QStringLiteral("/burn"));
        EXPECT_TRUE(pattern.match(info.fileName()).hasMatch()) << info.fileName().toStdString();
        // The mask drops the file type bits and keeps the permissions together with the set-id and
        // sticky bits.
        EXPECT_EQ(modeOf(path) & 07777, mode_t(0600));
    }
    EXPECT_EQ(modeOf(area) & 07777, mode_t(0700));
    EXPECT_EQ(modeOf(appCache) & 07777, mode_t(0700));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(FileManagerExtentionTest, theDescriptorWritesTheFileItMadeEvenWhenItsPathIsReplaced)
{
    QString path;
    const int fd = FM::tempFileDescriptor(
        QStringLiteral("open-Subtitle-Path"), QStringLiteral("srt"), &path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(QFileInfo(path).path(), area + QStringLiteral("/open-Subtitle-Path"));
    EXPECT_EQ(modeOf(path) & 07777, mode_t(0600));
    // Someone puts a link where the file was: the descriptor still writes the file made.
    const QString moved = path + QStringLiteral(".made");
    // Renaming moves the name, not the file, so the open descriptor still belongs to what is now
    // called ".made".
    ASSERT_EQ(
        ::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()), 0);
    const QString elsewhere = area + QStringLiteral("/elsewhere.txt");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()),
        0);
    ASSERT_EQ(::write(fd, "text", 4), 4);
    ::close(fd);
    QFile made(moved);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), QByteArray("text"));
    // The link's target was never created. Had the write gone through the path, opening the link
    // for writing could have made this file.
    EXPECT_FALSE(QFileInfo::exists(elsewhere));

    // Starts with a value so that the check below proves the failure cleared it, and did not just
    // leave it alone.
    QString none = QStringLiteral("stale");
    EXPECT_EQ(
        FM::tempFileDescriptor(QStringLiteral("../escape"), QStringLiteral("srt"), &none), -1);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(FileManagerExtentionTest, threadsAskingForTheSameNameGetDifferentFiles)
{
    constexpr int threads = 8;
    constexpr int perThread = 25;
    // Sized before the threads start, so the vector does not move while they write, and each
    // thread appends to a list of its own without a lock. The lists are read after the joins.
    std::vector<QStringList> made(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&made, t] {
            for (int i = 0; i < perThread; ++i)
                made[t].append(FM::tempFilePath(QStringLiteral("dir"), QStringLiteral("tmp")));
        });
    }
    for (std::thread &w : workers)
        w.join();
    QSet<QString> distinct;
    for (const QStringList &list : made) {
        for (const QString &path : list) {
            ASSERT_FALSE(path.isEmpty());
            EXPECT_TRUE(QFileInfo(path).isFile());
            distinct.insert(path);
        }
    }
    // 8 threads with 25 files each must give 200 different paths; a name handed out twice would
    // make the set smaller.
    EXPECT_EQ(distinct.size(), threads * perThread);
}

TEST_F(FileManagerExtentionTest, tempFilePathRefusesNamesThatLeaveTheArea)
{
    EXPECT_TRUE(FM::tempFilePath(QStringLiteral("../escape"), QStringLiteral("txt")).isEmpty());
    // The extension can climb as well. From the file name in "ok" the three ".." lead to "ok",
    // then the area, then its parent, so the result would be the "y" looked for below.
    EXPECT_TRUE(FM::tempFilePath(QStringLiteral("ok"), QStringLiteral("x/../../../y")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(appCache + QStringLiteral("/escape")));
    EXPECT_FALSE(QFileInfo::exists(appCache + QStringLiteral("/y")));
    EXPECT_FALSE(log.lines().isEmpty());
}

TEST_F(FileManagerExtentionTest, tempFilePathGivesEmptyWhenTheFileCannotBeMade)
{
    // A file where the sub-folder should be.
    ASSERT_FALSE(FM::tempFilePath(QStringLiteral("x"), QStringLiteral("txt")).isEmpty());
    // The call before this one succeeded, so the area itself works and the failures below come
    // from the names alone. A plain file cannot serve as a folder, and 300 letters exceed the 255
    // bytes that common Linux file systems allow for a name.
    ASSERT_TRUE(TestSupport::writeFile(area + QStringLiteral("/blocked"), "not a folder"));
    EXPECT_TRUE(FM::tempFilePath(QStringLiteral("blocked"), QStringLiteral("txt")).isEmpty());
    // A name too long for the file system.
    EXPECT_TRUE(FM::tempFilePath(QStringLiteral("x"), QString(300, QLatin1Char('e'))).isEmpty());
}

TEST_F(FileManagerExtentionTest, unsafeTemporaryAreaIsRefused)
{
    const QString elsewhere = outside + QStringLiteral("/target");
    // Each prepare function builds a layout with one thing wrong and the rest private. It returns
    // whether that worked, so a failed setup is not mistaken for a refusal.
    const struct
    {
        const char *what;
        std::function<bool()> prepare;
    } cases[] = {
        { "group-writable area",
            [&] { return makeFolder(appCache, 0700) && makeFolder(area, 0770); } },
        { "other-readable area",
            [&] { return makeFolder(appCache, 0700) && makeFolder(area, 0704); } },
        { "area is a link",
            [&] {
                return makeFolder(appCache, 0700) && makeFolder(elsewhere, 0700)
                    && makeLink(elsewhere, area);
            } },
        { "parent is a link",
            [&] {
                // Here the last folder is a real one with mode 0700, and just its parent is a
                // link. A check of the last folder alone would accept it.
                return makeFolder(elsewhere + QStringLiteral("/tmp"), 0700)
                    && chmod(QFile::encodeName(elsewhere).constData(), 0700) == 0
                    && makeLink(elsewhere, appCache);
            } },
        { "group-writable parent",
            [&] { return makeFolder(appCache, 0770) && makeFolder(area, 0700); } },
        { "area is a file",
            [&] { return makeFolder(appCache, 0700) && TestSupport::writeFile(area, "file"); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all deletes a link without entering it, so when the application folder was a link
        // its target is still there and has to be removed separately.
        std::filesystem::remove_all(QFile::encodeName(appCache).toStdString());
        std::filesystem::remove_all(QFile::encodeName(elsewhere).toStdString());
        ASSERT_TRUE(c.prepare());
        // The log gathers lines over all the cases, so each one is measured by growth and not by
        // the log being non-empty.
        const qsizetype warningsBefore = log.lines().size();
        EXPECT_TRUE(FM::tempFilePath(QStringLiteral("sub"), QStringLiteral("txt")).isEmpty());
        EXPECT_GT(log.lines().size(), warningsBefore);
        // Through the linked area a new folder would land in "/sub", through the linked parent in
        // "/tmp/sub"; neither may appear.
        EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/sub")));
        EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/tmp/sub")));
    }
}

TEST_F(FileManagerExtentionTest, areaIsMadePrivateOnRequest)
{
    ASSERT_FALSE(QFileInfo::exists(area));
    EXPECT_TRUE(FM::makeTempAreaPrivate());
    EXPECT_EQ(modeOf(area) & 07777, mode_t(0700));
    EXPECT_EQ(modeOf(appCache) & 07777, mode_t(0700));
    EXPECT_TRUE(FM::makeTempAreaPrivate()); // already there
    // A folder that exists with wider permissions is reported as a failure, unlike the missing one
    // above, which is created.
    ASSERT_EQ(chmod(QFile::encodeName(area).constData(), 0770), 0);
    EXPECT_FALSE(FM::makeTempAreaPrivate());
    EXPECT_FALSE(log.lines().isEmpty());
}

TEST_F(FileManagerExtentionTest, areaOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    // Both folders have the right mode, so the owner is the one thing left to refuse.
    ASSERT_TRUE(makeFolder(appCache, 0700));
    ASSERT_TRUE(makeFolder(area, 0700));
    ASSERT_EQ(chown(QFile::encodeName(area).constData(), 65534, 65534), 0);
    EXPECT_TRUE(FM::tempFilePath(QStringLiteral("sub"), QStringLiteral("txt")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(area + QStringLiteral("/sub")));
}

TEST_F(FileManagerExtentionTest, removingNeverFollowsLinksOutOfTheArea)
{
    const QString victim = outside + QStringLiteral("/victim.txt");
    // The three ways of removing meet a link at the top of the area, inside the folder being
    // removed, and as the very thing to remove. goneLink is the link, relative to the area, that
    // must have disappeared.
    const struct
    {
        const char *what;
        std::function<void()> remove;
        QString goneLink;
    } cases[] = {
        { "removeTempFiles", [] { FM::removeTempFiles(); }, QStringLiteral("/dirlink") },
        { "removeTempFile of a folder holding a link",
            [] { FM::removeTempFile(QStringLiteral("work")); }, QStringLiteral("/work/dirlink") },
        { "removeTempFile of the link", [] { FM::removeTempFile(QStringLiteral("dirlink")); },
            QStringLiteral("/dirlink") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(TestSupport::writeFile(victim, "keep me"));
        // Makes the area and its "work" folder again, which the links below need, because the
        // round before removed everything.
        ASSERT_FALSE(FM::tempFilePath(QStringLiteral("work"), QStringLiteral("txt")).isEmpty());
        makeLink(outside, area + QStringLiteral("/dirlink"));
        makeLink(victim, area + QStringLiteral("/filelink"));
        makeLink(outside, area + QStringLiteral("/work/dirlink"));
        c.remove();
        // Asked with lstat: the folder the link points to still exists, so this is about the link
        // itself.
        EXPECT_FALSE(isSymlink(area + c.goneLink));
        EXPECT_EQ(TestSupport::readFile(victim), QByteArray("keep me"));
        EXPECT_TRUE(QFileInfo(outside).isDir());
        // Clears what the single removals left behind, so the next round starts empty.
        FM::removeTempFiles();
        EXPECT_FALSE(QFileInfo::exists(area));
    }
    EXPECT_TRUE(QFileInfo::exists(victim));
}

TEST_F(FileManagerExtentionTest, removeTempFileOnlyRemovesInsideTheArea)
{
    ASSERT_FALSE(FM::tempFilePath(QStringLiteral("photo"), QStringLiteral("png")).isEmpty());
    ASSERT_TRUE(TestSupport::writeFile(appCache + QStringLiteral("/sibling"), "outside the area"));
    // From the area this name resolves to the file just written beside it, so the removal has to
    // refuse it.
    FM::removeTempFile(QStringLiteral("../sibling"));
    EXPECT_TRUE(QFileInfo::exists(appCache + QStringLiteral("/sibling")));
    FM::removeTempFile(QStringLiteral("photo"));
    EXPECT_FALSE(QFileInfo::exists(area + QStringLiteral("/photo")));
    // Removing one sub-folder takes its contents along but keeps the area, even though nothing
    // else is in it.
    EXPECT_TRUE(QFileInfo(area).isDir());
}

TEST_F(FileManagerExtentionTest, removingAMissingAreaDoesNothingAndReportsNothing)
{
    // First the application folder is missing as well; after the mkpath just the area is. Neither
    // counts as an error, so cleaning up needs no check beforehand.
    FM::removeTempFiles();
    FM::removeTempFile(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(appCache));
    FM::removeTempFiles();
    EXPECT_FALSE(QFileInfo::exists(area));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

TEST_F(FileManagerExtentionTest, createDirectoryAtPathIfCanLeavesWhateverExists)
{
    const QString file = root + QStringLiteral("/a-file");
    const QString dangling = root + QStringLiteral("/dangling");
    const QString nested = root + QStringLiteral("/n1/n2/n3");
    ASSERT_TRUE(TestSupport::writeFile(file, "content"));
    ASSERT_TRUE(makeLink(root + QStringLiteral("/nowhere"), dangling));

    FM::createDirectoryAtPathIfCan(file);
    // An existence test that follows links says nothing is here, yet the link occupies the name.
    // It must stay, and the folder it points to must not be made.
    FM::createDirectoryAtPathIfCan(dangling);
    FM::createDirectoryAtPathIfCan(nested);
    // The second call finds the folder already there and has to leave it as it is.
    FM::createDirectoryAtPathIfCan(nested);

    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(TestSupport::readFile(file), QByteArray("content"));
    EXPECT_TRUE(isSymlink(dangling));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/nowhere")));
    EXPECT_TRUE(QFileInfo(nested).isDir());
}

TEST_F(FileManagerExtentionTest, defaultOutputFolderIsCreatedAndResolved)
{
    // The videos folder reached through a link: the answer names the real folder.
    const QString home = root + QStringLiteral("/home");
    const QString realVideos = root + QStringLiteral("/real-videos");
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(realVideos));
    ASSERT_TRUE(makeLink(realVideos, home + QStringLiteral("/Videos")));
    // Set after the folders exist, and undone when the test ends, so the home folder is replaced
    // for this test alone.
    ScopedEnv homeEnv("HOME", home);

    // The real folder is resolved too, because the scratch path itself may run through a link.
    // canonicalFilePath() gives an empty string for a missing path, so the folder has to be made
    // first.
    const QString expected = QFileInfo(realVideos).canonicalFilePath() + QStringLiteral("/Velmora");
    EXPECT_EQ(FM::defaultOutputPath(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(FM::defaultOutputVideoPath(), expected);
}

TEST_F(FileManagerExtentionTest, applicationSupportPathIsNotCreated)
{
    const QString data = root + QStringLiteral("/data");
    ScopedEnv dataEnv("XDG_DATA_HOME", data);
    EXPECT_EQ(FM::applicationSupportPath(), data + QStringLiteral("/Velmora"));
    // Looking for the parent is the stricter check: it also fails if just the outer folder was
    // created.
    EXPECT_FALSE(QFileInfo::exists(data));
}
