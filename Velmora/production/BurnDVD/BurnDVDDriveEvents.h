#pragma once

#include <QMap>
#include <QString>

#include <memory>
#include <optional>

// The system's device events about optical drives, read through a file descriptor that
// becomes readable while an event waits: the contract a device-event backend implements. The
// udev backend lives in BurnDVDDriveEventsUdev.cpp; tests feed events through a pipe.
//
// Threads: make, read and destroy one object on one thread (the main thread for the watcher).
class BurnDVDDriveEvents
{
public:
    // What an event means for the burn settings: the list of drives changed, or the disc in
    // one of them did.
    enum class Change { None, Devices, Media };

    struct Event
    {
        QString action; // "add", "remove", "change", ...
        QMap<QString, QString> properties; // the device's properties, ID_CDROM among them
    };

    virtual ~BurnDVDDriveEvents() = default;

    // Readable while an event waits; open for the object's whole life.
    virtual int fileDescriptor() const = 0;
    // The next waiting event; nothing when none waits. Never blocks.
    virtual std::optional<Event> receive() = 0;

    // Only optical drives (ID_CDROM=1) count: one added or removed changes the drive list; a
    // "change" that carries DISK_MEDIA_CHANGE=1 changes its disc. Anything else is None.
    static Change classify(const Event &event);

    // The udev monitor of block disks; null when udev cannot report them (no udev daemon
    // running, no netlink socket), so that the caller polls instead.
    static std::unique_ptr<BurnDVDDriveEvents> openUdev();
};
