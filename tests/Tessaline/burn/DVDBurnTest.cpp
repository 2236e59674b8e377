#include "TestSupport.h"

#include <burn/DVDBurn.h>
#include <burn/DVDBurnNotification.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Burns are polled by a timer on the main thread, so a test waiting on the main thread runs
// its events.
constexpr TestSupport::Between kMainLoop = TestSupport::Between::ProcessEvents;

QString freshFolder(const QString &name)
{
    const QString path = TestSupport::scratchDir()
        + QStringLiteral("/burn-%1-%2").arg(name, QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(path);
    return path;
}

// An ISO made by genisoimage from a small folder of our own; empty on failure.
QString makeISO(const QString &folder, qint64 paddingBytes = 0)
{
    const QString content = folder + QStringLiteral("/content");
    if (!TestSupport::writeFile(content + QStringLiteral("/VIDEO_TS/readme.txt"),
            QByteArray("a disc of our own\n").repeated(200)))
        return {};
    if (paddingBytes > 0) {
        QByteArray bytes(paddingBytes, '\0');
        for (qint64 i = 0; i < paddingBytes; i += 4096)
            bytes[i] = char(i / 4096);
        if (!TestSupport::writeFile(content + QStringLiteral("/big.bin"), bytes))
            return {};
    }
    const QString iso = folder + QStringLiteral("/image.iso");
    const auto result = TestSupport::runProgram(QStringLiteral("genisoimage"),
        { QStringLiteral("-quiet"), QStringLiteral("-o"), iso, QStringLiteral("-V"),
            QStringLiteral("TEST"), content });
    QDir(content).removeRecursively(); // the image is what counts; keep the disk use down
    return result.exitCode == 0 ? iso : QString();
}

QString stdioAddress(const QString &path)
{
    return QStringLiteral("stdio:") + path;
}

// ----- the progress formula

struct ProgressCase
{
    const char *name;
    bool closingSeen;
    double elapsed;
    double write;
    double verify;
    bool allowVerify;
    int64_t size;
    double expected;
};

TEST(DVDBurnProgress, FormulaFollowsPhasesAndImageSize)
{
    const int64_t big = 4300000000LL;
    const double lBig = 300.0 / (big / 1350000.0 + 300);
    const double lSmall = 300.0 / 330; // 10 MB is under the 30 s floor
    const ProgressCase cases[] = {
        { "bigImageJustStarted", false, 0, 0, 0, false, big, lBig / 300 },
        { "bigImageWritten", false, 0, 1, 0, false, big, lBig / 300 + (1 - lBig) },
        { "bigImageHalfWritten", false, 0, 0.5, 0, false, big, lBig / 300 + (1 - lBig) * 0.5 },
        { "smallImageWritten", false, 0, 1, 0, false, 10000000, lSmall / 300 + (1 - lSmall) },
        { "closingJustSeen", true, 0, 1, 0, false, 10000000, 1 - lSmall },
        { "closingHalfway", true, 150, 1, 0, false, 10000000, 0.5 * lSmall + (1 - lSmall) },
        { "closingOver", true, 300, 1, 0, false, big, 1 },
        { "closingLongOver", true, 5000, 1, 0, false, big, 1 },
        { "clockStepsBack", true, -20, 1, 0, false, big, 1 - lBig },
        { "verifyEndsRamp", false, 0, 1, 0.02, false, big, 1 },
        { "verifyCounted", false, 0, 1, 0.5, true, big, lBig + (1 - lBig) * 0.75 },
        { "verifyUnderOnePercent", false, 0, 1, 0.01, true, big, lBig / 300 + (1 - lBig) * 0.505 },
        { "nothingBurnedYet", false, 0, 0, 0, false, 0, lSmall / 300 },
    };
    for (const ProgressCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(DVDBurn::progressFor(
                        c.closingSeen, c.elapsed, c.write, c.verify, c.allowVerify, c.size),
            c.expected, 1e-9);
    }
    EXPECT_NEAR(lBig, 0.086, 0.001);
    EXPECT_NEAR(DVDBurn::progressFor(false, 0, 0, 0, false, big), 0.0003, 0.00005);
    EXPECT_NEAR(DVDBurn::progressFor(false, 0, 1, 0, false, big), 0.914, 0.001);
}

// A burner holding a stdio drive, with a clock of its own, fed statuses by the test.
struct FedBurner
{
    DVDBurn burner;
    double clock = 1000;
    QString folder = freshFolder(QStringLiteral("fed"));
    FedBurner()
    {
        burner.setClock([this] { return clock; });
        burner.setDevice(stdioAddress(folder + QStringLiteral("/disc.iso")));
    }
    void feed(const QString &state, double fraction = -1)
    {
        burner.burnStatusChangedNotification(burner.burn().get(),
            { { DVDBurn::StatusStateKey, state },
                { DVDBurn::StatusPercentCompleteKey, fraction } });
    }
};

TEST(DVDBurnProgress, ClosingRampRunsOnTheBurnersClock)
{
    FedBurner fed;
    ASSERT_TRUE(fed.burner.isValid());
    fed.feed(DVDBurn::StatusStateTrackWrite, 0.4);
    EXPECT_NEAR(fed.burner.progress(), DVDBurn::progressFor(false, 0, 0.4, 0, false, 0), 1e-12);
    EXPECT_DOUBLE_EQ(fed.burner.writeProgress(), 0.4);
    EXPECT_FALSE(fed.burner.closingSeen());

    fed.feed(DVDBurn::StatusStateSessionClose);
    fed.burner.progress();
    EXPECT_TRUE(fed.burner.closingSeen());
    EXPECT_DOUBLE_EQ(fed.burner.writeDiscStartTime(), 1000);
    EXPECT_DOUBLE_EQ(fed.burner.writeProgress(), 1);

    fed.clock += 150;
    const double halfway = fed.burner.progress();
    EXPECT_NEAR(halfway, DVDBurn::progressFor(true, 150, 1, 0, false, 0), 1e-12);
    EXPECT_DOUBLE_EQ(fed.burner.writeDiscStartTime(), 1000); // the first sighting counts
    fed.clock += 150;
    EXPECT_NEAR(fed.burner.progress(), 1, 1e-12);

    // An unknown fraction in the write phase counts as none.
    fed.burner.prepareForBurn();
    fed.feed(DVDBurn::StatusStateTrackWrite, -1);
    fed.burner.progress();
    EXPECT_DOUBLE_EQ(fed.burner.writeProgress(), 0);
    EXPECT_FALSE(fed.burner.closingSeen());
}

TEST(DVDBurnStatus, FinalStateIsStickyAndForeignStatusesAreIgnored)
{
    FedBurner fed;
    ASSERT_TRUE(fed.burner.isValid());
    EXPECT_TRUE(fed.burner.isDeviceFree());

    int other = 0;
    fed.burner.burnStatusChangedNotification(reinterpret_cast<const DVDBurnDrive *>(&other),
        { { DVDBurn::StatusStateKey, DVDBurn::StatusStateDone } });
    EXPECT_TRUE(fed.burner.isDeviceFree());
    EXPECT_TRUE(fed.burner.status().isEmpty());

    fed.feed(DVDBurn::StatusStateTrackWrite, 0.2);
    EXPECT_EQ(fed.burner.state(), DVDBurn::StateIdle);
    fed.feed(DVDBurn::StatusStateDone);
    fed.feed(DVDBurn::StatusStateFailed);
    EXPECT_TRUE(fed.burner.isFinished());
    EXPECT_FALSE(fed.burner.isFailed());
    EXPECT_EQ(fed.burner.status().value(DVDBurn::StatusStateKey).toString(),
        DVDBurn::StatusStateFailed); // the status itself is still recorded

    fed.burner.prepareForBurn();
    EXPECT_TRUE(fed.burner.isDeviceFree());
    EXPECT_TRUE(fed.burner.isValid()); // a fresh burn for the same drive
    fed.feed(DVDBurn::StatusStateFailed);
    fed.feed(DVDBurn::StatusStateDone);
    EXPECT_TRUE(fed.burner.isFailed());
}

// ----- real burns to libburn's file pseudo-drive

TEST(DVDBurnStdio, BurnWritesTheImageByteForByte)
{
    const QString folder = freshFolder(QStringLiteral("burn"));
    const QString iso = makeISO(folder, 3 * 1024 * 1024);
    ASSERT_FALSE(iso.isEmpty());
    const QString target = folder + QStringLiteral("/disc.iso");

    DVDBurn burner;
    burner.setPollInterval(20);
    burner.setDevice(stdioAddress(target));
    ASSERT_TRUE(burner.isValid());
    EXPECT_EQ(burner.device(), stdioAddress(target));
    EXPECT_TRUE(burner.mediaIsPresent());
    // libburn reports a file drive as random-access overwritable media, always blank.
    EXPECT_TRUE(burner.mediaIsBlank());
    EXPECT_EQ(burner.mediaUsedSpace(), 0);
    EXPECT_GT(burner.mediaOverWritableSpace(), 0);
    // A file drive's space is its file system's free space, which other tests running at the
    // same time change between two readings.
    constexpr double kSpaceSlack = 512.0 * 1024 * 1024;
    EXPECT_NEAR(
        double(burner.mediaOverWritableSpace()), double(burner.mediaFreeSpace()), kSpaceSlack);
    EXPECT_GT(burner.mediaWritableSpace(), DVDBurn::fileSizeForFile(iso));
    EXPECT_NEAR(double(burner.mediaWritableSpace()), double(burner.mediaFreeSpace()), kSpaceSlack);
    EXPECT_EQ(burner.mediaFreeSpace() % 2048, 0);

    burner.prepareForBurn();
    ASSERT_TRUE(burner.burnISOPath(iso));
    EXPECT_EQ(burner.burnFileSize(), QFileInfo(iso).size());
    double last = 0;
    bool backwards = false;
    ASSERT_TRUE(TestSupport::eventually(
        [&] {
            const double p = burner.progress();
            backwards = backwards || p + 1e-12 < last;
            last = p;
            return !burner.isDeviceFree();
        },
        kMainLoop, 60s));
    EXPECT_TRUE(burner.isFinished());
    EXPECT_FALSE(backwards);
    EXPECT_GT(last, 0);
    EXPECT_LE(last, 1);

    const QByteArray written = TestSupport::readFile(target);
    const QByteArray original = TestSupport::readFile(iso);
    ASSERT_FALSE(original.isEmpty());
    EXPECT_EQ(written.size(), original.size());
    EXPECT_TRUE(written == original);
    EXPECT_EQ(TestSupport::runProgram(QStringLiteral("cmp"), { iso, target }).exitCode, 0);

    // The burned file now holds the image; being overwritable it still reads as blank.
    burner.prepareForBurn();
    ASSERT_TRUE(burner.isValid());
    EXPECT_TRUE(burner.mediaIsPresent());
    EXPECT_TRUE(burner.mediaIsBlank());
    EXPECT_EQ(burner.mediaUsedSpace(), original.size());
}

TEST(DVDBurnStdio, CancelledBurnEndsFailed)
{
    const QString folder = freshFolder(QStringLiteral("cancel"));
    const QString iso = makeISO(folder, 64 * 1024 * 1024);
    ASSERT_FALSE(iso.isEmpty());

    DVDBurn burner;
    burner.setPollInterval(20);
    burner.setDevice(stdioAddress(folder + QStringLiteral("/disc.iso")));
    ASSERT_TRUE(burner.isValid());
    burner.prepareForBurn();
    ASSERT_TRUE(burner.burnISOPath(iso));
    burner.cancel();
    ASSERT_TRUE(TestSupport::eventually([&] { return !burner.isDeviceFree(); }, kMainLoop, 60s));
    EXPECT_TRUE(burner.isFailed());
    EXPECT_LT(QFileInfo(folder + QStringLiteral("/disc.iso")).size(), QFileInfo(iso).size());

    // The drive burns again after a cancel.
    const QString small = makeISO(freshFolder(QStringLiteral("after-cancel")));
    burner.prepareForBurn();
    ASSERT_TRUE(burner.burnISOPath(small));
    ASSERT_TRUE(TestSupport::eventually([&] { return !burner.isDeviceFree(); }, kMainLoop, 60s));
    EXPECT_TRUE(burner.isFinished());
}

TEST(DVDBurnStdio, MissingDriveOrImageIsReportedNotWaitedFor)
{
    const QString folder = freshFolder(QStringLiteral("missing"));
    // A pseudo-drive in a folder that does not exist cannot be grabbed.
    const auto grabbed = TestSupport::finishedWithin(20s, [folder] {
        DVDBurn burner;
        burner.setDevice(stdioAddress(folder + QStringLiteral("/no/such/folder/disc.iso")));
        return std::make_tuple(burner.isValid(), burner.device(), burner.mediaIsPresent(),
            burner.mediaFreeSpace(), burner.mediaIsBlank());
    });
    ASSERT_TRUE(grabbed.has_value());
    EXPECT_EQ(*grabbed, std::make_tuple(false, QString(), false, int64_t(0), false));

    DVDBurn burner;
    EXPECT_FALSE(burner.isValid());
    EXPECT_FALSE(burner.burnISOPath(makeISO(folder))); // no drive
    EXPECT_TRUE(burner.isDeviceFree());

    burner.setDevice(stdioAddress(folder + QStringLiteral("/disc.iso")));
    ASSERT_TRUE(burner.isValid());
    burner.prepareForBurn();
    EXPECT_FALSE(burner.burnISOPath(folder + QStringLiteral("/absent.iso")));
    EXPECT_TRUE(burner.isDeviceFree());
    EXPECT_EQ(burner.burnFileSize(), 0);
    EXPECT_EQ(DVDBurn::fileSizeForFile(folder + QStringLiteral("/absent.iso")), 0);
}

TEST(DVDBurnStdio, ProductionThreadStartsAndPollsTheBurn)
{
    const QString folder = freshFolder(QStringLiteral("worker"));
    const QString iso = makeISO(folder, 1024 * 1024);
    ASSERT_FALSE(iso.isEmpty());
    const QString target = folder + QStringLiteral("/disc.iso");
    DVDBurn burner;
    burner.setPollInterval(20);
    burner.setDevice(stdioAddress(target));
    ASSERT_TRUE(burner.isValid());

    // The worker hands both calls to the main thread, which keeps its loop running here.
    std::atomic<int> outcome = -1;
    std::thread worker([&] {
        burner.prepareForBurn();
        if (!burner.burnISOPath(iso)) {
            outcome = 0;
            return;
        }
        TestSupport::eventually(
            [&] {
                burner.progress();
                return !burner.isDeviceFree();
            },
            TestSupport::Between::Sleep, 60s);
        outcome = burner.state();
    });
    const bool ended = TestSupport::eventually([&] { return outcome >= 0; }, kMainLoop, 70s);
    worker.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(outcome, DVDBurn::StateDone);
    EXPECT_EQ(TestSupport::runProgram(QStringLiteral("cmp"), { iso, target }).exitCode, 0);
}

TEST(DVDBurnStdio, IdleDriveIsNotHeldAndItsDiscIsReadAfresh)
{
    const QString folder = freshFolder(QStringLiteral("idle"));
    const QString iso = makeISO(folder, 1024 * 1024);
    ASSERT_FALSE(iso.isEmpty());
    const QString target = folder + QStringLiteral("/disc.iso");
    const QString address = stdioAddress(target);

    DVDBurn burner;
    burner.setPollInterval(20);
    burner.setDevice(address);
    ASSERT_TRUE(burner.isValid());
    EXPECT_TRUE(burner.mediaIsPresent());
    EXPECT_EQ(burner.mediaUsedSpace(), 0);

    // Something else writes to the disc after it was selected: the next query sees it.
    ASSERT_TRUE(TestSupport::writeFile(target, QByteArray(5 * 2048 + 100, 'x')));
    EXPECT_EQ(burner.mediaUsedSpace(), 6 * 2048);
    // One reading gives all of it, the same as the queries one by one.
    const DVDBurnDrive::Media media = burner.media();
    EXPECT_TRUE(media.present);
    EXPECT_EQ(media.usedSectors, 6);
    // A file drive's free space is its file system's, which other programs change between
    // two readings: the same within what a parallel test run writes meanwhile.
    EXPECT_NEAR(double(media.freeSectors) * 2048, double(burner.mediaFreeSpace()), 512e6);
    EXPECT_EQ(media.blank, burner.mediaIsBlank());

    // Another burner, standing for another program, burns into the selected drive.
    DVDBurn other;
    other.setPollInterval(20);
    other.setDevice(address);
    ASSERT_TRUE(other.isValid());
    ASSERT_TRUE(other.burnISOPath(iso));
    ASSERT_TRUE(TestSupport::eventually([&] { return !other.isDeviceFree(); }, kMainLoop, 60s));
    EXPECT_TRUE(other.isFinished());
    EXPECT_EQ(burner.mediaUsedSpace(), QFileInfo(iso).size());

    // The first burner still burns into it afterwards.
    burner.prepareForBurn();
    ASSERT_TRUE(burner.burnISOPath(iso));
    ASSERT_TRUE(TestSupport::eventually([&] { return !burner.isDeviceFree(); }, kMainLoop, 60s));
    EXPECT_TRUE(burner.isFinished());
}

TEST(DVDBurnStdio, BusyDriveIsRefusedAndReleasingARunningBurnEndsIt)
{
    const QString folder = freshFolder(QStringLiteral("busy"));
    const QString iso = makeISO(folder, 64 * 1024 * 1024);
    ASSERT_FALSE(iso.isEmpty());
    const QString address = stdioAddress(folder + QStringLiteral("/disc.iso"));

    auto first = std::make_unique<DVDBurn>();
    first->setDevice(address);
    ASSERT_TRUE(first->isValid());
    // The burn holds the drive until it is polled to its end, which this loop-less thread
    // never does: meanwhile the drive is there, but busy.
    ASSERT_TRUE(first->burnISOPath(iso));
    const auto second = TestSupport::finishedWithin(20s, [address] {
        DVDBurn other;
        other.setDevice(address);
        return std::make_tuple(other.isValid(), other.mediaIsPresent());
    });
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, std::make_tuple(true, false));
    DVDBurn other;
    other.setDevice(address);
    EXPECT_FALSE(other.burnISOPath(iso));
    EXPECT_TRUE(other.isDeviceFree());

    // Dropping a burner in the middle of a burn cancels it and lets the drive go, soon. On
    // this thread: the burner's poll timer lives here, and another thread cannot stop it.
    const auto dropped = std::chrono::steady_clock::now();
    first.reset();
    ASSERT_LT(std::chrono::steady_clock::now() - dropped, 40s);
    DVDBurn again;
    again.setPollInterval(20);
    again.setDevice(address);
    EXPECT_TRUE(again.isValid());
    EXPECT_TRUE(again.mediaIsPresent());
    ASSERT_TRUE(again.burnISOPath(makeISO(freshFolder(QStringLiteral("after-busy")))));
    ASSERT_TRUE(TestSupport::eventually([&] { return !again.isDeviceFree(); }, kMainLoop, 60s));
    EXPECT_TRUE(again.isFinished());
}

