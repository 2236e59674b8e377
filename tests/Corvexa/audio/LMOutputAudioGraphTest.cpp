#include <audio/LMAudioSinkNull.h>
#include <audio/LMAudioSinkSDL.h>
#include <audio/LMFIFODataBuffer.h>
#include <audio/LMOutputAudioGraph.h>

#include "TestSupport.h"
#include "support/SdlDiskCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kBlock = 2048; // frames a movie appends per refill

std::vector<float> tone(int frames, float amplitude = 0.5f)
{
    std::vector<float> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        samples[size_t(i) * 2] = samples[size_t(i) * 2 + 1]
            = amplitude * float(std::sin(2.0 * M_PI * 440.0 * i / 44100.0));
    return samples;
}

// Refills the way a movie does (one 2048-frame block when at most 2047 frames are queued),
// synchronously on the render thread, and keeps the movie's clock: decoded − buffered.
class RefillingDelegate : public LMOutputAudioGraph::Delegate
{
public:
    explicit RefillingDelegate(LMOutputAudioGraph &graph)
        : m_graph(graph)
    {
    }

    void decodeMoreAudioDataToAudioOutput() override
    {
        m_calls.fetch_add(1);
        if (m_afterRevoke.load())
            m_callAfterRevoke.store(true);
        if (m_graph.bufferFrames() <= kBlock - 1) {
            std::vector<float> block(size_t(kBlock) * 2, 0.0f);
            m_decoded.fetch_add(kBlock);
            m_graph.writeSample(block.data(), block.size() * sizeof(float), kBlock);
        }
        if (m_slow.load())
            std::this_thread::sleep_for(5ms);
    }

    double clockSeconds() const
    {
        return double(int64_t(m_decoded.load()) - int64_t(m_graph.bufferFrames())) / 44100.0;
    }

    LMOutputAudioGraph &m_graph;
    std::atomic<uint64_t> m_decoded { 0 };
    std::atomic<int> m_calls { 0 };
    std::atomic<bool> m_slow { false };
    std::atomic<bool> m_afterRevoke { false };
    std::atomic<bool> m_callAfterRevoke { false };
};

} // namespace

TEST(LMOutputAudioGraph, BuildsTheChainAtUnityRateAndGain)
{
    LMOutputAudioGraph graph;
    EXPECT_EQ(graph.nodeType(graph.outputConverterNode()), LMFourCC("aufc"));
    EXPECT_EQ(graph.nodeSubType(graph.outputConverterNode()), LMFourCC("conv"));
    EXPECT_EQ(graph.nodeSubType(graph.outputNode()), LMFourCC("def "));
    EXPECT_EQ(graph.nodeSubType(graph.speedNode()), LMFourCC("tmpt"));
    EXPECT_EQ(graph.nodeSubType(graph.speedNode2()), LMFourCC("tmpt"));
    EXPECT_NE(graph.speedNode(), graph.speedNode2());
    EXPECT_FLOAT_EQ(graph.rate(), 1.0f);
    EXPECT_FLOAT_EQ(graph.volume(), 1.0f);
    EXPECT_FALSE(graph.isStart());
    EXPECT_STREQ(graph.sinkName(), "");
}

TEST(LMOutputAudioGraph, RateIsSplitOverTheTwoUnits)
{
    struct Case
    {
        float rate;
        float first;
        float second;
    };
    const Case cases[] = {
        { 0.001f, 0.1f, 0.1f },
        { 0.25f, 0.25f, 1.0f },
        { 2.0f, 2.0f, 1.0f },
        { 4.5f, 2.1213203f, 2.1213203f },
        { 8.0f, 2.8284271f, 2.8284271f },
        { 0.2f, 0.4472136f, 0.4472136f },
    };
    LMOutputAudioGraph graph;
    for (const Case &c : cases) {
        graph.setRate(c.rate);
        EXPECT_NEAR(graph.rateForNode(graph.speedNode()), c.first, 1e-5) << c.rate;
        EXPECT_NEAR(graph.rateForNode(graph.speedNode2()), c.second, 1e-5) << c.rate;
        EXPECT_NEAR(graph.rate(), c.first * c.second, 1e-5) << c.rate;
    }
    graph.setRate(std::nanf(""));
    EXPECT_TRUE(std::isnan(graph.rateForNode(graph.speedNode())));
    EXPECT_TRUE(std::isnan(graph.rateForNode(graph.speedNode2())));
}

