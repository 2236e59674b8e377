#pragma once

#include <QPointer>

class QDialog;
class QWidget;

// The shared busy sheet: a spinning indicator on a dark window-modal dialog that covers a
// window while background work runs. Start and end may be called from any thread: the work
// is done on the GUI thread and the caller waits for it, so the sheet is up before the
// caller's work starts and down before it goes on. On the GUI thread each runs at once.
class BusyWindowController
{
public:
    // Made on first use and kept for the process.
    static BusyWindowController &sharedBusyWindowController();

    // Shows the sheet over window (non-owning; the sheet leaves it when ended).
    void startShowingBusyWindow(QWidget *window);
    void endShowingBusyWindow();

    // The sheet, made when first shown; null before. GUI thread only.
    QDialog *window() const { return m_window; }

private:
    BusyWindowController() = default;
    void startAnimationBusy(QWidget *window);
    void stopAnimationBusy();

    QPointer<QDialog> m_window;
};
