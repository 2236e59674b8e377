// velmora [PACKAGE]: the DVD-authoring application. A project package given as the first
// argument is opened as the system's hand-over of a document.
#include "AppDelegate.h"
#include "AppTheme/DarkThemeStyle.h"
#include "FileLogger.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("velmora"));
    FileLogger::share().installMessageHandler();
    DarkThemeStyle::install(app);

    AppDelegate delegate;
    if (!delegate.lockInstance()) {
        QMessageBox::information(
            nullptr, QStringLiteral("Velmora"), QStringLiteral("Velmora is already running."));
        return 0;
    }
    delegate.applicationWillFinishLaunching();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1)
        delegate.applicationOpenFile(arguments.at(1));
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
