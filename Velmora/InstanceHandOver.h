#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Hands a project package given to a later start of the program (a desktop's "open with")
// to the instance already running. The running instance listens on a local socket in the
// private folder beside its instance lock, open to its own user alone; the later start
// sends the package's absolute path there, waits for the running one to take it, and ends.
// One message a connection: the path in UTF-8 and a newline; the answer "ok" and a newline.
class InstanceHandOver : public QObject
{
    Q_OBJECT
public:
    explicit InstanceHandOver(QObject *parent = nullptr);
    ~InstanceHandOver() override;

    // The private folder (mode 0700, checked) beside the temporary area, where the instance
    // lock lies, that holds the socket; empty when it cannot be made safe.
    static QString instanceFolder();

    // Listens, in the instance that holds the lock (a socket left by one that died is
    // replaced); false when the socket cannot be made. Main thread.
    bool listen();
    // From a later start: hands path over and waits at most timeoutMs for the running
    // instance to take it; false when none took it.
    static bool handOver(const QString &path, int timeoutMs = 5000);

signals:
    // A later start handed this package over (an absolute path, not yet checked).
    void packageHandedOver(const QString &path);

private:
    void takeConnection();

    QLocalServer *m_server = nullptr;
};
