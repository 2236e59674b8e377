#include "TestSupport.h"
#include "support/BurnDVDFixtures.h"
#include "support/ContentFixtures.h"
#include "support/MenuFixtures.h"
#include "support/ProductionFixtures.h"
#include "support/ProjectFixtures.h"

#include <production/BurnDVD/BurnDVDCtrl.h>
#include <production/BurnDVD/BurnDVDDiscBurner.h>
#include <production/BurnDVD/BurnDVDFileMove.h>
#include <production/BurnDVD/BurnDVDOutputName.h>
#include <production/BurnDVD/BurnDVDProgressWindow.h>
#include <production/BurnDVD/BurnDVDWorkFolder.h>
#include <production/BurnDVD/BurnDVDWorkflow.h>
#include <production/DVDDiscDescription.h>
#include <production/ImageRenderVideo.h>
#include <slideshow/MediaItem.h>
#include <slideshow/RenderItem.h>

#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDCapacity.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/MusicData.h>
#include <authoring/DVDProgramRunner.h>
#include <burn/DVDBurn.h>
#include <disc/DVDLibrary.h>
#include <threads/MainThread.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

using namespace BurnDVDFixtures;

namespace {

// What a run showed the user; hooks run on the GUI thread, the sleeps on the worker.
struct Seen
{
    std::mutex mutex;
    QStringList alerts; // "title|message"
    QStringList revealed;
    bool revealFails = false; // no file manager and no desktop handler could show it
    std::atomic<int> ratePrompts { 0 };
    std::vector<double> sleeps;
    // Called on the worker after each sleep is recorded.
    std::function<void(double seconds)> onSleep;

    QStringList alertList()
    {
        std::lock_guard lock(mutex);
        return alerts;
    }
    QStringList revealList()
    {
        std::lock_guard lock(mutex);
        return revealed;
    }
    double sleptSeconds()
    {
        std::lock_guard lock(mutex);
        double sum = 0;
        for (double s : sleeps)
            sum += s;
        return sum;
    }
};

// A controller whose presenters record what they are asked to show; its runs encode with
// the fake encoding, or with the controller's own (MakeDVDVideo).
struct Production
{
    struct RealEncoding
    {
    };

    std::shared_ptr<EncodingScript> script = std::make_shared<EncodingScript>();
    Seen seen;
    BurnDVDCtrl ctrl;
    // Called in the alert hook, on the GUI thread, while the worker waits.
    std::function<void(const QString &title)> onAlert;

    Production()
        : ctrl(fakeEncodings(script))
    {
        record();
    }
    explicit Production(RealEncoding) { record(); }

