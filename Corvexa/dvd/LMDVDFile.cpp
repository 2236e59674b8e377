/*
 * Presents one part of a libdvdread domain file as a file of its own, with reads counted from the
 * part's start. A read is cut to the part's size, shifted by the part's offset, then done by bytes
 * for information files or by whole blocks for VOBs. open() must succeed before read() can deliver
 * anything. Calls into libdvdread hold the disc's reader lock, which files of the same disc share.
 */
#include "dvd/LMDVDFile.h"

#include "dvd/LMDVD.h"

#include <dvdread/dvd_reader.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

LMDVDFile::LMDVDFile(std::shared_ptr<LMDVD> dvd, int32_t domain, int32_t titleNum, int32_t filePart,
    int64_t offset, int64_t fileSize)
    : m_dvd(std::move(dvd))
    , m_domain(domain)
    , m_titleNum(titleNum)
    , m_filePart(filePart)
    , m_fileSize(fileSize)
    , m_offset(offset)
{
}

LMDVDFile::~LMDVDFile()
{
    close();
}

void LMDVDFile::open()
{
    // A second open() keeps the existing handle. The reader lock does not cover this test of
    // m_file, so one object must not be opened or closed while another thread uses it.
    if (m_file || !m_dvd || !m_dvd->dvd_reader())
        return;
    std::lock_guard lock(m_dvd->readerLock());
    m_file = DVDOpenFile(m_dvd->dvd_reader(), m_titleNum, dvd_read_domain_t(m_domain));
}

void LMDVDFile::close()
{
    if (!m_file)
        return;
    std::lock_guard lock(m_dvd->readerLock());
    DVDCloseFile(m_file);
    // Clearing the handle makes a second close(), such as the destructor's, do nothing.
    m_file = nullptr;
}

int64_t LMDVDFile::read(uint8_t *buffer, int64_t offset, int32_t size)
{
    if (!m_file || offset < 0 || size < 0)
        return -1;
    // Like a file: nothing past its end, not the bytes of the part after it.
    size = int32_t(std::clamp<int64_t>(m_fileSize - offset, 0, size));
    // An offset at or past the end arrives here as size 0 and is no error. In a part of 5000
    // bytes, 2048 bytes asked at 4096 become 904.
    if (size == 0)
        return 0;
    if (m_domain == DVD_READ_MENU_VOBS || m_domain == DVD_READ_TITLE_VOBS)
        return readBlocks(buffer, offset, size);
    const int64_t position = offset + m_offset;
    // DVDFileSeek takes a 32-bit offset, so a larger position would be cut short by the cast.
    if (position > INT32_MAX)
        return -1;
    // The seek and the read go together: no other read of the disc between them.
    std::lock_guard lock(m_dvd->readerLock());
    if (DVDFileSeek(m_file, int32_t(position)) != int32_t(position))
        return -1;
    return DVDReadBytes(m_file, buffer, size_t(size));
}

// libdvdread reads VOBs only in whole blocks: read those covering the request and copy
// the part asked for.
int64_t LMDVDFile::readBlocks(uint8_t *buffer, int64_t offset, int32_t size)
{
    const int64_t position = offset + m_offset;
    const int64_t first = position / kBlockSize;
    const int64_t last = (position + size - 1) / kBlockSize;
    if (last > INT_MAX)
        return -1;
    // For position 3000 and size 2000, first is 1, last is 2 and head is 952: two blocks are read
    // and 2000 bytes copied from byte 952 of the scratch area.
    const int64_t head = position % kBlockSize;
    const size_t count = size_t(last - first + 1);
    // Aligned requests go straight into the caller's buffer.
    std::vector<uint8_t> scratch;
    // The size must be aligned too, since whole blocks would otherwise run past the end of the
    // caller's buffer.
    const bool direct = head == 0 && size % kBlockSize == 0;
    if (!direct)
        scratch.resize(count * kBlockSize);
    uint8_t *target = direct ? buffer : scratch.data();
    ssize_t read = 0;
    {
        std::lock_guard lock(m_dvd->readerLock());
        read = DVDReadBlocks(m_file, int(first), count, target);
    }
    if (read < 0)
        return -1;
    // A short read delivers less: one block of the two in that example leaves 2048 - 952 = 1096
    // bytes, and no blocks at all give 0 instead of a negative count.
    const int64_t delivered = std::clamp<int64_t>(int64_t(read) * kBlockSize - head, 0, size);
    if (!direct && delivered > 0)
        std::memcpy(buffer, scratch.data() + head, size_t(delivered));
    return delivered;
}

QString LMDVDFile::filename() const
{
    static const char *const kSuffixes[] = { "IFO", "BUP", "VOB" };
    QString name = QStringLiteral("VIDEO_TS/");
    // Title VOBs are numbered from 1 on disc, so part 0 of title set 1 is VTS_01_1.VOB;
    // VTS_01_0.VOB holds the menus.
    if (m_domain == DVD_READ_TITLE_VOBS)
        return name + QString::asprintf("VTS_%02d_%d.VOB", m_titleNum, m_filePart + 1);
    // Keeps the domain within the three entries of kSuffixes.
    if (m_domain < 0 || m_domain > DVD_READ_MENU_VOBS)
        return name;
    if (m_titleNum == 0)
        return name + QStringLiteral("VIDEO_TS.") + QLatin1String(kSuffixes[m_domain]);
    return name + QString::asprintf("VTS_%02d_%d.%s", m_titleNum, m_filePart, kSuffixes[m_domain]);
}

QString LMDVDFile::description() const
{
    return QString::asprintf("%p ", static_cast<const void *>(this)) + filename()
        + QString::asprintf(
            " %lld %lld", static_cast<long long>(filesize()), static_cast<long long>(m_offset));
}