// ----- reading the burned disc back

// Inverts one byte of a file in place; false when it cannot.
bool flipByte(const QString &path, qint64 offset)
{
    QFile file(path);
    char byte = 0;
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset) || !file.getChar(&byte)
        || !file.seek(offset))
        return false;
    return file.putChar(char(~byte));
}

struct VerifyCase
{
    const char *name;
    bool verify;
    bool corrupt; // a byte of the disc changes between writing and reading back
    bool cancelWhileVerifying;
    DVDBurnDrive::Phase expected;
    const char *reason; // in the failure reason
};

TEST(DVDBurnVerify, WrittenTrackIsReadBackAndComparedWithTheImage)
{
    using Phase = DVDBurnDrive::Phase;
    const QString folder = freshFolder(QStringLiteral("verify"));
    const QString iso = makeISO(folder, 3 * 1024 * 1024);
    ASSERT_FALSE(iso.isEmpty());
    constexpr qint64 kChangedByte = 1234567;
    const VerifyCase cases[] = {
        { "goodImageVerifies", true, false, false, Phase::Done, "" },
        { "changedByteFails", true, true, false, Phase::Failed,
            "differs from the image at byte 1234567" },
        { "changedByteUnseenWithoutVerify", false, true, false, Phase::Done, "" },
        { "cancelWhileVerifying", true, false, true, Phase::Failed, "cancelled" },
    };
    for (const VerifyCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = folder + QStringLiteral("/%1.iso").arg(QLatin1String(c.name));
        const QString address = stdioAddress(target);
        auto drive = DVDBurnDrive::open(address);
        ASSERT_TRUE(drive);
        // The hook runs on the read-back thread, or on this one without verify.
        std::atomic<int> hookCalls = 0;
        std::promise<void> cancelled;
        std::shared_future<void> cancelledFuture = cancelled.get_future().share();
        drive->setWrittenHook([&c, &hookCalls, target, cancelledFuture] {
            ++hookCalls;
            if (c.corrupt)
                flipByte(target, kChangedByte);
            if (c.cancelWhileVerifying)
                cancelledFuture.wait_for(10s);
        });
        ASSERT_TRUE(drive->startWrite(iso, c.verify));
        QList<DVDBurnDrive::Status> statuses;
        const auto limit = std::chrono::steady_clock::now() + 60s;
        bool cancelSent = false;
        DVDBurnDrive::Status s;
        do {
            std::this_thread::sleep_for(2ms);
            s = drive->poll();
            statuses.append(s);
            if (c.cancelWhileVerifying && !cancelSent && s.phase == Phase::Verifying) {
                drive->cancel();
                cancelled.set_value();
                cancelSent = true;
            }
        } while (s.phase != Phase::Done && s.phase != Phase::Failed
            && std::chrono::steady_clock::now() < limit);
        if (!cancelSent)
            cancelled.set_value();

        EXPECT_EQ(s.phase, c.expected);
        EXPECT_EQ(hookCalls, 1);
        EXPECT_TRUE(s.failureReason.contains(QLatin1String(c.reason)))
            << s.failureReason.toStdString();
        EXPECT_EQ(s.failureReason.isEmpty(), c.expected == Phase::Done)
            << s.failureReason.toStdString();
        EXPECT_EQ(drive->poll().failureReason, s.failureReason); // the end holds

        // The read-back comes after the write, with a fraction that only grows; a whole
        // comparison ends at 1.
        QList<double> verifying;
        bool writingAfterVerify = false;
        for (const DVDBurnDrive::Status &status : statuses) {
            if (status.phase == Phase::Verifying)
                verifying.append(status.percentComplete);
            else if (!verifying.isEmpty() && status.phase != Phase::Done
                && status.phase != Phase::Failed)
                writingAfterVerify = true;
        }
        EXPECT_FALSE(writingAfterVerify);
        EXPECT_EQ(!verifying.isEmpty(), c.verify);
        EXPECT_TRUE(std::is_sorted(verifying.cbegin(), verifying.cend()));
        if (c.verify && c.expected == Phase::Done) {
            EXPECT_EQ(verifying.value(verifying.size() - 1), 1.0);
        }

        EXPECT_EQ(TestSupport::runProgram(QStringLiteral("cmp"), { iso, target }).exitCode == 0,
            !c.corrupt);
        // The ended burn let the drive go: another drive object grabs it to read the disc.
        const auto reader = DVDBurnDrive::open(address);
        ASSERT_TRUE(reader);
        EXPECT_TRUE(reader->media().present);
    }
}

