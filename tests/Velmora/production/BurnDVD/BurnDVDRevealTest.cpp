/*
 * Checks the two ways of showing a finished burn to the user: asking a file manager over D-Bus to
 * select the item, and opening its folder when none answers. The first test runs both on a private
 * bus, before and after a fake file manager registers there. The second covers the desktop handler
 * itself, with small scripts named xdg-open that leave marker files to show which one ran and with
 * what argument. It changes the working folder of the process and puts it back before it ends.
 */
#include "TestSupport.h"
#include "support/PrivateBus.h"

#include <production/BurnDVD/BurnDVDReveal.h>

#include <QDBusConnection>
#include <QDBusError>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace {

// A file manager on the test's own bus: records what it was asked to show.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // ShowItems runs on the service's thread while the test reads the list from its own, so both
    // hold this mutex.
    std::mutex mutex;
    QStringList shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        std::lock_guard lock(mutex);
        shown << uris;
    }
};

} // namespace

TEST(BurnDVDReveal, AFileManagerOnTheBusSelectsTheItemElseItsFolderOpens)
{
    // Declared before the client and the manager, hence destroyed after both.
    TestSupport::PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    // Connections are closed before the bus goes, or libdbus aborts.
    struct Client
    {
        std::optional<QDBusConnection> connection;
        ~Client()
        {
            // Drop this handle before closing the named connection; a handle still held would keep
            // the connection open past the bus.
            connection.reset();
            QDBusConnection::disconnectFromBus("velmora-reveal-client");
        }
    } scoped { QDBusConnection::connectToBus(bus.address, "velmora-reveal-client") };
    const QDBusConnection &client = *scoped.connection;
    ASSERT_TRUE(client.isConnected());
    const QString folder = TestSupport::freshFolder(QStringLiteral("reveal"));
    const QString item = folder + QStringLiteral("/My DVD.iso");
    QList<QUrl> opened;
    const auto openFolder = [&](const QUrl &url) {
        opened << url;
        return true;
    };

    // No file manager: the folder opens instead.
    EXPECT_FALSE(BurnDVDReveal::showItems(item, client));
    // Counts as success although no file manager answered, because the folder could be opened.
    EXPECT_TRUE(BurnDVDReveal::reveal(item, client, openFolder));
    EXPECT_EQ(opened, QList<QUrl> { QUrl::fromLocalFile(folder) });

    TestSupport::BusServiceThread<FakeFileManager> manager(
        bus.address, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1");
    manager.start();
    // The value stays negative until the thread has tried to register; asking earlier could miss
    // the service and take the fallback.
    ASSERT_TRUE(TestSupport::eventually([&] { return manager.registered >= 0; }));
    ASSERT_EQ(manager.registered, 1);
    opened.clear();
    EXPECT_TRUE(BurnDVDReveal::reveal(item, client, openFolder));
    EXPECT_TRUE(opened.isEmpty());
    manager.quit();
    // The thread has ended after this, so no further call can add to the list being checked.
    manager.wait();
    std::lock_guard lock(manager.object.mutex);
    EXPECT_EQ(manager.object.shown,
        QStringList { QUrl::fromLocalFile(item).toString(QUrl::FullyEncoded) });
    // The space in "My DVD.iso" has to arrive encoded, as a URI may not contain one.
    EXPECT_TRUE(manager.object.shown[0].endsWith("My%20DVD.iso"));
}

#include "BurnDVDRevealTest.moc"

// The fallback starts xdg-open through the one child-process runner, looked up in PATH's
// absolute folders only: with "." in PATH an xdg-open in the working folder is never run.
TEST(BurnDVDReveal, TheDesktopHandlerComesOnlyFromAbsoluteFoldersOfPath)
{
    const QString root = TestSupport::freshFolder(QStringLiteral("reveal-xdg-open"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/bin")));
    const auto script = [](const QString &path, const QString &marker) {
        // The script writes its first argument into the marker file, so the marker tells both that
        // it ran and what it was given.
        ASSERT_TRUE(TestSupport::writeFile(
            path, ("#!/bin/sh\nprintf '%s' \"$1\" > '" + marker + "'\n").toUtf8()));
        ASSERT_TRUE(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    };
    // Lies in the folder that becomes the working folder below, where "." in PATH would find it.
    script(root + QStringLiteral("/xdg-open"), root + QStringLiteral("/planted-ran"));
    script(root + QStringLiteral("/bin/xdg-open"), root + QStringLiteral("/handler-ran"));
    const QUrl folder = QUrl::fromLocalFile(root + QStringLiteral("/a folder"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));

    QProcessEnvironment dotOnly;
    // Three entries, none absolute: ".", an empty one, which by Unix custom also means the working
    // folder, and "bin", which does hold a handler here. All are passed over, so nothing is
    // started.
    dotOnly.insert(QStringLiteral("PATH"), QStringLiteral(".::bin"));
    EXPECT_FALSE(BurnDVDReveal::openWithDesktop(folder, dotOnly));

    QProcessEnvironment withHandler;
    withHandler.insert(
        QStringLiteral("PATH"), QStringLiteral(".:") + root + QStringLiteral("/bin"));
    bool failed = false;
    EXPECT_TRUE(BurnDVDReveal::openWithDesktop(folder, withHandler, [&] { failed = true; }));
    // The handler runs on its own after the call returns. Comparing the content, not just looking
    // for the file, also waits out the moment when the marker exists but is still empty.
    EXPECT_TRUE(TestSupport::eventually([&] {
        return TestSupport::readFile(root + QStringLiteral("/handler-ran"))
            == folder.toString(QUrl::FullyEncoded).toUtf8();
    }));
    // A handler that runs and fails (no file manager behind it) is told of.
    ASSERT_TRUE(
        TestSupport::writeFile(root + QStringLiteral("/bin/xdg-open"), "#!/bin/sh\nexit 3\n"));
    // Still true, since the handler could be started. Its exit code 3 is known only later and
    // arrives through the callback, which needs the event loop to run.
    EXPECT_TRUE(BurnDVDReveal::openWithDesktop(folder, withHandler, [&] { failed = true; }));
    EXPECT_TRUE(
        TestSupport::eventually([&] { return failed; }, TestSupport::Between::ProcessEvents));
    QDir::setCurrent(before);
    // Checked last, so it speaks for all three calls above.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/planted-ran")));
}
