/*
 * Drives the burn sheet, BurnSettingWindow, from its opening to the production it hands over.
 * Sheet builds the window with hooks that record productions and supply the space figures, the
 * disc description and the drive events; FakeDrives answers the drive scan and the disc readings,
 * and ProjectScope sets the project the sheet looks at. Readings run on a worker, so a test
 * changes the fakes, causes a reading by opening, by an event or by Start, and processes events
 * until isReadingDrives() is false before it checks the status. A few tests use libburn's file
 * drive and real disc tools instead.
 */
#include "TestSupport.h"
#include "support/BurnDVDFixtures.h"
#include "support/MessageBoxes.h"
#include "support/PipeDriveEvents.h"

#include <View/BurnSetting/BurnSettingBurner.h>
#include <View/BurnSetting/BurnSettingDVDBurner.h>
#include <View/BurnSetting/BurnSettingWindow.h>

#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <AppTheme/DarkThemeStyle.h>
#include <burn/DVDBurn.h>
#include <production/BurnDVD/BurnDVDCtrl.h>
#include <production/BurnDVD/BurnDVDDriveEvents.h>
#include <production/BurnDVD/BurnDVDDriveWatcher.h>

#include <files/FileManagerExtention.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

using TestSupport::Between;
using TestSupport::eventually;

const QString kReady = QStringLiteral("Ready to burn");

// A burner with drives and discs the test sets; safe on the sheet's worker.
class FakeDrives : public BurnSettingBurner
{
public:
    // Counting the calls lets a test tell a new listing of the drives from a mere reading of the
    // status.
    QList<DVDBurnDrive::Device> devices() override
    {
        std::lock_guard lock(mutex);
        ++scans;
        return listed;
    }
    QString device() const override
    {
        std::lock_guard lock(mutex);
        return chosen;
    }
    void setDevice(const QString &address) override
    {
        std::lock_guard lock(mutex);
        chosen = address;
    }
    DVDBurnDrive::Media media() override
    {
        // The gate is copied under the mutex but waited for outside it. Waiting with the mutex
        // held would block device() and setDisc() on the test's thread for as long as the drive is
        // slow. A default-constructed future is not valid, so without a gate the reading goes
        // straight on.
        std::shared_future<void> wait;
        {
            std::lock_guard lock(mutex);
            wait = gate;
        }
        if (wait.valid())
            wait.wait();
        // The disc is looked up after the wait, so a reading that was held up reports the disc as
        // it is on release. An address without a disc gives a default Media, which the sheet shows
        // as no disc.
        std::lock_guard lock(mutex);
        ++readings;
        return discs.value(chosen);
    }
    std::shared_ptr<BurnDVDBurner> discBurner() override { return recorder; }

    void setListed(QList<DVDBurnDrive::Device> drives)
    {
        std::lock_guard lock(mutex);
        listed = std::move(drives);
    }
    void setDisc(const QString &address, const DVDBurnDrive::Media &media)
    {
        std::lock_guard lock(mutex);
        discs.insert(address, media);
    }

    // Guards the lists, the chosen address, the counters and the gate, which the test and the
    // sheet's worker both reach. It is mutable because device() is const and locks it too.
    mutable std::mutex mutex;
    QList<DVDBurnDrive::Device> listed;
    QString chosen;
    QMap<QString, DVDBurnDrive::Media> discs;
    int scans = 0;
    int readings = 0;
    // While valid, every disc reading waits for it: a drive that is slow to answer.
    std::shared_future<void> gate;
    // Made once and not replaced, so discBurner() hands it out without the lock, and a test can
    // compare the pointer in a production with it.
    std::shared_ptr<BurnDVDFixtures::FakeBurner> recorder
        = std::make_shared<BurnDVDFixtures::FakeBurner>();
};

// The size becomes whole sectors of 2048 bytes, rounded down: the default 4,700,000,000 bytes give
// 2,294,921 sectors, and the last 1792 bytes are dropped. A test of an exact fit therefore needs a
// multiple of 2048.
DVDBurnDrive::Media blankDisc(int64_t bytes = int64_t(4700) * 1000 * 1000)
{
    DVDBurnDrive::Media media;
    media.present = true;
    media.blank = true;
    media.freeSectors = bytes / 2048;
    return media;
}

const QMap<QString, QString> kMediaChanged { { "ID_CDROM", "1" }, { "DISK_MEDIA_CHANGE", "1" } };

// The open project for one test: list pages with or without a clip, menu pages of that many
// items; the roots before it come back afterwards.
struct ProjectScope
{
    // Taken while the members are initialised, which comes before the constructor body installs
    // the new roots. Taken later, it would hold this test's own project, and the destructor would
    // restore nothing.
    ProjectRoots::Snapshot before = ControllerFunction::appDelegate().snapshot();
    std::shared_ptr<DataResource> data = std::make_shared<DataResource>();
    std::shared_ptr<DVDResource> dvd = std::make_shared<DVDResource>();

    // Without media the list still has a page with a title on it; just the clip is left out. The
    // empty project in these tests is thus a title with nothing in it, not a missing page.
    explicit ProjectScope(bool withMedia = true)
    {
        auto title = std::make_shared<DVDTitleData>();
        if (withMedia)
            title->addMediaData(std::make_shared<MediaData>());
        auto listPage = std::make_shared<DVDPageData>();
        listPage->addTitleData(title);
        data->addDvdPageToArray(listPage);
        setItemsPerPage({ 1 });
        ControllerFunction::appDelegate().setRoots({ dvd, data });
    }
    ~ProjectScope() { ControllerFunction::appDelegate().setRoots(before); }

    // Replaces the menu pages as a whole: { 3, 12 } gives two pages, the first with 3 items and
    // the second with 12.
    void setItemsPerPage(const std::vector<int> &counts)
    {
        DVDResource::PageList pages;
        for (int count : counts) {
            auto page = std::make_shared<DVDPage>();
            DVDPage::ItemList items;
            for (int i = 0; i < count; ++i)
                items.push_back(std::make_shared<DVDPageItem>());
            page->setItemArray(items);
            pages.push_back(page);
        }
        dvd->setPageArray(pages);
    }
};

// A locale for one test.
struct LocaleScope
{
    // Read before the constructor body overwrites the variable. If it was not set at all, it comes
    // back as an empty value, which the locale lookup treats like an unset one.
    QByteArray before = qgetenv("LC_ALL");
    explicit LocaleScope(const char *name) { qputenv("LC_ALL", name); }
    ~LocaleScope() { qputenv("LC_ALL", before); }
};