TEST(DVDBurnVerify, BurnerShowsTheVerifyPhaseAndWhyItFailed)
{
    const QString folder = freshFolder(QStringLiteral("verify-burner"));
    const QString iso = makeISO(folder, 1024 * 1024);
    ASSERT_FALSE(iso.isEmpty());
    for (const bool corrupt : { false, true }) {
        SCOPED_TRACE(corrupt ? "changed byte" : "good image");
        const QString target = folder + (corrupt ? QStringLiteral("/bad.iso") : "/good.iso");
        // Made before the burner, so that the burner's read-back thread ends before it goes.
        std::promise<void> shown;
        std::shared_future<void> shownFuture = shown.get_future().share();
        bool shownSet = false;
        DVDBurn burner;
        burner.setPollInterval(20);
        burner.setAllowVerify(true);
        burner.setDevice(stdioAddress(target));
        ASSERT_TRUE(burner.isValid());
        burner.prepareForBurn();
        // The read-back waits until the burner has shown the verify phase.
        burner.burn()->setWrittenHook([corrupt, target, shownFuture] {
            if (corrupt)
                flipByte(target, 5000);
            shownFuture.wait_for(10s);
        });
        ASSERT_TRUE(burner.burnISOPath(iso));
        bool verifyingSeen = false;
        const bool ended = TestSupport::eventually(
            [&] {
                burner.progress();
                const QString state = burner.status().value(DVDBurn::StatusStateKey).toString();
                if (state == DVDBurn::StatusStateVerifying && !shownSet) {
                    verifyingSeen = true;
                    shown.set_value();
                    shownSet = true;
                }
                return !burner.isDeviceFree();
            },
            kMainLoop, 60s);
        if (!shownSet)
            shown.set_value();
        ASSERT_TRUE(ended);
        EXPECT_TRUE(verifyingSeen);
        EXPECT_EQ(burner.isFinished(), !corrupt);
        EXPECT_EQ(burner.isFailed(), corrupt);
        const QString reason = burner.status().value(DVDBurn::StatusFailureReasonKey).toString();
        if (corrupt) {
            EXPECT_TRUE(
                reason.startsWith(QLatin1String("Verify failed")) && reason.contains("5000"))
                << reason.toStdString();
        } else {
            EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        }
    }
}

