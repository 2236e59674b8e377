#include "TestSupport.h"

#include <production/BurnDVD/BurnDVDReveal.h>

#include <QDBusConnection>
#include <QDBusError>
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

// Serves the fake file manager from a thread of its own, so that a blocking call from the
// test's thread is answered.
class FileManagerThread : public QThread
{
public:
    explicit FileManagerThread(QString address)
        : m_address(std::move(address))
    {
        manager.moveToThread(this);
    }
    FakeFileManager manager;
    std::atomic<int> registered { -1 }; // 1 registered, 0 failed

protected:
    void run() override
    {
        {
            QDBusConnection bus = QDBusConnection::connectToBus(m_address, "velmora-fake-fm");
            registered = bus.registerService("org.freedesktop.FileManager1")
                    && bus.registerObject(
                        "/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots)
                ? 1
                : 0;
            exec();
            bus.unregisterObject("/org/freedesktop/FileManager1");
        }
        QDBusConnection::disconnectFromBus("velmora-fake-fm");
        manager.moveToThread(QCoreApplication::instance()->thread());
    }

private:
    QString m_address;
};

// A private bus for the test that starts no services of the machine, stopped afterwards.
struct PrivateBus
{
    QProcess daemon;
    QString address;
    PrivateBus()
    {
        const QString folder = TestSupport::freshFolder(QStringLiteral("bus"));
        const QString config = folder + QStringLiteral("/bus.conf");
        TestSupport::writeFile(config,
            QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                           "</policy></busconfig>")
                .arg(folder)
                .toUtf8());
        daemon.start("dbus-daemon",
            { QStringLiteral("--config-file=") + config, "--nofork", "--print-address=1" });
        if (daemon.waitForReadyRead(10000))
            address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        daemon.terminate();
        daemon.waitForFinished(5000);
    }
};

} // namespace

TEST(BurnDVDReveal, AFileManagerOnTheBusSelectsTheItemElseItsFolderOpens)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    // Connections are closed before the bus goes, or libdbus aborts.
    struct Client
    {
        std::optional<QDBusConnection> connection;
        ~Client()
        {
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
    EXPECT_TRUE(BurnDVDReveal::reveal(item, client, openFolder));
    EXPECT_EQ(opened, QList<QUrl> { QUrl::fromLocalFile(folder) });

    FileManagerThread manager(bus.address);
    manager.start();
    ASSERT_TRUE(TestSupport::eventually([&] { return manager.registered >= 0; }));
    ASSERT_EQ(manager.registered, 1);
    opened.clear();
    EXPECT_TRUE(BurnDVDReveal::reveal(item, client, openFolder));
    EXPECT_TRUE(opened.isEmpty());
    manager.quit();
    manager.wait();
    std::lock_guard lock(manager.manager.mutex);
    EXPECT_EQ(manager.manager.shown,
        QStringList { QUrl::fromLocalFile(item).toString(QUrl::FullyEncoded) });
    EXPECT_TRUE(manager.manager.shown[0].endsWith("My%20DVD.iso"));
}

#include "BurnDVDRevealTest.moc"
