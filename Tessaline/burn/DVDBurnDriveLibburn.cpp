#include "burn/DVDBurnDrive.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <libburn/libburn.h>

#include <threads/ThreadName.h>

using namespace burn; // libburn.h puts its C API into this namespace under C++

#include "disc/TessalineLog.h"

namespace {

constexpr int64_t kSectorBytes = 2048;

// Drive scanning, grabbing and releasing touch libburn's process-wide drive table: one at a
// time. libburn also refuses to scan while any drive is grabbed, so the last scan is kept.
std::mutex &driveTableMutex()
{
    static std::mutex mutex;
    return mutex;
}
// Addresses this process holds and their display names, under driveTableMutex. libburn lets
// one process grab the same file pseudo-drive twice; two burns into one file must not.
QHash<QString, QString> &grabbedAddresses()
{
    static QHash<QString, QString> addresses;
    return addresses;
}

// libburn keeps process-wide state: initialise it once, from whichever thread comes first.
bool ensureLibburn()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = burn_initialize() == 1;
        if (!ready) {
            qCWarning(lcTessaline) << "libburn could not be initialised";
            return;
        }
        // Keep libburn off the terminal; its messages are collected and logged by us.
        burn_msgs_set_severities(const_cast<char *>("ALL"), const_cast<char *>("NEVER"),
            const_cast<char *>("libburn: "));
    });
    return ready;
}

// Moves libburn's queued messages of SORRY or worse into our log; returns the last one's
// text, or empty.
QString logLibburnMessages(const QString &context)
{
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    int code = 0;
    int osErrno = 0;
    QString last;
    while (burn_msgs_obtain(const_cast<char *>("SORRY"), &code, text, &osErrno, severity) == 1) {
        qCWarning(lcTessaline).noquote() << context << severity << text;
        last = QString::fromLocal8Bit(text).trimmed();
    }
    return last;
}

// One grab of a drive, released when the object goes. Not while the drive still writes:
// libburn does not allow releasing a busy drive.
class Grab
{
public:
    // nullptr when the drive cannot be grabbed; then heldHere tells whether this process
    // holds it already.
    static std::unique_ptr<Grab> take(const QString &address, bool *heldHere = nullptr)
    {
        if (heldHere)
            *heldHere = false;
        if (address.isEmpty() || !ensureLibburn())
            return nullptr;
        QByteArray raw = QFile::encodeName(address);
        std::lock_guard lock(driveTableMutex());
        if (grabbedAddresses().contains(address)) {
            if (heldHere)
                *heldHere = true;
            return nullptr;
        }
        burn_drive_info *infos = nullptr;
        if (burn_drive_scan_and_grab(&infos, raw.data(), 0) != 1 || !infos) {
            qCWarning(lcTessaline) << "cannot grab drive" << address;
            logLibburnMessages(address);
            if (infos)
                burn_drive_info_free(infos);
            return nullptr;
        }
        const QString name = DVDBurnDrive::displayNameFor(
            QString::fromLatin1(infos[0].vendor), QString::fromLatin1(infos[0].product), address);
        grabbedAddresses().insert(address, name);
        return std::unique_ptr<Grab>(new Grab(address, infos, name));
    }

    ~Grab()
    {
        std::lock_guard lock(driveTableMutex());
        burn_drive_release(m_infos[0].drive, 0);
        burn_drive_info_free(m_infos);
        grabbedAddresses().remove(m_address);
    }
    Grab(const Grab &) = delete;
    Grab &operator=(const Grab &) = delete;

    burn_drive *drive() const { return m_infos[0].drive; }
    const QString &displayName() const { return m_displayName; }

private:
    Grab(QString address, burn_drive_info *infos, QString displayName)
        : m_address(std::move(address))
        , m_infos(infos)
        , m_displayName(std::move(displayName))
    {
    }

    const QString m_address;
    burn_drive_info *const m_infos;
    const QString m_displayName;
};

// MMC profiles of random-access rewritable media, plus libburn's random-access file.
bool isOverwritableProfile(int profile)
{
    switch (profile) {
    case 0x12: // DVD-RAM
    case 0x13: // DVD-RW restricted overwrite
    case 0x1a: // DVD+RW
    case 0x43: // BD-RE
    case 0xffff: // stdio file, random access
        return true;
    default:
        return false;
    }
}

