#pragma once

#include "production/BurnDVD/BurnDVDWorkflow.h"
#include "production/BurnDVD/BurnDVDWorkflowDelegate.h"
#include "production/DVDVideoEncoding.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

class BurnDVDBurner;
class BurnDVDProgressWindow;
class BurnDVDWorkflowAlertHelper;
class DVDLibrary;
class QMessageBox;
class QWidget;

// The entry point of production: runs one of the four outputs (a disc, a VIDEO_TS folder, a
// folder package, an ISO image) behind its modal progress window, with the workflow's steps
// on a worker thread of the run's own, the bar shared out over the steps by the seconds each
// is expected to take (BurnDVDWorkflow::estimatedSeconds) with the step in words and the time
// left beside it, and full once the result is made; the temporary disc
// folder and burn image cleaned up, and the result revealed. A run that was not cancelled
// and ends without its output says which step failed and why.
//
// Threads: make it and call the runs on the GUI thread; a run returns when it is over (the
// window's modal loop runs meanwhile). The worker asks the GUI thread for everything that
// touches a window (alerts, the retry question, revealing) and waits for alerts; on the GUI
// thread itself those run inline. cancel may be called from any thread.
class BurnDVDCtrl : public QObject, private BurnDVDWorkflowDelegate
{
    Q_OBJECT
public:
    // Presenters the runs use; each is called on the GUI thread. Tests replace them.
    using Alert = std::function<void(const QString &title, const QString &message)>;
    // Shows a produced file; unrevealed runs (GUI thread) when nothing could show it.
    using Reveal
        = std::function<void(const QString &path, const std::function<void()> &unrevealed)>;
    using RatePrompt = std::function<void()>;

    // parent owns the progress window (it may be null). The runs encode with MakeDVDVideo.
    explicit BurnDVDCtrl(QWidget *parent = nullptr);
    // The same with the encodings the factory makes.
    explicit BurnDVDCtrl(DVDVideoEncoding::Factory encodingFactory, QWidget *parent = nullptr);
    ~BurnDVDCtrl() override;

    // The disc: the disc folder and its image in temporary places, then the burn.
    void burn(const std::shared_ptr<DVDLibrary> &disc, const std::shared_ptr<BurnDVDBurner> &dvd,
        const QString &name);
    // A VIDEO_TS folder or a folder package at destination (BurnDVDOutputName::outputPathFor).
    void burn(const std::shared_ptr<DVDLibrary> &disc, const QString &destination);
    // An ISO image at imagePath, with the volume id of name.
    void burn(
        const std::shared_ptr<DVDLibrary> &disc, const QString &imagePath, const QString &name);
    // Burns the image left by a failed disc run again; nothing when there is none.
    void burnCurrentIsoDVD(const std::shared_ptr<BurnDVDBurner> &dvd);

    // The burn image of the disc runs, in the default output folder.
    static QString currentBurnVideoIso();
    // "titles <n>", then " <name>:<size>M " for every entry below the disc folder.
    static QString getDVDMediaSizeInfo(const QString &discFolder);

    // progressFinished + the workflow's progress x currentWeight.
    double progress() const;
    // The share of the bar that earlier steps of the run completed, and the share of the
    // step under way.
    double progressFinished() const { return m_progressFinished; }
    double currentWeight() const { return m_currentWeight; }
    // The cancel button's action.
    void cancel();
    bool isCancelled() const { return m_cancelled; }

    BurnDVDProgressWindow *window() const { return m_window; }
    // The workflow of the run in progress, or null.
    std::shared_ptr<BurnDVDWorkflow> flow() const { return m_flow.load(); }

    void setAlert(Alert alert) { m_alert = std::move(alert); }
    void setReveal(Reveal reveal) { m_reveal = std::move(reveal); }
    void setRatePrompt(RatePrompt prompt) { m_ratePrompt = std::move(prompt); }
    // Handed to each run's workflow (BurnDVDWorkflow::setSleep).
    void setSleep(BurnDVDWorkflow::Sleep sleep) { m_sleep = std::move(sleep); }

    // The default alert: a message box with "OK" over the progress window.
    void showMessageBox(const QString &title, const QString &message);

    // The progress window's three steps. Each acts on the GUI thread; called from another
    // thread it is queued there and returns at once. openProgressWindow runs the window's
    // modal loop (on the GUI thread it returns when the loop ends), closeProgressWindow
    // ends it, updateBurnProgress shows progress().
    void openProgressWindow();
    void closeProgressWindow();
    void updateBurnProgress();

private:
    using Block = std::function<void(BurnDVDWorkflow &flow)>;
    void burnDVDWithBlock(Block block);
    // Reveals path when it exists, then shows the rating prompt.
    void selectOutputDVDFile(const QString &path);
    void showFailure(BurnDVDWorkflow &flow, const QString &title);

    void showAlert(const QString &title, const QString &message) override;
    void beginRetrySheet(const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper,
        const QString &title, const QString &informativeText) override;
    void setRetryEnabled(
        const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper, bool enabled) override;
    void showRateApplicationWindow() override;
    // The result is made: from now on the bar shows 100 %; returns once it does.
    void runSucceeded() override;

    DVDVideoEncoding::Factory m_encodingFactory;
    BurnDVDProgressWindow *m_window; // owned by the parent, or by this object without one
    std::unique_ptr<BurnDVDProgressWindow> m_ownedWindow;
    std::atomic<std::shared_ptr<BurnDVDWorkflow>> m_flow;
    std::atomic<double> m_progressFinished { 0 };
    std::atomic<double> m_currentWeight { 0 };
    std::atomic<bool> m_cancelled { false };
    std::atomic<bool> m_finished { false };
    QElapsedTimer m_clock; // since the run began, GUI thread

    Alert m_alert;
    Reveal m_reveal;
    RatePrompt m_ratePrompt;
    BurnDVDWorkflow::Sleep m_sleep;
    // The open retry questions, GUI thread only.
    std::map<const BurnDVDWorkflowAlertHelper *, QPointer<QMessageBox>> m_retrySheets;
};
