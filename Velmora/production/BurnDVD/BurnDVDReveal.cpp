/*
 * Asks the file manager over D-Bus to show an item and, when that gets an error, opens the item's
 * folder with xdg-open. The D-Bus call waits for its answer, while xdg-open is left running and
 * watched by a detached thread. Failure therefore arrives in two ways: as a false return when
 * nothing could be started, or later through the callback when xdg-open exits badly.
 */
#include "production/BurnDVD/BurnDVDReveal.h"

#include "AppExtention/VelmoraLog.h"

#include <process/ChildProcess.h>
#include <threads/MainThread.h>
#include <threads/ThreadName.h>

#include <QDBusMessage>
#include <QFileInfo>

#include <memory>
#include <thread>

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
    // Blocks the calling thread for up to 5 s; a timeout comes back as an error message too, so
    // reveal then goes on to the folder.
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
    // For /home/me/out/My DVD.iso this opens /home/me/out; an empty openFolder counts as a
    // failure.
    return openFolder && openFolder(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool BurnDVDReveal::openWithDesktop(
    const QUrl &folder, const QProcessEnvironment &environment, const Unrevealed &failed)
{
    using Platform::ChildProcess;
    ChildProcess::Launch launch;
    launch.program = ChildProcess::findProgram(QStringLiteral("xdg-open"), environment);
    if (launch.program.isEmpty()) {
        qCInfo(lcVelmora) << "no xdg-open in PATH to open" << folder;
        return false;
    }
    launch.arguments = QStringList { folder.toString(QUrl::FullyEncoded) };
    launch.environment = environment;
    launch.standardOutput = ChildProcess::Output::Null;
    launch.standardError = ChildProcess::Output::Log;
    QString why;
    // Shared, so that the detached thread's copy keeps the process object alive after this
    // function returns.
    std::shared_ptr<ChildProcess> opener = ChildProcess::start(launch, &why);
    if (!opener) {
        qCInfo(lcVelmora) << "cannot start" << launch.program << why;
        return false;
    }
    // The GUI thread does not wait for the desktop's handler; a thread reaps it.
    std::thread([opener, failed] {
        Platform::nameThisThread(QStringLiteral("dvd-reveal"));
        const ChildProcess::Exit exit = opener->waitForExit();
        if (exit.succeeded())
            return;
        qCInfo(lcVelmora).noquote() << opener->program() << exit.description()
                                    << QString::fromLocal8Bit(exit.log).trimmed();
        if (failed)
            Platform::MainThread::perform(failed, false);
    }).detach();
    return true;
}

bool BurnDVDReveal::reveal(const QString &path, const Unrevealed &unrevealed)
{
    const bool started = reveal(path, QDBusConnection::sessionBus(), [&](const QUrl &folder) {
        return openWithDesktop(folder, QProcessEnvironment::systemEnvironment(), unrevealed);
    });
    // Covers a failure known by now. Once xdg-open has started, its thread makes the call instead,
    // so unrevealed runs at most once for each reveal.
    if (!started && unrevealed)
        unrevealed();
    return started;
}