    void record()
    {
        ctrl.setAlert([this](const QString &title, const QString &message) {
            {
                std::lock_guard lock(seen.mutex);
                seen.alerts << title + QLatin1Char('|') + message;
            }
            if (onAlert)
                onAlert(title);
        });
        ctrl.setReveal([this](const QString &path, const std::function<void()> &unrevealed) {
            {
                std::lock_guard lock(seen.mutex);
                seen.revealed << path;
            }
            if (seen.revealFails)
                unrevealed();
        });
        ctrl.setRatePrompt([this] { ++seen.ratePrompts; });
        ctrl.setSleep([this](double seconds) {
            {
                std::lock_guard lock(seen.mutex);
                seen.sleeps.push_back(seconds);
            }
            if (seen.onSleep)
                seen.onSleep(seconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    }
};

QString chosenFolder(const QString &name)
{
    return TestSupport::freshFolder(QStringLiteral("chosen-") + name);
}

// Every entry of a folder, hidden ones too, sorted by name.
QStringList everything(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What is left in the temporary area's production folder (work folders, temporary discs).
QStringList productionLeftovers()
{
    return QDir(BurnDVDWorkFolder::parentFolder())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Chapter counts per title as lsdvd reads the disc.
QStringList lsdvdChapters(const QString &disc)
{
    const auto listing = TestSupport::runProgram(QStringLiteral("lsdvd"), { disc });
    QStringList chapters;
    const QRegularExpression title(QStringLiteral("Title: \\d+, Length: [^ ]+ Chapters: (\\d+)"));
    for (auto m = title.globalMatch(QString::fromUtf8(listing.output)); m.hasNext();)
        chapters << m.next().captured(1);
    return chapters;
}

QString volumeId(const QString &iso)
{
    const auto info = TestSupport::runProgram(QStringLiteral("isoinfo"), { "-d", "-i", iso });
    const QRegularExpression id(QStringLiteral("Volume id: ([^\\n]*)"));
    const auto m = id.match(QString::fromUtf8(info.output));
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<none>");
}

// Where every menu button of the disc leads as a player walks it (libdvdnav), one line a
// button (dvd-nav-walk); empty when the walk fails.
std::string navigation(const QString &disc)
{
    const auto walk = TestSupport::runProgram(QStringLiteral(VELMORA_DVD_NAV_WALK), { disc });
    EXPECT_EQ(walk.exitCode, 0) << walk.errors.toStdString();
    if (walk.exitCode != 0)
        return {};
    // libdvdread writes notices of its own to the same output.
    const QRegularExpression ours(QStringLiteral("^(start |v(ts|mg)m:\\d+ )"));
    QStringList lines;
    for (const QString &line : QString::fromUtf8(walk.output).split('\n'))
        if (ours.match(line).hasMatch())
            lines << line;
    return lines.join('\n').toStdString();
}

bool sameBytes(const QString &a, const QString &b)
{
    return TestSupport::runProgram(QStringLiteral("cmp"), { a, b }).exitCode == 0;
}

// One image of the production disc, made once by an image run and reused.
QString discImage()
{
    static QString image;
    if (!image.isEmpty() && QFileInfo::exists(image))
        return image;
    const QString folder = TestSupport::scratchDir() + QStringLiteral("/disc-image");
    QDir().mkpath(folder);
    Production run;
    auto disc = makeDisc();
    const QString path = folder + QStringLiteral("/disc.iso");
    run.ctrl.burn(disc.library, path, QStringLiteral("IMAGE"));
    image = QFileInfo::exists(path) ? path : QString();
    return image;
}

// The burn image of the disc runs, a copy of discImage().
bool placeBurnImage()
{
    const QString image = discImage();
    const QString burnImage = BurnDVDCtrl::currentBurnVideoIso();
    QFile::remove(burnImage);
    return !image.isEmpty() && QFile::copy(image, burnImage);
}

// Runs fn on the GUI thread from the worker and waits for it.
void onGui(const std::function<void()> &fn)
{
    Platform::MainThread::perform(fn, true);
}

// The open retry question over the progress window, or null. GUI thread.
QMessageBox *retrySheet(BurnDVDCtrl &ctrl)
{
    for (QMessageBox *box : ctrl.window()->findChildren<QMessageBox *>())
        if (box->isVisible() && box->windowModality() == Qt::WindowModal)
            return box;
    return nullptr;
}

QPushButton *buttonNamed(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == text)
            return qobject_cast<QPushButton *>(button);
    return nullptr;
}

} // namespace

// ----- the progress window

TEST(BurnDVDProgressWindow, ShowsAtMostNinetyNinePercent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double x;
        const char *text;
        int bar;
    } cases[] = {
        { 0, "0 %", 0 },
        { 0.5, "50 %", 500 },
        { 0.996, "99 %", 990 },
        { 1.0, "99 %", 990 },
        { 1.2, "99 %", 990 },
        { inf, "99 %", 990 },
        { -1, "0 %", 0 },
        { -inf, "0 %", 0 },
        { nan, "0 %", 0 },
        { 0.004, "0 %", 4 },
        { 0.126, "13 %", 126 },
    };
    BurnDVDProgressWindow window;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(BurnDVDProgressWindow::progressText(c.x), QString::fromUtf8(c.text));
        window.updateBurnWindowWithProgress(c.x);
        EXPECT_EQ(window.progressTextField()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(window.progressIndicator()->value(), c.bar);
        EXPECT_LE(BurnDVDProgressWindow::clampedProgress(c.x), 0.99);
    }
}

// The time left goes by the pace so far, once there is enough of it to go by.
TEST(BurnDVDProgressWindow, TheTimeLeftFollowsThePaceSoFar)
{
    const struct
    {
        double progress, elapsed;
        const char *shown;
    } cases[] = {
        { 0.5, 2.0, "" }, // too soon
        { 0.02, 30.0, "" }, // too little done
        { std::numeric_limits<double>::quiet_NaN(), 30.0, "" },
        { 0.5, 4.0, "A few seconds left" },
        { 0.25, 10.0, "About 30 s left" },
        { 0.1, 20.0, "About 3 min left" },
        { 0.05, 300.0, "About 1 h 35 min left" },
        { 1.0, 60.0, "A few seconds left" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(BurnDVDProgressWindow::timeLeftText(c.progress, c.elapsed).toStdString(), c.shown)
            << c.progress << " after " << c.elapsed << " s";
    BurnDVDProgressWindow window;
    window.showStep("Encoding title 2 of 4", "About 30 s left");
    window.showFinished();
    EXPECT_EQ(window.progressIndicator()->value(), BurnDVDProgressWindow::barSteps);
    EXPECT_EQ(window.progressTextField()->text(), "100 %");
    EXPECT_EQ(window.stepLabel()->text(), "Done");
    EXPECT_TRUE(window.timeLeftLabel()->text().isEmpty());
    window.startRun();
    EXPECT_TRUE(window.stepLabel()->text().isEmpty());
}

TEST(BurnDVDProgressWindow, ClosingAsksForACancelInsteadOfEndingTheRun)
{
    BurnDVDProgressWindow window;
    int cancels = 0;
    QObject::connect(&window, &BurnDVDProgressWindow::cancelRequested, [&] { ++cancels; });
    window.show();
    window.cancelButton()->click();
    EXPECT_EQ(cancels, 1);
    window.reject(); // Escape, the window's close button
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(window.isVisible());
    window.finish();
    EXPECT_FALSE(window.isVisible());
}

// A screen reader names the bar, reads the percentage and finds the cancel button.
TEST(BurnDVDProgressWindow, EveryControlHasAnAccessibleName)
{
    BurnDVDProgressWindow window;
    window.updateBurnWindowWithProgress(0.37);
    const struct
    {
        QWidget *control;
        const char *name;
    } controls[] = {
        { window.progressIndicator(), "Progress" },
        { window.progressTextField(), "37 %" },
        { window.stepLabel(), "Step" },
        { window.timeLeftLabel(), "Time left" },
        { window.cancelButton(), "Cancel" },
    };
    for (const auto &c : controls) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_TRUE(accessible) << c.name;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), c.name);
    }
}

// Stopping the step under way takes a moment: the window says the cancel was taken.
TEST(BurnDVDProgressWindow, ACancelIsTakenOnceAndShownUntilTheNextRun)
{
    BurnDVDProgressWindow window;
    int cancels = 0;
    QObject::connect(&window, &BurnDVDProgressWindow::cancelRequested, [&] { ++cancels; });
    const QString making = QStringLiteral("Making your DVD. This can take a while.");
    const QString cancelling = QStringLiteral("Cancelling…");
    const struct
    {
        const char *step;
        std::function<void()> act;
        const QString &heading;
        bool enabled;
        int cancels;
    } steps[] = {
        { "new", [] {}, making, true, 0 },
        { "Cancel", [&] { window.cancelButton()->click(); }, cancelling, false, 1 },
        { "Cancel again", [&] { window.cancelButton()->click(); }, cancelling, false, 1 },
        { "Escape", [&] { window.reject(); }, cancelling, false, 2 },
        { "the next run", [&] { window.startRun(); }, making, true, 2 },
        { "Escape first", [&] { window.reject(); }, cancelling, false, 3 },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.act();
        EXPECT_EQ(window.heading()->text(), step.heading);
        EXPECT_EQ(window.cancelButton()->isEnabled(), step.enabled);
        EXPECT_EQ(window.isCancelling(), !step.enabled);
        EXPECT_EQ(cancels, step.cancels);
    }
}

TEST(BurnDVDProgressWindow, ScreenshotForReview)
{
    BurnDVDProgressWindow window;
    window.updateBurnWindowWithProgress(0.42);
    window.show();
    QApplication::processEvents();
    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 300);
    const QString path = TestSupport::buildDir() + QStringLiteral("/BurnDVDProgressWindow.png");
    EXPECT_TRUE(shot.save(path));
    EXPECT_EQ(window.progressTextField()->text(), QStringLiteral("42 %"));
}

// ----- progress of the run

TEST(BurnDVDWorkflow, ProgressIsWeightedAndCappedWhateverThePartReports)
{
    Production run;
    std::vector<std::pair<double, double>> seen; // part's progress, the controller's
    run.script->onStart = [&](DVDVideoEncoding &encoding) {
        auto &fake = static_cast<FakeEncoding &>(encoding);
        const auto flow = run.ctrl.flow();
        ASSERT_TRUE(flow);
        for (double p : { 0.0, 0.5, 0.99, 1.0, 7.0, -3.0, std::numeric_limits<double>::quiet_NaN(),
                 std::numeric_limits<double>::infinity() }) {
            fake.setProgress(p);
            seen.emplace_back(flow->progress(), run.ctrl.progress());
        }
        fake.setProgress(0);
    };
    auto disc = makeDisc();
    run.ctrl.burn(disc.library, chosenFolder("progress") + QStringLiteral("/P.iso"), "P");
    // Encoding and dvdauthor share the step, and the disc folder and the image the bar, by
    // the seconds each is expected to take.
    const auto seconds = BurnDVDWorkflow(fakeEncodings(run.script)).estimatedSeconds(*disc.library);
    ASSERT_GT(seconds.encoding, 0);
    ASSERT_GT(seconds.authoring, 0);
    ASSERT_GT(seconds.image, 0);
    // The step's parts are scaled into 98 % of it, so that its last parts move the bar too.
    const double encoding = 0.98 * seconds.encoding / seconds.folder();
    const double folder = seconds.folder() / (seconds.folder() + seconds.image);
    const std::vector<double> flow
        = { 0, encoding / 2, encoding * 0.99, encoding, encoding, 0, 0, encoding };
    ASSERT_EQ(seen.size(), flow.size());
    for (size_t i = 0; i < flow.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(seen[i].first, flow[i], 1e-9);
        EXPECT_NEAR(seen[i].second, flow[i] * folder, 1e-9);
    }
    // Once the image is made the bar shows it whole.
    EXPECT_EQ(run.ctrl.window()->progressTextField()->text(), QStringLiteral("100 %"));
    EXPECT_EQ(run.ctrl.window()->progressIndicator()->value(), 1000);
    const auto idle = std::make_shared<BurnDVDWorkflow>(fakeEncodings(run.script));
    EXPECT_EQ(idle->progress(), 0);

    // An encoding expected to take nearly all of the step: its last moments still move the
    // bar, and dvdauthor's share is left for dvdauthor (a cap at 98 % held them all still).
    Production dear;
    dear.script->cost = 1e4;
    std::vector<double> end;
    dear.script->onStart = [&](DVDVideoEncoding &started) {
        auto &fake = static_cast<FakeEncoding &>(started);
        for (double p : { 0.98, 0.99, 1.0 }) {
            fake.setProgress(p);
            end.push_back(dear.ctrl.flow()->progress());
        }
        fake.setProgress(0);
    };
    dear.ctrl.burn(makeDisc().library, chosenFolder("dear") + QStringLiteral("/D.iso"), "D");
    ASSERT_EQ(end.size(), 3u);
    EXPECT_LT(end[0], end[1]);
    EXPECT_LT(end[1], end[2]);
    EXPECT_LT(end[2], 0.98);
}

// Each output gives the disc folder step its share of the bar; the window's steps, called
// from the run's worker, act on the GUI thread.
// Where nothing can show the result (no file manager on the bus, no desktop handler), a
// message says where it is; the result stays and the run ends as a success.
TEST(BurnDVDCtrl, AResultNothingCanShowIsNamedWithItsPath)
{
    const QString chosen = chosenFolder("unrevealed");
    for (const auto type : { BurnDVDOutputName::OutputFolder, BurnDVDOutputName::OutputImage }) {
        SCOPED_TRACE(type);
        Production run;
        run.seen.revealFails = true;
        const QString destination = BurnDVDOutputName::outputPathFor(type, chosen, "Shown");
        auto disc = makeDisc();
        if (type == BurnDVDOutputName::OutputImage)
            run.ctrl.burn(disc.library, destination, "Shown");
        else
            run.ctrl.burn(disc.library, destination);
        EXPECT_EQ(run.seen.alertList(),
            QStringList { QStringLiteral("“%1” is ready.|No file manager could show it. It is "
                                         "here:\n%2")
                              .arg(QFileInfo(destination).fileName(), destination) });
        EXPECT_TRUE(QFileInfo::exists(destination));
        EXPECT_EQ(run.seen.ratePrompts, 1);
    }
}

TEST(BurnDVDCtrl, TheFolderStepsShareAndTheWindowStepsFromTheWorker)
{
    enum class Mode { Folder, Image, Disc };
    auto disc = makeDisc();
    const auto seconds = BurnDVDWorkflow(fakeEncodings(std::make_shared<EncodingScript>()))
                             .estimatedSeconds(*disc.library);
    const double encodingShare = seconds.encoding / seconds.folder();
    const double imageMode = seconds.folder() / (seconds.folder() + seconds.image);
    const double discMode = seconds.folder() / (seconds.folder() + seconds.image + seconds.burn);
    const struct
    {
        Mode mode;
        double weight;
    } cases[] = {
        { Mode::Folder, 1.0 },
        { Mode::Image, imageMode },
        { Mode::Disc, discMode },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.mode));
        // The window with the encoding's progress at 1.
        const QString expectedShown
            = BurnDVDProgressWindow::progressText(0.98 * encodingShare * c.weight);
        Production run;
        double finished = -1;
        double weight = -1;
        bool onWorker = false;
        QString shown;
        run.script->onStart = [&](DVDVideoEncoding &encoding) {
            onWorker = !Platform::MainThread::isMainThread();
            finished = run.ctrl.progressFinished();
            weight = run.ctrl.currentWeight();
            static_cast<FakeEncoding &>(encoding).setProgress(1.0);
            run.ctrl.updateBurnProgress();
            // Calls from one thread run in the order made: the refresh has run by now.
            onGui([&] { shown = run.ctrl.window()->progressTextField()->text(); });
            static_cast<FakeEncoding &>(encoding).setProgress(0);
        };
        const QString chosen = chosenFolder(QStringLiteral("share%1").arg(int(c.mode)));
        switch (c.mode) {
        case Mode::Folder:
            run.ctrl.burn(disc.library, chosen + QStringLiteral("/F"));
            break;
        case Mode::Image:
            run.ctrl.burn(disc.library, chosen + QStringLiteral("/I.iso"), QStringLiteral("I"));
            break;
        case Mode::Disc:
            run.ctrl.burn(disc.library, std::make_shared<FakeBurner>(), QStringLiteral("D"));
            break;
        }
        EXPECT_TRUE(onWorker);
        EXPECT_EQ(finished, 0);
        EXPECT_NEAR(weight, c.weight, 1e-12);
        EXPECT_EQ(shown, expectedShown);
        EXPECT_FALSE(run.ctrl.window()->isVisible());
        EXPECT_FALSE(run.ctrl.flow());
    }
    QFile::remove(BurnDVDCtrl::currentBurnVideoIso());
}