// The sheet on a main window, with a fake burner and recorded productions.
struct Sheet
{
    QMainWindow window;
    std::shared_ptr<FakeDrives> drives = std::make_shared<FakeDrives>();
    QList<BurnSettingWindow::Production> produced;
    int64_t estimate = 1000;
    int64_t free = int64_t(100) * 1000 * 1000 * 1000;
    QString freeAskedFor;
    PipeDriveEvents *events = nullptr; // owned by the open sheet's watcher
    // Optional further step for a production, run by the produce hook once it has recorded it.
    // Left empty, nothing is made and a test looks at the recorded values alone.
    std::function<void(const BurnSettingWindow::Production &)> produce;
    std::vector<BurnDVDFixtures::Disc> discs; // the descriptions handed out, kept whole
    int statusShown = 0;
    QStringList unplayable; // the clips the project's list cannot play
    // A child of window, which deletes it, hence the plain pointer.
    BurnSettingWindow *sheet;

    Sheet()
    {
        // The hooks reach the fields through this at the time they are called, so a test can
        // change estimate, free or unplayable after the sheet has been built.
        BurnSettingWindow::Hooks hooks;
        hooks.discDescription = [this] {
            discs.push_back(BurnDVDFixtures::makeDisc());
            return discs.back().library;
        };
        hooks.produce = [this](const BurnSettingWindow::Production &production) {
            produced << production;
            if (produce)
                produce(production);
        };
        hooks.totalUsedSpace = [this] { return estimate; };
        hooks.freeSpace = [this](const QString &folder) {
            freeAskedFor = folder;
            return free;
        };
        // The watcher takes ownership of the pipe, and events keeps a plain pointer to it for
        // sending. Each call replaces that pointer, so after a second watcher is made the events
        // go to the newer one.
        hooks.watcher = [this] {
            auto pipe = std::make_unique<PipeDriveEvents>();
            events = pipe.get();
            return std::make_unique<BurnDVDDriveWatcher>(std::move(pipe));
        };
        hooks.clipsWithNothingToPlay = [this] { return unplayable; };
        sheet = new BurnSettingWindow(&window, drives, hooks);
        QObject::connect(sheet, &BurnSettingWindow::statusChanged, [this] { ++statusShown; });
        window.resize(800, 600);
        window.show();
    }

    // Opens it and waits for the drive scan and the first status.
    void open()
    {
        sheet->p_doExportFunction();
        settle();
    }
    // False when the reading still runs once the waiting is given up. open() drops the result, so
    // a test that depends on it asserts this or a status itself.
    bool settle()
    {
        return eventually([&] { return !sheet->isReadingDrives(); }, Between::ProcessEvents);
    }
    // Needs a sheet that has been opened: events is null until the sheet has asked for its
    // watcher.
    void mediaChanged() { events->send(QStringLiteral("change"), kMediaChanged); }
    // Opens it in a folder kind on a folder of the test's own.
    QString openForFolder(int type, const QString &name)
    {
        // Opening comes first because it resets the kind and the folder; set before it, both would
        // be lost. burnTypeChangedAction then brings the status up to date with the new values.
        open();
        const QString folder = TestSupport::freshFolder(QStringLiteral("sheet-") + name);
        sheet->setSelectedDirectory(folder);
        sheet->setBurnType(type);
        sheet->burnTypeChangedAction();
        return folder;
    }
    // Start runs the production through the controller (dvdauthor and mkisofs for real, over
    // the fixtures' streams), recording its alerts and what it reveals.
    void produceForReal(QStringList &alerts, QStringList &revealed)
    {
        // The two lists are held by reference, so they must live until the production has run. The
        // controller is built anew for each production and ends with the call.
        produce = [this, &alerts, &revealed](const BurnSettingWindow::Production &production) {
            auto script = std::make_shared<BurnDVDFixtures::EncodingScript>();
            BurnDVDCtrl ctrl(BurnDVDFixtures::fakeEncodings(script), &window);
            ctrl.setAlert([&](const QString &title, const QString &message) {
                alerts << title + QLatin1Char('|') + message;
            });
            ctrl.setReveal(
                [&](const QString &path, const std::function<void()> &) { revealed << path; });
            // An empty prompt, so that the run does not stop for an answer nobody gives.
            ctrl.setRatePrompt([] {});
            BurnSettingWindow::run(production, ctrl);
        };
    }
    // An empty name clears the field. click() does nothing on a disabled button, so a start the
    // status forbids simply produces nothing. The click begins a new reading; settle() waits for
    // it, and the events processed afterwards deliver what was queued meanwhile, such as a message
    // box.
    void start(const QString &name)
    {
        sheet->dvdNameField()->setText(name);
        sheet->startButton()->click();
        settle();
        QApplication::processEvents();
    }
};

// The visible message box over a widget, or null.
QMessageBox *openBox(QWidget *over)
{
    // The search goes through children at every depth. A box that was answered may remain a child
    // for a while, so only a visible one counts as open.
    for (QMessageBox *box : over->findChildren<QMessageBox *>())
        if (box->isVisible())
            return box;
    return nullptr;
}

QColor statusColour(BurnSettingWindow &sheet)
{
    return sheet.statusLabel()->palette().color(QPalette::WindowText);
}

QString volumeId(const QString &iso)
{
    const auto info = TestSupport::runProgram(QStringLiteral("isoinfo"), { "-d", "-i", iso });
    const QRegularExpression id(QStringLiteral("Volume id: ([^\\n]*)"));
    const auto m = id.match(QString::fromUtf8(info.output));
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<none>");
}

// The first string is the address that setDevice receives, the second the name that the sheet's
// drive menu shows.
const DVDBurnDrive::Device kDriveA { QStringLiteral("/dev/sr0"), QStringLiteral("Vendor A") };
const DVDBurnDrive::Device kDriveB { QStringLiteral("/dev/sr1"), QStringLiteral("Vendor B") };

} // namespace

TEST(BurnSettingNames, LengthAndEmptyNameDecideWhatStartMakes)
{
    ProjectScope project;
    const QString threeByte = QString(11, QChar(0x3042)); // 33 bytes of UTF-8
    // The limit of 31 counts bytes of UTF-8, although the message speaks of chars: 31 letters a
    // pass and 32 fail, while 11 characters of three bytes each (33) fail and 10 of them (30)
    // pass. An empty field is no error and becomes My Disc.
    const struct
    {
        QString typed;
        bool accepted;
        QString name;
    } cases[] = {
        { QString(31, QLatin1Char('a')), true, QString(31, QLatin1Char('a')) },
        { QString(32, QLatin1Char('a')), false, {} },
        { threeByte, false, {} },
        { QString(10, QChar(0x3042)), true, QString(10, QChar(0x3042)) }, // 30 bytes
        { QString(), true, QStringLiteral("My Disc") },
        { QStringLiteral("DVD Name"), true, QStringLiteral("DVD Name") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Sheet s;
        const QString folder = s.openForFolder(BurnDVDOutputName::OutputImage, "names");
        ASSERT_TRUE(s.sheet->canBurn());
        s.start(c.typed);
        if (c.accepted) {
            ASSERT_TRUE(eventually([&] { return !s.produced.isEmpty(); }, Between::ProcessEvents));
            ASSERT_EQ(s.produced.size(), 1);
            EXPECT_EQ(s.produced[0].name, c.name);
            EXPECT_EQ(s.produced[0].path, folder + QLatin1Char('/') + c.name + ".iso");
            // An accepted start closes the sheet. A refused one leaves it open behind the message,
            // so the name can be corrected.
            EXPECT_FALSE(s.sheet->isVisible());
        } else {
            EXPECT_TRUE(s.produced.isEmpty());
            QMessageBox *box = openBox(s.sheet);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "DVD Name is too long, the max length is 31 chars .");
            EXPECT_EQ(box->informativeText(), QStringLiteral("'%1' is too long").arg(c.typed));
            pressButton(box, "OK");
            EXPECT_TRUE(s.sheet->isVisible());
        }
    }
}

