#pragma once

#include "audio/LMAudioGraph.h"

#include <threads/Guarded.h>

#include <cstdint>
#include <memory>

class LMFIFODataBuffer;

// The playback output: converter → two time-pitch units → default output, fed from a locked
// FIFO of interleaved float stereo at 44,100 Hz (8 bytes a frame). A movie or the mixer player
// owns one and registers itself as its delegate; before every read the graph asks the delegate
// for more data (decodeMoreAudioDataToAudioOutput), then reads the FIFO for the whole cycle.
// A short read plays a cycle of silence and discards what was there.
//
// Play clock: the owner counts the frames it appended; frames played = appended − bufferFrames().
// playedFrames() (LMAudioGraph) counts cycles pulled, silence included.
//
// Delegate registration: the render thread reaches the delegate only under the registration
// lock. setDelegate (also with nullptr) takes that lock, so when it returns no call to the old
// delegate is running and none will start. The destructor revokes the registration and closes
// the device before anything is torn down. The owner must call setDelegate(nullptr) or drop
// the graph before it is destroyed itself. A delegate call must not call setDelegate, start
// or stop (it would wait for itself).
//
// Rate: setRate splits the rate over the two time-pitch units as arithmetic (rate() reads back
// the product); the speed of what is heard is not changed, the clock runs at one second per
// second at any rate.
class LMOutputAudioGraph : public LMAudioGraph
{
public:
    // The producer side. Calls come on the render thread; each defaults to doing nothing.
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        // The graph is about to read; a movie only queues a refill and returns, the mixer
        // player may append at once (writeSample).
        virtual void decodeMoreAudioDataToAudioOutput() { }
        virtual void audioOutputForwordSample(double /*frames*/) { }
    };

    LMOutputAudioGraph();
    ~LMOutputAudioGraph() override;

    void createNode() override;
    void configNode() override;

    // The delegate is not owned. See the registration note above.
    void setDelegate(Delegate *delegate);
    Delegate *delegate() const;

    // The sample queue; made by the constructor, never replaced.
    std::shared_ptr<LMFIFODataBuffer> dataBuffer() const { return m_dataBuffer; }

    // r < 0.01 becomes 0.01; 0.25 ≤ r < 4.5 sets (r, 1.0); otherwise (and NaN) both units get √r.
    void setRate(float rate);
    float rate() const; // product of the two units' rates
    void setRate(float rate, int32_t node);
    float rateForNode(int32_t node) const;
    // Output gain, applied to every sample in the render callback; 1.0 at first.
    void setVolume(float volume);
    float volume() const;

    // Forwarded to the delegate (under the registration lock); no-ops without one.
    void decodeMoreAudioDataToAudioOutput();
    void audioOutputForwordSample(double frames);

    // Asks the delegate for more, then reads frames × 8 bytes from the FIFO into buffer. False,
    // reading nothing, when bufferBytes is shorter than frames × 8 or frames < 0; otherwise true
    // only when every byte asked for was there (a short read still consumes what it found).
    bool readSample(void *buffer, uint64_t bufferBytes, int frames);
    // Appends frames × 8 bytes from buffer to the FIFO. False, appending nothing, when
    // bufferBytes is shorter than frames × 8 or frames < 0.
    bool writeSample(const void *buffer, uint64_t bufferBytes, int frames);
    // readSample / writeSample on the list's first buffer, its dataByteSize as the length.
    bool streamReadSample(uint32_t bus, LMAudioBufferList &ioData, int numberFrames) override;
    bool streamWriteSample(
        uint32_t bus, const LMAudioBufferList &ioData, int numberFrames) override;

    uint64_t bufferFrames() const; // frames queued in the FIFO
    void clearBuffer();

    int32_t outputConverterNode() const { return m_outputConverterNode; }
    int32_t outputNode() const { return m_outputNode; }
    int32_t speedNode() const { return m_speedNode; }
    int32_t speedNode2() const { return m_speedNode2; }

private:
    int32_t m_outputConverterNode = 0;
    int32_t m_outputNode = 0;
    int32_t m_speedNode = 0;
    int32_t m_speedNode2 = 0;
    // The registration: its lock is held while a delegate call runs (read).
    Platform::Guarded<Delegate *> m_delegate;
    std::shared_ptr<LMFIFODataBuffer> m_dataBuffer;
};
