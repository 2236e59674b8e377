/*
 * Queues packets through a temporary file, so that one thread can append while another reads them
 * in the same order. Each packet is stored as a fixed record followed by its data, through
 * separate write and read handles on one file. The byte count m_written, guarded by the mutex,
 * tells the reader how far it may go, and finishAppending() decides whether running out of data
 * means End or Failed.
 */
#include "output/LMPacketSpool.h"

#include "core/CorvexaLog.h"
#include "core/LMFFLog.h"
#include "output/LMPendingOutputFile.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace {

// What precedes each packet's data in the file; written and read in this process only.
struct Record
{
    int64_t pts;
    int64_t dts;
    int64_t duration;
    int64_t pos;
    int32_t flags;
    int32_t size;
};

} // namespace

LMPacketSpool::LMPacketSpool(const QString &destination)
    : m_file(std::make_unique<LMPendingOutputFile>(destination))
{
    if (!m_file->isValid())
        return;
    m_out.setFileName(m_file->path());
    m_in.setFileName(m_file->path());
    // The write handle opens first because it creates or empties the file the reader then opens;
    // the reader is unbuffered so that it reads from the file itself.
    m_valid = m_out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && m_in.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (!m_valid)
        qCWarning(lcCorvexa, "cannot open %s: %s", qPrintable(m_file->path()),
            qPrintable(m_out.isOpen() ? m_in.errorString() : m_out.errorString()));
}

LMPacketSpool::~LMPacketSpool()
{
    // Both handles are closed before the file is discarded, as some systems refuse to remove an
    // open file.
    m_in.close();
    m_out.close();
    m_file->discard();
}

bool LMPacketSpool::append(const AVPacket *packet)
{
    if (!m_valid || !packet || packet->size < 0)
        return false;
    // Stream index and side data are not stored, so a packet read back comes without them.
    const Record record { packet->pts, packet->dts, packet->duration, packet->pos, packet->flags,
        packet->size };
    // Flushed with each packet, so that the reader finds every record it is told of.
    const bool written
        = m_out.write(reinterpret_cast<const char *>(&record), sizeof record) == sizeof record
        && m_out.write(reinterpret_cast<const char *>(packet->data), packet->size) == packet->size
        && m_out.flush();
    if (!written) {
        qCWarning(lcCorvexa, "cannot write %s: %s", qPrintable(m_file->path()),
            qPrintable(m_out.errorString()));
        return false;
    }
    {
        // Raised only after the flush, and by the whole record: 40 bytes plus 2,000 of data adds
        // 2,040. The file is written outside the lock, so a slow disk does not hold up the reader
        // there.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_written += int64_t(sizeof record) + packet->size;
        ++m_packets;
    }
    m_changed.notify_all();
    return true;
}

void LMPacketSpool::finishAppending(bool complete)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        // A spool that could not be opened is not complete, whatever the caller says.
        m_complete = complete && m_valid;
    }
    m_changed.notify_all();
}

int64_t LMPacketSpool::packets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packets;
}

LMPacketSpool::Read LMPacketSpool::read(AVPacket *packet, std::chrono::milliseconds wait)
{
    if (!m_valid || !packet)
        return Read::Failed;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, wait, [this] { return m_readAt < m_written || m_finished; }))
            return Read::Waiting;
        // Unread records come before the finished flag, so even after finishAppending(false) the
        // reader gets what was written, and Failed only after that.
        if (m_readAt >= m_written)
            return m_complete ? Read::End : Read::Failed;
    }
    // Done only once a record is ready, so Waiting leaves the caller's packet as it was.
    av_packet_unref(packet);
    Record record {};
    if (m_in.read(reinterpret_cast<char *>(&record), sizeof record) != sizeof record
        || record.size < 0)
        return Read::Failed;
    // Resets the packet's fields to defaults, which is why the stored times and flags are set
    // after it.
    if (const int error = av_new_packet(packet, record.size); error < 0) {
        LMFFLog::failed("av_new_packet", m_file->path(), error);
        return Read::Failed;
    }
    if (m_in.read(reinterpret_cast<char *>(packet->data), record.size) != record.size) {
        qCWarning(lcCorvexa, "%s ends inside a packet", qPrintable(m_file->path()));
        av_packet_unref(packet);
        return Read::Failed;
    }
    // Changed without the lock, which holds as long as one thread does all the reading.
    m_readAt += int64_t(sizeof record) + record.size;
    packet->pts = record.pts;
    packet->dts = record.dts;
    packet->duration = record.duration;
    packet->pos = record.pos;
    packet->flags = record.flags;
    return Read::Packet;
}
