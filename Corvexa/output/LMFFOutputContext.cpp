/*
 * Prepares FFmpeg muxing contexts, re-times copied packets and takes a container from its first
 * stream to the finished file. A container goes through create, copyStream for copied streams,
 * openFile, writePacket, writeTrailer and closeFile, in that order, because the header fixes the
 * streams and the trailer needs the file still open. The functions keep nothing between calls: the
 * last decode time, the reorder distance, the first-video flag and the last error live with the
 * caller and are updated through references.
 */
#include "output/LMFFOutputContext.h"

#include "core/CorvexaLog.h"
#include "core/LMFFLog.h"
#include "image/LMFFImage.h"
#include "output/LMPendingOutputFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kMaxMuxDelay = 700000; // microseconds

// After the interleaving writer failed: true when only a packet was lost (the muxer refused
// it; not necessarily the packet just given, the writer may have sent out an earlier one),
// false when the file itself could not be written (its error stays set in the I/O context).
bool survives(const AVFormatContext *context)
{
    // A context without an I/O context counts as surviving, so after a false answer pb is known to
    // be non-null and its error can be read.
    return !(context->pb && context->pb->error < 0);
}

void packetLost(const QString &subject, int error)
{
    qCWarning(lcCorvexa).noquote()
        << "a packet for" << subject << "was lost:" << LMFFLog::errorText(error);
}

} // namespace

LMFFFormatContextPtr LMFFOutputContext::create(const QString &path)
{
    const QByteArray name = path.toUtf8();
    // Only the extension of the made-up name matters, and lower-casing sends "Tone.M4R" down this
    // branch as well.
    const AVOutputFormat *format = QFileInfo(path).suffix().toLower() == u"m4r"
        ? av_guess_format(nullptr, "a.m4a", nullptr)
        : av_guess_format(nullptr, name.constData(), nullptr);
    if (!format) {
        LMFFLog::failed("av_guess_format", path, AVERROR_MUXER_NOT_FOUND);
        return nullptr;
    }
    AVFormatContext *context = nullptr;
    const int error = avformat_alloc_output_context2(&context, format, nullptr, name.constData());
    if (error < 0 || !context) {
        LMFFLog::failed(
            "avformat_alloc_output_context2", path, error < 0 ? error : AVERROR(ENOMEM));
        return nullptr;
    }
    context->max_delay = kMaxMuxDelay;
    return LMFFFormatContextPtr(context);
}

AVStream *LMFFOutputContext::copyStream(AVFormatContext *context, const AVStream *source)
{
    if (!context || !source || !source->codecpar)
        return nullptr;
    const QString subject
        = QStringLiteral("a copy of a %1 stream into %2")
              .arg(QString::fromUtf8(avcodec_get_name(source->codecpar->codec_id)),
                  QString::fromUtf8(context->url));
    AVStream *stream = avformat_new_stream(context, nullptr);
    if (!stream) {
        LMFFLog::failed("avformat_new_stream", subject, AVERROR(ENOMEM));
        return nullptr;
    }
    if (const int error = avcodec_parameters_copy(stream->codecpar, source->codecpar); error < 0) {
        LMFFLog::failed("avcodec_parameters_copy", subject, error);
        return nullptr;
    }
    // nb_streams already counts the new stream, so the first one gets id 1, not 0.
    stream->id = int(context->nb_streams);
    // Has to follow the parameter copy, which brings the source container's tag along; that tag
    // may mean nothing in this container.
    stream->codecpar->codec_tag = 0;
    stream->sample_aspect_ratio = source->sample_aspect_ratio;
    stream->codecpar->sample_aspect_ratio = source->codecpar->sample_aspect_ratio;
    stream->r_frame_rate = source->r_frame_rate;
    stream->avg_frame_rate = source->avg_frame_rate;
    // Only a request: avformat_write_header may choose another time base, so packet times must be
    // scaled to the stream's value as it stands after the header.
    stream->time_base = source->time_base;
    return stream;
}

std::unique_ptr<LMPendingOutputFile> LMFFOutputContext::openFile(
    AVFormatContext *context, const QString &destination)
{
    if (!context || (context->oformat->flags & AVFMT_NOFILE))
        return nullptr;
    auto file = std::make_unique<LMPendingOutputFile>(destination);
    if (!file->isValid())
        return nullptr;
    // "file:" so that a colon in the name is not read as a protocol.
    const QByteArray url = "file:" + QFile::encodeName(file->path());
    if (const int error = avio_open(&context->pb, url.constData(), AVIO_FLAG_WRITE); error < 0) {
        LMFFLog::failed("avio_open", file->path(), error);
        return nullptr;
    }
    if (const int error = avformat_write_header(context, nullptr); error < 0) {
        LMFFLog::failed("avformat_write_header", destination, error);
        // Closed here because no file is returned on this path, so closeFile has nothing to
        // finish; it also releases the handle before the reserved file's object is destroyed.
        avio_closep(&context->pb);
        return nullptr;
    }
    return file;
}

