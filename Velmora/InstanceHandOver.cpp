/*
 * Passes a package path from one process to another over a local socket. The running instance
 * calls listen, which connects each arriving connection to takeConnection; a later start calls the
 * static handOver, which connects, writes one line and waits for the answer. Both sides build the
 * socket path from the same folder, and an empty path makes either of them return false. The
 * receiver works through signals and needs an event loop, while the sender blocks and needs none.
 */
#include "InstanceHandOver.h"

#include "AppExtention/VelmoraLog.h"

#include <files/FileManagerExtention.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace {

const char kSocketName[] = "instance.socket";
// A path longer than this is no package path; the connection is dropped.
constexpr qint64 kMaxMessageBytes = 16 * 1024;
// A later start that connects and says nothing is dropped after this long.
constexpr int kQuietConnectionMs = 5000;

QString socketPath()
{
    const QString folder = InstanceHandOver::instanceFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(kSocketName));
}

} // namespace

InstanceHandOver::InstanceHandOver(QObject *parent)
    : QObject(parent)
{
}

InstanceHandOver::~InstanceHandOver() = default;

QString InstanceHandOver::instanceFolder()
{
    // The temporary area's parent: made 0700 and checked with the area itself.
    if (!FileManagerExtention::makeTempAreaPrivate())
        return {};
    return QFileInfo(FileManagerExtention::tempUsedFileDirectory()).path();
}

bool InstanceHandOver::listen()
{
    const QString path = socketPath();
    if (path.isEmpty())
        return false;
    // The caller holds the instance lock, so a socket there is a dead instance's.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    // Must come before listen, because Qt applies the access option when it creates the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        qCWarning(lcVelmora).noquote()
            << "no hand-over of packages from later starts:" << m_server->errorString();
        // The error text is read before the delete, and m_server goes back to null so that no dead
        // server is kept.
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceHandOver::takeConnection);
    return true;
}

void InstanceHandOver::takeConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Arriving bytes do not restart this timer, so a whole line must come within 5000 ms of
        // the connection being taken.
        QTimer::singleShot(kQuietConnectionMs, socket, [socket = QPointer<QLocalSocket>(socket)] {
            if (socket)
                socket->abort();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A path may arrive in pieces, so an unfinished line waits for the next readyRead.
            // Once more than 16384 bytes are held without a newline, the connection is dropped.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxMessageBytes)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxMessageBytes).trimmed();
            const QString path = QString::fromUtf8(line);
            if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0))) {
                socket->abort();
                return;
            }
            // The answer goes out before the signal is emitted, so the later start does not wait
            // for whatever the receivers of the signal do.
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            emit packageHandedOver(path);
        });
    }
}

bool InstanceHandOver::handOver(const QString &path, int timeoutMs)
{
    const QString server = socketPath();
    if (server.isEmpty() || path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(server);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Made absolute here because the running instance may have another working directory.
    socket.write(QFileInfo(path).absoluteFilePath().toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine(16).trimmed() == "ok";
}