// The modal loop the GUI thread runs ends when another thread closes the window.
TEST(BurnDVDCtrl, AProgressWindowOpenedOnTheGuiThreadIsClosedFromAnother)
{
    BurnDVDCtrl ctrl(fakeEncodings(std::make_shared<EncodingScript>()));
    std::atomic<bool> shownThere = false;
    std::thread closer([&] {
        TestSupport::eventually([&] {
            bool visible = false;
            onGui([&] { visible = ctrl.window()->isVisible(); });
            return visible;
        });
        shownThere = true;
        ctrl.closeProgressWindow();
    });
    ctrl.openProgressWindow();
    closer.join();
    EXPECT_TRUE(shownThere);
    EXPECT_FALSE(ctrl.window()->isVisible());
}

// ----- the four outputs

TEST(BurnDVDModes, FolderPackageAndImageHoldTheDisc)
{
    const QString chosen = chosenFolder("modes");
    using N = BurnDVDOutputName;
    const struct
    {
        N::OutputType type;
        QString name;
        QString expected;
    } cases[] = {
        { N::OutputFolder, "N", chosen + "/N" },
        { N::OutputPackage, "N", chosen + "/N.dvdmedia" },
        { N::OutputImage, "N", chosen + "/N.iso" },
        { N::OutputImage, "", chosen + "/My DVD.iso" },
        // The same name again: the next free one.
        { N::OutputImage, "N", chosen + "/N_1.iso" },
        { N::OutputFolder, "N", chosen + "/N_1" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        Production run;
        auto disc = makeDisc();
        const QString destination = N::outputPathFor(c.type, chosen, c.name);
        ASSERT_EQ(destination, c.expected);
        if (c.type == N::OutputImage)
            run.ctrl.burn(disc.library, destination, c.name);
        else
            run.ctrl.burn(disc.library, destination);
        EXPECT_TRUE(run.seen.alertList().isEmpty())
            << run.seen.alertList().join('\n').toStdString();
        EXPECT_EQ(run.seen.revealList(), QStringList { destination });
        EXPECT_EQ(run.seen.ratePrompts, 1);
        EXPECT_EQ(run.script->runs, 1);
        EXPECT_EQ(lsdvdChapters(destination), QStringList({ "01", "03" }));
        if (c.type == N::OutputImage) {
            EXPECT_EQ(volumeId(destination), N::volumeName(c.name));
            EXPECT_TRUE(BurnDVDWorkflow::isCompleteImage(destination));
        } else {
            EXPECT_TRUE(QFileInfo(destination + "/VIDEO_TS/VIDEO_TS.IFO").isFile());
        }
        EXPECT_TRUE(productionLeftovers().isEmpty())
            << productionLeftovers().join(' ').toStdString();
    }
}

TEST(BurnDVDModes, ADiscBurnToTheFileDriveIsTheImageByteForByte)
{
    const QString folder = chosenFolder("stdio");
    const QString target = folder + QStringLiteral("/drive.iso");
    auto burn = std::make_shared<DVDBurn>();
    burn->setPollInterval(20);
    burn->setDevice(QStringLiteral("stdio:") + target);
    ASSERT_TRUE(burn->isValid());
    const auto burner = std::make_shared<BurnDVDDiscBurner>(burn);

    Production run;
    bool identical = false;
    run.onAlert = [&](const QString &title) {
        // The image still exists while the result is shown.
        if (title == QLatin1String("DVD Burn Success"))
            identical = sameBytes(BurnDVDCtrl::currentBurnVideoIso(), target);
    };
    auto disc = makeDisc();
    run.ctrl.burn(disc.library, burner, QStringLiteral("BURNT"));
    EXPECT_EQ(run.seen.alertList(), QStringList { "DVD Burn Success|" });
    EXPECT_TRUE(identical);
    EXPECT_EQ(volumeId(target), QStringLiteral("BURNT"));
    EXPECT_EQ(lsdvdChapters(target), QStringList({ "01", "03" }));
    // A success removes the burn image and reveals nothing; the rating prompt follows.
    EXPECT_FALSE(QFileInfo::exists(BurnDVDCtrl::currentBurnVideoIso()));
    EXPECT_TRUE(run.seen.revealList().isEmpty());
    EXPECT_EQ(run.seen.ratePrompts, 1);
    EXPECT_TRUE(productionLeftovers().isEmpty());

    // The image of a failed run, burnt again.
    ASSERT_TRUE(placeBurnImage());
    QFile::remove(target);
    burn->setDevice(QStringLiteral("stdio:") + target);
    Production again;
    again.ctrl.burnCurrentIsoDVD(burner);
    EXPECT_EQ(again.seen.alertList(), QStringList { "DVD Burn Success|" });
    EXPECT_TRUE(sameBytes(discImage(), target));
    EXPECT_EQ(again.script->runs, 0);
}

// A player's walk through the disc (libdvdnav): every button reaches the title, chapter or
// menu it was made for, and every title returns to the menu it was started from.
TEST(BurnDVDModes, APlayerReachesEveryButtonsTarget)
{
    const QString chosen = chosenFolder("navigation");
    const QStringList expected = {
        "start vtsm:1",
        // main: a, b, chapters, play
        "vtsm:1 button 1 title 1 chapter 1 then vtsm:1",
        "vtsm:1 button 2 title 2 chapter 1 then vtsm:1",
        "vtsm:1 button 3 menu vtsm:2",
        "vtsm:1 button 4 title 1 chapter 1 then vtsm:1",
        // sub: c1, c2, c3, pre
        "vtsm:2 button 1 title 2 chapter 1 then vtsm:2",
        "vtsm:2 button 2 title 2 chapter 2 then vtsm:2",
        "vtsm:2 button 3 title 2 chapter 3 then vtsm:2",
        "vtsm:2 button 4 menu vtsm:1",
    };
    for (const auto type : { BurnDVDOutputName::OutputFolder, BurnDVDOutputName::OutputImage }) {
        SCOPED_TRACE(type);
        Production run;
        auto disc = makeDisc();
        const QString destination = BurnDVDOutputName::outputPathFor(type, chosen, "NAV");
        if (type == BurnDVDOutputName::OutputImage)
            run.ctrl.burn(disc.library, destination, "NAV");
        else
            run.ctrl.burn(disc.library, destination);
        ASSERT_TRUE(QFileInfo::exists(destination));
        EXPECT_EQ(navigation(destination), expected.join('\n').toStdString());
    }
}

// ----- the real encoding

// A disc as the project makes it, encoded by the controller's own encoding: the menu's two
// title buttons, its button to the sub page and the sub page's chapter buttons lead where
// they were made to, in a folder and in an image.
TEST(BurnDVDModes, TheProjectsDiscEncodedForRealPlaysAsDesigned)
{
    using namespace ProductionFixtures;
    constexpr int64_t s = 1000000;
    const MenuFixtures::ProjectAspect aspect(0);
    const QString clip = ProjectFixtures::video(); // 2 s
    auto disc = std::make_shared<DVDLibrary>();
    disc->setFormat(DVDVideoFormatNTSC);
    disc->setAspectType(DVDAspectType4x3);
    // The video rate is left unset: the streams are encoded at the DVD-Video limit.

    const auto toA = itemAt(QRectF(80, 300, 160, 60));
    const auto toB = itemAt(QRectF(300, 300, 160, 60));
    const auto toSub = itemAt(QRectF(80, 150, 160, 60));
    const auto toB2 = itemAt(QRectF(80, 300, 160, 60));
    const auto toB3 = itemAt(QRectF(300, 300, 160, 60));
    const auto titleA = titleOf({ chapterOf({ clipOf(clip, 0, 1 * s) }, toA) });
    const auto titleB = titleOf({ chapterOf({ clipOf(clip, 0, 1 * s) }, toB),
        chapterOf({ clipOf(clip, 1 * s, 2 * s) }, toB2),
        chapterOf({ clipOf(clip, 0, 1 * s) }, toB3) });
    disc->setTitles({ titleA, titleB });
    const auto top = pageOf(2, { toA, toB, toSub }, Qt::darkRed);
    top->setMusic(MusicData::musicDataWithPath(ProductionFixtures::music(25)));
    const auto sub = pageOf(1, { toB2, toB3 }, Qt::darkGreen);
    openSubPage(toSub, sub);
    setPages(disc, { top, sub });

    const QStringList expected = {
        "start vtsm:1",
        // top: A, B, the sub page
        "vtsm:1 button 1 title 1 chapter 1 then vtsm:1",
        "vtsm:1 button 2 title 2 chapter 1 then vtsm:1",
        "vtsm:1 button 3 menu vtsm:2",
        // sub: B's second and third chapters
        "vtsm:2 button 1 title 2 chapter 2 then vtsm:2",
        "vtsm:2 button 2 title 2 chapter 3 then vtsm:2",
    };
    const QString chosen = chosenFolder("real-encoding");
    for (const auto type : { BurnDVDOutputName::OutputFolder, BurnDVDOutputName::OutputImage }) {
        SCOPED_TRACE(type);
        Production run { Production::RealEncoding {} };
        const QString destination = BurnDVDOutputName::outputPathFor(type, chosen, "REAL");
        if (type == BurnDVDOutputName::OutputImage)
            run.ctrl.burn(disc, destination, "REAL");
        else
            run.ctrl.burn(disc, destination);
        EXPECT_TRUE(run.seen.alertList().isEmpty())
            << run.seen.alertList().join('\n').toStdString();
        EXPECT_EQ(run.seen.revealList(), QStringList { destination });
        EXPECT_EQ(run.script->runs, 0); // not the fake
        EXPECT_EQ(lsdvdChapters(destination), QStringList({ "01", "03" }));
        if (type == BurnDVDOutputName::OutputImage) {
            EXPECT_EQ(volumeId(destination), QStringLiteral("REAL"));
        }
        EXPECT_EQ(navigation(destination), expected.join('\n').toStdString());
        EXPECT_TRUE(productionLeftovers().isEmpty())
            << productionLeftovers().join(' ').toStdString();
    }
}

// A project's own description (pages rebuilt from its list, the description built from
// them) authors: lsdvd reads a title per playable item with a chapter per chapter source,
// and a player's walk reaches every button's target.
TEST(BurnDVDModes, AProjectsOwnDescriptionAuthorsAsItsListReads)
{
    using ContentFixtures::clip;
    using ContentFixtures::second;
    const QString video = ProjectFixtures::video(); // 2 s
    auto over = [&](double seconds, int64_t start) {
        return clip(seconds, start, VCMovie::movieWithPath(video));
    };
    ContentFixtures::Project project;
    project.dvd->setUseBackMusicLengthAsPageDuration(false);
    project.dvd->setPlayTitleSequence(false);
    project.dvd->setShowPlayButton(true);
    const auto listPage = project.addListPage();
    project.addTitle(listPage, { over(1, 0) });
    project.addTitle(listPage, { over(1, 0), over(1, second), over(1, 0) });
    // Merged of two chapters of the same video.
    auto merged = over(2, 0);
    const auto part1 = over(1, 0), part2 = over(1, second);
    for (const auto &part : { part1, part2 }) {
        part->setIsSubMedia(true);
        part->setSuperMediaData(merged);
    }
    merged->setSubMediaArray({ part1, part2 });
    merged->setHasSubMedia(true);
    project.addTitle(listPage, { merged });
    project.addTitle(listPage, 0); // empty: left out
    project.rebuild();
    for (const auto &page : project.dvd->pageArray())
        page->setMenuDuration(1);
    const auto disc = DVDDiscDescription::getDVDObj(*project.dvd);
    QString why;
    ASSERT_TRUE(disc->validateForAuthoring(&why)) << why.toStdString();

    const QStringList expected = {
        "start vtsm:1",
        // top: the single clip, the sub page, the merged clip, play
        "vtsm:1 button 1 title 1 chapter 1 then vtsm:1",
        "vtsm:1 button 2 menu vtsm:2",
        "vtsm:1 button 3 title 2 chapter 1 then vtsm:1",
        // (button 4, the empty title's item, has no target of its own and is not judged)
        "vtsm:1 button 5 title 1 chapter 1 then vtsm:1",
        // sub: the three clips, previous, play
        "vtsm:2 button 1 title 3 chapter 1 then vtsm:2",
        "vtsm:2 button 2 title 4 chapter 1 then vtsm:2",
        "vtsm:2 button 3 title 5 chapter 1 then vtsm:2",
        "vtsm:2 button 4 menu vtsm:1",
        "vtsm:2 button 5 title 3 chapter 1 then vtsm:2",
    };
    Production run { Production::RealEncoding {} };
    const QString destination = BurnDVDOutputName::outputPathFor(
        BurnDVDOutputName::OutputFolder, chosenFolder("project-description"), "PROJECT");
    run.ctrl.burn(disc, destination);
    EXPECT_TRUE(run.seen.alertList().isEmpty()) << run.seen.alertList().join('\n').toStdString();
    EXPECT_EQ(lsdvdChapters(destination), QStringList({ "01", "02", "01", "01", "01" }));
    QStringList walked = QString::fromStdString(navigation(destination)).split('\n');
    walked.removeIf([](const QString &line) { return line.startsWith("vtsm:1 button 4 "); });
    EXPECT_EQ(walked.join('\n').toStdString(), expected.join('\n').toStdString());
}

// A chapter whose clip keeps two ranges lasts what they play: lsdvd reads its length as
// their sum, and the button to the next chapter reaches it (a mark placed after the span
// of the ranges would lie past the title's end, which dvdauthor refuses).
TEST(BurnDVDModes, AChapterOfKeptRangesEndsWhereItsRangesDo)
{
    using namespace ProductionFixtures;
    constexpr int64_t s = 1000000;
    const MenuFixtures::ProjectAspect aspect(0);
    const QString six = TestSupport::mediaFixture(QStringLiteral("burn-kept-ranges-6s.mp4"),
        { "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=6", "-f", "lavfi", "-i",
            "sine=sample_rate=48000:duration=6", "-map", "0:v", "-map", "1:a", "-ac", "2", "-c:v",
            "mpeg4", "-q:v", "5", "-c:a", "aac" });
    auto disc = std::make_shared<DVDLibrary>();
    disc->setFormat(DVDVideoFormatNTSC);
    disc->setAspectType(DVDAspectType4x3);

    const auto kept = clipOf(six, 0, 6 * s);
    ASSERT_TRUE(kept);
    // 0.5-2 s and 3.5-5 s: 3 s played out of a span of 4.5 s.
    auto range = [](double start, double duration) {
        auto r = std::make_shared<MovieTrimItem>();
        r->setStart(start);
        r->setDuration(duration);
        return r;
    };
    kept->setTrimArray({ range(0.5, 1.5), range(3.5, 1.5) });
    const auto toFirst = itemAt(QRectF(80, 300, 160, 60));
    const auto toSecond = itemAt(QRectF(300, 300, 160, 60));
    disc->setTitles({ titleOf({ chapterOf({ kept }, toFirst),
        chapterOf({ clipOf(ProjectFixtures::video(), 0, 1 * s) }, toSecond) }) });
    setPages(disc, { pageOf(1, { toFirst, toSecond }, Qt::darkBlue) });

    Production run { Production::RealEncoding {} };
    const QString destination = BurnDVDOutputName::outputPathFor(
        BurnDVDOutputName::OutputFolder, chosenFolder("kept-ranges"), "KEPT");
    run.ctrl.burn(disc, destination);
    ASSERT_TRUE(run.seen.alertList().isEmpty()) << run.seen.alertList().join('\n').toStdString();

    const auto listing
        = TestSupport::runProgram(QStringLiteral("lsdvd"), { "-c", "-t", "1", destination });
    std::vector<double> lengths;
    const QRegularExpression chapter(
        QStringLiteral("Chapter: \\d+, Length: (\\d+):(\\d+):(\\d+\\.\\d+)"));
    for (auto m = chapter.globalMatch(QString::fromUtf8(listing.output)); m.hasNext();) {
        const auto c = m.next();
        lengths.push_back(c.captured(1).toDouble() * 3600 + c.captured(2).toDouble() * 60
            + c.captured(3).toDouble());
    }
    ASSERT_EQ(lengths.size(), 2u) << listing.output.toStdString();
    // Whole NTSC frames of the encoded ranges.
    EXPECT_NEAR(lengths[0], 3.0, 0.1);
    EXPECT_NEAR(lengths[1], 1.0, 0.1);

    const QStringList expected = {
        "start vtsm:1",
        "vtsm:1 button 1 title 1 chapter 1 then vtsm:1",
        "vtsm:1 button 2 title 1 chapter 2 then vtsm:1",
    };
    EXPECT_EQ(navigation(destination), expected.join('\n').toStdString());
}

// ----- the burn step with a burner of our own

TEST(BurnDVDBurnStep, AnImageAsLargeAsTheDiscIsRefusedWithoutABurn)
{
    ASSERT_TRUE(placeBurnImage());
    const int64_t size = QFileInfo(BurnDVDCtrl::currentBurnVideoIso()).size();
    for (int64_t room : { size, size - 2048, int64_t(0) }) {
        SCOPED_TRACE(room);
        auto burner = std::make_shared<FakeBurner>();
        burner->writableSpace = room;
        Production run;
        run.ctrl.burnCurrentIsoDVD(burner);
        EXPECT_EQ(run.seen.alertList(),
            QStringList {
                "DVD Disc space is not enough.|you can remove some video and try again." });
        EXPECT_EQ(burner->attempts, 0);
        EXPECT_EQ(burner->prepared, 1);
        EXPECT_FALSE(run.ctrl.flow());
    }
    // One byte more and it burns.
    auto burner = std::make_shared<FakeBurner>();
    burner->writableSpace = size + 1;
    Production run;
    run.ctrl.burnCurrentIsoDVD(burner);
    EXPECT_EQ(run.seen.alertList(), QStringList { "DVD Burn Success|" });
    EXPECT_EQ(burner->attempts, 1);
}

TEST(BurnDVDBurnStep, AStartOnTheThirdAttemptFollowsFifteenSecondsOfWaiting)
{
    ASSERT_TRUE(placeBurnImage());
    auto burner = std::make_shared<FakeBurner>();
    burner->startsOnAttempt = 3;
    burner->pollsToEnd = 3;
    Production run;
    double waitedBeforeStart = -1;
    run.seen.onSleep = [&](double) {
        if (burner->running && waitedBeforeStart < 0) {
            std::lock_guard lock(run.seen.mutex);
            waitedBeforeStart = 0;
            for (size_t i = 0; i + 1 < run.seen.sleeps.size(); ++i)
                waitedBeforeStart += run.seen.sleeps[i];
        }
    };
    TestSupport::LogCapture log("velmora");
    run.ctrl.burnCurrentIsoDVD(burner);
    EXPECT_EQ(run.seen.alertList(), QStringList { "DVD Burn Success|" });
    EXPECT_EQ(burner->attempts, 3);
    EXPECT_GE(waitedBeforeStart, 15.0);
    QStringList attempts;
    for (const QString &line : log.lines())
        if (line.startsWith(QLatin1String("failed load")))
            attempts << line;
    EXPECT_EQ(attempts, QStringList({ "failed load 4", "failed load 3", "failed load 2" }));
    // Ten seconds between looks at the running burn.
    std::lock_guard lock(run.seen.mutex);
    EXPECT_EQ(std::count(run.seen.sleeps.begin(), run.seen.sleeps.end(), 10.0), 2);
}

TEST(BurnDVDBurnStep, ABurnThatNeverStartsSaysWhatTheImageHolds)
{
    ASSERT_TRUE(placeBurnImage());
    auto burner = std::make_shared<FakeBurner>();
    burner->startsOnAttempt = 1000;
    Production run;
    run.ctrl.burnCurrentIsoDVD(burner);
    EXPECT_EQ(burner->attempts, 5);
    const QStringList alerts = run.seen.alertList();
    ASSERT_EQ(alerts.size(), 1);
    // Exists, two titles, its size and the free space beside it, its path.
    EXPECT_TRUE(alerts[0].startsWith(QLatin1String("DVD Burn Failed|ISO File Error 1:2 ")))
        << alerts[0].toStdString();
    EXPECT_TRUE(
        alerts[0].endsWith(QStringLiteral("\niso path ") + BurnDVDCtrl::currentBurnVideoIso()));
}

// ----- the retry question, a real window-modal message box over the progress window

TEST(BurnDVDRetry, CancelEndsTheRunQuietlyAndKeepsTheImage)
{
    auto burner = std::make_shared<FakeBurner>();
    burner->finishes = false;
    Production run;
    std::atomic<bool> wasDisabled = false, wasWindowModal = false;
    run.seen.onSleep = [&](double seconds) {
        if (seconds != 1.0)
            return;
        onGui([&] {
            QMessageBox *box = retrySheet(run.ctrl);
            if (!box)
                return;
            wasWindowModal = box->parentWidget() == run.ctrl.window();
            wasDisabled = !buttonNamed(box, "Retry")->isEnabled();
            buttonNamed(box, "Cancel")->click();
        });
    };
    burner->blank = false;
    auto disc = makeDisc();
    run.ctrl.burn(disc.library, burner, QStringLiteral("RETRY"));
    EXPECT_TRUE(wasWindowModal);
    EXPECT_TRUE(wasDisabled);
    EXPECT_TRUE(run.seen.alertList().isEmpty()) << run.seen.alertList().join('\n').toStdString();
    EXPECT_EQ(burner->attempts, 1);
    // A failed burn keeps its image and reveals it.
    EXPECT_TRUE(QFileInfo(BurnDVDCtrl::currentBurnVideoIso()).isFile());
    EXPECT_EQ(run.seen.revealList(), QStringList { BurnDVDCtrl::currentBurnVideoIso() });
    EXPECT_TRUE(productionLeftovers().isEmpty());
}

TEST(BurnDVDRetry, RetryIsOfferedForABlankDiscWithRoomAndGivesFiveFreshAttempts)
{
    ASSERT_TRUE(placeBurnImage());
    const int64_t size = QFileInfo(BurnDVDCtrl::currentBurnVideoIso()).size();
    auto burner = std::make_shared<FakeBurner>();
    burner->finishes = false;
    burner->blank = false;
    Production run;
    // Each look: the disc the drive holds, and whether "Retry" may be pressed for it.
    struct Look
    {
        bool blank;
        int64_t room;
        bool enabled;
    };
    const Look looks[] = {
        { false, size * 2, false }, // not blank
        { true, size, false }, // blank but too small
        { true, size * 2, true },
    };
    std::atomic<int> look = 0;
    std::atomic<int> mismatches = 0;
    std::atomic<bool> pressed = false;
    run.seen.onSleep = [&](double seconds) {
        if (seconds != 1.0 || pressed)
            return;
        // The state the worker just judged is looks[look - 1]; set the next before it looks.
        onGui([&] {
            QMessageBox *box = retrySheet(run.ctrl);
            if (!box)
                return;
            QPushButton *retry = buttonNamed(box, "Retry");
            if (look > 0 && retry->isEnabled() != looks[look - 1].enabled)
                ++mismatches;
            if (look > 0 && looks[look - 1].enabled) {
                burner->startsOnAttempt = burner->attempts + 5;
                burner->finishes = true;
                retry->click();
                pressed = true;
                return;
            }
            if (look < 3) {
                burner->blank = looks[look].blank;
                burner->writableSpace = looks[look].room;
                ++look;
            }
        });
    };
    run.ctrl.burnCurrentIsoDVD(burner);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(look, 3);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(run.seen.alertList(), QStringList { "DVD Burn Success|" });
    // The first start, then five fresh attempts of which the fifth starts.
    EXPECT_EQ(burner->attempts, 6);
}

// ----- failures say which step failed; nothing of the user's is lost

TEST(BurnDVDFailures, EveryRunThatEndsWithoutItsOutputSaysWhy)
{
    const QString chosen = chosenFolder("failures");
    // Programs found only in a folder that lacks the one a case takes away.
    const auto programsWithout = [](const QString &missing) {
        const QString folder = TestSupport::freshFolder(QStringLiteral("programs-") + missing);
        for (const char *name : { "dvdauthor", "spumux", "mkisofs" }) {
            if (missing != QLatin1String(name))
                QFile::link(DVDProgramRunner::pathForProgram({ name, "genisoimage" }),
                    folder + QLatin1Char('/') + name);
        }
        return folder;
    };
    const struct
    {
        const char *name;
        bool image;
        QString failure;
        QList<int> skipped;
        QString missingProgram;
        QString expected;
    } cases[] = {
        { "the encoder fails", false, "the converter stopped", {}, {},
            "DVD Folder Not Made|Encoding failed: the converter stopped" },
        { "a title stream is missing", false, {}, { 1 }, {},
            "DVD Folder Not Made|Encoding failed: title1.dvd was not written" },
        { "dvdauthor is missing", false, {}, {}, "dvdauthor",
            "DVD Folder Not Made|Disc folder (dvdauthor) failed: " },
        { "the encoder fails in image mode", true, "out of memory", {}, {},
            "Disc Image Not Made|Encoding failed: out of memory" },
        { "mkisofs is missing", true, {}, {}, "mkisofs",
            "Disc Image Not Made|Disc image (mkisofs) failed: " },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Production run;
        run.script->failure = c.failure;
        run.script->skippedTitles = c.skipped;
        if (!c.missingProgram.isEmpty())
            DVDProgramRunner::setProgramFolders({ programsWithout(c.missingProgram) });
        auto disc = makeDisc();
        const QString destination = chosen + (c.image ? "/F.iso" : "/F");
        if (c.image)
            run.ctrl.burn(disc.library, destination, "F");
        else
            run.ctrl.burn(disc.library, destination);
        DVDProgramRunner::setProgramFolders({});
        const QStringList alerts = run.seen.alertList();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts[0].startsWith(c.expected)) << alerts[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(destination));
        EXPECT_TRUE(run.seen.revealList().isEmpty());
        EXPECT_TRUE(everything(chosen).isEmpty()) << everything(chosen).join(' ').toStdString();
        EXPECT_TRUE(productionLeftovers().isEmpty())
            << productionLeftovers().join(' ').toStdString();
    }
}

