#pragma once

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QThread>

#include <atomic>

namespace TestSupport {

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

// Serves a fake service object (its slots exported) under a name and path of a bus from a
// thread of its own, so that blocking calls from the test's threads are answered.
template <class Service> class BusServiceThread : public QThread
{
public:
    BusServiceThread(QString address, QString service, QString path)
        : m_address(std::move(address))
        , m_service(std::move(service))
        , m_path(std::move(path))
    {
        object.moveToThread(this);
    }
    Service object;
    std::atomic<int> registered { -1 }; // 1 registered, 0 failed

protected:
    void run() override
    {
        const QString connection = QStringLiteral("velmora-fake-") + m_service;
        {
            QDBusConnection bus = QDBusConnection::connectToBus(m_address, connection);
            registered = bus.registerService(m_service)
                    && bus.registerObject(m_path, &object, QDBusConnection::ExportAllSlots)
                ? 1
                : 0;
            exec();
            bus.unregisterObject(m_path);
        }
        QDBusConnection::disconnectFromBus(connection);
        object.moveToThread(QCoreApplication::instance()->thread());
    }

private:
    QString m_address, m_service, m_path;
};

} // namespace TestSupport
