#include "production/BurnDVD/BurnDVDReveal.h"

#include "AppExtention/VelmoraLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

const char fileManagerService[] = "org.freedesktop.FileManager1";
const char fileManagerPath[] = "/org/freedesktop/FileManager1";
constexpr int callTimeoutMs = 5000;

} // namespace

bool BurnDVDReveal::showItems(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(fileManagerService),
        QLatin1String(fileManagerPath), QLatin1String(fileManagerService),
        QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(path).toString() } << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCInfo(lcVelmora) << "file manager did not show" << path << reply.errorMessage();
        return false;
    }
    return true;
}

bool BurnDVDReveal::reveal(const QString &path)
{
    if (showItems(path))
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
