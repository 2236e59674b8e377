/*
 * Listens to udev for block disks and turns each device it delivers into a plain Event. openUdev
 * creates the context, checks for the daemon and sets up the monitor, returning null at the first
 * failure. On success the context and monitor pass to UdevDriveEvents, whose descriptor signals
 * when receive has something to read.
 */
#include "production/BurnDVD/BurnDVDDriveEvents.h"

#include "AppExtention/VelmoraLog.h"

#include <libudev.h>

namespace {

// libudev objects are reference counted, so each overload drops one reference instead of deleting.
// The overloads let one deleter type serve all four handles.
struct UdevFree
{
    void operator()(udev *u) const { udev_unref(u); }
    void operator()(udev_monitor *m) const { udev_monitor_unref(m); }
    void operator()(udev_queue *q) const { udev_queue_unref(q); }
    void operator()(udev_device *d) const { udev_device_unref(d); }
};
template <class T> using UdevPtr = std::unique_ptr<T, UdevFree>;

// Block disks as the udev daemon reports them, after its rules have added ID_CDROM.
class UdevDriveEvents : public BurnDVDDriveEvents
{
public:
    UdevDriveEvents(UdevPtr<udev> context, UdevPtr<udev_monitor> monitor)
        : m_context(std::move(context))
        , m_monitor(std::move(monitor))
    {
    }

    int fileDescriptor() const override { return udev_monitor_get_fd(m_monitor.get()); }

    std::optional<Event> receive() override
    {
        // The monitor's socket is non-blocking: null when nothing waits.
        const UdevPtr<udev_device> device(udev_monitor_receive_device(m_monitor.get()));
        if (!device)
            return std::nullopt;
        Event event;
        // An event without an action keeps an empty string, which classify treats as None.
        if (const char *action = udev_device_get_action(device.get()))
            event.action = QString::fromUtf8(action);
        udev_list_entry *entry = udev_device_get_properties_list_entry(device.get());
        for (; entry; entry = udev_list_entry_get_next(entry)) {
            const char *value = udev_list_entry_get_value(entry);
            // The names and values belong to the device, which is released on return, so they are
            // copied.
            event.properties.insert(QString::fromUtf8(udev_list_entry_get_name(entry)),
                value ? QString::fromUtf8(value) : QString());
        }
        return event;
    }

private:
    // Declared before the monitor so that it is destroyed after it.
    UdevPtr<udev> m_context;
    UdevPtr<udev_monitor> m_monitor;
};

} // namespace

std::unique_ptr<BurnDVDDriveEvents> BurnDVDDriveEvents::openUdev()
{
    UdevPtr<udev> context(udev_new());
    if (!context)
        return nullptr;
    // Without the daemon the monitor opens but never hears anything.
    const UdevPtr<udev_queue> queue(udev_queue_new(context.get()));
    if (!queue || !udev_queue_get_udev_is_active(queue.get())) {
        qCInfo(lcVelmora) << "drive events: no udev daemon, polling";
        return nullptr;
    }
    UdevPtr<udev_monitor> monitor(udev_monitor_new_from_netlink(context.get(), "udev"));
    // The filter is added before receiving starts, so that it applies from the first event. Both
    // calls report failure with a negative number.
    if (!monitor
        || udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "block", "disk") < 0
        || udev_monitor_enable_receiving(monitor.get()) < 0) {
        qCWarning(lcVelmora) << "drive events: the udev monitor did not open, polling";
        return nullptr;
    }
    return std::make_unique<UdevDriveEvents>(std::move(context), std::move(monitor));
}
