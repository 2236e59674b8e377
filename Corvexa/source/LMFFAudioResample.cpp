#include "source/LMFFAudioResample.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace {

// The layout of a frame as a mask: its own when it has one, else FFmpeg's default for its
// channel count (decoders that leave the order unspecified).
int64_t frameLayoutMask(const AVFrame *frame)
{
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        return int64_t(frame->ch_layout.u.mask);
    return frame->ch_layout.nb_channels > 0
        ? lm_get_default_channel_layout(frame->ch_layout.nb_channels)
        : 0;
}

LMFFAudioFormat frameFormat(const AVFrame *frame)
{
    return { frame->format, frameLayoutMask(frame), frame->sample_rate };
}

bool layoutFromMask(AVChannelLayout *layout, int64_t mask)
{
    return mask != 0 && av_channel_layout_from_mask(layout, uint64_t(mask)) >= 0;
}

bool validSampleFormat(int format)
{
    return format > AV_SAMPLE_FMT_NONE && format < AV_SAMPLE_FMT_NB;
}

} // namespace

LMFFAudioResample::LMFFAudioResample()
    : m_outFormat(lm_get_default_audio_format())
{
}

LMFFAudioResample::~LMFFAudioResample()
{
    clear();
}

std::shared_ptr<LMFFAudioResample> LMFFAudioResample::create()
{
    return std::make_shared<LMFFAudioResample>();
}

LMFFAudioFormat LMFFAudioResample::inFormat() const
{
    std::lock_guard lock(m_mutex);
    return m_inFormat;
}

void LMFFAudioResample::setInFormat(LMFFAudioFormat format)
{
    std::lock_guard lock(m_mutex);
    m_inFormat = format;
}

LMFFAudioFormat LMFFAudioResample::outFormat() const
{
    std::lock_guard lock(m_mutex);
    return m_outFormat;
}

void LMFFAudioResample::setOutFormat(LMFFAudioFormat format)
{
    std::lock_guard lock(m_mutex);
    m_outFormat = format;
}

bool LMFFAudioResample::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_context != nullptr;
}

void LMFFAudioResample::freeContext()
{
    swr_free(&m_context);
    if (m_fifo) {
        av_audio_fifo_free(m_fifo);
        m_fifo = nullptr;
    }
}

void LMFFAudioResample::open()
{
    std::lock_guard lock(m_mutex);
    freeContext();

    LMFFAudioFormat in = m_inFormat;
    const LMFFAudioFormat out = m_outFormat;
    // A lone left or right channel is really mono; swresample would otherwise route it
    // into one output side only.
    if (in.channel_layout == AV_CH_FRONT_LEFT || in.channel_layout == AV_CH_FRONT_RIGHT)
        in.channel_layout = AV_CH_FRONT_CENTER;
    if (!validSampleFormat(in.sample_fmt) || !validSampleFormat(out.sample_fmt)
        || in.sample_rate <= 0 || out.sample_rate <= 0)
        return;

    AVChannelLayout inLayout {};
    AVChannelLayout outLayout {};
    SwrContext *context = nullptr;
    AVAudioFifo *fifo = nullptr;
    if (layoutFromMask(&inLayout, in.channel_layout)
        && layoutFromMask(&outLayout, out.channel_layout)
        && swr_alloc_set_opts2(&context, &outLayout, AVSampleFormat(out.sample_fmt),
               out.sample_rate, &inLayout, AVSampleFormat(in.sample_fmt), in.sample_rate, 0,
               nullptr)
            >= 0
        && swr_init(context) >= 0)
        fifo = av_audio_fifo_alloc(AVSampleFormat(out.sample_fmt), outLayout.nb_channels, 4096);
    if (fifo) {
        m_context = context;
        m_fifo = fifo;
    } else {
        swr_free(&context);
    }
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
}

void LMFFAudioResample::close()
{
    std::lock_guard lock(m_mutex);
    freeContext();
}

void LMFFAudioResample::clear()
{
    close();
}

void LMFFAudioResample::convertFormat(LMFFAudioFormat in, LMFFAudioFormat out)
{
    std::lock_guard lock(m_mutex);
    if (m_context && isFFAudioFormatEqual(in, m_inFormat) && isFFAudioFormatEqual(out, m_outFormat))
        return;
    m_inFormat = in;
    m_outFormat = out;
    open();
}

