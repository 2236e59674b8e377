/*
 * Puts one reusable dialog with an endless progress bar over a window and takes it away again.
 * Both public calls hand their work to the GUI thread and wait for it. The first start builds the
 * dialog; later ones only move it to the new parent, and the end hides and detaches it for the
 * next use. Starts are not counted: one end takes the sheet down however many starts came before.
 */
#include "View/SlideshowView/BusyWindowController.h"

#include <threads/MainThread.h>

#include <QDialog>
#include <QProgressBar>
#include <QVBoxLayout>

BusyWindowController &BusyWindowController::sharedBusyWindowController()
{
    static BusyWindowController *shared = new BusyWindowController; // kept for the process
    return *shared;
}

void BusyWindowController::startShowingBusyWindow(QWidget *window)
{
    // Turns null if the window is deleted before the GUI thread reaches the work; the sheet then
    // opens without a parent, as application-modal.
    QPointer<QWidget> target(window);
    Platform::MainThread::perform([this, target] { startAnimationBusy(target); }, true);
}

void BusyWindowController::endShowingBusyWindow()
{
    Platform::MainThread::perform([this] { stopAnimationBusy(); }, true);
}

void BusyWindowController::startAnimationBusy(QWidget *window)
{
    if (m_window)
        m_window->hide();
    // Parented to the covered window only while shown: that window may be deleted later,
    // taking its children with it.
    if (!m_window) {
        m_window = new QDialog(window);
        m_window->setObjectName(QStringLiteral("BusyWindowController"));
        m_window->setAccessibleName(QStringLiteral("Busy"));
        m_window->setStyleSheet(QStringLiteral("QDialog { background-color: rgb(64, 64, 64); }"));
        auto *layout = new QVBoxLayout(m_window);
        auto *indicator = new QProgressBar;
        indicator->setObjectName(QStringLiteral("exportProgressId"));
        indicator->setAccessibleName(QStringLiteral("Working"));
        indicator->setTextVisible(false);
        layout->addWidget(indicator);
        m_window->setFixedSize(240, 60);
    } else {
        // The flags are passed on because setParent without them would turn the dialog into a
        // plain child widget inside the window.
        m_window->setParent(window, m_window->windowFlags());
    }
    m_window->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // A range of 0 to 0 makes the bar spin.
    m_window->findChild<QProgressBar *>()->setRange(0, 0);
    m_window->open();
}

void BusyWindowController::stopAnimationBusy()
{
    if (!m_window)
        return;
    m_window->findChild<QProgressBar *>()->setRange(0, 1);
    m_window->hide();
    m_window->setParent(nullptr, m_window->windowFlags());
}
