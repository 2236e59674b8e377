#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "burn/DVDBurnDrive.h"

#include <threads/Guarded.h>

class QTimer;

// Writes an ISO image to a recorder and reduces the burn's status to a final state and one
// progress figure.
//
// Threads: make and destroy it on the main thread. The recorder has no notifications, so a
// timer on the main thread polls the running burn and feeds each status to
// burnStatusChangedNotification there. prepareForBurn and burnISOPath move themselves to the
// main thread and wait; isFinished, isFailed, isDeviceFree and progress may be polled from
// any thread (the fields they read are atomic, the clock a Platform::Guarded value).
class DVDBurn
{
public:
    enum State { StateIdle = 0, StateDone = 1, StateFailed = 2 };

    // Keys and state values of the status dictionary.
    static const QString StatusStateKey; // QString, one of the values below
    static const QString StatusPercentCompleteKey; // double, 0 to 1; -1 when unknown
    static const QString StatusFailureReasonKey; // QString, why a failed burn failed
    static const QString StatusStatePreparing;
    static const QString StatusStateTrackWrite;
    static const QString StatusStateVerifying;
    static const QString StatusStateSessionClose;
    static const QString StatusStateDone;
    static const QString StatusStateFailed;

    DVDBurn();
    ~DVDBurn();
    DVDBurn(const DVDBurn &) = delete;
    DVDBurn &operator=(const DVDBurn &) = delete;

    // Recorders that write DVDs with their display names, in scan order (scans the
    // system's drives; slow).
    QList<DVDBurnDrive::Device> devices() const;
    // The address of the drive of burn(), or empty.
    QString device() const;
    // Selects the drive at address for new burns, checked by grabbing it for a moment; an
    // address that cannot be grabbed (missing, held by another program) leaves the burner
    // without one. The drive is held only while a burn runs; the previous burn object goes
    // first, cancelling its burn.
    void setDevice(const QString &address);
    bool isValid() const;

    void prepareForBurn();
    // Starts writing the image; false when nothing started (no drive, unreadable image).
    bool burnISOPath(const QString &path);
    void cancel();

    static int64_t fileSizeForFile(const QString &path); // bytes, 0 when missing
    // Kept for callers; there is no older system with other media rules here.
    static bool isOSMountainLionOrBefore() { return false; }

    // Bytes; 0 without a drive or disc, or while burning. Each query reads the disc afresh,
    // grabbing the drive for a moment; burn()->media() reads all of it at once.
    int64_t mediaFreeSpace() const;
    int64_t mediaUsedSpace() const;
    int64_t mediaOverWritableSpace() const;
    int64_t mediaWritableSpace() const;
    bool mediaIsPresent() const;
    bool mediaIsBlank() const;
    // The whole disc state in one reading (one grab of the drive); empty without a drive or
    // disc, or while burning.
    DVDBurnDrive::Media media() const;

    bool isFinished() const { return m_state == StateDone; }
    bool isFailed() const { return m_state == StateFailed; }
    bool isDeviceFree() const { return m_state == StateIdle; }

    // 0 to 1 over writing, verifying and closing the disc; updates the phase fractions
    // from the last status as a side effect.
    double progress();

    // The progress figure from the recorded phases. elapsedSinceClosing is in seconds and
    // only counts when closingSeen.
    static double progressFor(bool closingSeen, double elapsedSinceClosing, double writeProgress,
        double verifyingProgress, bool allowVerify, int64_t burnFileSize);

    // Handles one status of the recorder. Statuses of any object but burn() are ignored.
    void burnStatusChangedNotification(const DVDBurnDrive *object, const QVariantMap &info);

    std::shared_ptr<DVDBurnDrive> burn() const { return m_burn.load(); }
    double writeProgress() const { return m_writeProgress; }
    double verifyingProgress() const { return m_verifyingProgress; }
    bool closingSeen() const { return m_closingSeen; }
    double writeDiscStartTime() const { return m_writeDiscStartTime; } // clock() seconds
    int64_t burnFileSize() const { return m_burnFileSize; }
    QVariantMap status() const;
    int state() const { return m_state; }

    std::weak_ptr<void> delegate() const { return m_delegate; } // kept, never called
    void setDelegate(std::weak_ptr<void> delegate) { m_delegate = std::move(delegate); }
    bool allowVerify() const { return m_allowVerify; }
    void setAllowVerify(bool allow) { m_allowVerify = allow; }

    // The clock of the close ramp, in seconds; monotonic by default. Tests replace it. It
    // may run on several threads at once: progress calls it on the polling thread.
    using Clock = std::function<double()>;
    void setClock(Clock clock);
    // How often a running burn is polled, in milliseconds.
    void setPollInterval(int milliseconds);

private:
    void pollBurn();
    double now() const;
    template <class Fn> auto withDrive(Fn fn) const;

    std::atomic<std::shared_ptr<DVDBurnDrive>> m_burn;
    std::atomic<std::shared_ptr<const QVariantMap>> m_status;
    std::atomic<double> m_writeProgress = 0;
    std::atomic<double> m_verifyingProgress = 0;
    std::atomic<bool> m_closingSeen = false;
    std::atomic<double> m_writeDiscStartTime = 0;
    std::atomic<int64_t> m_burnFileSize = 0;
    std::atomic<int> m_state = StateIdle;
    std::atomic<bool> m_allowVerify = false;
    std::weak_ptr<void> m_delegate;
    mutable std::mutex m_driveMutex; // one backend call at a time
    Platform::Guarded<Clock> m_clock;
    std::unique_ptr<QTimer> m_pollTimer;
};
