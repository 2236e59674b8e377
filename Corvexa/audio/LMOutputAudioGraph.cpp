/*
 * Supplies render cycles with samples from a byte FIFO and keeps rate and gain as parameters of
 * the graph's nodes. A cycle enters at streamReadSample and goes to readSample, which asks the
 * delegate for data and then drains the FIFO; writeSample is the matching way in. The setters work
 * through node ids that createNode stores, so they depend on the constructor having run init.
 */
#include "audio/LMOutputAudioGraph.h"

#include "audio/LMFIFODataBuffer.h"

#include <cmath>

LMOutputAudioGraph::LMOutputAudioGraph()
    : m_dataBuffer(std::make_shared<LMFIFODataBuffer>())
{
    // Called here because during the base constructor the hooks would still be the base's empty
    // ones.
    init();
}

LMOutputAudioGraph::~LMOutputAudioGraph()
{
    // Revoke first, then close the device while this object is still whole: the base
    // destructor's stop would come after our members are gone.
    setDelegate(nullptr);
    stop();
}

void LMOutputAudioGraph::createNode()
{
    m_outputConverterNode = createAUNode(LMFourCC("aufc"), LMFourCC("conv"));
    m_outputNode = createAUNode(LMFourCC("auou"), LMFourCC("def "));
    m_speedNode = createAUNode(LMFourCC("aufc"), LMFourCC("tmpt"));
    m_speedNode2 = createAUNode(LMFourCC("aufc"), LMFourCC("tmpt"));
    connectNode(m_outputConverterNode, m_speedNode);
    connectNode(m_speedNode, m_speedNode2);
    connectNode(m_speedNode2, m_outputNode);
}

void LMOutputAudioGraph::configNode()
{
    setInputCallbackForNode(m_outputConverterNode, this);
    setConverterNode(m_outputConverterNode, kScopeInput, kSampleRate);
}

void LMOutputAudioGraph::setDelegate(Delegate *delegate)
{
    m_delegate.set(delegate);
}

LMOutputAudioGraph::Delegate *LMOutputAudioGraph::delegate() const
{
    return m_delegate.get();
}

void LMOutputAudioGraph::setRate(float rate)
{
    double r = rate;
    // Zero and negative rates become 0.01, which then takes the root branch: 0.1 on each unit. NaN
    // fails both comparisons and gets there unclamped.
    if (r < 0.01)
        r = 0.01;
    if (r >= 0.25 && r < 4.5) {
        setRate(float(r), m_speedNode);
        // Reset to 1 so that a root from an earlier call, such as 3 after setRate(9), does not
        // multiply into rate().
        setRate(1.0f, m_speedNode2);
    } else {
        // Outside one unit's range (and NaN): half of the rate on each, as a product.
        const float root = float(std::sqrt(r));
        setRate(root, m_speedNode);
        setRate(root, m_speedNode2);
    }
}

float LMOutputAudioGraph::rate() const
{
    return rateForNode(m_speedNode) * rateForNode(m_speedNode2);
}

void LMOutputAudioGraph::setRate(float rate, int32_t node)
{
    setParameter(node, kParameterRate, rate);
}

float LMOutputAudioGraph::rateForNode(int32_t node) const
{
    return parameter(node, kParameterRate);
}

void LMOutputAudioGraph::setVolume(float volume)
{
    setParameter(m_outputNode, kParameterVolume, volume);
}

float LMOutputAudioGraph::volume() const
{
    return parameter(m_outputNode, kParameterVolume);
}

void LMOutputAudioGraph::decodeMoreAudioDataToAudioOutput()
{
    // The null test runs inside read, under the registration lock, so setDelegate(nullptr) cannot
    // fall between the test and the call.
    m_delegate.read([](Delegate *delegate) {
        if (delegate)
            delegate->decodeMoreAudioDataToAudioOutput();
    });
}

void LMOutputAudioGraph::audioOutputForwordSample(double frames)
{
    m_delegate.read([frames](Delegate *delegate) {
        if (delegate)
            delegate->audioOutputForwordSample(frames);
    });
}

bool LMOutputAudioGraph::readSample(void *buffer, uint64_t bufferBytes, int frames)
{
    // A negative count has to be refused before the cast below, which would turn it into a huge
    // byte count.
    if (!buffer || frames < 0)
        return false;
    const uint64_t wanted = uint64_t(frames) * kBytesPerFrame;
    if (bufferBytes < wanted)
        return false;
    // Asked before the FIFO is read, so samples the delegate appends during this call still count
    // for this cycle. The FIFO's own lock is not held here, which lets the delegate call
    // writeSample.
    decodeMoreAudioDataToAudioOutput();
    // If 8192 bytes are wanted and 5000 are queued, the 5000 are consumed and the result is false.
    return m_dataBuffer->readBytes(buffer, wanted) == wanted;
}

bool LMOutputAudioGraph::writeSample(const void *buffer, uint64_t bufferBytes, int frames)
{
    if (frames < 0)
        return false;
    const uint64_t bytes = uint64_t(frames) * kBytesPerFrame;
    if (bufferBytes < bytes)
        return false;
    // A null buffer is refused by appendBytes, except with zero frames, which succeeds and appends
    // nothing.
    return m_dataBuffer->appendBytes(buffer, bytes);
}

bool LMOutputAudioGraph::streamReadSample(uint32_t, LMAudioBufferList &ioData, int numberFrames)
{
    if (ioData.numberBuffers < 1)
        return false;
    return readSample(ioData.buffers[0].data, ioData.buffers[0].dataByteSize, numberFrames);
}

bool LMOutputAudioGraph::streamWriteSample(
    uint32_t, const LMAudioBufferList &ioData, int numberFrames)
{
    if (ioData.numberBuffers < 1)
        return false;
    return writeSample(ioData.buffers[0].data, ioData.buffers[0].dataByteSize, numberFrames);
}

uint64_t LMOutputAudioGraph::bufferFrames() const
{
    // Rounds down to whole frames: 20 queued bytes count as 2.
    return m_dataBuffer->length() / kBytesPerFrame;
}

void LMOutputAudioGraph::clearBuffer()
{
    // Dropped frames leave bufferFrames() too, so an owner's appended − bufferFrames() counts them
    // as played unless it adjusts its own total.
    m_dataBuffer->clear();
}
