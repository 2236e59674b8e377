/*
 * Exercises a mixer that adds up interleaved stereo float sources and supplies an output graph.
 * Samples go from the sources through the mixer's readSample into the graph's queue, and from
 * there to whoever renders the graph. The sources write constants, so the expected sum is known
 * for each sample. Some tests call the mixer or the graph directly and are deterministic; others
 * let playback run in the background and poll for progress. The call counters are shared with the
 * playback side and are therefore atomic.
 */
#include <audio/AudioDataPlayerSource.h>
#include <audio/LMAudioDataPlayer.h>

#include "TestSupport.h"
#include "support/SdlDiskCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Writes one value to every left sample and another to every right one, and counts calls.
class ConstantSource : public AudioDataPlayerSource
{
public:
    explicit ConstantSource(float left, float right)
        : m_left(left)
        , m_right(right)
    {
    }
    // The same value for both channels.
    explicit ConstantSource(float value)
        : ConstantSource(value, value)
    {
    }

    // A frame is one left and one right sample, so the buffer must hold 2 * frames floats. The
    // values overwrite whatever the buffer held, unlike those of AddingSource. During playback
    // this runs on a thread other than the test's.
    void audioPlayer(LMAudioDataPlayer *player, float *samples, int frames) override
    {
        // The player is stored before the count rises, so a thread that sees the new count also
        // sees which mixer called.
        m_player.store(player);
        m_calls.fetch_add(1);
        for (int i = 0; i < frames; ++i) {
            samples[2 * i] = m_left;
            samples[2 * i + 1] = m_right;
        }
    }

    // Constant after construction, so the playback side can read the levels without a lock.
    const float m_left;
    const float m_right;
    // Written by whichever thread asks for samples and read by the test, hence atomic.
    std::atomic<LMAudioDataPlayer *> m_player { nullptr };
    std::atomic<int> m_calls { 0 };
};

// Adds to what the buffer holds, so a test can see whether it was handed a zeroed buffer.
class AddingSource : public AudioDataPlayerSource
{
public:
    // The result shows what was in the buffer: 0.25 after a zeroed one, 1.25 after one filled with
    // 1.
    void audioPlayer(LMAudioDataPlayer *, float *samples, int frames) override
    {
        for (int i = 0; i < frames * 2; ++i)
            samples[i] += 0.25f;
    }
};

// Mixes into a buffer that first holds fill everywhere, so a test can tell whether the mixer adds
// to the caller's samples or replaces them. A failed read is reported but the buffer is still
// returned.
std::vector<float> mixed(LMAudioDataPlayer &player, int frames, float fill = 0.0f)
{
    std::vector<float> out(size_t(frames) * 2, fill);
    EXPECT_TRUE(player.readSample(out.data(), frames));
    return out;
}

} // namespace

TEST(LMAudioDataPlayer, ShareIsOneMixerRegisteredWithItsGraph)
{
    // The shared mixer lives on between tests, so the idle state checked below holds only while no
    // other test here plays it or attaches to it. The others build their own mixer.
    const auto shared = LMAudioDataPlayer::share();
    ASSERT_TRUE(shared);
    EXPECT_EQ(LMAudioDataPlayer::share(), shared);
    ASSERT_TRUE(shared->audioOutputGraph());
    // The graph asks its delegate for more audio, so without this link nothing would refill it.
    EXPECT_EQ(shared->audioOutputGraph()->delegate(), shared.get());
    EXPECT_FALSE(shared->isPlay());
    EXPECT_EQ(shared->frames_played(), 0);
    ASSERT_TRUE(shared->audioSources());
    EXPECT_TRUE(shared->audioSources()->empty());
}

