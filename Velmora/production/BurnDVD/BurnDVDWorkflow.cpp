/*
 * Produces a DVD folder or an image in a work folder and moves it to its destination, or burns an
 * image through a burner. Each long step is bracketed by beginPart and endPart, which publish
 * callbacks under m_partMutex; progress, activity and cancel reach the running step through them.
 * A step's weight joins m_convertedLength once it ends, so progress adds up over the steps.
 * Failures in making go through fail, which stores step and reason, while a cancel returns false
 * without storing one; burning reports through the delegate's alerts instead.
 */
#include "production/BurnDVD/BurnDVDWorkflow.h"

#include "AppExtention/VelmoraLog.h"
#include "production/BurnDVD/BurnDVDBurner.h"
#include "production/BurnDVD/BurnDVDFileMove.h"
#include "production/BurnDVD/BurnDVDOutputName.h"
#include "production/BurnDVD/BurnDVDWorkFolder.h"
#include "production/BurnDVD/BurnDVDWorkflowAlertHelper.h"
#include "production/BurnDVD/BurnDVDWorkflowDelegate.h"
#include "production/DVDWorkCost.h"
#include "production/MakeDVDVideo.h"

#include <authoring/DVDFSMake.h>
#include <authoring/DVDImageMake.h>
#include <authoring/DVDProgramRunner.h>
#include <disc/DVDLibrary.h>
#include <dvd/LMDVD.h>
#include <threads/RunBudget.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr double stepCap = 0.98;
constexpr int startAttempts = 5;
// Waited before each attempt, the first included, so five failed starts take at least 25 s.
constexpr double secondsBeforeAttempt = 5;
constexpr double secondsBetweenPolls = 10;
constexpr double secondsBetweenRetryLooks = 1;
constexpr double megabyte = 1024.0 * 1024.0;

// ISO 9660: the primary volume descriptor is sector 16; its volume space size (sectors,
// both-endian, little-endian half first) sits at byte 80, its block size at byte 128.
constexpr qint64 sectorBytes = 2048;
// Byte 32768; an image therefore needs at least 34816 bytes to hold the whole descriptor.
constexpr qint64 descriptorOffset = 16 * sectorBytes;

// Bytes 00 10 00 00 give 4096. Each goes through uint8_t first, since a negative char such as 0x80
// would otherwise fill the upper bits with ones.
uint32_t littleEndian32(const QByteArray &bytes, int at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8
        | uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

QString megabytes(double bytes)
{
    return QString::number(bytes / megabyte, 'f', 1);
}

} // namespace

QString BurnDVDWorkflow::stepSpace()
{
    return QStringLiteral("Space check");
}

QString BurnDVDWorkflow::stepWorkFolder()
{
    return QStringLiteral("Work folder");
}

QString BurnDVDWorkflow::stepEncoding()
{
    return QStringLiteral("Encoding");
}

QString BurnDVDWorkflow::stepAuthoring()
{
    return QStringLiteral("Disc folder (dvdauthor)");
}

QString BurnDVDWorkflow::stepImage()
{
    return QStringLiteral("Disc image (mkisofs)");
}

QString BurnDVDWorkflow::stepMove()
{
    return QStringLiteral("Saving the result");
}

BurnDVDWorkflow::BurnDVDWorkflow()
    : BurnDVDWorkflow(MakeDVDVideo::factory())
{
}

BurnDVDWorkflow::BurnDVDWorkflow(DVDVideoEncoding::Factory encodingFactory)
    : m_encodingFactory(std::move(encodingFactory))
{
}

BurnDVDWorkflow::~BurnDVDWorkflow() = default;

void BurnDVDWorkflow::setSleep(Sleep sleep)
{
    m_sleep = std::move(sleep);
}