// ----- the drives

struct DisplayNameCase
{
    const char *vendor;
    const char *product;
    const char *address;
    const char *expected;
};

TEST(DVDBurnDrive, DrivesAreListedWithVendorAndProduct)
{
    // Inquiry strings come padded with spaces.
    const DisplayNameCase cases[] = {
        { "HL-DT-ST", "DVDRAM GH24NSD1 ", "/dev/sr0", "HL-DT-ST DVDRAM GH24NSD1" },
        { "  ASUS  ", "DRW-24D5MT      ", "/dev/sr0", "ASUS DRW-24D5MT" },
        { "", "BW-16D1HT", "/dev/sr1", "BW-16D1HT" },
        { "PIONEER ", "", "/dev/sr1", "PIONEER" },
        { "  ", "   ", "/dev/sr2", "/dev/sr2" },
    };
    for (const DisplayNameCase &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(DVDBurnDrive::displayNameFor(QString::fromLatin1(c.vendor),
                      QString::fromLatin1(c.product), QString::fromLatin1(c.address)),
            QString::fromLatin1(c.expected));
    }

    // libburn's own name for its file pseudo-drives, read from the drive.
    const QString folder = freshFolder(QStringLiteral("names"));
    const auto drive = DVDBurnDrive::open(stdioAddress(folder + QStringLiteral("/disc.iso")));
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->displayName(), QStringLiteral("YOYODYNE WARP DRIVE"));

    // Whatever this machine has, every listed drive carries a name.
    for (const DVDBurnDrive::Device &device : DVDBurn().devices()) {
        EXPECT_FALSE(device.address.isEmpty());
        EXPECT_FALSE(device.displayName.isEmpty()) << device.address.toStdString();
    }
}