TEST(BurnDVDFailures, AnExistingDestinationSurvivesAFailedRun)
{
    const QString chosen = chosenFolder("survives");
    ASSERT_TRUE(TestSupport::writeFile(chosen + "/N/keep.txt", "the user's"));
    ASSERT_TRUE(TestSupport::writeFile(chosen + "/N.iso", "the user's image"));
    {
        // A folder of the user's where the disc folder was to go: kept, the run fails.
        Production run;
        auto disc = makeDisc();
        run.ctrl.burn(disc.library, chosen + "/N");
        ASSERT_EQ(run.seen.alertList().size(), 1);
        EXPECT_TRUE(run.seen.alertList()[0].contains("Saving the result failed"))
            << run.seen.alertList()[0].toStdString();
        EXPECT_TRUE(run.seen.alertList()[0].contains("already exists"));
    }
    {
        // An image run that fails before its image exists leaves the old image alone.
        Production run;
        run.script->failure = QStringLiteral("no room");
        auto disc = makeDisc();
        run.ctrl.burn(disc.library, chosen + "/N.iso", "N");
        EXPECT_EQ(run.seen.alertList().size(), 1);
    }
    EXPECT_EQ(TestSupport::readFile(chosen + "/N/keep.txt"), "the user's");
    EXPECT_EQ(TestSupport::filesIn(chosen + "/N"), QStringList { "keep.txt" });
    EXPECT_EQ(TestSupport::readFile(chosen + "/N.iso"), "the user's image");
    EXPECT_EQ(everything(chosen), QStringList({ "N", "N.iso" }));
}

