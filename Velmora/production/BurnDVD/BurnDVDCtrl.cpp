/*
 * Makes DVDs on a worker thread while the GUI thread that asked for them sits in the progress
 * window's modal loop. The burn overloads and burnCurrentIsoDVD each pass a block to
 * burnDVDWithBlock, which resets the shared state, creates a new workflow, starts the worker and
 * joins it before returning. As a block moves between steps it updates m_progressFinished and
 * m_currentWeight, which a GUI timer combines with the workflow's own fraction. Alerts hold the
 * worker until they are answered, while closing the window, asking to retry and revealing the
 * result are queued. m_cancelled separates a stopped run, which mostly ends silently, from a
 * failed one.
 */
#include "production/BurnDVD/BurnDVDCtrl.h"

#include "AppExtention/VelmoraLog.h"
#include "production/BurnDVD/BurnDVDBurner.h"
#include "production/BurnDVD/BurnDVDFileMove.h"
#include "production/BurnDVD/BurnDVDProgressWindow.h"
#include "production/BurnDVD/BurnDVDReveal.h"
#include "production/BurnDVD/BurnDVDSleepInhibitor.h"
#include "production/BurnDVD/BurnDVDWorkFolder.h"
#include "production/BurnDVD/BurnDVDWorkflowAlertHelper.h"
#include "production/MakeDVDVideo.h"

#include <authoring/DVDProgramRunner.h>
#include <disc/DVDLibrary.h>
#include <dvd/LMDVD.h>
#include <files/FileManagerExtention.h>
#include <threads/MainThread.h>
#include <threads/ThreadName.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

constexpr int refreshMs = 100;
constexpr double megabyte = 1024.0 * 1024.0;

// The bar's share of the first of two steps, by their expected seconds.
double firstShare(double first, double second)
{
    // With no expected time at all the first step takes the whole bar, which also avoids a
    // division by zero. For 30 and 10 seconds the share is 0.75.
    return first + second > 0 ? first / (first + second) : 1.0;
}

} // namespace

BurnDVDCtrl::BurnDVDCtrl(QWidget *parent)
    : BurnDVDCtrl(MakeDVDVideo::factory(), parent)
{
}

BurnDVDCtrl::BurnDVDCtrl(DVDVideoEncoding::Factory encodingFactory, QWidget *parent)
    : m_encodingFactory(std::move(encodingFactory))
    , m_window(new BurnDVDProgressWindow(parent))
{
    // Without a parent no QObject would delete the window, so the smart pointer takes it. With one
    // it stays empty, because two owners could delete the window twice.
    if (!parent)
        m_ownedWindow.reset(m_window);
    connect(m_window, &BurnDVDProgressWindow::cancelRequested, this, &BurnDVDCtrl::cancel);
    m_alert
        = [this](const QString &title, const QString &message) { showMessageBox(title, message); };
    m_reveal = [](const QString &path, const std::function<void()> &unrevealed) {
        BurnDVDReveal::reveal(path, unrevealed);
    };
}

// Defined here because the header only forward-declares the window, and the owning pointer needs
// the complete type to delete it.
BurnDVDCtrl::~BurnDVDCtrl() = default;

QString BurnDVDCtrl::currentBurnVideoIso()
{
    return FileManagerExtention::defaultOutputVideoPath()
        + QStringLiteral("/currentBurnVideoISO.iso");
}

QString BurnDVDCtrl::getDVDMediaSizeInfo(const QString &discFolder)
{
    const auto disc = LMDVD::open(discFolder);
    // A folder that does not open as a disc is reported with 0 titles, and its entries are still
    // listed.
    QString info = QStringLiteral("titles %1").arg(disc ? disc->titleCount() : 0);
    QDirIterator it(discFolder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // Both values go through one arg call, so a percent sign in a file name is not taken for a
        // placeholder. An entry A.VOB of 1572864 bytes reads " A.VOB:1.500000M ".
        info
            += QStringLiteral(" %1:%2M ")
                   .arg(entry.fileName(), QString::number(double(entry.size()) / megabyte, 'f', 6));
    }
    return info;
}

