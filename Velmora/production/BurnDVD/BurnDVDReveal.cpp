#include "production/BurnDVD/BurnDVDReveal.h"

#include "AppExtention/VelmoraLog.h"

#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace {

const char fileManagerService[] = "org.freedesktop.FileManager1";
const char fileManagerPath[] = "/org/freedesktop/FileManager1";
constexpr int callTimeoutMs = 5000;

} // namespace

bool BurnDVDReveal::showItems(const QString &path, const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(fileManagerService),
        QLatin1String(fileManagerPath), QLatin1String(fileManagerService),
        QStringLiteral("ShowItems"));
    // File managers take URIs percent-encoded.
    call << QStringList { QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) } << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCInfo(lcVelmora) << "file manager did not show" << path << reply.errorMessage();
        return false;
    }
    return true;
}

bool BurnDVDReveal::reveal(
    const QString &path, const QDBusConnection &bus, const OpenUrl &openFolder)
{
    if (showItems(path, bus))
        return true;
    return openFolder && openFolder(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool BurnDVDReveal::reveal(const QString &path)
{
    return reveal(path, QDBusConnection::sessionBus(),
        [](const QUrl &folder) { return QDesktopServices::openUrl(folder); });
}