TEST(BurnDVDFailures, ATruncatedImageIsNeitherKeptNorBurned)
{
    // An mkisofs that writes half an image and reports success, as on a full disk.
    const QString programs = TestSupport::freshFolder(QStringLiteral("programs-truncating"));
    const QString real = DVDProgramRunner::pathForProgram({ "mkisofs", "genisoimage" });
    ASSERT_FALSE(real.isEmpty());
    ASSERT_TRUE(TestSupport::writeFile(programs + "/mkisofs",
        QStringLiteral("#!/bin/sh\n\"%1\" \"$@\" || exit 1\n"
                       "size=$(stat -c %s dvd.iso)\ntruncate -s $((size / 2)) dvd.iso\nexit 0\n")
            .arg(real)
            .toUtf8()));
    QFile::setPermissions(
        programs + "/mkisofs", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const char *name : { "dvdauthor", "spumux" })
        QFile::link(DVDProgramRunner::pathForProgram({ name }), programs + QLatin1Char('/') + name);
    DVDProgramRunner::setProgramFolders({ programs });

    auto burner = std::make_shared<FakeBurner>();
    Production run;
    auto disc = makeDisc();
    run.ctrl.burn(disc.library, burner, QStringLiteral("HALF"));
    const QString chosen = chosenFolder("truncated");
    Production imageRun;
    auto disc2 = makeDisc();
    imageRun.ctrl.burn(disc2.library, chosen + "/H.iso", "H");
    DVDProgramRunner::setProgramFolders({});

    const QStringList alerts = run.seen.alertList();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(
        alerts[0].startsWith("Iso Error|Disc image (mkisofs) failed: the image is incomplete"))
        << alerts[0].toStdString();
    EXPECT_EQ(burner->attempts, 0);
    EXPECT_EQ(burner->prepared, 0);
    EXPECT_FALSE(QFileInfo::exists(BurnDVDCtrl::currentBurnVideoIso()));
    EXPECT_TRUE(run.seen.revealList().isEmpty());

    ASSERT_EQ(imageRun.seen.alertList().size(), 1);
    EXPECT_TRUE(imageRun.seen.alertList()[0].contains("the image is incomplete"));
    EXPECT_FALSE(QFileInfo::exists(chosen + "/H.iso"));
    EXPECT_TRUE(imageRun.seen.revealList().isEmpty());
}

