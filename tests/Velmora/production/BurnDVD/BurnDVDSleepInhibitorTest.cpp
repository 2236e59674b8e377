#include "TestSupport.h"
#include "support/BurnDVDFixtures.h"
#include "support/PrivateBus.h"

#include <production/BurnDVD/BurnDVDCtrl.h>
#include <production/BurnDVD/BurnDVDOutputName.h>
#include <production/BurnDVD/BurnDVDSleepInhibitor.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QFileInfo>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace {

// logind's manager on the test's own bus: hands out the write end of a pipe for every
// Inhibit call and keeps the read end, which reads end-of-file once the lock is released.
class FakeLogin1 : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    std::mutex mutex;
    QStringList calls; // "what|mode"
    std::vector<int> readEnds;

    ~FakeLogin1() override
    {
        for (int fd : readEnds)
            ::close(fd);
    }
    // Whether every lock handed out has been released.
    bool allReleased()
    {
        std::lock_guard lock(mutex);
        for (int fd : readEnds) {
            pollfd p { fd, POLLIN, 0 };
            if (::poll(&p, 1, 0) != 1 || !(p.revents & POLLHUP))
                return false;
        }
        return true;
    }
    int callCount()
    {
        std::lock_guard lock(mutex);
        return int(calls.size());
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(
        const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        Q_UNUSED(who);
        Q_UNUSED(why);
        int ends[2];
        if (::pipe(ends) != 0)
            return {};
        std::lock_guard lock(mutex);
        calls << what + QLatin1Char('|') + mode;
        readEnds.push_back(ends[0]);
        QDBusUnixFileDescriptor handed(ends[1]); // a copy of its own
        ::close(ends[1]);
        return handed;
    }
};

// Points the inhibitor at a system bus of the test's choice, and back.
struct SystemBusAddress
{
    std::optional<QByteArray> saved;
    explicit SystemBusAddress(const QString &address)
    {
        if (qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"))
            saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    }
    ~SystemBusAddress()
    {
        if (saved)
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", *saved);
        else
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
};

// A folder run of the fake encoding to that destination; the titles of its alerts.
QStringList folderRun(
    const std::shared_ptr<BurnDVDFixtures::EncodingScript> &script, const QString &destination)
{
    BurnDVDCtrl ctrl(BurnDVDFixtures::fakeEncodings(script));
    QStringList alerts;
    ctrl.setAlert([&](const QString &title, const QString &) { alerts << title; });
    ctrl.setReveal([](const QString &, const std::function<void()> &) {});
    ctrl.setRatePrompt([] {});
    auto disc = BurnDVDFixtures::makeDisc();
    ctrl.burn(disc.library, destination);
    return alerts;
}

} // namespace

// A production run holds a "sleep:idle" block lock from logind while it works and releases
// it when the run ends, whether it made its output or failed.
TEST(BurnDVDSleepInhibitor, AProductionRunKeepsTheMachineAwakeUntilItEnds)
{
    TestSupport::PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    const SystemBusAddress system(bus.address);
    TestSupport::BusServiceThread<FakeLogin1> service(
        bus.address, "org.freedesktop.login1", "/org/freedesktop/login1");
    service.start();
    ASSERT_TRUE(TestSupport::eventually([&] { return service.registered >= 0; }));
    ASSERT_EQ(service.registered, 1);

    {
        const BurnDVDSleepInhibitor awake(QStringLiteral("test"));
        EXPECT_TRUE(awake.isHeld());
        EXPECT_FALSE(service.object.allReleased());
    }
    // The service drops its own copy of the descriptor once its reply is sent.
    EXPECT_TRUE(TestSupport::eventually([&] { return service.object.allReleased(); }));

    const QString chosen = TestSupport::freshFolder(QStringLiteral("inhibited"));
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "failed run" : "made run");
        auto script = std::make_shared<BurnDVDFixtures::EncodingScript>();
        if (fails)
            script->failure = QStringLiteral("no streams");
        std::atomic<bool> heldDuringRun { false };
        const int before = service.object.callCount();
        script->onStart = [&](DVDVideoEncoding &) {
            heldDuringRun
                = service.object.callCount() == before + 1 && !service.object.allReleased();
        };
        const QString destination = BurnDVDOutputName::outputPathFor(
            BurnDVDOutputName::OutputFolder, chosen, fails ? "FAILS" : "MADE");
        const QStringList alerts = folderRun(script, destination);
        EXPECT_EQ(QFileInfo::exists(destination), !fails);
        EXPECT_EQ(alerts.isEmpty(), !fails);
        EXPECT_TRUE(heldDuringRun);
        // The service drops its own copy of the descriptor once its reply is sent.
        EXPECT_TRUE(TestSupport::eventually([&] { return service.object.allReleased(); }));
    }
    std::lock_guard lock(service.object.mutex);
    EXPECT_EQ(service.object.calls.value(0), QStringLiteral("sleep:idle|block"));
    service.quit();
    service.wait();
}

// Without logind on the bus, or without a bus, the run goes on as before.
TEST(BurnDVDSleepInhibitor, WithoutLogindOrABusTheRunGoesOn)
{
    TestSupport::PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    const QString nowhere = QStringLiteral("unix:path=")
        + TestSupport::freshFolder(QStringLiteral("no-bus")) + QStringLiteral("/none");
    const QString chosen = TestSupport::freshFolder(QStringLiteral("uninhibited"));
    int n = 0;
    for (const QString &address : { bus.address, nowhere }) {
        SCOPED_TRACE(address.toStdString());
        const SystemBusAddress system(address);
        EXPECT_FALSE(BurnDVDSleepInhibitor(QStringLiteral("test")).isHeld());
        const QString destination = BurnDVDOutputName::outputPathFor(
            BurnDVDOutputName::OutputFolder, chosen, QStringLiteral("RUN%1").arg(++n));
        const QStringList alerts
            = folderRun(std::make_shared<BurnDVDFixtures::EncodingScript>(), destination);
        EXPECT_TRUE(QFileInfo::exists(destination));
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(' ').toStdString();
    }
}

#include "BurnDVDSleepInhibitorTest.moc"