// The image file as a libburn source that fails its next read once cancelled.
struct CancellableFile
{
    int fd = -1;
    off_t size = 0;
    std::shared_ptr<std::atomic<bool>> cancelled;
};

int cancellableRead(burn_source *source, unsigned char *buffer, int size)
{
    auto *file = static_cast<CancellableFile *>(source->data);
    if (*file->cancelled)
        return -1;
    int done = 0;
    while (done < size) {
        const ssize_t n = ::read(file->fd, buffer + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += int(n);
    }
    return done;
}

off_t cancellableSize(burn_source *source)
{
    return static_cast<CancellableFile *>(source->data)->size;
}

int cancellableSetSize(burn_source *source, off_t size)
{
    static_cast<CancellableFile *>(source->data)->size = size;
    return 1;
}

void cancellableFree(burn_source *source)
{
    auto *file = static_cast<CancellableFile *>(source->data);
    if (file->fd >= 0)
        ::close(file->fd);
    delete file;
}

// nullptr when the file cannot be opened. libburn frees the struct itself with free().
burn_source *cancellableFileSource(
    const QString &path, off_t size, std::shared_ptr<std::atomic<bool>> cancelled)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto *source = static_cast<burn_source *>(calloc(1, sizeof(burn_source)));
    if (!source) {
        ::close(fd);
        return nullptr;
    }
    source->refcount = 1;
    source->read = cancellableRead;
    source->get_size = cancellableSize;
    source->set_size = cancellableSetSize;
    source->free_data = cancellableFree;
    source->data = new CancellableFile { fd, size, std::move(cancelled) };
    return source;
}

// The disc in a grabbed drive.
DVDBurnDrive::Media readMedia(burn_drive *drive)
{
    DVDBurnDrive::Media m;
    const burn_disc_status status = burn_disc_get_status(drive);
    m.present = status != BURN_DISC_EMPTY && status != BURN_DISC_UNREADY;
    if (!m.present)
        return m;
    int profile = 0;
    char profileName[80] = {};
    burn_disc_get_profile(drive, &profile, profileName);
    m.blank = status == BURN_DISC_BLANK;
    m.overwritable = isOverwritableProfile(profile);
    m.freeSectors = burn_disc_available_space(drive, nullptr) / kSectorBytes;
    int capacity = 0;
    // Overwritable media read as blank yet may hold data: the readable size tells.
    if (burn_get_read_capacity(drive, &capacity, 0) == 1 && capacity > 0)
        m.usedSectors = capacity;
    if (m.overwritable)
        m.overWritableSectors = m.freeSectors;
    return m;
}

class DVDBurnDriveLibburn final : public DVDBurnDrive
{
public:
    DVDBurnDriveLibburn(QString address, QString displayName)
        : m_address(std::move(address))
        , m_displayName(std::move(displayName))
    {
    }

    ~DVDBurnDriveLibburn() override
    {
        *m_cancelRequested = true;
        if (m_writing) {
            // A cancelled write ends at the next buffer; do not wait forever on a wedged drive.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            bool idle = false;
            while (!(idle = burn_drive_get_status(m_grab->drive(), nullptr) == BURN_DRIVE_IDLE)
                && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!idle) {
                // The write thread may still use them: better a leak than a crash. The drive
                // stays grabbed too: releasing a busy drive is not allowed.
                qCWarning(lcTessaline) << "burn on" << m_address << "did not stop; leaving it";
                (void)m_grab.release();
                return;
            }
            freeWriteJob();
        }
        if (m_verifyThread.joinable())
            m_verifyThread.join(); // it stops at its next block once cancelled
    }

    QString address() const override { return m_address; }
    QString displayName() const override { return m_displayName; }

    Media media() override
    {
        if (m_grab)
            return {};
        const auto grab = Grab::take(m_address);
        return grab ? readMedia(grab->drive()) : Media();
    }