TEST(BurnDVDSafety, HostileDiscNamesNeverWriteOutsideTheChosenFolder)
{
    const QString parent = TestSupport::freshFolder(QStringLiteral("hostile"));
    const QString chosen = parent + QStringLiteral("/chosen");
    ASSERT_TRUE(QDir().mkpath(chosen));
    ASSERT_TRUE(TestSupport::writeFile(parent + "/x", "beside the chosen folder"));
    const QStringList before = TestSupport::treeOf(parent);
    using N = BurnDVDOutputName;
    for (const QString &name : { QStringLiteral("../x"), QStringLiteral("a/b"), QString() }) {
        for (N::OutputType type : { N::OutputFolder, N::OutputPackage, N::OutputImage }) {
            SCOPED_TRACE((name + QStringLiteral(" type ") + QString::number(type)).toStdString());
            Production run;
            auto disc = makeDisc();
            const QString destination = N::outputPathFor(type, chosen, name);
            EXPECT_EQ(QFileInfo(destination).path(), chosen);
            if (type == N::OutputImage) {
                run.ctrl.burn(disc.library, destination, name);
                EXPECT_EQ(volumeId(destination), N::volumeName(name));
            } else {
                run.ctrl.burn(disc.library, destination);
            }
            EXPECT_TRUE(QFileInfo::exists(destination));
            EXPECT_TRUE(run.seen.alertList().isEmpty());
        }
    }
    // Outside the chosen folder nothing changed.
    QStringList outside;
    for (const QString &entry : TestSupport::treeOf(parent))
        if (!entry.startsWith(QLatin1String("chosen/")))
            outside << entry;
    QStringList beforeOutside;
    for (const QString &entry : before)
        if (!entry.startsWith(QLatin1String("chosen/")))
            beforeOutside << entry;
    EXPECT_EQ(outside, beforeOutside);
    EXPECT_EQ(TestSupport::readFile(parent + "/x"), "beside the chosen folder");
    EXPECT_EQ(everything(chosen),
        QStringList({ ".._x", ".._x.dvdmedia", ".._x.iso", "My DVD", "My DVD.dvdmedia",
            "My DVD.iso", "a_b", "a_b.dvdmedia", "a_b.iso" }));
}

