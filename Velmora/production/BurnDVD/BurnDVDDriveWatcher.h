#pragma once

#include <burn/DVDBurnNotification.h>

#include <memory>

class BurnDVDDriveEvents;
class QSocketNotifier;

// Tells its delegate when an optical drive comes or goes or the disc in one changes, as soon
// as the system says so: libburn has no such notices, so the device events (udev, through a
// socket notifier on the main loop) are read here; where they cannot be had, the disc
// library's polling watcher (DVDBurnNotification) reports instead.
//
// Threads: make, use and destroy it on the main thread; the delegate is called there.
class BurnDVDDriveWatcher
{
public:
    // With events, reads them; without, polls with probe (DVDBurnNotification's own when
    // empty) every pollMs milliseconds.
    explicit BurnDVDDriveWatcher(std::unique_ptr<BurnDVDDriveEvents> events,
        DVDBurnNotification::Probe probe = {}, int pollMs = 3000);
    ~BurnDVDDriveWatcher();
    BurnDVDDriveWatcher(const BurnDVDDriveWatcher &) = delete;
    BurnDVDDriveWatcher &operator=(const BurnDVDDriveWatcher &) = delete;

    // The system's watcher: udev events when the daemon runs, else polling.
    static std::unique_ptr<BurnDVDDriveWatcher> make();

    // Non-owning: the delegate must outlive the watcher or be cleared first.
    void setDelegate(DVDBurnNotificationDelegate *delegate);
    bool isPolling() const { return m_polling != nullptr; }

private:
    void readEvents();

    std::unique_ptr<BurnDVDDriveEvents> m_events;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<DVDBurnNotification> m_polling;
    DVDBurnNotificationDelegate *m_delegate = nullptr;
};