TEST(LMAudioDataPlayer, AttachKeepsOneEntryPerSourceAndReplacesTheList)
{
    LMAudioDataPlayer player;
    auto a = std::make_shared<ConstantSource>(0.1f);
    auto b = std::make_shared<ConstantSource>(0.2f);
    // The lists are held by pointer, and the comparisons below check for the same list object, not
    // for equal contents. An unchanged pointer proves that no new list was made.
    const auto empty = player.audioSources();

    player.attachAudioSource(nullptr);
    EXPECT_EQ(player.audioSources(), empty) << "a null source changes nothing";
    player.attachAudioSource(a);
    const auto one = player.audioSources();
    player.attachAudioSource(a);
    EXPECT_EQ(player.audioSources(), one) << "attaching again changes nothing";
    ASSERT_EQ(one->size(), 1u);
    player.attachAudioSource(b);
    const auto two = player.audioSources();
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0], a);
    EXPECT_EQ((*two)[1], b);
    // Lists handed out earlier are never changed.
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(one->size(), 1u);

    // Sources are matched by identity; another object with the same level does not count as
    // attached.
    player.removeAudioSource(std::make_shared<ConstantSource>(0.1f));
    EXPECT_EQ(player.audioSources()->size(), 2u) << "an equal-looking other object is not attached";
    player.removeAudioSource(a);
    ASSERT_EQ(player.audioSources()->size(), 1u);
    EXPECT_EQ(player.audioSources()->front(), b);
    // The list taken before the removal still holds both sources. A thread walking an older list
    // is thus not disturbed when another thread attaches or removes.
    EXPECT_EQ(two->size(), 2u);
    player.removeAudioSource(b);
    EXPECT_TRUE(player.audioSources()->empty());
    // Removing a source that is no longer attached has no effect.
    player.removeAudioSource(b);
    EXPECT_TRUE(player.audioSources()->empty());
}

TEST(LMAudioDataPlayer, MixesTheSourcesBySumWithoutGainOrClipping)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<float, float>> sources;
        float left;
        float right;
    };
    // A sum of 1.2 lies outside the usual range of -1 to 1, so clipping or averaging would fail.
    // In the three-source case the left side is 0.5 + 0.25 + 1.0 = 1.75 and the right side -0.5 +
    // 0.75 - 1.0 = -0.75.
    const Case cases[] = {
        { "none stays silent", {}, 0.0f, 0.0f },
        { "one passes unchanged", { { 0.6f, -0.3f } }, 0.6f, -0.3f },
        { "two constants add up", { { 0.6f, 0.6f }, { 0.6f, 0.6f } }, 1.2f, 1.2f },
        { "three, per channel", { { 0.5f, -0.5f }, { 0.25f, 0.75f }, { 1.0f, -1.0f } }, 1.75f,
            -0.75f },
        { "opposites cancel", { { 0.8f, 0.8f }, { -0.8f, -0.8f } }, 0.0f, 0.0f },
    };
    for (const Case &c : cases) {
        // A new mixer for each case keeps the sources of the case before out of the sum.
        LMAudioDataPlayer player;
        std::vector<std::shared_ptr<ConstantSource>> sources;
        for (const auto &[left, right] : c.sources) {
            sources.push_back(std::make_shared<ConstantSource>(left, right));
            player.attachAudioSource(sources.back());
        }
        const auto out = mixed(player, 300);
        for (int i = 0; i < 300; ++i) {
            ASSERT_FLOAT_EQ(out[size_t(2 * i)], c.left) << c.name << " frame " << i;
            ASSERT_FLOAT_EQ(out[size_t(2 * i + 1)], c.right) << c.name << " frame " << i;
        }
        for (const auto &source : sources) {
            // One read asks each source once for the whole 300 frames; a source that keeps a
            // position would otherwise advance too far.
            EXPECT_EQ(source->m_calls.load(), 1) << c.name;
            EXPECT_EQ(source->m_player.load(), &player) << c.name;
        }
    }
}

