#pragma once

#include <QString>

#include <memory>

class BurnDVDWorkflowAlertHelper;

// What the production workflow asks of the window it runs behind (BurnDVDCtrl), so that the
// workflow itself holds no widget. All members are called on the production worker.
class BurnDVDWorkflowDelegate
{
public:
    virtual ~BurnDVDWorkflowDelegate() = default;

    // Shows a message with the one button "OK" and returns when it has been dismissed.
    virtual void showAlert(const QString &title, const QString &message) = 0;
    // Opens the retry question (buttons "Retry", the default, and "Cancel"; "Retry" disabled
    // to begin with) and returns at once; its end reaches helper->alertDidEnd.
    virtual void beginRetrySheet(const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper,
        const QString &title, const QString &informativeText)
        = 0;
    // Enables or disables the open question's "Retry"; returns at once.
    virtual void setRetryEnabled(
        const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper, bool enabled)
        = 0;
    // The run's result is made: the bar shows it full before the result's message.
    virtual void runSucceeded() { }
    // The rating prompt after a successful burn or a revealed result.
    virtual void showRateApplicationWindow() { }
};
