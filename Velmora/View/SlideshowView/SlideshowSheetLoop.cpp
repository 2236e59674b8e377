/*
 * Opens the dialog and waits in a local event loop until it finishes or is destroyed; a destroyed
 * dialog counts as rejected.
 */
#include "View/SlideshowView/SlideshowSheetLoop.h"

#include <QDialog>
#include <QEventLoop>
#include <QPointer>

int SlideshowSheetLoop::run(QDialog &sheet)
{
    QEventLoop loop;
    QPointer<QDialog> guard(&sheet);
    const auto finished = QObject::connect(&sheet, &QDialog::finished, &loop, &QEventLoop::quit);
    const auto gone = QObject::connect(&sheet, &QObject::destroyed, &loop, &QEventLoop::quit);
    sheet.open();
    // A sheet already closed during open() has sent its signal too early, and exec() would never
    // be ended.
    if (sheet.isVisible())
        loop.exec();
    if (!guard)
        return QDialog::Rejected;
    QObject::disconnect(finished);
    QObject::disconnect(gone);
    return sheet.result();
}
