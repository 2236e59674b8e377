#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class LMAudioSink;
class LMAudioGraph;

// A four-character code as the node types use them: LMFourCC("aufc").
constexpr int32_t LMFourCC(const char (&code)[5])
{
    return int32_t((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16)
        | (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
}

// One buffer of a render cycle: interleaved samples, `numberChannels` per frame.
struct LMAudioBuffer
{
    uint32_t numberChannels = 2;
    uint32_t dataByteSize = 0; // bytes at data
    void *data = nullptr;
};

// The buffers of one render cycle. The output format is interleaved, so there is one buffer.
struct LMAudioBufferList
{
    static constexpr uint32_t kMaxBuffers = 2;
    uint32_t numberBuffers = 0;
    std::array<LMAudioBuffer, kMaxBuffers> buffers {};

    static LMAudioBufferList single(void *data, uint32_t byteSize, uint32_t channels = 2)
    {
        LMAudioBufferList list;
        list.numberBuffers = 1;
        list.buffers[0] = { channels, byteSize, data };
        return list;
    }
};

// The render callback of a node's input: asks `context` for the cycle's samples
// (streamReadSample) and, when it answers false, fills every buffer of the list with zeros
// over its whole byte size. Always returns 0 (no error). Runs on the render thread.
int PushCurrentInputBufferIntoAudioUnit(
    LMAudioGraph *context, uint32_t busNumber, uint32_t numberFrames, LMAudioBufferList &ioData);

// A small audio graph: nodes with numbered float parameters, connections, one input render
// callback, and an output sink that pulls the graph on its own thread while started.
//
// Threads: start, stop and the node calls come from the owner's threads; the render callback
// runs on the sink's thread (SDL's audio thread or the null sink's). stop closes the sink, so
// when stop returns no render call is running and none will start until the next start. Node
// parameters are atomics (read by the render thread without a lock). The node structure
// (createAUNode, connectNode, setInputCallbackForNode) is made in the createNode/configNode
// hooks, before the first start, and not changed while started.
//
// Sinks: start opens an SDL2 device (float stereo at 44,100 Hz, 1024-frame blocks) and falls
// back to the paced null sink when none opens (LMAudioSink.h). The node whose type is
// "auou" is the output: its parameter 14 is the output gain, applied to every rendered sample.
// The time-pitch nodes ("tmpt") keep their rate parameters but pass samples through unchanged.
//
// Construction: the most derived class's constructor calls init(), so the hooks dispatch to it.
class LMAudioGraph
{
public:
    static constexpr int kSampleRate = 44100; // frames per second
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerFrame = 8; // 2 × 32-bit float
    static constexpr int kFramesPerBlock = 1024;
    static constexpr int kMaxNodes = 8;
    static constexpr int kMaxParameters = 16;
    static constexpr uint32_t kParameterRate = 0; // playback rate of a time-pitch unit
    static constexpr uint32_t kParameterVolume = 14; // output gain of the output unit
    static constexpr int32_t kScopeGlobal = 0;
    static constexpr int32_t kScopeInput = 1;
    static constexpr int32_t kScopeOutput = 2;

    LMAudioGraph();
    virtual ~LMAudioGraph();
    LMAudioGraph(const LMAudioGraph &) = delete;
    LMAudioGraph &operator=(const LMAudioGraph &) = delete;

    // Hooks run by init(); empty here.
    virtual void createNode() { }
    virtual void configNode() { }

    // Opens the output sink and starts pulling; does nothing when already started. Returns
    // whether a sink is running (the null sink opens whenever a thread can be made).
    bool start();
    // Closes the sink; when it returns no render callback runs. Does nothing when stopped.
    // Must not be called from the render thread.
    void stop();
    bool isStart() const { return m_started.load(); }
    // The sink in use ("sdl", "null"); empty when stopped.
    const char *sinkName() const;
    // Start on the null sink without trying a device (tests, headless owners).
    void setUseNullSink(bool useNull) { m_useNullSink.store(useNull); }

    // Frames the sink has pulled through the graph since construction (silence included);
    // advances only while started, at the device's pace.
    uint64_t playedFrames() const { return m_playedFrames.load(); }

    // Node calls. A node is a positive id; 0 means none (the graph is full).
    int32_t createAUNode(int32_t type, int32_t subType);
    void removeAUNode(int32_t node);
    void connectNode(int32_t a, int32_t b, uint32_t bus = 0);
    // Records the stream format of the node in the scope: float, packed, 2 channels, 8 bytes a
    // frame, at `rate` frames per second. Only the sample rate is kept.
    void setConverterNode(int32_t node, int32_t scope, int32_t rate);
    // Installs the render callback on the node's input 0 with `delegate` (this graph when
    // omitted) as its context.
    void setInputCallbackForNode(int32_t node);
    void setInputCallbackForNode(int32_t node, LMAudioGraph *delegate);
    // Global-scope parameters of a node's unit; unknown nodes or ids read 0 and ignore writes.
    void setParameter(int32_t node, uint32_t parameter, float value);
    float parameter(int32_t node, uint32_t parameter) const;
    int32_t nodeType(int32_t node) const;
    int32_t nodeSubType(int32_t node) const;

    // Sample streams of the render callback: false here (subclasses answer).
    virtual bool streamReadSample(uint32_t bus, LMAudioBufferList &ioData, int numberFrames);
    virtual bool streamWriteSample(uint32_t bus, const LMAudioBufferList &ioData, int numberFrames);

    // One render cycle as the sink runs it: `frames` interleaved stereo float frames at
    // `samples` through the input callback, then the output gain. Called on the sink's thread;
    // tests may call it directly while the graph is stopped.
    void renderOutput(float *samples, int frames);

protected:
    // Creates the node table, runs createNode, then configNode.
    void init();

private:
    struct Node
    {
        std::atomic<bool> used { false };
        std::atomic<int32_t> type { 0 };
        std::atomic<int32_t> subType { 0 };
        std::atomic<int32_t> sampleRate { 0 };
        std::array<std::atomic<float>, kMaxParameters> parameters {};
    };
    Node *nodeFor(int32_t node);
    const Node *nodeFor(int32_t node) const;

    std::array<Node, kMaxNodes> m_nodes;
    std::atomic<int32_t> m_outputNode { 0 }; // first "auou" node
    std::atomic<int32_t> m_callbackNode { 0 }; // node holding the input callback
    std::atomic<LMAudioGraph *> m_callbackContext { nullptr };

    mutable std::mutex m_sinkLock; // start/stop; never taken by the render thread
    std::unique_ptr<LMAudioSink> m_sink;
    std::atomic<bool> m_started { false };
    std::atomic<bool> m_useNullSink { false };
    std::atomic<uint64_t> m_playedFrames { 0 };
};
