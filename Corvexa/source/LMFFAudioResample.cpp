/*
 * Turns audio frames into one output format through a swresample context and queues the result in
 * a FIFO. Input reaches the context through convertFrame(), which writeFrame() and writeSample()
 * call; readSample() calls it with output only. A change of input format goes from convertFrame()
 * through convertFormat() to open(), which replaces context and FIFO together. These methods lock
 * the mutex and then call each other, so it has to be recursive.
 */
#include "source/LMFFAudioResample.h"

#include "core/LMFFLog.h"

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
    // The union holds a mask only in native order; a custom order keeps a pointer there.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        return int64_t(frame->ch_layout.u.mask);
    return frame->ch_layout.nb_channels > 0
        ? lm_get_default_channel_layout(frame->ch_layout.nb_channels)
        : 0;
}

// Gives a frame's format in the terms m_inFormat uses, so the two can be compared. A stereo frame
// with an unspecified order gets the default mask 0x3 and so equals one tagged as stereo.
LMFFAudioFormat frameFormat(const AVFrame *frame)
{
    return { frame->format, frameLayoutMask(frame), frame->sample_rate };
}

bool layoutFromMask(AVChannelLayout *layout, int64_t mask)
{
    return mask != 0 && av_channel_layout_from_mask(layout, uint64_t(mask)) >= 0;
}

// Guards the casts from int to AVSampleFormat. Format 0 is valid (unsigned 8 bit), so an all-zero
// LMFFAudioFormat passes here and is turned away by its sample rate in open().
bool validSampleFormat(int format)
{
    return format > AV_SAMPLE_FMT_NONE && format < AV_SAMPLE_FMT_NB;
}

QString formatText(LMFFAudioFormat format)
{
    const char *name = validSampleFormat(format.sample_fmt)
        ? av_get_sample_fmt_name(AVSampleFormat(format.sample_fmt))
        : nullptr;
    // For example "s16 48000 Hz layout 0x3"; a format without a name is shown as its number.
    return QStringLiteral("%1 %2 Hz layout 0x%3")
        .arg(name ? QString::fromUtf8(name) : QString::number(format.sample_fmt))
        .arg(format.sample_rate)
        .arg(quint64(format.channel_layout), 0, 16);
}

