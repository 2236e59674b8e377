#pragma once

#include "core/LMFFTypes.h"
#include "image/PlayableFrame.h"

#include <graphics/CIImage.h>

#include <QImage>
#include <QSizeF>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

// What players, the converter and clips ask of a movie. LMFFMovie answers all of it; the
// application's stand-in movies (menu pages, slideshows, sound pairings) override the
// groups their use needs:
//   playback:   duration, currentTime, setCurrentTime, play, pause, isPlay, setPlayVolume,
//               hasVideo, decodeCurrentImageWithAction
//   export:     setCurrentTime, hasVideo, hasAudio, decodeImageAtTime, readSample,
//               configOutputFormat, flushOperation, currentVideoMediaMaxTime, the four
//               export switches
//   clips:      duration, hasVideo, hasAudio, thumbnailAtTime, videoSize, outputVideoSize,
//               setOutputVideoSize, watermark, setWatermark, rotate
// Every member has a default (an empty, silent, zero-length movie), so a stand-in overrides
// only what it can answer. Times are media time, microseconds; sizes are pixels.
//
// Threads: unless said otherwise, members are called from the owner's thread (the main
// thread for players, the conversion thread for the converter). Decode blocks run on the
// movie's decode queue, or on the caller's thread when it waits.
class PlayableMovie
{
public:
    // Given as a time to the frame-decoding members: "the movie's current time".
    static constexpr int64_t kCurrentTime = -800000000000001;

    // Receives a snapshot of the decoded frame; the frame may be null for a movie that has
    // no frame object. The caller may keep the snapshot.
    using FrameAction = std::function<void(std::shared_ptr<PlayableFrame> frame)>;

    virtual ~PlayableMovie() = default;

    virtual int64_t duration() const { return 0; } // microseconds
    // The play clock, microseconds; readable from any thread.
    virtual int64_t currentTime() const { return 0; }
    // Moves the clock at once; the movie's own work for the seek may run later
    // (flushOperation waits for it).
    virtual void setCurrentTime(int64_t time) { (void)time; }

    virtual void play() { }
    virtual void pause() { }
    virtual bool isPlay() const { return false; }
    // Output gain of live playback, 0..1.
    virtual void setPlayVolume(double volume) { (void)volume; }

    virtual bool hasVideo() const { return false; }
    virtual bool hasAudio() const { return false; }

    // Decodes the frame at the clock and calls action with a snapshot; returns after action
    // has run. Does nothing in export mode (action is not called).
    virtual void decodeCurrentImageWithAction(FrameAction action) { (void)action; }
    // Decodes the frame at time (kCurrentTime: at the clock) and calls action with a
    // snapshot; when waitUntilDone, returns after action has run.
    virtual void decodeImageAtTime(int64_t time, FrameAction action, bool waitUntilDone)
    {
        (void)time;
        (void)waitUntilDone;
        if (action)
            action(nullptr);
    }

    // Mixes frame stereo frames at the clock into samples (interleaved float, 44,100 Hz)
    // and advances the clock by frame. nb_stream < 1 gives one block of frame x 2 floats;
    // nb_stream k >= 1 gives k consecutive blocks, one per selected audio stream.
    // length is the number of floats samples holds; a buffer shorter than
    // max(1, nb_stream) x frame x 2 floats is refused (false, nothing written).
    // The default writes silence.
    virtual bool readSample(float *samples, size_t length, int nb_stream, int frame)
    {
        const size_t needed = requiredSampleLength(nb_stream, frame);
        if (!samples || frame < 0 || length < needed)
            return false;
        std::memset(samples, 0, needed * sizeof(float));
        return true;
    }
    // Playback and export always receive lm_get_default_audio_format(); this is ignored.
    virtual void configOutputFormat(LMFFAudioFormat format) { (void)format; }
    // Blocks until the work queued so far (seeks above all) has run.
    virtual void flushOperation() { }
    // The end of the video media playing now, microseconds; 0 when there is none.
    virtual int64_t currentVideoMediaMaxTime() const { return 0; }

    // Export switches.
    virtual void setExportMovie(bool exportMovie) { (void)exportMovie; }
    virtual void setDisableVideo(bool disable) { (void)disable; }
    virtual void setCopy_audio_stream(bool copy) { (void)copy; }
    virtual void setCopy_video_stream(bool copy) { (void)copy; }

    // The edited frame at time fitted into a box of size (aspect kept); null when there is
    // no picture there.
    virtual QImage thumbnailAtTime(int64_t time, const QSizeF &size)
    {
        (void)time;
        (void)size;
        return {};
    }
    virtual QSizeF videoSize() const { return {}; }
    virtual QSizeF outputVideoSize() const { return {}; }
    virtual void setOutputVideoSize(const QSizeF &size) { (void)size; }
    virtual Platform::CIImage watermark() const { return {}; }
    virtual void setWatermark(const Platform::CIImage &image) { (void)image; }
    virtual float rotate() const { return 0; } // degrees

    // A movie of the same medias over sources of its own (each a second, unopened reading of
    // the same file) with the same edits, which another thread may decode while this one is
    // in use: what the pieces of a title encoded in parallel read. Made and set up on the
    // caller's thread. videoDecoderThreads: its video decoders' threads (0: the default).
    // Null when the movie cannot be copied (the default).
    virtual std::shared_ptr<PlayableMovie> copyWithOwnSources(int videoDecoderThreads = 0) const
    {
        (void)videoDecoderThreads;
        return nullptr;
    }
    // The same copy for its pictures only: it need not read or decode any sound (a moving
    // button's excerpt). By default the whole copy.
    virtual std::shared_ptr<PlayableMovie> copyOfPicturesWithOwnSources(
        int videoDecoderThreads = 0) const
    {
        return copyWithOwnSources(videoDecoderThreads);
    }

    // The floats readSample needs for nb_stream and frame: max(1, nb_stream) x frame x 2.
    static size_t requiredSampleLength(int nb_stream, int frame)
    {
        const size_t blocks = nb_stream > 1 ? size_t(nb_stream) : 1;
        return frame > 0 ? blocks * size_t(frame) * 2 : 0;
    }
};
