/*
 * Reports drive and disc changes to one delegate, from device events when it was given a source
 * and from a polling object otherwise. In event mode a socket notifier calls readEvents, which
 * empties the queue and then notifies.
 */
#include "production/BurnDVD/BurnDVDDriveWatcher.h"

#include "production/BurnDVD/BurnDVDDriveEvents.h"

#include <QSocketNotifier>

BurnDVDDriveWatcher::BurnDVDDriveWatcher(
    std::unique_ptr<BurnDVDDriveEvents> events, DVDBurnNotification::Probe probe, int pollMs)
    : m_events(std::move(events))
{
    if (!m_events) {
        m_polling = std::make_unique<DVDBurnNotification>(std::move(probe), pollMs);
        return;
    }
    m_notifier
        = std::make_unique<QSocketNotifier>(m_events->fileDescriptor(), QSocketNotifier::Read);
    // The notifier is also the context object, so the connection ends with it. It is declared
    // after m_events and thus destroyed first, while the descriptor is still open.
    QObject::connect(
        m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
}

BurnDVDDriveWatcher::~BurnDVDDriveWatcher() = default;

std::unique_ptr<BurnDVDDriveWatcher> BurnDVDDriveWatcher::make()
{
    return std::make_unique<BurnDVDDriveWatcher>(BurnDVDDriveEvents::openUdev());
}

void BurnDVDDriveWatcher::setDelegate(DVDBurnNotificationDelegate *delegate)
{
    m_delegate = delegate;
    if (m_polling)
        m_polling->setDelegate(delegate);
}

void BurnDVDDriveWatcher::readEvents()
{
    // Everything waiting at once; a burst (a drive plugged in with a disc) is told once a kind.
    bool devices = false;
    bool media = false;
    while (const auto event = m_events->receive()) {
        switch (BurnDVDDriveEvents::classify(*event)) {
        case BurnDVDDriveEvents::Change::Devices:
            devices = true;
            break;
        case BurnDVDDriveEvents::Change::Media:
            media = true;
            break;
        case BurnDVDDriveEvents::Change::None:
            break;
        }
    }
    // Checked only after the queue is empty, since unread events would keep the descriptor
    // readable and the notifier firing.
    if (!m_delegate)
        return;
    // One "add" and two media changes in a burst give one call of each kind, the drive list first.
    if (devices)
        m_delegate->devicesDidChanged();
    if (media)
        m_delegate->deviceStatusDidChanged();
}