TEST(LMAudioDataPlayer, SeveralSourcesEachGetAZeroedScratchBuffer)
{
    LMAudioDataPlayer player;
    player.attachAudioSource(std::make_shared<AddingSource>());
    // One source writes into the caller's buffer itself.
    auto out = mixed(player, 64, 1.0f);
    // 1.0 from the caller plus 0.25 from the source: the mixer does not clear the caller's buffer,
    // so a caller who wants only the mix must pass zeros.
    EXPECT_FLOAT_EQ(out[0], 1.25f);
    player.attachAudioSource(std::make_shared<AddingSource>());
    // Each source adds 0.25 to zeros, and both results are added to the caller's 1.0, giving 1.5.
    // If the scratch buffer were not cleared in between, the second source would deliver 0.5 and
    // the total would be 1.75.
    out = mixed(player, 64, 1.0f);
    for (float value : out)
        ASSERT_FLOAT_EQ(value, 1.5f);
    // The scratch buffer is zeroed between sources and grows with the request.
    player.attachAudioSource(std::make_shared<ConstantSource>(0.125f));
    // The caller's buffer starts at zero here, so the sum is 0.25 + 0.25 + 0.125 = 0.625. The
    // request grows from 64 to 5000 frames.
    out = mixed(player, 5000);
    for (float value : out)
        ASSERT_FLOAT_EQ(value, 0.625f);
}

TEST(LMAudioDataPlayer, ReadSampleRefusesABadBuffer)
{
    LMAudioDataPlayer player;
    auto source = std::make_shared<ConstantSource>(0.5f);
    player.attachAudioSource(source);
    float sample[2] = { 0, 0 };
    // Bad arguments are refused before a source is called, so no source loses audio to a failed
    // read.
    EXPECT_FALSE(player.readSample(nullptr, 10));
    EXPECT_FALSE(player.readSample(sample, -1));
    EXPECT_EQ(source->m_calls.load(), 0);
    // Zero frames is a valid request, not an error.
    EXPECT_TRUE(player.readSample(sample, 0));
}

TEST(LMAudioDataPlayer, RefillsTheGraphInBlocksOf2048Frames)
{
    LMAudioDataPlayer player;
    auto source = std::make_shared<ConstantSource>(0.3f);
    player.attachAudioSource(source);
    const auto graph = player.audioOutputGraph();
    // Called by hand instead of through playback, so the queue length can be checked exactly after
    // each step.
    player.decodeMoreAudioDataToAudioOutput();
    EXPECT_EQ(graph->bufferFrames(), 2048u);
    player.decodeMoreAudioDataToAudioOutput();
    EXPECT_EQ(graph->bufferFrames(), 2048u) << "more than 2047 queued: no refill";
    EXPECT_EQ(source->m_calls.load(), 1);

    // The graph asks before it reads: 2048 queued, no refill, one frame read.
    std::vector<float> drain(2 * 2, 0.0f);
    ASSERT_TRUE(graph->readSample(drain.data(), drain.size() * sizeof(float), 1));
    EXPECT_EQ(graph->bufferFrames(), 2047u);
    EXPECT_EQ(source->m_calls.load(), 1);
    // 2047 queued frames ask for one more block.
    player.decodeMoreAudioDataToAudioOutput();
    // The new block goes behind the frames still queued: 2047 + 2048 = 4095.
    EXPECT_EQ(graph->bufferFrames(), 2047u + 2048u);
    EXPECT_EQ(source->m_calls.load(), 2);
    EXPECT_EQ(player.frames_played(), 0) << "the mixer keeps no clock";
    // The value is simply stored: the two blocks mixed so far left it at 0.
    player.setFrames_played(77);
    EXPECT_EQ(player.frames_played(), 77);
}

TEST(LMAudioDataPlayer, RenderCyclesCarryTheMixToTheOutput)
{
    LMAudioDataPlayer player;
    player.attachAudioSource(std::make_shared<ConstantSource>(0.6f));
    player.attachAudioSource(std::make_shared<ConstantSource>(0.6f));
    const auto graph = player.audioOutputGraph();
    // Several cycles of one device block: the refill comes before each read of the same cycle.
    for (int cycle = 0; cycle < 5; ++cycle) {
        // Filled with -1 so that samples the graph did not write would stand out. The first cycle
        // must carry the mix already, with no silent block ahead of it.
        std::vector<float> out(size_t(LMAudioGraph::kFramesPerBlock) * 2, -1.0f);
        graph->renderOutput(out.data(), LMAudioGraph::kFramesPerBlock);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], 1.2f) << "cycle " << cycle << " sample " << i;
    }
    // A refill happens only with at most 2047 frames queued and adds 2048, so the queue stays
    // below two blocks.
    EXPECT_LE(graph->bufferFrames(), 2u * 2048u);
}