TEST(BurnDVDSafety, AWorkAreaTooSmallIsRefusedBeforeEncoding)
{
    const int64_t free = BurnDVDFileMove::freeBytes(BurnDVDWorkFolder::parentFolder());
    ASSERT_GT(free, 0);
    Production run;
    run.script->estimate = free / 2 + (int64_t(1) << 30);
    auto disc = makeDisc();
    const QString chosen = chosenFolder("space");
    run.ctrl.burn(disc.library, chosen + "/S.iso", "S");
    EXPECT_EQ(run.script->runs, 0);
    const QStringList alerts = run.seen.alertList();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith("Not Enough Space|Space check failed: "))
        << alerts[0].toStdString();
    // It names the folder and the room needed.
    const QString needed
        = QString::number(2.0 * double(run.script->estimate) / 1024 / 1024, 'f', 1);
    EXPECT_TRUE(alerts[0].contains(needed + " MB")) << alerts[0].toStdString();
    EXPECT_TRUE(
        alerts[0].contains(BurnDVDFileMove::existingAncestor(BurnDVDWorkFolder::parentFolder())))
        << alerts[0].toStdString();
    EXPECT_TRUE(TestSupport::filesIn(chosen).isEmpty());

    // The description's own estimate: a title of a hundred days does not fit either.
    Production longRun;
    auto longDisc = makeDisc();
    longDisc.titleB->addChapter(100.0 * 24 * 3600);
    longRun.ctrl.burn(longDisc.library, chosen + "/L");
    EXPECT_EQ(longRun.script->runs, 0);
    ASSERT_EQ(longRun.seen.alertList().size(), 1);
    EXPECT_TRUE(longRun.seen.alertList()[0].startsWith("Not Enough Space|"));
}

TEST(BurnDVDSafety, TheSpaceCheckGrowsWithTheProjectsSizeEstimate)
{
    // An hour more of title costs the project's estimate of an hour at the disc's rate
    // and the hour of audio; the files stay the same.
    const FakeEncoding encoding(std::make_shared<EncodingScript>());
    for (const int64_t kbits : { 500, 4000, 8000 }) {
        SCOPED_TRACE(kbits);
        auto shortDisc = makeDisc();
        auto longDisc = makeDisc();
        shortDisc.library->setDvdBitrate(kbits);
        longDisc.library->setDvdBitrate(kbits);
        longDisc.titleB->addChapter(3600);
        const int64_t grown = encoding.estimatedStreamBytes(*longDisc.library)
            - encoding.estimatedStreamBytes(*shortDisc.library);
        const double expected
            = double(DVDCapacity::bytesForSeconds(3600, kbits)) + 3600.0 * 448 * 1000 / 8;
        EXPECT_NEAR(double(grown), expected, 2.0);
    }
}

TEST(BurnDVDCancel, ACancelInTheFolderStepOfImageModeRunsNoImageStep)
{
    Production run;
    run.script->onStart = [&](DVDVideoEncoding &encoding) {
        // The user presses the window's cancel button while the titles are encoded.
        onGui([&] { run.ctrl.window()->cancelButton()->click(); });
        EXPECT_TRUE(static_cast<FakeEncoding &>(encoding).isCancelled());
    };
    TestSupport::LogCapture log("velmora");
    auto disc = makeDisc();
    const QString chosen = chosenFolder("cancel");
    run.ctrl.burn(disc.library, chosen + "/C.iso", "C");
    EXPECT_TRUE(run.ctrl.isCancelled());
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.startsWith(QLatin1String("start iso make"))) << line.toStdString();
    EXPECT_TRUE(run.seen.alertList().isEmpty());
    EXPECT_TRUE(run.seen.revealList().isEmpty());
    EXPECT_EQ(run.seen.ratePrompts, 0);
    EXPECT_TRUE(TestSupport::filesIn(chosen).isEmpty());
    EXPECT_TRUE(productionLeftovers().isEmpty()) << productionLeftovers().join(' ').toStdString();
}

// One controller serves the sheet's every run: a run after a cancelled one can be
// cancelled again.
TEST(BurnDVDCancel, TheRunAfterACancelledOneStartsWithCancelOn)
{
    Production run;
    std::vector<std::pair<bool, QString>> seen; // Cancel enabled, the heading
    run.script->onStart = [&](DVDVideoEncoding &) {
        onGui([&] {
            seen.emplace_back(run.ctrl.window()->cancelButton()->isEnabled(),
                run.ctrl.window()->heading()->text());
            run.ctrl.window()->cancelButton()->click();
            seen.emplace_back(run.ctrl.window()->cancelButton()->isEnabled(),
                run.ctrl.window()->heading()->text());
        });
    };
    auto disc = makeDisc();
    const QString chosen = chosenFolder("cancel-twice");
    for (const char *name : { "/A.iso", "/B.iso" }) {
        SCOPED_TRACE(name);
        run.ctrl.burn(disc.library, chosen + QLatin1String(name), QStringLiteral("AB"));
        EXPECT_TRUE(run.ctrl.isCancelled());
        EXPECT_TRUE(run.seen.alertList().isEmpty());
    }
    const std::pair<bool, QString> making { true,
        QStringLiteral("Making your DVD. This can take a while.") };
    const std::pair<bool, QString> cancelling { false, QStringLiteral("Cancelling…") };
    EXPECT_EQ(seen, (std::vector { making, cancelling, making, cancelling }));
    EXPECT_TRUE(TestSupport::filesIn(chosen).isEmpty());
}