double BurnDVDCtrl::progress() const
{
    // The local shared pointer keeps the workflow alive during the call even if the run ends
    // meanwhile. With 0.6 finished, a weight of 0.3 and a workflow at 0.5 the result is 0.75.
    const auto flow = m_flow.load();
    return m_progressFinished + (flow ? flow->progress() : 0.0) * m_currentWeight;
}

void BurnDVDCtrl::cancel()
{
    // Set before the workflow is told, so that a block whose step returns early already sees the
    // flag and does not report the stop as a failure.
    m_cancelled = true;
    if (const auto flow = m_flow.load())
        flow->cancel();
}

void BurnDVDCtrl::burnDVDWithBlock(Block block)
{
    // Reset before the worker exists. A flag left from a cancelled run would make this one skip
    // steps and hide its failures, and the zero weight keeps the bar at 0 until the block sets its
    // own.
    m_cancelled = false;
    m_finished = false;
    m_progressFinished = 0;
    m_currentWeight = 0;
    m_clock.start();
    auto flow = std::make_shared<BurnDVDWorkflow>(m_encodingFactory);
    flow->setDelegate(this);
    flow->setSleep(m_sleep);
    m_flow.store(flow);

    // Lives on this thread and fires from whichever event loop is running, the window's or
    // afterWindow.
    QTimer refresh;
    refresh.setInterval(refreshMs);
    connect(&refresh, &QTimer::timeout, this, &BurnDVDCtrl::updateBurnProgress);
    refresh.start();
    m_window->startRun();
    updateBurnProgress();

    // The run asks the GUI thread for its alerts and progress until it ends: when the
    // window's loop ends first (the window was closed), a loop of its own serves them, so
    // the join never waits on a run that waits on this thread.
    QEventLoop afterWindow;
    const QPointer<QEventLoop> served(&afterWindow);
    std::atomic<bool> ran { false };
    // ran is captured by reference, which holds only because the join below comes before the end
    // of its scope. The loop is reached through served instead, since the queued quit may run
    // after this function has returned.
    std::thread worker([this, flow, block = std::move(block), &ran, served] {
        Platform::nameThisThread(QStringLiteral("dvd-burn"));
        {
            // Held for the whole run, released on every way out of it.
            const BurnDVDSleepInhibitor awake(QStringLiteral("Making a DVD"));
            block(*flow);
        }
        closeProgressWindow();
        // Set before the quit is queued. If this thread still reads false it enters afterWindow,
        // and the quit that follows ends that loop; if it reads true it skips the loop and the
        // late quit does no harm.
        ran = true;
        Platform::MainThread::perform(
            [served] {
                if (served)
                    served->quit();
            },
            false);
    });
    openProgressWindow();
    if (!ran)
        afterWindow.exec();
    worker.join();

    refresh.stop();
    // The last update comes while m_flow is still set, so an unfinished run shows where it stopped
    // instead of losing the current step's part.
    updateBurnProgress();
    m_flow.store(nullptr);
}

void BurnDVDCtrl::openProgressWindow()
{
    if (!Platform::MainThread::isMainThread()) {
        Platform::MainThread::perform([this] { openProgressWindow(); }, false);
        return;
    }
    m_window->exec();
}

void BurnDVDCtrl::closeProgressWindow()
{
    if (!Platform::MainThread::isMainThread()) {
        Platform::MainThread::perform([this] { closeProgressWindow(); }, false);
        return;
    }
    m_window->finish();
}

