/*
 * Copies already encoded packets into a new container without encoding them again. The container
 * is made on first need, copyOutputStream adds its streams, startOutput writes the header into a
 * pending file, and writeRawPacket adjusts the timestamps before the muxer gets a packet.
 * stopOutput and abandonOutput both end in finish, which closes everything and moves the file to
 * its path only when it is to be kept. Streams must be added before startOutput, and packets are
 * refused until it has succeeded.
 */
#include "LMFFMovieStreamOutput.h"

#include "LMFFImage.h"
#include "LMFFMovieStream.h"
#include "LMFFOutputContext.h"
#include "LMPendingOutputFile.h"

#include <QFile>

#include <algorithm>

LMFFMovieStreamOutput::LMFFMovieStreamOutput() = default;

LMFFMovieStreamOutput::~LMFFMovieStreamOutput()
{
    // A file left without its trailer is unplayable: finish it.
    if (m_formatContext)
        stopOutput();
}

std::shared_ptr<LMFFMovieStreamOutput> LMFFMovieStreamOutput::outputWithPath(const QString &path)
{
    auto output = std::make_shared<LMFFMovieStreamOutput>();
    output->setPath(path);
    return output;
}

bool LMFFMovieStreamOutput::createMovieOutput()
{
    if (!m_formatContext)
        m_formatContext = LMFFOutputContext::create(m_path);
    return m_formatContext != nullptr;
}

std::shared_ptr<LMFFMovieStream> LMFFMovieStreamOutput::copyOutputStream(const AVStream *source)
{
    // The header fixes the set of streams, so none is added once output has started.
    if (!source || !source->codecpar || m_started || !createMovieOutput())
        return nullptr;
    AVStream *stream = LMFFOutputContext::copyStream(m_formatContext.get(), source);
    if (!stream)
        return nullptr;
    auto copy = LMFFMovieStream::create();
    copy->setStream(stream);
    copy->setIsVideo(source->codecpar->codec_type == AVMEDIA_TYPE_VIDEO);
    return copy;
}

bool LMFFMovieStreamOutput::startOutput()
{
    if (!m_formatContext || m_started)
        return false;
    if (m_formatContext->oformat->flags & AVFMT_NOFILE)
        return false;
    m_file = std::make_unique<LMPendingOutputFile>(m_path);
    if (!m_file->isValid()) {
        m_file.reset();
        return false;
    }
    // "file:" so that a colon in the name is not read as a protocol.
    const QByteArray url = "file:" + QFile::encodeName(m_file->path());
    if (avio_open(&m_formatContext->pb, url.constData(), AVIO_FLAG_WRITE) < 0) {
        m_file.reset();
        return false;
    }
    if (avformat_write_header(m_formatContext.get(), nullptr) < 0) {
        avio_closep(&m_formatContext->pb);
        m_file.reset();
        return false;
    }
    m_started = true;
    return true;
}

bool LMFFMovieStreamOutput::writePacket(AVPacket *packet, AVStream *stream)
{
    if (!packet || !stream || !m_started)
        return false;
    packet->stream_index = stream->index;
    return av_interleaved_write_frame(m_formatContext.get(), packet) >= 0;
}

void LMFFMovieStreamOutput::writeRawPacket(const LMFFImage &image, LMFFMovieStream &target)
{
    AVStream *stream = target.stream();
    const AVPacket *source = image.getPacket();
    if (!source || !stream || !m_started)
        return;
    // The muxer takes over the packet it is given and the timestamps change below, so the work is
    // done on a clone.
    LMFFPacketPtr packet(av_packet_clone(source));
    if (!packet)
        return;
    const AVRational from = image.time_base();
    // Read here and not at copy time, because writing the header may change the stream's time
    // base.
    const AVRational to = stream->time_base;
    const bool validBase = from.num > 0 && from.den > 0;
    const int64_t offset = av_rescale_q(image.get_pkt_offset_time(), AV_TIME_BASE_Q, to);
    // With source base 1/1000, target base 1/90000 and an offset of one second, dts 40 becomes
    // 3600 + 90000 = 93600.
    if (packet->dts != AV_NOPTS_VALUE && validBase)
        packet->dts = std::max<int64_t>(0, av_rescale_q(packet->dts, from, to) + offset);
    if (target.isVideo()) {
        // With write_pts at 100, a video dts of 98 becomes 101; dropping the packet instead could
        // break frames that refer to it.
        packet->dts = packet->dts == AV_NOPTS_VALUE
            ? target.write_pts() + 1
            : std::max(target.write_pts() + 1, packet->dts);
    } else {
        // Audio behind the last write is dropped: with write_pts at 100, dts 98 goes, 100 becomes
        // 101 and 105 stays.
        if (packet->dts == AV_NOPTS_VALUE || packet->dts < target.write_pts())
            return;
        packet->dts = std::max(target.write_pts() + 1, packet->dts);
    }
    target.setWrite_pts(packet->dts);
    // A packet cannot be shown before it is decoded, so pts is at least dts.
    if (packet->pts != AV_NOPTS_VALUE && validBase)
        packet->pts = std::max(packet->dts,
            std::max<int64_t>(0, av_rescale_q(packet->pts, from, to) + offset));
    if (packet->duration > 0 && validBase)
        packet->duration = av_rescale_q(packet->duration, from, to);
    // The first video packet starts at 0 whatever its source time; write_pts follows, so the next
    // video dts is 1 or more.
    if (target.isVideo() && !m_video_write_started) {
        packet->pts = packet->dts = 0;
        target.setWrite_pts(0);
        m_video_write_started = true;
    }
    writePacket(packet.get(), stream);
}

bool LMFFMovieStreamOutput::stopOutput()
{
    return finish(true);
}

void LMFFMovieStreamOutput::abandonOutput()
{
    finish(false);
}

bool LMFFMovieStreamOutput::finish(bool keep)
{
    if (!m_formatContext)
        return false;
    bool finished = m_started;
    if (m_started) {
        // A null packet flushes the muxer's interleaving queue, which has to happen before the
        // trailer.
        if (av_interleaved_write_frame(m_formatContext.get(), nullptr) < 0)
            finished = false;
        if (av_write_trailer(m_formatContext.get()) < 0)
            finished = false;
        if (!(m_formatContext->oformat->flags & AVFMT_NOFILE) && avio_closep(&m_formatContext->pb) < 0)
            finished = false;
    }
    // Copied streams have no codec contexts of their own to close.
    m_formatContext.reset();
    m_started = false;
    // With keep false or after a failed step commit is skipped, and the reset below then deletes
    // the pending file.
    finished = finished && keep && m_file && m_file->commit();
    m_file.reset();
    return finished;
}
