/*
 * Takes a logind sleep lock in the constructor, over a private D-Bus connection that is closed
 * again before the constructor returns. The lock itself is the file descriptor from the reply, so
 * it outlives the connection. A failure is logged and leaves m_lock invalid, which isHeld reports.
 */
#include "production/BurnDVD/BurnDVDSleepInhibitor.h"

#include "AppExtention/VelmoraLog.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <atomic>

namespace {

const char login1Service[] = "org.freedesktop.login1";
const char login1Path[] = "/org/freedesktop/login1";
const char login1Manager[] = "org.freedesktop.login1.Manager";
const char defaultSystemBus[] = "unix:path=/run/dbus/system_bus_socket";
constexpr int callTimeoutMs = 5000;

} // namespace

BurnDVDSleepInhibitor::BurnDVDSleepInhibitor(const QString &why)
{
    QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    if (address.isEmpty())
        address = QLatin1String(defaultSystemBus);
    // A connection of its own: the address is read afresh, and no other user of the bus
    // waits behind the call.
    static std::atomic<int> serial { 0 };
    // Qt looks connections up by name and would hand back an existing one, so the counter gives
    // each object its own.
    const QString name = QStringLiteral("velmora-sleep-inhibitor-%1").arg(++serial);
    {
        // bus lives in this inner scope so that it is gone before disconnectFromBus drops the
        // name.
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        if (!bus.isConnected()) {
            qCInfo(lcVelmora).noquote() << "no system bus; the machine may sleep during production:"
                                        << bus.lastError().message();
        } else {
            QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(login1Service),
                QLatin1String(login1Path), QLatin1String(login1Manager), QStringLiteral("Inhibit"));
            call << QStringLiteral("sleep:idle") << QStringLiteral("Velmora") << why
                 << QStringLiteral("block");
            const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                m_lock = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
            // Catches an error reply, an empty one and one whose argument is no descriptor alike.
            if (!m_lock.isValid())
                qCInfo(lcVelmora).noquote()
                    << "no sleep inhibitor; the machine may sleep during production:"
                    << reply.errorMessage();
        }
    }
    QDBusConnection::disconnectFromBus(name);
}

BurnDVDSleepInhibitor::~BurnDVDSleepInhibitor() = default;