TEST(LMOutputAudioGraph, UnderrunPlaysSilenceAndDiscardsThePartialData)
{
    LMOutputAudioGraph graph;
    const auto queued = tone(300);
    ASSERT_TRUE(graph.writeSample(queued.data(), queued.size() * sizeof(float), 300));
    EXPECT_EQ(graph.bufferFrames(), 300u);
    std::vector<float> out(512 * 2, 1.0f);
    graph.renderOutput(out.data(), 512);
    for (float value : out)
        ASSERT_EQ(value, 0.0f);
    EXPECT_EQ(graph.bufferFrames(), 0u);
    EXPECT_EQ(graph.playedFrames(), 512u);
}

TEST(LMOutputAudioGraph, VolumeScalesTheRenderedSamples)
{
    const auto samples = tone(1024);
    for (float gain : { 1.0f, 0.5f, 0.0f }) {
        LMOutputAudioGraph graph;
        graph.setVolume(gain);
        EXPECT_FLOAT_EQ(graph.volume(), gain);
        graph.writeSample(samples.data(), samples.size() * sizeof(float), 1024);
        std::vector<float> out(samples.size());
        graph.renderOutput(out.data(), 1024);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], samples[i] * gain) << "gain " << gain << " at " << i;
    }
}

TEST(LMOutputAudioGraph, ReadsAndWritesRefuseAShortBuffer)
{
    LMOutputAudioGraph graph;
    RefillingDelegate delegate(graph);
    graph.setDelegate(&delegate);
    std::vector<float> buffer(100 * 2);
    const uint64_t bytes = buffer.size() * sizeof(float);
    EXPECT_FALSE(graph.writeSample(buffer.data(), bytes, 101));
    EXPECT_FALSE(graph.writeSample(buffer.data(), bytes, -1));
    EXPECT_EQ(graph.bufferFrames(), 0u);
    EXPECT_FALSE(graph.readSample(buffer.data(), bytes, 101));
    EXPECT_FALSE(graph.readSample(nullptr, bytes, 10));
    EXPECT_EQ(delegate.m_calls.load(), 0) << "a refused read asks for nothing";

    EXPECT_TRUE(graph.writeSample(buffer.data(), bytes, 100));
    // Through the buffer list: its byte size is the length checked.
    auto list = LMAudioBufferList::single(buffer.data(), 40 * 8);
    EXPECT_FALSE(graph.streamReadSample(0, list, 41));
    EXPECT_FALSE(graph.streamWriteSample(0, list, 41));
    EXPECT_EQ(graph.bufferFrames(), 100u);
    EXPECT_TRUE(graph.streamReadSample(0, list, 40));
    EXPECT_EQ(delegate.m_calls.load(), 1);
    // The delegate appended a block, since 60 frames were left.
    EXPECT_EQ(graph.bufferFrames(), 60u + kBlock);
    graph.setDelegate(nullptr);
}

