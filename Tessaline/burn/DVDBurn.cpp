/*
 * Burns a disc image through a DVDBurnDrive and turns the drive's polled phases into a status map,
 * a final state and one progress value. prepareForBurn clears the last burn and reopens the drive,
 * burnISOPath starts the write and the poll timer, and each pollBurn stores a new status until the
 * burn is done or failed. progress() works from that stored status, not from the drive. Writing,
 * cancelling, polling and media queries hold m_driveMutex, whereas the drive pointer can be loaded
 * without it. Timer work is sent to the main thread.
 */
#include "burn/DVDBurn.h"

#include <algorithm>
#include <chrono>

#include <QFileInfo>
#include <QTimer>

#include "disc/TessalineLog.h"
#include <threads/MainThread.h>

// Keys of the status map, followed by the values its "state" entry can take; progress() and the
// final state are decided by comparing these strings.
const QString DVDBurn::StatusStateKey = QStringLiteral("state");
const QString DVDBurn::StatusPercentCompleteKey = QStringLiteral("percentComplete");
const QString DVDBurn::StatusFailureReasonKey = QStringLiteral("failureReason");
const QString DVDBurn::StatusStatePreparing = QStringLiteral("preparing");
const QString DVDBurn::StatusStateTrackWrite = QStringLiteral("trackWrite");
const QString DVDBurn::StatusStateVerifying = QStringLiteral("verifying");
const QString DVDBurn::StatusStateSessionClose = QStringLiteral("sessionClose");
const QString DVDBurn::StatusStateDone = QStringLiteral("done");
const QString DVDBurn::StatusStateFailed = QStringLiteral("failed");

