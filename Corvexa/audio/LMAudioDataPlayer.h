#pragma once

#include "audio/LMOutputAudioGraph.h"

#include <threads/Guarded.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class AudioDataPlayerSource;

// A process-wide mixer: any number of sources are attached, and while it plays each refill of
// its output graph pulls 2048 frames of interleaved float stereo from every source, sums them
// (no gain, no clipping) and appends the sum to the graph. No decode queue and no clock: the
// samples are made on the render thread when the graph asks.
//
// Threads: the refill and readSample run on the audio render thread. Attaching and removing
// come from any other thread: they store a new list each time and never change a stored one,
// so the render thread always walks one whole list; a source it still holds stays alive until
// that cycle ends, even when it was removed meanwhile. play, pause and the destructor must not
// be called from a source (they wait for the render thread).
class LMAudioDataPlayer : public LMOutputAudioGraph::Delegate
{
public:
    using SourceList = std::vector<std::shared_ptr<AudioDataPlayerSource>>;

    static constexpr int kRefillFrames = 2048;

    // The shared mixer, made on first use and kept for the life of the process.
    static std::shared_ptr<LMAudioDataPlayer> share();

    // Makes the output graph and registers as its delegate.
    LMAudioDataPlayer();
    // Pauses when playing, then revokes the registration before the graph goes.
    ~LMAudioDataPlayer() override;
    LMAudioDataPlayer(const LMAudioDataPlayer &) = delete;
    LMAudioDataPlayer &operator=(const LMAudioDataPlayer &) = delete;

    std::shared_ptr<LMOutputAudioGraph> audioOutputGraph() const { return m_audioOutputGraph; }
    // A counter for the owner; the mixer never changes it.
    int64_t frames_played() const { return m_frames_played.load(); }
    void setFrames_played(int64_t frames) { m_frames_played.store(frames); }
    // The attached sources in attach order; never null, never changed after it is handed out.
    std::shared_ptr<const SourceList> audioSources() const;

    void play();
    void pause();
    bool isPlay() const;
    // Pauses when nothing is attached and the mixer plays.
    void pauseIfFree();

    // Appends the source unless it is null or already attached (same object).
    void attachAudioSource(const std::shared_ptr<AudioDataPlayerSource> &source);
    // Stores a list without the source; nothing else changes.
    void removeAudioSource(const std::shared_ptr<AudioDataPlayerSource> &source);

    // The graph's refill request: when it holds 2047 frames or fewer, appends 2048 mixed
    // frames. Render thread.
    void decodeMoreAudioDataToAudioOutput() override;
    // Mixes `frames` frames of every source into `samples` (frames × 2 floats, zeroed by the
    // caller): a lone source writes into it directly, several are summed through a scratch
    // buffer. True; false, touching nothing, for a null buffer or a negative count.
    bool readSample(float *samples, int frames);

private:
    std::shared_ptr<LMOutputAudioGraph> m_audioOutputGraph;
    std::atomic<int64_t> m_frames_played { 0 };
    // Only the pointer is exchanged (the render thread copies it once a cycle); the lists
    // themselves are never changed once stored.
    Platform::Guarded<std::shared_ptr<const SourceList>> m_audioSources;
    // Serialises attach and remove, so two changes at once cannot drop one another; the
    // render thread never takes it.
    std::mutex m_changeLock;
};
