#include "output/LMPacketSpool.h"

#include "core/CorvexaLog.h"
#include "core/LMFFLog.h"
#include "output/LMPendingOutputFile.h"

extern "C" {
#include <libavcodec/packet.h>
}

#include <cstring>

namespace {

// What precedes each packet's data in the file; written and read in this process only.
struct Record
{
    int64_t pts;
    int64_t dts;
    int64_t duration;
    int32_t flags;
    int32_t size;
};

} // namespace

LMPacketSpool::LMPacketSpool(const QString &destination)
    : m_file(std::make_unique<LMPendingOutputFile>(destination))
{
    if (!m_file->isValid())
        return;
    m_io.setFileName(m_file->path());
    m_valid = m_io.open(QIODevice::ReadWrite | QIODevice::Truncate);
    if (!m_valid)
        qCWarning(lcCorvexa, "cannot open %s: %s", qPrintable(m_file->path()),
            qPrintable(m_io.errorString()));
}

LMPacketSpool::~LMPacketSpool()
{
    m_io.close();
    m_file->discard();
}

bool LMPacketSpool::append(const AVPacket *packet)
{
    if (!m_valid || !packet || packet->size < 0)
        return false;
    const Record record { packet->pts, packet->dts, packet->duration, packet->flags, packet->size };
    const bool written
        = m_io.write(reinterpret_cast<const char *>(&record), sizeof record) == sizeof record
        && m_io.write(reinterpret_cast<const char *>(packet->data), packet->size) == packet->size;
    if (!written) {
        qCWarning(lcCorvexa, "cannot write %s: %s", qPrintable(m_file->path()),
            qPrintable(m_io.errorString()));
        m_valid = false;
        return false;
    }
    ++m_packets;
    m_bytes += packet->size;
    return true;
}

bool LMPacketSpool::finishAppending()
{
    if (!m_valid)
        return false;
    m_valid = m_io.flush() && m_io.seek(0);
    return m_valid;
}

bool LMPacketSpool::read(AVPacket *packet)
{
    if (!m_valid || !packet)
        return false;
    av_packet_unref(packet);
    Record record {};
    if (m_io.read(reinterpret_cast<char *>(&record), sizeof record) != sizeof record
        || record.size < 0)
        return false;
    if (const int error = av_new_packet(packet, record.size); error < 0) {
        LMFFLog::failed("av_new_packet", m_file->path(), error);
        return false;
    }
    if (m_io.read(reinterpret_cast<char *>(packet->data), record.size) != record.size) {
        qCWarning(lcCorvexa, "%s ends inside a packet", qPrintable(m_file->path()));
        av_packet_unref(packet);
        return false;
    }
    packet->pts = record.pts;
    packet->dts = record.dts;
    packet->duration = record.duration;
    packet->flags = record.flags;
    return true;
}