TEST(LMAudioDataPlayer, PlayingWithoutSourcesIsSilentAndPauseIfFreeStops)
{
    LMAudioDataPlayer player;
    // Chosen before play(), as in the other tests here that play without looking at what the
    // device receives.
    player.audioOutputGraph()->setUseNullSink(true);
    player.pauseIfFree();
    EXPECT_FALSE(player.isPlay()) << "not playing: nothing to stop";

    auto source = std::make_shared<ConstantSource>(0.5f);
    player.attachAudioSource(source);
    player.play();
    ASSERT_TRUE(player.isPlay());
    // The source is called in the background after play() returns, so the test polls instead of
    // checking once.
    EXPECT_TRUE(TestSupport::eventually([&] { return source->m_calls.load() > 0; }));
    player.pauseIfFree();
    EXPECT_TRUE(player.isPlay()) << "a source is attached";
    EXPECT_GT(source->m_calls.load(), 0);

    player.removeAudioSource(source);
    // Read after the removal, so growth beyond it proves that the graph goes on playing with an
    // empty source list.
    const uint64_t playedAtRemoval = player.audioOutputGraph()->playedFrames();
    EXPECT_TRUE(TestSupport::eventually([&] {
        return player.audioOutputGraph()->playedFrames() > playedAtRemoval;
    })) << "playing stopped with the last source";
    // The graph now holds only silence appended after the removal (and what was queued).
    EXPECT_GT(player.audioOutputGraph()->playedFrames(), 0u);
    player.pauseIfFree();
    EXPECT_FALSE(player.isPlay());
    // Taken while stopped, so any increase after the next play() would come from the removed
    // source.
    const int calls = source->m_calls.load();
    player.play();
    std::this_thread::sleep_for(60ms); // a window in which the removed source must not be called
    EXPECT_EQ(source->m_calls.load(), calls) << "a removed source is not called";
    // Filled with 1 so the check below proves that silence was written and not just left in place.
    std::vector<float> out(1024 * 2, 1.0f);
    // Pausing first keeps the playback side from using the queue while it is cleared and rendered
    // by hand. Clearing drops older audio, so the 1024 frames come from a new mix without sources.
    player.pause();
    player.audioOutputGraph()->clearBuffer();
    player.audioOutputGraph()->renderOutput(out.data(), 1024);
    for (float value : out)
        ASSERT_EQ(value, 0.0f);
}

TEST(LMAudioDataPlayer, ChangesFromOtherThreadsWhilePlayingLoseNothing)
{
    LMAudioDataPlayer player;
    player.audioOutputGraph()->setUseNullSink(true);
    player.play();
    // Eight sources that must survive, two for each of the four threads.
    std::vector<std::shared_ptr<ConstantSource>> kept;
    for (int i = 0; i < 8; ++i)
        kept.push_back(std::make_shared<ConstantSource>(0.01f));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it; everything else is captured
        // by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Attached and removed again in each round. If two threads replaced the list from
                // the same older copy, one change would be lost and a passing source could stay or
                // a kept one vanish.
                auto passing = std::make_shared<ConstantSource>(0.0f);
                player.attachAudioSource(passing);
                // Thread 3, for example, alternates between entries 6 and 7. Each entry is
                // attached 100 times but may appear in the list only once.
                player.attachAudioSource(kept[size_t(t * 2 + round % 2)]);
                player.removeAudioSource(passing);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    // The mix goes on with what was kept: every kept source is called again.
    std::vector<int> callsAtJoin;
    for (const auto &source : kept)
        callsAtJoin.push_back(source->m_calls.load());
    // Calls counted before the join do not help: each source has to go beyond its count at that
    // point.
    EXPECT_TRUE(TestSupport::eventually([&] {
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i]->m_calls.load() <= callsAtJoin[i])
                return false;
        return true;
    }));
    player.pause();
    // Exactly the kept number: no passing source is left and no kept one is listed twice.
    ASSERT_EQ(player.audioSources()->size(), kept.size());
    for (const auto &source : kept)
        EXPECT_NE(std::find(player.audioSources()->begin(), player.audioSources()->end(), source),
            player.audioSources()->end());
}

