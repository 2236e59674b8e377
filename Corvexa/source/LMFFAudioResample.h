#pragma once

// Converts audio frames of any sample format, channel layout and rate into one output format
// and holds the converted frames until they are read. Every decoded audio stream has one
// (decoded frames go in, the movie reads fixed counts out); the movie file writer uses one
// the other way round.
//
// Built on libswresample; converted frames wait in an AVAudioFifo, which is the only output
// buffer. The context is built on the first input frame (or by convertFormat/open) and
// rebuilt, dropping what was waiting, whenever an input frame's format differs.
//
// Threads: used by its stream's or writer's thread; every call holds the resampler's own
// recursive lock over the context, the buffer and both formats, so a call on another thread
// never sees a half-done conversion. Failures are logged; without a context input frames are
// dropped.

#include "core/LMFFHolders.h"
#include "core/LMFFTypes.h"

#include <memory>
#include <mutex>

struct AVFrame;

class LMFFAudioResample
{
public:
    // outFormat is the default audio format (packed float, stereo, 44,100 Hz); no context.
    LMFFAudioResample();
    ~LMFFAudioResample();
    LMFFAudioResample(const LMFFAudioResample &) = delete;
    LMFFAudioResample &operator=(const LMFFAudioResample &) = delete;

    static std::shared_ptr<LMFFAudioResample> create();

    // The input format the context was built for; all zero at first.
    LMFFAudioFormat inFormat() const;
    void setInFormat(LMFFAudioFormat format);
    LMFFAudioFormat outFormat() const;
    void setOutFormat(LMFFAudioFormat format);
    LMFFAudioFormat outputFormat() const { return outFormat(); }
    // Whether a context exists.
    bool isOpen() const;

    // Builds the context for inFormat -> outFormat (an input of front-left or front-right
    // alone is taken as mono). On failure the resampler stays without a context. Waiting
    // frames are dropped.
    void open();
    // Free the context; waiting frames are lost.
    void close();
    void clear();

    // Nothing when a context exists and both formats are the current ones; otherwise stores
    // them and runs open().
    void convertFormat(LMFFAudioFormat in, LMFFAudioFormat out);
    // One conversion step. in (null or without data: no input) is converted into the
    // buffer; out (null or without data: no output) then receives up to out->nb_samples
    // waiting frames, and its nb_samples becomes the count written (0 on an error). The
    // caller keeps both frames.
    void convertFrame(const AVFrame *in, AVFrame *out);
    // convertFrame(frame, nullptr): everything converted waits in the buffer.
    void writeFrame(const AVFrame *frame);
    // frame interleaved frames of inFormat read from samples during the call.
    void writeSample(const void *samples, int frame);
    // Reads up to frame waiting frames into samples (interleaved for packed formats; for a
    // planar output the planes follow each other, frame samples each). Frames not
    // available are not written. Always 0.
    int readSample(void *samples, int frame);
    // Converted frames waiting; 0 without a context.
    int outputSamples() const;

private:
    void freeContext();

    mutable std::recursive_mutex m_mutex;
    LMFFAudioFormat m_inFormat {};
    LMFFAudioFormat m_outFormat;
    LMFFSwrPtr m_context;
    LMFFAudioFifoPtr m_fifo;
};