TEST(BurnDVDCtrl, AlertsAreMessageBoxesOverTheProgressWindow)
{
    auto script = std::make_shared<EncodingScript>();
    script->failure = QStringLiteral("the converter stopped");
    BurnDVDCtrl ctrl(fakeEncodings(script));
    ctrl.setReveal([](const QString &, const std::function<void()> &) {});
    std::atomic<bool> stop = false;
    QString shown;
    QWidget *shownParent = nullptr;
    std::thread presser([&] {
        while (!stop) {
            onGui([&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box || !box->isVisible())
                    return;
                shown = box->text() + QLatin1Char('|') + box->informativeText();
                shownParent = box->parentWidget();
                box->button(QMessageBox::Ok)->click();
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    auto disc = makeDisc();
    ctrl.burn(disc.library, chosenFolder("boxes") + "/B");
    stop = true;
    presser.join();
    EXPECT_EQ(shown, QStringLiteral("DVD Folder Not Made|Encoding failed: the converter stopped"));
    EXPECT_EQ(shownParent, ctrl.window());
    EXPECT_FALSE(ctrl.window()->isVisible());
}

namespace {

// The calling thread, and every thread it starts meanwhile, on that many of its cores.
struct CoresScope
{
    cpu_set_t before;
    explicit CoresScope(int cores)
    {
        CPU_ZERO(&before);
        sched_getaffinity(0, sizeof before, &before);
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
            if (CPU_ISSET(cpu, &before)) {
                CPU_SET(cpu, &fewer);
                ++taken;
            }
        sched_setaffinity(0, sizeof fewer, &fewer);
    }
    ~CoresScope() { sched_setaffinity(0, sizeof before, &before); }
};

} // namespace

// A real run of titles of two sizes, a slideshow with music and a menu page that moves: the
// bar keeps an even pace from the start to the image (each tenth of the run's time moves it
// by 3 % to 30 %), says the step in words with the time left, and is full before the result
// is shown. Its pace is read on the wall clock, so it runs alone.
TEST(BurnDVDProgressRealTime, ARealRunMovesAtAnEvenPaceToAHundredPercent)
{
    using namespace ProductionFixtures;
    constexpr int64_t s = 1000000;
    const MenuFixtures::ProjectAspect aspect(0);
    const QString hd = TestSupport::mediaFixture(QStringLiteral("progress-hd-60s.mp4"),
        { "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=60", "-f", "lavfi", "-i",
            "sine=sample_rate=48000:duration=60", "-ac", "2", "-c:v", "mpeg4", "-q:v", "8", "-c:a",
            "aac" });
    ASSERT_FALSE(hd.isEmpty());
    const QString small = ProjectFixtures::video(); // 2 s
    auto disc = std::make_shared<DVDLibrary>();
    disc->setFormat(DVDVideoFormatNTSC);
    disc->setAspectType(DVDAspectType4x3);
    disc->setDvdBitrate(5000);
    const auto toHd = itemAt(QRectF(80, 300, 160, 60));
    const auto toSmall = itemAt(QRectF(300, 300, 160, 60));
    const auto toShow = itemAt(QRectF(80, 150, 160, 60));
    const auto show = solidSlideshow(Qt::blue, 5, 2); // 10 s
    show->setAudioItems({ MediaItem::itemWithPath(music(25)) });
    auto slideshow = std::make_shared<ImageRenderVideo>();
    slideshow->setImageRender(show);
    auto slideshowClip = std::make_shared<VCMovie>();
    slideshowClip->setMovie(slideshow);
    slideshowClip->setTrimStart(0);
    slideshowClip->setTrimStop(10 * s);
    disc->setTitles({ titleOf({ chapterOf({ clipOf(hd, 0, 60 * s) }, toHd) }),
        titleOf({ chapterOf({ clipOf(small, 0, 2 * s) }, toSmall) }),
        titleOf({ chapterOf({ slideshowClip }, toShow) }) });
    const auto page = pageOf(10, { toHd, toSmall, toShow }, Qt::darkBlue);
    page->setMusic(MusicData::musicDataWithPath(music(25)));
    setPages(disc, { page });

    struct Sample
    {
        double seconds;
        int bar;
        QString step, timeLeft;
    };
    std::vector<Sample> samples;
    int barAtReveal = -1;
    QString textAtReveal;
    double revealedAt = -1;
    QElapsedTimer clock;
    Production run { Production::RealEncoding {} };
    BurnDVDProgressWindow *window = run.ctrl.window();
    run.ctrl.setReveal([&](const QString &path, const std::function<void()> &) {
        revealedAt = double(clock.nsecsElapsed()) / 1e9;
        barAtReveal = window->progressIndicator()->value();
        textAtReveal = window->progressTextField()->text();
        std::lock_guard lock(run.seen.mutex);
        run.seen.revealed << path;
    });
    QTimer sampler;
    sampler.setInterval(20);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        samples.push_back(
            { double(clock.nsecsElapsed()) / 1e9, window->progressIndicator()->value(),
                window->stepLabel()->text(), window->timeLeftLabel()->text() });
    });
    const QString destination = chosenFolder("even-pace") + QStringLiteral("/EVEN.iso");
    {
        const CoresScope oneCore(1);
        clock.start();
        sampler.start();
        run.ctrl.burn(disc, destination, QStringLiteral("EVEN"));
        sampler.stop();
    }
    ASSERT_TRUE(run.seen.alertList().isEmpty()) << run.seen.alertList().join('\n').toStdString();
    ASSERT_EQ(run.seen.revealList(), QStringList { destination });
    ASSERT_GT(revealedAt, 3.0) << "the run is too short to judge its pace";

    // 100 % before the result is shown, and "Done".
    EXPECT_EQ(barAtReveal, BurnDVDProgressWindow::barSteps);
    EXPECT_EQ(textAtReveal, QStringLiteral("100 %"));
    EXPECT_EQ(window->stepLabel()->text(), QStringLiteral("Done"));

    // The bar at a time: the last sample at or before it.
    const auto barAt = [&](double t) {
        int bar = 0;
        for (const Sample &sample : samples)
            if (sample.seconds <= t)
                bar = sample.bar;
        return bar;
    };
    const double stretch = revealedAt / 10;
    QStringList slow, fast;
    for (double t = 0; t + stretch <= revealedAt + 1e-9; t += stretch / 4) {
        const double moved
            = double(barAt(t + stretch) - barAt(t)) / BurnDVDProgressWindow::barSteps;
        const QString at = QStringLiteral("%1-%2 s: %3 %")
                               .arg(t, 0, 'f', 2)
                               .arg(t + stretch, 0, 'f', 2)
                               .arg(100 * moved, 0, 'f', 1);
        if (moved < 0.03)
            slow << at;
        if (moved > 0.30)
            fast << at;
    }
    QString table;
    for (size_t i = 0; i < samples.size(); i += 5)
        table += QStringLiteral("%1 s %2 %3 | %4\n")
                     .arg(samples[i].seconds, 0, 'f', 2)
                     .arg(samples[i].bar)
                     .arg(samples[i].step, samples[i].timeLeft);
    EXPECT_TRUE(slow.isEmpty()) << slow.join(", ").toStdString() << "\n" << table.toStdString();
    EXPECT_TRUE(fast.isEmpty()) << fast.join(", ").toStdString() << "\n" << table.toStdString();

    // The steps in words, and the time left once the pace is known.
    QStringList steps, left;
    for (const Sample &sample : samples) {
        if (!sample.step.isEmpty() && !steps.contains(sample.step))
            steps << sample.step;
        if (!sample.timeLeft.isEmpty())
            left << sample.timeLeft;
    }
    EXPECT_TRUE(steps.contains(QStringLiteral("Encoding title 1 of 3")))
        << steps.join(", ").toStdString();
    EXPECT_TRUE(steps.contains(QStringLiteral("Making the menus")))
        << steps.join(", ").toStdString();
    EXPECT_FALSE(left.isEmpty());
    EXPECT_TRUE(
        left.filter(QRegularExpression(QStringLiteral("^(About .* left|A few seconds left)$")))
            .size()
        == left.size());
}