// The plain name is tried first, and a number is added only when it is taken, in front of the
// extension. With My Disc.iso and My Disc_1.iso present the result is My Disc_2.iso.
TEST(BurnSettingNames, TheFirstFreeOutputNameIsNumberedFromOne)
{
    ProjectScope project;
    const struct
    {
        int type;
        QStringList existing;
        QString expected;
    } cases[] = {
        { BurnDVDOutputName::OutputImage, { "My Disc.iso", "My Disc_1.iso" }, "My Disc_2.iso" },
        { BurnDVDOutputName::OutputImage, {}, "My Disc.iso" },
        { BurnDVDOutputName::OutputPackage, {}, "My Disc.dvdmedia" },
        { BurnDVDOutputName::OutputPackage, { "My Disc.dvdmedia" }, "My Disc_1.dvdmedia" },
        { BurnDVDOutputName::OutputFolder, { "My Disc" }, "My Disc_1" },
        // A name with a slash stays inside the chosen folder.
        { BurnDVDOutputName::OutputFolder, {}, "a_b" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        Sheet s;
        const QString folder = s.openForFolder(c.type, "numbers");
        // Plain files stand in for all three kinds, including the package and the folder: an entry
        // of that name counts as taken whatever it is.
        for (const QString &name : c.existing)
            ASSERT_TRUE(TestSupport::writeFile(folder + QLatin1Char('/') + name, "x"));
        // The case with the slash is known by its expected name. The others leave the field empty
        // and so get My Disc.
        s.start(c.expected == "a_b" ? QStringLiteral("a/b") : QString());
        ASSERT_TRUE(eventually([&] { return !s.produced.isEmpty(); }, Between::ProcessEvents));
        ASSERT_EQ(s.produced.size(), 1);
        EXPECT_EQ(s.produced[0].type, c.type);
        EXPECT_EQ(s.produced[0].path, folder + QLatin1Char('/') + c.expected);
        // The file kinds carry no burner, only the disc description. The disc kind is the one that
        // brings a burner, and it has no path.
        EXPECT_EQ(s.produced[0].burner, nullptr);
        EXPECT_NE(s.produced[0].disc, nullptr);
    }
}

TEST(BurnSettingOpening, TheTVStandardComesFromTheLocaleAndIsWrittenIntoTheProject)
{
    // The project holds the opposite standard in each case, so the expected value can only be
    // there if the opening wrote it. 0 is NTSC and 1 is PAL.
    const struct
    {
        const char *locale;
        int held;
        int expected;
    } cases[] = {
        { "en_US.UTF-8", 1, 0 },
        { "en_GB.UTF-8", 0, 1 },
        { "ja_JP.UTF-8", 1, 0 },
        { "de_DE.UTF-8", 0, 1 },
        { "C", 0, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        ProjectScope project;
        // Set before the sheet opens, since the opening takes the standard from the locale.
        const LocaleScope locale(c.locale);
        project.dvd->setDvdFormat(c.held);
        Sheet s;
        s.open();
        EXPECT_EQ(project.dvd->dvdFormat(), c.expected);
        EXPECT_EQ(s.sheet->tvStandard(), c.expected);
        // The other standard chosen in the sheet is the project's from then on.
        const QString other = c.expected == 0 ? QStringLiteral("PAL") : QStringLiteral("NTSC");
        // The buttons are found by their text. If none matched, nothing would be clicked and the
        // check below would fail, since the project would still hold the expected standard.
        for (QRadioButton *radio : s.sheet->findChildren<QRadioButton *>())
            if (radio->text() == other)
                radio->click();
        EXPECT_EQ(project.dvd->dvdFormat(), 1 - c.expected);
    }
}

TEST(BurnSettingOpening, EachOpeningResetsTheSheet)
{
    ProjectScope project;
    Sheet s;
    s.drives->setListed({ kDriveA, kDriveB });
    s.open();
    EXPECT_EQ(s.sheet->dvdNameField()->text(), "DVD Name");
    EXPECT_EQ(s.sheet->burnType(), int(BurnDVDOutputName::OutputDisc));
    EXPECT_EQ(s.sheet->selectedDirectory(), FileManagerExtention::defaultOutputPath());
    EXPECT_EQ(s.sheet->devicePopButton()->count(), 2);
    EXPECT_EQ(s.sheet->devicePopButton()->itemText(0), "Vendor A");
    EXPECT_EQ(s.drives->device(), kDriveA.address);
    EXPECT_EQ(s.sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(s.sheet->parentWidget(), &s.window);

    // The name, the kind, the folder and the drive all differ from the opening state by the time
    // the sheet is cancelled. The next opening must therefore put each of them back, and cannot
    // pass by leaving them alone.
    s.sheet->devicePopButton()->setCurrentIndex(1);
    s.sheet->deviceChangedAction();
    s.settle();
    EXPECT_EQ(s.drives->device(), kDriveB.address);
    s.sheet->dvdNameField()->setText("Changed");
    s.sheet->setBurnType(BurnDVDOutputName::OutputFolder);
    s.sheet->setSelectedDirectory("/nowhere");
    s.sheet->cancelBurnAction();
    EXPECT_FALSE(s.sheet->isVisible());

    s.open();
    EXPECT_EQ(s.sheet->dvdNameField()->text(), "DVD Name");
    EXPECT_EQ(s.sheet->burnType(), int(BurnDVDOutputName::OutputDisc));
    EXPECT_NE(s.sheet->selectedDirectory(), "/nowhere");
    EXPECT_EQ(s.drives->device(), kDriveA.address);
    // One scan for each of the two openings: choosing the other drive in between did not list the
    // drives again.
    EXPECT_EQ(s.drives->scans, 2);
}

TEST(BurnSettingStatus, DiscStatusTextsAgainstTheBurner)
{
    // 2048 * 976,563 is 2,000,001,024 bytes. Being whole sectors, the estimate survives
    // blankDisc's division unchanged, so the exact fit really is exact, and 4096 bytes less is a
    // disc two sectors short.
    const int64_t estimate = int64_t(2048) * 976'563; // whole sectors, about 2 GB
    DVDBurnDrive::Media written = blankDisc();
    written.blank = false;
    written.usedSectors = 1000;
    // The cases also fix which message wins. The empty list has a drive with a good blank disc and
    // still asks for media, and the written disc has free sectors enough but is refused for not
    // being blank. A case without a disc lists the drive and leaves its reading at the default
    // Media.
    const struct
    {
        const char *what;
        bool media;
        QList<DVDBurnDrive::Device> drives;
        std::optional<DVDBurnDrive::Media> disc;
        QString status;
    } cases[] = {
        { "empty list", false, { kDriveA }, blankDisc(), "Please import some media." },
        { "no drive", true, {}, std::nullopt, "NO Device." },
        { "no disc", true, { kDriveA }, std::nullopt, "No disc,please insert a blank disc." },
        { "written disc", true, { kDriveA }, written,
            "Disc not blank,please insert a blank disc." },
        { "small disc", true, { kDriveA }, blankDisc(estimate - 4096),
            "Disc space is not enough." },
        { "exactly enough", true, { kDriveA }, blankDisc(estimate), kReady },
        { "blank disc", true, { kDriveA }, blankDisc(), kReady },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProjectScope project(c.media);
        Sheet s;
        s.estimate = estimate;
        s.drives->setListed(c.drives);
        if (c.disc)
            s.drives->setDisc(kDriveA.address, *c.disc);
        s.open();
        EXPECT_EQ(s.sheet->statusString(), c.status);
        // canBurn(), the Start button and the colour of the status are one state shown three ways,
        // so each must agree with the ready text.
        EXPECT_EQ(s.sheet->canBurn(), c.status == kReady);
        EXPECT_EQ(s.sheet->startButton()->isEnabled(), c.status == kReady);
        EXPECT_EQ(statusColour(*s.sheet), DarkThemeStyle::statusTextColor(c.status == kReady));
    }
}

TEST(BurnSettingStatus, ADiscInsertedLaterMakesItReadyWithoutAnyUserAction)
{
    ProjectScope project;
    Sheet s;
    s.drives->setListed({ kDriveA });
    s.open();
    ASSERT_EQ(s.sheet->statusString(), "No disc,please insert a blank disc.");
    ASSERT_NE(s.events, nullptr);

    // Changing the fake tells the sheet nothing. It is the event after it that makes the sheet
    // read the disc again, as happens with a real drive.
    s.drives->setDisc(kDriveA.address, blankDisc());
    s.mediaChanged();
    EXPECT_TRUE(eventually([&] { return s.sheet->statusString() == kReady && s.sheet->canBurn(); },
        Between::ProcessEvents));
    EXPECT_EQ(statusColour(*s.sheet), DarkThemeStyle::statusTextColor(true));

    // Taken out again.
    s.drives->setDisc(kDriveA.address, {});
    s.mediaChanged();
    EXPECT_TRUE(
        eventually([&] { return s.sheet->statusString() == "No disc,please insert a blank disc."; },
            Between::ProcessEvents));
    EXPECT_FALSE(s.sheet->canBurn());
    EXPECT_FALSE(s.sheet->startButton()->isEnabled());
}

TEST(BurnSettingStatus, ADriveConnectedWhileOpenWaitsForTheNextOpening)
{
    ProjectScope project;
    Sheet s;
    s.open();
    ASSERT_EQ(s.sheet->statusString(), "NO Device.");
    s.drives->setListed({ kDriveA });
    s.drives->setDisc(kDriveA.address, blankDisc());
    // The text is NO Device. before and after the event, so it cannot show that the event was
    // handled. A growing count of statusChanged signals can, and the checks after the wait rest on
    // it.
    const int shown = s.statusShown;
    const int readings = s.drives->readings;
    s.events->send("add", { { "ID_CDROM", "1" } });
    // The status is read again, the list is not.
    ASSERT_TRUE(eventually([&] { return s.statusShown > shown; }, Between::ProcessEvents));
    s.settle();
    EXPECT_EQ(s.drives->scans, 1);
    EXPECT_EQ(s.sheet->devicePopButton()->count(), 0);
    EXPECT_EQ(s.sheet->statusString(), "NO Device.");
    // With no drive chosen the status is settled without asking for a disc, so the count of
    // readings stays where it was.
    EXPECT_EQ(s.drives->readings, readings);

    s.sheet->cancelBurnAction();
    // The new opening scans again, finds the drive and its disc, and is ready at once.
    s.open();
    EXPECT_EQ(s.sheet->devicePopButton()->count(), 1);
    EXPECT_EQ(s.sheet->statusString(), kReady);
}

TEST(BurnSettingStatus, WithNoDriveListedTheDriveChosenBeforeIsForgotten)
{
    ProjectScope project;
    Sheet s;
    s.drives->setListed({ kDriveA });
    s.drives->setDisc(kDriveA.address, blankDisc());
    s.open();
    ASSERT_EQ(s.sheet->statusString(), kReady);
    s.sheet->cancelBurnAction();

    // The drive is unplugged: the next opening lists none and keeps none.
    s.drives->setListed({});
    s.open();
    EXPECT_EQ(s.drives->device(), QString());
    EXPECT_EQ(s.sheet->statusString(), "NO Device.");
    EXPECT_FALSE(s.sheet->canBurn());
}

TEST(BurnSettingStatus, FolderKindsNeedMediaAndAnExistingFolder)
{
    for (int type : { 1, 2, 3 }) {
        SCOPED_TRACE(type);
        {
            // The braces end this project and its sheet before the one with a clip is set up, so
            // the earlier roots are back by then.
            ProjectScope project(false);
            Sheet s;
            s.openForFolder(type, "kinds");
            EXPECT_EQ(s.sheet->statusString(), "Please import some media.");
            EXPECT_FALSE(s.sheet->canBurn());
        }
        ProjectScope project;
        Sheet s;
        const QString folder = s.openForFolder(type, "kinds");
        EXPECT_EQ(s.sheet->statusString(), kReady);
        EXPECT_TRUE(s.sheet->canBurn());
        // The folder vanishes while the sheet is open. burnTypeChangedAction looks at it again,
        // and the status turns from ready to a request for a folder.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        s.sheet->burnTypeChangedAction();
        EXPECT_EQ(s.sheet->statusString(), "Please choose an output Directory.");
        EXPECT_EQ(statusColour(*s.sheet), DarkThemeStyle::statusTextColor(false));
        EXPECT_FALSE(s.sheet->startButton()->isEnabled());
    }
}

TEST(BurnSettingStart, StartIsGatedOnCanBurnAndCheckedAgainWhenTheRunStarts)
{
    ProjectScope project;
    Sheet s;
    s.drives->setListed({ kDriveA });
    s.open();
    ASSERT_FALSE(s.sheet->canBurn());
    // Start does nothing while the status says no (a click on a disabled button, or a call).
    s.sheet->startBurnAction();
    s.start("Gated");
    EXPECT_TRUE(s.produced.isEmpty());
    EXPECT_TRUE(s.sheet->isVisible());

    // The disc goes away between the status and the start, without a notice.
    s.drives->setDisc(kDriveA.address, blankDisc());
    s.mediaChanged();
    ASSERT_TRUE(eventually([&] { return s.sheet->canBurn(); }, Between::ProcessEvents));
    // No event follows, so the button is still enabled and the click goes through. Only the
    // reading made for the start itself can find the disc gone.
    s.drives->setDisc(kDriveA.address, {});
    s.start("Gated");
    EXPECT_TRUE(s.produced.isEmpty());
    EXPECT_TRUE(s.sheet->isVisible());
    EXPECT_EQ(s.sheet->statusString(), "No disc,please insert a blank disc.");

    // With the disc back, Start hands over the disc run on the chosen drive.
    s.drives->setDisc(kDriveA.address, blankDisc());
    s.mediaChanged();
    ASSERT_TRUE(eventually([&] { return s.sheet->canBurn(); }, Between::ProcessEvents));
    s.start("Gated");
    ASSERT_TRUE(eventually([&] { return !s.produced.isEmpty(); }, Between::ProcessEvents));
    EXPECT_EQ(s.produced[0].type, int(BurnDVDOutputName::OutputDisc));
    // The production carries the very burner the drives object returned, not one made for the run.
    EXPECT_EQ(s.produced[0].burner, s.drives->recorder);
    EXPECT_EQ(s.produced[0].name, "Gated");
    EXPECT_TRUE(s.produced[0].path.isEmpty());
    // The disc run's image goes to the default output folder: that volume is checked.
    EXPECT_EQ(s.freeAskedFor, QFileInfo(BurnDVDCtrl::currentBurnVideoIso()).path());
    EXPECT_FALSE(s.sheet->isVisible());
}

// While a start waits for its reading, either a further notice arrives or the sheet is cancelled.
// The first must still lead to one production, the second to none.
TEST(BurnSettingStart, AStartWaitsForTheLatestReadingAndNotForAClosedSheet)
{
    for (const bool cancel : { false, true }) {
        SCOPED_TRACE(cancel ? "cancelled meanwhile" : "a notice meanwhile");
        ProjectScope project;
        Sheet s;
        s.drives->setListed({ kDriveA });
        s.drives->setDisc(kDriveA.address, blankDisc());
        s.open();
        ASSERT_TRUE(s.sheet->canBurn());
        // Holds up the reading that the click causes: media() does not return before set_value, so
        // the sheet stays in its reading state while the test acts on it.
        std::promise<void> slow;
        {
            std::lock_guard lock(s.drives->mutex);
            s.drives->gate = slow.get_future().share();
        }
        // Sheet::start() is not used here, because its settle() would wait for a reading that is
        // only let go by set_value further down.
        s.sheet->dvdNameField()->setText("Waiting");
        s.sheet->startButton()->click();
        EXPECT_TRUE(s.sheet->isReadingDrives());
        EXPECT_FALSE(s.sheet->startButton()->isEnabled());
        if (cancel)
            s.sheet->cancelBurnAction();
        else
            s.mediaChanged(); // a second reading, which answers for the start too
        // Lets the sheet handle the notice or the cancel while the first reading is still held up.
        QApplication::processEvents();
        slow.set_value();
        // The gate stays in place but is open from now on, so a second reading passes it without
        // waiting.
        ASSERT_TRUE(s.settle());
        QApplication::processEvents();
        if (cancel) {
            EXPECT_TRUE(s.produced.isEmpty());
            EXPECT_FALSE(s.sheet->isVisible());
        } else {
            ASSERT_TRUE(eventually([&] { return !s.produced.isEmpty(); }, Between::ProcessEvents));
            EXPECT_EQ(s.produced[0].name, "Waiting");
            // Two readings have answered, yet the click counts once: a start must not be carried
            // out by each of them.
            EXPECT_EQ(s.produced.size(), 1);
        }
    }
}

TEST(BurnSettingStart, AFolderRemovedAfterChoosingStopsTheStart)
{
    ProjectScope project;
    Sheet s;
    const QString folder = s.openForFolder(BurnDVDOutputName::OutputFolder, "removed");
    ASSERT_TRUE(s.sheet->canBurn());
    // The sheet is ready at this point and gets no word of the removal, so the check made by the
    // start is what must find it.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    s.start("Gone");
    EXPECT_TRUE(s.produced.isEmpty());
    EXPECT_EQ(s.sheet->statusString(), "Please choose an output Directory.");
    // The refused start must not have made the folder again on its way.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(BurnSettingStart, TheFreeSpaceQuestionAsksForTwoAndAHalfTimesTheEstimate)
{
    ProjectScope project;
    // The need is 2.5 times the estimate, here 2.5 * 2,000,000,000 = 5,000,000,000 bytes. 4.9 GB
    // free asks, exactly 5.0 GB still asks, and 5.1 GB goes on without a question. Both answers
    // are tried on the same 4.9 GB.
    const struct
    {
        int64_t free;
        bool asked;
        const char *answer;
        bool produced;
    } cases[] = {
        { 4'900'000'000, true, "Stop Burn", false },
        { 4'900'000'000, true, "Continue Burn", true },
        { 5'000'000'000, true, "Continue Burn", true }, // not above the need
        { 5'100'000'000, false, "", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.free);
        Sheet s;
        s.estimate = 2'000'000'000;
        s.free = c.free;
        const QString folder = s.openForFolder(BurnDVDOutputName::OutputImage, "space");
        s.start("Space");
        // The space is asked for on the folder chosen in the sheet, which is where the image will
        // be written.
        EXPECT_EQ(s.freeAskedFor, folder);
        QMessageBox *box = openBox(s.sheet);
        ASSERT_EQ(box != nullptr, c.asked);
        if (box) {
            EXPECT_EQ(box->text(), "Free disk space is not enough.");
            EXPECT_EQ(box->informativeText(),
                QStringLiteral("%1 space is available on the disk.\nTo continue, need 5.0 GB "
                               "free hard space .")
                    .arg(c.free == 4'900'000'000 ? "4.9 GB" : "5.0 GB"));
            pressButton(box, c.answer);
            QApplication::processEvents();
        }
        // For a stopped burn the condition holds at once, since nothing is produced. For the
        // others it waits until the production has arrived.
        ASSERT_TRUE(
            eventually([&] { return s.produced.isEmpty() != c.produced; }, Between::ProcessEvents));
        EXPECT_EQ(s.sheet->isVisible(), !c.produced);
    }
}

TEST(BurnSettingStart, SpaceIsWrittenInWholeMegabytes)
{
    // The bytes are first cut to whole megabytes of 1,000,000, and GB is used above 1000 of them.
    // 999,999 bytes are 0 MB; 1,000,999,999 are 1000 MB and stay in MB; 1,001,000,000 are 1001 MB
    // and read 1.0 GB; 2,087,354,105 are 2087 MB and read 2.1 GB.
    const struct
    {
        int64_t bytes;
        const char *text;
    } cases[] = {
        { 0, "0.0 MB" },
        { 999'999, "0.0 MB" },
        { 2'087'354'105, "2.1 GB" },
        { 1'000'999'999, "1000.0 MB" },
        { 1'001'000'000, "1.0 GB" },
        { 5'000'000'000, "5.0 GB" },
        { 4'900'000'000, "4.9 GB" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(BurnSettingWindow::spaceDisplayStringWithSize(c.bytes), c.text) << c.bytes;
}

TEST(BurnSettingStart, AnEmptyDescriptionStopsTheStartWithAStatus)
{
    ProjectScope project;
    QMainWindow window;
    BurnSettingWindow::Hooks hooks;
    // A null library stands for a description that could not be made. Sheet is not used in this
    // test because its own hook hands out a disc each time.
    hooks.discDescription = [] { return std::shared_ptr<DVDLibrary>(); };
    int produced = 0;
    hooks.produce = [&](const BurnSettingWindow::Production &) { ++produced; };
    hooks.watcher = [] { return std::unique_ptr<BurnDVDDriveWatcher>(); };
    // On the stack although it has a parent: it is declared after window, so it is destroyed first
    // and leaves the parent's list of children before window could delete it.
    BurnSettingWindow sheet(&window, std::make_shared<FakeDrives>(), hooks);
    window.show();
    sheet.p_doExportFunction();
    ASSERT_TRUE(eventually([&] { return !sheet.isReadingDrives(); }, Between::ProcessEvents));
    sheet.setSelectedDirectory(TestSupport::freshFolder("sheet-nodisc"));
    sheet.setBurnType(BurnDVDOutputName::OutputImage);
    sheet.burnTypeChangedAction();
    sheet.startButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(produced, 0);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(sheet.canBurn());
    // The project does hold a clip here. The sheet uses the text of the empty list for a start
    // that got no description as well.
    EXPECT_EQ(sheet.statusString(), "Please import some media.");
}

TEST(BurnSettingStart, ClipsWithNothingToPlayStopTheStartNamingThem)
{
    ProjectScope project;
    Sheet s;
    s.unplayable = QStringList { QStringLiteral("“beach” of Title_1"),
        QStringLiteral("“day 2” of Title_3") };
    s.openForFolder(BurnDVDOutputName::OutputFolder, "unplayable");
    // Clips that cannot play do not show in the status. They are looked for when Start is pressed,
    // so the sheet is ready until then.
    ASSERT_TRUE(s.sheet->canBurn());
    s.start(QStringLiteral("Holiday"));
    EXPECT_TRUE(s.produced.isEmpty());
    QMessageBox *box = openBox(s.sheet);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Some clips have nothing to play.");
    // The clips come first, one on each line, and a line break parts them from the advice that
    // follows.
    EXPECT_TRUE(box->informativeText().startsWith(s.unplayable.join(QLatin1Char('\n')) + '\n'))
        << box->informativeText().toStdString();
    pressButton(box, "OK");
    EXPECT_TRUE(s.sheet->isVisible());

    // Once the list plays whole, the same Start goes on.
    s.unplayable.clear();
    s.start(QStringLiteral("Holiday"));
    ASSERT_TRUE(eventually([&] { return !s.produced.isEmpty(); }, Between::ProcessEvents));
    EXPECT_EQ(s.produced[0].name, QStringLiteral("Holiday"));
}

TEST(BurnSettingWarning, TheFullestMenuPageWarnsOverTheDiscsItemLimit)
{
    const QString wide = "One 16:9 DVD menu page support max 12 video titles , please delete "
                         "some video titles or create multiple menu pages.";
    const QString square = "One 4:3 DVD menu page support max 18 video titles , please delete "
                           "some video titles or create multiple menu pages.";
    // The limit is 12 items for aspect 1 and 18 for aspect 0, and a play button takes one place.
    // 12 items fit without the button but warn with it (13), while 11 with it still fit (12);
    // likewise 17 with it fit and 18 do not. The fullest page decides wherever it stands: { 12, 2
    // } warns because of its first page.
    const struct
    {
        int aspect;
        std::vector<int> pages;
        bool play;
        QString warning;
    } cases[] = {
        { 1, { 3, 12 }, false, {} },
        { 1, { 12, 2 }, true, wide },
        { 1, { 13 }, false, wide },
        { 1, { 11 }, true, {} },
        { 0, { 18 }, false, {} },
        { 0, { 17 }, true, {} },
        { 0, { 18 }, true, square },
        { 0, { 5, 19 }, false, square },
    };
    for (const auto &c : cases) {
        for (const char *answer : { "Cancel", "Continue Burn" }) {
            SCOPED_TRACE(testing::Message()
                << c.aspect << " " << c.pages.back() << " " << c.play << " " << answer);
            ProjectScope project;
            project.setItemsPerPage(c.pages);
            project.dvd->setAspectType(c.aspect);
            project.dvd->setShowPlayButton(c.play);
            Sheet s;
            s.sheet->burnDvdButtonAction();
            // The warning comes before the sheet is shown, so its box belongs to the main window
            // and is looked for there.
            QMessageBox *box = openBox(&s.window);
            if (c.warning.isEmpty()) {
                EXPECT_EQ(box, nullptr);
                EXPECT_TRUE(s.sheet->isVisible());
                s.settle();
                // Without a warning there is no question to answer, so the second answer would
                // only repeat the same run.
                break;
            }
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), c.warning);
            EXPECT_EQ(box->windowModality(), Qt::WindowModal);
            EXPECT_FALSE(s.sheet->isVisible());
            pressButton(box, answer);
            QApplication::processEvents();
            EXPECT_EQ(s.sheet->isVisible(), QString(answer) == "Continue Burn");
            s.settle();
        }
    }
}

TEST(BurnSettingPanel, ChooseDirectoryIsAPlainFolderPanel)
{
    ProjectScope project;
    Sheet s;
    s.open();
    s.sheet->setBurnType(BurnDVDOutputName::OutputPackage);
    // A folder that does not exist keeps the status from being ready, so the ready status at the
    // end can only come from the panel's choice.
    s.sheet->setSelectedDirectory("/nowhere");
    s.sheet->burnTypeChangedAction();
    ASSERT_EQ(s.sheet->statusString(), "Please choose an output Directory.");

    const QString folder = TestSupport::freshFolder("sheet-panel");
    QFileDialog *panel = s.sheet->chooseFolderAction();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Choose Directory");
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Choose");
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(panel->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(panel->isVisible());
    // The panel is put in the parent folder and the folder selected there, as a person would pick
    // it from the list.
    panel->setDirectory(QFileInfo(folder).path());
    panel->selectFile(folder);
    // accept() is protected in QFileDialog. Calling the slot by name reaches it without a click on
    // the button.
    QMetaObject::invokeMethod(panel, "accept");
    EXPECT_EQ(s.sheet->selectedDirectory(), QFileInfo(folder).canonicalFilePath());
    EXPECT_EQ(s.sheet->statusString(), kReady);
    EXPECT_TRUE(s.sheet->canBurn());
}

TEST(BurnSettingPanel, EveryControlHasAnAccessibleName)
{
    ProjectScope project;
    Sheet s;
    s.drives->setListed({ kDriveA });
    s.open();
    int controls = 0;
    for (QWidget *widget : s.sheet->findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(widget)
            || qobject_cast<QComboBox *>(widget) || qobject_cast<QLineEdit *>(widget)
            || qobject_cast<QLabel *>(widget);
        // The parts a combo box is made of are passed over, since the combo box itself carries the
        // name. Labels count as controls here.
        if (!control || widget->parentWidget()->inherits("QComboBox"))
            continue;
        ++controls;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
    // Keeps the test from passing on a sheet in which the loop found few or no controls to look
    // at.
    EXPECT_GE(controls, 12);
}

TEST(BurnSettingRun, AnImageMadeThroughTheSheetCarriesTheDiscName)
{
    ProjectScope project;
    Sheet s;
    QStringList alerts, revealed;
    s.produceForReal(alerts, revealed);
    const QString folder = s.openForFolder(BurnDVDOutputName::OutputImage, "real");
    // The wanted file name is already taken, so the image becomes SHEET RUN_1.iso. The number
    // belongs to the file alone: the volume id inside stays the name as typed.
    ASSERT_TRUE(TestSupport::writeFile(folder + "/SHEET RUN.iso", "taken"));
    s.start("SHEET RUN");
    ASSERT_TRUE(eventually([&] { return !s.produced.isEmpty(); }, Between::ProcessEvents));
    const QString iso = folder + "/SHEET RUN_1.iso";
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
    EXPECT_EQ(revealed, QStringList { iso });
    EXPECT_EQ(volumeId(iso), "SHEET RUN");
    // The file that was there first must keep its contents.
    EXPECT_EQ(TestSupport::readFile(folder + "/SHEET RUN.iso"), "taken");
}

// The field is known by its accessible name, as a screen reader would announce it. Null when no
// field has that name.
QLineEdit *outputField(BurnSettingWindow &sheet)
{
    for (QLineEdit *edit : sheet.findChildren<QLineEdit *>())
        if (edit->accessibleName() == "Output Directory")
            return edit;
    return nullptr;
}

// Replaces what the Output field holds with text and leaves it with Tab, as a person does.
void typeOutputFolder(BurnSettingWindow &sheet, const QString &text)
{
    QLineEdit *field = outputField(sheet);
    // A failed ASSERT leaves this helper but not the test that called it, which then goes on with
    // the old folder and fails at its own checks.
    ASSERT_TRUE(field && field->isVisible());
    // The keys need the focus in the field. Ctrl+A selects what it holds, so the first typed
    // character replaces it, and Tab takes the focus away, which ends the edit and lets the sheet
    // take the text over.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
    QApplication::processEvents();
}

void clickKind(BurnSettingWindow &sheet, const QString &title)
{
    for (QRadioButton *radio : sheet.findChildren<QRadioButton *>())
        if (radio->text() == title) {
            // Clicks close to the left edge, on the round mark, because a radio button wider than
            // its text need not react to a click at its centre.
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
        }
    QApplication::processEvents();
}

TEST(BurnSettingOutputField, ATypedFolderIsWhereTheDiscIsMade)
{
    ProjectScope project;
    Sheet s;
    QStringList alerts, revealed;
    s.produceForReal(alerts, revealed);
    s.open();
    clickKind(*s.sheet, "DVD Folder (VIDEO_TS)");
    ASSERT_EQ(s.sheet->burnType(), int(BurnDVDOutputName::OutputFolder));
    const QString folder = TestSupport::freshFolder("sheet-typed");
    // The extra /./ is cleaned away: the sheet is expected to hold the folder's plain path,
    // without a slash at the end.
    typeOutputFolder(*s.sheet, folder + "/./");
    EXPECT_EQ(s.sheet->selectedDirectory(), folder);
    EXPECT_EQ(s.sheet->statusString(), kReady);
    ASSERT_TRUE(s.sheet->startButton()->isEnabled());

    QLineEdit *name = s.sheet->dvdNameField();
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, "Typed");
    // A real mouse click, which works only on an enabled button, straight after typing and without
    // leaving the name field by Tab.
    QTest::mouseClick(s.sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return !s.produced.isEmpty(); }, Between::ProcessEvents));
    EXPECT_EQ(s.produced[0].path, folder + "/Typed");
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
    // The folder kind makes a folder named after the disc inside the typed one and puts VIDEO_TS
    // in there.
    EXPECT_TRUE(QFileInfo(folder + "/Typed/VIDEO_TS/VIDEO_TS.IFO").isFile());
    EXPECT_EQ(revealed, QStringList { folder + "/Typed" });
    // Nothing may land in the default folder, which the sheet held before the path was typed.
    EXPECT_FALSE(QFileInfo::exists(FileManagerExtention::defaultOutputPath() + "/Typed"));
}

TEST(BurnSettingOutputField, ATypedPathThatIsNoUsableFolderKeepsStartOff)
{
    ProjectScope project;
    Sheet s;
    s.open();
    clickKind(*s.sheet, "ISO Image File");
    const QString folder = TestSupport::freshFolder("sheet-typed-bad");
    ASSERT_TRUE(TestSupport::writeFile(folder + "/a file", "not a folder"));
    ASSERT_TRUE(QDir().mkpath(folder + "/locked"));
    QFile::setPermissions(folder + "/locked", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Taking away the write permission does not stop root, for whom the folder stays writable and
    // would be a good choice. In that case a path below a plain file takes its place in the list,
    // so there are four bad paths either way.
    const bool lockedIsLocked = !QFileInfo(folder + "/locked").isWritable(); // not as root
    const QStringList bad { folder + "/a file", folder + "/missing", "relative/folder",
        lockedIsLocked ? folder + "/locked" : folder + "/a file/below" };
    for (const QString &path : bad) {
        SCOPED_TRACE(path.toStdString());
        typeOutputFolder(*s.sheet, path);
        // The typed text stays, with the status saying what is wrong.
        EXPECT_EQ(s.sheet->selectedDirectory(), QDir::cleanPath(path));
        EXPECT_EQ(s.sheet->statusString(), "Please choose an output Directory.");
        EXPECT_EQ(statusColour(*s.sheet), DarkThemeStyle::statusTextColor(false));
        EXPECT_FALSE(s.sheet->startButton()->isEnabled());
        // Return in the field starts nothing either.
        QLineEdit *field = outputField(*s.sheet);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(s.produced.isEmpty());
        EXPECT_TRUE(s.sheet->isVisible());
    }
    // A good folder typed after all the bad ones brings the sheet back to ready, so a refusal
    // leaves nothing behind that would keep Start off.
    typeOutputFolder(*s.sheet, folder);
    EXPECT_EQ(s.sheet->statusString(), kReady);
    EXPECT_TRUE(s.sheet->startButton()->isEnabled());
    QFile::setPermissions(folder + "/locked",
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(BurnSettingDrives, TheRealBurnerReadsLibburnsFileDrive)
{
    // The stdio: prefix makes libburn use a file as its drive. The file does not exist yet in the
    // fresh folder and is read as a present, blank disc with nothing on it.
    const QString address
        = QStringLiteral("stdio:") + TestSupport::freshFolder("sheet-stdio") + "/drive.iso";
    BurnSettingDVDBurner burner(std::make_shared<DVDBurn>());
    burner.setDevice(address);
    EXPECT_EQ(burner.device(), address);
    const DVDBurnDrive::Media media = burner.media();
    EXPECT_TRUE(media.present);
    EXPECT_TRUE(media.blank);
    EXPECT_EQ(media.usedSectors, 0);
    const auto recorder = burner.discBurner();
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(recorder->mediaIsBlank());
    // The file system's free space moves while other tests write: the same within that.
    EXPECT_NEAR(double(recorder->mediaWritableSpace()), double(media.freeSectors) * 2048, 512e6);
    // The empty address leaves no drive.
    burner.setDevice(QString());
    EXPECT_EQ(burner.device(), QString());
    EXPECT_FALSE(burner.media().present);
}

// The real burner over libburn, listing one file drive ("stdio:PATH"), which no drive scan
// lists.
class FileDrive : public BurnSettingBurner
{
public:
    explicit FileDrive(const QString &address)
        : m_address(address)
    {
        m_burn->setPollInterval(20);
    }
    // The address serves as the name too, so the drive menu shows the address, and the test can
    // compare its text with it. Everything else is passed on to the real burner.
    QList<DVDBurnDrive::Device> devices() override { return { { m_address, m_address } }; }
    QString device() const override { return m_real.device(); }
    void setDevice(const QString &address) override { m_real.setDevice(address); }
    DVDBurnDrive::Media media() override { return m_real.media(); }
    std::shared_ptr<BurnDVDBurner> discBurner() override { return m_real.discBurner(); }

private:
    QString m_address;
    std::shared_ptr<DVDBurn> m_burn = std::make_shared<DVDBurn>();
    // Built from m_burn and therefore declared after it: members are initialised in the order of
    // their declaration, and the other way round this would copy a pointer not yet made.
    BurnSettingDVDBurner m_real { m_burn };
};

// The disc kind burns to the drive the sheet lists: libburn's file drive receives the
// image's bytes (cmp), named as the sheet's field says.
TEST(BurnSettingRun, ADiscBurntThroughTheSheetToTheFileDriveIsTheImage)
{
    ProjectScope project;
    const QString target = TestSupport::freshFolder("sheet-file-drive") + "/drive.iso";
    const QString address = QStringLiteral("stdio:") + target;
    QMainWindow window;
    QStringList alerts;
    bool identical = false;
    BurnSettingWindow::Hooks hooks;
    std::vector<BurnDVDFixtures::Disc> discs;
    hooks.discDescription = [&] {
        discs.push_back(BurnDVDFixtures::makeDisc());
        return discs.back().library;
    };
    hooks.totalUsedSpace = [] { return int64_t(1000); };
    // The stand-in project's clip has no movie; the description above is what plays.
    hooks.clipsWithNothingToPlay = [] { return QStringList(); };
    // The pipe gets no pointer kept beside it, since this test sends no drive events: the file
    // drive has its disc from the start.
    hooks.watcher
        = [] { return std::make_unique<BurnDVDDriveWatcher>(std::make_unique<PipeDriveEvents>()); };
    hooks.produce = [&](const BurnSettingWindow::Production &production) {
        auto script = std::make_shared<BurnDVDFixtures::EncodingScript>();
        BurnDVDCtrl ctrl(BurnDVDFixtures::fakeEncodings(script), &window);
        ctrl.setAlert([&](const QString &title, const QString &message) {
            alerts << title + QLatin1Char('|') + message;
            // The image still exists while the result is shown.
            if (title == QLatin1String("DVD Burn Success"))
                identical = TestSupport::runProgram(QStringLiteral("cmp"),
                                { BurnDVDCtrl::currentBurnVideoIso(), target })
                                .exitCode
                    == 0;
        });
        ctrl.setReveal([](const QString &, const std::function<void()> &) {});
        ctrl.setRatePrompt([] {});
        // The workflow's waits for a drive to settle, shortened.
        ctrl.setSleep([](double) { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
        BurnSettingWindow::run(production, ctrl);
    };
    auto *sheet = new BurnSettingWindow(&window, std::make_shared<FileDrive>(address), hooks);
    window.show();
    sheet->p_doExportFunction();
    // Waits for the status as well as for the reading, because the first reading of the file drive
    // goes through libburn.
    ASSERT_TRUE(eventually(
        [&] { return !sheet->isReadingDrives() && sheet->canBurn(); }, Between::ProcessEvents));
    EXPECT_EQ(sheet->burnType(), BurnDVDOutputName::OutputDisc);
    EXPECT_EQ(sheet->devicePopButton()->currentText(), address);
    EXPECT_EQ(sheet->statusString(), kReady);
    sheet->dvdNameField()->setText(QStringLiteral("SHEET DISC"));
    sheet->startButton()->click();
    ASSERT_TRUE(eventually([&] { return !alerts.isEmpty(); }, Between::ProcessEvents));
    // Exactly one alert, with the success title and an empty message, so nothing follows the bar.
    EXPECT_EQ(alerts, QStringList { "DVD Burn Success|" });
    EXPECT_TRUE(identical);
    // Read from the drive's file and not from the image, so it shows that the name reached the
    // disc.
    EXPECT_EQ(volumeId(target), "SHEET DISC");
}

TEST(BurnSettingPanel, ScreenshotsForReview)
{
    ProjectScope project;
    Sheet s;
    s.drives->setListed({ kDriveA, kDriveB });
    s.drives->setDisc(kDriveA.address, blankDisc());
    s.open();
    ASSERT_EQ(s.sheet->statusString(), kReady);
    const QImage disc = s.sheet->grab().toImage();
    // The second picture shows the sheet in a file kind with a folder that does not exist, and so
    // with a status that refuses, beside the ready sheet of the first.
    s.sheet->setBurnType(BurnDVDOutputName::OutputImage);
    s.sheet->setSelectedDirectory("/nowhere");
    s.sheet->burnTypeChangedAction();
    const QImage image = s.sheet->grab().toImage();
    // The first pair gives the list its type, and the second is converted to it. The name becomes
    // part of the file name in the build folder.
    for (const auto &[shot, name] : { std::pair { disc, "disc" }, { image, "image" } }) {
        ASSERT_FALSE(shot.isNull());
        EXPECT_GE(shot.width(), 300);
        EXPECT_TRUE(shot.save(
            TestSupport::buildDir() + QStringLiteral("/BurnSettingWindow-%1.png").arg(name)));
    }
}