TEST(DVDBurnDrive, KernelDriveTableNamesTheDVDWriters)
{
    const QByteArray table = "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n"
                             "\n"
                             "drive name:\t\tsr2\tsr1\tsr0\n"
                             "drive speed:\t\t24\t48\t24\n"
                             "Can write CD-R:\t\t1\t1\t1\n"
                             "Can write DVD-R:\t\t0\t1\t0\n"
                             "Can write DVD-RAM:\t1\t0\t0\n";
    EXPECT_EQ(DVDBurnDrive::dvdWritersFromCdromInfo(table),
        (QStringList { QStringLiteral("/dev/sr2"), QStringLiteral("/dev/sr1") }));
    EXPECT_TRUE(DVDBurnDrive::dvdWritersFromCdromInfo("drive name:\n").isEmpty());
    EXPECT_TRUE(DVDBurnDrive::dvdWritersFromCdromInfo({}).isEmpty());

    // The watcher's own probe only reads kernel tables: quick, and never opens a drive.
    const auto snapshot
        = TestSupport::finishedWithin(10s, [] { return DVDBurnNotification::scanDrives(); });
    ASSERT_TRUE(snapshot.has_value());
    QStringList writers = DVDBurnDrive::kernelDVDWriters();
    writers.sort();
    EXPECT_EQ(snapshot->keys(), writers);
}