void BurnDVDCtrl::updateBurnProgress()
{
    if (!Platform::MainThread::isMainThread()) {
        Platform::MainThread::perform([this] { updateBurnProgress(); }, false);
        return;
    }
    // A finished run bypasses the computed value, so the bar is full even if the workflow's
    // fraction stopped short of 1.
    if (m_finished) {
        m_window->showFinished();
        return;
    }
    const double shown = progress();
    const auto flow = m_flow.load();
    m_window->updateBurnWindowWithProgress(shown);
    // The clock counts milliseconds, while the time left is worked out from seconds.
    m_window->showStep(flow ? flow->activity() : QString(),
        BurnDVDProgressWindow::timeLeftText(shown, double(m_clock.elapsed()) / 1000));
}

void BurnDVDCtrl::runSucceeded()
{
    // Set before the update is requested, so that the update finds it. The wait then keeps the
    // worker from revealing the result before the full bar has been shown.
    m_finished = true;
    Platform::MainThread::perform([this] { updateBurnProgress(); }, true);
}

void BurnDVDCtrl::burn(const std::shared_ptr<DVDLibrary> &disc, const QString &destination)
{
    burnDVDWithBlock([this, disc, destination](BurnDVDWorkflow &flow) {
        m_currentWeight = 1.0;
        if (!disc) {
            showAlert(QStringLiteral("DVD Folder Not Made"), QStringLiteral("There is no disc."));
            return;
        }
        // Space is checked on the folder that will hold the result, as the destination itself need
        // not exist yet.
        if (!flow.checkSpace(*disc, QFileInfo(destination).path())) {
            showFailure(flow, QStringLiteral("Not Enough Space"));
            return;
        }
        const bool made = flow.make(disc, destination);
        // The result is tested before the flag, so a folder completed despite a late cancel still
        // counts as a success.
        if (made) {
            runSucceeded();
            selectOutputDVDFile(destination);
        } else if (!m_cancelled)
            showFailure(flow, QStringLiteral("DVD Folder Not Made"));
    });
}

void BurnDVDCtrl::burn(
    const std::shared_ptr<DVDLibrary> &disc, const QString &imagePath, const QString &name)
{
    burnDVDWithBlock([this, disc, imagePath, name](BurnDVDWorkflow &flow) {
        m_currentWeight = 1.0;
        if (!disc) {
            showAlert(QStringLiteral("Disc Image Not Made"), QStringLiteral("There is no disc."));
            return;
        }
        if (!flow.checkSpace(*disc, QFileInfo(imagePath).path())) {
            showFailure(flow, QStringLiteral("Not Enough Space"));
            return;
        }
        const BurnDVDWorkflow::Seconds seconds = flow.estimatedSeconds(*disc);
        // With 300 seconds for the folder and 100 for the image, the folder fills the bar to 0.75
        // and the image takes the remaining 0.25.
        const double folderShare = firstShare(seconds.folder(), seconds.image);
        m_currentWeight = folderShare;
        bool made = false;
        {
            // The scope ends the life of the work folder before the outcome is reported. The image
            // must therefore be made inside it, since it is read from the disc folder there.
            const BurnDVDWorkFolder temporary(QStringLiteral("TmpDVDPath"));
            const QString discFolder = temporary.file(QStringLiteral("dvd.dvdmedia"));
            made = temporary.isValid() && flow.make(disc, discFolder);
            m_progressFinished = folderShare;
            m_currentWeight = 1.0 - folderShare;
            // A cancel at this point skips the image but leaves made true from the folder step,
            // which is why the flag is tested again below.
            if (made && !m_cancelled)
                made = flow.make(discFolder, imagePath, name);
        }
        if (made && !m_cancelled) {
            runSucceeded();
            selectOutputDVDFile(imagePath);
        } else if (!m_cancelled)
            showFailure(flow, QStringLiteral("Disc Image Not Made"));
    });
}

