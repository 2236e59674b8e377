/*
 * Sorts a device event by its properties first and its action second, so disks without the optical
 * mark never count.
 */
#include "production/BurnDVD/BurnDVDDriveEvents.h"

BurnDVDDriveEvents::Change BurnDVDDriveEvents::classify(const Event &event)
{
    // A missing property reads as an empty string and fails this test.
    if (event.properties.value(QStringLiteral("ID_CDROM")) != QLatin1String("1"))
        return Change::None;
    if (event.action == QLatin1String("add") || event.action == QLatin1String("remove"))
        return Change::Devices;
    if (event.action == QLatin1String("change")
        && event.properties.value(QStringLiteral("DISK_MEDIA_CHANGE")) == QLatin1String("1"))
        return Change::Media;
    return Change::None;
}
