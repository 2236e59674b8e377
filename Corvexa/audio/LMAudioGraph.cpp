/*
 * Keeps a small table of audio nodes and plays the sound of one input callback through a sink.
 * start opens an SDL device, or the null sink when that fails or is chosen, and the sink calls
 * renderOutput for samples. That asks the callback's graph through streamReadSample, applies the
 * output node's volume and counts the frames. Nodes and callback are held in atomics, so rendering
 * can read them without a lock while they are being set; m_sinkLock guards the sink.
 */
#include "audio/LMAudioGraph.h"

#include "audio/LMAudioSinkNull.h"
#include "audio/LMAudioSinkSDL.h"
#include "core/CorvexaLog.h"

#include <cstring>

// Fills ioData from the context, or with silence when there is no context or it delivers nothing,
// so that stale memory is not played. The result is 0 either way.
int PushCurrentInputBufferIntoAudioUnit(
    LMAudioGraph *context, uint32_t busNumber, uint32_t numberFrames, LMAudioBufferList &ioData)
{
    if (context && context->streamReadSample(busNumber, ioData, int(numberFrames)))
        return 0;
    for (uint32_t i = 0; i < ioData.numberBuffers && i < LMAudioBufferList::kMaxBuffers; ++i) {
        LMAudioBuffer &buffer = ioData.buffers[i];
        if (buffer.data)
            std::memset(buffer.data, 0, buffer.dataByteSize);
    }
    return 0;
}

LMAudioGraph::LMAudioGraph() = default;

LMAudioGraph::~LMAudioGraph()
{
    // The render lambda holds a bare this, so the sink has to be closed before the members go.
    stop();
}

void LMAudioGraph::init()
{
    createNode();
    configNode();
}

LMAudioGraph::Node *LMAudioGraph::nodeFor(int32_t node)
{
    // Ids run from 1, so that 0 can mean no node: id 1 is slot 0.
    if (node < 1 || node > kMaxNodes || !m_nodes[size_t(node - 1)].used.load())
        return nullptr;
    return &m_nodes[size_t(node - 1)];
}

const LMAudioGraph::Node *LMAudioGraph::nodeFor(int32_t node) const
{
    // The cast only shares the lookup, which changes nothing in the graph.
    return const_cast<LMAudioGraph *>(this)->nodeFor(node);
}

int32_t LMAudioGraph::createAUNode(int32_t type, int32_t subType)
{
    // Takes the first free slot, so the id of a removed node can be handed out again.
    for (int i = 0; i < kMaxNodes; ++i) {
        Node &node = m_nodes[size_t(i)];
        if (node.used.load())
            continue;
        node.type.store(type);
        node.subType.store(subType);
        node.sampleRate.store(0);
        // Units start at unity rate and gain, as the platform's do.
        for (auto &parameter : node.parameters)
            parameter.store(0.0f);
        node.parameters[kParameterRate].store(1.0f);
        node.parameters[kParameterVolume].store(1.0f);
        // Set last, so that a thread which sees the slot in use also sees its values filled in.
        node.used.store(true);
        const int32_t id = i + 1;
        // The first output unit is the one whose volume renderOutput applies; later ones do not
        // replace it while it exists.
        if (type == LMFourCC("auou") && m_outputNode.load() == 0)
            m_outputNode.store(id);
        return id;
    }
    qCWarning(lcCorvexa) << "audio graph: no room for another node";
    return 0;
}

void LMAudioGraph::removeAUNode(int32_t node)
{
    Node *entry = nodeFor(node);
    if (!entry)
        return;
    entry->used.store(false);
    if (m_outputNode.load() == node)
        m_outputNode.store(0);
    if (m_callbackNode.load() == node) {
        // The node is cleared before its context: a render that has already seen the node may then
        // load a null context, which gives silence.
        m_callbackNode.store(0);
        m_callbackContext.store(nullptr);
    }
}

void LMAudioGraph::connectNode(int32_t a, int32_t b, uint32_t bus)
{
    // Samples pass straight through the chain to the output; connections are kept implicit.
    (void)a;
    (void)b;
    (void)bus;
}

void LMAudioGraph::setConverterNode(int32_t node, int32_t scope, int32_t rate)
{
    (void)scope;
    if (Node *entry = nodeFor(node))
        entry->sampleRate.store(rate);
}