void BurnDVDCtrl::burn(const std::shared_ptr<DVDLibrary> &disc,
    const std::shared_ptr<BurnDVDBurner> &dvd, const QString &name)
{
    // isFile follows links, so the separate link test is what leaves a link alone. This happens
    // before the run's own checks, so an earlier image is gone even if there turns out to be no
    // disc or too little space.
    const QString image = currentBurnVideoIso();
    // Only our own burn image is removed; anything else there stays and fails the run.
    if (QFileInfo(image).isFile() && !QFileInfo(image).isSymLink())
        QFile::remove(image);
    burnDVDWithBlock([this, disc, dvd, name, image](BurnDVDWorkflow &flow) {
        m_currentWeight = 1.0;
        if (!disc || !dvd) {
            showAlert(QStringLiteral("DVD Burn Failed"),
                disc ? QStringLiteral("There is no drive.") : QStringLiteral("There is no disc."));
            return;
        }
        if (!flow.checkSpace(*disc, QFileInfo(image).path())) {
            showFailure(flow, QStringLiteral("Not Enough Space"));
            return;
        }
        const BurnDVDWorkflow::Seconds seconds = flow.estimatedSeconds(*disc);
        const double all = seconds.folder() + seconds.image + seconds.burn;
        // Expected times of 600, 100 and 300 seconds give shares of 0.6, 0.1 and 0.3. With no
        // estimate the folder takes the whole bar and the other two steps take nothing.
        const double folderShare = all > 0 ? seconds.folder() / all : 1.0;
        const double imageShare = all > 0 ? seconds.image / all : 0.0;
        m_currentWeight = folderShare;
        bool imageMade = false;
        QString info;
        {
            const BurnDVDWorkFolder temporary(QStringLiteral("TmpDVDPath"));
            const QString discFolder = temporary.file(QStringLiteral("dvd.dvdmedia"));
            const bool folderMade = temporary.isValid() && flow.make(disc, discFolder);
            m_progressFinished = folderShare;
            m_currentWeight = imageShare;
            if (folderMade && !m_cancelled)
                imageMade = flow.make(discFolder, image, name);
            // Collected while the work folder is still in scope, because the alert that shows it
            // comes later.
            if (!imageMade)
                info = getDVDMediaSizeInfo(discFolder);
        }
        m_progressFinished = folderShare + imageShare;
        // Taken as the remainder, so the three shares add up to 1.
        m_currentWeight = 1.0 - folderShare - imageShare;
        // Tested before imageMade, because a cancelled run also lacks its image and would
        // otherwise raise the error alert.
        if (m_cancelled) {
            DVDProgramRunner::removeItemAtPath(image);
            return;
        }
        if (!imageMade) {
            // freeBytes gives -1 when the space cannot be read, and the alert then shows
            // -0.000001M.
            const double free = double(BurnDVDFileMove::freeBytes(QFileInfo(image).path()));
            showAlert(QStringLiteral("Iso Error"),
                QStringLiteral("%1 failed: %2\ninfo  disk:%3M  %4")
                    .arg(flow.failedStep(), flow.failureReason(),
                        QString::number(free / megabyte, 'f', 6), info));
            if (QFileInfo(image).isFile())
                QFile::remove(image);
            return;
        }
        flow.burn(image, *dvd);
        // The image is dropped only after a successful burn. Otherwise it stays and is revealed,
        // so burnCurrentIsoDVD can use it without encoding again; a cancel during the burn ends
        // here too.
        if (flow.burnSuccess())
            QFile::remove(image);
        else
            selectOutputDVDFile(image);
    });
}

void BurnDVDCtrl::burnCurrentIsoDVD(const std::shared_ptr<BurnDVDBurner> &dvd)
{
    const QString image = currentBurnVideoIso();
    // Returns before any window opens when there is nothing to burn or no drive.
    if (!QFileInfo(image).isFile() || !dvd)
        return;
    burnDVDWithBlock([this, dvd, image](BurnDVDWorkflow &flow) {
        m_currentWeight = 1.0;
        flow.burn(image, *dvd);
    });
}

void BurnDVDCtrl::showFailure(BurnDVDWorkflow &flow, const QString &title)
{
    // A run can end without a failed step, for instance when the work folder was not valid, so an
    // empty name gets a general text.
    const QString step = flow.failedStep();
    showAlert(title,
        step.isEmpty() ? QStringLiteral("The run ended without its result.")
                       : QStringLiteral("%1 failed: %2").arg(step, flow.failureReason()));
}