TEST(LMAudioDataPlayer, DestroyingAPlayingMixerStopsCallingItsSources)
{
    auto source = std::make_shared<ConstantSource>(0.5f);
    // Held outside the block so that the graph outlives the mixer.
    std::shared_ptr<LMOutputAudioGraph> graph;
    {
        LMAudioDataPlayer player;
        graph = player.audioOutputGraph();
        graph->setUseNullSink(true);
        player.attachAudioSource(source);
        player.play();
        EXPECT_TRUE(TestSupport::eventually([&] { return source->m_calls.load() > 0; }));
    }
    // Destroying the mixer has to stop the graph and clear its delegate, because the graph may
    // have other owners and would otherwise call a dead object.
    EXPECT_FALSE(graph->isStart());
    EXPECT_EQ(graph->delegate(), nullptr);
    // Read after the destruction, so the count has to be final.
    const int calls = source->m_calls.load();
    EXPECT_GT(calls, 0);
    // The graph outlives the mixer here; it must not reach the mixer any more.
    graph->start();
    std::this_thread::sleep_for(50ms); // a window in which the mixer must not be reached
    graph->stop();
    EXPECT_EQ(source->m_calls.load(), calls);
}

TEST(LMAudioDataPlayerDisk, TwoConstantSourcesReachTheDeviceAsTheirSum)
{
    // The capture is prepared before play() opens the device.
    const QString path = SdlDiskCapture::prepare(QStringLiteral("mix.raw"));

    LMAudioDataPlayer player;
    player.attachAudioSource(std::make_shared<ConstantSource>(0.6f));
    player.attachAudioSource(std::make_shared<ConstantSource>(0.6f));
    player.play();
    // Which driver is in use can only be told once play() has opened the output, so the check
    // comes after it. The test is skipped if the capture is not active.
    if (!SdlDiskCapture::capturing(*player.audioOutputGraph())) {
        player.pause();
        GTEST_SKIP() << "SDL already runs another driver in this process";
    }
    // Every rendered block reaches the file: SDL writes it before its thread asks for the next
    // one, and pausing closes the device, which waits for that thread.
    EXPECT_TRUE(TestSupport::eventually(
        [&] { return player.audioOutputGraph()->playedFrames() >= 4096u; }));
    player.pause();
    const QByteArray bytes = TestSupport::readFile(path);
    // 4096 frames of two 4-byte floats are 8 bytes each, 32768 bytes in all.
    ASSERT_GE(bytes.size(), 4096 * 8);
    // Blocks written while the device was still paused after opening are silent; every
    // sample after them is the sum.
    const auto *samples = reinterpret_cast<const float *>(bytes.constData());
    const qsizetype count = bytes.size() / qsizetype(sizeof(float));
    qsizetype first = 0;
    // Comparing with exactly 0 is enough here: silence is exact zeros and the mix is 1.2 in both
    // channels.
    while (first < count && samples[first] == 0.0f)
        ++first;
    ASSERT_LT(first, count) << "the mix did not reach the device";
    // Enough audio must follow the silence for the check to mean something: 2048 samples are 1024
    // stereo frames.
    ASSERT_GE(count - first, 2048);
    for (qsizetype i = first; i < count; ++i)
        ASSERT_FLOAT_EQ(samples[i], 1.2f) << "sample " << i;
}
