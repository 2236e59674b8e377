#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

// One recorder and its single burn, the contract a burner backend implements (the libburn
// backend lives in DVDBurnDriveLibburn.cpp; libburn's "stdio:PATH" addresses are its file
// pseudo-drives, used by tests).
//
// The object keeps the drive's address only. Each media reading grabs the drive for the
// moment it takes, so a disc put in later is seen and other programs may use the drive
// meanwhile; the drive is held exclusively from startWrite until the burn has ended.
//
// Threads: open() and every member may be called from any thread, but not concurrently on
// one object; DVDBurn calls them on the main thread only. The write and the read-back run
// on the backend's own threads; poll() only reads their state and never blocks on them.
class DVDBurnDrive
{
public:
    // Media state as the recorder reports it. Sizes are 2048-byte sectors.
    struct Media
    {
        bool present = false;
        bool blank = false;
        bool overwritable = false; // random-access rewritable (DVD+RW, DVD-RAM, a file)
        int64_t freeSectors = 0;
        int64_t usedSectors = 0;
        int64_t overWritableSectors = 0;
    };

    // A recorder as the drive list shows it.
    struct Device
    {
        QString address; // what open() takes
        QString displayName; // vendor and product; the address when the drive names neither
    };

    enum class Phase { Idle, Preparing, TrackWrite, Verifying, SessionClose, Done, Failed };

    struct Status
    {
        Phase phase = Phase::Idle;
        double percentComplete = -1; // 0 to 1 within the phase; -1 when unknown
        QString failureReason; // why a Failed burn failed, for the user; empty otherwise
    };

    virtual ~DVDBurnDrive() = default;

    // The drive at address (a device path such as "/dev/sr0", or "stdio:PATH"), checked by
    // grabbing it for a moment; nullptr when it does not exist or someone else holds it. A
    // drive this process is burning with counts as there. Releasing the answer cancels its
    // burn still running. Never waits for a disc.
    static std::unique_ptr<DVDBurnDrive> open(const QString &address);

    // The system's optical recorders that write DVDs, in scan order. Scans the real drives
    // (not quick); call it off the main thread. libburn cannot scan while this process holds
    // a drive: the kernel's drive table (/proc/sys/dev/cdrom/info) and the drives' sysfs
    // names answer then.
    static QList<Device> scanDVDWriters();
    // The DVD writers of the kernel's drive table, without opening or locking any drive
    // (quick; what a watcher polls with).
    static QStringList kernelDVDWriters();
    // The kernel's sysfs folder of the block device at a device path ("/sys/class/block/sr0").
    static QString kernelBlockFolder(const QString &address);
    // The device paths of the DVD writers listed in the kernel's drive table text.
    static QStringList dvdWritersFromCdromInfo(const QByteArray &info);
    // The drive's name from its (space-padded) inquiry strings; the address when both are
    // empty, so that every listed drive has a name.
    static QString displayNameFor(
        const QString &vendor, const QString &product, const QString &address);

    virtual QString address() const = 0;
    virtual QString displayName() const = 0;
    // The disc as it is now; empty (no disc) when the drive cannot be grabbed or is burning.
    virtual Media media() = 0;

    // Starts writing the image file at isoPath as one data track; false when it cannot
    // start (missing or empty file, drive held elsewhere, no writable media, already
    // burning). With verify the written track is then read back and compared with the
    // image (the Verifying phase); a difference or an unreadable block fails the burn.
    virtual bool startWrite(const QString &isoPath, bool verify) = 0;
    // The current state of the burn started last; Idle before any.
    virtual Status poll() = 0;
    // Asks a running burn to stop; it then ends Failed. No effect when idle.
    virtual void cancel() = 0;

    // Called once the image is written, before it is read back: on the read-back thread, or
    // without verify in the poll() that sees the write end. Tests change the written data
    // here. Set it before startWrite; empty by default.
    void setWrittenHook(std::function<void()> hook) { m_writtenHook = std::move(hook); }

protected:
    const std::function<void()> &writtenHook() const { return m_writtenHook; }

private:
    std::function<void()> m_writtenHook;
};