TEST(LMOutputAudioGraph, NullSinkClockAdvancesInRealTime)
{
    LMOutputAudioGraph graph;
    graph.setUseNullSink(true);
    RefillingDelegate delegate(graph);
    graph.setDelegate(&delegate);
    ASSERT_TRUE(graph.start());
    EXPECT_TRUE(graph.isStart());
    EXPECT_STREQ(graph.sinkName(), "null");

    EXPECT_TRUE(TestSupport::eventually([&] { return graph.playedFrames() > 0; }));
    const auto t0 = std::chrono::steady_clock::now();
    const double clock0 = delegate.clockSeconds();
    const uint64_t played0 = graph.playedFrames();
    std::this_thread::sleep_for(500ms); // the span measured
    const double wall
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double advanced = delegate.clockSeconds() - clock0;
    const double played = double(graph.playedFrames() - played0) / 44100.0;
    graph.stop();
    graph.setDelegate(nullptr);
    // The clock follows what was played, within one 1024-frame block (23 ms) and slack, and
    // the sink never plays ahead of the wall clock. It may fall behind it: a thread starved
    // on a loaded machine goes on from now instead of catching up.
    EXPECT_NEAR(advanced, played, 0.05);
    EXPECT_LE(played, wall + 0.08);
    EXPECT_GT(played, 0.1);
    EXPECT_GT(delegate.m_decoded.load(), 0u);

    // Stopped: the clock stands still (a window in which nothing may happen).
    const double stopped = delegate.clockSeconds();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(delegate.clockSeconds(), stopped);
}

TEST(LMOutputAudioGraph, NoCallbackRunsAfterStopOrRevokeReturns)
{
    LMOutputAudioGraph graph;
    graph.setUseNullSink(true);
    for (int round = 0; round < 3; ++round) {
        RefillingDelegate delegate(graph);
        delegate.m_slow = true; // widen the window in which stop can meet a running call
        graph.setDelegate(&delegate);
        ASSERT_TRUE(graph.start());
        EXPECT_TRUE(TestSupport::eventually([&] { return delegate.m_calls.load() > 0; }));
        graph.stop();
        EXPECT_FALSE(graph.isStart());
        const int calls = delegate.m_calls.load();
        EXPECT_GT(calls, 0);
        // The windows below check that nothing happens, so they are plain sleeps.
        std::this_thread::sleep_for(80ms);
        EXPECT_EQ(delegate.m_calls.load(), calls) << "a callback ran after stop returned";

        // Revoking while running: once setDelegate(nullptr) returns the delegate is never
        // entered again, so it may go away at once.
        ASSERT_TRUE(graph.start());
        EXPECT_TRUE(TestSupport::eventually([&] { return delegate.m_calls.load() > calls; }));
        graph.setDelegate(nullptr);
        delegate.m_afterRevoke = true;
        std::this_thread::sleep_for(60ms);
        EXPECT_FALSE(delegate.m_callAfterRevoke.load());
        graph.stop();
    }
}

TEST(LMOutputAudioGraph, DestroyingARunningGraphClosesTheDeviceFirst)
{
    auto graph = std::make_unique<LMOutputAudioGraph>();
    graph->setUseNullSink(true);
    RefillingDelegate delegate(*graph);
    delegate.m_slow = true;
    graph->setDelegate(&delegate);
    ASSERT_TRUE(graph->start());
    EXPECT_TRUE(TestSupport::eventually([&] { return delegate.m_calls.load() > 0; }));
    graph.reset();
    const int calls = delegate.m_calls.load();
    std::this_thread::sleep_for(60ms); // nothing may happen in this window
    EXPECT_EQ(delegate.m_calls.load(), calls);
}

TEST(LMOutputAudioGraph, FallsBackToTheNullSinkWhenNoDeviceOpens)
{
    // SDL's dummy driver (the test default) opens one device; a second graph gets none.
    LMOutputAudioGraph first;
    LMOutputAudioGraph second;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    if (std::strcmp(first.sinkName(), "sdl") == 0
        && std::strcmp(LMAudioSinkSDL::currentDriver(), "dummy") == 0) {
        EXPECT_STREQ(second.sinkName(), "null");
    }
    EXPECT_TRUE(TestSupport::eventually(
        [&] { return first.playedFrames() > 0 && second.playedFrames() > 0; }));
    EXPECT_GT(first.playedFrames(), 0u);
    EXPECT_GT(second.playedFrames(), 0u);
    first.stop();
    second.stop();
}