// What a failing call of a resampler is about: its conversion.
QString conversionText(LMFFAudioFormat in, LMFFAudioFormat out)
{
    return QStringLiteral("the resampler from %1 to %2").arg(formatText(in), formatText(out));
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

// Stores the format without building anything; open() and writeSample() read it from here.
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

// The caller holds the lock, or is the destructor's close(). Both holders go together:
// convertFrame() checks only m_context before it uses m_fifo.
void LMFFAudioResample::freeContext()
{
    m_context.reset();
    m_fifo.reset();
}

// Builds everything in locals and moves it into the members only when each step succeeded, so that
// a failure leaves neither a context nor a FIFO.
void LMFFAudioResample::open()
{
    std::lock_guard lock(m_mutex);
    freeContext();

    // A copy, because the mono substitution below must not reach m_inFormat. That keeps the layout
    // the frames really carry; otherwise each following frame would look like a new format and
    // force a rebuild.
    LMFFAudioFormat in = m_inFormat;
    const LMFFAudioFormat out = m_outFormat;
    // A lone left or right channel is really mono; swresample would otherwise route it
    // into one output side only.
    if (in.channel_layout == AV_CH_FRONT_LEFT || in.channel_layout == AV_CH_FRONT_RIGHT)
        in.channel_layout = AV_CH_FRONT_CENTER;
    // Formats not yet set end here without a log entry, as the input format does at first with its
    // rate of 0.
    if (!validSampleFormat(in.sample_fmt) || !validSampleFormat(out.sample_fmt)
        || in.sample_rate <= 0 || out.sample_rate <= 0)
        return;

    // Zeroed so that the uninit calls at the end are valid even when a layout was never filled.
    AVChannelLayout inLayout {};
    AVChannelLayout outLayout {};
    SwrContext *made = nullptr;
    // Names the step whose result is in error, for the log entry below; the two are updated as a
    // pair.
    const char *operation = "av_channel_layout_from_mask";
    int error = AVERROR(EINVAL); // a mask of 0 gives no layout
    if (layoutFromMask(&inLayout, in.channel_layout)
        && layoutFromMask(&outLayout, out.channel_layout)) {
        operation = "swr_alloc_set_opts2";
        error = swr_alloc_set_opts2(&made, &outLayout, AVSampleFormat(out.sample_fmt),
            out.sample_rate, &inLayout, AVSampleFormat(in.sample_fmt), in.sample_rate, 0, nullptr);
    }
    // Owns the context from here on, so a failing swr_init or FIFO allocation frees it on return.
    LMFFSwrPtr context(made);
    if (error >= 0) {
        operation = "swr_init";
        error = swr_init(context.get());
    }
    LMFFAudioFifoPtr fifo;
    if (error >= 0) {
        // Holds samples in the output format. 4096 is only the starting size, as
        // av_audio_fifo_write enlarges the FIFO when needed.
        fifo.reset(
            av_audio_fifo_alloc(AVSampleFormat(out.sample_fmt), outLayout.nb_channels, 4096));
        operation = "av_audio_fifo_alloc";
        error = fifo ? 0 : AVERROR(ENOMEM);
    }
    if (error >= 0) {
        m_context = std::move(context);
        m_fifo = std::move(fifo);
    } else {
        LMFFLog::failed(operation, conversionText(in, out), error);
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
    // The test for m_context makes a repeated call with the same formats try again after a failed
    // build.
    if (m_context && isFFAudioFormatEqual(in, m_inFormat) && isFFAudioFormatEqual(out, m_outFormat))
        return;
    // Stored first, since open() takes both formats from the members.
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
            // Drops the old context even if the new one cannot be built, so this frame never runs
            // through a conversion for another format.
            freeContext();
            convertFormat(format, m_outFormat);
        }
        // Reached with an unchanged format when no context exists, as after close(), or to retry a
        // build that failed.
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
        // An upper bound that includes samples swresample still holds from earlier calls. 1024
        // frames from 48,000 to 44,100 Hz come to about 941, but a single call may give more or
        // fewer.
        const int capacity = swr_get_out_samples(m_context.get(), in->nb_samples);
        uint8_t **converted = nullptr;
        const int channels = lm_get_channel_layout_nb_channels(m_outFormat.channel_layout);
        // A capacity of 0 or below is passed on as the result, so the one check below covers both
        // calls; 0 is not logged.
        const int allocated = capacity > 0 ? av_samples_alloc_array_and_samples(&converted, nullptr,
                                  channels, capacity, AVSampleFormat(m_outFormat.sample_fmt), 0)
                                           : capacity;
        if (allocated < 0)
            LMFFLog::failed(
                capacity < 0 ? "swr_get_out_samples" : "av_samples_alloc_array_and_samples",
                conversionText(m_inFormat, m_outFormat), allocated);
        if (capacity > 0 && allocated >= 0) {
            const int count = swr_convert(m_context.get(), converted, capacity,
                const_cast<const uint8_t **>(in->extended_data), in->nb_samples);
            if (count < 0)
                LMFFLog::failed("swr_convert", conversionText(m_inFormat, m_outFormat), count);
            // A count of 0 is no error: swresample may keep the input until more arrives.
            const int written = count > 0
                ? av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void **>(converted), count)
                : 0;
            if (written < 0)
                LMFFLog::failed(
                    "av_audio_fifo_write", conversionText(m_inFormat, m_outFormat), written);
        }
        // The planes share one allocation starting at converted[0], and the pointer array is a
        // second one. The samples must go first, as their address is in the array.
        if (converted)
            av_freep(&converted[0]);
        av_freep(&converted);
    }
    if (hasOutput) {
        // out->nb_samples is the request on entry: with 1024 wanted and 941 waiting, 941 are read.
        // Samples converted above in this same call already count.
        const int wanted = std::min(out->nb_samples, av_audio_fifo_size(m_fifo.get()));
        const int read = wanted > 0 ? av_audio_fifo_read(
                             m_fifo.get(), reinterpret_cast<void **>(out->extended_data), wanted)
                                    : 0;
        if (read < 0)
            LMFFLog::failed("av_audio_fifo_read", conversionText(m_inFormat, m_outFormat), read);
        out->nb_samples = std::max(read, 0);
    }
}