    bool startWrite(const QString &isoPath, bool verify) override
    {
        if (m_grab) {
            poll();
            if (m_grab)
                return false;
        }
        const QFileInfo info(isoPath);
        if (!info.isFile() || info.size() <= 0) {
            qCWarning(lcTessaline) << "no image to burn at" << isoPath;
            return false;
        }
        bool heldHere = false;
        m_grab = Grab::take(m_address, &heldHere);
        if (!m_grab) {
            if (heldHere)
                qCWarning(lcTessaline) << "drive is busy" << m_address;
            return false;
        }
        m_cancelRequested = std::make_shared<std::atomic<bool>>(false);
        burn_source *source = cancellableFileSource(isoPath, info.size(), m_cancelRequested);
        if (!source) {
            qCWarning(lcTessaline) << "cannot read image" << isoPath;
            m_grab.reset();
            return false;
        }
        burn_drive *drive = m_grab->drive();
        m_disc = burn_disc_create();
        burn_session *session = burn_session_create();
        burn_disc_add_session(m_disc, session, BURN_POS_END);
        burn_track *track = burn_track_create();
        burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
        burn_track_set_source(track, source);
        burn_session_add_track(session, track, BURN_POS_END);
        burn_source_free(source);
        burn_track_free(track);
        burn_session_free(session);

        m_opts = burn_write_opts_new(drive);
        burn_write_opts_set_perform_opc(m_opts, 0);
        burn_write_opts_set_multi(m_opts, 0);
        burn_write_opts_set_underrun_proof(m_opts, 1);
        char reasons[BURN_REASONS_LEN] = {};
        if (burn_write_opts_auto_write_type(m_opts, m_disc, reasons, 0) == BURN_WRITE_NONE) {
            qCWarning(lcTessaline).noquote() << "cannot burn to" << m_address << ":" << reasons;
            logLibburnMessages(m_address);
            freeWriteJob();
            m_grab.reset();
            return false;
        }
        // Where the track goes, for reading it back: libburn writes overwritable media from
        // their start, and other media at the next writable address (0 when blank).
        int profile = 0;
        char profileName[80] = {};
        burn_disc_get_profile(drive, &profile, profileName);
        int lba = 0;
        int nwa = 0;
        m_trackStart = !isOverwritableProfile(profile)
                && burn_disc_track_lba_nwa(drive, m_opts, 0, &lba, &nwa) == 1
            ? int64_t(nwa) * kSectorBytes
            : 0;
        m_isoPath = isoPath;
        m_isoSize = info.size();
        m_verify = verify;
        m_closingSeen = false;
        m_result = Phase::Idle;
        m_failureReason.clear();
        m_verifyFailure.clear();
        m_writing = true;
        burn_disc_write(m_opts, m_disc);
        return true;
    }

    Status poll() override
    {
        Status s;
        if (!m_grab) {
            s.phase = m_result;
            s.failureReason = m_failureReason;
            return s;
        }
        if (!m_writing)
            return pollVerify();
        burn_progress progress {};
        const burn_drive_status driveStatus = burn_drive_get_status(m_grab->drive(), &progress);
        switch (driveStatus) {
        case BURN_DRIVE_IDLE:
            return writeEnded();
        case BURN_DRIVE_WRITING:
        case BURN_DRIVE_WRITING_SYNC:
            s.phase = m_closingSeen ? Phase::SessionClose : Phase::TrackWrite;
            if (!m_closingSeen && progress.sectors > 0)
                s.percentComplete = double(progress.sector) / progress.sectors;
            return s;
        case BURN_DRIVE_WRITING_LEADOUT:
        case BURN_DRIVE_CLOSING_TRACK:
        case BURN_DRIVE_CLOSING_SESSION:
            m_closingSeen = true;
            s.phase = Phase::SessionClose;
            return s;
        default:
            s.phase = Phase::Preparing;
            return s;
        }
    }

    void cancel() override
    {
        if (!m_grab)
            return;
        // Not burn_drive_cancel(): libburn keeps that flag on its drive slot, and the next
        // burn on a drive grabbed into the slot fails at once. The image source and the
        // read-back fail instead.
        *m_cancelRequested = true;
    }

private:
    // libburn's write has stopped: fail, finish, or read the track back.
    Status writeEnded()
    {
        // A cancelled burn has failed even when the last block made it to the disc.
        const bool wroteWell = burn_drive_wrote_well(m_grab->drive()) && !*m_cancelRequested;
        QString reason;
        if (!wroteWell) {
            const QString detail = logLibburnMessages(m_address);
            reason = *m_cancelRequested ? QStringLiteral("The burn was cancelled.")
                                        : QStringLiteral("The drive could not write the disc.");
            if (!detail.isEmpty() && !*m_cancelRequested)
                reason += QStringLiteral(" ") + detail;
        }
        m_writing = false;
        freeWriteJob();
        if (!wroteWell)
            return finish(Phase::Failed, reason);
        if (!m_verify) {
            if (writtenHook())
                writtenHook()();
            return finish(Phase::Done, {});
        }
        m_verifyFraction = 0;
        m_verifying = true;
        m_verifyThread = std::thread([this] {
            Platform::nameThisThread(QStringLiteral("burn-verify"));
            if (writtenHook())
                writtenHook()();
            m_verifyFailure = verifyTrack();
            m_verifying = false;
        });
        Status s;
        s.phase = Phase::Verifying;
        s.percentComplete = 0;
        return s;
    }

