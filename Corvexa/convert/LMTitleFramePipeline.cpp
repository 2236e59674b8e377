#include "convert/LMTitleFramePipeline.h"

#include "core/LMFFHolders.h"
#include "core/LMFFLog.h"
#include "image/LMFFImage.h"
#include "image/LMFFImageColorspaceConverter.h"
#include "image/LMMovieImage.h"
#include "image/PlayableFrame.h"
#include "timeline/LMFFMovie.h"
#include "timeline/PlayableMovie.h"

#include <threads/SerialQueue.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cmath>
#include <cstring>
#include <semaphore>

namespace {

constexpr int kInFlight = 4; // pictures between decoding and the sink

// A black picture for the converter: what the file writer writes for a frame without one.
LMFFFramePtr blackFrame()
{
    LMFFFramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = 4;
    frame->height = 4;
    if (const int error = av_frame_get_buffer(frame.get(), 0); error < 0) {
        LMFFLog::failed("av_frame_get_buffer", "a black picture", error);
        return nullptr;
    }
    for (int y = 0; y < frame->height; ++y)
        std::memset(frame->data[0] + y * frame->linesize[0], 0, size_t(4 * frame->width));
    return frame;
}

} // namespace

LMTitleFramePipeline::LMTitleFramePipeline(
    std::shared_ptr<PlayableMovie> movie, LMFFVideoFormat output, AVRational frameDuration)
    : m_movie(std::move(movie))
    , m_output(output)
    , m_frameDuration(frameDuration)
{
}

int64_t LMTitleFramePipeline::frameTime(int64_t index) const
{
    const double frameSeconds = double(m_frameDuration.num) / m_frameDuration.den;
    return std::llround(double(index) * frameSeconds * 1e6);
}

bool LMTitleFramePipeline::run(int64_t first, int64_t end, const Sink &sink, const After &after,
    const std::function<bool()> &cancelled, const std::function<void()> &frameRead)
{
    if (!m_movie)
        return false;
    if (first > 0) {
        m_movie->setCurrentTime(frameTime(first));
        m_movie->flushOperation();
    }
    LMFFMovie *clocked = m_soundRead ? nullptr : dynamic_cast<LMFFMovie *>(m_movie.get());
    Platform::SerialQueue converting(QStringLiteral("frames-convert"));
    Platform::SerialQueue sinking(QStringLiteral("frames-sink"));
    LMFFImageColorspaceConverter converter; // used on the convert queue only
    converter.setOutputFormat(m_output);
    const LMFFFramePtr black = blackFrame();
    std::counting_semaphore<kInFlight> inFlight(kInFlight);
    using Job = std::function<void()>;
    auto submit = [&](std::function<Job()> prepare) {
        inFlight.acquire();
        converting.async([&sinking, &inFlight, prepare = std::move(prepare)] {
            sinking.async([&inFlight, job = prepare()] {
                if (job)
                    job();
                inFlight.release();
            });
        });
    };
    // The converted picture for the sink (a reference of its own: the next conversion goes
    // to another buffer while it is held); a black one when there is none.
    auto sinkJob = [&sink, &converter, &black](int64_t index, bool converted) -> Job {
        if (!converted)
            converted = black && converter.convertFrame(black.get());
        std::shared_ptr<AVFrame> copy;
        if (converted)
            copy.reset(av_frame_clone(converter.outputFrame()), LMFFFrameFree());
        return [&sink, index, copy] { sink(index, copy.get()); };
    };
    bool stopped = false;
    for (int64_t i = first; i < end; ++i) {
        if (cancelled && cancelled()) {
            stopped = true;
            break;
        }
        const int64_t time = frameTime(i);
        if (clocked)
            clocked->update_current_time_to(time);
        std::shared_ptr<PlayableFrame> frame;
        m_movie->decodeImageAtTime(
            time, [&](std::shared_ptr<PlayableFrame> decoded) { frame = std::move(decoded); },
            true);
        // A picture without edits is scaled straight from the decoder in one pass; the
        // others go through the edit pipeline here, before the next decode rewrites the
        // picture they share with the movie.
        const auto movieImage = std::dynamic_pointer_cast<LMMovieImage>(frame);
        if (std::shared_ptr<LMFFImage> plain = movieImage ? movieImage->uneditedFrame() : nullptr) {
            submit([&converter, sinkJob, plain, i] {
                return sinkJob(i, converter.convertFrame(plain->frame()));
            });
        } else {
            const Platform::CIImage picture
                = frame ? frame->currentEffectImage() : Platform::CIImage();
            submit([&converter, sinkJob, picture, i] {
                return sinkJob(i,
                    !picture.isNull() && converter.convertImage(LMBitmapImage::Picture(picture)));
            });
        }
        if (after) {
            if (Job job = after(i))
                submit([job = std::move(job)]() -> Job { return job; });
        }
        if (frameRead)
            frameRead();
    }
    converting.flush();
    sinking.flush();
    return !stopped;
}