void LMFFAudioResample::convertFrame(const AVFrame *in, AVFrame *out)
{
    std::lock_guard lock(m_mutex);
    const bool hasInput = in && in->extended_data && in->extended_data[0] && in->nb_samples > 0;
    const bool hasOutput = out && out->extended_data && out->extended_data[0];

    if (hasInput) {
        const LMFFAudioFormat format = frameFormat(in);
        if (!isFFAudioFormatEqual(format, m_inFormat)) {
            freeContext();
            convertFormat(format, m_outFormat);
        }
        if (!m_context)
            open();
    }
    if (!m_context) {
        // Without a context (a failed build) the input is dropped.
        if (hasOutput)
            out->nb_samples = 0;
        return;
    }

    if (hasInput) {
        const int capacity = swr_get_out_samples(m_context, in->nb_samples);
        uint8_t **converted = nullptr;
        const int channels = lm_get_channel_layout_nb_channels(m_outFormat.channel_layout);
        if (capacity > 0
            && av_samples_alloc_array_and_samples(&converted, nullptr, channels, capacity,
                   AVSampleFormat(m_outFormat.sample_fmt), 0)
                >= 0) {
            const int count = swr_convert(m_context, converted, capacity,
                const_cast<const uint8_t **>(in->extended_data), in->nb_samples);
            if (count > 0)
                av_audio_fifo_write(m_fifo, reinterpret_cast<void **>(converted), count);
        }
        if (converted)
            av_freep(&converted[0]);
        av_freep(&converted);
    }
    if (hasOutput) {
        const int wanted = std::min(out->nb_samples, av_audio_fifo_size(m_fifo));
        const int read = wanted > 0
            ? av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(out->extended_data), wanted)
            : 0;
        out->nb_samples = std::max(read, 0);
    }
}

void LMFFAudioResample::writeFrame(const AVFrame *frame)
{
    convertFrame(frame, nullptr);
}

void LMFFAudioResample::writeSample(const void *samples, int frame)
{
    std::lock_guard lock(m_mutex);
    const LMFFAudioFormat format = m_inFormat;
    const int channels = lm_get_channel_layout_nb_channels(format.channel_layout);
    if (!samples || frame <= 0 || channels <= 0 || !validSampleFormat(format.sample_fmt))
        return;
    AVFrame *input = av_frame_alloc();
    if (!input)
        return;
    input->nb_samples = frame;
    input->format = format.sample_fmt;
    input->sample_rate = format.sample_rate;
    if (av_channel_layout_from_mask(&input->ch_layout, uint64_t(format.channel_layout)) >= 0
        && av_samples_fill_arrays(input->data, input->linesize,
               static_cast<const uint8_t *>(samples), channels, frame,
               AVSampleFormat(format.sample_fmt), 1)
            >= 0) {
        input->extended_data = input->data;
        writeFrame(input);
    }
    av_frame_free(&input);
}

int LMFFAudioResample::readSample(void *samples, int frame)
{
    std::lock_guard lock(m_mutex);
    const LMFFAudioFormat format = m_outFormat;
    const int channels = lm_get_channel_layout_nb_channels(format.channel_layout);
    if (!samples || frame <= 0 || channels <= 0 || channels > AV_NUM_DATA_POINTERS
        || !validSampleFormat(format.sample_fmt))
        return 0;
    AVFrame *output = av_frame_alloc();
    if (!output)
        return 0;
    output->nb_samples = frame;
    output->format = format.sample_fmt;
    if (av_samples_fill_arrays(output->data, output->linesize, static_cast<uint8_t *>(samples),
            channels, frame, AVSampleFormat(format.sample_fmt), 1)
        >= 0) {
        output->extended_data = output->data;
        convertFrame(nullptr, output);
    }
    // The frame only borrowed the caller's buffer.
    for (auto &plane : output->data)
        plane = nullptr;
    av_frame_free(&output);
    return 0;
}

int LMFFAudioResample::outputSamples() const
{
    std::lock_guard lock(m_mutex);
    return m_fifo ? av_audio_fifo_size(m_fifo) : 0;
}