    Status pollVerify()
    {
        if (m_verifying) {
            Status s;
            s.phase = Phase::Verifying;
            s.percentComplete = m_verifyFraction;
            return s;
        }
        if (m_verifyThread.joinable()) {
            m_verifyThread.join();
            if (m_verifyFailure.isEmpty()) {
                // The whole track compared: say so once, so the progress reaches its end.
                Status s;
                s.phase = Phase::Verifying;
                s.percentComplete = 1;
                return s;
            }
        }
        return m_verifyFailure.isEmpty() ? finish(Phase::Done, {})
                                         : finish(Phase::Failed, m_verifyFailure);
    }

    // On the read-back thread: reads the written track through the drive and compares it
    // with the image. Returns the failure reason, empty when they match.
    QString verifyTrack()
    {
        burn_drive *drive = m_grab->drive();
        // The drive's idea of the disc dates from before the write.
        if (burn_drive_re_assess(drive, 0) != 1)
            logLibburnMessages(m_address);
        QFile image(m_isoPath);
        if (!image.open(QIODevice::ReadOnly))
            return QStringLiteral("Verify failed: the image %1 cannot be read.").arg(m_isoPath);
        constexpr int64_t kChunkBytes = 128 * kSectorBytes;
        QByteArray expected(kChunkBytes, Qt::Uninitialized);
        QByteArray written(kChunkBytes, Qt::Uninitialized);
        for (int64_t done = 0; done < m_isoSize;) {
            if (*m_cancelRequested)
                return QStringLiteral("The burn was cancelled.");
            const int64_t n = std::min(kChunkBytes, m_isoSize - done);
            if (image.read(expected.data(), n) != n)
                return QStringLiteral("Verify failed: the image %1 cannot be read.").arg(m_isoPath);
            off_t count = 0;
            if (burn_read_data(drive, m_trackStart + done, written.data(), n, &count, 0) != 1) {
                logLibburnMessages(m_address);
                return QStringLiteral("Verify failed: the disc cannot be read at byte %1.")
                    .arg(done + count);
            }
            const auto at
                = std::mismatch(expected.cbegin(), expected.cbegin() + n, written.cbegin());
            if (at.first != expected.cbegin() + n)
                return QStringLiteral("Verify failed: the disc differs from the image at byte %1.")
                    .arg(done + (at.first - expected.cbegin()));
            done += n;
            m_verifyFraction = double(done) / double(m_isoSize);
        }
        return {};
    }

    Status finish(Phase result, const QString &reason)
    {
        m_result = result;
        m_failureReason = reason;
        if (!reason.isEmpty())
            qCWarning(lcTessaline).noquote() << "burn on" << m_address << "failed:" << reason;
        m_grab.reset(); // only a burn holds the drive
        Status s;
        s.phase = result;
        s.failureReason = reason;
        return s;
    }

    void freeWriteJob()
    {
        if (m_opts)
            burn_write_opts_free(m_opts);
        if (m_disc)
            burn_disc_free(m_disc);
        m_opts = nullptr;
        m_disc = nullptr;
    }

    const QString m_address;
    const QString m_displayName;
    std::unique_ptr<Grab> m_grab; // from startWrite until the burn has ended
    burn_disc *m_disc = nullptr;
    burn_write_opts *m_opts = nullptr;
    bool m_writing = false; // libburn's write runs
    bool m_closingSeen = false;
    bool m_verify = false;
    QString m_isoPath;
    int64_t m_isoSize = 0; // bytes
    int64_t m_trackStart = 0; // byte address of the written track
    std::shared_ptr<std::atomic<bool>> m_cancelRequested
        = std::make_shared<std::atomic<bool>>(false);
    std::thread m_verifyThread;
    std::atomic<bool> m_verifying = false; // the read-back thread runs
    std::atomic<double> m_verifyFraction = 0;
    QString m_verifyFailure; // written by the read-back thread before m_verifying turns false
    Phase m_result = Phase::Idle;
    QString m_failureReason;
};

