#pragma once

#include <functional>
#include <memory>

#include <QMap>
#include <QString>

class QTimer;

// What the drive watcher tells its delegate; both default to doing nothing. Called on the
// main thread.
class DVDBurnNotificationDelegate
{
public:
    virtual ~DVDBurnNotificationDelegate() = default;
    virtual void deviceStatusDidChanged() { }
    virtual void devicesDidChanged() { }
};

// Watches the recorders and tells the delegate when one comes or goes or its disc changes.
//
// The recorder service has no notifications: a timer on the main thread starts a scan on a
// thread of its own (never two at once), and the result is compared with the previous one
// back on the main thread. The first scan only sets the baseline. Make, use and destroy it
// on the main thread; a scan still running when it is destroyed is dropped.
class DVDBurnNotification
{
public:
    // Address -> a token that changes when that drive's disc does.
    using Snapshot = QMap<QString, QString>;
    using Probe = std::function<Snapshot()>;

    // The default probe, scanDrives, lists the kernel's DVD writers and reads each one's
    // media size from sysfs, without opening a drive. intervalMs is the polling period.
    explicit DVDBurnNotification(Probe probe = {}, int intervalMs = 3000);
    ~DVDBurnNotification();
    DVDBurnNotification(const DVDBurnNotification &) = delete;
    DVDBurnNotification &operator=(const DVDBurnNotification &) = delete;

    // Non-owning: the delegate must outlive the watcher or be cleared first.
    DVDBurnNotificationDelegate *delegate() const { return m_delegate; }
    void setDelegate(DVDBurnNotificationDelegate *delegate) { m_delegate = delegate; }

    void deviceStatusChangedNotification();
    void devicesChangedNotification();

    static Snapshot scanDrives();

private:
    struct Shared;
    void startScan();
    void scanned(const Snapshot &snapshot);

    DVDBurnNotificationDelegate *m_delegate = nullptr;
    Probe m_probe;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QTimer> m_timer;
    bool m_haveBaseline = false;
    Snapshot m_last;
};
