#include "burn/DVDBurnNotification.h"

#include <atomic>
#include <thread>

#include <QFile>
#include <QTimer>

#include "burn/DVDBurnDrive.h"
#include <threads/MainThread.h>
#include <threads/ThreadName.h>

struct DVDBurnNotification::Shared
{
    std::atomic<bool> scanning = false; // a scan thread is running
    bool alive = true; // main thread only
};

DVDBurnNotification::DVDBurnNotification(Probe probe, int intervalMs)
    : m_probe(probe ? std::move(probe) : Probe(&DVDBurnNotification::scanDrives))
    , m_shared(std::make_shared<Shared>())
    , m_timer(std::make_unique<QTimer>())
{
    m_timer->setInterval(intervalMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { startScan(); });
    m_timer->start();
    QTimer::singleShot(0, m_timer.get(), [this] { startScan(); });
}

DVDBurnNotification::~DVDBurnNotification()
{
    m_shared->alive = false;
}

void DVDBurnNotification::startScan()
{
    bool expected = false;
    if (!m_shared->scanning.compare_exchange_strong(expected, true))
        return;
    std::thread([shared = m_shared, probe = m_probe, this] {
        Platform::nameThisThread(QStringLiteral("burn-probe"));
        const Snapshot snapshot = probe();
        // The watcher is only touched on the main thread, after checking that it still lives.
        Platform::MainThread::perform(
            [shared, snapshot, this] {
                shared->scanning = false;
                if (shared->alive)
                    scanned(snapshot);
            },
            false);
    }).detach();
}

void DVDBurnNotification::scanned(const Snapshot &snapshot)
{
    if (!m_haveBaseline) {
        m_haveBaseline = true;
        m_last = snapshot;
        return;
    }
    const Snapshot previous = m_last;
    m_last = snapshot;
    if (previous.keys() != snapshot.keys())
        devicesChangedNotification();
    else if (previous != snapshot)
        deviceStatusChangedNotification();
}

void DVDBurnNotification::deviceStatusChangedNotification()
{
    if (m_delegate)
        m_delegate->deviceStatusDidChanged();
}

void DVDBurnNotification::devicesChangedNotification()
{
    if (m_delegate)
        m_delegate->devicesDidChanged();
}

DVDBurnNotification::Snapshot DVDBurnNotification::scanDrives()
{
    Snapshot snapshot;
    // Not libburn's scan: that locks every drive for a moment, which other programs burning
    // at the time would not thank us for every few seconds.
    for (const QString &address : DVDBurnDrive::kernelDVDWriters()) {
        // The kernel's size of the block device is 0 without a disc and changes with it.
        QFile size(DVDBurnDrive::kernelBlockFolder(address) + QStringLiteral("/size"));
        QString token;
        if (size.open(QIODevice::ReadOnly))
            token = QString::fromLatin1(size.readAll().trimmed());
        snapshot.insert(address, token);
    }
    return snapshot;
}