void LMAudioGraph::setInputCallbackForNode(int32_t node)
{
    setInputCallbackForNode(node, this);
}

void LMAudioGraph::setInputCallbackForNode(int32_t node, LMAudioGraph *delegate)
{
    if (!nodeFor(node))
        return;
    // The context goes in before the node, since renderOutput looks at the node first and then
    // loads the context.
    m_callbackContext.store(delegate);
    m_callbackNode.store(node);
}

void LMAudioGraph::setParameter(int32_t node, uint32_t parameter, float value)
{
    Node *entry = nodeFor(node);
    if (entry && parameter < uint32_t(kMaxParameters))
        entry->parameters[parameter].store(value);
}

float LMAudioGraph::parameter(int32_t node, uint32_t parameter) const
{
    const Node *entry = nodeFor(node);
    if (!entry || parameter >= uint32_t(kMaxParameters))
        return 0.0f;
    return entry->parameters[parameter].load();
}

int32_t LMAudioGraph::nodeType(int32_t node) const
{
    const Node *entry = nodeFor(node);
    return entry ? entry->type.load() : 0;
}

int32_t LMAudioGraph::nodeSubType(int32_t node) const
{
    const Node *entry = nodeFor(node);
    return entry ? entry->subType.load() : 0;
}

bool LMAudioGraph::streamReadSample(uint32_t, LMAudioBufferList &, int)
{
    // The base graph has no sound of its own; false makes the callback fall back to silence.
    return false;
}

bool LMAudioGraph::streamWriteSample(uint32_t, const LMAudioBufferList &, int)
{
    return false;
}

void LMAudioGraph::renderOutput(float *samples, int frames)
{
    if (!samples || frames <= 0)
        return;
    const uint32_t bytes = uint32_t(frames) * kBytesPerFrame;
    LMAudioBufferList list = LMAudioBufferList::single(samples, bytes, kChannels);
    if (m_callbackNode.load() != 0)
        PushCurrentInputBufferIntoAudioUnit(m_callbackContext.load(), 0, uint32_t(frames), list);
    else
        std::memset(samples, 0, bytes);

    const int32_t output = m_outputNode.load();
    // Without an output node parameter() would answer 0 and mute the sound, so unity gain is used.
    // A volume of 0.5 turns a sample of 0.8 into 0.4.
    const float gain = output ? parameter(output, kParameterVolume) : 1.0f;
    if (gain != 1.0f) {
        for (int i = 0; i < frames * kChannels; ++i)
            samples[i] *= gain;
    }
    // Silent frames count as played too.
    m_playedFrames.fetch_add(uint64_t(frames));
}

bool LMAudioGraph::start()
{
    std::lock_guard guard(m_sinkLock);
    // Starting twice keeps the sink that is already running.
    if (m_sink)
        return true;
    auto render = [this](float *samples, int frames) { renderOutput(samples, frames); };
    if (!m_useNullSink.load()) {
        auto device = std::make_unique<LMAudioSinkSDL>();
        // m_sink is set only after open has succeeded, so a device that fails leaves it null and
        // the null sink below gets its turn.
        if (device->open(kSampleRate, kChannels, kFramesPerBlock, render)) {
            m_sink = std::move(device);
        } else {
            static std::once_flag logged;
            std::call_once(logged, [] {
                qCInfo(lcCorvexa) << "audio graph: no audio device opened; playing to the null "
                                     "sink";
            });
        }
    }
    if (!m_sink) {
        auto null = std::make_unique<LMAudioSinkNull>();
        if (null->open(kSampleRate, kChannels, kFramesPerBlock, render))
            m_sink = std::move(null);
    }
    if (!m_sink) {
        qCWarning(lcCorvexa) << "audio graph: no sink started";
        return false;
    }
    m_started.store(true);
    return true;
}

void LMAudioGraph::stop()
{
    std::lock_guard guard(m_sinkLock);
    if (!m_sink)
        return;
    m_sink->close();
    m_sink.reset();
    m_started.store(false);
}

const char *LMAudioGraph::sinkName() const
{
    std::lock_guard guard(m_sinkLock);
    return m_sink ? m_sink->name() : "";
}
