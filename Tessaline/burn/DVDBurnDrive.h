#pragma once

#include <cstdint>
#include <memory>

#include <QString>
#include <QStringList>

// One grabbed recorder and its single burn, the contract a burner backend implements
// (the libburn backend lives in DVDBurnDriveLibburn.cpp; libburn's "stdio:PATH" addresses
// are its file pseudo-drives, used by tests).
//
// Threads: open() and every member may be called from any thread, but not concurrently on
// one object; DVDBurn calls them on the main thread only. The write itself runs on the
// backend's own thread; poll() only reads its state and never blocks on the write.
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

    enum class Phase { Idle, Preparing, TrackWrite, Verifying, SessionClose, Done, Failed };

    struct Status
    {
        Phase phase = Phase::Idle;
        double percentComplete = -1; // 0 to 1 within the phase; -1 when unknown
    };

    virtual ~DVDBurnDrive() = default;

    // Grabs the drive at address (a device path such as "/dev/sr0", or "stdio:PATH");
    // nullptr when it does not exist or is held by someone else. Releasing the answer
    // cancels a burn still running and releases the drive. Never waits for a disc.
    static std::unique_ptr<DVDBurnDrive> open(const QString &address);

    // Addresses of the system's optical recorders that write DVDs, in scan order. Scans
    // the real drives (not quick); call it off the main thread. libburn cannot scan while
    // this process holds a drive: the kernel's drive table (/proc/sys/dev/cdrom/info)
    // answers then.
    static QStringList scanDVDWriters();
    // The DVD writers of the kernel's drive table, without opening or locking any drive
    // (quick; what a watcher polls with).
    static QStringList kernelDVDWriters();
    // The device paths of the DVD writers listed in the kernel's drive table text.
    static QStringList dvdWritersFromCdromInfo(const QByteArray &info);

    virtual QString address() const = 0;
    virtual Media media() = 0;

    // Starts writing the image file at isoPath as one data track; false when it cannot
    // start (missing or empty file, no writable media, already burning). verify is a
    // request only: a backend without a verify pass skips the Verifying phase.
    virtual bool startWrite(const QString &isoPath, bool verify) = 0;
    // The current state of the burn started last; Idle before any.
    virtual Status poll() = 0;
    // Asks a running burn to stop; it then ends Failed. No effect when idle.
    virtual void cancel() = 0;
};