void LMFFAudioResample::writeFrame(const AVFrame *frame)
{
    convertFrame(frame, nullptr);
}

// Wraps the caller's samples in a temporary frame that has no buffer of its own, so freeing the
// frame leaves them alone. The input format must be known before; at first it has no channels and
// the call does nothing.
void LMFFAudioResample::writeSample(const void *samples, int frame)
{
    std::lock_guard lock(m_mutex);
    const LMFFAudioFormat format = m_inFormat;
    const int channels = lm_get_channel_layout_nb_channels(format.channel_layout);
    if (!samples || frame <= 0 || channels <= 0 || !validSampleFormat(format.sample_fmt))
        return;
    LMFFFramePtr input(av_frame_alloc());
    if (!input) {
        LMFFLog::failed("av_frame_alloc", conversionText(format, m_outFormat), AVERROR(ENOMEM));
        return;
    }
    input->nb_samples = frame;
    input->format = format.sample_fmt;
    input->sample_rate = format.sample_rate;
    // Built from the mask in m_inFormat, so convertFrame() finds the same format again and does
    // not rebuild, which would drop the waiting samples.
    int error = av_channel_layout_from_mask(&input->ch_layout, uint64_t(format.channel_layout));
    const char *operation = "av_channel_layout_from_mask";
    if (error >= 0) {
        operation = "av_samples_fill_arrays";
        // Alignment 1 means no padding: 1000 frames of packed 16-bit stereo are read as exactly
        // 4000 bytes.
        error = av_samples_fill_arrays(input->data, input->linesize,
            static_cast<const uint8_t *>(samples), channels, frame,
            AVSampleFormat(format.sample_fmt), 1);
    }
    if (error >= 0) {
        input->extended_data = input->data;
        writeFrame(input.get());
    } else {
        LMFFLog::failed(operation, conversionText(format, m_outFormat), error);
    }
}

int LMFFAudioResample::readSample(void *samples, int frame)
{
    std::lock_guard lock(m_mutex);
    const LMFFAudioFormat format = m_outFormat;
    const int channels = lm_get_channel_layout_nb_channels(format.channel_layout);
    // output->data has AV_NUM_DATA_POINTERS entries, and a planar format needs one for each
    // channel.
    if (!samples || frame <= 0 || channels <= 0 || channels > AV_NUM_DATA_POINTERS
        || !validSampleFormat(format.sample_fmt))
        return 0;
    LMFFFramePtr output(av_frame_alloc());
    if (!output) {
        LMFFLog::failed("av_frame_alloc", conversionText(m_inFormat, format), AVERROR(ENOMEM));
        return 0;
    }
    output->nb_samples = frame;
    output->format = format.sample_fmt;
    // Plane positions follow from frame, not from what is waiting: in planar float stereo with
    // frame 512 the second plane starts at byte 2048, even when fewer samples arrive.
    if (const int error = av_samples_fill_arrays(output->data, output->linesize,
            static_cast<uint8_t *>(samples), channels, frame, AVSampleFormat(format.sample_fmt), 1);
        error >= 0) {
        output->extended_data = output->data;
        // Without input no conversion or build takes place; this only drains the FIFO.
        convertFrame(nullptr, output.get());
    } else {
        LMFFLog::failed("av_samples_fill_arrays", conversionText(m_inFormat, format), error);
    }
    // The frame only borrowed the caller's buffer.
    for (auto &plane : output->data)
        plane = nullptr;
    return 0;
}

// Counts the FIFO alone, not samples swresample still holds inside its context.
int LMFFAudioResample::outputSamples() const
{
    std::lock_guard lock(m_mutex);
    return m_fifo ? av_audio_fifo_size(m_fifo.get()) : 0;
}