void BurnDVDCtrl::selectOutputDVDFile(const QString &path)
{
    // Queued: the controller may be gone by the time it runs.
    const QPointer<BurnDVDCtrl> self(this);
    Platform::MainThread::perform(
        [this, self, path] {
            // Checked when the queued call runs, not when it was made. A missing file skips the
            // rating prompt as well as the reveal.
            if (!self || !QFileInfo::exists(path))
                return;
            // Where no file manager can show it, a message says where the result is.
            if (m_reveal)
                m_reveal(path, [this, self, path] {
                    if (self && m_alert)
                        m_alert(QStringLiteral("“%1” is ready.").arg(QFileInfo(path).fileName()),
                            QStringLiteral("No file manager could show it. It is here:\n%1")
                                .arg(QDir::toNativeSeparators(path)));
                });
            showRateApplicationWindow();
        },
        false);
}

void BurnDVDCtrl::showMessageBox(const QString &title, const QString &message)
{
    // A hidden window is not used as parent, as this box can also appear after the run has closed
    // it.
    QMessageBox box(QMessageBox::NoIcon, title, message, QMessageBox::Ok,
        m_window->isVisible() ? m_window : nullptr);
    // Replaces the text given to the constructor: the title becomes the main line and the message
    // the smaller text below it.
    box.setText(title);
    box.setInformativeText(message);
    box.exec();
}

void BurnDVDCtrl::showAlert(const QString &title, const QString &message)
{
    // Capturing by reference is valid only because this call waits. A queued version would have to
    // copy both strings.
    Platform::MainThread::perform(
        [&] {
            if (m_alert)
                m_alert(title, message);
        },
        true);
}

void BurnDVDCtrl::beginRetrySheet(const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper,
    const QString &title, const QString &informativeText)
{
    Platform::MainThread::perform(
        [this, helper, title, informativeText] {
            auto *box = new QMessageBox(m_window);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::WindowModal);
            box->setText(title);
            box->setInformativeText(informativeText);
            QPushButton *retry = box->addButton(tr("Retry"), QMessageBox::AcceptRole);
            box->addButton(tr("Cancel"), QMessageBox::RejectRole);
            box->setDefaultButton(retry);
            // The question opens with Retry disabled, and setRetryEnabled switches it on.
            retry->setEnabled(false);
            // The address serves only as a key. The finished handler holds the helper itself, so
            // the address cannot be reused while the box is open.
            const BurnDVDWorkflowAlertHelper *key = helper.get();
            m_retrySheets[key] = box;
            // The entry is erased before the helper hears the answer, so a later setRetryEnabled
            // finds nothing to change. Closing the box without pressing Retry counts as Cancel.
            connect(box, &QMessageBox::finished, this, [this, box, retry, helper, key] {
                m_retrySheets.erase(key);
                helper->alertDidEnd(box->clickedButton() == retry
                        ? BurnDVDWorkflowAlertHelper::defaultReturn
                        : BurnDVDWorkflowAlertHelper::alternateReturn);
            });
            // open returns at once, unlike exec, so the answer arrives through the finished
            // signal.
            box->open();
        },
        false);
}

void BurnDVDCtrl::setRetryEnabled(
    const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper, bool enabled)
{
    Platform::MainThread::perform(
        [this, key = helper.get(), enabled] {
            const auto it = m_retrySheets.find(key);
            // The question may already have been answered, or its box deleted along with the
            // window, which leaves a null pointer in the map.
            if (it == m_retrySheets.end() || !it->second)
                return;
            if (QPushButton *retry = it->second->defaultButton())
                retry->setEnabled(enabled);
        },
        false);
}

void BurnDVDCtrl::showRateApplicationWindow()
{
    Platform::MainThread::perform(
        [this] {
            if (m_ratePrompt)
                m_ratePrompt();
        },
        true);
}
