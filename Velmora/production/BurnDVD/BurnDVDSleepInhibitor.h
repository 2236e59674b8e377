#pragma once

#include <QDBusUnixFileDescriptor>
#include <QString>

// Keeps the machine from suspending, or sleeping when idle, while this object lives: a
// logind inhibitor lock ("sleep:idle", mode "block") taken on the system bus through
// org.freedesktop.login1.Manager.Inhibit and held as the file descriptor that call returns;
// the destructor closes it, which releases the lock. Without a system bus or logind it logs
// why and holds nothing. The bus is the one DBUS_SYSTEM_BUS_ADDRESS names, read when the
// object is made, else the standard system bus socket.
//
// Threads: made and destroyed on one thread; the call blocks it for at most a few seconds.
class BurnDVDSleepInhibitor
{
public:
    explicit BurnDVDSleepInhibitor(const QString &why);
    ~BurnDVDSleepInhibitor();
    BurnDVDSleepInhibitor(const BurnDVDSleepInhibitor &) = delete;
    BurnDVDSleepInhibitor &operator=(const BurnDVDSleepInhibitor &) = delete;

    bool isHeld() const { return m_lock.isValid(); }

private:
    QDBusUnixFileDescriptor m_lock;
};