// The name the kernel's sysfs gives the drive at a device path; empty when none.
QString sysfsDisplayName(const QString &address)
{
    const QString folder = DVDBurnDrive::kernelBlockFolder(address);
    const auto field = [&folder](const char *file) {
        QFile f(folder + QStringLiteral("/device/") + QLatin1String(file));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    return DVDBurnDrive::displayNameFor(field("vendor"), field("model"), address);
}

} // namespace

std::unique_ptr<DVDBurnDrive> DVDBurnDrive::open(const QString &address)
{
    bool heldHere = false;
    QString name;
    if (const auto grab = Grab::take(address, &heldHere)) {
        name = grab->displayName();
    } else if (heldHere) {
        std::lock_guard lock(driveTableMutex());
        name = grabbedAddresses().value(address, address);
    } else {
        return nullptr;
    }
    return std::make_unique<DVDBurnDriveLibburn>(address, name);
}

QList<DVDBurnDrive::Device> DVDBurnDrive::scanDVDWriters()
{
    QList<Device> devices;
    if (!ensureLibburn())
        return devices;
    const auto kernelTable = [] {
        QList<Device> found;
        for (const QString &address : kernelDVDWriters())
            found.append({ address, sysfsDisplayName(address) });
        return found;
    };
    std::lock_guard lock(driveTableMutex());
    if (!grabbedAddresses().isEmpty())
        return kernelTable();
    burn_drive_info *infos = nullptr;
    unsigned int count = 0;
    int scanned = 0;
    while ((scanned = burn_drive_scan(&infos, &count)) == 0)
        ;
    if (scanned < 0) {
        logLibburnMessages(QStringLiteral("drive scan"));
        return kernelTable();
    }
    for (unsigned int i = 0; i < count; ++i) {
        if (!infos[i].write_dvdr && !infos[i].write_dvdram)
            continue;
        char adr[BURN_DRIVE_ADR_LEN] = {};
        if (burn_drive_get_adr(&infos[i], adr) <= 0)
            continue;
        const QString address = QFile::decodeName(adr);
        devices.append({ address,
            displayNameFor(QString::fromLatin1(infos[i].vendor),
                QString::fromLatin1(infos[i].product), address) });
    }
    burn_drive_info_free(infos);
    return devices;
}

QString DVDBurnDrive::displayNameFor(
    const QString &vendor, const QString &product, const QString &address)
{
    QStringList parts;
    for (const QString &part : { vendor.simplified(), product.simplified() })
        if (!part.isEmpty())
            parts.append(part);
    return parts.isEmpty() ? address : parts.join(u' ');
}

QStringList DVDBurnDrive::kernelDVDWriters()
{
    QFile info(QStringLiteral("/proc/sys/dev/cdrom/info"));
    return info.open(QIODevice::ReadOnly) ? dvdWritersFromCdromInfo(info.readAll()) : QStringList();
}

QString DVDBurnDrive::kernelBlockFolder(const QString &address)
{
    const QString name = QFileInfo(address).canonicalFilePath().section(u'/', -1);
    return QStringLiteral("/sys/class/block/") + name;
}

QStringList DVDBurnDrive::dvdWritersFromCdromInfo(const QByteArray &info)
{
    // Rows of tab-separated columns, one column per drive after the row's label.
    QList<QByteArrayList> rows;
    QByteArrayList names;
    for (const QByteArray &line : info.split('\n')) {
        QByteArrayList columns;
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        for (const QByteArray &column : line.mid(colon + 1).split('\t'))
            if (!column.trimmed().isEmpty())
                columns.append(column.trimmed());
        const QByteArray label = line.left(colon).trimmed();
        if (label == "drive name")
            names = columns;
        else if (label == "Can write DVD-R" || label == "Can write DVD-RAM")
            rows.append(columns);
    }
    QStringList addresses;
    for (int i = 0; i < names.size(); ++i) {
        bool writes = false;
        for (const QByteArrayList &row : rows)
            writes = writes || row.value(i) == "1";
        if (writes)
            addresses.append(QStringLiteral("/dev/") + QString::fromLatin1(names[i]));
    }
    return addresses;
}