namespace {

constexpr int kSectorBytes = 2048;
constexpr double kCloseSeconds = 300; // closing a disc is reckoned at 5 minutes
constexpr double kWriteBytesPerSecond = 1350000; // 1x DVD
// Applies to images below 30 * 1350000 = 40500000 bytes, so that the write keeps some weight
// against the closing time.
constexpr double kMinimumWriteSeconds = 30;

QString stateName(DVDBurnDrive::Phase phase)
{
    // Idle is reported as preparing, since the drive may be polled before it has begun. The return
    // after the switch covers values outside the enumeration.
    switch (phase) {
    case DVDBurnDrive::Phase::Idle:
    case DVDBurnDrive::Phase::Preparing:
        return DVDBurn::StatusStatePreparing;
    case DVDBurnDrive::Phase::TrackWrite:
        return DVDBurn::StatusStateTrackWrite;
    case DVDBurnDrive::Phase::Verifying:
        return DVDBurn::StatusStateVerifying;
    case DVDBurnDrive::Phase::SessionClose:
        return DVDBurn::StatusStateSessionClose;
    case DVDBurnDrive::Phase::Done:
        return DVDBurn::StatusStateDone;
    case DVDBurnDrive::Phase::Failed:
        return DVDBurn::StatusStateFailed;
    }
    return DVDBurn::StatusStatePreparing;
}

// The steady clock is unaffected by changes to the system time, which would otherwise make the
// closing ramp jump.
double monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The timer belongs to the thread that constructs this object, and the other methods start and
// stop it on the main thread, so construct it there. With the timer as the connection's context,
// the lambda goes away together with it.
DVDBurn::DVDBurn()
    : m_pollTimer(std::make_unique<QTimer>())
{
    m_pollTimer->setInterval(250);
    QObject::connect(
        m_pollTimer.get(), &QTimer::timeout, m_pollTimer.get(), [this] { pollBurn(); });
}

DVDBurn::~DVDBurn()
{
    m_pollTimer->stop();
    // Waits for a drive call in progress on another thread before the pointer is dropped.
    std::lock_guard lock(m_driveMutex);
    m_burn.store(nullptr); // a burn still running is cancelled by the drive's release
}

// Runs fn with the drive locked, so setDevice cannot swap it meanwhile; the temporary from load()
// also keeps it alive until fn returns. fn gets null when no drive is open and must handle that.
template <class Fn> auto DVDBurn::withDrive(Fn fn) const
{
    std::lock_guard lock(m_driveMutex);
    return fn(m_burn.load().get());
}

QList<DVDBurnDrive::Device> DVDBurn::devices() const
{
    return DVDBurnDrive::scanDVDWriters();
}

QString DVDBurn::device() const
{
    const auto drive = m_burn.load();
    return drive ? drive->address() : QString();
}

void DVDBurn::setDevice(const QString &address)
{
    std::lock_guard lock(m_driveMutex);
    // A burn still running holds its drive exclusively: let it go before checking the drive.
    m_burn.store(nullptr);
    // If the drive cannot be opened, the pointer stays null and isValid() returns false.
    m_burn.store(std::shared_ptr<DVDBurnDrive>(DVDBurnDrive::open(address)));
}

bool DVDBurn::isValid() const
{
    return m_burn.load() != nullptr;
}

void DVDBurn::prepareForBurn()
{
    Platform::MainThread::perform(
        [this] {
            m_pollTimer->stop();
            m_writeProgress = 0;
            m_verifyingProgress = 0;
            m_closingSeen = false;
            m_writeDiscStartTime = 0;
            m_burnFileSize = 0;
            m_status.store(nullptr);
            // device() is evaluated before setDevice lets the drive go, so the same address is
            // opened again. A burn still running on it ends here.
            setDevice(device());
            m_state = StateIdle;
        },
        true);
}

// Returns false without a drive, for a missing or empty image, or when the drive refuses the
// write. After a finished burn prepareForBurn must come first: while the final state stands, the
// first poll would stop the timer and the new burn would go unobserved. The lambda writes to a
// local variable, so perform has to finish before this returns.
bool DVDBurn::burnISOPath(const QString &path)
{
    bool started = false;
    Platform::MainThread::perform(
        [&] {
            started = withDrive([&](DVDBurnDrive *drive) {
                if (!drive)
                    return false;
                qCInfo(lcTessaline)
                    << "burn.properties" << drive->address() << "verify" << m_allowVerify.load();
                const int64_t size = fileSizeForFile(path);
                if (size <= 0 || !drive->startWrite(path, m_allowVerify)) {
                    return false;
                }
                // Used only to weigh writing against closing in progressFor.
                m_burnFileSize = size;
                return true;
            });
            if (started)
                m_pollTimer->start();
        },
        true);
    return started;
}

// Only passes the request to the drive; m_state changes later, when a poll reports a final phase.
void DVDBurn::cancel()
{
    withDrive([](DVDBurnDrive *drive) {
        if (drive)
            drive->cancel();
        return 0;
    });
}

int64_t DVDBurn::fileSizeForFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

// Free sectors times 2048 bytes: 2295104 sectors give 4700372992. Zero can also mean that no drive
// is open, as in the two methods below.
int64_t DVDBurn::mediaFreeSpace() const
{
    return withDrive([](DVDBurnDrive *d) { return d ? d->media().freeSectors * kSectorBytes : 0; });
}

int64_t DVDBurn::mediaUsedSpace() const
{
    return withDrive([](DVDBurnDrive *d) { return d ? d->media().usedSectors * kSectorBytes : 0; });
}

int64_t DVDBurn::mediaOverWritableSpace() const
{
    return withDrive(
        [](DVDBurnDrive *d) { return d ? d->media().overWritableSectors * kSectorBytes : 0; });
}

int64_t DVDBurn::mediaWritableSpace() const
{
    // Must agree with mediaIsBlank: where overwritable discs count as blank, the space is measured
    // in overwritable sectors too.
    return isOSMountainLionOrBefore() ? mediaOverWritableSpace() : mediaFreeSpace();
}

bool DVDBurn::mediaIsPresent() const
{
    return withDrive([](DVDBurnDrive *d) { return d && d->media().present; });
}

bool DVDBurn::mediaIsBlank() const
{
    return withDrive([](DVDBurnDrive *d) {
        if (!d)
            return false;
        // Read once, so that both flags describe the same moment.
        const DVDBurnDrive::Media media = d->media();
        return media.blank || (isOSMountainLionOrBefore() && media.overwritable);
    });
}

DVDBurnDrive::Media DVDBurn::media() const
{
    return withDrive([](DVDBurnDrive *d) { return d ? d->media() : DVDBurnDrive::Media(); });
}

void DVDBurn::pollBurn()
{
    // The local pointer keeps this drive alive even if setDevice replaces it. The lock covers just
    // the poll, and a result from a replaced drive is dropped in burnStatusChangedNotification.
    const auto drive = m_burn.load();
    if (!drive) {
        m_pollTimer->stop();
        return;
    }
    DVDBurnDrive::Status s;
    {
        std::lock_guard lock(m_driveMutex);
        s = drive->poll();
    }
    QVariantMap info;
    info.insert(StatusStateKey, stateName(s.phase));
    info.insert(StatusPercentCompleteKey, s.percentComplete);
    if (!s.failureReason.isEmpty())
        info.insert(StatusFailureReasonKey, s.failureReason);
    burnStatusChangedNotification(drive.get(), info);
    // Checked after the notification, so the final status is stored before polling ends.
    if (m_state != StateIdle)
        m_pollTimer->stop();
}

void DVDBurn::burnStatusChangedNotification(const DVDBurnDrive *object, const QVariantMap &info)
{
    if (!object || object != m_burn.load().get())
        return;
    // The map is replaced as a whole and never modified, so a reader on another thread sees either
    // the old status or the new one.
    m_status.store(std::make_shared<const QVariantMap>(info));
    if (m_state != StateIdle)
        return; // the final state holds until prepareForBurn
    const QString state = info.value(StatusStateKey).toString();
    if (state == StatusStateDone)
        m_state = StateDone;
    else if (state == StatusStateFailed)
        m_state = StateFailed;
}

QVariantMap DVDBurn::status() const
{
    const auto status = m_status.load();
    return status ? *status : QVariantMap();
}

// Each call also updates the remembered write and verify fractions. States without a branch here,
// done included, leave them as they were, and a negative percentage counts as 0.
double DVDBurn::progress()
{
    const QVariantMap s = status();
    const QString state = s.value(StatusStateKey).toString();
    const double fraction = std::max(s.value(StatusPercentCompleteKey, 0.0).toDouble(), 0.0);
    if (state == StatusStateSessionClose) {
        m_writeProgress = 1;
        bool expected = false;
        // Only the call that flips the flag records the time, so later calls don't restart the
        // ramp. Closing is thus timed from when progress() first sees it, which calls for regular
        // polling by the caller.
        if (m_closingSeen.compare_exchange_strong(expected, true))
            m_writeDiscStartTime = now();
    } else if (state == StatusStateVerifying) {
        m_verifyingProgress = fraction;
    } else if (state == StatusStateTrackWrite) {
        m_writeProgress = fraction;
    }
    const bool closing = m_closingSeen;
    return progressFor(closing, closing ? now() - m_writeDiscStartTime : 0, m_writeProgress,
        m_verifyingProgress, m_allowVerify, m_burnFileSize);
}

// Example: 4050000000 bytes take 3000 seconds at 1x, so closing weighs 300 / 3300, about 0.091.
// Half written without verifying gives 0.5 * 0.909 plus the token 0.0003, about 0.455; 150 seconds
// into closing, it is 0.909 + 0.5 * 0.091, about 0.955.
double DVDBurn::progressFor(bool closingSeen, double elapsedSinceClosing, double writeProgress,
    double verifyingProgress, bool allowVerify, int64_t burnFileSize)
{
    // Before the disc closes the ramp holds a token second of its share.
    double ramp = closingSeen ? elapsedSinceClosing / kCloseSeconds : 1 / kCloseSeconds;
    // A close that takes longer than the reckoned time stays at its full share.
    ramp = std::clamp(ramp, 0.0, 1.0);
    // Once verification has visibly advanced, closing is taken as complete, however little time
    // has passed.
    if (verifyingProgress > 0.01)
        ramp = 1;
    const double write
        = allowVerify ? 0.5 * writeProgress + 0.5 * verifyingProgress : writeProgress;
    const double writeSeconds
        = std::max(kMinimumWriteSeconds, double(burnFileSize) / kWriteBytesPerSecond);
    const double closeWeight = kCloseSeconds / (writeSeconds + kCloseSeconds);
    return ramp * closeWeight + (1 - closeWeight) * write;
}

// The clock must return seconds. Changing it during a close would mix two time origins in the
// elapsed time; an empty one restores the steady clock.
void DVDBurn::setClock(Clock clock)
{
    m_clock.set(std::move(clock));
}

double DVDBurn::now() const
{
    const Clock clock = m_clock.get();
    return clock ? clock() : monotonicSeconds();
}

void DVDBurn::setPollInterval(int milliseconds)
{
    // A QTimer may only be changed from its own thread, hence the detour for callers on other
    // threads.
    Platform::MainThread::perform(
        [this, milliseconds] { m_pollTimer->setInterval(milliseconds); }, true);
}
