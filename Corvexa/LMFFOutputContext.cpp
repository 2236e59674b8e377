/*
 * Makes an output container for a path and gives it streams that mirror existing ones, without any
 * encoder. create comes first, as copyStream needs a container to add to.
 */
#include "LMFFOutputContext.h"

#include <QFileInfo>

namespace {

constexpr int kMaxMuxDelay = 700000; // microseconds

} // namespace

LMFFFormatContextPtr LMFFOutputContext::create(const QString &path)
{
    const QByteArray name = path.toUtf8();
    // The name "a.m4a" matters only for its extension, which selects the muxer.
    const AVOutputFormat *format = QFileInfo(path).suffix().toLower() == u"m4r"
        ? av_guess_format(nullptr, "a.m4a", nullptr)
        : av_guess_format(nullptr, name.constData(), nullptr);
    if (!format)
        return nullptr;
    AVFormatContext *context = nullptr;
    if (avformat_alloc_output_context2(&context, format, nullptr, name.constData()) < 0
        || !context)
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
    // nb_streams already counts the new stream, so the first one gets id 1.
    stream->id = int(context->nb_streams);
    // The copy above brought the source's tag, which the target container may not accept, so the
    // tag is cleared after it.
    stream->codecpar->codec_tag = 0;
    stream->sample_aspect_ratio = source->sample_aspect_ratio;
    stream->codecpar->sample_aspect_ratio = source->codecpar->sample_aspect_ratio;
    stream->r_frame_rate = source->r_frame_rate;
    stream->avg_frame_rate = source->avg_frame_rate;
    stream->time_base = source->time_base;
    return stream;
}
