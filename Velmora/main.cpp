// velmora [PACKAGE]: the DVD-authoring application. A project package given as the first
// argument is opened as the system's hand-over of a document.
#include "AppDelegate.h"
#include "AppTheme/AccessibleApplication.h"
#include "AppTheme/AccessibleComboBox.h"
#include "AppTheme/DarkThemeStyle.h"
#include "FileLogger.h"
#include "InstanceHandOver.h"

#include <threads/RunBudget.h>

#include <QApplication>
#include <QMessageBox>

int main(int argc, char **argv)
{
    Platform::RunBudget::setUpAllocator();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("velmora"));
    FileLogger::share().installMessageHandler();
    DarkThemeStyle::install(app);
    AccessibleComboBox::install();
    AccessibleApplication::install();

    const QStringList arguments = QApplication::arguments();
    AppDelegate delegate;
    if (!delegate.lockInstance()) {
        // A package given to a later start opens in the running instance.
        if (arguments.size() > 1 && InstanceHandOver::handOver(arguments.at(1)))
            return 0;
        QMessageBox::information(
            nullptr, QStringLiteral("Velmora"), QStringLiteral("Velmora is already running."));
        return 0;
    }
    InstanceHandOver handOver;
    QObject::connect(&handOver, &InstanceHandOver::packageHandedOver, &delegate,
        &AppDelegate::openPackageFromAnotherStart);
    handOver.listen();
    delegate.applicationWillFinishLaunching();
    if (arguments.size() > 1)
        delegate.applicationOpenFile(arguments.at(1));
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
