#include "output/LMFFOutputContext.h"

#include "core/CorvexaLog.h"
#include "image/LMFFImage.h"
#include "output/LMPendingOutputFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kMaxMuxDelay = 700000; // microseconds

QString errorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

// After the interleaving writer failed with result: true when only a packet was lost (the
// muxer refused it; it is not necessarily the packet just given, the writer may have sent
// out an earlier one), false when the file itself could not be written (its error stays
// set).
bool survives(const AVFormatContext *context, int result)
{
    if (context->pb && context->pb->error < 0) {
        qCWarning(lcCorvexa).noquote()
            << "cannot write" << context->url << errorText(context->pb->error);
        return false;
    }
    qCWarning(lcCorvexa).noquote()
        << "a packet for" << context->url << "was lost:" << errorText(result);
    return true;
}

} // namespace

LMFFFormatContextPtr LMFFOutputContext::create(const QString &path)
{
    const QByteArray name = path.toUtf8();
    const AVOutputFormat *format = QFileInfo(path).suffix().toLower() == u"m4r"
        ? av_guess_format(nullptr, "a.m4a", nullptr)
        : av_guess_format(nullptr, name.constData(), nullptr);
    if (!format)
        return nullptr;
    AVFormatContext *context = nullptr;
    if (avformat_alloc_output_context2(&context, format, nullptr, name.constData()) < 0 || !context)
        return nullptr;
    context->max_delay = kMaxMuxDelay;
    return LMFFFormatContextPtr(context);
}

AVStream *LMFFOutputContext::copyStream(AVFormatContext *context, const AVStream *source)
{
    if (!context || !source || !source->codecpar)
        return nullptr;
    AVStream *stream = avformat_new_stream(context, nullptr);
    if (!stream)
        return nullptr;
    if (avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0)
        return nullptr;
    stream->id = int(context->nb_streams);
    stream->codecpar->codec_tag = 0;
    stream->sample_aspect_ratio = source->sample_aspect_ratio;
    stream->codecpar->sample_aspect_ratio = source->codecpar->sample_aspect_ratio;
    stream->r_frame_rate = source->r_frame_rate;
    stream->avg_frame_rate = source->avg_frame_rate;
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
    if (avio_open(&context->pb, url.constData(), AVIO_FLAG_WRITE) < 0)
        return nullptr;
    if (avformat_write_header(context, nullptr) < 0) {
        avio_closep(&context->pb);
        return nullptr;
    }
    return file;
}

bool LMFFOutputContext::closeFile(
    AVFormatContext *context, std::unique_ptr<LMPendingOutputFile> file, bool keep)
{
    if (context && context->pb && !(context->oformat->flags & AVFMT_NOFILE)
        && avio_closep(&context->pb) < 0)
        keep = false;
    return keep && file && file->commit();
}

LMFFPacketPtr LMFFOutputContext::retimedPacket(const LMFFImage &image, AVRational to, bool video,
    int64_t &lastDts, bool &videoStarted, int64_t &reorder)
{
    const AVPacket *source = image.getPacket();
    if (!source)
        return nullptr;
    LMFFPacketPtr packet(av_packet_clone(source));
    if (!packet)
        return nullptr;
    const AVRational from = image.time_base();
    const bool validBase = from.num > 0 && from.den > 0;
    const int64_t offset = av_rescale_q(image.get_pkt_offset_time(), AV_TIME_BASE_Q, to);
    if (packet->dts != AV_NOPTS_VALUE && validBase)
        packet->dts = std::max<int64_t>(0, av_rescale_q(packet->dts, from, to) + offset);
    if (video) {
        packet->dts
            = packet->dts == AV_NOPTS_VALUE ? lastDts + 1 : std::max(lastDts + 1, packet->dts);
    } else {
        if (packet->dts == AV_NOPTS_VALUE || packet->dts < lastDts)
            return nullptr;
        packet->dts = std::max(lastDts + 1, packet->dts);
    }
    lastDts = packet->dts;
    if (packet->pts != AV_NOPTS_VALUE && validBase)
        packet->pts = std::max(
            packet->dts, std::max<int64_t>(0, av_rescale_q(packet->pts, from, to) + offset));
    fillPresentationTime(packet.get(), video, reorder);
    if (packet->duration > 0 && validBase)
        packet->duration = av_rescale_q(packet->duration, from, to);
    if (video && !videoStarted) {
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
    if (packet->pts == AV_NOPTS_VALUE)
        packet->pts = packet->dts + (video ? reorder : 0);
    else if (video)
        reorder = std::max<int64_t>(0, packet->pts - packet->dts);
}

bool LMFFOutputContext::writeInterleaved(AVFormatContext *context, AVPacket *packet)
{
    if (!context)
        return false;
    const int result = av_interleaved_write_frame(context, packet);
    return result >= 0 || survives(context, result);
}

bool LMFFOutputContext::writeTrailer(AVFormatContext *context)
{
    if (!context)
        return false;
    // A refused packet leaves the queue, so the flush goes on after it until the queue is
    // empty.
    for (int result; (result = av_interleaved_write_frame(context, nullptr)) < 0;) {
        if (!survives(context, result))
            return false;
    }
    const int result = av_write_trailer(context);
    if (result < 0) {
        qCWarning(lcCorvexa).noquote()
            << "cannot write the trailer of" << context->url << errorText(result);
        return false;
    }
    return true;
}
