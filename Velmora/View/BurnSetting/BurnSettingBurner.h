#pragma once

#include <burn/DVDBurnDrive.h>

#include <QList>
#include <QString>

#include <memory>

class BurnDVDBurner;

// What the burn settings sheet asks of the disc library's burner: the drives, the chosen one
// and its disc, and the recorder a disc run burns with. BurnSettingDVDBurner is the real one
// over DVDBurn; tests give their own.
//
// Threads: the sheet calls devices, device, setDevice and media on a worker of its own, one
// call at a time (scans and disc readings take time), and discBurner on the main thread.
class BurnSettingBurner
{
public:
    virtual ~BurnSettingBurner() = default;

    // The DVD writers with their display names, in scan order. Slow.
    virtual QList<DVDBurnDrive::Device> devices() = 0;
    // The address of the chosen drive; empty when there is none.
    virtual QString device() const = 0;
    // Chooses the drive at address; an empty address, or one that cannot be had, leaves none.
    virtual void setDevice(const QString &address) = 0;
    // The chosen drive's disc as it is now; empty (no disc) without a drive.
    virtual DVDBurnDrive::Media media() = 0;
    // The recorder of a disc run, on the chosen drive.
    virtual std::shared_ptr<BurnDVDBurner> discBurner() = 0;
};
