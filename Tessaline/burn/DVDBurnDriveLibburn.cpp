#include "burn/DVDBurnDrive.h"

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
#include <QSet>

#include <libburn/libburn.h>

using namespace burn; // libburn.h puts its C API into this namespace under C++

#include "disc/TessalineLog.h"

namespace {

// Drive scanning, grabbing and releasing touch libburn's process-wide drive table: one at a
// time. libburn also refuses to scan while any drive is grabbed, so the last scan is kept.
std::mutex &driveTableMutex()
{
    static std::mutex mutex;
    return mutex;
}
// Addresses this process holds, under driveTableMutex. libburn lets one process grab the same
// file pseudo-drive twice; two burns into one file must not.
QSet<QString> &grabbedAddresses()
{
    static QSet<QString> addresses;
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

// Moves libburn's queued messages of SORRY or worse into our log.
void logLibburnMessages(const QString &context)
{
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    int code = 0;
    int osErrno = 0;
    while (burn_msgs_obtain(const_cast<char *>("SORRY"), &code, text, &osErrno, severity) == 1)
        qCWarning(lcTessaline).noquote() << context << severity << text;
}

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

class DVDBurnDriveLibburn final : public DVDBurnDrive
{
public:
    DVDBurnDriveLibburn(QString address, burn_drive_info *infos)
        : m_address(std::move(address))
        , m_infos(infos)
        , m_drive(infos[0].drive)
    {
    }

    ~DVDBurnDriveLibburn() override
    {
        if (m_writing) {
            *m_cancelRequested = true;
            // A cancelled write ends at the next buffer; do not wait forever on a wedged drive.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            bool idle = false;
            while (!(idle = burn_drive_get_status(m_drive, nullptr) == BURN_DRIVE_IDLE)
                && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (idle) {
                finishWrite();
            } else {
                // The write thread may still use them: better a leak than a crash.
                qCWarning(lcTessaline) << "burn on" << m_address << "did not stop; leaving it";
                m_disc = nullptr;
                m_opts = nullptr;
                m_writing = false;
                return; // the drive stays grabbed too: releasing a busy drive is not allowed
            }
        }
        std::lock_guard lock(driveTableMutex());
        burn_drive_release(m_drive, 0);
        burn_drive_info_free(m_infos);
        grabbedAddresses().remove(m_address);
    }

    QString address() const override { return m_address; }

    Media media() override
    {
        Media m;
        if (m_writing)
            return m;
        const burn_disc_status status = burn_disc_get_status(m_drive);
        m.present = status != BURN_DISC_EMPTY && status != BURN_DISC_UNREADY;
        if (!m.present)
            return m;
        int profile = 0;
        char profileName[80] = {};
        burn_disc_get_profile(m_drive, &profile, profileName);
        m.blank = status == BURN_DISC_BLANK;
        m.overwritable = isOverwritableProfile(profile);
        m.freeSectors = burn_disc_available_space(m_drive, nullptr) / 2048;
        int capacity = 0;
        // Overwritable media read as blank yet may hold data: the readable size tells.
        if (burn_get_read_capacity(m_drive, &capacity, 0) == 1 && capacity > 0)
            m.usedSectors = capacity;
        if (m.overwritable)
            m.overWritableSectors = m.freeSectors;
        return m;
    }

    bool startWrite(const QString &isoPath, bool verify) override
    {
        if (m_writing) {
            poll();
            if (m_writing)
                return false;
        }
        Q_UNUSED(verify) // libburn has no verify pass
        const QFileInfo info(isoPath);
        if (!info.isFile() || info.size() <= 0) {
            qCWarning(lcTessaline) << "no image to burn at" << isoPath;
            return false;
        }
        m_cancelRequested = std::make_shared<std::atomic<bool>>(false);
        burn_source *source = cancellableFileSource(isoPath, info.size(), m_cancelRequested);
        if (!source) {
            qCWarning(lcTessaline) << "cannot read image" << isoPath;
            return false;
        }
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

        m_opts = burn_write_opts_new(m_drive);
        burn_write_opts_set_perform_opc(m_opts, 0);
        burn_write_opts_set_multi(m_opts, 0);
        burn_write_opts_set_underrun_proof(m_opts, 1);
        char reasons[BURN_REASONS_LEN] = {};
        if (burn_write_opts_auto_write_type(m_opts, m_disc, reasons, 0) == BURN_WRITE_NONE) {
            qCWarning(lcTessaline).noquote() << "cannot burn to" << m_address << ":" << reasons;
            logLibburnMessages(m_address);
            finishWrite();
            return false;
        }
        m_closingSeen = false;
        m_result = Phase::Idle;
        m_writing = true;
        burn_disc_write(m_opts, m_disc);
        return true;
    }

    Status poll() override
    {
        Status s;
        if (!m_writing) {
            s.phase = m_result;
            return s;
        }
        burn_progress progress {};
        const burn_drive_status driveStatus = burn_drive_get_status(m_drive, &progress);
        switch (driveStatus) {
        case BURN_DRIVE_IDLE:
            // A cancelled burn has failed even when the last block made it to the disc.
            m_result = burn_drive_wrote_well(m_drive) && !*m_cancelRequested ? Phase::Done
                                                                             : Phase::Failed;
            if (m_result == Phase::Failed)
                logLibburnMessages(m_address);
            finishWrite();
            s.phase = m_result;
            return s;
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
        if (!m_writing)
            return;
        // Not burn_drive_cancel(): libburn keeps that flag on its drive slot, and the next
        // burn on a drive grabbed into the slot fails at once. The image source fails instead.
        *m_cancelRequested = true;
    }

private:
    void finishWrite()
    {
        m_writing = false;
        if (m_opts)
            burn_write_opts_free(m_opts);
        if (m_disc)
            burn_disc_free(m_disc);
        m_opts = nullptr;
        m_disc = nullptr;
    }

    const QString m_address;
    burn_drive_info *m_infos;
    burn_drive *m_drive;
    burn_disc *m_disc = nullptr;
    burn_write_opts *m_opts = nullptr;
    bool m_writing = false;
    bool m_closingSeen = false;
    std::shared_ptr<std::atomic<bool>> m_cancelRequested
        = std::make_shared<std::atomic<bool>>(false);
    Phase m_result = Phase::Idle;
};

} // namespace

std::unique_ptr<DVDBurnDrive> DVDBurnDrive::open(const QString &address)
{
    if (address.isEmpty() || !ensureLibburn())
        return nullptr;
    QByteArray raw = QFile::encodeName(address);
    burn_drive_info *infos = nullptr;
    std::lock_guard lock(driveTableMutex());
    if (grabbedAddresses().contains(address)) {
        qCWarning(lcTessaline) << "drive is busy" << address;
        return nullptr;
    }
    if (burn_drive_scan_and_grab(&infos, raw.data(), 0) != 1 || !infos) {
        qCWarning(lcTessaline) << "cannot grab drive" << address;
        logLibburnMessages(address);
        if (infos)
            burn_drive_info_free(infos);
        return nullptr;
    }
    grabbedAddresses().insert(address);
    return std::make_unique<DVDBurnDriveLibburn>(address, infos);
}

QStringList DVDBurnDrive::scanDVDWriters()
{
    QStringList addresses;
    if (!ensureLibburn())
        return addresses;
    std::lock_guard lock(driveTableMutex());
    const auto kernelTable = &DVDBurnDrive::kernelDVDWriters;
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
        if (burn_drive_get_adr(&infos[i], adr) > 0)
            addresses.append(QFile::decodeName(adr));
    }
    burn_drive_info_free(infos);
    return addresses;
}

QStringList DVDBurnDrive::kernelDVDWriters()
{
    QFile info(QStringLiteral("/proc/sys/dev/cdrom/info"));
    return info.open(QIODevice::ReadOnly) ? dvdWritersFromCdromInfo(info.readAll()) : QStringList();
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