TEST(LMAudioSinkNull, PacesBlocksAndHonoursTheFailureKnob)
{
    LMAudioSinkNull failing(true);
    EXPECT_FALSE(failing.open(44100, 2, 1024, [](float *, int) {}));

    LMAudioSinkNull sink;
    std::atomic<int> blocks { 0 };
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(sink.open(44100, 2, 441, [&](float *samples, int frames) {
        std::memset(samples, 0, size_t(frames) * 2 * sizeof(float));
        blocks.fetch_add(1);
    }));
    std::this_thread::sleep_for(500ms); // the span measured
    sink.close();
    const double wall
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // 441 frames are 10 ms: about 100 blocks a second, never more (not a spin). Fewer is
    // allowed: a thread starved past the lag limit goes on from now instead of catching up,
    // which a loaded machine does to it.
    EXPECT_LE(blocks.load(), wall * 100.0 + 8.0);
    EXPECT_GE(blocks.load(), 10);
    const int after = blocks.load();
    std::this_thread::sleep_for(30ms); // closed: no block may come
    EXPECT_EQ(blocks.load(), after);
    sink.close(); // twice is harmless
}

namespace {

// Plays `samples` through SDL's disk driver into a scratch file and answers its bytes; empty
// (with the test skipped) when SDL was already set up with another driver in this process.
QByteArray playToDiskFile(const QString &name, const std::vector<float> &samples, bool *skipped)
{
    *skipped = false;
    const QString path = SdlDiskCapture::prepare(name);

    LMOutputAudioGraph graph;
    const int frames = int(samples.size() / 2);
    graph.writeSample(samples.data(), samples.size() * sizeof(float), frames);
    if (!graph.start() || !SdlDiskCapture::capturing(graph)) {
        *skipped = true;
        return {};
    }
    // SDL writes each block to the file before its thread asks for the next one, and stop
    // waits for that thread: once every frame was rendered, all of them reach the file.
    TestSupport::eventually([&] { return graph.playedFrames() >= uint64_t(frames); });
    graph.stop();
    return TestSupport::readFile(path);
}

} // namespace

TEST(LMOutputAudioGraphDisk, ATonePlayedReachesTheFile)
{
    bool skipped = false;
    const QByteArray bytes = playToDiskFile("tone.raw", tone(8192), &skipped);
    if (skipped)
        GTEST_SKIP() << "SDL already runs another driver in this process";
    ASSERT_GE(bytes.size(), 8192 * 8);
    EXPECT_GT(bytes.count('\0'), 0);
    EXPECT_LT(bytes.count('\0'), bytes.size()) << "the tone did not reach the device";
    // SDL may write silent blocks while the device is still paused after opening; the first
    // block that is not silent holds the start of the tone exactly (float stereo, no
    // conversion).
    constexpr qsizetype kBlockBytes = 1024 * 2 * qsizetype(sizeof(float));
    qsizetype offset = 0;
    while (offset + kBlockBytes <= bytes.size()
        && bytes.mid(offset, kBlockBytes).count('\0') == kBlockBytes)
        offset += kBlockBytes;
    ASSERT_LE(offset + kBlockBytes, bytes.size());
    std::vector<float> first(1024 * 2);
    std::memcpy(first.data(), bytes.constData() + offset, first.size() * sizeof(float));
    const auto expected = tone(1024);
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_FLOAT_EQ(first[i], expected[i]) << i;
}

TEST(LMOutputAudioGraphDisk, SilenceReachesTheFileAsZeros)
{
    bool skipped = false;
    const QByteArray bytes
        = playToDiskFile("silence.raw", std::vector<float>(8192 * 2, 0.0f), &skipped);
    if (skipped)
        GTEST_SKIP() << "SDL already runs another driver in this process";
    ASSERT_GE(bytes.size(), 8192 * 8);
    EXPECT_EQ(bytes.count('\0'), bytes.size());
}