void BurnDVDWorkflow::sleep(double seconds) const
{
    if (m_sleep) {
        m_sleep(seconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// weight is the part's share of totalLength. The callbacks may refer to locals of the caller,
// because they are called with m_partMutex held: once endPart has returned, none is running or can
// start. They should be short, as progress, activity and cancel wait on the same mutex.
void BurnDVDWorkflow::beginPart(double weight, Part part)
{
    auto shared = std::make_shared<Part>(std::move(part));
    std::lock_guard lock(m_partMutex);
    m_convertingLength = weight;
    m_part = shared;
    // A cancel that came just before reaches the part all the same.
    if (m_cancelled && shared->cancel)
        shared->cancel();
}

void BurnDVDWorkflow::endPart()
{
    std::lock_guard lock(m_partMutex);
    // Read before the part goes, so that activity still has words to show between two parts.
    if (m_part && m_part->words)
        m_lastWords = m_part->words();
    m_part.reset();
}

QString BurnDVDWorkflow::activity() const
{
    std::lock_guard lock(m_partMutex);
    if (m_part && m_part->words) {
        const QString words = m_part->words();
        if (!words.isEmpty())
            return words;
    }
    return m_lastWords;
}

void BurnDVDWorkflow::cancel()
{
    std::lock_guard lock(m_partMutex);
    // Set under the same mutex that beginPart holds: a cancel comes either before it, and
    // beginPart sees the flag, or after it, and m_part is there to be called. Neither make nor
    // burn clears the flag.
    m_cancelled = true;
    if (m_part && m_part->cancel)
        m_part->cancel();
}

double BurnDVDWorkflow::progress() const
{
    double partProgress = 0;
    {
        std::lock_guard lock(m_partMutex);
        if (m_part && m_part->progress)
            partProgress = m_part->progress();
    }
    // NaN and minus infinity count as 0, plus infinity as 1; std::clamp would let NaN through to
    // the bar.
    if (!std::isfinite(partProgress))
        partProgress = partProgress > 0 ? 1 : 0;
    partProgress = std::clamp(partProgress, 0.0, 1.0);
    // Scaled, not cut off: a cap would hold the bar still through the step's last parts
    // (spumux, dvdauthor), which often weigh less than what it cuts off.
    const double value
        = (m_convertedLength + m_convertingLength * partProgress) / std::max(totalLength(), 1.0);
    // With a total of 100, a first part of weight 90 done and a second of 10 half done, value is
    // 0.95 and the result 0.931.
    return stepCap * std::clamp(value, 0.0, 1.0);
}

// Returns false in every case, so a caller can record the failure and leave in one statement. Both
// strings are set together as one Failure.
bool BurnDVDWorkflow::fail(const QString &step, const QString &reason)
{
    qCWarning(lcVelmora).noquote() << "production step failed:" << step << "-" << reason;
    m_failure.set({ step, reason });
    return false;
}

QString BurnDVDWorkflow::failedStep() const
{
    return m_failure.read([](const Failure &failure) { return failure.step; });
}

QString BurnDVDWorkflow::failureReason() const
{
    return m_failure.read([](const Failure &failure) { return failure.reason; });
}

void BurnDVDWorkflow::alert(const QString &title, const QString &message)
{
    qCInfo(lcVelmora).noquote() << "alert:" << title << message;
    if (m_delegate)
        m_delegate->showAlert(title, message);
}

int64_t BurnDVDWorkflow::estimatedBytes(const DVDLibrary &disc) const
{
    // A fresh encoding made just for the question and dropped afterwards. Without an encoder the
    // estimate is 0, which checkSpace takes as needing no room.
    const auto encoding = m_encodingFactory ? m_encodingFactory() : nullptr;
    return encoding ? encoding->estimatedStreamBytes(disc) : 0;
}

BurnDVDWorkflow::Seconds BurnDVDWorkflow::estimatedSeconds(const DVDLibrary &disc) const
{
    const auto encoding = m_encodingFactory ? m_encodingFactory() : nullptr;
    const int64_t bytes = encoding ? encoding->estimatedStreamBytes(disc) : 0;
    Seconds seconds;
    seconds.encoding = DVDWorkCost::encodingSeconds(
        encoding ? encoding->estimatedCost(disc) : 0, Platform::RunBudget::usableCores());
    seconds.authoring = DVDWorkCost::authoringSeconds(bytes);
    seconds.image = DVDWorkCost::imageSeconds(bytes);
    seconds.burn = DVDWorkCost::burnSeconds(bytes);
    return seconds;
}

bool BurnDVDWorkflow::checkSpace(const DVDLibrary &disc, const QString &outputFolder)
{
    const int64_t result = estimatedBytes(disc);
    const QString workArea = BurnDVDWorkFolder::parentFolder();
    // On one file system the result is renamed into place and needs no second copy, so the output
    // folder asks for nothing.
    const bool shared = BurnDVDFileMove::sameFileSystem(workArea, outputFolder);
    struct Need
    {
        QString folder;
        double bytes;
    };
    // The work area holds the encoded streams and the disc folder built from them, hence twice the
    // size. For a 4000 MB disc that is 8000 MB there, plus 4000 MB at the output when it lies on
    // another file system.
    const Need needs[] = {
        { workArea, 2.0 * double(result) },
        { outputFolder, shared ? 0.0 : double(result) },
    };
    for (const Need &need : needs) {
        if (need.bytes <= 0)
            continue;
        const QString at = BurnDVDFileMove::existingAncestor(need.folder);
        const int64_t free = BurnDVDFileMove::freeBytes(at);
        // An unknown free space, -1, lets the run go on; only a known shortage stops it.
        if (free >= 0 && double(free) < need.bytes) {
            return fail(stepSpace(),
                QStringLiteral("%1 has %2 MB free; this disc needs %3 MB there.")
                    .arg(at, megabytes(double(free)), megabytes(need.bytes)));
        }
    }
    return true;
}

bool BurnDVDWorkflow::make(const std::shared_ptr<DVDLibrary> &disc, const QString &destination)
{
    m_convertedLength = 0;
    m_convertingLength = 0;
    if (!disc)
        return fail(stepEncoding(), QStringLiteral("there is no disc to make"));
    // Declared before the encoder and the author, so it is destroyed after them on each return and
    // their files stay while they exist.
    const BurnDVDWorkFolder work;
    if (!work.isValid())
        return fail(stepWorkFolder(),
            QStringLiteral("no work folder could be made in ") + BurnDVDWorkFolder::parentFolder());

    std::unique_ptr<DVDVideoEncoding> encoding = m_encodingFactory ? m_encodingFactory() : nullptr;
    if (!encoding)
        return fail(stepEncoding(), QStringLiteral("no encoder is available"));
    const Seconds seconds = estimatedSeconds(*disc);
    // Splits the total by estimated time: when encoding takes 300 of folder()'s 400 s it gets
    // three quarters of the bar. With no estimate encoding takes the whole weight and authoring 0.
    const double encodingWeight = seconds.folder() > 0
        ? totalLength() * seconds.encoding / seconds.folder()
        : totalLength();
    const double authoringWeight = totalLength() - encodingWeight;
    if (!m_cancelled) {
        DVDVideoEncoding *raw = encoding.get();
        beginPart(encodingWeight,
            { [raw] { return raw->progress(); }, [raw] { raw->cancel(); },
                [raw] {
                    const QString words = raw->activity();
                    return words.isEmpty() ? QStringLiteral("Encoding") : words;
                } });
        encoding->makeDVDVideo(disc, work.path());
        endPart();
    }
    m_convertedLength = m_convertedLength + m_convertingLength;
    // Asked before isFailed, so an encoder stopped by a cancel is not reported as a failed step.
    if (m_cancelled)
        return false;
    if (encoding->isFailed())
        return fail(stepEncoding(), encoding->failureReason());

    // Every stream the authoring description names must be there.
    QStringList streams;
    // Two titles and one menu give title0.dvd, title1.dvd and menu0.dvd; the numbers start at 0
    // and follow the disc's lists.
    for (qsizetype i = 0; i < disc->titles().size(); ++i)
        streams << QStringLiteral("title%1.dvd").arg(i);
    if (!disc->noMenu()) {
        for (qsizetype i = 0; i < disc->menus().size(); ++i)
            streams << QStringLiteral("menu%1.dvd").arg(i);
    }
    for (const QString &stream : std::as_const(streams)) {
        if (DVDProgramRunner::fileSizeForFile(work.file(stream)) <= 0)
            return fail(stepEncoding(), stream + QStringLiteral(" was not written"));
    }

    DVDFSMake fs;
    fs.dvd(disc, work.path());
    bool authored = false;
    if (!m_cancelled) {
        beginPart(authoringWeight,
            { [&fs] { return fs.progress(); }, [&fs] { fs.cancel(); },
                [] { return QStringLiteral("Writing the disc folder"); } });
        authored = fs.start();
        endPart();
    }
    m_convertedLength = m_convertedLength + m_convertingLength;
    if (m_cancelled)
        return false;
    if (!authored)
        return fail(stepAuthoring(), fs.failureReason());
    const QString media = work.file(QStringLiteral("dvd.dvdmedia"));
    if (!QFileInfo(media + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")).isFile())
        return fail(stepAuthoring(), QStringLiteral("dvdauthor left no VIDEO_TS.IFO"));
    qCInfo(lcVelmora).noquote() << "work" << work.listing();

    QString reason;
    if (!BurnDVDFileMove::moveResult(media, destination, &reason))
        return fail(stepMove(), reason);
    qCInfo(lcVelmora) << "dvd media" << destination;
    return true;
}

bool BurnDVDWorkflow::make(
    const QString &discFolder, const QString &destination, const QString &name)
{
    m_convertedLength = 0;
    m_convertingLength = 0;
    const BurnDVDWorkFolder work;
    if (!work.isValid())
        return fail(stepWorkFolder(),
            QStringLiteral("no work folder could be made in ") + BurnDVDWorkFolder::parentFolder());
    const QString volume = BurnDVDOutputName::volumeName(name);
    qCInfo(lcVelmora) << "start iso make" << QFileInfo::exists(discFolder) << discFolder
                      << destination << "name:" << volume;

    DVDImageMake image;
    image.setInputPath(discFolder);
    image.volume(volume, work.path());
    bool made = false;
    if (!m_cancelled) {
        beginPart(totalLength(),
            { [&image] { return image.progress(); }, [&image] { image.cancel(); },
                [] { return QStringLiteral("Writing the disc image"); } });
        made = image.start();
        endPart();
    }
    m_convertedLength = m_convertedLength + m_convertingLength;
    if (m_cancelled)
        return false;
    if (!made)
        return fail(stepImage(), image.failureReason());
    const QString iso = work.file(QStringLiteral("dvd.iso"));
    // Checked before the move, because moveResult would replace a file already at the destination
    // with the incomplete image.
    if (!isCompleteImage(iso))
        return fail(stepImage(),
            QStringLiteral("the image is incomplete (%1 bytes)")
                .arg(DVDProgramRunner::fileSizeForFile(iso)));

    QString reason;
    if (!BurnDVDFileMove::moveResult(iso, destination, &reason))
        return fail(stepMove(), reason);
    // Checked again, as the move may have been a copy between file systems. By now an earlier file
    // there has been replaced, so removing the path takes away just the new image.
    if (!isCompleteImage(destination)) {
        DVDProgramRunner::removeItemAtPath(destination);
        return fail(stepMove(), QStringLiteral("the saved image is incomplete"));
    }
    qCInfo(lcVelmora) << "iso" << destination;
    return true;
}

// Compares the file with the size its own descriptor declares, which catches an image cut short;
// the content beyond the descriptor is not looked at.
bool BurnDVDWorkflow::isCompleteImage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < descriptorOffset + sectorBytes)
        return false;
    if (!file.seek(descriptorOffset))
        return false;
    const QByteArray descriptor = file.read(sectorBytes);
    if (descriptor.size() != sectorBytes || descriptor[0] != 1 || descriptor.mid(1, 5) != "CD001")
        return false;
    const qint64 sectors = littleEndian32(descriptor, 80);
    const qint64 blockBytes
        = qint64(uint8_t(descriptor[128])) | qint64(uint8_t(descriptor[129])) << 8;
    // 2000 sectors of 2048 bytes need 4096000 bytes. A longer file passes, so padding after the
    // volume does no harm.
    return sectors > 0 && blockBytes > 0 && file.size() >= sectors * blockBytes;
}

QString BurnDVDWorkflow::imageErrorMessage(const QString &imagePath, bool imageExisted)
{
    const auto disc = LMDVD::open(imagePath);
    const int titles = disc ? disc->titleCount() : 0;
    const int64_t size = DVDProgramRunner::fileSizeForFile(imagePath);
    const int64_t free = BurnDVDFileMove::freeBytes(QFileInfo(imagePath).path());
    // Three titles in a 4000 MB image with 12000 MB free read "ISO File Error 1:3 4000.0M
    // disk:12000.0M" when the image existed. An unknown free space is shown as 0.0.
    return QStringLiteral("ISO File Error %1:%2 %3M disk:%4M \niso path %5")
        .arg(imageExisted ? 1 : 0)
        .arg(titles)
        .arg(megabytes(double(size)), megabytes(double(std::max<int64_t>(free, 0))), imagePath);
}

void BurnDVDWorkflow::burn(const QString &imagePath, BurnDVDBurner &burner)
{
    m_burnSuccess = false;
    m_convertedLength = 0;
    // One part spans the whole of burnProcedure, waits and retries included, so a cancel reaches
    // the burner at any time in it.
    beginPart(totalLength(),
        { [&burner] { return burner.progress(); }, [&burner] { burner.cancel(); },
            [] { return QStringLiteral("Burning the disc"); } });
    m_burnSuccess = burnProcedure(imagePath, burner);
    endPart();
    m_convertedLength = m_convertedLength + m_convertingLength;
}

bool BurnDVDWorkflow::burnProcedure(const QString &imagePath, BurnDVDBurner &burner)
{
    const bool imageExisted = QFileInfo(imagePath).isFile();
    const int64_t imageSize = DVDProgramRunner::fileSizeForFile(imagePath);

    // The image must be strictly smaller than the room on the disc.
    const bool roomy = burner.mediaWritableSpace() > imageSize;
    if (!roomy)
        alert(QStringLiteral("DVD Disc space is not enough."),
            QStringLiteral("you can remove some video and try again."));
    burner.prepareForBurn();
    if (!roomy)
        return false;

    bool started = false;
    for (;;) {
        for (int left = startAttempts - 1; left >= 0 && !started; --left) {
            sleep(secondsBeforeAttempt);
            started = burner.burnISOPath(imagePath);
            qCInfo(lcVelmora) << "failed load" << left;
        }
        if (started) {
            // m_cancelled is not looked at here: a cancel goes to the burner, and the loop ends
            // when the burner reports itself finished or failed.
            while (!burner.isFinished() && !burner.isFailed()) {
                qCInfo(lcVelmora).noquote() << burner.statusText();
                sleep(secondsBetweenPolls);
            }
        }
        // Only a burn that started and then failed is offered again, and only when nobody
        // cancelled and a delegate can show the sheet.
        if (!started || !burner.isFailed() || m_cancelled || !m_delegate)
            break;

        burner.prepareForBurn();
        qCInfo(lcVelmora).noquote() << "failed:" << burner.statusText();
        const auto helper = std::make_shared<BurnDVDWorkflowAlertHelper>();
        m_delegate->beginRetrySheet(helper, QStringLiteral("Burn Failed"),
            QStringLiteral("It maybe caused by the DVD Disc or the DVD Driver. You can insert a "
                           "blank disc and try again."));
        // Looks once a second until the sheet is answered, so Retry follows the disc as the user
        // changes it: enabled for a blank disc with more room than the image needs.
        while (!helper->alertReturn()) {
            m_delegate->setRetryEnabled(
                helper, burner.mediaIsBlank() && burner.mediaWritableSpace() > imageSize);
            sleep(secondsBetweenRetryLooks);
        }
        if (helper->returnCode() != BurnDVDWorkflowAlertHelper::defaultReturn)
            return false;
        // Left true, it would skip the attempts above and poll the failed burn again.
        started = false; // five fresh attempts
    }

    const bool finished = burner.isFinished();
    if (finished) {
        if (m_delegate)
            m_delegate->runSucceeded();
        alert(QStringLiteral("DVD Burn Success"), QString());
        if (m_delegate)
            m_delegate->showRateApplicationWindow();
    } else if (started) {
        // A burn that ran explains itself through the burner's status; one that never started is
        // explained by the state of the image and the disk.
        alert(QStringLiteral("DVD Burn Failed"), burner.statusText());
    } else {
        alert(QStringLiteral("DVD Burn Failed"), imageErrorMessage(imagePath, imageExisted));
    }
    return finished;
}