// ----- the drive watcher

struct CountingDelegate : DVDBurnNotificationDelegate
{
    int statusChanges = 0;
    int deviceChanges = 0;
    void deviceStatusDidChanged() override { ++statusChanges; }
    void devicesDidChanged() override { ++deviceChanges; }
};

TEST(DVDBurnNotification, RescansTellTheDelegateWhatChanged)
{
    // The probe runs on the watcher's scan threads, which may outlive this test.
    struct Script
    {
        std::mutex mutex;
        int scans = 0;
        QList<DVDBurnNotification::Snapshot> snapshots;
    };
    auto script = std::make_shared<Script>();
    script->snapshots = {
        { { "/dev/sr0", "0" } }, // baseline
        { { "/dev/sr0", "0" } }, // nothing new
        { { "/dev/sr0", "2295104" } }, // a disc went in
        { { "/dev/sr0", "2295104" }, { "/dev/sr1", "0" } }, // a drive came
        { { "/dev/sr1", "0" } }, // one went
    };
    auto probe = [script] {
        std::lock_guard lock(script->mutex);
        ++script->scans;
        auto &s = script->snapshots;
        return s.size() > 1 ? s.takeFirst() : s.first();
    };
    CountingDelegate delegate;
    DVDBurnNotification watcher(probe, 10);
    watcher.setDelegate(&delegate);
    ASSERT_TRUE(TestSupport::eventually(
        [&] {
            std::lock_guard lock(script->mutex);
            return script->scans >= 8;
        },
        kMainLoop, 20s));
    watcher.setDelegate(nullptr);
    EXPECT_EQ(delegate.statusChanges, 1);
    EXPECT_EQ(delegate.deviceChanges, 2);
}

} // namespace