bool LMFFOutputContext::closeFile(
    AVFormatContext *context, std::unique_ptr<LMPendingOutputFile> file, bool keep)
{
    if (context && context->pb && !(context->oformat->flags & AVFMT_NOFILE)) {
        // Closing flushes what is still buffered, so a full disk may show up only here; clearing
        // keep stops an incomplete file from replacing the destination.
        if (const int error = avio_closep(&context->pb); error < 0) {
            LMFFLog::failed("avio_closep", file ? file->path() : QString(), error);
            keep = false;
        }
    }
    return keep && file && file->commit();
}

// Works on a clone, so the image's packet keeps its own times. For example, from 1/1000 to 1/90000
// with an offset of one second, a decode time of 40 becomes 3600 + 90000 = 93600. Without a valid
// source time base neither scaling nor offset is applied.
LMFFPacketPtr LMFFOutputContext::retimedPacket(const LMFFImage &image, AVRational to, bool video,
    int64_t &lastDts, bool &videoStarted, int64_t &reorder)
{
    const AVPacket *source = image.getPacket();
    if (!source)
        return nullptr;
    LMFFPacketPtr packet(av_packet_clone(source));
    if (!packet) {
        LMFFLog::failed("av_packet_clone",
            QStringLiteral("a %1-byte packet to write").arg(source->size), AVERROR(ENOMEM));
        return nullptr;
    }
    const AVRational from = image.time_base();
    const bool validBase = from.num > 0 && from.den > 0;
    // The offset is in microseconds, whatever the image's time base is.
    const int64_t offset = av_rescale_q(image.get_pkt_offset_time(), AV_TIME_BASE_Q, to);
    if (packet->dts != AV_NOPTS_VALUE && validBase)
        packet->dts = std::max<int64_t>(0, av_rescale_q(packet->dts, from, to) + offset);
    if (video) {
        // With lastDts at 93600, a video packet at 93600 or earlier, or one without a decode time,
        // goes to 93601; dropping it instead would damage the pictures that refer to it.
        packet->dts
            = packet->dts == AV_NOPTS_VALUE ? lastDts + 1 : std::max(lastDts + 1, packet->dts);
    } else {
        // Returns before lastDts changes, so a dropped packet does not affect the next one. With
        // lastDts at 100, a packet at 99 is dropped while one at 100 passes and is moved to 101
        // below.
        if (packet->dts == AV_NOPTS_VALUE || packet->dts < lastDts)
            return nullptr;
        packet->dts = std::max(lastDts + 1, packet->dts);
    }
    lastDts = packet->dts;
    // Held at or above the final decode time, since muxers refuse a packet presented before it is
    // decoded.
    if (packet->pts != AV_NOPTS_VALUE && validBase)
        packet->pts = std::max(
            packet->dts, std::max<int64_t>(0, av_rescale_q(packet->pts, from, to) + offset));
    // Runs after the scaling, so reorder is measured in the target time base, and before the first
    // video packet is zeroed, so that packet's real distance is still recorded.
    fillPresentationTime(packet.get(), video, reorder);
    if (packet->duration > 0 && validBase)
        packet->duration = av_rescale_q(packet->duration, from, to);
    if (video && !videoStarted) {
        // Only this packet is set to zero; later ones keep their computed times, and lastDts at 0
        // makes the next video packet start at 1 or later.
        packet->pts = packet->dts = 0;
        lastDts = 0;
        videoStarted = true;
    }
    return packet;
}

void LMFFOutputContext::fillPresentationTime(AVPacket *packet, bool video, int64_t &reorder)
{
    if (!packet || packet->dts == AV_NOPTS_VALUE)
        return;
    // A video packet with decode time 9000 and presentation time 12600 sets reorder to 3600; a
    // following one at 12600 without a presentation time then gets 16200.
    if (packet->pts == AV_NOPTS_VALUE)
        packet->pts = packet->dts + (video ? reorder : 0);
    else if (video)
        reorder = std::max<int64_t>(0, packet->pts - packet->dts);
}

bool LMFFOutputContext::writePacket(AVFormatContext *context, AVPacket *packet,
    const AVStream *stream, const QString &path, int &lastError)
{
    if (!context)
        return false;
    packet->stream_index = stream->index;
    const int error = av_interleaved_write_frame(context, packet);
    if (error >= 0) {
        lastError = 0;
        return true;
    }
    const bool survived = survives(context);
    // A run of equal codes is logged once, but a success in between resets lastError, so the same
    // code is then logged again.
    if (error != lastError) {
        if (survived)
            packetLost(LMFFLog::streamSubject(stream, path), error);
        else
            LMFFLog::failed("av_interleaved_write_frame", LMFFLog::streamSubject(stream, path),
                context->pb->error);
    }
    lastError = error;
    return survived;
}

bool LMFFOutputContext::writeTrailer(AVFormatContext *context, const QString &path)
{
    if (!context)
        return false;
    // A refused packet leaves the queue, so the flush goes on after it until the queue is
    // empty.
    for (int error; (error = av_interleaved_write_frame(context, nullptr)) < 0;) {
        if (!survives(context)) {
            LMFFLog::failed("av_interleaved_write_frame", path, context->pb->error);
            return false;
        }
        packetLost(path, error);
    }
    // Reached only with the queue empty and no write error; the file must still be open, so
    // closeFile comes afterwards.
    if (const int error = av_write_trailer(context); error < 0) {
        LMFFLog::failed("av_write_trailer", path, error);
        return false;
    }
    return true;
}
